// The jigsaw and balance games in the running game, headless, on the sample
// data: clicks, drags and typed text travel from SDL events through the
// window procedure. The meadow jigsaw is put together piece by piece (turned
// upright with the right button, dragged home with the left) and the market
// scales weigh each of their five things with the brass weights, each up to
// its result dialog; the cheat word reaches both dialogs at once; the
// pastimes screen leads to both games.
#include <gtest/gtest.h>
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApp.h"
#include "campaign/GameHelpers.h"
#include "campaign/Player.h"
#include "game/balance/BalanceGame.h"
#include "game/puzzle/PuzzleGame.h"
#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectContainer.h"
#include "scene/SceneText.h"
#include "script/LuaManager.h"
#include "ui/ListViewItemWidget.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "../widgets/SdlInput.h"

namespace Kite {
namespace {

namespace fs = std::filesystem;

class MiniGamesPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    platform::SetManualClock(100000);
    char pattern[] = "/tmp/kite-mini-play-XXXXXX";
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

  void RunUpdates(int n) {
    const int target = app->mUpdateCount + n;
    for (int i = 0; i < 100 * n + 1000 && app->mUpdateCount < target; ++i) {
      bool updated = false;
      app->PumpStep(updated);
      platform::AdvanceClock(1);
    }
  }
  template <class Done>
  bool RunUntil(Done done, int maxUpdates) {
    for (int i = 0; i < maxUpdates && !done(); ++i) RunUpdates(1);
    return done();
  }
  // A screen's group loads on the loading thread, which takes real time: on a
  // busy machine this waits up to two minutes of it, after the updates asked for.
  template <class Done>
  bool RunUntilLoaded(Done done, int maxUpdates) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int i = 0; !done() && (i < maxUpdates || std::chrono::steady_clock::now() < deadline); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(i < maxUpdates ? 100 : 1000));
      RunUpdates(1);
    }
    return done();
  }
  bool RunUntilTop(const std::string& name, int maxUpdates = 1500) {
    return RunUntilLoaded([&] { return Top() == name; }, maxUpdates);
  }
  // The screen on top with the focus: its curtain has opened and it hears clicks.
  bool RunUntilShown(const std::string& name, int maxUpdates = 1500) {
    return RunUntilLoaded([&] { return Top() == name && menus->GetTop()->hasFocus; }, maxUpdates);
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }
  static void Mouse(uint32_t type, int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = button == 0 ? 0 : SDL_BUTTON(button);
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = button;
      e.button.clicks = 1;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    platform::InjectSdlEvent(e);
  }
  void Click(int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    Mouse(SDL_MOUSEMOTION, x, y, 0);
    RunUpdates(1);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y, button);
    RunUpdates(1);
    Mouse(SDL_MOUSEBUTTONUP, x, y, button);
    RunUpdates(2);
  }
  // Presses at one point, moves in steps to another and lets go there.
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
  void Type(const char* text) {
    sdlinput::Text(text);
    RunUpdates(2);
  }
  static std::wstring Text(GameCompleteMenu* dialog, const char* id) {
    auto* t = dynamic_cast<SceneText*>(dialog->animation->FindObject(id));
    return t != nullptr ? t->mFullText : L"?";
  }

  std::string savedCwd, dataHome, oldDataHome;
  GameApp* app = nullptr;
  MenuController* menus = nullptr;
  Player* player = nullptr;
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
  ASSERT_TRUE(RunUntilTop("PuzzleCompleteMenu", 600));
  auto* dialog = dynamic_cast<PuzzleCompleteMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, "Param0"), FormatPlayTime(ItemMapGet(game->results, PuzzleGame::RESULT_TIME)));
  EXPECT_EQ(Text(dialog, "Param1"), L"12");
  EXPECT_EQ(Text(dialog, "Param2"), std::to_wstring(drops));
  // A click ends the scene, the next closes the dialog and the pastimes follow.
  Click(400, 300);
  Click(400, 300);
  EXPECT_TRUE(RunUntilTop("PastimesMenu", 800));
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
  ASSERT_TRUE(RunUntilTop("BalanceCompleteMenu", 600));
  auto* dialog = dynamic_cast<BalanceCompleteMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, "Param0"), FormatPlayTime(ItemMapGet(game->results, BalanceGame::RESULT_TIME)));
  EXPECT_EQ(Text(dialog, "Param1"), L"5");
  EXPECT_EQ(Text(dialog, "Param2"), L"0");
  Click(400, 300);
  Click(400, 300);
  EXPECT_TRUE(RunUntilTop("PastimesMenu", 800));
}

TEST_F(MiniGamesPlayTest, TheCheatWordWinsBothGames) {
  auto* puzzle = Play<PuzzleGame>(224, "PuzzleGame");
  ASSERT_NE(puzzle, nullptr);
  Type("plumvory");
  Type("torquel");
  EXPECT_TRUE(puzzle->ended);
  ASSERT_TRUE(RunUntilTop("PuzzleCompleteMenu", 600));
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
  ASSERT_TRUE(RunUntilTop("BalanceCompleteMenu", 600));
  auto* result = dynamic_cast<BalanceCompleteMenu*>(menus->GetTop());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Text(result, "Param1"), L"5");
  EXPECT_EQ(Text(result, "Param2"), L"5") << "nothing was weighed";
}

}  // namespace
}  // namespace Kite
