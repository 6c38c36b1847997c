// One update and draw of the whole match-3 game screen in software, on the
// sample data, as the player sees it in play (the level's lesson seen, so no
// lesson dialog over the board): a full board at rest, the seven bonus
// slots, the level and activity bars, and 100 items in flight, each
// trailing its effect.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "app/GameApp.h"
#include "campaign/GameController.h"
#include "campaign/Player.h"
#include "game/mach3/Mach3Game.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"
#include "ui/ProgressExWidget.h"
#include "scene/EffectContainer.h"
#include "swtri/SwRasterizer.h"
#include "ui/EventManager.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kite;

class Mach3Screen {
 public:
  Mach3Screen() {
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) oldDir = cwd;
    if (chdir(KITE_SOURCE_DIR "/gamedata") != 0) return;
    SwRasterizerInit();
    app = new GameApp();
    app->mCmdLineParsed = true;
    screen.Create(800, 600);
    app->mWidgetManager->SetImage(&screen);
    // What the game's start-up and loading screen load: the strings, the
    // manifest, the fonts and the shared group with the board's pictures.
    StringManager::instance()->LoadFile("properties/strings.csv");
    app->mResourceManager->ParseResourcesFile("properties/resources.xml");
    loaded = LoadResourceGroup("Init") && LoadResourceGroup("Common");
    EffectContainer::instance()->Load("data/xml/effects.xml", "");
    Player* player = Player::instance();
    // The lessons seen, as in the game screens' frame benchmark: the lesson
    // of the swap rules would stand over the board and hold the game (its
    // clock, its pieces and the flights launched below).
    for (int32_t tutorial = 0; tutorial < 16; ++tutorial) ItemMapSet(player->tutorials, tutorial, 1);
    for (int32_t item = 14; item <= 20; ++item) player->AddItem(item, 3);
    GameController::instance()->SetLevelName("swap_quad.xml");
    MenuController::instance()->Activate("Mach3Game", false, false);
    game = dynamic_cast<Mach3Game*>(MenuController::instance()->FindMenu("Mach3Game"));
    // The board at rest, the start animation over.
    for (int i = 0; i < 300; ++i) Update();
    game->ended = true;  // the flights below must not end the level
    game->activityBar->SetTarget(0.5f);
  }
  ~Mach3Screen() {
    delete app;
    platform::UseManualClock(false);
    if (!oldDir.empty() && chdir(oldDir.c_str()) != 0) oldDir.clear();
  }
  void Update() {
    EventManager::instance()->Dispatch();
    app->mWidgetManager->UpdateFrame();
    app->mWidgetManager->UpdateFrameF(1.0f);
  }
  // Tops the flights up to 100, slow ones across the screen with the "fly" trail.
  void Refill() {
    static int n = 0;
    while (game->carrier->GetActiveCount() < 100) {
      ++n;
      const float x = static_cast<float>(40 + (n * 37) % 720);
      CarrierElement* e = game->carrier->Launch("fly", x, 560.0f, 760.0f - x * 0.5f, 30.0f, 0.02f, 0.0f);
      if (e == nullptr) break;
      e->payloadKey = -1;
      e->image = game->board->images[n % 5];
      e->StartSpin(0.002f);
    }
  }

  std::string oldDir;
  bool loaded = false;
  GameApp* app = nullptr;
  MemoryImage screen;
  Mach3Game* game = nullptr;
};

void BM_Mach3ScreenUpdateAndDraw(benchmark::State& state) {
  Mach3Screen s;
  if (!s.loaded || s.game == nullptr || s.game->board == nullptr || s.game->board->images[0] == nullptr) {
    state.SkipWithError("the match-3 screen or its pictures did not load");
    return;
  }
  s.Refill();
  for (auto _ : state) {
    if (s.game->carrier->GetActiveCount() < 100) {
      state.PauseTiming();
      s.Refill();
      state.ResumeTiming();
    }
    s.Update();
    s.game->Invalidate();
    benchmark::DoNotOptimize(s.app->mWidgetManager->DrawScreen());
  }
  state.counters["flights"] = s.game->carrier->GetActiveCount();
}
BENCHMARK(BM_Mach3ScreenUpdateAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
