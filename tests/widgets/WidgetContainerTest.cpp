// Depth order, hit tests, dirty marking and the update and draw walks of the
// widget tree.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TreeFixture.h"

namespace widgettest {
namespace {

// ------------------------------------------------------------ depth order

TEST_F(TreeTest, DepthOrderAndMoves) {
  // All four share one place, so only depth orders them: d at -1 comes first, and a, b, c keep
  // insertion order within depth 0.
  LogWidget* a = Make("a", 0, 0, 10, 10);
  LogWidget* b = Make("b", 0, 0, 10, 10);
  LogWidget* c = Make("c", 0, 0, 10, 10);
  LogWidget* d = Make("d", 0, 0, 10, 10, -1);
  EXPECT_EQ(Names(*mgr), (Strings{"d", "a", "b", "c"}));

  mgr->BringToFront(a);
  EXPECT_EQ(Names(*mgr), (Strings{"d", "b", "c", "a"}));
  mgr->BringToBack(a);
  EXPECT_EQ(Names(*mgr), (Strings{"d", "a", "b", "c"}));
  mgr->PutBehind(c, b);
  EXPECT_EQ(Names(*mgr), (Strings{"d", "a", "c", "b"}));
  // PutInFront(a, b) puts a just after b: from d,a,c,b, a moves past c and b to give d,c,b,a.
  mgr->PutInFront(a, b);
  EXPECT_EQ(Names(*mgr), (Strings{"d", "c", "b", "a"}));
  // Each move tells the widget; a move of a non-child does nothing.
  EXPECT_EQ(log.entries, (Strings{"a:order", "a:order", "c:order", "a:order"}));

  // Depth groups hold: a deeper widget cannot be put behind a shallower one.
  LogWidget* e = Make("e", 0, 0, 10, 10, 5);
  // e has depth 5 and every other widget is shallower, so neither move can take e from the end.
  mgr->PutBehind(e, d);
  EXPECT_EQ(Names(*mgr).back(), "e");
  mgr->BringToBack(e);
  EXPECT_EQ(Names(*mgr).back(), "e");
  // d at depth -1 likewise stays first, even when asked to go in front of a.
  mgr->PutInFront(d, a);
  EXPECT_EQ(Names(*mgr).front(), "d");

  // Insertion between depth groups.
  LogWidget* f = Make("f", 0, 0, 10, 10, 1);
  EXPECT_EQ(Names(*mgr), (Strings{"d", "c", "b", "a", "f", "e"}));
  (void)f;

  // stranger is a stack widget that never joins the tree; the log is cleared after it is built, so
  // only the move could write to it.
  LogWidget stranger(&log, "x", 0, 0, 1, 1);
  log.Clear();
  mgr->BringToFront(&stranger);
  EXPECT_TRUE(log.entries.empty());
}

TEST_F(TreeTest, AddingTwiceKeepsOneEntryAndMarksNothing) {
  LogWidget* a = Make("a", 0, 0, 10, 10);
  ClearDirty();
  // a second add of a current child, to the same parent.
  mgr->AddWidget(a);
  EXPECT_EQ(mgr->children.size(), 1u);
  EXPECT_FALSE(a->dirty);
  EXPECT_FALSE(mgr->dirty);
}

TEST_F(TreeTest, AddingToAnotherParentMovesTheWidget) {
  LogWidget* p = Make("p", 0, 0, 100, 100);
  LogWidget* q = Make("q", 0, 0, 100, 100);
  LogWidget* child = Make("child", 0, 0, 10, 10, 0, p);
  // Added to q without first being removed from p; the manager stays, because q is in the same
  // tree.
  q->AddWidget(child);
  EXPECT_FALSE(p->HasWidget(child));
  EXPECT_TRUE(q->HasWidget(child));
  EXPECT_EQ(child->parent, q);
  EXPECT_EQ(child->manager, mgr.get());
}

TEST_F(TreeTest, IsBelowWalksDepthFirst) {
  LogWidget* a = Make("a", 0, 0, 10, 10);
  LogWidget* a1 = Make("a1", 0, 0, 10, 10, 0, a);
  LogWidget* a2 = Make("a2", 0, 0, 10, 10, 0, a);
  LogWidget* b = Make("b", 0, 0, 10, 10);
  LogWidget loose(&log, "loose", 0, 0, 1, 1);
  // IsBelow(x, y) is expected true when x comes before y in a depth-first walk, parent before
  // children (a, a1, a2, b). A widget outside the tree counts as after all of them, and no widget
  // is below itself.
  EXPECT_TRUE(mgr->IsBelow(a1, b));
  EXPECT_FALSE(mgr->IsBelow(b, a2));
  EXPECT_TRUE(mgr->IsBelow(a, a1));
  EXPECT_FALSE(mgr->IsBelow(a2, a1));
  EXPECT_TRUE(mgr->IsBelow(a2, &loose));
  EXPECT_FALSE(mgr->IsBelow(&loose, a2));
  EXPECT_FALSE(mgr->IsBelow(&loose, &loose));
}

// ------------------------------------------------------------ hit test

struct HitCase {
  const char* what;
  int x, y;
  const char* expected;  // "" = nothing
  // Expected local coordinates, checked only when a widget is found.
  int lx, ly;
};

class HitTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    bg = Make("bg", 0, 0, 800, 600);
    panel = Make("panel", 100, 100, 200, 200);
    btn = Make("btn", 10, 10, 50, 20, 0, panel);
    top = Make("top", 150, 150, 100, 100);
  }
  void Check(const HitCase& c) {
    // Preset to -99, so an output that is never written fails the check.
    int lx = -99, ly = -99;
    Widget* w = mgr->GetWidgetAt(c.x, c.y, &lx, &ly);
    std::string got = w != nullptr ? static_cast<LogWidget*>(w)->name : "";
    EXPECT_EQ(got, c.expected) << c.what;
    if (w != nullptr) {
      EXPECT_EQ(lx, c.lx) << c.what;
      EXPECT_EQ(ly, c.ly) << c.what;
    }
  }
  LogWidget *bg, *panel, *btn, *top;
};

