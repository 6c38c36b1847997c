// The match-3 game screen on small test levels: the board chosen from the
// game and cell types, its place, what bad levels leave, what a level
// leaves the next (nothing that changes how it starts), the task and the
// level bar, every board event and its result, the flights and what each
// credits on arrival (at once when no flight can start), the sound gates,
// the activity bar and its reward, the spells under the cursor, the shake
// and the win with its credit to the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <typeinfo>
#include <vector>

#include "GameScreenFixture.h"
#include "game/board/CBMach3Field.h"
#include "game/board/CMMach3Field.h"
#include "game/mach3/LightningWidget.h"
#include "game/mach3/Mach3Game.h"
#include "ui/ButtonExWidget.h"
#include "ui/ImageWidget.h"
#include "ui/ProgressExWidget.h"
#include "resources/ResourceManager.h"
#include "ui/ResourceLookup.h"
#include "ui/StaticWidget.h"
#include "util/Random.h"

namespace Kite {
namespace {

class Mach3GameTest : public GameScreenFixture {
 protected:
  void SetUp() override {
    GameScreenFixture::SetUp();
    lua->DoString("function GetItemImageId(id) return '' end");
    // The tutorials were seen: no dialog covers the game at its first rest.
    ItemMapSet(player->tutorials, GameBase::TUTORIAL_SWAP, 1);
    ItemMapSet(player->tutorials, GameBase::TUTORIAL_CHAIN, 1);
    // One picture for every piece a test level's board can show: the
    // level's colours and the game's own coins and items.
    std::string manifest =
        "<ResourceManifest><Resources id=\"Mach3Test\"><SetDefaults path=\"data/images/mach3\" idprefix=\"IMAGE_\"/>";
    for (const char* id : {"GEM_0", "GEM_1", "GEM_2", "GEM_3", "ELEMENT_1COIN", "ELEMENT_2COIN", "ELEMENT_3COIN",
                           "ELEMENT_UNIQUE", "ELEMENT_HINT", "ELEMENT_PICK", "ELEMENT_BOMB", "ELEMENT_LIGHTNING",
                           "ELEMENT_NAPALM", "ELEMENT_COLOR_BOMB", "ELEMENT_CHAIN_LIGHTNING"})
      manifest += std::string("<Image id=\"") + id + "\" path=\"piece.png\"/>";
    manifest += "</Resources></ResourceManifest>";
    ASSERT_TRUE(app->mResourceManager->ParseResourcesData(manifest.data(), manifest.size(), "mach3.xml"));
    ASSERT_TRUE(LoadResourceGroup("Mach3Test"));
  }
  Mach3Game* Play(const std::string& levelName) {
    GameController::instance()->SetLevelName(levelName);
    if (game != nullptr && menus->GetTop() == game) {
      game->StartLevel(levelName);
    } else {
      menus->Activate("Mach3Game", false, false);
      game = dynamic_cast<Mach3Game*>(menus->FindMenu("Mach3Game"));
    }
    return game;
  }
  // Updates until the board has settled (at most n).
  bool Settle(int n = 600) {
    for (int i = 0; i < n; ++i) {
      Update();
      if (game->board != nullptr && game->board->HasFlag(Mach3Field::BOARD_SETTLED) &&
          (game->carrier == nullptr || !game->carrier->HasActive()))
        return true;
    }
    return false;
  }
  CFieldElement* Piece(int column, int row) { return game->board->GetElement(column, row); }
  int32_t Result(int32_t i) const { return ItemMapGet(game->results, i); }
  // Fills the carrier's pool with flights that stay in the air a long time.
  void FillPool() {
    while (game->carrier->Launch("", 0.0f, 0.0f, 10000.0f, 0.0f, 0.001f, 0.0f) != nullptr) {
    }
  }

