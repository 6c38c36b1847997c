// One board cycle (10 ms) and one draw into an 800x600 32-bit screen
// (software path) of full boards with every piece falling: the largest board
// of each cell shape that fits the game screen, and a 14x10 square board.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/board/Mach3Field.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"
#include "util/Random.h"

using namespace Kite;

namespace {

// The size of the software screen every board is drawn into; the board is centred across its
// width.
constexpr int kW = 800;
constexpr int kH = 600;

// A board with no owner whose grid is fixed at construction, and whose HasMoves answers true for
// any layout of pieces.
class BenchBoard : public Mach3Field {
 public:
  BenchBoard(int32_t shape, int32_t size) : Mach3Field(nullptr) { SetGrid(shape, size); }
  bool HasMoves() override { return true; }
};

// Fills the screen opaque through GetBits, then calls BitsChanged so the image takes up the
// written pixels.
std::unique_ptr<MemoryImage> Screen() {
  auto screen = std::make_unique<MemoryImage>();
  screen->Create(kW, kH);
  std::fill(screen->GetBits(), screen->GetBits() + kW * kH, 0xFF102030u);
  screen->BitsChanged();
  screen->SetTransAlpha(false, false);
  return screen;
}

// A strip of cels: a soft disc (pieces) or a filled cell with a rim.
std::unique_ptr<MemoryImage> Strip(int w, int h, int cols, uint32_t rgb, bool disc) {
  // The cels sit side by side, so the buffer is w * cols pixels wide and h tall.
  std::vector<uint32_t> px(static_cast<size_t>(w * cols) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * cols; ++x) {
      // Offsets of the pixel's centre from its cel's centre: with w = 48, x = 0 gives dx = 0.5 -
      // 24 = -23.5.
      const float dx = (x % w) + 0.5f - w / 2.0f, dy = y + 0.5f - h / 2.0f;
      // A disc is opaque up to w / 2 - 3 from the centre and fades out over one pixel (w = 48:
      // distance 21.5 gives alpha 0.5, 22 gives 0); a cell is fully opaque where |dx| / (w/2) +
      // |dy| / (h/2) is at most 1.2, so its corners (sum near 2) stay clear.
      float a = disc ? std::clamp(w / 2.0f - 2 - std::hypot(dx, dy), 0.0f, 1.0f)
                     : (std::fabs(dx) / (w / 2.0f) + std::fabs(dy) / (h / 2.0f) <= 1.2f ? 1.0f : 0.0f);
      // Alpha goes into the top byte above the 24-bit colour.
      px[static_cast<size_t>(y) * w * cols + x] = static_cast<uint32_t>(a * 255) << 24 | rgb;
    }
  auto img = std::make_unique<MemoryImage>();
  img->SetBits(px.data(), w * cols, h, true);
  // Marks the strip as holding cols cels.
  img->mNumCols = cols;
  return img;
}

// Writes the map: width and height as little-endian 32-bit values, then five bytes per cell, row
// by row. The kind is (x * 7 + y * 3) % colours, so x = 1, y = 1 with five colours gives kind 0.
std::string WriteMap(int32_t w, int32_t h, int colours) {
  std::string bytes;
  auto put = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  };
  put(w);
  put(h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int8_t kind = static_cast<int8_t>((x * 7 + y * 3) % colours);
      // A layer under every fifth cell, ice on every seventh piece, a block on every eleventh.
      const int i = y * w + x;
      const char rec[5] = {static_cast<char>(i % 5 == 0 ? 1 : 0), static_cast<char>(kind), 0,
                           static_cast<char>(i % 7 == 0 ? 0 : -1), static_cast<char>(i % 11 == 0 ? 0 : -1)};
      bytes.append(rec, 5);
    }
  // The process id in the name keeps runs side by side from sharing the file.
  const std::string path = "/tmp/bench_board_" + std::to_string(getpid()) + ".map";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

// Every piece starts well above its cell and falls into it (about 2.8 s).
void DropEverything(BenchBoard& board) {
  // Stops each piece, clears its busy flag and puts it 2000 above its cell's centre before
  // starting its fall.
  for (CFieldElement& e : board.Elements()) {
    const GridPoint c = e.cell->center;
    e.StopMotion();
    e.SetStateFlag(CFieldElement::FLAG_BUSY, false);
    e.SetPosition(static_cast<float>(c.x), static_cast<float>(c.y - 2000));
    e.StartFall(c.x, c.y);
  }
}

void RunBoard(benchmark::State& state, int32_t shape, int32_t size, int32_t columns, int32_t rows) {
  // A fixed seed makes each run place and draw the same pieces.
  SwRasterizerInit();
  SeedRandom(1);
  auto screen = Screen();
  BenchBoard board(shape, size);
  const std::string path = WriteMap(columns, rows, 5);
  if (!board.LoadMap(path)) {
    state.SkipWithError("map");
    return;
  }
  std::remove(path.c_str());
  // Centres the board across the 800-pixel width and puts it 52 below the top, under the top bar
  // (600 - 52 = 548 rows left).
  board.Move((kW - board.width) / 2, 52);
  const GridPoint cell = board.Grid()->cell_size();
  std::vector<std::unique_ptr<MemoryImage>> art;
  const uint32_t colours[5] = {0xE03020, 0x2050F0, 0xF0D020, 0x30C040, 0xA040C0};
  for (int k = 0; k < 5; ++k) {
    // One single-cel 48x48 disc for each of the five kinds the map uses.
    art.push_back(Strip(48, 48, 1, colours[k], true));
    board.images[k] = art.back().get();
  }
  // Cell, ice and block art are three-cel strips sized from the grid's cell, the last two 6 pixels
  // smaller each way.
  art.push_back(Strip(cell.x, cell.y, 3, 0x608060, false));
  board.images[Mach3Field::IMAGE_CELL] = art.back().get();
  art.push_back(Strip(cell.x - 6, cell.y - 6, 3, 0xC0E0FF, false));
  board.images[Mach3Field::IMAGE_FROZEN] = art.back().get();
  art.push_back(Strip(cell.x - 6, cell.y - 6, 3, 0x805020, false));
  board.images[Mach3Field::IMAGE_BLOCK] = art.back().get();
  board.InitKindFlags();
  // The fall starts only once the map, position and art are in place.
  DropEverything(board);

  Graphics g(screen.get());
  // Translating to the board's corner lets the board draw in its own coordinates.
  g.Translate(board.x, board.y);
  int64_t falling = 0;
  for (auto _ : state) {
    // Once every piece has landed, the board is dropped again outside the timing, so every timed
    // cycle has pieces falling.
    if (board.falling == 0) {
      state.PauseTiming();
      DropEverything(board);
      state.ResumeTiming();
    }
    board.Update(10);
    board.Draw(&g);
    // Summed here and reported as the mean number of falling pieces per cycle.
    falling += board.falling;
  }
  state.counters["pieces"] = static_cast<double>(board.Elements().size());
  state.counters["falling"] = benchmark::Counter(static_cast<double>(falling), benchmark::Counter::kAvgIterations);
}

// The largest boards that fit the 800 x 548 area under the game's top bar.
void SquareBoard14x10(benchmark::State& s) { RunBoard(s, Mach3Field::CELL_QUAD, kQuadCellSize, 14, 10); }
void RhombicBoard19x6(benchmark::State& s) { RunBoard(s, Mach3Field::CELL_RHOMB, kRhombChainCellSize, 19, 6); }
void HexagonalBoard16x8(benchmark::State& s) { RunBoard(s, Mach3Field::CELL_HEX, kHexCellSize, 16, 8); }
BENCHMARK(SquareBoard14x10)->Unit(benchmark::kMicrosecond);
BENCHMARK(RhombicBoard19x6)->Unit(benchmark::kMicrosecond);
BENCHMARK(HexagonalBoard16x8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
