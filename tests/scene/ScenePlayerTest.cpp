// Scene playback: the order of begin, key, last-key, restart, end, pause and
// resume events, segment timing with overshoot, and starting part-way.
#include <gtest/gtest.h>

#include "SceneTestUtil.h"
#include "util/TimeProcess.h"

using namespace Kite;
using Kite::test::AddTrack;
using Kite::test::EventLog;
using Events = std::vector<std::string>;

namespace {

struct PlayerFixture : ::testing::Test {
  SceneObject object;
  EventLog log;
  void SetUp() override { object.mListener = &log; }
  void Advance(float seconds) { object.Update(seconds); }
};

}  // namespace

TEST_F(PlayerFixture, OneShotPlaySendsKeysInOrder) {
  AddTrack(&object, {0, 5, 10});
  ASSERT_TRUE(object.mPlayer.Play(false));
  EXPECT_EQ(log.Take(), (Events{"Begin", "Restart", "Key"}));
  EXPECT_FLOAT_EQ(object.mPosition.x, 0);
  Advance(0.5f);  // frame 2.5 of the first segment
  EXPECT_EQ(log.Take(), Events{});
  EXPECT_FLOAT_EQ(object.mPosition.x, 25);
  EXPECT_FLOAT_EQ(object.mPlayer.GetCurrentTime(), 0.5f);
  Advance(0.5f);  // frame 5
  EXPECT_EQ(log.Take(), (Events{"Key"}));
  EXPECT_FLOAT_EQ(object.mPosition.x, 50);
  Advance(1.0f);  // frame 10
  EXPECT_EQ(log.Take(), (Events{"Key", "LastKey", "End"}));
  EXPECT_FLOAT_EQ(object.mPosition.x, 100);
  EXPECT_FALSE(object.mPlayer.IsPlaying());
  Advance(1.0f);
  EXPECT_EQ(log.Take(), Events{});
}

TEST_F(PlayerFixture, LoopingPlayRestartsAtTheLastKey) {
  AddTrack(&object, {0, 5, 10}, 0.2f, true);
  ASSERT_TRUE(object.mPlayer.Play(true));
  log.Take();
  Advance(1.0f);
  Advance(1.0f);
  EXPECT_EQ(log.Take(), (Events{"Key", "Key", "LastKey", "Restart", "Key"}));
  EXPECT_EQ(object.mPlayer.GetLoopCount(), 1);
  EXPECT_FLOAT_EQ(object.mPosition.x, 0);
  EXPECT_TRUE(object.mPlayer.IsPlaying());
  Advance(2.0f);  // one segment per update: the next one starts with a full segment's overshoot
  EXPECT_EQ(object.mPlayer.GetLoopCount(), 1);
  Advance(0.1f);
  EXPECT_EQ(object.mPlayer.GetLoopCount(), 2);
  object.mPlayer.Stop();
  log.Take();
  EXPECT_FALSE(object.mPlayer.IsPlaying());
}

TEST_F(PlayerFixture, PauseResumeAndStopWhilePaused) {
  AddTrack(&object, {0, 10});
  object.mPlayer.Play(false);
  log.Take();
  Advance(0.4f);
  object.mPlayer.Pause();
  EXPECT_EQ(log.Take(), (Events{"Paused"}));
  Advance(1.0f);  // a paused player does not move
  EXPECT_FLOAT_EQ(object.mPosition.x, 20);
  object.mPlayer.Pause();  // already paused: the process says so again
  log.Take();
  object.mPlayer.Resume();
  EXPECT_EQ(log.Take(), (Events{"Resumed"}));
  object.mPlayer.Resume();
  EXPECT_EQ(log.Take(), Events{});
  object.mPlayer.Pause();
  object.mPlayer.Stop();
  EXPECT_EQ(log.Take(), (Events{"Paused", "Resumed", "End"}));
  object.mPlayer.Stop();
  EXPECT_EQ(log.Take(), Events{});
}