  Mach3Game* game = nullptr;
};

TEST_F(Mach3GameTest, TheBoardFollowsTheGameAndCellTypes) {
  struct Case {
    const char* level;
    const std::type_info& type;
    int32_t tutorial;
  } cases[] = {
      {"swap_quad.xml", typeid(CBQuadMach3Field), GameBase::TUTORIAL_SWAP},
      {"swap_rhomb.xml", typeid(CBRhombMach3Field), GameBase::TUTORIAL_SWAP},
      {"swap_hex.xml", typeid(CBHexMach3Field), GameBase::TUTORIAL_SWAP},
      {"chain_quad.xml", typeid(CMQuadMach3Field), GameBase::TUTORIAL_CHAIN},
      {"chain_rhomb.xml", typeid(CMRhombMach3Field), GameBase::TUTORIAL_CHAIN},
      {"chain_hex.xml", typeid(CMHexMach3Field), GameBase::TUTORIAL_CHAIN},
  };
  for (const auto& c : cases) {
    Play(c.level);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->board, nullptr) << c.level;
    EXPECT_EQ(typeid(*game->board), c.type) << c.level;
    EXPECT_EQ(game->tutorialIndex, c.tutorial) << c.level;
    EXPECT_EQ(game->board->listener, game);
    EXPECT_EQ(game->board->x, (800 - game->board->width) / 2) << c.level;
    EXPECT_EQ(game->board->y, Mach3Game::kBoardTop);
    EXPECT_EQ(game->board->Width(), 5);
    EXPECT_EQ(game->children.front(), game->board) << "the board lies behind every other child";
    EXPECT_EQ(game->children.back(), game->chainLightning) << "the bolts are drawn over everything";
  }
  // One board at a time: the earlier ones were taken off the screen.
  int boards = 0;
  for (Widget* w : game->children) boards += dynamic_cast<Mach3Field*>(w) != nullptr ? 1 : 0;
  EXPECT_EQ(boards, 1);
}

// Whether some piece of a swap board stands in a run now (asked without
// claiming the run's pieces).
bool StandsInARun(CBMach3Field& board) {
  for (int32_t y = 0; y < board.Height(); ++y)
    for (int32_t x = 0; x < board.Width(); ++x)
      for (int32_t d = 0; d < board.Grid()->direction_count(); ++d)
        if (board.CountRun(board.GetCell(x, y), d, false) > 2) return true;
  return false;
}

// A level whose map leaves cells empty starts with them empty, and the board
// fills them from its spawn points when it is first still: each new piece
// starts above the top row (a column's pieces as many cells above their
// cells as the column has empty ones, so they arrive together) and fades in
// as it falls to its cell; the move guarantee has given the player a move as
// soon as they are spawned (four colours on two rows of four cells seldom
// give one by chance); runs among them go only once everything has come to
// rest; and the board then rests full, without a run and with a move. The
// lesson of the swap rules, not seen yet, shows when the board first rests,
// not while its pieces fall in.
TEST_F(Mach3GameTest, ALevelWhoseMapLeavesCellsEmptyFillsThemFromItsSpawnPoints) {
  int seedsWithRuns = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const std::string where = "seed " + std::to_string(seed);
    if (seed == 1) ItemMapSet(player->tutorials, GameBase::TUTORIAL_SWAP, 0);
    Play("rain.xml");
    ASSERT_NE(game, nullptr);
    auto* board = dynamic_cast<CBMach3Field*>(game->board);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->Width(), 4);
    ASSERT_EQ(board->Height(), 2);
    EXPECT_TRUE(board->Elements().empty()) << where << ": the level started with its empty cells filled";
    SeedRandom(seed);
    for (int i = 0; i < 10 && board->Elements().empty(); ++i) Update();
    for (int32_t x = 0; x < 4; ++x)
      for (int32_t y = 0; y < 2; ++y) {
        CFieldCell* cell = board->GetCell(x, y);
        CFieldElement* e = cell->element;
        ASSERT_NE(e, nullptr) << where << ": nothing spawned into " << x << "," << y;
        EXPECT_EQ(e->state, CFieldElement::STATE_APPEAR) << where;
        EXPECT_TRUE(e->IsBusy()) << where;
        // Spawned two cells above its cell, above the board's top edge.
        EXPECT_LT(e->GetPosition().y, 0.0f) << where << " at " << x << "," << y;
        EXPECT_FLOAT_EQ(e->GetPosition().x, static_cast<float>(cell->center.x)) << where;
        EXPECT_LT(e->fade.currentFrame, 128) << where << ": not fading in";
      }
    EXPECT_LT(board->GetElement(0, 0)->GetPosition().y, board->GetElement(0, 1)->GetPosition().y - 40.0f)
        << where << ": the column's pieces come one above the other";
    EXPECT_TRUE(board->HasMoves()) << where << ": the new pieces give no move";
    if (seed == 1) {
      EXPECT_EQ(ItemMapGet(player->tutorials, GameBase::TUTORIAL_SWAP), 0)
          << "the lesson showed before the board rested";
    }
    // To rest: a run goes only while nothing falls in. (The tests have no
    // lesson dialog's description: it opens empty, which is said.)
    if (seed == 1) testing::internal::CaptureStderr();
    bool settled = false;
    for (int i = 0; i < 600 && !settled; ++i) {
      Update();
      int destroying = 0, moving = 0;
      for (CFieldElement& e : board->Elements()) {
        destroying += e.IsBusy() && e.state == CFieldElement::STATE_DESTROY ? 1 : 0;
        moving += e.IsAnimating() && (e.state == CFieldElement::STATE_APPEAR || e.state == CFieldElement::STATE_FALL);
      }
      EXPECT_FALSE(destroying > 0 && moving > 0) << where << ": a run went while pieces were still falling in";
      settled = board->HasFlag(Mach3Field::BOARD_SETTLED);
    }
    ASSERT_TRUE(settled) << where;
    EXPECT_EQ(ItemMapGet(player->tutorials, GameBase::TUTORIAL_SWAP), 1)
        << where << ": the lesson did not show at rest";
    if (seed == 1) {
      testing::internal::GetCapturedStderr();
      // The dialog (and the stamp the dialogs come over) goes again.
      for (int i = 0; i < 4 && menus->GetTop() != game && menus->GetTop() != nullptr; ++i)
        menus->DeactivateNow(menus->GetTop());
      ASSERT_EQ(menus->GetTop(), game);
    }
    if (Result(Mach3Game::RESULT_GROUPS) > 0) ++seedsWithRuns;
    for (int32_t i = 0; i < board->CellCount(); ++i) EXPECT_NE(board->Cells()[i].element, nullptr) << where;
    EXPECT_FALSE(StandsInARun(*board)) << where;
    EXPECT_TRUE(board->HasMoves()) << where;
    EXPECT_FALSE(game->ended) << where;
  }
  EXPECT_GT(seedsWithRuns, 0) << "no seed gave a run among the new pieces";
}

