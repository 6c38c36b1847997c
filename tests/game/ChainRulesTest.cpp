// The chain rules: drawing, shortening, dropping and collecting a chain,
// bonuses by length, and the flood-fill move test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/board/CMMach3Field.h"
#include "RulesTestUtil.h"
#include "SelfPlay.h"
#include "util/Random.h"

namespace {

using namespace Kite;
using namespace rulestest;

void Press(Mach3Field& f, int x, int y) {
  CFieldCell* c = f.GetCell(x, y);
  f.MouseDown(c->center.x, c->center.y, 0, 1);
}
void DragTo(Mach3Field& f, int x, int y) {
  CFieldCell* c = f.GetCell(x, y);
  f.MouseDrag(c->center.x, c->center.y);
}
void Release(Mach3Field& f) { f.MouseUp(0, 0, 0, 1); }

std::vector<CFieldElement*> Pieces(Mach3Field& f, const std::vector<std::pair<int, int>>& cells) {
  std::vector<CFieldElement*> out;
  for (auto [x, y] : cells) out.push_back(f.GetElement(x, y));
  return out;
}

TEST(ChainRulesTest, DraggingThreeOfAKindCollectsThem) {
  Recorder rec;
  CMQuadMach3Field field(&rec);
  Lay(field, "a a b|c a b|b c c");
  Press(field, 0, 0);
  DragTo(field, 1, 0);
  DragTo(field, 2, 0);  // b: refused
  DragTo(field, 1, 1);
  EXPECT_EQ(field.GetChain(), Pieces(field, {{0, 0}, {1, 0}, {1, 1}}));
  EXPECT_EQ(rec.Count("event", 6), 3);
  for (CFieldElement* p : field.GetChain()) {
    EXPECT_TRUE(p->HasStateFlag(CFieldElement::FLAG_CHAINED));
    EXPECT_TRUE(p->HasStateFlag(CFieldElement::FLAG_HELD));
  }
  Release(field);
  EXPECT_TRUE(field.GetChain().empty());
  EXPECT_EQ(rec.groups, (std::vector<int32_t>{3}));
  EXPECT_EQ(rec.Count("event", 3), 3);
  ASSERT_TRUE(RunUntilSettled(field));
  EXPECT_EQ(Kinds(field), ". . .|c b b|b c c");  // the b slid into the gap
}

TEST(ChainRulesTest, DraggingBackShortensTheChain) {
  Recorder rec;
  CMQuadMach3Field field(&rec);
  Lay(field, "a a a a a|b c b c b");
  Press(field, 0, 0);
  for (int x = 1; x < 5; ++x) DragTo(field, x, 0);
  ASSERT_EQ(field.GetChain().size(), 5u);
  rec.Clear();
  DragTo(field, 4, 0);  // the last piece itself: nothing
  EXPECT_EQ(field.GetChain().size(), 5u);
  DragTo(field, 1, 0);
  EXPECT_EQ(field.GetChain(), Pieces(field, {{0, 0}, {1, 0}}));
  EXPECT_EQ(rec.Count("event", 7), 3);
  for (int x = 2; x < 5; ++x) EXPECT_FALSE(field.GetElement(x, 0)->HasStateFlag(CFieldElement::FLAG_CHAINED));
  Release(field);  // two pieces: nothing is collected and the chain stays
  EXPECT_EQ(field.GetChain().size(), 2u);
  EXPECT_TRUE(rec.groups.empty());
  // Built on press by press and collected by pressing its last piece again.
  Press(field, 2, 0);
  EXPECT_EQ(field.GetChain().size(), 3u);
  Press(field, 2, 0);
  EXPECT_TRUE(field.GetChain().empty());
  EXPECT_EQ(rec.groups, (std::vector<int32_t>{3}));
}

TEST(ChainRulesTest, AWildcardTakesTheKindOfTheFirstPlainPiece) {
  Recorder rec;
  CMQuadMach3Field field(&rec);
  Lay(field, "cW b a|b b a");
  Press(field, 0, 0);
  EXPECT_EQ(field.GetChainKindPiece(), nullptr);
  DragTo(field, 1, 0);
  EXPECT_EQ(field.GetChainKindPiece(), field.GetElement(1, 0));
  DragTo(field, 2, 0);  // a: refused
  EXPECT_EQ(field.GetChain().size(), 2u);
  DragTo(field, 1, 1);
  EXPECT_EQ(field.GetChain().size(), 3u);
}

TEST(ChainRulesTest, PressingAPieceTheChainCannotTakeStartsANewChain) {
  Recorder rec;
  CMQuadMach3Field field(&rec);
  Lay(field, "a a b|b c b|a c a");
  Press(field, 0, 0);
  DragTo(field, 1, 0);
  Release(field);
  ASSERT_EQ(field.GetChain().size(), 2u);
  rec.Clear();
  Press(field, 2, 2);  // an a, not a neighbour of the chain's end
  EXPECT_EQ(rec.Count("event", 7), 2);
  EXPECT_EQ(field.GetChain(), Pieces(field, {{2, 2}}));
  // Pieces that never match, blocked and busy ones start nothing.
  Lay(field, "sn ab1|a a");
  Press(field, 0, 0);
  Press(field, 1, 0);
  EXPECT_TRUE(field.GetChain().empty());
}

TEST(ChainRulesTest, BonusByChainLength) {
  struct Case {
    int32_t length;
    int32_t bonus;
  };
  const Case cases[] = {{3, 0}, {5, 0}, {6, KIND_1COIN}, {8, KIND_1COIN}, {9, KIND_2COIN},
                        {10, KIND_2COIN}, {11, KIND_3COIN}, {20, KIND_3COIN}};
  for (const Case& c : cases) {
    EXPECT_EQ(CMMach3Field::BonusForChain(c.length), c.bonus) << c.length;
    Recorder rec;
    CMQuadMach3Field field(&rec);
    std::string row;
    for (int32_t i = 0; i < c.length; ++i) row += "a ";
    // The first piece is frozen: it only thaws and the bonus goes on to the
    // second.
    row = "ai1" + row.substr(1);
    Lay(field, row);
    Press(field, 0, 0);
    for (int32_t x = 1; x < c.length; ++x) DragTo(field, x, 0);
    Release(field);
    EXPECT_EQ(rec.groups, (std::vector<int32_t>{c.length})) << c.length;
    EXPECT_EQ(field.GetElement(0, 0)->HasStateFlag(CFieldElement::FLAG_PENDING_BONUS), false);
    CFieldElement* second = field.GetElement(1, 0);
    EXPECT_EQ(second->HasStateFlag(CFieldElement::FLAG_PENDING_BONUS), c.bonus != 0) << c.length;
    if (c.bonus != 0) {
      EXPECT_EQ(second->bonusKind, c.bonus);
    }
  }
}

TEST(ChainRulesTest, MovesAreGroupsOfThreeOrMore) {
  struct Case {
    const char* name;
    int shape;
    const char* drawing;
    bool moves;
    size_t group;
  };
  const Case cases[] = {
      {"pairs only", 0, "a a b|b c c|a b a", false, 0},
      {"pair touching a wildcard", 0, "a a dW|b c c|a b a", true, 3},
      {"wildcards alone", 0, "aW bW cW", false, 0},
      {"wildcards join a group", 0, "aW bW cW|b c d", true, 4},
      {"an L of three", 0, "a b|a a", true, 3},
      {"blocked breaks it", 0, "a ab1 a|b c b", false, 0},
      {"frozen counts", 0, "a ai2 a|b c b", true, 3},
      {"items never", 0, "sn sn sn|b c b", false, 0},
      {"rhombic neighbours", 1, "a b a|b a b", true, 3},
      {"hexagon group of five", 2, "a a a|a a b|b c c", true, 5},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CMMach3Field> field;
    if (c.shape == 0) field = std::make_unique<CMQuadMach3Field>(nullptr);
    if (c.shape == 1) field = std::make_unique<CMRhombMach3Field>(nullptr);
    if (c.shape == 2) field = std::make_unique<CMHexMach3Field>(nullptr);
    Lay(*field, c.drawing);
    EXPECT_EQ(field->HasMoves(), c.moves) << c.name;
    EXPECT_EQ(field->GetHintGroup().size(), c.group) << c.name;
    // Only the hint group keeps its marks.
    size_t marked = 0;
    for (CFieldElement& e : field->Elements()) marked += e.HasStateFlag(CFieldElement::FLAG_VISITED) ? 1 : 0;
    EXPECT_EQ(marked, c.group) << c.name;
  }
}

// The move test's group count walks a board of one colour of any size
// without a call per piece: a fill as deep as the board is large once
// overflowed the stack.
TEST(ChainRulesTest, AOneColourBoardIsOneGroupWhateverItsSize) {
  CMQuadMach3Field field(nullptr);
  const int32_t side = 300;
  ASSERT_TRUE(field.Resize(side, side));
  for (int32_t i = 0; i < field.CellCount(); ++i) {
    field.Cells()[i].layer = 0;
    field.PlaceElement(&field.Cells()[i], 0);
  }
  ASSERT_TRUE(field.HasMoves());
  EXPECT_EQ(field.GetHintGroup().size(), static_cast<size_t>(side) * side);
  // Depth first, in the grid's direction order: up, right, down, left. From
  // the first piece (0, 0) the walk goes right along row 0 to its end, then
  // down the last column.
  const std::vector<CFieldElement*>& group = field.GetHintGroup();
  EXPECT_EQ(group[1]->cell->Pos(), (GridPoint{1, 0}));
  EXPECT_EQ(group[side - 1]->cell->Pos(), (GridPoint{side - 1, 0}));
  EXPECT_EQ(group[side]->cell->Pos(), (GridPoint{side - 1, 1}));
  EXPECT_EQ(group[side + 1]->cell->Pos(), (GridPoint{side - 1, 2}));
}

// A square board with four colours as a player left it after twenty-odd
// chains that never took a coin: no three pieces of one colour touch, but
// coins stand in for any colour, and the board's moves all run through them
// (a red, b yellow, c blue, d green, y a two-coin piece, s a bomb item; the
// green at column 5, row 3 stands chained alone, pressed last). The board
// counts the move, so its guarantee has nothing to do: it comes to rest
// without a colour bomb, its hint shows the yellows with the coins they
// touch, the chain drawn from the pressed green through two coins to the
// other green is taken, and the board fills up again and rests with a move.
TEST(ChainRulesTest, ABoardWhoseChainsAllRunThroughCoinsPlaysOnThroughThem) {
  Recorder rec;
  CMQuadMach3Field field(&rec);
  field.colorCount = 4;
  Lay(field,
      "y a b a c a b b|"
      "b c a b b s d d|"
      "c d a d y a b b|"
      "y a d a y d s c|"
      "b y d b a c d c|"
      "y y c b c b d a|"
      "a y b c b s c d|"
      "a b d a d d c a");
  field.BuildSpawnPoints();
  SeedRandom(23);
  ASSERT_EQ(field.GetElement(4, 2)->kind, KIND_2COIN);
  ASSERT_TRUE(field.GetElement(4, 2)->HasKindFlag(CFieldElement::KIND_WILDCARD));
  ASSERT_TRUE(field.GetElement(5, 1)->HasKindFlag(CFieldElement::KIND_NO_MATCH));
  EXPECT_TRUE(selfplay::PlayerMoves(field, false).empty()) << "a chain without a coin";
  EXPECT_FALSE(selfplay::PlayerMoves(field).empty());
  Press(field, 5, 3);
  ASSERT_EQ(field.GetChain(), Pieces(field, {{5, 3}}));

  ASSERT_TRUE(RunUntilSettled(field));
  EXPECT_TRUE(rec.spells.empty()) << "the board has a move: no automatic colour bomb";
  EXPECT_FALSE(field.noMoves);
  ASSERT_TRUE(field.HasMoves());
  EXPECT_EQ(field.GetHintGroup(), Pieces(field, {{3, 1}, {4, 1}, {4, 2}, {4, 3}}));

  Press(field, 5, 3);  // the chain's last piece: the chain goes on from it
  DragTo(field, 4, 3);
  DragTo(field, 4, 2);
  DragTo(field, 3, 2);
  EXPECT_EQ(field.GetChain(), Pieces(field, {{5, 3}, {4, 3}, {4, 2}, {3, 2}}));
  Release(field);
  EXPECT_EQ(rec.groups, (std::vector<int32_t>{4}));
  ASSERT_TRUE(RunUntilSettled(field));
  for (int32_t i = 0; i < field.CellCount(); ++i) EXPECT_NE(field.Cells()[i].element, nullptr) << i;
  EXPECT_TRUE(field.HasMoves());
  EXPECT_FALSE(selfplay::PlayerMoves(field).empty());
}

TEST(ChainRulesTest, ArrowAngles) {
  EXPECT_FLOAT_EQ(CMMach3Field::ArrowAngle(10, 0), 0.0f);
  EXPECT_NEAR(CMMach3Field::ArrowAngle(0, -10), 1.5707964f, 1e-6);
  EXPECT_NEAR(CMMach3Field::ArrowAngle(-10, 0), 3.1415927f, 1e-6);
  EXPECT_NEAR(CMMach3Field::ArrowAngle(0, 10), 6.2831855f - 1.5707964f, 1e-6);
  EXPECT_FLOAT_EQ(CMMach3Field::ArrowAngle(0, 0), 0.0f);
}

}  // namespace
