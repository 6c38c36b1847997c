// Sutherland-Hodgman clipping of one triangle to the clip rectangle.
#include "swtri/SwClip.h"

#include <cstdint>

namespace Kite {

TriVertex SwClipVertexPool[kSwClipMaxVertices];
int SwClipVertexPoolUsed = 0;

namespace {

// Truncates an interpolated channel; a position that is not a number (from
// vertices that are not) gives 0 instead of an undefined conversion.
uint32_t TruncChannel(float c) {
  if (!(c >= 0.0f)) return 0;
  return c >= 255.0f ? 255 : static_cast<uint32_t>(c);
}

// Interpolates every field from the outside vertex a toward the inside
// vertex b by t. Interpolating always from the outside vertex makes an edge
// shared by two triangles give the same new vertex in both.
void Interpolate(const TriVertex& a, const TriVertex& b, float t, TriVertex* r) {
  r->x = a.x + t * (b.x - a.x);
  r->y = a.y + t * (b.y - a.y);
  r->u = a.u + t * (b.u - a.u);
  r->v = a.v + t * (b.v - a.v);
  uint32_t color = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a.color >> shift) & 0xFF);
    const float cb = static_cast<float>((b.color >> shift) & 0xFF);
    color |= TruncChannel(ca + t * (cb - ca)) << shift;
  }
  r->color = color;
}

// One pass against one edge. Outside tells whether a vertex lies beyond the
// edge (strictly, so NaN and points on the edge are inside); Intersect makes
// the vertex where the polygon's side crosses it.
template <class Outside, class Intersect>
int ClipPass(const TriVertex* const* in, const TriVertex** out, float edge, Outside outside, Intersect intersect) {
  int n = 0;
  if (in[0] == nullptr) {
    out[0] = nullptr;
    return 0;
  }
  auto append = [&](const TriVertex* v) {
    if (n < kSwClipMaxVertices - 1) out[n++] = v;
  };
  auto made = [&](const TriVertex& from, const TriVertex& toward) -> const TriVertex* {
    if (SwClipVertexPoolUsed >= kSwClipMaxVertices) return nullptr;
    TriVertex* r = &SwClipVertexPool[SwClipVertexPoolUsed++];
    intersect(from, toward, edge, r);
    return r;
  };
  for (int i = 0; in[i] != nullptr; ++i) {
    const TriVertex* cur = in[i];
    const TriVertex* next = in[i + 1] != nullptr ? in[i + 1] : in[0];
    const bool curOut = outside(*cur, edge);
    const bool nextOut = outside(*next, edge);
    if (!curOut) append(cur);
    if (curOut != nextOut) {
      const TriVertex* v = curOut ? made(*cur, *next) : made(*next, *cur);
      if (v != nullptr) append(v);
    }
  }
  out[n] = nullptr;
  return n;
}

}  // namespace

void SwClipIntersectX(const TriVertex& a, const TriVertex& b, float edge, TriVertex* result) {
  Interpolate(a, b, (edge - a.x) / (b.x - a.x), result);
}

void SwClipIntersectY(const TriVertex& a, const TriVertex& b, float edge, TriVertex* result) {
  Interpolate(a, b, (edge - a.y) / (b.y - a.y), result);
}

int SwClipPassMinX(const TriVertex* const* in, const TriVertex** out, float edge) {
  return ClipPass(in, out, edge, [](const TriVertex& v, float e) { return v.x < e; }, SwClipIntersectX);
}

int SwClipPassMaxX(const TriVertex* const* in, const TriVertex** out, float edge) {
  return ClipPass(in, out, edge, [](const TriVertex& v, float e) { return v.x > e; }, SwClipIntersectX);
}

int SwClipPassMinY(const TriVertex* const* in, const TriVertex** out, float edge) {
  return ClipPass(in, out, edge, [](const TriVertex& v, float e) { return v.y < e; }, SwClipIntersectY);
}

int SwClipPassMaxY(const TriVertex* const* in, const TriVertex** out, float edge) {
  return ClipPass(in, out, edge, [](const TriVertex& v, float e) { return v.y > e; }, SwClipIntersectY);
}

int SwClipPolygon(const TriVertex* v0, const TriVertex* v1, const TriVertex* v2,
                  const TriVertex* out[kSwClipMaxVertices], float left, float right, float top, float bottom) {
  SwClipVertexPoolUsed = 0;
  // A triangle inside every edge comes through the four passes unchanged.
  auto inside = [&](const TriVertex& v) {
    return !(v.x < left) && !(v.x > right) && !(v.y < top) && !(v.y > bottom);
  };
  if (inside(*v0) && inside(*v1) && inside(*v2)) {
    out[0] = v0;
    out[1] = v1;
    out[2] = v2;
    out[3] = nullptr;
    return 3;
  }
  const TriVertex* triangle[4] = {v0, v1, v2, nullptr};
  const TriVertex* work[kSwClipMaxVertices];
  if (SwClipPassMinX(triangle, work, left) < 3) return 0;
  if (SwClipPassMaxX(work, out, right) < 3) return 0;
  if (SwClipPassMinY(out, work, top) < 3) return 0;
  const int n = SwClipPassMaxY(work, out, bottom);
  return n < 3 ? 0 : n;
}

}  // namespace Kite
