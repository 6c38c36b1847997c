// A match-3 level played headless as a fast run (one update and one draw per
// frame step on the manual clock) while the game records its demo: a swap the
// board offers, a bomb from the bonus slots, and the cheat words that give a
// hint and win, all travelling from SDL events through the window procedure;
// and a piece pressed and let go where the mouse is.
// The recording, played back as fast as it goes in a second game on a data
// folder of its own, presents the same frames at the same updates, ends on
// the same update and leaves the player's profile as the recording left it.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/GameApp.h"
#include "campaign/GameHelpers.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "game/board/CBMach3Field.h"
#include "game/board/Mach3Field.h"
#include "game/mach3/Mach3Game.h"
#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Window.h"
#include "resources/ResourceManager.h"
#include "scene/EffectContainer.h"
#include "script/LuaManager.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "../DemoRun.h"
#include "../GameTestSetup.h"
#include "../MouseEvents.h"
#include "../ScreenAlbum.h"
#include "../widgets/SdlInput.h"

namespace Kite {
namespace {

class Mach3ReplayTest : public testsetup::DemoRunTest {
 protected:
  Mach3ReplayTest() : DemoRunTest("kite-m3-replay") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DemoRunTest::SetUp());
    demoFile = scratch / "level.dmo";
  }

  // The game on the sample data with an empty data folder of its own,
  // recording or playing back the demo and writing the hash of every
  // presented frame. Both runs then make the same start before their first
  // update: a player of their own, a few bonus items, the lesson seen, the
  // shared group and effects loaded and the level asked for.
  void StartGame(const std::string& home, bool playback) {
    ASSERT_NO_FATAL_FAILURE(StartDemoGame(home, playback));
    ProfileManager* profiles = ProfileManager::instance();
    ASSERT_NE(profiles, nullptr);
    ASSERT_TRUE(profiles->CreateProfile(L"Tamsin"));
    ASSERT_TRUE(profiles->SelectProfile(L"Tamsin"));
    Player* player = Player::instance();
    for (int32_t item = 14; item <= 20; ++item) player->AddItem(item, 2);
    ItemMapSet(player->tutorials, 0, 1);
    LoadResourceGroup("Common");
    EffectContainer::instance()->Load("data/xml/effects.xml", "");
    LuaManager::instance()->DoString("Game:SetLevelName('swap_quad.xml') GameApp.Point = nil SwitchMenu('Mach3Game')");
  }
  // ---- the recording, driven step by step

  template <class Done>
  bool RunUntil(Done done, int maxUpdates) {
    for (int i = 0; i < maxUpdates && !done(); ++i) RunUpdates(1);
    return done();
  }
  static void Mouse(uint32_t type, int x, int y) { testsetup::SendMouse(type, x, y); }
  void Click(int x, int y) {
    Mouse(SDL_MOUSEMOTION, x, y);
    RunUpdates(1);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    RunUpdates(1);
    Mouse(SDL_MOUSEBUTTONUP, x, y);
    RunUpdates(2);
  }
  void Type(const char* text) {
    sdlinput::Text(text);
    RunUpdates(2);
  }
  bool Settled(Mach3Game* game) const {
    return game->board != nullptr && game->board->HasFlag(Mach3Field::BOARD_SETTLED) && !game->carrier->HasActive();
  }
  Point CellPoint(Mach3Game* game, int column, int row) const {
    CFieldCell* cell = game->board->GetCell(column, row);
    return Point{game->board->x + cell->center.x, game->board->y + cell->center.y};
  }
  // The level played: the hint's swap, a bomb on the board, the cheat words.
  void PlayTheLevel() {
    ASSERT_TRUE(RunUntil([&] { return Top() == "Mach3Game"; }, 1500)) << Top();
    auto* game = dynamic_cast<Mach3Game*>(menus->GetTop());
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(RunUntil([&] { return game->timerRunning && Settled(game); }, 800));
    Player* player = Player::instance();

    // The swap the settled board keeps for its hint.
    auto* rules = dynamic_cast<CBMach3Field*>(game->board);
    ASSERT_NE(rules, nullptr);
    CFieldCell* from = rules->GetHintSource();
    CFieldCell* to = rules->GetHintDestination();
    ASSERT_TRUE(from != nullptr && to != nullptr) << "the level's board offers a swap";
    const Point a{game->board->x + from->center.x, game->board->y + from->center.y};
    const Point b{game->board->x + to->center.x, game->board->y + to->center.y};
    Click(a.x, a.y);
    Click(b.x, b.y);
    ASSERT_TRUE(RunUntil([&] { return ItemMapGet(game->results, Mach3Game::RESULT_GROUPS) > 0; }, 200));
    ASSERT_TRUE(RunUntil([&] { return Settled(game); }, 800));

    const int32_t bombs = player->GetItem(16);
    const int32_t groups = ItemMapGet(game->results, Mach3Game::RESULT_GROUPS);
    Click(266 + 24, 546 + 24);  // the bomb's slot
    const Point middle = CellPoint(game, 3, 3);
    Click(middle.x, middle.y);
    EXPECT_EQ(player->GetItem(16), bombs - 1) << "the bomb went off";
    ASSERT_TRUE(RunUntil([&] { return Settled(game); }, 800));
    EXPECT_GE(ItemMapGet(game->results, Mach3Game::RESULT_GROUPS), groups);

    const int32_t hints = player->GetItem(14);
    Type("plumvory");
    Type("brisko");
    EXPECT_EQ(player->GetItem(14), hints + 1);
    Type("torquel");
    EXPECT_TRUE(game->ended);
    ASSERT_TRUE(RunUntil([&] { return Top() == "Mach3CompleteMenu"; }, 800)) << Top();
    RunUpdates(30);
  }

};

