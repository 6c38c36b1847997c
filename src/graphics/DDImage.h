// The image of the DirectDraw display: a MemoryImage that can also hold a
// DirectDraw surface with the same picture in the display's pixel format.
//
// Every drawing operation goes one of three ways, decided per call: Direct3D
// when the display draws through it and this image is its draw surface
// (UsesD3D), the software loops writing straight into the locked surface in
// its 16- or 32-bit format, or the MemoryImage operation on the 32-bit bits.
// A draw on the surface ends with DropMemoryData (the surface is then the only
// copy; GetBits reads it back on demand); a draw into the bits ends with
// BitsChanged (the surface is rebuilt from the bits on demand). The display's
// screen image and its two cursor images adopt surfaces of the display.
#pragma once

#include <cstdint>

#include "graphics/MemoryImage.h"
#include "platform/DDraw.h"

namespace Kite {

class DDInterface;

class DDImage : public MemoryImage {
 public:
  DDInterface* mDDInterface = nullptr;
  IDirectDrawSurface7* mSurface = nullptr;  // one reference owned
  bool mSurfaceAdopted = false;
  bool mVideoOnly = false;
  bool mWantsVideoMemory = false;
  bool mWantsSurface = false;
  int32_t mLockCount = 0;
  DDSURFACEDESC2 mLockedSurfaceDesc{};

  explicit DDImage(DDInterface* display);
  // On the global application's display.
  DDImage();
  ~DDImage() override;

  bool UsesD3D() const;
  static bool ImageUsesD3D(Image* image);
  // The surface, generated when missing; null when none can be made.
  IDirectDrawSurface7* GetSurface();
  // Makes the surface from the bits; false for images with alpha and when
  // the surface cannot be created or locked.
  bool GenerateSurface();
  // Releases the surface, reading the picture back first when nothing else holds it.
  void DeleteSurface();
  // Frees the bits and every form derived from them (the surface holds the picture).
  void DropMemoryData();

  // Drawing slots.
  bool PolyFill(const Point* points, int count, const Rect* clipRect, const Color& color, int drawMode, int tx,
                int ty) override;
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
  void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
  void FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                 const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                 int coverHeight) override;
  void Blt(Image* image, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
  void BltF(Image* image, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
            int drawMode) override;
  void BltRotated(Image* image, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                  int drawMode, double angle, float centerX, float centerY) override;
  void StretchBlt(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                  const Color& color, int drawMode, bool fastStretch) override;
  void BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clipRect, const Color& color,
                 int drawMode, const Rect& srcRect, bool blend) override;
  void BltTrianglesTex(Image* texture, const TriVertex (*vertices)[3], int numTriangles, const Rect& clipRect,
                       const Color& color, int drawMode, float tx, float ty, bool blend) override;
  void BltMirror(Image* image, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
  void StretchBltMirror(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                        const Color& color, int drawMode, bool fastStretch) override;

  // Pixel data.
  void PurgeBits() override;
  void DeleteExtraBuffers() override;
  void Commit() override;
  void BitsChanged() override;
  void RecomputeAlphaFlags() override;
  void DeleteNativeData() override;
  void Create(int width, int height) override;
  uint32_t* GetBits() override;
  bool Palletize() override;

  void SetVideoMemory(bool flag);
  // Generates the surface (which carries the colour key of a transparent
  // image); whether a surface exists.
  bool GenerateColorKey();

  // Software loops on the locked surface.
  void NormalFillRect(const Rect& rect, const Color& color);
  void AdditiveFillRect(const Rect& rect, const Color& color);
  void NormalBlt(Image* image, int x, int y, const Rect& srcRect, const Color& color);
  void AdditiveBlt(Image* image, int x, int y, const Rect& srcRect, const Color& color);
  void NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color);
  void AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color);
  void NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color);
  void AdditiveDrawLineAA(double x1, double y1, double x2, double y2, const Color& color);
  void NormalBltMirror(Image* image, int x, int y, const Rect& srcRect, const Color& color);
  void AdditiveBltMirror(Image* image, int x, int y, const Rect& srcRect, const Color& color);

  // Locks the whole surface once for any depth of nesting; false for the
  // Direct3D draw image and when the surface cannot be locked.
  bool LockSurface();
  bool UnlockSurface();
  // Adopts one of the display's surfaces: the image takes its size.
  void SetSurface(IDirectDrawSurface7* surface);

  // 32-bit ARGB to the display format and back (alpha dropped / 255).
  uint32_t ToSurfacePixel(uint32_t argb, uint32_t rMask, uint32_t gMask, uint32_t bMask) const;
  uint32_t FromSurfacePixel(uint32_t value) const;

 private:
  // The DirectDraw copy of a source image's surface (Blt and fast stretch).
  void DirectDrawBlt(DDImage* src, const RECT& destRect, const RECT& srcRect);
  // Writes the bits into the locked surface of an adopted surface.
  void WriteBitsToSurface(const DDSURFACEDESC2& desc);
  void DrawAnyLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode, bool aa);
  // Locks the surface and hands its memory, pitch and rasterizer format to draw.
  template <typename Draw>
  void DrawWithRasterizer(const Rect& clipRect, Draw draw);
  void NearestStretch(MemoryImage* src, const Rect& dest, const FRect& source, const Color& color, int drawMode,
                      bool mirror);
};

}  // namespace Kite
