// The variant table, the selector and the polygon driver.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "SwTestSupport.h"
#include "swtri/SwVariants.h"

namespace Kite::SwTest {
namespace {

// ---- Recording routines -----------------------------------------------------

struct Call {
  // Index of the table slot that was called, taken from the Spy instantiation's template argument,
  // so it shows which entry the driver chose.
  int entry;
  // Copies of the three span vertices as they were handed over, kept so tests can check the
  // fixed-point values after the driver's own buffers are gone.
  std::vector<SwTriangleSpanVertex> v;
  SwTextureInfo tex;
  SwConstantColor color;
};
// Shared record of every Spy call in call order; SpyTable clears it on construction, and each test
// reads it after drawing.
std::vector<Call> gCalls;

// One instantiation per table slot, so each recorder knows its own entry. It dereferences both tex
// and c, so every call through a spied table must pass non-null texture info and colour pointers.
template <int Entry>
void Spy(const SwTriangleSpanVertex* v, uint8_t*, uint32_t, const SwTextureInfo* tex, const SwConstantColor* c) {
  gCalls.push_back(Call{Entry, {v[0], v[1], v[2]}, *tex, *c});
}

// Fills the table with recorders while alive; the real table comes back after.
class SpyTable {
 public:
  // The real entries are saved before Fill overwrites all 128 slots; the other order would lose
  // them. gCalls is cleared last, so only calls made while this object lives are recorded.
  SpyTable() {
    std::memcpy(mSaved, SwTriangleFuncTable, sizeof mSaved);
    Fill(std::make_index_sequence<128>{});
    gCalls.clear();
  }
  // Restores the saved entries, so later tests in the same process draw through the real routines
  // again.
  ~SpyTable() { std::memcpy(SwTriangleFuncTable, mSaved, sizeof mSaved); }

