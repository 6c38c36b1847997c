// The swap rules: runs and their bonuses, exchanges by clicks and drags,
// the move patterns of each cell shape checked against every possible
// exchange, and the move guarantee's refusal of pieces that never match.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/board/CBMach3Field.h"
#include "RulesTestUtil.h"
#include "util/Random.h"

namespace {

using namespace Kite;
using namespace rulestest;

std::unique_ptr<CBMach3Field> MakeSwapBoard(int shape, Mach3FieldListener* listener) {
  switch (shape) {
    case 0: return std::make_unique<CBQuadMach3Field>(listener);
    case 1: return std::make_unique<CBRhombMach3Field>(listener);
    default: return std::make_unique<CBHexMach3Field>(listener);
  }
}

// The pieces that got a pending bonus, as (column, row, bonus kind).
std::vector<std::vector<int32_t>> Bonuses(Mach3Field& field) {
  std::vector<std::vector<int32_t>> out;
  for (CFieldElement& e : field.Elements())
    if (e.HasStateFlag(CFieldElement::FLAG_PENDING_BONUS)) out.push_back({e.cell->column, e.cell->row, e.bonusKind});
  return out;
}

// Runs found by the full scan: the groups reported, the pieces destroyed and
// the bonus given, for shapes of runs on a square board without refill.
TEST(SwapRulesTest, RunsAndBonusesOfTheFullScan) {
  struct Case {
    const char* name;
    const char* drawing;
    std::vector<int32_t> groups;
    int destroyed;
    std::vector<std::vector<int32_t>> bonuses;
  };
  const Case cases[] = {
      {"run of 3", "a a a b|b c b c", {3, 0, 0}, 3, {}},
      {"run of 4", "a a a a b|b c b c c", {4, 0, 0, 0}, 4, {{0, 0, KIND_1COIN}}},
      {"run of 5", "a a a a a|b c b c b", {5, 0, 0, 0, 0}, 5, {{0, 0, KIND_2COIN}}},
      {"run of 6", "b a a a a a a|c b c b c b c", {6, 0, 0, 0, 0, 0}, 6, {{1, 0, KIND_3COIN}}},
      {"vertical run of 4", "a b|a c|a b|a c", {4, 0, 0, 0}, 4, {{0, 0, KIND_1COIN}}},
      // Three across and three down sharing the corner: 3 and 2, no bonus.
      {"L of five", "a a a|a b c|a c b", {3, 2, 0, 0, 0, 0}, 5, {}},
      // A wildcard completes a run of each kind on its two sides.
      {"A A W B B", "a a cW b b|c d e d c", {3, 0, 2, 0, 0, 0}, 5, {}},
      {"no run", "a a b a|b b a b", {}, 0, {}},
      {"frozen piece thaws, bonus passes on", "ai1 a a a|b c b c", {4, 0, 0, 0}, 3, {{1, 0, KIND_1COIN}}},
      {"blocked piece breaks the run", "a ab1 a a|b c b c", {}, 0, {}},
      {"item never matches", "a a sn a|b c b c", {}, 0, {}},
  };
  for (const Case& c : cases) {
    Recorder rec;
    CBQuadMach3Field field(&rec);
    Lay(field, c.drawing);
    const bool found = field.ScanMatches();
    EXPECT_EQ(found, !c.groups.empty()) << c.name;
    if (found) {
      EXPECT_TRUE(field.ResolveMatches()) << c.name;
    }
    EXPECT_EQ(rec.groups, c.groups) << c.name;
    EXPECT_EQ(rec.Count("event", 3), c.destroyed) << c.name;
    EXPECT_EQ(Bonuses(field), c.bonuses) << c.name;
    for (CFieldElement& e : field.Elements()) EXPECT_FALSE(e.HasStateFlag(CFieldElement::FLAG_GROUPED)) << c.name;
  }
}

TEST(SwapRulesTest, BonusByLength) {
  const int32_t expected[] = {0, 0, 0, 0, KIND_1COIN, KIND_2COIN, KIND_3COIN, KIND_3COIN, KIND_3COIN};
  for (int32_t n = 0; n < 9; ++n) EXPECT_EQ(CBMach3Field::BonusForRun(n), expected[n]) << n;
}

TEST(SwapRulesTest, AFourRunLeavesAOneCoinWhereTheSwapFoundIt) {
  Recorder rec;
  CBQuadMach3Field field(&rec);
  Lay(field, "a a b a|c c a c|b d c d");
  // Clicking (2,1) then (2,0) moves the a up into the row: a a a a.
  CFieldCell* lower = field.GetCell(2, 1);
  CFieldCell* upper = field.GetCell(2, 0);
  field.MouseDown(lower->center.x, lower->center.y, 0, 1);
  EXPECT_EQ(field.GetSelected(0), lower);
  EXPECT_TRUE(lower->IsLocked());
  field.MouseDown(upper->center.x, upper->center.y, 0, 1);
  EXPECT_EQ(field.GetSelected(0), nullptr);
  EXPECT_FALSE(lower->IsLocked());
  ASSERT_EQ(field.GetPendingSwaps().size(), 1u);
  ASSERT_TRUE(RunUntilSettled(field));
  EXPECT_EQ(rec.groups.front(), 4);
  // The coin stands where the moved piece arrived.
  CFieldElement* coin = field.GetElement(2, 0);
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->kind, KIND_1COIN);
  EXPECT_TRUE(coin->HasKindFlag(CFieldElement::KIND_WILDCARD));
  EXPECT_EQ(Kinds(field).substr(0, 7), ". . x .");
}