TEST_F(HitTest, FrontMostWidgetUnderThePointWins) {
  // Traced: panel starts at 100,100, so 120,150 is local 20,50; top spans 150..249, so 250 misses
  // it and panel gets 150,100; btn spans y 110..129, so y 150 misses it.
  const HitCase cases[] = {
      {"background", 5, 5, "bg", 5, 5},
      {"nested child", 115, 115, "btn", 5, 5},
      {"front sibling over panel", 155, 155, "top", 5, 5},
      {"panel around its child", 120, 150, "panel", 20, 50},
      {"right edge is outside", 250, 200, "panel", 150, 100},
      {"last pixel inside", 249, 249, "top", 99, 99},
      {"outside everything", 900, 900, "", 0, 0},
  };
  for (const HitCase& c : cases) Check(c);
}

TEST_F(HitTest, StatesThatLetThePointThrough) {
  btn->SetVisible(false);
  Check({"invisible child", 115, 115, "panel", 15, 15});
  btn->SetVisible(true);

  btn->mouseVisible = false;
  Check({"mouse-invisible child", 115, 115, "panel", 15, 15});
  btn->mouseVisible = true;

  // Children of a mouse-invisible widget are still found.
  panel->mouseVisible = false;
  Check({"child of mouse-invisible panel", 115, 115, "btn", 5, 5});
  Check({"mouse-invisible panel itself", 120, 150, "bg", 120, 150});
  panel->mouseVisible = true;

  top->holeAtOrigin = true;
  // 150,150 is top's local origin, which the hole refuses, so panel gets it at 50,50.
  Check({"point the widget does not accept", 150, 150, "panel", 50, 50});
  top->holeAtOrigin = false;

  top->insets.right = 10;
  // With a right inset of 10, top takes local x 0..89 only: 240 is local 90 and falls to panel,
  // while 239 is local 89.
  Check({"beyond the inset", 240, 200, "panel", 140, 100});
  Check({"inside the inset", 239, 200, "top", 89, 50});
  top->insets.right = 0;

  // Removing the mouse flag on a container hides its whole subtree.
  panel->flagsRemove = WIDGETFLAGS_ALLOW_MOUSE;
  Check({"mouse flag removed", 115, 115, "bg", 115, 115});
  panel->flagsRemove = 0;
}

