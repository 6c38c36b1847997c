// The mini-game screens' task dialog and the word field's hint arrow in the
// running game, headless, on the sample data: clicks travel from SDL events
// through the window procedure. Each of the four mini-games opens its level's
// task over the game, which stands still under it and plays on once the
// dialog is closed; the dialog asked for without a text opens and closes as
// well. The word screen, started with the groups the game loads for it and
// no other, draws the hint's arrow.
#include <gtest/gtest.h>
#include <SDL.h>

#include <string>

#include "campaign/Player.h"
#include "game/balance/BalanceGame.h"
#include "game/ispy/ISpyGame.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/words/WordsGame.h"
#include "graphics/MemoryImage.h"
#include "resources/StringManager.h"
#include "scene/EffectContainer.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "ui/StaticWidget.h"
#include "widgets/WidgetManager.h"
#include "../RunningGame.h"

namespace Kite {
namespace {

class MiniGamesTaskTest : public testsetup::RunningGame {
 protected:
  MiniGamesTaskTest() : RunningGame("kite-mini-task", Pace::kPlay) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RunningGame::SetUp());
    // What the loading screen loads, and the tutorials seen.
    ASSERT_TRUE(LoadResourceGroup("Common")) << ResourceGroupError();
    ASSERT_TRUE(EffectContainer::instance()->Load("data/xml/effects.xml", ""));
    for (int32_t t = GameBase::TUTORIAL_ISPY; t <= GameBase::TUTORIAL_BALANCE; ++t) ItemMapSet(player->tutorials, t, 1);
  }

  // Starts a level on a game screen as the map does and waits until play begins.
  GameBase* Play(const std::string& screen, const std::string& level) {
    EXPECT_TRUE(lua->DoString("Game:SetLevelName('" + level + "') SwitchMenu('" + screen + "')"));
    EXPECT_TRUE(RunUntilShown(screen)) << "on top: " << Top();
    auto* game = dynamic_cast<GameBase*>(menus->FindMenu(screen));
    if (game == nullptr) return nullptr;
    EXPECT_TRUE(RunUntil([&] { return game->timerRunning; })) << "the start scene ends";
    return game;
  }
  std::wstring TaskText() const {
    MenuWidget* top = menus->GetTop();
    auto* text = top != nullptr ? dynamic_cast<StaticWidget*>(top->FindChild("sttText")) : nullptr;
    return text != nullptr ? text->text : L"?";
  }
  // The task dialog's button, in window coordinates.
  static constexpr int kOkX = 220 + 180, kOkY = 200 + 152;
};

struct TaskCase {
  const char* screen;
  const char* level;
  int buttonX, buttonY;  // the middle of the screen's task button
  const char* taskKey;
};

TEST_F(MiniGamesTaskTest, EachMiniGameShowsItsTaskAndPlaysOnWhenItCloses) {
  const TaskCase cases[] = {
      {"ISpyGame", "ispy1.xml", 615, 22, "IDS_ISPY_TASK_ROOM"},
      {"WordsGame", "words1.xml", 615, 22, "IDS_WORDS_TASK_SAMPLE"},
      {"PuzzleGame", "meadow.xml", 630, 22, "IDS_PUZZLE_TASK"},
      {"BalanceGame", "market.xml", 630, 22, "IDS_BALANCE_TASK"},
  };
  for (const TaskCase& c : cases) {
    SCOPED_TRACE(c.screen);
    GameBase* game = Play(c.screen, c.level);
    ASSERT_NE(game, nullptr);
    Click(c.buttonX, c.buttonY);
    ASSERT_TRUE(RunUntilShown("GameTaskMenu")) << "on top: " << Top();
    const std::wstring expected = StringManager::instance()->GetString(c.taskKey);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(TaskText(), expected);
    // Under the dialog the game stands still.
    EXPECT_FALSE(game->timerRunning);
    const uint32_t paused = game->playTime;
    RunUpdates(50);
    EXPECT_EQ(game->playTime, paused);
    Click(kOkX, kOkY);
    ASSERT_TRUE(RunUntilShown(c.screen)) << "on top: " << Top();
    EXPECT_FALSE(menus->IsActive("GameTaskMenu"));
    // Nothing of the pause is left: the clock runs and the screen updates.
    EXPECT_TRUE(game->timerRunning);
    EXPECT_EQ(game->flagsRemove, 0);
    const uint32_t resumed = game->playTime;
    RunUpdates(50);
    EXPECT_GT(game->playTime, resumed);
    EXPECT_FALSE(game->ended);
  }
}

TEST_F(MiniGamesTaskTest, TheTaskDialogAskedForWithoutTextOpensEmptyAndCloses) {
  GameBase* game = Play("PuzzleGame", "meadow.xml");
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(lua->DoString("SwitchOnDialog('GameTaskMenu')"));
  ASSERT_TRUE(RunUntilShown("GameTaskMenu")) << "on top: " << Top();
  EXPECT_EQ(TaskText(), L"");
  EXPECT_FALSE(game->timerRunning);
  Click(kOkX, kOkY);
  ASSERT_TRUE(RunUntilShown("PuzzleGame")) << "on top: " << Top();
  EXPECT_TRUE(game->timerRunning);
  const uint32_t resumed = game->playTime;
  RunUpdates(20);
  EXPECT_GT(game->playTime, resumed);
}

// Pixels of the arrow's dark rim, the one colour only the arrow picture has.
bool IsArrowRim(uint32_t argb) {
  const int r = static_cast<int>((argb >> 16) & 0xFF), g = static_cast<int>((argb >> 8) & 0xFF),
            b = static_cast<int>(argb & 0xFF);
  return r <= 45 && g >= 55 && g <= 110 && b <= 30;
}

TEST_F(MiniGamesTaskTest, TheWordScreenDrawsTheHintArrowWithItsOwnGroups) {
  auto* game = dynamic_cast<WordsGame*>(Play("WordsGame", "words1.xml"));
  ASSERT_NE(game, nullptr);
  ASSERT_NE(game->field, nullptr);
  // The jigsaw's screen has never been shown.
  EXPECT_EQ(menus->FindMenu("PuzzleGame"), nullptr);
  MemoryImage before, after;
  before.Create(800, 600);
  after.Create(800, 600);
  Image* const screen = app->mWidgetManager->GetImage();
  auto draw = [&](MemoryImage& into) {
    app->mWidgetManager->SetImage(&into);
    game->Invalidate();
    app->mWidgetManager->DrawScreen();
  };
  Mouse(SDL_MOUSEMOTION, 5, 595);  // nothing of the field under the pointer
  RunUpdates(150);                 // any wobble is over
  draw(before);
  player->AddItem(14, 1);
  game->UseSlot(0);
  ASSERT_NE(game->field->hintTarget, nullptr);
  draw(after);
  app->mWidgetManager->SetImage(screen);
  const Point origin = game->field->GetAbsolutePos();
  const int cx = origin.x + game->field->hintTarget->CentreX(), cy = origin.y + game->field->hintTarget->CentreY();
  int rim = 0;
  for (int y = cy - 20; y <= cy + 20; ++y)
    for (int x = cx - 20; x <= cx + 20; ++x) {
      const uint32_t a = after.GetBits()[y * 800 + x];
      if (a != before.GetBits()[y * 800 + x] && IsArrowRim(a)) ++rim;
    }
  EXPECT_GE(rim, 20) << "the arrow's picture is not drawn at the hint's target";
}

}  // namespace
}  // namespace Kite
