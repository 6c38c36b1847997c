// The finish of the sample game's screens and dialogs, read back from the
// presented frame of the running game (headless): the river's buttons stand
// evenly; the river's choices of a board and of a pastime, the help and
// scores pages, the stories' page, the game screens' backgrounds and the
// wooden bars of the town, the map and the games are painted pictures, not
// flat rectangles (the town shows a plot where each building may stand, the
// match-3 bar is a groove); the first lesson's board fills the match-3 field
// as the other boards do, and the activity bar's reward sits in a socket,
// unlike the bonus slots; the stories' skip button stands inside the page's
// rules; the in-game menu closes up round the buttons it offers; every
// dialog (the result dialogs too) stands on its panel, parchment in a wooden
// frame, not on a flat fill. The loading screen's picture and bar are looked
// at in tests/ui/ScreensEndToEndTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Player.h"
#include "campaign/Town.h"
#include "game/base/GameBase.h"
#include "game/mach3/Mach3Game.h"
#include "platform/DDraw.h"
#include "ui/DialogSwitcher.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"
#include "../RunningGame.h"
#include "../ScreenAlbum.h"

namespace Kite {
namespace {

uint32_t Pixel(int x, int y) { return ddraw::LastPresentedFrame().At(x, y) & 0xFFFFFF; }
int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
int Sum(uint32_t c) { return Red(c) + Green(c) + Blue(c); }
std::string Hex(uint32_t c) { return StrFormat("%06x", c); }

// The share of a rectangle that its most common colour covers, the colours
// taken as a 16-bit display keeps them: near 1 for a flat fill, small for a
// painted picture.
double LargestShare(int x0, int y0, int width, int height) {
  const ddraw::Frame f = ddraw::LastPresentedFrame();
  std::map<uint32_t, int> counts;
  int most = 0, all = 0;
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) {
      const uint32_t c = f.At(x, y);
      const uint32_t key = ((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F);
      most = std::max(most, ++counts[key]);
      ++all;
    }
  return all > 0 ? static_cast<double>(most) / all : 1.0;
}

// The dialogs' wooden frame: its dark outline, and the parchment within.
bool Outline(uint32_t c) { return Red(c) <= 84 && Green(c) <= 60 && Blue(c) <= 40; }
bool Parchment(uint32_t c) {
  return Red(c) >= 180 && Red(c) > Green(c) && Green(c) > Blue(c) && Blue(c) >= 100 && Red(c) - Blue(c) >= 50;
}

class ScreenFinishTest : public testsetup::RunningGame {
 protected:
  ScreenFinishTest() : RunningGame("kite-screen-finish") {}
  // Pictures of what the newer tests look at, in screens/<test's name>/ of
  // the build folder.
  testsetup::ScreenAlbum album{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RunningGame::SetUp());
    ASSERT_TRUE(profiles->CreateProfile(L"Ann"));
    ASSERT_TRUE(profiles->SelectProfile(L"Ann"));
    RunUpdates(3);
  }
  // The pointer where it points at nothing the test looks at, and a few frames.
  void Rest() {
    Mouse(SDL_MOUSEMOTION, 799, 599, 0);
    RunUpdates(6);
  }
};

// Each dialog a player meets stands on the dialogs' panel: at the middle of
// its left edge the frame's dark outline, then inside the frame the
// parchment, shaded under the frame (where a flat panel had one colour).
TEST_F(ScreenFinishTest, EveryDialogStandsOnParchmentInAWoodenFrame) {
  Town::instance()->GetBuilding(1)->level = 1;
  Town::instance()->GetBuilding(8)->level = 1;
  const char* const dialogs[] = {
      "YesNoDialog?text=IDS_QUIT_QUESTION",
      "MessageDialog?text=IDS_OPTIONS_ERR_MSG",
      "GameTaskMenu?text=IDS_QUIT_QUESTION",
      "PlayerDialog?title=IDS_PLAYER_EDIT_TITLE&text=IDS_PLAYER_DEFAULT",
      "EditTextDialog?title=IDS_PLAYER_EDIT_TITLE&text=IDS_PLAYER_DEFAULT",
      "OptionsMenu",
      "ProfilesMenu",
      "InGameMenu",
      "HelpDialog",
      "ObjectiveMenu",
      "InventoryMenu",
      "TutorialDialog?ani=tutorial_0.xml",
      "TownTutorialDialog?ani=tutorial_6.xml",
      "Building0Menu",
      "Building1Menu",
      "Building2Menu",
      "Building8Menu",
      "ItemNumberMenu",
      "Mach3CompleteMenu",
      "ISpyCompleteMenu",
      "WordsCompleteMenu",
      "PuzzleCompleteMenu",
      "BalanceCompleteMenu",
  };
  for (const std::string request : dialogs) {
    SCOPED_TRACE(request);
    const std::string name = request.substr(0, request.find('?'));
    MenuWidget* dialog = DialogSwitcher::instance()->SwitchOn(request);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(RunUntilDialog(name));
    Rest();
    const Point at = dialog->GetAbsolutePos();
    const int middle = at.y + dialog->height / 2;
    const uint32_t edge = Pixel(at.x + 1, middle), shaded = Pixel(at.x + 16, middle), clear = Pixel(at.x + 23, middle);
    EXPECT_TRUE(Outline(edge)) << Hex(edge);
    EXPECT_TRUE(Parchment(shaded)) << Hex(shaded);
    EXPECT_TRUE(Parchment(clear)) << Hex(clear);
    EXPECT_GT(Sum(clear), Sum(shaded) + 30) << "the parchment's shade under the frame: " << Hex(shaded) << " "
                                             << Hex(clear);
    EXPECT_LT(LargestShare(at.x, at.y, dialog->width, dialog->height), 0.45) << "a flat panel";
    // Closed, a result dialog stays on the title instead of leading on.
    if (name.find("CompleteMenu") != std::string::npos) lua->DoString(name + ".OnDeactivate = nil");
    DialogSwitcher::instance()->SwitchOff(name);
    ASSERT_TRUE(RunUntilShown("MainMenu"));
  }
}

// The game screens stand on dark wooden bars, and the word, jigsaw and
// scales games on a table, a cloth and a wall where flat colours were.
TEST_F(ScreenFinishTest, TheGameScreensHaveWoodenBarsAndTheirOwnBackgrounds) {
  for (int lesson = GameBase::TUTORIAL_SWAP; lesson <= GameBase::TUTORIAL_BALANCE; ++lesson)
    ItemMapSet(player->tutorials, lesson, 1);
  struct Case {
    const char* screen;
    const char* level;
    bool backdrop;  // a background of the screen's own (the match-3 and hidden-object games show the level's)
  };
  const Case cases[] = {
      {"Mach3Game", "swap_quad.xml", false}, {"ISpyGame", "ispy1.xml", false},
      {"WordsGame", "words1.xml", true},     {"PuzzleGame", "meadow.xml", true},
      {"BalanceGame", "market.xml", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    ASSERT_TRUE(lua->DoString(StrFormat("Game:SetLevelName('%s') SwitchMenu('%s')", c.level, c.screen)));
    ASSERT_TRUE(RunUntilShown(c.screen));
    RunUpdates(150);  // past the start banner
    Rest();
    // Left of the bottom bar's slots and bars; a corner of the background.
    EXPECT_LT(LargestShare(10, 544, 130, 52), 0.3) << "the bottom bar";
    // The match-3 level bar is a groove with a pale rim on the dark bar
    // (a flat dark rectangle with a dark edge before).
    if (std::string(c.screen) == "Mach3Game") {
      EXPECT_GT(Red(Pixel(270, 13)), 170) << Hex(Pixel(270, 13));
      EXPECT_LT(Sum(Pixel(270, 22)), 150) << Hex(Pixel(270, 22));
    }
    if (c.backdrop) {
      EXPECT_LT(LargestShare(700, 440, 90, 90), 0.5) << "the background";
    }
    ASSERT_TRUE(lua->DoString("SwitchMenu('MainMenu')"));
    ASSERT_TRUE(RunUntilShown("MainMenu"));
  }
}

// The full screens that were flat fills are pictures: no colour covers much
// of them, and each shows its picture where the fill was (the help and
// scores pages and the stories' page a parchment, the river's choices a sky
// over the hills).
TEST_F(ScreenFinishTest, TheRiversChoicesTheHelpAndScoresPagesAndTheStoriesArePictures) {
  struct Case {
    const char* screen;
    int x, y;  // a point of the picture where nothing else stands
    bool (*looks)(uint32_t);
  };
  const Case cases[] = {
      {"Mach3LevelsMenu", 20, 20, [](uint32_t c) { return Blue(c) > Red(c) + 30; }},  // the sky
      {"PastimesMenu", 20, 20, [](uint32_t c) { return Blue(c) > Red(c) + 30; }},
      {"HelpMenu", 60, 490, Parchment},
      {"ScoresMenu", 60, 490, Parchment},
      {"StoryMenu?ani=intro.xml", 60, 560, Parchment},  // the page the story is told on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    const std::string screen = std::string(c.screen).substr(0, std::string(c.screen).find('?'));
    ASSERT_TRUE(lua->DoString(StrFormat("SwitchMenu('%s')", c.screen)));
    ASSERT_TRUE(RunUntilShown(screen));
    Rest();
    EXPECT_TRUE(c.looks(Pixel(c.x, c.y))) << Hex(Pixel(c.x, c.y));
    EXPECT_LT(LargestShare(0, 0, 800, 600), 0.35) << "flat";
  }
}

// The first lesson's board fills the field between the match-3 screen's bars
// as the other square boards do (a board of four rows, it sat at the top of
// the field with more than half of it empty below). The rows the board draws
// are those where the frame changes when the board is hidden.
TEST_F(ScreenFinishTest, TheFirstLessonsBoardFillsTheFieldAsTheOtherBoardsDo) {
  ItemMapSet(player->tutorials, GameBase::TUTORIAL_SWAP, 1);
  struct Rows {
    int top = -1, bottom = -1;  // [top, bottom)
  };
  auto boardRows = [&](const char* level) {
    Rows rows;
    EXPECT_TRUE(lua->DoString(StrFormat("Game:SetLevelName('%s') GameApp.Point = nil SwitchMenu('Mach3Game')", level)));
    EXPECT_TRUE(RunUntilShown("Mach3Game"));
    RunUpdates(150);  // past the start banner
    Rest();
    auto* game = dynamic_cast<Mach3Game*>(menus->GetTop());
    EXPECT_TRUE(game != nullptr && game->board != nullptr) << level;
    if (game == nullptr || game->board == nullptr) return rows;
    const ddraw::Frame with = album.Take(level);
    game->board->SetVisible(false);
    RunUpdates(3);
    const ddraw::Frame without = ddraw::LastPresentedFrame();
    game->board->SetVisible(true);
    // Off the screen, so that the next level starts on it anew.
    EXPECT_TRUE(lua->DoString("SwitchMenu('MainMenu')"));
    EXPECT_TRUE(RunUntilShown("MainMenu"));
    for (int y = 0; y < with.height; ++y)
      for (int x = 0; x < with.width; ++x)
        if ((with.At(x, y) & 0xFFFFFF) != (without.At(x, y) & 0xFFFFFF)) {
          if (rows.top < 0) rows.top = y;
          rows.bottom = y + 1;
          break;
        }
    return rows;
  };
  const Rows lesson = boardRows("first_swap.xml");
  const Rows other = boardRows("swap_quad.xml");
  // The field: from under the top bar (44 pixels) to the bottom bar (at 540).
  EXPECT_GE(other.top, 44);
  EXPECT_LE(540 - other.bottom, 60) << "at most a row of cells left below";
  EXPECT_EQ(lesson.top, other.top);
  EXPECT_EQ(lesson.bottom, other.bottom) << "the lesson's board ends " << 540 - lesson.bottom << " pixels above the bar";
}

// The activity bar's reward and the hint slot's button may show the same
// picture (a hint waits at the bar's end while the player holds a hint):
// the reward sits in a socket at the end of the bar, the slot's button
// stands bare on the wooden bar, so round each the frame shows something
// else (the two looked alike to the pixel but for the wood's grain).
TEST_F(ScreenFinishTest, TheRewardAtTheActivityBarsEndDoesNotLookLikeTheHintSlot) {
  ItemMapSet(player->tutorials, GameBase::TUTORIAL_SWAP, 1);
  ItemMapSet(player->items, 14, 1);  // one hint: its slot shows, without a count
  // The first lesson's bar pays a hint.
  ASSERT_TRUE(lua->DoString("Game:SetLevelName('first_swap.xml') GameApp.Point = nil SwitchMenu('Mach3Game')"));
  ASSERT_TRUE(RunUntilShown("Mach3Game"));
  RunUpdates(150);
  Rest();
  auto* game = dynamic_cast<Mach3Game*>(menus->GetTop());
  ASSERT_NE(game, nullptr);
  WidgetEx* slot = game->FindChild("Slot0");
  WidgetEx* reward = game->FindChild("imgActivityBonus");
  ASSERT_TRUE(slot != nullptr && reward != nullptr);
  ASSERT_TRUE(slot->visible);
  ASSERT_TRUE(reward->visible);
  // Boxes of 60 x 60 pixels round the middles of the two.
  const ddraw::Frame f = album.Take("reward-and-hint-slot");
  const int sx = slot->x + slot->width / 2 - 30, sy = slot->y + slot->height / 2 - 30;
  const int rx = reward->x + reward->width / 2 - 30, ry = reward->y + reward->height / 2 - 30;
  int differ = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      const uint32_t a = f.At(sx + x, sy + y), b = f.At(rx + x, ry + y);
      differ += std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b)) > 90;
    }
  EXPECT_GT(differ, 60 * 60 / 5) << differ << " pixels round the reward unlike those round the hint slot";
}