TEST(SwapRulesTest, AnExchangeWithoutARunSwapsBack) {
  Recorder rec;
  CBQuadMach3Field field(&rec);
  const std::string board = "a b a|b c b|c a c";
  Lay(field, board);
  CFieldCell* a = field.GetCell(0, 0);
  CFieldCell* b = field.GetCell(1, 0);
  field.MouseDown(a->center.x, a->center.y, 0, 1);
  field.MouseDown(b->center.x, b->center.y, 0, 1);
  // Half way the pieces have traded cells.
  field.Update(1.0f);
  EXPECT_EQ(Kinds(field), "b a a|b c b|c a c");
  ASSERT_TRUE(RunUntilSettled(field));
  EXPECT_EQ(Kinds(field), board);
  EXPECT_TRUE(rec.groups.empty());
  EXPECT_EQ(field.GetSelected(0), nullptr);
  for (CFieldElement& e : field.Elements()) EXPECT_FALSE(e.IsBusy());
}

TEST(SwapRulesTest, ClickingANonNeighbourMovesTheSelection) {
  Recorder rec;
  CBQuadMach3Field field(&rec);
  Lay(field, "a b a|b c b|c a c");
  CFieldCell* first = field.GetCell(0, 0);
  CFieldCell* far = field.GetCell(2, 2);
  field.MouseDown(first->center.x, first->center.y, 0, 1);
  EXPECT_EQ(rec.Count("event", 6), 1);
  field.MouseDown(first->center.x, first->center.y, 0, 1);  // again: nothing changes
  EXPECT_EQ(rec.Count("event", 6), 1);
  field.MouseDown(far->center.x, far->center.y, 0, 1);
  EXPECT_EQ(field.GetSelected(0), far);
  EXPECT_FALSE(first->IsLocked());
  EXPECT_TRUE(far->IsLocked());
  EXPECT_EQ(rec.Count("event", 7), 1);
  EXPECT_EQ(rec.Count("event", 6), 2);
  EXPECT_TRUE(field.GetPendingSwaps().empty());
  // The right button and a locked board do nothing.
  field.MouseDown(first->center.x, first->center.y, 1, 1);
  EXPECT_EQ(field.GetSelected(0), far);
}

