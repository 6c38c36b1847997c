// The Direct3D drawing of display images: each operation goes to the
// display's Direct3D interface, which draws into the draw surface.
#include "graphics/DDImageD3D.h"

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"

namespace Kite {
namespace DDImageD3D {

namespace {

// Finds the Direct3D interface through the image's display interface. It yields null when the
// image has no display interface or that interface holds no Direct3D interface, and every function
// below then draws nothing.
D3DInterface* Path(DDImage* image) {
  return image->mDDInterface != nullptr ? image->mDDInterface->d3dInterface : nullptr;
}

}  // namespace

// Calls PreDraw on the Direct3D interface when one is reachable; otherwise the call does nothing.
void BeginFrame(DDImage* image) {
  if (D3DInterface* d3d = Path(image)) d3d->PreDraw();
}

// This is the only function here that reports an outcome. It returns false when no Direct3D
// interface is reachable, so nothing was drawn, and true once the polygon has been handed over,
// whatever the interface then does with it.
bool PolyFill(DDImage* image, const Point* points, int count, const Rect* clipRect, const Color& color,
              int drawMode, int tx, int ty) {
  D3DInterface* d3d = Path(image);
  if (d3d == nullptr) return false;
  d3d->PolyFill(points, count, clipRect, color, drawMode, tx, ty);
  return true;
}

void FillRect(DDImage* image, const Rect& rect, const Color& color, int drawMode) {
  if (D3DInterface* d3d = Path(image)) d3d->FillRect(rect, color, drawMode);
}

void DrawLine(DDImage* image, double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
  if (D3DInterface* d3d = Path(image)) d3d->DrawLine(x1, y1, x2, y2, color, drawMode);
}

void Blt(DDImage* image, Image* source, float x, float y, const Rect& srcRect, const Color& color, int drawMode,
         bool filter) {
  // The filter flag goes through unchanged as the last argument of the interface's Blt.
  if (D3DInterface* d3d = Path(image)) d3d->Blt(source, x, y, srcRect, color, drawMode, filter);
}

void BltClipF(DDImage* image, Image* source, float x, float y, const Rect& srcRect, const Rect& clipRect,
              const Color& color, int drawMode) {
  if (D3DInterface* d3d = Path(image)) d3d->BltF(source, x, y, srcRect, clipRect, color, drawMode);
}

void BltMirror(DDImage* image, Image* source, float x, float y, const Rect& srcRect, const Color& color,
               int drawMode) {
  if (D3DInterface* d3d = Path(image)) d3d->BltMirror(source, x, y, srcRect, color, drawMode);
}

// The interface takes these arguments in another order: clipRect comes right after the position,
// then the colour, the mode and the centre, with srcRect and angle last.
void BltRotated(DDImage* image, Image* source, float x, float y, const Rect& srcRect, const Rect& clipRect,
                const Color& color, int drawMode, double angle, float centerX, float centerY) {
  if (D3DInterface* d3d = Path(image))
    d3d->BltRotated(source, x, y, clipRect, color, drawMode, centerX, centerY, srcRect, angle);
}

void StretchBlt(DDImage* image, Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                const Color& color, int drawMode, bool fastStretch, bool mirror) {
  if (D3DInterface* d3d = Path(image))
    d3d->StretchBlt(source, destRect, srcRect, clipRect, color, drawMode, fastStretch, mirror);
}

// Goes to the interface's general transformed copy. clipRect is passed by address, matrix and
// blend come before the position, and the last argument is always true.
void BltMatrix(DDImage* image, Image* source, float x, float y, const Matrix3& matrix, const Rect& clipRect,
               const Color& color, int drawMode, const Rect& srcRect, bool blend) {
  if (D3DInterface* d3d = Path(image))
    d3d->BltTransformed(source, &clipRect, color, drawMode, srcRect, matrix, blend, x, y, true);
}

void BltTrianglesTex(DDImage* image, Image* texture, const TriVertex (*vertices)[3], int numTriangles,
                     const Rect& /*clipRect*/, const Color& color, int drawMode, float tx, float ty, bool blend) {
  // Triangles are not clipped to the clip rectangle in 3-D.
  if (D3DInterface* d3d = Path(image)) d3d->BltTrianglesTex(texture, vertices, numTriangles, color, drawMode, tx, ty, blend);
}

}  // namespace DDImageD3D
}  // namespace Kite
