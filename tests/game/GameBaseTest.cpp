// The game-screen base on a screen read from a description: child bindings,
// the play time and its label, the frame of a level (start animation, timer,
// end, stop animation), the focus pause, the slot hover text, slot clicks,
// renewals, the cheat words and the release of flights when a level starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "GameScreenFixture.h"
#include "game/base/GameBase.h"
#include "scene/AnimationWidget.h"
#include "scene/SceneObject.h"
#include "ui/ButtonExWidget.h"
#include "ui/MenuSwitcher.h"
#include "ui/ProgressExWidget.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"

namespace Kite {
namespace {

class TestGame : public GameBase {
 public:
  std::vector<int32_t> animationEnds;  // OnStartStopAnimationEnd arguments
  std::vector<int32_t> usedSlots;
  int stopStarts = 0;                  // the stop animation began
  int arrivals = 0;

  void OnStartStopAnimationEnd(int32_t stop) override {
    GameBase::OnStartStopAnimationEnd(stop);
    animationEnds.push_back(stop);
  }
  void UseSlot(int32_t slot) override { usedSlots.push_back(slot); }
  void OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* object) override {
    if (code == AnimationEvent_AllBegin && widget == stopAnimation) ++stopStarts;
    GameBase::OnAnimationEvent(code, widget, object);
  }
  void OnCarrierEvent(int32_t event, CarrierWidget* c, CarrierElement* e) override {
    if (event == CARRIER_EVENT_FINISHED) ++arrivals;
    GameBase::OnCarrierEvent(event, c, e);
  }
};

class GameBaseTest : public GameScreenFixture {
 protected:
  void SetUp() override {
    GameScreenFixture::SetUp();
    StringManager::instance()->SetString("IDS_ITEM17", L"Lightning");
    GameController::instance()->SetLevelName("level_one");
    game = MakeScreen<TestGame>("TestGame");
  }
  void Show() {
    menus->Activate("TestGame", false, false);
    Update(2);
  }
  std::wstring TimeText() const { return game->timeLabel != nullptr ? game->timeLabel->text : L"?"; }

