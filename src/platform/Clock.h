// The clock behind timeGetTime, GetTickCount, Sleep and the performance counter.
#pragma once

#include <cstdint>

namespace platform {

// Real clock (default): milliseconds of the monotonic clock. Manual clock: time
// only moves by AdvanceClock and by Sleep (which returns at once). Switching
// keeps the current time, so the clock never jumps backwards.
void UseManualClock(bool manual);
bool IsManualClock();
void AdvanceClock(uint32_t ms);
// Sets the manual clock's time (milliseconds as timeGetTime reports them).
void SetManualClock(uint32_t ms);

// Milliseconds since the clock started (wraps as a 32-bit value).
uint32_t NowMs();
// Microseconds since the clock started.
uint64_t NowUs();

// Called by Sleep on the main thread before it waits; may be null. The
// DirectDraw stand-in installs ddraw::PresentPending, which shows there what
// other threads changed on the screen.
void SetSleepHook(void (*hook)());
// What Sleep does before it waits: on the main thread, counts a sleep and
// runs the sleep hook. True when the thread is the main one and the clock is
// manual: the caller then moves the clock instead of waiting.
bool BeginSleep();
// Sleeps of the main thread so far (those of the manual clock included).
uint64_t MainThreadSleeps();

// The timeBeginPeriod requests still in force (for tests).
int ActiveTimerPeriods();

}  // namespace platform
