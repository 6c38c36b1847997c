// Start to the first interactive screen: the game is started in a new process
// (this program again, with --start-child) on the sample data, headless and
// without frame pacing (so a logo or a loading screen before the title costs
// its work, not its length), and the time from starting the process to the
// first drawn frame with the title screen "MainMenu" on the screen stack is
// measured. A first start, not timed, leaves the settings file with the
// outcome of the 3-D test cached, as every start after a player's first has
// it; the timed starts read that file. Target: under 300 ms. The counter
// cpu_ms is the processor time of the started game until it ends, which a
// loaded machine changes less than the wall-clock time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/GameApp.h"
#include "ui/MenuController.h"

extern char** environ;

namespace {

using namespace Kite;
namespace fs = std::filesystem;

// The started game: says "title" on its report pipe once a frame with the
// title screen on the stack has been drawn, then ends at once.
class TitleGame : public GameApp {
 public:
  int reportFd = -1;
  bool DrawFrame() override {
    const bool drawn = GameApp::DrawFrame();
    MenuController* menus = MenuController::instance();
    if (drawn && menus != nullptr && menus->FindMenu("MainMenu") != nullptr) {
      const char text[] = "title";
      if (write(reportFd, text, sizeof(text) - 1) < 0) _exit(3);
      _exit(0);
    }
    return drawn;
  }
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

// Starts the game in a child process; the seconds until it reports the
// title, or a negative number when it ends without doing so. `cpu` receives
// the child's processor seconds.
double StartOnce(const char* self, double* cpu = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string fd = std::to_string(fds[1]);
  char* argv[] = {const_cast<char*>(self), const_cast<char*>("--start-child"), const_cast<char*>(fd.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (failed != 0) {
    close(fds[0]);
    return -1;
  }
  char text[8] = {};
  const ssize_t n = read(fds[0], text, sizeof(text) - 1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (cpu)
    *cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (n != 5 || std::strcmp(text, "title") != 0) return -1;
  return seconds;
}

std::string gSelf;

void BM_StartToTitle(benchmark::State& state) {
  static bool cached = false;
  if (!cached) {
    cached = true;
    if (StartOnce(gSelf.c_str()) < 0) {  // the first start: the 3-D test runs and its outcome is kept
      state.SkipWithError("the game did not reach its title screen");
      return;
    }
  }
  double total = 0, totalCpu = 0;
  for (auto _ : state) {
    double cpu = 0;
    const double seconds = StartOnce(gSelf.c_str(), &cpu);
    if (seconds < 0) {
      state.SkipWithError("the game did not reach its title screen");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    totalCpu += cpu;
  }
  state.counters["ms"] = 1000.0 * total / static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = 1000.0 * totalCpu / static_cast<double>(state.iterations());
  state.counters["target_ms"] = 300;
}
BENCHMARK(BM_StartToTitle)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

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
