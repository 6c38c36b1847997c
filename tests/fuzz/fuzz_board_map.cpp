// Loads fuzzed bytes as a board map on a board of each cell shape, then plays
// the board for a while with spells cast at cells the input picks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "game/board/Mach3Field.h"
#include "util/Random.h"

namespace {

class FuzzBoard : public Kite::Mach3Field {
 public:
  explicit FuzzBoard(int32_t shape) : Mach3Field(nullptr) {
    const int32_t sizes[] = {Kite::kQuadCellSize, Kite::kRhombSwapCellSize, Kite::kHexCellSize};
    SetGrid(shape, sizes[shape]);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzscratch::WriteFile("board.map", {reinterpret_cast<const char*>(data), size});
  Kite::SeedRandom(1);
  FuzzBoard board(static_cast<int32_t>(size % 3));
  if (!board.LoadMap(path)) return 0;
  board.colorCount = 4;
  board.BuildSpawnPoints();
  board.InitKindFlags();
  board.AddRippleSeed(board.GetElement(0, 0));
  board.StartRipple();
  // The bytes after the header pick the spells and where they land.
  for (size_t i = 0; i < 60; ++i) {
    const uint8_t b = data[(8 + i) % size];
    if (i % 5 == 0)
      board.CastSpell((b * 7) % (board.width + 1), (b * 13) % (board.height + 1), 1 + b % 6);
    if (i % 11 == 0) board.MouseMove(b * 3, b * 2);
    board.UpdateF(1.7f);
  }
  board.CountResourceLayers();
  return 0;
}