// A level that cannot be played says why on standard error, naming its
// file, and leaves the screen without a board: nothing of the level before
// goes on playing, no piece is drawn without a picture, and it is never won.
// A file that is not well-formed, or holds no <level>, is said first and
// then played as far as it was read, which here cannot be played either.
TEST_F(Mach3GameTest, ALevelThatCannotBePlayedSaysWhyAndLeavesNoBoard) {
  struct Case {
    const char* level;
    const char* says;
    const char* then = nullptr;
  } cases[] = {
      {"no_such_level.xml", "cannot be opened"},
      {"bad_game.xml", "game_type 2 with cell_type 0 names no board"},
      {"bad_cell.xml", "game_type 1 with cell_type 3 names no board"},
      {"no_map.xml", "its map \"missing.map\" cannot be loaded"},
      {"cut.xml", "is not well-formed XML: Unexpected End of File on line 7", "names no picture for the pieces of colour 1 in its <elements>"},
      {"not_xml.xml", "is not well-formed XML: Illegal Character on line 1", "game_type -1 with cell_type 0 names no board"},
      {"no_level.xml", "has no <level> element", "game_type -1 with cell_type 0 names no board"},
      {"no_picture.xml", "names no picture for the pieces of colour 3"},
      {"bad_picture.xml", "has no picture for the pieces of kind 1 (IMAGE_NOPE is not a loaded image)"},
      {"bad_emitter.xml", "names a piece of kind 40"},
  };
  for (const Case& c : cases) {
    Play("plain.xml");
    ASSERT_NE(game->board, nullptr);
    testing::internal::CaptureStderr();
    Play(c.level);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string file = std::string("match-3 level 'data/levels/mach3/") + c.level + "': ";
    const size_t at = said.find(file + c.says);
    EXPECT_NE(at, std::string::npos) << c.level << " said: " << said;
    if (c.then != nullptr && at != std::string::npos) {
      EXPECT_NE(said.find(file + c.then, at), std::string::npos) << c.level << " said: " << said;
    }
    EXPECT_EQ(game->board, nullptr) << c.level << ": no board of the level before goes on playing";
    EXPECT_EQ(game->image, nullptr) << c.level << ": nor its background";
    Update(300);
    EXPECT_FALSE(game->ended) << c.level;
  }
}