  TestGame* game = nullptr;
};

TEST_F(GameBaseTest, ChildrenBindByExactNameAndSlotNumbersZeroToSix) {
  EXPECT_NE(game->timeLabel, nullptr);
  ASSERT_NE(game->startAnimation, nullptr);
  ASSERT_NE(game->stopAnimation, nullptr);
  EXPECT_EQ(game->startAnimation->listener, game);
  EXPECT_EQ(game->stopAnimation->listener, game);
  ASSERT_NE(game->carrier, nullptr);
  EXPECT_EQ(game->carrier->GetPoolSize(), GameBase::kCarrierPool);
  EXPECT_EQ(game->carrier->listener, game);
  EXPECT_NE(game->inventoryInfo, nullptr);
  for (int i = 0; i < BonusSlotBar::kSlotCount; ++i) {
    const bool bound = i == 0 || i == 3 || i == 5;
    EXPECT_EQ(game->slotBar.slots[i].button != nullptr, bound) << i;
    EXPECT_EQ(game->slotBar.slots[i].renewal != nullptr, bound) << i;
    if (bound) {
      EXPECT_EQ(game->slotBar.slots[i].button->name, "Slot" + std::to_string(i));
      EXPECT_EQ(game->slotBar.slots[i].renewal->listener, game) << "every ProgressEx child reports to the screen";
    }
  }
  EXPECT_EQ(game->slotBar.GetSlot(7), nullptr);
}

TEST_F(GameBaseTest, AScreenWithoutTheSharedChildrenStillPlaysItsFrame) {
  auto* bare = MakeScreen<TestGame>("BareGame");
  EXPECT_EQ(bare->carrier, nullptr);
  EXPECT_EQ(bare->timeLabel, nullptr);
  EXPECT_NE(bare->slotBar.slots[2].button, nullptr);
  menus->Activate("BareGame", false, false);
  Update(150);
  bare->OnSwitcherEvent(MenuSwitcher::instance(), SWITCHER_OPENED);
  bare->ShowSlotInfo(bare->slotBar.slots[2].button, 2);
  bare->EndGame(true);
  Update(5);
  EXPECT_TRUE(bare->ended);
  EXPECT_TRUE(bare->animationEnds.empty()) << "without a stop animation a won level never reaches its dialog";
  menus->Activate("TestGame", false, false);
  Update(2);
}

TEST_F(GameBaseTest, ActivationStartsTheControllersLevelAndTheTimerCountsWholeSeconds) {
  game->results[5] = 9;
  Show();
  EXPECT_EQ(game->levelName, "level_one");
  EXPECT_EQ(game->results.count(5), 0u) << "results cleared at the start of a level";
  EXPECT_EQ(TimeText(), L"00:00");
  ASSERT_TRUE(game->hasFocus);
  ASSERT_TRUE(game->timerRunning) << "the focus runs the timer";
  Update(97);  // 990 ms with the two updates of Show
  EXPECT_EQ(TimeText(), L"00:00");
  Update(1);
  EXPECT_EQ(TimeText(), L"00:01");
  EXPECT_EQ(ItemMapGet(game->results, game->timeResultIndex), 1);

  // Without the focus the screen takes no updates: label and counter stand still.
  game->LostFocus();
  const uint32_t held = game->playTime;
  Update(300);
  EXPECT_EQ(game->playTime, held);
  EXPECT_EQ(TimeText(), L"00:01");
  game->GotFocus();
  Update(100);
  EXPECT_EQ(TimeText(), L"00:02");
}

TEST_F(GameBaseTest, TheCurtainStartsTheStartAnimationWhoseEndRunsTheTimer) {
  Show();
  game->LostFocus();
  game->GotFocus();
  game->timerRunning = false;
  game->OnSwitcherEvent(MenuSwitcher::instance(), SWITCHER_CLOSE_BEGIN);
  EXPECT_FALSE(game->startAnimation->visible);
  game->OnSwitcherEvent(MenuSwitcher::instance(), SWITCHER_OPENED);
  EXPECT_TRUE(game->startAnimation->visible);
  EXPECT_TRUE(game->startAnimation->IsPlaying());
  Update(80);
  EXPECT_FALSE(game->startAnimation->visible);
  EXPECT_EQ(game->animationEnds, std::vector<int32_t>{0});
  EXPECT_TRUE(game->timerRunning);
}

TEST_F(GameBaseTest, AWonLevelPlaysTheStopAnimationOnceAndLeavingDoesNotEndItAgain) {
  Show();
  game->EndGame(true);
  game->EndGame(true);
  EXPECT_TRUE(game->ended);
  EXPECT_FALSE(game->timerRunning);
  EXPECT_TRUE(game->stopAnimation->visible);
  Update(80);
  EXPECT_EQ(game->stopStarts, 1);
  EXPECT_EQ(game->animationEnds, std::vector<int32_t>{1});
  EXPECT_FALSE(game->stopAnimation->visible);
  game->EndGame(false);
  menus->Activate("BareGame", false, false);
  Update(80);
  EXPECT_EQ(game->stopStarts, 1);
  EXPECT_EQ(game->animationEnds, std::vector<int32_t>{1});
}

// A won level keeps the time it was won in: neither the focus coming back
// (its result dialog gone) nor a start scene that ends after the win runs
// its timer again.
TEST_F(GameBaseTest, AWonLevelsTimeStandsStill) {
  const struct {
    const char* what;
    bool duringTheStartScene;
  } cases[] = {{"won in play, the focus back", false}, {"won during the start scene", true}};
  MakeScreen<TestGame>("BareGame");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    menus->Activate("BareGame", false, false);
    Show();
    if (c.duringTheStartScene) game->OnSwitcherEvent(MenuSwitcher::instance(), SWITCHER_OPENED);
    Update(c.duringTheStartScene ? 20 : 150);
    ASSERT_EQ(c.duringTheStartScene, game->startAnimation->visible);
    game->EndGame(true);
    const std::wstring wonIn = TimeText();
    Update(120);  // the stop scene, and the start scene ending
    game->LostFocus();
    game->GotFocus();
    Update(300);
    EXPECT_FALSE(game->timerRunning);
    EXPECT_EQ(TimeText(), wonIn);
  }
}

// A level won and left while its stop scene plays: the scene does not end
// over the next level (where the game would open the old level's result).
TEST_F(GameBaseTest, AStopSceneLeftPlayingDoesNotEndOverTheNextLevel) {
  MakeScreen<TestGame>("BareGame");
  Show();
  game->EndGame(true);
  Update(10);
  ASSERT_TRUE(game->stopAnimation->IsPlaying());
  menus->Activate("BareGame", false, false);
  Update(10);
  Show();
  EXPECT_FALSE(game->stopAnimation->visible);
  Update(200);
  EXPECT_TRUE(game->animationEnds.empty());
  EXPECT_FALSE(game->ended);
  // The next win plays its own stop scene to its end.
  game->EndGame(true);
  Update(120);
  EXPECT_EQ(game->animationEnds, std::vector<int32_t>{1});
}

