// Blits into a 32-bit memory image against pixman (OVER and SRC) and against
// memcpy of the same bytes, with the ratios printed at the end of the run.
//
//   bench_images --benchmark_repetitions=11 --benchmark_enable_random_interleaving=true
// With repetitions the ratios use the medians; interleaving keeps a busy
// machine from favouring one contender. KITE_BLIT_VECTOR=1 limits our blits
// to SSE2, 0 to plain code.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Blend.h"
#include "graphics/MemoryImage.h"
#include "BenchPixels.h"

using namespace Kite;
using benchpixels::Background;
using benchpixels::MakeImage;
using benchpixels::Premultiply;

namespace {

// The screen is 800 x 600 and the sprite 64 x 64, so sprite positions range over 0..735 in x and
// 0..535 in y, which keeps every sprite wholly on the screen.
constexpr int kW = 800, kH = 600, kS = 64;

// A 64 x 64 sprite: a disc with a soft rim (opaque inside, graded alpha at
// the edge, transparent corners), or alpha graded everywhere.
std::vector<uint32_t> SpritePixels(bool gradedEverywhere) {
  std::vector<uint32_t> px(kS * kS);
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      uint32_t a;
      if (gradedEverywhere) {
        // Alpha runs from 1 to 254 and is never 0 or 255. For example, (0,0) gives 1, and the
        // largest remainder, 253, gives 254.
        a = 1 + static_cast<uint32_t>((x * 4 + y * 3) % 254);
      } else {
        // The distance is measured from the centre at 31.5. Alpha is (32 - d) / 6 clamped to 0..1,
        // so d <= 26 is opaque, d >= 32 is transparent, and d = 29 gives 127.
        float d = std::hypot(x - 31.5f, y - 31.5f);
        a = static_cast<uint32_t>(std::clamp((32.0f - d) / 6.0f, 0.0f, 1.0f) * 255.0f);
      }
      // Channels are straight, not premultiplied: red is x*4 and green is y*4, both at most 252,
      // and blue is fixed at 0x80.
      px[y * kS + x] = a << 24 | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 4) << 8 | 0x80;
    }
  return px;
}

// Sprite positions spread over the screen, the same for every contender.
int SpriteX(int64_t i) { return static_cast<int>((i * 97) % (kW - kS)); }
int SpriteY(int64_t i) { return static_cast<int>((i * 61) % (kH - kS)); }

void KiteAlphaSprite(benchmark::State& state, bool graded) {
  auto dst = MakeImage(Background(kW, kH), kW, kH);
  auto src = MakeImage(SpritePixels(graded), kS, kS);
  // The run-length alpha form is built outside the timed loop, so its cost is not counted in the
  // blit time.
  src->GetRLAlphaData();
  int64_t i = 0;
  for (auto _ : state) {
    dst->Blt(src.get(), SpriteX(i), SpriteY(i), Rect(0, 0, kS, kS), Color::White, DRAWMODE_NORMAL);
    ++i;
  }
  // Reading a destination pixel keeps the blits observable, so the compiler cannot drop them.
  benchmark::DoNotOptimize(dst->GetBits()[0]);
  state.SetItemsProcessed(state.iterations() * kS * kS);
}

void PixmanAlphaSprite(benchmark::State& state, bool graded) {
  std::vector<uint32_t> bg = Background(kW, kH);
  // pixman's a8r8g8b8 takes premultiplied colour, so it gets a premultiplied copy of the same
  // sprite.
  std::vector<uint32_t> sp = Premultiply(SpritePixels(graded));
  // The x8r8g8b8 destination ignores the top byte, and the stride is given in bytes (800 * 4).
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, bg.data(), kW * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kS, kS, sp.data(), kS * 4);
  int64_t i = 0;
  for (auto _ : state) {
    // The source and mask origins are 0 and there is no mask; the destination position follows the
    // same sequence that KiteAlphaSprite uses.
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, SpriteX(i), SpriteY(i), kS, kS);
    ++i;
  }
  benchmark::DoNotOptimize(bg[0]);
  // pixman draws straight into bg and sp, so the images are released while those vectors still
  // exist.
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kS * kS);
}

void KiteOpaqueScreen(benchmark::State& state) {
  auto dst = MakeImage(Background(kW, kH), kW, kH);
  std::vector<uint32_t> px = Background(kW, kH);
  // Flipping the colour bits keeps alpha at 0xFF, so the source stays opaque but differs from the
  // destination.
  for (auto& p : px) p ^= 0x00FFFFFF;
  auto src = MakeImage(px, kW, kH);
  src->GetRLAlphaData();
  for (auto _ : state) dst->Blt(src.get(), 0, 0, Rect(0, 0, kW, kH), Color::White, DRAWMODE_NORMAL);
  benchmark::DoNotOptimize(dst->GetBits()[0]);
  // Each iteration counts one full 32-bit screen: 800 * 600 * 4 = 1,920,000 bytes.
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}

