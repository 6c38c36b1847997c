// Root of the image family (Image -> MemoryImage -> DDImage): size, source
// file, cel grid, animation description and the drawing primitives as
// virtual operations. Images do not clip: the drawing context (Graphics)
// translates and clips before it calls them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "graphics/Rect.h"

namespace Kite {

enum DrawMode : int32_t {
  DRAWMODE_NORMAL = 0,    // alpha blend
  DRAWMODE_ADDITIVE = 1,  // saturated add
};

// Integer point of a filled polygon.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

enum AnimType : int32_t {
  AnimType_None = 0,
  AnimType_Once = 1,
  AnimType_PingPong = 2,
  AnimType_Loop = 3,
};

// How the cels of an image form an animation; filled by the resource loader,
// which then calls Compute.
class AnimInfo {
 public:
  int32_t mAnimType = AnimType_None;
  int32_t mFrameDelay = 1;  // delay of a frame without one of its own
  int32_t mFrameCount = 1;
  std::vector<int32_t> mPerFrameDelay;  // empty: every frame uses mFrameDelay
  std::vector<int32_t> mFrameMap;       // cel shown at frame i; empty: cel i
  int32_t mTotalAnimTime = 0;

  void SetPerFrameDelay(int frame, int delay);
  void Compute(int numCels, int beginFrameTime = 0, int endFrameTime = 0);
};

class Image {
 public:
  std::string mFilePath;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mNumRows = 1;  // cel rows
  int32_t mNumCols = 1;  // cel columns
  AnimInfo* mAnimInfo = nullptr;  // owned

  Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  // Drawing slots. The base draws nothing except DrawRect and FillScanLines,
  // which go through FillRect.
  virtual bool PolyFill(const Point* points, int count, const Rect* clipRect, const Color& color, int drawMode,
                        int tx, int ty);
  virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
  virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
  virtual void ClearRect(const Rect& rect);
  virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
  virtual void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
  virtual void FillScanLines(const Span* spans, int count, const Color& color, int drawMode);
  virtual void FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                         const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                         int coverHeight);
  virtual void Blt(Image* image, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
  virtual void BltF(Image* image, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                    int drawMode);
  virtual void BltRotated(Image* image, float x, float y, const Rect& srcRect, const Rect& clipRect,
                          const Color& color, int drawMode, double angle, float centerX, float centerY);
  virtual void StretchBlt(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                          const Color& color, int drawMode, bool fastStretch);
  virtual void BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clipRect,
                         const Color& color, int drawMode, const Rect& srcRect, bool blend);
  // vertices: numTriangles contiguous triples.
  virtual void BltTrianglesTex(Image* texture, const TriVertex (*vertices)[3], int numTriangles,
                               const Rect& clipRect, const Color& color, int drawMode, float tx, float ty,
                               bool blend);
  virtual void BltMirror(Image* image, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
  virtual void StretchBltMirror(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                                const Color& color, int drawMode, bool fastStretch);

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  // A grid of no (or a negative number of) rows or columns, as a resource
  // attribute may give, counts as one.
  int GetCelWidth() const { return mNumCols > 0 ? mWidth / mNumCols : mWidth; }
  int GetCelHeight() const { return mNumRows > 0 ? mHeight / mNumRows : mHeight; }
  // Cel columns x rows, worked out in 64 bits and held to the int range.
  int GetCelCount() const;
  // A cel lying beyond the int range is placed at the far end of it, outside
  // every picture (the rectangle's far edge stays an int).
  Rect GetCelRect(int cel) const;
  Rect GetCelRect(int col, int row) const;
  const std::string& GetFilePath() const { return mFilePath; }
  void SetFilePath(const std::string& path) { mFilePath = path; }

  // The destination takes the source's cel grid and a copy of its animation.
  static void CopyAttributes(const Image* from, Image* to);
};

}  // namespace Kite
