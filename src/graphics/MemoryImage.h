// Image whose pixels live in main memory: 32-bit ARGB bits as the master form,
// with a palettised form, a premultiplied native form in the display's pixel
// format and run-length tables derived on demand and dropped whenever the
// bits change. Software drawing into the bits: fills, lines, coverage fills,
// normal/additive blits, rotated, stretched, matrix and triangle blits.
#pragma once

#include <cstdint>

#include "graphics/Image.h"
#include "graphics/ImageHost.h"

namespace ImageLib {
class Image;
}

namespace Kite {

class DDInterface;
struct ImageTexture;

// Written after the last pixel of every bits buffer.
constexpr uint32_t kMemoryImageGuard = 0x4BEEFADE;

class MemoryImage : public Image {
 public:
  uint32_t* mBits = nullptr;  // width * height + 1 words (guard last)
  int32_t mBitsChangedCount = 0;
  ImageTexture* mD3DData = nullptr;  // created and deleted by the Direct3D code
  int32_t mD3DFlags = 0;
  uint32_t* mColorTable = nullptr;    // 256 ARGB colours while palettised
  uint8_t* mColorIndices = nullptr;   // width * height indices while palettised
  bool mForcedMode = false;           // alpha flags set by SetTransAlpha
  bool mHasTrans = false;             // some pixel has alpha 0
  bool mHasAlpha = false;             // some pixel has alpha 1..254
  bool mBlitFromBits = false;
  bool mPurgeBits = false;
  bool mWantPal = false;              // palettise on commit
  uint32_t* mNativeAlphaData = nullptr;   // per pixel, or 256 words when palettised
  uint16_t* mNative16Data = nullptr;      // low halves of the native words, for 16-bit copies
  uint8_t* mRLAlphaData = nullptr;
  uint8_t* mRLAdditiveData = nullptr;
  bool mBitsChanged = false;          // alpha flags need a recheck
  ImageHost* mApp = nullptr;

  MemoryImage();
  explicit MemoryImage(ImageHost* app);
  ~MemoryImage() override;

  // Drawing into the bits.
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void ClearRect(const Rect& rect) override;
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

  // Pixel data.
  virtual uint32_t* GetNativeAlphaData(DDInterface* display);
  // The native words of a 16-bit display packed to 16 bits, as the copy of
  // an opaque picture writes them (a plain copy per row); null while
  // palettised or when the native form cannot be built. Dropped with it.
  const uint16_t* GetNative16Data(DDInterface* display);
  virtual uint8_t* GetRLAlphaData();
  virtual uint8_t* GetRLAdditiveData(DDInterface* display);
  virtual void PurgeBits();
  virtual void DeleteSWBuffers();
  virtual void Delete3DBuffers();
  virtual void DeleteExtraBuffers();
  virtual void Commit();
  virtual void BitsChanged();
  virtual void RecomputeAlphaFlags();
  virtual void DeleteNativeData();
  virtual void Clear();
  virtual void SetBits(const uint32_t* bits, int width, int height, bool commitBits = true);
  // SetBits with a decoded picture's pixels, whose buffer (one word longer
  // than the pixels) becomes the bits instead of being copied; the picture
  // is left without pixels.
  void TakeBits(ImageLib::Image* picture, bool commitBits);
  virtual void Create(int width, int height);
  virtual uint32_t* GetBits();
  virtual void SetTransAlpha(bool hasTrans, bool hasAlpha);
  virtual void SetBlitFromBits(bool blitFromBits);
  virtual bool Palletize();
  // The smallest rectangle holding every pixel of the bits whose alpha is
  // above 0 (empty when there is none), worked out when first asked and kept
  // until the bits change; false while the image has no bits.
  bool GetVisibleBounds(Rect* bounds);

  // Blits of Blt by draw mode.
  void NormalBlt(Image* image, int x, int y, const Rect& srcRect, const Color& color);
  void AdditiveBlt(Image* image, int x, int y, const Rect& srcRect, const Color& color);
  // Stretches of StretchBlt (destination already clipped, source as doubles).
  void StretchBltFast(MemoryImage* src, const Rect& destRect, const FRect& srcRect, const Color& color);
  void StretchBltSlow(MemoryImage* src, const Rect& destRect, const FRect& srcRect);

  // Rasterizer calls shared with the display images.
  static void BltMatrixHelper(const Rect& srcRect, Image* image, float x, float y, const Matrix3& matrix,
                              const Rect& clipRect, const Color& color, void* destBits, int destPitch,
                              int pixelFormat, bool blend);
  static void BltMatrixHelper(const Rect& srcRect, MemoryImage* src, float x, float y, const Matrix3& matrix,
                              const Rect& clipRect, const Color& color, void* destBits, int destPitch,
                              int pixelFormat, bool blend);
  static void BltTrianglesTexHelper(Image* texture, const TriVertex (*vertices)[3], int numTriangles,
                                    const Rect& clipRect, const Color& color, void* destBits, int destPitch,
                                    int pixelFormat, float tx, float ty, bool blend);
  // 0x888 when the alpha flags are forced to neither alpha nor transparency,
  // else 0x8888.
  int GetRasterizerFormat() const;

  bool IsPalettized() const { return mColorTable != nullptr && mColorIndices != nullptr; }
  // Saturation table of the owning application.
  const uint8_t* SatTable() const { return mApp->mAdd8BitMaxTable; }

 protected:
  // Frees the bits and every form built from them.
  void FreePixelData();
  // Frees the native form and its 16-bit packing.
  void FreeNativeData();
  // Allocates width * height + 1 words (guard written); null when the size
  // overflows or the allocation fails.
  uint32_t* AllocBits(int width, int height);
  // GetVisibleBounds forgets what it worked out: the pixels change or other
  // bits take the place of the bits it was worked out from.
  void ForgetVisibleBounds() { mVisibleBoundsOf = nullptr; }

 private:
  Rect mVisibleBounds;
  const uint32_t* mVisibleBoundsOf = nullptr;  // the bits mVisibleBounds holds for
};

// Destination area of a rotated blit, clipped; false when nothing is drawn.
bool RotatedBltBounds(const Rect& srcRect, float x, float y, const Rect& clipRect, double angle, float centerX,
                      float centerY, FRect* bounds);
// Clipped destination and the matching source rectangle of a stretch.
bool StretchBltClipRects(const Rect& destRect, const Rect& srcRect, const Rect& clipRect, Rect* clippedDest,
                         FRect* clippedSrc);
bool StretchBltMirrorClipRects(const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                               Rect* clippedDest, FRect* clippedSrc);

// Palette of at most 256 colours in order of first appearance; false when
// more colours appear.
bool BuildPalette(int width, const uint32_t* bits, int height, uint8_t* indices, uint32_t* palette);

}  // namespace Kite