// The level before leaves its task, counts, bars and waiting reward on the
// screen, and a level that cannot be played must show none of them nor pay
// the old task when the win cheat is typed.
TEST_F(Mach3GameTest, ALevelThatCannotBePlayedKeepsNothingOfTheLevelBefore) {
  for (const char* failing : {"no_such_level.xml", "bad_game.xml", "no_map.xml", "cut.xml", "bad_picture.xml"}) {
    Play("lesson.xml");
    ASSERT_TRUE(Settle()) << failing;
    ASSERT_EQ(game->pendingBonus, KIND_COLOR_BOMB);
    game->OnElementFly(0, game->board->GetCell(0, 0));
    game->OnFieldNotify(Mach3FieldListener::NOTIFY_GROUP, 2);
    game->ended = true;  // keeps the resource from winning the level
    for (int i = 0; i < 300 && game->carrier->HasActive(); ++i) Update();
    Update(5);
    ASSERT_EQ(game->resourceLabel->text, L"1");
    ASSERT_GT(game->levelBar->GetValue(), 0.0f);
    ASSERT_GT(game->activityBar->GetValue(), 0.0f);

    testing::internal::CaptureStderr();
    Play(failing);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(game->task.empty()) << failing;
    EXPECT_EQ(game->resourceLabel->text, L"0") << failing;
    EXPECT_EQ(game->moneyLabel->text, L"0") << failing;
    EXPECT_EQ(game->pendingBonus, -1) << failing;
    EXPECT_FALSE(game->activityBonusImage->visible) << failing;
    Update(50);
    EXPECT_FLOAT_EQ(game->levelBar->GetValue(), 0.0f) << failing;
    EXPECT_FLOAT_EQ(game->activityBar->GetValue(), 0.0f) << failing;
    EXPECT_EQ(game->pendingBonus, -1) << failing;

    cheats->enabled = true;
    const int32_t timber = player->GetItem(1);
    Type(L"torquel");
    ASSERT_TRUE(game->ended) << failing;
    EXPECT_EQ(player->GetItem(1), timber) << failing << ": the task of the level before is paid";
    cheats->enabled = false;
  }
}

// What a level leaves behind when it is left (its bars where they stood, a
// reward waiting, the screen shaking) must not change how the next starts.
TEST_F(Mach3GameTest, TheNextLevelStartsTheSameWhateverTheLevelBeforeLeft) {
  // The level bar stands where the level starts at once: empty with a
  // resource to collect, full without one, and does not glide there from
  // the level before.
  struct BarCase {
    const char* before;
    bool collect;  // the level before got its resource delivered
    const char* next;
    float bar;
  } bars[] = {
      {"lesson.xml", false, "plain.xml", 1.0f},
      {"lesson.xml", true, "plain.xml", 1.0f},
      {"plain.xml", false, "plain.xml", 1.0f},
      {"plain.xml", false, "lesson.xml", 0.0f},
      {"lesson.xml", true, "lesson.xml", 0.0f},
  };
  for (const BarCase& c : bars) {
    Play(c.before);
    ASSERT_TRUE(Settle()) << c.before;
    game->ended = true;
    if (c.collect) {
      game->OnElementFly(0, game->board->GetCell(0, 0));
      for (int i = 0; i < 300 && game->carrier->HasActive(); ++i) Update();
    }
    Play(c.next);
    EXPECT_FLOAT_EQ(game->levelBar->GetValue(), c.bar) << c.before << " then " << c.next;
    Update(3);
    EXPECT_FLOAT_EQ(game->levelBar->GetValue(), c.bar) << c.before << " then " << c.next;
  }

  // The reward waiting at the end of the activity bar is the level's own: a
  // level without one shows none.
  Play("lesson.xml");
  ASSERT_EQ(game->pendingBonus, KIND_COLOR_BOMB);
  Play("plain.xml");
  EXPECT_EQ(game->pendingBonus, -1);
  EXPECT_FALSE(game->activityBonusImage->visible);
  game->OnActivityBarFull();
  EXPECT_EQ(game->carrier->GetActiveCount(), 0) << "no reward of the level before is paid";

  // A level started fresh and one started after a level left just after
  // its activity bar paid out (the bar still running down, no reward
  // waiting) draw the same random numbers: the bar emptied for the new
  // level chose no reward of its own before the level's.
  auto drawAfterStart = [&](bool leftRunning) {
    Play("lesson.xml");
    if (leftRunning) {
      EXPECT_TRUE(Settle());
      game->ended = true;
      game->activityBar->SetTarget(1.0f);
      for (int i = 0; i < 40 && game->pendingBonus != -1; ++i) Update();
      EXPECT_EQ(game->pendingBonus, -1);
      Update(2);
      EXPECT_GT(game->activityBar->GetValue(), 0.0f);
    }
    SeedRandom(7);
    std::srand(7);
    Play("lesson.xml");
    return std::pair<int32_t, int>(RandInt(1u << 30), std::rand());
  };
  const auto fresh = drawAfterStart(false);
  EXPECT_EQ(drawAfterStart(true), fresh);

  // A level left while the screen shook starts in its place.
  Play("plain.xml");
  game->StartShake();
  Update(2);
  ASSERT_NE(game->y, 0);
  Play("plain.xml");
  EXPECT_EQ(game->y, 0);
  EXPECT_FALSE(game->shake.is_running());
}

