// Gravity on each cell shape, spawn points, refill, the emitter, and the move
// guarantee with its bounded re-rolls and the automatic colour bomb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/board/CBMach3Field.h"
#include "game/board/CMMach3Field.h"
#include "RulesTestUtil.h"
#include "SelfPlay.h"
#include "util/Random.h"

namespace {

using namespace Kite;
using namespace rulestest;

// Runs gravity passes (each piece moves one cell per pass) until nothing falls.
void FallFully(Mach3Field& field) {
  for (int i = 0; i < 100; ++i) {
    // Finish the running falls at once so that the next pass moves on.
    for (CFieldElement& e : field.Elements()) e.StopMotion();
    if (!field.ApplyGravity()) break;
  }
  for (CFieldElement& e : field.Elements()) e.StopMotion();
}

TEST(GravityTest, ASquareColumnMovesDownTogether) {
  CMQuadMach3Field field(nullptr);
  Lay(field, "a|b|c|.");
  EXPECT_TRUE(field.ApplyGravity());
  EXPECT_EQ(Kinds(field), ".|a|b|c");
  for (CFieldElement& e : field.Elements()) EXPECT_EQ(e.state, CFieldElement::STATE_FALL);
  EXPECT_FALSE(field.ApplyGravity());  // every piece is still falling
}

TEST(GravityTest, DiagonalSlidesLeaveGapsThatFillFromAbove) {
  struct Case {
    const char* name;
    int shape;  // 0 square, 1 rhombic, 2 hexagonal
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"square slide into a gap under a hole", 0, "a _ b|c . d|c e d", ". _ b|c a d|c e d"},
      {"square slide waits for the piece above", 0, "a b|c .|d _", "a .|c b|d _"},
      {"square slide past a frozen piece above", 0, "a bi1|c .|d e", ". b|c a|d e"},
      {"square straight down first", 0, "a|.|.", ".|.|a"},
      {"hexagon straight down", 2, "a b|. .", ". .|a b"},
      {"hexagon odd column slides down-left", 2, "_ b|. c", "_ .|b c"},
      {"hexagon slide waits for the piece above", 2, "a b|c .|_ .", ". .|c a|_ b"},
      {"rhombic odd columns first", 1, "a b|. .", ". .|a b"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Mach3Field> field;
    if (c.shape == 0) field = std::make_unique<CMQuadMach3Field>(nullptr);
    if (c.shape == 1) field = std::make_unique<CMRhombMach3Field>(nullptr);
    if (c.shape == 2) field = std::make_unique<CMHexMach3Field>(nullptr);
    Lay(*field, c.before);
    FallFully(*field);
    EXPECT_EQ(Kinds(*field), c.after) << c.name;
  }
}

TEST(GravityTest, PiecesThatMayNotFall) {
  CMQuadMach3Field field(nullptr);
  Lay(field, "ai1 bb1 c d|. . . .");
  field.GetCell(2, 0)->flags |= CFieldCell::FLAG_LOCKED;
  field.GetElement(3, 0)->SetStateFlag(CFieldElement::FLAG_HELD, true);
  EXPECT_FALSE(field.ApplyGravity());
  EXPECT_EQ(Kinds(field), "a b c d|. . . .");
  // A locked empty cell takes nothing either.
  Lay(field, "a|.");
  field.GetCell(0, 1)->flags |= CFieldCell::FLAG_LOCKED;
  EXPECT_FALSE(field.ApplyGravity());
}

TEST(GravityTest, SpawnPointsAreTheTopRealCellOfEachColumn) {
  CMQuadMach3Field field(nullptr);
  Lay(field, "_ . . _|. . _ _|. _ . _");
  field.BuildSpawnPoints();
  const std::vector<GridPoint> expected = {{0, 1}, {1, 0}, {2, 0}};
  EXPECT_EQ(std::vector<GridPoint>(field.spawnPoints.begin(), field.spawnPoints.end()), expected);
}

TEST(GravityTest, RefillStartsEachPieceAsHighAboveAsTheColumnIsEmpty) {
  CMQuadMach3Field field(nullptr);
  Lay(field, "_ .|. .|. .|. a");
  field.BuildSpawnPoints();
  field.colorCount = 4;
  SeedRandom(5);
  ASSERT_TRUE(field.Refill());
  // Column 0: three cells from (0,1); column 1: three from (1,0).
  const std::vector<CFieldElement*> refill(field.refillList.begin(), field.refillList.end());
  ASSERT_EQ(refill.size(), 6u);
  struct Expect {
    int x, row, startRow;
  };
  // The lowest empty cell is filled first, each piece starting n rows above its own.
  const Expect expected[] = {{0, 3, 0}, {0, 2, -1}, {0, 1, -2}, {1, 2, -1}, {1, 1, -2}, {1, 0, -3}};
  for (size_t i = 0; i < refill.size(); ++i) {
    CFieldElement* e = refill[i];
    EXPECT_EQ(e->cell->column, expected[i].x) << i;
    EXPECT_EQ(e->cell->row, expected[i].row) << i;
    EXPECT_EQ(e->state, CFieldElement::STATE_APPEAR);
    GridPoint start;
    field.GetCellCenter(start, GridPoint{expected[i].x, expected[i].startRow});
    // The piece is on its way from there: not yet advanced.
    EXPECT_FLOAT_EQ(e->GetPosition().x, static_cast<float>(start.x)) << i;
    EXPECT_FLOAT_EQ(e->GetPosition().y, static_cast<float>(start.y)) << i;
    EXPECT_GE(e->kind, 0);
    EXPECT_LT(e->kind, 4);
  }
}

TEST(GravityTest, TheEmitterGivesOnePiecePerPeriod) {
  CMQuadMach3Field field(nullptr);
  field.colorCount = 3;
  WeightedList emitter;
  emitter.Append(1, KIND_BOMB);
  field.emitterList = emitter;
  field.emitterTimer.start(10000.0f);
  std::srand(3);
  auto emitted = [&] {
    int n = 0;
    for (CFieldElement& e : field.Elements()) n += e.kind == KIND_BOMB ? 1 : 0;
    return n;
  };
  // The first 10 s: refills draw plain colours only.
  Lay(field, ". . .|. . .");
  field.Update(9990.0f);  // the timer runs from the level's start
  field.BuildSpawnPoints();
  ASSERT_TRUE(field.Refill());
  EXPECT_EQ(emitted(), 0);
  // Past the period: exactly one piece of the next refill comes from the
  // emitter, and the timer starts again.
  Lay(field, ". . .|. . .");
  field.Update(20.0f);
  field.BuildSpawnPoints();
  ASSERT_TRUE(field.Refill());
  EXPECT_EQ(emitted(), 1);
  for (CFieldElement& e : field.Elements())
    if (e.kind == KIND_BOMB) {
      EXPECT_TRUE(e.HasKindFlag(CFieldElement::KIND_NO_MATCH));
    }
  Lay(field, ". . .|. . .");
  field.Update(9000.0f);
  field.BuildSpawnPoints();
  ASSERT_TRUE(field.Refill());
  EXPECT_EQ(emitted(), 0);
}

TEST(GravityTest, AnEmitterWithoutAPeriodNeverEmits) {
  CMQuadMach3Field field(nullptr);
  WeightedList emitter;
  emitter.Append(1, KIND_BOMB);
  field.emitterList = emitter;
  field.emitterTimer.start(0.0f);
  Lay(field, ". . .");
  field.Update(100000.0f);
  field.BuildSpawnPoints();
  ASSERT_TRUE(field.Refill());
  for (CFieldElement& e : field.Elements()) EXPECT_LT(e.kind, 3);
}

TEST(GravityTest, ReRollsAreBoundedAndThenTheBoardBombsItself) {
  // The only move the new piece could give needs it to be an h (colour 7):
  // moving the h below up makes h h h. A re-roll from three colours never
  // draws it.
  Recorder rec;
  CBQuadMach3Field field(&rec);
  field.colorCount = 3;
  Lay(field, "h e .|a h b");
  field.BuildSpawnPoints();
  SeedRandom(9);
  ASSERT_TRUE(field.Refill());
  field.EnsureMoves();  // returns: the re-rolls are bounded
  EXPECT_TRUE(field.noMoves);
  EXPECT_TRUE(field.refillList.empty());
  // When the board is next still, the first eligible piece's kind goes.
  ASSERT_TRUE(RunUntilSettled(field));
  ASSERT_FALSE(rec.spells.empty());
  EXPECT_EQ(rec.spells[0], 5);
}

TEST(GravityTest, ABoardWithoutAnyMoveReRollsOnceAndBombsItself) {
  Recorder rec;
  CMQuadMach3Field field(&rec);
  field.colorCount = 4;
  // Pairs at most, and the new piece cannot join anything even as a wildcard.
  Lay(field, "_ _ .|a b _|c d _");
  field.BuildSpawnPoints();
  SeedRandom(4);
  ASSERT_TRUE(field.Refill());
  field.EnsureMoves();
  EXPECT_TRUE(field.noMoves);
  ASSERT_TRUE(RunUntilSettled(field));
  ASSERT_FALSE(rec.spells.empty());
  EXPECT_EQ(rec.spells[0], 5);
}

TEST(GravityTest, EnsureMovesReRollsUntilAMoveExists) {
  CMQuadMach3Field field(nullptr);
  field.colorCount = 3;
  Lay(field, "a a .|b c _");
  field.BuildSpawnPoints();
  for (uint32_t seed = 1; seed < 40; ++seed) {
    Lay(field, "a a .|b c _");
    field.BuildSpawnPoints();
    SeedRandom(seed);
    ASSERT_TRUE(field.Refill());
    field.EnsureMoves();
    EXPECT_FALSE(field.noMoves);
    EXPECT_EQ(field.GetElement(2, 0)->kind, 0) << seed;  // only an a makes a move
    EXPECT_EQ(field.GetElement(2, 0)->kindFlags, 0);
  }
}

// The six boards: swap rules (game type 1) and chain rules (0) on each shape.
struct BoardKind {
  const char* name;
  int32_t gameType;
  int32_t cellType;
};
const BoardKind kBoards[] = {
    {"swap square", 1, 0}, {"swap rhombic", 1, 1}, {"swap hexagonal", 1, 2},
    {"chain square", 0, 0}, {"chain rhombic", 0, 1}, {"chain hexagonal", 0, 2},
};

// On every rule set and cell shape, a board whose every move runs through a
// coin: the coin stands in for any kind, so the board counts the move and
// its guarantee leaves the pieces as they are, and the move made with the
// mouse through the coin is taken, coin and all.
TEST(GravityTest, MovesThroughCoinsAreMovesOnEveryBoard) {
  const char* drawings[] = {
      "a x b a|c d e f",  // swap square: b and the right a change places
      "a x c d|e f b a",  // swap rhombic: a x . along down-right, an a beside the gap
      "a c|x a|b d",      // swap hexagonal: a x . down the first column
      "a x a|b c d",      // chain square
      "a x c d|e f a b",  // chain rhombic: a, x below right of it, a below right again
      "a c|x d|a e",      // chain hexagonal: down the first column
  };
  for (size_t i = 0; i < 6; ++i) {
    const BoardKind& b = kBoards[i];
    Recorder rec;
    auto field = selfplay::MakeBoard(b.gameType, b.cellType, &rec);
    field->colorCount = 6;
    Lay(*field, drawings[i]);
    ASSERT_TRUE(selfplay::PlayerMoves(*field, false).empty()) << b.name << ": a move without the coin";
    const std::vector<std::vector<GridPoint>> moves = selfplay::PlayerMoves(*field);
    ASSERT_FALSE(moves.empty()) << b.name;
    EXPECT_TRUE(field->HasMoves()) << b.name;
    const std::string before = Kinds(*field);
    field->EnsureMoves();
    EXPECT_FALSE(field->noMoves) << b.name;
    EXPECT_EQ(Kinds(*field), before) << b.name;
    ASSERT_TRUE(selfplay::PlayMove(*field, moves[0])) << b.name;
    ASSERT_TRUE(RunUntilSettled(*field)) << b.name;
    ASSERT_EQ(rec.groups.empty() ? 0 : rec.groups[0], 3) << b.name;
    EXPECT_TRUE(rec.spells.empty()) << b.name;
    for (CFieldElement& e : field->Elements()) EXPECT_NE(e.kind, KIND_1COIN) << b.name << ": the coin stayed";
  }
}

TEST(GravityTest, ABoardWhoseCellsAllowNoMoveComesToRest) {
  // No line of three cells (swap rules) or group of three touching cells
  // (chain rules) fits: neither a re-roll nor a colour bomb can ever make a
  // move, so the board settles instead of bombing itself for ever.
  struct Case {
    const char* name;
    int32_t gameType;
    int32_t cellType;
    const char* drawing;
  } cases[] = {
      {"swap square 2 x 2", 1, 0, ". .|. ."},
      {"swap rhombic 2 x 2", 1, 1, ". .|. ."},
      {"swap hexagonal 2 x 2", 1, 2, ". .|. ."},
      {"chain square pairs", 0, 0, ". . _ . .|_ _ _ _ _|. . _ . ."},
      {"chain hexagonal pair", 0, 2, ". .|_ _"},
  };
  for (const Case& c : cases) {
    const std::string where = c.name;
    Recorder rec;
    auto field = selfplay::MakeBoard(c.gameType, c.cellType, &rec);
    field->colorCount = 3;
    Lay(*field, c.drawing);
    field->BuildSpawnPoints();
    SeedRandom(3);
    EXPECT_FALSE(field->CouldHaveMoves()) << where;
    EXPECT_TRUE(RunUntilSettled(*field, 20.0f, 2000)) << where;
    EXPECT_TRUE(rec.spells.empty()) << where << ": no automatic colour bomb";
    EXPECT_FALSE(field->noMoves) << where;
    // And it stays at rest.
    for (int i = 0; i < 100; ++i) field->UpdateF(1.0f);
    EXPECT_TRUE(field->HasFlag(Mach3Field::BOARD_SETTLED)) << where;
    EXPECT_EQ(rec.settles, 1) << where;
  }
}

}  // namespace