 private:
  // The fold expression expands over 0..127 and stores Spy<I> in slot I, giving each slot a
  // distinct recorder.
  template <std::size_t... I>
  static void Fill(std::index_sequence<I...>) {
    ((SwTriangleFuncTable[I] = &Spy<static_cast<int>(I)>), ...);
  }
  // Sized to the 128 entries that the constructor and destructor copy with sizeof mSaved.
  SwTriangleFunc mSaved[128];
};

// The defaults give an untextured, opaque white vertex at (x, y).
TriVertex V(float x, float y, float u = 0, float v = 0, uint32_t color = 0xFFFFFFFF) {
  return TriVertex{x, y, u, v, color};
}

// Compares against the 16.16 conversion by truncation, for example x = 10 gives 655360.
bool SameXY(const SwTriangleSpanVertex& s, const TriVertex& t) {
  return s.x == static_cast<int32_t>(t.x * 65536) && s.y == static_cast<int32_t>(t.y * 65536);
}

// Large enough that the test shapes, all within 0..30, are never clipped and reach the routines as
// given.
const Rect kBigClip(0, 0, 1000, 1000);

// ---- Table and selector -----------------------------------------------------

TEST(VariantTable, HoldsTheNamedRoutinesAtTheirEntries) {
  SwRasterizerInit();
  std::set<SwTriangleFunc> distinct;
  for (SwTriangleFunc f : SwTriangleFuncTable) {
    ASSERT_NE(f, nullptr);
    distinct.insert(f);
  }
  // Only 71 routines fill the 128 slots, because the noop and the shared entries checked below
  // repeat.
  EXPECT_EQ(distinct.size(), 71u);
// Each named variant lives at block * 32 + index, one block of 32 per pixel format; for example
// block 2, index 6 is entry 70.
#define SW_CHECK_ENTRY(name, block, index) \
  EXPECT_EQ(SwTriangleFuncTable[(block) * 32 + (index)], name) << #name;
  SW_NAMED_VARIANTS(SW_CHECK_ENTRY)
#undef SW_CHECK_ENTRY
  EXPECT_EQ(SwTriangleFuncTable[48], SwArgb8888Tex);
  EXPECT_EQ(SwTriangleFuncTable[49], SwArgb8888TexBilinear);
  EXPECT_EQ(SwTriangleFuncTable[127], SwRgb555TexBlendVColorColorBilinear);
  // Below index 16 of each block, slots 0-3 and 8-11 hold the noop. Slots 4, 5, 12 and 13 share
  // one routine, and slots 6, 7, 14 and 15 share another, so bits 8 and 1 make no difference
  // there.
  for (int block = 0; block < 4; ++block) {
    for (int i : {0, 1, 2, 3, 8, 9, 10, 11}) EXPECT_EQ(SwTriangleFuncTable[block * 32 + i], &SwTriangleNoop);
    for (int i : {4, 5, 12, 13}) EXPECT_EQ(SwTriangleFuncTable[block * 32 + i], SwTriangleFuncTable[block * 32 + 4]);
    for (int i : {6, 7, 14, 15}) EXPECT_EQ(SwTriangleFuncTable[block * 32 + i], SwTriangleFuncTable[block * 32 + 6]);
  }
  EXPECT_EQ(SwTriangleFuncTable[70], SwRgb565GouraudVColorColor);
  SwRasterizerInit();  // a second fill writes the same
  EXPECT_EQ(SwTriangleFuncTable[127], SwRgb555TexBlendVColorColorBilinear);
}

TEST(VariantTable, IndexOfFormatAndFlags) {
  // Worked indices: 0x8888 with only the first flag is block 0 + 16 = 16, and the values 0 and 1
  // land in block 0 as well. 0x888 gives 32 + 16 = 48. 0x565 with the two middle flags gives 64 +
  // 4 + 2 = 70. 0x555 with every flag gives 96 + 31 = 127.
  EXPECT_EQ(SwTriangleFuncIndex(0x8888, true, false, false, false, false), 16);
  EXPECT_EQ(SwTriangleFuncIndex(0, true, false, false, false, false), 16);
  EXPECT_EQ(SwTriangleFuncIndex(1, true, false, false, false, false), 16);
  EXPECT_EQ(SwTriangleFuncIndex(0x888, true, false, false, false, false), 48);
  EXPECT_EQ(SwTriangleFuncIndex(0x565, false, false, true, true, false), 70);
  EXPECT_EQ(SwTriangleFuncIndex(0x555, true, true, true, true, true), 127);
}

TEST(VariantTable, EmptyEntriesAndTheNoopDrawNothing) {
  SwRasterizerInit();
  SwTriangleFunc saved[128];
  std::memcpy(saved, SwTriangleFuncTable, sizeof saved);
  // With every entry null, the call below must find nothing to run and return without writing. The
  // same call made after the restore paints (1, 1) white, which shows this flag set does draw.
  std::memset(SwTriangleFuncTable, 0, sizeof SwTriangleFuncTable);
  Canvas32 c(8, 8, 0x12345678);
  const SwTriangleSpanVertex v[3] = {SpanVertex(0, 0, 0, 0, 0xFFFFFFFF), SpanVertex(8, 0, 0, 0, 0xFFFFFFFF),
                                     SpanVertex(0, 8, 0, 0, 0xFFFFFFFF)};
  const SwConstantColor cc;
  const SwTextureInfo tex;
  SwRasterizeTriangle(v, c.Bits(), c.pitch, &tex, &cc, 0x8888, false, false, true, false, false);
  std::memcpy(SwTriangleFuncTable, saved, sizeof saved);
  // These flag sets select noop entries, so after the restore they must still leave every pixel at
  // its fill value.
  for (bool blended : {false, true})
    for (bool bilinear : {false, true})
      SwRasterizeTriangle(v, c.Bits(), c.pitch, &tex, &cc, 0x8888, false, blended, false, true, bilinear);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(c.At(x, y), 0x12345678u);
  SwRasterizeTriangle(v, c.Bits(), c.pitch, &tex, &cc, 0x8888, false, false, true, false, false);
  EXPECT_EQ(c.At(1, 1), 0xFFFFFFFFu);
}

// Every routine leaves its vertex records as they were, and writes only
// pixels of its triangle.
TEST(VariantTable, RoutinesKeepTheirInputsAndStayInTheTriangle) {
  SwRasterizerInit();
  PlainTexture tex(4, 4, 0x80FF8040);
  const SwTextureInfo info = tex.Info();
  const SwConstantColor cc{200, 100, 150, 250};
  const SwTriangleSpanVertex v[3] = {SpanVertex(2, 2, 0, 0, 0xFF102030), SpanVertex(10, 2, 4, 0, 0x80FFFFFF),
                                     SpanVertex(2, 10, 0, 4, 0x40FF0000)};
  // Entries below 64 (blocks 0 and 1) write 32-bit pixels and the rest write 16-bit pixels, so
  // each routine gets a canvas of its own pixel size.
  for (int entry = 0; entry < 128; ++entry) {
    // The routine gets a copy, and the memcmp below shows it left the copy unchanged.
    SwTriangleSpanVertex copy[3] = {v[0], v[1], v[2]};
    Canvas32 c32(12, 12, 0xFF000000);
    Canvas16 c16(12, 12, 0x0000);
    uint8_t* bits = entry < 64 ? c32.Bits() : c16.Bits();
    SwTriangleFuncTable[entry](copy, bits, entry < 64 ? c32.pitch : c16.pitch, &info, &cc);
    EXPECT_EQ(std::memcmp(copy, v, sizeof v), 0) << "entry " << entry;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        // Points with x + y = 12, such as (6, 6), lie on the hypotenuse from (10, 2) to (2, 10)
        // and must stay unwritten as well.
        const bool outside = x < 2 || y < 2 || x + y >= 12;
        if (!outside) continue;
        if (entry < 64)
          ASSERT_EQ(c32.At(x, y), 0xFF000000u) << "entry " << entry << " at " << x << "," << y;
        else
          ASSERT_EQ(c16.At(x, y), 0u) << "entry " << entry << " at " << x << "," << y;
      }
  }
}

// ---- Driver -------------------------------------------------------------------

TEST(PolygonDriver, FewerThanThreeVerticesDrawNothingButRecheckTheTexture) {
  SpyTable spy;
  PlainTexture tex(2, 2, 0xFFFFFFFF);
  const TriVertex v[2] = {V(1, 1), V(5, 5)};
  // Counts 0, 1 and 2 each recompute the texture once, but none reaches the point of fetching its
  // bits.
  for (int count = 0; count < 3; ++count)
    SwRasterizePolygonFrom(Color::White, kBigClip, v, count, &tex, nullptr, 0, 0x8888, false, false);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(tex.recomputeCalls, 3);
  EXPECT_EQ(tex.getBitsCalls, 0);
}

TEST(PolygonDriver, WalksTheVerticesAsAStripOfOneWinding) {
  SpyTable spy;
  const TriVertex v[5] = {V(10, 10), V(20, 10), V(10, 20), V(20, 20), V(10, 30)};
  SwRasterizePolygonFrom(Color::White, kBigClip, v, 5, nullptr, nullptr, 0, 0x8888, false, true);
  ASSERT_EQ(gCalls.size(), 3u);
  // Every second triangle swaps its last two vertices, so (1, 3, 2) keeps the winding of (0, 1,
  // 2).
  const int expected[3][3] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}};
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameXY(gCalls[t].v[i], v[expected[t][i]])) << t << "," << i;
}