// A piece pressed and let go where the mouse already is: the release moves
// the mouse to where it is first, and that drag wobbles the piece, its wobble
// from the mouse's arrival long over. The playback wobbles it as well, on the
// same frames.
TEST_F(Mach3ReplayTest, APiecePressedAndLetGoInPlaceWobblesInThePlaybackToo) {
  ASSERT_NO_FATAL_FAILURE(StartGame("recorded", false));
  BeginLoop();
  ASSERT_TRUE(RunUntil([&] { return Top() == "Mach3Game"; }, 1500)) << Top();
  auto* game = dynamic_cast<Mach3Game*>(menus->GetTop());
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(RunUntil([&] { return game->timerRunning && Settled(game); }, 800));
  const Point at = CellPoint(game, 3, 3);
  CFieldElement* piece = game->board->GetCell(3, 3)->element;
  ASSERT_NE(piece, nullptr);
  Mouse(SDL_MOUSEMOTION, at.x, at.y);
  RunUpdates(1);
  ASSERT_TRUE(piece->swing.is_running()) << "the mouse's arrival wobbles the piece";
  ASSERT_TRUE(RunUntil([&] { return !piece->swing.is_running(); }, 300));
  Mouse(SDL_MOUSEBUTTONDOWN, at.x, at.y);
  RunUpdates(5);
  EXPECT_FALSE(piece->swing.is_running());
  Mouse(SDL_MOUSEBUTTONUP, at.x, at.y);
  RunUpdates(1);
  EXPECT_TRUE(piece->swing.is_running()) << "the release's drag wobbles the piece";
  RunUpdates(120);
  ASSERT_NO_FATAL_FAILURE(ExpectTheRecordingReplays(
      [&](const std::string& home, bool playback) { StartGame(home, playback); }, "Mach3Game", "Tamsin"));
}

// The level's recording plays back to the same frames and profile, and so do
// files of the versions 1 and 2 made of it (the game synchronises whether its
// new window is the active one, and the 3-D test's outcome: two texts and a
// flag).
TEST_F(Mach3ReplayTest, ARecordedLevelReplaysToTheSameFramesAndProfile) {
  ASSERT_NO_FATAL_FAILURE(StartGame("recorded", false));
  BeginLoop();
  ASSERT_NO_FATAL_FAILURE(PlayTheLevel());
  auto start = [&](const std::string& home, bool playback) { StartGame(home, playback); };
  ASSERT_NO_FATAL_FAILURE(ExpectTheRecordingReplays(start, "Mach3CompleteMenu", "Tamsin"));
  using testsetup::SyncedValue;
  ASSERT_NO_FATAL_FAILURE(ExpectVersionsOneAndTwoReplay(
      start, "Mach3CompleteMenu", {SyncedValue::Flag, SyncedValue::Text, SyncedValue::Text, SyncedValue::Flag}));
}

// A fast playback that asks for a few frame hashes draws only those frames,
// each after the one before drawn whole, and its last: each hash is the one
// the playback of every frame wrote for that update (or, on an update that
// presented nothing, for the frame still shown), and the last frame is the
// same. The level's board changes between them while draws are left out, so
// a draw that painted only what changed since the last one would leave parts
// of an older frame on the screen.
TEST_F(Mach3ReplayTest, APlaybackAskedForAFewHashesDrawsOnlyThoseFramesAndTheyMatch) {
  ASSERT_NO_FATAL_FAILURE(StartGame("recorded", false));
  BeginLoop();
  ASSERT_NO_FATAL_FAILURE(PlayTheLevel());
  auto start = [&](const std::string& home, bool playback) { StartGame(home, playback); };
  ASSERT_NO_FATAL_FAILURE(ExpectTheRecordingReplays(start, "Mach3CompleteMenu", "Tamsin"));
  const std::string full = testsetup::Slurp(scratch / "replayed.hashes");
  std::vector<int> presented;
  {
    std::istringstream lines(full);
    int update = 0;
    std::string hash;
    while (lines >> update >> hash) presented.push_back(update);
  }
  ASSERT_GT(presented.size(), 60u);
  const size_t n = presented.size();
  std::vector<int> asked = {presented[n / 3], presented[n / 2], presented[n / 2] + 1, presented[2 * n / 3],
                            presented[n - 10]};
  // An update on which the playback of every frame presented nothing, if
  // there is one past the start.
  for (size_t i = n / 4; i + 1 < n; ++i) {
    if (presented[i + 1] > presented[i] + 1) {
      asked.push_back(presented[i] + 1);
      break;
    }
  }
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  ASSERT_NO_FATAL_FAILURE(ExpectTheListedHashesMatch(start, full, asked));
}

