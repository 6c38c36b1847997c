// Frame timing of the main loop under the manual clock: clock readings in,
// counts of updates, draws and sleeps out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/KiteAppBase.h"
#include "app/Timer.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Kite {
namespace {

// A widget that changes on every update, so every update leaves something to draw.
class TickWidget : public Widget {
 public:
  void Update() override {
    Widget::Update();
    Invalidate();
  }
  void Draw(Graphics*) override {}
};

// The application without a window: presenting is counted; with a vertical
// blank period set, presenting waits for it as a page flip does.
class LoopApp : public KiteAppBase {
 public:
  int presents = 0;
  double vsyncPeriod = 0.0;  // ms; 0 = presenting takes no time
  double vsyncDebt = 0.0;
  std::vector<float> fractions;
  std::vector<uint32_t> drawTimes;

  void Redraw(const Rect*) override {
    ++presents;
    drawTimes.push_back(timeGetTime());
    if (vsyncPeriod > 0) {
      vsyncDebt += vsyncPeriod;
      auto whole = static_cast<uint32_t>(vsyncDebt);
      vsyncDebt -= whole;
      platform::AdvanceClock(whole);
    }
  }
  int drawAttempts = 0;
  bool DrawFrame() override {
    ++drawAttempts;
    return KiteAppBase::DrawFrame();
  }
  void UpdateFraction(float share) override {
    fractions.push_back(share);
    KiteAppBase::UpdateFraction(share);
  }
};

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseManualClock(true);
    platform::SetManualClock(100000);
    gAppIsIdle = false;
    gDisplayLost = false;
    app = new LoopApp();
    screen = new MemoryImage();
    screen->Create(app->mWidth, app->mHeight);
    app->mWidgetManager->SetImage(screen);
    app->mWidgetManager->SetMouseMapping(Rect(0, 0, app->mWidth, app->mHeight),
                                         Rect(0, 0, app->mWidth, app->mHeight));
    widget = new TickWidget();
    widget->Resize(0, 0, 100, 100);
    app->mWidgetManager->AddWidget(widget);
  }
  void TearDown() override {
    app->mLoadingFinished = true;  // no test starts a real loading thread
    app->mWidgetManager->RemoveWidget(widget);
    delete widget;
    app->mWidgetManager->SetImage(nullptr);
    delete screen;  // unregisters from the application, so it goes first
    delete app;
    platform::UseManualClock(false);
  }

  // One pump step. A pass that found nothing to do and slept less than a
  // millisecond spins on a real clock; here such a pass costs 1 ms.
  void Step() {
    uint32_t t = timeGetTime();
    int u = app->mUpdateCount, d = app->mDrawCount, state = app->mLoopState, tried = app->drawAttempts;
    bool updated = false;
    app->PumpStep(updated);
    bool waitedWithoutSleeping = state == 1 && app->mLoopState == 3 && timeGetTime() == t &&
                                 u == app->mUpdateCount && d == app->mDrawCount;
    if (waitedWithoutSleeping) {
      // A pass that only found nothing new to draw has worked; any other
      // polled the clock and the messages for nothing.
      if (tried == app->drawAttempts) ++spins;
      platform::AdvanceClock(1);
    }
  }

  // Runs pump steps until the clock has advanced by ms (the loop's own sleeps
  // and presents move it). Fails when the loop spins without time passing.
  void RunFor(uint32_t ms) {
    uint32_t end = timeGetTime() + ms;
    int guard = 0;
    while (static_cast<int32_t>(timeGetTime() - end) < 0) {
      Step();
      ASSERT_LT(++guard, 200000) << "the loop does not let time pass";
    }
  }

  int spins = 0;  // passes that waited for the next update without sleeping or drawing
  LoopApp* app = nullptr;
  MemoryImage* screen = nullptr;
  TickWidget* widget = nullptr;
};

struct TimingCase {
  const char* name;
  bool refreshLocked;
  bool windowed;
  int refreshRate;
  double multiplier;
  double vsyncPeriod;
  uint32_t runMs;
  // Expected counts over the run.
  int updates;
  int draws;
  int sleeps;
};

