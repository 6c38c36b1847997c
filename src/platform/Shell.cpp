/*
 * Emulates ShellExecute on Linux. Each call with a non-empty file is first added to a
 * mutex-guarded request list, which TakeShellRequests drains. Only the verb "open", or none, may
 * then start xdg-open, and only when launching is on and not headless. ShellExecuteW converts its
 * strings to UTF-8 and delegates.
 */
#include "platform/Shell.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

#include "platform/Text.h"
#include "platform/Present.h"
#include "platform/Win32.h"

extern char** environ;

namespace platform {

namespace {
std::mutex gShellMutex;
bool gLaunch = true;
std::vector<ShellRequest> gRequests;
}  // namespace

void SetShellLaunching(bool launch) {
  std::lock_guard<std::mutex> lock(gShellMutex);
  gLaunch = launch;
}

// Swapping under the lock hands each recorded request out exactly once.
std::vector<ShellRequest> TakeShellRequests() {
  std::lock_guard<std::mutex> lock(gShellMutex);
  std::vector<ShellRequest> result;
  result.swap(gRequests);
  return result;
}

}  // namespace platform

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR, int) {
  // Codes come back as pointer-sized values, where anything above 32 means success in the
  // ShellExecute convention.
  auto result = [](intptr_t code) { return reinterpret_cast<HINSTANCE>(code); };
  if (file == nullptr || *file == '\0') return result(ERROR_FILE_NOT_FOUND);
  const std::string verbText = verb != nullptr ? verb : "";
  bool launch;
  {
    std::lock_guard<std::mutex> lock(platform::gShellMutex);
    // Recorded before the verb and target checks, so rejected requests are still listed.
    platform::gRequests.push_back(platform::ShellRequest{verbText, file, parameters != nullptr ? parameters : ""});
    launch = platform::gLaunch && !platform::IsHeadless();
  }
  if (!verbText.empty() && strcasecmp(verbText.c_str(), "open") != 0) return result(31 /* SE_ERR_NOASSOC */);
  // A target that looks like an option would be taken as one by the opener.
  if (file[0] == '-') return result(ERROR_FILE_NOT_FOUND);
  if (!launch) return result(33);
  const std::string target = file;
  char program[] = "xdg-open";
  std::string arg = target;
  // xdg-open gets the target as a single argument vector entry, with no shell to interpret it.
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return result(ERROR_FILE_NOT_FOUND);
  // A detached thread waits for the child so it does not stay behind as a zombie.
  std::thread([pid] {
    int status;
    waitpid(pid, &status, 0);
  }).detach();
  return result(33);
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show) {
  const std::string v = verb != nullptr ? platform::WideToUtf8(verb) : std::string();
  const std::string f = file != nullptr ? platform::WideToUtf8(file) : std::string();
  const std::string p = parameters != nullptr ? platform::WideToUtf8(parameters) : std::string();
  const std::string d = directory != nullptr ? platform::WideToUtf8(directory) : std::string();
  // Null arguments stay null, so the verb check treats a missing verb as "open".
  return ShellExecuteA(owner, verb != nullptr ? v.c_str() : nullptr, f.c_str(), parameters != nullptr ? p.c_str() : nullptr,
                       directory != nullptr ? d.c_str() : nullptr, show);
}
