/*
 * Emulates Win32 process, error, debug-output, system-metric, single-instance mutex and
 * shared-memory calls on Linux. InitProcess records the command line, the executable path and the
 * debug flag behind gProcessMutex. System metrics come from the SystemSettings that System()
 * exposes and ResetSystemSettings restores. CloseHandle handles two kinds of handle: it tries the
 * shared-memory table first and then the named-mutex set, and each accepts only pointers it handed
 * out itself.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/Text.h"
#include "platform/Paths.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Win32.h"
#include "platform/WindowInternal.h"

namespace platform {

namespace {

std::mutex gProcessMutex;
std::string gCommandLine;
std::string gModulePath;
SystemSettings gSystem;
// Atomic because OutputDebugStringA reads it without taking the lock.
std::atomic<bool> gDebugEnabled{false};
void (*gDebugSink)(const std::string&) = nullptr;
// Per thread, as in Win32, so one thread's failures never change another's GetLastError.
thread_local DWORD tLastError = 0;

// A case-insensitive substring test: "en_US.UTF-8" and "C.utf8" both match.
bool IsUtf8Locale(const char* name) {
  if (name == nullptr) return false;
  std::string s(name);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
}

}  // namespace

// Sets up the locale, then records what GetCommandLineA and GetModuleFileNameA report later.
void InitProcess(int argc, char** argv) {
  // A UTF-8 C locale, so that the multibyte conversions keep non-ASCII text.
  const char* chosen = std::setlocale(LC_ALL, "");
  // Both the name returned and the active LC_CTYPE must be UTF-8; otherwise common UTF-8 locales
  // are tried in turn.
  if (!IsUtf8Locale(chosen) || !IsUtf8Locale(std::setlocale(LC_CTYPE, nullptr))) {
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr && std::setlocale(LC_ALL, "C.utf8") == nullptr &&
        std::setlocale(LC_ALL, "en_US.UTF-8") == nullptr) {
      std::fprintf(stderr, "warning: no UTF-8 locale available; non-ASCII text may be lost\n");
    }
  }
  // Numbers are always formatted and parsed the C way.
  std::setlocale(LC_NUMERIC, "C");

  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  std::lock_guard<std::mutex> lock(gProcessMutex);
  gCommandLine = BuildCommandLine(args);
  char exe[4096];
  // readlink does not add a terminator, so one byte is kept free for it.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    gModulePath = exe;
  } else if (argc > 0 && argv[0] != nullptr) {
    gModulePath = argv[0];
  }
  if (std::getenv("KITE_DEBUG_OUTPUT") != nullptr && std::strcmp(std::getenv("KITE_DEBUG_OUTPUT"), "1") == 0)
    gDebugEnabled = true;
}

// Quotes only empty arguments or those containing a space or tab: {"a", "b c", ""} gives a "b c"
// "".
std::string BuildCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    const std::string& a = args[i];
    if (a.empty() || a.find(' ') != std::string::npos || a.find('\t') != std::string::npos)
      line += '"' + a + '"';
    else
      line += a;
  }
  return line;
}

SystemSettings& System() { return gSystem; }
void ResetSystemSettings() { gSystem = SystemSettings(); }

void SetDebugOutputEnabled(bool enabled) { gDebugEnabled = enabled; }
void SetDebugOutputSink(void (*sink)(const std::string&)) {
  std::lock_guard<std::mutex> lock(gProcessMutex);
  gDebugSink = sink;
}

}  // namespace platform

// ---------------------------------------------------------------- errors, threads

DWORD GetLastError() { return platform::tLastError; }
void SetLastError(DWORD error) { platform::tLastError = error; }

// The kernel's thread id, unique across threads of every process.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
// The constant pseudo-handle Win32 uses for the calling thread.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }
BOOL SetThreadPriority(HANDLE, int) { return TRUE; }  // the scheduler decides on Linux

// Returns the new value, as the Win32 calls do, with a sequentially consistent atomic add.
LONG InterlockedIncrement(volatile LONG* value) {
  return __atomic_add_fetch(const_cast<LONG*>(value), 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedDecrement(volatile LONG* value) {
  return __atomic_sub_fetch(const_cast<LONG*>(value), 1, __ATOMIC_SEQ_CST);
}

// The sink is copied under the lock but called outside it; text goes to the sink and, when enabled
// at run time or by the environment checked once here, also to stderr.
void OutputDebugStringA(LPCSTR text) {
  if (text == nullptr) return;
  void (*sink)(const std::string&);
  {
    std::lock_guard<std::mutex> lock(platform::gProcessMutex);
    sink = platform::gDebugSink;
  }
  if (sink != nullptr) sink(text);
  static const bool fromEnvironment = [] {
    const char* env = std::getenv("KITE_DEBUG_OUTPUT");
    return env != nullptr && std::strcmp(env, "1") == 0;
  }();
  if (platform::gDebugEnabled || fromEnvironment) std::fputs(text, stderr);
}

void OutputDebugStringW(LPCWSTR text) {
  if (text == nullptr) return;
  OutputDebugStringA(platform::WideToUtf8(text).c_str());
}

// ---------------------------------------------------------------- process

HMODULE GetModuleHandleA(LPCSTR name) {
  // Only a null name, the calling program itself, gets a non-null handle; every named module gives
  // null.
  if (name == nullptr) return reinterpret_cast<HMODULE>(static_cast<intptr_t>(0x400000));
  return nullptr;
}

// With size 5 and path "/usr/bin/x" it copies 4 characters, adds the terminator, returns 4 and
// sets error 122.
DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(platform::gProcessMutex);
    path = platform::gModulePath;
  }
  // Falls back to /proc when InitProcess was not called or found no path.
  if (path.empty()) {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) path.assign(exe, static_cast<size_t>(n));
  }
  // Truncated like Windows: size - 1 characters and a terminator.
  const size_t length = std::min(path.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, path.data(), length);
  buffer[length] = '\0';
  if (length < path.size()) SetLastError(122 /* ERROR_INSUFFICIENT_BUFFER */);
  return static_cast<DWORD>(length);
}

