// The balance game screen on a game application that is not started: the
// list of things to weigh (filled from the level, the current one white),
// the first thing flying onto the left pan once the start scene ends, the
// tutorial on the first settling that is not level, a level beam sending
// the thing to the counter (the count falls only when it arrives) and the
// weights home, the next thing, the win and the result dialog; a thing that
// weighs nothing, a level without a usable thing (nothing of the level before
// stays), a level cut short, a list of no rows, scales without their counter or carrier, the
// hint slot, and a level started again while a thing is in the air.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "GameScreenFixture.h"
#include "campaign/GameHelpers.h"
#include "game/balance/BalanceGame.h"
#include "scene/SceneText.h"
#include "ui/ListViewItemWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuSwitcher.h"
#include "ui/StaticWidget.h"

namespace Kite {
namespace {

class BalanceGameTest : public GameScreenFixture {
 protected:
  BalanceGame* Show(const char* level, bool tutorialSeen = true, const char* screen = "BalanceGame") {
    ItemMapSet(player->tutorials, 5, tutorialSeen ? 1 : 0);
    GameController::instance()->SetLevelName(level);
    menus->Activate(screen, false, false);
    Update(2);
    auto* game = dynamic_cast<BalanceGame*>(menus->FindMenu(screen));
    // The curtain has opened: the start scene plays, its end sends the first thing.
    if (game != nullptr) game->OnSwitcherEvent(MenuSwitcher::instance(), SWITCHER_OPENED);
    return game;
  }
  BalanceWeight* Weight(BalanceField* field, float w) {
    for (BalanceWeight& r : field->GetWeights())
      if (r.weight == w && r.object->mParent == &field->GetRoot()) return &r;
    return nullptr;
  }
  // Puts the weights that make up the special's weight on the right pan.
  void Balance(BalanceField* field) {
    const int weight = static_cast<int>(field->GetSpecialWeight());
    for (int each : {1, 2, 4, 8}) {
      if ((weight & each) == 0) continue;
      BalanceWeight* w = Weight(field, static_cast<float>(each));
      ASSERT_NE(w, nullptr);
      field->MouseDown(static_cast<int>(w->homeX), static_cast<int>(w->homeY) - 10, MOUSE_BUTTON_LEFT, 1);
      ASSERT_EQ(field->GetDragged(), w);
      const KiteVector2 pan = field->GetPanItemPoint(1);
      field->MouseDrag(static_cast<int>(pan.x), static_cast<int>(pan.y) - 5);
      field->MouseUp(static_cast<int>(pan.x), static_cast<int>(pan.y) - 5, MOUSE_BUTTON_LEFT, 1);
    }
  }
  template <class Done>
  bool UpdateUntil(Done done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) Update(1);
    return done();
  }
  // Off the balance screen, with whatever dialog it had opened.
  void Leave() {
    while (menus->stack.size() > 1) menus->DeactivateNow(menus->GetTop());
    menus->Activate("BareGame", false, false);
    Update(2);
  }
  // Weighs every thing the level brings, one after the other; false when
  // one never comes to the pan or is never counted; the stop scene has
  // played after it.
  bool WeighAll(BalanceGame* game) {
    for (int guard = 0; guard < 20 && !game->ended; ++guard) {
      if (!UpdateUntil([&] { return game->field->IsSpecialOnLeftPan() || game->ended; }, 400)) return false;
      if (game->ended) break;
      const int32_t left = ItemMapGet(game->results, BalanceGame::RESULT_LEFT);
      Balance(game->field);
      if (!UpdateUntil([&] { return ItemMapGet(game->results, BalanceGame::RESULT_LEFT) < left; }, 800)) return false;
    }
    Update(80);
    return game->ended;
  }
  static std::wstring Text(GameCompleteMenu* dialog, const char* id) {
    auto* t = dynamic_cast<SceneText*>(dialog->animation->FindObject(id));
    return t != nullptr ? t->mFullText : L"?";
  }
};

TEST_F(BalanceGameTest, SevenThingsAreWeighedFiveAtATimeUntilTheLevelIsWon) {
  BalanceGame* game = Show("seven.xml");
  ASSERT_NE(game, nullptr);
  ASSERT_NE(game->field, nullptr);
  ASSERT_NE(game->itemList, nullptr);
  EXPECT_EQ(game->tutorialIndex, 5);
  BalanceField* field = game->field;
  EXPECT_EQ(game->GetEntries().size(), 5u);
  EXPECT_EQ(ItemMapGet(game->results, BalanceGame::RESULT_ITEMS), 7);
  EXPECT_EQ(ItemMapGet(game->results, BalanceGame::RESULT_LEFT), 7);
  EXPECT_EQ(game->counter->text, L"7");
  for (const auto& entry : game->GetEntries()) {
    EXPECT_TRUE(entry.second->used);
    EXPECT_EQ(entry.first->text, entry.second->text);
  }
  std::set<float> seen;
  for (int left = 7; left > 0; --left) {
    ASSERT_TRUE(UpdateUntil([&] { return field->IsSpecialOnLeftPan(); }, 400)) << left;
    const auto& current = game->GetEntries().front().second;
    EXPECT_EQ(field->GetSpecialWeight(), current->weight);
    seen.insert(current->weight);
    EXPECT_EQ(game->GetEntries().size(), static_cast<size_t>(std::min(left, 5)));
    const int drops = Count("SOUND_STAT02");
    Balance(field);
    EXPECT_EQ(Count("SOUND_STAT02"), drops + __builtin_popcount(static_cast<unsigned>(current->weight)));
    ASSERT_TRUE(UpdateUntil([&] { return !field->IsSpecialOnLeftPan(); }, 400)) << left;
    // Weighed: the weights are home, the count falls only when the thing reaches the counter.
    EXPECT_EQ(field->GetPan(1).weight, 0.0f);
    EXPECT_EQ(ItemMapGet(game->results, BalanceGame::RESULT_LEFT), left);
    ASSERT_TRUE(UpdateUntil([&] { return ItemMapGet(game->results, BalanceGame::RESULT_LEFT) == left - 1; }, 400));
    EXPECT_EQ(game->counter->text, std::to_wstring(left - 1));
  }
  EXPECT_EQ(seen.size(), 7u) << "each thing once";
  EXPECT_TRUE(game->ended);
  EXPECT_GE(Count("SOUND_ISPY_HIT"), 7);
  Update(80);
  ASSERT_EQ(Top(), "BalanceCompleteMenu");
  auto* dialog = dynamic_cast<BalanceCompleteMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, "Param0"), FormatPlayTime(ItemMapGet(game->results, 0)));
  EXPECT_EQ(Text(dialog, "Param1"), L"7");
  EXPECT_EQ(Text(dialog, "Param2"), L"0");
}

