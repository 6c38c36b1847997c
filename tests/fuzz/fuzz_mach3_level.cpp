// Reads arbitrary bytes as a match-3 level file and plays its board: the
// first byte picks the sample map the level is laid on when its own map
// name finds nothing, and the input's bytes, read again from the start,
// drive updates with presses, drags and releases.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../game/SelfPlay.h"

namespace {

const char* const kMaps[] = {"swap_quad.map", "swap_rhomb.map", "swap_hex.map",
                             "chain_quad.map", "chain_rhomb.map", "chain_hex.map"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kite;
    if (size < 1) return 0;
    Mach3Level level;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    level.LoadFromMemory(text.data(), text.size(), "fuzz.xml");
    // Whatever the file said, the colour count is usable by the refill.
    if (level.GetColorCount() < 1 || level.GetColorCount() > Mach3Level::kMaxColorCount) __builtin_trap();

    auto board = selfplay::MakeBoard(level.GetGameType() & 1, (level.GetCellType() % 3 + 3) % 3, nullptr);
    const std::string folder = KITE_SOURCE_DIR "/gamedata/data/levels/mach3/";
    if (!board->LoadMap(folder + level.GetMapName()) && !board->LoadMap(folder + kMaps[data[0] % 6])) return 0;
    board->colorCount = level.GetColorCount();
    board->emitterList = level.GetEmitterList();
    board->emitterTimer.start(static_cast<float>(level.GetEmitterPeriod() % 5000));
    board->InitKindFlags();
    board->BuildSpawnPoints();
    SeedRandom(data[0]);
    std::srand(data[0]);
    // Presses where the input's bytes say: an update for every four of them
    // (30 at the least, time for the board to settle; 300 at the most).
    size_t at = 1;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : static_cast<uint8_t>(at++); };
    const int updates = static_cast<int>(std::clamp<size_t>(size / 4, 30, 300));
    for (int update = 0; update < updates; ++update) {
        board->UpdateF(static_cast<float>(next() % 8) * 0.5f);
        const int x = next() * 4 - 40;
        const int y = next() * 3 - 40;
        switch (next() % 5) {
            case 0: board->MouseDown(x, y, 0, 1); break;
            case 1: board->MouseDrag(x, y); break;
            case 2: board->MouseUp(x, y, 0, 1); break;
            case 3: board->MouseDown(x, y, next() % 3, 1); break;
            default: break;
        }
    }
    return 0;
}
