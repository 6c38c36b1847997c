// SwRasterizePolygon with a MemoryImage texture: the texture's alpha flags
// are brought up to date before drawing and decide whether it blends, and
// the box of its pixels that can show follows every change of its pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"
#include "swtri/SwVariants.h"

namespace Kite {
namespace {

class RasterizeMemoryImage : public ::testing::Test {
 protected:
  void SetUp() override {
    SwRasterizerInit();
    dest.assign(16 * 16, 0xFF000000);
  }
  // The texture over the whole 16 x 16 destination.
  void Draw(MemoryImage* texture, int count = 4, bool bilinear = false) {
    const TriVertex v[4] = {{0, 0, 0, 0, 0}, {16, 0, 1, 0, 0}, {0, 16, 0, 1, 0}, {16, 16, 1, 1, 0}};
    SwRasterizePolygon(Color::White, Rect(0, 0, 16, 16), v, count, texture, dest.data(), 16 * 4, 0x8888, bilinear,
                       false);
  }
  std::vector<uint32_t> dest;
};

TEST_F(RasterizeMemoryImage, StaleAlphaFlagsAreRecomputedBeforeDrawing) {
  MemoryImage tex;
  const std::vector<uint32_t> texels(4 * 4, 0x80FFFFFF);
  tex.SetBits(texels.data(), 4, 4, false);  // flags not yet worked out
  tex.mHasAlpha = tex.mHasTrans = false;
  Draw(&tex);
  EXPECT_TRUE(tex.mHasAlpha);
  EXPECT_EQ(dest[5 * 16 + 5], 0xFF7F7F7Fu);  // blended, not stored opaque
}

TEST_F(RasterizeMemoryImage, FewerThanThreeVerticesStillRecheckTheFlags) {
  MemoryImage tex;
  const std::vector<uint32_t> texels(4 * 4, 0x00FFFFFF);
  tex.SetBits(texels.data(), 4, 4, false);
  tex.mHasAlpha = tex.mHasTrans = false;
  Draw(&tex, 2);
  EXPECT_TRUE(tex.mHasTrans);
  EXPECT_EQ(dest[5 * 16 + 5], 0xFF000000u);
}

TEST_F(RasterizeMemoryImage, FlagsSetExplicitlyKeepAnOpaqueDraw) {
  MemoryImage tex;
  const std::vector<uint32_t> texels(4 * 4, 0x80FFFFFF);
  tex.SetBits(texels.data(), 4, 4, false);
  tex.SetTransAlpha(false, false);
  Draw(&tex);
  EXPECT_EQ(dest[5 * 16 + 5], 0xFFFFFFFFu);  // the texel's alpha is not looked at
}

TEST_F(RasterizeMemoryImage, NoTextureDrawsVertexColoursOnly) {
  const TriVertex v[3] = {{0, 0, 0, 0, 0xFF00FF00}, {16, 0, 0, 0, 0xFF00FF00}, {0, 16, 0, 0, 0xFF00FF00}};
  SwRasterizePolygon(Color::White, Rect(0, 0, 16, 16), v, 3, nullptr, dest.data(), 16 * 4, 0x8888, false, true);
  EXPECT_EQ(dest[2 * 16 + 2], 0xFF00FF00u);
  SwRasterizePolygon(Color::White, Rect(0, 0, 16, 16), v, 3, nullptr, dest.data(), 16 * 4, 0x8888, false, false);
  EXPECT_EQ(dest[15 * 16 + 15], 0xFF000000u);
}

TEST(MemoryImageVisibleBounds, HoldEveryPixelThatIsNotTransparent) {
  const struct {
    const char* what;
    std::vector<std::pair<int, uint32_t>> pixels;  // index in a 6 x 4 picture, pixel
    Rect bounds;
  } cases[] = {
      {"all transparent, with colours", {{0, 0x00FFFFFF}, {23, 0x00123456}}, Rect(0, 0, 0, 0)},
      {"one pixel of alpha 1", {{3 * 6 + 2, 0x01000000}}, Rect(2, 3, 1, 1)},
      {"two corners", {{0, 0xFF000000}, {23, 0x80FFFFFF}}, Rect(0, 0, 6, 4)},
      {"a column and a row", {{1 * 6 + 4, 0x09000000}, {2 * 6 + 1, 0xFFFFFFFF}, {3 * 6 + 4, 0x10000000}},
       Rect(1, 1, 4, 3)},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> bits(6 * 4, 0);
    for (const auto& [at, pixel] : c.pixels) bits[static_cast<size_t>(at)] = pixel;
    MemoryImage image;
    image.SetBits(bits.data(), 6, 4);
    Rect bounds(-1, -1, -1, -1);
    ASSERT_TRUE(image.GetVisibleBounds(&bounds)) << c.what;
    EXPECT_EQ(bounds.x, c.bounds.x) << c.what;
    EXPECT_EQ(bounds.y, c.bounds.y) << c.what;
    EXPECT_EQ(bounds.width, c.bounds.width) << c.what;
    EXPECT_EQ(bounds.height, c.bounds.height) << c.what;
  }
  MemoryImage none;
  Rect bounds;
  EXPECT_FALSE(none.GetVisibleBounds(&bounds));  // no bits
}

// A picture of one opaque pixel at (1, 1) drawn four times its size, then
// changed so that its opaque pixel lies elsewhere, in each way a picture
// changes, and drawn again: the new pixel shows, as the portable loops draw
// it, and the old one is gone.
TEST_F(RasterizeMemoryImage, APictureChangedBetweenDrawsShowsItsNewPixels) {
  auto onePixel = [](int x, int y) {
    std::vector<uint32_t> bits(4 * 4, 0x00FF0000);
    bits[static_cast<size_t>(y) * 4 + x] = 0xFFFFFFFF;
    return bits;
  };
  const std::vector<uint32_t> before = onePixel(1, 1), after = onePixel(3, 2);
  const struct {
    const char* how;
    std::function<void(MemoryImage&)> change;
  } changes[] = {
      {"its own drawing", [](MemoryImage& t) {
         t.FillRect(Rect(1, 1, 1, 1), Color(0, 0, 0, 0), 0);
         t.ClearRect(Rect(0, 0, 4, 4));
         t.FillRect(Rect(3, 2, 1, 1), Color::White, 0);
       }},
      {"new bits", [&](MemoryImage& t) { t.SetBits(after.data(), 4, 4); }},
      {"its bits written, then told", [&](MemoryImage& t) {
         std::copy(after.begin(), after.end(), t.GetBits());
         t.BitsChanged();
       }},
      {"made anew", [&](MemoryImage& t) {
         t.Create(4, 4);
         std::copy(after.begin(), after.end(), t.GetBits());
         t.BitsChanged();
       }},
  };
  for (const auto& c : changes) {
    MemoryImage tex;
    tex.SetBits(before.data(), 4, 4);
    Draw(&tex);
    EXPECT_EQ(dest[5 * 16 + 5], 0xFFFFFFFFu) << c.how;  // texel (1, 1)
    c.change(tex);
    for (bool vector : {true, false}) {
      SwUseVectorSpans(vector);
      dest.assign(16 * 16, 0xFF000000);
      Draw(&tex);
      SwUseVectorSpans(true);
      EXPECT_EQ(dest[9 * 16 + 13], 0xFFFFFFFFu) << c.how << (vector ? "" : ", portable");  // texel (3, 2)
      EXPECT_EQ(dest[5 * 16 + 5], 0xFF000000u) << c.how << (vector ? "" : ", portable");
    }
  }
}

}  // namespace
}  // namespace Kite