// The spans of a row of the frame where `inside` holds, as [from, to).
std::vector<std::pair<int, int>> RunsAlongRow(const ddraw::Frame& f, int y, bool (*inside)(uint32_t)) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < f.width; ++x) {
    if (!inside(f.At(x, y) & 0xFFFFFF)) continue;
    if (runs.empty() || runs.back().second != x) runs.push_back({x, x});
    runs.back().second = x + 1;
  }
  return runs;
}

// The river's four buttons along its foot are of one width, an even gap
// apart (the gaps were 40, 5 and 5 pixels): along a row through their wood
// below the rims, the wood is redder than it is blue, the water behind them
// bluer.
TEST_F(ScreenFinishTest, TheRiversButtonsStandEvenly) {
  ASSERT_TRUE(lua->DoString("SwitchMenu('RiverMenu')"));
  ASSERT_TRUE(RunUntilShown("RiverMenu"));
  Rest();
  const auto buttons = RunsAlongRow(album.Take("river"), 507, [](uint32_t c) { return Red(c) > Blue(c); });
  ASSERT_EQ(buttons.size(), 4u);
  const int width = buttons[0].second - buttons[0].first;
  const int gap = buttons[1].first - buttons[0].second;
  EXPECT_GT(gap, 0);
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(buttons[i].second - buttons[i].first, width, 1);
    if (i > 0) {
      EXPECT_NEAR(buttons[i].first - buttons[i - 1].second, gap, 1);
    }
  }
  // The row is centred on the screen.
  EXPECT_NEAR(buttons.front().first, 800 - buttons.back().second, 2);
}

