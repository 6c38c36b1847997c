// What a still screen costs: the game is led to a screen and held there, no
// input arriving, and the processor time of the whole program (every thread)
// over the wall-clock time of the hold is its share of a core (cpu_pct).
//
//   BM_TitleHeld  the title screen, its tune playing (the mixer decodes and
//                 mixes it on SDL's audio thread, here its dummy driver);
//                 target under 1 % of a core
//   BM_TitleHeldSilent  the same without an audio device: what the still
//                 screen costs by itself
//   BM_MapHeld    the world map with its small animations; target under 10 %
//                 of a core in a window
//   BM_MapGoalsHeld  the world map with its goals dialog open over it, as a
//                 new player sees it on the first visit; target under 10 %
//                 of a core in a window
//
// Headless by default. With KITE_IDLE_WINDOW=1 and a display (DISPLAY, for
// example an Xvfb server) the game runs in a window, as a player sees it.
// KITE_IDLE_SECONDS (60) is the length of each hold. Run it on a quiet core
// (taskset -c N) and note the machine's load (load1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "ProcessTime.h"
#include "app/GameApp.h"
#include "script/LuaManager.h"
#include "screens/LoadingMenu.h"
#include "ui/MenuController.h"

namespace {

using namespace Kite;
namespace fs = std::filesystem;

using benchtime::Now;
using benchtime::ProcessCpu;

// Passes the logo and the loading screen as a player does, names the new
// player, goes on to the screen asked for and holds it, then ends.
class HeldGame : public GameApp {
 public:
  std::string target;     // "MainMenu" or "MapMenu"
  std::string dialog;     // a dialog opened over the target, or none
  int64_t holdNs = 0;
  int64_t heldCpuNs = -1;  // the processor time of the hold, once over
  int64_t heldWallNs = 0;
  int heldUpdates = 0;
  int heldDraws = 0;

  void UpdateFrame() override {
    GameApp::UpdateFrame();
    MenuController* menus = MenuController::instance();
    MenuWidget* top = menus != nullptr ? menus->GetTop() : nullptr;
    if (top == nullptr) return;
    if (holdStart != 0) {
      if (Now() - holdStart >= holdNs) {
        heldCpuNs = ProcessCpu() - holdCpu;
        heldWallNs = Now() - holdStart;
        heldUpdates = mUpdateCount - holdUpdates;
        heldDraws = mDrawCount - holdDraws;
        Shutdown();
      }
      return;
    }
    const bool alone = top->hasFocus && menus->stack.size() == 1;
    if (top->name == "AnimateMenu" && !logoClicked) {
      logoClicked = true;
      Click(400, 300);
    }
    auto* loading = dynamic_cast<LoadingMenu*>(top);
    if (loading != nullptr && alone && !loadingClicked && loading->clickButton != nullptr &&
        loading->clickButton->visible) {
      loadingClicked = true;
      const Point at = loading->clickButton->GetAbsolutePos();
      Click(at.x + loading->clickButton->width / 2, at.y + loading->clickButton->height / 2);
    }
    // The first start asks for the player's name over the title: its OK takes the offered one.
    if (top->name == "PlayerDialog" && mUpdateCount % 50 == 0) Click(310, 371);
    if (top->name == "MainMenu" && alone && target != "MainMenu" && !switched) {
      switched = true;
      LuaManager::instance()->DoString("SwitchMenu('" + target + "')");
    }
    if (top->name == target && alone && !dialog.empty() && !dialogOpened) {
      if (settledAt < 0) settledAt = mUpdateCount;
      if (mUpdateCount - settledAt >= 200) {
        dialogOpened = true;
        settledAt = -1;
        LuaManager::instance()->DoString("SwitchOnDialog('" + dialog + "')");
      }
      return;
    }
    const bool held = dialog.empty() ? top->name == target && alone
                                     : top->name == dialog && top->hasFocus && menus->stack.size() == 2;
    if (held) {
      if (settledAt < 0) settledAt = mUpdateCount;
      if (mUpdateCount - settledAt >= 200) {  // curtains and the first animations over
        WindowProc(mHWnd, WM_MOUSEMOVE, 0, MAKELPARAM(790, 590));
        holdStart = Now();
        holdCpu = ProcessCpu();
        holdUpdates = mUpdateCount;
        holdDraws = mDrawCount;
      }
    }
  }

 private:
  void Click(int x, int y) {
    WindowProc(mHWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    WindowProc(mHWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    WindowProc(mHWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  bool logoClicked = false, loadingClicked = false, switched = false, dialogOpened = false;
  int settledAt = -1;
  int64_t holdStart = 0, holdCpu = 0;
  int holdUpdates = 0, holdDraws = 0;
};

fs::path Folder() {
  static const fs::path folder = fs::temp_directory_path() / ("kite_idle_bench_" + std::to_string(getpid()));
  return folder;
}

void Hold(benchmark::State& state, const char* screen, const char* dialog, double targetPct, bool sound = true) {
  // No driver of that name: the mixer finds no device and the game runs without sound.
  setenv("SDL_AUDIODRIVER", sound ? "dummy" : "none", 1);
  const char* seconds = std::getenv("KITE_IDLE_SECONDS");
  const double holdSeconds = seconds != nullptr && std::atof(seconds) > 0 ? std::atof(seconds) : 60.0;
  double pct = 0;
  int updates = 0, draws = 0;
  for (auto _ : state) {
    fs::remove_all(Folder() / "profiles-home");
    setenv("XDG_DATA_HOME", (Folder() / "profiles-home").c_str(), 1);
    auto* app = new HeldGame();
    app->target = screen;
    app->dialog = dialog;
    app->holdNs = static_cast<int64_t>(holdSeconds * 1e9);
    app->mCmdLineParsed = true;
    app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
    app->mSingleInstance = false;  // a game running beside the benchmark must not stop it
    app->RegistryWriteInteger("ScreenMode", 0);
    app->Init();
    app->Start();
    const int64_t cpu = app->heldCpuNs;
    const int64_t wall = app->heldWallNs;
    updates = app->heldUpdates;
    draws = app->heldDraws;
    delete app;
    if (cpu < 0) {
      state.SkipWithError("the game never held the screen");
      return;
    }
    pct = 100.0 * static_cast<double>(cpu) / static_cast<double>(wall);
    state.SetIterationTime(static_cast<double>(wall) / 1e9);
  }
  state.counters["cpu_pct"] = pct;
  state.counters["target_pct"] = targetPct;
  state.counters["updates"] = updates;
  state.counters["draws"] = draws;
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}

void BM_TitleHeld(benchmark::State& state) { Hold(state, "MainMenu", "", 1.0); }
BENCHMARK(BM_TitleHeld)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_TitleHeldSilent(benchmark::State& state) { Hold(state, "MainMenu", "", 1.0, false); }
BENCHMARK(BM_TitleHeldSilent)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_MapHeld(benchmark::State& state) { Hold(state, "MapMenu", "", 10.0); }
BENCHMARK(BM_MapHeld)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_MapGoalsHeld(benchmark::State& state) { Hold(state, "MapMenu", "ObjectiveMenu", 10.0); }
BENCHMARK(BM_MapGoalsHeld)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  fs::create_directories(Folder());
  const char* window = std::getenv("KITE_IDLE_WINDOW");
  if (window == nullptr || std::strcmp(window, "1") != 0 || std::getenv("DISPLAY") == nullptr) {
    setenv("KITE_HEADLESS", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  setenv("KITE_REGISTRY_FILE", (Folder() / "registry.txt").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", Folder().c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(Folder(), ignored);
  return 0;
}