// Compares only the entry and the raw vertex bytes; texture info and constant colour are ignored.
bool SameCalls(const std::vector<Call>& a, const std::vector<Call>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].entry != b[i].entry || std::memcmp(a[i].v.data(), b[i].v.data(), 3 * sizeof(SwTriangleSpanVertex)) != 0)
      return false;
  return true;
}

TEST(PolygonDriver, SkipsTrianglesOutsideTheClipAndGoesOn) {
  SpyTable spy;
  // The first triangle lies wholly outside; the second, (V1, V3, V2), reaches
  // inside and must come out exactly as when it is drawn on its own.
  const TriVertex v[4] = {V(-50, -50, 0, 0, 0xFF102030), V(-40, -50, 0, 0, 0x80FFFFFF), V(-50, -40, 0, 0, 0xFF00FF00),
                          V(30, 30, 0, 0, 0x40FF0000)};
  SwRasterizePolygonFrom(Color::White, Rect(0, 0, 100, 100), v, 4, nullptr, nullptr, 0, 0x8888, false, true);
  const std::vector<Call> strip = gCalls;
  gCalls.clear();
  // Drawn alone, this triangle must give the same calls. That shows the triangle lying outside
  // produced no call and did not change how the next one was converted or clipped.
  const TriVertex second[3] = {v[1], v[3], v[2]};
  SwRasterizePolygonFrom(Color::White, Rect(0, 0, 100, 100), second, 3, nullptr, nullptr, 0, 0x8888, false, true);
  ASSERT_GE(gCalls.size(), 1u);
  EXPECT_TRUE(SameCalls(strip, gCalls));
}

