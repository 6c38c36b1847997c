// Input routing of the widget manager: hover, capture, focus, keys, wheel,
// modal layers, disabled and invisible widgets, widgets leaving the tree
// while they hold the manager's attention, and widgets placed near the ends
// of the int range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "TreeFixture.h"

namespace widgettest {
namespace {

class RoutingTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    a = Make("a", 0, 0, 100, 100);
    b = Make("b", 50, 50, 100, 100);  // overlaps a, in front of it
    c = Make("c", 300, 300, 50, 50);
    p = Make("p", 400, 0, 200, 200);
    q = Make("q", 10, 10, 50, 50, 0, p);  // at 410,10 on the screen
  }
  // What the deferred input queue does with a window mouse message: every
  // message first moves the mouse, then presses or releases.
  void Move(int x, int y) { mgr->MouseDrag(x, y); }
  void Press(int x, int y, int count) {
    mgr->MouseDrag(x, y);
    mgr->MouseDown(x, y, count);
  }
  void Release(int x, int y, int count) {
    mgr->MouseDrag(x, y);
    mgr->MouseUp(x, y, count);
  }
  // The log entries of one kind ("down", "up", ...), keeping their order.
  Strings Only(const std::string& kind) const {
    Strings out;
    for (const std::string& e : log.entries) {
      auto colon = e.find(':');
      if (e.compare(colon + 1, kind.size(), kind) == 0 &&
          (e.size() == colon + 1 + kind.size() || e[colon + 1 + kind.size()] == ' '))
        out.push_back(e);
    }
    return out;
  }
  LogWidget *a, *b, *c, *p, *q;
};

TEST_F(RoutingTest, HoverFollowsTheFrontMostWidget) {
  Move(10, 10);
  Move(20, 20);
  Move(20, 20);  // same place: no move event
  Move(60, 60);  // b lies over a here
  Move(420, 20);
  Move(700, 500);
  EXPECT_EQ(log.entries, (Strings{"a:enter", "a:move 10,10", "a:move 20,20", "a:leave", "b:enter", "b:move 10,10",
                                  "b:leave", "q:enter", "q:move 10,10", "q:leave"}));
  EXPECT_EQ(mgr->overWidget, nullptr);
  Move(10, 10);
  log.Clear();
  mgr->MouseExit();
  EXPECT_EQ(log.entries, (Strings{"a:leave"}));
  EXPECT_FALSE(mgr->mouseInWindow);
  EXPECT_FALSE(a->isOver);
}

TEST_F(RoutingTest, PressAndReleaseGoToTheWidgetUnderTheMouse) {
  const struct {
    int x, y;
    const char* down;
    const char* up;
  } cases[] = {
      {10, 10, "a:down 10,10 b0 c1", "a:up 10,10 b0 c1"},
      {60, 60, "b:down 10,10 b0 c1", "b:up 10,10 b0 c1"},   // overlapping siblings: the front one
      {420, 20, "q:down 10,10 b0 c1", "q:up 10,10 b0 c1"},  // nested: own coordinates both ways
      {500, 150, "p:down 100,150 b0 c1", "p:up 100,150 b0 c1"},
  };
  for (const auto& cs : cases) {
    log.Clear();
    Press(cs.x, cs.y, 1);
    Release(cs.x, cs.y, 1);
    EXPECT_EQ(Only("down"), (Strings{cs.down}));
    EXPECT_EQ(Only("up"), (Strings{cs.up}));
    EXPECT_EQ(mgr->lastDownWidget, nullptr);
    EXPECT_EQ(mgr->downButtons, 0);
  }
  log.Clear();
  Press(700, 500, 1);  // nothing there
  Release(700, 500, 1);
  EXPECT_TRUE(Only("down").empty());
  EXPECT_TRUE(Only("up").empty());
}

