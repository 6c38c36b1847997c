// The cursor thread (it follows the mouse, or the recorded mouse during demo
// playback, into the display's software cursor) and the loading thread against a demo playback (the hand-over waits
// for both the real loader and the recorded loading-complete event). Run
// under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/KiteAppBaseEx.h"
#include "graphics/DDInterface.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Window.h"

namespace Kite {
namespace {

// Waits (real time, at most 5 s) until the condition holds.
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowSystem();
    platform::UseMemoryRegistry();
    platform::UseManualClock(false);
  }
  void TearDown() override { platform::ResetWindowSystem(); }
};

TEST_F(ThreadTest, CursorThreadFollowsTheRecordedMouse) {
  KiteAppBase app;
  app.mCmdLineParsed = true;
  app.Init();
  DDInterface* display = app.mDDInterface;
  ASSERT_NE(display, nullptr);
  app.mPlayingDemo = true;  // the recorded mouse stands in for the real one
  app.mDemoCursorX = 123;
  app.mDemoCursorY = 45;
  // The next draw lies far ahead, as while loading: the thread moves the cursor now.
  app.mNextDrawTime = timeGetTime() + 100000;
  app.StartCursorThread();
  EXPECT_TRUE(app.mCursorThreadRunning);
  EXPECT_TRUE(Eventually([&] { return display->cursorX == 123 && display->cursorY == 45; }));

  // Draws are due (the clock stands still here): the position is left for
  // the next present to show.
  platform::UseManualClock(true);
  app.mFrameDrawn = true;
  app.mNextDrawTime = timeGetTime();
  app.mDemoCursorX = 300;
  EXPECT_TRUE(Eventually([&] { return display->cursorX == 300; }));
  platform::UseManualClock(false);
  app.Shutdown();
  EXPECT_FALSE(app.mCursorThreadRunning);
}

// A loader that finishes when told to.
class GatedLoaderApp : public KiteAppBaseEx {
 public:
  std::atomic<bool> release{false};
  void LoadingThreadProc() override {
    while (!release) Sleep(1);
  }
};

TEST_F(ThreadTest, PlaybackHandOverWaitsForTheLoaderAndTheRecording) {
  for (bool loaderFirst : {true, false}) {
    SCOPED_TRACE(loaderFirst ? "loader first" : "recording first");
    GatedLoaderApp app;
    app.mPlayingDemo = true;
    app.mDemoFinalUpdateCount = 100;
    Buffer events;  // loading complete at update 3
    events.WriteBits(3, 4);
    events.WriteBits(0, 1);
    events.WriteBits(9, 5);
    app.mDemoBuffer.SetData(events.GetData(), events.GetDataLength());
    ASSERT_TRUE(app.StartLoadingGroupThread("Common"));
    if (loaderFirst) {
      app.release = true;
      app.WaitForLoadingThread();
    }
    // Before the recorded event the updates run, without a hand-over.
    for (int i = 0; i < 3; ++i) {
      app.ReplayDemoEvents();
      EXPECT_TRUE(app.TryUpdate());
    }
    EXPECT_FALSE(app.mLoadingHandedOver);
    app.ReplayDemoEvents();
    EXPECT_TRUE(app.mDemoLoadingComplete);
    if (!loaderFirst) {
      // The recording got there first: the updates wait for the real loader.
      EXPECT_FALSE(app.TryUpdate());
      EXPECT_FALSE(app.TryUpdate());
      EXPECT_EQ(app.mUpdateCount, 3);
      app.release = true;
      app.WaitForLoadingThread();
    }
    EXPECT_TRUE(app.TryUpdate());
    EXPECT_TRUE(app.mLoadingHandedOver);
    EXPECT_EQ(app.mUpdateCount, 4);
  }
}

// A load started in an update gate (by an event the gate dispatches) whose
// loader ends before the gate looks is handed over in that gate: its record
// carries the update count before the update, and the playback replays it
// before the gate that starts the load. The record waits for the load, which
// is handed over in the same gate as in the recording; each record hands over
// one load.
TEST_F(ThreadTest, PlaybackHandsOverALoadWhoseRecordCameBeforeItsStart) {
  GatedLoaderApp app;
  app.mPlayingDemo = true;
  app.mDemoFinalUpdateCount = 100;
  Buffer events;  // loading complete at update 2, and again at update 5
  events.WriteBits(2, 4);
  events.WriteBits(0, 1);
  events.WriteBits(9, 5);
  events.WriteBits(3, 4);
  events.WriteBits(0, 1);
  events.WriteBits(9, 5);
  app.mDemoBuffer.SetData(events.GetData(), events.GetDataLength());
  for (int i = 0; i < 2; ++i) {
    app.ReplayDemoEvents();
    EXPECT_TRUE(app.TryUpdate());
  }
  app.ReplayDemoEvents();
  EXPECT_TRUE(app.mDemoLoadingComplete);
  // The gate's dispatch starts the load; the loader is done at once.
  ASSERT_TRUE(app.StartLoadingGroupThread("MapMenu"));
  app.release = true;
  app.WaitForLoadingThread();
  EXPECT_TRUE(app.TryUpdate());
  EXPECT_TRUE(app.mLoadingHandedOver);
  EXPECT_FALSE(app.mDemoLoadingComplete);
  EXPECT_EQ(app.mUpdateCount, 3);

  // The next load runs on until its own record, although its loader is done.
  app.release = true;
  ASSERT_TRUE(app.StartLoadingGroupThread("TownMenu"));
  app.WaitForLoadingThread();
  for (int i = 0; i < 2; ++i) {
    app.ReplayDemoEvents();
    EXPECT_TRUE(app.TryUpdate());
    EXPECT_FALSE(app.mLoadingHandedOver);
  }
  app.ReplayDemoEvents();
  EXPECT_TRUE(app.TryUpdate());
  EXPECT_TRUE(app.mLoadingHandedOver);
  EXPECT_EQ(app.mUpdateCount, 6);
}

}  // namespace
}  // namespace Kite