// The stories' page has a double rule round it, 22 and 28 pixels in from
// its edges; the skip button stands inside it (it lay across both rules at
// the bottom right corner). Along the band of the rules the frame shows the
// page alone: what the story's scene, its hint and its button draw leave
// the band as the page picture has it.
TEST_F(ScreenFinishTest, TheStoriesSkipButtonStandsInsideThePagesRules) {
  for (const char* request : {"StoryMenu?ani=intro.xml", "StoryExMenu?ani=ending.xml"}) {
    SCOPED_TRACE(request);
    const std::string screen = std::string(request).substr(0, std::string(request).find('?'));
    ASSERT_TRUE(lua->DoString(StrFormat("SwitchMenu('%s')", request)));
    ASSERT_TRUE(RunUntilShown(screen));
    Rest();
    MenuWidget* story = menus->GetTop();
    ASSERT_NE(story, nullptr);
    ASSERT_NE(story->FindChild("btnSkip"), nullptr);
    ASSERT_TRUE(story->FindChild("btnSkip")->visible);
    const ddraw::Frame shown = album.Take(screen);
    for (const char* child : {"aniStory", "sttHint", "btnSkip"})
      if (WidgetEx* w = story->FindChild(child)) w->SetVisible(false);
    RunUpdates(3);
    const ddraw::Frame page = ddraw::LastPresentedFrame();
    int covered = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        const int in = std::min({x, y, 799 - x, 599 - y});
        if (in < 17 || in > 33) continue;
        covered += (shown.At(x, y) & 0xFFFFFF) != (page.At(x, y) & 0xFFFFFF);
      }
    EXPECT_EQ(covered, 0) << "pixels of the page's rules covered";
    for (const char* child : {"aniStory", "sttHint", "btnSkip"})
      if (WidgetEx* w = story->FindChild(child)) w->SetVisible(true);
  }
}