TEST(SwapRulesTest, DraggingOntoANeighbourAndBackRestoresTheBoard) {
  Recorder rec;
  CBQuadMach3Field field(&rec);
  const std::string board = "a b a|b c b|c a c";
  Lay(field, board);
  CFieldCell* a = field.GetCell(0, 0);
  CFieldCell* b = field.GetCell(1, 0);
  field.MouseDown(a->center.x, a->center.y, 0, 1);
  field.MouseDrag(b->center.x, b->center.y);
  EXPECT_EQ(field.GetSelected(1), b);
  // Both cells are locked while held: the exchange is not judged yet.
  ASSERT_TRUE(RunUntilSettled(field));
  EXPECT_EQ(Kinds(field), "b a a|b c b|c a c");
  field.MouseDrag(a->center.x, a->center.y);
  EXPECT_EQ(field.GetSelected(1), nullptr);
  EXPECT_EQ(field.GetSelected(0), a);
  ASSERT_TRUE(RunUntilSettled(field));
  EXPECT_EQ(Kinds(field), board);
  EXPECT_EQ(field.GetSelected(0), a);  // the first piece stays selected
  field.MouseUp(a->center.x, a->center.y, 0, 1);
  EXPECT_EQ(field.GetSelected(0), a);
  EXPECT_TRUE(rec.groups.empty());
}

TEST(SwapRulesTest, ReleasingADragJudgesTheExchange) {
  Recorder rec;
  CBQuadMach3Field field(&rec);
  // Released after the pieces stopped, without a run: they go back.
  Lay(field, "a b c|b c a|c a b");
  CFieldCell* a = field.GetCell(0, 0);
  CFieldCell* b = field.GetCell(1, 0);
  field.MouseDown(a->center.x, a->center.y, 0, 1);
  field.MouseDrag(b->center.x, b->center.y);
  ASSERT_TRUE(RunUntilSettled(field));
  EXPECT_EQ(Kinds(field), "b a c|b c a|c a b");
  field.MouseUp(b->center.x, b->center.y, 0, 1);
  EXPECT_FALSE(a->IsLocked());
  EXPECT_FALSE(b->IsLocked());
  ASSERT_TRUE(RunUntilSettled(field));
  EXPECT_EQ(Kinds(field), "a b c|b c a|c a b");
  EXPECT_TRUE(rec.groups.empty());

  // Released while the pieces still move: the exchange is judged when they
  // stop, and this one makes a run.
  Lay(field, "a b a a|b c b c|c a c b");
  CFieldCell* from = field.GetCell(1, 0);
  CFieldCell* to = field.GetCell(0, 0);
  field.MouseDown(from->center.x, from->center.y, 0, 1);
  field.MouseDrag(to->center.x, to->center.y);
  field.MouseUp(to->center.x, to->center.y, 0, 1);
  ASSERT_TRUE(RunUntilSettled(field));
  EXPECT_EQ(rec.groups, (std::vector<int32_t>{3}));
  EXPECT_EQ(Kinds(field), "b . . .|b c b c|c a c b");
}

// Pressing a piece lets go of the selected one first, which may set off a
// run through the selected cell that takes the pressed piece too: that piece
// is on its way out and is not selected, so no selection stays on the empty
// cell it leaves (nothing would fall or be spawned into it).
TEST(SwapRulesTest, APressedPieceThatTheReleasedRunTakesIsNotSelected) {
  Recorder rec;
  CBQuadMach3Field field(&rec);
  // The a above the gap falls in beside the selected a: a run through the
  // locked cell, which waits for the selection to go.
  Lay(field, "b a c|a . a|c b c");
  const GridPoint held = field.GetCell(2, 1)->center;
  field.MouseDown(held.x, held.y, 0, 1);
  ASSERT_TRUE(RunUntilSettled(field));
  ASSERT_TRUE(rec.groups.empty());
  rec.Clear();
  // The far end of that run, no neighbour of the selected cell.
  CFieldCell* pressed = field.GetCell(0, 1);
  field.MouseDown(pressed->center.x, pressed->center.y, 0, 1);
  EXPECT_EQ(rec.groups, (std::vector<int32_t>{3}));
  EXPECT_EQ(field.GetSelected(0), nullptr);
  EXPECT_FALSE(pressed->IsLocked());
  EXPECT_EQ(rec.Count("event", 6), 0) << "the pressed piece was reported selected";
  ASSERT_TRUE(RunUntilSettled(field));
  EXPECT_EQ(Kinds(field), ". . .|b . c|c b c");
  for (int32_t i = 0; i < field.CellCount(); ++i) EXPECT_FALSE(field.Cells()[i].IsLocked()) << i;
}

