// The image of the DirectDraw display: a MemoryImage that can also hold a
// DirectDraw surface with the same picture in the display's pixel format.
//
// The display's screen image and its two software-cursor images adopt
// surfaces of the display (SetSurface). Their picture lives in the surface;
// the 32-bit bits are read back from it on demand (GetBits). A drawing into
// the bits of such an image (a MemoryImage operation, ending in BitsChanged)
// makes the bits the newer copy; the next LockSurface writes them into the
// surface first, so the display always presents the latest picture.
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
  bool mSurfaceStale = false;  // adopted surface: the bits are newer than the surface

  explicit DDImage(DDInterface* display);
  // On the global application's display.
  DDImage();
  ~DDImage() override;

  bool UsesD3D() const;
  static bool ImageUsesD3D(Image* image);
  // The surface; null when the image has none.
  IDirectDrawSurface7* GetSurface() { return mSurface; }

  // Locks the whole surface once for any depth of nesting; false for the
  // Direct3D draw image and when the surface cannot be locked.
  bool LockSurface();
  bool UnlockSurface();
  // Adopts one of the display's surfaces: the image takes its size.
  void SetSurface(IDirectDrawSurface7* surface);
  // Frees the bits and every form derived from them (the surface holds the picture).
  void DropMemoryData();
  // Releases the surface, reading the picture back first when nothing else holds it.
  void DeleteSurface();
  void SetVideoMemory(bool flag);

  uint32_t* GetBits() override;
  void BitsChanged() override;
  void PurgeBits() override;
  void DeleteNativeData() override;
  void DeleteExtraBuffers() override;
  void RecomputeAlphaFlags() override;

  // 32-bit ARGB to the display format and back (alpha dropped / 255).
  uint32_t ToSurfacePixel(uint32_t argb, uint32_t rMask, uint32_t gMask, uint32_t bMask) const;
  uint32_t FromSurfacePixel(uint32_t value) const;

 private:
  // Writes the bits into the locked surface memory.
  void WriteBitsToSurface(const DDSURFACEDESC2& desc);
};

}  // namespace Kite
