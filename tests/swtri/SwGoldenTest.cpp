// Golden images: a rotated textured quad drawn through the polygon driver
// into each destination format, nearest and filtered. Run with
// KITE_SWTRI_REGENERATE=1 to rewrite the PNGs under tests/swtri/data/; a
// mismatch writes <name>.actual.png beside the golden one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SwTestSupport.h"
#include "swtri/SwVariants.h"

namespace Kite::SwTest {
namespace {

constexpr int kSize = 64;

// 16 x 16 texels: coloured cells, an alpha ramp down the rows and a fully
// transparent hole in the middle.
PlainTexture MakeTexture() {
  std::vector<uint32_t> t(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t r = ((x / 4) & 1) ? 0xF0 : 0x30, g = ((y / 4) & 1) ? 0xE0 : 0x20, b = 0x10 * x + y;
      uint32_t a = 255 - 8 * y;
      if (x >= 6 && x < 10 && y >= 6 && y < 10) a = 0;
      t[y * 16 + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  return PlainTexture(16, 16, std::move(t));
}

// Background: two greys in 8-pixel squares, as ARGB.
uint32_t Background(int x, int y) { return ((x / 8 + y / 8) & 1) ? 0xFF9A9A9A : 0x80404040; }

// The quad: corners of a 40 x 40 square turned by 30 degrees about the
// destination's centre, in the order top-left, top-right, bottom-left,
// bottom-right.
void QuadVertices(TriVertex v[4]) {
  const double a = 30 * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
  const double corners[4][2] = {{-20, -20}, {20, -20}, {-20, 20}, {20, 20}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = static_cast<float>(32.3 + corners[i][0] * c - corners[i][1] * s);
    v[i].y = static_cast<float>(31.7 + corners[i][0] * s + corners[i][1] * c);
    v[i].u = uv[i][0];
    v[i].v = uv[i][1];
    v[i].color = 0xFFFFFFFF;
  }
}

uint16_t To16(uint32_t c, int format) {
  const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  if (format == 0x565) return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  return static_cast<uint16_t>(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// 16-bit fields widened to 8 bits; an RGB555 pixel's bit 15 shows as alpha
// 255 (set) or 128 (clear).
void From16(uint16_t p, int format, uint8_t* rgba) {
  if (format == 0x565) {
    rgba[0] = static_cast<uint8_t>((p >> 11) << 3);
    rgba[1] = static_cast<uint8_t>(((p >> 5) & 0x3F) << 2);
    rgba[3] = 255;
  } else {
    rgba[0] = static_cast<uint8_t>(((p >> 10) & 0x1F) << 3);
    rgba[1] = static_cast<uint8_t>(((p >> 5) & 0x1F) << 3);
    rgba[3] = (p & 0x8000) ? 255 : 128;
  }
  rgba[2] = static_cast<uint8_t>((p & 0x1F) << 3);
}

struct GoldenCase {
  const char* name;
  int format;
  bool bilinear;
  Color color;
};

class GoldenQuad : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenQuad, MatchesTheGoldenImage) {
  const GoldenCase g = GetParam();
  SwRasterizerInit();
  PlainTexture tex = MakeTexture();
  TriVertex v[4];
  QuadVertices(v);
  const Rect clip(2, 3, 58, 57);
  RgbaImage image;
  image.width = image.height = kSize;
  image.rgba.resize(kSize * kSize * 4);
  if (g.format == 0x565 || g.format == 0x555) {
    Canvas16 c(kSize, kSize, 0);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) c.Set(x, y, To16(Background(x, y), g.format));
    SwRasterizePolygonFrom(g.color, clip, v, 4, &tex, c.Bits(), static_cast<int>(c.pitch), g.format, g.bilinear,
                           false);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) From16(c.At(x, y), g.format, &image.rgba[(y * kSize + x) * 4]);
  } else {
    Canvas32 c(kSize, kSize, 0);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) c.Set(x, y, Background(x, y));
    SwRasterizePolygonFrom(g.color, clip, v, 4, &tex, c.Bits(), static_cast<int>(c.pitch), g.format, g.bilinear,
                           false);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint32_t p = c.At(x, y);
        uint8_t* o = &image.rgba[(y * kSize + x) * 4];
        o[0] = static_cast<uint8_t>(p >> 16);
        o[1] = static_cast<uint8_t>(p >> 8);
        o[2] = static_cast<uint8_t>(p);
        o[3] = static_cast<uint8_t>(p >> 24);
      }
  }
  const std::string problem = CompareWithGolden(g.name, image);
  EXPECT_EQ(problem, "");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, GoldenQuad,
    ::testing::Values(GoldenCase{"quad_argb8888_nearest", 0x8888, false, Color::White},
                      GoldenCase{"quad_argb8888_bilinear_tinted", 0x8888, true, Color(255, 200, 160, 220)},
                      GoldenCase{"quad_xrgb8888_nearest", 0x888, false, Color::White},
                      GoldenCase{"quad_xrgb8888_bilinear_tinted", 0x888, true, Color(255, 200, 160, 220)},
                      GoldenCase{"quad_rgb565_nearest", 0x565, false, Color::White},
                      GoldenCase{"quad_rgb565_bilinear_tinted", 0x565, true, Color(255, 200, 160, 220)},
                      GoldenCase{"quad_rgb555_nearest", 0x555, false, Color::White},
                      GoldenCase{"quad_rgb555_bilinear_tinted", 0x555, true, Color(255, 200, 160, 220)}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kite::SwTest
