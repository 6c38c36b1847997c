// The marks the rule sets draw over the board: the swap rules' selection and
// hint, the chain rules' selection marks, hint group and arrows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "BoardTestUtil.h"
#include "RulesTestUtil.h"
#include "game/board/CBMach3Field.h"
#include "game/board/CMMach3Field.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"

namespace {

using namespace Kite;
using namespace rulestest;

constexpr uint32_t kBackground = 0xFF000000;
constexpr uint32_t kHint = 0xFFFF0000;
constexpr uint32_t kGood = 0xFF00FF00;
constexpr uint32_t kBad = 0xFF0000FF;
constexpr uint32_t kArrow = 0xFFFFFF00;

std::unique_ptr<MemoryImage> Solid(int w, int h, uint32_t colour) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, colour);
  auto img = std::make_unique<MemoryImage>();
  img->SetBits(px.data(), w, h, true);
  return img;
}

uint32_t Pixel(MemoryImage& img, GridPoint p) { return img.GetBits()[p.y * img.mWidth + p.x]; }

// Colour channels within the rotated blit's rounding of each other.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 3) return false;
  return true;
}

struct Marks {
  std::unique_ptr<MemoryImage> hint = Solid(10, 10, kHint);
  std::unique_ptr<MemoryImage> good = Solid(12, 12, kGood);
  std::unique_ptr<MemoryImage> bad = Solid(12, 12, kBad);
  std::unique_ptr<MemoryImage> arrow = Solid(6, 6, kArrow);
  void Give(Mach3Field& board) {
    board.images[Mach3Field::IMAGE_HINT] = hint.get();
    board.images[Mach3Field::IMAGE_GOOD_SELECTION] = good.get();
    board.images[Mach3Field::IMAGE_BAD_SELECTION] = bad.get();
    board.images[Mach3Field::IMAGE_ARROW] = arrow.get();
  }
};

class RulesDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { SwRasterizerInit(); }
  // Lays a board out with the marks' pictures and lets it settle with the
  // hint of its move showing.
  void SettleWithHint(Mach3Field& board, const char* drawing, Marks& marks) {
    Lay(board, drawing);
    marks.Give(board);
    ASSERT_TRUE(RunUntilSettled(board));
    ASSERT_TRUE(board.HasMoves());
    ASSERT_TRUE(board.ShowHint(3000.0f));
  }
  std::unique_ptr<MemoryImage> DrawBoard(Mach3Field& board) {
    auto canvas = Solid(board.Width() * 60, board.Height() * 60, kBackground);
    Graphics g(canvas.get());
    board.Draw(&g);
    return canvas;
  }
};

TEST_F(RulesDrawTest, SwapRulesMarkTheSelectionAndTheHintCells) {
  CBQuadMach3Field board(nullptr);
  Marks marks;
  ASSERT_NO_FATAL_FAILURE(SettleWithHint(board, "a b c|d a a|b c d", marks));
  CFieldCell* s = board.GetHintSource();
  CFieldCell* d = board.GetHintDestination();
  auto canvas = DrawBoard(board);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      CFieldCell* c = board.GetCell(x, y);
      EXPECT_EQ(Pixel(*canvas, c->center) == kHint, c == s || c == d) << x << "," << y;
    }
  // A selected piece gets the good mark; the hint goes once the board moves.
  board.MouseDown(board.GetCell(2, 2)->center.x, board.GetCell(2, 2)->center.y, 0, 1);
  canvas = DrawBoard(board);
  EXPECT_EQ(Pixel(*canvas, board.GetCell(2, 2)->center), kGood);
}

TEST_F(RulesDrawTest, ChainRulesMarkTheChainAndPointAlongIt) {
  CMQuadMach3Field board(nullptr);
  Lay(board, "a a a|b c b|c b c");
  Marks marks;
  marks.Give(board);
  ASSERT_TRUE(RunUntilSettled(board));
  auto centre = [&](int x, int y) { return board.GetCell(x, y)->center; };
  board.MouseDown(centre(0, 0).x, centre(0, 0).y, 0, 1);
  board.MouseDrag(centre(1, 0).x, centre(1, 0).y);
  auto canvas = DrawBoard(board);
  // Two pieces: the bad mark; the arrow half way between them.
  EXPECT_EQ(Pixel(*canvas, centre(0, 0)), kBad);
  EXPECT_EQ(Pixel(*canvas, centre(1, 0)), kBad);
  EXPECT_TRUE(Near(Pixel(*canvas, {(centre(0, 0).x + centre(1, 0).x) / 2, centre(0, 0).y}), kArrow));

  board.MouseDrag(centre(2, 0).x, centre(2, 0).y);
  canvas = DrawBoard(board);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(*canvas, centre(x, 0)), kGood) << x;
  // The hint group of a settled board with its hint showing.
  board.CancelSelection();
  ASSERT_TRUE(board.HasMoves());
  ASSERT_TRUE(board.ShowHint(3000.0f));
  canvas = DrawBoard(board);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(*canvas, centre(x, 0)), kHint) << x;
  EXPECT_NE(Pixel(*canvas, centre(1, 1)), kHint);
}

// A swap board that holds a selection, a dragged exchange and a hint when its
// cells are replaced: nothing of the old cells is kept, drawn or judged.
TEST_F(RulesDrawTest, ReplacedCellsTakeTheSelectionExchangeAndHintWithThem) {
  boardtest::ScratchDir dir;
  const std::string map = dir.Write("board.map", boardtest::FullMap(4, 3));
  for (const char* how : {"Resize", "LoadMap"}) {
    Recorder rec;
    CBQuadMach3Field board(&rec);
    Marks marks;
    ASSERT_NO_FATAL_FAILURE(SettleWithHint(board, "a b c d|b a a c|c d b a", marks));
    const GridPoint held = board.GetCell(1, 1)->center;
    const GridPoint swapped = board.GetCell(2, 1)->center;
    board.MouseDown(held.x, held.y, 0, 1);
    board.MouseDrag(swapped.x, swapped.y);
    ASSERT_NE(board.GetSelected(1), nullptr);
    ASSERT_FALSE(board.GetPendingSwaps().empty());

    if (std::string(how) == "Resize") {
      ASSERT_TRUE(board.Resize(4, 3));
      for (int32_t i = 0; i < board.CellCount(); ++i) {
        CFieldCell& cell = board.Cells()[i];
        cell.layer = 0;
        board.PlaceElement(&cell, (cell.column + cell.row) % 4);
      }
    } else {
      ASSERT_TRUE(board.LoadMap(map)) << board.LoadError();
    }
    EXPECT_EQ(board.GetSelected(0), nullptr) << how;
    EXPECT_EQ(board.GetSelected(1), nullptr) << how;
    EXPECT_EQ(board.GetHintSource(), nullptr) << how;
    EXPECT_EQ(board.GetHintDestination(), nullptr) << how;
    EXPECT_TRUE(board.GetPendingSwaps().empty()) << how;
    for (int32_t i = 0; i < board.CellCount(); ++i) EXPECT_FALSE(board.Cells()[i].IsLocked()) << how;
    auto canvas = DrawBoard(board);
    EXPECT_NE(Pixel(*canvas, held), kGood) << how;
    // The new board plays: a press selects on it.
    ASSERT_TRUE(RunUntilSettled(board)) << how;
    board.MouseDown(held.x, held.y, 0, 1);
    EXPECT_EQ(board.GetSelected(0), board.GetCell(1, 1)) << how;
  }
}

}  // namespace
