// The whole game running headless on the sample data, for tests that play
// it as a player does: mouse, keys and typed text go into the SDL queue and
// travel through the window procedure, and the test moves the main loop on
// an update at a time under a clock only it advances.
//
//   class TownGameTest : public testsetup::RunningGame {
//    protected:
//     TownGameTest() : RunningGame("kite-town-game") {}
//     void SetUp() override {
//       ASSERT_NO_FATAL_FAILURE(RunningGame::SetUp());
//       ... what the test loads on top of the started game ...
//     }
//   };
//
// The game starts in SetUp with the test's own folder for the profiles
// (XDG_DATA_HOME, the scratch folder), passes its logo and its loading screen
// as a player does and hands over on the title; it stops in TearDown
// (StopGame and StartGame restart it within a test); the working folder, the
// settings, the clock and the profile folder are put back after it.
#pragma once

#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "GameTestSetup.h"
#include "MouseEvents.h"
#include "app/GameApp.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Window.h"
#include "script/LuaManager.h"
#include "ui/MenuController.h"
#include "widgets/SdlInput.h"

namespace Kite::testsetup {

// How long RunningGame::RunUntilTop waits and what it asks of the screen.
struct TopWait {
  int maxUpdates = 1500;
  // The screen alone on the stack: a switch to it has ended.
  bool alone = false;
  // Updates run once it is on top; below 0, what the fixture's pace says.
  int settle = -1;
};

class RunningGame : public ::testing::Test {
 public:
  // How the test plays.
  enum class Pace {
    // Through screens and dialogs: a click's motion, press and release go
    // in before one update, and a screen waited for gets two updates more,
    // so that it has drawn and hears the mouse.
    kScreens,
    // On a game screen: an update after each mouse event (a board or a
    // jigsaw looks at the cursor between them), and a screen waited for is
    // looked at as soon as it is on top (a tutorial may cover it the next
    // update).
    kPlay,
  };

 protected:
  // `scratchPrefix` names the test's folder in /tmp.
  explicit RunningGame(const std::string& scratchPrefix, Pace pace = Pace::kScreens)
      : scratch(scratchPrefix), xdgDataHome(scratch.path()), pace(pace) {}

  void SetUp() override {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::SetManualClock(100000);
    ASSERT_FALSE(scratch.path().empty());
    ASSERT_NO_FATAL_FAILURE(StartGame());
  }
  void TearDown() override { StopGame(); }

