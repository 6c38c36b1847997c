// The balance field on a small scene: what it binds (beam, pans, weights,
// special), the tilt, the beam's move, swing and settling, dragging weights
// on and off the pans, the special placed and removed, weights sent home,
// the hint, and scenes that lack their beam, pans or special.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/balance/BalanceField.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/ScenePolygon.h"
#include "scene/SceneSprite.h"
#include "swtri/SwRasterizer.h"

using namespace Kite;

namespace {

std::string Data(const char* name) {
  return std::string(KITE_TEST_DATA) + "/balance/" + name;
}

struct Recorder : BalanceFieldListener {
  std::vector<std::pair<int32_t, BalanceWeight*>> events;
  void OnFieldEvent(int32_t event, BalanceField*, BalanceWeight* weight) override { events.emplace_back(event, weight); }
  int Count(int32_t event) const {
    int n = 0;
    for (auto& e : events) n += e.first == event;
    return n;
  }
};

class BalanceFieldTest : public ::testing::Test {
 protected:
  void Load(const char* scene) {
    field.Resize(0, 0, 800, 600);
    field.SetUserAttr("Animation", Data(scene));
    field.OnLoaded();
    field.SetListener(&recorder);
  }
  BalanceWeight* Weight(float w) {
    for (BalanceWeight& r : field.GetWeights())
      if (r.weight == w) return &r;
    return nullptr;
  }
  static KiteVector2 WorldPos(const SceneObject* o) { return {o->mMatrix.m[0][2], o->mMatrix.m[1][2]}; }
  // Drags a weight by its middle onto a point and lets it go there.
  void Drop(BalanceWeight* w, int x, int y) {
    const Quad q = TransformQuad(w->object->mMatrix, w->object->mQuad);
    const int gx = static_cast<int>((q[0].x + q[2].x) / 2), gy = static_cast<int>((q[0].y + q[2].y) / 2);
    field.MouseDown(gx, gy, MOUSE_BUTTON_LEFT, 1);
    ASSERT_EQ(field.GetDragged(), w);
    field.MouseDrag(x, y);
    field.MouseUp(x, y, MOUSE_BUTTON_LEFT, 1);
  }
  KiteVector2 PanPoint(int i) { return WorldPos(field.GetPan(i).object) + KiteVector2(0, 20); }
  // Updates until the beam has settled (or a limit); the milliseconds it took.
  int RunUntilSettled(int limitMs = 5000) {
    const size_t before = recorder.Count(BalanceFieldListener::EVENT_SETTLED);
    for (int ms = 0; ms < limitMs; ms += 10) {
      field.UpdateF(1.0f);
      if (static_cast<size_t>(recorder.Count(BalanceFieldListener::EVENT_SETTLED)) > before) return ms + 10;
    }
    return -1;
  }

