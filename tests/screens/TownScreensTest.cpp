// The town screen and the building dialogs on the campaign model, without a
// running game: widgets are made and bound as a screen description would,
// dialogs are closed by telling the screen, and the town picture's scene is
// advanced by hand.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <string>

#include "../campaign/CampaignFixture.h"
#include "game/base/CarrierWidget.h"
#include "graphics/MemoryImage.h"
#include "resources/StringManager.h"
#include "scene/SceneAnimation.h"
#include "screens/MyMenuFactory.h"
#include "screens/YesNoDialog.h"
#include "screens/town/TownDialogs.h"
#include "screens/town/TownMenu.h"
#include "ui/EventManager.h"
#include "ui/ImageWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuController.h"
#include "ui/ScrollbarExWidget.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"

namespace Kite {
namespace {

const char kPrices[] = R"(<prices_table><items>
  <item id="0" price="2"/><item id="1" price="3"/><item id="2" price="6"/><item id="3" price="9"/>
  <item id="4" price="5"/><item id="9" price="1"/>
</items><prices>
  <price id="c1" i0="5" i7="10"/><price id="g1" i7="3" i1="1"/><price id="c2" i0="50"/>
  <price id="planks" i0="2"/><price id="beams" i0="3" i1="1"/><price id="c8" i7="1"/>
</prices></prices_table>)";

// Slot 1 makes planks (2, two a batch) and beams (3) at level 1; slot 8 trades.
const char kTown[] = R"(<town><buildings>
  <building id="1" name="Woodshop">
    <level id="1" cost="c1" gain="g1"><products>
      <product id="2" cost="planks" value="2"/><product id="3" cost="beams"/>
    </products></level>
    <level id="2" cost="c2"/>
  </building>
  <building id="8" name="Trading"><level id="1" cost="c8"/><level id="2" cost="c8"/><level id="3" cost="c8"/></building>
</buildings></town>)";

// The woodshop at levels 1 and 2; a decoration.
const char kScene[] = R"(<body><object id="root"><childs>
  <object id="building1" type="dummy"><animation ftl="0.1"><key frame="0" position="50;40"/></animation><childs>
    <object id="build1-1" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="3"/></animation></object>
    <object id="produce1-1" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="3"/></animation></object>
    <object id="base1-1" type="sprite"><animation ftl="0.1"><key frame="0" quad="0;0;30;0;30;20;0;20"/></animation></object>
    <object id="build1-2" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="3"/></animation></object>
    <object id="produce1-2" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="3"/></animation></object>
    <object id="base1-2" type="sprite"><animation ftl="0.1"><key frame="0" quad="0;0;30;0;30;20;0;20"/></animation></object>
  </childs></object>
  <object id="decor2" type="dummy"><animation ftl="0.1"><key frame="0"/></animation></object>
</childs></object></body>)";

// Creates a widget of type W, names it, attaches it to parent and calls NotifyLoaded. It must run
// before the parent's OnLoaded so the parent's lookup by name finds it, the way a screen
// description would build it.
template <class W>
W* Add(WidgetEx* parent, const std::string& name) {
  auto* w = new W();
  w->name = name;
  parent->AddWidget(w);
  w->NotifyLoaded();
  return w;
}

// Campaign fixture plus the string and event managers the dialogs read. It loads kPrices and kTown
// so building 1 and building 8 exist with the recipes and costs traced in the tests below.
class TownScreensTest : public CampaignFixture {
 protected:
  // The four labels are the texts the tests expect on the action button and on the quantity
  // dialog's OK button.
  void SetUp() override {
    CampaignFixture::SetUp();
    strings = new StringManager();
    events = new EventManager();
    strings->SetString("IDS_COMMON_BUILD", L"Build");
    strings->SetString("IDS_COMMON_UPGRADE", L"Upgrade");
    strings->SetString("IDS_COMMON_SALE", L"Sell");
    strings->SetString("IDS_COMMON_PURCHASE", L"Buy");
    // An ASSERT inside SetUp stops only SetUp, so later bodies would run on a town without prices;
    // the fatal failure still marks the test failed.
    ASSERT_TRUE(ReadPrices(kPrices));
    ASSERT_TRUE(ReadTown(kTown));
  }
  void TearDown() override {
    // Each manager is deleted first and its singleton reset after, so the next test's SetUp
    // creates fresh instances.
    delete events;
    EventManager::reset_instance();
    delete strings;
    StringManager::reset_instance();
    CampaignFixture::TearDown();
  }
  TownBuilding* Woodshop() { return town->GetBuilding(1); }

  StringManager* strings = nullptr;
  EventManager* events = nullptr;
};

// ---------------------------------------------------------------- production

