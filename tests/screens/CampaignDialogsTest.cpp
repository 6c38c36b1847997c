// The objective and inventory screens and the script console on their test
// descriptions: what they list, the cost tip with its colours, the item tip,
// the console's history and lines that fail or never end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/KindsFixture.h"
#include "MapScreenFixture.h"
#include "campaign/GameScriptBindings.h"
#include "campaign/Town.h"
#include "resources/StringManager.h"
#include "screens/ConsoleMenu.h"
#include "screens/InventoryMenu.h"
#include "screens/ListExWidget.h"
#include "screens/ObjectiveMenu.h"
#include "ui/EditExWidget.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"

namespace Kite {
namespace {

using kinds_test::BoxFont;

// Returns the text of each child the list counts as an item, in child order; other children are
// skipped.
std::vector<std::wstring> Texts(const ListViewWidget* list) {
  std::vector<std::wstring> texts;
  for (const Widget* child : list->children)
    if (list->IsItem(child)) texts.push_back(static_cast<const ListViewItemWidget*>(child)->text);
  return texts;
}

// Same filter as Texts, but returns the row widgets so tests can read their name, mark, colour and
// height.
std::vector<ListViewItemWidget*> Items(const ListViewWidget* list) {
  std::vector<ListViewItemWidget*> items;
  for (Widget* child : list->children)
    if (list->IsItem(child)) items.push_back(static_cast<ListViewItemWidget*>(child));
  return items;
}

// ---------------------------------------------------------------- objectives

class ObjectiveMenuTest : public MapScreenFixture {
 protected:
  // Builds an objective with three items. "a" is already completed. "b" needs five of item 7 plus
  // building 1 at level 2. "c" needs two of item 7. With 12 of item 7 held, "c" is met but "b" is
  // not, because it lacks the building.
  void SetUp() override {
    MapScreenFixture::SetUp();
    StringManager* strings = StringManager::instance();
    ASSERT_NE(strings, nullptr);
    strings->SetString("IDS_GOAL", L"Rebuild the mill");
    strings->SetString("IDS_A", L"Clear the path");
    strings->SetString("IDS_B", L"Raise the woodshop and bring five coins to the mayor of the village");
    strings->SetString("IDS_C", L"Pay the ferryman");
    objective->textId = "IDS_GOAL";
    objective->items["a"].textId = "IDS_A";
    objective->items["a"].completed = true;
    objective->items["a"].price[7] = 1;
    objective->items["b"].textId = "IDS_B";
    objective->items["b"].price[7] = 5;
    objective->items["b"].buildings[1] = 2;
    objective->items["c"].textId = "IDS_C";
    objective->items["c"].price[7] = 2;
    TownBuilding* woodshop = Town::instance()->GetBuilding(1);
    ASSERT_NE(woodshop, nullptr);
    woodshop->GetOrCreateLevel(1).cost[1] = 100;  // only the required level's cost counts
    woodshop->GetOrCreateLevel(2).cost[1] = 3;
    // Opening pays the 2 for "c", leaving the 10 the cost tip later reports.
    player->AddItem(7, 12);
    // The backdrop gives the dialogs a screen to open above.
    ASSERT_NE(menus->Activate("Backdrop", false, false), nullptr);
  }
  // Returns null if the screen under that name is not an ObjectiveMenu; the tests assert on that.
  ObjectiveMenu* Open() {
    menus->Activate("ObjectiveMenu", false, true);
    return dynamic_cast<ObjectiveMenu*>(menus->FindMenu("ObjectiveMenu"));
  }
  BoxFont font;
};

TEST_F(ObjectiveMenuTest, OpeningCompletesWhatIsMetAndListsTheItemsInIdOrder) {
  ObjectiveMenu* screen = Open();
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->items, nullptr);
  // "c" was met: completed and paid on opening.
  EXPECT_TRUE(objective->items["c"].completed);
  // 12 held minus the 2 paid for "c" gives 10.
  EXPECT_EQ(player->GetItem(7), 10);
  EXPECT_FALSE(objective->items["b"].completed);
  EXPECT_EQ(Texts(screen->items),
            (std::vector<std::wstring>{L"Clear the path", L"Raise the woodshop and bring five coins to the mayor of the village",
                                       L"Pay the ferryman"}));
  const auto items = Items(screen->items);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->name, "a");
  EXPECT_TRUE(items[0]->IsMarked());
  EXPECT_FALSE(items[1]->IsMarked());
  EXPECT_TRUE(items[2]->IsMarked());
  // A marked row and an unmarked row carry different colours.
  EXPECT_EQ(items[0]->GetColor(5), Color(128, 128, 128, 255));
  EXPECT_EQ(items[1]->GetColor(3), Color(255, 144, 0));
  EXPECT_EQ(screen->text->text, L"Rebuild the mill");
  // The screen below is no listener of closing menus: nobody is told.
  EXPECT_EQ(screen->listener, nullptr);