  BalanceField field;
  Recorder recorder;
};

TEST_F(BalanceFieldTest, BindsBeamPansWeightsAndSpecial) {
  Load("scales.xml");
  ASSERT_NE(field.GetBeam(), nullptr);
  ASSERT_NE(field.GetPan(0).object, nullptr);
  ASSERT_NE(field.GetPan(1).object, nullptr);
  EXPECT_EQ(field.GetPan(0).object->mId, "pan0");
  EXPECT_EQ(field.GetPan(1).object->mId, "pan1");
  EXPECT_EQ(field.GetPan(0).itemLineY, 20.0f);
  std::vector<float> weights, homes;
  for (BalanceWeight& w : field.GetWeights()) {
    weights.push_back(w.weight);
    homes.push_back(w.homeX);
    EXPECT_EQ(w.homeY, 560.0f);
    EXPECT_EQ(w.object->mOwnerData, reinterpret_cast<uintptr_t>(&w));
  }
  EXPECT_EQ(weights, (std::vector<float>{1, 2, 4, 8}));
  EXPECT_EQ(homes, (std::vector<float>{100, 200, 300, 400}));
  ASSERT_NE(field.GetSpecial(), nullptr);
  EXPECT_FALSE(field.GetSpecial()->mVisibility);
  EXPECT_EQ(field.GetPanItemPoint(0).x, 250.0f);
  EXPECT_EQ(field.GetPanItemPoint(1).y, 320.0f);
}

TEST_F(BalanceFieldTest, TiltFollowsTheDifferenceOfThePans) {
  Load("scales.xml");
  MemoryImage thing;
  thing.Create(20, 40);
  const struct {
    float left;   // special on the left pan
    float right;  // weights dropped on the right pan
    float tilt;
  } cases[] = {{0, 0, 0}, {8, 8, 0}, {64, 0, 19.843135f}, {0, 8, -30 * std::sqrt(1 - (1 - 8 / 256.f) * (1 - 8 / 256.f))},
               {256, 0, 30}, {1000, 0, 30}};
  for (const auto& c : cases) {
    field.Reset();
    ASSERT_TRUE(field.PlaceSpecial(&thing, c.left));
    if (c.right == 8) Drop(Weight(8), static_cast<int>(PanPoint(1).x), static_cast<int>(PanPoint(1).y));
    EXPECT_NEAR(field.TiltAngle(), c.tilt, 1e-4) << c.left << " against " << c.right;
    EXPECT_EQ(field.IsBalanced(), c.tilt == 0);
  }
}

TEST_F(BalanceFieldTest, TheBeamMovesSwingsAndThenSettles) {
  Load("scales.xml");
  MemoryImage thing;
  thing.Create(20, 40);
  // A special of 64 tilts the beam to 19.84 degrees: 397 ms at 0.05 degrees a millisecond.
  ASSERT_TRUE(field.PlaceSpecial(&thing, 64));
  ASSERT_TRUE(field.RetargetBeam());
  for (int ms = 0; ms < 390; ms += 10) field.UpdateF(1.0f);
  EXPECT_TRUE(field.IsBeamMoving());
  EXPECT_NEAR(field.GetBeam()->mAngle * 180 / 3.14159265f, 19.5f, 0.6f);
  field.UpdateF(1.0f);
  EXPECT_FALSE(field.IsBeamMoving());
  EXPECT_TRUE(field.IsWobbling());
  // The swing overshoots by 2 degrees a quarter of a second after the stop.
  for (int ms = 0; ms < 250; ms += 10) field.UpdateF(1.0f);
  const float beamDegrees = field.GetBeam()->mAngle * 180 / 3.14159265f;
  EXPECT_NEAR(beamDegrees, 19.843f + 2, 0.2f);
  // The pans hang level whatever the beam does.
  EXPECT_FLOAT_EQ(field.GetPan(0).object->mAngle, -field.GetBeam()->mAngle);
  EXPECT_NEAR(field.GetPan(0).object->mMatrix.m[0][1], 0.0f, 1e-5);
  EXPECT_EQ(recorder.Count(BalanceFieldListener::EVENT_SETTLED), 0);
  const int rest = RunUntilSettled();
  EXPECT_NEAR(rest, 750, 20);
  EXPECT_EQ(recorder.Count(BalanceFieldListener::EVENT_SETTLED), 1);
  EXPECT_NEAR(field.GetBeam()->mAngle * 180 / 3.14159265f, 19.843f, 0.01f);
  // An unchanged tilt starts nothing.
  EXPECT_FALSE(field.RetargetBeam());
  EXPECT_EQ(RunUntilSettled(3000), -1);
}

TEST_F(BalanceFieldTest, ANewMoveDuringTheSwingKeepsTheBeamWhereItIs) {
  Load("scales.xml");
  MemoryImage thing;
  thing.Create(20, 40);
  ASSERT_TRUE(field.PlaceSpecial(&thing, 64));
  field.RetargetBeam();
  for (int ms = 0; ms < 520; ms += 10) field.UpdateF(1.0f);
  ASSERT_TRUE(field.IsWobbling());
  const float shown = field.GetBeam()->mAngle;
  // The special goes: the swing's offset is folded into the beam, which turns from where it is shown.
  field.RemoveSpecial();
  ASSERT_TRUE(field.RetargetBeam());
  EXPECT_FALSE(field.IsWobbling());
  EXPECT_NEAR(field.GetBeamValue() * 3.14159265f / 180, shown, 1e-4);
  EXPECT_GT(RunUntilSettled(), 0);
  EXPECT_NEAR(field.GetBeam()->mAngle, 0.0f, 1e-5);
}

TEST_F(BalanceFieldTest, WeightsGoOnThePanTheyAreDroppedOnOrBackHome) {
  Load("scales.xml");
  BalanceWeight* four = Weight(4);
  // Dropped beside the pans: home again, heard as a drop.
  Drop(four, 400, 150);
  EXPECT_EQ(four->object->mParent, &field.GetRoot());
  EXPECT_EQ(four->object->mPosition, KiteVector2(300, 560));
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0], std::make_pair(int32_t{BalanceFieldListener::EVENT_DROPPED}, four));
  // On the right pan: it stands on the pan's item line at the x it was dropped at.
  const KiteVector2 p1 = PanPoint(1);
  Drop(four, static_cast<int>(p1.x) + 12, static_cast<int>(p1.y));
  EXPECT_EQ(four->object->mParent, field.GetPan(1).object);
  EXPECT_EQ(four->object->mPosition, KiteVector2(12, 20));
  EXPECT_EQ(field.GetPan(1).weight, 4.0f);
  EXPECT_EQ(&field.GetWeights().back(), four);
  EXPECT_TRUE(field.IsBeamMoving());
  EXPECT_LT(field.TiltAngle(), 0.0f);
  // Picked off the pan again: the pan is lighter at once and the beam turns back before the drop.
  RunUntilSettled();
  const Quad q = TransformQuad(four->object->mMatrix, four->object->mQuad);
  field.MouseDown(static_cast<int>(q[0].x) + 5, static_cast<int>(q[0].y) + 5, MOUSE_BUTTON_LEFT, 1);
  EXPECT_EQ(field.GetDragged(), four);
  EXPECT_EQ(field.GetPan(1).weight, 0.0f);
  EXPECT_EQ(four->object->mParent, &field.GetRoot());
  EXPECT_TRUE(field.IsBeamMoving());
  field.MouseUp(10, 10, MOUSE_BUTTON_LEFT, 1);
  EXPECT_EQ(four->object->mPosition, KiteVector2(300, 560));
}

