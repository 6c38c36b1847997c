// The match-3 game in the running game, headless, on the sample data: clicks
// and typed text travel from SDL events through the window procedure. The
// first lesson is played by its one known swap: the resource flies to the
// level bar, the board settles, the stop scene plays and the result dialog
// shows the level's figures; the cheat words win or give a hint; a level
// left while its flights are in the air starts again clean, and one that
// cannot be played shows nothing of the level won before it; a recording of
// a level replays to the same frames.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/GameApp.h"
#include "campaign/GameHelpers.h"
#include "campaign/Player.h"
#include "game/mach3/Mach3CompleteMenu.h"
#include "game/board/CBMach3Field.h"
#include "game/board/CMMach3Field.h"
#include "game/base/BonusSlotBar.h"
#include "game/mach3/Mach3Game.h"
#include "platform/DDraw.h"
#include "resources/ResourceManager.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectContainer.h"
#include "scene/SceneText.h"
#include "ui/ImageWidget.h"
#include "ui/ProgressExWidget.h"
#include "ui/StaticWidget.h"
#include "script/LuaManager.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "../RunningGame.h"
#include "../ScreenAlbum.h"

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

  // A level of the test's own opened and played for a second; what the
  // game said on standard error meanwhile goes to *said.
  Mach3Game* PlayScratchLevel(const std::string& level, std::string* said) {
    testing::internal::CaptureStderr();
    OpenLevel(level.c_str());
    const bool shown = RunUntilTop("Mach3Game");
    RunUpdates(100);
    *said = testing::internal::GetCapturedStderr();
    return shown ? dynamic_cast<Mach3Game*>(menus->GetTop()) : nullptr;
  }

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

// Each sample board of the river's "Boards" list starts at rest: it settles
// on its first update with nothing removed, and the player's first move plays
// (the hint's exchange, or a chain dragged through three of the hint's
// group). The album mach3-start holds each board at its start and as the
// pieces fall in after that move.
TEST_F(Mach3PlayTest, EverySampleBoardStartsAtRestAndPlays) {
  ItemMapSet(player->tutorials, GameBase::TUTORIAL_CHAIN, 1);
  testsetup::ScreenAlbum album("mach3-start");
  for (const char* level : {"first_swap.xml", "swap_quad.xml", "swap_rhomb.xml", "swap_hex.xml", "chain_quad.xml",
                            "chain_rhomb.xml", "chain_hex.xml"}) {
    OpenLevel(level);
    ASSERT_TRUE(RunUntilTop("Mach3Game")) << level;
    auto* game = dynamic_cast<Mach3Game*>(menus->GetTop());
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->board, nullptr) << level;
    Mach3Field* board = game->board;
    ASSERT_TRUE(RunUntil([&] { return board->HasFlag(Mach3Field::BOARD_SETTLED); }, 3000)) << level;
    // The screen's play time counts its updates: the board settled on its first.
    EXPECT_LE(game->playTime, 2u * app->mFrameTime) << level;
    for (int32_t i = 0; i < board->CellCount(); ++i) {
      const CFieldCell& cell = board->Cells()[i];
      if (cell.IsReal()) {
        EXPECT_NE(cell.element, nullptr) << level << ": a cell left empty at the start";
      }
    }
    ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 600)) << level;
    EXPECT_TRUE(board->HasFlag(Mach3Field::BOARD_SETTLED)) << level << ": nothing moved during the start scene";
    EXPECT_EQ(ItemMapGet(game->results, Mach3Game::RESULT_GROUPS), 0) << level;
    EXPECT_EQ(ItemMapGet(game->results, Mach3Game::RESULT_LEFT_BOARD), 0) << level;
    EXPECT_FALSE(game->ended) << level;

    ASSERT_TRUE(board->HasMoves()) << level;
    const std::string shot = std::string(level).substr(0, std::string(level).find('.'));
    album.Take(shot + "-start");
    auto at = [&](const CFieldCell* c) { return std::pair<int, int>{board->x + c->center.x, board->y + c->center.y}; };
    if (auto* swap = dynamic_cast<CBMach3Field*>(board)) {
      const auto [x1, y1] = at(swap->GetHintSource());
      const auto [x2, y2] = at(swap->GetHintDestination());
      Click(x1, y1);
      Click(x2, y2);
    } else {
      auto* chain = dynamic_cast<CMMach3Field*>(board);
      ASSERT_NE(chain, nullptr);
      // Three of the group in a path, the first a plain piece.
      const std::vector<CFieldElement*> group = chain->GetHintGroup();
      const grid_base* grid = board->Grid();
      std::vector<CFieldElement*> path;
      for (CFieldElement* p : group)
        for (CFieldElement* q : group)
          for (CFieldElement* r : group)
            if (path.empty() && p != q && q != r && p != r && p->kindFlags == 0 &&
                grid->is_neighbour(p->cell->Pos(), q->cell->Pos()) && grid->is_neighbour(q->cell->Pos(), r->cell->Pos()))
              path = {p, q, r};
      ASSERT_EQ(path.size(), 3u) << level;
      const auto [x1, y1] = at(path[0]->cell);
      Mouse(SDL_MOUSEMOTION, x1, y1, 0);
      RunUpdates(1);
      Mouse(SDL_MOUSEBUTTONDOWN, x1, y1);
      RunUpdates(1);
      for (CFieldElement* e : {path[1], path[2]}) {
        const auto [x, y] = at(e->cell);
        Mouse(SDL_MOUSEMOTION, x, y, SDL_BUTTON_LEFT);
        RunUpdates(1);
      }
      const auto [x3, y3] = at(path[2]->cell);
      Mouse(SDL_MOUSEBUTTONUP, x3, y3);
      RunUpdates(2);
    }
    EXPECT_TRUE(RunUntil([&] { return ItemMapGet(game->results, Mach3Game::RESULT_GROUPS) > 0; }, 200))
        << level << ": the first move collected nothing";
    // The pieces fall in after the move.
    RunUntil([&] { return board->falling + board->appearing > 0; }, 200);
    RunUpdates(8);
    album.Take(shot + "-move");
    Click(746, 22);  // the screen's back button
    ASSERT_TRUE(RunUntilTop("Mach3LevelsMenu")) << level;
  }
}

