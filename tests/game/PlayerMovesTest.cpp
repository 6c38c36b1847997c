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

// The middle and the 95th percentile of a list of times, and its longest.
struct Spread {
  float median = 0;
  float p95 = 0;
  float longest = 0;
};

Spread SpreadOf(std::vector<float> times) {
  Spread s;
  if (times.empty()) return s;
  std::sort(times.begin(), times.end());
  s.median = times[times.size() / 2];
  s.p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
  s.longest = times.back();
  return s;
}

// Every match-3 level of the sample data, each played from 40 seeds for
// 100 moves (at most eight minutes of game time a board): at each settle
// the player looks at the board, finds its moves by trying what the input
// takes (not by asking the board), and makes one with the mouse. While the
// board moves it presses pieces, so that chains and selections stand through
// refills, and after one move in five it casts a spell from the bonus slots
// into the moving board. What is measured: the time from the moment the
// board has no move (the guarantee found none after a refill, or the board
// came to rest without one) to the next rest with a move, which the
// guarantee must end within a few seconds, every move the board itself
// counts being one the player finds; and the time from the start and from
// each move to the next rest. A board comes to rest a few seconds after a
// move, so that the player plays it instead of watching it play itself, and
// every board reaches its rests (where the guarantee is at work) as often as
// the boards of the chain rules, which clear nothing by themselves.
TEST(PlayerMovesTest, EverySampleBoardGivesThePlayerAMoveWithinSeconds) {
  const std::string folder = std::string(KITE_SOURCE_DIR) + "/gamedata/data/levels/mach3";
  const std::vector<std::string> levels = SampleLevels(folder);
  ASSERT_GE(levels.size(), 6u);
  constexpr uint32_t kSeeds = 40;
  constexpr int kMoves = 100;
  constexpr float kFrameMs = 20.0f;       // UpdateF (2): without an application a frame lasts 10 ms
  constexpr float kPlayMs = 480000.0f;    // eight minutes a board at most
  constexpr float kWaitLimitMs = 60000.0f;  // a board that keeps the player waiting this long has stopped
  constexpr float kFewSecondsMs = 5000.0f;
  // From a move to the next rest: half of the moves within this, ...
  constexpr float kMedianToRestMs = 3000.0f;
  // ... nineteen in twenty within this.
  constexpr float kMostToRestMs = 10000.0f;
  int totalBoards = 0;
  float totalLongest = 0;
  for (const std::string& name : levels) {
    int boards = 0, moves = 0, settles = 0, coinOnly = 0, unseen = 0, refused = 0, autoBombs = 0, spells = 0;
    float longest = 0, gameMs = 0;
    std::vector<float> toRest;  // from a move to the next rest
    float firstRest = 0;        // the longest time from the start to the first rest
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
      const int settlesBefore = settles;
      float since = -1;      // the last move, while the board has not come to rest since
      int spellAt = -1;      // the update of the moving board that brings the player's spell, -1 for none
      int movingUpdates = 0;
      while (t < kPlayMs && played < kMoves) {
        board->UpdateF(kFrameMs / 10.0f);
        t += kFrameMs;
        if (board->noMoves && lost < 0) lost = t;
        if (!board->HasFlag(Mach3Field::BOARD_SETTLED)) {
          resting = false;
          ++movingUpdates;
          // A press while the board moves: that piece stays chained or selected.
          if (player() % 200 == 0) selfplay::PressAt(*board, anyCell());
          if (movingUpdates == spellAt) {
            // A spell from the bonus slots, anywhere.
            CFieldCell* c = anyCell();
            counter.casting = true;
            spells += board->CastSpell(c->center.x, c->center.y, static_cast<int32_t>(1 + player() % 6)) ? 1 : 0;
            counter.casting = false;
          }
          continue;
        }
        const std::vector<std::vector<GridPoint>> found = selfplay::PlayerMoves(*board);
        if (!resting) {
          resting = true;
          ++settles;
          if (settles == 1 + settlesBefore) firstRest = std::max(firstRest, t);
          else if (since >= 0) toRest.push_back(t - since);
          since = -1;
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
        since = t;
        movingUpdates = 0;
        spellAt = player() % 5 == 0 ? 1 + static_cast<int>(player() % 25) : -1;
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
    const Spread spread = SpreadOf(toRest);
    std::printf(
        "%-16s %d boards, %d moves, %d rests (%d with coin moves only), %.0f s of play; refills %d, "
        "drawn again %d, left without a move %d, automatic colour bombs %d, player's spells %d; "
        "longest without a move %.2f s; first rest after %.2f s at most; from a move to rest: median %.2f s, "
        "95th percentile %.2f s, longest %.2f s\n",
        name.c_str(), boards, moves, settles, coinOnly, gameMs / 1000.0f, log.refills, log.redrawn, log.flagged,
        autoBombs, spells, longest / 1000.0f, firstRest / 1000.0f, spread.median / 1000.0f, spread.p95 / 1000.0f,
        spread.longest / 1000.0f);
    EXPECT_LE(longest, kFewSecondsMs) << name << ": the player waited for a move";
    EXPECT_EQ(unseen, 0) << name << ": the board counted a move the player cannot make";
    EXPECT_EQ(refused, 0) << name << ": a move the player found was not taken";
    EXPECT_GE(settles, static_cast<int>(kSeeds) * kMoves * 95 / 100) << name << ": the board seldom came to rest";
    EXPECT_LE(spread.median, kMedianToRestMs) << name << ": the board went on by itself after a move";
    EXPECT_LE(spread.p95, kMostToRestMs) << name << ": the board went on by itself after a move";
    totalBoards += boards;
    totalLongest = std::max(totalLongest, longest);
  }
  std::printf("%d boards; longest without a move %.2f s\n", totalBoards, totalLongest / 1000.0f);
}

}  // namespace
