// Effect widgets and the effect pool: emission, lifetimes, the end of an
// effect, particle motion, cells, attributes, and widgets lent, returned and
// lent again.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../graphics/TestImages.h"
#include "graphics/Graphics.h"
#include "scene/EffectManager.h"
#include "util/Random.h"

using namespace Kite;

namespace {

struct EventLog : EffectListener {
  std::vector<int> codes;
  int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
  void OnEffectEvent(EffectWidget*, int32_t code, void*) override { codes.push_back(code); }
};

EmitterDescription& AddEmitter(EffectDescription& d) {
  EmitterDescription& e = d.emitters[d.emitterCount++];
  e.life = {100, 0};
  return e;
}

struct EffectFixture : ::testing::Test {
  EffectWidget widget;
  EventLog log;
  void SetUp() override {
    SeedRandom(7);
    widget.listener = &log;
  }
};

}  // namespace

TEST(EffectWidgetMath, RandomOffsetAndPeriod) {
  SeedRandom(3);
  for (int i = 0; i < 100; ++i) {
    float a = EffectWidget::RandomOffset(10, -4);
    EXPECT_GE(a, 6);
    EXPECT_LE(a, 10);
    float b = EffectWidget::RandomOffset(10, 4);
    EXPECT_GE(b, 10);
    EXPECT_LE(b, 14);
  }
  EXPECT_EQ(EffectWidget::RandomOffset(5, 0), 5);
  EmitterDescription e;
  e.number = {40, 0};
  EXPECT_FLOAT_EQ(EffectWidget::EmissionPeriod(e), 25);
  e.number = {0, 0};
  EXPECT_FLOAT_EQ(EffectWidget::EmissionPeriod(e), 0);  // stops the emitter
  e.number = {-3, 3};  // at most 0 per second: a period that is not positive never emits
  EXPECT_LE(EffectWidget::EmissionPeriod(e), 0);
}

TEST_F(EffectFixture, StartCountThenOnePerPeriod) {
  EmitterDescription& e = AddEmitter(widget.description);
  e.number = {100, 0};  // every 10 ms
  e.startCount = 3;
  widget.Start();
  EXPECT_EQ(log.codes, (std::vector<int>{2, 2, 2, 0}));
  EXPECT_EQ(widget.particles.size(), 3u);
  widget.Advance(25);
  EXPECT_EQ(widget.particles.size(), 5u);
  widget.Advance(5);
  EXPECT_EQ(widget.particles.size(), 6u);
  // No numbers: nothing after the start count.
  EffectWidget quiet;
  AddEmitter(quiet.description).startCount = 2;
  quiet.Start();
  quiet.Advance(50);
  EXPECT_EQ(quiet.particles.size(), 2u);
}

TEST_F(EffectFixture, LifeTimeEndsTheEffectAfterItsParticles) {
  widget.description.lifeTime = 50;
  EmitterDescription& e = AddEmitter(widget.description);
  e.number = {100, 0};
  e.life = {30, 0};
  widget.Start();
  for (int i = 0; i < 5; ++i) widget.Advance(10);  // 50 ms: the effect stops emitting
  EXPECT_TRUE(widget.stopping);
  EXPECT_TRUE(widget.running);
  EXPECT_EQ(log.Count(EffectEvent_Finished), 0);
  for (int i = 0; i < 3; ++i) widget.Advance(10);  // the last particles live out their lives
  EXPECT_EQ(log.Count(EffectEvent_Finished), 1);
  EXPECT_FALSE(widget.running);
  EXPECT_EQ(log.Count(EffectEvent_ParticleBorn), log.Count(EffectEvent_ParticleDied));
  widget.Advance(10);
  EXPECT_EQ(log.Count(EffectEvent_Finished), 1);
}

TEST_F(EffectFixture, SingleParticleLivesUntilStopped) {
  EmitterDescription& e = AddEmitter(widget.description);
  e.singleParticle = true;
  e.number = {1000, 0};
  e.life = {20, 0};
  widget.Start();
  EXPECT_TRUE(widget.description.emitters[0].attachedToEffect);
  for (int i = 0; i < 100; ++i) widget.Advance(10);
  EXPECT_EQ(widget.particles.size(), 1u);  // its age starts again; no other particles
  EXPECT_TRUE(widget.running);
  widget.Stop();
  EXPECT_EQ(log.Count(EffectEvent_ParticleDied), 1);
  EXPECT_EQ(log.Count(EffectEvent_Finished), 0);
  widget.Advance(10);
  EXPECT_EQ(log.Count(EffectEvent_Finished), 1);
}