// The in-game menu over a game offers five buttons; over the map it leaves
// "leave the level" out, and there the panel closes up round the other four
// (it left an empty button's place between "help" and "to the title").
// Down a column through the buttons, the parchment shows between them: on
// the map as in a game, one gap between every two buttons, the same margins
// above the first and below the last, and the panel centred where it stands
// over a game.
TEST_F(ScreenFinishTest, TheInGameMenuClosesUpRoundTheButtonsItOffers) {
  struct Column {
    std::vector<std::pair<int, int>> buttons;  // [top, bottom) down the column
    int top = -1, bottom = -1;                  // the parchment's
  };
  // Between the buttons the parchment; a button's pale rim, a pixel or two
  // of parchment's colour, belongs to the button. Down the rows the menu
  // covers (the screen below may show colours of parchment too).
  auto read = [&](const char* where) {
    Rest();
    const ddraw::Frame f = album.Take(where);
    Column column;
    const MenuWidget* menu = menus->GetTop();
    if (menu == nullptr) return column;
    std::vector<std::pair<int, int>> others;
    for (int y = std::max(menu->y, 0); y < std::min(menu->y + menu->height, f.height); ++y) {
      if (Parchment(f.At(320, y) & 0xFFFFFF)) {
        if (column.top < 0) column.top = y;
        column.bottom = y + 1;
        continue;
      }
      if (column.top < 0) continue;
      if (!others.empty() && y - others.back().second <= 3)
        others.back().second = y + 1;
      else
        others.push_back({y, y + 1});
    }
    for (const auto& run : others)
      if (run.second <= column.bottom) column.buttons.push_back(run);
    return column;
  };
  auto overAGame = [&] {
    ASSERT_TRUE(lua->DoString("Game:SetLevelName('swap_quad.xml') SwitchMenu('Mach3Game')"));
    ASSERT_TRUE(RunUntilShown("Mach3Game"));
    RunUpdates(150);  // past the start banner
    ASSERT_NE(DialogSwitcher::instance()->SwitchOn("InGameMenu"), nullptr);
    ASSERT_TRUE(RunUntilDialog("InGameMenu"));
  };
  ItemMapSet(player->tutorials, GameBase::TUTORIAL_SWAP, 1);
  ASSERT_NO_FATAL_FAILURE(overAGame());
  const Column game = read("over-a-game");
  DialogSwitcher::instance()->SwitchOff("InGameMenu");
  ASSERT_TRUE(RunUntilShown("Mach3Game"));
  // Over the map, its goals closed first.
  ASSERT_TRUE(lua->DoString("SwitchMenu('MapMenu')"));
  ASSERT_TRUE(RunUntilDialog("ObjectiveMenu", 1500));
  DialogSwitcher::instance()->SwitchOff("ObjectiveMenu");
  ASSERT_TRUE(RunUntilShown("MapMenu"));
  // Esc opens it over the map as over a game.
  Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  ASSERT_TRUE(RunUntilDialog("InGameMenu"));
  const Column map = read("over-the-map");
  DialogSwitcher::instance()->SwitchOff("InGameMenu");
  ASSERT_TRUE(RunUntilShown("MapMenu"));
  // Over a game again, after the map: laid out as the first time.
  ASSERT_NO_FATAL_FAILURE(overAGame());
  const Column again = read("over-a-game-again");
  EXPECT_EQ(again.buttons, game.buttons);
  EXPECT_EQ(again.top, game.top);
  EXPECT_EQ(again.bottom, game.bottom);

  ASSERT_EQ(game.buttons.size(), 5u);
  ASSERT_EQ(map.buttons.size(), 4u);
  // Over a game as the description lays it out: the panel from 130 to 470,
  // its first button at 190 and one every 50 pixels.
  for (size_t i = 0; i < game.buttons.size(); ++i) EXPECT_EQ(game.buttons[i].first, 190 + 50 * static_cast<int>(i));
  EXPECT_EQ(game.top + game.bottom, 130 + 470);
  for (const Column* c : {&game, &map}) {
    SCOPED_TRACE(c == &game ? "over a game" : "over the map");
    for (size_t i = 1; i < c->buttons.size(); ++i)
      EXPECT_EQ(c->buttons[i].first - c->buttons[i - 1].second, game.buttons[1].first - game.buttons[0].second);
    EXPECT_EQ(c->buttons.front().first - c->top, game.buttons.front().first - game.top);
    EXPECT_EQ(c->bottom - c->buttons.back().second, game.bottom - game.buttons.back().second);
    EXPECT_NEAR(c->top + c->bottom, game.top + game.bottom, 1) << "centred as over a game";
  }
}