  // Starts the game (again, after StopGame: a restart on the same profiles).
  void StartGame() {
    app = new GameApp();
    app->mCmdLineParsed = true;
    app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
    app->mMuteOnLostFocus = false;
    app->mSingleInstance = false;  // other test programs may be running
    app->Init();
    ASSERT_NE(app->mHWnd, nullptr);
    ShowWindow(app->mHWnd, SW_SHOW);
    SetFocus(app->mHWnd);
    app->mLoopRunning = true;
    menus = MenuController::instance();
    lua = LuaManager::instance();
    profiles = ProfileManager::instance();
    player = Player::instance();
    ASSERT_NE(profiles, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_NO_FATAL_FAILURE(PassTheLogoAndTheLoading());
  }
  // The game opens on the studio's logo: a click goes on at once to the
  // loading screen, whose button, once the shared group and the tables are
  // in, leads to the title. The test takes over as the title's curtain has
  // gone, before the title has asked anyone for a name.
  void PassTheLogoAndTheLoading() {
    ASSERT_EQ(Top(), "AnimateMenu");
    AtStartStage("logo");
    Click(400, 300);
    ASSERT_TRUE(RunUntilLoaded([&] { return Top() == "LoadingMenu" && menus->stack.size() == 1; })) << Top();
    WidgetEx* button = menus->GetTop()->FindChild("ClickButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(RunUntilLoaded([&] { return button->visible; })) << "the loading screen never finished";
    RunUpdates(2);
    AtStartStage("loading");
    const Point at = button->GetAbsolutePos();
    Click(at.x + button->width / 2, at.y + button->height / 2);
    ASSERT_TRUE(RunUntilLoaded([&] { return Top() == "MainMenu" && menus->stack.size() == 1; })) << Top();
  }
  // Called as the start passes the logo ("logo", before the click that
  // skips it) and the loading screen ("loading", its button shown): a test
  // may look at them there.
  virtual void AtStartStage(const std::string& stage) { (void)stage; }

  void StopGame() {
    if (app == nullptr) return;
    app->mLoopRunning = false;
    // A test that failed on the loading screen leaves the loading thread
    // reading the tables that the game's managers hold.
    app->WaitForLoadingThread();
    delete app;
    app = nullptr;
    workingFolder.Return();
    platform::ResetWindowSystem();
  }

  // Runs the main loop until it has made n more updates.
  void RunUpdates(int n) {
    const int target = app->mUpdateCount + n;
    for (int i = 0; i < 100 * n + 1000 && app->mUpdateCount < target; ++i) {
      bool updated = false;
      app->PumpStep(updated);
      platform::AdvanceClock(1);
    }
  }
  // Runs single updates until done() holds, at most maxUpdates; true when it
  // holds. A little real time now and then lets the loading thread on.
  template <class Done>
  bool RunUntil(Done done, int maxUpdates = 1500) {
    for (int i = 0; i < maxUpdates && !done(); ++i) {
      RunUpdates(1);
      if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return done();
  }
  // For what waits on the loading thread, which takes real time: a pause
  // before every update and, on a busy machine, on past maxUpdates until two
  // minutes of real time have gone.
  template <class Done>
  bool RunUntilLoaded(Done done, int maxUpdates = 1500) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int i = 0; !done() && (i < maxUpdates || std::chrono::steady_clock::now() < deadline); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(i < maxUpdates ? 100 : 1000));
      RunUpdates(1);
    }
    return done();
  }
  // Runs until the screen named is on top (as `wait` asks), then lets it
  // settle. A screen that does not come is a failure of the test and false.
  bool RunUntilTop(const std::string& name, TopWait wait = {}) {
    const bool came = RunUntilLoaded(
        [&] { return Top() == name && (!wait.alone || menus->stack.size() == 1); }, wait.maxUpdates);
    EXPECT_TRUE(came) << "waited for " << name << " on top" << (wait.alone ? " alone" : "") << ", on top: " << Top()
                      << " of " << menus->stack.size();
    if (came) RunUpdates(wait.settle >= 0 ? wait.settle : pace == Pace::kScreens ? 2 : 0);
    return came;
  }
  // A dialog over the screen, then its stamp's fade-in.
  bool RunUntilDialog(const std::string& name, int maxUpdates = 500) {
    return RunUntilTop(name, {.maxUpdates = maxUpdates, .settle = 30});
  }
  // The screen on top with the focus: its curtain has opened and it hears
  // clicks.
  bool RunUntilShown(const std::string& name, int maxUpdates = 1500) {
    return RunUntilLoaded([&] { return Top() == name && menus->GetTop()->hasFocus; }, maxUpdates);
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }

  // A mouse event; for a motion, `button` is the button held (0 for none).
  static void Mouse(uint32_t type, int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    SendMouse(type, x, y, button, type == SDL_MOUSEMOTION && button != 0 ? SDL_BUTTON(button) : 0);
  }
  void Click(int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    const int between = pace == Pace::kPlay ? 1 : 0;
    Mouse(SDL_MOUSEMOTION, x, y, 0);
    RunUpdates(between);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y, button);
    RunUpdates(between);
    Mouse(SDL_MOUSEBUTTONUP, x, y, button);
    RunUpdates(2);
  }
  // Presses at one point, moves in six steps to another and lets go there.
  void Drag(int x1, int y1, int x2, int y2) {
    Mouse(SDL_MOUSEMOTION, x1, y1, 0);
    RunUpdates(1);
    Mouse(SDL_MOUSEBUTTONDOWN, x1, y1);
    RunUpdates(1);
    for (int step = 1; step <= 6; ++step) {
      Mouse(SDL_MOUSEMOTION, x1 + (x2 - x1) * step / 6, y1 + (y2 - y1) * step / 6, SDL_BUTTON_LEFT);
      RunUpdates(1);
    }
    Mouse(SDL_MOUSEBUTTONUP, x2, y2);
    RunUpdates(2);
  }
  // A key pressed and let go.
  void Key(SDL_Keycode sym, SDL_Scancode scan) {
    sdlinput::Key(true, sym, scan);
    sdlinput::Key(false, sym, scan);
    RunUpdates(2);
  }
  // UTF-8 text typed (what one SDL event holds).
  void Type(const char* text) {
    sdlinput::Text(text);
    RunUpdates(2);
  }

  TestClockAndSettings testSettings;
  WorkingFolder workingFolder;
  ScratchFolder scratch;
  DataHome xdgDataHome;
  const Pace pace;

  GameApp* app = nullptr;
  MenuController* menus = nullptr;
  LuaManager* lua = nullptr;
  ProfileManager* profiles = nullptr;
  Player* player = nullptr;
};

}  // namespace Kite::testsetup