TEST_F(RoutingTest, SignedCountsSetButtonBitsAndTheLastButton) {
  const struct {
    int count;
    int bit;
    int buttonId;
    const char* down;
  } cases[] = {
      {1, 1, 1, "a:down 10,10 b0 c1"},  {2, 1, 1, "a:down 10,10 b0 c2"},  {-1, 2, -1, "a:down 10,10 b1 c1"},
      {-2, 2, -1, "a:down 10,10 b1 c2"}, {3, 4, 2, "a:down 10,10 b2 c1"},
  };
  for (const auto& cs : cases) {
    log.Clear();
    Press(10, 10, cs.count);
    EXPECT_EQ(Only("down"), (Strings{cs.down})) << cs.count;
    EXPECT_EQ(mgr->downButtons, cs.bit) << cs.count;
    EXPECT_EQ(mgr->actualDownButtons, cs.bit) << cs.count;
    EXPECT_EQ(mgr->lastDownButtonId, cs.buttonId) << cs.count;
    EXPECT_TRUE(a->isDown);
    Release(10, 10, cs.count == 2 ? 1 : (cs.count == -2 ? -1 : cs.count));
    EXPECT_EQ(mgr->downButtons, 0) << cs.count;
    EXPECT_EQ(mgr->actualDownButtons, 0) << cs.count;
    EXPECT_FALSE(a->isDown);
  }
}

TEST_F(RoutingTest, CaptureHoldsWhileAnyButtonIsDown) {
  Press(10, 10, 1);    // left on a
  Press(310, 310, -1); // right over c: still a's
  EXPECT_EQ(Only("down"), (Strings{"a:down 10,10 b0 c1", "a:down 10,10 b1 c1"}));
  EXPECT_EQ(mgr->downButtons, 3);
  Release(310, 310, 1);  // left up: the capture stays
  EXPECT_EQ(mgr->lastDownWidget, a);
  Release(310, 310, -1);
  EXPECT_EQ(mgr->lastDownWidget, nullptr);
  EXPECT_EQ(Only("up"), (Strings{"a:up 310,310 b0 c1", "a:up 310,310 b1 c1"}));
  EXPECT_TRUE(Only("enter").size() >= 1);
  EXPECT_EQ(mgr->overWidget, c);  // after the last release the hover moves on

  // A second press while nothing lies under the mouse reaches the capture
  // in its own coordinates.
  log.Clear();
  Press(420, 20, 1);
  Press(700, 500, 3);
  EXPECT_EQ(Only("down"), (Strings{"q:down 10,10 b0 c1", "q:down 290,490 b2 c1"}));
  Release(700, 500, 3);
  Release(700, 500, 1);
}

TEST_F(RoutingTest, DragGoesToTheCaptureInItsOwnCoordinates) {
  Press(420, 20, 1);
  log.Clear();
  Move(430, 40);   // still over q
  Move(500, 150);  // over p now: q is left but keeps the drag
  Move(425, 25);   // back over q: entered again
  Release(425, 25, 1);
  // The release message moves the mouse first (one more drag); the hover
  // stays on q without a move since the position did not change.
  EXPECT_EQ(log.entries, (Strings{"q:drag 20,30", "q:drag 90,140", "q:leave", "q:drag 15,15", "q:enter",
                                  "q:drag 15,15", "q:upat 15,15", "q:up 15,15 b0 c1"}));
  EXPECT_EQ(mgr->overWidget, q);
}

TEST_F(RoutingTest, ModalLayerBlocksTheMouseAndFocusBehindIt) {
  a->wantsFocus = true;
  Press(10, 10, 1);
  Release(10, 10, 1);
  ASSERT_EQ(mgr->focusWidget, a);
  LogWidget* dialog = Make("dialog", 200, 200, 100, 100);
  LogWidget* tip = Make("tip", 0, 0, 20, 20);  // in front of the dialog: over the layer
  Move(30, 30);
  ASSERT_EQ(mgr->overWidget, a);
  log.Clear();

  mgr->AddBaseModal(dialog);
  // The hovered widget behind is left at once; the focus behind is lost.
  EXPECT_EQ(log.entries, (Strings{"a:leave", "a:lostfocus"}));
  EXPECT_EQ(mgr->focusWidget, nullptr);
  // Behind the layer nothing is found; the dialog and what lies in front of it are.
  EXPECT_EQ(mgr->GetWidgetAt(30, 30, nullptr, nullptr), nullptr);
  EXPECT_EQ(mgr->GetWidgetAt(250, 250, nullptr, nullptr), dialog);
  EXPECT_EQ(mgr->GetWidgetAt(5, 5, nullptr, nullptr), tip);

  log.Clear();
  Press(30, 30, 1);
  Release(30, 30, 1);
  Press(250, 250, 1);
  Release(250, 250, 1);
  Press(5, 5, 1);
  Release(5, 5, 1);
  EXPECT_EQ(Only("down"), (Strings{"dialog:down 50,50 b0 c1", "tip:down 5,5 b0 c1"}));

  log.Clear();
  mgr->RemoveBaseModal(dialog);
  EXPECT_EQ(mgr->focusWidget, a);
  EXPECT_EQ(Only("gotfocus"), (Strings{"a:gotfocus"}));
  EXPECT_TRUE(mgr->modalStack.empty());
  EXPECT_EQ(mgr->baseModalWidget, nullptr);
  log.Clear();
  Press(30, 30, 1);
  EXPECT_EQ(Only("down"), (Strings{"a:down 30,30 b0 c1"}));
  Release(30, 30, 1);
}

