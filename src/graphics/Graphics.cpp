// Drawing context: applies translation, clip and colour choice, then calls
// one image operation.
#include "graphics/Graphics.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "graphics/Font.h"

namespace Kite {

namespace {
// Towards zero, held to the int range: a widget placed near the end of the
// range translates its children past it. Not-a-number gives 0.
inline int Trunc(float v) {
  // 2147483648.0f is 2^31, which a float holds exactly. Any comparison with NaN is false, so NaN
  // gets past both bounds and reaches the isnan test.
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  if (std::isnan(v)) return 0;
  return static_cast<int>(v);
}

// A source rectangle that reaches outside the image is not drawn: the blits
// read exactly the pixels it names. (A negative x or y would read before the
// row or the whole picture.)
bool SourceOutside(const Image* image, const Rect& s) {
  // For an image 32 wide, s.x = 30 with width 4 reaches 34 and is rejected.
  return s.x < 0 || s.y < 0 || s.x + s.width > image->GetWidth() || s.y + s.height > image->GetHeight();
}
}  // namespace

Image* Graphics::EmptyImage() {
  // Created on the first call and shared by every Graphics built without a destination.
  static Image empty;
  return &empty;
}

Graphics::Graphics(Image* destImage) {
  mDestImage = destImage ? destImage : EmptyImage();
  mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
}

// Only the GraphicsState part is copied, so the copy starts with an empty state stack.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

// Saves only the GraphicsState part. PopState restores and drops the newest saved state, and does
// nothing when none is saved.
void Graphics::PushState() { mStateStack.push_back(static_cast<const GraphicsState&>(*this)); }

void Graphics::PopState() {
  if (mStateStack.empty()) return;
  CopyStateFrom(&mStateStack.back());
  mStateStack.pop_back();
}

void Graphics::SetClipRect(int x, int y, int w, int h) {
  // Replaces the clip with the translated rectangle held inside the destination. ClipRect below
  // instead intersects it with the current clip, so ClipRect can only shrink the clip.
  mClipRect = Rect(Trunc(x + mTransX), Trunc(y + mTransY), w, h)
                  .Intersection(Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight()));
}

void Graphics::ClearClipRect() { mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight()); }

void Graphics::ClipRect(int x, int y, int w, int h) {
  mClipRect = Rect(Trunc(x + mTransX), Trunc(y + mTransY), w, h).Intersection(mClipRect);
}

void Graphics::FillRect(int x, int y, int w, int h) {
  if (mColor.alpha == 0) return;
  Rect r = Rect(Trunc(x + mTransX), Trunc(y + mTransY), w, h).Intersection(mClipRect);
  mDestImage->FillRect(r, mColor, mDrawMode);
}

void Graphics::DrawRect(int x, int y, int w, int h) {
  if (mColor.alpha == 0) return;
  // The outline covers (w + 1) x (h + 1) pixels; each edge is clipped on its own.
  FillRect(x, y, w + 1, 1);
  FillRect(x, y + h, w + 1, 1);
  // For x = 0, y = 0, w = 3, h = 2: the top and bottom rows are 4 pixels each at y = 0 and y = 2,
  // and the sides cover only y = 1 at x = 0 and x = 3, so the corners are not drawn twice.
  FillRect(x, y + 1, 1, h - 1);
  FillRect(x + w, y + 1, 1, h - 1);
}