// A level file of the test's own, outside the sample data: its name leads
// from the level folder to the test's scratch folder.
std::string ScratchLevel(const std::string& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder + "/" + name, std::ios::binary) << text;
  return "../../../../../../../../../../../../../../.." + folder + "/" + name;
}

// A level file cut short in its <elements>: it cannot be played.
std::string CutLevel(const std::string& folder) {
  return ScratchLevel(folder, "cut.xml",
                      "<level game_type=\"1\" cell_type=\"0\" map_name=\"swap_quad.map\" "
                      "color_count=\"5\" resource=\"1\">\n  <elements>\n    <element id=\"0\" ima");
}

// The level's bits that are not drawn by the screen's children: a point in
// the margin left of every board.
constexpr int kMarginX = 20;
constexpr int kMarginY = 300;

TEST_F(Mach3PlayTest, ALevelWithoutItsBackgroundIsPlayedOnBlackWithoutTrails) {
  // The sample level (its map and pictures, which the game takes from the
  // sample's level folder), with a resource that has no background picture.
  std::ifstream sample("data/levels/mach3/swap_quad.xml");
  std::string text((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  const size_t at = text.find("resource=\"1\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 12, "resource=\"7\"");
  const std::string level = ScratchLevel(scratch.path(), "no_background.xml", text);
  testing::internal::CaptureStderr();
  OpenLevel(level.c_str());
  ASSERT_TRUE(RunUntilTop("Mach3Game"));
  auto* game = dynamic_cast<Mach3Game*>(menus->GetTop());
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 600));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no_background.xml': its background \"data/images/mach3/backgrounds/resource7\" cannot be loaded"),
            std::string::npos)
      << said;
  ASSERT_NE(game->board, nullptr) << "the level plays";
  EXPECT_EQ(game->image, nullptr);
  RunUpdates(3);
  EXPECT_EQ(ddraw::LastPresentedFrame().At(kMarginX, kMarginY) & 0xFFFFFFu, 0u);
  // The whole screen is painted every frame: what moves leaves no trail.
  // An armed spell's icon follows the mouse over the margin.
  player->AddItem(BonusSlotBar::kFirstItem + 1, 1);
  game->slotBar.RefreshAll();
  RunUpdates(2);
  const Point slot = game->CentreOf(game->FindChild("Slot1"));
  Click(slot.x, slot.y);
  ASSERT_TRUE(game->spellArmed);
  // The icon is drawn 15 pixels right of and below the mouse.
  const int iconX = kMarginX + 5;
  const int iconY = kMarginY + 5;
  Mouse(SDL_MOUSEMOTION, iconX - 15, iconY - 15, 0);
  RunUpdates(2);
  EXPECT_NE(ddraw::LastPresentedFrame().At(iconX + 19, iconY + 19) & 0xFFFFFFu, 0u) << "the icon shows";
  Mouse(SDL_MOUSEMOTION, iconX - 15, iconY + 120, 0);
  RunUpdates(2);
  EXPECT_EQ(ddraw::LastPresentedFrame().At(iconX + 19, iconY + 19) & 0xFFFFFFu, 0u) << "the icon left a trail";
}

