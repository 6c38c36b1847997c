// The vector span loops write exactly the pixels of the portable ones, on
// every destination format: every coverage over every destination alpha,
// random triangles over random destinations, textures and colours, and
// pictures drawn through the polygon driver with clip rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "SwTestSupport.h"
#include "swtri/SwVariants.h"

namespace Kite::SwTest {
namespace {

struct Entry {
  const char* name;
  const SwTriangleFunc* routine;
  int format;  // of the destination
};

const Entry kEntries[] = {
    {"SwArgb8888TexBlend", &SwArgb8888TexBlend, kSwFormatArgb8888},
    {"SwArgb8888TexBlendColor", &SwArgb8888TexBlendColor, kSwFormatArgb8888},
    {"SwXrgb8888TexBlend", &SwXrgb8888TexBlend, kSwFormatXrgb8888},
    {"SwXrgb8888TexBlendColor", &SwXrgb8888TexBlendColor, kSwFormatXrgb8888},
    {"SwRgb565TexBlend", &SwRgb565TexBlend, kSwFormatRgb565},
    {"SwRgb565TexBlendColor", &SwRgb565TexBlendColor, kSwFormatRgb565},
    {"SwRgb555TexBlend", &SwRgb555TexBlend, kSwFormatRgb555},
    {"SwRgb555TexBlendColor", &SwRgb555TexBlendColor, kSwFormatRgb555},
    {"SwArgb8888Tex", &SwArgb8888Tex, kSwFormatArgb8888},
    {"SwRgb565Tex", &SwRgb565Tex, kSwFormatRgb565},
    {"SwRgb555Tex", &SwRgb555Tex, kSwFormatRgb555},
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

bool Is16(int format) { return format == kSwFormatRgb565 || format == kSwFormatRgb555; }

std::string FormatName(int format) {
  char name[16];
  std::snprintf(name, sizeof name, "0x%X", static_cast<unsigned>(format));
  return name;
}

// A destination of 32- or 16-bit pixels, rows pitch bytes apart; pixels are
// read and written as 32-bit values (a 16-bit pixel takes the low half).
struct Dest {
  int width, height, bytesPerPixel;
  uint32_t pitch;
  std::vector<uint8_t> bytes;

  Dest(int format, int w, int h, uint32_t pitchBytes = 0)
      : width(w), height(h), bytesPerPixel(Is16(format) ? 2 : 4),
        pitch(pitchBytes ? pitchBytes : static_cast<uint32_t>(w * bytesPerPixel)),
        bytes(static_cast<size_t>(pitch) * h + 8) {}
  uint8_t* Bits() { return bytes.data(); }
  uint8_t* At(int x, int y) {
    return bytes.data() + static_cast<size_t>(y) * (pitch / bytesPerPixel) * bytesPerPixel +
           static_cast<size_t>(x) * bytesPerPixel;
  }
  uint32_t Get(int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, At(x, y), bytesPerPixel);
    return v;
  }
  void Set(int x, int y, uint32_t v) { std::memcpy(At(x, y), &v, bytesPerPixel); }
};

// One call of a routine: triangles and the constant colour.
struct Draw {
  std::vector<SwTriangleSpanVertex> triangles;
  SwConstantColor color;
};

// Expects the same pixels over the whole destination, with the bytes
// between rows and past the last one.
void ExpectSame(Dest& vector, Dest& portable, Dest& start, const std::string& what) {
  for (int y = 0; y < start.height; ++y)
    for (int x = 0; x < start.width; ++x)
      ASSERT_EQ(vector.Get(x, y), portable.Get(x, y))
          << what << ": pixel (" << x << ", " << y << ") of 0x" << std::hex << start.Get(x, y);
  ASSERT_TRUE(vector.bytes == portable.bytes) << what << ": bytes outside the pixels";
}

// Makes the draws with the vector loops and with the portable ones on
// copies of one destination and expects the same pixels; the vector loops
// draw twice, without and with the box of the texels that can show.
void ExpectSamePixels(const Entry& e, Dest& start, const std::vector<Draw>& draws, const SwTextureInfo& tex,
                      const char* what) {
  SwTextureInfo boxed = tex;
  boxed.hasShownBox = tex.width > 0;
  if (boxed.hasShownBox) boxed.shownBox = ShownBox(tex.width, tex.texelCount / tex.width, tex.texels);
  Dest portable = start;
  SwUseVectorSpans(false);
  for (const Draw& d : draws)
    for (size_t t = 0; t + 2 < d.triangles.size(); t += 3)
      (*e.routine)(&d.triangles[t], portable.Bits(), portable.pitch, &tex, &d.color);
  SwUseVectorSpans(true);
  for (const SwTextureInfo* info : {&tex, static_cast<const SwTextureInfo*>(&boxed)}) {
    Dest vector = start;
    for (const Draw& d : draws)
      for (size_t t = 0; t + 2 < d.triangles.size(); t += 3)
        (*e.routine)(&d.triangles[t], vector.Bits(), vector.pitch, info, &d.color);
    ExpectSame(vector, portable, start,
               std::string(e.name) + ", " + what + (info == &boxed ? ", with the box of the texels shown" : ""));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

class VectorVariants : public ::testing::TestWithParam<Entry> {
 protected:
  void SetUp() override {
    SwRasterizerInit();
    if (!SwUseVectorSpans(true)) GTEST_SKIP() << "no vector span loops on this machine";
  }
};

// Random texels, a third of them opaque.
std::vector<uint32_t> RandomTexels(size_t count, std::mt19937& rng) {
  std::vector<uint32_t> texels(count);
  for (uint32_t& t : texels) t = rng() % 3 == 0 ? (rng() | 0xFF000000) : rng();
  return texels;
}

// Random destination pixels, about half of them opaque.
void FillRandom(Dest& canvas, std::mt19937& rng) {
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) canvas.Set(x, y, rng() | (rng() % 2 == 0 ? 0xFF000000u : 0));
}

// Row r of a 256 x 256 destination has destination alpha x at column x and
// is drawn with the constant alpha r over an opaque texel, so every coverage
// 0..254 meets every destination alpha; the channels vary by row and column.
TEST_P(VectorVariants, EveryCoverageOverEveryDestinationAlpha) {
  const Entry& e = GetParam();
  for (uint32_t texel : {0xFFFFFFFFu, 0xFF80FF01u, 0x09FFFFFFu, 0xF0123456u}) {
    Dest start(e.format, 256, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        start.Set(x, y, static_cast<uint32_t>(x) << 24 | static_cast<uint32_t>(x * 7 + y) % 256 << 16 |
                            static_cast<uint32_t>(255 - y) << 8 | static_cast<uint32_t>(x ^ y));
    const std::vector<uint32_t> texels{texel};
    const SwTextureInfo tex{texels.data(), 1, 1};
    std::vector<Draw> draws;
    for (int row = 0; row < 256; ++row) {
      // One row-high rectangle sampling the texel's centre.
      const SwTriangleSpanVertex tl = SpanVertex(0, row, 0.5, 0.5), tr = SpanVertex(256, row, 0.5, 0.5);
      const SwTriangleSpanVertex bl = SpanVertex(0, row + 1, 0.5, 0.5), br = SpanVertex(256, row + 1, 0.5, 0.5);
      draws.push_back({{tl, tr, bl, tr, br, bl}, SwConstantColor{row, 255 - row, row / 2 + 100, 255}});
    }
    ExpectSamePixels(e, start, draws, tex, "coverage rows");
    if (HasFatalFailure()) return;
  }
}

// Random triangles, partly sampling outside the texture, over a destination
// with a wider pitch than its rows, with colours inside and outside 0..255.
TEST_P(VectorVariants, RandomTrianglesDrawTheSamePixels) {
  const Entry& e = GetParam();
  std::mt19937 rng(17);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    Dest start(e.format, 37, 29, 37 * 4 + 12);
    const uint32_t alphas[] = {0, 0xFE, 0xFF, 0x80};
    for (int y = 0; y < start.height; ++y)
      for (int x = 0; x < start.width; ++x) {
        const uint32_t pick = rng();
        start.Set(x, y, (pick & 3) == 3 ? pick : (alphas[pick & 3] << 24 | (rng() & 0xFFFFFF)));
      }
    const int tw = 1 + static_cast<int>(rng() % 9), th = 1 + static_cast<int>(rng() % 7);
    const std::vector<uint32_t> texels = RandomTexels(static_cast<size_t>(tw) * th, rng);
    const SwTextureInfo tex{texels.data(), tw, tw * th};
    std::vector<SwTriangleSpanVertex> tris;
    for (int t = 0; t < 4; ++t)
      for (int k = 0; k < 3; ++k)
        tris.push_back(SpanVertex(uniform(0, 36.99), uniform(0, 28.99), uniform(-2, tw + 2), uniform(-2, th + 2)));
    auto channel = [&] {
      return rng() % 16 == 0 ? static_cast<int>(rng() % 600) - 100 : static_cast<int>(rng() % 256);
    };
    ExpectSamePixels(e, start, {{tris, SwConstantColor{channel(), channel(), channel(), channel()}}}, tex,
                     "random triangles");
    if (HasFatalFailure()) return;
  }
}

// Triangles of up to 300 rows, whose rows are worked out in several
// batches, a batch ending inside either half of a triangle.
TEST_P(VectorVariants, TallTrianglesDrawTheSamePixels) {
  const Entry& e = GetParam();
  std::mt19937 rng(23);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  for (int round = 0; round < 40; ++round) {
    Dest start(e.format, 41, 301);
    FillRandom(start, rng);
    const int tw = 1 + static_cast<int>(rng() % 16), th = 1 + static_cast<int>(rng() % 64);
    const std::vector<uint32_t> texels = RandomTexels(static_cast<size_t>(tw) * th, rng);
    const SwTextureInfo tex{texels.data(), tw, tw * th};
    std::vector<SwTriangleSpanVertex> tris;
    for (int t = 0; t < 3; ++t) {
      // A top, a bottom far below it and a middle anywhere between.
      const double top = uniform(0, 60), bottom = uniform(200, 300.99), middle = uniform(top, bottom);
      for (double y : {top, middle, bottom})
        tris.push_back(SpanVertex(uniform(0, 40.99), y, uniform(-1, tw + 1), uniform(-1, th + 1)));
    }
    ExpectSamePixels(e, start, {{tris, SwConstantColor{230, 255, 255, 180}}}, tex, "tall triangles");
    if (HasFatalFailure()) return;
  }
}

// Textures on both sides of 2^15 texels and of 2^15 texels a row, up to
// where texel indexes stop fitting 16-bit products, sampled inside, beside
// and far outside them: coordinates below 0 wrap to columns and rows of
// 65,535 and near it, and columns from 2^15 on reach into later rows of a
// texture of more texels.
TEST_P(VectorVariants, TexturesAroundTwoToTheFifteenTexelsDrawTheSamePixels) {
  const Entry& e = GetParam();
  std::mt19937 rng(41);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  // A vertex whose texture coordinates, 0..65536 texels, are taken as
  // 16.16 values that wrap like the rasterizer's.
  auto vertex = [](double x, double y, double u, double v) {
    SwTriangleSpanVertex s = SpanVertex(x, y);
    s.u = static_cast<int32_t>(static_cast<uint32_t>(std::fmod(u + 65536.0, 65536.0) * 65536.0));
    s.v = static_cast<int32_t>(static_cast<uint32_t>(std::fmod(v + 65536.0, 65536.0) * 65536.0));
    return s;
  };
  const struct {
    int w, h;
  } sizes[] = {{181, 181}, {128, 256}, {2, 16384}, {129, 256}, {4, 9000}, {32767, 1}, {32767, 2}};
  for (const auto& size : sizes) {
    const std::vector<uint32_t> texels = RandomTexels(static_cast<size_t>(size.w) * size.h, rng);
    const SwTextureInfo tex{texels.data(), size.w, size.w * size.h};
    for (int round = 0; round < 60; ++round) {
      Dest start(e.format, 37, 29);
      FillRandom(start, rng);
      // Coordinates over the whole texture, or over a few texels (about
      // one a pixel) near its edges, or near column 2^15.
      const int kind = round % 3;
      const double u0 = kind == 1 ? uniform(-60, size.w + 20) : uniform(32700, 32800);
      const double v0 = kind == 1 ? uniform(-60, size.h + 20) : uniform(-10, size.h);
      std::vector<SwTriangleSpanVertex> tris;
      for (int k = 0; k < 6; ++k) {
        const double x = uniform(0, 36.99), y = uniform(0, 28.99);
        tris.push_back(kind == 0 ? vertex(x, y, uniform(-3, size.w + 3), uniform(-3, size.h + 3))
                                 : vertex(x, y, u0 + x * uniform(0.5, 2), v0 + y * uniform(0.5, 2)));
      }
      ExpectSamePixels(e, start, {{tris, SwConstantColor{200, 255, 100, 255}}}, tex, "textures near 2^15 texels");
      if (HasFatalFailure()) return;
    }
  }
}

// Pictures drawn upright, whose rows read texels side by side: at their own
// size and larger (eight pixels reading within eight texels) and smaller,
// at fractional places, mirrored, reaching past the texture's edges and
// ends, from textures narrower and wider than eight texels and with fewer
// texels than eight.
TEST_P(VectorVariants, UprightPicturesDrawTheSamePixels) {
  const Entry& e = GetParam();
  std::mt19937 rng(31);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  const struct {
    int w, h;
  } sizes[] = {{1, 3}, {2, 2}, {7, 5}, {8, 1}, {9, 9}, {16, 4}, {33, 12}, {48, 48}};
  for (const auto& size : sizes) {
    const std::vector<uint32_t> texels = RandomTexels(static_cast<size_t>(size.w) * size.h, rng);
    const SwTextureInfo tex{texels.data(), size.w, size.w * size.h};
    for (int round = 0; round < 30; ++round) {
      const double scales[] = {1.0, 1.0, 1.6, 3.0, 0.8};
      const double scale = scales[round % 5];
      const int width = static_cast<int>(size.w * scale) + 14;
      // Rows of 16-bit pixels an odd number of pixels apart.
      Dest start(e.format, width, static_cast<int>(size.h * scale) + 4, width * 4 + (Is16(e.format) ? 10 : 8));
      FillRandom(start, rng);
      const bool mirrored = round % 7 == 3;
      // Mostly inside the texture, now and then from before its start or past its end.
      const double u0 = round % 4 == 1 ? uniform(-3, 0) : uniform(0, 1), v0 = round % 6 == 5 ? uniform(-2, 0) : 0;
      const double w = size.w * scale + (round % 3 == 2 ? uniform(0, 9) : 0), h = size.h * scale;
      // Inside the destination: the routines draw triangles already clipped.
      const double x = uniform(0, start.width - 0.01 - w), y = uniform(0, start.height - 0.01 - h);
      const double uLeft = mirrored ? u0 + w / scale : u0, uRight = mirrored ? u0 : u0 + w / scale;
      const SwTriangleSpanVertex tl = SpanVertex(x, y, uLeft, v0), tr = SpanVertex(x + w, y, uRight, v0);
      const SwTriangleSpanVertex bl = SpanVertex(x, y + h, uLeft, v0 + h / scale);
      const SwTriangleSpanVertex br = SpanVertex(x + w, y + h, uRight, v0 + h / scale);
      ExpectSamePixels(e, start, {{{tl, tr, bl, tr, br, bl}, SwConstantColor{255, 180, 255, 230}}}, tex,
                       "upright pictures");
      if (HasFatalFailure()) return;
    }
  }
}

// Pictures whose texels show only inside a box, with transparent margins
// around it (the rows of their vector loops are cut to the box), drawn
// upright at their own size, larger and smaller, mirrored and turned by any
// angle, with coordinates reaching past the texture's edges, from boxes of
// one texel, at the texture's edges, of no texel at all, of the whole
// texture, and from textures too wide or too tall for the rows to be cut.
// The margins hold texels of alpha 0 with colours, and the box texels of
// every alpha.
TEST_P(VectorVariants, PicturesWithTransparentMarginsDrawTheSamePixels) {
  const Entry& e = GetParam();
  std::mt19937 rng(61);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  const struct {
    int w, h, left, top, right, bottom;
  } textures[] = {{48, 48, 9, 3, 39, 39}, {9, 9, 4, 4, 5, 5},       {13, 7, 6, 0, 13, 7},  {64, 3, 0, 1, 40, 2},
                  {5, 40, 0, 0, 0, 0},    {30, 30, 1, 1, 29, 29},   {12, 10, 0, 0, 12, 10},
                  {16385, 2, 16000, 0, 16100, 2},                   {2, 16385, 0, 16000, 2, 16100}};
  for (const auto& t : textures) {
    std::vector<uint32_t> texels(static_cast<size_t>(t.w) * t.h);
    for (int y = 0; y < t.h; ++y)
      for (int x = 0; x < t.w; ++x) {
        const bool inside = x >= t.left && x < t.right && y >= t.top && y < t.bottom;
        const uint32_t pick = rng();
        // Outside: alpha 0; inside: opaque, of alpha 0..9, or of any alpha.
        const uint32_t alpha = !inside ? 0 : pick % 3 == 0 ? 255 : pick % 3 == 1 ? pick % 10u : rng() >> 24;
        texels[static_cast<size_t>(y) * t.w + x] = (rng() & 0xFFFFFF) | alpha << 24;
      }
    const SwTextureInfo tex{texels.data(), t.w, t.w * t.h};
    for (int round = 0; round < 24; ++round) {
      Dest start(e.format, 61, 47, 61 * 4 + 4);
      FillRandom(start, rng);
      // A map from the destination to the texture: about the centre of the
      // box, turned, scaled and mirrored, the box's middle at a place of the
      // destination.
      const double angles[] = {0, 0, 1.5707963267948966, 3.141592653589793, 0.3, -2.2, 1e-4};
      const double angle = round < 7 ? angles[round] : uniform(-3.2, 3.2);
      const double scale = round % 4 == 1 ? uniform(0.4, 0.9) : round % 4 == 2 ? uniform(1.1, 3) : 1;
      const double mirror = round % 5 == 3 ? -1 : 1;
      const double cu = (t.left + t.right) / 2.0 + uniform(-3, 3), cv = (t.top + t.bottom) / 2.0 + uniform(-3, 3);
      const double cx = uniform(15, 46), cy = uniform(12, 35);
      const double c = std::cos(angle) / scale, s = std::sin(angle) / scale;
      auto vertex = [&](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        return SpanVertex(x, y, cu + mirror * (dx * c + dy * s), cv - dx * s + dy * c);
      };
      std::vector<SwTriangleSpanVertex> tris;
      // A quad over most of the destination, and loose triangles.
      const double l = uniform(0, 10), r = uniform(50, 60.99), tp = uniform(0, 8), b = uniform(38, 46.99);
      for (const auto& xy : {std::pair{l, tp}, {r, tp}, {l, b}, {r, tp}, {r, b}, {l, b}})
        tris.push_back(vertex(xy.first, xy.second));
      for (int k = 0; k < 6; ++k) tris.push_back(vertex(uniform(0, 60.99), uniform(0, 46.99)));
      ExpectSamePixels(e, start, {{tris, SwConstantColor{200, 255, 90, 255}}}, tex, "margins");
      if (HasFatalFailure()) return;
    }
    // Squares lined up with the texels, at their own size, twice it and
    // mirrored, whose pixels read texels exactly at their left or top edge
    // (steps of exactly one texel, or half of one): a row's cut falls on a
    // pixel that reads the box's first or last column or row.
    for (int round = 0; round < 40 && t.w <= 64 && t.h <= 64; ++round) {
      Dest start(e.format, 61, 47, 61 * 4 + 4);
      FillRandom(start, rng);
      const int sides[4][2] = {{32, 1}, {16, 1}, {16, 2}, {8, 2}};  // texels, pixels a texel
      const int side = sides[round % 4][0], zoom = sides[round % 4][1];
      const int x = static_cast<int>(rng() % static_cast<uint32_t>(61 - side * zoom + 1));
      const int y = static_cast<int>(rng() % static_cast<uint32_t>(47 - side * zoom + 1));
      const double u0 = t.left - 2 + static_cast<int>(rng() % 5), v0 = t.top - 2 + static_cast<int>(rng() % 5);
      const double u1 = u0 + side, v1 = v0 + side;
      const bool mirrored = round % 8 >= 4;
      const double uLeft = mirrored ? u1 : u0, uRight = mirrored ? u0 : u1;
      const int w = side * zoom;
      const SwTriangleSpanVertex tl = SpanVertex(x, y, uLeft, v0), tr = SpanVertex(x + w, y, uRight, v0);
      const SwTriangleSpanVertex bl = SpanVertex(x, y + w, uLeft, v1), br = SpanVertex(x + w, y + w, uRight, v1);
      ExpectSamePixels(e, start, {{{tl, tr, bl, tr, br, bl}, SwConstantColor{255, 255, 255, 200}}}, tex,
                       "squares lined up with the texels");
      if (HasFatalFailure()) return;
    }
  }
}

// Pictures on both sides of each choice the vector loops make for a
// triangle: its rows drawn as one stream of groups or row by row (triangles
// about 32 pixels wide), its groups' texels looked for side by side or
// gathered at once (rows reading about 8/7 of a texel a pixel, or crossing
// a row of texels about every 64 pixels), and its rows cut to the box of
// the texels shown or drawn whole (boxes leaving out none, a sixteenth, an
// eighth or more of the texture, whose last rows are transparent).
TEST_P(VectorVariants, PicturesOnBothSidesOfEachChoiceOfTheLoopsDrawTheSamePixels) {
  const Entry& e = GetParam();
  std::mt19937 rng(71);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  constexpr int kSide = 16;
  // A row's width in pixels and its change of u and v a pixel, in texels;
  // v grows by 0.7 a row.
  const struct {
    double width, du, dv;
  } rows[] = {{30, 0.45, 0},
              {31, 0.45, 0},
              {32, 0.45, 0},
              {33, 0.45, 0},
              {34, -0.45, 0},
              {12, 8.0 / 7 - 1e-3, 0},
              {12, 8.0 / 7 + 1e-3, 0},
              {12, -8.0 / 7 + 1e-3, 0},
              {12, 1, 1.0 / 64 - 1e-4},
              {12, 1, 1.0 / 64 + 1e-4},
              {12, -1, -1.0 / 64 + 1e-4}};
  for (int margin = 0; margin <= 3; ++margin) {
    std::vector<uint32_t> texels(static_cast<size_t>(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const uint32_t alpha = y >= kSide - margin ? 0 : 1 + rng() % 255;
        texels[static_cast<size_t>(y) * kSide + x] = (rng() & 0xFFFFFF) | alpha << 24;
      }
    const SwTextureInfo tex{texels.data(), kSide, kSide * kSide};
    for (const auto& r : rows)
      for (int round = 0; round < 3; ++round) {
        Dest start(e.format, 41, 23, 41 * 4 + 4);
        FillRandom(start, rng);
        const double x = uniform(0, 40.99 - r.width), y = uniform(0, 2.99), h = 20;
        const double uSpan = r.du * r.width;
        const double u0 = uSpan < 0 ? uniform(-uSpan, kSide) : uniform(0, kSide - uSpan), v0 = uniform(0, 1.5);
        auto vertex = [&](double dx, double dy) {
          return SpanVertex(x + dx, y + dy, u0 + r.du * dx, v0 + r.dv * dx + 0.7 * dy);
        };
        const SwTriangleSpanVertex tl = vertex(0, 0), tr = vertex(r.width, 0), bl = vertex(0, h),
                                   br = vertex(r.width, h);
        ExpectSamePixels(e, start, {{{tl, tr, bl, tr, br, bl}, SwConstantColor{230, 255, 200, 255}}}, tex,
                         "both sides of each choice");
        if (HasFatalFailure()) return;
      }
  }
}

// A picture drawn into its own pixels, each row's texels taken from the row
// above (drawn just before it) and from a column or two aside: every texel
// is read as the portable loop reads it, after the pixels drawn before it.
TEST_P(VectorVariants, APictureDrawnIntoItselfReadsItsPixelsAsDrawn) {
  const Entry& e = GetParam();
  std::mt19937 rng(29);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  for (int round = 0; round < 100; ++round) {
    Dest start(e.format, 23, 31);
    for (int y = 0; y < start.height; ++y)
      for (int x = 0; x < start.width; ++x) start.Set(x, y, (0x80u + rng() % 0x80u) << 24 | (rng() & 0xFFFFFF));
    // The destination's bytes read as texels: rows of pitch / 4 texels.
    const int texWidth = static_cast<int>(start.pitch / 4);
    const double du = uniform(-2, 2), dv = -1 - uniform(0, 0.9);
    std::vector<SwTriangleSpanVertex> tris;
    for (int k = 0; k < 3; ++k) {
      const double x = uniform(0, 22.99), y = uniform(0, 30.99);
      tris.push_back(SpanVertex(x, y, (x + du) * start.bytesPerPixel / 4, y + dv));
    }
    const SwConstantColor color{static_cast<int>(rng() % 256), 255, static_cast<int>(rng() % 256), 200};
    Dest vector = start, portable = start;
    for (Dest* c : {&vector, &portable}) {
      SwUseVectorSpans(c == &vector);
      const SwTextureInfo tex{reinterpret_cast<const uint32_t*>(c->Bits()), texWidth, texWidth * c->height};
      (*e.routine)(tris.data(), c->Bits(), c->pitch, &tex, &color);
    }
    SwUseVectorSpans(true);
    ExpectSame(vector, portable, start, std::string(e.name) + ", round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// Pictures drawn through the polygon driver, as the images draw them, with
// the vector loops and with the portable ones: opaque pictures (the plain
// routines) and pictures with alpha (the blended ones, their rows cut to the
// box of the texels that can show), in white and in a
// colour, upright at their own size, larger and smaller, mirrored and
// turned, at fractional places, against clip rectangles that cut them at
// every edge or leave a row or a column, into destinations of every format
// whose rows are an odd number of pixels long.
TEST(VectorSpans, PicturesThroughTheDriverDrawTheSamePixels) {
  SwRasterizerInit();
  if (!SwUseVectorSpans(true)) GTEST_SKIP() << "no vector span loops on this machine";
  std::mt19937 rng(53);
  const int formats[] = {kSwFormatArgb8888, kSwFormatXrgb8888, kSwFormatRgb565, kSwFormatRgb555};
  // Opaque, translucent, and translucent within transparent margins (whose
  // rows the vector loops cut).
  const struct {
    int w, h;
    bool alpha;
    int margin;
  } pictures[] = {{13, 11, false, 0}, {13, 11, true, 0}, {48, 48, true, 7}, {5, 40, false, 0}, {64, 3, true, 0},
                  {20, 17, true, 3}};
  const struct {
    double angle, scale;
    bool mirrored;
  } placements[] = {{0, 1, false},   {0, 1.5, false},        {0, 0.7, false},        {0, 1, true},
                    {0.4, 1, false}, {3.14159265, 1, false}, {1.5707963, 1.2, false}};
  const Rect clips[] = {{0, 0, 71, 53},  {9, 7, 30, 25}, {30, 20, 41, 33},
                        {0, 25, 71, 1}, {33, 0, 1, 53}, {2, 3, 17, 9}};
  const Color colors[] = {Color::White, Color(200, 255, 120, 170)};
  for (int format : formats)
    for (const auto& picture : pictures) {
      PlainTexture tex(picture.w, picture.h, RandomTexels(static_cast<size_t>(picture.w) * picture.h, rng));
      if (!picture.alpha)
        for (uint32_t& t : tex.texels) t |= 0xFF000000u;
      const int m = picture.margin;
      for (int y = 0; y < picture.h; ++y)
        for (int x = 0; x < picture.w; ++x)
          if (x < m || y < m || x >= picture.w - m || y >= picture.h - m)
            tex.texels[static_cast<size_t>(y) * picture.w + x] &= 0x00FFFFFFu;
      for (const auto& placement : placements)
        for (const Rect& clip : clips)
          for (const Color& color : colors) {
            Dest start(format, 71, 53, 71 * 4 + 4);
            FillRandom(start, rng);
            // The corners of the picture about a centre somewhere over the destination.
            const double cx = std::uniform_real_distribution<double>(10, 60)(rng);
            const double cy = std::uniform_real_distribution<double>(10, 43)(rng);
            const double c = std::cos(placement.angle) * placement.scale;
            const double s = std::sin(placement.angle) * placement.scale;
            TriVertex v[4];
            const double corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (int k = 0; k < 4; ++k) {
              const double x = (corners[k][0] - 0.5) * picture.w, y = (corners[k][1] - 0.5) * picture.h;
              const float u = static_cast<float>(placement.mirrored ? 1 - corners[k][0] : corners[k][0]);
              v[k] = TriVertex{static_cast<float>(cx + x * c - y * s), static_cast<float>(cy + x * s + y * c), u,
                               static_cast<float>(corners[k][1]), 0};
            }
            Dest vector = start, portable = start;
            for (Dest* d : {&vector, &portable}) {
              SwUseVectorSpans(d == &vector);
              SwRasterizePolygonFrom(color, clip, v, 4, &tex, d->Bits(), static_cast<int>(d->pitch), format, false,
                                     false);
            }
            SwUseVectorSpans(true);
            ExpectSame(vector, portable, start,
                       "format " + FormatName(format) + ", picture " + std::to_string(picture.w) + " x " +
                           std::to_string(picture.h) + ", angle " + std::to_string(placement.angle) + ", clip " +
                           std::to_string(clip.x) + "," + std::to_string(clip.y));
            if (HasFatalFailure()) return;
          }
    }
}


// A picture stretched over a destination whose top rows are the picture
// itself: the triangles over those rows (drawn by the portable loops, which
// read each texel after the pixels written before it) fill the picture's
// transparent rows, and the triangles below them, drawn by the vector loops,
// read those rows as they now are. Their rows are not cut to the box of the
// texels shown before the draw.
TEST(VectorSpans, APictureStretchedOverItselfShowsTheTexelsItsDrawGaveIt) {
  SwRasterizerInit();
  if (!SwUseVectorSpans(true)) GTEST_SKIP() << "no vector span loops on this machine";
  constexpr int kW = 32, kH = 16, kRows = 64;  // the picture: the top kH of kRows rows
  std::mt19937 rng(67);
  std::vector<uint32_t> start(static_cast<size_t>(kW) * kRows, 0xFF000000u);
  for (int i = 0; i < kW * kH; ++i)
    start[static_cast<size_t>(i)] = (rng() & 0xFFFFFF) | (i < kW * 4 ? 0xFF000000u : 0);  // rows 4.. transparent
  // The picture's rectangle over all rows, as a strip whose later
  // triangles lie below the picture's rows.
  const float xy[6][2] = {{0, 0}, {kW, 0}, {0, 20}, {kW, 20}, {0, kRows}, {kW, kRows}};
  TriVertex v[6];
  for (int k = 0; k < 6; ++k) v[k] = TriVertex{xy[k][0], xy[k][1], xy[k][0] / kW, xy[k][1] / kRows, 0};
  std::vector<uint32_t> drawn[2];
  for (int vector = 0; vector < 2; ++vector) {
    PlainTexture tex(kW, kH, start);
    SwUseVectorSpans(vector == 1);
    SwRasterizePolygonFrom(Color::White, Rect(0, 0, kW, kRows), v, 6, &tex, tex.texels.data(), kW * 4,
                           kSwFormatArgb8888, false, false);
    drawn[vector] = tex.texels;
  }
  SwUseVectorSpans(true);
  // Row 40 reads the picture's row 10, transparent before the draw and
  // filled by it.
  EXPECT_NE(drawn[0][40 * kW + 5], 0xFF000000u);
  for (size_t i = 0; i < drawn[0].size(); ++i)
    ASSERT_EQ(drawn[1][i], drawn[0][i]) << "pixel " << i % kW << "," << i / kW << ", vector loops against portable";
}

INSTANTIATE_TEST_SUITE_P(Entries, VectorVariants, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kite::SwTest
