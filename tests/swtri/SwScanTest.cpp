// Coverage of the scan conversion: which pixels a triangle writes, shared
// edges drawn once, degenerate triangles, attribute start values, pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "SwTestSupport.h"
#include "swtri/SwScan.h"
#include "swtri/SwVariants.h"

namespace Kite::SwTest {
namespace {

// Counts the visits of every pixel.
struct CountOp {
  using Pixel = uint32_t;
  static constexpr int kFirstAttr = 6;
  static constexpr int kAttrCount = 2;
  void operator()(uint32_t* p, const uint32_t*) const { ++*p; }
};

// Records u and v at every visited pixel.
struct UvPixel {
  uint32_t visits, u, v;
};
struct UvOp {
  using Pixel = UvPixel;
  static constexpr int kFirstAttr = 6;
  static constexpr int kAttrCount = 2;
  void operator()(UvPixel* p, const uint32_t* at) const {
    ++p->visits;
    p->u = at[0];
    p->v = at[1];
  }
};

constexpr int kSize = 48;

void Fill(Canvas32& c, const SwTriangleSpanVertex& a, const SwTriangleSpanVertex& b, const SwTriangleSpanVertex& d) {
  const SwTriangleSpanVertex v[3] = {a, b, d};
  SwScan::ScanTriangle(v, c.Bits(), c.pitch, CountOp{});
}

int PixelCeil(double v) { return static_cast<int>(std::ceil(v)); }

// Every pixel with ceil(x0) <= X < ceil(x1) and ceil(y0) <= Y < ceil(y1)
// exactly once, nothing else.
void ExpectRectangle(Canvas32& c, double x0, double y0, double x1, double y1) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const bool inside = x >= PixelCeil(x0) && x < PixelCeil(x1) && y >= PixelCeil(y0) && y < PixelCeil(y1);
      ASSERT_EQ(c.At(x, y), inside ? 1u : 0u) << "pixel (" << x << ", " << y << ")";
    }
}

struct RectCase {
  double x0, y0, x1, y1;
};

class RectangleSplit : public ::testing::TestWithParam<RectCase> {};

