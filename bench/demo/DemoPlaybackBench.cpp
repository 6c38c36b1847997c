// What a demo costs to play back fast: a minute of the game recorded headless
// with mouse moves and screen switches through the window procedure, then
// played back without frame pacing, as the regression tests of demos do. The
// counter x_real_time is the recorded game time over the wall-clock time of
// the whole playback (start-up included); the target is at least 50. Real
// recorded games, which draw far more than the minute's still screens, are
// played back the same way; their target is at least 100.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/GameApp.h"
#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "screens/LoadingMenu.h"
#include "ui/MenuController.h"

namespace {

using namespace Kite;
namespace fs = std::filesystem;

constexpr uint32_t kSessionMs = 60000;

// Input through the window procedure while recording: a click passes the
// studio's logo and, once it shows, the loading screen's button; then the
// mouse circles over the title screen, goes to the river screen and back
// every 20 s.
class RecordingGame : public GameApp {
 public:
  // What the command line would select ("-record" or "-play"), taken where
  // the program reads its command line.
  bool record = false;
  void ParseCommandLine() override {
    mRecordingDemo = record;
    mPlayingDemo = !record;
    mCmdLineParsed = true;
  }
  void UpdateFrame() override {
    GameApp::UpdateFrame();
    if (!mRecordingDemo) return;
    auto click = [this](int cx, int cy) {
      WindowProc(mHWnd, WM_MOUSEMOVE, 0, MAKELPARAM(cx, cy));
      WindowProc(mHWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
      WindowProc(mHWnd, WM_LBUTTONUP, 0, MAKELPARAM(cx, cy));
    };
    if (titleAt < 0) {
      MenuController* menus = MenuController::instance();
      MenuWidget* top = menus != nullptr ? menus->GetTop() : nullptr;
      if (top == nullptr) return;
      const bool shown = top->hasFocus && menus->stack.size() == 1;
      if (top->name == "AnimateMenu" && !logoClicked) {
        logoClicked = true;
        click(400, 300);
      }
      auto* loading = dynamic_cast<LoadingMenu*>(top);
      // The loading thread takes real time, which the updates of a fast run
      // hardly do: the recording gives it some (the demo holds its hand-over).
      if (loading != nullptr && !loadingClicked) usleep(1000);
      if (loading != nullptr && shown && !loadingClicked && loading->clickButton != nullptr &&
          loading->clickButton->visible) {
        loadingClicked = true;
        const Point at = loading->clickButton->GetAbsolutePos();
        click(at.x + loading->clickButton->width / 2, at.y + loading->clickButton->height / 2);
      }
      if (top->name == "MainMenu" && shown) titleAt = mUpdateCount;
      return;
    }
    const int t = (mUpdateCount - titleAt) % 2000;  // 20 s of updates
    const double angle = mUpdateCount * 0.05;
    const int x = 400 + static_cast<int>(250 * std::cos(angle));
    const int y = 300 + static_cast<int>(200 * std::sin(angle));
    if (mUpdateCount % 3 == 0) WindowProc(mHWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    if (t == 500) click(400, 272);   // "To the river"
    if (t == 1500) click(140, 522);  // back
  }

 private:
  bool logoClicked = false, loadingClicked = false;

 public:
  int titleAt = -1;  // the update the title screen showed on
};

fs::path Folder() {
  static const fs::path folder = fs::temp_directory_path() / ("kite_demo_bench_" + std::to_string(getpid()));
  return folder;
}

GameApp* MakeGame(bool record) {
  auto* app = new RecordingGame();
  app->record = record;
  app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
  app->mDemoFileName = (Folder() / "minute.dmo").string();
  app->mFastRun = true;
  // Not the player's game: a game running beside the benchmark must not stop it.
  app->mSingleInstance = false;
  app->mEndWithDemo = true;
  if (record) app->mRunLimitMs = kSessionMs;
  return app;
}

// The update of the recording on which the title showed; -1 if it never did.
int titleShownAt = -1;

void Record() {
  static bool recorded = false;
  if (recorded) return;
  recorded = true;
  fs::create_directories(Folder());
  platform::UseManualClock(true);
  auto* app = static_cast<RecordingGame*>(MakeGame(true));
  app->RegistryWriteInteger("ScreenMode", 0);  // a window, as playbacks run
  app->Init();
  app->Start();
  titleShownAt = app->titleAt;
  delete app;
}

void BM_FastPlaybackOfARecordedMinute(benchmark::State& state) {
  Record();
  if (titleShownAt < 0) {
    state.SkipWithError("the recording never passed the logo and the loading screen");
    return;
  }
  double seconds = 0;
  int updates = 0;
  int draws = 0;
  for (auto _ : state) {
    platform::UseManualClock(true);
    const auto start = std::chrono::steady_clock::now();
    GameApp* app = MakeGame(false);
    app->Init();
    app->Start();
    updates = app->mUpdateCount;
    draws = app->mDrawCount;
    const bool diverged = app->mDemoDivergedFlag;
    delete app;
    if (diverged) {
      state.SkipWithError("the playback no longer matched its recording");
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["updates"] = updates;
  state.counters["draws"] = draws;
  state.counters["title_at_update"] = titleShownAt;
  state.counters["x_real_time"] = (updates * 0.010) / perRun;
}
BENCHMARK(BM_FastPlaybackOfARecordedMinute)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Games as a player plays them, recorded in a window with the game's own
// cursors on a data folder of their own (recordings/): the logo, the loading
// screen, a new player's name, the title, the river, then the map and its
// first match-3 level won by a player's swaps, or the jigsaw or the scales of
// the river's pastimes played by the playing tests. Each is played back as the program plays one with
// no frame hashes asked for (KITE_DEMO_FAST=1, headless), from an empty data
// folder and the same settings; x_real_time is its game time over the
// wall-clock time of the playback (start-up included).
void BM_FastPlaybackOfARecordedGame(benchmark::State& state, const char* name) {
  const fs::path demo = fs::path(KITE_SOURCE_DIR) / "bench/demo/recordings" / name;
  if (!fs::exists(demo)) {
    state.SkipWithError("the recording is missing");
    return;
  }
  double seconds = 0;
  double played = 0;
  int updates = 0;
  int draws = 0;
  int run = 0;
  for (auto _ : state) {
    const fs::path home = Folder() / (std::string(name) + "." + std::to_string(++run));
    fs::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    platform::SetManualClock(100000);
    const auto start = std::chrono::steady_clock::now();
    auto* app = new RecordingGame();
    app->record = false;
    app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
    app->mDemoFileName = demo.string();
    app->mFastRun = true;
    app->mSingleInstance = false;
    app->mEndWithDemo = true;
    app->mMuteOnLostFocus = false;
    app->RegistryWriteInteger("ScreenMode", 0);
    app->RegistryWriteInteger("CustomCursors", 1);
    app->Init();
    const auto started = std::chrono::steady_clock::now();
    app->Start();
    updates = app->mUpdateCount;
    draws = app->mDrawCount;
    const bool diverged = app->mDemoDivergedFlag;
    const auto ended = std::chrono::steady_clock::now();
    delete app;
    if (diverged) {
      state.SkipWithError("the playback no longer matched its recording");
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    played += std::chrono::duration<double>(ended - started).count();
  }
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["updates"] = updates;
  state.counters["draws"] = draws;
  state.counters["x_real_time"] = (updates * 0.010) / perRun;
  // The same without the program's start-up (Init): the loop that plays the
  // game, the loading screen's wait for the loading thread included.
  state.counters["x_real_time_playing"] = (updates * 0.010) / (played / static_cast<double>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_FastPlaybackOfARecordedGame, map_match3, "map-match3.dmo")
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_FastPlaybackOfARecordedGame, pastime_jigsaw, "pastime-jigsaw.dmo")
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_FastPlaybackOfARecordedGame, pastime_scales, "pastime-scales.dmo")
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("KITE_HEADLESS", "1", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::UseMemoryRegistry();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(Folder(), ignored);
  return 0;
}