TEST_F(Mach3GameTest, ALevelStartCountsTheResourceLayersIntoTheTask) {
  Play("lesson.xml");
  EXPECT_EQ(ItemMapGet(game->task, Mach3Game::RESULT_RESOURCE), 1);
  EXPECT_EQ(ItemMapGet(game->task, Mach3Game::RESULT_GROUPS), 1);
  EXPECT_EQ(Result(Mach3Game::RESULT_RESOURCE_ID), 1);
  EXPECT_FLOAT_EQ(game->levelBar->GetValue(), 0.0f);
  EXPECT_EQ(game->resourceLabel->text, L"0");
  EXPECT_EQ(game->moneyLabel->text, L"0");
  EXPECT_EQ(game->pendingBonus, 21) << "the activity bar's reward is chosen at the start";
  EXPECT_TRUE(game->activityBonusImage->visible);
}

TEST_F(Mach3GameTest, WithoutAResourceTaskTheLevelBarIsFullAndTheFirstSettleWins) {
  ItemMapSet(player->items, Player::kMoney, 5);
  Play("plain.xml");
  EXPECT_EQ(game->task.count(Mach3Game::RESULT_RESOURCE), 0u);
  EXPECT_FLOAT_EQ(game->levelBar->target, 1.0f) << "0 of 0 shows as done, never as a division by zero";
  EXPECT_FALSE(game->ended);
  for (int i = 0; i < 200 && !game->ended; ++i) Update();
  EXPECT_TRUE(game->ended);
  EXPECT_TRUE(game->board->HasFlag(Mach3Field::BOARD_INPUT_LOCKED));
  EXPECT_TRUE(game->stopAnimation->visible);
}

TEST_F(Mach3GameTest, WinningCreditsExactlyTheTasksResourceAndTheCoins) {
  Play("lesson.xml");
  ItemMapSet(game->results, Mach3Game::RESULT_RESOURCE, 5);
  ItemMapSet(game->results, Mach3Game::RESULT_COINS, 7);
  const int32_t resourceBefore = player->GetItem(1);
  const int32_t moneyBefore = player->GetItem(Player::kMoney);
  game->EndGame(true);
  EXPECT_EQ(player->GetItem(1), resourceBefore + 1);
  EXPECT_EQ(player->GetItem(Player::kMoney), moneyBefore + 7);
  EXPECT_EQ(Result(Mach3Game::RESULT_RESOURCE), 1);
  game->EndGame(true);
  EXPECT_EQ(player->GetItem(1), resourceBefore + 1) << "credited once";
}

TEST_F(Mach3GameTest, DestroyedPiecesCountAndAreThrownAwayWithoutCredit) {
  Play("plain.xml");
  ASSERT_TRUE(Settle());
  game->ended = true;  // keep the level running while pieces are thrown by hand
  for (int c = 0; c < 3; ++c) {
    CFieldElement* e = Piece(c, 3);
    e->kind = 2;
    game->OnElementEvent(Mach3FieldListener::EVENT_DESTROY, e);
  }
  EXPECT_EQ(Result(2), 3);
  EXPECT_EQ(Result(Mach3Game::RESULT_LEFT_BOARD), 3);
  EXPECT_EQ(game->carrier->GetActiveCount(), 3);
  game->carrier->ForEachActive([](CarrierElement* f) { EXPECT_LT(f->position.velocity.y, 0.0f) << "upward"; });
  const ItemMap before = game->results;
  for (int i = 0; i < 200; ++i) game->carrier->Advance(10.0f);
  EXPECT_EQ(game->carrier->GetActiveCount(), 0);
  EXPECT_EQ(game->results, before);
}

TEST_F(Mach3GameTest, CoinsAndBonusItemsCountWhenTheyLandAndAtOnceWhenNothingCanFly) {
  Play("plain.xml");
  ASSERT_TRUE(Settle());
  game->ended = true;
  CFieldElement* coin = Piece(0, 0);
  coin->kind = KIND_2COIN;
  game->OnElementEvent(Mach3FieldListener::EVENT_DESTROY, coin);
  EXPECT_EQ(Result(KIND_2COIN), 1);
  EXPECT_EQ(Result(Mach3Game::RESULT_COINS), 0);
  CFieldElement* hint = Piece(1, 0);
  hint->kind = KIND_HINT;
  const int32_t hints = player->GetItem(14);
  game->OnElementEvent(Mach3FieldListener::EVENT_EXIT, hint);
  EXPECT_EQ(Result(KIND_HINT), 1);
  for (int i = 0; i < 300 && game->carrier->HasActive(); ++i) game->carrier->Advance(10.0f);
  EXPECT_EQ(Result(Mach3Game::RESULT_COINS), 2);
  EXPECT_EQ(game->moneyLabel->text, L"2");
  EXPECT_EQ(Result(KIND_HINT), 2);
  EXPECT_EQ(Result(Mach3Game::RESULT_BONUSES), 1);
  EXPECT_EQ(player->GetItem(14), hints + 1);
  EXPECT_EQ(Count("COIN"), 1);
  EXPECT_EQ(Count("INVENTORY"), 1);

  // A full pool: nothing flies, everything is counted at once.
  FillPool();
  game->OnElementEvent(Mach3FieldListener::EVENT_DESTROY, coin);
  EXPECT_EQ(Result(Mach3Game::RESULT_COINS), 4);
  game->OnElementEvent(Mach3FieldListener::EVENT_DESTROY, hint);
  EXPECT_EQ(player->GetItem(14), hints + 2);
  CFieldCell* cell = game->board->GetCell(2, 2);
  game->OnElementFly(0, cell);
  EXPECT_EQ(Result(Mach3Game::RESULT_RESOURCE), 1) << "the resource reaches the level bar without its flight";
  // A bonus kind whose slot the screen lacks (17: slot 1) is credited too.
  CFieldElement* pick = Piece(2, 0);
  pick->kind = KIND_PICK;
  game->carrier->ReleaseAll();
  game->OnElementEvent(Mach3FieldListener::EVENT_DESTROY, pick);
  EXPECT_EQ(player->GetItem(15), 1);
}

