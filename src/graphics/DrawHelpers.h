// Drawing functions over a Graphics used by the screens, widgets, scenes and
// effects: the colour of a pixel, quads filled and textured through a matrix,
// colour-escaped and word-wrapped text through a matrix, and filling a
// rectangle with an image: tiled, as a box with fixed edges, or aligned.
#pragma once

#include <string>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "graphics/Image.h"
#include "graphics/Rect.h"

namespace Kite {

class Graphics;

// Red, green and blue (0-255) of pixel (x, y) of the context's image, not
// translated; the alpha of color is left alone. False outside the image and
// for images without readable pixels.
bool GetPixelColor(Graphics* g, Color& color, int x, int y);

// Fills the quad (moved by the context's translation, not clipped) in the
// context's colour and draw mode; only when the context draws through 3-D.
void FillQuadD3D(Graphics* g, const KiteVector2 (&corners)[4]);
// The quad through the matrix, corners moved to pixel centres (-0.5), filled:
// through 3-D as FillQuadD3D, otherwise as two untextured triangles.
void FillQuadMatrix(Graphics* g, const Matrix3& matrix, const Quad& quad);
// The source rect of the image drawn onto the quad through the matrix (corners
// moved by -0.5) as two textured triangles in the context's colour.
void DrawImageQuad(Graphics* g, Image* image, const Matrix3& matrix, const Quad& quad, const Rect& src);

// A text in the context's image font, each glyph drawn through the matrix
// after being placed at (x, y) + its place in the text (y the baseline).
// Other fonts (system fonts) write nothing through a matrix, and nothing is
// written for a place or matrix that is not a number.
void DrawStringMatrix(Graphics* g, const std::wstring& text, const Matrix3& matrix, float x, float y);
// Graphics::WriteString at a float position, drawing through the matrix.
int WriteStringMatrix(Graphics* g, const std::wstring& text, const Matrix3& matrix, float x, float y, int width = -1,
                      int justification = 0, bool draw = true, int offset = 0, int length = -1, int oldColor = -1);
int WriteWordWrappedSegmentMatrix(Graphics* g, const std::wstring& text, const Matrix3& matrix, float x, float y,
                                  int width, int justification, int oldColor, int start, int length);
// Graphics::WriteWordWrapped at a float position through the matrix; every
// line is written, whatever the clip rectangle. The height written.
int WriteWordWrappedMatrix(Graphics* g, const std::wstring& text, const Matrix3& matrix, float x, float y, int width,
                           int lineSpacing = -1, int justification = -1);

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