// The returned pointer is into a static copy refreshed on each call, so it stays valid until the
// next call.
LPSTR GetCommandLineA() {
  static std::string copy;
  std::lock_guard<std::mutex> lock(platform::gProcessMutex);
  copy = platform::gCommandLine;
  return copy.data();
}

// Only the two structure sizes Win32 defines are accepted; the build number and the extended
// fields are fixed.
BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (info == nullptr) return FALSE;
  const DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto& s = platform::System();
  info->dwMajorVersion = s.majorVersion;
  info->dwMinorVersion = s.minorVersion;
  info->dwBuildNumber = 7601;
  info->dwPlatformId = s.platformId;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  if (size == sizeof(OSVERSIONINFOEXA)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
    ex->wServicePackMajor = 1;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = 1;
    ex->wReserved = 0;
  }
  return TRUE;
}

int GetSystemMetrics(int index) {
  const auto& s = platform::System();
  // Only the desktop's own metrics ask the display (which starts it): the
  // application asks whether this is a Tablet PC before anything else.
  int w = s.desktopWidth, h = s.desktopHeight;
  if (index == SM_CXSCREEN || index == SM_CYSCREEN || index == SM_CXFULLSCREEN || index == SM_CYFULLSCREEN)
    platform::QueryDesktop(&w, &h, nullptr);
  switch (index) {
    case SM_CXSCREEN:
      return w;
    case SM_CYSCREEN:
      return h;
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN: {
      if (index == SM_CXFULLSCREEN && s.fullScreenWidth >= 0) return s.fullScreenWidth;
      if (index == SM_CYFULLSCREEN && s.fullScreenHeight >= 0) return s.fullScreenHeight;
      // The client area of a maximised window: the work area (the desktop
      // less its panels) less the window's caption. Without a display and a
      // work area of its own, the whole desktop is the work area.
      RECT work = s.workAreaSet || !platform::IsHeadless() ? s.workArea : RECT{0, 0, w, h};
      platform::QueryDesktop(nullptr, nullptr, &work);
      if (index == SM_CXFULLSCREEN) return std::max(0, static_cast<int>(work.right - work.left));
      // The height also loses the caption (frameTop); both results are clamped at 0.
      return std::max(0, static_cast<int>(work.bottom - work.top) - s.frameTop);
    }
    case SM_TABLETPC:
      return s.tabletPC ? 1 : 0;
    default:
      return 0;
  }
}

