// The jigsaw field on an 800x600 picture cut into 10x10 pieces: the cut
// (grid, mask, the cut lines into the pieces' alpha), the scattering of the
// 100 pieces (in a 1,000 x 800 field around the picture), and one draw of
// the 100 pieces with their shadows into an 800x600 32-bit screen (software
// path). Targets: the cut under 20 ms, a draw under 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/puzzle/PuzzleField.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"
#include "util/Random.h"

using namespace Kite;

namespace {

std::unique_ptr<DDImage> Picture(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = 0xFF000000u | static_cast<uint32_t>((x * 255 / w) << 16 | (y * 255 / h) << 8 | 0x60);
  auto image = std::make_unique<DDImage>();
  image->SetBits(px.data(), w, h, true);
  return image;
}

struct Setup {
  std::unique_ptr<DDImage> picture = Picture(800, 600);
  PuzzleField field;
  Setup(int fieldW, int fieldH) {
    SwRasterizerInit();
    SeedRandom(4357);
    field.Resize(0, 0, fieldW, fieldH);
    SharedImageRef ref;
    ref = picture.get();
    field.SetImage(ref);
  }
};

void BM_Cut800x600Into10x10(benchmark::State& state) {
  Setup s(1000, 800);
  for (auto _ : state) benchmark::DoNotOptimize(s.field.Cut(10, 10, 5));
  state.counters["pieces"] = s.field.GetPieceCount();
}
BENCHMARK(BM_Cut800x600Into10x10)->Unit(benchmark::kMillisecond);

void BM_Scatter100Pieces(benchmark::State& state) {
  Setup s(1000, 800);
  for (auto _ : state) {
    state.PauseTiming();
    s.field.Cut(10, 10, 5);
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.field.ScatterPieces());
  }
}
BENCHMARK(BM_Scatter100Pieces)->Unit(benchmark::kMillisecond);

// A field no larger than its picture has no room beside it: the scattering
// gives up on the first piece's draws and places the other 2,499 without
// drawing (each piece drew its 10,000 positions before). Target: under 20 ms.
void BM_Scatter2500PiecesWithoutRoom(benchmark::State& state) {
  Setup s(800, 600);
  for (auto _ : state) {
    state.PauseTiming();
    s.field.Cut(50, 50, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.field.ScatterPieces());
  }
  state.counters["draws"] = static_cast<double>(s.field.GetScatterDraws());
}
BENCHMARK(BM_Scatter2500PiecesWithoutRoom)->Unit(benchmark::kMillisecond);

// The screen of the game: the field is 800x600 and the picture a little
// smaller, so that the scattered pieces lie over it and around it.
void BM_Draw100PiecesWithShadows(benchmark::State& state) {
  SwRasterizerInit();
  SeedRandom(4357);
  auto picture = Picture(600, 450);
  PuzzleField field;
  field.Resize(0, 0, 800, 600);
  SharedImageRef ref;
  ref = picture.get();
  field.SetImage(ref);
  field.Cut(10, 10, 5);
  field.ScatterPieces();
  MemoryImage screen;
  screen.Create(800, 600);
  std::fill(screen.GetBits(), screen.GetBits() + 800 * 600, 0xFF203040u);
  screen.BitsChanged();
  screen.SetTransAlpha(false, false);
  Graphics g(&screen);
  int loose = 0;
  for (PuzzleElement& p : field.GetPieces()) loose += p.fixed ? 0 : 1;
  for (auto _ : state) {
    field.Draw(&g);
    benchmark::ClobberMemory();
  }
  state.counters["loose"] = loose;
}
BENCHMARK(BM_Draw100PiecesWithShadows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
