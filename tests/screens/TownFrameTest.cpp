// What a player sees of the town, the trading post and the inventory in the
// running game on the sample data: the tests look at the presented frame
// (the headless display's last picture), not at the screens' state. Clicks
// and pointer moves travel through the window procedure.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "campaign/Town.h"
#include "graphics/Color.h"
#include "platform/DDraw.h"
#include "screens/InventoryMenu.h"
#include "screens/town/TownDialogs.h"
#include "screens/town/TownMenu.h"
#include "script/LuaManager.h"
#include "ui/ListViewItemWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/TipWidget.h"
#include "util/Common.h"
#include "../RunningGame.h"
#include "../ScreenAlbum.h"

namespace Kite {
namespace {

// A rectangle of the presented frame, row by row.
struct Patch {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool operator==(const Patch& o) const = default;
};

class TownFrameTest : public testsetup::RunningGame {
 protected:
  TownFrameTest() : RunningGame("kite-town-frame") {}
  void SetUp() override {
    // The game has passed its loading screen, which loaded the shared
    // pictures and the price and town tables.
    ASSERT_NO_FATAL_FAILURE(RunningGame::SetUp());
    town = Town::instance();
    ASSERT_EQ(town->GetBuilding(8)->LevelCount(), 2);
    ASSERT_TRUE(ProfileManager::instance()->CreateProfile(L"Ann"));
    ASSERT_TRUE(ProfileManager::instance()->SelectProfile(L"Ann"));
    RunUpdates(3);
    // The town's tutorial has been seen.
    ItemMapSet(player->tutorials, TownMenu::kTownTutorial, 1);
    town->enabled = true;
  }

  void ShowTown() {
    ASSERT_TRUE(lua->DoString("SwitchMenu('TownMenu')"));
    ASSERT_TRUE(RunUntilShown("TownMenu"));
    Rest();
  }
  // The pointer somewhere it points at nothing, and a few frames.
  void Rest() {
    Mouse(SDL_MOUSEMOTION, 600, 300, 0);
    RunUpdates(6);
  }
  void PointAt(int x, int y) {
    Mouse(SDL_MOUSEMOTION, x, y, 0);
    RunUpdates(6);
  }

  static uint32_t Pixel(int x, int y) { return ddraw::LastPresentedFrame().At(x, y); }
  static Patch Take(int x, int y, int width, int height) {
    const ddraw::Frame frame = ddraw::LastPresentedFrame();
    Patch p{x, y, width, height, {}};
    for (int j = y; j < y + height; ++j)
      for (int i = x; i < x + width; ++i) p.pixels.push_back(frame.At(i, j));
    return p;
  }
  // Within tolerance of the colour on every channel (the display may have
  // fewer bits a channel than the pictures).
  static bool Near(uint32_t p, const Color& c, int tolerance = 16) {
    return std::abs(static_cast<int>((p >> 16) & 0xFF) - c.red) <= tolerance &&
           std::abs(static_cast<int>((p >> 8) & 0xFF) - c.green) <= tolerance &&
           std::abs(static_cast<int>(p & 0xFF) - c.blue) <= tolerance;
  }
  static int CountNear(const Patch& patch, const Color& c, int tolerance) {
    int n = 0;
    for (uint32_t p : patch.pixels) n += Near(p, c, tolerance);
    return n;
  }
  static std::string Hex(uint32_t p) { return StrFormat("%06x", p); }
  // The pixels of light caption ink (the buttons write in white).
  static int CountLight(const Patch& patch) {
    int n = 0;
    for (uint32_t p : patch.pixels) n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
    return n;
  }
  // The patch as the screen's bottom bar alone paints it: every other child
  // of the screen that reaches into it hidden for a moment.
  Patch BarAlone(MenuWidget* screen, int x, int y, int width, int height) {
    std::vector<WidgetEx*> hidden;
    for (Widget* w : screen->children) {
      auto* child = dynamic_cast<WidgetEx*>(w);
      if (child == nullptr || !child->visible || child->name == "imgBottom") continue;
      const Point at = child->GetAbsolutePos();
      if (at.x >= x + width || at.x + child->width <= x || at.y >= y + height || at.y + child->height <= y) continue;
      child->SetVisible(false);
      hidden.push_back(child);
    }
    screen->Invalidate();
    RunUpdates(2);
    Patch bar = Take(x, y, width, height);
    for (WidgetEx* child : hidden) child->SetVisible(true);
    screen->Invalidate();
    RunUpdates(2);
    return bar;
  }
  // Whether the frame shows the text in the widget's place: the widget given
  // that text draws the same pixels there (its own text is put back).
  bool Shows(StaticWidget* widget, const std::wstring& text) {
    const Point at = widget->GetAbsolutePos();
    const Patch shown = Take(at.x, at.y, widget->width, widget->height);
    const std::wstring own = widget->text;
    widget->SetText(text);
    widget->Invalidate();
    RunUpdates(2);
    const Patch drawn = Take(at.x, at.y, widget->width, widget->height);
    widget->SetText(own);
    widget->Invalidate();
    RunUpdates(2);
    return drawn == shown;
  }