TEST_F(Mach3GameTest, AResourceFlightThatLandsAmongOthersDoesNotWinButTheLastDoes) {
  Play("lesson.xml");
  ASSERT_TRUE(Settle());
  ItemMapSet(game->results, Mach3Game::RESULT_GROUPS, 1);
  CFieldCell* cell = game->board->GetCell(0, 0);
  game->OnElementFly(0, cell);
  ASSERT_EQ(game->carrier->GetActiveCount(), 1);
  CarrierElement* resource = nullptr;
  game->carrier->ForEachActive([&](CarrierElement* f) { resource = f; });
  EXPECT_EQ(resource->payloadKey, Mach3Game::RESULT_RESOURCE);
  EXPECT_EQ(resource->payloadAmount, 1);
  // A slower coin is still in the air when the resource lands.
  CarrierElement* slow = game->carrier->Launch("", 0.0f, 300.0f, 700.0f, 300.0f, 0.05f, 0.0f);
  ASSERT_NE(slow, nullptr);
  slow->payloadKey = -1;  // carries nothing
  for (int i = 0; i < 400 && Result(Mach3Game::RESULT_RESOURCE) == 0; ++i) game->carrier->Advance(10.0f);
  EXPECT_EQ(Result(Mach3Game::RESULT_RESOURCE), 1);
  EXPECT_EQ(Count("RESOURCE"), 1);
  EXPECT_FALSE(game->ended);
  for (int i = 0; i < 2000 && game->carrier->HasActive(); ++i) game->carrier->Advance(10.0f);
  EXPECT_TRUE(game->ended);
}

TEST_F(Mach3GameTest, EachGatedSoundPlaysOncePerUpdate) {
  Play("plain.xml");
  ASSERT_TRUE(Settle());
  game->ended = true;
  Update();
  for (int i = 0; i < 10; ++i) game->OnFieldNotify(Mach3FieldListener::NOTIFY_GROUP, 3);
  EXPECT_EQ(Count("FLARE"), 1);
  EXPECT_EQ(Result(Mach3Game::RESULT_GROUPS), 10);
  Update();
  game->OnElementFly(0, game->board->GetCell(1, 1));
  game->OnFieldNotify(Mach3FieldListener::NOTIFY_GROUP, 3);
  EXPECT_EQ(Count("FLARE_PLATE"), 1) << "a group that took resource";
  for (int i = 0; i < 5; ++i) {
    game->OnElementEvent(Mach3FieldListener::EVENT_THAW, Piece(i, 1));
    game->OnElementEvent(Mach3FieldListener::EVENT_UNBLOCK, Piece(i, 1));
    game->OnElementEvent(Mach3FieldListener::EVENT_LAND, Piece(i, 1));
    game->OnElementEvent(Mach3FieldListener::EVENT_SELECT, Piece(i, 1));
  }
  EXPECT_EQ(Count("SOUND_M3_THAW"), 1);
  EXPECT_EQ(Count("SOUND_M3_UNBLOCK"), 1);
  EXPECT_EQ(Count("FALL"), 1);
  EXPECT_EQ(Count("SELECT"), 5) << "the selection sound has no gate";
  Update();
  game->OnElementEvent(Mach3FieldListener::EVENT_LAND, Piece(0, 1));
  EXPECT_EQ(Count("FALL"), 2);
}

