#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BoardFixture.h"
#include "graphics/MemoryImage.h"

using namespace Kite;
using namespace boardtest;

namespace {

using Log = std::vector<std::string>;
constexpr Rec P(int8_t kind) { return {0, kind, 0, -1, -1}; }
constexpr Rec Hole() { return {-1, -1, 0, -1, -1}; }
constexpr Rec Empty() { return {0, -1, 0, -1, -1}; }

TEST_F(BoardFixture, LayoutSizesTheWidgetToTheBoard) {
  struct Case {
    int32_t shape, columns, rows, width, height;
  };
  // width = x of cell (columns - 1, 1) + half a cell, height = y of (1, rows - 1) + half a cell.
  const Case cases[] = {
      {Mach3Field::CELL_QUAD, 8, 7, 432, 378},
      {Mach3Field::CELL_RHOMB, 9, 6, 8 * 39 + 39 + 39, (2 * 5 + 1) * 39 + 39 + 39},
      {Mach3Field::CELL_HEX, 8, 7, 7 * 49 + 32 + 32, (2 * 6 + 1) * 29 + 29 + 29},
  };
  for (const Case& c : cases) {
    Make(c.shape, FullMap(c.columns, c.rows));
    EXPECT_EQ(board->width, c.width) << c.shape;
    EXPECT_EQ(board->height, c.height) << c.shape;
    EXPECT_FALSE(board->clips);
    GridPoint centre;
    board->Grid()->cell_to_pixel(centre, {3, 2});
    EXPECT_EQ(board->GetCell(3, 2)->center, centre);
  }
}

TEST_F(BoardFixture, DestructionTakesOneResourceLayerAndReportsItsFlight) {
  Make(Mach3Field::CELL_QUAD, MapBytes(3, 1, {{2, 1, 0, -1, -1}, P(2), {0, 3, 0, -1, -1}}));
  ASSERT_TRUE(board->ResolveElement(At(0, 0)));
  EXPECT_EQ(board->GetCell(0, 0)->layer, 1);
  EXPECT_EQ(recorder.log, (Log{"event 3 0,0", "fly 0 0,0"}));
  EXPECT_EQ(board->CountResourceLayers(), 1);
  EXPECT_FALSE(board->IsStill());
  EXPECT_EQ(board->destroying, 1);

  recorder.log.clear();
  ASSERT_TRUE(board->ResolveElement(At(2, 0)));
  EXPECT_EQ(recorder.log, (Log{"event 3 2,0"}));  // layer 0: no flight

  Run(490);
  EXPECT_NE(At(0, 0), nullptr);
  Run(20);
  EXPECT_EQ(At(0, 0), nullptr);
  EXPECT_EQ(At(2, 0), nullptr);
  EXPECT_EQ(board->Elements().size(), 1);
  EXPECT_TRUE(board->IsStill());
  EXPECT_EQ(board->destroying, 0);
  // A busy piece takes no second hit.
  EXPECT_FALSE(board->ResolveElement(At(1, 0)) && board->ResolveElement(At(1, 0)));
}

TEST_F(BoardFixture, HitsUnblockThenThawThenDestroy) {
  // (0,0) blocked twice and frozen once; (2,0) blocked; (0,1) frozen.
  Make(Mach3Field::CELL_QUAD, MapBytes(4, 2, {{0, 1, 0, 0, 1}, P(2), {0, 3, 0, -1, 0}, P(1),  //
                                              {0, 2, 0, 0, -1}, P(3), P(4), P(1)}));
  CFieldElement* e = At(0, 0);
  EXPECT_FALSE(board->ResolveElement(e));  // block layer 2 -> 1
  EXPECT_EQ(e->state, CFieldElement::STATE_UNBLOCK);
  Run(510);
  EXPECT_EQ(e->blockLevel, 0);
  EXPECT_FALSE(board->ResolveElement(e));
  Run(510);
  EXPECT_EQ(e->blockLevel, -1);
  EXPECT_FALSE(board->ResolveElement(e));  // now the ice
  EXPECT_EQ(e->state, CFieldElement::STATE_THAW);
  Run(510);
  EXPECT_EQ(e->frozenLevel, -1);
  EXPECT_TRUE(board->ResolveElement(e));
  EXPECT_EQ(recorder.log, (Log{"event 2 0,0", "event 2 0,0", "event 1 0,0", "event 3 0,0"}));

  // Destroying (1,0): its blocked neighbour (2,0) loses a layer.
  recorder.log.clear();
  Run(510);
  ASSERT_TRUE(board->ResolveElement(At(1, 0)));
  EXPECT_EQ(recorder.log, (Log{"event 3 1,0", "event 2 2,0"}));
  Run(510);
  EXPECT_EQ(At(2, 0)->blockLevel, -1);
  EXPECT_EQ(At(0, 1)->frozenLevel, 0);
}

TEST_F(BoardFixture, FrozenNeighboursAreNotTouched) {
  Make(Mach3Field::CELL_HEX, MapBytes(3, 2, {P(1), {0, 2, 0, 0, -1}, P(1), P(2), {0, 3, 0, -1, 1}, P(3)}));
  // The frozen (1,0) neighbours both (0,0) and (2,0) and stays as it is.
  ASSERT_TRUE(board->ResolveElement(At(0, 0)));
  EXPECT_EQ(recorder.log, (Log{"event 3 0,0"}));
  ASSERT_TRUE(board->ResolveElement(At(2, 0)));
  EXPECT_EQ(recorder.log, (Log{"event 3 0,0", "event 3 2,0"}));
  // The blocked (1,1) is the down-right neighbour of (0,1).
  ASSERT_TRUE(board->ResolveElement(At(0, 1)));
  EXPECT_EQ(recorder.log.back(), "event 2 1,1");
  EXPECT_EQ(At(1, 0)->state, CFieldElement::STATE_NONE);
}

TEST_F(BoardFixture, HitsSkipHeldLockedAndRemovedPieces) {
  Make(Mach3Field::CELL_QUAD, MapBytes(4, 1, {P(1), P(2), P(3), P(0)}));
  At(0, 0)->SetStateFlag(CFieldElement::FLAG_HELD, true);
  board->GetCell(1, 0)->flags |= CFieldCell::FLAG_LOCKED;
  At(2, 0)->SetStateFlag(CFieldElement::FLAG_GROUPED, true);
  EXPECT_FALSE(board->HitElement(At(0, 0)));
  EXPECT_FALSE(board->HitElement(At(1, 0)));
  EXPECT_FALSE(board->HitElement(At(2, 0)));
  EXPECT_FALSE(board->HitElement(nullptr));
  At(3, 0)->SetStateFlag(CFieldElement::FLAG_CHAINED, true);
  EXPECT_FALSE(board->HitElement(At(3, 0)));
  EXPECT_FALSE(board->ResolveElement(At(3, 0)));
  EXPECT_TRUE(recorder.log.empty());
  EXPECT_TRUE(board->IsStill());
}

// A hit on a piece that is thawing ends the thaw at once (taking its layer)
// and then destroys it; a hit on a destroying piece does nothing.
TEST_F(BoardFixture, AHitCutsThawsShortButNotDestructions) {
  Make(Mach3Field::CELL_QUAD, MapBytes(2, 1, {{0, 1, 0, 0, -1}, P(2)}));
  CFieldElement* e = At(0, 0);
  board->ResolveElement(e);
  Run(100);
  EXPECT_TRUE(board->HitElement(e));
  EXPECT_EQ(e->frozenLevel, -1);
  EXPECT_EQ(e->state, CFieldElement::STATE_DESTROY);
  EXPECT_EQ(board->thawing, 0);
  EXPECT_EQ(board->destroying, 1);
  EXPECT_EQ(recorder.log, (Log{"event 1 0,0", "event 3 0,0"}));
  EXPECT_FALSE(board->HitElement(e));
  Run(510);
  EXPECT_EQ(At(0, 0), nullptr);
  EXPECT_TRUE(board->IsStill());
}

TEST_F(BoardFixture, PendingBonusTurnsThePieceIntoItsBonusKind) {
  Make(Mach3Field::CELL_QUAD, MapBytes(1, 1, {P(2)}));
  CFieldElement* e = At(0, 0);
  e->bonusKind = KIND_BOMB;
  e->SetStateFlag(CFieldElement::FLAG_PENDING_BONUS, true);
  board->ResolveElement(e);
  Run(500);
  EXPECT_EQ(At(0, 0), e);
  EXPECT_EQ(e->kind, KIND_BOMB);
  EXPECT_TRUE(e->HasKindFlag(CFieldElement::KIND_NO_MATCH));
  EXPECT_EQ(e->state, CFieldElement::STATE_TRANSFORM);
  EXPECT_FALSE(e->HasStateFlag(CFieldElement::FLAG_PENDING_BONUS));
  EXPECT_EQ(recorder.log, (Log{"event 3 0,0", "event 0 0,0"}));
  Run(510);
  EXPECT_TRUE(board->IsStill());
  EXPECT_FALSE(e->IsBusy());
}

TEST_F(BoardFixture, KindFlagsOfSpecialKinds) {
  MemoryImage coinStrip;
  coinStrip.Create(40, 10);
  coinStrip.mNumCols = 4;
  Make(Mach3Field::CELL_QUAD, MapBytes(5, 1, {P(18), P(23), P(24), P(3), P(15)}));
  board->images[KIND_1COIN] = &coinStrip;
  struct Case {
    int32_t column;
    bool result;
    uint8_t flags;
    uint32_t cels;
  } cases[] = {{0, true, CFieldElement::KIND_NO_MATCH, 0},
               {1, true, CFieldElement::KIND_WILDCARD, 4},
               {2, true, CFieldElement::KIND_WILDCARD, 0},  // no image: no cycle
               {3, false, 0, 0},
               {4, false, 0, 0}};
  for (const Case& c : cases) {
    CFieldElement* e = At(c.column, 0);
    e->kindFlags = 0;
    EXPECT_EQ(board->SetKindFlags(e), c.result) << c.column;
    EXPECT_EQ(e->kindFlags, c.flags) << c.column;
    EXPECT_EQ(e->celCycle.is_running(), c.cels > 0) << c.column;
    if (c.cels > 0) {
      EXPECT_EQ(e->celCycle.frameCount, c.cels);
      EXPECT_TRUE(e->celCycle.is_looping());
      e->Advance(375);
      EXPECT_EQ(e->celCycle.currentFrame, 3);
      e->Advance(250);  // past the end of the cycle: round again
      e->Advance(1);
      EXPECT_EQ(e->celCycle.currentFrame, 1);
    }
  }
}

// An item falls to the bottom row, lands, and leaves the board: the events
// come in order under the manual clock, and the board settles once.
TEST_F(BoardFixture, AnItemFallsLandsAndLeavesAtTheBottom) {
  Make(Mach3Field::CELL_QUAD, MapBytes(1, 3, {{0, 18, 1, -1, -1}, Empty(), Empty()}));
  CFieldElement* item = At(0, 0);
  board->SetFlag(Mach3Field::BOARD_SETTLED, false);
  int settles = 0;
  for (int i = 0; i < 200; ++i) {
    board->UpdateF(1.0f);
    if (board->HasFlag(Mach3Field::BOARD_SETTLED) && recorder.log.back() == "notify 0 0") ++settles;
    if (board->HasFlag(Mach3Field::BOARD_SETTLED)) break;
  }
  EXPECT_EQ(board->Elements().size(), 0);
  // Two falls of one cell, one landing bounce, then the exit.
  EXPECT_EQ(recorder.log, (Log{"event 4 0,2", "event 5 0,2", "notify 0 0"}));
  EXPECT_EQ(settles, 1);
  (void)item;
}

TEST_F(BoardFixture, ItemsLeaveOnlyWhereNoPathLeadsDown) {
  // 3 x 3: row 2 holes except column 0; row 1 all real.
  const std::string map = MapBytes(3, 3, {P(3), Empty(), Empty(),  //
                                          {0, 18, 1, -1, -1}, {0, 19, 1, -1, -1}, {0, 20, 1, 0, -1},
                                          Empty(), Hole(), Hole()});
  Make(Mach3Field::CELL_QUAD, map);
  EXPECT_FALSE(board->TryExit(At(0, 1)));  // a real cell below
  // (1,1): below a hole; down-left (0,2) is real but (−1,3) is not; down-right (2,2) a hole.
  EXPECT_TRUE(board->TryExit(At(1, 1)));
  EXPECT_FALSE(board->TryExit(At(2, 1)));  // frozen
  EXPECT_FALSE(board->TryExit(At(0, 0)));  // matches: never leaves
  EXPECT_EQ(recorder.log, (Log{"event 5 1,1"}));
  Run(510);
  EXPECT_EQ(At(1, 1), nullptr);
}

TEST_F(BoardFixture, PausedBoardsStandStill) {
  Make(Mach3Field::CELL_QUAD, MapBytes(1, 2, {P(1), Empty()}));
  board->SetFlag(Mach3Field::BOARD_PAUSED, true);
  for (int i = 0; i < 100; ++i) board->UpdateF(1.0f);
  EXPECT_NE(At(0, 0), nullptr);
  EXPECT_FALSE(board->HasFlag(Mach3Field::BOARD_SETTLED));
  EXPECT_TRUE(recorder.log.empty());
  board->SetFlag(Mach3Field::BOARD_PAUSED, false);
  board->UpdateF(1.0f);
  EXPECT_EQ(At(0, 1)->state, CFieldElement::STATE_FALL);
}

TEST_F(BoardFixture, HintsDoNotStack) {
  Make(Mach3Field::CELL_QUAD, FullMap(2, 2));
  EXPECT_TRUE(board->ShowHint(1000));
  Run(500);
  EXPECT_FALSE(board->ShowHint(1000));
  EXPECT_FLOAT_EQ(board->hintTimer.elapsed, 500);
  Run(510);
  EXPECT_FALSE(board->hintTimer.is_running());
  EXPECT_TRUE(board->ShowHint(300));
}

TEST_F(BoardFixture, HoverWobblesThePieceUnderTheMouse) {
  Make(Mach3Field::CELL_HEX, MapBytes(2, 1, {P(1), Hole()}));
  board->MouseMove(32, 29);
  EXPECT_TRUE(At(0, 0)->swing.is_running());
  board->MouseDrag(81, 58);  // a hole
  board->MouseMove(-500, 9000);
  EXPECT_TRUE(recorder.log.empty());
}

TEST_F(BoardFixture, ClearForgetsEverything) {
  Make(Mach3Field::CELL_QUAD, FullMap(3, 3), true);
  EXPECT_EQ(board->spawnPoints.size(), 3);
  board->AddRippleSeed(At(1, 1));
  board->Clear();
  EXPECT_TRUE(board->spawnPoints.empty());
  EXPECT_TRUE(board->rippleList.empty());
  EXPECT_EQ(board->GetElement(1, 1), nullptr);
  board->Update(10);
  board->UpdateF(1.0f);
}

}  // namespace

