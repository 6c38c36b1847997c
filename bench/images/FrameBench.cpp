// The per-frame pixel work of a headless run on an 800 x 600 screen of each
// display format: the full-screen fills (opaque, and the translucent fill of a
// fading curtain), the read-back of the presented frame as 32-bit words, and
// the hash of that frame a recording keeps.
//
//   bench_frames --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "../../tests/HeadlessDisplay.h"
#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Window.h"

using namespace Kite;

namespace {

constexpr int kW = 800, kH = 600;

// A headless display of one format with an 800 x 600 screen image of
// varied pixels.
struct Display : testsetup::HeadlessDisplay {
  explicit Display(const ddraw::Format& format) : HeadlessDisplay(format, kW, kH) {
    if (result != DDInterface::RESULT_OK) std::fprintf(stderr, "display: %s\n", display->errorText.c_str());
    DDImage* screen = Screen();
    for (int i = 0; i < 64; ++i)
      screen->FillRect(Rect((i * 97) % kW, (i * 61) % kH, 200, 150),
                       Color((i * 37) & 255, (i * 91) & 255, (i * 53) & 255), DRAWMODE_NORMAL);
  }
};

std::unique_ptr<Display> gDisplay;

Display& Use(bool is565) {
  static int current = -1;
  if (current != static_cast<int>(is565)) {
    gDisplay.reset();
    gDisplay = std::make_unique<Display>(is565 ? ddraw::Format::Rgb565() : ddraw::Format::Xrgb8888());
    current = is565;
  }
  return *gDisplay;
}

void Fill(benchmark::State& state, bool is565, int alpha) {
  DDImage* screen = Use(is565).Screen();
  screen->LockSurface();
  int i = 0;
  for (auto _ : state) {
    screen->FillRect(Rect(0, 0, kW, kH), Color(i & 255, 40, 200 - (i & 127), alpha), DRAWMODE_NORMAL);
    ++i;
  }
  screen->UnlockSurface();
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void Capture(benchmark::State& state, bool is565) {
  DDImage* screen = Use(is565).Screen();
  for (auto _ : state) benchmark::DoNotOptimize(ddraw::CaptureSurface(screen->GetSurface()).pixels.data());
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void Hash(benchmark::State& state) {
  std::vector<uint32_t> frame(static_cast<size_t>(kW) * kH);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  for (auto _ : state) benchmark::DoNotOptimize(FrameHash(kW, kH, frame.data(), frame.size()));
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

BENCHMARK_CAPTURE(Fill, opaque565, true, 255);
BENCHMARK_CAPTURE(Fill, curtain565, true, 96);
BENCHMARK_CAPTURE(Fill, opaque32, false, 255);
BENCHMARK_CAPTURE(Fill, curtain32, false, 96);
BENCHMARK_CAPTURE(Capture, screen565, true);
BENCHMARK_CAPTURE(Capture, screen32, false);
BENCHMARK(Hash);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gDisplay.reset();
  benchmark::Shutdown();
  return 0;
}