// The town's bars along its top and bottom and the map's bar are wooden
// boards: no colour covers much of them (a flat fill covered nearly all).
TEST_F(ScreenFinishTest, TheTownAndTheMapStandOnWoodenBars) {
  ItemMapSet(player->tutorials, 6, 1);  // the town's tutorial was seen
  Town::instance()->enabled = true;
  ASSERT_TRUE(lua->DoString("SwitchMenu('TownMenu')"));
  ASSERT_TRUE(RunUntilShown("TownMenu"));
  Rest();
  EXPECT_LT(LargestShare(0, 0, 800, 60), 0.3) << "the top bar";
  EXPECT_LT(LargestShare(0, 480, 800, 120), 0.3) << "the bottom bar";
  // Where a building of the table may stand, before it is built, the ground
  // shows its plot: trodden earth inside a kerb of grey stones (the meadow
  // was grass all over). The plot lies under the middle of the slot's cell,
  // 36 pixels below it; the town's picture starts under the top bar.
  for (const auto& [slot, place] : std::map<int, std::pair<int, int>>{{0, {130, 250}}, {2, {540, 220}}}) {
    SCOPED_TRACE(slot);
    const int x = place.first, y = place.second + 36 + 60;
    EXPECT_TRUE(Red(Pixel(x, y)) > Green(Pixel(x, y)) && Green(Pixel(x, y)) > Blue(Pixel(x, y))) << Hex(Pixel(x, y));
    const uint32_t kerb = Pixel(x + 58, y);
    EXPECT_LT(std::abs(Red(kerb) - Blue(kerb)), 40) << "the kerb is grey: " << Hex(kerb);
  }
  // A new player's map opens with the region's goals over it, clear of the bar.
  ASSERT_TRUE(lua->DoString("SwitchMenu('MapMenu')"));
  ASSERT_TRUE(RunUntilDialog("ObjectiveMenu", 1500));
  Rest();
  EXPECT_LT(LargestShare(740, 570, 60, 26), 0.3) << "the map's bar, right of its buttons and counts";
}

}  // namespace
}  // namespace Kite