namespace {

// The fixtures the map tool wrote from the drawings beside them.
TEST_F(BoardFixture, SampleMapsFromTheTool) {
  board = std::make_unique<TestBoard>(Mach3Field::CELL_QUAD, &recorder);
  ASSERT_TRUE(board->LoadMap(std::string(KITE_TEST_DATA) + "/quad_sample.map")) << board->LoadError();
  EXPECT_EQ(board->Width(), 8);
  EXPECT_EQ(board->Height(), 7);
  EXPECT_FALSE(board->IsCell(2, 0));
  EXPECT_EQ(board->GetCell(1, 1)->layer, 1);
  EXPECT_EQ(board->GetCell(4, 2)->layer, 2);
  EXPECT_EQ(At(2, 2)->frozenLevel, 0);
  EXPECT_EQ(At(3, 4)->frozenLevel, 1);
  EXPECT_EQ(At(6, 2)->blockLevel, 0);
  EXPECT_EQ(At(6, 4)->blockLevel, 1);
  EXPECT_EQ(At(4, 5)->kind, KIND_BOMB);
  EXPECT_TRUE(At(4, 5)->HasKindFlag(CFieldElement::KIND_NO_MATCH));
  EXPECT_EQ(At(6, 6)->kind, KIND_1COIN);
  EXPECT_TRUE(At(6, 6)->HasKindFlag(CFieldElement::KIND_WILDCARD));
  EXPECT_EQ(board->Elements().size(), 55);
  EXPECT_EQ(board->CountResourceLayers(), 1 + 1 + 2 + 1 + 1);
  board->BuildSpawnPoints();
  // Column 2's top cell is a hole: its spawn point is the cell below.
  std::vector<std::string> spawns;
  for (const GridPoint& p : board->spawnPoints) spawns.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
  EXPECT_EQ(spawns, (std::vector<std::string>{"0,0", "1,0", "2,1", "3,0", "4,0", "5,0", "6,0", "7,0"}));

  board = std::make_unique<TestBoard>(Mach3Field::CELL_HEX, &recorder);
  ASSERT_TRUE(board->LoadMap(std::string(KITE_TEST_DATA) + "/hex_sample.map"));
  EXPECT_EQ(board->Width(), 6);
  EXPECT_FALSE(board->IsCell(0, 3));
  EXPECT_FALSE(board->IsCell(5, 3));
  EXPECT_EQ(board->GetCell(1, 1)->layer, 2);
  EXPECT_EQ(board->Elements().size(), 22);
}

}  // namespace