// A selection cancelled (a spell is armed, the level ends) lets go of its
// pieces as a press elsewhere or a release would: a run that formed through
// the locked cell goes, and a dragged exchange is judged.
TEST(SwapRulesTest, CancellingTheSelectionReleasesItsPieces) {
  struct Case {
    const char* name;
    const char* drawing;
    GridPoint press;
    GridPoint drag;  // {-1, -1}: no drag
    std::vector<int32_t> groups;
    const char* after;
    bool inputLocked = false;
  } cases[] = {
      // The a above the gap falls in beside the selected a: a run through
      // the locked cell, which waits for the selection to go.
      {"run through the selected piece", "b a c|a . a|c b c", {2, 1}, {-1, -1}, {3}, ". . .|b . c|c b c"},
      {"dragged exchange that makes a run", "a b a a|b c b c|c a c b", {1, 0}, {0, 0}, {3}, "b . . .|b c b c|c a c b"},
      {"dragged exchange without a run goes back", "a b c|b c a|c a b", {0, 0}, {1, 0}, {}, "a b c|b c a|c a b"},
      // A level that has ended takes no more play: the selection only goes.
      {"board that takes no more input", "b a c|a . a|c b c", {2, 1}, {-1, -1}, {}, "b . c|a a a|c b c", true},
  };
  for (const Case& c : cases) {
    Recorder rec;
    CBQuadMach3Field field(&rec);
    Lay(field, c.drawing);
    const GridPoint at = field.GetCell(c.press)->center;
    field.MouseDown(at.x, at.y, 0, 1);
    if (c.drag.x >= 0) field.MouseDrag(field.GetCell(c.drag)->center.x, field.GetCell(c.drag)->center.y);
    ASSERT_TRUE(RunUntilSettled(field)) << c.name;
    EXPECT_TRUE(rec.groups.empty()) << c.name << ": nothing goes while the cells are held";
    field.SetFlag(Mach3Field::BOARD_INPUT_LOCKED, c.inputLocked);
    EXPECT_TRUE(field.CancelSelection()) << c.name;
    EXPECT_EQ(field.GetSelected(0), nullptr) << c.name;
    EXPECT_EQ(field.GetSelected(1), nullptr) << c.name;
    ASSERT_TRUE(RunUntilSettled(field)) << c.name;
    EXPECT_EQ(rec.groups, c.groups) << c.name;
    EXPECT_EQ(Kinds(field), c.after) << c.name;
    for (int32_t i = 0; i < field.CellCount(); ++i) EXPECT_FALSE(field.Cells()[i].IsLocked()) << c.name;
  }
}

// ---------------------------------------------------------------- moves

// Whether some exchange of two neighbouring pieces makes a run, by trying
// every one: the oracle of the pattern search on boards of plain pieces.
bool AnyExchangeMakesARun(CBMach3Field& field, const grid_base& grid) {
  for (int32_t y = 0; y < field.Height(); ++y) {
    for (int32_t x = 0; x < field.Width(); ++x) {
      CFieldCell* c = field.GetCell(x, y);
      if (c->element == nullptr) continue;
      for (int32_t d = 0; d < grid.direction_count(); ++d) {
        GridPoint q;
        grid.neighbour(q, c->Pos(), d);
        CFieldCell* n = field.GetCell(q);
        if (n == nullptr || n->element == nullptr) continue;
        std::swap(c->element->kind, n->element->kind);
        const bool run = field.ScanAt(c) || field.ScanAt(n);
        std::swap(c->element->kind, n->element->kind);
        // The scan claimed the run's pieces: give them back.
        for (CFieldElement& e : field.Elements()) e.SetStateFlag(CFieldElement::FLAG_GROUPED, false);
        if (run) {
          if (getenv("KITE_RULES_DEBUG")) printf("move (%d,%d)-(%d,%d)\n", x, y, q.x, q.y);
          return true;
        }
      }
    }
  }
  return false;
}

