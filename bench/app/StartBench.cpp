// Start-up of the game: the game is started in a new process (this program
// again, with --start-child) on the sample data, headless and without frame
// pacing, and the time from starting the process to the first drawn frame of
// its first screen, the studio's logo "AnimateMenu", is measured: the
// program's own start-up work (settings, fonts, scripts, the resource
// manifest, the first screen's pictures). Target: under 300 ms. A first
// start, not timed, leaves the settings file with the outcome of the 3-D test
// cached, as every start after a player's first has it; the timed starts read
// that file.
//
// The started game goes on as a player may: it clicks the logo away as soon
// as it is drawn, so the logo's own three seconds (of work, in a fast run) are
// not counted, and the loading screen's button as soon as it shows; it ends
// at the first drawn frame of the title screen "MainMenu" alone on top with
// the keyboard focus (its curtain gone). These later figures are reported
// beside the start-up, without a target: the curtains (800 ms in and 800 ms
// out of game time each, drawn in full in a fast run) and the loading
// screen's work are not start-up.
//
// Counters: first_frame_ms the time to the logo's first frame, against
// target_ms; first_frame_cpu_ms the started game's processor time until then
// (all its threads), which a loaded machine changes less; loading_ms the
// loading screen's work, from its curtain gone to its button shown (the
// shared group and the tables on the loading thread, the bar's way to its
// end); title_ms the whole time from the start to the title; title_cpu_ms the
// started game's processor time until it ended at the title; load1 the
// machine's load average over the last minute when the run ended.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include "../../tests/MouseEvents.h"
#include "ProcessTime.h"
#include "app/GameApp.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "screens/LoadingMenu.h"
#include "ui/MenuController.h"

extern char** environ;

namespace {

using namespace Kite;
namespace fs = std::filesystem;

// A click at (x, y) as SDL reports it, into the game window's queue.
void Click(int x, int y) {
  for (uint32_t type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) testsetup::SendMouse(type, x, y);
}

using benchtime::Now;
using benchtime::ProcessCpu;

// The started game: clicks the logo away once it is drawn and the loading
// screen's button once it shows; once a frame of the title screen alone on
// top with the focus has been drawn, it writes "title" and the steady-clock
// times (ns) of its first drawn frame, of the loading screen shown (its
// curtain gone) and of its button shown on its report pipe, and ends at once.
class TitleGame : public GameApp {
 public:
  int reportFd = -1;
  bool DrawFrame() override {
    const bool drawn = GameApp::DrawFrame();
    MenuController* menus = MenuController::instance();
    MenuWidget* top = menus != nullptr ? menus->GetTop() : nullptr;
    if (!drawn || top == nullptr) return drawn;
    const bool shown = top->hasFocus && menus->stack.size() == 1;
    if (top->name == "MainMenu" && shown) {
      const std::string text = "title " + std::to_string(firstFrame) + " " + std::to_string(firstFrameCpu) + " " +
                               std::to_string(loadingShown) + " " + std::to_string(loadingDone) + "\n";
      if (write(reportFd, text.data(), text.size()) < 0) _exit(3);
      _exit(0);
    }
    if (top->name == "AnimateMenu" && firstFrame == 0) {
      firstFrame = Now();
      firstFrameCpu = ProcessCpu();
      Click(400, 300);
    }
    auto* loading = dynamic_cast<LoadingMenu*>(top);
    if (loading != nullptr && shown && loadingShown == 0) loadingShown = Now();
    if (loading != nullptr && shown && loadingDone == 0 && loading->clickButton != nullptr &&
        loading->clickButton->visible) {
      loadingDone = Now();
      const Point at = loading->clickButton->GetAbsolutePos();
      Click(at.x + loading->clickButton->width / 2, at.y + loading->clickButton->height / 2);
    }
    return drawn;
  }