TEST_F(HitTest, DisabledWidgetIsFoundOnlyByTheAnyForm) {
  btn->SetDisabled(true);
  // The plain form skips the disabled btn, and with it the panel behind it, returning nothing; the
  // Any form still finds btn.
  EXPECT_EQ(mgr->GetWidgetAt(115, 115, nullptr, nullptr), nullptr);
  EXPECT_EQ(mgr->GetAnyWidgetAt(115, 115, nullptr, nullptr), btn);
}

// ------------------------------------------------------------ dirty marking

TEST_F(TreeTest, InvalidateMarksTheWidgetsInFrontThatOverlap) {
  // a spans 10..109 and b 50..149, so they overlap; c at 500 overlaps neither; bg lies behind a
  // and is not marked.
  Make("bg", 0, 0, 800, 600);
  LogWidget* a = Make("a", 10, 10, 100, 100);
  Make("b", 50, 50, 100, 100);
  Make("c", 500, 500, 10, 10);
  LogWidget* inner = Make("inner", 5, 5, 10, 10, 0, a);
  ClearDirty();

  a->Invalidate();
  EXPECT_EQ(DirtyNames(), (Strings{"a", "b"}));
  EXPECT_TRUE(mgr->dirty);

  ClearDirty();
  inner->Invalidate();  // reaches the top-level ancestor, which finds the overlaps
  EXPECT_EQ(DirtyNames(), (Strings{"a", "inner", "b"}));

  // Already dirty: nothing further is marked.
  ClearDirty();
  // a is already dirty, so Invalidate returns at once and b, which overlaps it, stays clean.
  a->dirty = true;
  a->Invalidate();
  EXPECT_EQ(DirtyNames(), (Strings{"a"}));
}

TEST_F(TreeTest, WidgetsAtTheEndOfTheIntRangeOverlapNothingBelowIt) {
  Make("bg", 0, 0, 800, 600);
  // far's right and bottom edges lie past INT_MAX, so a sum that wrapped would go negative and
  // overlap bg and front; the test expects only far to be marked.
  LogWidget* far = Make("far", 2147483647, 2147483647 - 5, 120, 120);
  Make("front", 0, 0, 100, 100);
  ClearDirty();
  far->Invalidate();
  EXPECT_EQ(DirtyNames(), (Strings{"far"}));
}

TEST_F(TreeTest, TranslucentWidgetRedrawsWhatLiesBehind) {
  Make("bg", 0, 0, 800, 600);
  LogWidget* a = Make("a", 10, 10, 100, 100);
  Make("b", 50, 50, 100, 100);
  Make("c", 500, 500, 10, 10);
  // Translucency sends the marking to bg, whose 800 by 600 area overlaps every widget, which is
  // why even c at 500 is marked.
  a->translucent = true;
  ClearDirty();
  a->Invalidate();
  // bg covers a and is marked with everything in front of it.
  EXPECT_EQ(DirtyNames(), (Strings{"bg", "a", "b", "c"}));
}

TEST_F(TreeTest, FullInvalidateStopsAtAnOpaqueCover) {
  Make("far", 0, 0, 800, 600);
  LogWidget* cover = Make("cover", 0, 0, 400, 400);
  LogWidget* w = Make("w", 10, 10, 50, 50);
  ClearDirty();
  // w at 10..59 lies wholly inside the opaque cover at 0..399, so the marking stops there and far
  // behind it stays clean.
  w->InvalidateFull();
  EXPECT_EQ(DirtyNames(), (Strings{"cover", "w"}));

  // A cover with transparent parts hides nothing.
  cover->hasTransparentParts = true;
  ClearDirty();
  w->InvalidateFull();
  EXPECT_EQ(DirtyNames(), (Strings{"far", "cover", "w"}));

  // Part of w lies off screen: only the visible part needs covering.
  cover->hasTransparentParts = false;
  // w now spans -20..29; its visible part 0..29 still lies inside cover.
  w->Move(-20, -20);
  ClearDirty();
  w->InvalidateFull();
  EXPECT_EQ(DirtyNames(), (Strings{"cover", "w"}));
}