TEST(PolygonDriver, ConvertsToFixedPoint) {
  SpyTable spy;
  PlainTexture tex(64, 48, 0xFFFFFFFF);
  const TriVertex v[3] = {V(10.75f, 2, 0.5f, 1.0f, 0x80FF4020), V(-0.5f, 3), V(4, 8)};
  // The clip starts at x = -1, so the vertex at -0.5 is kept as given and its fixed-point x can be
  // checked.
  SwRasterizePolygonFrom(Color::White, Rect(-1, 0, 100, 100), v, 3, &tex, nullptr, 0, 0x8888, false, true);
  ASSERT_EQ(gCalls.size(), 1u);
  const SwTriangleSpanVertex& s = gCalls[0].v[0];
  // 10.75 * 65536 = 704512 = 0xAC000.
  EXPECT_EQ(s.x, 0xAC000);
  EXPECT_EQ(gCalls[0].v[1].x, -0x8000);
  // u is scaled by the texture width before 16.16: 0.5 * 64 = 32, giving 0x200000. v is scaled by
  // the height: 1.0 * 48 = 48, giving 0x300000.
  EXPECT_EQ(s.u, 0x200000);
  EXPECT_EQ(s.v, 0x300000);
  // Colour channels are 8-bit values shifted left by 16: alpha 0x80 becomes 0x800000, and red 0xFF
  // becomes 0xFF0000.
  EXPECT_EQ(s.a, 0x800000);
  EXPECT_EQ(s.r, 0xFF0000);
  EXPECT_EQ(s.g, 0x400000);
  EXPECT_EQ(s.b, 0x200000);
  EXPECT_EQ(gCalls[0].tex.texels, tex.texels.data());
  EXPECT_EQ(gCalls[0].tex.width, 64);
  EXPECT_EQ(gCalls[0].tex.texelCount, 64 * 48);
  // The texture bits are fetched once per draw.
  EXPECT_EQ(tex.getBitsCalls, 1);
}

struct FlagCase {
  const char* what;
  bool textured;
  uint32_t texel;
  Color color;
  bool bilinear, vertexColor;
  int format;
  int entry;
};

TEST(PolygonDriver, ChoosesTheEntryOfFormatAndFeatures) {
  // Entries add 16 for a texture, 8 for blending, 4 for vertex colour, 2 for a constant colour
  // other than white and 1 for bilinear to the format's block. For example, "everything" is 96 +
  // 16 + 8 + 4 + 2 + 1 = 127, and alpha 254 gives only 16 + 2 = 18.
  const FlagCase cases[] = {
      {"opaque texture, white", true, 0xFFFFFFFF, Color::White, false, false, 0x8888, 16},
      {"xrgb opaque texture", true, 0xFFFFFFFF, Color::White, false, false, 0x888, 48},
      {"almost white colour", true, 0xFFFFFFFF, Color(255, 255, 255, 254), false, false, 0x8888, 18},
      {"bilinear always blends", true, 0xFFFFFFFF, Color::White, true, false, 0x8888, 25},
      {"texture with alpha blends", true, 0x80FFFFFF, Color::White, false, false, 0x565, 88},
      {"texture with transparency blends", true, 0x00FFFFFF, Color::White, false, false, 0x555, 120},
      {"untextured never blends", false, 0, Color::White, true, true, 0x8888, 5},
      {"untextured with colour", false, 0, Color(1, 2, 3, 4), false, true, 0x565, 70},
      {"everything", true, 0x80FFFFFF, Color(1, 2, 3, 4), true, true, 0x555, 127},
  };
  for (const FlagCase& c : cases) {
    SpyTable spy;
    PlainTexture tex(2, 2, c.texel);
    const TriVertex v[3] = {V(1, 1), V(9, 1), V(1, 9)};
    SwRasterizePolygonFrom(c.color, kBigClip, v, 3, c.textured ? &tex : nullptr, nullptr, 0, c.format, c.bilinear,
                           c.vertexColor);
    ASSERT_EQ(gCalls.size(), 1u) << c.what;
    EXPECT_EQ(gCalls[0].entry, c.entry) << c.what;
    EXPECT_EQ(gCalls[0].color.alpha, c.color.alpha);
    EXPECT_EQ(gCalls[0].color.red, c.color.red);
  }
}