 private:
  int64_t firstFrame = 0, firstFrameCpu = 0, loadingShown = 0, loadingDone = 0;
};

int RunChild(int reportFd) {
  auto* app = new TitleGame();
  app->reportFd = reportFd;
  app->mCmdLineParsed = true;
  app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
  app->mFastRun = true;
  app->mSingleInstance = false;
  app->Init();
  app->Start();
  return 2;  // ended without reaching the title
}

fs::path Folder() {
  static const fs::path folder = fs::temp_directory_path() / ("kite_start_bench_" + std::to_string(getpid()));
  return folder;
}

// What one start took, in seconds.
struct Start {
  double title = -1;        // to the title; negative when the game ended without reaching it or
                            // without showing the logo and the loading screen on the way
  double firstFrame = 0;    // to the logo's first frame
  double firstFrameCpu = 0; // the game's processor time until then
  double loading = 0;       // the loading screen shown until its button shows
  double cpu = 0;           // the game's processor time until it ended
};

// Starts the game in a child process and reads what it reports.
Start StartOnce(const char* self) {
  Start result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  const std::string fd = std::to_string(fds[1]);
  char* argv[] = {const_cast<char*>(self), const_cast<char*>("--start-child"), const_cast<char*>(fd.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const int64_t start = Now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (failed != 0) {
    close(fds[0]);
    return result;
  }
  std::string text;
  char buffer[128];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
    if (text.find('\n') != std::string::npos) break;
  }
  const int64_t title = Now();
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  long long firstFrame = 0, firstFrameCpu = 0, loadingShown = 0, loadingDone = 0;
  if (std::sscanf(text.c_str(), "title %lld %lld %lld %lld", &firstFrame, &firstFrameCpu, &loadingShown,
                  &loadingDone) != 4 ||
      firstFrame == 0 || loadingShown == 0 || loadingDone == 0)
    return result;
  result.title = static_cast<double>(title - start) / 1e9;
  result.firstFrame = static_cast<double>(firstFrame - start) / 1e9;
  result.firstFrameCpu = static_cast<double>(firstFrameCpu) / 1e9;
  result.loading = static_cast<double>(loadingDone - loadingShown) / 1e9;
  return result;
}

std::string gSelf;

// Forgets the outcome of the 3-D test the started games keep in the settings
// file, so that the next start makes its OpenGL context and tests it again.
void ForgetAdapter() {
  platform::UseRegistryFile((Folder() / "registry.txt").string());
  RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\Kite\\Adapter");
}

// The iteration time is the time to the first frame; with firstStart every
// start is a first one, the 3-D test's outcome forgotten before it.
void StartToFirstFrame(benchmark::State& state, bool firstStart) {
  static bool cached = false;
  if (!cached && !firstStart) {
    cached = true;
    if (StartOnce(gSelf.c_str()).title < 0) {  // the first start: the 3-D test runs and its outcome is kept
      state.SkipWithError("the game did not pass its logo and loading screen to its title screen");
      return;
    }
  }
  Start sum;
  sum.title = 0;
  for (auto _ : state) {
    if (firstStart) {
      ForgetAdapter();
      cached = false;
    }
    const Start one = StartOnce(gSelf.c_str());
    if (one.title < 0) {
      state.SkipWithError("the game did not pass its logo and loading screen to its title screen");
      return;
    }
    state.SetIterationTime(one.firstFrame);
    sum.title += one.title;
    sum.firstFrame += one.firstFrame;
    sum.firstFrameCpu += one.firstFrameCpu;
    sum.loading += one.loading;
    sum.cpu += one.cpu;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_frame_ms"] = 1000.0 * sum.firstFrame / n;
  if (!firstStart) state.counters["target_ms"] = 300;
  state.counters["first_frame_cpu_ms"] = 1000.0 * sum.firstFrameCpu / n;
  state.counters["loading_ms"] = 1000.0 * sum.loading / n;
  state.counters["title_ms"] = 1000.0 * sum.title / n;
  state.counters["title_cpu_ms"] = 1000.0 * sum.cpu / n;
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}
void BM_StartToFirstFrame(benchmark::State& state) { StartToFirstFrame(state, false); }
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// For comparison, a player's first start, which tests the 3-D device (no
// target).
void BM_FirstStartToFirstFrame(benchmark::State& state) { StartToFirstFrame(state, true); }
BENCHMARK(BM_FirstStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--start-child") == 0) return RunChild(std::atoi(argv[2]));
  // Each run of this program keeps its own settings, profiles and lock
  // folder, which the started games inherit.
  fs::create_directories(Folder());
  setenv("KITE_HEADLESS", "1", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("KITE_REGISTRY_FILE", (Folder() / "registry.txt").c_str(), 1);
  setenv("XDG_DATA_HOME", Folder().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", Folder().c_str(), 1);
  gSelf = fs::read_symlink("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(Folder(), ignored);
  return 0;
}
