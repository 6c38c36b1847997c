// The list view and its items: flow layout, selection and marking, the
// events of items and list, scrolling by a scroll bar, item visibility,
// removal while events are delivered, and a hundred thousand items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/TestImages.h"
#include "KindsFixture.h"
#include "ui/ListViewWidget.h"
#include "ui/ScrollbarExWidget.h"

namespace Kite {
namespace {

using kinds_test::BoxFont;
using kinds_test::Canvas;
using kinds_test::CellColor;
using kinds_test::MakeStrip;
using kinds_test::Near;
using kinds_test::ManagerFixture;

// Records every list event as an (item, event) pair in arrival order. For presses and releases it
// keeps the argument as a count. For moves it reads the argument as a pointer to two int32
// coordinates. When removeOn matches the event, it removes the item inside the callback, so tests
// can remove an item while its events are still being delivered.
struct ListLog : ListViewListener {
  void OnListViewEvent(ListViewWidget* list, ListViewItemWidget* item, int32_t event, intptr_t arg) override {
    events.push_back({item, event});
    if (event == LIST_EVENT_SELECTION) {
      // For a selection event the argument carries the item pointer itself.
      EXPECT_EQ(arg, reinterpret_cast<intptr_t>(item));
    }
    if (event == LIST_EVENT_PRESSED || event == LIST_EVENT_RELEASED) lastCount = static_cast<int>(arg);
    if (event == LIST_EVENT_MOVED) {
      const auto* point = reinterpret_cast<const int32_t*>(arg);
      lastPoint[0] = point[0], lastPoint[1] = point[1];
    }
    // Only events that carry an item can trigger removal; list events with a null item are
    // skipped.
    if (removeOn == event && item != nullptr) list->RemoveItem(item, true);
  }
  std::vector<std::pair<ListViewItemWidget*, int32_t>> events;
  int lastCount = 0;
  int32_t lastPoint[2] = {0, 0};
  // -1 matches no event, so by default nothing is removed.
  int32_t removeOn = -1;
};

TEST(ListViewTest, ItemsFlowInRowsThatWrapBeforeTheRightEdge) {
  ListViewWidget list;
  EXPECT_EQ(list.kind, WIDGETKIND_LISTVIEW);
  list.Resize(0, 0, 300, 200);
  std::vector<ListViewItemWidget*> items;
  for (int i = 0; i < 5; ++i) items.push_back(list.AddItem(L"item", true));
  EXPECT_EQ(items[0]->kind, WIDGETKIND_LISTVIEWITEM);
  // With the default 64-pixel items and 5-pixel spacing, columns start 69 apart: 5, 74, 143, 212.
  // A fifth item at 281 would end at 345, past the 300-wide list, so it wraps to x 5 on the next
  // row at y 74 (5 + 64 + 5).
  const int xs[] = {5, 74, 143, 212, 5};
  const int ys[] = {5, 5, 5, 5, 74};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(items[i]->x, xs[i]) << i;
    EXPECT_EQ(items[i]->y, ys[i]) << i;
  }
  // Content height is the last row's top plus the item height plus the bottom spacing: 74 + 64 + 5
  // = 143.
  EXPECT_EQ(list.contentHeight, 74 + 64 + 5);
  // Items as wide as the list make one column; the first of a row is placed even when too wide.
  ListViewWidget column;
  column.Resize(0, 0, 300, 200);
  // 290 wide plus 5 spacing on each side fills the 300-pixel list, so every item starts its own
  // row, 20 + 5 = 25 pixels below the last.
  column.SetAttribute("ItemSize", "290,20");
  for (int i = 0; i < 3; ++i) column.AddItem(L"row", false);
  // A space separates the two numbers as well as a comma does; only the item added after this gets
  // the 900 width.
  column.SetAttribute("ItemSize", "900 20");
  column.AddItem(L"wide", false);
  column.Update();
  int row = 0;
  // Every child, the 900-wide one included, sits at x 5, with rows 25 apart from y 5.
  for (Widget* child : column.children) {
    EXPECT_EQ(child->x, 5);
    EXPECT_EQ(child->y, 5 + 25 * row++);
  }
}

TEST(ListViewTest, AttributesGiveNewItemsTheirLook) {
  MemoryImage strip, icon;
  MakeStrip(strip, 3, 1, 8, 8);
  MakeStrip(icon, 2, 2, 6, 6);
  BoxFont font;
  ListViewWidget list;
  list.Resize(0, 0, 200, 200);
  list.itemImage = &strip;
  list.itemFont = &font;
  list.itemIcon = &icon;
  EXPECT_TRUE(list.SetAttribute("ItemTextColor", "10,20,30"));
  EXPECT_TRUE(list.SetAttribute("ItemSpacing", "2,3"));
  // A pair attribute given a single number is refused.
  EXPECT_FALSE(list.SetAttribute("ItemSpacing", "7"));
  EXPECT_TRUE(list.SetAttribute("ItemSize", "40,x"));  // a bad number keeps the old value
  EXPECT_EQ(list.itemWidth, 40);
  EXPECT_EQ(list.itemHeight, 64);
  EXPECT_TRUE(list.SetAttribute("ItemTextOffset", "4,5"));
  EXPECT_TRUE(list.SetAttribute("ItemTextAlignH", "1"));
  EXPECT_TRUE(list.SetAttribute("ItemIconAlignH", "1"));
  EXPECT_TRUE(list.SetAttribute("ItemIconOffset", "-1,2"));
  EXPECT_TRUE(list.SetAttribute("Selectable", "0"));
  EXPECT_FALSE(list.selectable);
  ListViewItemWidget* item = list.AddItem(L"abc", true);
  // With no earlier items, the first one is placed at the 2,3 spacing.
  EXPECT_EQ(item->x, 2);
  EXPECT_EQ(item->y, 3);
  EXPECT_EQ(item->width, 40);
  EXPECT_EQ(item->font, &font);
  EXPECT_EQ(item->text, L"abc");
  EXPECT_EQ(item->textOffset.x, 4);
  EXPECT_EQ(item->textAlignH, 1);
  // New items stretch their state picture by default.
  EXPECT_TRUE(item->HasOption(ImageStretch));
  EXPECT_EQ(item->GetColor(1), Color(10, 20, 30, 255));
  // States take successive cells of the 3-cell strip of 8-pixel cells, so state 2 starts at x 16.
  EXPECT_EQ(item->states[2].rect.x, 16);
  EXPECT_EQ(item->states[4].rect.x, 0);  // fewer cells than states: cell 0
  EXPECT_EQ(item->icon, &icon);
  EXPECT_EQ(item->iconOffset.x, -1);
  EXPECT_EQ(item->listener, &list);
  EXPECT_EQ(item->appliedState, ITEM_STATE_NORMAL);
  // Drawn: the state picture stretched over the item, the icon at the right edge over it.
  Canvas canvas(200, 200);
  Graphics g(&canvas.image);
  g.Translate(item->x, item->y);
  item->Draw(&g);
  // The point 20 across and 60 down lies well inside the 40-by-64 item, so it shows the stretched
  // cell 0.
  EXPECT_PRED2(Near, canvas.At(2 + 20, 3 + 60), CellColor(0));
  // x is the item's left 2, plus its width 40, minus the icon width 6, moved 1 left by the icon
  // offset, then 2 pixels into the icon.
  EXPECT_PRED2(Near, canvas.At(2 + 40 - 6 - 1 + 2, 3 + 29), CellColor(0));  // the icon's cell 0 is centred vertically
  item->SetIconCell(3);
  // Cell 3 of the 2-by-2 strip of 6-pixel cells is the lower right one, at 6,6.
  EXPECT_EQ(item->iconRect, Rect(6, 6, 6, 6));
  item->SetIconCell(-7);  // no such cell
  // The canvas is cleared and the item drawn again after the refused cell, with no result checked.
  canvas.Clear();
  item->Draw(&g);
}

TEST(ListViewTest, ItemStatesFollowDisabledMarkedSelectedAndPointer) {
  ListViewWidget list;
  list.Resize(0, 0, 200, 200);
  ListViewItemWidget* item = list.AddItem(L"a", true);
  // Each row adds one condition, and the highest that holds decides: disabled 4, marked 3,
  // selected 2, pointer over 1, otherwise 0.
  struct Case {
    bool disabled, marked, selected, over;
    int32_t state;
  } cases[] = {
      {false, false, false, false, 0}, {false, false, false, true, 1}, {false, false, true, true, 2},
      {false, true, true, true, 3},    {true, true, true, true, 4},
  };
  for (const Case& c : cases) {
    item->isOver = c.over;
    item->SetSelected(c.selected);
    item->marked = c.marked;
    item->SetDisabled(c.disabled);
    EXPECT_EQ(item->GetState(), c.state);
    // The applied state follows each setter at once; no draw or update is needed.
    EXPECT_EQ(item->appliedState, c.state);
  }
  MemoryImage single;
  MakeStrip(single, 1, 1, 4, 4);
  // Index 5 is past the last state, 4, and a null image is refused for any state.
  EXPECT_FALSE(item->SetStateImage(5, &single));
  EXPECT_FALSE(item->SetStateImage(0, nullptr));
  EXPECT_TRUE(item->SetStateImage(4, &single));
  EXPECT_FALSE(item->SetAttribute("Image", "NoSuchImage"));
  EXPECT_FALSE(item->SetAttribute("IconImage", "NoSuchImage"));
  // A text colour set under index 7 is read back as colour 6.
  item->SetStateTextColor(7, Color(1, 2, 3, 255));
  EXPECT_EQ(item->GetColor(6), Color(1, 2, 3, 255));
}

class ListViewManagerTest : public ManagerFixture {
 protected:
  // The list sits at screen 100,100, sized 300 by 200. Its 290-by-40 items fill one row each, 45
  // apart from y 5, and it is added to the manager so pointer input reaches it.
  void SetUp() override {
    ManagerFixture::SetUp();
    list = new ListViewWidget();
    list->Resize(100, 100, 300, 200);
    list->SetAttribute("ItemSize", "290,40");
    list->listener = &log;
    manager->AddWidget(list);
    // Added with false, the layout is left pending, so the Update below places all ten items at
    // once.
    for (int i = 0; i < 10; ++i) items.push_back(list->AddItem(L"item" + std::to_wstring(i), false));
    list->Update();
  }
  void TearDown() override {
    // The fixture owns the list and takes it out of the manager before deleting it.
    manager->RemoveWidget(list);
    delete list;
    ManagerFixture::TearDown();
  }
  // The screen point of the middle of an item.
  Point Middle(ListViewItemWidget* item) { return Point{100 + item->x + 20, 100 + item->y + 20}; }
  void ClickItem(ListViewItemWidget* item) {
    const Point p = Middle(item);
    Click(p.x, p.y);
  }
  ListViewWidget* list = nullptr;
  std::vector<ListViewItemWidget*> items;
  ListLog log;
};

TEST_F(ListViewManagerTest, PressingSelectsWithEventsForTheOldAndTheNewSelection) {
  ClickItem(items[1]);
  EXPECT_EQ(list->selected, items[1]);
  EXPECT_TRUE(items[1]->IsSelected());
  log.events.clear();
  ClickItem(items[2]);
  using Ev = std::pair<ListViewItemWidget*, int32_t>;
  // Entered/left and moved events come and go with the pointer; pick the others.
  std::vector<Ev> picked;
  for (const Ev& e : log.events)
    if (e.second == LIST_EVENT_PRESSED || e.second == LIST_EVENT_SELECTION || e.second == LIST_EVENT_RELEASED)
      picked.push_back(e);
  // In order: the press on the new item, selection events for the old and then the new item, then
  // the release.
  EXPECT_EQ(picked, (std::vector<Ev>{{items[2], 3}, {items[1], 0}, {items[2], 0}, {items[2], 4}}));
  // The argument of the last press or release is 1 for a single click.
  EXPECT_EQ(log.lastCount, 1);
  EXPECT_FALSE(items[1]->IsSelected());
  log.events.clear();
  ClickItem(items[2]);  // again: only press and release
  for (const Ev& e : log.events) EXPECT_NE(e.second, LIST_EVENT_SELECTION);
  // Pointer events reach the listener with the item's coordinates.
  const Point p = Middle(items[3]);
  manager->MouseMove(p.x, p.y);
  // The first move enters the item; the second yields a moved event in item coordinates, the
  // middle 20,20 shifted 1 across to 21,20.
  manager->MouseMove(p.x + 1, p.y);
  EXPECT_EQ(log.events.back().first, items[3]);
  EXPECT_EQ(log.events.back().second, LIST_EVENT_MOVED);
  EXPECT_EQ(log.lastPoint[0], 21);
  EXPECT_EQ(log.lastPoint[1], 20);
  // An unselected item under the pointer takes the over state.
  EXPECT_EQ(items[3]->appliedState, ITEM_STATE_OVER);
}

TEST_F(ListViewManagerTest, UnselectableListsOnlyReportPresses) {
  list->selectable = false;
  ClickItem(items[0]);
  // Presses still arrive, but no item becomes the list's selection.
  EXPECT_EQ(list->selected, nullptr);
  bool pressed = false;
  for (const auto& e : log.events) {
    EXPECT_NE(e.second, LIST_EVENT_SELECTION);
    pressed = pressed || e.second == LIST_EVENT_PRESSED;
  }
  EXPECT_TRUE(pressed);
}

TEST_F(ListViewManagerTest, MarkingTheSelectedItemDeselectsItButTheListKeepsIt) {
  EXPECT_TRUE(list->SelectItem(items[0]));
  log.events.clear();
  // Marking drops the item's own selected flag and sends one selection event, while list->selected
  // still points to it.
  items[0]->SetMarked(true);
  EXPECT_EQ(items[0]->appliedState, ITEM_STATE_MARKED);
  EXPECT_FALSE(items[0]->IsSelected());
  EXPECT_EQ(list->selected, items[0]);
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].second, LIST_EVENT_SELECTION);
  items[0]->SetMarked(true);  // unchanged: nothing
  EXPECT_EQ(log.events.size(), 1u);
  log.events.clear();
  ClickItem(items[0]);  // still the list's selection: no selection events
  for (const auto& e : log.events) EXPECT_NE(e.second, LIST_EVENT_SELECTION);
}