  // Long texts make their rows taller: 6 characters of 6 pixels wrap in 540.
  screen->items->itemFont = &font;
  // Fill rebuilds the rows, so the item pointers must be read again afterwards.
  screen->Fill();
  const auto tall = Items(screen->items);
  ASSERT_EQ(tall.size(), 3u);
  EXPECT_EQ(tall[0]->height, 30);  // one line of 10 plus 6 is below the row height
  EXPECT_EQ(tall[1]->height, 30);
  screen->items->itemWidth = 60;  // 10 characters a line, 12 pixels apart
  screen->items->itemLineSpacing = 12;
  screen->Fill();
  // At 60 pixels the long text of "b" wraps onto several 12-pixel lines, so its row grows past 30.
  EXPECT_GT(Items(screen->items)[1]->height, 30);
  // Cleared so the list keeps no pointer to the fixture's font after the test.
  screen->items->itemFont = nullptr;
}

TEST_F(ObjectiveMenuTest, TheCostTipAddsTheRequiredLevelsCostAndColoursWhatIsLacking) {
  ObjectiveMenu* screen = Open();
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->price, nullptr);
  const auto items = Items(screen->items);
  // Pointing at row 1, which is "b", fills the cost tip.
  screen->OnListViewEvent(screen->items, items[1], LIST_EVENT_ENTERED, 0);
  // The "x3" is the level 2 cost of item 1; level 1's cost of 100 is ignored.
  EXPECT_EQ(Texts(screen->price), (std::vector<std::wstring>{L"x3", L"x5"}));  // item 1, then item 7
  const auto rows = Items(screen->price);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->GetColor(2), Color(255, 21, 21));    // no stone held
  EXPECT_EQ(rows[1]->GetColor(2), Color(128, 255, 128));  // ten coins held
  EXPECT_EQ(screen->price->x, 7);                          // (6 + 8) / 2
  EXPECT_EQ(screen->itemInfo->width, 14 + screen->price->width);
  EXPECT_FALSE(screen->itemInfo->visible);
  // The tip becomes visible only on the next update, not at the event itself.
  Update();
  EXPECT_TRUE(screen->itemInfo->visible);
  screen->OnListViewEvent(screen->items, items[1], LIST_EVENT_LEFT, 0);
  Update();
  EXPECT_FALSE(screen->itemInfo->visible);
  // A completed item shows no cost.
  screen->OnListViewEvent(screen->items, items[0], LIST_EVENT_ENTERED, 0);
  Update();
  EXPECT_TRUE(Texts(screen->price).empty());
  EXPECT_FALSE(screen->itemInfo->visible);
}

// ---------------------------------------------------------------- inventory

class InventoryMenuTest : public MapScreenFixture {};

TEST_F(InventoryMenuTest, ListsOnlyItemsAbove13AndNamesTheOneUnderThePointer) {
  // Ids 0, 7 and 13 are all at or below 13, so none of them is listed.
  for (int id : {0, 7, 13}) player->AddItem(id, 4);
  ASSERT_NE(menus->Activate("Backdrop", false, false), nullptr);
  menus->Activate("InventoryMenu", false, true);
  auto* screen = dynamic_cast<InventoryMenu*>(menus->FindMenu("InventoryMenu"));
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->list, nullptr);
  EXPECT_TRUE(Texts(screen->list).empty());
  EXPECT_EQ(screen->list->vScrollbar, screen->scrollBar);
  // Closing the screen makes the next activation build the list again.
  menus->Deactivate("InventoryMenu", false);

  player->AddItem(16, 2);
  player->AddItem(14, 1);
  player->AddItem(15, 3);
  player->AddItem(15, -3);  // dropped to 0: gone
  StringManager::instance()->SetString("IDS_ITEM16", L"Lantern");
  menus->Activate("InventoryMenu", false, true);
  // Items 14 and 16 appear as their counts in id order, so items[1] is item 16, the "Lantern".
  EXPECT_EQ(Texts(screen->list), (std::vector<std::wstring>{L"x1", L"x2"}));
  const auto items = Items(screen->list);
  screen->OnListViewEvent(screen->list, items[1], LIST_EVENT_ENTERED, 0);
  EXPECT_EQ(screen->itemInfo->text, L"Lantern");
  Update();
  EXPECT_TRUE(screen->itemInfo->visible);
  screen->OnListViewEvent(screen->list, items[1], LIST_EVENT_LEFT, 0);
  Update();
  EXPECT_FALSE(screen->itemInfo->visible);
}

// ---------------------------------------------------------------- console

