// Every match-3 level of the sample data played over and over by a player
// who looks for moves the way a player does, by trying what the board's input
// takes: the board never keeps it waiting for a move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "SelfPlay.h"

namespace {

using namespace Kite;

class Counter : public Mach3FieldListener {
 public:
  void OnElementEvent(int32_t, CFieldElement*) override {}
  void OnElementFly(int32_t, CFieldCell*) override {}
  void OnFieldNotify(int32_t kind, int32_t value) override {
    if (kind == NOTIFY_GROUP && value > 0) ++groups;
  }
  void OnSpell(int32_t phase, int32_t spell, CFieldElement*) override {
    if (phase == 0 && spell == Mach3Field::SPELL_COLOR_BOMB && !casting) ++autoBombs;
  }
  int groups = 0;
  int autoBombs = 0;
  bool casting = false;  // a spell of the player's is being cast
};

// The match-3 levels of the sample data, by file name.
std::vector<std::string> SampleLevels(const std::string& folder) {
  std::vector<std::string> levels;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".xml") levels.push_back(entry.path().filename().string());
  std::sort(levels.begin(), levels.end());
  return levels;
}

// Every match-3 level of the sample data, each played from 40 seeds for up
// to 100 moves or three minutes of game time: at each settle the player looks
// at the board, finds its moves by trying what the input takes (not by
// asking the board), and makes one with the mouse. Between moves it presses
// pieces while the board moves, so that chains and selections stand through
// refills, and now and then casts a spell from the bonus slots. What is
// measured: the time from the moment the board has no move (the guarantee
// found none after a refill, or the board came to rest without one) to the
// next rest with a move. The guarantee must end every such time within a few
// seconds; and every move the board itself counts is one the player finds.
TEST(PlayerMovesTest, EverySampleBoardGivesThePlayerAMoveWithinSeconds) {
  const std::string folder = std::string(KITE_SOURCE_DIR) + "/gamedata/data/levels/mach3";
  const std::vector<std::string> levels = SampleLevels(folder);
  ASSERT_GE(levels.size(), 6u);
  constexpr uint32_t kSeeds = 40;
  constexpr int kMoves = 100;
  constexpr float kFrameMs = 20.0f;       // UpdateF (2): without an application a frame lasts 10 ms
  constexpr float kPlayMs = 180000.0f;    // three minutes a board at most
  constexpr float kWaitLimitMs = 60000.0f;  // a board that keeps the player waiting this long has stopped
  constexpr float kFewSecondsMs = 5000.0f;
  int totalBoards = 0;
  float totalLongest = 0;
  for (const std::string& name : levels) {
    int boards = 0, moves = 0, settles = 0, coinOnly = 0, unseen = 0, refused = 0, autoBombs = 0, spells = 0;
    float longest = 0, gameMs = 0;
    selfplay::GuaranteeLog log;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
      SeedRandom(seed);
      std::srand(seed);
      std::mt19937 player(seed);  // the player's own choices draw nothing from the game's generators
      Mach3Level level;
      Counter counter;
      auto board = selfplay::LoadBoard(folder, name, level, &counter, &log);
      ASSERT_NE(board, nullptr) << name;
      ++boards;
      auto anyCell = [&] {
        return board->GetCell(static_cast<int32_t>(player() % static_cast<uint32_t>(board->Width())),
                              static_cast<int32_t>(player() % static_cast<uint32_t>(board->Height())));
      };
      float t = 0;
      float lost = -1;  // since when the board has had no move
      bool resting = false;
      int played = 0;
      while (t < kPlayMs && played < kMoves) {
        board->UpdateF(kFrameMs / 10.0f);
        t += kFrameMs;
        if (board->noMoves && lost < 0) lost = t;
        if (player() % 400 == 0) {
          // A spell from the bonus slots, anywhere.
          CFieldCell* c = anyCell();
          counter.casting = true;
          spells += board->CastSpell(c->center.x, c->center.y, static_cast<int32_t>(1 + player() % 6)) ? 1 : 0;
          counter.casting = false;
        }
        if (!board->HasFlag(Mach3Field::BOARD_SETTLED)) {
          resting = false;
          // A press while the board moves: that piece stays chained or selected.
          if (player() % 200 == 0) selfplay::PressAt(*board, anyCell());
          continue;
        }
        const std::vector<std::vector<GridPoint>> found = selfplay::PlayerMoves(*board);
        if (!resting) {
          resting = true;
          ++settles;
          if (board->HasMoves() && found.empty()) ++unseen;
          if (!found.empty() && selfplay::PlayerMoves(*board, false).empty()) ++coinOnly;
        }
        if (found.empty()) {
          if (lost < 0) lost = t;
          if (t - lost > kWaitLimitMs) break;
          continue;
        }
        if (lost >= 0) {
          longest = std::max(longest, t - lost);
          lost = -1;
        }
        const int groupsBefore = counter.groups;
        if (!selfplay::PlayMove(*board, found[player() % found.size()])) continue;
        ++played;
        // The move is taken: a chain at once, an exchange as soon as its
        // pieces have changed places (it would swap back without a run).
        for (int i = 0; i < 50 && counter.groups == groupsBefore; ++i) {
          board->UpdateF(kFrameMs / 10.0f);
          t += kFrameMs;
        }
        if (counter.groups == groupsBefore) ++refused;
      }
      if (lost >= 0) longest = std::max(longest, t - lost);
      moves += played;
      gameMs += t;
      autoBombs += counter.autoBombs;
    }
    std::printf(
        "%-16s %d boards, %d moves, %d rests (%d with coin moves only), %.0f s of play; refills %d, "
        "drawn again %d, left without a move %d, automatic colour bombs %d, player's spells %d; "
        "longest without a move %.2f s\n",
        name.c_str(), boards, moves, settles, coinOnly, gameMs / 1000.0f, log.refills, log.redrawn, log.flagged,
        autoBombs, spells, longest / 1000.0f);
    EXPECT_LE(longest, kFewSecondsMs) << name << ": the player waited for a move";
    EXPECT_EQ(unseen, 0) << name << ": the board counted a move the player cannot make";
    EXPECT_EQ(refused, 0) << name << ": a move the player found was not taken";
    EXPECT_GT(moves, static_cast<int>(kSeeds)) << name;
    totalBoards += boards;
    totalLongest = std::max(totalLongest, longest);
  }
  std::printf("%d boards; longest without a move %.2f s\n", totalBoards, totalLongest / 1000.0f);
}

}  // namespace
