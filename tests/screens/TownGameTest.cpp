// The town in the running game, headless, on the sample data: clicks travel
// from SDL events through the window procedure to the town screen, its
// yes/no question, the production and trading dialogs and the quantity
// dialog. A building is built, a product is made and reaches the player's
// items, goods are bought and sold one unit at a time and through the
// quantity dialog, the map's town button leads back, and the town survives
// a save and load of the profile.
#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/GameApp.h"
#include "campaign/Market.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/ProfileManager.h"
#include "campaign/Town.h"
#include "game/base/CarrierWidget.h"
#include "screens/town/TownDialogs.h"
#include "screens/town/TownMenu.h"
#include "script/LuaManager.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuController.h"
#include "ui/StaticWidget.h"
#include "../RunningGame.h"

namespace Kite {
namespace {

class TownGameTest : public testsetup::RunningGame {
 protected:
  TownGameTest() : RunningGame("kite-town-game") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RunningGame::SetUp());
    // The group and the tables the loading screen loads.
    ASSERT_TRUE(lua->DoString("LoadResourceGroup('Common')"));
    ASSERT_TRUE(Prices::instance()->Load("data/xml/prices.xml"));
    ASSERT_TRUE(Town::instance()->Load());
    town = Town::instance();
  }

  int Item(int32_t id) const { return player->GetItem(id); }
  std::wstring Text(const std::string& screen, const std::string& child) const {
    MenuWidget* menu = menus->FindMenu(screen);
    auto* w = menu != nullptr ? dynamic_cast<StaticWidget*>(menu->FindChild(child)) : nullptr;
    return w != nullptr ? w->text : L"<none>";
  }
  // Runs until the town has no animation and no delivery under way.
  void RunUntilTownIdle(TownMenu* screen) {
    for (int i = 0; i < 3000 && screen->GetBusyCount() != 0; ++i) RunUpdates(1);
    ASSERT_EQ(screen->GetBusyCount(), 0u);
    RunUpdates(2);
  }
  // Clicks the centre of an item of a list of the top screen.
  void ClickEntry(ListViewWidget* list, ListViewItemWidget* entry) {
    MenuWidget* top = menus->GetTop();
    Click(top->x + list->x + entry->x + entry->width / 2, top->y + list->y + entry->y + entry->height / 2);
  }

  Town* town = nullptr;
};

