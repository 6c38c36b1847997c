// The bonus slot bar on plain widgets: count texts, visibility, the frozen
// button while the renewal bar runs, uses, gains, and a renewal bar that
// cannot move.
#include <gtest/gtest.h>

#include <memory>

#include "campaign/Player.h"
#include "game/base/BonusSlotBar.h"
#include "ui/ButtonExWidget.h"
#include "ui/ProgressExWidget.h"

namespace Kite {
namespace {

// Each of the kSlotCount slots is given its own button and renewal bar. The bar keeps raw pointers
// to them, while the fixture's unique_ptr arrays own them.
class SlotBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player = new Player();
    for (int i = 0; i < BonusSlotBar::kSlotCount; ++i) {
      buttons[i] = std::make_unique<ButtonExWidget>();
      bars[i] = std::make_unique<ProgressExWidget>();
      // With a step of 0.25, a renewal bar running from 1.0 down to 0.0 comes to rest after four
      // updates. This leaves RunBar's cap of 20 updates plenty of room.
      bars[i]->delta = 0.25f;
      bar.slots[i] = {buttons[i].get(), bars[i].get()};
    }
  }
  void TearDown() override { delete player; }
  // The bar's own updates until it rests, then the refresh its arrival causes.
  void RunBar(int i) {
    // The cap of 20 updates stops a bar that never rests from hanging the test. RefreshAll has to
    // come after the bar rests, because the button only unfreezes on the refresh that follows the
    // bar's arrival.
    for (int n = 0; n < 20 && !bars[i]->IsResting(); ++n) bars[i]->Update();
    bar.RefreshAll();
  }

  Player* player = nullptr;
  BonusSlotBar bar;
  std::unique_ptr<ButtonExWidget> buttons[BonusSlotBar::kSlotCount];
  std::unique_ptr<ProgressExWidget> bars[BonusSlotBar::kSlotCount];
};

TEST_F(SlotBarTest, TheButtonShowsCountsOfTwoAndMoreAndHidesAtZero) {
  struct Case {
    int32_t count;
    const wchar_t* text;
    bool visible;
  } cases[] = {{0, L"", false}, {1, L"", true}, {2, L"2", true}, {12, L"12", true}};
  for (const auto& c : cases) {
    // In these tests item 16 backs slot 2, just as 14 backs slot 0, 15 slot 1 and 20 slot 6.
    ItemMapSet(player->items, 16, c.count);
    bar.RefreshSlot(2);
    EXPECT_EQ(buttons[2]->text, c.text) << c.count;
    EXPECT_EQ(buttons[2]->visible, c.visible) << c.count;
    EXPECT_FALSE(buttons[2]->frozen);
    EXPECT_FALSE(bars[2]->visible);
    EXPECT_FALSE(bars[2]->mouseVisible) << "presses go through the bar to the button";
  }
}

TEST_F(SlotBarTest, UsingTheLastItemHidesTheSlotAndStartsNoRenewal) {
  ItemMapSet(player->items, 14, 1);
  ASSERT_TRUE(bar.UseItem(0));
  EXPECT_EQ(player->items.count(14), 0u);
  EXPECT_FALSE(buttons[0]->visible);
  // Using the last item leaves the bar at rest and hidden, so the slot never freezes.
  EXPECT_TRUE(bars[0]->IsResting());
  EXPECT_FALSE(bars[0]->visible);
}

TEST_F(SlotBarTest, AUseFreezesTheSlotUntilItsBarHasRunDown) {
  ItemMapSet(player->items, 16, 3);
  bar.RefreshAll();
  EXPECT_EQ(buttons[2]->text, L"3");
  ASSERT_TRUE(bar.UseItem(2));
  EXPECT_EQ(player->GetItem(16), 2);
  EXPECT_EQ(buttons[2]->text, L"2");
  EXPECT_TRUE(buttons[2]->frozen);
  EXPECT_TRUE(bars[2]->visible);
  // A renewal starts full and aims for zero. With delta 0.25 it rests after four updates.
  EXPECT_FLOAT_EQ(bars[2]->GetValue(), 1.0f);
  EXPECT_FLOAT_EQ(bars[2]->target, 0.0f);
  RunBar(2);
  EXPECT_FALSE(buttons[2]->frozen);
  EXPECT_FALSE(bars[2]->visible);
}

TEST_F(SlotBarTest, AGainShowsAHiddenSlotUnfrozen) {
  bar.RefreshAll();
  EXPECT_FALSE(buttons[6]->visible);
  player->AddItem(20, 1);
  bar.RefreshSlot(6);
  EXPECT_TRUE(buttons[6]->visible);
  EXPECT_FALSE(buttons[6]->frozen);
}

TEST_F(SlotBarTest, SlotsOutsideZeroToSixAreRefused) {
  ItemMapSet(player->items, 21, 4);
  EXPECT_FALSE(bar.UseItem(7));
  EXPECT_FALSE(bar.UseItem(-1));
  // The refused uses leave the item count untouched. RefreshSlot(7) and StartRenewal(9) only need
  // to return without touching any widget.
  EXPECT_EQ(player->GetItem(21), 4);
  EXPECT_EQ(bar.GetSlot(7), nullptr);
  EXPECT_EQ(bar.GetSlot(-1), nullptr);
  bar.RefreshSlot(7);
  bar.StartRenewal(9);
}

TEST_F(SlotBarTest, ARenewalBarThatCannotMoveNeverFreezesItsSlot) {
  ItemMapSet(player->items, 15, 3);
  // With a step of zero, the bar can never reach its target, so the use must not start a renewal
  // that would freeze the button forever.
  bars[1]->delta = 0.0f;
  ASSERT_TRUE(bar.UseItem(1));
  EXPECT_EQ(player->GetItem(15), 2);
  EXPECT_FALSE(buttons[1]->frozen);
  EXPECT_TRUE(bars[1]->IsResting());
  for (int i = 0; i < 100; ++i) bars[1]->Update();
  bar.RefreshAll();
  EXPECT_FALSE(buttons[1]->frozen);
}

TEST_F(SlotBarTest, DisableAllStopsEveryBarAndClearForgetsTheWidgets) {
  ItemMapSet(player->items, 16, 3);
  bar.UseItem(2);
  // DisableAll drops the bar straight to zero and hides it. The button still stays frozen until
  // the bar's own next update reports it at rest.
  bar.DisableAll();
  EXPECT_FALSE(bars[2]->visible);
  EXPECT_FLOAT_EQ(bars[2]->GetValue(), 0.0f);
  EXPECT_FLOAT_EQ(bars[2]->target, 0.0f);
  bar.RefreshAll();
  EXPECT_TRUE(buttons[2]->frozen) << "moving until its next update";
  RunBar(2);
  EXPECT_FALSE(buttons[2]->frozen);
  // Clear nulls every slot's widget pointers. After that, RefreshAll touches no widget, and
  // UseItem still spends an item, since two of item 16 remain here.
  bar.Clear();
  for (int i = 0; i < BonusSlotBar::kSlotCount; ++i) {
    EXPECT_EQ(bar.slots[i].button, nullptr);
    EXPECT_EQ(bar.slots[i].renewal, nullptr);
  }
  bar.RefreshAll();
  EXPECT_TRUE(bar.UseItem(2));
}

}  // namespace
}  // namespace Kite