TEST_F(EffectFixture, LifeTimeZeroRunsUntilStop) {
  EmitterDescription& e = AddEmitter(widget.description);
  e.number = {50, 0};
  widget.Start();
  for (int i = 0; i < 200; ++i) widget.Advance(10);
  EXPECT_TRUE(widget.running);
  EXPECT_FALSE(widget.stopping);
  widget.Stop();
  for (int i = 0; i < 20; ++i) widget.Advance(10);
  EXPECT_FALSE(widget.running);
}

TEST_F(EffectFixture, MotionAlongTheDirection) {
  widget.description.x = 100;
  widget.description.y = 50;
  EmitterDescription& e = AddEmitter(widget.description);
  e.startCount = 1;
  e.life = {10000, 0};
  e.angle = {1.5707964f, 0};  // upwards on the screen
  e.velocity = {100, 0};
  widget.Start();
  EffectParticle& p = widget.particles[0];
  EXPECT_FLOAT_EQ(p.x, 100);
  widget.Advance(500);
  EXPECT_NEAR(p.x, 100, 1e-3);
  EXPECT_NEAR(p.y, 0, 1e-3);
  // A negative acceleration makes the speed negative: the particle moves
  // backwards and its direction is recomputed from its velocity.
  p.acceleration = -400;
  widget.Advance(500);  // speed 100 - 200 = -100
  EXPECT_NEAR(p.speed, -100, 1e-2);
  EXPECT_NEAR(p.y, 50, 1e-2);
  EXPECT_NEAR(p.direction, 1.5707964f, 1e-4);
  // Weight pulls downwards.
  p.acceleration = 0;
  p.speed = 0;
  p.weight = 1000;
  widget.Advance(100);
  EXPECT_GT(p.y, 50);
}

TEST_F(EffectFixture, CurvesOverLife) {
  EmitterDescription& e = AddEmitter(widget.description);
  e.startCount = 1;
  e.life = {1000, 0};
  e.sizeCurve.Parse("0-1;1-3", 1);
  e.scaleX = 2;
  e.alphaCurve.Parse("0-255;1-0", 255);
  e.colorCurve.Parse("0-[255,0,0];1-[0,0,255]", Color::White);
  widget.Start();
  widget.Advance(500);
  const EffectParticle& p = widget.particles[0];
  EXPECT_FLOAT_EQ(p.scaleX, 4);
  EXPECT_FLOAT_EQ(p.scaleY, 2);
  EXPECT_EQ(p.color, Color(127, 0, 127, 127));
}

TEST_F(EffectFixture, CellsAdvanceFromTheStartCellAndWrap) {
  KiteTest::RecordingImage target(200, 200);
  auto strip = KiteTest::MakeImage(40, 10, 0xFFFFFFFF);  // four 10 x 10 cells
  strip->mNumCols = 4;
  EmitterDescription& e = AddEmitter(widget.description);
  e.image = strip.get();
  e.frameCount = 4;
  e.frameTime = 10;
  e.startCount = 1;
  e.life = {1000, 0};
  widget.Start();
  widget.particles[0].startCell = 3;
  Graphics g(&target);
  std::vector<std::string> cells;
  for (int step = 0; step < 3; ++step) {
    target.calls.clear();
    widget.Draw(&g);
    ASSERT_EQ(target.calls.size(), 1u);
    for (const char* cell : {"(0,0,10,10)", "(10,0,10,10)", "(20,0,10,10)", "(30,0,10,10)"})
      if (target.calls[0].find(cell) != std::string::npos) cells.push_back(cell);
    widget.Advance(10);
  }
  EXPECT_EQ(cells, (std::vector<std::string>{"(30,0,10,10)", "(0,0,10,10)", "(10,0,10,10)"}));
}

// An emitter without an image draws nothing and leaves no tint behind: a
// white particle of the next emitter is drawn as it is. The colour each
// picture is asked to be drawn with is what shows the tint (a memory image
// stretches without it).
class TintRecordingImage : public KiteTest::RecordingImage {
 public:
  using RecordingImage::RecordingImage;
  void Blt(Image* image, int x, int y, const Rect& s, const Color& c, int mode) override {
    tints.push_back(KiteTest::ColorText(c));
    RecordingImage::Blt(image, x, y, s, c, mode);
  }
  void StretchBlt(Image* image, const Rect& d, const Rect& s, const Rect& clip, const Color& c, int mode,
                  bool fast) override {
    tints.push_back(KiteTest::ColorText(c));
    RecordingImage::StretchBlt(image, d, s, clip, c, mode, fast);
  }
  void BltMatrix(Image* image, float x, float y, const Matrix3& m, const Rect& clip, const Color& c, int mode,
                 const Rect& s, bool blend) override {
    tints.push_back(KiteTest::ColorText(c));
    RecordingImage::BltMatrix(image, x, y, m, clip, c, mode, s, blend);
  }
  std::vector<std::string> tints;
};

