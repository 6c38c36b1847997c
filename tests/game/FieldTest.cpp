/*
 * Tests how CField loads map files, looks up cells and takes piece records from a shared pool.
 * RecordingField logs each state begin and end report and counts the OnCleared and OnResized
 * calls, so a test can see which hooks a load, resize or clear fires. Maps are built as byte
 * strings with the helpers from BoardTestUtil.h, written into a ScratchDir and read back through
 * LoadMap. After a refused load, the tests check that the board loaded before is unchanged.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "BoardTestUtil.h"
#include "game/board/Field.h"

using namespace Kite;
using namespace boardtest;

namespace {

// Counts what the base calls, and can remove a piece from its end handler.
class RecordingField : public CField {
 public:
  // One entry per report, "begin N" or "end N", where N is the piece's state at the moment of the
  // call.
  std::vector<std::string> log;
  int cleared = 0;
  int resized = 0;
  bool removeOnEnd = false;

  void OnElementStateBegin(CFieldElement* e) override { log.push_back("begin " + std::to_string(e->state)); }
  void OnElementStateEnd(CFieldElement* e) override {
    log.push_back("end " + std::to_string(e->state));
    // The reporting piece's own cell is passed, so the handler removes the very piece that is
    // reporting.
    if (removeOnEnd) RemoveElement(e->cell);
  }
  void OnCleared() override { ++cleared; }
  void OnResized() override { ++resized; }
};

TEST(FieldMap, RecordsBecomeCellsAndPieces) {
  ScratchDir dir;
  // Each record is read as layer, kind, kind flags, frozen level and block level, as the checks
  // below bear out. A layer of -1 is a hole and a kind of -1 leaves the cell empty. Records fill
  // each row left to right, so the fourth record lands on cell (0, 1).
  const std::string path = dir.Write("small.map", MapBytes(3, 2, {
                                                                    {0, 3, 0, -1, -1},
                                                                    {-1, 5, 0, -1, -1},  // hole: kind ignored
                                                                    {2, -1, 0, 0, 0},    // layers, no piece
                                                                    {1, 23, 2, -1, -1},
                                                                    {0, 7, 1, 0, -1},  // one ice layer
                                                                    {0, 4, 0, -1, 2},  // three block layers
                                                                }));
  RecordingField field;
  ASSERT_TRUE(field.LoadMap(path)) << field.LoadError();
  EXPECT_EQ(field.Width(), 3);
  EXPECT_EQ(field.Height(), 2);
  // One load fires OnResized exactly once.
  EXPECT_EQ(field.resized, 1);

  ASSERT_NE(field.GetElement(0, 0), nullptr);
  EXPECT_EQ(field.GetElement(0, 0)->kind, 3);
  EXPECT_FALSE(field.IsCell(1, 0));
  EXPECT_EQ(field.GetElement(1, 0), nullptr);
  EXPECT_TRUE(field.IsCell(2, 0));
  EXPECT_EQ(field.GetCell(2, 0)->layer, 2);
  EXPECT_EQ(field.GetElement(2, 0), nullptr);
  // A ground cell with no piece counts as free.
  EXPECT_TRUE(field.IsFreeCell(2, 0));

  const CFieldElement* coin = field.GetElement(0, 1);
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->kind, 23);
  EXPECT_EQ(coin->kindFlags, 2);
  const CFieldElement* frozen = field.GetElement(1, 1);
  // A frozen level of 0 already counts as frozen; -1 means not frozen, as the blocked piece below
  // shows.
  EXPECT_EQ(frozen->frozenLevel, 0);
  EXPECT_TRUE(frozen->IsFrozen());
  EXPECT_EQ(frozen->kindFlags, 1);
  EXPECT_EQ(field.GetElement(2, 1)->blockLevel, 2);
  EXPECT_FALSE(field.GetElement(2, 1)->IsFrozen());

  // Creation order is row by row; every piece stands at its cell's centre
  // (here the cell coordinates) with a matrix built for it, and no state.
  std::vector<int32_t> kinds;
  for (const CFieldElement& e : field.Elements()) {
    kinds.push_back(e.kind);
    EXPECT_EQ(e.state, CFieldElement::STATE_NONE);
    EXPECT_FALSE(e.IsBusy());
    EXPECT_FLOAT_EQ(e.GetPosition().x, static_cast<float>(e.cell->center.x));
    EXPECT_FLOAT_EQ(e.matrix.m[0][2], static_cast<float>(e.cell->center.x));
    EXPECT_FLOAT_EQ(e.matrix.m[1][2], static_cast<float>(e.cell->center.y));
    // The cell points at its piece, and its list node holds that same record, so the links run
    // both ways.
    EXPECT_EQ(e.cell->element, &e);
    EXPECT_EQ(&e.cell->listPos->payload, &e);
  }
  EXPECT_EQ(kinds, (std::vector<int32_t>{3, 23, 7, 4}));
  EXPECT_EQ(field.GetCell(2, 1)->column, 2);
  EXPECT_EQ(field.GetCell(2, 1)->row, 1);
  EXPECT_TRUE(field.LoadError().empty());
}

// Files that cannot be right: each is refused with a message naming the
// file, and the board loaded before stays as it was.
TEST(FieldMap, BadFilesLeaveTheBoardAlone) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  std::string big;
  PutInt(big, INT32_MAX);
  PutInt(big, INT32_MAX);
  big += std::string(50, '\0');
  std::string negative;
  PutInt(negative, -3);
  PutInt(negative, 2);
  std::string wide;  // the product overflows 32 bits
  // 65536 × 65537 is 4,295,032,832, which is above 2^32; in 32 bits it would wrap to 65536.
  PutInt(wide, 65536);
  PutInt(wide, 65537);
  const Case cases[] = {
      {"empty.map", "", "fewer than its 8-byte header"},
      {"header.map", std::string("\x02\x00\x00", 3), "fewer than its 8-byte header"},
      {"zero.map", MapBytes(0, 4, {}), "0 x 4"},
      {"negative.map", negative, "-3 x 2"},
      {"huge.map", big, "2147483647 x 2147483647"},
      {"wide.map", wide, "65536 x 65537"},
      // Whole files, but far larger than any board the screen can show.
      {"thousand.map", FullMap(1000, 1000), "1000 x 1000 cells; a board has 1 to 32 columns and rows"},
      {"tall.map", FullMap(1, CField::kMaxMapSide + 1), "1 x 33"},
      {"broad.map", FullMap(CField::kMaxMapSide + 1, 1), "33 x 1"},
      {"short.map", MapBytes(2, 2, {{0, 1, 0, -1, -1}, {0, 1, 0, -1, -1}, {0, 1, 0, -1, -1}}), "only 3 cell"},
      {"kind.map", MapBytes(2, 1, {{0, 1, 0, -1, -1}, {0, 26, 0, -1, -1}}), "kind 26"},
  };
  RecordingField field;
  // A 4 x 3 board with a piece in every cell gives each refusal a known board to compare against:
  // width 4 and 12 pieces.
  ASSERT_TRUE(field.LoadMap(dir.Write("good.map", FullMap(4, 3))));
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.name, c.bytes);
    EXPECT_FALSE(field.LoadMap(path)) << c.name;
    // The message has to name both the file path and the reason.
    EXPECT_NE(field.LoadError().find(path), std::string::npos) << field.LoadError();
    EXPECT_NE(field.LoadError().find(c.says), std::string::npos) << field.LoadError();
    EXPECT_EQ(field.Width(), 4) << c.name;
    EXPECT_EQ(field.Elements().size(), 12) << c.name;
  }
  // The largest map taken.
  ASSERT_TRUE(field.LoadMap(dir.Write("largest.map", FullMap(CField::kMaxMapSide, CField::kMaxMapSide))));
  EXPECT_EQ(field.Elements().size(), CField::kMaxMapSide * CField::kMaxMapSide);
  ASSERT_TRUE(field.LoadMap(dir.Write("good.map", FullMap(4, 3))));
  // The empty file "x" makes the directory real, and the added ".missing" names a file that does
  // not exist.
  EXPECT_FALSE(field.LoadMap(dir.Write("x", "") + ".missing"));
  EXPECT_NE(field.LoadError().find("cannot be opened"), std::string::npos);
  EXPECT_EQ(field.Elements().size(), 12);

  // A kind out of range under a hole is ignored like any kind there; bytes
  // after the last record are not read.
  EXPECT_TRUE(field.LoadMap(dir.Write("holekind.map", MapBytes(1, 1, {{-1, 90, 0, -1, -1}}) + "trailing")));
  EXPECT_EQ(field.Elements().size(), 0);
}

TEST(FieldCells, LookupsStayInsideTheWindow) {
  ScratchDir dir;
  RecordingField field;
  ASSERT_TRUE(field.LoadMap(dir.Write("m.map", MapBytes(3, 1, {{0, 1, 0, -1, -1}, {0, -1, 0, -1, -1},
                                                                 {-1, -1, 0, -1, -1}}))));
  // The last point checks that bounds tests on extreme coordinates come back empty rather than
  // wrapping into the grid.
  for (GridPoint p : {GridPoint{-1, 0}, GridPoint{3, 0}, GridPoint{0, 1}, GridPoint{0, -1},
                      GridPoint{INT32_MIN, INT32_MAX}}) {
    EXPECT_EQ(field.GetCell(p), nullptr);
    EXPECT_EQ(field.GetElement(p), nullptr);
    EXPECT_FALSE(field.IsCell(p));
    EXPECT_FALSE(field.IsFreeCell(p));
  }
  EXPECT_FALSE(field.IsFreeCell(0, 0));  // occupied
  EXPECT_TRUE(field.IsFreeCell(1, 0));
  EXPECT_FALSE(field.IsFreeCell(2, 0));  // hole
  // The locked flag makes a cell not free, yet it is still a cell.
  field.GetCell(1, 0)->flags |= CFieldCell::FLAG_LOCKED;
  EXPECT_FALSE(field.IsFreeCell(1, 0));
  EXPECT_TRUE(field.IsCell(1, 0));

  field.Clear();
  EXPECT_EQ(field.cleared, 1);
  EXPECT_EQ(field.Width(), 0);
  EXPECT_TRUE(field.Elements().empty());
  for (int32_t x = 0; x < 3; ++x) {
    EXPECT_EQ(field.GetCell(x, 0), nullptr);
    EXPECT_FALSE(field.IsCell(x, 0));
  }
  // With no pieces left, advancing reports false.
  EXPECT_FALSE(field.AdvanceElements(10));
}

TEST(FieldCells, ElementsComeFromThePoolAndGoBack) {
  RecordingField field;
  ASSERT_TRUE(field.Resize(4, 1));
  // The refused resize also leaves no cells behind, so the board is resized again before use.
  EXPECT_FALSE(field.Resize(0, 3));
  EXPECT_EQ(field.GetCell(0, 0), nullptr);
  ASSERT_TRUE(field.Resize(4, 1));
  // Cells are given layer 0 before pieces are placed, as the loader does for ground cells.
  for (int32_t x = 0; x < 4; ++x) field.GetCell(x, 0)->layer = 0;
  auto& pool = ElementList::pool();
  // The pool is shared, so the count is the total nodes minus the free ones and is compared with
  // usedBefore, not with zero.
  auto inUse = [&] { return pool.chunk_count() * pool.nodes_per_chunk() - pool.free_count(); };
  const int32_t usedBefore = inUse();
  CFieldElement* a = field.CreateElement(field.GetCell(2, 0));
  CFieldElement* b = field.CreateElement(field.GetCell(0, 0));
  EXPECT_EQ(inUse(), usedBefore + 2);
  EXPECT_EQ(a->kind, KIND_NONE);
  EXPECT_EQ(a->owner, &field);
  // New pieces are appended: a, created first, stays at the front.
  EXPECT_EQ(&field.Elements().front(), a);
  EXPECT_EQ(&field.Elements().back(), b);
  // Removal succeeds once; an already emptied cell or a null cell gives false.
  EXPECT_TRUE(field.RemoveElement(field.GetCell(2, 0)));
  EXPECT_FALSE(field.RemoveElement(field.GetCell(2, 0)));
  EXPECT_FALSE(field.RemoveElement(nullptr));
  EXPECT_EQ(field.GetElement(2, 0), nullptr);
  // Removal clears the cell's list link as well as its piece.
  EXPECT_EQ(field.GetCell(2, 0)->listPos, nullptr);
  EXPECT_EQ(field.Elements().size(), 1);
  EXPECT_EQ(inUse(), usedBefore + 1);
  // The record is reused, fresh.
  CFieldElement* c = field.CreateElement(field.GetCell(3, 0));
  EXPECT_EQ(c->kind, KIND_NONE);
  EXPECT_EQ(c->frozenLevel, -1);
  EXPECT_EQ(c->state, CFieldElement::STATE_NONE);
  // Clear hands every remaining record back to the pool.
  field.Clear();
  EXPECT_EQ(inUse(), usedBefore);
}

}  // namespace
