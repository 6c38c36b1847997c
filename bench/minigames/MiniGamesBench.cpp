// The hidden-object field: a press tested against 100 sought objects whose
// rectangles all hold the point but whose pictures are clear there (every
// object's alpha is read, none is hit), and the loading of the sample level
// (its file, its widgets and its resource group with the pictures decoded).
// The word field: laying out and shuffling a long phrase.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "game/ispy/ISpyField.h"
#include "game/words/WordsField.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "resources/ResourceManager.h"
#include "util/Random.h"

using namespace Kite;

namespace {

class Counter : public ISpyFieldListener {
 public:
  int64_t misses = 0, hits = 0;
  void OnGroupEvent(int32_t, ISpyField*, ISpyGroup*) override {}
  void OnElementEvent(int32_t, ISpyField*, ISpyElementWidget*) override { ++hits; }
  void OnMiss(int32_t, ISpyField*, int32_t, int32_t) override { ++misses; }
};

void BM_ISpyPressOver100Objects(benchmark::State& state) {
  // A 64 x 64 picture, opaque only in a ring of radius 25 to 30 around its
  // middle; the press lands within 13 pixels of every middle.
  auto picture = std::make_unique<MemoryImage>();
  picture->Create(64, 64);
  uint32_t* bits = picture->GetBits();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int dx = x - 32, dy = y - 32, r = dx * dx + dy * dy;
      bits[y * 64 + x] = (r > 625 && r < 900) ? 0xFF806040u : 0x00000000u;
    }
  picture->SetTransAlpha(true, true);
  ISpyField field;
  Counter counter;
  field.listener = &counter;
  field.Resize(0, 0, 800, 600);
  for (int i = 0; i < 100; ++i) {
    auto* element = new ISpyElementWidget();
    element->image = picture.get();
    element->srcRect = picture->GetCelRect(0, 0);
    element->Resize(300 + (i % 10), 200 + (i / 10), 64, 64);
    element->SetOption(kISpySought, true);
    field.AddWidget(element);
  }
  for (auto _ : state) field.MouseDown(332, 232, 0, 1);  // inside all, clear in all
  if (counter.hits != 0) state.SkipWithError("an object was hit");
  state.counters["objects"] = 100;
}
BENCHMARK(BM_ISpyPressOver100Objects)->Unit(benchmark::kMicrosecond);

struct SampleData {
  std::unique_ptr<GameApp> app;
  SampleData() {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::UseMemoryRegistry();
    if (chdir(KITE_SOURCE_DIR "/gamedata") != 0) return;
    app = std::make_unique<GameApp>();
    app->mCmdLineParsed = true;
    app->mResourceManager->ParseResourcesFile("properties/resources.xml");
  }
};

void BM_ISpyLoadSampleLevel(benchmark::State& state) {
  static SampleData data;
  const bool withPictures = state.range(0) != 0;
  ISpyField field;
  for (auto _ : state) {
    if (!field.LoadLevel("data/levels/ispy/ispy1.xml")) state.SkipWithError("the sample level did not load");
    if (withPictures) field.UnloadResources();  // the next load decodes them again
  }
  state.SetLabel(withPictures ? "file, widgets and pictures" : "file and widgets (pictures loaded)");
  field.UnloadResources();
}
BENCHMARK(BM_ISpyLoadSampleLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WordsLayoutAndShuffle(benchmark::State& state) {
  WordsField field;
  field.Resize(0, 0, 800, 600);
  field.text = L"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AND A BUTTERMILK MOON SEES ALL";
  SeedRandom(7);
  for (auto _ : state) {
    field.Layout();
    field.Shuffle();
    field.RefreshTiles();
  }
}
BENCHMARK(BM_WordsLayoutAndShuffle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
