/*
 * Keeps a state array that is refilled all at once after every word has been drawn; each call then
 * tempers one word. The free functions all draw from one shared generator.
 */
#include "util/Random.h"

namespace Kite {

void MersenneTwister::Seed(uint32_t seed) {
  // Seed 0 and seed 4357 therefore give the same sequence.
  if (seed == 0) seed = kDefaultSeed;
  mState[0] = seed;
  for (int i = 1; i < kN; ++i)
    mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<uint32_t>(i);
  // Forces a full refill on the first Next32 call.
  mIndex = kN;
}

uint32_t MersenneTwister::Next32() {
  static constexpr uint32_t kMatrixA = 0x9908B0DFu;
  static constexpr uint32_t kUpper = 0x80000000u;
  static constexpr uint32_t kLower = 0x7FFFFFFFu;
  if (mIndex >= kN) {
    int k = 0;
    for (; k < kN - kM; ++k) {
      const uint32_t y = (mState[k] & kUpper) | (mState[k + 1] & kLower);
      mState[k] = mState[k + kM] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    // Here k + kM runs past the end of the array, so the partner index wraps back by kN.
    for (; k < kN - 1; ++k) {
      const uint32_t y = (mState[k] & kUpper) | (mState[k + 1] & kLower);
      mState[k] = mState[k + (kM - kN)] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    const uint32_t y = (mState[kN - 1] & kUpper) | (mState[0] & kLower);
    mState[kN - 1] = mState[kM - 1] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    mIndex = 0;
  }
  uint32_t y = mState[mIndex++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

MersenneTwister& GlobalRandom() {
  static MersenneTwister generator(MersenneTwister::kDefaultSeed);
  return generator;
}

void SeedRandom(uint32_t seed) { GlobalRandom().Seed(seed); }

int32_t RandInt(uint32_t n) {
  const uint32_t value = GlobalRandom().Next();
  if (n == 0) return 0;  // no range to draw from; the number is still used up
  // For example, a draw of 10 with n 3 gives 1.
  return static_cast<int32_t>(value % n);
}

float RandFloat(float x) {
  const uint32_t value = GlobalRandom().Next();
  // A draw of 1073741823 with x 10 gives about 5, and the top draw gives x.
  return static_cast<float>(static_cast<long double>(x) * (static_cast<long double>(value) / 2147483647.0L));
}

}  // namespace Kite