TEST_F(RoutingTest, ModalLayerTakesTheCaptureFromBehind) {
  Press(10, 10, 1);
  LogWidget* dialog = Make("dialog", 200, 200, 100, 100);
  log.Clear();
  mgr->AddBaseModal(dialog);
  EXPECT_EQ(mgr->lastDownWidget, nullptr);
  EXPECT_EQ(log.entries, (Strings{"a:leave", "a:upat 10,10", "a:up 10,10 b0 c1"}));
}

TEST_F(RoutingTest, NestedModalLayersUnwind) {
  LogWidget* d1 = Make("d1", 200, 200, 100, 100);
  mgr->AddBaseModal(d1);
  LogWidget* d2 = Make("d2", 250, 250, 100, 100);
  mgr->AddBaseModal(d2);
  ASSERT_EQ(mgr->modalStack.size(), 2u);

  // Removing a layer that is not on top changes nothing.
  mgr->RemoveBaseModal(d1);
  EXPECT_EQ(mgr->modalStack.size(), 2u);
  mgr->RemoveBaseModal(d2);
  EXPECT_EQ(mgr->modalStack.size(), 1u);
  EXPECT_EQ(mgr->baseModalWidget, d1);
  mgr->AddBaseModal(d2);

  // The predecessor of the top layer leaves the tree: both records go.
  mgr->RemoveWidget(d1);
  safeDeletes.Queue(d1);
  EXPECT_EQ(mgr->modalStack.back().prevBaseModalWidget, nullptr);
  mgr->RemoveBaseModal(d2);
  EXPECT_TRUE(mgr->modalStack.empty());
  EXPECT_EQ(mgr->baseModalWidget, nullptr);
  EXPECT_EQ(mgr->belowModalChange, WidgetFlagsChange(0, 0));
  log.Clear();
  Press(10, 10, 1);
  EXPECT_EQ(Only("down"), (Strings{"a:down 10,10 b0 c1"}));
  Release(10, 10, 1);
}

TEST_F(RoutingTest, ClosingTheTopDialogAfterTheOneBeneathLeftGivesTheFocusBack) {
  a->wantsFocus = true;
  Press(10, 10, 1);
  Release(10, 10, 1);
  ASSERT_EQ(mgr->focusWidget, a);
  LogWidget* d1 = Make("d1", 200, 200, 100, 100);
  mgr->AddBaseModal(d1);
  LogWidget* d2 = Make("d2", 250, 250, 100, 100);
  d2->wantsFocus = true;
  mgr->AddBaseModal(d2);
  Press(300, 300, 1);
  Release(300, 300, 1);
  ASSERT_EQ(mgr->focusWidget, d2);
  mgr->RemoveWidget(d1);
  safeDeletes.Queue(d1);
  log.Clear();
  mgr->RemoveBaseModal(d2);
  // The closed dialog's widget loses the focus; the widget that had it
  // before the first dialog gets it back.
  EXPECT_EQ(Only("lostfocus"), (Strings{"d2:lostfocus"}));
  EXPECT_EQ(mgr->focusWidget, a);
  EXPECT_TRUE(mgr->modalStack.empty());
}

