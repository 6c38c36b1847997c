// Clipping of one triangle to the clip rectangle, before fixed point:
// Sutherland-Hodgman, one pass per rectangle edge, carrying u, v and the four
// colour channels to the vertices it creates.
#pragma once

#include "graphics/Geometry.h"

namespace Kite {

// Longest polygon list, terminator included.
constexpr int kSwClipMaxVertices = 64;

// Vertices made by clipping live in a static pool of 64 records, reset by
// every SwClipPolygon call: a clipped polygon is valid until the next call.
extern TriVertex SwClipVertexPool[kSwClipMaxVertices];
extern int SwClipVertexPoolUsed;

// Clips the triangle (v0, v1, v2) to left <= x <= right, top <= y <= bottom.
// Returns 0 (nothing inside) or the 3 or more vertices of the clipped
// polygon, whose references are stored in out, followed by a null. A vertex
// on an edge is inside; so is a coordinate that is not a number.
int SwClipPolygon(const TriVertex* v0, const TriVertex* v1, const TriVertex* v2,
                  const TriVertex* out[kSwClipMaxVertices], float left, float right, float top, float bottom);

// The single passes: in and out are null-terminated lists; each returns the
// length of the list it wrote.
int SwClipPassMinX(const TriVertex* const* in, const TriVertex** out, float edge);
int SwClipPassMaxX(const TriVertex* const* in, const TriVertex** out, float edge);
int SwClipPassMinY(const TriVertex* const* in, const TriVertex** out, float edge);
int SwClipPassMaxY(const TriVertex* const* in, const TriVertex** out, float edge);

// The point where the segment from the outside vertex a to the inside
// vertex b crosses the vertical (X) or horizontal (Y) line at edge.
void SwClipIntersectX(const TriVertex& a, const TriVertex& b, float edge, TriVertex* result);
void SwClipIntersectY(const TriVertex& a, const TriVertex& b, float edge, TriVertex* result);

}  // namespace Kite
