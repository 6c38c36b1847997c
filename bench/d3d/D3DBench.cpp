// One frame of 2,000 alpha-blended 32 x 32 sprites on an 800 x 600 screen
// through the Direct3D path (OpenGL; llvmpipe without a GPU) against the same
// frame through the software blits, and the upload of an 800 x 600 picture
// into textures. Headless; the 3-D frame ends with the read-back the display
// does before it presents.
//
//   bench_d3d --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/D3D.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Window.h"

using namespace Kite;

namespace {

constexpr int kW = 800, kH = 600, kSprites = 2000, kS = 32;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, msg, w, l); }

std::unique_ptr<MemoryImage> Sprite() {
  std::vector<uint32_t> px(kS * kS);
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x)
      px[y * kS + x] = static_cast<uint32_t>(1 + (x * 8 + y * 5) % 254) << 24 | static_cast<uint32_t>(x * 8) << 16 |
                       static_cast<uint32_t>(y * 8) << 8 | 0x80;
  auto img = std::make_unique<MemoryImage>();
  img->SetBits(px.data(), kS, kS, true);
  return img;
}

struct Position {
  int x, y;
};

std::vector<Position> Positions() {
  std::vector<Position> p(kSprites);
  uint32_t seed = 12345;
  for (Position& q : p) {
    seed = seed * 1664525u + 1013904223u;
    q.x = static_cast<int>(seed >> 8) % (kW - kS);
    seed = seed * 1664525u + 1013904223u;
    q.y = static_cast<int>(seed >> 8) % (kH - kS);
  }
  return p;
}

// A headless display with 3-D on.
struct Display3D {
  HWND window = nullptr;
  std::unique_ptr<DDInterface> display;
  Display3D() {
    platform::SetHeadless(true);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = L"BenchD3D";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, L"BenchD3D", L"bench", WS_POPUP, 0, 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
    display = std::make_unique<DDInterface>(nullptr);
    display->standalone.width = kW;
    display->standalone.height = kH;
    display->standalone.autoEnable3D = true;
    if (display->Init(window, true) != 0 || !display->is3D)
      std::fprintf(stderr, "3-D did not start: %s %s\n", display->errorText.c_str(), display->test3DWarning.c_str());
  }
};

Display3D& Shared() {
  static Display3D* d = new Display3D();
  return *d;
}

void BM_Sprites3D(benchmark::State& state) {
  Display3D& d = Shared();
  if (!d.display->is3D) return state.SkipWithError("no 3-D device");
  auto sprite = Sprite();
  const std::vector<Position> at = Positions();
  D3DInterface& d3d = *d.display->d3dInterface;
  for (auto _ : state) {
    for (const Position& p : at)
      d3d.Blt(sprite.get(), static_cast<float>(p.x), static_cast<float>(p.y), Rect(0, 0, kS, kS), Color::White, 0,
              false);
    d3d.Flush();
    // The display locks the draw surface before it presents: the frame is read back.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    if (d.display->drawSurface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) == DD_OK)
      d.display->drawSurface->Unlock(nullptr);
  }
  state.counters["sprites/s"] = benchmark::Counter(static_cast<double>(kSprites) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sprites3D)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpritesSoftware(benchmark::State& state) {
  auto sprite = Sprite();
  const std::vector<Position> at = Positions();
  MemoryImage screen;
  screen.Create(kW, kH);
  for (auto _ : state) {
    screen.FillRect(Rect(0, 0, kW, kH), Color(0, 0, 0, 255), 0);
    for (const Position& p : at) screen.Blt(sprite.get(), p.x, p.y, Rect(0, 0, kS, kS), Color::White, 0);
    benchmark::DoNotOptimize(screen.mBits);
  }
  state.counters["sprites/s"] = benchmark::Counter(static_cast<double>(kSprites) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpritesSoftware)->Unit(benchmark::kMillisecond)->UseRealTime();

// An 800 x 600 picture changed every time: the tiles are filled again and
// uploaded to the device by the draw that uses them.
void BM_TextureUpload800x600(benchmark::State& state) {
  Display3D& d = Shared();
  if (!d.display->is3D) return state.SkipWithError("no 3-D device");
  std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0x80000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  MemoryImage picture;
  picture.SetBits(px.data(), kW, kH, true);
  D3DInterface& d3d = *d.display->d3dInterface;
  for (auto _ : state) {
    picture.GetBits()[0] ^= 1;
    picture.BitsChanged();
    d3d.Blt(&picture, 0, 0, Rect(0, 0, kW, kH), Color::White, 0, false);
    d3d.Flush();
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    if (d.display->drawSurface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) == DD_OK)
      d.display->drawSurface->Unlock(nullptr);
  }
}
BENCHMARK(BM_TextureUpload800x600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
