// Drawing context: a destination image plus translation, scale, clip, colour,
// font, draw mode and flags, with a stack of saved states. Every drawing
// operation applies the state and then calls exactly one image operation;
// Graphics itself touches no pixels.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "graphics/Image.h"
#include "graphics/Rect.h"

namespace Kite {

class Font;

class GraphicsState {
 public:
  Image* mDestImage = nullptr;  // never null (the shared empty image instead)
  float mTransX = 0, mTransY = 0;
  float mScaleX = 1.0f, mScaleY = 1.0f;
  float mScaleOrigX = 0, mScaleOrigY = 0;
  Rect mClipRect;
  Color mColor;  // (0, 0, 0, 255)
  Font* mFont = nullptr;  // borrowed
  int32_t mDrawMode = DRAWMODE_NORMAL;
  bool mColorizeImages = false;
  bool mFastStretch = false;
  bool mWriteColoredString = true;
  bool mLinearBlend = false;

  void CopyStateFrom(const GraphicsState* other) { *this = *other; }
};

class Graphics : public GraphicsState {
 public:
  std::list<GraphicsState> mStateStack;

  explicit Graphics(Image* destImage = nullptr);
  Graphics(const Graphics& other);
  Graphics& operator=(const Graphics&) = delete;
  virtual ~Graphics();

  // The static empty 0 x 0 image that a Graphics without a destination draws into.
  static Image* EmptyImage();

  Graphics* Create() const { return new Graphics(*this); }
  void CopyState(const GraphicsState* other) { CopyStateFrom(other); }
  void PushState();
  void PopState();

  Font* GetFont() const { return mFont; }
  void SetFont(Font* font) { mFont = font; }
  Color& GetColor() { return mColor; }
  void SetColor(const Color& color) { mColor = color; }
  void SetColorRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { mColor = Color(r, g, b, a); }
  int GetDrawMode() const { return mDrawMode; }
  void SetDrawMode(int mode) { mDrawMode = mode; }
  bool GetColorizeImages() const { return mColorizeImages; }
  void SetColorizeImages(bool on) { mColorizeImages = on; }
  void SetFastStretch(bool on) { mFastStretch = on; }
  void SetLinearBlend(bool on) { mLinearBlend = on; }
  void SetWriteColoredString(bool on) { mWriteColoredString = on; }
  void SetScale(float sx, float sy, float originX, float originY) {
    mScaleX = sx, mScaleY = sy, mScaleOrigX = originX, mScaleOrigY = originY;
  }
  Image* GetDestImage() const { return mDestImage; }
  const Rect& GetClipRect() const { return mClipRect; }

  void Translate(int dx, int dy) {
    mTransX += static_cast<float>(dx);
    mTransY += static_cast<float>(dy);
  }
  void SetClipRect(int x, int y, int w, int h);
  void SetClipRect(const Rect& r) { SetClipRect(r.x, r.y, r.width, r.height); }
  void ClearClipRect();
  void ClipRect(int x, int y, int w, int h);
  void ClipRect(const Rect& r) { ClipRect(r.x, r.y, r.width, r.height); }

  void FillRect(int x, int y, int w, int h);
  void FillRect(const Rect& r) { FillRect(r.x, r.y, r.width, r.height); }
  void DrawRect(int x, int y, int w, int h);
  void DrawRect(const Rect& r) { DrawRect(r.x, r.y, r.width, r.height); }
  void DrawLine(int x1, int y1, int x2, int y2);
  void DrawLineAA(int x1, int y1, int x2, int y2);
  // Clips a line to the clip rectangle (inclusive edges); false when rejected.
  bool ClipLine(double* x1, double* y1, double* x2, double* y2) const;

  void DrawString(const std::wstring& text, int x, int y);

  void DrawImage(Image* image, int x, int y);
  void DrawImage(Image* image, int x, int y, const Rect& srcRect);
  void DrawImage(Image* image, const Rect& destRect, const Rect& srcRect);
  void DrawImageMirror(Image* image, int x, int y, const Rect& srcRect);
  void DrawImageMirrorStretched(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror);
  void DrawImageCel(Image* image, int x, int y, int cel);
  void DrawImageRotated(Image* image, int x, int y, double angle);
  void DrawImageRotatedAbout(Image* image, int x, int y, double angle, int centerX, int centerY,
                             const Rect* srcRect = nullptr);
  void DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                         const Rect* srcRect = nullptr);
  void DrawImageMatrix(Image* image, const Matrix3& matrix, float x = 0, float y = 0);
  void DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x = 0, float y = 0);
  void DrawImageTransformF(Image* image, Transform2D& transform, const Rect& srcRect, float x, float y);
  void DrawImageTransform(Image* image, Transform2D& transform, const Rect& srcRect, float x, float y) {
    DrawImageTransformF(image, transform, srcRect, x, y);
  }
  // Two triangles: six vertices.
  void DrawTrianglesTex(Image* texture, const TriVertex (*vertices)[3]);

  // Text writers with colour escapes ("^RRGGBB^", "^oldclr^", "^^") and word wrap.
  int WriteString(const std::wstring& text, int x, int y, int width = -1, int justification = 0,
                  bool draw = true, int offset = 0, int length = -1, int oldColor = -1);
  int WriteWordWrappedSegment(const std::wstring& text, int x, int y, int width, int justification,
                              int oldColor, int start, int length);
  int WriteWordWrapped(const Rect& rect, const std::wstring& text, int lineSpacing = -1, int justification = -1,
                       int* maxWidth = nullptr);
  int GetWordWrappedHeight(int width, const std::wstring& text, int lineSpacing = -1);

  // A text laid out once at a width, as WriteWordWrapped writes it with this
  // context's font and escape rule: the lines (start and length in the text,
  // line position) and the height. Written again through
  // WriteWordWrappedLayout it costs the lines in the clip only, however
  // long the text.
  struct WrappedLayout {
    struct Line {
      int start;
      int length;
      int linePos;
    };
    std::vector<Line> lines;
    int height = 0;
  };
  WrappedLayout LayOutWordWrapped(const std::wstring& text, int width, int lineSpacing = -1);
  // What WriteWordWrapped(rect, text, lineSpacing, justification) writes,
  // from the text's layout at rect's width; the height.
  int WriteWordWrappedLayout(const Rect& rect, const std::wstring& text, const WrappedLayout& layout,
                             int lineSpacing = -1, int justification = -1);

 private:
  Color ImageColor() const { return mColorizeImages ? mColor : Color::White; }
};

}  // namespace Kite
