// The clocks the game benchmarks read: this process's processor time (all its
// threads) and the steady wall clock, both in ns.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace benchtime {

inline int64_t ProcessCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

inline int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace benchtime