TEST_P(RectangleSplit, EveryPixelDrawnOnceWhicheverDiagonalAndOrder) {
  const RectCase r = GetParam();
  const SwTriangleSpanVertex tl = SpanVertex(r.x0, r.y0), tr = SpanVertex(r.x1, r.y0);
  const SwTriangleSpanVertex bl = SpanVertex(r.x0, r.y1), br = SpanVertex(r.x1, r.y1);
  // Both diagonals, each triangle in every vertex order.
  const std::array<std::array<SwTriangleSpanVertex, 3>, 4> splits = {{
      {tl, tr, bl}, {tr, br, bl}, {tl, tr, br}, {tl, br, bl}}};
  for (int diagonal = 0; diagonal < 2; ++diagonal) {
    for (int order = 0; order < 6; ++order) {
      Canvas32 c(kSize, kSize, 0);
      for (int t = 0; t < 2; ++t) {
        std::array<int, 3> idx = {0, 1, 2};
        for (int k = 0; k < order; ++k) std::next_permutation(idx.begin(), idx.end());
        const auto& tri = splits[diagonal * 2 + t];
        Fill(c, tri[idx[0]], tri[idx[1]], tri[idx[2]]);
      }
      SCOPED_TRACE(::testing::Message() << "diagonal " << diagonal << " order " << order);
      ExpectRectangle(c, r.x0, r.y0, r.x1, r.y1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rects, RectangleSplit,
                         ::testing::Values(RectCase{10, 0, 20, 1},            // columns 10..19
                                           RectCase{10.5, 0, 20.5, 1},        // columns 11..20
                                           RectCase{2, 3, 30, 40},            // integer corners
                                           RectCase{2.25, 3.75, 30.5, 40.125},  // fractional corners
                                           RectCase{0, 0, 47, 1.5},           // wide and flat
                                           RectCase{5.9, 0.1, 6.1, 44.9}));   // one column

// A jittered mesh of triangles sharing edges, with a straight outline: the
// pixels of the outline's rectangle are drawn exactly once.
TEST(ScanCoverage, JitteredMeshHasNoGapsAndNoOverlaps) {
  constexpr int kCells = 5, kCell = 8;
  constexpr double kX0 = 2, kY0 = 3;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> jitter(-kCell * 65536 / 5, kCell * 65536 / 5);
    SwTriangleSpanVertex pts[kCells + 1][kCells + 1];
    for (int j = 0; j <= kCells; ++j)
      for (int i = 0; i <= kCells; ++i) {
        SwTriangleSpanVertex& p = pts[j][i];
        p = SpanVertex(kX0 + i * kCell, kY0 + j * kCell);
        if (i > 0 && i < kCells) p.x += jitter(rng);
        if (j > 0 && j < kCells) p.y += jitter(rng);
      }
    Canvas32 c(kSize, kSize, 0);
    for (int j = 0; j < kCells; ++j)
      for (int i = 0; i < kCells; ++i) {
        const auto &a = pts[j][i], &b = pts[j][i + 1], &d = pts[j + 1][i], &e = pts[j + 1][i + 1];
        if (rng() & 1) {
          Fill(c, a, b, d);
          Fill(c, e, d, b);
        } else {
          Fill(c, b, e, a);
          Fill(c, a, e, d);
        }
      }
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    ExpectRectangle(c, kX0, kY0, kX0 + kCells * kCell, kY0 + kCells * kCell);
  }
}

struct TriCase {
  const char* name;
  double x[3], y[3];
  int expectedPixels;
};

class TriangleCoverage : public ::testing::TestWithParam<TriCase> {};

// The same pixels in every vertex order, and the expected number of them.
TEST_P(TriangleCoverage, SamePixelsInEveryOrder) {
  const TriCase t = GetParam();
  std::array<int, 3> idx = {0, 1, 2};
  std::vector<uint32_t> first;
  do {
    Canvas32 c(kSize, kSize, 0);
    Fill(c, SpanVertex(t.x[idx[0]], t.y[idx[0]]), SpanVertex(t.x[idx[1]], t.y[idx[1]]),
         SpanVertex(t.x[idx[2]], t.y[idx[2]]));
    std::vector<uint32_t> px(c.width * c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) px[y * c.width + x] = c.At(x, y);
    EXPECT_EQ(std::count(px.begin(), px.end(), 1u), t.expectedPixels) << t.name;
    EXPECT_EQ(std::count_if(px.begin(), px.end(), [](uint32_t n) { return n > 1; }), 0) << t.name;
    if (first.empty())
      first = px;
    else
      EXPECT_EQ(px, first) << t.name << " order " << idx[0] << idx[1] << idx[2];
  } while (std::next_permutation(idx.begin(), idx.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriangleCoverage,
    ::testing::Values(TriCase{"flat top", {0, 10, 0}, {0, 0, 10}, 55},
                      TriCase{"flat bottom", {0, 0, 10}, {0, 10, 10}, 45},
                      TriCase{"one row", {0, 10, 0}, {2, 2, 3}, 10},
                      TriCase{"all y inside one row gap", {0, 20, 5}, {2.1, 2.5, 2.9}, 0},
                      TriCase{"collinear", {1, 10, 20}, {1, 10, 20}, 0},
                      TriCase{"two equal corners", {3, 3, 20}, {4, 4, 30}, 0},
                      TriCase{"one point", {7, 7, 7}, {7, 7, 7}, 0},
                      TriCase{"vertical sliver without a pixel centre", {5.1, 5.9, 5.5}, {0, 0, 30}, 0}));

// Exact reference: the integer point (X, Y) lies inside, or on a left or top
// edge. The fixed-point edges may stray from the exact ones by a few 65536ths
// of a pixel, so only points that close to an edge may differ.
struct ExactTriangle {
  int64_t x[3], y[3];
  // >0 inside, 0 on the edge line; distance in pixels through dist.
  int64_t Edge(int i, int64_t px, int64_t py, double* dist) const {
    const int j = (i + 1) % 3;
    const int64_t ex = x[j] - x[i], ey = y[j] - y[i];
    const int64_t e = ex * (py - y[i]) - ey * (px - x[i]);
    *dist = std::abs(static_cast<double>(e)) / std::hypot(double(ex), double(ey)) / 65536.0;
    return e;
  }
};

TEST(ScanCoverage, RandomTrianglesMatchTheExactTopLeftRule) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> coord(0, (kSize - 1) << 16);
  int compared = 0;
  for (int n = 0; n < 300; ++n) {
    SwTriangleSpanVertex v[3];
    ExactTriangle t;
    for (int i = 0; i < 3; ++i) {
      v[i].x = coord(rng);
      v[i].y = coord(rng);
      t.x[i] = v[i].x;
      t.y[i] = v[i].y;
    }
    const int64_t area = (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.y[1] - t.y[0]) * (t.x[2] - t.x[0]);
    if (area == 0) continue;
    if (area < 0) {  // make the edges run so that inside is positive
      std::swap(t.x[1], t.x[2]);
      std::swap(t.y[1], t.y[2]);
    }
    Canvas32 c(kSize, kSize, 0);
    SwScan::ScanTriangle(v, c.Bits(), c.pitch, CountOp{});
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        bool inside = true;
        double nearest = 1e9;
        for (int i = 0; i < 3; ++i) {
          double d;
          const int64_t e = t.Edge(i, int64_t{x} << 16, int64_t{y} << 16, &d);
          nearest = std::min(nearest, d);
          const int j = (i + 1) % 3;
          // On the edge line: a left edge (running up, y decreasing, in this
          // winding) or a top edge (horizontal, running right) keeps it.
          const bool keepsOnEdge = t.y[j] < t.y[i] || (t.y[j] == t.y[i] && t.x[j] > t.x[i]);
          if (e < 0 || (e == 0 && !keepsOnEdge)) inside = false;
        }
        ASSERT_LE(c.At(x, y), 1u);
        if ((c.At(x, y) == 1) != inside) {
          EXPECT_LT(nearest, 0.01) << "triangle " << n << " pixel (" << x << ", " << y << ")";
        }
        ++compared;
      }
  }
  EXPECT_GT(compared, 100000);
}

// The attributes at a pixel are those of its integer point: with u = x and
// v = y in texel units, every visited pixel reads almost exactly its own
// column and row, with the long edge on either side.
TEST(ScanAttributes, StartValuesFollowThePixelsIntegerPoint) {
  const double tris[][6] = {
      {2.3, 1.7, 40.6, 9.2, 12.1, 44.4},   // long edge on the left
      {40.6, 1.7, 2.3, 20.2, 35.1, 44.4},  // long edge on the right
      {0, 0, 47, 0, 0, 47},
  };
  for (const auto& t : tris) {
    Canvas<UvPixel> c(kSize, kSize, UvPixel{0, 0, 0});
    SwTriangleSpanVertex v[3];
    for (int i = 0; i < 3; ++i) v[i] = SpanVertex(t[2 * i], t[2 * i + 1], t[2 * i], t[2 * i + 1]);
    SwScan::ScanTriangle(v, c.Bits(), c.pitch, UvOp{});
    int visited = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const UvPixel p = c.At(x, y);
        if (p.visits == 0) continue;
        ++visited;
        EXPECT_NEAR(static_cast<int32_t>(p.u), x * 65536, 64) << x << "," << y;
        EXPECT_NEAR(static_cast<int32_t>(p.v), y * 65536, 64) << x << "," << y;
      }
    EXPECT_GT(visited, 300);
  }
}

// Skip(n) leaves a walk where n calls of Next leave it, over either half
// and across the middle vertex's row, with wrapping edges and attributes.
TEST(ScanWalk, SkipMovesOnAsNCallsOfNext) {
  std::mt19937 rng(5);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  int skips = 0;
  for (int round = 0; round < 2000; ++round) {
    SwTriangleSpanVertex v[3];
    for (auto& c : v) c = SpanVertex(uniform(-20, 300), uniform(-20, 300), uniform(-30000, 30000), uniform(-3, 3));
    SwScan::TriangleRows<6, 2> skipped, stepped;
    if (!skipped.Start(v)) continue;
    ASSERT_TRUE(stepped.Start(v));
    while (skipped.Has()) {
      const int32_t left = skipped.CurrentEdges().rowsLeft;
      ASSERT_GT(left, 0);
      const int32_t n = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(left));
      skipped.Skip(n);
      for (int32_t i = 0; i < n; ++i) stepped.Next();
      ++skips;
      ASSERT_EQ(skipped.Has(), stepped.Has());
      ASSERT_EQ(skipped.row, stepped.row);
      const auto a = skipped.CurrentEdges(), b = stepped.CurrentEdges();
      ASSERT_EQ(a.longX, b.longX);
      ASSERT_EQ(a.shortX, b.shortX);
      ASSERT_EQ(a.shortSlope, b.shortSlope);
      ASSERT_EQ(a.rowsLeft, b.rowsLeft);
      for (int i = 0; i < 2; ++i) ASSERT_EQ(skipped.attrLong[i], stepped.attrLong[i]);
      int32_t s1 = 0, e1 = 0, s2 = 0, e2 = 0;
      uint32_t at1[2] = {}, at2[2] = {};
      if (!skipped.Has()) break;
      ASSERT_EQ(skipped.RowSpan(s1, e1, at1), stepped.RowSpan(s2, e2, at2));
      EXPECT_EQ(s1, s2);
      EXPECT_EQ(e1, e2);
      EXPECT_EQ(at1[0], at2[0]);
      EXPECT_EQ(at1[1], at2[1]);
    }
  }
  EXPECT_GT(skips, 5000);
}

