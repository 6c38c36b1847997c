// Every sample level played by random moves and hint moves from fixed seeds:
// after each settle no run is left on a swap board, and the player has a move
// unless the board is on its way out of having none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SelfPlay.h"
#include "platform/Process.h"

namespace {

using namespace Kite;

class Counter : public Mach3FieldListener {
 public:
  void OnElementEvent(int32_t, CFieldElement*) override {}
  void OnElementFly(int32_t, CFieldCell*) override { ++flights; }
  void OnFieldNotify(int32_t kind, int32_t value) override {
    if (kind == 1 && value > 0) ++groups;
  }
  void OnSpell(int32_t phase, int32_t spell, CFieldElement*) override {
    if (phase == 0 && spell == 5) ++autoBombs;
  }
  int groups = 0;
  int flights = 0;
  int autoBombs = 0;
};

bool RunLeft(Mach3Field& board) {
  auto* swap = dynamic_cast<CBMach3Field*>(&board);
  if (swap == nullptr) return false;
  for (int32_t y = 0; y < board.Height(); ++y)
    for (int32_t x = 0; x < board.Width(); ++x)
      for (int32_t d = 0; d < board.Grid()->direction_count() / 2; ++d)
        if (swap->CountRun(board.GetCell(x, y), d, false) > 2) return true;
  return false;
}

class SelfPlayTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SelfPlayTest, RandomPlayKeepsTheBoardSound) {
  const std::string folder = std::string(KITE_SOURCE_DIR) + "/gamedata/data/levels/mach3";
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SeedRandom(seed);
    std::srand(seed);
    Mach3Level level;
    Counter counter;
    auto board = selfplay::LoadBoard(folder, GetParam(), level, &counter);
    ASSERT_NE(board, nullptr) << GetParam();
    int settles = 0;
    int hintMoves = 0;
    for (int frame = 0; frame < 150000 && settles < 700; ++frame) {
      board->UpdateF(2.0f);
      if (!board->HasFlag(Mach3Field::BOARD_SETTLED)) continue;
      ++settles;
      ASSERT_FALSE(RunLeft(*board)) << GetParam() << " seed " << seed << " settle " << settles;
      // A settled board has a move, or it has no piece left that the
      // automatic colour bomb could take.
      if (!board->HasMoves()) {
        bool bombable = false;
        for (CFieldElement& e : board->Elements())
          bombable |= !e.IsBusy() && e.kindFlags == 0 && !e.IsFrozen() && !e.IsBlocked();
        ASSERT_FALSE(bombable) << GetParam() << " seed " << seed << " settle " << settles;
      }
      if (RandInt(2) == 0) {
        selfplay::PlayRandom(*board);
      } else if (selfplay::PlayHint(*board)) {
        ++hintMoves;
      }
    }
    EXPECT_GT(settles, 500) << GetParam();
    EXPECT_GT(hintMoves, 100) << GetParam();
    EXPECT_GT(counter.groups, 100) << GetParam();
  }
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, SelfPlayTest,
                         ::testing::Values("swap_quad.xml", "swap_rhomb.xml", "swap_hex.xml", "chain_quad.xml",
                                           "chain_rhomb.xml", "chain_hex.xml"));

}  // namespace