TEST_F(RoutingTest, DisabledAndInvisibleWidgets) {
  Move(10, 10);
  log.Clear();
  a->SetDisabled(true);
  EXPECT_EQ(log.entries, (Strings{"a:leave"}));
  log.Clear();
  Press(10, 10, 1);  // a disabled widget is not found, nor is anything behind it
  Release(10, 10, 1);
  EXPECT_TRUE(Only("down").empty());

  // Enabling under a still mouse: enter and move without a mouse event.
  log.Clear();
  a->SetDisabled(false);
  EXPECT_EQ(log.entries, (Strings{"a:enter", "a:move 10,10"}));

  // Hiding the hovered widget: the one beneath takes over.
  Move(60, 60);
  log.Clear();
  b->SetVisible(false);
  EXPECT_EQ(log.entries, (Strings{"b:leave", "a:enter", "a:move 60,60"}));
  log.Clear();
  Press(60, 60, 1);
  Release(60, 60, 1);
  EXPECT_EQ(Only("down"), (Strings{"a:down 60,60 b0 c1"}));

  // A disabled nested widget under a still mouse is entered again when enabled.
  Move(420, 20);
  log.Clear();
  q->SetDisabled(true);
  q->SetDisabled(false);
  EXPECT_EQ(log.entries, (Strings{"q:leave", "q:enter", "q:move 10,10"}));
}

TEST_F(RoutingTest, KeysReachTheFocusWidget) {
  mgr->SetFocus(a);
  mgr->defaultTabWidget = c;
  log.Clear();
  mgr->KeyDown(65);
  mgr->KeyChar(L'a');
  mgr->KeyUp(65);
  mgr->KeyDown(300);  // outside the key table: still delivered
  mgr->MouseWheel(-2);
  EXPECT_EQ(log.entries, (Strings{"a:keydown 65", "a:char 97", "a:keyup 65", "a:keydown 300", "a:wheel -2"}));
  EXPECT_FALSE(mgr->IsKeyDown(65));

  // Ctrl+Tab goes to the default tab widget; its key-up is dropped.
  log.Clear();
  mgr->KeyDown(17);
  mgr->KeyChar(L'\t');
  mgr->KeyUp(9);
  EXPECT_EQ(log.entries, (Strings{"a:keydown 17", "c:char 9"}));

  // Losing the application focus releases every key still down, then the focus.
  log.Clear();
  mgr->KeyDown(66);
  log.Clear();
  mgr->LostFocus();
  EXPECT_EQ(log.entries, (Strings{"a:keyup 17", "a:keyup 66", "a:lostfocus"}));
  EXPECT_FALSE(mgr->appHasFocus);
  for (int k = 0; k < WidgetManager::kNumKeys; ++k) EXPECT_FALSE(mgr->IsKeyDown(k)) << k;
  EXPECT_EQ(mgr->GetWidgetFlags(), mgr->widgetFlags);
  log.Clear();
  mgr->GotFocus();
  EXPECT_EQ(log.entries, (Strings{"a:gotfocus"}));

  // Without a focus widget keys and the wheel go nowhere.
  mgr->SetFocus(nullptr);
  log.Clear();
  mgr->KeyDown(65);
  mgr->MouseWheel(1);
  EXPECT_TRUE(log.entries.empty());
}

TEST_F(RoutingTest, SetFocusOnlyToAttachedWidgets) {
  LogWidget loose(&log, "loose", 0, 0, 1, 1);
  mgr->SetFocus(a);
  log.Clear();
  mgr->SetFocus(&loose);
  EXPECT_EQ(mgr->focusWidget, nullptr);
  EXPECT_EQ(log.entries, (Strings{"a:lostfocus"}));
  // The focus is given without GotFocus while the application lacks it.
  mgr->LostFocus();
  log.Clear();
  mgr->SetFocus(b);
  EXPECT_EQ(mgr->focusWidget, b);
  EXPECT_TRUE(log.entries.empty());
}

