// The process-wide pseudo-random generator (MT19937) handing out 31-bit numbers.
#pragma once

#include <cstdint>

namespace Kite {

class MersenneTwister {
 public:
  static constexpr uint32_t kDefaultSeed = 4357;

  explicit MersenneTwister(uint32_t seed = kDefaultSeed) { Seed(seed); }
  // Seeds the generator; 0 means the default seed 4357.
  void Seed(uint32_t seed);
  // The next standard 32-bit MT19937 output.
  uint32_t Next32();
  // The next output with bit 31 cleared: 0 .. 2147483647.
  uint32_t Next() { return Next32() & 0x7FFFFFFFu; }

 private:
  static constexpr int kN = 624;
  static constexpr int kM = 397;
  uint32_t mState[kN];
  int mIndex = kN;
};

// The generator all random numbers come from (main thread only).
MersenneTwister& GlobalRandom();

// Seeds the global generator; 0 is replaced by 4357.
void SeedRandom(uint32_t seed);
// The next 31-bit number modulo n: 0 .. n-1 (n must be positive).
int32_t RandInt(uint32_t n);
// x * (next 31-bit number / 2147483647): 0 .. x inclusive.
float RandFloat(float x);

}  // namespace Kite