TEST_F(TreeTest, HidingMarksTheOverlappedWidgetsButNotItself) {
  LogWidget* a = Make("a", 10, 10, 100, 100);
  LogWidget* b = Make("b", 50, 50, 100, 100);
  ClearDirty();
  // b's area 50..149 overlaps a (10..109), so hiding b marks a; showing it again marks only b,
  // which lies in front.
  b->SetVisible(false);
  EXPECT_FALSE(b->dirty);
  EXPECT_TRUE(a->dirty);
  ClearDirty();
  b->SetVisible(true);
  EXPECT_TRUE(b->dirty);
  EXPECT_FALSE(a->dirty);
}

TEST_F(TreeTest, ResizeMarksTheOldAndTheNewArea) {
  Make("left", 0, 0, 100, 100);
  // Moving from 10..29 to 310..329 overlaps left at the old place and right at the new one; mover
  // is listed first because depth -1 puts it first among the children.
  LogWidget* mover = Make("mover", 10, 10, 20, 20, -1);  // behind both
  Make("right", 300, 0, 100, 100);
  ClearDirty();
  mover->Move(310, 10);
  EXPECT_EQ(DirtyNames(), (Strings{"mover", "left", "right"}));
  ClearDirty();
  mover->Move(310, 10);  // unchanged
  EXPECT_TRUE(DirtyNames().empty());
}

TEST_F(TreeTest, InvalidateAllMarksTheWholeTree) {
  LogWidget* a = Make("a", 0, 0, 10, 10);
  Make("a1", 0, 0, 5, 5, 0, a);
  Make("b", 500, 0, 10, 10);
  ClearDirty();
  // Marks every widget at any depth, overlapping or not: b at 500 shares no area with a.
  mgr->InvalidateAll();
  EXPECT_EQ(DirtyNames(), (Strings{"a", "a1", "b"}));
}

// ------------------------------------------------------------ update walk

TEST_F(TreeTest, UpdateWalkVisitsEveryWidgetOncePerFrame) {
  LogWidget* a = Make("a", 0, 0, 10, 10);
  LogWidget* a1 = Make("a1", 0, 0, 5, 5, 0, a);
  LogWidget* b = Make("b", 0, 0, 10, 10);
  for (LogWidget* w : {a, a1, b}) w->logUpdates = true;
  // Depth first: each parent is updated before its children.
  mgr->UpdateFrame();
  EXPECT_EQ(log.entries, (Strings{"a:update", "a1:update", "b:update"}));

  // A widget moved to the front while the walk runs is met again but not updated twice.
  log.Clear();
  // a moves itself to the front during its own update, giving b,a; the walk still reaches a1 and
  // b, then meets a again at the end and skips it.
  a->onUpdate = [&](LogWidget* self) { mgr->BringToFront(self); };
  mgr->UpdateFrame();
  EXPECT_EQ(log.entries, (Strings{"a:update", "a:order", "a1:update", "b:update"}));
  EXPECT_EQ(Names(*mgr), (Strings{"b", "a"}));
}

TEST_F(TreeTest, UpdateFlagsOfAContainerReachItsSubtree) {
  LogWidget* a = Make("a", 0, 0, 10, 10);
  LogWidget* a1 = Make("a1", 0, 0, 5, 5, 0, a);
  LogWidget* b = Make("b", 20, 0, 10, 10);
  for (LogWidget* w : {a, a1, b}) w->logUpdates = true;
  // A screen that asks to be repainted on every pass and stops updating.
  a->flagsAdd = WIDGETFLAGS_MARK_DIRTY;
  a->flagsRemove = WIDGETFLAGS_UPDATE;
  ClearDirty();
  mgr->UpdateFrame();
  EXPECT_EQ(log.entries, (Strings{"b:update"}));
  EXPECT_EQ(DirtyNames(), (Strings{"a", "a1"}));

  log.Clear();
  // The fractional pass obeys the same flags: only b runs.
  mgr->UpdateFrameF(0.5f);
  EXPECT_EQ(log.entries, (Strings{"b:updatef 0.50"}));
}