// The stop scene of a level won after one whose scene was left playing
// starts from its first frame, as on a screen that never played it: the
// frame drawn at the win shows its banner in the colour of its first key
// (transparent), not in the one the scene of the level before left.
TEST_F(GameBaseTest, AStopSceneLeftPlayingStartsAfreshOnTheNextWin) {
  GameController::instance()->SetLevelName("level_one");
  game = MakeScreen<TestGame>("FadeGame");
  MakeScreen<TestGame>("BareGame");
  menus->Activate("FadeGame", false, false);
  Update(2);
  const SceneObject& band = *game->stopAnimation->GetRoot().GetFirstChild();
  game->EndGame(true);
  EXPECT_EQ(band.mEffectiveColor.alpha, 0);
  Update(8);
  ASSERT_TRUE(game->stopAnimation->IsPlaying());
  ASSERT_GT(band.mEffectiveColor.alpha, 0) << "the banner fades in";
  menus->Activate("BareGame", false, false);
  menus->Activate("FadeGame", false, false);
  Update(2);
  game->EndGame(true);
  EXPECT_EQ(band.mEffectiveColor.alpha, 0);
}

TEST_F(GameBaseTest, LeavingARunningLevelEndsItWithoutAnimationOrDialog) {
  Show();
  MakeScreen<TestGame>("BareGame");
  menus->Activate("BareGame", false, false);
  Update(80);
  EXPECT_TRUE(game->ended);
  EXPECT_FALSE(game->stopAnimation->visible);
  EXPECT_EQ(game->stopStarts, 0);
  EXPECT_TRUE(game->animationEnds.empty());
  EXPECT_EQ(Top(), "BareGame");
  // Coming back starts the level again.
  menus->Activate("TestGame", false, false);
  EXPECT_FALSE(game->ended);
}

TEST_F(GameBaseTest, CheatWordsWinAndGiveAHintOnlyWhileCheatsAreOn) {
  ItemMapSet(player->items, Player::kHint, 2);
  Show();
  Type(L"brisko");
  Type(L"torquel");
  EXPECT_EQ(player->GetItem(Player::kHint), 2);
  EXPECT_FALSE(game->ended);

  Type(L"plumvory");
  ASSERT_TRUE(cheats->enabled);
  Type(L"brisko");
  EXPECT_EQ(player->GetItem(Player::kHint), 3);
  EXPECT_EQ(game->slotBar.slots[0].button->text, L"3");
  Type(L"torquel");
  EXPECT_TRUE(game->ended);
  EXPECT_TRUE(game->stopAnimation->IsPlaying());
}

TEST_F(GameBaseTest, HoveringASlotShowsItsItemTextCentredThenHidesOneUpdateAfterLeaving) {
  Show();
  ButtonExWidget* slot3 = game->slotBar.slots[3].button;
  game->OnButtonEvent(slot3, BUTTON_EVENT_ENTERED, 0, nullptr);
  EXPECT_EQ(game->inventoryInfo->text, L"Lightning");
  EXPECT_FALSE(game->inventoryInfo->visible) << "shown through the event queue";
  Update(1);
  EXPECT_TRUE(game->inventoryInfo->visible);
  // The tip points at the slot's centre (240, 560): it lies above it, centred.
  EXPECT_LE(game->inventoryInfo->y + game->inventoryInfo->height, 560);
  EXPECT_NEAR(game->inventoryInfo->x + game->inventoryInfo->width / 2, 240, 1);
  game->OnButtonEvent(slot3, BUTTON_EVENT_LEFT, 0, nullptr);
  EXPECT_TRUE(game->inventoryInfo->visible);
  Update(1);
  EXPECT_FALSE(game->inventoryInfo->visible);
}

TEST_F(GameBaseTest, SlotClicksReachUseSlotOnlyForNumberedSlotsAndTheTutorialButtonOpensTheTutorial) {
  Show();
  for (const char* n : {"Slot0", "Slot3", "Slot7", "SlotX", "SlotRenewal3"}) {
    auto* b = dynamic_cast<ButtonExWidget*>(game->FindChild(n));
    if (b == nullptr) continue;
    game->OnButtonEvent(b, BUTTON_EVENT_CLICKED, 1, nullptr);
  }
  EXPECT_EQ(game->usedSlots, (std::vector<int32_t>{0, 3, 7}));

  game->tutorialIndex = GameBase::TUTORIAL_WORDS;
  auto* tutorial = dynamic_cast<ButtonExWidget*>(game->FindChild("Tutorial"));
  ASSERT_NE(tutorial, nullptr);
  game->OnButtonEvent(tutorial, BUTTON_EVENT_CLICKED, 1, nullptr);
  EXPECT_EQ(ItemMapGet(player->tutorials, GameBase::TUTORIAL_WORDS), 1);
  Update(40);
  EXPECT_EQ(Top(), "TutorialDialog");
  EXPECT_EQ(menus->FindMenu("TutorialDialog")->GetUserAttr("ani", ""), "tutorial_3.xml");
}

TEST_F(GameBaseTest, TheTutorialShowsOnceAndOnlyWithTheFocus) {
  Show();
  game->tutorialIndex = GameBase::TUTORIAL_ISPY;
  game->LostFocus();
  EXPECT_FALSE(game->ShowTutorialOnce());
  game->GotFocus();
  EXPECT_TRUE(game->ShowTutorialOnce());
  EXPECT_FALSE(game->ShowTutorialOnce());
}

