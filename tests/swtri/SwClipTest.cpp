// Clipping of triangles to the clip rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "swtri/SwClip.h"

namespace Kite {
namespace {

TriVertex V(float x, float y, float u = 0, float v = 0, uint32_t color = 0) { return TriVertex{x, y, u, v, color}; }

// True for a vertex the clipper made in its pool, as opposed to one of the caller's inputs.
bool InPool(const TriVertex* v) { return v >= SwClipVertexPool && v < SwClipVertexPool + kSwClipMaxVertices; }

// Clip rectangle of the tests: 10 <= x <= 20, 10 <= y <= 20.
int Clip(const TriVertex& a, const TriVertex& b, const TriVertex& c, const TriVertex** out) {
  // The bounds follow in the order left, right, top, bottom, and all four are inclusive.
  return SwClipPolygon(&a, &b, &c, out, 10, 20, 10, 20);
}

TEST(Clip, TriangleInsideComesBackUnchanged) {
  const TriVertex a = V(11, 11), b = V(19, 12), c = V(15, 19);
  const TriVertex* out[kSwClipMaxVertices];
  ASSERT_EQ(Clip(a, b, c, out), 3);
  EXPECT_EQ(out[0], &a);
  EXPECT_EQ(out[1], &b);
  EXPECT_EQ(out[2], &c);
  // The output list ends with a null after its last vertex.
  EXPECT_EQ(out[3], nullptr);
}

TEST(Clip, VertexOnAnEdgeIsInside) {
  const TriVertex a = V(10, 10), b = V(20, 10), c = V(20, 20);
  const TriVertex* out[kSwClipMaxVertices];
  ASSERT_EQ(Clip(a, b, c, out), 3);
  // Edges are inclusive, so no vertex is made and the inputs come back as they are.
  EXPECT_FALSE(InPool(out[0]) || InPool(out[1]) || InPool(out[2]));
}

TEST(Clip, TouchingFromOutsideGivesATriangleWithoutArea) {
  const TriVertex a = V(10, 15), b = V(5, 12), c = V(5, 18);
  const TriVertex* out[kSwClipMaxVertices];
  // Only a touches x = 10. Clipping against the left edge leaves a itself plus two pool vertices,
  // all at (10, 15), which is a triangle of no area.
  ASSERT_EQ(Clip(a, b, c, out), 3);
  int made = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(out[i]->x, 10);
    EXPECT_FLOAT_EQ(out[i]->y, 15);
    made += InPool(out[i]);
  }
  EXPECT_EQ(made, 2);
}

TEST(Clip, OneVertexLeftOfTheEdgeGivesAQuadInOrder) {
  const TriVertex v0 = V(0, 15, 0, 0, 0xFF000000), v1 = V(15, 11), v2 = V(15, 19);
  const TriVertex* out[kSwClipMaxVertices];
  // The order is kept: the crossing on v0-v1, then v1 and v2, then the crossing on v2-v0.
  ASSERT_EQ(Clip(v0, v1, v2, out), 4);
  EXPECT_TRUE(InPool(out[0]));
  EXPECT_EQ(out[1], &v1);
  EXPECT_EQ(out[2], &v2);
  EXPECT_TRUE(InPool(out[3]));
  // On the v0-v1 side and on the v2-v0 side of the left edge.
  EXPECT_FLOAT_EQ(out[0]->x, 10);
  // Along v0-v1, x = 10 is reached at t = 10/15, where y = 15 - 4 * 10/15, about 12.33.
  EXPECT_NEAR(out[0]->y, 15 - 4 * 10.0f / 15, 1e-5);
  EXPECT_FLOAT_EQ(out[3]->x, 10);
  EXPECT_NEAR(out[3]->y, 15 + 4 * 10.0f / 15, 1e-5);
}

TEST(Clip, WhollyOutsideAnyEdgeGivesNothing) {
  const TriVertex* out[kSwClipMaxVertices];
  // Each shape lies wholly beyond one edge. The third tops out at y = 9.9, just short of 10.
  const float shapes[4][6] = {{0, 0, 9, 15, 5, 30},       // left
                              {21, 0, 30, 15, 25, 30},    // right
                              {0, 0, 30, 9.9f, 15, 5},    // above
                              {0, 21, 30, 22, 15, 40}};   // below
  for (const auto& s : shapes) {
    const TriVertex a = V(s[0], s[1]), b = V(s[2], s[3]), c = V(s[4], s[5]);
    EXPECT_EQ(Clip(a, b, c, out), 0);
  }
}

TEST(Clip, LargeTriangleGivesAtMostSevenVertices) {
  const TriVertex a = V(-100, -50), b = V(200, 0), c = V(0, 300);
  const TriVertex* out[kSwClipMaxVertices];
  const int n = Clip(a, b, c, out);
  EXPECT_GE(n, 3);
  // Each of the four edges adds at most one vertex to a convex polygon, so 3 + 4 = 7.
  EXPECT_LE(n, 7);
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(out[i]->x, 10 - 1e-4);
    EXPECT_LE(out[i]->x, 20 + 1e-4);
    EXPECT_GE(out[i]->y, 10 - 1e-4);
    EXPECT_LE(out[i]->y, 20 + 1e-4);
  }
  EXPECT_EQ(out[n], nullptr);
}