// The clip's left edge at x = 0 and bottom edge at y = 21 cut the triangle into a pentagon, which
// must come out as three triangles sharing the first vertex.
TEST(PolygonDriver, ClippedPolygonIsAFanAroundItsFirstVertex) {
  SpyTable spy;
  // Cut by the left and the bottom edge: a pentagon.
  const TriVertex v[3] = {V(-5, 5, 0, 0, 0xFF0000FF), V(20, 5, 0, 0, 0xFF00FF00), V(5, 30, 0, 0, 0xFFFF0000)};
  SwRasterizePolygonFrom(Color::White, Rect(0, 0, 40, 21), v, 3, nullptr, nullptr, 0, 0x8888, false, true);
  ASSERT_EQ(gCalls.size(), 3u);
  for (const Call& c : gCalls) {
    EXPECT_EQ(std::memcmp(&c.v[0], &gCalls[0].v[0], sizeof(SwTriangleSpanVertex)), 0);
  }
  // Neighbouring fan triangles share an edge: each one's last vertex is the next one's middle
  // vertex.
  EXPECT_EQ(std::memcmp(&gCalls[0].v[2], &gCalls[1].v[1], sizeof(SwTriangleSpanVertex)), 0);
  EXPECT_EQ(std::memcmp(&gCalls[1].v[2], &gCalls[2].v[1], sizeof(SwTriangleSpanVertex)), 0);
}

// Drawing through the real table.

// A picture larger than its clip rectangle paints every pixel of it, the
// last column and row included, and nothing beyond: a widget whose picture
// is clipped to it is painted whole (otherwise its last row keeps whatever
// was drawn there before, a tip or a dialog that has gone).
TEST(PolygonDriver, APolygonOverItsClipRectangleFillsItToTheLastColumnAndRow) {
  SwRasterizerInit();
  struct Case {
    Rect clip;
    std::vector<TriVertex> v;
  };
  const uint32_t w = 0xFFFFFFFF;
  // The first case spans far beyond the clip. The second sits on pixel centres inside a larger
  // destination. The third covers the destination's own last column and row.
  const Case cases[] = {
      {Rect(0, 0, 100, 100), {V(0, 0, 0, 0, w), V(200, 0, 0, 0, w), V(0, 200, 0, 0, w)}},
      // A quad exactly on its widget, placed on pixel centres as a scene
      // sprite is (-0.5), inside a larger destination.
      {Rect(10, 20, 80, 42),
       {V(9.5f, 19.5f, 0, 0, w), V(89.5f, 19.5f, 0, 0, w), V(9.5f, 61.5f, 0, 0, w), V(89.5f, 61.5f, 0, 0, w)}},
      // The last column and row of the destination itself.
      {Rect(0, 0, 128, 128),
       {V(-30.25f, -4, 0, 0, w), V(140, -4, 0, 0, w), V(-30.25f, 131.7f, 0, 0, w), V(140, 131.7f, 0, 0, w)}},
  };
  for (const Case& k : cases) {
    Canvas32 c(128, 128, 0);
    SwRasterizePolygonFrom(Color::White, k.clip, k.v.data(), static_cast<int>(k.v.size()), nullptr, c.Bits(), c.pitch,
                           0x8888, false, true);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x)
        ASSERT_EQ(c.At(x, y), k.clip.Contains(x, y) ? 0xFFFFFFFFu : 0u)
            << x << "," << y << " in the clip " << k.clip.x << "," << k.clip.y << " " << k.clip.width << "x"
            << k.clip.height;
  }
}

TEST(PolygonDriver, EmptyClipDrawsNothing) {
  SwRasterizerInit();
  Canvas32 c(32, 32, 0);
  const TriVertex v[3] = {V(0, 0, 0, 0, 0xFFFFFFFF), V(30, 0, 0, 0, 0xFFFFFFFF), V(0, 30, 0, 0, 0xFFFFFFFF)};
  // A zero width, a zero height and a negative width are each an empty clip.
  for (const Rect& clip : {Rect(0, 0, 0, 32), Rect(0, 0, 32, 0), Rect(5, 5, -3, 10)})
    SwRasterizePolygonFrom(Color::White, clip, v, 3, nullptr, c.Bits(), c.pitch, 0x8888, false, true);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(c.At(x, y), 0u);
}