bool Graphics::ClipLine(double* x1, double* y1, double* x2, double* y2) const {
  // The right and bottom limits become the last pixel inside the clip (right - 1, bottom - 1), so
  // both endpoints land on drawable pixels.
  double clipLeft = mClipRect.x, clipRight = mClipRect.x + mClipRect.width;
  double clipTop = mClipRect.y, clipBottom = mClipRect.y + mClipRect.height;
  double ax = *x1, ay = *y1, bx = *x2, by = *y2;

  // Left and right edges, with the smaller x first.
  if (bx < ax) std::swap(ax, bx), std::swap(ay, by);
  // A vertical line never reaches the divisions here: it is either rejected or lies between the
  // edges. The same holds for a horizontal line in the y pass. Example: clip x from 0 to 100, line
  // (-10, 0) to (110, 12), slope 0.1: the left cut gives (0, 1) and the right cut gives (99,
  // 10.9).
  if (ax < clipLeft) {
    if (bx < clipLeft) return false;
    ay = ay + (by - ay) / (bx - ax) * (clipLeft - ax);
    ax = clipLeft;
  }
  if (bx >= clipRight) {
    if (ax >= clipRight) return false;
    double nx = clipRight - 1;
    by = ay + (by - ay) / (bx - ax) * (nx - ax);
    bx = nx;
  }
  // Top and bottom edges, with the smaller y first.
  if (by < ay) std::swap(ax, bx), std::swap(ay, by);
  if (ay < clipTop) {
    if (by < clipTop) return false;
    ax = ax + (bx - ax) / (by - ay) * (clipTop - ay);
    ay = clipTop;
  }
  if (by >= clipBottom) {
    if (ay >= clipBottom) return false;
    double ny = clipBottom - 1;
    bx = ax + (bx - ax) / (by - ay) * (ny - ay);
    by = ny;
  }
  *x1 = ax, *y1 = ay, *x2 = bx, *y2 = by;
  return true;
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
  // The translation is added in double, so large coordinates cannot overflow int before clipping.
  double ax = x1 + static_cast<double>(mTransX), ay = y1 + static_cast<double>(mTransY);
  double bx = x2 + static_cast<double>(mTransX), by = y2 + static_cast<double>(mTransY);
  if (!ClipLine(&ax, &ay, &bx, &by)) return;
  mDestImage->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

void Graphics::DrawLineAA(int x1, int y1, int x2, int y2) {
  double ax = x1 + static_cast<double>(mTransX), ay = y1 + static_cast<double>(mTransY);
  double bx = x2 + static_cast<double>(mTransX), by = y2 + static_cast<double>(mTransY);
  if (!ClipLine(&ax, &ay, &bx, &by)) return;
  mDestImage->DrawLineAA(ax, ay, bx, by, mColor, mDrawMode);
}

void Graphics::DrawString(const std::wstring& text, int x, int y) {
  if (!mFont) return;
  mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

void Graphics::DrawImage(Image* image, int x, int y) {
  if (mScaleX != 1.0f || mScaleY != 1.0f) {
    // A scaled context goes through the source-rectangle overload, which stretches.
    DrawImage(image, x, y, Rect(0, 0, image->GetWidth(), image->GetHeight()));
    return;
  }
  int dx = Trunc(x + mTransX), dy = Trunc(y + mTransY);
  Rect c = Rect(dx, dy, image->GetWidth(), image->GetHeight()).Intersection(mClipRect);
  if (c.width <= 0 || c.height <= 0) return;
  // The source origin moves by however much the clip cut off the left and top of the destination.
  Rect s(c.x - dx, c.y - dy, c.width, c.height);
  mDestImage->Blt(image, c.x, c.y, s, ImageColor(), mDrawMode);
}

void Graphics::DrawImage(Image* image, int x, int y, const Rect& srcRect) {
  if (SourceOutside(image, srcRect)) return;
  int dx = Trunc(x + mTransX), dy = Trunc(y + mTransY);
  if (mScaleX != 1.0f || mScaleY != 1.0f) {
    // The size is rounded up, and the position is scaled about the scale origin and rounded down.
    // With scale 2, origin 0, dx = 10 and a source 5 wide, the image lands at x 20 with width 10.
    int w = static_cast<int>(std::ceil(srcRect.width * mScaleX));
    int h = static_cast<int>(std::ceil(srcRect.height * mScaleY));
    int left = static_cast<int>(std::floor((dx - mScaleOrigX) * mScaleX) + mScaleOrigX);
    int top = static_cast<int>(std::floor((dy - mScaleOrigY) * mScaleY) + mScaleOrigY);
    mDestImage->StretchBlt(image, Rect(left, top, w, h), srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
    return;
  }
  Rect c = Rect(dx, dy, srcRect.width, srcRect.height).Intersection(mClipRect);
  if (c.width <= 0 || c.height <= 0) return;
  Rect s(srcRect.x + c.x - dx, srcRect.y + c.y - dy, c.width, c.height);
  mDestImage->Blt(image, c.x, c.y, s, ImageColor(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* image, int x, int y, const Rect& srcRect) {
  if (SourceOutside(image, srcRect)) return;
  int dx = Trunc(x + mTransX), dy = Trunc(y + mTransY);
  Rect c = Rect(dx, dy, srcRect.width, srcRect.height).Intersection(mClipRect);
  if (c.width <= 0 || c.height <= 0) return;
  // Mirrored, the clipped-off destination columns on the left come from the source's right end.
  // With srcRect x 0 width 10 and the clip starting 3 pixels in, s keeps source columns 0 to 6,
  // and they show at destination columns 9 down to 3.
  Rect s(srcRect.x + srcRect.width - (c.x - dx) - c.width, srcRect.y + c.y - dy, c.width, c.height);
  mDestImage->BltMirror(image, c.x, c.y, s, ImageColor(), mDrawMode);
}

void Graphics::DrawImage(Image* image, const Rect& destRect, const Rect& srcRect) {
  // Only the translation is applied here: no source-range check and no context scale. The clip is
  // handed to the stretch.
  Rect d(Trunc(mTransX + destRect.x), Trunc(mTransY + destRect.y), destRect.width, destRect.height);
  mDestImage->StretchBlt(image, d, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageMirrorStretched(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror) {
  if (!mirror) {
    DrawImage(image, destRect, srcRect);
    return;
  }
  Rect d(Trunc(mTransX + destRect.x), Trunc(mTransY + destRect.y), destRect.width, destRect.height);
  mDestImage->StretchBltMirror(image, d, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageCel(Image* image, int x, int y, int cel) { DrawImage(image, x, y, image->GetCelRect(cel)); }

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle) {
  // The centre uses integer halves, so an image 7 wide turns about x = 3.
  DrawImageRotatedAbout(image, x, y, angle, image->GetWidth() / 2, image->GetHeight() / 2);
}

void Graphics::DrawImageRotatedAbout(Image* image, int x, int y, double angle, int centerX, int centerY,
                                     const Rect* srcRect) {
  DrawImageRotatedF(image, static_cast<float>(x), static_cast<float>(y), angle, static_cast<float>(centerX),
                    static_cast<float>(centerY), srcRect);
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                                 const Rect* srcRect) {
  // With no source rectangle the whole image is used.
  Rect src = srcRect ? *srcRect : Rect(0, 0, image->GetWidth(), image->GetHeight());
  mDestImage->BltRotated(image, x + mTransX, y + mTransY, src, mClipRect, ImageColor(), mDrawMode, angle, centerX,
                         centerY);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, float x, float y) {
  DrawImageMatrix(image, matrix, Rect(0, 0, image->GetWidth(), image->GetHeight()), x, y);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y) {
  mDestImage->BltMatrix(image, x + mTransX, y + mTransY, matrix, mClipRect, ImageColor(), mDrawMode, srcRect,
                        mLinearBlend);
}

void Graphics::DrawImageTransformF(Image* image, Transform2D& t, const Rect& srcRect, float x, float y) {
  // The point (x, y) is where the centre of srcRect lands. Each branch follows the parts the
  // transform holds and uses the cheapest drawing call that renders them.
  float hw = srcRect.width * 0.5f, hh = srcRect.height * 0.5f;
  float px = t.preTranslateX, py = t.preTranslateY, qx = t.postTranslateX, qy = t.postTranslateY;
  if (t.fullMatrix) {
    DrawImageMatrix(image, t.GetMatrix(), srcRect, x, y);
  } else if (t.hasRotation) {
    // The pivot is the source centre moved against the pre-translation. Adding 0.5 before Trunc
    // rounds non-negative positions to the nearest pixel.
    float cx = hw - px, cy = hh - py;
    float X = x + qx - cx + 0.5f, Y = y + qy - cy + 0.5f;
    DrawImageRotatedAbout(image, Trunc(X), Trunc(Y), t.angle, Trunc(cx), Trunc(cy), &srcRect);
  } else if (t.hasScale && t.scaleX == -1.0f && t.scaleY == 1.0f) {
    DrawImageMirror(image, Trunc(x + px + qx - hw + 0.5f), Trunc(y + py + qy - hh + 0.5f), srcRect);
  } else if (t.hasScale) {
    // A negative horizontal scale mirrors: the stretch gets the rectangle with
    // its x at the left edge and a positive width, and the mirror request.
    float a = t.scaleX * hw, b = t.scaleY * hh;
    bool mirror = t.scaleX < 0;
    float absA = std::fabs(a);
    // With scaleX -2, scaleY 1, hw 8 and hh 4, the destination spans x + qx - 16 with width 32 and
    // height 8, drawn mirrored.
    Rect d(Trunc(x + qx - absA), Trunc(y + qy - b), Trunc(2 * absA), Trunc(2 * b));
    DrawImageMirrorStretched(image, d, srcRect, mirror);
  } else {
    // Only translations are held, so it is a plain blit centred on (x, y).
    DrawImage(image, Trunc(x + px + qx - hw + 0.5f), Trunc(y + py + qy - hh + 0.5f), srcRect);
  }
}

void Graphics::DrawTrianglesTex(Image* texture, const TriVertex (*vertices)[3]) {
  // The count 2 means two triangles, six vertices. The translation is passed as floats and not
  // truncated.
  mDestImage->BltTrianglesTex(texture, vertices, 2, mClipRect, ImageColor(), mDrawMode, mTransX, mTransY,
                              mLinearBlend);
}

}  // namespace Kite
