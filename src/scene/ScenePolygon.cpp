#include "scene/ScenePolygon.h"

#include <algorithm>
#include <cmath>

#include "graphics/Graphics.h"
#include "scene/SceneMath.h"
#include "graphics/Image.h"

namespace Kite {

namespace {

// The quad through the matrix with its corners on pixel centres; false when a
// corner is not a finite number.
bool PlaceQuad(const Matrix3& matrix, const Quad& quad, TriVertex* v) {
  Quad q = TransformQuad(matrix, quad);
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(q[i].x) || !std::isfinite(q[i].y)) return false;
    v[i].x = q[i].x - 0.5f;
    v[i].y = q[i].y - 0.5f;
  }
  return true;
}

// The colour packed ARGB for triangle vertices. A fully transparent colour
// gives 0, which the triangle path reads as "no colour of its own": callers
// then draw nothing.
uint32_t VertexColor(const Color& c) {
  if (c.alpha <= 0) return 0;
  auto channel = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return channel(c.alpha) << 24 | channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue);
}

}  // namespace

void ScenePolygon::ApplyKey(const SceneObjectKey* key) {
  SceneObject::ApplyKey(key);
  if (auto* k = dynamic_cast<const ScenePolygonKey*>(key)) {
    for (int i = 0; i < 4; ++i) mQuad[i] = k->quad[i];
  }
}

SceneObjectKey* ScenePolygon::StoreKey(SceneObjectKey* key) const {
  SceneObject::StoreKey(key);
  if (auto* k = dynamic_cast<ScenePolygonKey*>(key)) {
    for (int i = 0; i < 4; ++i) k->quad[i] = mQuad[i];
  }
  return key;
}

void ScenePolygon::Reset() {
  SceneObject::Reset();
  mQuad = Quad();
}

void ScenePolygon::Draw(Graphics* g) {
  int oldMode = g->GetDrawMode();
  Color oldColor = g->GetColor();
  g->SetDrawMode(mDrawMode);
  g->SetColor(ClampedColor(mEffectiveColor));
  FillSceneQuad(g, mMatrix, mQuad);
  g->SetDrawMode(oldMode);
  g->SetColor(oldColor);
}

void FillSceneQuad(Graphics* g, const Matrix3& matrix, const Quad& quad) {
  TriVertex v[4];
  const uint32_t color = VertexColor(g->GetColor());
  if (color == 0 || !PlaceQuad(matrix, quad, v)) return;
  for (auto& vertex : v) vertex.color = color;
  const TriVertex triangles[2][3] = {{v[0], v[1], v[3]}, {v[1], v[2], v[3]}};
  // The vertices carry the colour: the context's own must not tint it again.
  bool colorize = g->GetColorizeImages();
  g->SetColorizeImages(false);
  g->DrawTrianglesTex(nullptr, triangles);
  g->SetColorizeImages(colorize);
}

void DrawSceneImageQuad(Graphics* g, const Matrix3& matrix, Image* image, const Rect& source, const Quad& quad) {
  TriVertex v[4];
  if (image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0 || !PlaceQuad(matrix, quad, v)) return;
  const float w = static_cast<float>(image->GetWidth()), h = static_cast<float>(image->GetHeight());
  const float uLeft = source.x / w, uRight = uLeft + source.width / w;
  const float vTop = source.y / h, vBottom = vTop + source.height / h;
  const float u[4] = {uLeft, uRight, uRight, uLeft};
  const float vv[4] = {vTop, vTop, vBottom, vBottom};
  uint32_t color = VertexColor(g->GetColor());
  if (color == 0) return;
  // Plain white needs no modulation (which would darken the texels by a step).
  if (color == 0xFFFFFFFFu) color = 0;
  for (int i = 0; i < 4; ++i) {
    v[i].u = u[i];
    v[i].v = vv[i];
    v[i].color = color;
  }
  const TriVertex triangles[2][3] = {{v[0], v[1], v[3]}, {v[1], v[2], v[3]}};
  bool colorize = g->GetColorizeImages();
  g->SetColorizeImages(false);
  g->DrawTrianglesTex(image, triangles);
  g->SetColorizeImages(colorize);
}

}  // namespace Kite
