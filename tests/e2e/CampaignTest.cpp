// The campaign played through as a player plays it, headless, on the sample
// data, from a data folder that holds nothing yet: every click, drag, key and
// typed word travels from SDL events through the window procedure. Where
// play would take long, the cheat words end a level, and the goods the town
// takes beyond what the levels pay come through the console. At each stage
// the test checks the screen on top and what the profile file on disk holds.
// It is short enough for the sanitizers; CampaignPlayTest.cpp wins the same
// campaign by play, without cheat words or console, in the optimised builds.
//
// The game runs as a fast run: one update and one draw per frame step on the
// manual clock, the same frames at the same updates in every run. It records
// its demo as it goes; played back as fast as it goes, on a data folder of its
// own, the recording must show the same frames and leave the same profile.
#include <gtest/gtest.h>
#include <SDL.h>

#include <string>
#include <vector>

#include "campaign/GameController.h"
#include "campaign/GlobalMap.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/Town.h"
#include "game/balance/BalanceField.h"
#include "game/balance/BalanceGame.h"
#include "game/board/Mach3Field.h"
#include "game/ispy/ISpyElementWidget.h"
#include "game/ispy/ISpyField.h"
#include "game/ispy/ISpyGame.h"
#include "game/mach3/Mach3Game.h"
#include "game/puzzle/PuzzleField.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/words/WordsField.h"
#include "game/words/WordsGame.h"
#include "scene/ScenePolygon.h"
#include "screens/town/TownDialogs.h"
#include "ui/ListViewWidget.h"
#include "CampaignRun.h"

namespace Kite {
namespace {

using testsetup::PointVisits;
using testsetup::ProfileAttr;

class CampaignTest : public testsetup::CampaignRun {
 protected:
  CampaignTest() : CampaignRun("kite-campaign", "campaign") {}

  // A point of a hidden object that a press hits, in window coordinates.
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

  // ---- region 1

  // The first board of the match-3 point is won by the cheat words (the
  // cheat mode first).
  void PlayTheMatch3Point() {
    auto* game = PlayPoint<Mach3Game>(1, 1, "Mach3Game");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->board, nullptr);
    EXPECT_EQ(game->levelName, "swap_quad.xml");
    Type("torquel");
    EXPECT_FALSE(game->ended) << "the cheat mode is off";
    Type("plumvory");
    Type("torquel");
    EXPECT_TRUE(game->ended);
    CloseResultBackToTheMap("Mach3CompleteMenu", 1, 1, 1);
  }

  void PlayTheHiddenObjectPoint() {
    auto* game = PlayPoint<ISpyGame>(1, 2, "ISpyGame");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->field, nullptr);
    const int left = ItemMapGet(game->results, ISpyGame::RESULT_LEFT);
    // One object found by a click on it.
    ISpyElementWidget* target = nullptr;
    for (ISpyGroup* group : game->field->ActiveGroups())
      if (!group->elements.empty()) {
        target = group->elements.front();
        break;
      }
    ASSERT_NE(target, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(OpaquePoint(game, target, &x, &y));
    Click(x, y);
    EXPECT_TRUE(RunUntil([&] { return ItemMapGet(game->results, ISpyGame::RESULT_LEFT) < left; }, 400));
    Type("torquel");
    EXPECT_TRUE(game->ended);
    CloseResultBackToTheMap("ISpyCompleteMenu", 1, 2, 1);
  }

  void PlayTheWordPoint() {
    auto* game = PlayPoint<WordsGame>(1, 3, "WordsGame");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->field, nullptr);
    // One swap of two tiles by two clicks.
    WordsField* field = game->field;
    const Point at = field->GetAbsolutePos();
    bool swapped = false;
    for (size_t i = 0; i < field->cells.size() && !swapped; ++i) {
      WordsCell* cell = field->cells[i].get();
      if (cell->IsCorrect()) continue;
      for (auto& other : field->cells) {
        if (other.get() == cell || other->wordIndex != cell->wordIndex || other->IsCorrect()) continue;
        if (other->tile->letter != cell->character) continue;
        Click(at.x + cell->CentreX(), at.y + cell->CentreY());
        Click(at.x + other->CentreX(), at.y + other->CentreY());
        swapped = true;
        break;
      }
    }
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(RunUntil([&] { return ItemMapGet(game->results, WordsGame::RESULT_SWAPS) == 1; }, 200));
    RunUpdates(40);
    Type("torquel");
    EXPECT_TRUE(RunUntil([&] { return game->ended; }, 400));
    CloseResultBackToTheMap("WordsCompleteMenu", 1, 3, 1);
  }