// Only SPI_SETSCREENSAVERRUNNING changes anything; every getter fails on a null output pointer.
BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID pvParam, UINT) {
  auto& s = platform::System();
  switch (action) {
    case SPI_GETWORKAREA: {
      if (pvParam == nullptr) return FALSE;
      RECT work = s.workArea;
      platform::QueryDesktop(nullptr, nullptr, &work);
      *static_cast<RECT*>(pvParam) = work;
      return TRUE;
    }
    case SPI_GETSCREENSAVETIMEOUT:
      if (pvParam == nullptr) return FALSE;
      *static_cast<int*>(pvParam) = s.screenSaveTimeout;
      return TRUE;
    case SPI_GETSCREENSAVEACTIVE:
      if (pvParam == nullptr) return FALSE;
      *static_cast<BOOL*>(pvParam) = s.screenSaveActive ? TRUE : FALSE;
      return TRUE;
    case SPI_GETSCREENSAVERRUNNING:
      if (pvParam == nullptr) return FALSE;
      *static_cast<BOOL*>(pvParam) = s.screenSaverRunning ? TRUE : FALSE;
      return TRUE;
    case SPI_SETSCREENSAVERRUNNING:
      s.screenSaverRunning = param != 0;
      return TRUE;
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------- single instance

// A named mutex is a lock file under the runtime folder, held with flock for the
// life of the handle: a second process that creates the same name gets
// ERROR_ALREADY_EXISTS.
namespace {
// fd is -1 whenever this handle holds no lock.
struct NamedMutex {
  int fd = -1;
  std::string path;
};
struct MutexHandle {
  NamedMutex mutex;
};
std::mutex gMutexHandlesLock;
std::set<MutexHandle*> gMutexHandles;  // the live handles CloseHandle may close
}  // namespace

// A handle is returned in every case; whether the lock is held shows only through GetLastError. An
// empty or null name gives a plain handle with no lock file.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
  auto* handle = new MutexHandle;
  {
    std::lock_guard<std::mutex> lock(gMutexHandlesLock);
    gMutexHandles.insert(handle);
  }
  SetLastError(ERROR_SUCCESS);
  if (name == nullptr || *name == '\0') return handle;
  std::string safe;
  // Every character other than letters, digits, '-', '_' and '.' becomes '_', so "Local\App 1"
  // gives "Local_App_1"; the user id in the path keeps users apart.
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    safe += (std::isalnum(c) || c == '-' || c == '_' || c == '.') ? static_cast<char>(c) : '_';
  }
  handle->mutex.path = platform::GetRuntimeDir() + "/kite-" + std::to_string(::getuid()) + "-" + safe + ".lock";
  // Without a lock the program still runs, as the only instance, but says so:
  // another one may then run beside it, and the last to save wins.
  auto noLock = [&](int error) {
    std::fprintf(stderr,
                 "platform: cannot hold the single-instance lock %s (%s); another instance may run beside this "
                 "one\n",
                 handle->mutex.path.c_str(), std::strerror(error));
    return handle;
  };
  const int fd = ::open(handle->mutex.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return noLock(errno);
  // LOCK_NB makes a lock held by another process fail at once with EWOULDBLOCK; the descriptor is
  // closed, so this handle holds nothing.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) return noLock(error);
    SetLastError(ERROR_ALREADY_EXISTS);
    return handle;
  }
  handle->mutex.fd = fd;
  return handle;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name) {
  if (name == nullptr) return CreateMutexA(attributes, initialOwner, nullptr);
  return CreateMutexA(attributes, initialOwner, platform::WideToUtf8(name).c_str());
}

// The lock is held until CloseHandle; releasing does nothing.
BOOL ReleaseMutex(HANDLE) { return TRUE; }

// ---------------------------------------------------------------- shared memory