TEST_F(TownGameTest, BuildProduceTradeAndKeepTheTownInTheProfile) {
  // Ann plays before the title asks anyone for a name.
  ASSERT_TRUE(ProfileManager::instance()->CreateProfile(L"Ann"));
  ASSERT_TRUE(ProfileManager::instance()->SelectProfile(L"Ann"));
  RunUpdates(3);
  ASSERT_EQ(Top(), "MainMenu");
  player->items = {{0, 100}, {1, 40}, {7, 200}};
  town->enabled = true;  // the scripts open the town to the map's button
  Market::instance()->stock = {{1, 10}, {4, 2}, {7, 50}};
  // The first visit plays the town's tutorial once.
  ASSERT_TRUE(LuaManager::instance()->DoString("SwitchMenu('TownMenu')"));
  RunUntilTop("TownTutorialDialog");
  EXPECT_EQ(ItemMapGet(player->tutorials, TownMenu::kTownTutorial), 1);
  EXPECT_EQ(ItemMapGet(player->tutorials, TownMenu::kTownVisited), 1);
  Click(400, 442);
  RunUntilTop("TownMenu");
  auto* screen = dynamic_cast<TownMenu*>(menus->GetTop());
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->townWidget, nullptr);
  EXPECT_EQ(Text("TownMenu", "sttItem07"), L"200");
  EXPECT_EQ(screen->slots[1].action->text, L"Build");

  // Build the woodshop (15 timber, 10 coins): yes in the question.
  Click(230, 566);
  RunUntilTop("YesNoDialog");
  Click(320, 352);
  RunUntilTop("TownMenu");
  EXPECT_EQ(town->GetBuilding(1)->level, 1);
  EXPECT_EQ(Item(0), 85);
  EXPECT_EQ(Item(7), 190);
  RunUntilTownIdle(screen);
  EXPECT_EQ(screen->slots[1].action->text, L"Upgrade");
  EXPECT_FALSE(screen->slots[1].building->frozen);

  // Order 3 batches of planks (2 timber each, 2 planks a batch) and produce.
  Click(230, 513);
  RunUntilTop("Building1Menu");
  for (int i = 0; i < 3; ++i) Click(490, 264);
  EXPECT_EQ(ItemMapGet(town->GetBuilding(1)->stock, 2), 6);
  EXPECT_EQ(Text("Building1Menu", "sttProduct2"), L"+6");
  Click(290, 460);
  RunUntilTop("TownMenu");
  EXPECT_EQ(Item(0), 79);  // paid when the dialog closed
  EXPECT_EQ(screen->GetBusyCount(), 1u);
  EXPECT_TRUE(screen->mapButton->frozen);
  // The production ends and the planks fly to their count before they count.
  ASSERT_NE(screen->carrier, nullptr);
  for (int i = 0; i < 3000 && !screen->carrier->HasActive() && screen->GetBusyCount() != 0; ++i) RunUpdates(1);
  EXPECT_TRUE(screen->carrier->HasActive());
  EXPECT_EQ(Item(2), 0);
  EXPECT_EQ(screen->GetBusyCount(), 1u);
  RunUntilTownIdle(screen);
  EXPECT_EQ(Item(2), 6);
  EXPECT_TRUE(town->GetBuilding(1)->stock.empty());
  EXPECT_EQ(Text("TownMenu", "sttItem02"), L"6");
  EXPECT_FALSE(screen->mapButton->frozen);

  // Build the trading post and trade there.
  Click(530, 566);
  RunUntilTop("YesNoDialog");
  Click(320, 352);
  RunUntilTop("TownMenu");
  ASSERT_EQ(town->GetBuilding(8)->level, 1);
  EXPECT_EQ(Item(7), 170);
  RunUntilTownIdle(screen);
  Click(530, 513);
  RunUntilTop("Building8Menu");
  auto* trade = dynamic_cast<Building8Menu*>(menus->GetTop());
  ASSERT_NE(trade, nullptr);
  // Sell 4 of the 6 planks (6 coins each) through the quantity dialog.
  ASSERT_NE(trade->sales.byItem.count(2), 0u);
  ClickEntry(trade->sales.list, trade->sales.byItem[2]);
  Click(250, 474);
  RunUntilTop("ItemNumberMenu");
  for (int i = 0; i < 4; ++i) Click(520, 290);
  EXPECT_EQ(Text("ItemNumberMenu", "ItemStatic"), L"4");
  EXPECT_EQ(Text("ItemNumberMenu", "MoneyStatic"), L"24");
  Click(330, 360);
  RunUntilTop("Building8Menu");
  EXPECT_EQ(Item(2), 2);
  EXPECT_EQ(Item(7), 194);
  EXPECT_EQ(ItemMapGet(Market::instance()->stock, 2), 4);
  EXPECT_EQ(ItemMapGet(Market::instance()->stock, 7), 26);
  EXPECT_EQ(Text("Building8Menu", "sttItem07"), L"194");
  // Buy one of the two blocks of cut stone: level 1 doubles its price of 8.
  ASSERT_NE(trade->purchases.byItem.count(4), 0u);
  ClickEntry(trade->purchases.list, trade->purchases.byItem[4]);
  Click(550, 474);
  EXPECT_EQ(Item(4), 1);
  EXPECT_EQ(Item(7), 178);
  EXPECT_EQ(ItemMapGet(Market::instance()->stock, 4), 1);
  ASSERT_NE(trade->sales.byItem.count(4), 0u);
  EXPECT_EQ(trade->sales.byItem[4]->text, L"x1");
  Click(400, 514);  // close
  RunUntilTop("TownMenu");

  // To the map and back by its town button.
  Click(720, 542);
  for (int i = 0; i < 3000 && !menus->IsOnStack(menus->FindMenu("MapMenu")); ++i) {
    RunUpdates(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(menus->IsOnStack(menus->FindMenu("MapMenu")));
  // A new player's map opens on its region's objective.
  RunUntilTop("ObjectiveMenu");
  Click(400, 458);
  RunUntilTop("MapMenu");
  Click(268, 583);
  RunUntilTop("TownMenu");
  screen = dynamic_cast<TownMenu*>(menus->GetTop());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->slots[8].action->text, L"Upgrade");

  // The town's state goes into the profile and comes back from it.
  const std::string path = scratch / "town-profile.xml";
  ASSERT_TRUE(player->SaveProfile(path));
  town->Reset();
  player->items.clear();
  ASSERT_TRUE(player->LoadProfile(path));
  EXPECT_EQ(town->GetBuilding(1)->level, 1);
  EXPECT_EQ(town->GetBuilding(8)->level, 1);
  EXPECT_EQ(town->GetBuilding(0)->level, 0);
  EXPECT_EQ(Item(2), 2);
  EXPECT_EQ(Item(7), 178);
}

}  // namespace
}  // namespace Kite