// A rotated quad partly outside the clip, drawn half-transparent: every
// pixel is drawn at most once, including along the clip-made fans.
TEST(PolygonDriver, StripOfAClippedQuadDrawsEachPixelOnce) {
  SwRasterizerInit();
  Canvas32 c(64, 64, 0xFFFFFFFF);
  // Half-transparent black over white: one draw leaves about 0x7F in each channel, and a second
  // draw would leave about 0x3F.
  const uint32_t col = 0x80000000;
  const TriVertex v[4] = {V(-10.3f, 20.2f, 0, 0, col), V(40.6f, -12.9f, 0, 0, col), V(15.1f, 70.4f, 0, 0, col),
                          V(66.2f, 37.7f, 0, 0, col)};
  // The 0x888 format is used so the stored alpha stays 0xFF and only the colour channels record
  // how often a pixel was blended.
  SwRasterizePolygonFrom(Color::White, Rect(4, 4, 56, 56), v, 4, nullptr, c.Bits(), c.pitch, 0x888, false, true);
  int once = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = c.At(x, y);
      // Once gives 0x7F or 0x7E (the interpolated alpha may fall a hair
      // below 128); twice would give about 0x3F.
      const bool drawnOnce = p == 0xFF7F7F7F || p == 0xFF7E7E7E;
      ASSERT_TRUE(p == 0xFFFFFFFF || drawnOnce) << std::hex << p << " at " << std::dec << x << "," << y;
      const bool inClip = x >= 4 && x < 60 && y >= 4 && y < 60;
      if (!inClip) {
        ASSERT_EQ(p, 0xFFFFFFFFu);
      }
      once += drawnOnce;
    }
  // The centre must be drawn, so an empty canvas cannot pass.
  EXPECT_NE(c.At(30, 30), 0xFFFFFFFFu);
  EXPECT_GT(once, 2000);
}

// Vertices far outside the clip, not numbers, or edges too steep for 16.16
// slopes: nothing is written outside the clip rectangle (and, under the
// sanitizers, no arithmetic goes undefined).
TEST(PolygonDriver, WildVerticesNeverLeaveTheClipRectangle) {
  SwRasterizerInit();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float wild[] = {-1e30f, 1e30f, -3e9f, 3e9f, 40000.0f, -40000.0f, nan, inf, -inf, 20.0f, 20.00001f,
                        19.99999f, 8.0f, 55.9f, 1e-20f};
  std::mt19937 rng(3);
  // About one coordinate in three, and one u in four, is drawn from this list of extreme,
  // non-finite and near-integer values.
  std::uniform_int_distribution<int> pick(0, std::size(wild) - 1);
  std::uniform_real_distribution<float> near(-20, 80);
  PlainTexture tex(8, 8, 0x80FFFFFF);
  const Rect clip(8, 8, 48, 48);
  for (int n = 0; n < 2000; ++n) {
    TriVertex v[4];
    for (TriVertex& t : v) {
      t.x = (rng() % 3 == 0) ? wild[pick(rng)] : near(rng);
      t.y = (rng() % 3 == 0) ? wild[pick(rng)] : near(rng);
      t.u = (rng() % 4 == 0) ? wild[pick(rng)] : near(rng) / 50;
      t.v = near(rng) / 50;
      t.color = 0xFFFFFFFF;
    }
    // Texturing alternates every call, the format every two calls, and bilinear is chosen every
    // third call, so the wild vertices reach many table entries.
    const bool textured = n % 2 == 0;
    const int format = (n / 2) % 2 ? 0x565 : 0x8888;
    Canvas32 c32(64, 64, 0);
    Canvas16 c16(64, 64, 0);
    uint8_t* bits = format == 0x565 ? c16.Bits() : c32.Bits();
    const int pitch = format == 0x565 ? c16.pitch : c32.pitch;
    SwRasterizePolygonFrom(Color(255, 255, 255, 200), clip, v, 4, textured ? &tex : nullptr, bits, pitch, format,
                           n % 3 == 0, true);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Only pixels outside the clip are checked; inside it, anything may be drawn.
        if (clip.Contains(x, y)) continue;
        const uint32_t p = format == 0x565 ? c16.At(x, y) : c32.At(x, y);
        ASSERT_EQ(p, 0u) << "case " << n << " pixel " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace Kite::SwTest