TEST_F(EffectFixture, AnEmitterWithoutImageLeavesNoTint) {
  auto strip = KiteTest::MakeImage(10, 10, 0xFFFFFFFF);
  auto drawn = [&](bool withTinted) {
    EffectWidget w;
    if (withTinted) {
      EmitterDescription& tinted = AddEmitter(w.description);
      tinted.color = Color(255, 0, 0, 255);
      tinted.startCount = 1;
    }
    EmitterDescription& plain = AddEmitter(w.description);
    plain.image = strip.get();
    plain.startCount = 1;
    SeedRandom(7);
    w.Start();
    TintRecordingImage target(200, 200);
    Graphics g(&target);
    w.Draw(&g);
    EXPECT_FALSE(g.GetColorizeImages());
    std::vector<std::string> calls = target.calls;
    calls.insert(calls.end(), target.tints.begin(), target.tints.end());
    return calls;
  };
  const std::vector<std::string> alone = drawn(false);
  ASSERT_EQ(alone.size(), 2u);  // one picture drawn, in white
  EXPECT_EQ(alone.back(), KiteTest::ColorText(Color::White));
  EXPECT_EQ(drawn(true), alone);
}

TEST_F(EffectFixture, Attributes) {
  EXPECT_TRUE(widget.SetAttribute("EffectPos", "12, 34"));
  EXPECT_FLOAT_EQ(widget.description.x, 12);
  EXPECT_FLOAT_EQ(widget.description.y, 34);
  EXPECT_TRUE(widget.SetAttribute("EffectPos", "5\t-6"));
  EXPECT_FLOAT_EQ(widget.description.y, -6);
  EXPECT_FALSE(widget.SetAttribute("EffectPos", "7"));
  EXPECT_FALSE(widget.SetAttribute("EffectPos", std::string(32, '1')));
  EXPECT_FLOAT_EQ(widget.description.x, 5);
  EXPECT_FALSE(widget.SetAttribute("EffectName", "nothing"));  // no table at all
  EffectContainer table;
  std::string path = ::testing::TempDir() + "fx_attr.xml";
  std::ofstream(path) << R"(<effects><effect name="glow" x="1"><emitter name="e"><number start_count="2"/><life val="50"/></emitter></effect></effects>)";
  ASSERT_TRUE(table.Load(path, ""));
  EXPECT_FALSE(widget.SetAttribute("EffectName", "nothing"));
  EXPECT_FLOAT_EQ(widget.description.x, 5);
  EXPECT_TRUE(widget.SetAttribute("EffectName", "glow"));
  EXPECT_EQ(widget.description.name, "glow");
  EXPECT_TRUE(widget.SetAttribute("EffectStart", "0"));
  EXPECT_FALSE(widget.running);
  EXPECT_TRUE(widget.SetAttribute("EffectStart", "1"));
  EXPECT_TRUE(widget.running);
  EXPECT_EQ(widget.particles.size(), 2u);
  EXPECT_EQ(widget.GetUserAttr("EffectStart", ""), "1");  // also kept as a user attribute
}

TEST_F(EffectFixture, HostileNumbersStayBounded) {
  EmitterDescription& e = AddEmitter(widget.description);
  e.startCount = 1000000;
  e.number = {1e9f, 0};
  e.life = {1e9f, 0};
  e.velocity = {std::nanf(""), 0};
  widget.Start();
  EXPECT_LE(widget.particles.size(), EffectWidget::kMaxParticles);
  widget.Advance(1000);
  widget.Advance(1e30f);
  EXPECT_LE(widget.particles.size(), EffectWidget::kMaxParticles);
  KiteTest::RecordingImage target(10, 10);
  auto img = KiteTest::MakeImage(4, 4, 0xFFFFFFFF);
  e.image = img.get();
  Graphics g(&target);
  widget.Draw(&g);
  e.image = nullptr;
}

// The pool.

namespace {

struct Owner : WidgetEx, EffectListener {
  std::vector<int> codes;
  void OnEffectEvent(EffectWidget*, int32_t code, void*) override { codes.push_back(code); }
};

struct PoolFixture : ::testing::Test {
  EffectContainer table;
  std::unique_ptr<EffectManager> pool = std::make_unique<EffectManager>();
  void SetUp() override {
    std::string path = ::testing::TempDir() + "fx_pool.xml";
    std::ofstream(path) << R"(<effects>
      <effect name="puff" life_time="20"><emitter name="e"><number start_count="2"/><life val="30"/></emitter></effect>
      <effect name="forever"><emitter name="e"><params single_particle="1"/><life val="30"/></emitter></effect>
    </effects>)";
    ASSERT_TRUE(table.Load(path, ""));
    pool->GrowPool(100);
  }
};

}  // namespace

