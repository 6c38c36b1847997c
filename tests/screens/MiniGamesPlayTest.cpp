// The jigsaw and balance games in the running game, headless, on the sample
// data: clicks, drags and typed text travel from SDL events through the
// window procedure. The meadow jigsaw is put together piece by piece (turned
// upright with the right button, dragged home with the left) and the market
// scales weigh each of their five things with the brass weights, each up to
// its result dialog; the cheat word reaches both dialogs at once; the
// pastimes screen leads to both games.
#include <gtest/gtest.h>
#include <SDL.h>

#include <string>
#include <vector>

#include "app/GameApp.h"
#include "campaign/GameHelpers.h"
#include "campaign/Player.h"
#include "game/balance/BalanceGame.h"
#include "game/puzzle/PuzzleGame.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectContainer.h"
#include "scene/SceneText.h"
#include "script/LuaManager.h"
#include "ui/ListViewItemWidget.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "../RunningGame.h"

namespace Kite {
namespace {

class MiniGamesPlayTest : public testsetup::RunningGame {
 protected:
  MiniGamesPlayTest() : RunningGame("kite-mini-play", Pace::kPlay) {}

  // The loading screen's work done at once (the shared group and the effect
  // table), the tutorials seen, then the pastimes screen.
  void OpenPastimes() {
    ItemMapSet(player->tutorials, 4, 1);
    ItemMapSet(player->tutorials, 5, 1);
    LoadResourceGroup("Common");
    EffectContainer::instance()->Load("data/xml/effects.xml", "");
    LuaManager::instance()->DoString("SwitchMenu('PastimesMenu')");
    ASSERT_TRUE(RunUntilShown("PastimesMenu"));
  }
  template <class Game>
  Game* Play(int buttonY, const char* screen) {
    OpenPastimes();
    Click(400, buttonY);
    EXPECT_TRUE(RunUntilTop(screen)) << "on top: " << Top();
    auto* game = dynamic_cast<Game*>(menus->GetTop());
    if (game == nullptr) return nullptr;
    EXPECT_TRUE(RunUntil([&] { return game->timerRunning; }, 600)) << "the start scene ends";
    return game;
  }

  static std::wstring Text(GameCompleteMenu* dialog, const char* id) {
    auto* t = dynamic_cast<SceneText*>(dialog->animation->FindObject(id));
    return t != nullptr ? t->mFullText : L"?";
  }

};

TEST_F(MiniGamesPlayTest, TheMeadowJigsawIsPutTogetherPieceByPiece) {
  auto* game = Play<PuzzleGame>(224, "PuzzleGame");
  ASSERT_NE(game, nullptr);
  PuzzleField* field = game->field;
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->GetPieceCount(), 12);
  EXPECT_EQ(field->GetPlacedCount(), 3);
  EXPECT_EQ(ItemMapGet(game->results, PuzzleGame::RESULT_PIECES), 12);
  const int ox = field->x, oy = field->y;
  int drops = 0;
  for (int placed = 3; placed < 12; ++placed) {
    PuzzleElement& piece = field->GetPieces().front();
    ASSERT_FALSE(piece.fixed);
    // Upright with the right button, a quarter per click (each click is a drop too).
    for (int turns = 0; piece.rotation != 0 && turns < 4; ++turns) {
      Click(ox + static_cast<int>(piece.posX), oy + static_cast<int>(piece.posY), SDL_BUTTON_RIGHT);
      ++drops;
      RunUpdates(30);
    }
    ASSERT_EQ(piece.rotation, 0);
    ASSERT_FALSE(piece.IsTurning());
    Drag(ox + static_cast<int>(piece.posX), oy + static_cast<int>(piece.posY), ox + static_cast<int>(piece.homeX),
         oy + static_cast<int>(piece.homeY));
    ++drops;
    ASSERT_TRUE(piece.fixed) << "piece " << placed;
    EXPECT_EQ(field->GetPlacedCount(), placed + 1);
  }
  EXPECT_TRUE(game->ended);
  EXPECT_EQ(ItemMapGet(game->results, PuzzleGame::RESULT_DROPS), drops);
  ASSERT_TRUE(RunUntilTop("PuzzleCompleteMenu", {.maxUpdates = 600}));
  auto* dialog = dynamic_cast<PuzzleCompleteMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, "Param0"), FormatPlayTime(ItemMapGet(game->results, PuzzleGame::RESULT_TIME)));
  EXPECT_EQ(Text(dialog, "Param1"), L"12");
  EXPECT_EQ(Text(dialog, "Param2"), std::to_wstring(drops));
  // A click ends the scene, the next closes the dialog and the pastimes follow.
  Click(400, 300);
  Click(400, 300);
  EXPECT_TRUE(RunUntilTop("PastimesMenu", {.maxUpdates = 800}));
}

