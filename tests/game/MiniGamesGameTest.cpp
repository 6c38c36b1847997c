// The hidden-object and word games in the running game, headless, on the
// sample data: clicks and typed text travel from SDL events through the
// window procedure to the screens. Each sample level is played to its result
// dialog (every object found, the phrase solved by swaps), each result
// dialog is reached by the cheat word, and the faults the games guard
// against are played through: a level that cannot fly its finds, a phrase
// no shuffle can scramble and a word level that is missing.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdio>
#include <string>

#include "app/GameApp.h"
#include "campaign/Player.h"
#include "game/ispy/ISpyGame.h"
#include "game/words/WordsGame.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"
#include "scene/EffectContainer.h"
#include "scene/SceneText.h"
#include "script/LuaManager.h"
#include "ui/ListViewItemWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuController.h"
#include "ui/StaticWidget.h"
#include "../RunningGame.h"

namespace Kite {
namespace {

class MiniGamesGameTest : public testsetup::RunningGame {
 protected:
  MiniGamesGameTest() : RunningGame("kite-minigames") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RunningGame::SetUp());
    // What the loading screen loads: the shared pictures and the effects.
    ASSERT_TRUE(app->mResourceManager->LoadGroup("Common")) << app->mResourceManager->GetErrorText();
    ASSERT_TRUE(EffectContainer::instance()->Load("data/xml/effects.xml", ""));
    // The tutorials have been seen.
    ItemMapSet(player->tutorials, GameBase::TUTORIAL_ISPY, 1);
    ItemMapSet(player->tutorials, GameBase::TUTORIAL_WORDS, 1);
  }

  // Starts a level on a game screen and waits until play begins.
  template <class Game>
  Game* Play(const std::string& screen, const std::string& level) {
    EXPECT_TRUE(LuaManager::instance()->DoString("Game:SetLevelName('" + level + "') SwitchMenu('" + screen + "')"));
    RunUntilTop(screen);
    auto* game = dynamic_cast<Game*>(menus->GetTop());
    EXPECT_NE(game, nullptr);
    if (game == nullptr) return nullptr;
    EXPECT_TRUE(RunUntil([&] { return game->timerRunning; })) << "the start animation did not end";
    return game;
  }
  // A point of the element's picture that a press hits, in window coordinates.
  static bool OpaquePoint(ISpyGame* game, ISpyElementWidget* element, int* wx, int* wy) {
    const Point field = game->field->GetAbsolutePos();
    for (int y = 0; y < element->height; ++y)
      for (int x = 0; x < element->width; ++x)
        if (element->HitTestPixel(x, y)) {
          *wx = field.x + element->x + x;
          *wy = field.y + element->y + y;
          return true;
        }
    return false;
  }
  // Clicks the first object of every sought group until none is left.
  void FindEverything(ISpyGame* game) {
    for (int round = 0; round < 40 && ItemMapGet(game->results, ISpyGame::RESULT_LEFT) > 0 && !game->ended; ++round) {
      ISpyElementWidget* target = nullptr;
      for (ISpyGroup* group : game->field->ActiveGroups())
        if (!group->elements.empty()) {
          target = group->elements.front();
          break;
        }
      if (target == nullptr) {
        RunUpdates(30);  // names still burning: the next group comes when one has gone
        continue;
      }
      int x = 0, y = 0;
      ASSERT_TRUE(OpaquePoint(game, target, &x, &y)) << target->name;
      Click(x, y);
      RunUpdates(5);
    }
  }
  // Once its scene has played, a click closes the result dialog.
  void CloseResult() {
    RunUpdates(250);
    Click(400, 300);
    RunUpdates(60);
  }
  std::wstring ParamText(const char* id) {
    auto* dialog = dynamic_cast<GameCompleteMenu*>(menus->GetTop());
    if (dialog == nullptr || dialog->animation == nullptr) return L"?";
    auto* text = dynamic_cast<SceneText*>(dialog->animation->FindObject(id));
    return text != nullptr ? text->mFullText : L"?";
  }
  std::vector<std::wstring> ListTexts(ISpyGame* game) {
    std::vector<std::wstring> texts;
    for (Widget* child : game->objectList->children)
      if (auto* item = dynamic_cast<ListViewItemWidget*>(child)) texts.push_back(item->text);
    return texts;
  }
  // Swaps tiles by clicks until the phrase stands; the number of swaps.
  int SolveBySwaps(WordsGame* game) {
    WordsField* field = game->field;
    const Point at = field->GetAbsolutePos();
    int swaps = 0;
    for (size_t i = 0; i < field->cells.size(); ++i) {
      WordsCell* cell = field->cells[i].get();
      if (cell->IsCorrect()) continue;
      for (auto& other : field->cells) {
        if (other.get() == cell || other->wordIndex != cell->wordIndex || other->IsCorrect()) continue;
        if (other->tile->letter != cell->character) continue;
        Click(at.x + cell->CentreX(), at.y + cell->CentreY());
        Click(at.x + other->CentreX(), at.y + other->CentreY());
        ++swaps;
        RunUpdates(40);
        break;
      }
    }
    return swaps;
  }

};