TEST_F(BalanceGameTest, TheFirstSettlingThatIsNotLevelShowsTheTutorialOnce) {
  BalanceGame* game = Show("seven.xml", false);
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(UpdateUntil([&] { return Top() == "TutorialDialog"; }, 600));
  EXPECT_EQ(ItemMapGet(player->tutorials, 5), 1);
  EXPECT_TRUE(game->field->IsSpecialOnLeftPan());
}

TEST_F(BalanceGameTest, AThingWeighingNothingIsWeighedWithoutAMoveOfTheBeam) {
  BalanceGame* game = Show("light.xml");
  ASSERT_NE(game, nullptr);
  ASSERT_EQ(game->GetEntries().size(), 2u);
  // Whichever comes first: the one weighing nothing leaves at once, the other needs three.
  for (int left = 2; left > 0; --left) {
    ASSERT_TRUE(UpdateUntil([&] { return game->field->IsSpecialOnLeftPan() || game->carrier->HasActive(); }, 400));
    ASSERT_TRUE(UpdateUntil([&] { return game->field->IsSpecialOnLeftPan() ||
                                         ItemMapGet(game->results, BalanceGame::RESULT_LEFT) < left; }, 400));
    if (game->field->IsSpecialOnLeftPan()) {
      ASSERT_EQ(game->field->GetSpecialWeight(), 3.0f);
      Balance(game->field);
    }
    ASSERT_TRUE(UpdateUntil([&] { return ItemMapGet(game->results, BalanceGame::RESULT_LEFT) == left - 1; }, 600))
        << left;
  }
  EXPECT_TRUE(game->ended);
}

// A level that cannot be played is said with its file, and nothing of the
// level played before stays to be weighed (its things would win it).
TEST_F(BalanceGameTest, ALevelWithoutAUsableThingIsRefusedWithItsFile) {
  for (const char* level : {"unusable.xml", "no_such_level.xml"}) {
    SCOPED_TRACE(level);
    BalanceGame* game = Show("seven.xml");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(UpdateUntil([&] { return game->field->IsSpecialOnLeftPan(); }, 400));
    Leave();
    testing::internal::CaptureStderr();
    Show(level);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(std::string("data/levels/balance/") + level), std::string::npos) << said;
    EXPECT_TRUE(game->GetLevel().items.empty());
    EXPECT_TRUE(game->GetEntries().empty());
    for (const Widget* child : game->itemList->children) EXPECT_FALSE(game->itemList->IsItem(child));
    EXPECT_EQ(game->counter->text, L"0");
    Update(400);
    EXPECT_FALSE(game->field->IsSpecialOnLeftPan()) << "nothing comes to the scales";
    EXPECT_FALSE(game->ended);
    Leave();
  }
}