TEST_F(Mach3GameTest, AFullActivityBarFliesItsRewardToItsSlotAndStartsOver) {
  Play("lesson.xml");
  ASSERT_TRUE(Settle());
  ASSERT_EQ(game->pendingBonus, KIND_COLOR_BOMB);
  const int32_t bombs = player->GetItem(19);
  game->activityBar->SetTarget(1.0f);
  for (int i = 0; i < 40 && game->pendingBonus != -1; ++i) Update();
  EXPECT_EQ(game->pendingBonus, -1);
  EXPECT_FALSE(game->activityBonusImage->visible);
  EXPECT_FLOAT_EQ(game->activityBar->target, 0.0f);
  EXPECT_EQ(Count("SUCCESS"), 1);
  ASSERT_EQ(game->carrier->GetActiveCount(), 1);
  CarrierElement* reward = nullptr;
  game->carrier->ForEachActive([&](CarrierElement* f) { reward = f; });
  EXPECT_EQ(reward->payloadKey, KIND_COLOR_BOMB);
  const Point slot = game->CentreOf(game->FindChild("Slot5"));
  EXPECT_FLOAT_EQ(reward->position.target.x, static_cast<float>(slot.x));
  for (int i = 0; i < 300 && game->carrier->HasActive(); ++i) Update();
  EXPECT_EQ(player->GetItem(19), bombs + 1);
  EXPECT_EQ(Result(KIND_COLOR_BOMB), 1);
  // The next group that raises the bar chooses the next reward.
  game->OnFieldNotify(Mach3FieldListener::NOTIFY_GROUP, 1);
  EXPECT_EQ(game->pendingBonus, KIND_COLOR_BOMB);
  EXPECT_TRUE(game->activityBonusImage->visible);
}

// The board's full scan walks a run from each of its cells: the first walk
// reports the run's pieces, the others groups of none. "Groups" counts those
// that took pieces; the bar rises by the pieces and the flare plays as ever.
TEST_F(Mach3GameTest, OnlyGroupsThatTookPiecesCount) {
  Play("lesson.xml");
  ASSERT_TRUE(Settle());
  game->ended = true;
  Update();
  for (int32_t size : {2, 0, 0, 1, 0}) game->OnFieldNotify(Mach3FieldListener::NOTIFY_GROUP, size);
  EXPECT_EQ(Result(Mach3Game::RESULT_GROUPS), 2);
  EXPECT_FLOAT_EQ(game->activityBar->target, 0.6f);
  EXPECT_EQ(Count("FLARE"), 1);
}

TEST_F(Mach3GameTest, TheActivityBarDrainsByItself) {
  Play("lesson.xml");
  ASSERT_TRUE(Settle());
  game->ended = true;
  game->OnFieldNotify(Mach3FieldListener::NOTIFY_GROUP, 2);
  EXPECT_FLOAT_EQ(game->activityBar->target, 0.4f);
  Update(20);
  const float top = game->activityBar->GetValue();
  EXPECT_GT(top, 0.3f);
  Update(300);
  EXPECT_LT(game->activityBar->GetValue(), top);
}

TEST_F(Mach3GameTest, SpellsAreArmedUnderTheCursorAndUsedOnlyWhenTheyHit) {
  ItemMapSet(player->items, 16, 3);  // bombs: slot 2
  Play("plain.xml");
  ASSERT_TRUE(Settle());
  game->UseSlot(2);
  EXPECT_TRUE(game->spellArmed);
  EXPECT_FALSE(game->board->mouseVisible);
  EXPECT_EQ(game->spellCursor, GameBase::GetBonusIcon(2));
  // Right: cancelled, nothing used.
  game->MouseDown(10, 10, MOUSE_BUTTON_RIGHT, 1);
  EXPECT_FALSE(game->spellArmed);
  EXPECT_TRUE(game->board->mouseVisible);
  EXPECT_EQ(player->GetItem(16), 3);
  // Left on no piece: disarmed, nothing used.
  game->UseSlot(2);
  game->MouseDown(5, 300, MOUSE_BUTTON_LEFT, 1);
  EXPECT_FALSE(game->spellArmed);
  EXPECT_EQ(player->GetItem(16), 3);
  // Middle: stays armed. Left on a piece: cast, one bomb used, the screen shakes.
  game->UseSlot(2);
  game->MouseDown(5, 300, MOUSE_BUTTON_MIDDLE, 1);
  EXPECT_TRUE(game->spellArmed);
  const MoverPoint at = game->ScreenPosition(Piece(2, 1));
  game->MouseDown(static_cast<int>(at.x), static_cast<int>(at.y), MOUSE_BUTTON_LEFT, 1);
  EXPECT_EQ(player->GetItem(16), 2);
  EXPECT_TRUE(game->slotBar.slots[2].button->frozen);
  EXPECT_EQ(Count("SPELL2"), 1);
  // The shake runs through 6, -3 and 1 pixels in 200 ms and ends at 0.
  int32_t lowest = 0, highest = 0;
  bool downFirst = false;
  for (int i = 0; i < 25; ++i) {
    Update();
    if (highest == 0 && lowest == 0 && game->y != 0) downFirst = game->y > 0;
    lowest = std::min(lowest, game->y);
    highest = std::max(highest, game->y);
  }
  EXPECT_TRUE(downFirst);
  EXPECT_EQ(highest, 6);
  EXPECT_EQ(lowest, -3);
  EXPECT_EQ(game->y, 0);
}

