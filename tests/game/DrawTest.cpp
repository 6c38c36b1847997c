// The board drawn into a memory image: golden pictures of each cell shape
// with resource layers, ice and blocks, and pixels checked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "../graphics/TestImages.h"
#include "BoardFixture.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"

using namespace Kite;
using namespace boardtest;

namespace {

constexpr Rec P(int8_t kind) { return {0, kind, 0, -1, -1}; }
constexpr Rec Hole() { return {-1, -1, 0, -1, -1}; }

constexpr uint32_t kBackground = 0xFF202020;
const uint32_t kCelColours[4] = {0xFF406040, 0xFF608060, 0xFF80A080, 0xFFA0C0A0};
const uint32_t kPieceColours[3] = {0xFFE03020, 0xFF2050F0, 0xFFF0D020};

// A strip of cels, each cel's pixels from fn (x, y inside the cel, cel).
std::unique_ptr<MemoryImage> Strip(int w, int h, int cols, int rows,
                                   const std::function<uint32_t(int, int, int)>& fn) {
  std::vector<uint32_t> px(static_cast<size_t>(w * cols) * (h * rows));
  for (int cel = 0; cel < cols * rows; ++cel)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        px[static_cast<size_t>((cel / cols) * h + y) * (w * cols) + (cel % cols) * w + x] = fn(x, y, cel);
  auto img = std::make_unique<MemoryImage>();
  img->SetBits(px.data(), w * cols, h * rows, true);
  img->mNumCols = cols;
  img->mNumRows = rows;
  return img;
}

// Whether a point of a w x h cel lies inside the cell's shape.
bool Inside(int shape, int w, int h, int x, int y) {
  const float dx = std::fabs(x + 0.5f - w / 2.0f) / (w / 2.0f);
  const float dy = std::fabs(y + 0.5f - h / 2.0f) / (h / 2.0f);
  if (shape == Mach3Field::CELL_RHOMB) return dx + dy <= 1.0f;
  if (shape == Mach3Field::CELL_HEX) return dy <= 1.0f && dx <= 1.0f - dy / 2.0f;
  return true;
}

struct Art {
  std::unique_ptr<MemoryImage> cells, frozen, block, pieces[3];

  explicit Art(int shape, GridPoint size) {
    const int w = size.x, h = size.y;
    cells = Strip(w, h, 2, 2, [=](int x, int y, int cel) {
      if (!Inside(shape, w, h, x, y)) return 0u;
      const bool edge = !Inside(shape, w, h, x - 2, y) || !Inside(shape, w, h, x + 2, y) ||
                        !Inside(shape, w, h, x, y - 2) || !Inside(shape, w, h, x, y + 2);
      return edge ? 0xFF101810u : kCelColours[cel];
    });
    // Ice: a translucent cross-hatch, denser with each layer; blocks: bars.
    frozen = Strip(36, 36, 2, 1, [](int x, int y, int cel) {
      return ((x + y) % (cel == 0 ? 6 : 3) == 0) ? 0xC0C0E8FFu : 0x00000000u;
    });
    block = Strip(36, 36, 2, 1, [](int x, int y, int cel) {
      const bool bar = (y / 4) % 2 == 0 && (cel == 1 || y < 18);
      return bar && x > 2 && x < 33 ? 0xFF704020u : 0u;
    });
    for (int k = 0; k < 3; ++k)
      pieces[k] = Strip(30, 30, 1, 1, [k](int x, int y, int) {
        const float d = std::hypot(x - 14.5f, y - 14.5f);
        return d < 13.0f ? kPieceColours[k] : 0u;
      });
  }
  void Give(Mach3Field& board) const {
    board.images[IMAGE_CELL_SLOT] = cells.get();
    board.images[Mach3Field::IMAGE_FROZEN] = frozen.get();
    board.images[Mach3Field::IMAGE_BLOCK] = block.get();
    for (int k = 0; k < 3; ++k) board.images[k] = pieces[k].get();
  }
  static constexpr int IMAGE_CELL_SLOT = Mach3Field::IMAGE_CELL;
};

std::unique_ptr<MemoryImage> Canvas(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, kBackground);
  auto img = std::make_unique<MemoryImage>();
  img->SetBits(px.data(), w, h, true);
  return img;
}

uint32_t Pixel(MemoryImage& img, GridPoint p) { return img.GetBits()[p.y * img.mWidth + p.x]; }

// Colour channels within the blender's rounding of each other.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

// 5 x 4: holes, cells of 0..3 layers (one of 5 layers: the last cel), ice
// of one and two layers, blocks of one and two layers, and an empty cell.
std::string SampleMap() {
  return MapBytes(5, 4, {
                            P(0), P(1), {1, 2, 0, -1, -1}, Hole(), P(0),                //
                            {2, 1, 0, 0, -1}, {0, 2, 0, 1, -1}, P(0), {0, 1, 0, -1, 0}, P(2),  //
                            {3, -1, 0, -1, -1}, Hole(), {0, 0, 0, -1, 1}, P(1), {5, 2, 0, -1, -1},  //
                            P(2), P(0), {1, 1, 0, 0, 0}, P(2), Hole(),
                        });
}

struct DrawFixture : BoardFixture {
  void SetUp() override { SwRasterizerInit(); }
};

