// Blits into the display's own surfaces: a 64 x 64 alpha sprite and a full
// 800 x 600 opaque picture into a 5-6-5 surface against pixman (OVER and SRC
// on r5g6b5) and memcpy of the same bytes, and a composite scene (background,
// 200 alpha sprites, 20 small glyphs, 10 rotated sprites) drawn into the
// 5-6-5 and the 32-bit screen, with the ratios, the frame times and a hash of
// the scene's frames printed at the end.
//
//   bench_display --benchmark_repetitions=11 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/HeadlessDisplay.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "BenchPixels.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Window.h"

using namespace Kite;
using benchpixels::Background;
using benchpixels::MakeImage;
using benchpixels::Premultiply;

namespace {

constexpr int kW = 800, kH = 600, kS = 64;

// A headless display of one format with an 800 x 600 screen image.
struct Display : testsetup::HeadlessDisplay {
  explicit Display(const ddraw::Format& format) : HeadlessDisplay(format, kW, kH) {
    if (result != DDInterface::RESULT_OK) std::fprintf(stderr, "display: %s\n", display->errorText.c_str());
  }
};

// The display of the running benchmark; one exists at a time, as the
// virtual display has one desktop format.
std::unique_ptr<Display> gDisplay;
ddraw::Format gFormat;

Display& Use(const ddraw::Format& format) {
  if (!gDisplay || !(gFormat == format)) {
    gDisplay.reset();
    gDisplay = std::make_unique<Display>(format);
    gFormat = format;
  }
  return *gDisplay;
}
Display& Use565() { return Use(ddraw::Format::Rgb565()); }

// A sprite: a disc with a soft rim (opaque inside, graded alpha at the edge,
// transparent corners), or alpha graded everywhere.
std::vector<uint32_t> SpritePixels(int size, bool gradedEverywhere) {
  std::vector<uint32_t> px(static_cast<size_t>(size) * size);
  const float c = (size - 1) / 2.0f, r = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint32_t a;
      if (gradedEverywhere) {
        a = 1 + static_cast<uint32_t>((x * 4 + y * 3) % 254);
      } else {
        float d = std::hypot(x - c, y - c);
        a = static_cast<uint32_t>(std::clamp((r - d) / 6.0f, 0.0f, 1.0f) * 255.0f);
      }
      px[static_cast<size_t>(y) * size + x] =
          a << 24 | static_cast<uint32_t>(x * 4 & 0xFF) << 16 | static_cast<uint32_t>(y * 4 & 0xFF) << 8 | 0x80;
    }
  return px;
}

// A text-like glyph: strokes of full coverage with anti-aliased edges.
std::vector<uint32_t> GlyphPixels(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int stroke = (x == 2 || x == w - 3 || y == h / 2) ? 255 : ((x == 1 || x == w - 2) ? 96 : 0);
      px[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(stroke) << 24 | 0xFFFFFF;
    }
  return px;
}

int SpriteX(int64_t i, int size) { return static_cast<int>((i * 97) % (kW - size)); }
int SpriteY(int64_t i, int size) { return static_cast<int>((i * 61) % (kH - size)); }

// The derived forms are built before timing, as they are once per image.
void Prepare(MemoryImage* image, DDInterface* display) {
  image->GetNativeAlphaData(display);
  image->GetRLAlphaData();
}

// ---------------------------------------------------------------- (a) 5-6-5 against pixman and memcpy

void OursAlphaSprite565(benchmark::State& state, bool graded) {
  DDImage* screen = Use565().Screen();
  auto src = MakeImage(SpritePixels(kS, graded), kS, kS);
  Prepare(src.get(), gDisplay->display.get());
  screen->LockSurface();
  int64_t i = 0;
  for (auto _ : state) {
    screen->Blt(src.get(), SpriteX(i, kS), SpriteY(i, kS), Rect(0, 0, kS, kS), Color::White, DRAWMODE_NORMAL);
    ++i;
  }
  screen->UnlockSurface();
  state.SetItemsProcessed(state.iterations() * kS * kS);
}

void PixmanAlphaSprite565(benchmark::State& state, bool graded) {
  std::vector<uint16_t> bg(static_cast<size_t>(kW) * kH, 0x1234);
  std::vector<uint32_t> sp = Premultiply(SpritePixels(kS, graded));
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(bg.data()), kW * 2);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kS, kS, sp.data(), kS * 4);
  int64_t i = 0;
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, SpriteX(i, kS), SpriteY(i, kS), kS, kS);
    ++i;
  }
  benchmark::DoNotOptimize(bg[0]);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kS * kS);
}