// The bomb shakes the screen: for 200 ms it stands up to 6 pixels below or
// above its place, and the strip of its place it leaves shows one colour,
// that of the bars' outer edge (as a fill shows it: each channel of a fill
// on the window's surface comes out one below), in every frame of the shake.
// Each of those frames, asked for alone in a fast playback (the frame before
// it drawn whole, the draws before that left out), is the one the playback
// of every frame showed: the strip holds nothing an older draw left there.
// The frames with the screen farthest down and up are saved in the album
// "mach3-shake".
TEST_F(Mach3ReplayTest, EveryFrameOfTheShakeIsDrawnFromItsUpdateAlone) {
  ASSERT_NO_FATAL_FAILURE(StartGame("recorded", false));
  testsetup::ScreenAlbum album("mach3-shake");
  // The recording draws every frame: after each update the frame of the one
  // before has been shown, with the screen where it stood then.
  std::vector<int> shaken;
  int shownY = 0, farthestDown = 0, farthestUp = 0;
  uint32_t topEdge = 0, bottomEdge = 0;
  int stripsLooked = 0;
  auto look = [&](const ddraw::Frame& shown) {
    if (shown.width != 800 || shown.height != 600) return;
    if (shownY == 0) {
      topEdge = shown.At(400, 0) & 0xFFFFFF;
      bottomEdge = shown.At(400, 599) & 0xFFFFFF;
      return;
    }
    ++stripsLooked;
    const int from = shownY > 0 ? 0 : 600 + shownY, to = shownY > 0 ? shownY : 600;
    const uint32_t strip = shown.At(0, from) & 0xFFFFFF;
    int other = 0;
    for (int row = from; row < to; ++row)
      for (int column = 0; column < 800; ++column) other += (shown.At(column, row) & 0xFFFFFF) != strip;
    const uint32_t edge = shownY > 0 ? topEdge : bottomEdge;
    EXPECT_TRUE(other == 0 && !testsetup::Differ(strip, edge, 1))
        << other << " pixels of rows " << from << " to " << to - 1 << " other than " << std::hex << strip
        << ", the bars' edge " << edge << std::dec << ", with the screen " << shownY
        << " pixels from its place after update " << app->mUpdateCount - 1;
  };
  app->afterUpdate = [&] {
    ddraw::ReadLastPresentedFrame(look);
    if (shownY > farthestDown || shownY < farthestUp) {
      album.Take(shownY > 0 ? "down" + std::to_string(shownY) : "up" + std::to_string(-shownY));
      farthestDown = std::max(farthestDown, shownY);
      farthestUp = std::min(farthestUp, shownY);
    }
    shownY = 0;
    if (auto* game = dynamic_cast<Mach3Game*>(menus->GetTop()); game != nullptr) {
      shownY = game->y;
      if (game->y != 0) shaken.push_back(app->mUpdateCount);
    }
  };
  BeginLoop();
  ASSERT_NO_FATAL_FAILURE(PlayTheLevel());
  app->afterUpdate = nullptr;
  ASSERT_GE(shaken.size(), 10u) << "the bomb shook the screen";
  EXPECT_EQ(stripsLooked, static_cast<int>(shaken.size()));
  EXPECT_EQ(farthestDown, 6) << "the screen went 6 pixels down";
  EXPECT_LT(farthestUp, 0) << "and then up";
  auto start = [&](const std::string& home, bool playback) { StartGame(home, playback); };
  ASSERT_NO_FATAL_FAILURE(ExpectTheRecordingReplays(start, "Mach3CompleteMenu", "Tamsin"));
  const std::string full = testsetup::Slurp(scratch / "replayed.hashes");

  // The frames of the shake and the first after it, each asked alone.
  std::vector<int> asked = shaken;
  asked.push_back(shaken.back() + 1);
  const std::vector<std::vector<int>> playbacks = AskedAlone(asked);
  EXPECT_EQ(playbacks.size(), 3u) << "the shake's updates follow each other";
  for (size_t i = 0; i < playbacks.size(); ++i) {
    SCOPED_TRACE("playback " + std::to_string(i) + " of the shake's frames");
    ASSERT_NO_FATAL_FAILURE(ExpectTheListedHashesMatch(start, full, playbacks[i], "listed" + std::to_string(i)));
  }
}

}  // namespace
}  // namespace Kite