TEST_F(MiniGamesGameTest, TheSampleHiddenObjectLevelIsPlayedToItsResult) {
  ItemMapSet(player->items, Player::kHint, 2);
  ISpyGame* game = Play<ISpyGame>("ISpyGame", "ispy1.xml");
  ASSERT_NE(game, nullptr);
  ASSERT_NE(game->field, nullptr);
  ASSERT_NE(game->counter, nullptr);
  ASSERT_NE(game->objectList, nullptr);
  ASSERT_NE(game->carrier, nullptr);
  // Eight objects in six names, four names listed; the cups count three.
  EXPECT_EQ(ItemMapGet(game->results, ISpyGame::RESULT_OBJECTS), 8);
  EXPECT_EQ(game->counter->text, L"8");
  EXPECT_EQ(game->field->Groups().size(), 6u);
  EXPECT_EQ(game->objectList->children.size(), 4u);
  if (ISpyGroup* cups = game->field->FindGroup(L"Cup"); cups != nullptr && cups->active) {
    EXPECT_EQ(cups->entry->text, L"Cup [3]");
  }

  // A click on the bare wall misses.
  Click(600, 60);
  EXPECT_EQ(ItemMapGet(game->results, ISpyGame::RESULT_MISSES), 1);
  // The hint shakes a sought object and uses one hint.
  const BonusSlotBar::Slot* hint = game->slotBar.GetSlot(0);
  ASSERT_TRUE(hint != nullptr && hint->button != nullptr);
  Click(hint->button->x + 24, hint->button->y + 24);
  EXPECT_EQ(player->GetItem(Player::kHint), 1);
  // The decoy answers, the gem flies to the hint slot and gives one more.
  ISpyElementWidget* gem = dynamic_cast<ISpyElementWidget*>(game->field->FindChild("gem"));
  ASSERT_NE(gem, nullptr);
  int gx = 0, gy = 0;
  ASSERT_TRUE(OpaquePoint(game, gem, &gx, &gy));
  Click(gx, gy);
  EXPECT_EQ(game->field->FindChild("gem"), nullptr);
  EXPECT_EQ(game->carrier->GetActiveCount(), 1);
  RunUpdates(200);
  EXPECT_EQ(player->GetItem(Player::kHint), 2);
  EXPECT_EQ(ItemMapGet(game->results, ISpyGame::RESULT_MISSES), 1);

  // One cup: the counter counts it down when it arrives, the entry drops
  // its count with it.
  if (ISpyGroup* cups = game->field->FindGroup(L"Cup"); cups != nullptr && cups->active) {
    int x = 0, y = 0;
    ASSERT_TRUE(OpaquePoint(game, cups->elements.front(), &x, &y));
    Click(x, y);
    EXPECT_EQ(game->counter->text, L"8");
    RunUpdates(200);
    EXPECT_EQ(game->counter->text, L"7");
    EXPECT_EQ(cups->entry->text, L"Cup [2]");
  }

  FindEverything(game);
  RunUntilTop("ISpyCompleteMenu", {.maxUpdates = 3000});
  EXPECT_EQ(ItemMapGet(game->results, ISpyGame::RESULT_LEFT), 0);
  EXPECT_EQ(ItemMapGet(game->results, ISpyGame::RESULT_OBJECTS), 8);
  EXPECT_EQ(ItemMapGet(game->results, ISpyGame::RESULT_MISSES), 1);
  EXPECT_TRUE(game->field->Groups().empty());
  EXPECT_EQ(ParamText("Param1"), L"8");
  EXPECT_EQ(ParamText("Param2"), L"1");
  EXPECT_EQ(ParamText("Param3"), L"0");
  EXPECT_EQ(ParamText("Param0").size(), 5u);  // mm:ss
  // Closing the dialog leads back to the map; the level's pictures go.
  CloseResult();
  RunUntilTop("MapMenu");
  EXPECT_FALSE(app->mResourceManager->IsGroupLoaded("ISpyRoom"));
}