TEST_F(Mach3GameTest, TheHintUsesItsItemOnlyWhenAHintCanShow) {
  ItemMapSet(player->items, 14, 2);
  Play("plain.xml");
  ASSERT_TRUE(Settle());
  game->UseSlot(0);
  EXPECT_EQ(player->GetItem(14), 1);
  EXPECT_TRUE(game->board->hintTimer.is_running());
  EXPECT_FLOAT_EQ(game->board->hintTimer.duration, 100.0f) << "frame time over the renewal bar's delta";
  EXPECT_FALSE(game->spellArmed);
}

TEST_F(Mach3GameTest, ChainLightningStrikesBecomeBoltPointsAndSpellEffectsPlay) {
  Play("plain.xml");
  ASSERT_TRUE(Settle());
  game->ended = true;
  ASSERT_NE(game->chainLightning, nullptr);
  game->OnSpell(0, Mach3Field::SPELL_CHAIN_LIGHTNING, Piece(2, 2));
  EXPECT_EQ(Count("SPELL6"), 1);
  game->OnSpell(1, Mach3Field::SPELL_CHAIN_LIGHTNING, Piece(2, 2));
  game->OnSpell(1, Mach3Field::SPELL_CHAIN_LIGHTNING, Piece(4, 0));
  EXPECT_FALSE(game->chainLightning->IsEmpty());
  const MoverPoint centre = game->ScreenPosition(Piece(2, 2));
  EXPECT_EQ(game->chainLightning->centre.x, static_cast<int32_t>(centre.x));
  EXPECT_EQ(game->chainLightning->quadrants[0].size(), 1u);
  game->OnSpell(0, 9, Piece(2, 2));
  EXPECT_EQ(game->y, 0) << "no shake for an unknown spell";
}

TEST_F(Mach3GameTest, LeavingTheScreenEndsTheLevelAndDropsItsFlights) {
  Play("lesson.xml");
  ASSERT_TRUE(Settle());
  game->OnElementFly(0, game->board->GetCell(0, 0));
  ASSERT_TRUE(game->carrier->HasActive());
  MakeScreen<Mach3Game>("BareGame");
  menus->Activate("BareGame", false, false);
  EXPECT_TRUE(game->ended);
  EXPECT_FALSE(game->carrier->HasActive());
  EXPECT_EQ(game->background.GetImage(), nullptr);
  Play("lesson.xml");
  Update(300);
  EXPECT_EQ(Result(Mach3Game::RESULT_RESOURCE), 0) << "nothing of the old level arrives";
}

TEST_F(Mach3GameTest, AScreenWithoutItsChildrenStillPlaysAndCountsEverything) {
  auto* bare = MakeScreen<Mach3Game>("BareGame");
  GameController::instance()->SetLevelName("lesson.xml");
  menus->Activate("BareGame", false, false);
  game = bare;
  ASSERT_NE(bare->board, nullptr);
  EXPECT_EQ(bare->carrier, nullptr);
  EXPECT_EQ(bare->levelBar, nullptr);
  ASSERT_TRUE(Settle());
  bare->UseSlot(0);  // no renewal bar: no hint
  bare->UseSlot(5);
  bare->MouseDown(1, 1, MOUSE_BUTTON_RIGHT, 1);
  CFieldElement* coin = Piece(1, 1);
  coin->kind = KIND_1COIN;
  bare->OnElementEvent(Mach3FieldListener::EVENT_DESTROY, coin);
  EXPECT_EQ(Result(Mach3Game::RESULT_COINS), 1) << "no money label to fly to: counted at once";
  bare->OnElementFly(0, bare->board->GetCell(0, 0));
  EXPECT_EQ(Result(Mach3Game::RESULT_RESOURCE), 1) << "no level bar to fly to: counted at once";
  bare->OnFieldNotify(Mach3FieldListener::NOTIFY_GROUP, 3);
  bare->OnSpell(1, Mach3Field::SPELL_CHAIN_LIGHTNING, coin);
  bare->OnActivityBarFull();
  EXPECT_EQ(bare->pendingBonus, -1);
  bare->OnFieldNotify(Mach3FieldListener::NOTIFY_SETTLED, 0);
  EXPECT_TRUE(bare->ended) << "the task (a group and the resource) is covered";
}

}  // namespace
}  // namespace Kite