void OursOpaqueScreen565(benchmark::State& state) {
  DDImage* screen = Use565().Screen();
  auto src = MakeImage(Background(kW, kH), kW, kH);
  Prepare(src.get(), gDisplay->display.get());
  screen->LockSurface();
  for (auto _ : state) screen->Blt(src.get(), 0, 0, Rect(0, 0, kW, kH), Color::White, DRAWMODE_NORMAL);
  screen->UnlockSurface();
  state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

// The same picture as a display image holding a surface: copied by DirectDraw.
void OursOpaqueSurface565(benchmark::State& state) {
  Display& display = Use565();
  DDImage* screen = display.Screen();
  DDImage src(display.display.get());
  std::vector<uint32_t> px = Background(kW, kH);
  src.SetBits(px.data(), kW, kH);
  src.GetSurface();
  for (auto _ : state) screen->Blt(&src, 0, 0, Rect(0, 0, kW, kH), Color::White, DRAWMODE_NORMAL);
  state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

// Ten sprites turned about their centres.
void OursRotated565(benchmark::State& state) {
  DDImage* screen = Use565().Screen();
  auto src = MakeImage(SpritePixels(kS, false), kS, kS);
  screen->LockSurface();
  int64_t i = 0;
  for (auto _ : state) {
    screen->BltRotated(src.get(), static_cast<float>(SpriteX(i, 2 * kS)), static_cast<float>(SpriteY(i, 2 * kS)),
                       Rect(0, 0, kS, kS), Rect(0, 0, kW, kH), Color::White, DRAWMODE_NORMAL, 0.1 * (i % 63), kS / 2.0f,
                       kS / 2.0f);
    ++i;
  }
  screen->UnlockSurface();
  state.SetItemsProcessed(state.iterations() * kS * kS);
}

void PixmanOpaqueScreen565(benchmark::State& state) {
  std::vector<uint16_t> bg(static_cast<size_t>(kW) * kH), px(static_cast<size_t>(kW) * kH, 0x4321);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(bg.data()), kW * 2);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(px.data()), kW * 2);
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
  benchmark::DoNotOptimize(bg[0]);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

void MemcpyScreen565(benchmark::State& state) {
  std::vector<uint16_t> bg(static_cast<size_t>(kW) * kH), px(static_cast<size_t>(kW) * kH, 0x4321);
  for (auto _ : state) {
    std::memcpy(bg.data(), px.data(), bg.size() * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

// ---------------------------------------------------------------- (b) the composite scene

// The background is a display image with its own surface, as the game's
// opaque resource pictures are; the rest are memory pictures.
struct Scene {
  std::unique_ptr<DDImage> background;
  std::unique_ptr<MemoryImage> sprite, glyph, turned;
  explicit Scene(DDInterface* display) {
    background = std::make_unique<DDImage>(display);
    std::vector<uint32_t> px = Background(kW, kH);
    background->SetBits(px.data(), kW, kH);
    background->GetSurface();
    sprite = MakeImage(SpritePixels(kS, false), kS, kS);
    glyph = MakeImage(GlyphPixels(10, 14), 10, 14);
    turned = MakeImage(SpritePixels(kS, false), kS, kS);
    for (MemoryImage* m : {sprite.get(), glyph.get(), turned.get()}) Prepare(m, display);
  }
  void Draw(DDImage* screen, int64_t frame) {
    const Rect clip(0, 0, kW, kH);
    screen->Blt(background.get(), 0, 0, Rect(0, 0, kW, kH), Color::White, DRAWMODE_NORMAL);
    for (int i = 0; i < 200; ++i)
      screen->Blt(sprite.get(), SpriteX(frame + i, kS), SpriteY(frame + i, kS), Rect(0, 0, kS, kS), Color::White,
                  DRAWMODE_NORMAL);
    for (int i = 0; i < 20; ++i)
      screen->Blt(glyph.get(), 40 + i * 11, 560, Rect(0, 0, 10, 14), Color(255, 230, 120, 255), DRAWMODE_NORMAL);
    for (int i = 0; i < 10; ++i)
      screen->BltRotated(turned.get(), static_cast<float>(60 + i * 70), 480.0f, Rect(0, 0, kS, kS), clip, Color::White,
                         DRAWMODE_NORMAL, 0.1 * static_cast<double>((frame + i) % 63), kS / 2.0f, kS / 2.0f);
  }
};

void SceneOn(benchmark::State& state, const ddraw::Format& format) {
  Display& display = Use(format);
  DDImage* screen = display.Screen();
  Scene scene(display.display.get());
  int64_t frame = 0;
  for (auto _ : state) {
    // One frame: the widget tree holds the screen locked while it draws.
    screen->LockSurface();
    scene.Draw(screen, frame++);
    screen->UnlockSurface();
  }
}

// A hash of the first 63 frames of the scene (every angle of the rotated
// sprites), printed with the figures so that a faster loop can be checked to
// draw the same pixels.
uint64_t SceneHash(const ddraw::Format& format) {
  Display& display = Use(format);
  DDImage* screen = display.Screen();
  Scene scene(display.display.get());
  uint64_t hash = 14695981039346656037ull;
  for (int64_t frame = 0; frame < 63; ++frame) {
    screen->LockSurface();
    scene.Draw(screen, frame);
    screen->UnlockSurface();
    for (uint32_t p : ddraw::CaptureSurface(screen->mSurface).pixels) hash = (hash ^ p) * 1099511628211ull;
  }
  return hash;
}

void Scene565(benchmark::State& state) { SceneOn(state, ddraw::Format::Rgb565()); }
void Scene32(benchmark::State& state) { SceneOn(state, ddraw::Format::Xrgb8888()); }

BENCHMARK_CAPTURE(OursAlphaSprite565, rim, false);
BENCHMARK_CAPTURE(PixmanAlphaSprite565, rim, false);
BENCHMARK_CAPTURE(OursAlphaSprite565, graded, true);
BENCHMARK_CAPTURE(PixmanAlphaSprite565, graded, true);
BENCHMARK(OursOpaqueScreen565);
BENCHMARK(OursOpaqueSurface565);
BENCHMARK(PixmanOpaqueScreen565);
BENCHMARK(MemcpyScreen565);
BENCHMARK(OursRotated565);
BENCHMARK(Scene565)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scene32)->Unit(benchmark::kMicrosecond);

// Keeps the console output and remembers each benchmark's processor time per
// iteration (on a shared machine the wall time also counts the other programs).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times, medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[name] = r.GetAdjustedCPUTime() * (r.time_unit == benchmark::kMicrosecond ? 1000.0 : 1.0);
      else if (r.run_type == Run::RT_Iteration && !medians.count(name))
        times[name] = r.GetAdjustedCPUTime() * (r.time_unit == benchmark::kMicrosecond ? 1000.0 : 1.0);
    }
    for (const auto& m : medians) times[m.first] = m.second;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto t = [&](const char* n) {
    auto it = reporter.times.find(n);
    return it == reporter.times.end() ? 0.0 : it->second;
  };
  auto ratio = [&](const char* what, const char* a, const char* b, const char* target) {
    double x = t(a), y = t(b);
    if (x > 0 && y > 0) std::printf("%-50s %6.2fx   (%s)\n", what, x / y, target);
  };
  std::printf("\nProcessor-time ratios (ours / reference; below 1 means faster):\n");
  ratio("565 alpha sprite 64x64, soft rim / pixman OVER", "OursAlphaSprite565/rim", "PixmanAlphaSprite565/rim",
        "target <= 1.0");
  ratio("565 alpha sprite 64x64, graded / pixman OVER", "OursAlphaSprite565/graded", "PixmanAlphaSprite565/graded",
        "target <= 1.0");
  ratio("565 opaque 800x600 / pixman SRC", "OursOpaqueScreen565", "PixmanOpaqueScreen565", "for reference");
  ratio("565 opaque 800x600 / memcpy", "OursOpaqueScreen565", "MemcpyScreen565", "target <= 1.5");
  ratio("565 opaque 800x600 from a surface / memcpy", "OursOpaqueSurface565", "MemcpyScreen565", "target <= 1.5");
  for (const char* scene : {"Scene565", "Scene32"})
    if (t(scene) > 0) std::printf("%-50s %6.3f ms a frame   (target < 1 ms)\n", scene, t(scene) / 1e6);
  std::printf("Frame hashes (63 frames): Scene565 %016llx, Scene32 %016llx\n",
              static_cast<unsigned long long>(SceneHash(ddraw::Format::Rgb565())),
              static_cast<unsigned long long>(SceneHash(ddraw::Format::Xrgb8888())));
  gDisplay.reset();
  return 0;
}
