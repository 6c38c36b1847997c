// Drawing of the dirty widgets into the screen image: translation, clipping,
// removal while drawing, modal layers and deferred overlays.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "TreeFixture.h"

namespace widgettest {
namespace {

const Color kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kGray(128, 128, 128);

class DrawTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    mgr->SetImage(&screen);
  }
  LogWidget* MakeFilled(const std::string& name, int x, int y, int w, int h, const Color& c,
                        WidgetContainer* parent = nullptr) {
    LogWidget* widget = Make(name, x, y, w, h, 0, parent);
    widget->fill = c;
    return widget;
  }
  std::vector<Rect> FillRects() const {
    std::vector<Rect> out;
    for (const auto& f : screen.fills) out.push_back(f.rect);
    return out;
  }
  std::vector<Color> FillColors() const {
    std::vector<Color> out;
    for (const auto& f : screen.fills) out.push_back(f.color);
    return out;
  }
  RecordingImage screen{800, 600};
};

TEST_F(DrawTest, OnlyDirtyTopLevelWidgetsAreDrawn) {
  MakeFilled("a", 10, 10, 20, 20, kRed);
  LogWidget* b = MakeFilled("b", 100, 100, 20, 20, kGreen);
  EXPECT_TRUE(mgr->DrawScreen());
  EXPECT_EQ(FillRects(), (std::vector<Rect>{Rect(10, 10, 20, 20), Rect(100, 100, 20, 20)}));
  EXPECT_TRUE(DirtyNames().empty());

  screen.fills.clear();
  EXPECT_FALSE(mgr->DrawScreen());
  EXPECT_TRUE(screen.fills.empty());

  b->Invalidate();
  EXPECT_TRUE(mgr->DrawScreen());
  EXPECT_EQ(FillColors(), (std::vector<Color>{kGreen}));

  // A hidden widget is not drawn even when marked.
  screen.fills.clear();
  b->visible = false;
  b->dirty = true;
  EXPECT_FALSE(mgr->DrawScreen());
  EXPECT_TRUE(screen.fills.empty());
}

TEST_F(DrawTest, ChildrenAreTranslatedAndClipped) {
  LogWidget* panel = MakeFilled("panel", 100, 100, 50, 50, kGray);
  MakeFilled("child", 40, 40, 30, 30, kRed, panel);
  mgr->DrawScreen();
  EXPECT_EQ(FillRects(), (std::vector<Rect>{Rect(100, 100, 50, 50), Rect(140, 140, 10, 10)}));

  // Clip bit removed on the panel: its subtree draws unclipped although clips is set.
  screen.fills.clear();
  panel->flagsRemove = WIDGETFLAGS_CLIP;
  mgr->InvalidateAll();
  mgr->DrawScreen();
  EXPECT_EQ(FillRects(), (std::vector<Rect>{Rect(100, 100, 50, 50), Rect(140, 140, 30, 30)}));

  // Clip bit present but the panel does not clip itself.
  screen.fills.clear();
  panel->flagsRemove = 0;
  panel->clips = false;
  mgr->InvalidateAll();
  mgr->DrawScreen();
  EXPECT_EQ(FillRects(), (std::vector<Rect>{Rect(100, 100, 50, 50), Rect(140, 140, 30, 30)}));

  // Draw bit removed: the panel's own Draw is skipped, its child still draws.
  screen.fills.clear();
  panel->clips = true;
  panel->flagsRemove = WIDGETFLAGS_DRAW;
  panel->flagsAdd = 0;
  LogWidget* child = static_cast<LogWidget*>(panel->children.front());
  child->flagsAdd = WIDGETFLAGS_DRAW;
  mgr->InvalidateAll();
  mgr->DrawScreen();
  EXPECT_EQ(FillRects(), (std::vector<Rect>{Rect(140, 140, 10, 10)}));
}

TEST_F(DrawTest, ThePictureOffsetOfTheMouseMappingShiftsTheDrawing) {
  mgr->SetMouseMapping(Rect(0, 0, 800, 600), Rect(10, 20, 800, 600));
  MakeFilled("a", 50, 50, 20, 20, kRed);
  mgr->DrawScreen();
  EXPECT_EQ(FillRects(), (std::vector<Rect>{Rect(40, 30, 20, 20)}));
}