// Weights put on one spot of a pan stand on each other's place, the one put
// there last drawn over the others: a press there takes that one, whatever
// order the weights came in.
TEST_F(BalanceFieldTest, APressTakesTheWeightPutOnTheSpotLast) {
  const struct {
    float first, last;
  } cases[] = {{1, 4}, {4, 1}, {8, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.last);
    Load("scales.xml");
    BalanceWeight* under = Weight(c.first);
    BalanceWeight* over = Weight(c.last);
    const KiteVector2 p1 = PanPoint(1);
    Drop(under, static_cast<int>(p1.x) + 10, static_cast<int>(p1.y));
    Drop(over, static_cast<int>(p1.x) + 10, static_cast<int>(p1.y));
    ASSERT_EQ(under->object->mPosition, over->object->mPosition);
    SceneObject* last = nullptr;
    for (SceneObject* c = field.GetPan(1).object->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) last = c;
    ASSERT_EQ(last, over->object) << "drawn last, over the other";
    const Quad q = TransformQuad(over->object->mMatrix, over->object->mQuad);
    field.MouseDown(static_cast<int>((q[0].x + q[2].x) / 2), static_cast<int>((q[0].y + q[2].y) / 2),
                    MOUSE_BUTTON_LEFT, 1);
    EXPECT_EQ(field.GetDragged(), over);
    EXPECT_EQ(over->object->mParent, &field.GetRoot());
    EXPECT_EQ(under->object->mParent, field.GetPan(1).object);
    EXPECT_EQ(field.GetPan(1).weight, c.first);
    field.MouseUp(5, 5, MOUSE_BUTTON_LEFT, 1);
  }
}