namespace {

// A board on which only wildcards make moves: the first question after the
// refill says no, marking the new pieces wild says yes, and no re-roll (which
// takes the wildcards away) ever does. The re-rolls stop and the board takes
// the no-moves path instead of spinning for ever.
class WildOnlyBoard : public TestBoard {
 public:
  using TestBoard::TestBoard;
  int questions = 0;
  // A move only with a new piece as a wildcard, which no re-roll makes, or
  // with every piece of one plain colour: the cells allow a move.
  bool HasMoves() override {
    ++questions;
    for (CFieldElement* e : refillList)
      if (e->HasKindFlag(CFieldElement::KIND_WILDCARD)) return true;
    for (CFieldElement& e : Elements())
      if (e.kind != 0 || e.kindFlags != 0) return false;
    return true;
  }
};

TEST_F(BoardFixture, ReRollsAreBounded) {
  Recorder r;
  WildOnlyBoard wild(Mach3Field::CELL_QUAD, &r);
  ASSERT_TRUE(wild.LoadMap(dir.Write("wild.map", MapBytes(2, 2, {Empty(), Empty(), P(1), P(2)}))));
  wild.BuildSpawnPoints();
  ASSERT_TRUE(wild.Refill());
  EXPECT_EQ(wild.refillList.size(), 2);
  wild.EnsureMoves();
  EXPECT_TRUE(wild.noMoves);
  EXPECT_TRUE(wild.refillList.empty());
  EXPECT_GT(wild.questions, 2);
  EXPECT_LT(wild.questions, 2000);
  for (CFieldElement& e : wild.Elements()) {
    EXPECT_EQ(e.kindFlags, 0);
    EXPECT_GE(e.kind, 0);
    EXPECT_LT(e.kind, wild.colorCount);
  }
}

// A column of three empty cells refills from above: the lowest first, each
// piece starting three cells above its target.
TEST_F(BoardFixture, RefillDropsAColumnFromAboveTheBoard) {
  Make(Mach3Field::CELL_QUAD, MapBytes(1, 4, {Empty(), Empty(), Empty(), P(1)}), true);
  ASSERT_TRUE(board->Refill());
  std::vector<float> starts, targets;
  for (CFieldElement* e : board->refillList) {
    starts.push_back(e->mover.start.y);
    targets.push_back(e->mover.target.y);
    EXPECT_EQ(e->state, CFieldElement::STATE_APPEAR);
  }
  EXPECT_EQ(targets, (std::vector<float>{2 * 54 + 27, 54 + 27, 27}));
  EXPECT_EQ(starts, (std::vector<float>{-54 + 27, -2 * 54 + 27, -3 * 54 + 27}));
  EXPECT_EQ(board->appearing, 3);
}

}  // namespace