// A list_item_count that lists nothing is said with its file and lists one
// thing at a time; the level is played to its end.
TEST_F(BalanceGameTest, AListOfNoRowsListsOneThingAtATime) {
  for (const char* level : {"no_rows.xml", "negative_rows.xml"}) {
    SCOPED_TRACE(level);
    testing::internal::CaptureStderr();
    BalanceGame* game = Show(level);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(game, nullptr);
    EXPECT_NE(said.find(std::string("data/levels/balance/") + level), std::string::npos) << said;
    EXPECT_NE(said.find("list_item_count"), std::string::npos) << said;
    EXPECT_EQ(game->GetEntries().size(), 1u);
    EXPECT_TRUE(WeighAll(game));
    EXPECT_EQ(ItemMapGet(game->results, BalanceGame::RESULT_LEFT), 0);
    Leave();
  }
}

// A level cut short in its third thing is said with its file and line before
// anything else, and the two things read before the cut are played to the win.
TEST_F(BalanceGameTest, ACutLevelIsSaidWithItsLineAndPlaysWhatWasRead) {
  testing::internal::CaptureStderr();
  BalanceGame* game = Show("cut.xml");
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(said.rfind("balance level 'data/levels/balance/cut.xml': is not well-formed XML: ", 0), 0u) << said;
  EXPECT_NE(said.find(" on line 5\n"), std::string::npos) << said;
  EXPECT_EQ(game->GetLevel().items.size(), 2u);
  EXPECT_EQ(ItemMapGet(game->results, BalanceGame::RESULT_LEFT), 2);
  EXPECT_TRUE(WeighAll(game));
}

// Scales described without their counter or without a carrier: what cannot
// fly arrives at once, and the level is won all the same.
TEST_F(BalanceGameTest, ScalesWithoutTheirCounterOrCarrierAreWonAllTheSame) {
  for (const char* screen : {"BalanceNoStat", "BalanceNoCarrier"}) {
    SCOPED_TRACE(screen);
    MakeScreen<BalanceGame>(screen);
    BalanceGame* game = Show("seven.xml", true, screen);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->counter == nullptr, std::string(screen) == "BalanceNoStat");
    EXPECT_EQ(game->carrier == nullptr, std::string(screen) == "BalanceNoCarrier");
    EXPECT_TRUE(WeighAll(game));
    EXPECT_EQ(ItemMapGet(game->results, BalanceGame::RESULT_LEFT), 0);
    EXPECT_EQ(Top(), "BalanceCompleteMenu");
    Leave();
  }
}

TEST_F(BalanceGameTest, TheHintSlotMarksTheWeightsAndUsesAHint) {
  BalanceGame* game = Show("seven.xml");
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(UpdateUntil([&] { return game->field->IsSpecialOnLeftPan(); }, 400));
  ItemMapSet(player->items, 14, 2);
  game->UseSlot(0);
  EXPECT_EQ(player->GetItem(14), 1);
  const int weight = static_cast<int>(game->field->GetSpecialWeight());
  int marked = 0;
  for (BalanceWeight* w : game->field->GetHintList()) marked += static_cast<int>(w->weight);
  EXPECT_EQ(marked, weight);
  game->UseSlot(0);
  EXPECT_EQ(player->GetItem(14), 1) << "a hint already shown uses nothing";
}

TEST_F(BalanceGameTest, ALevelStartedAgainWhileAThingFliesStartsClean) {
  BalanceGame* game = Show("seven.xml");
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(UpdateUntil([&] { return game->carrier->HasActive(); }, 400));
  game->StartLevel("light.xml");
  EXPECT_FALSE(game->carrier->HasActive());
  EXPECT_FALSE(game->field->IsSpecialOnLeftPan());
  EXPECT_EQ(game->GetEntries().size(), 2u);
  Update(300);
  EXPECT_FALSE(game->field->IsSpecialOnLeftPan()) << "nothing of the old level arrives";
  EXPECT_EQ(ItemMapGet(game->results, BalanceGame::RESULT_LEFT), 2);
}

}  // namespace
}  // namespace Kite