TEST_F(DrawTest, RemovingWidgetsWhileTheScreenIsDrawn) {
  LogWidget* a = MakeFilled("a", 0, 0, 10, 10, kRed);
  LogWidget* b = MakeFilled("b", 20, 0, 10, 10, kGreen);
  MakeFilled("c", 40, 0, 10, 10, kBlue);
  a->onDraw = [&](LogWidget*) {
    mgr->RemoveWidget(b);
    safeDeletes.Queue(b);
  };
  mgr->DrawScreen();
  safeDeletes.Process();
  EXPECT_EQ(FillColors(), (std::vector<Color>{kRed, kBlue}));
}

TEST_F(DrawTest, RemovingChildrenWhileAContainerDrawsThem) {
  LogWidget* panel = MakeFilled("panel", 0, 0, 200, 200, kGray);
  LogWidget* c1 = MakeFilled("c1", 0, 0, 10, 10, kRed, panel);
  LogWidget* c2 = MakeFilled("c2", 20, 0, 10, 10, kGreen, panel);
  MakeFilled("c3", 40, 0, 10, 10, kBlue, panel);
  // c1 takes itself and its next sibling out while it draws.
  c1->onDraw = [&](LogWidget* self) {
    panel->RemoveWidget(c2);
    safeDeletes.Queue(c2);
    panel->RemoveWidget(self);
    safeDeletes.Queue(self);
  };
  mgr->DrawScreen();
  safeDeletes.Process();
  EXPECT_EQ(FillColors(), (std::vector<Color>{kGray, kRed, kBlue}));
  EXPECT_EQ(Names(*panel), (Strings{"c3"}));
}

TEST_F(DrawTest, DeferredOverlaysFollowTheTreeByPriority) {
  LogWidget* a = MakeFilled("a", 10, 10, 10, 10, kRed);
  MakeFilled("b", 30, 10, 10, 10, kGreen);
  LogWidget* c = MakeFilled("c", 50, 10, 10, 10, kBlue);
  a->onDraw = [](LogWidget* self) { self->DeferOverlay(2); };

  mgr->DrawScreen();
  EXPECT_EQ(FillRects(), (std::vector<Rect>{Rect(10, 10, 10, 10), Rect(30, 10, 10, 10), Rect(50, 10, 10, 10),
                                            Rect(10, 10, 1, 1)}));
  EXPECT_TRUE(mgr->deferredOverlays.empty());
  EXPECT_EQ(mgr->minOverlayPriority, WidgetManager::kNoOverlay);

  // A container of a higher overlay priority is drawn after the overlay.
  screen.fills.clear();
  c->overlayPriority = 5;
  mgr->InvalidateAll();
  mgr->DrawScreen();
  EXPECT_EQ(FillRects(), (std::vector<Rect>{Rect(10, 10, 10, 10), Rect(30, 10, 10, 10), Rect(10, 10, 1, 1),
                                            Rect(50, 10, 10, 10)}));
}

TEST_F(DrawTest, OverlayOfAWidgetRemovedBeforeTheFlushIsDropped) {
  LogWidget* a = MakeFilled("a", 10, 10, 10, 10, kRed);
  LogWidget* b = MakeFilled("b", 30, 10, 10, 10, kGreen);
  a->onDraw = [](LogWidget* self) { self->DeferOverlay(2); };
  b->onDraw = [&](LogWidget*) {
    mgr->RemoveWidget(a);
    safeDeletes.Queue(a);
  };
  mgr->DrawScreen();
  safeDeletes.Process();
  EXPECT_EQ(FillColors(), (std::vector<Color>{kRed, kGreen}));
}

TEST_F(DrawTest, OverlayOfAWidgetDisabledWhileDrawingIsStillDrawn) {
  LogWidget* a = MakeFilled("a", 10, 10, 10, 10, kRed);
  LogWidget* b = MakeFilled("b", 30, 10, 10, 10, kGreen);
  a->onDraw = [](LogWidget* self) { self->DeferOverlay(2); };
  b->onDraw = [&](LogWidget*) { a->SetDisabled(true); };
  mgr->DrawScreen();
  EXPECT_EQ(FillRects(), (std::vector<Rect>{Rect(10, 10, 10, 10), Rect(30, 10, 10, 10), Rect(10, 10, 1, 1)}));
}

