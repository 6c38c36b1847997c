// The cursor thread (it follows the mouse, or the recorded mouse during demo
// playback, into the display's software cursor, which shows on the presented
// frame over a still screen as the main loop next sleeps) and the loading
// thread against a demo playback (the hand-over waits for both the real
// loader and the recorded loading-complete event). Run under ThreadSanitizer
// too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/KiteAppBaseEx.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/DDraw.h"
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

// The display's own cursor over a still screen (nothing drawn, no input for
// the widgets): a move of the mouse shows on the presented frame, at its new
// place and gone from the old, as the loop sleeps to its next update, with no
// frame drawn for it. In a window, full screen and in a playback (the
// recorded mouse), and also when the mouse moves just after the screen's
// once-a-second present, while a draw still counts as due and the cursor
// thread leaves the move to it: the thread moves the cursor once that draw
// has not come.
class StillScreenCursorTest : public ThreadTest {
 protected:
  // One pass of the loop on the manual clock; a pass that waited for the next
  // update without sleeping costs a millisecond (it spins on a real clock).
  static void Step(KiteAppBase& app) {
    const uint32_t t = timeGetTime();
    const int u = app.mUpdateCount, d = app.mDrawCount, state = app.mLoopState;
    bool updated = false;
    app.PumpStep(updated);
    if (state == 1 && app.mLoopState == 3 && timeGetTime() == t && u == app.mUpdateCount && d == app.mDrawCount)
      platform::AdvanceClock(1);
  }
  static void RunFor(KiteAppBase& app, uint32_t ms) {
    const uint32_t end = timeGetTime() + ms;
    while (static_cast<int32_t>(timeGetTime() - end) < 0) Step(app);
  }
  // Pixels of the cursor's red 8 x 8 picture on the presented frame where it
  // stands centred on (x, y).
  static int RedAt(int x, int y) {
    int n = 0;
    ddraw::ReadLastPresentedFrame([&](const ddraw::Frame& f) {
      for (int py = std::max(0, y - 4); py < std::min(f.height, y + 4); ++py)
        for (int px = std::max(0, x - 4); px < std::min(f.width, x + 4); ++px) n += f.At(px, py) == 0xFF0000u;
    });
    return n;
  }
  // Runs the loop until the presented frame shows the cursor at (x, y) and
  // not at (fromX, fromY): the game time that took, or -1 when it did not
  // within two seconds of it. The loop waits for the cursor thread (it looks
  // every 10 ms of real time) until the thread has seen the move, and again
  // while the thread has not moved the cursor and no draw is due: a real
  // clock would move on meanwhile.
  static int Shows(KiteAppBase& app, int x, int y, int fromX, int fromY) {
    DDInterface* display = app.mDDInterface;
    const uint32_t start = timeGetTime();
    const auto backstop = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (RedAt(x, y) != 64 || RedAt(fromX, fromY) != 0) {
      if (timeGetTime() - start > 2000 || std::chrono::steady_clock::now() > backstop) return -1;
      const bool seen = display->cursorX == x && display->cursorY == y;
      const bool moved = display->cursorDrawnX == x && display->cursorDrawnY == y;
      const bool drawDue =
          timeGetTime() - app.mNextDrawTime.load() <= static_cast<uint32_t>(display->millisecondsPerRefresh + 5);
      if (!seen || (!moved && !drawDue))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      else
        Step(app);
    }
    return static_cast<int>(timeGetTime() - start);
  }
  // A recording of moves of the mouse (update, x, y), in order, played from
  // its start: fillers bridge gaps of more than 15 updates.
  struct RecordedMove {
    int update, x, y;
  };
  static void PlayMoves(KiteAppBase& app, const std::vector<RecordedMove>& moves) {
    Buffer events;
    int last = 0;
    for (const RecordedMove& m : moves) {
      for (; m.update - last > 15; last += 15) {
        events.WriteBits(15, 4);
        events.WriteBits(0, 1);
        events.WriteBits(31, 5);
      }
      events.WriteBits(m.update - last, 4);
      events.WriteBits(0, 1);
      events.WriteBits(0, 5);  // an absolute move
      events.WriteBits(m.x, 16);
      events.WriteBits(m.y, 16);
      last = m.update;
    }
    app.mDemoBuffer.SetData(events.GetData(), events.GetDataLength());
    app.mPlayingDemo = true;
    app.mDemoFinalUpdateCount = 1 << 30;
  }
};

