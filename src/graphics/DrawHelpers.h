// Filling a rectangle with an image: tiled, as a box with fixed edges, or
// one unscaled draw aligned inside it. The image widgets draw with these.
#pragma once

#include "graphics/Image.h"
#include "graphics/Rect.h"

namespace Kite {

class Graphics;

// Repeats the source over the destination from its top-left corner; the
// last column and row use the source's top-left part cut to the space left.
void DrawImageTiled(Graphics* g, Image* image, const Rect& dest, const Rect& src);
// Corners unscaled (only where both of their edges are non-zero), edges
// stretched along their side, the centre stretched both ways; all four
// edges 0: one stretch of the whole source.
void DrawImageBox(Graphics* g, Image* image, const Rect& src, const Rect& dest, int left, int right, int top,
                  int bottom);
// The source unscaled: per axis centred (alignment 0, rounded down), at the
// right or bottom (positive) or at the left or top (negative), plus offset.
void DrawImageAligned(Graphics* g, Image* image, const Rect& src, const Rect& dest, const Point& offset,
                      int alignH, int alignV);

}  // namespace Kite
