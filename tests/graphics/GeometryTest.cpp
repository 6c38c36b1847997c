/*
 * Unit tests for colour packing, rectangle intersection and containment, 3x3 matrix composition,
 * the two modes of Transform2D, and quad containment. Each test builds values through public
 * constructors and mutators, then checks fields or transformed points. No state is shared between
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "graphics/Rect.h"

using namespace Kite;

TEST(ColorTest, ConstructorsAndPacking) {
  // In Color(int), a zero top byte reads as opaque (0x00FF8000 gives alpha 255) and any other top
  // byte is the alpha. The two-argument form ignores the top byte and takes the given alpha.
  struct Case {
    Color c;
    int r, g, b, a;
  } cases[] = {
      {Color(), 0, 0, 0, 255},
      {Color(0x00FF8000), 255, 128, 0, 255},
      {Color(static_cast<int>(0x80FF8000u)), 255, 128, 0, 128},
      {Color(0x01000000), 0, 0, 0, 1},
      {Color(0x123456, 7), 0x12, 0x34, 0x56, 7},
      {Color(static_cast<int>(0xFF123456u), 9), 0x12, 0x34, 0x56, 9},
      {Color(1, 2, 3), 1, 2, 3, 255},
      {Color(1, 2, 3, 4), 1, 2, 3, 4},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(k.c.red, k.r);
    EXPECT_EQ(k.c.green, k.g);
    EXPECT_EQ(k.c.blue, k.b);
    EXPECT_EQ(k.c.alpha, k.a);
  }
  // ToInt always writes the alpha, so opaque black packs to 0xFF000000, not 0. Values with a
  // nonzero top byte round-trip exactly.
  EXPECT_EQ(static_cast<uint32_t>(Color(0, 0, 0, 255).ToInt()), 0xFF000000u);
  for (uint32_t v : {0x01000000u, 0x80FF8000u, 0xFFFFFFFFu, 0x7F123456u})
    EXPECT_EQ(static_cast<uint32_t>(Color(static_cast<int>(v)).ToInt()), v);
  // Channels are not masked: 256 spills into the next byte.
  EXPECT_EQ(static_cast<uint32_t>(Color(0, 0, 256, 0).ToInt()), 0x100u);
  // Whiteness needs alpha 255 as well, so 254 counts as not white.
  EXPECT_TRUE(Color::White.IsWhite());
  EXPECT_FALSE(Color(255, 255, 255, 254).IsWhite());
  EXPECT_TRUE(Color(255, 255, 255, 254).IsNotWhite());
  EXPECT_EQ(Color::Black, Color(0, 0, 0, 255));
}

TEST(RectTest, Intersection) {
  // Rectangles that only touch give a zero-width rectangle at the shared edge. A one-pixel gap
  // gives all zeros.
  EXPECT_EQ(Rect(0, 0, 10, 10).Intersection(Rect(10, 0, 5, 5)), Rect(10, 0, 0, 5));
  EXPECT_EQ(Rect(0, 0, 10, 10).Intersection(Rect(11, 0, 5, 5)), Rect(0, 0, 0, 0));
  EXPECT_EQ(Rect(0, 0, 10, 10).Intersection(Rect(2, 3, 4, 4)), Rect(2, 3, 4, 4));
  EXPECT_EQ(Rect(-5, -5, 10, 10).Intersection(Rect(0, 0, 10, 10)), Rect(0, 0, 5, 5));
  // Edges past the int32 range: a huge widget placed at 400 still clips to the screen.
  EXPECT_EQ(Rect(400, 300, INT32_MAX, INT32_MAX).Intersection(Rect(0, 0, 800, 600)), Rect(400, 300, 400, 300));
  // INT32_MIN plus INT32_MAX puts the right and bottom edges at -1. The second rectangle starts at
  // y -1, so the overlap has height 0 there.
  EXPECT_EQ(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX).Intersection(Rect(INT32_MIN, -1, INT32_MAX, INT32_MAX)),
            Rect(INT32_MIN, -1, INT32_MAX, 0));
  // The first rectangle ends at x -1 and the second starts at -10, so the overlap is 9 wide.
  EXPECT_EQ(Rect(INT32_MIN, 0, INT32_MAX, 1).Intersection(Rect(-10, 0, INT32_MAX, 1)), Rect(-10, 0, 9, 1));
  EXPECT_TRUE(Rect(400, 0, INT32_MAX, 1).Contains(INT32_MAX, 0));
  // Contains is half-open: x 0 is the right edge of a rectangle at -1 with width 1, so it is
  // outside.
  EXPECT_FALSE(Rect(-1, 0, 1, 1).Contains(0, 0));
  EXPECT_EQ(FRect::Intersection(FRect(0, 0, 10, 10), FRect(10, 2, 5, 5)), FRect(10, 2, 0, 5));
  EXPECT_EQ(FRect::Intersection(FRect(0, 0, 10, 10), FRect(10.5, 2, 5, 5)), FRect(0, 0, 0, 0));
  EXPECT_EQ(FRect::Intersection(FRect(0.5, 0, 10, 10), FRect(2, 2.25, 5, 50)), FRect(2, 2.25, 5, 7.75));
}

TEST(MatrixTest, ComposesLaterOperationsLast) {
  // Each call applies after the earlier ones: (0,0) moves to (10,0), then a 90-degree turn takes
  // it to (0,-10).
  Matrix3 m;
  m.Translate(10, 0);
  m.RotateDeg(90);
  KiteVector2 p = m.TransformPoint({0, 0});
  EXPECT_NEAR(p.x, 0, 1e-4);
  EXPECT_NEAR(p.y, -10, 1e-4);

  // (1,1) scales to (2,3), then translates to (3,4). TransformVector3 with z 1 gives the same
  // point and keeps z at 1.
  Matrix3 s;
  s.Scale(2, 3);
  s.Translate(1, 1);
  p = s.TransformPoint({1, 1});
  EXPECT_FLOAT_EQ(p.x, 3);
  EXPECT_FLOAT_EQ(p.y, 4);
  float x, y, z;
  s.TransformVector3(1, 1, 1, x, y, z);
  EXPECT_FLOAT_EQ(x, 3);
  EXPECT_FLOAT_EQ(z, 1);

  Matrix3 a, b;
  a.Translate(5, 6);
  b.Scale(2, 2);
  // In b * a, a applies first: (1,1) becomes (6,7), then (12,14).
  Matrix3 prod = b * a;  // translate, then scale
  p = prod.TransformPoint({1, 1});
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 14);
}

TEST(Transform2DTest, PartsAndFullMatrix) {
  Transform2D t;
  t.Translate(5, 0);
  t.RotateRad(0.5f);
  t.Translate(3, 0);
  EXPECT_FALSE(t.fullMatrix);
  EXPECT_TRUE(t.hasRotation);
  EXPECT_FLOAT_EQ(t.preTranslateX, 5);
  EXPECT_FLOAT_EQ(t.angle, 0.5f);
  EXPECT_FLOAT_EQ(t.postTranslateX, 3);
  // The matrix maps a point the same way the parts do.
  KiteVector2 p = t.GetMatrix().TransformPoint({1, 2});
  Matrix3 ref;
  ref.Translate(5, 0);
  ref.RotateRad(0.5f);
  ref.Translate(3, 0);
  KiteVector2 q = ref.TransformPoint({1, 2});
  EXPECT_NEAR(p.x, q.x, 1e-5);
  EXPECT_NEAR(p.y, q.y, 1e-5);

  struct Case {
    const char* name;
    void (*ops)(Transform2D&);
    bool full;
  } cases[] = {
      {"mirror", [](Transform2D& x) { x.Scale(-1, 1); }, false},
      {"mirror twice", [](Transform2D& x) { x.Scale(-1, 1), x.Scale(-1, 1); }, true},
      {"scale -2", [](Transform2D& x) { x.Scale(-2, 1); }, true},
      {"scale after translate", [](Transform2D& x) { x.Translate(1, 0), x.Scale(2, 2); }, true},
      {"negative y", [](Transform2D& x) { x.Scale(1, -1); }, true},
      {"rotate after scale", [](Transform2D& x) { x.Scale(2, 2), x.RotateRad(1); }, true},
      {"scale after rotate", [](Transform2D& x) { x.RotateRad(1), x.Scale(2, 2); }, true},
      {"translate after scale", [](Transform2D& x) { x.Scale(2, 2), x.Translate(4, 4); }, false},
  };
  for (const auto& c : cases) {
    Transform2D x;
    c.ops(x);
    EXPECT_EQ(x.fullMatrix, c.full) << c.name;
  }
  Transform2D m;
  m.Scale(-1, 1);
  EXPECT_FLOAT_EQ(m.scaleX, -1);
  EXPECT_TRUE(m.hasScale);

  // Full-matrix mode keeps composing on the matrix.
  Transform2D f;
  // (1,0) scales to (2,0), turns to (0,-2), then moves to (1,-2).
  f.Scale(2, 2);
  f.RotateRad(3.14159265f / 2);
  f.Translate(1, 0);
  KiteVector2 r = f.GetMatrix().TransformPoint({1, 0});
  EXPECT_NEAR(r.x, 1, 1e-4);
  EXPECT_NEAR(r.y, -2, 1e-4);
}

TEST(QuadTest, ContainsAndHelpers) {
  Quad q(Rect(0, 0, 10, 10));
  // Edges count as inside; points just outside do not.
  EXPECT_TRUE(q.Contains({0, 0}));
  EXPECT_TRUE(q.Contains({10, 5}));
  EXPECT_TRUE(q.Contains({5, 5}));
  EXPECT_FALSE(q.Contains({10.01f, 5}));
  EXPECT_FALSE(q.Contains({5, -0.01f}));
  // The same corners in reverse order reject the centre, so Contains depends on the winding.
  Quad ccw;
  ccw.corners[0] = q.corners[0];
  ccw.corners[1] = q.corners[3];
  ccw.corners[2] = q.corners[2];
  ccw.corners[3] = q.corners[1];
  EXPECT_FALSE(ccw.Contains({5, 5}));

  q.Translate(1, 2);
  EXPECT_EQ(q.corners[2], KiteVector2(11, 12));
  // The corners sit at plus and minus half the width and height.
  Quad c = MakeCenteredQuad(4, 6);
  EXPECT_EQ(c.corners[0], KiteVector2(-2, -3));
  EXPECT_EQ(c.corners[2], KiteVector2(2, 3));
  Matrix3 m;
  m.Translate(2, 3);
  // Each corner is transformed, so (-2,-3) shifted by (2,3) lands at the origin.
  Quad t = TransformQuad(m, c);
  EXPECT_EQ(t.corners[0], KiteVector2(0, 0));
}