TEST_F(ListViewManagerTest, ScrollBarScrollsTheContentAndFollowsSelections) {
  auto* bar = new ScrollbarExWidget();
  bar->orientation = 1;
  // Both buttons and the thumb are 20 pixels square before the bar is sized and loaded.
  for (ButtonExWidget* b : {&bar->incButton, &bar->decButton, &bar->thumb}) b->width = b->height = 20;
  bar->Resize(410, 100, 20, 200);
  manager->AddWidget(bar);
  bar->NotifyLoaded();
  list->SetVScrollbar(bar);
  // Ten 40-pixel rows with 5 spacing: content 455 in a 200-pixel list.
  EXPECT_EQ(list->contentHeight, 455);
  // The maximum is the content less the view: 455 - 200 = 255.
  EXPECT_EQ(bar->maximum, 255);
  bar->SetValue(120);
  list->Update();
  // Items shift up by the scroll value: item 0 from 5 to -115, item 3 from 5 + 3 * 45 = 140 to 20.
  EXPECT_EQ(items[0]->y, 5 - 120);
  EXPECT_EQ(items[3]->y, 140 - 120);
  // Selecting an item below the view scrolls it into view at the bottom.
  EXPECT_TRUE(list->SelectItem(items[9]));
  // Item 9 lies at 5 + 9 * 45 = 410; scrolled by 255 it is at 155, ending 5 pixels above the
  // list's bottom.
  EXPECT_EQ(items[9]->y + 40, 200 - 5);
  EXPECT_EQ(bar->GetValue(), 255);
  // ScrollToItem returns false when the item needs no scrolling.
  EXPECT_FALSE(list->ScrollToItem(items[9]));  // in view
  // An item partly scrolled out reacts only where the list shows it.
  bar->SetValue(20);
  list->Update();
  // 5 - 20 = -15.
  ASSERT_EQ(items[0]->y, -15);
  // Item point y 5 is at list y -10, above the list; y 25 is at 10, inside it.
  EXPECT_FALSE(items[0]->IsPointVisible(10, 5));
  EXPECT_TRUE(items[0]->IsPointVisible(10, 25));
  log.events.clear();
  // Screen y 90 is above the list's top at 100.
  Click(150, 100 - 15 + 5);  // above the list, where item 0 would be
  EXPECT_TRUE(log.events.empty());
  // Removing everything hides nothing but empties the range; auto-hide hides it.
  list->autoHideScrollbars = true;
  list->Clear();
  items.clear();
  // Clearing empties the content, so the range drops to 0, and auto-hide then hides the bar.
  EXPECT_EQ(bar->maximum, 0);
  EXPECT_FALSE(bar->visible);
  manager->RemoveWidget(bar);
  delete bar;
}