TEST_F(BalanceFieldTest, APanChildWithTheIdOfAWeightStaysWhereItIs) {
  Load("scales.xml");
  SceneObject* rim = field.GetPan(1).object->GetFirstChild();
  ASSERT_NE(rim, nullptr);
  ASSERT_EQ(rim->mId, "weight1");
  BalanceWeight* one = Weight(1);
  Drop(one, static_cast<int>(PanPoint(1).x), static_cast<int>(PanPoint(1).y));
  ASSERT_EQ(one->object->mParent, field.GetPan(1).object);
  EXPECT_EQ(field.GetPan(1).object->GetChildCount(), 2);
  // Picked off again: the weight leaves, the pan's own child stays.
  const Quad q = TransformQuad(one->object->mMatrix, one->object->mQuad);
  field.MouseDown(static_cast<int>((q[0].x + q[2].x) / 2), static_cast<int>((q[0].y + q[2].y) / 2), MOUSE_BUTTON_LEFT, 1);
  ASSERT_EQ(field.GetDragged(), one);
  EXPECT_EQ(one->object->mParent, &field.GetRoot());
  EXPECT_EQ(field.GetPan(1).object->GetChildCount(), 1);
  EXPECT_EQ(field.GetPan(1).object->GetFirstChild(), rim);
  field.MouseUp(5, 5, MOUSE_BUTTON_LEFT, 1);
}

TEST_F(BalanceFieldTest, DraggingStopsAtTheFieldBorder) {
  Load("scales.xml");
  BalanceWeight* one = Weight(1);
  field.MouseDown(100, 550, MOUSE_BUTTON_LEFT, 1);
  ASSERT_EQ(field.GetDragged(), one);
  field.MouseDrag(100, 590);  // the weight's bottom would leave the field
  EXPECT_EQ(one->object->mPosition, KiteVector2(100, 560));
  field.MouseDrag(50, 580);  // the grip was taken again at y 590
  EXPECT_EQ(one->object->mPosition, KiteVector2(50, 550));
  field.MouseUp(50, 580, MOUSE_BUTTON_LEFT, 1);
}

TEST_F(BalanceFieldTest, TheSpecialStandsOnTheLeftPanUntilRemoved) {
  Load("scales.xml");
  MemoryImage thing;
  thing.Create(30, 40);
  EXPECT_EQ(field.RemoveSpecial(), nullptr);
  ASSERT_TRUE(field.PlaceSpecial(&thing, 11));
  SceneSprite* s = field.GetSpecial();
  EXPECT_TRUE(field.IsSpecialOnLeftPan());
  EXPECT_TRUE(s->mVisibility);
  EXPECT_EQ(s->mImage, &thing);
  EXPECT_EQ(s->mPosition, KiteVector2(0, 20));
  EXPECT_EQ(s->mCenter, KiteVector2(0, 20));
  EXPECT_EQ(s->mQuad[0], KiteVector2(-15, -20));
  EXPECT_EQ(field.GetPan(0).weight, 11.0f);
  // Its bottom middle stands on the item line.
  EXPECT_EQ(s->mMatrix.TransformPoint(KiteVector2(0, 20)), field.GetPanItemPoint(0));
  // Placing again replaces it: the pan carries it once.
  ASSERT_TRUE(field.PlaceSpecial(&thing, 5));
  EXPECT_EQ(field.GetPan(0).weight, 5.0f);
  EXPECT_EQ(field.RemoveSpecial(), &thing);
  EXPECT_FALSE(field.IsSpecialOnLeftPan());
  EXPECT_FALSE(s->mVisibility);
  EXPECT_EQ(s->mImage, nullptr);
  EXPECT_EQ(field.GetPan(0).weight, 0.0f);
  EXPECT_EQ(field.RemoveSpecial(), nullptr);
}

TEST_F(BalanceFieldTest, ResetAndReturnHomeEmptyThePans) {
  Load("scales.xml");
  MemoryImage thing;
  thing.Create(30, 40);
  field.PlaceSpecial(&thing, 3);
  Drop(Weight(1), static_cast<int>(PanPoint(1).x), static_cast<int>(PanPoint(1).y));
  Drop(Weight(2), static_cast<int>(PanPoint(1).x) + 20, static_cast<int>(PanPoint(1).y));
  EXPECT_EQ(field.GetPan(1).weight, 3.0f);
  EXPECT_TRUE(field.IsBalanced());
  field.ReturnWeightsHome();
  EXPECT_EQ(field.GetPan(1).weight, 0.0f);
  EXPECT_EQ(field.GetPan(0).weight, 3.0f);
  for (BalanceWeight& w : field.GetWeights()) {
    EXPECT_EQ(w.object->mParent, &field.GetRoot());
    EXPECT_EQ(w.object->mPosition, KiteVector2(w.homeX, w.homeY));
  }
  Drop(Weight(8), static_cast<int>(PanPoint(1).x), static_cast<int>(PanPoint(1).y));
  for (int ms = 0; ms < 200; ms += 10) field.UpdateF(1.0f);
  field.Reset();
  EXPECT_EQ(field.GetPan(0).weight, 0.0f);
  EXPECT_EQ(field.GetPan(1).weight, 0.0f);
  EXPECT_EQ(field.GetBeam()->mAngle, 0.0f);
  EXPECT_EQ(field.GetBeamValue(), 0.0f);
  EXPECT_FALSE(field.IsBeamMoving());
  EXPECT_FALSE(field.GetSpecial()->mVisibility);
  EXPECT_EQ(Weight(8)->object->mParent, &field.GetRoot());
}