TEST_F(PoolFixture, LendsStartsAndTakesBack) {
  Owner owner;
  EffectWidget* w = pool->CreateEffect("puff", &owner, 10, 20);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(owner.HasWidget(w));
  EXPECT_TRUE(w->running);
  EXPECT_FLOAT_EQ(w->description.x, 10);
  EXPECT_EQ(w->listener, &owner);
  EXPECT_EQ(owner.codes, std::vector<int>{});  // Started reached only the manager
  EXPECT_EQ(pool->GetActiveCount(), 1);
  EXPECT_EQ(pool->GetFreeCount(), 99);
  for (int i = 0; i < 4; ++i) w->Advance(10);
  // Finished: the owner hears the deaths and the end; the widget is back in the pool.
  EXPECT_EQ(owner.codes, (std::vector<int>{3, 3, 1}));
  EXPECT_FALSE(owner.HasWidget(w));
  EXPECT_EQ(w->listener, nullptr);
  EXPECT_EQ(pool->GetActiveCount(), 0);
  EXPECT_EQ(pool->GetFreeCount(), 100);
  EXPECT_EQ(pool->CreateEffect("unknown", &owner, 0, 0), nullptr);
  EXPECT_FALSE(pool->ReleaseEffect(nullptr));
}

TEST_F(PoolFixture, LentAgainDoesNotReportToTheEarlierOwner) {
  Owner first, second;
  EffectWidget* w = pool->CreateEffect("forever", &first, 0, 0);
  int record = 0;
  w->ownerData = &record;  // the owner's own pointer rides with the effect
  w->Stop();
  w->Advance(10);  // finished: back to the pool
  size_t heard = first.codes.size();
  // The pool hands out the widget it took back last, without what the
  // earlier owner kept in it.
  EffectWidget* again = pool->CreateEffect("forever", &second, 0, 0);
  EXPECT_EQ(again, w);
  EXPECT_EQ(again->ownerData, nullptr);
  again->Stop();
  again->Advance(10);
  EXPECT_EQ(first.codes.size(), heard);
  EXPECT_EQ(second.codes, (std::vector<int>{3, 1}));
}

TEST_F(PoolFixture, OwnerThatIsNoListenerStillHoldsTheEffect) {
  WidgetEx plain;
  EffectWidget* w = pool->CreateEffect("puff", &plain, 0, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(plain.HasWidget(w));
  EXPECT_EQ(w->listener, nullptr);
  for (int i = 0; i < 4; ++i) w->Advance(10);
  EXPECT_FALSE(plain.HasWidget(w));
}

TEST_F(PoolFixture, The101stEffectDoublesThePool) {
  Owner owner;
  for (int i = 0; i < 100; ++i) ASSERT_NE(pool->CreateEffect("forever", &owner, 0, 0), nullptr);
  EXPECT_EQ(pool->GetFreeCount(), 0);
  ASSERT_NE(pool->CreateEffect("forever", &owner, 0, 0), nullptr);
  EXPECT_EQ(pool->GetActiveCount() + pool->GetFreeCount(), 200);
  // The owner goes first: its children, the lent widgets, go with it and leave the pool.
}

// A screen freed while its effects play deletes the widgets it was lent.
// Screen after screen doing so, each lends as many effects as the first:
// the pool made those widgets again, where it once ran dry with nothing lent
// and lent nothing more (a level played again drew fewer random numbers).
TEST_F(PoolFixture, WidgetsDeletedWithTheirOwnersDoNotDryThePool) {
  for (const int perScreen : {30, 50, 100, 150}) {
    pool = std::make_unique<EffectManager>();
    pool->GrowPool(100);
    for (int screen = 0; screen < 5; ++screen) {
      auto owner = std::make_unique<Owner>();
      int lent = 0;
      for (int i = 0; i < perScreen; ++i) lent += pool->CreateEffect("forever", owner.get(), 0, 0) != nullptr;
      EXPECT_EQ(lent, perScreen) << perScreen << " effects a screen, screen " << screen;
      owner.reset();
      EXPECT_EQ(pool->GetActiveCount(), 0);
    }
  }
}

TEST_F(PoolFixture, ManagerGoesBeforeTheWidgetsItLent) {
  auto owner = std::make_unique<Owner>();
  EffectWidget* w = pool->CreateEffect("forever", owner.get(), 0, 0);
  pool.reset();
  EXPECT_EQ(w->effectManager, nullptr);
  w->Stop();
  w->Advance(10);  // Finished reaches only the owner now
  EXPECT_TRUE(owner->HasWidget(w));
}