// A pitch that is not a whole number of pixels is truncated to whole pixels.
TEST(ScanAddressing, PitchIsTruncatedToWholePixels) {
  Canvas32 c32(10, 4, 0, 10 * 4 + 3);
  Fill(c32, SpanVertex(0, 0), SpanVertex(10, 0), SpanVertex(0, 4));
  Fill(c32, SpanVertex(10, 0), SpanVertex(10, 4), SpanVertex(0, 4));
  ExpectRectangle(c32, 0, 0, 10, 4);

  // 16-bit rows of a 1601-byte pitch lie 1600 bytes apart.
  Canvas16 c16(800, 3, 0, 1601);
  const SwTriangleSpanVertex v[2][3] = {{SpanVertex(0, 0, 0, 0, 0xFFFFFFFF), SpanVertex(800, 0, 0, 0, 0xFFFFFFFF),
                                         SpanVertex(0, 3, 0, 0, 0xFFFFFFFF)},
                                        {SpanVertex(800, 0, 0, 0, 0xFFFFFFFF), SpanVertex(800, 3, 0, 0, 0xFFFFFFFF),
                                         SpanVertex(0, 3, 0, 0, 0xFFFFFFFF)}};
  SwRgb565GouraudVColor(v[0], c16.Bits(), c16.pitch, nullptr, nullptr);
  SwRgb565GouraudVColor(v[1], c16.Bits(), c16.pitch, nullptr, nullptr);
  const auto* words = reinterpret_cast<const uint16_t*>(c16.bytes.data());
  for (int i = 0; i < 800 * 3; ++i) ASSERT_EQ(words[i], 0xFFFF) << i;
  EXPECT_EQ(c16.bytes[1600 * 3], 0);  // the byte past the last row is untouched
}

}  // namespace
}  // namespace Kite::SwTest
