// Per-frame costs of scenes and particle effects on the software path, into
// an 800 x 600 32-bit screen: 5,000 live scene-emitter particles and 5,000
// effect-widget particles updated and drawn, and a scene of 300 keyed sprites
// played and drawn. Each iteration is one frame (update of 10 ms, then draw);
// the particle frames are each drawn over the same background. The frame
// hashes of the scene-emitter particles are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/EffectWidget.h"
#include "scene/SceneReader.h"
#include "scene/SceneEmitter.h"
#include "scene/SceneSprite.h"
#include "swtri/SwRasterizer.h"
#include "swtri/SwVariants.h"
#include "util/Random.h"

using namespace Kite;

namespace {

constexpr int kW = 800, kH = 600;

// An image with alpha (drawn as ARGB8888, blends by the over operator), or
// one marked opaque, which the rasterizer draws as XRGB8888 like a 32-bit
// display surface drawn in software.
std::unique_ptr<MemoryImage> Screen(bool opaque = false) {
  auto screen = std::make_unique<MemoryImage>();
  screen->Create(kW, kH);
  std::fill(screen->GetBits(), screen->GetBits() + kW * kH, 0xFF102030u);
  screen->BitsChanged();
  if (opaque) screen->SetTransAlpha(false, false);
  return screen;
}

// A 16 x 16 soft dot, or a 32 x 32 four-cell strip of discs.
std::unique_ptr<MemoryImage> Dot(int w, int h, int cols) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  int cw = w / cols;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float d = std::hypot((x % cw) - (cw - 1) / 2.0f, y - (h - 1) / 2.0f) / (h / 2.0f);
      auto a = static_cast<uint32_t>(std::clamp(1.0f - d, 0.0f, 1.0f) * 255.0f);
      px[static_cast<size_t>(y) * w + x] = a << 24 | 0xFFE0A0u;
    }
  auto img = std::make_unique<MemoryImage>();
  img->SetBits(px.data(), w, h, true);
  img->mNumCols = cols;
  return img;
}

// Five thousand scene-emitter particles over an 800 x 600 screen, after
// 2.5 s of emission (the emitters full).
struct ParticleScene {
  std::unique_ptr<MemoryImage> screen;
  std::unique_ptr<MemoryImage> dot = Dot(16, 16, 1);
  SceneObject root;
  std::vector<uint32_t> background;

  explicit ParticleScene(bool opaqueScreen) : screen(Screen(opaqueScreen)) {
    SeedRandom(1);
    // Five emitters of a thousand live particles each: one particle per 2 ms,
    // each living 2 s, spread over the screen.
    for (int i = 0; i < 5; ++i) {
      auto* e = new SceneEmitter();
      e->mId = std::string("e").append(std::to_string(i));
      root.AddChild(e);
      e->mImage = dot.get();
      e->mPosition = KiteVector2(80.0f + i * 160.0f, 300);
      e->mPeriod = 0.002f;
      e->mLifeTime = 2.0f;
      e->mSpread = 6.2831855f;
      e->mVelocity = 20;
      e->mVelocityDelta = 60;
      e->mScaleEnd = 0.5f;
      e->mColorEnd = Color(255, 255, 255, 0);
      e->mAngleEnd = 3;
    }
    root.SetDirty();
    root.RefreshRecursive();
    for (SceneObject* c = root.GetFirstChild(); c != nullptr; c = c->GetNextSibling())
      static_cast<SceneEmitter*>(c)->StartEmission();
    for (int i = 0; i < 250; ++i) root.UpdateRecursive(0.01f);  // 2.5 s: full
    background.assign(screen->GetBits(), screen->GetBits() + kW * kH);
  }
  ~ParticleScene() {
    root.RemoveAllChildren();
    SceneEmitter::FreeParticlePool();
  }
  // Each frame is drawn over the same background, as a game's frame is drawn
  // over its freshly drawn screen. Particles fading out still blend into the
  // pixels below them, so a screen kept from frame to frame would drift and
  // each frame would cost more than the one before.
  void RestoreBackground() {
    std::copy(background.begin(), background.end(), screen->GetBits());
    screen->BitsChanged();
  }
  int64_t Frame(Graphics* g) {
    root.UpdateRecursive(0.01f);
    root.DrawRecursive(g);
    int64_t particles = 0;
    for (SceneObject* c = root.GetFirstChild(); c != nullptr; c = c->GetNextSibling())
      particles += static_cast<SceneEmitter*>(c)->mParticleCount;
    return particles;
  }
};

// The scene-emitter particles (the background restored untimed before each
// frame); vectorSpans false draws them with the portable span loops, for
// comparison with the vector ones.
void RunSceneParticles(benchmark::State& state, bool vectorSpans, bool opaqueScreen = false) {
  SwRasterizerInit();
  SwUseVectorSpans(vectorSpans);
  ParticleScene scene(opaqueScreen);
  Graphics g(scene.screen.get());
  int64_t particles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.RestoreBackground();
    state.ResumeTiming();
    particles += scene.Frame(&g);
  }
  state.counters["particles"] = benchmark::Counter(static_cast<double>(particles), benchmark::Counter::kAvgIterations);
  SwUseVectorSpans(true);
}

// A hash of 50 frames of the scene-emitter particles (each over the
// background), to check that a faster loop draws the same pixels.
uint64_t SceneParticlesHash(bool opaqueScreen) {
  SwRasterizerInit();
  ParticleScene scene(opaqueScreen);
  Graphics g(scene.screen.get());
  uint64_t hash = 14695981039346656037ull;
  for (int frame = 0; frame < 50; ++frame) {
    scene.RestoreBackground();
    scene.Frame(&g);
    const uint32_t* bits = scene.screen->GetBits();
    for (int i = 0; i < kW * kH; ++i) hash = (hash ^ bits[i]) * 1099511628211ull;
  }
  return hash;
}