TEST_F(PlayerFixture, RefusalsChangeNothing) {
  // No track.
  EXPECT_FALSE(object.mPlayer.Play(false));
  // A single key, or a first key after frame 0, cannot be played from the start.
  SceneAnimation* track = AddTrack(&object, {0});
  EXPECT_FALSE(object.mPlayer.Play(false));
  track->Clear();
  track->AddKey(3);
  track->AddKey(6);
  EXPECT_FALSE(object.mPlayer.Play(false));
  EXPECT_EQ(log.Take(), Events{});
  // ...but PlayFromTime can start it from a later key.
  EXPECT_TRUE(object.mPlayer.PlayFromTime(0.6f, false));
  EXPECT_EQ(log.Take(), (Events{"Begin", "Key"}));
  // Play while playing.
  EXPECT_FALSE(object.mPlayer.Play(false));
  EXPECT_FALSE(object.mPlayer.PlayFromTime(0, false));
  EXPECT_EQ(log.Take(), Events{});
  object.mPlayer.Stop();
  EXPECT_FALSE(object.mPlayer.PlayFromTime(-1.0f, false));
  EXPECT_FALSE(object.mPlayer.PlayFromTime(std::numeric_limits<float>::quiet_NaN(), false));
}

TEST_F(PlayerFixture, SegmentLengthAndOvershoot) {
  AddTrack(&object, {0, 10, 12});
  object.mPlayer.Play(false);
  EXPECT_FLOAT_EQ(object.mPlayer.process.duration, 2.0f);  // 10 frames of 0.2 s
  log.Take();
  Advance(2.25f);  // past frame 10 by a quarter second
  EXPECT_EQ(log.Take(), (Events{"Key"}));
  EXPECT_FLOAT_EQ(object.mPlayer.process.duration, 0.4f);
  EXPECT_NEAR(object.mPlayer.process.elapsed, 0.25f, 1e-5);
  // The overshoot is applied to the object only at the next step.
  EXPECT_FLOAT_EQ(object.mPosition.x, 100);
  Advance(0.05f);
  EXPECT_NEAR(object.mPosition.x, 115, 1e-3);
  // A huge step ends one segment per update.
  Advance(1000.0f);
  EXPECT_EQ(log.Take(), (Events{"Key", "LastKey", "End"}));
}

TEST_F(PlayerFixture, PlayFromTimeNotices) {
  struct Case {
    float t;
    bool loop;
    Events events;
    float x;
  };
  const Case cases[] = {
      {0.0f, false, {"Begin", "Restart", "Key"}, 0},
      {1.0f, false, {"Begin", "Key"}, 50},  // exactly at the key of frame 5
      {0.5f, false, {"Begin"}, 25},         // between keys: the blend
      // Looping wraps by whole multiples of the last key's frame: 2.6 s = frame 13 -> frame 3.
      {2.6f, true, {"Begin"}, 30},
      {4.0f, true, {"Begin", "Restart", "Key"}, 0},
  };
  for (const Case& c : cases) {
    SceneObject o;
    EventLog l;
    o.mListener = &l;
    AddTrack(&o, {0, 5, 10});
    EXPECT_TRUE(o.mPlayer.PlayFromTime(c.t, c.loop)) << c.t;
    EXPECT_EQ(l.Take(), c.events) << c.t;
    EXPECT_NEAR(o.mPosition.x, c.x, 1e-3) << c.t;
  }
  // Beyond the last key without looping: the last key is applied and nothing plays.
  AddTrack(&object, {0, 5, 10});
  EXPECT_FALSE(object.mPlayer.PlayFromTime(3.0f, false));
  EXPECT_FLOAT_EQ(object.mPosition.x, 100);
  EXPECT_EQ(log.Take(), Events{});
}

