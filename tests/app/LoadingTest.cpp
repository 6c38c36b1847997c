// Background loading of a named group: the loading notices to listeners, the
// hand-over on the main thread inside the update, and the progress value.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "app/KiteAppBaseEx.h"

namespace Kite {
namespace {

struct Notice {
  int code, value, extra;
  bool operator==(const Notice&) const = default;
};

class Recorder : public ravk::listener {
 public:
  void receive(void*, int32_t code, int32_t value, int32_t extra) override {
    std::lock_guard<std::mutex> lock(mutex);
    notices.push_back({code, value, extra});
  }
  std::vector<Notice> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(notices, {});
  }
  std::mutex mutex;
  std::vector<Notice> notices;
};

// A loader that takes a few steps, each reported as progress.
class StepLoaderApp : public KiteAppBaseEx {
 public:
  std::atomic<int> stepsToRun{3};
  std::atomic<bool> release{false};
  void LoadingThreadProc() override {
    mLoadingTotal = stepsToRun.load();
    while (!release) Sleep(1);
    for (int i = 0; i < stepsToRun; ++i) NotifyLoadProgress();
  }
};

TEST(LoadingTest, NoticesAndHandOver) {
  StepLoaderApp app;
  Recorder recorder;
  app.AddLoadListener(&recorder);
  app.AddLoadListener(&recorder);  // no duplicates

  EXPECT_FALSE(app.StartLoadingGroupThread(""));
  EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 0.0);
  ASSERT_TRUE(app.StartLoadingGroupThread("Common"));
  EXPECT_EQ(app.mLoadingGroup, "Common");
  EXPECT_TRUE(app.mLoadingThrottle);
  EXPECT_FALSE(app.StartLoadingGroupThread("Other"));  // one load at a time
  EXPECT_EQ(recorder.Take(), (std::vector<Notice>{{1, 0, 0}}));

  app.release = true;
  app.WaitForLoadingThread();
  EXPECT_TRUE(app.mLoadingFinished);
  EXPECT_FALSE(app.mLoadingHandedOver);
  EXPECT_EQ(recorder.Take(), (std::vector<Notice>{{2, 1, 3}, {2, 2, 3}, {2, 3, 3}}));
  EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 1.0);

  // The main thread notices the end in its next update and hands it over.
  int updates = app.mUpdateCount;
  EXPECT_TRUE(app.TryUpdate());
  EXPECT_EQ(app.mUpdateCount, updates + 1);
  EXPECT_TRUE(app.mLoadingHandedOver);
  EXPECT_FALSE(app.mLoadingThrottle);
  EXPECT_EQ(recorder.Take(), (std::vector<Notice>{{3, 0, 0}}));

  // After the hand-over a new load may start and is announced again.
  app.stepsToRun = 0;
  ASSERT_TRUE(app.StartLoadingGroupThread("Level"));
  EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 0.0);  // nothing to count yet
  app.WaitForLoadingThread();
  app.TryUpdate();
  EXPECT_EQ(recorder.Take(), (std::vector<Notice>{{1, 0, 0}, {3, 0, 0}}));
  EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 1.0);

  app.RemoveLoadListener(&recorder);
  ASSERT_TRUE(app.StartLoadingGroupThread("Again"));
  app.WaitForLoadingThread();
  EXPECT_TRUE(recorder.Take().empty());
}

// The loading thread's pace is not in a demo, its hand-over is: while one is
// recorded or played, the progress stays 0 until the hand-over, then is 1.
TEST(LoadingTest, ADemoSeesNoProgressBeforeTheHandOver) {
  for (const bool playback : {false, true}) {
    SCOPED_TRACE(playback ? "playback" : "recording");
    StepLoaderApp app;
    Recorder recorder;
    app.AddLoadListener(&recorder);
    app.mRecordingDemo = !playback;
    app.mPlayingDemo = playback;
    app.mDemoFinalUpdateCount = 1000;
    ASSERT_TRUE(app.StartLoadingGroupThread("Common"));
    app.release = true;
    app.WaitForLoadingThread();
    EXPECT_EQ(recorder.Take().size(), 4u);  // started, three steps
    EXPECT_EQ(app.mLoadingCount, 3);
    EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 0.0);
    // A playback hands over where the recording did.
    app.mDemoLoadingComplete = playback;
    EXPECT_TRUE(app.TryUpdate());
    EXPECT_TRUE(app.mLoadingHandedOver);
    EXPECT_EQ(recorder.Take(), (std::vector<Notice>{{3, 0, 0}}));
    EXPECT_DOUBLE_EQ(app.GetLoadingThreadProgress(), 1.0);
  }
}

TEST(LoadingTest, ShutdownRequestedDuringALoadIsNotAnnounced) {
  StepLoaderApp app;
  Recorder recorder;
  app.AddLoadListener(&recorder);
  app.StartLoadingGroupThread("Common");
  app.mShutdownRequested = true;
  app.release = true;
  app.WaitForLoadingThread();
  recorder.Take();
  app.TryUpdate();
  EXPECT_TRUE(app.mLoadingHandedOver);
  EXPECT_TRUE(recorder.Take().empty());  // no hand-over notice while shutting down
}

}  // namespace
}  // namespace Kite