TEST_F(DrawTest, WidgetsBehindTheModalLayerGetTheFlagsBelowIt) {
  LogWidget* behind = MakeFilled("behind", 0, 0, 10, 10, kGray);
  LogWidget* dialog = MakeFilled("dialog", 100, 100, 50, 50, kRed);
  LogWidget* front = MakeFilled("front", 300, 300, 10, 10, kBlue);
  for (LogWidget* w : {behind, dialog, front}) w->logUpdates = true;
  mgr->AddBaseModal(dialog, WidgetFlagsChange(0, WIDGETFLAGS_DRAW | WIDGETFLAGS_UPDATE));
  mgr->UpdateFrame();
  EXPECT_EQ(log.entries, (Strings{"dialog:update", "front:update"}));
  mgr->InvalidateAll();
  mgr->DrawScreen();
  EXPECT_EQ(FillColors(), (std::vector<Color>{kRed, kBlue}));

  log.Clear();
  screen.fills.clear();
  mgr->RemoveBaseModal(dialog);
  mgr->UpdateFrame();
  EXPECT_EQ(log.entries, (Strings{"behind:update", "dialog:update", "front:update"}));
  mgr->InvalidateAll();
  mgr->DrawScreen();
  EXPECT_EQ(FillColors(), (std::vector<Color>{kGray, kRed, kBlue}));
}

TEST_F(DrawTest, LostApplicationFocusChangesTheFlags) {
  LogWidget* a = MakeFilled("a", 0, 0, 10, 10, kRed);
  a->logUpdates = true;
  mgr->lostFocusChange = WidgetFlagsChange(0, WIDGETFLAGS_UPDATE | WIDGETFLAGS_ALLOW_MOUSE);
  mgr->LostFocus();
  mgr->UpdateFrame();
  EXPECT_TRUE(log.entries.empty());
  EXPECT_EQ(mgr->GetWidgetAt(5, 5, nullptr, nullptr), nullptr);
  mgr->GotFocus();
  mgr->UpdateFrame();
  EXPECT_EQ(log.entries, (Strings{"a:update"}));
  EXPECT_EQ(mgr->GetWidgetAt(5, 5, nullptr, nullptr), a);
}

