// Flying items: the pool, aimed flights (backing away first with a negative
// start speed), thrown flights, spin and scale, trailing effects lent by the
// effect pool and given back, flights that cannot start, and flights ended
// all at once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/base/CarrierWidget.h"
#include "resources/XMLParser.h"
#include "scene/EffectContainer.h"
#include "scene/EffectManager.h"

namespace Kite {
namespace {

// One listener report, with the element's position and the carrier's active count copied at the
// moment the report arrives.
struct Heard {
  int32_t event;
  float x, y;
  int32_t active;  // active flights when heard
};

class Recorder : public CarrierListener {
 public:
  std::vector<Heard> heard;
  void OnCarrierEvent(int32_t event, CarrierWidget* carrier, CarrierElement* e) override {
    // The active count is read inside the callback, so a FINISHED report still counts the arriving
    // flight; the backing-away test expects 1 there.
    heard.push_back({event, e->GetPosition().x, e->GetPosition().y, carrier->GetActiveCount()});
  }
  int Count(int32_t event) const {
    int n = 0;
    for (const auto& h : heard) n += h.event == event ? 1 : 0;
    return n;
  }
};

// Each test gets a fresh effect table, a pool of ten trails and a carrier reporting to recorder.
class CarrierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = new EffectContainer();
    // "fly" is the usual trail; "short" has a life_time of 30, so its trail ends by itself long
    // before a 500-pixel flight does. sizeof kTable - 1 leaves out the terminating zero.
    static const char kTable[] =
        "<effects><effect name=\"fly\"><emitter name=\"t\"><params add=\"1\"/><life val=\"200\" range=\"0\"/>"
        "<number val=\"20\" range=\"0\" start_count=\"1\"/></emitter></effect>"
        "<effect name=\"short\" life_time=\"30\"><emitter name=\"p\"><params add=\"1\"/><life val=\"20\" range=\"0\"/>"
        "<number val=\"0\" range=\"0\" start_count=\"2\"/></emitter></effect></effects>";
    XMLParser parser;
    parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
    ASSERT_TRUE(parser.OpenMemory(kTable, sizeof kTable - 1));
    table->Read(parser, "");
    ASSERT_NE(table->Find("fly"), nullptr);
    pool = new EffectManager();
    // Ten trails to lend; tests that end every flight expect all ten free again.
    pool->GrowPool(10);
    carrier = new CarrierWidget();
    carrier->listener = &recorder;
  }
  void TearDown() override {
    // The carrier goes first so that it gives its trails back while the pool still exists; after
    // the destroy test it is nullptr and the delete does nothing.
    delete carrier;
    delete pool;
    delete table;
  }
  // Advances the flights and their trails as the widget tree would.
  void Run(int updates, float dt = 10.0f) {
    for (int i = 0; i < updates; ++i) {
      carrier->Advance(dt);
      // Iterates over a copy because an update can end a trail and change children while the loop
      // runs.
      for (Widget* w : std::vector<Widget*>(carrier->children.begin(), carrier->children.end())) w->Update();
    }
  }

  EffectContainer* table = nullptr;
  EffectManager* pool = nullptr;
  CarrierWidget* carrier = nullptr;
  Recorder recorder;
};

TEST_F(CarrierTest, ThePoolOnlyGrowsAndAFullPoolStartsNothing) {
  carrier->ReservePool(100);
  carrier->ReservePool(100);
  // A smaller request does not shrink the pool: 100, 100, then 20 still leaves 100.
  carrier->ReservePool(20);
  EXPECT_EQ(carrier->GetPoolSize(), 100);
  for (int i = 0; i < 100; ++i) ASSERT_NE(carrier->Launch("", 0, 0, 100 + i, 100, 0.1f, 0.0f), nullptr) << i;
  // The 101st flight finds no free element and returns nullptr.
  EXPECT_EQ(carrier->Launch("", 0, 0, 100, 100, 0.1f, 0.0f), nullptr);
  EXPECT_EQ(carrier->GetActiveCount(), 100);
  EXPECT_EQ(recorder.Count(CARRIER_EVENT_STARTED), 100);
}