// Steady running: the number of updates per second follows the frame time
// (and the speed multiplier), whatever the drawing rate.
TEST_F(LoopTest, SteadyRatesTable) {
  const TimingCase cases[] = {
      // name                     locked window  Hz  mult  vsync  run   upd   draw  sleep
      {"clock 10ms, 1 s", false, true, 60, 1.0, 0.0, 1000, 100, 100, 100},
      {"clock 10ms, 2 s", false, true, 60, 1.0, 0.0, 2000, 200, 200, 200},
      {"clock at double speed", false, true, 60, 2.0, 0.0, 1000, 200, 200, 200},
      {"clock at half speed", false, true, 60, 0.5, 0.0, 1000, 50, 50, 50},
      // Windowed without vertical sync, refresh-locked timing uses the clock.
      {"locked but windowed", true, true, 60, 1.0, 0.0, 1000, 100, 60, 60},
      // Full screen at 60 Hz: one step per refresh, 5 updates per 3 steps.
      {"locked 60 Hz", true, false, 60, 1.0, 1000.0 / 60, 1200, 120, 72, 0},
      {"locked 100 Hz", true, false, 100, 1.0, 10.0, 1000, 100, 100, 0},
      {"locked 75 Hz", true, false, 75, 1.0, 1000.0 / 75, 1200, 120, 90, 0},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    app->mRefreshLocked = c.refreshLocked;
    app->mIsWindowed = c.windowed;
    app->mRefreshRate = c.refreshRate;
    app->mUpdateMultiplier = c.multiplier;
    app->vsyncPeriod = c.vsyncPeriod;
    RunFor(20);  // settle: the first clock sample and the first draw
    int u0 = app->mUpdateCount, d0 = app->mDrawCount, s0 = app->mSleepCount;
    RunFor(c.runMs);
    EXPECT_NEAR(app->mUpdateCount - u0, c.updates, 1);
    EXPECT_NEAR(app->mDrawCount - d0, c.draws, 1);
    EXPECT_NEAR(app->mSleepCount - s0, c.sleeps, 1);
    EXPECT_FALSE(app->mRefreshBroken);
  }
}

// At 60 Hz every step runs one update, adds 2/3 of an update to the debt and
// runs the fractional update with 1.6667.
TEST_F(LoopTest, RefreshLockedStepsRunFiveUpdatesPerThreeSteps) {
  app->mRefreshLocked = true;
  app->mIsWindowed = false;
  app->mRefreshRate = 60;
  app->vsyncPeriod = 1000.0 / 60;
  RunFor(100);
  int u0 = app->mUpdateCount;
  size_t f0 = app->fractions.size();
  for (int step = 0; step < 30; ++step) {
    int before = app->mUpdateCount;
    int presents = app->presents;
    while (app->presents == presents) {
      bool updated = false;
      app->PumpStep(updated);
    }
    int ran = app->mUpdateCount - before;
    EXPECT_TRUE(ran == 1 || ran == 2) << "step " << step;
  }
  EXPECT_EQ(app->mUpdateCount - u0, 50);
  ASSERT_EQ(app->fractions.size() - f0, 30u);
  for (size_t i = f0; i < app->fractions.size(); ++i) EXPECT_FLOAT_EQ(app->fractions[i], 1000.0f / 600.0f);
}

struct StallCase {
  const char* name;
  uint32_t stallMs;
  bool loading;        // a loading thread runs (lifts the catch-up limit)
  double multiplier;
  int catchUp;         // updates run right after the stall before the first sleep
  int maxRunBeforeDraw;
};

// After a stall at most 200 ms are caught up; once loading was handed over,
// a draw comes after at most ceil(multiplier x 10) updates in a row.
TEST_F(LoopTest, CatchUpAfterStallTable) {
  const StallCase cases[] = {
      {"short stall", 50, false, 1.0, 5, 5},
      {"1 s stall while loading", 1000, true, 1.0, 20, 20},
      {"1 s stall", 1000, false, 1.0, 20, 9},
      {"5 s stall", 5000, false, 1.0, 20, 9},
      {"1 s stall at double speed", 1000, false, 2.0, 40, 19},
  };
  for (const StallCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    app->mUpdateMultiplier = c.multiplier;
    app->mLoadingStarted = c.loading;
    app->mLoadingFinished = !c.loading;  // (no throttle: only the limit is of interest)
    RunFor(100);
    // Run until the next sleep, so the stall starts from a settled loop.
    int sleeps = app->mSleepCount;
    while (app->mSleepCount == sleeps) Step();
    platform::AdvanceClock(c.stallMs);
    int u0 = app->mUpdateCount;
    int s0 = app->mSleepCount;
    int run = 0;
    int longestRun = 0;
    int lastDraws = app->mDrawCount;
    int guard = 0;
    while (app->mSleepCount == s0) {
      bool updated = false;
      int before = app->mUpdateCount;
      app->PumpStep(updated);
      run += app->mUpdateCount - before;
      if (app->mDrawCount != lastDraws) {
        lastDraws = app->mDrawCount;
        run = 0;
      }
      longestRun = std::max(longestRun, run);
      ASSERT_LT(++guard, 10000);
    }
    // The time left over from before the stall may add one update.
    EXPECT_GE(app->mUpdateCount - u0, c.catchUp);
    EXPECT_LE(app->mUpdateCount - u0, c.catchUp + (c.stallMs < 200 ? 1 : 0));
    EXPECT_GE(longestRun, c.maxRunBeforeDraw);
    EXPECT_LE(longestRun, c.maxRunBeforeDraw + (c.stallMs < 200 ? 1 : 0));
  }
}