bool HasRun(CBMach3Field& field) {
  bool run = false;
  for (int32_t y = 0; y < field.Height() && !run; ++y)
    for (int32_t x = 0; x < field.Width() && !run; ++x)
      for (int32_t d = 0; d < field.Grid()->direction_count() / 2 && !run; ++d)
        run = field.CountRun(field.GetCell(x, y), d, false) > 2;
  return run;
}

TEST(SwapRulesTest, PatternSearchFindsExactlyTheExchangesThatMakeRuns) {
  // Random boards without runs on each shape; the pattern search must agree
  // with trying every exchange, and the hint it leaves must be one.
  const char* shapes[] = {"square", "rhombic", "hexagonal"};
  for (int shape = 0; shape < 3; ++shape) {
    SeedRandom(1234 + static_cast<uint32_t>(shape));
    int withMoves = 0;
    int without = 0;
    for (int trial = 0; trial < 400; ++trial) {
      auto field = MakeSwapBoard(shape, nullptr);
      const int32_t width = 4 + RandInt(5);
      const int32_t height = 3 + RandInt(4);
      const uint32_t colours = 4 + static_cast<uint32_t>(RandInt(5));
      std::string drawing;
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) drawing += std::string(1, static_cast<char>('a' + RandInt(colours))) + " ";
        drawing += "|";
      }
      Lay(*field, drawing);
      if (HasRun(*field)) continue;
      const bool expected = AnyExchangeMakesARun(*field, *field->Grid());
      ASSERT_EQ(field->HasMoves(), expected) << shapes[shape] << " " << Kinds(*field);
      if (!expected) {
        ++without;
        continue;
      }
      ++withMoves;
      CFieldCell* s = field->GetHintSource();
      CFieldCell* d = field->GetHintDestination();
      ASSERT_NE(s, nullptr);
      ASSERT_NE(d, nullptr);
      ASSERT_TRUE(field->Grid()->is_neighbour(s->Pos(), d->Pos())) << shapes[shape];
      std::swap(s->element->kind, d->element->kind);
      EXPECT_TRUE(field->ScanAt(s) || field->ScanAt(d)) << shapes[shape] << " " << Kinds(*field);
    }
    // Both outcomes were met on every shape.
    EXPECT_GT(withMoves, 20) << shapes[shape];
    EXPECT_GT(without, 4) << shapes[shape];
  }
}

TEST(SwapRulesTest, MovesNeedMovablePiecesThatMatch) {
  struct Case {
    const char* name;
    int shape;
    const char* drawing;
    bool moves;
  };
  const Case cases[] = {
      {"one move", 0, "a a b a|b c a c", true},
      // Items never make a run, so lining them up is no move.
      {"two items", 0, "sn sn b sn|b c a c", false},
      {"wildcard source", 0, "a a b c|b c aW c", true},
      {"frozen source", 0, "a a b c|b c ai1 c", false},
      {"frozen in the line", 0, "ai1 a b c|b c a c", true},
      {"blocked in the line", 0, "ab1 a b c|b c a c", false},
      {"frozen destination", 0, "a a bi1 c|b c a c", false},
      // The window of this move starts left of the board.
      {"move along the left edge", 1, "a b c c|d b d a|b c c c", true},
      // The window of this move starts on a hole.
      {"move next to a hole", 0, "_ d a|a a c|c d b", true},
  };
  for (const Case& c : cases) {
    auto field = MakeSwapBoard(c.shape, nullptr);
    Lay(*field, c.drawing);
    EXPECT_EQ(field->HasMoves(), c.moves) << c.name;
  }
}

}  // namespace