class ProductionTest : public TownScreensTest {
 protected:
  // The dialog is bound to slot 1 through its BuildingId attribute. One material list, one order
  // bar and one result label are made for each product id 2 and 3, named with that id, before
  // OnLoaded binds them.
  void SetUp() override {
    TownScreensTest::SetUp();
    dialog = std::make_unique<BuildingMenu>();
    dialog->name = "Building1Menu";
    dialog->SetUserAttr("BuildingId", "1");
    gain = Add<ListViewWidget>(dialog.get(), "lvwGain");
    for (int id : {2, 3}) {
      materials[id] = Add<ListViewWidget>(dialog.get(), "lvwMaterial" + std::to_string(id));
      bars[id] = Add<ScrollbarExWidget>(dialog.get(), "sbrProduct" + std::to_string(id));
      results[id] = Add<StaticWidget>(dialog.get(), "sttProduct" + std::to_string(id));
    }
    cancel = Add<ButtonExWidget>(dialog.get(), "btnCancel");
    dialog->OnLoaded();
  }
  std::wstring MaterialText(int product, int entry) {
    int i = 0;
    for (Widget* w : materials[product]->children)
      if (auto* item = dynamic_cast<ListViewItemWidget*>(w))
        if (i++ == entry) return item->text;
    return L"<none>";
  }

  std::unique_ptr<BuildingMenu> dialog;
  ListViewWidget* gain = nullptr;
  // Indexed directly by product id, so only slots 2 and 3 are filled; 0 and 1 stay null.
  ListViewWidget* materials[4] = {};
  ScrollbarExWidget* bars[4] = {};
  StaticWidget* results[4] = {};
  ButtonExWidget* cancel = nullptr;
};

// Timber is item 0 and stone is item 1. A plank batch costs 2 timber and gives 2 planks; a beam
// batch costs 3 timber and 1 stone and gives 1 beam.
TEST_F(ProductionTest, OrdersFollowTheBarsAndNoRangeSpendsWhatTheOtherOrdersTake) {
  Woodshop()->level = 1;
  player->items = {{0, 10}, {1, 5}};
  dialog->OnActivate(nullptr, 0);
  ASSERT_EQ(dialog->building, Woodshop());
  EXPECT_EQ(bars[2]->maximum, 5);  // 10 timber, 2 a batch
  // min(10 / 3, 5 / 1) = 3 batches.
  EXPECT_EQ(bars[3]->maximum, 3);  // 3 timber and 1 stone a batch
  ASSERT_EQ(gain->children.size(), 2u);  // coins and stone a day
  // Nothing ordered: nothing taken, nothing made.
  EXPECT_EQ(MaterialText(2, 0), L"-0");
  EXPECT_EQ(results[2]->text, L"+0");
  // Three batches of planks: six planks ordered, nothing paid yet.
  bars[2]->SetValue(3);
  // Stock counts products, not batches: 3 batches times 2 planks per batch is 6.
  EXPECT_EQ(ItemMapGet(Woodshop()->stock, 2), 6);
  EXPECT_EQ(MaterialText(2, 0), L"-6");
  EXPECT_EQ(results[2]->text, L"+6");
  EXPECT_EQ(player->GetItem(0), 10);
  // The beams' range leaves out the 6 timber the planks take: one batch.
  EXPECT_EQ(bars[3]->maximum, 1);
  EXPECT_EQ(bars[2]->maximum, 5);
  bars[3]->SetValue(1);
  EXPECT_EQ(ItemMapGet(Woodshop()->stock, 3), 1);
  // After one beam batch (3 timber), 10 - 3 = 7 timber, and 7 / 2 gives 3 plank batches; the
  // current value of 3 still fits.
  EXPECT_EQ(bars[2]->maximum, 3);
  EXPECT_EQ(bars[2]->GetValue(), 3);
  // Everything ordered together is paid for by what the player holds.
  Woodshop()->PayForStock();
  // Timber 10 - 6 - 3 = 1; stone 5 - 1 = 4.
  EXPECT_EQ(player->GetItem(0), 1);
  EXPECT_EQ(player->GetItem(1), 4);
}

TEST_F(ProductionTest, CancelEmptiesTheOrdersAndTheResetOrdersNothing) {
  Woodshop()->level = 1;
  player->items = {{0, 10}};
  // Four planks at two per batch puts the bar at 2 when the dialog opens.
  Woodshop()->stock = {{2, 4}};  // two batches from an earlier visit
  dialog->OnActivate(nullptr, 0);
  EXPECT_EQ(bars[2]->GetValue(), 2);
  EXPECT_EQ(results[2]->text, L"+4");
  // The reset pulls the bars to 0..0: their events order nothing.
  dialog->ResetControls();
  EXPECT_EQ(bars[2]->GetValue(), 0);
  EXPECT_EQ(ItemMapGet(Woodshop()->stock, 2), 4);
  // A cancel press alone does nothing; the click cancels every order.
  dialog->OnButtonEvent(cancel, BUTTON_EVENT_PRESSED, 1, nullptr);
  EXPECT_FALSE(Woodshop()->stock.empty());
  dialog->OnButtonEvent(cancel, BUTTON_EVENT_CLICKED, 0, nullptr);
  EXPECT_TRUE(Woodshop()->stock.empty());
}