// A screen covered by a dialog repaints on every pass without updating: it is
// drawn again only when something in it, or over it, changed.
TEST_F(DrawTest, ACoveredScreenIsDrawnAgainOnlyWhenItOrItsDialogChanged) {
  struct Case {
    const char* what;
    std::function<void(LogWidget* screenWidget, LogWidget* item, LogWidget* dialog, LogWidget* button)> act;
    Strings drawn;
  };
  const Case cases[] = {
      {"nothing happens", [](LogWidget*, LogWidget*, LogWidget*, LogWidget*) {}, {}},
      {"a count on the screen changes", [](LogWidget*, LogWidget* item, LogWidget*, LogWidget*) { item->Invalidate(); },
       {"screen:draw", "item:draw", "dialog:draw", "button:draw"}},
      {"the dialog's button lights up",
       [](LogWidget*, LogWidget*, LogWidget*, LogWidget* button) { button->Invalidate(); },
       {"screen:draw", "item:draw", "dialog:draw", "button:draw"}},
      {"the dialog closes", [](LogWidget*, LogWidget*, LogWidget* dialog, LogWidget*) { dialog->SetVisible(false); },
       {"screen:draw", "item:draw"}},
      {"the screen is drawn anew", [](LogWidget* s, LogWidget*, LogWidget*, LogWidget*) { s->InvalidateAll(); },
       {"screen:draw", "item:draw", "dialog:draw", "button:draw"}},
      {"an animation on the screen runs updates of its own",
       [](LogWidget*, LogWidget* item, LogWidget*, LogWidget*) { item->flagsAdd = WIDGETFLAGS_UPDATE; },
       {"screen:draw", "item:draw", "dialog:draw", "button:draw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mgr->RemoveAllWidgets(true, true);
    LogWidget* covered = MakeFilled("screen", 0, 0, 800, 600, kGray);
    LogWidget* item = MakeFilled("item", 10, 10, 50, 20, kBlue, covered);
    LogWidget* dialog = MakeFilled("dialog", 150, 100, 500, 400, kRed);
    LogWidget* button = MakeFilled("button", 180, 336, 140, 44, kGreen, dialog);
    dialog->translucent = true;
    for (LogWidget* w : {covered, item, dialog, button}) w->logDraws = true;
    mgr->DrawScreen();
    covered->flagsAdd = WIDGETFLAGS_MARK_DIRTY;
    covered->flagsRemove = WIDGETFLAGS_UPDATE;
    for (int pass = 0; pass < 3; ++pass) {
      mgr->UpdateFrame();
      mgr->UpdateFrameF(0.5f);
      mgr->DrawScreen();
    }
    log.Clear();
    screen.fills.clear();
    c.act(covered, item, dialog, button);
    mgr->UpdateFrame();
    mgr->UpdateFrameF(0.5f);
    EXPECT_EQ(mgr->DrawScreen(), !c.drawn.empty());
    EXPECT_EQ(log.entries, c.drawn);
  }
}

// After draws left out, every top-level widget marked changed draws again
// whole, a covered screen that only repaints and a widget that did not change
// too: the screen image may hold an older frame.
TEST_F(DrawTest, ChangeAllDrawsEveryTopLevelWidgetWhole) {
  LogWidget* covered = MakeFilled("screen", 0, 0, 800, 600, kGray);
  LogWidget* item = MakeFilled("item", 10, 10, 50, 20, kBlue, covered);
  LogWidget* dialog = MakeFilled("dialog", 150, 100, 500, 400, kRed);
  LogWidget* button = MakeFilled("button", 180, 336, 140, 44, kGreen, dialog);
  LogWidget* hidden = MakeFilled("hidden", 700, 10, 20, 20, kGreen);
  hidden->SetVisible(false);
  dialog->translucent = true;
  for (LogWidget* w : {covered, item, dialog, button, hidden}) w->logDraws = true;
  mgr->DrawScreen();
  covered->flagsAdd = WIDGETFLAGS_MARK_DIRTY;
  covered->flagsRemove = WIDGETFLAGS_UPDATE;
  mgr->UpdateFrame();
  mgr->DrawScreen();
  log.Clear();
  EXPECT_FALSE(mgr->DrawScreen()) << "nothing changed";
  EXPECT_TRUE(log.entries.empty());

  mgr->ChangeAll();
  EXPECT_TRUE(mgr->DrawScreen());
  EXPECT_EQ(log.entries, (Strings{"screen:draw", "item:draw", "dialog:draw", "button:draw"}));
  EXPECT_EQ(mgr->drawnArea, Rect(0, 0, 800, 600));
  log.Clear();
  EXPECT_FALSE(mgr->DrawScreen()) << "drawn once";
  EXPECT_TRUE(log.entries.empty());

  // A hidden widget is not drawn, and keeps its marks, which tell whether a
  // change made to it while hidden marks what lies in front of it.
  const bool hiddenDirty = hidden->dirty, hiddenChanged = hidden->changed;
  mgr->ChangeAll();
  EXPECT_EQ(hidden->dirty, hiddenDirty);
  EXPECT_EQ(hidden->changed, hiddenChanged);
}

// A draw left out (ForgetChanges) says whether DrawScreen would have drawn
// and leaves every mark as DrawScreen leaves it, all the way down the tree:
// so the changes made after it reach the top-level widgets as they would
// after a draw, and the next draw, or draw left out, sees the same. Each
// step of the table changes the tree, then both are made from the same
// marks and compared.
TEST_F(DrawTest, ADrawLeftOutLeavesTheMarksADrawLeaves) {
  LogWidget* screenWidget = MakeFilled("screen", 0, 0, 800, 600, kGray);
  LogWidget* board = MakeFilled("board", 100, 50, 600, 500, kBlue, screenWidget);
  LogWidget* piece = MakeFilled("piece", 10, 10, 40, 40, kRed, board);
  LogWidget* hiddenChild = MakeFilled("hiddenChild", 300, 10, 40, 40, kRed, board);
  hiddenChild->SetVisible(false);
  LogWidget* dialog = MakeFilled("dialog", 150, 100, 500, 400, kRed);
  dialog->translucent = true;
  LogWidget* button = MakeFilled("button", 30, 36, 140, 44, kGreen, dialog);
  LogWidget* hiddenDialog = MakeFilled("hiddenDialog", 600, 10, 100, 100, kGreen);
  hiddenDialog->SetVisible(false);
  const std::vector<LogWidget*> all = {screenWidget, board, piece, hiddenChild, dialog, button, hiddenDialog};
  mgr->DrawScreen();

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"nothing changed", [] {}},
      {"a piece deep in the screen changed", [&] { piece->Invalidate(); }},
      {"the same piece again", [&] { piece->Invalidate(); }},
      {"a hidden child changed", [&] { hiddenChild->Invalidate(); }},
      {"the hidden child again", [&] { hiddenChild->Invalidate(); }},
      {"the screen asked to repaint only", [&] { screenWidget->InvalidateForRepaint(); }},
      {"a button of the translucent dialog", [&] { button->Invalidate(); }},
      {"a hidden dialog changed", [&] { hiddenDialog->Invalidate(); }},
      {"the hidden dialog shown", [&] { hiddenDialog->SetVisible(true); }},
      {"the dialog hidden", [&] { dialog->SetVisible(false); }},
      {"its button changed while it is hidden", [&] { button->Invalidate(); }},
      {"the piece", [&] { piece->Invalidate(); }},
  };
  struct Marks {
    std::vector<bool> dirty, changed;
    bool operator==(const Marks&) const = default;
  };
  auto marks = [&] {
    Marks m;
    for (LogWidget* w : all) {
      m.dirty.push_back(w->dirty);
      m.changed.push_back(w->changed);
    }
    return m;
  };
  auto setMarks = [&](const Marks& m) {
    for (size_t i = 0; i < all.size(); ++i) {
      all[i]->dirty = m.dirty[i];
      all[i]->changed = m.changed[i];
    }
  };
  int draws = 0, none = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const Marks before = marks();
    const bool wouldDraw = mgr->HasChangesToDraw();
    const bool leftOut = mgr->ForgetChanges();
    const Marks afterLeftOut = marks();
    setMarks(before);
    log.Clear();
    screen.fills.clear();
    const bool drew = mgr->DrawScreen();
    ++(drew ? draws : none);
    EXPECT_EQ(leftOut, drew);
    EXPECT_EQ(wouldDraw, drew);
    EXPECT_TRUE(marks() == afterLeftOut);
    // The next step starts from the marks the draw left out leaves.
    setMarks(afterLeftOut);
  }
  EXPECT_GE(draws, 5);
  EXPECT_GE(none, 3);
}

