/*
 * Tests the manual clock behind the Windows time functions: timeGetTime, GetTickCount and the
 * performance counter all read one manual time that moves only through AdvanceClock,
 * SetManualClock or Sleep on the main thread. The fixture turns the manual clock on before each
 * test and off after it. Switching between real and manual time keeps readings from going
 * backwards, and timeBeginPeriod and timeEndPeriod calls are counted in pairs.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/Clock.h"
#include "platform/Win32.h"

namespace {

class ManualClock : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseManualClock(true); }
  void TearDown() override { platform::UseManualClock(false); }
};

TEST_F(ManualClock, AllTimeSourcesMoveTogetherOnlyWhenAdvanced) {
  const DWORD t0 = timeGetTime();
  EXPECT_EQ(GetTickCount(), t0);
  LARGE_INTEGER f, c0, c1;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  ASSERT_TRUE(QueryPerformanceCounter(&c0));
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // real time does not count
  EXPECT_EQ(timeGetTime(), t0);
  platform::AdvanceClock(25);
  EXPECT_EQ(timeGetTime(), t0 + 25);
  EXPECT_EQ(GetTickCount(), t0 + 25);
  ASSERT_TRUE(QueryPerformanceCounter(&c1));
  // Counter ticks times 1000 over the frequency must give exactly the 25 ms advanced.
  EXPECT_EQ((c1.QuadPart - c0.QuadPart) * 1000 / f.QuadPart, 25);
}

TEST_F(ManualClock, SleepOnTheMainThreadAdvancesTheClock) {
  const DWORD t0 = timeGetTime();
  Sleep(1);
  Sleep(10);
  Sleep(0);
  // Sleep(0) adds nothing: 1 + 10 + 0 = 11 ms.
  EXPECT_EQ(timeGetTime(), t0 + 11);
}

TEST_F(ManualClock, TimeWrapsAs32Bits) {
  platform::SetManualClock(0xFFFFFFF0u);
  const DWORD before = timeGetTime();
  platform::AdvanceClock(0x20);
  // 0xFFFFFFF0 + 0x20 overflows 32 bits and wraps to 0x10.
  EXPECT_EQ(timeGetTime(), 0x10u);
  EXPECT_EQ(timeGetTime() - before, 0x20u);  // unsigned differences stay right
}

TEST(RealClock, SwitchingKeepsTimeMonotonic) {
  platform::UseManualClock(false);
  const DWORD a = timeGetTime();
  platform::UseManualClock(true);
  const DWORD b = timeGetTime();
  platform::AdvanceClock(1000);
  platform::UseManualClock(false);
  const DWORD c = timeGetTime();
  EXPECT_GE(b, a);
  // The 1000 ms advanced while manual stay counted, so real time resumes no earlier than b + 1000.
  EXPECT_GE(c, b + 1000);
  EXPECT_FALSE(platform::IsManualClock());
}

TEST(TimerPeriods, BeginAndEndArePaired) {
  const int before = platform::ActiveTimerPeriods();
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(platform::ActiveTimerPeriods(), before + 1);
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(platform::ActiveTimerPeriods(), before);
  // A period of zero is refused with TIMERR_NOCANDO.
  EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
}

}  // namespace