TEST_F(ProductionTest, ABuildingNotBuiltOrNotNamedShowsOnlyEmptyControls) {
  player->items = {{0, 10}};
  // With level 0 there is no level to read recipes from, so the ranges stay at 0 and a moved bar
  // orders nothing.
  dialog->OnActivate(nullptr, 0);  // level 0: no current level
  EXPECT_TRUE(gain->children.empty());
  EXPECT_EQ(bars[2]->maximum, 0);
  bars[2]->SetValue(1);
  EXPECT_TRUE(Woodshop()->stock.empty());
  // Empty, non-numeric, unknown and negative ids all leave building null, and OnActivate on such a
  // dialog must not fail.
  for (const char* id : {"", "x", "9", "-1"}) {
    BuildingMenu other;
    other.SetUserAttr("BuildingId", id);
    other.OnLoaded();
    EXPECT_EQ(other.building, nullptr) << id;
    other.OnActivate(nullptr, 0);
  }
}

// Two batches of 1e9 planks each need 2 x 2e9 = 4e9 timber, which is past INT32_MAX. The shown
// text proves the amount is computed wider than 32 bits.
TEST_F(ProductionTest, HugeRecipesShowWholeNumbers) {
  Woodshop()->level = 1;
  TownProduct& planks = Woodshop()->GetLevel(1)->products[2];
  planks.value = 1000000000;
  planks.cost = {{0, 2000000000}};
  player->items = {{0, INT32_MAX}};
  Woodshop()->stock = {{2, 2000000000}};  // two batches
  dialog->OnActivate(nullptr, 0);
  EXPECT_EQ(results[2]->text, L"+2000000000");
  EXPECT_EQ(MaterialText(2, 0), L"-4000000000");
}

TEST_F(ProductionTest, TheIconShowsTheCellOfTheLevel) {
  auto* icon = Add<ImageWidget>(dialog.get(), "BuildingIcon");
  MemoryImage strip;
  // 40 pixels in 2 columns gives 20-pixel cells: cell 0 starts at x 0 and cell 1 at x 20.
  strip.Create(40, 10);
  strip.mNumCols = 2;
  icon->SetImage(&strip);
  // Any level a profile or a script may set, to the ends of the numbers.
  for (auto [level, x] : {std::pair{1, 0}, {2, 20}, {3, 20}, {0, 0}, {INT32_MAX, 20}, {INT32_MIN, 0}}) {
    Woodshop()->level = level;
    dialog->OnActivate(nullptr, 0);
    EXPECT_EQ(icon->srcRect.x, x) << level;
  }
}

// ---------------------------------------------------------------- trading

class TradingTest : public TownScreensTest {
 protected:
  void SetUp() override {
    TownScreensTest::SetUp();
    dialog = std::make_unique<Building8Menu>();
    dialog->name = "Building8Menu";
    dialog->SetUserAttr("BuildingId", "8");
    Add<ListViewWidget>(dialog.get(), "lvwSales");
    Add<ScrollbarExWidget>(dialog.get(), "scbSales");
    Add<ScrollbarExWidget>(dialog.get(), "scbPurchases");
    Add<ListViewWidget>(dialog.get(), "lvwPurchases");
    Add<ButtonExWidget>(dialog.get(), "btnSale");
    Add<ButtonExWidget>(dialog.get(), "btnPurchase");
    Add<StaticWidget>(dialog.get(), "sttItem07");
    dialog->OnLoaded();
  }
  void Select(Building8Menu::TradeList& t, int32_t item) {
    ASSERT_NE(t.byItem.count(item), 0u) << item;
    t.list->SelectItem(t.byItem[item]);
  }
  std::wstring EntryText(Building8Menu::TradeList& t, int32_t item) {
    auto found = t.byItem.find(item);
    return found != t.byItem.end() ? found->second->text : L"<none>";
  }

  std::unique_ptr<Building8Menu> dialog;
};

TEST_F(TradingTest, PurchasePricesFollowTheTradingBuildingsLevel) {
  struct Case {
    int32_t level, base, price;
  } cases[] = {{0, 5, 5}, {1, 5, 10}, {2, 5, 7}, {2, 7, 10}, {3, 5, 5}, {4, 9, 9}};
  for (const Case& c : cases) {
    town->GetBuilding(8)->level = c.level;
    EXPECT_EQ(dialog->ApplyLevelToPrice(c.base), c.price) << c.level << " " << c.base;
  }
  // A dialog never loaded has no building to read a level from and returns the base unchanged.
  Building8Menu unbound;
  EXPECT_EQ(unbound.ApplyLevelToPrice(5), 5);
}

