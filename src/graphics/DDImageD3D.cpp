// The Direct3D drawing of display images. This build has no Direct3D device:
// the display never turns 3-D on (its initialisation fails with RESULT_3D_FAIL
// first), so DDImage::UsesD3D never holds and nothing reaches these functions.
// The Direct3D path replaces their bodies with its drawing calls.
#include "graphics/DDImageD3D.h"

namespace Kite {
namespace DDImageD3D {

bool PolyFill(DDImage*, const Point*, int, const Rect*, const Color&, int, int, int) { return false; }
void FillRect(DDImage*, const Rect&, const Color&, int) {}
void DrawLine(DDImage*, double, double, double, double, const Color&, int) {}
void Blt(DDImage*, Image*, float, float, const Rect&, const Color&, int, bool) {}
void BltClipF(DDImage*, Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void BltMirror(DDImage*, Image*, float, float, const Rect&, const Color&, int) {}
void BltRotated(DDImage*, Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float, float) {}
void StretchBlt(DDImage*, Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool, bool) {}
void BltMatrix(DDImage*, Image*, float, float, const Matrix3&, const Rect&, const Color&, int, const Rect&, bool) {}
void BltTrianglesTex(DDImage*, Image*, const TriVertex (*)[3], int, const Rect&, const Color&, int, float, float,
                     bool) {}

}  // namespace DDImageD3D
}  // namespace Kite
