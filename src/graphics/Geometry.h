// Small value types of 2-D geometry: vector, 3 x 3 matrix, a transform kept
// in parts until it needs a full matrix, four-corner quad and the vertex of
// textured triangles.
#pragma once

#include <cstdint>

#include "graphics/Rect.h"

namespace Kite {

struct KiteVector2 {
  float x = 0;
  float y = 0;
  constexpr KiteVector2() = default;
  constexpr KiteVector2(float ax, float ay) : x(ax), y(ay) {}
  constexpr KiteVector2 operator+(const KiteVector2& o) const { return {x + o.x, y + o.y}; }
  constexpr KiteVector2 operator-(const KiteVector2& o) const { return {x - o.x, y - o.y}; }
  constexpr KiteVector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const KiteVector2& o) const { return x == o.x && y == o.y; }
};

// Row-major: a point (x, y) maps to (m00 x + m01 y + m02, m10 x + m11 y + m12).
class Matrix3 {
 public:
  float m[3][3];

  Matrix3() { LoadIdentity(); }
  // Identity when the flag is set; the contents are left as they are otherwise.
  explicit Matrix3(bool loadIdentity) {
    if (loadIdentity) LoadIdentity();
  }

  void LoadIdentity();
  Matrix3 operator*(const Matrix3& o) const {
    Matrix3 out(false);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        float s = 0;
        for (int k = 0; k < 3; ++k) s += m[r][k] * o.m[k][c];
        out.m[r][c] = s;
      }
    return out;
  }
  KiteVector2 TransformPoint(const KiteVector2& p) const;
  void TransformVector3(float x, float y, float z, float& ox, float& oy, float& oz) const;

  // Each composing operation replaces M by Op x M: the new operation is
  // applied after the earlier ones.
  void Translate(float dx, float dy);
  void RotateRad(float a);  // positive turns counter-clockwise on screen
  void RotateDeg(float d);
  void Scale(float sx, float sy);
};

// Translation, rotation and scale kept apart until a combination needs a
// full matrix. Readers look at the fields directly.
class Transform2D {
 public:
  Matrix3 matrix{false};
  bool needsRebuild = true;
  bool fullMatrix = false;
  bool hasRotation = false;
  bool hasScale = false;
  float preTranslateX = 0, preTranslateY = 0;
  float postTranslateX = 0, postTranslateY = 0;
  float scaleX = 1, scaleY = 1;
  float angle = 0;

  Transform2D() = default;

  void Translate(float dx, float dy);
  void RotateRad(float a);
  void RotateDeg(float d) { RotateRad(d * 3.1415927f / 180.0f); }
  void Scale(float sx, float sy);
  void MakeComplex();
  void MakeMatrix();
  const Matrix3& GetMatrix();
};

// Corners top-left, top-right, bottom-right, bottom-left.
struct Quad {
  KiteVector2 corners[4];

  Quad() = default;
  explicit Quad(const Rect& r);
  void Translate(float dx, float dy);
  // True when the point is on the inner side of (or on) every edge of a
  // convex quad in the corner order above.
  bool Contains(const KiteVector2& p) const;
  KiteVector2& operator[](int i) { return corners[i]; }
  const KiteVector2& operator[](int i) const { return corners[i]; }
};

Quad TransformQuad(const Matrix3& m, const Quad& q);
Quad MakeCenteredQuad(float w, float h);

// Vertex of a textured triangle: destination position, texture position as
// fractions of the whole image, packed ARGB colour (0 = none of its own).
struct TriVertex {
  float x = 0;
  float y = 0;
  float u = 0;
  float v = 0;
  uint32_t color = 0;
};

}  // namespace Kite