TEST_F(MiniGamesPlayTest, TheMarketScalesWeighEveryThing) {
  auto* game = Play<BalanceGame>(294, "BalanceGame");
  ASSERT_NE(game, nullptr);
  BalanceField* field = game->field;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(game->GetEntries().size(), 3u);
  EXPECT_EQ(ItemMapGet(game->results, BalanceGame::RESULT_ITEMS), 5);
  const int ox = field->x, oy = field->y;
  for (int left = 5; left > 0; --left) {
    ASSERT_TRUE(RunUntil([&] { return field->IsSpecialOnLeftPan(); }, 600)) << "thing " << left;
    EXPECT_EQ(ItemMapGet(game->results, BalanceGame::RESULT_LEFT), left);
    const int weight = static_cast<int>(field->GetSpecialWeight());
    // The weights of 1, 2, 4 and 8 whose sum it is go onto the right pan (a
    // weight put on a pan goes to the end of the field's list).
    std::vector<BalanceWeight*> weights;
    for (BalanceWeight& w : field->GetWeights()) weights.push_back(&w);
    for (BalanceWeight* record : weights) {
      BalanceWeight& w = *record;
      const int each = static_cast<int>(w.weight);
      if ((weight & each) == 0 || w.object->mParent != &field->GetRoot()) continue;
      const KiteVector2 pan = field->GetPanItemPoint(1);
      const int size = static_cast<int>(w.object->mQuad[2].x - w.object->mQuad[0].x);
      Drag(ox + static_cast<int>(w.homeX), oy + static_cast<int>(w.homeY) - size / 2, ox + static_cast<int>(pan.x),
           oy + static_cast<int>(pan.y) - 10);
      ASSERT_EQ(w.object->mParent, field->GetPan(1).object) << "weight " << each;
    }
    // Level, the thing flies to the counter and the weights go home.
    ASSERT_TRUE(RunUntil([&] { return !field->IsSpecialOnLeftPan(); }, 600)) << "thing " << left;
    EXPECT_EQ(field->GetPan(1).weight, 0.0f);
    ASSERT_TRUE(RunUntil([&] { return ItemMapGet(game->results, BalanceGame::RESULT_LEFT) == left - 1; }, 600));
  }
  EXPECT_TRUE(game->ended);
  ASSERT_TRUE(RunUntilTop("BalanceCompleteMenu", {.maxUpdates = 600}));
  auto* dialog = dynamic_cast<BalanceCompleteMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, "Param0"), FormatPlayTime(ItemMapGet(game->results, BalanceGame::RESULT_TIME)));
  EXPECT_EQ(Text(dialog, "Param1"), L"5");
  EXPECT_EQ(Text(dialog, "Param2"), L"0");
  Click(400, 300);
  Click(400, 300);
  EXPECT_TRUE(RunUntilTop("PastimesMenu", {.maxUpdates = 800}));
}

TEST_F(MiniGamesPlayTest, TheCheatWordWinsBothGames) {
  auto* puzzle = Play<PuzzleGame>(224, "PuzzleGame");
  ASSERT_NE(puzzle, nullptr);
  Type("plumvory");
  Type("torquel");
  EXPECT_TRUE(puzzle->ended);
  ASSERT_TRUE(RunUntilTop("PuzzleCompleteMenu", {.maxUpdates = 600}));
  auto* dialog = dynamic_cast<PuzzleCompleteMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, "Param1"), L"12");
  Click(400, 300);
  Click(400, 300);
  ASSERT_TRUE(RunUntilShown("PastimesMenu", 800));

  Click(400, 294);
  ASSERT_TRUE(RunUntilTop("BalanceGame"));
  auto* balance = dynamic_cast<BalanceGame*>(menus->GetTop());
  ASSERT_NE(balance, nullptr);
  ASSERT_TRUE(RunUntil([&] { return balance->timerRunning; }, 600));
  Type("torquel");
  EXPECT_TRUE(balance->ended);
  ASSERT_TRUE(RunUntilTop("BalanceCompleteMenu", {.maxUpdates = 600}));
  auto* result = dynamic_cast<BalanceCompleteMenu*>(menus->GetTop());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Text(result, "Param1"), L"5");
  EXPECT_EQ(Text(result, "Param2"), L"5") << "nothing was weighed";
}

// Both pastimes' screens: Esc opens the in-game menu over the game (and
// closes it again); the back button leaves a chosen level for the pastimes
// and a map point's level, abandoned, for the map.
TEST_F(MiniGamesPlayTest, ThePastimesLeaveByTheBackButtonAndOpenTheMenuByEsc) {
  struct Case {
    const char* screen;
    int buttonY;  // on the pastimes screen
  };
  for (const Case c : {Case{"PuzzleGame", 224}, Case{"BalanceGame", 294}}) {
    SCOPED_TRACE(c.screen);
    OpenPastimes();
    Click(400, c.buttonY);
    ASSERT_TRUE(RunUntilShown(c.screen)) << "on top: " << Top();
    auto* game = dynamic_cast<GameBase*>(menus->GetTop());
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 600));
    Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(RunUntilDialog("InGameMenu")) << "on top: " << Top();
    Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(RunUntilShown(c.screen)) << "on top: " << Top();
    Click(746, 22);
    ASSERT_TRUE(RunUntilShown("PastimesMenu", 800)) << "on top: " << Top();

    // The same level as a map point's.
    Click(400, c.buttonY);
    ASSERT_TRUE(RunUntilShown(c.screen)) << "on top: " << Top();
    ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 600));
    ASSERT_TRUE(lua->DoString("GameApp.Point = {region = 1, point = 4}"));
    Click(746, 22);
    ASSERT_TRUE(RunUntilTop("MapMenu", {.maxUpdates = 800})) << "on top: " << Top();
    ASSERT_TRUE(lua->DoString("pointLeft = GameApp.Point == nil"));
    bool left = false;
    ASSERT_TRUE(lua->GetGlobal("pointLeft", 'b', &left));
    EXPECT_TRUE(left);
  }
}

}  // namespace
}  // namespace Kite