  // The jigsaw: the topmost loose piece turned upright with the right button
  // (a quarter a click) and dragged home, where it snaps in; the cheat word
  // puts the rest together.
  void PlayTheJigsawPoint() {
    auto* game = PlayPoint<PuzzleGame>(1, 4, "PuzzleGame");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->field, nullptr);
    EXPECT_EQ(game->levelName, "meadow.xml");
    PuzzleField* field = game->field;
    const int placed = field->GetPlacedCount();
    ASSERT_LT(placed, field->GetPieceCount());
    const Point at = field->GetAbsolutePos();
    PuzzleElement& piece = field->GetPieces().front();
    ASSERT_FALSE(piece.fixed);
    for (int turns = 0; piece.rotation != 0 && turns < 4; ++turns) {
      Click(at.x + static_cast<int>(piece.posX), at.y + static_cast<int>(piece.posY), SDL_BUTTON_RIGHT);
      EXPECT_TRUE(RunUntil([&] { return !piece.IsTurning(); }, 200));
    }
    ASSERT_EQ(piece.rotation, 0);
    Drag(at.x + static_cast<int>(piece.posX), at.y + static_cast<int>(piece.posY),
         at.x + static_cast<int>(piece.homeX), at.y + static_cast<int>(piece.homeY));
    EXPECT_TRUE(piece.fixed);
    EXPECT_EQ(field->GetPlacedCount(), placed + 1);
    EXPECT_FALSE(game->ended);
    Type("torquel");
    EXPECT_TRUE(RunUntil([&] { return game->ended; }, 400));
    CloseResultBackToTheMap("PuzzleCompleteMenu", 1, 4, 1);
  }

  // The scales: the first thing on the left pan weighed by dragging the
  // weights that sum to it onto the right pan; the cheat word weighs the rest.
  void PlayTheScalesPoint() {
    auto* game = PlayPoint<BalanceGame>(1, 5, "BalanceGame");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->field, nullptr);
    EXPECT_EQ(game->levelName, "market.xml");
    BalanceField* field = game->field;
    ASSERT_TRUE(RunUntil([&] { return field->IsSpecialOnLeftPan(); }, 600));
    const int left = ItemMapGet(game->results, BalanceGame::RESULT_LEFT);
    ASSERT_GT(left, 1);
    const int weight = static_cast<int>(field->GetSpecialWeight());
    const Point at = field->GetAbsolutePos();
    // A weight put on a pan goes to the end of the field's list.
    std::vector<BalanceWeight*> weights;
    for (BalanceWeight& w : field->GetWeights()) weights.push_back(&w);
    int onThePan = 0;
    for (BalanceWeight* w : weights) {
      if ((weight & static_cast<int>(w->weight)) == 0) continue;
      const KiteVector2 pan = field->GetPanItemPoint(1);
      const int size = static_cast<int>(w->object->mQuad[2].x - w->object->mQuad[0].x);
      Drag(at.x + static_cast<int>(w->homeX), at.y + static_cast<int>(w->homeY) - size / 2,
           at.x + static_cast<int>(pan.x), at.y + static_cast<int>(pan.y) - 10);
      EXPECT_EQ(w->object->mParent, field->GetPan(1).object) << "the weight of " << w->weight;
      onThePan += static_cast<int>(w->weight);
    }
    EXPECT_EQ(onThePan, weight);
    // Level: the thing flies to the counter.
    EXPECT_TRUE(RunUntil([&] { return ItemMapGet(game->results, BalanceGame::RESULT_LEFT) == left - 1; }, 600));
    EXPECT_FALSE(game->ended);
    Type("torquel");
    EXPECT_TRUE(RunUntil([&] { return game->ended; }, 400));
    CloseResultBackToTheMap("BalanceCompleteMenu", 1, 5, 1);
  }

  // ---- the town

  // Levels won by the cheat words pay their resource and rewards but not the
  // coins of play: what the town takes beyond them is given through the
  // script console, typed on the map.
  void GiveMaterialsByTheConsole() {
    ASSERT_EQ(Top(), "MapMenu");
    Key(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE);
    ASSERT_TRUE(RunUntilTop("ConsoleMenu")) << Top();
    const int32_t timber = Player::instance()->GetItem(0);
    const int32_t coins = Player::instance()->GetItem(7);
    Type("Player:AddItem(0, 90) Player:AddItem(1, 12) Player:AddItem(7, 160)");
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(Player::instance()->GetItem(0), timber + 90);
    EXPECT_EQ(Player::instance()->GetItem(7), coins + 160);
    Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(RunUntilScreen("MapMenu")) << Top();
  }
  // Orders batches of a product of the woodshop (the row of the product's
  // bar: 0 planks, 1 beams) and waits until they have come.
  void Produce(int row, int batches, int item, int expected) {
    ClickButton("btnBuilding1");
    ASSERT_TRUE(RunUntilTop("Building1Menu")) << Top();
    for (int i = 0; i < batches; ++i) Click(490, 264 + 100 * row);
    ClickButton("btnOk");
    ASSERT_TRUE(RunUntilTop("TownMenu")) << Top();
    RunUntilTownIdle();
    EXPECT_EQ(Player::instance()->GetItem(item), expected);
  }

  // The first won level opened the town: build the woodshop, make planks,
  // build the trading post and sell there, back to the map where the
  // region's objective is met.
  void BuildProduceAndTrade() {
    ASSERT_NO_FATAL_FAILURE(GiveMaterialsByTheConsole());
    ClickButton("btnTown");
    ASSERT_TRUE(RunUntilTop("TownTutorialDialog")) << Top();
    ClickButton("OkButton");
    ASSERT_TRUE(RunUntilScreen("TownMenu")) << Top();
    ASSERT_NE(TownScreen(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Build(1));
    EXPECT_EQ(Town::instance()->GetBuilding(1)->level, 1);
    ASSERT_NO_FATAL_FAILURE(Produce(0, 3, 2, 6));
    ASSERT_NO_FATAL_FAILURE(Build(8));
    EXPECT_EQ(Town::instance()->GetBuilding(8)->level, 1);
    // One plank sold at the trading post.
    ClickButton("btnBuilding8");
    ASSERT_TRUE(RunUntilTop("Building8Menu")) << Top();
    auto* trade = dynamic_cast<Building8Menu*>(menus->GetTop());
    ASSERT_NE(trade, nullptr);
    ASSERT_NE(trade->sales.byItem.count(2), 0u);
    ListViewItemWidget* planks = trade->sales.byItem[2];
    const Point at = planks->GetAbsolutePos();
    Click(at.x + planks->width / 2, at.y + planks->height / 2);
    const int32_t coins = Player::instance()->GetItem(7);
    ClickButton("btnSale");
    ASSERT_TRUE(RunUntilTop("ItemNumberMenu")) << Top();
    Click(520, 290);
    Click(330, 360);
    ASSERT_TRUE(RunUntilTop("Building8Menu")) << Top();
    EXPECT_EQ(Player::instance()->GetItem(2), 5);
    EXPECT_GT(Player::instance()->GetItem(7), coins);
    ClickButton("btnClose");
    ASSERT_TRUE(RunUntilTop("TownMenu")) << Top();
    // Back on the map the region check meets the objective and says so (the
    // map saved the profile as it came up, before its check): region 2 opens.
    ClickButton("btnMap");
    ASSERT_TRUE(RunUntilTop("MessageDialog", 4000)) << Top();
    ClickButton("OkButton");
    ASSERT_TRUE(RunUntilScreen("MapMenu")) << Top();
    RunUntilHeroRests();
    const std::string profile = Profile();
    EXPECT_EQ(ProfileAttr(profile, "building id=\"1\"", "level"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "building id=\"8\"", "level"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "items", "i2"), "5") << profile;
    // The west bank's goals met; the east bank's come when the hero is there.
    Objective* objective = Objective::instance();
    EXPECT_EQ(objective->textId, "IDS_OBJECTIVE_WEST");
    EXPECT_TRUE(objective->Completed());
    EXPECT_EQ(objective->FindItem("beams"), nullptr);
    EXPECT_EQ(Player::instance()->GetItem(2), 0) << "the objective takes its planks";
    EXPECT_TRUE(GlobalMap::instance()->IsRegionCompleted(1));
    EXPECT_TRUE(GlobalMap::instance()->IsRegionEnabled(2));
  }

  // ---- region 2 and the ending

  // The goals of the west bank, all met, looked at once more (the check as
  // the dialog closes finds nothing new); the play button walks the hero
  // over the river to the east bank's centre, where the region starts: a
  // message greets him and the check after it shows the east bank's goals.
  // Then the woodshop's upgrade in the town.
  void OnToRegion2() {
    ClickButton("btnObjective");
    ASSERT_TRUE(RunUntilTop("ObjectiveMenu")) << Top();
    ClickButton("btnClose");
    ASSERT_TRUE(RunUntilScreen("MapMenu")) << Top();
    RunUpdates(100);
    ClickButton("btnPlay");
    EXPECT_TRUE(RunUntil([&] { return GlobalMap::instance()->currentRegion == 2; }, 4000));
    ASSERT_TRUE(RunUntilTop("MessageDialog", 600)) << Top();
    EXPECT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_EAST");
    ClickButton("OkButton");
    ASSERT_TRUE(RunUntilTop("ObjectiveMenu", 600)) << Top();
    ClickButton("btnClose");
    ASSERT_TRUE(RunUntilScreen("MapMenu")) << Top();
    RunUntilHeroRests();
    EXPECT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_EAST");

    ClickButton("btnTown");
    ASSERT_TRUE(RunUntilScreen("TownMenu")) << Top();
    ASSERT_NO_FATAL_FAILURE(Build(1));
    EXPECT_EQ(Town::instance()->GetBuilding(1)->level, 2);
    ClickButton("btnMap");
    ASSERT_NO_FATAL_FAILURE(BackOnTheMap());
    const std::string profile = Profile();
    EXPECT_EQ(ProfileAttr(profile, "map", "region"), "2") << profile;
    EXPECT_EQ(ProfileAttr(profile, "region id=\"1\"", "completed"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "region id=\"2\"", "enabled"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "objective", "text_id"), "IDS_OBJECTIVE_EAST") << profile;
    EXPECT_EQ(ProfileAttr(profile, "item id=\"beams\"", "completed"), "0") << profile;
    EXPECT_EQ(ProfileAttr(profile, "building id=\"1\"", "level"), "2") << profile;
  }

  // The region's point, then beams from the woodshop.
  void PlayRegion2AndMakeBeams() {
    ASSERT_NO_FATAL_FAILURE(OnToRegion2());
    auto* game = PlayPoint<Mach3Game>(2, 1, "Mach3Game");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->levelName, "swap_rhomb.xml");
    Type("torquel");
    EXPECT_TRUE(game->ended);
    CloseResultBackToTheMap("Mach3CompleteMenu", 2, 1, 1);
    ClickButton("btnTown");
    ASSERT_TRUE(RunUntilScreen("TownMenu")) << Top();
    ASSERT_NO_FATAL_FAILURE(Produce(1, 3, 3, 3));
  }

  // Back on the map the last region's objective is met: the ending story
  // plays and the title follows.
  void TheEnding() {
    ClickButton("btnMap");
    ASSERT_NO_FATAL_FAILURE(FromTheEndingToTheTitle());
    EXPECT_EQ(ProfileAttr(Profile(), "item id=\"beams\"", "completed"), "1") << Profile();
  }
};

TEST_F(CampaignTest, TheCampaignFromAnEmptyDataFolderToTheEndingAndBackToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(StartGame("recorded", false));
  BeginLoop();
  ASSERT_NO_FATAL_FAILURE(FromTheTitleToTheMap());
  ASSERT_NO_FATAL_FAILURE(PlayTheMatch3Point());
  ASSERT_NO_FATAL_FAILURE(PlayTheHiddenObjectPoint());
  ASSERT_NO_FATAL_FAILURE(PlayTheWordPoint());
  ASSERT_NO_FATAL_FAILURE(PlayTheJigsawPoint());
  ASSERT_NO_FATAL_FAILURE(PlayTheScalesPoint());
  // The first level won opened the town.
  EXPECT_EQ(ProfileAttr(Profile(), "town", "enabled"), "1") << Profile();
  ASSERT_NO_FATAL_FAILURE(BuildProduceAndTrade());
  ASSERT_NO_FATAL_FAILURE(PlayRegion2AndMakeBeams());
  ASSERT_NO_FATAL_FAILURE(TheEnding());

  ASSERT_NO_FATAL_FAILURE(TheRecordingReplays());
}

}  // namespace
}  // namespace Kite