TEST_F(BalanceFieldTest, HintMarksTheWeightsThatMakeUpTheSpecial) {
  Load("scales.xml");
  MemoryImage thing;
  thing.Create(30, 40);
  MemoryImage mark;
  mark.Create(10, 6);
  std::fill(mark.GetBits(), mark.GetBits() + 60, 0xFF00FF00u);
  mark.BitsChanged();
  field.hintImage = &mark;
  field.PlaceSpecial(&thing, 11);
  ASSERT_TRUE(field.ShowHint());
  std::vector<float> marked;
  for (BalanceWeight* w : field.GetHintList()) marked.push_back(w->weight);
  EXPECT_EQ(marked, (std::vector<float>{1, 2, 8}));
  EXPECT_FALSE(field.ShowHint());
  // Drawn on the top edge of each marked weight.
  SwRasterizerInit();
  MemoryImage screen;
  screen.Create(800, 600);
  Graphics g(&screen);
  field.Draw(&g);
  EXPECT_GE(screen.GetBits()[527 * 800 + 100] >> 8 & 0xFF, 0xF0u);
  EXPECT_EQ(screen.GetBits()[527 * 800 + 300], 0u);
  // A press clears the hint.
  field.MouseDown(5, 5, MOUSE_BUTTON_LEFT, 1);
  field.MouseDown(100, 550, MOUSE_BUTTON_LEFT, 1);
  EXPECT_TRUE(field.GetHintList().empty());
  field.MouseUp(100, 550, MOUSE_BUTTON_LEFT, 1);
}

TEST_F(BalanceFieldTest, HintSkipsWeightsBelowOne) {
  Load("scales.xml");
  MemoryImage thing;
  thing.Create(30, 40);
  // Weights below one would divide by nothing.
  Weight(1)->weight = 0.5f;
  Weight(2)->weight = -0.75f;
  field.PlaceSpecial(&thing, 12);
  ASSERT_TRUE(field.ShowHint());
  std::vector<float> marked;
  for (BalanceWeight* w : field.GetHintList()) marked.push_back(w->weight);
  EXPECT_EQ(marked, (std::vector<float>{4, 8}));
}

TEST_F(BalanceFieldTest, ScalesWithoutBeamOrSpecialStillPlay) {
  Load("bare.xml");
  EXPECT_EQ(field.GetBeam(), nullptr);
  EXPECT_EQ(field.GetPan(0).object, nullptr);
  ASSERT_EQ(field.GetWeights().size(), 1u);
  MemoryImage thing;
  thing.Create(30, 40);
  EXPECT_FALSE(field.PlaceSpecial(&thing, 3));
  EXPECT_FALSE(field.IsSpecialOnLeftPan());
  BalanceWeight* three = &field.GetWeights().front();
  Drop(three, 400, 300);
  EXPECT_EQ(three->object->mPosition, KiteVector2(100, 560));
  field.ReturnWeightsHome();
  field.Reset();
  EXPECT_FALSE(field.RetargetBeam());
  EXPECT_EQ(field.GetPanItemPoint(1), KiteVector2());
  for (int ms = 0; ms < 100; ms += 10) field.UpdateF(1.0f);
  // A scene file that is not there leaves an empty field.
  field.SetUserAttr("Animation", Data("missing.xml"));
  field.OnLoaded();
  EXPECT_TRUE(field.GetWeights().empty());
  field.MouseDown(100, 550, MOUSE_BUTTON_LEFT, 1);
  field.MouseUp(100, 550, MOUSE_BUTTON_LEFT, 1);
  EXPECT_TRUE(field.ShowHint());
}

}  // namespace