TEST_F(TradingTest, ListsLeaveOutMoneyUnpricedItemsAndStockBelowOne) {
  // Item 7 is money and item 5 has no price. The market holds a negative count of item 4 and zero
  // of item 9.
  player->items = {{0, 3}, {5, 4}, {7, 100}};
  market->stock = {{1, 2}, {4, -3}, {5, 1}, {7, 50}, {9, 0}};
  dialog->OnActivate(nullptr, 0);
  // Sales keep only item 0: item 5 is unpriced and item 7 is money.
  EXPECT_EQ(dialog->sales.byItem.size(), 1u);
  EXPECT_EQ(EntryText(dialog->sales, 0), L"x3");
  // A market owing cut stone offers none of it.
  EXPECT_EQ(dialog->purchases.byItem.size(), 1u);
  EXPECT_EQ(EntryText(dialog->purchases, 1), L"x2");
  EXPECT_EQ(dynamic_cast<StaticWidget*>(dialog->FindChild("sttItem07"))->text, L"100");
  EXPECT_TRUE(dialog->saleButton->disabled);
  EXPECT_TRUE(dialog->purchaseButton->disabled);
  // Entries the player cannot pay for one unit of are marked.
  player->items[7] = 2;
  dialog->RefreshAffordability();
  EXPECT_TRUE(dialog->purchases.byItem[1]->IsMarked());
  player->items[7] = 3;
  dialog->RefreshAffordability();
  EXPECT_FALSE(dialog->purchases.byItem[1]->IsMarked());
}

TEST_F(TradingTest, TwoUnitsSellOneAClickAndTheLastLeavesTheList) {
  player->items = {{0, 2}, {7, 10}};
  market->stock = {{7, 50}};
  dialog->OnActivate(nullptr, 0);
  // With only two units in stock, each click sells one unit directly, with no quantity dialog.
  Select(dialog->sales, 0);
  dialog->ClickSale();
  // Item 0 sells for 2: the player gains 2 coins and the market pays 2 of its 50 and takes the
  // unit into its stock.
  EXPECT_EQ(player->GetItem(0), 1);
  EXPECT_EQ(player->GetItem(7), 12);
  EXPECT_EQ(ItemMapGet(market->stock, 7), 48);
  EXPECT_EQ(EntryText(dialog->sales, 0), L"x1");
  EXPECT_EQ(EntryText(dialog->purchases, 0), L"x1");
  dialog->ClickSale();
  EXPECT_EQ(player->GetItem(0), 0);
  // Selling the last unit removes the sale entry. That also removes the selection, so the next
  // click finds nothing to sell.
  EXPECT_EQ(dialog->sales.byItem.count(0), 0u);
  EXPECT_EQ(EntryText(dialog->purchases, 0), L"x2");
  // 10 + 2 + 2 = 14 coins, shown on the money label.
  EXPECT_EQ(dynamic_cast<StaticWidget*>(dialog->FindChild("sttItem07"))->text, L"14");
  // Nothing selected: nothing happens.
  dialog->ClickSale();
  EXPECT_EQ(player->GetItem(7), 14);
}

TEST_F(TradingTest, BuyingStopsAtTheMoneyTheStockAndWhatTheCountCanHold) {
  // Item 4's base price is 5, and the trading level 2 makes it 7.
  town->GetBuilding(8)->level = 2;  // 5 -> 7 a unit
  player->items = {{7, 20}, {1, INT32_MAX - 1}};
  market->stock = {{4, 9}, {1, 10}};
  dialog->OnActivate(nullptr, 0);
  // 20 coins buy two at 7: one a click, without the quantity dialog.
  Select(dialog->purchases, 4);
  // The third click finds 20 - 14 = 6 coins, less than 7, and buys nothing.
  dialog->ClickPurchase();
  dialog->ClickPurchase();
  dialog->ClickPurchase();
  EXPECT_EQ(player->GetItem(4), 2);
  EXPECT_EQ(player->GetItem(7), 6);
  // The market receives 14 coins, and its item 4 stock drops from 9 to 7.
  EXPECT_EQ(ItemMapGet(market->stock, 7), 14);
  EXPECT_EQ(EntryText(dialog->purchases, 4), L"x7");
  EXPECT_EQ(EntryText(dialog->sales, 4), L"x2");
  // Marked because the 6 coins left cannot pay the 7 for one unit.
  EXPECT_TRUE(dialog->purchases.byItem[4]->IsMarked());
  // One more stone fills the player's count; a second one is not paid for.
  player->items[7] = 100;
  Select(dialog->purchases, 1);
  dialog->ClickPurchase();
  dialog->Buy(5, dialog->purchases.byItem[1]);
  EXPECT_EQ(player->GetItem(1), INT32_MAX);
  EXPECT_EQ(player->GetItem(7), 100 - 4);
  EXPECT_EQ(ItemMapGet(market->stock, 1), 9);
}