TEST_F(DrawFixture, GoldenBoardsOfEachShape) {
  const char* names[] = {"board_quad", "board_rhomb", "board_hex"};
  for (int32_t shape : {Mach3Field::CELL_QUAD, Mach3Field::CELL_RHOMB, Mach3Field::CELL_HEX}) {
    Make(shape, SampleMap());
    Art art(shape, board->Grid()->cell_size());
    art.Give(*board);
    auto canvas = Canvas(board->width, board->height);
    Graphics g(canvas.get());
    board->Draw(&g);
    KiteTest::CheckGolden(names[shape], *canvas);

    // By hand: an empty cell of 3 layers shows its cel 3 at the centre; a
    // hole shows the background; a cell of 5 layers takes the last cel (3).
    EXPECT_EQ(Pixel(*canvas, board->GetCell(0, 2)->center), kCelColours[3]) << shape;
    GridPoint hole;
    board->Grid()->cell_to_pixel(hole, {3, 0});
    EXPECT_EQ(Pixel(*canvas, hole), kBackground) << shape;
    const GridPoint fifth = board->GetCell(4, 2)->center;
    EXPECT_EQ(Pixel(*canvas, {fifth.x + 16, fifth.y}), kCelColours[3]) << shape;
    // A plain piece covers its cell's centre with its own colour.
    EXPECT_EQ(Pixel(*canvas, board->GetCell(1, 0)->center), kPieceColours[1]) << shape;
  }
}

TEST_F(DrawFixture, FadesFollowTheState) {
  Make(Mach3Field::CELL_QUAD, MapBytes(1, 1, {P(1)}));
  Art art(Mach3Field::CELL_QUAD, board->Grid()->cell_size());
  art.Give(*board);
  board->images[Mach3Field::IMAGE_CELL] = nullptr;
  CFieldElement* e = At(0, 0);
  const GridPoint c = board->GetCell(0, 0)->center;
  auto drawn = [&] {
    auto canvas = Canvas(54, 54);
    Graphics g(canvas.get());
    board->Draw(&g);
    return Pixel(*canvas, c);
  };
  board->ResolveElement(e);  // destroy: opaque at first, gone at the end
  EXPECT_EQ(drawn(), kPieceColours[1]);
  board->Update(250);
  const uint32_t half = drawn();
  EXPECT_NE(half, kPieceColours[1]);
  EXPECT_NE(half, kBackground);
  e->Advance(249);
  EXPECT_TRUE(Near(drawn(), kBackground));

  // Transform: fades in with the new kind's image.
  Make(Mach3Field::CELL_QUAD, MapBytes(1, 1, {P(1)}));
  art.Give(*board);
  board->images[Mach3Field::IMAGE_CELL] = nullptr;
  e = At(0, 0);
  e->kind = 2;
  e->StartTransform(500);
  EXPECT_TRUE(Near(drawn(), kBackground));
  e->Advance(499);
  EXPECT_EQ(drawn(), kPieceColours[2]);
}

TEST_F(DrawFixture, ThawFadesTheTopIceLayerOverTheOneBelow) {
  Make(Mach3Field::CELL_QUAD, MapBytes(1, 1, {{0, 0, 0, 1, -1}}));
  Art art(Mach3Field::CELL_QUAD, board->Grid()->cell_size());
  art.Give(*board);
  board->images[Mach3Field::IMAGE_CELL] = nullptr;
  // A point that only the denser second cel hatches, and one both hatch.
  const GridPoint c = board->GetCell(0, 0)->center;
  const GridPoint onlyTop{c.x - 18 + 3, c.y - 18 + 0};  // (x+y)%3==0, %6!=0
  const GridPoint both{c.x - 18 + 6, c.y - 18 + 0};
  auto canvasNow = [&] {
    auto canvas = Canvas(54, 54);
    Graphics g(canvas.get());
    board->Draw(&g);
    return canvas;
  };
  auto before = canvasNow();
  CFieldElement* e = At(0, 0);
  board->ResolveElement(e);
  e->Advance(499);  // the top layer nearly gone
  auto during = canvasNow();
  EXPECT_NE(Pixel(*before, onlyTop), Pixel(*during, onlyTop));
  EXPECT_TRUE(Near(Pixel(*before, both), Pixel(*during, both)));
  e->Advance(1);
  EXPECT_EQ(e->frozenLevel, 0);
  auto after = canvasNow();
  EXPECT_TRUE(Near(Pixel(*after, both), Pixel(*during, both)));
  EXPECT_TRUE(Near(Pixel(*after, onlyTop), Pixel(*during, onlyTop)));
}

TEST_F(DrawFixture, MissingPieceImagesStillShowIceAndTheContextIsRestored) {
  Make(Mach3Field::CELL_QUAD, MapBytes(2, 1, {{0, 14, 0, 0, -1}, {0, 40 - 40 + 3, 0, -1, 0}}));
  Art art(Mach3Field::CELL_QUAD, board->Grid()->cell_size());
  art.Give(*board);
  board->images[Mach3Field::IMAGE_CELL] = nullptr;
  At(1, 0)->kind = 99;  // outside the table: no image
  auto canvas = Canvas(108, 54);
  Graphics g(canvas.get());
  g.SetColorizeImages(true);
  g.SetColor(Color(1, 2, 3, 4));
  board->DrawElements(&g);
  EXPECT_TRUE(g.GetColorizeImages());
  EXPECT_EQ(g.GetColor().red, 1);
  EXPECT_EQ(g.GetColor().alpha, 4);
  const GridPoint c = board->GetCell(0, 0)->center;
  EXPECT_NE(Pixel(*canvas, {c.x - 18 + 6, c.y - 18}), kBackground);  // ice over nothing
  const GridPoint b = board->GetCell(1, 0)->center;
  EXPECT_EQ(Pixel(*canvas, {b.x, b.y - 18 + 1}), 0xFF704020u);  // a block bar
  EXPECT_EQ(Pixel(*canvas, {b.x, b.y}), kBackground);
}

}  // namespace