TEST_F(ListViewManagerTest, RemovingItemsClearsTheSelectionAndClearKeepsOtherChildren) {
  // A plain widget among the items, used to check that Clear spares children that are not items.
  auto* other = new WidgetEx();
  list->AddWidget(other);
  // The click makes item 4 the list's selection.
  ClickItem(items[4]);
  EXPECT_TRUE(list->RemoveItem(items[4], false));
  EXPECT_EQ(list->selected, nullptr);
  EXPECT_FALSE(list->RemoveItem(items[4], true));  // no longer the list's
  ListViewWidget elsewhere;
  ListViewItemWidget* foreign = elsewhere.AddItem(L"x", true);
  EXPECT_FALSE(list->RemoveItem(foreign, true));
  EXPECT_FALSE(list->SelectItem(foreign));
  EXPECT_FALSE(list->RemoveItem(nullptr, true));
  EXPECT_EQ(list->FindItem(L"item7"), items[7]);
  EXPECT_EQ(list->FindItem(L"item4"), nullptr);
  list->Update();
  // Items 0 to 3 stay ahead of item 5, so it moves up to the fifth row: 5 + 4 * 45 = 185.
  EXPECT_EQ(items[5]->y, 5 + 4 * 45);
  list->Clear();
  // Clear removes only the items.
  EXPECT_EQ(list->children.size(), 1u);
  EXPECT_EQ(list->children.front(), other);
}