TEST_F(TradingTest, CountsBeyondSixteenBitsStayWhole) {
  player->items = {{0, 70000}, {7, 0}};
  market->stock = {{0, 65536}, {7, 1000000}};
  dialog->OnActivate(nullptr, 0);
  EXPECT_EQ(EntryText(dialog->sales, 0), L"x70000");
  EXPECT_EQ(EntryText(dialog->purchases, 0), L"x65536");
  EXPECT_EQ(dialog->purchases.CountOf(dialog->purchases.byItem[0]), 65536);
  // 69999 units at 2 each is 139998 coins. The market's stock grows from 65536 to 135535, which
  // CountOf reads back whole.
  dialog->Sell(dialog->sales.byItem[0], 69999);
  EXPECT_EQ(player->GetItem(0), 1);
  EXPECT_EQ(player->GetItem(7), 139998);
  EXPECT_EQ(EntryText(dialog->sales, 0), L"x1");
  EXPECT_EQ(EntryText(dialog->purchases, 0), L"x135535");
  EXPECT_EQ(dialog->purchases.CountOf(dialog->purchases.byItem[0]), 135535);
}

TEST_F(TradingTest, TheQuantityDialogTradesWhatIsChosenAndCancelTradesNothing) {
  MyMenuFactory factory;
  MenuController controller(nullptr);
  player->items = {{2, 5}, {7, 100}};
  market->stock = {{4, 4}, {7, 10}};
  dialog->OnActivate(nullptr, 0);
  // Five planks: the sale goes through the dialog, 0..5 at 6 a unit.
  Select(dialog->sales, 2);
  // Five planks is above the two-unit direct path, so the click opens a quantity dialog with this
  // menu as its listener.
  dialog->ClickSale();
  ItemNumberMenu* quantity = dialog->quantityDialog;
  ASSERT_NE(quantity, nullptr);
  EXPECT_EQ(quantity->listener, dialog.get());
  EXPECT_EQ(quantity->mode, ItemNumberMenu::kSale);
  EXPECT_EQ(quantity->most, 5);
  EXPECT_EQ(quantity->unitPrice, 6);
  // The quantity dialog's widgets are added only after ClickSale creates it, then bound by its own
  // OnActivate.
  auto* scroll = Add<ScrollbarExWidget>(quantity, "ItemScroll");
  auto* count = Add<StaticWidget>(quantity, "ItemStatic");
  auto* money = Add<StaticWidget>(quantity, "MoneyStatic");
  auto* ok = Add<ButtonExWidget>(quantity, "OkButton");
  auto* cancel = Add<ButtonExWidget>(quantity, "CancelButton");
  quantity->OnActivate(nullptr, 0);
  EXPECT_EQ(scroll->maximum, 5);
  EXPECT_EQ(ok->text, L"Sell");
  scroll->SetValue(3);
  EXPECT_EQ(count->text, L"3");
  // 3 planks at 6 each is 18.
  EXPECT_EQ(money->text, L"18");
  // Cancel leaves chosen at 0. The deactivation event that follows then trades nothing.
  quantity->OnButtonEvent(cancel, BUTTON_EVENT_CLICKED, 0, nullptr);
  EXPECT_EQ(quantity->chosen, 0);
  dialog->OnMenuEvent(quantity, MENU_EVENT_DEACTIVATED, 0, 0);
  EXPECT_EQ(player->GetItem(2), 5);
  // Again, confirmed this time.
  dialog->ClickSale();
  // The same quantity dialog object is reused for the second sale.
  quantity->OnActivate(nullptr, 0);
  scroll->SetValue(3);
  quantity->OnButtonEvent(ok, BUTTON_EVENT_CLICKED, 0, nullptr);
  dialog->OnMenuEvent(quantity, MENU_EVENT_DEACTIVATED, 0, 0);
  EXPECT_EQ(player->GetItem(2), 2);
  // Planks 5 - 3 = 2; coins 100 + 18 = 118.
  EXPECT_EQ(player->GetItem(7), 118);
  // Money for 23 at 5 a unit, four offered: the purchase range is 0..4.
  Select(dialog->purchases, 4);
  dialog->ClickPurchase();
  EXPECT_EQ(quantity->mode, ItemNumberMenu::kPurchase);
  EXPECT_EQ(quantity->most, 4);
  EXPECT_EQ(quantity->unitPrice, 5);
  quantity->OnActivate(nullptr, 0);
  EXPECT_EQ(ok->text, L"Buy");
  scroll->SetValue(4);
  quantity->OnButtonEvent(ok, BUTTON_EVENT_CLICKED, 0, nullptr);
  dialog->OnMenuEvent(quantity, MENU_EVENT_DEACTIVATED, 0, 0);
  EXPECT_EQ(player->GetItem(4), 4);
  EXPECT_EQ(player->GetItem(7), 98);
  // Buying all four empties the market's item 4, and its purchase entry is removed.
  EXPECT_EQ(dialog->purchases.byItem.count(4), 0u);
  // A dialog the trading post did not open is not its business.
  ItemNumberMenu stranger;
  stranger.chosen = 2;
  stranger.entry = dialog->sales.byItem[2];
  dialog->OnMenuEvent(&stranger, MENU_EVENT_DEACTIVATED, 0, 0);
  EXPECT_EQ(player->GetItem(2), 2);
}

