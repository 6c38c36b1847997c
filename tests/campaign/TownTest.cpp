// The town table, building and upgrading, production and the daily gains.
#include <gtest/gtest.h>

#include <string>

#include "CampaignFixture.h"

using namespace Kite;

namespace {

// Each price is a bundle named by its id, and an attribute iN gives the count of item N, so
// cost_mill_1 reads as ItemMap{{0, 10}, {7, 5}}, which the first test checks.
const char* const kPrices =
    "<prices>"
    "<price id=\"cost_mill_1\" i0=\"10\" i7=\"5\"/><price id=\"cost_mill_2\" i0=\"20\" i7=\"30\"/>"
    "<price id=\"gain_mill_1\" i7=\"2\"/><price id=\"gain_mill_2\" i7=\"4\" i2=\"1\"/>"
    "<price id=\"recipe_planks\" i0=\"2\"/><price id=\"recipe_beams\" i0=\"3\" i1=\"1\"/>"
    "<price id=\"gain_hut\" i7=\"1\"/>"
    "</prices>";

// The Mill (index 1) has two levels whose cost and gain name bundles of kPrices, and its first
// level makes products 2 and 3. The Hut (index 0) has one level with a gain and no cost. The Hut
// is listed after the Mill yet is found at index 0, so buildings are placed by id, not by their
// order in the file.
const char* const kTown =
    "<town><buildings>"
    "<building id=\"1\" name=\"Mill\">"
    "  <level id=\"1\" cost=\"cost_mill_1\" gain=\"gain_mill_1\">"
    "    <products><product id=\"2\" cost=\"recipe_planks\" value=\"5\"/><product id=\"3\" cost=\"recipe_beams\"/></products>"
    "  </level>"
    "  <level id=\"2\" cost=\"cost_mill_2\" gain=\"gain_mill_2\"/>"
    "</building>"
    "<building id=\"0\" name=\"Hut\"><level id=\"1\" gain=\"gain_hut\"/></building>"
    "</buildings></town>";

// Prices are read before the town because levels look up their cost, gain and recipe names among
// the bundles already known; a name not found gives an empty map.
class TownTest : public CampaignFixture {
 protected:
  void SetUp() override {
    CampaignFixture::SetUp();
    ASSERT_TRUE(ReadPrices(kPrices));
    ASSERT_TRUE(ReadTown(kTown));
    // The mill pointer is taken once, and later tests read tables again and expect this same
    // object to change, so a reading fills the existing buildings in place.
    mill = town->GetBuilding(1);
    ASSERT_NE(mill, nullptr);
  }
  TownBuilding* mill = nullptr;
};

}  // namespace

// Levels are numbered from 1: GetLevel gives null for 0, for negatives and for numbers past
// LevelCount, GetBuilding gives null for indices outside the table, and CurrentLevel is null while
// level is 0.
TEST_F(TownTest, TheTableNamesBuildingsLevelsAndProducts) {
  EXPECT_EQ(mill->name, "Mill");
  ASSERT_EQ(mill->LevelCount(), 2);
  EXPECT_EQ(mill->GetLevel(1)->cost, (ItemMap{{0, 10}, {7, 5}}));
  EXPECT_EQ(mill->GetLevel(2)->gain, (ItemMap{{2, 1}, {7, 4}}));
  const TownProduct* planks = mill->GetLevel(1)->FindProduct(2);
  ASSERT_NE(planks, nullptr);
  EXPECT_EQ(planks->value, 5);
  EXPECT_EQ(planks->cost, (ItemMap{{0, 2}}));
  EXPECT_EQ(mill->GetLevel(1)->FindProduct(3)->value, 1) << "no value: batches of one";
  EXPECT_EQ(mill->GetLevel(1)->FindProduct(4), nullptr);
  EXPECT_EQ(town->GetBuilding(0)->name, "Hut");
  EXPECT_TRUE(town->GetBuilding(0)->GetLevel(1)->cost.empty()) << "no cost: free";
  for (int32_t index : {-1, 9, 1000}) EXPECT_EQ(town->GetBuilding(index), nullptr) << index;
  for (int32_t n : {-1, 0, 3}) EXPECT_EQ(mill->GetLevel(n), nullptr) << n;
  EXPECT_EQ(mill->CurrentLevel(), nullptr) << "not built";
}

