// Scene objects: the tree, inherited colour and visibility, world matrices,
// particle objects, playback over a subtree and controllers.
#include <gtest/gtest.h>

#include <memory>

#include "SceneTestUtil.h"
#include "scene/SceneController.h"

using namespace Kite;
using Kite::test::AddTrack;
using Kite::test::EventLog;
using Events = std::vector<std::string>;

namespace {

SceneObject* Child(SceneObject* parent, const std::string& id, SceneObject* made = nullptr) {
  SceneObject* o = made != nullptr ? made : new SceneObject();
  o->mId = id;
  SceneObject* linked = SceneObject::AddChild(parent, o);
  if (linked != o) delete o;
  return linked;
}

}  // namespace

TEST(SceneObjectTest, ChildIdsAreUniqueAmongSiblings) {
  SceneObject root;
  SceneObject* a = Child(&root, "a");
  EXPECT_EQ(Child(&root, "a"), a);
  SceneObject* e1 = Child(&root, "");
  EXPECT_EQ(Child(&root, ""), e1);  // two empty ids collide too
  EXPECT_EQ(root.GetChildCount(), 2);
  Child(a, "a");  // the same id one level down is fine
  EXPECT_EQ(a->GetChildCount(), 1);

  SceneObject* b = Child(&root, "b");
  Child(b, "deep");
  EXPECT_EQ(root.FindById("deep")->mParent, b);
  EXPECT_EQ(root.FindById("a"), a);  // depth-first: the child a before its own child a
  EXPECT_EQ(root.FindById("nothing"), nullptr);

  std::unique_ptr<SceneObject> removed(SceneObject::RemoveChildById(&root, "b"));
  ASSERT_EQ(removed.get(), b);
  EXPECT_EQ(b->mParent, nullptr);
  EXPECT_EQ(root.GetChildCount(), 2);
  EXPECT_EQ(SceneObject::RemoveChildById(&root, "b"), nullptr);
  root.RemoveAllChildren();
  EXPECT_EQ(root.GetFirstChild(), nullptr);
}

TEST(SceneObjectTest, ChildUnlinksItselfWhenDestroyed) {
  SceneObject root;
  SceneObject* a = Child(&root, "a");
  Child(&root, "b");
  delete a;
  EXPECT_EQ(root.GetChildCount(), 1);
  EXPECT_EQ(root.GetFirstChild()->mId, "b");
}

TEST(SceneObjectTest, ColourAndVisibilityInheritance) {
  SceneObject root;
  root.mColor = Color(255, 128, 0, 200);
  SceneObject* child = Child(&root, "c");
  child->mColor = Color(100, 255, 77, 255);
  SceneObject* own = Child(&root, "own");
  own->mInheritProperties = false;
  own->mColor = Color(1, 2, 3, 4);
  root.SetDirty();
  root.RefreshRecursive();
  // Channel x parent channel / 255, product first.
  EXPECT_EQ(child->mEffectiveColor, Color(100, 128, 0, 200));
  EXPECT_EQ(own->mEffectiveColor, Color(1, 2, 3, 4));

  root.SetVisibility(false);
  root.RefreshRecursive();
  EXPECT_FALSE(root.mEffectiveVisible);
  EXPECT_FALSE(child->mEffectiveVisible);
  EXPECT_TRUE(own->mEffectiveVisible);  // keeps its own visibility under a hidden parent

  // Channels far out of range do not overflow.
  root.mColor = Color(0x7FFFFFFF, 0x7FFFFFFF, 0, 0);
  child->mColor = Color(0x7FFFFFFF, -0x7FFFFFFF, 0, 0);
  root.SetDirty();
  root.RefreshRecursive();
  EXPECT_EQ(child->mEffectiveColor.red, 0x7FFFFFFF);
}

TEST(SceneObjectTest, DrawWalkVisitsChildrenOfHiddenParents) {
  struct Counting : SceneObject {
    int* draws;
    explicit Counting(int* d) : draws(d) {}
    void Draw(Graphics*) override { ++*draws; }
  };
  int parentDraws = 0, childDraws = 0, ownDraws = 0;
  SceneObject root;
  SceneObject* parent = Child(&root, "p", new Counting(&parentDraws));
  Child(parent, "c", new Counting(&childDraws));
  SceneObject* own = Child(parent, "own", new Counting(&ownDraws));
  own->mInheritProperties = false;
  parent->mVisible = false;
  root.SetDirty();
  root.RefreshRecursive();
  root.DrawRecursive(nullptr);
  EXPECT_EQ(parentDraws, 0);
  EXPECT_EQ(childDraws, 0);
  EXPECT_EQ(ownDraws, 1);
}