TEST_F(ListViewManagerTest, ClicksOnItemsTheListenerRemovesMeanwhile) {
  // For each event kind the listener removes the clicked item while that event is being delivered.
  for (int32_t event : {LIST_EVENT_PRESSED, LIST_EVENT_SELECTION, LIST_EVENT_RELEASED, LIST_EVENT_ENTERED}) {
    list->Clear();
    items.clear();
    for (int i = 0; i < 4; ++i) items.push_back(list->AddItem(L"item", true));
    list->SelectItem(items[0]);
    log.removeOn = event;
    // Moving away first makes the click's own move enter the item afresh, so the entered event is
    // sent too.
    manager->MouseMove(0, 0);
    ClickItem(items[1]);
    // Two updates and a draw then run after the removal.
    Update(2);
    manager->MouseMove(0, 0);
    manager->DrawScreen();
    // The clicked item may have been removed, so the count can be below 4.
    EXPECT_LE(list->children.size(), 4u);
  }
  // An item of a list removed during a drag over it.
  log.removeOn = -1;
  list->Clear();
  ListViewItemWidget* item = list->AddItem(L"drag", true);
  const Point p = Middle(item);
  manager->MouseMove(p.x, p.y);
  manager->MouseDown(p.x, p.y, 1);
  manager->MouseDrag(p.x + 3, p.y);
  // The item is removed mid-drag; the later drag and release then run with it gone.
  list->RemoveItem(item, true);
  manager->MouseDrag(p.x + 6, p.y);
  manager->MouseUp(p.x + 6, p.y, 1);
  Update();
}