// Building 9 lies beyond the table and is dropped, as are buildings with a negative, missing or
// non-numeric id. Building 2 is given twice, and the second element adds level 2 to what the first
// one read.
TEST_F(TownTest, MalformedElementsAreSkipped) {
  const std::string name(200, 'q');
  ASSERT_TRUE(ReadTown(
      "<town><buildings>"
      "<building id=\"9\" name=\"Beyond\"><level id=\"1\" gain=\"gain_hut\"/></building>"
      "<building id=\"-1\"/><building name=\"NoId\"/><building id=\"two\"/>"
      "<building id=\"2\" name=\"" + name + "\">"
      "  <level id=\"0\" gain=\"gain_hut\"/><level id=\"-1\"/><level gain=\"gain_hut\"/><level id=\"x\"/>"
      "  <level id=\"3\" cost=\"unknown_bundle\"><products><product id=\"5\" value=\"0\"/>"
      "    <product id=\"6\" value=\"-4\"/><product id=\"7\" value=\"many\"/><product value=\"3\"/></products></level>"
      "  <level id=\"1\" gain=\"gain_hut\"/>"
      "  <level id=\"2000000000\" gain=\"gain_hut\"/>"
      "</building>"
      "<building id=\"2\" name=\"" + name + "\"><level id=\"2\" gain=\"gain_hut\"/></building>"
      "</buildings></town>"));
  TownBuilding* b = town->GetBuilding(2);
  EXPECT_EQ(b->name, name) << "a long name is kept whole";
  EXPECT_EQ(b->GetLevel(2)->gain, (ItemMap{{7, 1}})) << "a building given twice is filled again";
  // Level ids 0, -1, text and 2000000000 are dropped, and the kept levels are numbered 1 to 3 with
  // no gap.
  ASSERT_EQ(b->LevelCount(), 3) << "levels 1 and 3 without 2; level 0, -1, text ids and a huge id are skipped";
  EXPECT_EQ(b->GetLevel(1)->gain, (ItemMap{{7, 1}}));
  EXPECT_TRUE(b->GetLevel(2)->cost.empty() && b->GetLevel(2)->products.empty());
  EXPECT_TRUE(b->GetLevel(3)->cost.empty()) << "an unknown bundle costs nothing";
  ASSERT_EQ(b->GetLevel(3)->products.size(), 3u);
  // A value of 0, a negative value or text falls back to batches of one, as an absent value does;
  // the product with no id is the one that is dropped, which leaves 3.
  for (int32_t id : {5, 6, 7}) EXPECT_EQ(b->GetLevel(3)->FindProduct(id)->value, 1) << id;
  EXPECT_EQ(town->GetBuilding(1)->LevelCount(), 2) << "the mill stays as read before";
  for (const TownBuilding& building : town->buildings) EXPECT_NE(building.name, "Beyond");
}

// The mismatched closing tag makes the parser refuse the table before any building changes, so the
// mill read in SetUp keeps its name and its two levels.
TEST_F(TownTest, ATableTheParserRefusesLeavesTheTownAsItWas) {
  EXPECT_FALSE(ReadTown("<town><buildings><building id=\"1\" name=\"Broken\"><level id=\"4\"/></buildings></town>"));
  EXPECT_EQ(mill->name, "Mill");
  EXPECT_EQ(mill->LevelCount(), 2);
}

// A town table that cannot be opened, names no building or is cut short is
// said on standard error with its file: the town then offers nothing to
// build, which a player could not tell from a bare town.
TEST_F(TownTest, ATableThatIsMissingEmptyOrCutShortIsSaid) {
  ExpectEachSaid({
      {"missing", [&] { return town->Load(); }, false,
       "data/xml/town.xml: cannot be opened; the town offers nothing to build\n"},
      {"empty file", [&] { return ReadTown(""); }, true,
       "town.xml: names no building; the town offers nothing to build\n"},
      {"no buildings", [&] { return ReadTown("<town><buildings/></town>"); }, true,
       "town.xml: names no building; the town offers nothing to build\n"},
      {"cut short", [&] { return ReadTown("<town><buildings>\n<building id=\"1\" name=\"Mill\"/>\n"); }, false,
       "town.xml:3: Unexpected End of File: 'buildings' Not Closed; the town table is not used\n"},
      {"whole", [&] { return ReadTown(kTown); }, true, ""},
  });
  EXPECT_EQ(mill->name, "Mill");
}

// A second table merges into the first: the name and the gain are replaced, a missing cost keeps
// the old one, and level 2 and product 3, which this table does not name, stay.
TEST_F(TownTest, ReadingAgainFillsTheSameLevels) {
  ASSERT_TRUE(ReadTown(
      "<town><buildings><building id=\"1\" name=\"Sawmill\"><level id=\"1\" gain=\"gain_hut\">"
      "<products><product id=\"2\" value=\"3\"/></products></level></building></buildings></town>"));
  EXPECT_EQ(mill->name, "Sawmill");
  EXPECT_EQ(mill->LevelCount(), 2);
  const TownLevel* one = mill->GetLevel(1);
  EXPECT_EQ(one->cost, (ItemMap{{0, 10}, {7, 5}})) << "an absent cost leaves the cost as it was";
  EXPECT_EQ(one->gain, (ItemMap{{7, 1}}));
  EXPECT_EQ(one->FindProduct(2)->value, 3);
  EXPECT_EQ(one->FindProduct(2)->cost, (ItemMap{{0, 2}})) << "a product given again keeps its cost without one";
  EXPECT_NE(one->FindProduct(3), nullptr);
}