  Town* town = nullptr;
  // Pictures of the looks the tests check, in screens/<test's name>/.
  testsetup::ScreenAlbum album{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

const Color kTipPaper(250, 240, 210);
const Color kTipBorder(90, 60, 30);
const Color kCostTipPaper(52, 34, 22);  // the cost tip's darker panel
const Color kInfoPaper(255, 250, 232);  // the trading post's panel

// The cost tip covers the building's picture and flag beneath it; when it
// goes, and when the trading post's dialog closes, the town is drawn again
// whole: the last row of the town's picture (y 479, where the tip and the
// dialog reached into it) keeps nothing of them, however often they come.
TEST_F(TownFrameTest, TipsAndDialogsLeaveNothingBehind) {
  player->items = {{0, 100}, {1, 40}, {7, 200}};
  town->GetBuilding(8)->level = 1;
  Objective::instance()->AddItem("shop", "IDS_OBJ_WOODSHOP", "");
  Objective::instance()->AddItemBuilding("shop", 1, 1);
  ASSERT_NO_FATAL_FAILURE(ShowTown());
  // Below the picture's last row lie the buttons; the map button's glow
  // (x 640 on) changes by itself.
  const Patch before = Take(0, 470, 640, 20);
  ASSERT_FALSE(Near(Pixel(200, 492), kTipPaper, 24)) << "the woodshop's picture";
  ASSERT_FALSE(Near(Pixel(277, 492), kTipPaper, 24)) << "the woodshop's flag";
  for (int round = 0; round < 3; ++round) {
    PointAt(230, 566);  // the woodshop's "Build"
    // Between the tip's title and its list of costs: the tip's panel, over
    // the picture and over the flag.
    EXPECT_TRUE(Near(Pixel(200, 492), kCostTipPaper, 24)) << Hex(Pixel(200, 492));
    EXPECT_TRUE(Near(Pixel(277, 492), kCostTipPaper, 24)) << Hex(Pixel(277, 492));
    Rest();
    EXPECT_EQ(Take(0, 470, 640, 20), before) << "after the tip, round " << round;
  }
  Click(530, 513);  // the trading post
  ASSERT_TRUE(RunUntilDialog("Building8Menu"));
  Click(400, 514);  // its "Close"
  ASSERT_TRUE(RunUntilShown("TownMenu"));
  Rest();
  EXPECT_EQ(Take(0, 470, 640, 20), before) << "after the trading post";
}

// The cost tip hides what lies beneath it: its pixels are the same whether
// the woodshop's flag shows under it or not. Its amounts, light green for
// what the player holds and red for what he lacks, stand out from its panel
// by 3:1 and more.
TEST_F(TownFrameTest, TheCostTipIsOpaqueAndItsAmountsRead) {
  player->items = {{0, 100}, {1, 40}, {7, 10}};  // timber enough, coins 10 of 15
  town->GetBuilding(8)->level = 1;
  Objective::instance()->AddItem("shop", "IDS_OBJ_WOODSHOP", "");
  Objective::instance()->AddItemBuilding("shop", 1, 1);
  ASSERT_NO_FATAL_FAILURE(ShowTown());
  auto* screen = dynamic_cast<TownMenu*>(menus->GetTop());
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->actionTip, nullptr);
  WidgetEx* flag = screen->FindChild("Flag1Image");
  ASSERT_NE(flag, nullptr);
  ASSERT_TRUE(flag->visible);

  PointAt(230, 566);  // the woodshop's "Build"
  ASSERT_TRUE(screen->actionTip->visible);
  const Point at = screen->actionTip->GetAbsolutePos();
  const int width = screen->actionTip->width, height = screen->actionTip->height;
  // The flag lies under the tip.
  const Point flagAt = flag->GetAbsolutePos();
  ASSERT_TRUE(flagAt.x >= at.x && flagAt.x + flag->width <= at.x + width && flagAt.y >= at.y &&
              flagAt.y < at.y + height);
  const Patch overFlag = Take(at.x, at.y, width, height);
  Rest();
  flag->SetVisible(false);
  screen->Invalidate();
  RunUpdates(2);
  PointAt(230, 566);
  ASSERT_EQ(screen->actionTip->GetAbsolutePos().x, at.x);
  ASSERT_EQ(screen->actionTip->GetAbsolutePos().y, at.y);
  const Patch withoutFlag = Take(at.x, at.y, width, height);
  int differing = 0;
  for (size_t i = 0; i < overFlag.pixels.size(); ++i) differing += overFlag.pixels[i] != withoutFlag.pixels[i];
  EXPECT_EQ(differing, 0) << "pixels of the tip that show what lies under it";

  // The panel behind the costs, and the amounts' ink: the pixels nearest
  // the amounts' colours in the price list's box.
  const Point price = screen->priceList->GetAbsolutePos();
  const uint32_t panel = Pixel(at.x + width / 2, price.y - 2);
  const auto luminance = [](uint32_t p) {
    return testsetup::Luminance((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  };
  const Patch costs = Take(price.x, price.y, screen->priceList->width, screen->priceList->height);
  int covered = 0, short_ = 0;
  double weakest = 21.0;  // the lowest contrast of an amount's ink
  uint32_t weakestInk = 0;
  for (uint32_t p : costs.pixels) {
    const bool green = Near(p, Color(128, 255, 128), 12), red = Near(p, Color(255, 21, 21), 12);
    covered += green;
    short_ += red;
    const double ratio = testsetup::ContrastRatio(luminance(p), luminance(panel));
    if ((green || red) && ratio < weakest) {
      weakest = ratio;
      weakestInk = p;
    }
  }
  EXPECT_GE(weakest, 3.0) << Hex(weakestInk) << " on " << Hex(panel);
  EXPECT_GT(covered, 8) << "the timber the player holds, in green";
  EXPECT_GT(short_, 8) << "the coins he lacks, in red";
}

// A building's button shows its frozen picture while the building works
// and its normal one at rest; a building not yet built shows the frozen
// picture of its first level. The frozen look is the button's own: the
// woodshop's button frozen at rest draws the same.
TEST_F(TownFrameTest, ABuildingAtWorkShowsItsFrozenPicture) {
  player->items = {{0, 100}, {7, 50}};
  town->GetBuilding(1)->level = 1;
  ASSERT_NO_FATAL_FAILURE(ShowTown());
  auto* screen = dynamic_cast<TownMenu*>(menus->GetTop());
  ASSERT_NE(screen, nullptr);
  ButtonExWidget* woodshop = screen->slots[1].building;
  ASSERT_NE(woodshop, nullptr);
  const Patch idle = Take(198, 486, 64, 54);   // the woodshop's button
  const Patch unbuilt = Take(48, 486, 64, 54);  // the cottage's, not built
  ASSERT_NE(idle, unbuilt);
  EXPECT_FALSE(woodshop->frozen);
  woodshop->SetFrozen(true);
  RunUpdates(2);
  const Patch frozenLook = Take(198, 486, 64, 54);
  woodshop->SetFrozen(false);
  RunUpdates(2);
  ASSERT_EQ(Take(198, 486, 64, 54), idle);
  EXPECT_NE(frozenLook, idle) << "the woodshop's frozen picture is drawn as its normal one";
  EXPECT_TRUE(screen->slots[0].building->frozen) << "the cottage, not built";

  // One batch of planks; the pointer on "Produce" explains it in a tip.
  Click(230, 513);
  ASSERT_TRUE(RunUntilDialog("Building1Menu"));
  auto* dialog = dynamic_cast<BuildingMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  Click(490, 264);
  PointAt(290, 460);
  const Point tip = dialog->itemTip->GetAbsolutePos();
  EXPECT_TRUE(Near(Pixel(tip.x + 1, tip.y + 1), kTipBorder)) << Hex(Pixel(tip.x + 1, tip.y + 1));
  EXPECT_TRUE(Near(Pixel(tip.x + 4, tip.y + dialog->itemTip->height / 2), kTipPaper, 24));
  Click(290, 460);
  ASSERT_TRUE(RunUntilTop("TownMenu"));
  Rest();
  ASSERT_TRUE(screen->slots[1].busy);
  ASSERT_EQ(screen->GetBusyCount(), 1u);
  album.Take("woodshop-at-work");
  EXPECT_TRUE(woodshop->frozen);
  EXPECT_EQ(Take(198, 486, 64, 54), frozenLook) << "while it produces";
  EXPECT_EQ(Take(48, 486, 64, 54), unbuilt);
  for (int i = 0; i < 3000 && screen->GetBusyCount() != 0; ++i) RunUpdates(1);
  Rest();
  EXPECT_FALSE(woodshop->frozen);
  EXPECT_EQ(Take(198, 486, 64, 54), idle) << "when it is done";
}

// Under each building its button says what it does; at the last level
// there is nothing to build, and the button stands there as a frozen plate
// without a caption: drawn (not the bar behind it), without a letter, no
// cost tip over it and no question at a click.
TEST_F(TownFrameTest, AtItsLastLevelABuildingsButtonIsAFrozenEmptyPlate) {
  player->items = {{0, 100}, {1, 40}, {7, 200}};
  town->GetBuilding(1)->level = town->GetBuilding(1)->LevelCount();
  ASSERT_NO_FATAL_FAILURE(ShowTown());
  auto* screen = dynamic_cast<TownMenu*>(menus->GetTop());
  ASSERT_NE(screen, nullptr);
  ButtonExWidget* action = screen->slots[1].action;
  ASSERT_NE(action, nullptr);
  album.Take("woodshop-at-its-last-level");
  const Patch build = Take(30, 548, 100, 36);  // the cottage's "Build"
  const Patch done = Take(180, 548, 100, 36);  // the woodshop's plate
  EXPECT_GT(CountLight(build), 20) << "the cottage's caption";
  EXPECT_NE(build, BarAlone(screen, 30, 548, 100, 36)) << "the cottage's button";
  EXPECT_TRUE(action->visible);
  EXPECT_TRUE(action->frozen);
  EXPECT_EQ(action->text, L"");
  EXPECT_NE(done, BarAlone(screen, 180, 548, 100, 36)) << "no plate under the woodshop";
  EXPECT_EQ(CountLight(done), 0) << "a caption on the plate";
  PointAt(230, 566);
  EXPECT_FALSE(Near(Pixel(200, 492), kTipPaper, 24)) << "no cost tip";
  EXPECT_FALSE(Near(Pixel(200, 492), kCostTipPaper, 24)) << "no cost tip";
  EXPECT_EQ(Take(180, 548, 100, 36), done);
  Click(230, 566);
  RunUpdates(30);
  EXPECT_EQ(Top(), "TownMenu") << "a question at a click on the plate";
}

// The woodshop's dialog shows what the order takes and makes in all: before
// anything is ordered "-0" timber and "+0" planks, three batches ordered
// three times what one batch takes and makes.
TEST_F(TownFrameTest, TheProductionDialogShowsWhatTheOrderTakesAndMakes) {
  player->items = {{0, 10}, {1, 5}};
  town->GetBuilding(1)->level = 1;
  const TownProduct& recipe = town->GetBuilding(1)->GetLevel(1)->products.at(2);
  ASSERT_EQ(recipe.cost.size(), 1u);
  const int32_t timber = recipe.cost.at(0);
  ASSERT_NO_FATAL_FAILURE(ShowTown());
  Click(230, 513);
  ASSERT_TRUE(RunUntilDialog("Building1Menu"));
  auto* dialog = dynamic_cast<BuildingMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  Rest();
  const BuildingMenu::ProductControls& planks = dialog->products.at(2);
  ListViewItemWidget* takes = planks.materialEntries.at(0);
  StaticWidget* makes = planks.result;
  ASSERT_NE(makes, nullptr);
  EXPECT_TRUE(Shows(takes, L"-0"));
  EXPECT_FALSE(Shows(takes, StrFormatW(L"x%i", timber)));
  EXPECT_TRUE(Shows(makes, L"+0"));
  EXPECT_FALSE(Shows(makes, StrFormatW(L"x%i", recipe.value)));
  for (int i = 0; i < 3; ++i) Click(490, 264);  // the bar's right arrow
  ASSERT_EQ(ItemMapGet(town->GetBuilding(1)->stock, 2), 3 * recipe.value);
  Rest();
  EXPECT_TRUE(Shows(takes, StrFormatW(L"-%i", 3 * timber)));
  EXPECT_TRUE(Shows(makes, StrFormatW(L"+%i", 3 * recipe.value)));
  Click(510, 460);  // "Cancel"
  ASSERT_TRUE(RunUntilShown("TownMenu"));
}

// The cottage makes nothing to order: its dialog names its daily gain and
// has one button, which reads "Close" and closes it, where a "Produce" that
// did nothing stood beside a "Cancel".
TEST_F(TownFrameTest, TheCottagesDialogOffersNothingToProduce) {
  town->GetBuilding(0)->level = 1;
  ASSERT_TRUE(town->GetBuilding(0)->GetLevel(1)->products.empty());
  ASSERT_NO_FATAL_FAILURE(ShowTown());
  Click(80, 513);
  ASSERT_TRUE(RunUntilDialog("Building0Menu"));
  auto* dialog = dynamic_cast<BuildingMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  Rest();
  album.Take("cottage");
  const Point at = dialog->GetAbsolutePos();
  // The bottom row of the panel: one button in its middle, none at its sides.
  EXPECT_EQ(CountLight(Take(at.x + 40, at.y + 336, 120, 48)), 0) << "a button at the left";
  EXPECT_EQ(CountLight(Take(at.x + 340, at.y + 336, 120, 48)), 0) << "a button at the right";
  auto* close = dynamic_cast<StaticWidget*>(dialog->FindChild("btnCancel"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->GetAbsolutePos().x + close->width / 2, at.x + dialog->width / 2);
  EXPECT_GT(CountLight(Take(close->GetAbsolutePos().x, close->GetAbsolutePos().y, close->width, close->height)), 20);
  EXPECT_TRUE(Shows(close, L"Close"));
  Click(at.x + dialog->width / 2, close->GetAbsolutePos().y + close->height / 2);
  ASSERT_TRUE(RunUntilShown("TownMenu"));
  auto* screen = dynamic_cast<TownMenu*>(menus->GetTop());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->GetBusyCount(), 0u);
  EXPECT_TRUE(town->GetBuilding(0)->stock.empty());
}

// The trading post: the goods the coins cannot pay for are greyed, a good
// pointed at names its price for one unit, a good clicked is chosen, and the
// town's counts along the top follow a purchase while the dialog is open.
TEST_F(TownFrameTest, TheTradingPostShowsPricesChoicesAndTheCounts) {
  player->items = {{0, 4}, {7, 30}};
  town->GetBuilding(8)->level = 1;  // doubles the prices: stone 6, a lightning 60
  Market::instance()->stock = {{1, 2}, {17, 1}, {7, 50}};
  ASSERT_NO_FATAL_FAILURE(ShowTown());
  const Patch coinsBefore = Take(606, 14, 64, 32);  // the town's count of coins
  Click(530, 513);
  ASSERT_TRUE(RunUntilDialog("Building8Menu"));
  auto* trade = dynamic_cast<Building8Menu*>(menus->GetTop());
  ASSERT_NE(trade, nullptr);
  ASSERT_EQ(trade->purchases.byItem.count(1), 1u);
  ASSERT_EQ(trade->purchases.byItem.count(17), 1u);
  const Point stone = trade->purchases.byItem[1]->GetAbsolutePos();
  const Point lightning = trade->purchases.byItem[17]->GetAbsolutePos();
  // A spot of each card clear of its picture and its count.
  auto card = [](const Point& at) { return Pixel(at.x + 42, at.y + 6); };
  const uint32_t tooDear = card(lightning);
  const int r = (tooDear >> 16) & 0xFF, g = (tooDear >> 8) & 0xFF, b = tooDear & 0xFF;
  EXPECT_TRUE(std::abs(r - g) <= 24 && std::abs(g - b) <= 24 && r < 236) << "greyed: " << Hex(tooDear);
  EXPECT_NE(card(stone), tooDear);

  // The pointer on the stone: the panel above it, its price 6 beside a coin.
  PointAt(stone.x + 38, stone.y + 22);
  const Point panel = trade->info->GetAbsolutePos();
  EXPECT_TRUE(Near(Pixel(panel.x + 1, panel.y + 1), kTipBorder)) << Hex(Pixel(panel.x + 1, panel.y + 1));
  EXPECT_TRUE(Near(Pixel(panel.x + trade->info->width / 2, panel.y + 4), kInfoPaper))
      << Hex(Pixel(panel.x + trade->info->width / 2, panel.y + 4));
  EXPECT_GT(CountNear(Take(panel.x + 40, panel.y + 36, 60, 28), Color(120, 80, 10), 40), 8) << "the price";
  EXPECT_GT(CountNear(Take(panel.x + 8, panel.y + 6, 164, 28), Color(80, 40, 20), 40), 8) << "the name";

  // Chosen with a click: its card turns gold.
  const uint32_t unchosen = card(stone);
  Click(stone.x + 38, stone.y + 22);
  EXPECT_TRUE(Near(card(stone), Color(255, 208, 110))) << Hex(card(stone)) << " was " << Hex(unchosen);

  // Buying it: 30 coins become 24 in the dialog at once; the town's count
  // along the top is read again when the town has the focus back.
  Click(550, 474);
  ASSERT_EQ(player->GetItem(7), 24);
  RunUpdates(3);
  auto* townCoins = dynamic_cast<StaticWidget*>(menus->FindMenu("TownMenu")->FindChild("sttItem07"));
  ASSERT_NE(townCoins, nullptr);
  EXPECT_EQ(Take(606, 14, 64, 32), coinsBefore) << "the town's count changed under the dialog";
  Click(400, 514);  // close
  ASSERT_TRUE(RunUntilShown("TownMenu"));
  Rest();
  EXPECT_NE(Take(606, 14, 64, 32), coinsBefore);
  EXPECT_TRUE(Shows(townCoins, L"24")) << "the count the town shows for 24 coins";
}

// The counts along the top are read when the town gains the focus and at
// its own events (a building's work begun or done, a product delivered,
// the pointer leaving an action button), not on every update: coins a
// script gives while the town shows come up as the pointer leaves "Build".
TEST_F(TownFrameTest, TheCountsAlongTheTopAreReadAtTheTownsEvents) {
  player->items = {{0, 100}, {7, 30}};
  ASSERT_NO_FATAL_FAILURE(ShowTown());
  auto* screen = dynamic_cast<TownMenu*>(menus->GetTop());
  ASSERT_NE(screen, nullptr);
  auto* coins = dynamic_cast<StaticWidget*>(screen->FindChild("sttItem07"));
  ASSERT_NE(coins, nullptr);
  ASSERT_TRUE(Shows(coins, L"30"));
  const Patch shown = Take(606, 14, 64, 32);
  ASSERT_TRUE(lua->DoString("Player:AddItem(7, 12)"));
  RunUpdates(20);
  EXPECT_EQ(Take(606, 14, 64, 32), shown) << "the count followed the items on an update";
  PointAt(80, 566);  // the cottage's "Build"
  Rest();            // and away: the counts are read again, all white
  EXPECT_TRUE(Shows(coins, L"42"));
}

// The trading post's price tip stands above the good it names, wherever
// there is room above it in the dialog (over a good of the top rows it
// covers the heading above the goods while it shows), clear of the good's
// card; the buttons below the goods keep their pixels, and once the pointer
// leaves the goods the headings are drawn whole again.
TEST_F(TownFrameTest, TheTradingPostsPriceTipStandsAboveItsGood) {
  player->items = {{0, 12}, {1, 9}, {2, 4}, {3, 6}, {4, 5}, {5, 3}, {6, 8}, {7, 30}};
  town->GetBuilding(8)->level = 1;
  ASSERT_NO_FATAL_FAILURE(ShowTown());
  Click(530, 513);
  ASSERT_TRUE(RunUntilDialog("Building8Menu"));
  auto* trade = dynamic_cast<Building8Menu*>(menus->GetTop());
  ASSERT_NE(trade, nullptr);
  ASSERT_NE(trade->info, nullptr);
  const Point dialog = trade->GetAbsolutePos();
  const Point field = trade->sales.list->GetAbsolutePos();
  PointAt(dialog.x + 300, dialog.y + 300);  // between the two fields
  Rest();
  ASSERT_FALSE(trade->info->visible);
  const Patch headings = Take(dialog.x, dialog.y, trade->width, field.y - dialog.y);
  const Patch buttons = Take(dialog.x, field.y + trade->sales.list->height + 4, trade->width, 90);
  // A good of the top row and one of the second.
  Widget* top = nullptr;
  Widget* second = nullptr;
  for (const auto& [item, entry] : trade->sales.byItem)
    if (top == nullptr || entry->y < top->y) top = entry;
  ASSERT_NE(top, nullptr);
  for (const auto& [item, entry] : trade->sales.byItem)
    if (entry->y > top->y && entry->y < top->y + 2 * top->height) second = entry;
  ASSERT_NE(second, nullptr);
  for (Widget* good : {top, second}) {
    SCOPED_TRACE(good->y);
    const Point at = good->GetAbsolutePos();
    PointAt(at.x + good->width / 2, at.y + good->height / 2);
    ASSERT_TRUE(trade->info->visible);
    album.Take(good == top ? "tip-over-the-top-row" : "tip-over-the-second-row");
    const Point tip = trade->info->GetAbsolutePos();
    EXPECT_TRUE(Near(Pixel(tip.x + trade->info->width / 2, tip.y + 4), kInfoPaper)) << "the tip shows";
    EXPECT_EQ(tip.y + trade->info->height + trade->info->tipOffset, at.y + good->height / 2)
        << "the tip is not above the good";
    EXPECT_LE(tip.y + trade->info->height, at.y) << "the tip over the good's card";
    EXPECT_EQ(Take(dialog.x, field.y + trade->sales.list->height + 4, trade->width, 90), buttons) << "the buttons";
  }
  PointAt(dialog.x + 300, dialog.y + 300);
  Rest();
  EXPECT_FALSE(trade->info->visible);
  EXPECT_EQ(Take(dialog.x, dialog.y, trade->width, field.y - dialog.y), headings) << "the title and headings";
}

// The things: each count shows under its picture inside its entry, and an
// inventory without any shows its list empty.
TEST_F(TownFrameTest, TheInventoryShowsItsCountsAndAnEmptyList) {
  testsetup::ScreenAlbum album{"TheInventoryShowsItsCountsAndAnEmptyList"};
  const Color ink(60, 40, 20);
  player->items = {{0, 3}, {7, 9}, {14, 5}, {16, 12}};
  ASSERT_TRUE(lua->DoString("SwitchOnDialog('InventoryMenu')"));
  ASSERT_TRUE(RunUntilDialog("InventoryMenu"));
  auto* inventory = dynamic_cast<InventoryMenu*>(menus->GetTop());
  ASSERT_NE(inventory, nullptr);
  Rest();
  album.Take("two things");
  int entries = 0;
  for (Widget* child : inventory->list->children) {
    if (!inventory->list->IsItem(child)) continue;
    ++entries;
    const Point at = child->GetAbsolutePos();
    // Below the picture (32 pixels from the entry's top), inside the entry.
    EXPECT_GT(CountNear(Take(at.x, at.y + 36, child->width, child->height - 36), ink, 40), 8)
        << "the count of entry " << entries;
  }
  EXPECT_EQ(entries, 2);
  const Point list = inventory->list->GetAbsolutePos();
  const Patch emptyArea = Take(list.x, list.y + 100, inventory->list->width, 60);
  EXPECT_EQ(CountNear(emptyArea, ink, 40), 0);
  Click(390, 458);  // "Close"
  ASSERT_TRUE(RunUntilShown("MainMenu"));

  player->items = {{0, 3}, {7, 9}};
  ASSERT_TRUE(lua->DoString("SwitchOnDialog('InventoryMenu')"));
  ASSERT_TRUE(RunUntilDialog("InventoryMenu"));
  Rest();
  album.Take("empty");
  for (Widget* child : inventory->list->children) EXPECT_FALSE(inventory->list->IsItem(child)) << "an entry listed";
  EXPECT_EQ(CountNear(Take(list.x, list.y, inventory->list->width, inventory->list->height), ink, 40), 0)
      << "an empty inventory writes nothing in its list";
}

// Levels a profile or a script may set, up to the ends of the numbers: the
// town shows them without arithmetic going wrong (the sanitizers check) and
// offers nothing to build above them.
TEST_F(TownFrameTest, AnyLevelAScriptSetsIsShownAndOffersNoUpgrade) {
  player->items = {{0, 100}, {1, 40}, {7, 200}};
  for (const int64_t level : {int64_t{INT32_MAX}, int64_t{INT32_MIN}, int64_t{-1}}) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(lua->DoString(StrFormat("Town:SetBuildingLevel(1, %lld)", static_cast<long long>(level))));
    ASSERT_EQ(town->GetBuilding(1)->level, level);
    ASSERT_NO_FATAL_FAILURE(ShowTown());
    auto* screen = dynamic_cast<TownMenu*>(menus->GetTop());
    ASSERT_NE(screen, nullptr);
    const Patch action = Take(180, 548, 100, 36);
    PointAt(230, 566);
    EXPECT_FALSE(Near(Pixel(200, 492), kTipPaper, 24)) << "no cost tip";
    EXPECT_EQ(Take(180, 548, 100, 36), action) << "nothing to build";
    EXPECT_TRUE(screen->slots[1].action->frozen);
    // The woodshop's dialog, its picture at such a level.
    ASSERT_TRUE(lua->DoString("SwitchOnDialog('Building1Menu')"));
    ASSERT_TRUE(RunUntilDialog("Building1Menu"));
    Click(510, 460);  // "Cancel"
    ASSERT_TRUE(RunUntilShown("TownMenu"));
    EXPECT_EQ(town->GetBuilding(1)->level, level);
    ASSERT_TRUE(lua->DoString("SwitchMenu('MainMenu')"));
    ASSERT_TRUE(RunUntilShown("MainMenu"));
  }
}

}  // namespace
}  // namespace Kite