class ConsoleMenuTest : public MapScreenFixture {
 protected:
  void SetUp() override {
    MapScreenFixture::SetUp();
    // The bindings let console lines reach game tables such as Player.
    RegisterGameScriptBindings(lua);
    ASSERT_NE(menus->Activate("Backdrop", false, false), nullptr);
    menus->Activate("ConsoleMenu", false, true);
    screen = dynamic_cast<ConsoleMenu*>(menus->FindMenu("ConsoleMenu"));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->command, nullptr);
    ASSERT_NE(screen->history, nullptr);
  }
  // Types a line into the field and presses Enter, as the field reports them.
  void Enter(const std::wstring& line) {
    screen->command->SetText(line);
    screen->OnEditEvent(screen->command, EDIT_EVENT_KEY, ConsoleMenu::KEY_ENTER);
  }
  // Every key, handled by the console or passed on to the field, must be reported as handled.
  void Key(int key) { EXPECT_TRUE(screen->OnEditEvent(screen->command, EDIT_EVENT_KEY, key)); }
  std::wstring Field() const { return screen->command->GetText(); }
  ConsoleMenu* screen = nullptr;
};

TEST_F(ConsoleMenuTest, ALineRunsInTheScriptStateAndGoesIntoTheHistory) {
  EXPECT_EQ(app->mWidgetManager->focusWidget, screen->command);
  // The line runs in the shared script state, so its global can be read back below.
  Enter(L"console_value = 6 * 7");
  int32_t value = 0;
  ASSERT_TRUE(lua->GetGlobal("console_value", 'i', &value));
  EXPECT_EQ(value, 42);
  // Running a line clears the field and adds the line to the history.
  EXPECT_EQ(Field(), L"");
  ASSERT_EQ(screen->history->LineCount(), 1u);
  EXPECT_EQ(screen->history->GetLine(0)->text, L"console_value = 6 * 7");
  // Lines reach the game's own tables.
  Enter(L"Player:AddItem(7, 5)");
  EXPECT_EQ(player->GetItem(7), 5);
}

TEST_F(ConsoleMenuTest, UpAndDownRecallEarlierLinesAndStopAtTheEnds) {
  Key(ConsoleMenu::KEY_UP);  // nothing entered yet: nothing to recall
  EXPECT_EQ(Field(), L"");
  for (const wchar_t* line : {L"a = 1", L"b = 2", L"c = 3"}) Enter(line);
  // Up walks from the newest line to the oldest and then stays there. Down walks back and stays on
  // the newest instead of clearing the field.
  const std::vector<std::wstring> upDown[] = {{L"c = 3", L"b = 2", L"a = 1", L"a = 1"}, {L"b = 2", L"c = 3", L"c = 3"}};
  for (const std::wstring& expected : upDown[0]) {
    Key(ConsoleMenu::KEY_UP);
    EXPECT_EQ(Field(), expected);
  }
  for (const std::wstring& expected : upDown[1]) {
    Key(ConsoleMenu::KEY_DOWN);
    EXPECT_EQ(Field(), expected);
  }
  // Other keys and events are the field's own.
  EXPECT_TRUE(screen->OnEditEvent(screen->command, EDIT_EVENT_CHAR, 'x'));
  // Keys the console does not use are also reported as handled.
  Key('A');
}

TEST_F(ConsoleMenuTest, BrokenAndEndlessLinesLeaveTheHostsErrorAndTheConsoleOpen) {
  // A line that fails still enters the history, and the console stays on top.
  Enter(L"this is not lua");
  EXPECT_FALSE(lua->GetLastError().empty());
  EXPECT_EQ(screen->history->LineCount(), 1u);
  EXPECT_EQ(Top(), "ConsoleMenu");
  // A line that would never end is stopped.
  Enter(L"while true do end");
  EXPECT_NE(lua->GetLastError().find("too long"), std::string::npos) << lua->GetLastError();
  EXPECT_EQ(screen->history->LineCount(), 2u);
  // The state works on, without the watch.
  Enter(L"after = 1");
  int32_t after = 0;
  ASSERT_TRUE(lua->GetGlobal("after", 'i', &after));
  EXPECT_EQ(after, 1);
  // Three million iterations finish, so the limit that stopped the endless line does not stay on
  // the state.
  EXPECT_TRUE(lua->DoString("for i = 1, 3000000 do end"));
}

TEST_F(ConsoleMenuTest, TenThousandLinesAndEscapeClosesTheConsole) {
  // RunLine bypasses the field. All 10000 lines are kept, so the history is not capped at that
  // count.
  for (int i = 0; i < 10000; ++i) screen->RunLine(L"n = " + std::to_wstring(i));
  EXPECT_EQ(screen->history->LineCount(), 10000u);
  Key(ConsoleMenu::KEY_UP);
  EXPECT_EQ(Field(), L"n = 9999");
  // Escape closes the console and uncovers the backdrop.
  Key(ConsoleMenu::KEY_ESCAPE);
  EXPECT_EQ(Top(), "Backdrop");
  // The only screen left is not closed by Esc.
  menus->Activate("ConsoleMenu", false, false);
  EXPECT_EQ(Top(), "ConsoleMenu");
  Key(ConsoleMenu::KEY_ESCAPE);
  EXPECT_EQ(Top(), "ConsoleMenu");
}

}  // namespace
}  // namespace Kite