// ---------------------------------------------------------------- the town screen

class TownMenuTest : public TownScreensTest {
 protected:
  // The scene is written to a temporary file because LoadAnimation reads a path. The picture is
  // added and loaded before the named buttons, labels and carrier, and OnLoaded binds them all.
  void SetUp() override {
    TownScreensTest::SetUp();
    const std::string path = ::testing::TempDir() + "town-screen-scene.xml";
    std::ofstream(path) << kScene;
    screen = std::make_unique<TownMenu>();
    screen->name = "TownMenu";
    picture = new TownWidget();
    picture->name = "Town";
    screen->AddWidget(picture);
    ASSERT_TRUE(picture->LoadAnimation(path));
    picture->NotifyLoaded();
    action = Add<ButtonExWidget>(screen.get(), "btnActionBuilding1");
    button = Add<ButtonExWidget>(screen.get(), "btnBuilding1");
    flag = Add<ImageWidget>(screen.get(), "Flag1Image");
    // Count labels for items 0, 2 and 7 only. Beams (item 3) have no label, which the production
    // test relies on.
    Add<StaticWidget>(screen.get(), "sttItem00");
    Add<StaticWidget>(screen.get(), "sttItem02");
    Add<StaticWidget>(screen.get(), "sttItem07");
    map = Add<ButtonExWidget>(screen.get(), "btnMap");
    carrier = Add<CarrierWidget>(screen.get(), "Carrier");
    screen->OnLoaded();
  }
  // Flies every product in the air to its count.
  void Land() {
    // Advances the carrier in 20-unit steps until nothing is in flight, for at most 200 steps, so
    // a flight that never lands cannot hang the loop.
    for (int i = 0; i < 200 && carrier->HasActive(); ++i) carrier->Advance(20.0f);
  }
  // Plays the scene's animations to their ends.
  void Finish() {
    // Ten steps of 0.1 s cover the four-frame build and produce tracks, which have 0.1 s per
    // frame.
    for (int i = 0; i < 10; ++i) picture->Advance(0.1f);
  }
  // Fakes the close of a yes/no question about a building id. The screen reads the result and the
  // building_id attribute from the closed dialog.
  void CloseQuestion(const std::string& id, int32_t result) {
    YesNoDialog question;
    question.name = "YesNoDialog";
    question.result = result;
    question.SetUserAttr("building_id", id);
    screen->OnMenuEvent(&question, MENU_EVENT_DEACTIVATED, 0, 0);
  }
  // Fakes the close of a building dialog named by name, for the slot given in BuildingId.
  void CloseDialog(const std::string& name, const std::string& slot) {
    MenuExWidget dialog;
    dialog.name = name;
    dialog.SetUserAttr("BuildingId", slot);
    screen->OnMenuEvent(&dialog, MENU_EVENT_DEACTIVATED, 0, 0);
  }
  std::wstring Count(int id) { return screen->counts.at(id)->text; }

  std::unique_ptr<TownMenu> screen;
  TownWidget* picture = nullptr;
  ButtonExWidget* action = nullptr;
  ButtonExWidget* button = nullptr;
  ImageWidget* flag = nullptr;
  ButtonExWidget* map = nullptr;
  CarrierWidget* carrier = nullptr;
};

TEST_F(TownMenuTest, ButtonsFollowLevelsCostsAndObjectives) {
  ASSERT_EQ(screen->townWidget, picture);
  EXPECT_EQ(picture->townListener, screen.get());
  EXPECT_EQ(screen->counts.size(), 3u);
  player->items = {{0, 4}, {7, 10}};
  // An objective that needs building 1 at level 1 makes its flag visible until that level is
  // reached.
  objective->AddItem("shop", "IDS_SHOP", "");
  objective->AddItemBuilding("shop", 1, 1);
  screen->RefreshAll();
  EXPECT_EQ(action->text, L"Build");
  // Building costs 5 timber and 10 coins, so 4 timber leaves the action frozen.
  EXPECT_TRUE(action->frozen);  // 5 timber needed
  EXPECT_TRUE(button->frozen);  // not built
  EXPECT_TRUE(flag->visible);   // the objective needs it
  EXPECT_EQ(Count(0), L"4");
  EXPECT_TRUE(map->frozen == false);
  player->items[0] = 5;
  screen->RefreshAll();
  EXPECT_FALSE(action->frozen);
  Woodshop()->level = 1;
  screen->RefreshAll();
  EXPECT_EQ(action->text, L"Upgrade");
  // Level 2 costs 50 timber.
  EXPECT_TRUE(action->frozen);  // 50 timber needed
  EXPECT_FALSE(button->frozen);
  EXPECT_FALSE(flag->visible);
  EXPECT_EQ(picture->FindBuilding(1)->shownLevel, 1);
  Woodshop()->level = 2;
  screen->RefreshAll();
  // Level 2 is the woodshop's last level, so there is no action label.
  EXPECT_EQ(action->text, L"");  // the last level
  EXPECT_TRUE(action->frozen);
}

