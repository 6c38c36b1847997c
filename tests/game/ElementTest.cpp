#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/board/Field.h"

using namespace Kite;

namespace {

// Hears the piece's reports; may remove the piece from its end handler.
class Owner : public CField {
 public:
  std::vector<std::string> log;
  bool removeOnEnd = false;
  // Pieces in the list right after the handler's removal, and whether the
  // removed piece still reads as one.
  int32_t listedAfterRemoval = -1;
  bool removedFlag = false;

  void OnElementStateBegin(CFieldElement* e) override { log.push_back("begin " + std::to_string(e->state)); }
  void OnElementStateEnd(CFieldElement* e) override {
    log.push_back("end " + std::to_string(e->state));
    if (removeOnEnd) {
      RemoveElement(e->cell);
      listedAfterRemoval = Elements().size();
      removedFlag = e->IsRemoved();
    }
  }
};

struct ElementFixture : ::testing::Test {
  Owner field;
  CFieldElement* e = nullptr;

  void SetUp() override {
    ASSERT_TRUE(field.Resize(2, 2));
    for (int i = 0; i < field.CellCount(); ++i) field.Cells()[i].layer = 0;
    e = field.CreateElement(field.GetCell(0, 0));
    e->kind = 1;
    e->SetPosition(0, 0);
  }
  // Advances in 1 ms steps until the log grows or the limit passes; the time taken.
  float RunUntilLogged(float limit) {
    const size_t before = field.log.size();
    float t = 0;
    while (field.log.size() == before && t < limit) {
      e->Advance(1);
      t += 1;
    }
    return t;
  }
};

// The duration of an accelerated move of d pixels at 0.3 px/ms and 0.0003 px/ms^2.
float MoveTime(float d) { return (std::sqrt(0.09f + 2 * 0.0003f * d) - 0.3f) / 0.0003f; }

TEST_F(ElementFixture, FadingStatesBeginAtOnceAndEndOnTime) {
  for (uint8_t state : {CFieldElement::STATE_EXIT, CFieldElement::STATE_DESTROY, CFieldElement::STATE_TRANSFORM,
                        CFieldElement::STATE_THAW, CFieldElement::STATE_UNBLOCK}) {
    struct Case {
      uint8_t state;
    } c{state};
    field.log.clear();
    switch (state) {
      case CFieldElement::STATE_EXIT: e->StartExit(500); break;
      case CFieldElement::STATE_DESTROY: e->StartDestroy(500); break;
      case CFieldElement::STATE_TRANSFORM: e->StartTransform(500); break;
      case CFieldElement::STATE_THAW: e->StartThaw(500); break;
      default: e->StartUnblock(500); break;
    }
    const std::string s = std::to_string(c.state);
    ASSERT_EQ(field.log, (std::vector<std::string>{"begin " + s}));
    EXPECT_EQ(e->state, c.state);
    EXPECT_TRUE(e->IsAnimating());
    e->Advance(250);
    EXPECT_EQ(e->fade.currentFrame, 128);
    e->Advance(249);
    EXPECT_EQ(field.log.size(), 1u);
    e->Advance(1);
    EXPECT_EQ(field.log, (std::vector<std::string>{"begin " + s, "end " + s}));
    EXPECT_FALSE(e->IsAnimating());
    EXPECT_EQ(e->state, c.state);  // the state byte stays after the end
  }
}

TEST_F(ElementFixture, FallTakesItsTimeFromTheDistance) {
  e->StartFall(0, 54);
  EXPECT_EQ(field.log, (std::vector<std::string>{"begin 1"}));
  const float expected = MoveTime(54);  // about 166 ms
  const float t = RunUntilLogged(1000);
  EXPECT_NEAR(t, expected, 1.0f);
  EXPECT_EQ(field.log.back(), "end 1");
  EXPECT_FLOAT_EQ(e->GetPosition().y, 54);
  // The matrix followed the mover.
  EXPECT_FLOAT_EQ(e->matrix.m[1][2], 54);

  // Told to fall on before landing: it moves on from where it is and the
  // owner hears a second begin.
  e->StartFall(0, 108);
  EXPECT_EQ(field.log.back(), "begin 1");
  e->Advance(1);
  EXPECT_GT(e->GetPosition().y, 54);
  EXPECT_LT(e->GetPosition().y, 55);
}

TEST_F(ElementFixture, AppearFadesInOverItsMove) {
  e->SetPosition(0, -108);
  e->StartAppear(0, 0);
  EXPECT_EQ(field.log, (std::vector<std::string>{"begin 2"}));
  EXPECT_EQ(e->fade.currentFrame, 0);
  EXPECT_FLOAT_EQ(e->fade.duration, e->mover.duration);
  e->Advance(e->mover.duration / 2);
  EXPECT_GT(e->fade.currentFrame, 100);
  EXPECT_LT(e->fade.currentFrame, 156);
  RunUntilLogged(1000);
  // One begin and one end: the fade's own start and stop are not the state's.
  EXPECT_EQ(field.log, (std::vector<std::string>{"begin 2", "end 2"}));
  EXPECT_FALSE(e->fade.is_running());
}

TEST_F(ElementFixture, LandEndsWithTheBounceWhileTheSwingGoesOn) {
  e->SetPosition(10, 20);
  e->StartLand();
  EXPECT_EQ(field.log, (std::vector<std::string>{"begin 5"}));
  e->Advance(87.5f);  // the bounce reaches its first point, 1.0
  EXPECT_NEAR(e->matrix.m[1][2], 20 + 4.0f, 0.01f);
  EXPECT_NE(e->matrix.m[0][1], 0.0f);  // swinging
  const float t = RunUntilLogged(1000);
  EXPECT_NEAR(87.5f + t, 350, 1.0f);
  EXPECT_EQ(field.log.back(), "end 5");
  EXPECT_TRUE(e->swing.is_running());
  for (int i = 0; i < 400; ++i) e->Advance(1);
  EXPECT_FALSE(e->swing.is_running());
  EXPECT_EQ(field.log.size(), 2u);
  // At rest the matrix is the plain translation.
  EXPECT_NEAR(e->matrix.m[0][0], 1.0f, 1e-6f);
  EXPECT_NEAR(e->matrix.m[1][2], 20.0f, 1e-4f);
}

TEST_F(ElementFixture, StopMotionEndsTheStateBeforeReturning) {
  e->StartDestroy(500);
  e->Advance(100);
  e->StopMotion();
  EXPECT_EQ(field.log, (std::vector<std::string>{"begin 6", "end 6"}));
  EXPECT_FALSE(e->fade.is_running());
  e->fade.set_loop(false);
  // A paused process is resumed and then stopped.
  e->StartThaw(500);
  e->fade.pause();
  e->StopMotion();
  EXPECT_EQ(field.log.back(), "end 8");
  EXPECT_FALSE(e->fade.is_paused());
}

TEST_F(ElementFixture, WobbleSwingsFreePiecesOnly) {
  e->Wobble();
  EXPECT_TRUE(e->swing.is_running());
  EXPECT_FLOAT_EQ(e->swing.duration, 1000);
  e->Advance(400);
  e->Wobble();  // not restarted
  EXPECT_FLOAT_EQ(e->swing.elapsed, 400);
  EXPECT_TRUE(field.log.empty());  // no state, no report
  e->Advance(700);
  EXPECT_FALSE(e->swing.is_running());

  e->frozenLevel = 0;
  e->Wobble();
  EXPECT_FALSE(e->swing.is_running());
  e->frozenLevel = -1;
  e->blockLevel = 1;
  e->Wobble();
  EXPECT_FALSE(e->swing.is_running());
}

TEST_F(ElementFixture, ResetForgetsEverything) {
  e->frozenLevel = 2;
  e->blockLevel = 0;
  e->kindFlags = 3;
  e->StartDestroy(100);
  e->Reset();
  EXPECT_EQ(e->kind, KIND_NONE);
  EXPECT_EQ(e->frozenLevel, -1);
  EXPECT_EQ(e->blockLevel, -1);
  EXPECT_EQ(e->state, 0);
  EXPECT_EQ(e->kindFlags, 0);
  EXPECT_EQ(e->stateFlags, 0);
  EXPECT_EQ(e->cell, nullptr);
  EXPECT_EQ(e->owner, nullptr);
}

// An end handler that takes the piece off the board runs inside the piece's
// own Advance (or StopMotion): the record must outlive that call.
TEST_F(ElementFixture, RemovalFromTheEndHandlerWaitsForTheCallToReturn) {
  field.removeOnEnd = true;
  CFieldElement* other = field.CreateElement(field.GetCell(1, 1));
  other->kind = 2;
  e->StartDestroy(100);
  other->StartFall(0, 54);  // runs past the end of e's destruction
  for (int i = 0; i < 10; ++i) field.AdvanceElements(10);
  // Inside the handler the piece was only detached; its record went back to
  // the pool once its Advance had returned.
  EXPECT_EQ(field.listedAfterRemoval, 2);
  EXPECT_TRUE(field.removedFlag);
  EXPECT_EQ(field.GetElement(0, 0), nullptr);
  EXPECT_EQ(field.Elements().size(), 1);
  EXPECT_EQ(&field.Elements().front(), other);

  // Through StopMotion: the board's wrapper destroys it afterwards.
  other->StartDestroy(500);
  EXPECT_FALSE(field.StopElementMotion(other));
  EXPECT_TRUE(field.Elements().empty());
  EXPECT_EQ(field.GetElement(1, 1), nullptr);
}

}  // namespace
