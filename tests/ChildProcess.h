// Processes a test starts (the game, an X server, a helper it kills): each
// dies with the test process however that ends (killed, exited through
// exit(), crashed) and never holds the test's standard output or error. Those
// are ctest's pipes, and ctest waits for them to close: a child left holding
// one keeps ctest waiting on a finished test until its time runs out.
//
//   testsetup::Child child;
//   child.argv = {"Xvfb", "-displayfd", "3"};  // a name is looked up in PATH
//   child.passFd = fds[1];                     // the child's descriptor 3
//   const pid_t pid = testsetup::StartChild(child);
//
// The child's standard input reads /dev/null and its output goes to the
// files named (/dev/null by default) or to the descriptors given; every other
// descriptor of the test is closed in it. The child is killed when the thread
// that started it ends: start children from the test's main thread.
//
// A child that ends leaves its own children (a program's box process, a
// helper's server) to the system's first process, which may reap nobody's;
// while an AdoptedOrphans lives they come to the test instead, which reaps
// them when it goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace Kite::testsetup {

// In a child just forked: killed when the thread that forked it ends, and
// gone at once when that has already happened (the parent was then already
// gone when the request was made). Only system calls: safe after a fork of a
// process with threads.
inline void DieWithParent(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
}

struct Child {
  std::vector<std::string> argv;      // argv[0]: a path, or a name looked up in PATH
  std::vector<std::string> env;       // "NAME=value"; empty: this process's environment
  std::string cwd;                    // empty: this process's working folder
  std::string in = "/dev/null";       // standard input read from this file...
  int inFd = -1;                      // ...or from this descriptor
  std::string out = "/dev/null";      // standard output written to this file...
  int outFd = -1;                     // ...or to this descriptor
  std::string err = "/dev/null";      // and standard error
  int errFd = -1;
  int passFd = -1;                    // handed to the child as its descriptor 3
  std::function<void()> beforeExec;   // runs in the child just before exec; system calls only
};

// The full path of an executable: argv[0] itself when it names a path, else
// the first match in PATH; empty when there is none.
inline std::string FindExecutable(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t at = 0; at <= folders.size();) {
    size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > at ? folders.substr(at, end - at) : ".";
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return std::string();
}

// Starts the child; its process id, or -1 (errno set) when it cannot start.
// A child that fails between the fork and its program ends with code 127.
inline pid_t StartChild(const Child& child) {
  if (child.argv.empty()) {
    errno = EINVAL;
    return -1;
  }
  const std::string program = FindExecutable(child.argv[0]);
  if (program.empty()) {
    errno = ENOENT;
    return -1;
  }
  // Everything the child needs is made here: after the fork it only makes
  // system calls.
  std::vector<std::string> argText = child.argv;
  std::vector<char*> argv;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = child.env;
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  char** const environment = child.env.empty() ? environ : envp.data();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;

  DieWithParent(parent);
  // Each descriptor is first opened or copied above the four the child
  // gets, so that none overwrites another; dup2 then clears close-on-exec.
  auto above = [](int fd) {
    if (fd < 0) ::_exit(127);
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  };
  auto opened = [&](int fd, const std::string& file, int flags) {
    return fd >= 0 ? above(fd) : above(::open(file.c_str(), flags | O_CLOEXEC, 0644));
  };
  const int in = opened(child.inFd, child.in, O_RDONLY);
  const int out = opened(child.outFd, child.out, O_WRONLY | O_CREAT | O_TRUNC);
  const int err = opened(child.errFd, child.err, O_WRONLY | O_CREAT | O_TRUNC);
  const int pass = child.passFd >= 0 ? above(child.passFd) : -1;
  if (in < 0 || out < 0 || err < 0 || (child.passFd >= 0 && pass < 0)) ::_exit(127);
  if (::dup2(in, 0) != 0 || ::dup2(out, 1) != 1 || ::dup2(err, 2) != 2 || (pass >= 0 && ::dup2(pass, 3) != 3))
    ::_exit(127);
  const int firstClosed = pass >= 0 ? 4 : 3;
  if (::close_range(static_cast<unsigned>(firstClosed), ~0U, 0) != 0)
    for (int fd = firstClosed; fd < 65536; ++fd) ::close(fd);
  if (!child.cwd.empty() && ::chdir(child.cwd.c_str()) != 0) ::_exit(127);
  if (child.beforeExec) child.beforeExec();
  ::execve(program.c_str(), argv.data(), environment);
  ::_exit(127);
}

// While it lives, the children that the test's children leave when they end
// come to the test's process; as it goes it waits for every child the
// process still has, killing those that have not ended after ten seconds.
// Every child the test started itself must have been waited for by then.
class AdoptedOrphans {
 public:
  AdoptedOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~AdoptedOrphans() {
    for (int waited = 0;; waited += 10) {
      const pid_t reaped = ::waitpid(-1, nullptr, WNOHANG);
      if (reaped > 0) continue;
      if (reaped < 0) break;  // no child left
      if (waited == 10000) {
        namespace fs = std::filesystem;
        std::error_code error;
        for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
          std::ifstream children(task.path() / "children");
          for (pid_t child = 0; children >> child;) ::kill(child, SIGKILL);
        }
      }
      ::usleep(10000);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  AdoptedOrphans(const AdoptedOrphans&) = delete;
  AdoptedOrphans& operator=(const AdoptedOrphans&) = delete;
};

}  // namespace Kite::testsetup
