// Word-wrapped text through a matrix, in a bitmap font of blocks: the same
// pixels as the upright writer under the identity (their tint within its
// rounding), turned, scaled and moved
// with the matrix otherwise, and nothing at all for matrices or places that
// are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "BlockImageFont.h"
#include "TestImages.h"
#include "graphics/DrawHelpers.h"
#include "graphics/Font.h"
#include "graphics/ImageFont.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"

using namespace Kite;
using KiteTest::MakeImage;

namespace {

// One font for every canvas: the width table is read from a file.
Kite::ImageFont& Blocks() {
  static std::unique_ptr<Kite::ImageFont> font =
      KiteTest::MakeBlockImageFont(::testing::TempDir() + "text-matrix-blocks.txt");
  return *font;
}

// The bounds of the pixels that differ from the background.
Rect Lit(MemoryImage& image, uint32_t background) {
  int x0 = image.GetWidth(), y0 = image.GetHeight(), x1 = -1, y1 = -1;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetBits()[y * image.GetWidth() + x] != background) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  return x1 < 0 ? Rect(0, 0, 0, 0) : Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

struct Canvas {
  static constexpr uint32_t kBack = 0xFF000000u;
  std::unique_ptr<MemoryImage> image = MakeImage(240, 200, kBack);
  Graphics g{image.get()};
  Canvas() {
    SwRasterizerInit();
    g.SetFont(&Blocks());
    g.SetColor(Color(255, 200, 100));
  }
};

const std::wstring kText = L"ab cd efg";  // wraps after "ab cd" in 48 pixels

}  // namespace

TEST(TextMatrixTest, IdentityWritesWhatTheUprightWriterWrites) {
  Canvas upright, turned;
  upright.g.WriteWordWrapped(Rect(20, 30, 48, 100), kText, -1, -1);
  WriteWordWrappedMatrix(&turned.g, kText, Matrix3(), 20, 30, 48, -1, -1);
  const Rect lit = Lit(*upright.image, Canvas::kBack);
  ASSERT_GT(lit.width, 0);
  EXPECT_EQ(lit.height, 20);  // two lines of 10
  // The same pixels written, in the same colour but for the rounding of the
  // tint (the upright writer tints by the blit's rule, the matrix by the
  // rasterizer's).
  for (int i = 0; i < 240 * 200; ++i) {
    const uint32_t a = turned.image->GetBits()[i], b = upright.image->GetBits()[i];
    ASSERT_EQ(a == Canvas::kBack, b == Canvas::kBack) << i;
    for (int shift : {0, 8, 16, 24})
      ASSERT_LE(std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)), 2)
          << i << ": " << std::hex << a << " " << b;
  }
  // The graphics context keeps its own colourising setting.
  EXPECT_FALSE(turned.g.GetColorizeImages());
}

TEST(TextMatrixTest, TheMatrixTurnsScalesAndMovesTheText) {
  Canvas upright;
  upright.g.WriteWordWrapped(Rect(0, 0, 48, 100), kText, -1, -1);
  const Rect flat = Lit(*upright.image, Canvas::kBack);

  struct Case {
    const char* name;
    Matrix3 matrix;
    Rect expected;
  };
  Matrix3 moved, scaled, quarter;
  moved.Translate(100, 50);
  scaled.Scale(2, 3);
  scaled.Translate(10, 10);
  quarter.RotateRad(static_cast<float>(M_PI / 2));  // x goes up the screen, y to the right
  quarter.Translate(60, 150);
  const Case cases[] = {
      {"moved", moved, Rect(flat.x + 100, flat.y + 50, flat.width, flat.height)},
      {"scaled", scaled, Rect(2 * flat.x + 10, 3 * flat.y + 10, 2 * flat.width, 3 * flat.height)},
      {"quarter turn", quarter, Rect(60 + flat.y, 150 - flat.x - flat.width, flat.height, flat.width)},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    WriteWordWrappedMatrix(&canvas.g, kText, c.matrix, 0, 0, 48, -1, -1);
    const Rect lit = Lit(*canvas.image, Canvas::kBack);
    EXPECT_NEAR(lit.x, c.expected.x, 1) << c.name;
    EXPECT_NEAR(lit.y, c.expected.y, 1) << c.name;
    EXPECT_NEAR(lit.width, c.expected.width, 1) << c.name;
    EXPECT_NEAR(lit.height, c.expected.height, 1) << c.name;
  }
}

TEST(TextMatrixTest, NothingForBadPlacesMatricesOrText) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Matrix3 broken;
  broken.m[0][2] = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Matrix3 matrix;
    float x;
    std::wstring text;
    bool font;
  };
  const Case cases[] = {
      {"NaN place", Matrix3(), nan, kText, true},
      {"infinite matrix", broken, 0, kText, true},
      {"empty text", Matrix3(), 0, L"", true},
      {"no font", Matrix3(), 0, kText, false},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    if (!c.font) canvas.g.SetFont(nullptr);
    WriteWordWrappedMatrix(&canvas.g, c.text, c.matrix, c.x, 10, 48, -1, -1);
    EXPECT_EQ(Lit(*canvas.image, Canvas::kBack).width, 0) << c.name;
  }
  // An area as wide as the int range wraps at the picture's limit and still
  // writes the text on one line.
  Canvas wide;
  WriteWordWrappedMatrix(&wide.g, kText, Matrix3(), 0, 0, std::numeric_limits<int>::max(), -1, -1);
  EXPECT_EQ(Lit(*wide.image, Canvas::kBack).height, 10);
}