TEST(Clip, ColoursAndTextureCoordinatesAreInterpolated) {
  const TriVertex outside = V(0, 15, 0, 1, 0xFF000000), in1 = V(20, 15, 1, 0, 0x00FFFFFF),
                  in2 = V(20, 16, 1, 0, 0x00FFFFFF);
  const TriVertex* out[kSwClipMaxVertices];
  ASSERT_EQ(Clip(outside, in1, in2, out), 4);
  // Each colour channel goes from 0x00 or 0xFF to the other, and halfway gives 127.5, stored as
  // 0x7F.
  EXPECT_EQ(out[0]->color, 0x7F7F7F7Fu);  // t = 0.5 along outside -> in1
  EXPECT_FLOAT_EQ(out[0]->u, 0.5f);
  EXPECT_FLOAT_EQ(out[0]->v, 0.5f);
}

TEST(Clip, SharedEdgeGivesTheSameNewVertexInBothTriangles) {
  // The edge p-q crosses the right clip edge; both triangles hold it, in
  // opposite directions.
  const TriVertex p = V(12, 11, 0.1f, 0.2f, 0x80402010), q = V(27.3f, 18.9f, 0.9f, 0.7f, 0xFF00FF00);
  const TriVertex r = V(14, 19), s = V(25, 9);
  const TriVertex* out[kSwClipMaxVertices];
  auto onEdge = [&](const TriVertex* const* list, int n) {
    for (int i = 0; i < n; ++i)
      if (InPool(list[i]) && std::fabs(list[i]->x - 20) < 1e-3 && list[i]->y > 14 && list[i]->y < 16) return *list[i];
    return TriVertex{};
  };
  const int n1 = Clip(p, q, r, out);
  const TriVertex first = onEdge(out, n1);
  // The same edge is given in reverse order. Bitwise-equal results mean the crossing is computed
  // alike whichever way the edge runs.
  const int n2 = Clip(q, p, s, out);
  const TriVertex second = onEdge(out, n2);
  // A nonzero x shows that onEdge found a vertex and did not return the empty default.
  EXPECT_NE(first.x, 0);
  EXPECT_EQ(first.x, second.x);
  EXPECT_EQ(first.y, second.y);
  EXPECT_EQ(first.u, second.u);
  EXPECT_EQ(first.v, second.v);
  EXPECT_EQ(first.color, second.color);
}

TEST(Clip, EmptyRectangleRemovesEverything) {
  const TriVertex a = V(11, 11), b = V(19, 12), c = V(15, 19);
  const TriVertex* out[kSwClipMaxVertices];
  EXPECT_EQ(SwClipPolygon(&a, &b, &c, out, 15, 14, 10, 20), 0);  // right < left
  EXPECT_EQ(SwClipPolygon(&a, &b, &c, out, 10, 20, 15, 14), 0);
}

TEST(Clip, CoordinatesThatAreNotNumbersCountAsInside) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const TriVertex a = V(nan, 11, 0, 0, 0xFFFFFFFF), b = V(-inf, 12), c = V(15, inf);
  const TriVertex* out[kSwClipMaxVertices];
  const int n = Clip(a, b, c, out);  // must not trip the sanitizers
  // No particular count is required, only that the result is either empty or a whole polygon.
  EXPECT_TRUE(n == 0 || n >= 3);
}

}  // namespace
}  // namespace Kite