TEST_F(RoutingTest, WidgetLeavingTheTreeIsForgotten) {
  a->wantsFocus = true;
  Press(10, 10, 1);  // a is hovered, focused and holds the capture
  ASSERT_EQ(mgr->focusWidget, a);
  log.Clear();
  mgr->RemoveWidget(a);
  EXPECT_EQ(log.entries, (Strings{"a:leave", "a:upat 10,10", "a:up 10,10 b0 c1", "a:lostfocus"}));
  EXPECT_EQ(mgr->overWidget, nullptr);
  EXPECT_EQ(mgr->lastDownWidget, nullptr);
  EXPECT_EQ(mgr->focusWidget, nullptr);
  EXPECT_EQ(a->manager, nullptr);
  EXPECT_EQ(a->parent, nullptr);
  safeDeletes.Queue(a);
  safeDeletes.Process();
  log.Clear();
  Release(10, 10, 1);
  EXPECT_TRUE(Only("up").empty());

  // The same for a nested widget whose container is removed.
  Press(420, 20, 1);
  mgr->SetFocus(q);
  log.Clear();
  mgr->RemoveWidget(p);
  EXPECT_EQ(mgr->overWidget, nullptr);
  EXPECT_EQ(mgr->lastDownWidget, nullptr);
  EXPECT_EQ(mgr->focusWidget, nullptr);
  EXPECT_EQ(q->manager, nullptr);
  EXPECT_EQ(Only("up"), (Strings{"q:up 10,10 b0 c1"}));
  safeDeletes.Queue(p);
}

TEST_F(RoutingTest, WidgetDeletingItselfFromItsPressHandler) {
  a->onMouseDown = [&](LogWidget* self) {
    mgr->RemoveWidget(self);
    safeDeletes.Queue(self);
  };
  Press(10, 10, 1);
  EXPECT_EQ(safeDeletes.Pending(), 1u);
  EXPECT_EQ(mgr->lastDownWidget, nullptr);
  safeDeletes.Process();  // the loop deletes it after the event returned
  log.Clear();
  Release(10, 10, 1);
  Move(20, 20);
  EXPECT_TRUE(log.entries.empty());
}

TEST_F(RoutingTest, PopupCommandWidgetGoesAwayOnAPressOutside) {
  LogWidget* popup = Make("popup", 500, 500, 50, 50);
  mgr->popupCommandWidget = popup;
  Press(510, 510, 1);
  Release(510, 510, 1);
  EXPECT_TRUE(mgr->HasWidget(popup));
  Press(10, 10, 1);
  Release(10, 10, 1);
  EXPECT_FALSE(mgr->HasWidget(popup));
  EXPECT_EQ(mgr->popupCommandWidget, nullptr);
  delete popup;
}

TEST_F(RoutingTest, ReleaseCaptureSendsTheHeldButtonsUp) {
  Press(10, 10, 1);
  Press(10, 10, 3);
  log.Clear();
  mgr->ReleaseCapture();
  EXPECT_EQ(Only("up"), (Strings{"a:up 10,10 b0 c1", "a:up 10,10 b2 c1"}));
  EXPECT_EQ(mgr->lastDownWidget, nullptr);
  EXPECT_EQ(mgr->downButtons, 0);
  mgr->ReleaseCapture();  // nothing held: nothing happens
  EXPECT_EQ(Only("up").size(), 2u);
}

TEST_F(RoutingTest, WidgetAddedUnderAStillMouseIsEntered) {
  Move(700, 500);
  log.Clear();
  Make("late", 690, 490, 20, 20);
  EXPECT_EQ(log.entries, (Strings{"late:enter", "late:move 10,10"}));
}

TEST(WidgetManagerMapping, RemapMouse) {
  WidgetManager mgr(nullptr);
  mgr.SetMouseMapping(Rect(0, 0, 400, 300), Rect(16, 8, 800, 600));
  EXPECT_EQ(mgr.width, 800);
  EXPECT_EQ(mgr.height, 600);
  int x = 100, y = 50;
  mgr.RemapMouse(x, y);
  EXPECT_EQ(x, 216);
  EXPECT_EQ(y, 108);
  // And back to the window.
  mgr.UnmapMouse(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  // An empty source keeps positions usable (offset only).
  mgr.SetMouseMapping(Rect(0, 0, 0, 0), Rect(5, 5, 800, 600));
  x = 10, y = 20;
  mgr.RemapMouse(x, y);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 25);
}