// A named block is an anonymous memory file of this process; its name table
// stands in for the system's object names (a name that carries the process
// id, as the file layer's slot does, is the same on both).
namespace {
// handles counts the MappingHandles that share this block; the memory file closes when it reaches
// zero.
struct SharedBlock {
  int fd = -1;
  size_t size = 0;
  std::string name;  // empty: unnamed
  int handles = 0;
};
struct MappingHandle {
  SharedBlock* block;
};
// Built on first use: the file layer publishes itself from a static
// initialiser, which may run before this file's own.
struct Mappings {
  std::mutex lock;
  std::set<MappingHandle*> handles;
  std::map<std::string, SharedBlock*> named;
  std::map<const void*, size_t> views;  // address -> length
};
Mappings& TheMappings() {
  static Mappings* mappings = new Mappings;  // never destroyed: views may outlive static destruction
  return *mappings;
}
}  // namespace

// Only memory-backed mappings are supported. An existing name returns the same block with
// ERROR_ALREADY_EXISTS, ignoring the requested size; size 0 is allowed only then. The two halves
// combine, so high 1 and low 0 give 4 GiB.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD, DWORD sizeHigh, DWORD sizeLow, LPCSTR name) {
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
  Mappings& m = TheMappings();
  std::lock_guard<std::mutex> lock(m.lock);
  SharedBlock* block = nullptr;
  DWORD status = ERROR_SUCCESS;
  if (name != nullptr && *name != '\0') {
    auto it = m.named.find(name);
    if (it != m.named.end()) {
      block = it->second;
      status = ERROR_ALREADY_EXISTS;
    }
  }
  if (block == nullptr) {
    if (size == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const int fd = static_cast<int>(::syscall(SYS_memfd_create, name != nullptr ? name : "", 1u /* MFD_CLOEXEC */));
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      if (fd >= 0) ::close(fd);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    block = new SharedBlock{fd, static_cast<size_t>(size), name != nullptr ? name : "", 0};
    if (!block->name.empty()) m.named[block->name] = block;
  }
  ++block->handles;
  auto* handle = new MappingHandle{block};
  m.handles.insert(handle);
  // Always set, so a successful create clears any earlier error.
  SetLastError(status);
  return handle;
}

// The offset must be a page multiple inside the block, and a byte count of 0 maps to its end: with
// a block of 8192, pages of 4096 and offset 4096, 4096 bytes are mapped.
LPVOID MapViewOfFile(HANDLE mapping, DWORD, DWORD offsetHigh, DWORD offsetLow, size_t bytes) {
  Mappings& m = TheMappings();
  std::lock_guard<std::mutex> lock(m.lock);
  auto* handle = static_cast<MappingHandle*>(mapping);
  if (m.handles.count(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  const size_t size = handle->block->size;
  if (offset >= size || offset % static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) != 0 || bytes > size - offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes == 0) bytes = static_cast<size_t>(size - offset);
  void* view = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, handle->block->fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The length is kept because munmap needs it and UnmapViewOfFile gets only the address.
  m.views[view] = bytes;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID view) {
  Mappings& m = TheMappings();
  std::lock_guard<std::mutex> lock(m.lock);
  auto it = m.views.find(view);
  if (it == m.views.end()) return FALSE;
  ::munmap(const_cast<void*>(view), it->second);
  m.views.erase(it);
  return TRUE;
}

namespace {
// Closes a mapping handle; false when the handle is none.
bool CloseMapping(HANDLE handle) {
  Mappings& m = TheMappings();
  std::lock_guard<std::mutex> lock(m.lock);
  auto* mapping = static_cast<MappingHandle*>(handle);
  if (m.handles.erase(mapping) == 0) return false;
  SharedBlock* block = mapping->block;
  delete mapping;
  if (--block->handles == 0) {
    // The views keep the memory; the name goes with the last handle.
    if (!block->name.empty()) m.named.erase(block->name);
    ::close(block->fd);
    delete block;
  }
  return true;
}
}  // namespace

// Mapping handles are tried first; a pointer found in neither set gives FALSE without being
// touched.
BOOL CloseHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FALSE;
  if (CloseMapping(handle)) return TRUE;
  auto* mutex = static_cast<MutexHandle*>(handle);
  {
    std::lock_guard<std::mutex> lock(gMutexHandlesLock);
    if (gMutexHandles.erase(mutex) == 0) return FALSE;
  }
  // Only a handle that won the lock has a descriptor to unlock and close.
  if (mutex->mutex.fd >= 0) {
    ::flock(mutex->mutex.fd, LOCK_UN);
    ::close(mutex->mutex.fd);
  }
  delete mutex;
  return TRUE;
}