namespace {

// The board settles once per burst of activity: the listener hears kind 0
// when everything has stopped, and again only after something moved.
TEST_F(BoardFixture, SettlesOncePerBurst) {
  struct MovingBoard : TestBoard {
    using TestBoard::TestBoard;
    int moving = 0;
    void OnMoving() override { ++moving; }
  };
  auto* b = new MovingBoard(Mach3Field::CELL_QUAD, &recorder);
  board.reset(b);
  ASSERT_TRUE(board->LoadMap(dir.Write("s.map", MapBytes(2, 1, {P(1), P(2)}))));
  for (int i = 0; i < 5; ++i) board->UpdateF(1.0f);
  EXPECT_EQ(recorder.log, (Log{"notify 0 0"}));
  EXPECT_TRUE(board->HasFlag(Mach3Field::BOARD_SETTLED));
  board->ResolveElement(At(0, 0));
  board->UpdateF(1.0f);
  EXPECT_FALSE(board->HasFlag(Mach3Field::BOARD_SETTLED));
  EXPECT_EQ(b->moving, 1);
  for (int i = 0; i < 60; ++i) board->UpdateF(1.0f);
  EXPECT_EQ(recorder.log, (Log{"notify 0 0", "event 3 0,0", "notify 0 0"}));
  EXPECT_EQ(b->moving, 1);

  // Selection reports of the rule sets.
  board->NotifySelectionChanged(At(1, 0));
  board->OnElementReleased(At(1, 0));
  EXPECT_EQ(recorder.log.back(), "event 7 1,0");
  EXPECT_EQ(recorder.log[recorder.log.size() - 2], "event 6 1,0");
  // Without a listener the board plays on silently.
  board->listener = nullptr;
  board->ResolveElement(At(1, 0));
  for (int i = 0; i < 60; ++i) board->UpdateF(1.0f);
  EXPECT_TRUE(board->Elements().empty());
}

}  // namespace