// A description may place a widget and the widgets it lies in anywhere in
// the int range: its place on the screen is their positions summed without
// overflowing (UBSan fails the int sums it once was) and clamped to the
// range, and a screen point in its own coordinates is clamped the same way.
TEST_F(TreeTest, APlaceOnTheScreenAndAPointInAWidgetSumPositionsPastTheIntRange) {
  struct Case {
    int outer, middle, inner;  // x of the widget's grandparent, parent and itself
    int absolute;              // its x on the screen, clamped
    int screenX, localX;       // a screen x and the same point in the widget
  } cases[] = {
      {100, 20, 3, 123, 130, 7},
      {INT32_MAX, 10, -INT32_MAX, 10, 12, 2},
      {INT32_MAX, 10, -INT32_MAX, 10, INT32_MIN, INT32_MIN},
      {INT32_MAX, INT32_MAX, 0, INT32_MAX, 0, INT32_MIN},
      {INT32_MIN, INT32_MIN, 5, INT32_MIN, 100, INT32_MAX},
      {INT32_MAX - 5, 0, 0, INT32_MAX - 5, -100, INT32_MIN},
      {INT32_MAX - 5, 0, 0, INT32_MAX - 5, INT32_MAX, 5},
      {INT32_MIN, 0, 0, INT32_MIN, INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases) {
    LogWidget* outer = Make("outer", c.outer, 0, 10, 10);
    LogWidget* middle = Make("middle", c.middle, 0, 10, 10, 0, outer);
    LogWidget* inner = Make("inner", c.inner, 7, 10, 10, 0, middle);
    EXPECT_EQ(inner->GetAbsolutePos().x, c.absolute) << c.outer << " + " << c.middle << " + " << c.inner;
    EXPECT_EQ(inner->GetAbsolutePos().y, 7);
    EXPECT_EQ(inner->ScreenToLocal(c.screenX, 9).x, c.localX) << c.outer << " + " << c.middle << " + " << c.inner;
    EXPECT_EQ(inner->ScreenToLocal(c.screenX, 9).y, 2);
    mgr->RemoveAllWidgets(true, true);
  }
  // The hit test walks down through the same sums: the point passes the int
  // range in the second widget's coordinates and is back in the fourth's.
  LogWidget* outer = Make("outer", 100, 0, 10, 10);
  LogWidget* middle = Make("middle", INT32_MAX, 0, 10, 10, 0, outer);
  LogWidget* inner = Make("inner", INT32_MIN, 0, 10, 10, 0, middle);
  Make("w", -50, 0, 20, 20, 0, inner);
  mgr->MouseDown(55, 5, 1);
  EXPECT_NE(std::find(log.entries.begin(), log.entries.end(), "w:down 6,5 b0 c1"), log.entries.end());
}

// The widget that holds the mouse hears drags and the release in its own
// coordinates, however far from it they go: clamped to the int range, never
// wrapped round to the other side of it.
TEST_F(TreeTest, TheCaptureHearsFarDragsInItsOwnCoordinatesWithoutWrapping) {
  struct Case {
    int parentX, x;     // the widget's parent and the widget
    int pressX;         // a screen x on it
    int dragX;          // a screen x far from it
    std::string press, drag;
  } cases[] = {
      {0, INT32_MAX - 20, INT32_MAX - 10, -100, "w:down 10,5 b0 c1", "w:drag " + std::to_string(INT32_MIN) + ",5"},
      {INT32_MIN, 50, INT32_MIN + 60, INT32_MAX, "w:down 10,5 b0 c1", "w:drag " + std::to_string(INT32_MAX) + ",5"},
      {INT32_MAX, -INT32_MAX, 12, -5, "w:down 12,5 b0 c1", "w:drag -5,5"},
  };
  for (const Case& c : cases) {
    LogWidget* parent = Make("p", c.parentX, 0, INT32_MAX, 100);
    parent->mouseVisible = false;
    Make("w", c.x, 0, 50, 50, 0, parent);
    mgr->MouseDown(c.pressX, 5, 1);
    mgr->MouseDrag(c.dragX, 5);
    mgr->MouseUp(c.dragX, 5, 1);
    Strings mine;
    for (const std::string& e : log.entries)
      if (e.rfind("w:down", 0) == 0 || e.rfind("w:drag", 0) == 0 || e.rfind("w:up ", 0) == 0) mine.push_back(e);
    std::string up = c.drag;
    up.replace(0, 6, "w:up");
    EXPECT_EQ(mine, (Strings{c.press, c.drag, up + " b0 c1"})) << c.parentX << " + " << c.x;
    mgr->RemoveAllWidgets(true, true);
    log.Clear();
  }
}

}  // namespace
}  // namespace widgettest
