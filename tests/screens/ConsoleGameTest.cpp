// The script console on the map in the running game, headless, on the sample
// data, with keys and text through the window procedure: its keys are
// Enter, Esc, Up and Down and its list holds the lines entered, and a level
// started from it as the README shows is played on a screen of its own that
// leaves for the map in every way a level is left; a won level's time stands
// still once it has been won, whatever comes and goes over its screen.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

#include "campaign/ItemMap.h"
#include "campaign/Player.h"
#include "game/ispy/ISpyGame.h"
#include "platform/DDraw.h"
#include "screens/ConsoleMenu.h"
#include "screens/ListExWidget.h"
#include "screens/map/MapMenu.h"
#include "ui/MenuController.h"
#include "ui/StaticWidget.h"
#include "../RunningGame.h"
#include "../widgets/SdlInput.h"

namespace Kite {
namespace {

constexpr const char* kStartISpy = "Game:SetLevelName('ispy1.xml') SwitchMenu('ISpyGame')";

class ConsoleGameTest : public testsetup::RunningGame {
 protected:
  ConsoleGameTest() : RunningGame("kite-console-game") {}

  // Ann, who has seen the intro and the hidden-object lesson, on the map.
  void ToTheMap() {
    ASSERT_TRUE(profiles->CreateProfile(L"Ann"));
    ASSERT_TRUE(profiles->SelectProfile(L"Ann"));
    ItemMapSet(player->flags, 2, 1);
    ItemMapSet(player->tutorials, ISpyGame::TUTORIAL_ISPY, 1);
    RunUpdates(3);
    ASSERT_EQ(Top(), "MainMenu");
    Click(400, 272);  // to the river
    ASSERT_TRUE(RunUntilShown("RiverMenu"));
    Click(660, 522);  // to the map, which opens on the objective
    ASSERT_TRUE(RunUntilDialog("ObjectiveMenu", 1500));
    Click(400, 458);
    ASSERT_TRUE(RunUntilShown("MapMenu"));
    ASSERT_EQ(menus->stack.size(), 1u);
  }
  // The key under Esc as a keyboard gives it: the key, then its character.
  void ConsoleKey(bool shift = false) {
    if (shift) sdlinput::Key(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
    sdlinput::Key(true, SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE);
    sdlinput::Text(shift ? "~" : "`");
    sdlinput::Key(false, SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE);
    if (shift) sdlinput::Key(false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
    RunUpdates(2);
  }
  ConsoleMenu* OpenConsole() {
    ConsoleKey();
    EXPECT_TRUE(RunUntilDialog("ConsoleMenu"));
    return dynamic_cast<ConsoleMenu*>(menus->GetTop());
  }
  // A line typed and entered.
  void Enter(const std::string& line) {
    for (size_t at = 0; at < line.size(); at += 24) sdlinput::Text(line.substr(at, 24).c_str());
    RunUpdates(2);
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  }
  void ClickWidget(const WidgetEx* widget) {
    ASSERT_NE(widget, nullptr);
    const Point at = widget->GetAbsolutePos();
    Click(at.x + widget->width / 2, at.y + widget->height / 2);
  }
  // The pixels of a widget's rectangle in the frame presented last.
  static std::vector<uint32_t> Drawn(const WidgetEx* widget) {
    const ddraw::Frame frame = ddraw::LastPresentedFrame();
    std::vector<uint32_t> pixels;
    const Point at = widget->GetAbsolutePos();
    for (int y = at.y; y < at.y + widget->height && y < frame.height; ++y)
      for (int x = at.x; x < at.x + widget->width && x < frame.width; ++x) pixels.push_back(frame.At(x, y));
    return pixels;
  }
  // The hidden-object level started from the console: its screen alone on
  // the stack, play begun.
  ISpyGame* StartFromTheConsole() {
    if (OpenConsole() == nullptr) return nullptr;
    Enter(kStartISpy);
    EXPECT_TRUE(RunUntilTop("ISpyGame", {.maxUpdates = 3000, .alone = true}))
        << "the level's screen replaces the map: " << menus->stack.size() << " screens on the stack";
    auto* game = dynamic_cast<ISpyGame*>(menus->FindMenu("ISpyGame"));
    EXPECT_NE(game, nullptr);
    if (game == nullptr) return nullptr;
    EXPECT_TRUE(RunUntil([&] { return game->timerRunning; }, 2000)) << "its start scene ends";
    return game;
  }
};

// Back, the in-game menu's "Leave the level" and the result dialog of a level
// won: each leads to the map, the only screen then, and the river's way to
// the map works after.
TEST_F(ConsoleGameTest, ALevelStartedFromTheConsoleIsLeftForTheMapInEveryWay) {
  ASSERT_NO_FATAL_FAILURE(ToTheMap());
  Type("plumvory");  // cheats on, for the level won
  for (const std::string way : {"back", "leave", "won"}) {
    SCOPED_TRACE(way);
    ISpyGame* game = StartFromTheConsole();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->levelName, "ispy1.xml");
    if (way == "back") {
      ClickWidget(game->FindChild("btnBack"));
    } else if (way == "leave") {
      Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
      ASSERT_TRUE(RunUntilDialog("InGameMenu"));
      ClickWidget(menus->GetTop()->FindChild("btnLeave"));
    } else {
      Type("torquel");
      ASSERT_TRUE(game->ended);
      ASSERT_TRUE(RunUntilDialog("ISpyCompleteMenu", 3000));
      Click(400, 300);  // the result shown at once
      Click(400, 300);  // and closed
    }
    ASSERT_TRUE(RunUntilTop("MapMenu", {.maxUpdates = 3000, .alone = true}));
    ASSERT_TRUE(RunUntilShown("MapMenu"));
  }

  // To the title by the map's menu, and by the river back to the map.
  ClickWidget(menus->GetTop()->FindChild("btnMenu"));
  ASSERT_TRUE(RunUntilDialog("InGameMenu"));
  ClickWidget(menus->GetTop()->FindChild("btnTitle"));
  ASSERT_TRUE(RunUntilShown("MainMenu"));
  Click(400, 272);
  ASSERT_TRUE(RunUntilShown("RiverMenu"));
  Click(660, 522);
  ASSERT_TRUE(RunUntilTop("MapMenu", {.maxUpdates = 3000, .alone = true}));
}

// The console's keys are Enter, Esc, Up and Down: the backquote that opens
// it on the map is typed into it as any character (it closes nothing), a
// line's print writes to standard output as the script's print does, and
// the list holds the lines entered, which Up and Down bring back in turn.
TEST_F(ConsoleGameTest, TheConsoleKeepsTheLinesEnteredAndClosesOnEsc) {
  ASSERT_NO_FATAL_FAILURE(ToTheMap());
  ConsoleMenu* console = OpenConsole();
  ASSERT_NE(console, nullptr);
  ASSERT_NE(console->command, nullptr);
  ASSERT_NE(console->history, nullptr);
  EXPECT_EQ(console->command->GetText(), L"") << "the key that opened it";
  const std::vector<uint32_t> empty = Drawn(console->history);

  testing::internal::CaptureStdout();
  Enter("print('plums', 3)");
  RunUpdates(2);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "plums\t3\n");
  Enter("x = 1");
  std::vector<std::wstring> lines;
  for (const ListExWidget::Line& line : console->history->lines) lines.push_back(line.text);
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"print('plums', 3)", L"x = 1"}));
  RunUpdates(2);
  EXPECT_TRUE(Drawn(console->history) != empty) << "the lines are drawn in the list";
  const std::pair<SDL_Keycode, const wchar_t*> recalls[] = {
      {SDLK_UP, L"x = 1"}, {SDLK_UP, L"print('plums', 3)"}, {SDLK_UP, L"print('plums', 3)"},
      {SDLK_DOWN, L"x = 1"}, {SDLK_DOWN, L"x = 1"}};
  for (const auto& [key, line] : recalls) {
    Key(key, key == SDLK_UP ? SDL_SCANCODE_UP : SDL_SCANCODE_DOWN);
    EXPECT_EQ(console->command->GetText(), line);
  }

  Key(SDLK_END, SDL_SCANCODE_END);
  ConsoleKey();
  EXPECT_EQ(Top(), "ConsoleMenu") << "the backquote closed the console";
  EXPECT_EQ(console->command->GetText(), L"x = 1`");
  ConsoleKey(true);
  EXPECT_EQ(console->command->GetText(), L"x = 1`~");
  Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  RunUpdates(2);
  EXPECT_EQ(Top(), "MapMenu");
  EXPECT_EQ(menus->stack.size(), 1u);
  // It opens again, as before.
  ASSERT_NE(OpenConsole(), nullptr);
}