TEST_F(StillScreenCursorTest, AMoveShowsAtOnceWithoutAFrame) {
  struct Case {
    const char* name;
    bool fullScreen;
    bool playback;
  };
  for (const Case c : {Case{"window", false, false}, Case{"full screen", true, false},
                       Case{"playback", false, true}}) {
    SCOPED_TRACE(c.name);
    platform::UseManualClock(true);
    KiteAppBase app;
    app.mCmdLineParsed = true;
    app.mSingleInstance = false;  // other test programs may be running
    app.Init();
    if (c.fullScreen) app.SwitchScreenMode(false, false, false);
    DDInterface* display = app.mDDInterface;
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->isWindowed, !c.fullScreen);
    auto cursor = std::make_unique<MemoryImage>();
    std::vector<uint32_t> red(64, 0xFFFF0000u);
    cursor->SetBits(red.data(), 8, 8);
    app.mCustomCursorsEnabled = true;
    app.mMouseIn = true;
    app.SetCustomCursorImage(cursor.get(), CURSOR_POINTER);
    struct Move {
      int x, y;
      bool afterPresent;  // the mouse moves as the screen has just been presented
    };
    const std::vector<Move> moves = c.playback ? std::vector<Move>{{300, 200, false}, {520, 380, false}}
                                               : std::vector<Move>{{300, 200, false}, {520, 380, true}, {150, 450, false}};
    if (c.playback) {
      // The first move at once, the others 400 ms after the second and the
      // third present of the still screen (a second apart, from the last
      // draw), at 10 ms an update.
      std::vector<RecordedMove> recorded{{app.mUpdateCount + 1, 100, 100}};
      for (size_t i = 0; i < moves.size(); ++i) {
        const uint32_t at = app.mLastDrawTime + 1000 * static_cast<uint32_t>(i + 2) + 400;
        recorded.push_back({app.mUpdateCount + static_cast<int>((at - timeGetTime()) / 10), moves[i].x, moves[i].y});
      }
      PlayMoves(app, recorded);
    }
    auto moveTo = [&](int x, int y) {
      POINT p{x, y};
      ClientToScreen(app.mHWnd, &p);
      SetCursorPos(p.x, p.y);
    };
    if (!c.playback) moveTo(100, 100);
    app.StartCursorThread();
    RunFor(app, 1500);  // nothing to draw: one present, a second on
    ASSERT_TRUE(app.mFrameDrawn);
    int atX = 100, atY = 100;
    EXPECT_GE(Shows(app, atX, atY, -100, -100), 0) << "the cursor never came";

    for (const Move& m : moves) {
      SCOPED_TRACE(testing::Message() << "to " << m.x << "," << m.y);
      if (c.playback) {
        // Up to the pass that replays the move.
        for (const uint32_t start = timeGetTime(); app.mDemoCursorX != m.x && timeGetTime() - start < 3000;) Step(app);
        ASSERT_EQ(app.mDemoCursorX.load(), m.x) << "the move was not replayed";
        ASSERT_GE(timeGetTime() - app.mLastDrawTime, 100u) << "not between two presents";
      } else {
        if (m.afterPresent) {
          for (const int before = app.mDrawCount; app.mDrawCount == before;) Step(app);
        } else {
          // Well between two presents of the still screen.
          while (timeGetTime() - app.mLastDrawTime < 100 || timeGetTime() - app.mLastDrawTime > 500) Step(app);
        }
        moveTo(m.x, m.y);
      }
      const int draws = app.mDrawCount;
      const int took = Shows(app, m.x, m.y, atX, atY);
      EXPECT_GE(took, 0) << "the cursor stays where it was";
      // At the next sleep, or (just after a present) as soon as the draw due
      // has not come.
      EXPECT_LE(took, m.afterPresent ? display->millisecondsPerRefresh + 5 + 2 * app.mFrameTime : app.mFrameTime);
      EXPECT_EQ(app.mDrawCount, draws) << "a frame was drawn for the cursor";
      atX = m.x;
      atY = m.y;
    }
    app.SetCustomCursorImage(nullptr, CURSOR_POINTER);
    platform::UseManualClock(false);
    app.Shutdown();
    EXPECT_FALSE(app.mCursorThreadRunning);
  }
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