TEST_F(Mach3PlayTest, ALevelThatCannotBePlayedSaysWhyAndIsLeftByItsBackButton) {
  std::string said;
  Mach3Game* game = PlayScratchLevel(CutLevel(scratch.path()), &said);
  ASSERT_NE(game, nullptr);
  const size_t fault = said.find("cut.xml': is not well-formed XML: Unexpected End of File on line 3");
  EXPECT_NE(fault, std::string::npos) << said;
  // What was read names pictures for none of its colours.
  EXPECT_NE(said.find("cut.xml': names no picture for the pieces of colour 0", fault), std::string::npos) << said;
  EXPECT_EQ(game->board, nullptr);
  EXPECT_EQ(ddraw::LastPresentedFrame().At(kMarginX, kMarginY) & 0xFFFFFFu, 0u);
  EXPECT_EQ(ddraw::LastPresentedFrame().At(400, 420) & 0xFFFFFFu, 0u) << "no board, no pieces";
  Click(746, 22);  // the screen's back button
  EXPECT_TRUE(RunUntilTop("Mach3LevelsMenu"));
}

// A level file cut short after its <elements> is said with its line and
// played as far as it was read: the sample board with its pieces.
TEST_F(Mach3PlayTest, ALevelCutAfterItsPicturesIsSaidAndPlayed) {
  const std::string level =
      ScratchLevel(scratch.path(), "cut_late.xml",
                   "<level game_type=\"1\" cell_type=\"0\" map_name=\"swap_quad.map\" "
                   "color_count=\"7\" resource=\"1\">\n  <elements>\n"
                   "    <element id=\"0\" image=\"IMAGE_GEM_0\"/>\n    <element id=\"1\" image=\"IMAGE_GEM_1\"/>\n"
                   "    <element id=\"2\" image=\"IMAGE_GEM_2\"/>\n    <element id=\"3\" image=\"IMAGE_GEM_3\"/>\n"
                   "    <element id=\"4\" image=\"IMAGE_GEM_4\"/>\n    <element id=\"5\" image=\"IMAGE_GEM_5\"/>\n"
                   "    <element id=\"6\" image=\"IMAGE_GEM_6\"/>\n  </elements>\n  <activity_bar up_speed=\"0.0");
  std::string said;
  Mach3Game* game = PlayScratchLevel(level, &said);
  ASSERT_NE(game, nullptr);
  EXPECT_NE(said.find("cut_late.xml': is not well-formed XML: Unexpected End of File on line 11"), std::string::npos)
      << said;
  EXPECT_EQ(said.find("cut_late.xml': names"), std::string::npos) << said;
  ASSERT_NE(game->board, nullptr) << "the level plays";
  // The board's pieces are drawn over the background where the cut level
  // above showed black.
  EXPECT_NE(ddraw::LastPresentedFrame().At(400, 420) & 0xFFFFFFu, 0u);
  EXPECT_EQ(ItemMapGet(game->results, Mach3Game::RESULT_RESOURCE_ID), 1);
}