void SceneParticles(benchmark::State& state) { RunSceneParticles(state, true); }
BENCHMARK(SceneParticles)->Unit(benchmark::kMillisecond);

void SceneParticlesPortableSpans(benchmark::State& state) { RunSceneParticles(state, false); }
BENCHMARK(SceneParticlesPortableSpans)->Unit(benchmark::kMillisecond);

void SceneParticlesOpaqueScreen(benchmark::State& state) { RunSceneParticles(state, true, true); }
BENCHMARK(SceneParticlesOpaqueScreen)->Unit(benchmark::kMillisecond);

void EffectParticles(benchmark::State& state) {
  SwRasterizerInit();
  SeedRandom(1);
  auto screen = Screen();
  auto dot = Dot(64, 16, 4);
  EffectWidget widget;
  EffectDescription& d = widget.description;
  d.x = 400;
  d.y = 300;
  for (int i = 0; i < 5; ++i) {
    EmitterDescription& e = d.emitters[d.emitterCount++];
    e.image = dot.get();
    e.frameCount = 4;
    e.frameTime = 50;
    e.additive = i % 2 == 0;
    e.life = {2000, 0};
    e.number = {500, 0};  // 1,000 live particles per emitter
    e.angle = {0, 6.2831855f};
    e.velocity = {30, 120};
    e.rangeX = 600;
    e.rangeY = 400;
    e.size = {12, 8};
    e.weight = {10, 0};
    e.alphaCurve.Parse("0-255;1-0", 255);
    e.sizeCurve.Parse("0-1;1-0.3", 1);
  }
  widget.Start();
  for (int i = 0; i < 250; ++i) widget.Advance(10);
  Graphics g(screen.get());
  int64_t particles = 0;
  for (auto _ : state) {
    widget.Advance(10);
    widget.Draw(&g);
    particles += static_cast<int64_t>(widget.particles.size());
  }
  state.counters["particles"] = benchmark::Counter(static_cast<double>(particles), benchmark::Counter::kAvgIterations);
}
BENCHMARK(EffectParticles)->Unit(benchmark::kMillisecond);

void SpriteScene(benchmark::State& state) {
  SwRasterizerInit();
  auto screen = Screen();
  auto strip = Dot(128, 32, 4);
  SceneObject root;
  SceneAnimation* rootTrack = root.AddAnimation("");
  rootTrack->loop = true;
  rootTrack->AddKey(0);
  rootTrack->AddKey(40);
  for (int i = 0; i < 300; ++i) {
    auto* s = new SceneSprite();
    s->mId = std::string("s").append(std::to_string(i));
    root.AddChild(s);
    s->mImage = strip.get();
    SceneAnimation* track = s->AddAnimation("");
    track->frameTimeLength = 0.05f;
    track->loop = true;
    const float x = static_cast<float>(20 + (i % 20) * 38), y = static_cast<float>(20 + (i / 20) * 38);
    for (uint32_t f : {0u, 10u, 20u, 30u, 40u}) {
      track->AddKey(f);
      auto* k = static_cast<SceneSpriteKey*>(track->GetKey(f));
      k->position = KiteVector2(x + (f == 20 ? 12.0f : 0.0f), y + (f == 10 || f == 30 ? 6.0f : 0.0f));
      k->quad[0] = KiteVector2(-16, -16);
      k->quad[1] = KiteVector2(16, -16);
      k->quad[2] = KiteVector2(16, 16);
      k->quad[3] = KiteVector2(-16, 16);
      k->angle = f * 0.05f;
      k->scale = KiteVector2(f == 20 ? 1.4f : 1.0f, f == 20 ? 1.4f : 1.0f);
      k->color = Color(255, 255, 255, f == 20 ? 128 : 255);
      k->cellColumn = static_cast<int32_t>(f / 10) % 4;
    }
  }
  root.Rewind();
  root.RefreshRecursive();
  root.Play();
  Graphics g(screen.get());
  for (auto _ : state) {
    root.UpdateRecursive(0.01f);
    root.DrawRecursive(&g);
  }
}
BENCHMARK(SpriteScene)->Unit(benchmark::kMillisecond);

// Reading a scene file of many sibling objects: linear in their number (the
// objects per second are the same for 20,000 and 40,000).
void SceneBuild(benchmark::State& state) {
  const int64_t count = state.range(0);
  const std::string path = "/tmp/kite_bench_scene_" + std::to_string(count) + ".xml";
  {
    std::ofstream xml(path);
    xml << "<body resource_group=\"G\"><object id=\"root\"><childs>\n";
    for (int64_t i = 0; i < count; ++i)
      xml << "<object id=\"o" << i << "\" type=\"sprite\" texture=\"IMAGE_X\"><animation ftl=\"0.1\">"
          << "<key frame=\"0\" pos=\"" << i % 800 << ";" << i % 600 << "\"/></animation></object>\n";
    xml << "</childs></object></body>\n";
  }
  for (auto _ : state) {
    SceneObject root;
    SceneReader reader(&root, nullptr);
    benchmark::DoNotOptimize(reader.ReadFile(path));
    state.PauseTiming();
    root.RemoveAllChildren();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  std::remove(path.c_str());
}
BENCHMARK(SceneBuild)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("Frame hashes (50 frames): SceneParticles %016llx, SceneParticlesOpaqueScreen %016llx\n",
              static_cast<unsigned long long>(SceneParticlesHash(false)),
              static_cast<unsigned long long>(SceneParticlesHash(true)));
  return 0;
}