TEST_F(MiniGamesGameTest, TheTaskButtonOpensTheLevelsTask) {
  ISpyGame* game = Play<ISpyGame>("ISpyGame", "ispy1.xml");
  ASSERT_NE(game, nullptr);
  Click(615, 22);
  RunUntilTop("GameTaskMenu");
  auto* text = dynamic_cast<StaticWidget*>(menus->GetTop()->FindChild("sttText"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, StringManager::instance()->GetString("IDS_ISPY_TASK_ROOM"));
  EXPECT_FALSE(game->timerRunning);
  Click(220 + 180, 200 + 152);
  RunUntilTop("ISpyGame");
  EXPECT_TRUE(game->timerRunning);
}

TEST_F(MiniGamesGameTest, AHiddenObjectLevelWithoutItsCounterIsStillWon) {
  ISpyGame* game = Play<ISpyGame>("ISpyGame", "ispy1.xml");
  ASSERT_NE(game, nullptr);
  // Nowhere to fly the finds to: each is counted when found.
  game->counter = nullptr;
  FindEverything(game);
  EXPECT_EQ(ItemMapGet(game->results, ISpyGame::RESULT_LEFT), 0);
  RunUntilTop("ISpyCompleteMenu", {.maxUpdates = 3000});
}

TEST_F(MiniGamesGameTest, ANameThatCannotBurnStillMakesRoomForTheNext) {
  // An effect table without the burning word: finished names leave the list
  // at once, so the names not yet listed come up and the level ends.
  const std::string table = scratch / "no_fire.xml";
  FILE* f = std::fopen(table.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("<effects></effects>", f);
  std::fclose(f);
  ASSERT_TRUE(EffectContainer::instance()->Load(table, ""));
  ISpyGame* game = Play<ISpyGame>("ISpyGame", "ispy1.xml");
  ASSERT_NE(game, nullptr);
  FindEverything(game);
  RunUntilTop("ISpyCompleteMenu", {.maxUpdates = 3000});
  EXPECT_EQ(ItemMapGet(game->results, ISpyGame::RESULT_LEFT), 0);
}

TEST_F(MiniGamesGameTest, TheSampleWordLevelIsSolvedBySwaps) {
  WordsGame* game = Play<WordsGame>("WordsGame", "words1.xml");
  ASSERT_NE(game, nullptr);
  ASSERT_NE(game->field, nullptr);
  // "I SEE THE OLD MILL": fourteen letters on two lines.
  EXPECT_EQ(ItemMapGet(game->results, WordsGame::RESULT_LETTERS), 14);
  EXPECT_EQ(game->field->lines.size(), 2u);
  EXPECT_FALSE(game->field->IsSolved());
  EXPECT_TRUE(game->field->cells[0]->IsCorrect());
  const int swaps = SolveBySwaps(game);
  EXPECT_GT(swaps, 0);
  RunUntilTop("WordsCompleteMenu", {.maxUpdates = 3000});
  EXPECT_TRUE(game->field->IsSolved());
  EXPECT_EQ(ItemMapGet(game->results, WordsGame::RESULT_SWAPS), swaps);
  EXPECT_EQ(ParamText("Param1"), std::to_wstring(swaps));
  EXPECT_EQ(ParamText("Param2"), L"14");
}

TEST_F(MiniGamesGameTest, EachResultDialogIsReachedByTheCheatWord) {
  for (const char* screen : {"ISpyGame", "WordsGame"}) {
    const std::string level = std::string(screen) == "ISpyGame" ? "ispy1.xml" : "words1.xml";
    EXPECT_TRUE(LuaManager::instance()->DoString("Game:SetLevelName('" + level + "') SwitchMenu('" + screen + "')"));
    RunUntilTop(screen);
    auto* game = dynamic_cast<GameBase*>(menus->GetTop());
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }));
    Type("plumvory");
    Type("torquel");
    const std::string dialog = std::string(screen) == "ISpyGame" ? "ISpyCompleteMenu" : "WordsCompleteMenu";
    RunUntilTop(dialog, {.maxUpdates = 3000});
    CloseResult();
    RunUntilTop("MapMenu");
  }
}

TEST_F(MiniGamesGameTest, APhraseNoShuffleCanScrambleIsWonWhenPlayBegins) {
  StringManager::instance()->SetString("IDS_WORDS_PHRASE_SAMPLE", L"I A ZZ");
  WordsGame* game = Play<WordsGame>("WordsGame", "words1.xml");
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(game->field->IsSolved());
  RunUntilTop("WordsCompleteMenu", {.maxUpdates = 3000});
  EXPECT_EQ(ItemMapGet(game->results, WordsGame::RESULT_SWAPS), 0);
  EXPECT_EQ(ItemMapGet(game->results, WordsGame::RESULT_LETTERS), 4);
}

TEST_F(MiniGamesGameTest, AMissingWordLevelLeavesNoPhraseToPlay) {
  WordsGame* game = Play<WordsGame>("WordsGame", "words1.xml");
  ASSERT_NE(game, nullptr);
  ASSERT_FALSE(game->field->cells.empty());
  game->StartLevel("no_such_level.xml");
  EXPECT_TRUE(game->field->cells.empty());
  EXPECT_TRUE(game->field->tiles.empty());
  EXPECT_TRUE(game->field->text.empty());
  // A phrase key the string table lacks: an empty phrase, never won.
  StringManager* strings = StringManager::instance();
  std::wstring saved = strings->GetString("IDS_WORDS_PHRASE_SAMPLE");
  strings->SetString("IDS_WORDS_PHRASE_SAMPLE", L"");
  game->StartLevel("words1.xml");
  EXPECT_TRUE(game->field->cells.empty());
  game->OnStartStopAnimationEnd(0);
  EXPECT_FALSE(game->ended);
}

}  // namespace
}  // namespace Kite
