// The mini-game screens' task dialog and the word field's hint arrow in the
// running game, headless, on the sample data: clicks travel from SDL events
// through the window procedure. Each of the four mini-games opens its level's
// task over the game, which stands still under it and plays on once the
// dialog is closed; the dialog asked for without a text opens and closes as
// well. The word screen, started with the groups the game loads for it and
// no other, draws the hint's arrow.
#include <gtest/gtest.h>
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/GameApp.h"
#include "campaign/Player.h"
#include "game/balance/BalanceGame.h"
#include "game/ispy/ISpyGame.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/words/WordsGame.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"
#include "scene/EffectContainer.h"
#include "script/LuaManager.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "ui/StaticWidget.h"
#include "widgets/WidgetManager.h"

namespace Kite {
namespace {

namespace fs = std::filesystem;

class MiniGamesTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    platform::SetManualClock(100000);
    char pattern[] = "/tmp/kite-mini-task-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dataHome = pattern;
    const char* old = std::getenv("XDG_DATA_HOME");
    oldDataHome = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    savedCwd = cwd;
    app = new GameApp();
    app->mCmdLineParsed = true;
    app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
    app->mMuteOnLostFocus = false;
    app->mSingleInstance = false;
    app->Init();
    ASSERT_NE(app->mHWnd, nullptr);
    ShowWindow(app->mHWnd, SW_SHOW);
    SetFocus(app->mHWnd);
    app->mLoopRunning = true;
    menus = MenuController::instance();
    player = Player::instance();
    ASSERT_NE(player, nullptr);
    // What the loading screen loads, and the tutorials seen.
    ASSERT_TRUE(LoadResourceGroup("Common")) << ResourceGroupError();
    ASSERT_TRUE(EffectContainer::instance()->Load("data/xml/effects.xml", ""));
    for (int32_t t = GameBase::TUTORIAL_ISPY; t <= GameBase::TUTORIAL_BALANCE; ++t) ItemMapSet(player->tutorials, t, 1);
  }
  void TearDown() override {
    app->mLoopRunning = false;
    delete app;
    SetCurrentDirectoryA(savedCwd.c_str());
    platform::ResetWindowSystem();
    platform::UseManualClock(false);
    if (oldDataHome.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dataHome, ec);
  }

  void RunUpdates(int n) {
    const int target = app->mUpdateCount + n;
    for (int i = 0; i < 100 * n + 1000 && app->mUpdateCount < target; ++i) {
      bool updated = false;
      app->PumpStep(updated);
      platform::AdvanceClock(1);
    }
  }
  // A screen's group loads on the loading thread, which takes real time: on
  // a busy machine this waits up to two minutes of it.
  template <class Done>
  bool RunUntil(Done done, int maxUpdates = 1500) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int i = 0; !done() && (i < maxUpdates || std::chrono::steady_clock::now() < deadline); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(i < maxUpdates ? 100 : 1000));
      RunUpdates(1);
    }
    return done();
  }
  // The screen on top with the focus: its curtain or fade is over and it hears clicks.
  bool RunUntilShown(const std::string& name) {
    return RunUntil([&] { return Top() == name && menus->GetTop()->hasFocus; });
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }
  static void Mouse(uint32_t type, int x, int y) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.clicks = 1;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    platform::InjectSdlEvent(e);
  }
  void Click(int x, int y) {
    Mouse(SDL_MOUSEMOTION, x, y);
    RunUpdates(1);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    RunUpdates(1);
    Mouse(SDL_MOUSEBUTTONUP, x, y);
    RunUpdates(2);
  }
  // Starts a level on a game screen as the map does and waits until play begins.
  GameBase* Play(const std::string& screen, const std::string& level) {
    EXPECT_TRUE(LuaManager::instance()->DoString("Game:SetLevelName('" + level + "') SwitchMenu('" + screen + "')"));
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

  std::string savedCwd, dataHome, oldDataHome;
  GameApp* app = nullptr;
  MenuController* menus = nullptr;
  Player* player = nullptr;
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
  ASSERT_TRUE(LuaManager::instance()->DoString("SwitchOnDialog('GameTaskMenu')"));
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
