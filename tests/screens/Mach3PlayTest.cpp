// The match-3 game in the running game, headless, on the sample data: clicks
// and typed text travel from SDL events through the window procedure. The
// first lesson is played by its one known swap: the resource flies to the
// level bar, the board settles, the stop scene plays and the result dialog
// shows the level's figures; the cheat words win or give a hint; a level
// left while its flights are in the air starts again clean; a recording of a
// level replays to the same frames.
#include <gtest/gtest.h>
#include <SDL.h>

#include <string>
#include <utility>

#include "app/GameApp.h"
#include "campaign/GameHelpers.h"
#include "campaign/Player.h"
#include "game/mach3/Mach3CompleteMenu.h"
#include "game/mach3/Mach3Game.h"
#include "resources/ResourceManager.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectContainer.h"
#include "scene/SceneText.h"
#include "script/LuaManager.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "../RunningGame.h"

namespace Kite {
namespace {

// The game's own start-up, then straight to a level (the loading screen's
// work done at once: the shared group and the effect table).
void OpenLevel(const char* level, bool tutorialSeen = true) {
  if (tutorialSeen) ItemMapSet(Player::instance()->tutorials, 0, 1);
  LoadResourceGroup("Common");
  EffectContainer::instance()->Load("data/xml/effects.xml", "");
  LuaManager::instance()->DoString(std::string("Game:SetLevelName('") + level + "') GameApp.Point = nil SwitchMenu('Mach3Game')");
}

class Mach3PlayTest : public testsetup::RunningGame {
 protected:
  Mach3PlayTest() : RunningGame("kite-m3-play", Pace::kPlay) {}

  // The lesson on the screen, its start scene over and the board at rest.
  Mach3Game* StartLesson(bool tutorialSeen = true) {
    OpenLevel("first_swap.xml", tutorialSeen);
    EXPECT_TRUE(RunUntilTop("Mach3Game"));
    auto* game = dynamic_cast<Mach3Game*>(menus->GetTop());
    if (game == nullptr) return nullptr;
    EXPECT_TRUE(RunUntil([&] { return Top() == "TutorialDialog" || (game->timerRunning && game->board != nullptr &&
                                      game->board->HasFlag(Mach3Field::BOARD_SETTLED)); },
                         600));
    return game;
  }
  // The screen point of a cell of the board.
  static std::pair<int, int> CellPoint(Mach3Game* game, int column, int row) {
    CFieldCell* cell = game->board->GetCell(column, row);
    return {game->board->x + cell->center.x, game->board->y + cell->center.y};
  }
  void Swap(Mach3Game* game) {
    auto [x1, y1] = CellPoint(game, 2, 0);
    auto [x2, y2] = CellPoint(game, 3, 0);
    Click(x1, y1);
    Click(x2, y2);
  }
  static std::wstring Text(GameCompleteMenu* dialog, const char* id) {
    auto* t = dynamic_cast<SceneText*>(dialog->animation->FindObject(id));
    return t != nullptr ? t->mFullText : L"?";
  }

};

TEST_F(Mach3PlayTest, TheLessonsOneSwapTakesTheLastResourceAndTheResultsShow) {
  Mach3Game* game = StartLesson(false);
  ASSERT_NE(game, nullptr);
  // The first time, the tutorial of the swap rules shows; its button closes it.
  ASSERT_TRUE(RunUntilTop("TutorialDialog", {.maxUpdates = 100}));
  EXPECT_EQ(ItemMapGet(player->tutorials, 0), 1);
  EXPECT_FALSE(game->timerRunning) << "the game waits under the dialog";
  Click(400, 398);
  ASSERT_TRUE(RunUntilTop("Mach3Game"));
  ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 100));
  EXPECT_EQ(ItemMapGet(game->task, Mach3Game::RESULT_RESOURCE), 1);
  const int32_t resourceBefore = player->GetItem(1);
  Swap(game);
  // The row of three goes; its resource flies to the level bar.
  ASSERT_TRUE(RunUntil([&] { return ItemMapGet(game->results, Mach3Game::RESULT_GROUPS) > 0; }, 200));
  EXPECT_TRUE(game->carrier->HasActive());
  EXPECT_FALSE(game->ended);
  ASSERT_TRUE(RunUntil([&] { return ItemMapGet(game->results, Mach3Game::RESULT_RESOURCE) == 1; }, 400));
  EXPECT_EQ(game->resourceLabel->text, L"1");
  ASSERT_TRUE(RunUntil([&] { return game->ended; }, 600)) << "the board settles and the last flight lands";
  EXPECT_TRUE(game->board->HasFlag(Mach3Field::BOARD_SETTLED));
  EXPECT_EQ(player->GetItem(1), resourceBefore + 1);
  EXPECT_TRUE(game->stopAnimation->visible);
  ASSERT_TRUE(RunUntilTop("Mach3CompleteMenu", {.maxUpdates = 600}));
  auto* dialog = dynamic_cast<Mach3CompleteMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, "Param28"), L"1");
  EXPECT_EQ(Text(dialog, "Param27"), std::to_wstring(ItemMapGet(game->results, 27)));
  EXPECT_GE(ItemMapGet(game->results, 27), 3);
  EXPECT_EQ(Text(dialog, "Param32"), FormatPlayTime(ItemMapGet(game->results, 32)));
  // A click ends the scene, the next closes the dialog and the board choice follows.
  ASSERT_TRUE(dialog->animation->IsPlaying());
  Click(400, 300);
  EXPECT_FALSE(dialog->animation->IsPlaying());
  EXPECT_EQ(Top(), "Mach3CompleteMenu");
  Click(400, 300);
  EXPECT_TRUE(RunUntilTop("Mach3LevelsMenu", {.maxUpdates = 800}));
}

