/*
 * Provides one process-wide clock behind the Win32 time calls: either real time from the steady
 * clock, or a manual time that moves only when asked. All state sits in one ClockState guarded by
 * its mutex. A real reading is realOffsetUs plus the time elapsed since realBase, so switching
 * modes rebases one reading onto the other. Sleep on the main thread first runs BeginSleep, which
 * counts the sleep and calls the sleep hook; with a manual clock it then advances the clock
 * instead of waiting.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Win32.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The clock reads as 1,000 s at start so that "time 0" is never a real reading.
constexpr uint64_t kStartUs = 1000ull * 1000ull * 1000ull;

// Shared clock state; every field is read and written under mutex, and periods counts
// timeBeginPeriod calls not yet matched by timeEndPeriod.
struct ClockState {
  std::mutex mutex;
  bool manual = false;
  SteadyClock::time_point realBase = SteadyClock::now();
  uint64_t realOffsetUs = kStartUs;  // value of the clock at realBase
  uint64_t manualUs = kStartUs;
  void (*sleepHook)() = nullptr;
  int periods = 0;
};

// A function-local static, so the state is built on first use whatever order other statics are
// initialised in.
ClockState& State() {
  static ClockState state;
  return state;
}

// Id of the thread that runs this file's static initialisation; BeginSleep treats it as the main
// thread.
const std::thread::id gMainThread = std::this_thread::get_id();

// Caller holds the mutex. Example: 2.5 s after realBase with offset 1,000,000,000 µs this returns
// 1,002,500,000.
uint64_t RealUsLocked(ClockState& s) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - s.realBase);
  return s.realOffsetUs + static_cast<uint64_t>(elapsed.count());
}

}  // namespace

void UseManualClock(bool manual) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (manual == s.manual) return;
  // Entering manual mode freezes the current real reading; leaving it moves realBase to now with
  // the manual value as offset, so time resumes from where it stood.
  if (manual) {
    s.manualUs = RealUsLocked(s);
  } else {
    s.realBase = SteadyClock::now();
    s.realOffsetUs = s.manualUs;
  }
  s.manual = manual;
}

bool IsManualClock() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.manual;
}

void AdvanceClock(uint32_t ms) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Ignored while the real clock is in use.
  if (s.manual) s.manualUs += static_cast<uint64_t>(ms) * 1000u;
}

void SetManualClock(uint32_t ms) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Unlike UseManualClock, this switches mode directly and replaces the time rather than keeping
  // it.
  s.manual = true;
  s.manualUs = static_cast<uint64_t>(ms) * 1000u;
}

uint64_t NowUs() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.manual ? s.manualUs : RealUsLocked(s);
}

// Example: NowUs 1,000,123,456 gives 1,000,123 ms; the cast keeps only the low 32 bits.
uint32_t NowMs() { return static_cast<uint32_t>(NowUs() / 1000u); }

void SetSleepHook(void (*hook)()) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sleepHook = hook;
}

int ActiveTimerPeriods() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.periods;
}

}  // namespace platform

DWORD timeGetTime() { return platform::NowMs(); }
DWORD GetTickCount() { return platform::NowMs(); }

MMRESULT timeBeginPeriod(UINT periodMs) {
  // A zero period is refused; any other value is counted the same.
  if (periodMs == 0) return TIMERR_NOCANDO;
  auto& s = platform::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.periods;
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT periodMs) {
  if (periodMs == 0) return TIMERR_NOCANDO;
  auto& s = platform::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Unmatched ends are refused so the count never goes below zero.
  if (s.periods == 0) return TIMERR_NOCANDO;
  --s.periods;
  return TIMERR_NOERROR;
}

namespace platform {
namespace {
std::atomic<uint64_t> gMainThreadSleeps{0};
}  // namespace
uint64_t MainThreadSleeps() { return gMainThreadSleeps.load(std::memory_order_relaxed); }
}  // namespace platform

namespace platform {
bool BeginSleep() {
  auto& s = platform::State();
  // Mode and hook are copied under the lock and the hook runs after it is released, so the hook
  // may call clock functions without blocking on this non-recursive mutex.
  void (*hook)() = nullptr;
  bool manual;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    manual = s.manual;
    hook = s.sleepHook;
  }
  const bool mainThread = std::this_thread::get_id() == platform::gMainThread;
  if (mainThread) platform::gMainThreadSleeps.fetch_add(1, std::memory_order_relaxed);
  if (mainThread && hook != nullptr) hook();
  return manual && mainThread;
}
}  // namespace platform

void Sleep(DWORD ms) {
  // Manual clock on the main thread: time moves by ms and the call returns at once.
  if (platform::BeginSleep()) {
    platform::AdvanceClock(ms);
    return;
  }
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) return FALSE;
  // Microseconds, matching the frequency of 1,000,000 reported below.
  count->QuadPart = static_cast<int64_t>(platform::NowUs());
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) return FALSE;
  frequency->QuadPart = 1000000;
  return TRUE;
}