TEST(ListViewTest, ItemsOutsideTheClippedAreaDrawNothingUnlessTheirIconReachesIn) {
  ListViewWidget list;
  list.Resize(0, 0, 100, 60);
  list.SetAttribute("ItemSize", "90,20");
  MemoryImage cells;
  MakeStrip(cells, 5, 1, 4, 4);
  list.itemImage = &cells;
  for (int i = 0; i < 8; ++i) list.AddItem(L"entry", false);
  list.Layout();  // rows at y = 5, 30, 55, 80, 105, ...
  MemoryImage icon;
  MakeStrip(icon, 1, 1, 10, 10);
  auto item = [&](int i) { return static_cast<ListViewItemWidget*>(*std::next(list.children.begin(), i)); };
  item(5)->SetIcon(&icon);
  item(5)->iconAlignV = -1;
  item(5)->iconOffset = Point{0, -100};  // at y = 130 - 100 = 30, inside
  item(6)->SetIcon(&icon);               // centred in its own row, outside
  item(7)->SetOption(ImageStretch, false);  // a picture at its natural size may reach anywhere
  item(7)->offset = Point{0, -160};         // at y = 180 - 160 = 20, inside
  auto drawCalls = [&](int i) {
    KiteTest::RecordingImage canvas(100, 200);
    Graphics g(&canvas);
    // The clip matches the list's 100-by-60 area, as the list itself would set it.
    g.SetClipRect(0, 0, 100, 60);
    g.Translate(item(i)->x, item(i)->y);
    item(i)->Draw(&g);
    // Counts the recorded draw calls; zero means the item skipped drawing altogether.
    return canvas.calls.size();
  };
  for (int i : {0, 1, 2}) EXPECT_GT(drawCalls(i), 0u) << i;  // row 2 shows its top 5 pixels
  // Rows 3 and 4 start at 80 and 105, below the 60-pixel clip; item 6's centred icon stays within
  // its own row.
  for (int i : {3, 4, 6}) EXPECT_EQ(drawCalls(i), 0u) << i;
  EXPECT_EQ(drawCalls(5), 2u);  // picture (clipped away) and icon
  EXPECT_GT(drawCalls(7), 0u);
  // Scrolled by 100, rows 4 and 5 are the ones in view.
  list.scrollY = -100;
  list.Layout();
  EXPECT_EQ(drawCalls(0), 0u);
  EXPECT_GT(drawCalls(4), 0u);
}