// A level won, its result dialog closed by a script that stays on the level:
// the time drawn stays the time it was won in.
TEST_F(ConsoleGameTest, AWonLevelsTimeStandsStillAfterItsDialog) {
  ASSERT_NO_FATAL_FAILURE(ToTheMap());
  Type("plumvory");
  ISpyGame* game = StartFromTheConsole();
  ASSERT_NE(game, nullptr);
  ASSERT_NE(game->timeLabel, nullptr);
  RunUpdates(250);
  Type("torquel");
  ASSERT_TRUE(game->ended);
  const std::wstring wonIn = game->timeLabel->text;
  ASSERT_TRUE(RunUntilDialog("ISpyCompleteMenu", 3000));
  lua->DoString("function ISpyCompleteMenu:OnDeactivate(next) end");
  Click(400, 300);
  Click(400, 300);
  ASSERT_TRUE(RunUntilShown("ISpyGame"));
  RunUpdates(2);
  const std::vector<uint32_t> shown = Drawn(game->timeLabel);
  RunUpdates(1500);
  EXPECT_EQ(game->timeLabel->text, wonIn);
  EXPECT_FALSE(game->timerRunning);
  EXPECT_TRUE(Drawn(game->timeLabel) == shown) << "the time drawn has moved on";
}

}  // namespace
}  // namespace Kite
