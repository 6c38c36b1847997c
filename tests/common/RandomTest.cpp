/*
 * Checks the process random generator against the standard 32-bit Mersenne Twister with bit 31
 * cleared, including its seeding rules and the ranges of its integer and float draws. It also
 * drives a performance timer on a manual clock and checks that a nesting counter stays at zero or
 * above, including when a scope unwinds on an exception.
 */
#include "util/Random.h"

#include <gtest/gtest.h>

#include <random>

#include "app/Timer.h"
#include "platform/Clock.h"

namespace {

using namespace Kite;

TEST(Random, PublishedOutputsForSeed5489WithBit31Cleared) {
  SeedRandom(5489);
  const uint32_t published[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
  // 3499211612 minus 2^31 is 1351727964, so the mask drops just the top bit.
  EXPECT_EQ(published[0] & 0x7FFFFFFFu, 1351727964u);
  MersenneTwister mt(5489);
  for (uint32_t p : published) {
    EXPECT_EQ(mt.Next32(), p);
  }
  SeedRandom(5489);
  // A bound of 2^31 leaves each 31-bit draw unscaled, so RandInt returns it as it is.
  for (uint32_t p : published) EXPECT_EQ(static_cast<uint32_t>(RandInt(0x80000000u)), p & 0x7FFFFFFFu);
}

TEST(Random, MatchesTheStandardGeneratorAcrossRegenerations) {
  for (uint32_t seed : {4357u, 1u, 0xDEADBEEFu}) {
    MersenneTwister mt(seed);
    std::mt19937 reference(seed);
    // 2000 draws pass the 624-word state more than three times, so several refills are compared.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(mt.Next(), reference() & 0x7FFFFFFFu) << "seed " << seed << " draw " << i;
  }
}

TEST(Random, SeedZeroMeansDefaultSeed) {
  // Seed 0 must give the same sequence as seed 4357.
  SeedRandom(0);
  std::vector<int32_t> a;
  for (int i = 0; i < 10; ++i) a.push_back(RandInt(1000000));
  SeedRandom(4357);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(RandInt(1000000), a[i]);
  // Before any seeding the process generator starts from 4357 too.
  MersenneTwister fresh;
  std::mt19937 reference(4357);
  EXPECT_EQ(fresh.Next(), reference() & 0x7FFFFFFFu);
}

TEST(Random, RangesOfIntAndFloat) {
  SeedRandom(99);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(RandInt(1), 0);
    const int32_t v = RandInt(7);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 7);
    const float f = RandFloat(2.5f);
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 2.5f);
  }
  // RandFloat scales the 31-bit number by x / 2147483647.
  SeedRandom(1234);
  MersenneTwister mt(1234);
  const uint32_t n = mt.Next();
  // The division is done in long double before narrowing, so the expected float matches
  // RandFloat's scaling.
  EXPECT_FLOAT_EQ(RandFloat(1.0f), static_cast<float>(n / 2147483647.0L));
}

class TimerTest : public ::testing::Test {
 protected:
  // With the manual clock, time moves only by AdvanceClock, so durations are exact; TearDown
  // switches it back off.
  void SetUp() override { platform::UseManualClock(true); }
  void TearDown() override { platform::UseManualClock(false); }
};

TEST_F(TimerTest, DurationGrowsWhileRunningAndStaysAfterStop) {
  PerfTimer timer;
  EXPECT_EQ(timer.GetDuration(), 0.0);
  timer.Start();
  platform::AdvanceClock(15);
  EXPECT_DOUBLE_EQ(timer.GetDuration(), 15.0);
  platform::AdvanceClock(5);
  EXPECT_DOUBLE_EQ(timer.GetDuration(), 20.0);
  timer.Stop();
  platform::AdvanceClock(100);
  EXPECT_DOUBLE_EQ(timer.GetDuration(), 20.0);
  timer.Stop();  // a second stop measures nothing
  EXPECT_DOUBLE_EQ(timer.GetDuration(), 20.0);
  EXPECT_FALSE(timer.IsRunning());
}

TEST(NestingGuardTest, NeverGoesBelowZero) {
  const int32_t start = GetNestingGuardCount();
  NestingGuard(true);
  // A release from a count of zero leaves it at zero.
  EXPECT_EQ(GetNestingGuardCount(), std::max(0, start - 1));
  while (GetNestingGuardCount() > 0) NestingGuard(true);
  NestingGuard(true);
  EXPECT_EQ(GetNestingGuardCount(), 0);
  {
    NestingScope scope;
    NestingGuard(false);
    // The scope adds one and NestingGuard(false) adds another: 0 + 1 + 1 = 2.
    EXPECT_EQ(GetNestingGuardCount(), 2);
    NestingGuard(true);
  }
  EXPECT_EQ(GetNestingGuardCount(), 0);
  try {
    // The scope's destructor runs as the throw unwinds, which brings the count back to zero.
    NestingScope scope;
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(GetNestingGuardCount(), 0);
}

}  // namespace