void PixmanOpaqueScreen(benchmark::State& state) {
  std::vector<uint32_t> bg = Background(kW, kH), px = Background(kW, kH);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, bg.data(), kW * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, px.data(), kW * 4);
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
  benchmark::DoNotOptimize(bg[0]);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}

void MemcpyScreen(benchmark::State& state) {
  std::vector<uint32_t> bg = Background(kW, kH), px = Background(kW, kH);
  for (auto _ : state) {
    // ClobberMemory stops the compiler from treating the repeated copy of the same bytes as dead.
    std::memcpy(bg.data(), px.data(), bg.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}

void MemcpySprite(benchmark::State& state) {
  std::vector<uint32_t> bg = Background(kW, kH), sp = SpritePixels(false);
  int64_t i = 0;
  for (auto _ : state) {
    // d points at the sprite's top-left pixel, and each later row lies kW words further on.
    uint32_t* d = bg.data() + static_cast<size_t>(SpriteY(i)) * kW + SpriteX(i);
    // The rim sprite's rows are copied without blending, which gives a lower bound on the time for
    // touching the same pixels.
    for (int y = 0; y < kS; ++y) std::memcpy(d + y * kW, sp.data() + y * kS, kS * 4);
    benchmark::ClobberMemory();
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * kS * kS);
}

// The capture names give the run names, such as KiteAlphaSprite/rim, that main looks up.
BENCHMARK_CAPTURE(KiteAlphaSprite, rim, false);
BENCHMARK_CAPTURE(PixmanAlphaSprite, rim, false);
BENCHMARK_CAPTURE(KiteAlphaSprite, graded, true);
BENCHMARK_CAPTURE(PixmanAlphaSprite, graded, true);
BENCHMARK(MemcpySprite);
BENCHMARK(KiteOpaqueScreen);
BENCHMARK(PixmanOpaqueScreen);
BENCHMARK(MemcpyScreen);

// Keeps the console output and remembers each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // times holds the one figure per benchmark that main reads; medians holds the median aggregates
  // seen so far.
  std::map<std::string, double> times, medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the benchmark; otherwise the run.
    for (const Run& r : runs) {
      std::string name = r.run_name.str();
      // Once a name has a median, later single runs no longer overwrite its entry in times.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Iteration && !medians.count(name))
        times[name] = r.GetAdjustedRealTime();
    }
    // Medians are copied over times, so with repetitions the median replaces the last single run.
    for (const auto& m : medians) times[m.first] = m.second;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // KITE_BLIT_VECTOR=1 (SSE2) or 0 (plain code) measures the narrower loops.
  if (const char* v = std::getenv("KITE_BLIT_VECTOR")) SetBlitVectorLimit(std::atoi(v));
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto t = [&](const char* n) {
    auto it = reporter.times.find(n);
    // A benchmark left out, for example by a filter, reads as 0.
    return it == reporter.times.end() ? 0.0 : it->second;
  };
  auto ratio = [&](const char* what, const char* a, const char* b, const char* target) {
    double x = t(a), y = t(b);
    // The ratio line is skipped when either time is 0. For example, 1.6 against 2.0 prints 0.80x.
    if (x > 0 && y > 0) std::printf("%-46s %6.2fx   (%s)\n", what, x / y, target);
  };
  std::printf("\nTime ratios (ours / reference; below 1 means faster):\n");
  ratio("alpha sprite 64x64, soft rim / pixman OVER", "KiteAlphaSprite/rim", "PixmanAlphaSprite/rim", "target <= 1.0");
  ratio("alpha sprite 64x64, graded / pixman OVER", "KiteAlphaSprite/graded", "PixmanAlphaSprite/graded",
        "target <= 1.0");
  // The row copy has no blending, so this ratio shows how far the blit is from plain memory
  // traffic.
  ratio("alpha sprite 64x64, soft rim / memcpy rows", "KiteAlphaSprite/rim", "MemcpySprite", "physical limit");
  ratio("opaque 800x600 / pixman SRC", "KiteOpaqueScreen", "PixmanOpaqueScreen", "for reference");
  ratio("opaque 800x600 / memcpy", "KiteOpaqueScreen", "MemcpyScreen", "target <= 1.5");
  return 0;
}