TEST_F(CarrierTest, AFlightWithANegativeStartSpeedBacksAwayThenArrivesAtItsTarget) {
  carrier->ReservePool(2);
  // Start speed -0.15 moves x down from 100 until the acceleration of 0.0007 turns it; under
  // constant acceleration that is 0.15²/(2·0.0007), about 16 pixels back, below the 90 the test
  // asks for.
  CarrierElement* e = carrier->Launch("", 100.0f, 50.0f, 400.0f, 50.0f, -0.15f, 0.0007f);
  ASSERT_NE(e, nullptr);
  e->payloadKey = 28;
  Run(200);
  ASSERT_GE(recorder.heard.size(), 3u);
  EXPECT_EQ(recorder.heard.front().event, CARRIER_EVENT_STARTED);
  EXPECT_EQ(recorder.heard.back().event, CARRIER_EVENT_FINISHED);
  EXPECT_GT(recorder.Count(CARRIER_EVENT_STEP), 50);
  float least = 100.0f;
  for (const auto& h : recorder.heard) least = std::min(least, h.x);
  EXPECT_LT(least, 90.0f) << "backs away from the target first";
  EXPECT_FLOAT_EQ(recorder.heard.back().x, 400.0f);
  EXPECT_FLOAT_EQ(recorder.heard.back().y, 50.0f);
  EXPECT_EQ(recorder.heard.back().active, 1) << "the arriving flight is still counted when heard";
  EXPECT_EQ(carrier->GetActiveCount(), 0);
  EXPECT_EQ(carrier->GetFreeCount(), 2);
  // The element keeps its payloadKey after the flight ends.
  EXPECT_EQ(e->payloadKey, 28) << "the payload stays until the next flight sets it";
}

TEST_F(CarrierTest, AThrowFollowsItsParabolaForItsDurationWithSpinAndScale) {
  carrier->ReservePool(1);
  // Start (50, 500), velocity (0, -0.2), acceleration (0, 0.001), and a duration of 2000.
  CarrierElement* e = carrier->Throw("", MoverPoint{50, 500}, MoverPoint{0, -0.2f}, MoverPoint{0, 0.001f}, 2000);
  ASSERT_NE(e, nullptr);
  e->StartSpin(-0.003f);
  e->StartScale(1.5f, 1.0f);
  EXPECT_FLOAT_EQ(e->GetScale(), 1.5f);
  Run(100);
  // After 100 updates of 10, t = 1000: 500 - 200 + 500 = 800.
  EXPECT_NEAR(e->GetPosition().y, 500 - 0.2f * 1000 + 0.001f * 1000 * 1000 / 2, 0.5f);  // 800
  // Spin -0.003 × 1000 = -3; scale runs from 1.5 to 1.0 over 2000, so it is halfway, 1.25, at
  // 1000.
  EXPECT_NEAR(e->GetAngle(), -3.0f, 0.01f);
  EXPECT_NEAR(e->GetScale(), 1.25f, 0.01f);
  Run(100);
  ASSERT_EQ(recorder.heard.back().event, CARRIER_EVENT_FINISHED);
  // At t = 2000: -0.2·2000 = -400 and 0.001·2000²/2 = 2000, giving 500 + 1600.
  EXPECT_FLOAT_EQ(recorder.heard.back().y, 500 + 1600.0f) << "-400 + 2,000 pixels";
  EXPECT_FLOAT_EQ(e->GetScale(), 1.0f);
}

TEST_F(CarrierTest, AFlightThatCannotStartLeavesTheElementFreeAndSaysNothing) {
  carrier->ReservePool(1);
  struct Case {
    // The four cases are: a start on its own target (twice), zero speed with zero acceleration,
    // and a NaN target.
    float sx, sy, tx, ty, speed, accel;
  } cases[] = {
      {100, 100, 100, 100, -0.15f, 0.0007f},  // onto its own point
      {100, 100, 100, 100, 0.0f, 0.0007f},
      {0, 0, 100, 0, 0.0f, 0.0f},              // never moves
      {0, 0, NAN, 0, 0.1f, 0.0f},
  };
  for (const auto& c : cases) {
    // Named "fly" so that a trail lent by mistake would show in the pool's active count.
    EXPECT_EQ(carrier->Launch("fly", c.sx, c.sy, c.tx, c.ty, c.speed, c.accel), nullptr) << c.sx << " " << c.tx;
    EXPECT_EQ(carrier->GetFreeCount(), 1);
  }
  EXPECT_EQ(carrier->Throw("", MoverPoint{0, 0}, MoverPoint{0, 1}, MoverPoint{0, 0}, 0), nullptr);
  EXPECT_TRUE(recorder.heard.empty());
  EXPECT_EQ(pool->GetActiveCount(), 0) << "no trail was lent";
  // The element still flies normally afterwards, with a duration of its own.
  ASSERT_NE(carrier->Launch("", 0.0f, 0.0f, 100.0f, 0.0f, 1.0f, 0.0f), nullptr);
  Run(11);
  EXPECT_EQ(recorder.Count(CARRIER_EVENT_FINISHED), 1);
}