TEST(SceneObjectTest, WorldMatrix) {
  SceneObject root;
  root.mPosition = KiteVector2(100, 50);
  root.mScale = KiteVector2(2, 2);
  SceneObject* child = Child(&root, "c");
  child->mPosition = KiteVector2(10, 0);
  child->mCenter = KiteVector2(5, 5);
  child->mAngle = 1.5707964f;  // a quarter turn
  child->mScale = KiteVector2(3, 1);
  root.SetDirty();
  root.RefreshRecursive();
  // The child's point (5, 5) is its pivot: it lands on its position.
  KiteVector2 p = child->mMatrix.TransformPoint(KiteVector2(5, 5));
  EXPECT_NEAR(p.x, 120, 1e-3);
  EXPECT_NEAR(p.y, 50, 1e-3);
  // (6, 5): one to the right of the pivot, rotated by the matrix's rows
  // (cos a, sin a), (-sin a, cos a), then scaled along the parent's x by 3.
  KiteVector2 local = KiteVector2(6, 5);
  Matrix3 rot;
  rot.RotateRad(1.5707964f);
  KiteVector2 r = rot.TransformPoint(KiteVector2(1, 0));
  p = child->mMatrix.TransformPoint(local);
  EXPECT_NEAR(p.x, 100 + 2 * (10 + 3 * r.x), 1e-3);
  EXPECT_NEAR(p.y, 50 + 2 * r.y, 1e-3);
}

TEST(SceneObjectTest, RefreshSendsChangedOnlyWhenDirty) {
  SceneObject root;
  EventLog log;
  log.withChanges = true;
  root.mListener = &log;
  root.Refresh();
  EXPECT_EQ(log.Take(), Events{});
  root.SetDirty();
  root.Refresh();
  root.Refresh();
  EXPECT_EQ(log.Take(), (Events{"Changed"}));
}

TEST(SceneObjectTest, PlayWalksTheTreeButSkipsParticles) {
  SceneObject root;
  EventLog log;
  SceneObject* a = Child(&root, "a");
  SceneObject* p = Child(&root, "p");
  p->SetProperty("particle", "1");
  AddTrack(a, {0, 5});
  AddTrack(p, {0, 5});
  root.SetListenerRecursive(&log);

  root.Play();  // no track on the root: nothing starts, not even the children
  EXPECT_EQ(log.Take(), Events{});
  AddTrack(&root, {0, 5});
  root.Play();
  EXPECT_EQ(log.Take(), (Events{"Begin", "Restart", "Key", "a:Begin", "a:Restart", "a:Key"}));
  // The particle is hidden until its own animation begins.
  root.UpdateRecursive(0.1f);
  EXPECT_FALSE(p->mEffectiveVisible);
  p->Play();
  log.Take();
  root.UpdateRecursive(0.1f);
  EXPECT_TRUE(p->mEffectiveVisible);
  root.UpdateRecursive(1.0f);
  EXPECT_FALSE(p->mEffectiveVisible);  // and hidden again after it ends
  log.Take();

  root.Stop(true);
  root.PlayFromFrame(2, true);
  EXPECT_EQ(log.Take(), (Events{"Begin", "a:Begin"}));
  root.Pause();
  EXPECT_EQ(log.Take(), (Events{"Paused", "a:Paused"}));
  root.Resume();
  EXPECT_EQ(log.Take(), (Events{"Resumed", "a:Resumed"}));
  root.Stop(false);
  EXPECT_EQ(log.Take(), (Events{"End"}));
  root.Stop(true);
  EXPECT_EQ(log.Take(), (Events{"a:End"}));
}

TEST(SceneObjectTest, SelectAndAnimateToKey) {
  SceneObject o;
  EXPECT_FALSE(o.SelectAnimation(""));
  EXPECT_FALSE(o.AnimateToKey(nullptr));
  SceneAnimation* first = o.AddAnimation("idle");
  SceneAnimation* second = o.AddAnimation("walk");
  EXPECT_EQ(o.GetCurrentAnimation(), first);
  EXPECT_TRUE(o.SelectAnimation("walk"));
  EXPECT_EQ(o.GetCurrentAnimation(), second);
  EXPECT_FALSE(o.SelectAnimation("run"));
  EXPECT_EQ(o.GetCurrentAnimation(), nullptr);
  EXPECT_TRUE(o.SelectAnimation(""));
  EXPECT_EQ(o.GetCurrentAnimation(), first);

  o.mPosition = KiteVector2(4, 0);
  SceneObjectKey target;
  target.frame = 10;
  target.position = KiteVector2(24, 0);
  EXPECT_TRUE(o.AnimateToKey(&target));
  o.Update(1.0f);
  EXPECT_FLOAT_EQ(o.mPosition.x, 14);
  // A target at frame 0 leaves a single key: nothing to play.
  EXPECT_FALSE(o.AnimateToKey(first->GetKey(0)));
  EXPECT_FLOAT_EQ(o.mPosition.x, 4);
  // The target may be a key of the track itself, even the one Clear hands out first.
  first->Clear();
  first->AddKey(5);
  first->AddKey(10);
  first->GetKey(5)->position = KiteVector2(50, 0);
  EXPECT_TRUE(o.AnimateToKey(first->GetKey(5)));
  o.Update(0.5f);
  EXPECT_FLOAT_EQ(o.mPosition.x, 27);
  o.Update(0.5f);
  EXPECT_FLOAT_EQ(o.mPosition.x, 50);
}

