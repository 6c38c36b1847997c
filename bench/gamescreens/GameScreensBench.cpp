// The frame of each game screen on the sample data: one update and one draw
// of the whole 800 x 600 screen in software, once the level has started and
// its start scene has played. The hidden-object room with its list, the word
// field with its phrase, the meadow jigsaw with its loose pieces and the
// market scales with a thing on the pan; the town with its buildings. Target
// for each: under 2 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/GameApp.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"
#include "game/base/GameBase.h"
#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "scene/EffectContainer.h"
#include "script/LuaManager.h"
#include "ui/EventManager.h"
#include "ui/MenuController.h"
#include "ui/MenuWidget.h"
#include "ui/ResourceLookup.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kite;

// The game started headless on the sample data (its strings, fonts, scripts
// and resource manifest), drawing into its own screen as it does in play
// (the display's software surface), with what the loading screen loads (the
// shared pictures and the tables) already in.
class RunningScreen {
 public:
  RunningScreen() {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    platform::SetManualClock(100000);
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) oldDir = cwd;
    // The players' profiles go to a folder of the run's own.
    char pattern[] = "/tmp/kite-bench-screens-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dataHome = pattern;
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old != nullptr) oldDataHome = old;
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    app = new GameApp();
    app->mCmdLineParsed = true;
    app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
    app->mMuteOnLostFocus = false;
    app->mSingleInstance = false;
    app->Init();
    app->mLoopRunning = true;
    LoadResourceGroup("Common");
    EffectContainer::instance()->Load("data/xml/effects.xml", "");
    Prices::instance()->Load("data/xml/prices.xml");
    Town::instance()->Load();
    Player* player = Player::instance();
    for (int32_t tutorial = 0; tutorial < 16; ++tutorial) ItemMapSet(player->tutorials, tutorial, 1);
    for (int32_t item = 0; item <= 20; ++item) player->AddItem(item, 5);
  }
  ~RunningScreen() {
    if (app != nullptr) {
      app->mLoopRunning = false;
      delete app;
    }
    platform::ResetWindowSystem();
    platform::UseManualClock(false);
    if (!oldDir.empty() && chdir(oldDir.c_str()) != 0) oldDir.clear();
    if (oldDataHome.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    std::error_code ec;
    if (!dataHome.empty()) std::filesystem::remove_all(dataHome, ec);
  }
  // Switches to the screen with the level as the map does, and runs the
  // game until the curtain has opened and the level's start scene has
  // played (the loading thread takes real time: up to a minute of it).
  MenuWidget* Show(const std::string& name, const std::string& level) {
    if (app == nullptr) return nullptr;
    std::string call = "SwitchMenu('" + name + "')";
    if (!level.empty()) call = "Game:SetLevelName('" + level + "') " + call;
    if (!LuaManager::instance()->DoString(call)) return nullptr;
    MenuController* menus = MenuController::instance();
    auto shown = [&] {
      MenuWidget* top = menus->GetTop();
      if (top == nullptr || top->name != name || !top->hasFocus) return false;
      auto* game = dynamic_cast<GameBase*>(top);
      return game == nullptr || game->timerRunning;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!shown() && std::chrono::steady_clock::now() < deadline) {
      bool updated = false;
      app->PumpStep(updated);
      platform::AdvanceClock(1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (!shown() || app->mWidgetManager->GetImage() == nullptr) return nullptr;
    menu = menus->GetTop();
    for (int i = 0; i < 100; ++i) Update();
    return menu;
  }
  void Update() {
    EventManager::instance()->Dispatch();
    app->mWidgetManager->UpdateFrame();
    app->mWidgetManager->UpdateFrameF(1.0f);
  }
  // One frame: the update, then the whole screen drawn.
  void Frame() {
    Update();
    menu->Invalidate();
    benchmark::DoNotOptimize(app->mWidgetManager->DrawScreen());
  }

  std::string oldDir, dataHome, oldDataHome;
  GameApp* app = nullptr;
  MenuWidget* menu = nullptr;
};

void ScreenFrame(benchmark::State& state, const char* name, const char* level) {
  RunningScreen s;
  if (s.Show(name, level) == nullptr) {
    state.SkipWithError("the screen did not load");
    return;
  }
  for (auto _ : state) s.Frame();
}

void BM_ISpyScreenFrame(benchmark::State& state) { ScreenFrame(state, "ISpyGame", "ispy1.xml"); }
BENCHMARK(BM_ISpyScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_WordsScreenFrame(benchmark::State& state) { ScreenFrame(state, "WordsGame", "words1.xml"); }
BENCHMARK(BM_WordsScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_PuzzleScreenFrame(benchmark::State& state) { ScreenFrame(state, "PuzzleGame", "meadow.xml"); }
BENCHMARK(BM_PuzzleScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_BalanceScreenFrame(benchmark::State& state) { ScreenFrame(state, "BalanceGame", "market.xml"); }
BENCHMARK(BM_BalanceScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_TownScreenFrame(benchmark::State& state) { ScreenFrame(state, "TownMenu", ""); }
BENCHMARK(BM_TownScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_MapScreenFrame(benchmark::State& state) { ScreenFrame(state, "MapMenu", ""); }
BENCHMARK(BM_MapScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