// A time made from a key's frame (frame x frame time length, as the story
// screen jumps to its next key) starts at that key, though the product may
// fall a rounding step short of it.
TEST_F(PlayerFixture, ATimeMadeFromAFrameStartsAtThatFrame) {
  for (float ftl : {0.01f, 0.03f, 0.05f, 0.07f, 0.1f, 0.2f}) {
    for (uint32_t k = 1; k <= 120; ++k) {
      SceneObject o;
      EventLog l;
      o.mListener = &l;
      AddTrack(&o, {0, k, k + 10}, ftl);
      ASSERT_TRUE(o.mPlayer.PlayFromTime(static_cast<float>(k) * ftl, false)) << ftl << " " << k;
      ASSERT_EQ(l.Take(), (Events{"Begin", "Key"})) << ftl << " " << k;
      ASSERT_FLOAT_EQ(o.mPosition.x, static_cast<float>(k) * 10.0f) << ftl << " " << k;
    }
  }
  // A time just short of a frame is still before it.
  AddTrack(&object, {0, 5, 10});
  ASSERT_TRUE(object.mPlayer.PlayFromTime(0.999f, false));
  EXPECT_EQ(log.Take(), (Events{"Begin"}));
  EXPECT_NEAR(object.mPosition.x, 49.95f, 1e-3);
}

TEST_F(PlayerFixture, HoldKeysAndEasing) {
  SceneAnimation* track = AddTrack(&object, {0, 10});
  track->GetKey(0)->interpolation = 0;
  object.mPlayer.Play(false);
  Advance(1.0f);
  EXPECT_FLOAT_EQ(object.mPosition.x, 0);  // holds until the next key
  object.mPlayer.Stop();
  track->GetKey(0)->interpolation = 1;
  track->GetKey(0)->acc = 0.0f;
  object.mPlayer.Play(false);
  Advance(1.0f);
  EXPECT_FLOAT_EQ(object.mPosition.x, 25);  // half-way in time, a quarter of the way
}

TEST_F(PlayerFixture, RewindAndGoToEnd) {
  AddTrack(&object, {0, 5, 10});
  object.mPlayer.Play(false);
  Advance(1.5f);
  log.Take();
  object.mPlayer.GoToEnd();
  EXPECT_EQ(log.Take(), (Events{"End"}));
  EXPECT_FLOAT_EQ(object.mPosition.x, 100);
  EXPECT_FLOAT_EQ(object.mPlayer.GetCurrentTime(), 2.0f);
  object.mPlayer.Rewind();
  EXPECT_EQ(log.Take(), Events{});
  EXPECT_FLOAT_EQ(object.mPosition.x, 0);
  EXPECT_FLOAT_EQ(object.mPlayer.GetCurrentTime(), 0);
}

TEST_F(PlayerFixture, ZeroAndNegativeFrameTimesStayBounded) {
  for (float ftl : {0.0f, -0.2f, std::numeric_limits<float>::infinity()}) {
    SceneObject o;
    AddTrack(&o, {0, 5, 10}, ftl);
    o.mPlayer.Play(false);
    o.mPlayer.PlayFromTime(1.0f, true);
    for (int i = 0; i < 10; ++i) o.Update(0.5f);
    o.mPlayer.Stop();
  }
}

TEST(TimeProcessStartFrom, StartsPartWay) {
  struct Recorder : ravk::time_process_listener<float> {
    std::vector<int> codes;
    void on_event(int32_t code, ravk::time_process<float>*) override { codes.push_back(code); }
  } rec;
  ravk::time_process<float> p;
  p.set_listener(&rec);
  EXPECT_FALSE(p.start_from(0, 0));  // no duration yet
  EXPECT_TRUE(p.start_from(2.0f, 0.5f));
  EXPECT_EQ(rec.codes, (std::vector<int>{0}));
  EXPECT_FLOAT_EQ(p.elapsed, 0.5f);
  p.stop();
  rec.codes.clear();
  EXPECT_TRUE(p.start_from(-1.0f, 0.00005f));  // keeps the stored 2 s; near the start: restart too
  EXPECT_EQ(rec.codes, (std::vector<int>{0, 2}));
  EXPECT_FLOAT_EQ(p.duration, 2.0f);
}