TEST_F(TownMenuTest, YesPlaysTheBuildThenUpgradesAndTheSlotWaitsForItsEnd) {
  player->items = {{0, 6}, {7, 10}};
  screen->RefreshAll();
  // A no answer, an unreadable id and an unknown building must each build nothing and leave
  // nothing busy.
  CloseQuestion("1", YesNoDialog::kNo);
  CloseQuestion("x", YesNoDialog::kYes);
  CloseQuestion("5", YesNoDialog::kYes);  // no such building
  EXPECT_EQ(Woodshop()->level, 0);
  EXPECT_EQ(screen->GetBusyCount(), 0u);
  CloseQuestion("1", YesNoDialog::kYes);
  EXPECT_EQ(Woodshop()->level, 1);
  // 6 - 5 = 1 timber, and the timber label is refreshed at once.
  EXPECT_EQ(player->GetItem(0), 1);
  EXPECT_EQ(Count(0), L"1");
  // While the build plays, the slot, its buttons and the map button are frozen, so nothing can
  // leave or act on the town.
  EXPECT_EQ(screen->GetBusyCount(), 1u);
  EXPECT_TRUE(screen->slots[1].busy);
  EXPECT_TRUE(button->frozen);
  EXPECT_TRUE(action->frozen);
  EXPECT_TRUE(map->frozen);
  EXPECT_EQ(picture->FindBuilding(1)->animationKind, TOWN_ANIMATION_BUILD);
  // When the build animation ends, the slot is released and the controls unfreeze.
  Finish();
  EXPECT_EQ(screen->GetBusyCount(), 0u);
  EXPECT_FALSE(screen->slots[1].busy);
  EXPECT_FALSE(button->frozen);
  EXPECT_FALSE(map->frozen);
}

// A level at the end of the numbers has no level above it: nothing to build
// there, and a yes (from a question opened before the level was set) builds
// nothing.
TEST_F(TownMenuTest, TheLastNumberAsALevelOffersNothingAbove) {
  // A yes after the level reached INT32_MAX must not compute a level above it, pay for one, or
  // start an animation.
  player->items = {{0, 100}, {7, 100}};
  Woodshop()->level = INT32_MAX;
  screen->RefreshAll();
  EXPECT_EQ(action->text, L"");
  EXPECT_TRUE(action->frozen);
  // Hovering the action button must show no price list, or an empty one, since there is no next
  // level.
  screen->OnButtonEvent(action, BUTTON_EVENT_ENTERED, 0, nullptr);
  EXPECT_TRUE(screen->priceList == nullptr || screen->priceList->children.empty());
  CloseQuestion("1", YesNoDialog::kYes);
  EXPECT_EQ(Woodshop()->level, INT32_MAX);
  EXPECT_EQ(screen->GetBusyCount(), 0u);
  EXPECT_EQ(player->GetItem(7), 100);
}