TEST_F(TreeTest, RemovingTheUpdatedWidgetDoesNotSkipTheNext) {
  LogWidget* a = Make("a", 0, 0, 10, 10);
  LogWidget* b = Make("b", 0, 0, 10, 10);
  LogWidget* c = Make("c", 0, 0, 10, 10);
  for (LogWidget* w : {a, b, c}) w->logUpdates = true;
  a->onUpdate = [&](LogWidget* self) {
    // a takes itself out of the tree during its own update, and b after it must still be updated.
    mgr->RemoveWidget(self);
    safeDeletes.Queue(self);
  };
  mgr->UpdateFrame();
  safeDeletes.Process();
  EXPECT_EQ(log.entries, (Strings{"a:update", "b:update", "c:update"}));
  EXPECT_EQ(Names(*mgr), (Strings{"b", "c"}));
}

TEST_F(TreeTest, RemovingOtherWidgetsDuringTheUpdateWalk) {
  LogWidget* a = Make("a", 0, 0, 10, 10);
  LogWidget* b = Make("b", 0, 0, 10, 10);
  LogWidget* c = Make("c", 0, 0, 10, 10);
  LogWidget* d = Make("d", 0, 0, 10, 10);
  for (LogWidget* w : {a, b, c, d}) w->logUpdates = true;
  // b removes the widget before it and the one after it.
  b->onUpdate = [&](LogWidget*) {
    // a was already updated and c was not yet: the walk skips c and carries on to d.
    mgr->RemoveWidget(a);
    safeDeletes.Queue(a);
    mgr->RemoveWidget(c);
    safeDeletes.Queue(c);
  };
  mgr->UpdateFrame();
  safeDeletes.Process();
  EXPECT_EQ(log.entries, (Strings{"a:update", "b:update", "d:update"}));
}

TEST_F(TreeTest, RemovingTheParentFromInsideAChildUpdate) {
  LogWidget* screen = Make("screen", 0, 0, 100, 100);
  LogWidget* s1 = Make("s1", 0, 0, 10, 10, 0, screen);
  LogWidget* s2 = Make("s2", 0, 0, 10, 10, 0, screen);
  LogWidget* next = Make("next", 0, 0, 10, 10);
  for (LogWidget* w : {screen, s1, s2, next}) w->logUpdates = true;
  s1->onUpdate = [&](LogWidget*) {
    // s1 detaches its own parent; s2 is not updated, and the walk goes on to next.
    mgr->RemoveWidget(screen);
    safeDeletes.Queue(screen);  // deleted with its children
  };
  mgr->UpdateFrame();
  // The detached screen's walk ends quietly; the next top-level widget runs.
  EXPECT_EQ(log.entries, (Strings{"screen:update", "s1:update", "next:update"}));
  safeDeletes.Process();
  (void)s2;
}

TEST_F(TreeTest, DeletingAWidgetStillInTheTreeTakesItOut) {
  LogWidget* a = Make("a", 0, 0, 10, 10);
  LogWidget* b = Make("b", 0, 0, 10, 10);
  LogWidget* c = Make("c", 0, 0, 10, 10);
  for (LogWidget* w : {a, b, c}) w->logUpdates = true;
  // b is deleted outright while still a child, not removed first; its destructor takes it out, and
  // c is still updated.
  a->onUpdate = [&](LogWidget*) { delete b; };
  mgr->UpdateFrame();
  EXPECT_EQ(log.entries, (Strings{"a:update", "c:update"}));
  EXPECT_EQ(Names(*mgr), (Strings{"a", "c"}));
}