namespace {

// Every fall and appearance ends in exactly one landing, also when gravity
// sends a piece on from the cell its last move ended in (a column dropping
// through several empty cells, a new piece sliding on under a frozen one):
// the board then counts no landing that never comes.
TEST_F(BoardFixture, EveryMoveEndsInOneLanding) {
  const Rec ice = {0, 2, 0, 0, -1};
  struct Case {
    const char* name;
    int32_t shape, width, height;
    std::vector<Rec> cells;
    bool spawn;
    int pieces;   // when at rest
    int updates;  // cycles of 10 ms until the board is at rest
  };
  const Case cases[] = {
      {"square column through three gaps", Mach3Field::CELL_QUAD, 1, 5, {P(1), P(2), Empty(), Empty(), Empty()}, false, 2, 87},
      {"refill sliding on under ice", Mach3Field::CELL_QUAD, 2, 4,
       {Empty(), Empty(), ice, Empty(), Empty(), Empty(), Empty(), Empty()}, true, 8, 185},
      {"hexagonal column", Mach3Field::CELL_HEX, 2, 4,
       {P(1), P(2), Empty(), Empty(), Empty(), Empty(), Empty(), Empty()}, false, 2, 90},
      {"rhombic column", Mach3Field::CELL_RHOMB, 2, 4,
       {P(1), P(2), Empty(), Empty(), Empty(), Empty(), Empty(), Empty()}, false, 2, 108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.log.clear();
    Make(c.shape, MapBytes(c.width, c.height, c.cells), c.spawn);
    int updates = 0;
    int waiting = 0;     // most pieces ever counted as waiting for their landing
    int miscounted = 0;  // first update after which the count was wrong
    while (!board->HasFlag(Mach3Field::BOARD_SETTLED) && updates < 2000) {
      board->UpdateF(1.0f);
      ++updates;
      waiting = std::max(waiting, board->pendingLandings);
      // After a whole cycle every ended move has landed or moves on.
      int unlanded = 0;
      for (CFieldElement& e : board->Elements())
        unlanded += e.IsBusy() && !e.IsAnimating() &&
                    (e.state == CFieldElement::STATE_FALL || e.state == CFieldElement::STATE_APPEAR);
      if (miscounted == 0 && (unlanded != 0 || board->pendingLandings != 0)) miscounted = updates;
    }
    ASSERT_TRUE(board->HasFlag(Mach3Field::BOARD_SETTLED));
    EXPECT_EQ(miscounted, 0) << "landings miscounted from this update on";
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(updates, c.updates);
    // At rest in the lowest cells: nothing is busy, and a dropped column
    // landed once per piece.
    int pieces = 0;
    for (CFieldElement& e : board->Elements()) {
      ++pieces;
      EXPECT_FALSE(e.IsBusy());
      EXPECT_FALSE(board->IsFreeCell(e.cell->column, e.cell->row + 1)) << e.cell->column << "," << e.cell->row;
    }
    EXPECT_EQ(pieces, c.pieces);
    if (!c.spawn) {
      EXPECT_EQ(recorder.Count("event 4 "), pieces);
    }
  }
}

}  // namespace