TEST(SceneObjectTest, PropertiesAndReset) {
  SceneObject o;
  EXPECT_TRUE(o.SetProperty("id", "logo"));
  EXPECT_TRUE(o.SetProperty("draw_mode", "1"));
  EXPECT_TRUE(o.SetProperty("visibility", "0"));
  EXPECT_TRUE(o.SetProperty("derived", "0"));
  EXPECT_TRUE(o.SetProperty("visibility", "maybe"));
  EXPECT_FALSE(o.SetProperty("Music", "theme"));
  EXPECT_FALSE(o.SetProperty("texture", "IMAGE_X"));
  EXPECT_EQ(o.mId, "logo");
  EXPECT_EQ(o.mDrawMode, 1);
  EXPECT_FALSE(o.mVisibility);
  EXPECT_FALSE(o.mInheritProperties);
  EXPECT_EQ(o.GetCustomProperty("Music", ""), "theme");
  EXPECT_EQ(o.GetCustomProperty("Nothing", "dflt"), "dflt");
  EXPECT_TRUE(o.SetProperty("draw_mode", "add"));
  EXPECT_EQ(o.mDrawMode, 0);
  Child(&o, "c");
  AddTrack(&o, {0, 4});
  o.mOwnerData = 77;
  o.Play();
  o.Reset();
  EXPECT_EQ(o.GetFirstChild(), nullptr);
  EXPECT_EQ(o.GetCurrentAnimation(), nullptr);
  EXPECT_FALSE(o.mPlayer.IsPlaying());
  EXPECT_EQ(o.mId, "");
  EXPECT_TRUE(o.mVisibility);
  EXPECT_EQ(o.mOwnerData, 0u);
  o.Update(1.0f);  // a reset player has nothing left to play
}

TEST(SceneControllerTest, StartsAndStopsItsTargetOnKeys) {
  SceneObject root;
  EventLog log;
  auto* ctl = static_cast<SceneController*>(Child(&root, "ctl", new SceneController()));
  SceneObject* spark = Child(ctl, "spark");
  spark->SetProperty("particle", "1");
  AddTrack(spark, {0, 50});
  SceneAnimation* track = ctl->AddAnimation("");
  for (uint32_t f : {0u, 5u, 10u}) track->AddKey(f);
  auto* k0 = static_cast<SceneControllerKey*>(track->GetKey(0));
  auto* k5 = static_cast<SceneControllerKey*>(track->GetKey(5));
  k0->command = 0;
  k5->command = 1;
  k5->targetId = "spark";
  static_cast<SceneControllerKey*>(track->GetKey(10))->command = 2;
  static_cast<SceneControllerKey*>(track->GetKey(10))->targetId = "spark";
  AddTrack(&root, {0, 20});
  root.SetListenerRecursive(&log);
  root.Play();
  EXPECT_EQ(log.Take(), (Events{"Begin", "Restart", "Key", "ctl:Begin", "ctl:Restart", "ctl:Key"}));
  root.UpdateRecursive(1.0f);
  EXPECT_EQ(log.Take(), (Events{"ctl:Key", "spark:Begin", "spark:Restart", "spark:Key"}));
  root.UpdateRecursive(1.0f);
  EXPECT_EQ(log.Take(), (Events{"ctl:Key", "spark:End", "ctl:LastKey", "ctl:End"}));

  // A controller aimed at itself or at nothing stays bounded.
  k5->targetId = "ctl";
  root.Stop(true);
  root.Play();
  for (int i = 0; i < 5; ++i) root.UpdateRecursive(0.5f);
  k5->targetId = "missing";
  root.Stop(true);
  root.Play();
  for (int i = 0; i < 5; ++i) root.UpdateRecursive(0.5f);
}