// Paused or at speed 0 nothing is updated or drawn, but messages are pumped.
TEST_F(LoopTest, PausedOrStoppedRunsNothing) {
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant == 0 ? "paused" : "multiplier 0");
    TearDown();
    SetUp();
    RunFor(50);
    if (variant == 0)
      app->mPaused = true;
    else
      app->mUpdateMultiplier = 0.0;
    int u0 = app->mUpdateCount, d0 = app->mDrawCount, s0 = app->mSleepCount;
    DeferredMessage m;
    m.message = WM_KEYUP;
    m.wparam = 'A';
    app->mDeferredMessages.push_back(m);
    for (int i = 0; i < 500; ++i) {
      bool updated = false;
      app->PumpStep(updated);
      platform::AdvanceClock(2);
    }
    EXPECT_EQ(app->mUpdateCount, u0);
    EXPECT_EQ(app->mDrawCount, d0);
    EXPECT_EQ(app->mSleepCount, s0);
    EXPECT_TRUE(app->mDeferredMessages.empty());
  }
}

// Refresh timing that runs 100 updates in 800 ms or less three checks in a
// row is marked broken; the loop then keeps time by the clock. (The first
// check only starts the measurement.)
TEST_F(LoopTest, FastRefreshMarksTimingBroken) {
  app->mRefreshLocked = true;
  app->mIsWindowed = false;
  app->mRefreshRate = 100;  // one update per step
  app->vsyncPeriod = 2.0;   // presents far faster than 100 Hz
  int guard = 0;
  while (!app->mRefreshBroken) {
    Step();
    ASSERT_LT(++guard, 100000);
  }
  EXPECT_EQ(app->mUpdateCount, 400);
  app->vsyncPeriod = 0.0;
  int u0 = app->mUpdateCount;
  RunFor(1000);
  EXPECT_NEAR(app->mUpdateCount - u0, 100, 1);
  EXPECT_TRUE(app->mRefreshBroken);  // never cleared during a run
}

// Refresh timing that keeps its pace is never marked broken.
TEST_F(LoopTest, SteadyRefreshStaysLocked) {
  app->mRefreshLocked = true;
  app->mIsWindowed = false;
  app->mRefreshRate = 100;
  app->vsyncPeriod = 10.0;
  RunFor(10000);
  EXPECT_FALSE(app->mRefreshBroken);
  EXPECT_NEAR(app->mUpdateCount, 1000, 2);
}

// While a loading thread runs, draws are at least 50 ms apart and the main
// thread sleeps about twice its working time.
TEST_F(LoopTest, LoadingSpacesDraws) {
  RunFor(50);
  app->mLoadingStarted = true;
  app->mLoadingFinished = false;
  app->mLoadingThrottle = true;
  app->drawTimes.clear();
  RunFor(1000);
  ASSERT_GE(app->drawTimes.size(), 3u);
  // The first spacing counts from the last draw before loading began.
  for (size_t i = 2; i < app->drawTimes.size(); ++i) EXPECT_GE(app->drawTimes[i] - app->drawTimes[i - 1], 50u);
  EXPECT_LE(app->drawTimes.size(), 21u);
  // Game time still advances at 100 updates per second.
  EXPECT_GT(app->mUpdateCount, 90);
  // The (pretended) loader ends; the next update hands it over.
  app->mLoadingFinished = true;
  RunFor(100);
  EXPECT_TRUE(app->mLoadingHandedOver);
  EXPECT_FALSE(app->mLoadingThrottle);
}

// A draw happens only when an update ran since the last draw; with nothing
// changing on screen, the frame is still presented once a second.
TEST_F(LoopTest, DrawsOnlyAfterUpdatesAndOncePerSecondWhenStill) {
  app->mWidgetManager->RemoveWidget(widget);
  RunFor(100);
  int d0 = app->presents;
  RunFor(3000);
  EXPECT_NEAR(app->presents - d0, 3, 1);
  EXPECT_NEAR(app->mUpdateCount, 310, 2);
  app->mWidgetManager->AddWidget(widget);
}