// With {0: 25, 7: 5}, level 1 costs {0: 10, 7: 5} and leaves {0: 15}, and the entry that reaches 0
// leaves the map. Level 2 costs {0: 20, 7: 30}, which is not covered until the items are set to
// exactly that.
TEST_F(TownTest, BuildingAndUpgradingTakeTheCost) {
  player->items = {{0, 25}, {7, 5}};
  EXPECT_FALSE(mill->Upgrade(3)) << "no such level";
  EXPECT_FALSE(mill->Upgrade(2)) << "the cost is not covered";
  EXPECT_TRUE(mill->Upgrade(1));
  EXPECT_EQ(mill->level, 1);
  EXPECT_EQ(player->items, (ItemMap{{0, 15}})) << "the money is spent to the last coin";
  EXPECT_FALSE(mill->Upgrade(2));
  player->items = {{0, 20}, {7, 30}};
  EXPECT_TRUE(mill->Upgrade(2));
  EXPECT_EQ(player->items, (ItemMap()));
  // GetBuildingLevels maps each built building's index to its level, so the unbuilt Hut is absent.
  EXPECT_EQ(town->GetBuildingLevels(), (ItemMap{{1, 2}}));
}

// Produce(product, batches) stores batches times the product's value in stock: 3 batches of planks
// worth 5 each give 15, and StockBatches divides back to 3. Both calls fail while the building has
// no level.
TEST_F(TownTest, ProductionOrdersPaysAndDelivers) {
  EXPECT_FALSE(mill->Produce(2, 3)) << "not built";
  int32_t batches = -1;
  EXPECT_FALSE(mill->StockBatches(2, batches));
  mill->level = 1;
  EXPECT_FALSE(mill->Produce(4, 1)) << "the level makes no such product";
  EXPECT_TRUE(mill->Produce(2, 3));
  EXPECT_EQ(ItemMapGet(mill->stock, 2), 15);
  ASSERT_TRUE(mill->StockBatches(2, batches));
  EXPECT_EQ(batches, 3);

  // PayForStock takes the recipe cost of every ordered batch from the items without comparing it
  // to what is held: 4 - 3 * 2 = -2. CollectStock then moves the stock into the items, empties it,
  // and returns false when there is nothing to move.
  player->items = {{0, 4}};
  EXPECT_TRUE(mill->PayForStock());
  EXPECT_EQ(player->GetItem(0), -2) << "three batches of 2 taken even from 4";
  EXPECT_TRUE(mill->CollectStock());
  EXPECT_EQ(ItemMapGet(player->items, 2), 15);
  EXPECT_TRUE(mill->stock.empty());
  EXPECT_FALSE(mill->CollectStock());
  EXPECT_FALSE(mill->PayForStock()) << "nothing ordered";

  EXPECT_TRUE(mill->Produce(2, 1));
  EXPECT_TRUE(mill->Produce(2, 0));
  EXPECT_TRUE(mill->stock.empty()) << "an order of 0 cancels";
  mill->stock[99] = 4;  // no recipe: costs nothing, still delivered
  player->items = {{0, 1}};
  EXPECT_TRUE(mill->PayForStock());
  EXPECT_EQ(player->items, (ItemMap{{0, 1}}));
  EXPECT_TRUE(mill->CollectStock());
  EXPECT_EQ(ItemMapGet(player->items, 99), 4);
}

// Production is not saved in a profile: a change of player (whose load
// resets the campaign first) starts the town from the new profile alone, and
// what the player before had ordered or paid for is not delivered to the
// next one.
TEST_F(TownTest, AChangeOfPlayerDropsTheProductionInProgress) {
  // player->Reset() also empties the mill's stock. The level is set to 1 again after each reset so
  // that the calls that follow are judged on a built mill.
  mill->level = 1;
  player->items = {{0, 20}};
  ASSERT_TRUE(mill->Produce(2, 3));
  ASSERT_TRUE(mill->PayForStock());  // the product is on its way to the counts
  player->Reset();
  EXPECT_TRUE(mill->stock.empty());
  int32_t batches = -1;
  mill->level = 1;
  ASSERT_TRUE(mill->StockBatches(2, batches));
  EXPECT_EQ(batches, 0) << "the production dialog shows no order";
  EXPECT_FALSE(mill->CollectStock()) << "its arrival brings nothing";
  EXPECT_TRUE(player->items.empty());

  ASSERT_TRUE(mill->Produce(3, 2));  // ordered, not yet paid
  player->Reset();
  mill->level = 1;
  EXPECT_FALSE(mill->PayForStock()) << "the next player pays for no order of the last one";
  EXPECT_TRUE(player->items.empty());
}