TEST_F(CarrierTest, TrailsFollowTheirElementAndGoBackToThePool) {
  carrier->ReservePool(3);
  CarrierElement* a = carrier->Launch("fly", 0.0f, 0.0f, 300.0f, 0.0f, 0.3f, 0.0f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->effect, nullptr);
  EXPECT_EQ(a->effect->parent, carrier);
  EXPECT_TRUE(a->effect->IsRunning());
  Run(50);
  // 50 updates × 10 × 0.3 = 150 pixels along x.
  EXPECT_NEAR(a->effect->description.x, 150.0f, 0.5f);
  EXPECT_EQ(pool->GetActiveCount(), 1);
  // 1100 time units in all, more than the 1000 needed for 300 pixels at 0.3.
  Run(60);
  EXPECT_EQ(recorder.Count(CARRIER_EVENT_FINISHED), 1);
  EXPECT_EQ(a->effect, nullptr);
  EXPECT_EQ(pool->GetFreeCount(), 10);
  EXPECT_TRUE(carrier->children.empty());
  // An unknown effect name flies without a trail.
  CarrierElement* b = carrier->Launch("no_such_effect", 0.0f, 0.0f, 30.0f, 0.0f, 0.3f, 0.0f);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->effect, nullptr);
}

TEST_F(CarrierTest, ATrailThatEndsByItselfIsNoLongerMovedByItsElement) {
  carrier->ReservePool(2);
  CarrierElement* a = carrier->Launch("short", 0.0f, 0.0f, 500.0f, 0.0f, 0.5f, 0.0f);
  ASSERT_NE(a, nullptr);
  EffectWidget* trail = a->effect;
  ASSERT_NE(trail, nullptr);
  // 200 time units, while the 500-pixel flight at 0.5 needs 1000.
  Run(20);  // the trail's own life ends long before the flight
  EXPECT_EQ(a->effect, nullptr);
  EXPECT_EQ(pool->GetActiveCount(), 0);
  // The pool lends the widget again; the first flight must not move it.
  CarrierElement* b = carrier->Launch("fly", 0.0f, 300.0f, 0.0f, 0.0f, 0.1f, 0.0f);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->effect, trail);
  Run(10);
  // If a still moved the widget, x would follow a along the x axis; b alone moves it 0.1 × 100 =
  // 10 pixels up from 300.
  EXPECT_NEAR(trail->description.x, 0.0f, 0.01f);
  EXPECT_NEAR(trail->description.y, 290.0f, 0.5f);
  Run(400);
  EXPECT_EQ(recorder.Count(CARRIER_EVENT_FINISHED), 2);
  EXPECT_EQ(pool->GetActiveCount(), 0);
}

TEST_F(CarrierTest, ReleaseAllEndsEveryFlightSilentlyEvenFromAnArrival) {
  carrier->ReservePool(5);
  // Targets 10 to 40 at 0.1: the first flight arrives after 100 time units, so all four would
  // finish within Run(20).
  for (int i = 0; i < 4; ++i) ASSERT_NE(carrier->Launch("fly", 0, 0, 10 * (i + 1), 0, 0.1f, 0.0f), nullptr);
  // The first arrival ends all the others from inside the update.
  struct Clearer : CarrierListener {
    int finished = 0;
    void OnCarrierEvent(int32_t event, CarrierWidget* c, CarrierElement*) override {
      if (event != CARRIER_EVENT_FINISHED) return;
      ++finished;
      // ReleaseAll inside the callback ends the other three without reports, so finished stays 1.
      c->ReleaseAll();
    }
  } clearer;
  carrier->listener = &clearer;
  Run(20);
  EXPECT_EQ(clearer.finished, 1);
  EXPECT_EQ(carrier->GetActiveCount(), 0);
  EXPECT_EQ(carrier->GetFreeCount(), 5);
  EXPECT_EQ(pool->GetActiveCount(), 0);
}

TEST_F(CarrierTest, DestroyingTheCarrierGivesItsTrailsBack) {
  carrier->ReservePool(3);
  ASSERT_NE(carrier->Launch("fly", 0.0f, 0.0f, 300.0f, 0.0f, 0.1f, 0.0f), nullptr);
  ASSERT_NE(carrier->Launch("fly", 0.0f, 0.0f, 200.0f, 0.0f, 0.1f, 0.0f), nullptr);
  EXPECT_EQ(pool->GetActiveCount(), 2);
  delete carrier;
  // Set to nullptr so that TearDown deletes nothing twice.
  carrier = nullptr;
  EXPECT_EQ(pool->GetActiveCount(), 0);
  EXPECT_EQ(pool->GetFreeCount(), 10);
}

}  // namespace
}  // namespace Kite