TEST_F(GameBaseTest, ARenewalThatEndsRefreshesTheSlotsAndFlaresOnTheBar) {
  ItemMapSet(player->items, 17, 3);
  Show();
  const int32_t lentBefore = EffectManager::instance()->GetActiveCount();
  ASSERT_TRUE(game->slotBar.UseItem(3));
  ButtonExWidget* button = game->slotBar.slots[3].button;
  EXPECT_TRUE(button->frozen);
  EXPECT_EQ(button->text, L"2");
  Update(12);  // delta 0.1: ten updates to empty, one to rest
  EXPECT_FALSE(button->frozen);
  EXPECT_FALSE(game->slotBar.slots[3].renewal->visible);
  EXPECT_EQ(EffectManager::instance()->GetActiveCount(), lentBefore + 1) << "flare_element on the bar";
}

TEST_F(GameBaseTest, ANewLevelWhileARenewalRunsFreesTheSlotOneBarUpdateLater) {
  ItemMapSet(player->items, 17, 3);
  Show();
  game->slotBar.UseItem(3);
  Update(3);
  game->StartLevel("again");
  ButtonExWidget* button = game->slotBar.slots[3].button;
  ProgressExWidget* bar = game->slotBar.slots[3].renewal;
  EXPECT_EQ(bar->GetValue(), 0.0f);
  EXPECT_TRUE(button->frozen) << "the bar still moves until its next update";
  Update(1);
  EXPECT_FALSE(button->frozen);
  EXPECT_FALSE(bar->visible);
}

TEST_F(GameBaseTest, FlightsInTheAirWhenALevelStartsOrTheScreenIsLeftNeverArrive) {
  Show();
  CarrierWidget* carrier = game->carrier;
  ASSERT_NE(carrier->Launch("fly", 10.0f, 10.0f, 400.0f, 300.0f, -0.15f, 0.0007f), nullptr);
  ASSERT_NE(carrier->Launch("", 10.0f, 10.0f, 300.0f, 300.0f, 0.1f, 0.0f), nullptr);
  Update(5);
  const int32_t lent = EffectManager::instance()->GetActiveCount();
  game->StartLevel("again");
  EXPECT_EQ(carrier->GetActiveCount(), 0);
  EXPECT_EQ(EffectManager::instance()->GetActiveCount(), lent - 1) << "the trail went back to the pool";
  Update(400);
  EXPECT_EQ(game->arrivals, 0);

  ASSERT_NE(carrier->Launch("fly", 10.0f, 10.0f, 400.0f, 300.0f, -0.15f, 0.0007f), nullptr);
  MakeScreen<TestGame>("BareGame");
  menus->Activate("BareGame", false, false);
  menus->Activate("TestGame", false, false);
  Update(400);
  EXPECT_EQ(game->arrivals, 0);
}

// Flights aim at a widget's place in the screen's coordinates: the screen
// and the widget may each lie near an end of the int range (a description
// places them), and the difference is worked out without overflowing and
// clamped to the range.
TEST_F(GameBaseTest, AWidgetsPlaceInTheScreenIsFoundWhereverBothLie) {
  struct Case {
    int screenX, parentX, widgetX;
    int position, centre;  // x of the widget's corner and centre in the screen
  } cases[] = {
      {0, 100, 20, 120, 125},
      {INT32_MAX, 0, 0, 0, 5},
      {INT32_MAX, INT32_MAX, -INT32_MAX, 0, 5},
      {INT32_MAX, -INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN},
      {INT32_MIN, 10, INT32_MAX, INT32_MAX, INT32_MAX},
      {0, INT32_MAX, -2, INT32_MAX - 2, INT32_MAX},
  };
  for (const Case& c : cases) {
    game->Move(c.screenX, 0);
    auto* parent = new Widget();
    parent->Resize(c.parentX, 0, 10, 10);
    game->AddWidget(parent);
    auto* widget = new Widget();
    widget->Resize(c.widgetX, 30, 10, 10);
    parent->AddWidget(widget);
    EXPECT_EQ(game->PositionOf(widget).x, c.position) << c.screenX << ", " << c.parentX << " + " << c.widgetX;
    EXPECT_EQ(game->PositionOf(widget).y, 30);
    EXPECT_EQ(game->CentreOf(widget).x, c.centre) << c.screenX << ", " << c.parentX << " + " << c.widgetX;
    EXPECT_EQ(game->CentreOf(widget).y, 35);
    parent->RemoveAllWidgets(true);
    game->RemoveWidget(parent);
    delete parent;
  }
}

}  // namespace
}  // namespace Kite
