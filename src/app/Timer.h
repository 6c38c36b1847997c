// A millisecond timer over the performance counter, and the drawing nesting counter.
#pragma once

#include <cstdint>

namespace Kite {

class PerfTimer {
 public:
  // Sets the running flag and stores the current counter.
  void Start();
  // When running: measures and clears the running flag; otherwise nothing.
  void Stop();
  // When running: measures first. The last measured duration in milliseconds.
  double GetDuration();
  bool IsRunning() const { return mRunning; }

 private:
  void Measure();
  int64_t mStart = 0;
  double mDuration = 0.0;
  bool mRunning = false;
};

// The one global timer.
PerfTimer& GlobalPerfTimer();

// Raised (leave = false) at the start of drawing a frame or of deferred
// deletions, lowered (leave = true) at their end; never goes below 0.
void NestingGuard(bool leave);
int32_t GetNestingGuardCount();

// Raises the counter for its lifetime, lowering it also when left by an exception.
class NestingScope {
 public:
  NestingScope() { NestingGuard(false); }
  ~NestingScope() { NestingGuard(true); }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;
};

}  // namespace Kite