// The level bar full and the activity bar's reward waiting after the lesson
// was won: a level that cannot be played next shows neither, nor the
// lesson's resource count, and the win cheat pays nothing for it.
TEST_F(Mach3PlayTest, ALevelThatCannotBePlayedAfterAWinShowsNothingOfIt) {
  // The level bar's strip and the reward's place as a fresh lesson shows them:
  // the bar empty, the reward (a hint) waiting.
  Mach3Game* game = StartLesson();
  ASSERT_NE(game, nullptr);
  RunUpdates(2);
  const Rect bar{game->levelBar->x, game->levelBar->y, game->levelBar->width, game->levelBar->height};
  const Rect reward{game->activityBonusImage->x, game->activityBonusImage->y, game->activityBonusImage->width,
                    game->activityBonusImage->height};
  auto pixels = [](const Rect& r) {
    std::vector<uint32_t> p;
    const ddraw::Frame& f = ddraw::LastPresentedFrame();
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) p.push_back(f.At(x, y) & 0xFFFFFFu);
    return p;
  };
  // What the reward's socket holds: the pixels within 20 of its middle (the
  // socket's pale rim lies further out).
  auto well = [](const Rect& r) {
    std::vector<uint32_t> p;
    const ddraw::Frame& f = ddraw::LastPresentedFrame();
    const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    for (int y = cy - 20; y <= cy + 20; ++y)
      for (int x = cx - 20; x <= cx + 20; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 20 * 20) p.push_back(f.At(x, y) & 0xFFFFFFu);
    return p;
  };
  // The reward's icon is bright in the dark socket.
  auto bright = [](const std::vector<uint32_t>& p) {
    return std::count_if(p.begin(), p.end(), [](uint32_t c) {
      return ((c >> 16) & 0xFF) > 100 || ((c >> 8) & 0xFF) > 100 || (c & 0xFF) > 100;
    });
  };
  const std::vector<uint32_t> emptyBar = pixels(bar);
  const std::vector<uint32_t> waiting = well(reward);
  ASSERT_EQ(game->pendingBonus, KIND_HINT);
  ASSERT_GT(bright(waiting), 500) << "the reward shows";

  // Won by its one swap; the bar fills and the result dialog is closed.
  Swap(game);
  ASSERT_TRUE(RunUntilTop("Mach3CompleteMenu", {.maxUpdates = 1200}));
  ASSERT_TRUE(RunUntil([&] { return game->levelBar->GetValue() == 1.0f; }, 200));
  Click(400, 300);
  Click(400, 300);
  ASSERT_TRUE(RunUntilTop("Mach3LevelsMenu", {.maxUpdates = 800}));

  const std::string level = CutLevel(scratch.path());
  testing::internal::CaptureStderr();
  OpenLevel(level.c_str());
  ASSERT_TRUE(RunUntilTop("Mach3Game"));
  ASSERT_TRUE(RunUntil([&] { return game->timerRunning && !game->startAnimation->visible; }, 600));
  RunUpdates(5);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(game->board, nullptr);
  const std::vector<uint32_t> shown = pixels(bar);
  ASSERT_EQ(shown.size(), emptyBar.size());
  int differ = 0;
  for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != emptyBar[i] ? 1 : 0;
  EXPECT_EQ(differ, 0) << "the level bar is empty";
  EXPECT_EQ(bright(well(reward)), 0) << "no reward waits at the activity bar's end";
  EXPECT_EQ(game->resourceLabel->text, L"0");
  const int32_t timber = player->GetItem(1);
  Type("plumvory");
  Type("torquel");
  EXPECT_TRUE(game->ended);
  EXPECT_EQ(player->GetItem(1), timber) << "the lesson's task is not paid again";
  Click(746, 22);  // the screen's back button
  EXPECT_TRUE(RunUntilTop("Mach3LevelsMenu"));
}

}  // namespace
}  // namespace Kite