// The area a draw reports (what a window is then shown) holds everything it
// drew, and no more than the widgets drawn where they clip.
TEST_F(DrawTest, TheDrawnAreaHoldsEveryPixelTheDrawWrote) {
  auto everyFillInside = [&] {
    for (const auto& f : screen.fills) {
      const Rect r = f.rect.Intersection(Rect(0, 0, 800, 600));
      if (r.IsEmpty()) continue;
      EXPECT_EQ(mgr->drawnArea.Union(r), mgr->drawnArea) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
  };
  MakeFilled("a", 10, 10, 20, 20, kRed);
  LogWidget* b = MakeFilled("b", 100, 100, 20, 20, kGreen);
  LogWidget* panel = MakeFilled("panel", 300, 300, 50, 50, kGray);
  MakeFilled("child", 40, 40, 30, 30, kRed, panel);
  mgr->DrawScreen();
  everyFillInside();
  EXPECT_EQ(mgr->drawnArea, Rect(10, 10, 340, 340));

  // Only b changed: only its rectangle.
  screen.fills.clear();
  b->Invalidate();
  mgr->DrawScreen();
  everyFillInside();
  EXPECT_EQ(mgr->drawnArea, Rect(100, 100, 20, 20));

  // Nothing to draw: nothing.
  screen.fills.clear();
  EXPECT_FALSE(mgr->DrawScreen());
  EXPECT_TRUE(mgr->drawnArea.IsEmpty());

  // A panel that does not clip may draw anywhere.
  screen.fills.clear();
  panel->clips = false;
  panel->Invalidate();
  mgr->DrawScreen();
  everyFillInside();
  EXPECT_EQ(mgr->drawnArea, Rect(0, 0, 800, 600));

  // An overlay may draw anywhere too.
  screen.fills.clear();
  panel->clips = true;
  b->onDraw = [](LogWidget* self) { self->DeferOverlay(2); };
  b->Invalidate();
  mgr->DrawScreen();
  everyFillInside();
  EXPECT_EQ(mgr->drawnArea, Rect(0, 0, 800, 600));

  // Drawn with the picture's offset: the area moves with the drawing.
  screen.fills.clear();
  b->onDraw = nullptr;
  mgr->SetMouseMapping(Rect(0, 0, 800, 600), Rect(10, 20, 800, 600));
  b->Invalidate();
  mgr->DrawScreen();
  everyFillInside();
  EXPECT_EQ(mgr->drawnArea, Rect(90, 80, 20, 20));

  // A widget placed at the far end of the int range draws nothing on the screen.
  screen.fills.clear();
  mgr->SetMouseMapping(Rect(0, 0, 800, 600), Rect(-10, -20, 800, 600));
  LogWidget* far = MakeFilled("far", INT32_MAX - 5, INT32_MAX - 5, 100, 100, kBlue);
  far->Invalidate();
  mgr->DrawScreen();
  EXPECT_TRUE(mgr->drawnArea.IsEmpty());
}

TEST_F(DrawTest, NoScreenImageDrawsNothing) {
  mgr->SetImage(nullptr);
  MakeFilled("a", 0, 0, 10, 10, kRed);
  EXPECT_TRUE(mgr->DrawScreen());  // the tree ran; the picture went nowhere
  EXPECT_TRUE(screen.fills.empty());
  EXPECT_EQ(mgr->currentGraphics, nullptr);
}

}  // namespace
}  // namespace widgettest