TEST(ListViewTest, AHundredThousandItemsLayOutOnceAndStayUsable) {
  ListViewWidget list;
  list.Resize(0, 0, 300, 400);
  list.SetAttribute("ItemSize", "290,20");
  ListLog log;
  list.listener = &log;
  // With false the layout stays pending across all hundred thousand additions.
  for (int i = 0; i < 100000; ++i) list.AddItem(L"entry", false);
  EXPECT_TRUE(list.HasOption(kListLayoutPending));
  list.Update();
  EXPECT_FALSE(list.HasOption(kListLayoutPending));
  // Each row takes 20 pixels plus 5 spacing, after the top spacing of 5.
  EXPECT_EQ(list.contentHeight, 5 + 100000 * 25);
  auto* last = static_cast<ListViewItemWidget*>(list.children.back());
  EXPECT_TRUE(list.SelectItem(last));
  // Selecting scrolls the last item to 5 pixels above the list's bottom.
  EXPECT_EQ(last->y + 20, 400 - 5);
  // Calls the list's item handler directly, with no manager; a press selects the first item.
  list.OnItemEvent(static_cast<ListViewItemWidget*>(list.children.front()), ITEM_EVENT_PRESSED, 1);
  EXPECT_EQ(list.selected, list.children.front());
  list.Clear();
  EXPECT_TRUE(list.children.empty());
  // Clear also resets the content height.
  EXPECT_EQ(list.contentHeight, 0);
}

}  // namespace
}  // namespace Kite
