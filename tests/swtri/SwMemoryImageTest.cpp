// SwRasterizePolygon with a MemoryImage texture: the texture's alpha flags
// are brought up to date before drawing and decide whether it blends.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"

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

}  // namespace
}  // namespace Kite