// Waiting for the next update the loop sleeps to it, also when the step is
// not a whole number of milliseconds (60 Hz in a window): no pass polls the
// messages and the clock again without sleeping, on a still screen or not.
TEST_F(LoopTest, WaitingForTheNextUpdateAlwaysSleeps) {
  struct Case {
    const char* name;
    bool refreshLocked;
    int refreshRate;
    bool still;
  };
  const Case cases[] = {
      {"locked, 60 Hz window, still", true, 60, true},
      {"locked, 60 Hz window, changing", true, 60, false},
      {"locked, 75 Hz window, still", true, 75, true},
      {"clock, still", false, 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.still) app->mWidgetManager->RemoveWidget(widget);
    app->mRefreshLocked = c.refreshLocked;
    app->mIsWindowed = true;
    app->mRefreshRate = c.refreshRate;
    RunFor(50);
    const int u0 = app->mUpdateCount;
    spins = 0;
    RunFor(2000);
    EXPECT_EQ(spins, 0);
    EXPECT_NEAR(app->mUpdateCount - u0, 200, 2);
    if (c.still) app->mWidgetManager->AddWidget(widget);
  }
}

// Notes the update count at which a press reaches it; draws nothing.
class PressWidget : public Widget {
 public:
  const int* updates = nullptr;
  int pressedAt = -1;
  void MouseDown(int, int, int, int) override { pressedAt = *updates; }
  void Draw(Graphics*) override {}
};

