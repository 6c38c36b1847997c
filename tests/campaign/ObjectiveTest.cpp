// Objective items: prices and building requirements, checked and completed.
#include <gtest/gtest.h>

#include "CampaignFixture.h"

using namespace Kite;

namespace {

class ObjectiveTest : public CampaignFixture {
 protected:
  void SetUp() override {
    CampaignFixture::SetUp();
    // Each bundle is named by its id, and each iN attribute gives item N that count: coins5 costs
    // 5 of item 7 and planks costs 5 of item 2.
    ASSERT_TRUE(ReadPrices("<prices><price id=\"coins5\" i7=\"5\"/><price id=\"planks\" i2=\"5\"/></prices>"));
  }
};

}  // namespace

TEST_F(ObjectiveTest, ItemsAreAddedOnceAndTheirPricesReplaced) {
  // An objective with no items counts as completed and as having its requirements met.
  EXPECT_TRUE(objective->Completed());
  EXPECT_TRUE(objective->AllRequirementsMet());
  EXPECT_TRUE(objective->AddItem("b", "IDS_B", "coins5"));
  EXPECT_TRUE(objective->changed);
  ASSERT_TRUE(objective->IsItem("b"));
  ObjectiveItem* b = objective->FindItem("b");
  EXPECT_EQ(b->price, (ItemMap{{7, 5}}));
  EXPECT_TRUE(b->payPrice);
  EXPECT_FALSE(b->completed);
  EXPECT_TRUE(objective->AddItemBuilding("b", 1, 2));
  b->payPrice = false;

  // A second AddItem keeps the text, the buildings and payPrice, but takes the new bundle's price.
  EXPECT_TRUE(objective->AddItem("b", "IDS_OTHER", "planks"));
  EXPECT_FALSE(objective->changed) << "adding an existing item clears the flag";
  EXPECT_EQ(b->textId, "IDS_B");
  EXPECT_EQ(b->price, (ItemMap{{2, 5}}));
  EXPECT_EQ(b->buildings, (ItemMap{{1, 2}}));
  EXPECT_FALSE(b->payPrice);

  // An unknown bundle name still succeeds and leaves an empty price. A building level of 0 removes
  // that requirement.
  EXPECT_TRUE(objective->SetItemPrice("b", "no such bundle"));
  EXPECT_TRUE(b->price.empty());
  EXPECT_TRUE(objective->AddItemBuilding("b", 1, 0));
  EXPECT_TRUE(b->buildings.empty());
  // For an id that was never added, each of these calls fails.
  EXPECT_FALSE(objective->SetItemPrice("x", "coins5"));
  EXPECT_FALSE(objective->AddItemBuilding("x", 1, 1));
  EXPECT_FALSE(objective->CompleteItem("x"));
  EXPECT_EQ(objective->FindItem("x"), nullptr);

  objective->textId = "IDS_GOAL";
  objective->changed = true;
  objective->Clear();
  EXPECT_TRUE(objective->items.empty());
  EXPECT_TRUE(objective->textId.empty());
  EXPECT_TRUE(objective->changed) << "clearing leaves the flag";
}

TEST_F(ObjectiveTest, RequirementsOfPricesAndBuildings) {
  town->GetBuilding(2)->levels.resize(4);
  struct Case {
    const char* what;
    ItemMap price, buildings, items;
    int32_t level2;
    bool met;
  };
  // An item is met when the player holds at least each price count and each building is at or
  // above its required level. An item with neither kind of requirement is not met, whatever the
  // player holds.
  const Case cases[] = {
      {"price owned", {{7, 5}}, {}, {{7, 5}}, 0, true},
      {"price short", {{7, 5}}, {}, {{7, 4}}, 0, false},
      {"building at level", {}, {{2, 3}}, {}, 3, true},
      {"building above", {}, {{2, 3}}, {}, 4, true},
      {"building below", {}, {{2, 3}}, {}, 2, false},
      {"both met", {{7, 5}}, {{2, 1}}, {{7, 9}}, 1, true},
      {"price met, building not", {{7, 5}}, {{2, 1}}, {{7, 9}}, 0, false},
      {"neither price nor building", {}, {}, {{7, 9}}, 3, false},
  };
  for (const Case& c : cases) {
    ObjectiveItem item;
    item.price = c.price;
    item.buildings = c.buildings;
    player->items = c.items;
    town->GetBuilding(2)->level = c.level2;
    EXPECT_EQ(item.RequirementsMet(), c.met) << c.what;
  }
}

TEST_F(ObjectiveTest, CheckingCompletesTheItemsThatAreMet) {
  // a_coins is checked, and pays, before b_free is checked.
  objective->AddItem("a_coins", "IDS_A", "coins5");
  objective->AddItem("b_free", "IDS_B", "coins5");
  objective->FindItem("b_free")->payPrice = false;
  objective->AddItem("c_nothing", "IDS_C", "");
  objective->changed = false;
  // With 7 of item 7, a_coins takes 5 and leaves 2. That is short of the 5 b_free needs, even
  // though b_free does not pay.
  player->items = {{7, 7}};

  EXPECT_FALSE(objective->CheckAndCompleteItems()) << "an item without requirements is never met";
  EXPECT_TRUE(objective->FindItem("a_coins")->completed);
  EXPECT_FALSE(objective->FindItem("b_free")->completed) << "2 coins left after the first item paid 5";
  EXPECT_TRUE(objective->changed);
  EXPECT_EQ(player->GetItem(7), 2);
  EXPECT_FALSE(objective->AllRequirementsMet());

  player->items = {{7, 5}};
  // With 5 coins b_free is met, but c_nothing still keeps the objective from being completed.
  EXPECT_FALSE(objective->CheckAndCompleteItems());
  EXPECT_TRUE(objective->FindItem("b_free")->completed);
  EXPECT_EQ(player->GetItem(7), 5) << "its price flag is off";
  EXPECT_FALSE(objective->Completed());

  // CompleteItem completes an item regardless of its requirements. Once every item is done, the
  // checks answer true even though c_nothing has no requirements.
  EXPECT_TRUE(objective->CompleteItem("c_nothing"));
  EXPECT_FALSE(objective->CompleteItem("c_nothing")) << "done already";
  EXPECT_TRUE(objective->Completed());
  EXPECT_TRUE(objective->CheckAndCompleteItems());
  EXPECT_TRUE(objective->AllRequirementsMet());
}

TEST_F(ObjectiveTest, CompletingAnItemPaysItsPriceWhateverItsFlag) {
  objective->AddItem("x", "IDS_X", "coins5");
  objective->FindItem("x")->payPrice = false;
  objective->changed = false;
  player->items = {{7, 3}};
  // 3 - 5 = -2, so this payment is not held at 0 the way Player::AddItem is.
  EXPECT_TRUE(objective->CompleteItem("x"));
  EXPECT_EQ(player->GetItem(7), -2);
  EXPECT_TRUE(objective->changed);

  objective->AddItem("y", "IDS_Y", "coins5");
  objective->AddItem("z", "IDS_Z", "planks");
  objective->changed = false;
  // CompleteItems marks y and z completed without paying either price, and leaves changed false.
  objective->CompleteItems();
  EXPECT_TRUE(objective->Completed());
  EXPECT_EQ(player->GetItem(7), -2) << "nothing paid";
  EXPECT_FALSE(objective->changed);
}