// MostBatches counts how many batches the player's items cover after taking away what other
// products' orders have promised. Planks get 12 / 2 = 6, and beams get min(12 / 3, 5 / 1) = 4.
// After 3 planks promise 6 timber, beams get (12 - 6) / 3 = 2, and after 2 beams take 6 more,
// planks get (12 - 6) / 2 = 3. Paying then leaves timber at 0, so it leaves the map, and stone at
// 5 - 2 = 3.
TEST_F(TownTest, ProductsSharingAMaterialAreLimitedByEachOthersOrders) {
  mill->level = 1;
  player->items = {{0, 12}, {1, 5}};  // planks take 2 timber, beams 3 timber and a stone
  EXPECT_EQ(mill->MostBatches(2), 6);
  EXPECT_EQ(mill->MostBatches(3), 4);
  ASSERT_TRUE(mill->Produce(2, 3));  // 6 timber promised to planks
  EXPECT_EQ(mill->MostBatches(3), 2);
  EXPECT_EQ(mill->MostBatches(2), 6) << "a product's own order does not limit it";
  ASSERT_TRUE(mill->Produce(3, mill->MostBatches(3)));
  EXPECT_EQ(mill->MostBatches(2), 3);
  ASSERT_TRUE(mill->PayForStock());
  EXPECT_EQ(player->items, (ItemMap{{1, 3}})) << "no material goes below 0";
  // Product 4 is not made by level 1, so it gets 0 batches.
  EXPECT_EQ(mill->MostBatches(4), 0);

  struct Case {
    ItemMap cost, stock;
    int32_t batches;
  };
  // ProductionCount takes the smallest stock / need over the cost entries. An empty cost gives 0,
  // and so does stock that is short or negative. A need of -1 is passed over, so the last case
  // gives 4 / 2 = 2.
  const Case cases[] = {{{}, {{0, 9}}, 0},
                        {{{0, 2}}, {{0, 1}}, 0},
                        {{{0, 2}, {1, 1}}, {{0, 9}, {1, 3}}, 3},
                        {{{0, 2}}, {{0, -4}}, 0},
                        {{{0, -1}, {1, 2}}, {{1, 4}}, 2}};
  for (const Case& c : cases) EXPECT_EQ(ProductionCount(c.cost, c.stock), c.batches);
}

// Gains are added once a day, only while the town is enabled and only for built levels. Mill level
// 1 adds 2 of item 7, so -1 becomes 1. The Hut then adds 1 and mill level 2 adds {2: 1, 7: 4},
// which makes 6. Level 7 has no table entry, so only the Hut's 1 is added, which makes 7.
TEST_F(TownTest, EachDayTheBuiltBuildingsPayTheirGains) {
  player->items = {{7, -1}};
  EXPECT_EQ(controller->ChangeDay(), 1);
  EXPECT_EQ(player->items, (ItemMap{{7, -1}})) << "the town is not enabled";
  town->enabled = true;
  controller->ChangeDay();
  EXPECT_EQ(player->items, (ItemMap{{7, -1}})) << "nothing is built";
  mill->level = 1;
  controller->ChangeDay();
  EXPECT_EQ(player->items, (ItemMap{{7, 1}}));
  town->GetBuilding(0)->level = 1;
  mill->level = 2;
  controller->ChangeDay();
  EXPECT_EQ(player->items, (ItemMap{{2, 1}, {7, 6}}));
  mill->level = 7;  // above the table: no gain
  controller->ChangeDay();
  EXPECT_EQ(player->items, (ItemMap{{2, 1}, {7, 7}}));

  town->decor[3] = 1;
  // Reset clears the enabled flag, the decor and every building level, but keeps the tables that
  // were read.
  town->Reset();
  EXPECT_FALSE(town->enabled);
  EXPECT_TRUE(town->decor.empty());
  EXPECT_TRUE(town->GetBuildingLevels().empty());
  EXPECT_EQ(mill->LevelCount(), 2) << "the tables stay";
}

// The town counts as one of the controller's listeners and removes itself when deleted. After
// reset_instance, ChangeDay runs with no town, and a new Town adds itself as a listener again.
TEST_F(TownTest, TheTownLeavesTheControllerWhenDeleted) {
  EXPECT_EQ(controller->listener_count(), 1);
  delete town;
  Town::reset_instance();
  EXPECT_EQ(controller->listener_count(), 0);
  controller->ChangeDay();
  town = new Town();
  EXPECT_EQ(controller->listener_count(), 1);
}