TEST_F(TreeTest, AnExceptionInAnUpdateLeavesTheWalkStateSound) {
  LogWidget* screen = Make("screen", 0, 0, 100, 100);
  LogWidget* s1 = Make("s1", 0, 0, 10, 10, 0, screen);
  LogWidget* s2 = Make("s2", 0, 0, 10, 10, 0, screen);
  // The screen changes the flags for its own subtree, so the layer flags differ inside it and the
  // restore after the throw can be checked.
  screen->flagsRemove = WIDGETFLAGS_DRAW;
  s2->logUpdates = true;
  bool throwOnce = true;
  s1->onUpdate = [&](LogWidget*) {
    if (throwOnce) {
      throwOnce = false;
      throw std::runtime_error("update failed");
    }
  };
  LayerFlags layer;
  // Only the screen's subtree is walked, with freshly set-up layer flags kept in a copy for
  // comparison after the throw.
  mgr->InitLayerFlags(&layer);
  const LayerFlags before = layer;
  ++mgr->updateCount;
  EXPECT_THROW(screen->UpdateAll(&layer), std::runtime_error);
  // The container's change of the flags is undone on the way out.
  EXPECT_EQ(layer.overFlags, before.overFlags);
  EXPECT_EQ(layer.underFlags, before.underFlags);
  EXPECT_EQ(screen->updateCursor, screen->children.end());
  // Removing a child afterwards does not disturb a later walk.
  screen->RemoveWidget(s1);
  safeDeletes.Queue(s1);
  mgr->UpdateFrame();
  EXPECT_EQ(log.entries, (Strings{"s2:update"}));
}

// A screen that tallies the entries a search of its child list may walk.
class SearchCountingScreen : public LogWidget {
 public:
  using LogWidget::LogWidget;
  bool HasWidget(const Widget* widget) const override {
    // Each call adds the full child count, an upper bound on what one search may walk.
    searched += children.size();
    return LogWidget::HasWidget(widget);
  }
  mutable size_t searched = 0;
};

TEST_F(TreeTest, WalksOverAScreenOfManyWidgetsDoNotSearchItPerChild) {
  // A hidden-object level shows tens of thousands of siblings: attaching,
  // detaching and redrawing them all must cost a walk, not a walk per child.
  constexpr int kChildren = 2000;
  // 2000 children: the bound checked below allows one full search over all of attaching,
  // invalidating, the color pass and detaching together, not one per child.
  auto* screen = new SearchCountingScreen(&log, "screen", 0, 0, 800, 600);
  for (int i = 0; i < kChildren; ++i) screen->AddWidget(new LogWidget(&log, "b", i % 800, 0, 10, 10));
  mgr->AddWidget(screen);
  screen->InvalidateAll();
  screen->SysColorsChangedAll();
  for (Widget* child : screen->children) EXPECT_EQ(child->manager, mgr.get());
  mgr->RemoveWidget(screen);
  for (Widget* child : screen->children) EXPECT_EQ(child->manager, nullptr);
  EXPECT_LE(screen->searched, static_cast<size_t>(kChildren));
  safeDeletes.Queue(screen);
}

TEST_F(TreeTest, AttachingPassesOverAChildDeletedDuringTheWalk) {
  LogWidget* screen = Make("screen", 0, 0, 100, 100);
  // The screen is detached first, so its children are added without a manager and get attached
  // only when the screen is added.
  mgr->RemoveWidget(screen);
  LogWidget* a = Make("a", 0, 0, 10, 10, 0, screen);
  LogWidget* b = Make("b", 0, 0, 10, 10, 0, screen);
  LogWidget* c = Make("c", 0, 0, 10, 10, 0, screen);
  for (LogWidget* w : {a, b, c}) w->logAttach = true;
  a->onAdded = [screen, b](LogWidget* self) {
    // Cleared first, so the removal happens once; b's entry goes from the list during the walk,
    // and the walk must pass over it.
    self->onAdded = nullptr;
    screen->RemoveWidget(b);
    delete b;  // only compared afterwards, never followed
  };
  log.Clear();
  mgr->AddWidget(screen);
  EXPECT_EQ(log.entries, (Strings{"a:added", "c:added"}));
  EXPECT_EQ(c->manager, mgr.get());
}

TEST_F(TreeTest, RemoveAllWidgetsDeletesRecursively) {
  LogWidget* a = Make("a", 0, 0, 10, 10);
  Make("a1", 0, 0, 5, 5, 0, a);
  Make("a2", 0, 0, 5, 5, 0, a);
  Make("b", 0, 0, 10, 10);
  // The flags ask for children to be removed and deleted at every depth, so a1 and a2 go with a.
  mgr->RemoveAllWidgets(true, true);
  EXPECT_TRUE(mgr->children.empty());  // ASan reports any leak or double delete
}

}  // namespace
}  // namespace widgettest