TEST_F(TownMenuTest, AProductionIsPaidPlayedFlownAndDeliveredAndNeverLocksTheTown) {
  ASSERT_EQ(screen->carrier, carrier);
  EXPECT_EQ(carrier->GetPoolSize(), 16);
  Woodshop()->level = 1;
  player->items = {{0, 20}, {1, 5}};
  screen->RefreshAll();
  // Closing the trading post, or a production dialog without orders, starts nothing.
  CloseDialog("Building8Menu", "8");
  CloseDialog("Building1Menu", "1");
  EXPECT_EQ(screen->GetBusyCount(), 0u);
  // Planks (with a count on the screen) and beams (without) ordered together.
  Woodshop()->Produce(2, 2);
  Woodshop()->Produce(3, 1);
  CloseDialog("Building1Menu", "1");
  EXPECT_EQ(player->GetItem(0), 20 - 4 - 3);
  EXPECT_EQ(player->GetItem(1), 4);
  EXPECT_EQ(screen->GetBusyCount(), 1u);
  EXPECT_TRUE(picture->FindBuilding(1)->busy);
  Finish();
  // The planks fly from the building to their count; the slot waits.
  ASSERT_EQ(carrier->GetActiveCount(), 1);
  carrier->ForEachActive([](CarrierElement* e) {
    EXPECT_EQ(e->payloadKey, 1);
    EXPECT_EQ(e->GetPosition().x, 50.0f);  // the building's place in the picture
    EXPECT_EQ(e->GetPosition().y, 40.0f);
  });
  EXPECT_EQ(player->GetItem(2), 0);
  EXPECT_EQ(screen->GetBusyCount(), 1u);
  EXPECT_TRUE(picture->FindBuilding(1)->busy);
  EXPECT_TRUE(map->frozen);
  // Nothing reaches the player until the flight lands. On arrival both products are delivered, the
  // stock empties and the slot is released.
  Land();
  // On arrival the whole order reaches the player.
  EXPECT_EQ(player->GetItem(2), 4);
  EXPECT_EQ(player->GetItem(3), 1);
  EXPECT_EQ(Count(2), L"4");
  EXPECT_TRUE(Woodshop()->stock.empty());
  EXPECT_EQ(screen->GetBusyCount(), 0u);
  EXPECT_FALSE(screen->slots[1].busy);
  EXPECT_FALSE(picture->FindBuilding(1)->busy);
  EXPECT_FALSE(map->frozen);
  // Only beams, which no count shows: delivered at once all the same.
  Woodshop()->Produce(3, 1);
  CloseDialog("Building1Menu", "1");
  Finish();
  EXPECT_FALSE(carrier->HasActive());
  EXPECT_EQ(player->GetItem(3), 2);
  EXPECT_EQ(screen->GetBusyCount(), 0u);
  EXPECT_FALSE(picture->FindBuilding(1)->busy);
  // A level the picture lacks: delivered at once, nothing waits.
  Woodshop()->levels.resize(3);
  Woodshop()->levels[2].products = Woodshop()->levels[0].products;
  Woodshop()->level = 3;
  screen->RefreshAll();
  Woodshop()->Produce(2, 1);
  CloseDialog("Building1Menu", "1");
  EXPECT_EQ(player->GetItem(2), 6);
  EXPECT_EQ(screen->GetBusyCount(), 0u);
  EXPECT_FALSE(screen->slots[1].busy);
}

TEST_F(TownMenuTest, AProductThatCannotTakeOffIsDeliveredAtOnce) {
  Woodshop()->level = 1;
  player->items = {{0, 20}};
  screen->RefreshAll();
  // The count sits exactly where the building stands: a flight of no length.
  StaticWidget* planks = screen->counts.at(2);
  // A 20 x 20 label at (40, 30) has its centre at (50, 40), the building's own position, so the
  // flight has zero length.
  planks->Resize(40, 30, 20, 20);
  Woodshop()->Produce(2, 1);
  CloseDialog("Building1Menu", "1");
  Finish();
  EXPECT_FALSE(carrier->HasActive());
  EXPECT_EQ(player->GetItem(2), 2);
  EXPECT_EQ(screen->GetBusyCount(), 0u);
  EXPECT_FALSE(picture->FindBuilding(1)->busy);
}

TEST_F(TownMenuTest, TheTutorialComesOnTheFirstVisitOnlyAndDecorFollowsTheTown) {
  screen->OnActivate(nullptr, 0);
  // OnActivate marks the town as visited. The tutorial flag is set only once the switcher reports
  // the screen fully opened, not when opening begins.
  EXPECT_EQ(ItemMapGet(player->tutorials, TownMenu::kTownVisited), 1);
  screen->OnSwitcherEvent(nullptr, SWITCHER_OPEN_BEGIN);
  EXPECT_EQ(ItemMapGet(player->tutorials, TownMenu::kTownTutorial), 0);
  screen->OnSwitcherEvent(nullptr, SWITCHER_OPENED);
  EXPECT_EQ(ItemMapGet(player->tutorials, TownMenu::kTownTutorial), 1);
  // Decoration 2 is shown while the town's decor map holds it and hidden once the map is cleared.
  town->decor = {{2, 1}};
  screen->RefreshAll();
  EXPECT_TRUE(picture->decor.at(2)->mVisibility);
  town->decor.clear();
  screen->RefreshAll();
  EXPECT_FALSE(picture->decor.at(2)->mVisibility);
}

// Each case is a widget name, whether it parses, and the slot it yields. A missing number, a sign,
// a hex form and a number past the 32-bit range are all rejected.
TEST(TownSlotNames, OnlyDecimalSlotNumbersCount) {
  struct Case {
    const char* name;
    bool ok;
    int32_t slot;
  } cases[] = {{"btnBuilding3", true, 3}, {"btnBuilding12", true, 12}, {"btnBuilding", false, 0},
               {"btnBuildingx", false, 0}, {"btnBuilding-1", false, 0}, {"btnBuilding0x1", false, 0},
               {"btnBuilding99999999999", false, 0}};
  for (const Case& c : cases) {
    int32_t slot = 0;
    EXPECT_EQ(SlotFromName(c.name, "btnBuilding", &slot), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(slot, c.slot) << c.name;
    }
  }
}

}  // namespace
}  // namespace Kite