// A screen where nothing changes keeps the pace of every other screen for as
// long as it is held: the loop sleeps once per step, only until the next
// update is due, so the updates (and the fades and animations that start by
// themselves) follow the clock instead of being owed and caught up in a
// burst, and a press that comes while the screen is still is handled before
// the update due next, at the update count the clock gives.
TEST_F(LoopTest, AStillScreenSleepsOncePerStepAndTakesAPressInTheUpdateItArrivesIn) {
  struct Case {
    const char* name;
    bool refreshLocked;  // the game's timing: a 60 Hz step of 1.67 updates
  };
  for (const Case c : {Case{"clock", false}, Case{"locked, 60 Hz window", true}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    app->mWidgetManager->RemoveWidget(widget);  // nothing left to change
    PressWidget press;
    press.updates = &app->mUpdateCount;
    press.Resize(0, 0, 100, 100);
    app->mWidgetManager->AddWidget(&press);
    app->mRefreshLocked = c.refreshLocked;
    app->mIsWindowed = true;
    app->mRefreshRate = 60;
    const double step = c.refreshLocked ? 1000.0 / 60 : 10.0;
    RunFor(50);
    // Settled at a sleep: the updates due so far have run.
    for (const int sleeps = app->mSleepCount; app->mSleepCount == sleeps;) Step();
    const uint32_t t0 = timeGetTime();
    const int u0 = app->mUpdateCount, s0 = app->mSleepCount;
    uint32_t longestSleep = 0;
    int mostBehind = 0;
    while (timeGetTime() - t0 < 5000) {
      const uint32_t before = timeGetTime();
      const int sleeps = app->mSleepCount;
      Step();
      if (app->mSleepCount != sleeps) longestSleep = std::max(longestSleep, timeGetTime() - before);
      const int due = static_cast<int>((timeGetTime() - t0) / 10);
      mostBehind = std::max(mostBehind, due - (app->mUpdateCount - u0));
    }
    EXPECT_LE(longestSleep, static_cast<uint32_t>(std::ceil(step)));
    EXPECT_LE(mostBehind, 2) << "updates owed and run in a burst";
    EXPECT_NEAR(app->mSleepCount - s0, 5000 / step, 2);
    EXPECT_NEAR(app->mUpdateCount - u0, 500, 2);
    EXPECT_LE(app->presents, 8);  // once a second: nothing changed

    // A press 3 ms into a step, five seconds into the still screen.
    platform::AdvanceClock(3);
    const int due = static_cast<int>((timeGetTime() - t0) / 10);
    DeferredMessage m;
    m.message = WM_LBUTTONDOWN;
    m.lparam = MAKELPARAM(50, 50);
    app->mDeferredMessages.push_back(m);
    for (int guard = 0; press.pressedAt < 0 && guard < 100; ++guard) Step();
    ASSERT_GE(press.pressedAt, 0) << "the press never came";
    EXPECT_NEAR(press.pressedAt - u0, due, 2) << "the press came in another update than its own";
    app->mWidgetManager->RemoveWidget(&press);
    app->mWidgetManager->AddWidget(widget);
  }
}

// Widgets queued for deletion go at the end of the step at the same or a
// shallower pump depth, never inside a deeper one.
class CountedWidget : public Widget {
 public:
  explicit CountedWidget(int* deleted) : mDeleted(deleted) {}
  ~CountedWidget() override { ++*mDeleted; }
  int* mDeleted;
};

TEST_F(LoopTest, SafeDeleteWaitsForItsPumpDepth) {
  int deleted = 0;
  app->mPumpDepth = 1;
  app->SafeDeleteWidget(new CountedWidget(&deleted));
  app->mPumpDepth = 2;  // a nested pass (a modal box) processes its own deletions
  app->ProcessSafeDeletes();
  EXPECT_EQ(deleted, 0);
  app->SafeDeleteWidget(new CountedWidget(&deleted));
  app->ProcessSafeDeletes();
  EXPECT_EQ(deleted, 1);
  app->mPumpDepth = 1;
  app->ProcessSafeDeletes();
  EXPECT_EQ(deleted, 2);
  app->mPumpDepth = 0;
  app->SafeDeleteWidget(nullptr);
  app->ProcessSafeDeletes();
  EXPECT_TRUE(app->mSafeDeleteList.empty());
}

// The nesting counter is raised while a frame is drawn and while deferred
// deletions run, and lowered after both, also when one of them throws.
class NestingWitness : public Widget {
 public:
  explicit NestingWitness(std::vector<int32_t>* seen, bool throwInDraw = false)
      : mSeen(seen), mThrowInDraw(throwInDraw) {
    Resize(0, 0, 10, 10);
  }
  ~NestingWitness() override { mSeen->push_back(GetNestingGuardCount()); }
  void Draw(Graphics*) override {
    mSeen->push_back(GetNestingGuardCount());
    if (mThrowInDraw) throw std::runtime_error("draw failed");
  }
  std::vector<int32_t>* mSeen;
  bool mThrowInDraw;
};

TEST_F(LoopTest, DrawingAFrameAndDeferredDeletionsRaiseTheNestingGuard) {
  const int32_t outside = GetNestingGuardCount();
  std::vector<int32_t> seen;
  struct Case {
    const char* what;
    bool throwInDraw;
  };
  for (const Case& c : {Case{"a frame drawn", false}, Case{"a draw that throws", true}}) {
    SCOPED_TRACE(c.what);
    seen.clear();
    auto* witness = new NestingWitness(&seen, c.throwInDraw);
    app->mWidgetManager->AddWidget(witness);
    app->mDrawPending = true;
    if (c.throwInDraw)
      EXPECT_THROW(app->DrawFrame(), std::runtime_error);
    else
      app->DrawFrame();
    EXPECT_EQ(GetNestingGuardCount(), outside);
    app->mWidgetManager->RemoveWidget(witness);
    app->mPumpDepth = 0;
    app->SafeDeleteWidget(witness);
    app->ProcessSafeDeletes();
    EXPECT_EQ(seen, (std::vector<int32_t>{outside + 1, outside + 1}));
    EXPECT_EQ(GetNestingGuardCount(), outside);
  }
}

// The user idle for the screen-saver timeout minus 2 s stops updates and
// draws; input brings them back.
TEST_F(LoopTest, IdleBeforeScreenSaverStopsTheGame) {
  auto& sys = platform::System();
  sys.screenSaveTimeout = 5;
  sys.screenSaveActive = true;
  app->mIsWindowed = true;
  app->mGetLastInputInfo = nullptr;
  app->mLastInputTime = timeGetTime();
  RunFor(2000);
  EXPECT_FALSE(gAppIsIdle);
  RunFor(3000);
  EXPECT_TRUE(gAppIsIdle);
  int u0 = app->mUpdateCount, d0 = app->mDrawCount;
  for (int i = 0; i < 300; ++i) {
    bool updated = false;
    app->PumpStep(updated);
    platform::AdvanceClock(10);
  }
  EXPECT_EQ(app->mUpdateCount, u0);
  EXPECT_EQ(app->mDrawCount, d0);
  // Messages are still taken while idle (the loop does not lock up).
  DeferredMessage m;
  m.message = WM_KEYUP;
  app->mDeferredMessages.push_back(m);
  for (int i = 0; i < 100 && !app->mDeferredMessages.empty(); ++i) Step();
  EXPECT_TRUE(app->mDeferredMessages.empty());
  app->mLastInputTime = timeGetTime();
  RunFor(1500);
  EXPECT_FALSE(gAppIsIdle);
  EXPECT_GT(app->mUpdateCount, u0);
  platform::ResetSystemSettings();
}

}  // namespace
}  // namespace Kite
