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
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/GameApp.h"
#include "campaign/Market.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/ProfileManager.h"
#include "campaign/Town.h"
#include "game/base/CarrierWidget.h"
#include "graphics/DDImage.h"
#include "platform/DDraw.h"
#include "resources/ResourceManager.h"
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

  // Build the woodshop (25 timber, 15 coins): yes in the question.
  Click(230, 566);
  RunUntilTop("YesNoDialog");
  Click(320, 352);
  RunUntilTop("TownMenu");
  EXPECT_EQ(town->GetBuilding(1)->level, 1);
  EXPECT_EQ(Item(0), 75);
  EXPECT_EQ(Item(7), 185);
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
  EXPECT_EQ(Item(0), 69);  // paid when the dialog closed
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
  EXPECT_EQ(Item(7), 165);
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
  EXPECT_EQ(Item(7), 189);
  EXPECT_EQ(ItemMapGet(Market::instance()->stock, 2), 4);
  EXPECT_EQ(ItemMapGet(Market::instance()->stock, 7), 26);
  EXPECT_EQ(Text("Building8Menu", "sttItem07"), L"189");
  // Buy one of the two blocks of cut stone: level 1 doubles its price of 8.
  ASSERT_NE(trade->purchases.byItem.count(4), 0u);
  ClickEntry(trade->purchases.list, trade->purchases.byItem[4]);
  Click(550, 474);
  EXPECT_EQ(Item(4), 1);
  EXPECT_EQ(Item(7), 173);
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
  EXPECT_EQ(Item(7), 173);
}

// Every building and each of its levels has a picture of its own, not the
// same house in another tint: the shape of the building as the town's
// picture shows it (its opaque pixels) and the shape drawn on the town bar's
// button of each level (its "LevelImage<level>": the pixels that are not the
// button's plain panel) differ from those of every other building and level,
// and the bar shows each building's own button.
TEST_F(TownGameTest, EachBuildingAndEachOfItsLevelsHasItsOwnPicture) {
  ASSERT_TRUE(ProfileManager::instance()->CreateProfile(L"Ann"));
  ASSERT_TRUE(ProfileManager::instance()->SelectProfile(L"Ann"));
  RunUpdates(3);
  town->enabled = true;
  ASSERT_TRUE(LuaManager::instance()->DoString("SwitchMenu('TownMenu')"));
  RunUntilTop("TownTutorialDialog");
  Click(400, 442);
  RunUntilTop("TownMenu");
  auto* screen = dynamic_cast<TownMenu*>(menus->GetTop());
  ASSERT_NE(screen, nullptr);
  RunUpdates(3);

  ResourceManager* resources = app->mResourceManager;
  // The shape in a cel of a picture: for each pixel whether it is opaque
  // (with panel set: whether it differs from the panel's colour, that of
  // the cel's corner inside its frame).
  auto shape = [&](const std::string& id, int column, bool panel) {
    std::vector<bool> mask;
    const SharedImageRef ref = resources->GetImage(id);
    auto* image = dynamic_cast<MemoryImage*>(static_cast<Image*>(ref.GetImage()));
    EXPECT_NE(image, nullptr) << id;
    if (image == nullptr || image->GetBits() == nullptr) return mask;
    const int w = image->GetCelWidth();
    const uint32_t* bits = image->GetBits();
    const uint32_t plain = bits[3 * image->GetWidth() + column * w + 3];
    auto far = [](uint32_t a, uint32_t b) {
      int d = 0;
      for (int shift = 0; shift < 24; shift += 8)
        d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
      return d > 24;
    };
    for (int y = 0; y < image->GetHeight(); ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = bits[y * image->GetWidth() + column * w + x];
        mask.push_back(panel ? far(p, plain) : (p >> 24) >= 128);
      }
    return mask;
  };
  std::vector<std::pair<std::string, std::vector<bool>>> buttons, buildings;
  const ddraw::Frame frame = ddraw::LastPresentedFrame();
  std::vector<std::vector<uint32_t>> drawn;
  for (int slot = 0; slot < 9; ++slot) {
    ButtonExWidget* button = screen->slots[slot].building;
    if (button == nullptr) continue;
    int levels = 0;
    for (int level = 1;; ++level) {
      const std::string id = button->GetUserAttr("LevelImage" + std::to_string(level), "");
      if (id.empty()) break;
      levels = level;
      const std::string what = "building " + std::to_string(slot) + " level " + std::to_string(level);
      buttons.emplace_back(what, shape(id, 0, true));
      buildings.emplace_back(what, shape("IMAGE_TOWN_BUILDING" + std::to_string(slot) + "_" + std::to_string(level), 1,
                                         false));
    }
    EXPECT_EQ(levels, static_cast<int>(town->GetBuilding(slot)->levels.size())) << "building " << slot;
    // The button as the bar draws it (not yet built).
    const Point at = button->GetAbsolutePos();
    std::vector<uint32_t> look;
    for (int y = 4; y < button->height - 4; ++y)
      for (int x = 4; x < button->width - 4; ++x) look.push_back(frame.At(at.x + x, at.y + y) & 0xFFFFFF);
    drawn.push_back(look);
  }
  EXPECT_EQ(buttons.size(), 8u);  // four buildings of two levels each
  for (const auto* pictures : {&buttons, &buildings}) {
    for (size_t i = 0; i < pictures->size(); ++i) {
      EXPECT_FALSE((*pictures)[i].second.empty()) << (*pictures)[i].first;
      for (size_t j = i + 1; j < pictures->size(); ++j)
        EXPECT_NE((*pictures)[i].second, (*pictures)[j].second)
            << (*pictures)[i].first << " has the shape of " << (*pictures)[j].first;
    }
  }
  for (size_t i = 0; i < drawn.size(); ++i)
    for (size_t j = i + 1; j < drawn.size(); ++j) EXPECT_NE(drawn[i], drawn[j]) << "buttons " << i << " and " << j;
}

}  // namespace
}  // namespace Kite