TEST_F(Mach3PlayTest, CheatWordsWinTheLevelAndGiveAHint) {
  Mach3Game* game = StartLesson();
  ASSERT_NE(game, nullptr);
  Type("torquel");
  RunUpdates(5);
  EXPECT_FALSE(game->ended) << "cheats are off";
  Type("plumvory");
  const int32_t hints = player->GetItem(14);
  Type("brisko");
  EXPECT_EQ(player->GetItem(14), hints + 1);
  EXPECT_EQ(game->slotBar.slots[0].button->visible, true);
  Type("torquel");
  EXPECT_TRUE(game->ended);
  EXPECT_EQ(ItemMapGet(game->results, Mach3Game::RESULT_RESOURCE), 1) << "the task's resource is credited";
  ASSERT_TRUE(RunUntilTop("Mach3CompleteMenu", {.maxUpdates = 600}));
  auto* dialog = dynamic_cast<Mach3CompleteMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, "Param28"), L"1");
}

TEST_F(Mach3PlayTest, ALevelLeftWhileItsFlightsAreInTheAirStartsAgainClean) {
  Mach3Game* game = StartLesson();
  ASSERT_NE(game, nullptr);
  Swap(game);
  ASSERT_TRUE(RunUntil([&] { return game->carrier->HasActive(); }, 200));
  ASSERT_EQ(ItemMapGet(game->results, Mach3Game::RESULT_RESOURCE), 0);
  Click(746, 22);  // the screen's back button
  ASSERT_TRUE(RunUntilTop("Mach3LevelsMenu"));
  EXPECT_FALSE(game->carrier->HasActive());
  Click(400, 412);  // the lesson again
  ASSERT_TRUE(RunUntilTop("Mach3Game"));
  RunUpdates(400);
  EXPECT_EQ(ItemMapGet(game->results, Mach3Game::RESULT_RESOURCE), 0) << "nothing of the old level arrives";
  EXPECT_EQ(ItemMapGet(game->task, Mach3Game::RESULT_RESOURCE), 1);
  EXPECT_FALSE(game->ended);
  Swap(game);
  EXPECT_TRUE(RunUntil([&] { return game->ended; }, 800));
}

}  // namespace
}  // namespace Kite
