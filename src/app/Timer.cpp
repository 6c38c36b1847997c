/*
 * Wraps QueryPerformanceCounter in a start/stop timer that reports milliseconds. It also provides
 * one shared timer instance and a file-level counter that is raised and lowered around nested
 * work.
 */
#include "app/Timer.h"

#include "platform/Win32.h"

namespace Kite {

namespace {
int32_t gNesting = 0;
}

void PerfTimer::Start() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  mStart = now.QuadPart;
  mRunning = true;
}

void PerfTimer::Measure() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  if (frequency.QuadPart == 0) return;
  // Ticks are multiplied by 1000 before dividing, so the result is milliseconds: 2,500,000 ticks
  // at 10,000,000 per second give 250.0.
  const int64_t scaled = (now.QuadPart - mStart) * 1000;
  mDuration = static_cast<double>(scaled) / static_cast<double>(frequency.QuadPart);
}

void PerfTimer::Stop() {
  if (!mRunning) return;
  Measure();
  mRunning = false;
}

double PerfTimer::GetDuration() {
  if (mRunning) Measure();
  return mDuration;
}

PerfTimer& GlobalPerfTimer() {
  static PerfTimer timer;
  return timer;
}

void NestingGuard(bool leave) {
  if (!leave)
    ++gNesting;
  else if (gNesting > 0)
    --gNesting;
}

int32_t GetNestingGuardCount() { return gNesting; }

}  // namespace Kite
