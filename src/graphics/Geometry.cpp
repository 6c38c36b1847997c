/*
 * Composes 3 x 3 row-major matrices by premultiplying, so each operation applies after the ones
 * before it, and maps points and quads through them. Transform2D keeps a pre-translation, one
 * scale or rotation, and a post-translation in separate fields and rebuilds the matrix from them
 * when asked. Once a call needs a combination those fields cannot hold, MakeComplex bakes them
 * into the matrix, and later calls compose into it directly.
 */
#include "graphics/Geometry.h"

#include <cmath>

namespace Kite {

void Matrix3::LoadIdentity() {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

KiteVector2 Matrix3::TransformPoint(const KiteVector2& p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]};
}

void Matrix3::TransformVector3(float x, float y, float z, float& ox, float& oy, float& oz) const {
  ox = m[0][0] * x + m[0][1] * y + m[0][2] * z;
  oy = m[1][0] * x + m[1][1] * y + m[1][2] * z;
  oz = m[2][0] * x + m[2][1] * y + m[2][2] * z;
}

void Matrix3::Translate(float dx, float dy) {
  Matrix3 op;
  op.m[0][2] = dx;
  op.m[1][2] = dy;
  *this = op * *this;
}

// With a = 90 degrees, (1, 0) maps to (0, -1), which points upward on a y-down screen.
void Matrix3::RotateRad(float a) {
  Matrix3 op;
  float c = std::cos(a), s = std::sin(a);
  op.m[0][0] = c;
  op.m[0][1] = s;
  op.m[1][0] = -s;
  op.m[1][1] = c;
  *this = op * *this;
}

void Matrix3::RotateDeg(float d) { RotateRad(d * 3.1415927f / 180.0f); }

void Matrix3::Scale(float sx, float sy) {
  Matrix3 op;
  op.m[0][0] = sx;
  op.m[1][1] = sy;
  *this = op * *this;
}

void Transform2D::Translate(float dx, float dy) {
  if (fullMatrix) {
    matrix.Translate(dx, dy);
    return;
  }
  needsRebuild = true;
  // Once a scale or rotation is held, a later translation must come after it, so it goes to the
  // post-translation that MakeMatrix applies last.
  if (hasRotation || hasScale) {
    postTranslateX += dx;
    postTranslateY += dy;
  } else {
    preTranslateX += dx;
    preTranslateY += dy;
  }
}

void Transform2D::RotateRad(float a) {
  if (fullMatrix) {
    matrix.RotateRad(a);
    return;
  }
  // MakeMatrix builds from the scale or the rotation, never both, so a rotation after a scale
  // needs the full matrix.
  if (hasScale) {
    MakeComplex();
    matrix.RotateRad(a);
    return;
  }
  angle += a;
  hasRotation = true;
  needsRebuild = true;
}

void Transform2D::Scale(float sx, float sy) {
  if (!fullMatrix) {
    // Scale(-1, 1) on scaleX 1 is absorbed as a mirror (scaleX -1). Scale(-2, 1) is not absorbed
    // and turns the transform into a full matrix.
    bool absorb = !hasRotation && preTranslateX == 0 && preTranslateY == 0 && sy >= 0 &&
                  (sx >= 0 || scaleX * sx == -1.0f);
    if (absorb) {
      scaleX *= sx;
      scaleY *= sy;
      hasScale = true;
      needsRebuild = true;
      return;
    }
    MakeComplex();
  }
  matrix.Scale(sx, sy);
}

void Transform2D::MakeComplex() {
  if (fullMatrix) return;
  MakeMatrix();
  fullMatrix = true;
}

void Transform2D::MakeMatrix() {
  // Does nothing while the fields are unchanged. Translate, RotateRad and an absorbed Scale set
  // needsRebuild.
  if (!needsRebuild) return;
  needsRebuild = false;
  matrix.LoadIdentity();
  matrix.m[0][2] = preTranslateX;
  matrix.m[1][2] = preTranslateY;
  if (hasScale) {
    matrix.m[0][0] = scaleX;
    matrix.m[1][1] = scaleY;
  } else if (hasRotation) {
    matrix.RotateRad(angle);
  }
  if (postTranslateX != 0 || postTranslateY != 0) matrix.Translate(postTranslateX, postTranslateY);
}

const Matrix3& Transform2D::GetMatrix() {
  if (!fullMatrix) MakeMatrix();
  return matrix;
}

Quad::Quad(const Rect& r) {
  float x = static_cast<float>(r.x), y = static_cast<float>(r.y);
  float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
  corners[0] = {x, y};
  corners[1] = {x + w, y};
  corners[2] = {x + w, y + h};
  corners[3] = {x, y + h};
}

void Quad::Translate(float dx, float dy) {
  for (auto& c : corners) {
    c.x += dx;
    c.y += dy;
  }
}

bool Quad::Contains(const KiteVector2& p) const {
  for (int i = 0; i < 4; ++i) {
    const KiteVector2& c = corners[i];
    // The & 3 wraps corner 3 back to corner 0.
    const KiteVector2& n = corners[(i + 1) & 3];
    // For corners (0,0), (10,0), (10,10), (0,10) and the point (5,5), the first edge gives 10 x 5
    // - 5 x 0 = 50. A zero result, a point on an edge, still counts as inside.
    float cross = (n.x - c.x) * (p.y - c.y) - (p.x - c.x) * (n.y - c.y);
    if (cross < 0) return false;
  }
  return true;
}

Quad TransformQuad(const Matrix3& m, const Quad& q) {
  Quad out;
  for (int i = 0; i < 4; ++i) out.corners[i] = m.TransformPoint(q.corners[i]);
  return out;
}

Quad MakeCenteredQuad(float w, float h) {
  float l = -w * 0.5f, t = -h * 0.5f;
  Quad q;
  q.corners[0] = {l, t};
  q.corners[1] = {l + w, t};
  q.corners[2] = {l + w, t + h};
  q.corners[3] = {l, t + h};
  return q;
}

}  // namespace Kite
