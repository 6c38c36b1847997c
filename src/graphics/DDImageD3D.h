// The Direct3D drawing of a display image: what each DDImage operation hands
// over when the image is the display's draw surface and the display draws
// through Direct3D (DDImage::UsesD3D, asked once per call in each operation).
// Each function receives the image, whose display holds the Direct3D interface.
#pragma once

#include <cstdint>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "graphics/Image.h"
#include "graphics/Rect.h"

namespace Kite {

class DDImage;

namespace DDImageD3D {

// Opens the frame's scene (which clears the draw surface) before a DirectDraw
// copy into the draw surface.
void BeginFrame(DDImage* image);
bool PolyFill(DDImage* image, const Point* points, int count, const Rect* clipRect, const Color& color,
              int drawMode, int tx, int ty);
void FillRect(DDImage* image, const Rect& rect, const Color& color, int drawMode);
void DrawLine(DDImage* image, double x1, double y1, double x2, double y2, const Color& color, int drawMode);
// At (x, y), linear filtering when filter is set.
void Blt(DDImage* image, Image* source, float x, float y, const Rect& srcRect, const Color& color, int drawMode,
         bool filter);
// At (x, y) under a translation, clipped to clipRect.
void BltClipF(DDImage* image, Image* source, float x, float y, const Rect& srcRect, const Rect& clipRect,
              const Color& color, int drawMode);
void BltMirror(DDImage* image, Image* source, float x, float y, const Rect& srcRect, const Color& color,
               int drawMode);
void BltRotated(DDImage* image, Image* source, float x, float y, const Rect& srcRect, const Rect& clipRect,
                const Color& color, int drawMode, double angle, float centerX, float centerY);
void StretchBlt(DDImage* image, Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                const Color& color, int drawMode, bool fastStretch, bool mirror);
void BltMatrix(DDImage* image, Image* source, float x, float y, const Matrix3& matrix, const Rect& clipRect,
               const Color& color, int drawMode, const Rect& srcRect, bool blend);
void BltTrianglesTex(DDImage* image, Image* texture, const TriVertex (*vertices)[3], int numTriangles,
                     const Rect& clipRect, const Color& color, int drawMode, float tx, float ty, bool blend);

}  // namespace DDImageD3D
}  // namespace Kite
