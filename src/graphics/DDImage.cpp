// Display images: the surface a display image holds, its locking, and the
// conversion of its picture between the 32-bit bits and the surface format.
#include "graphics/DDImage.h"

#include <cstring>
#include <typeinfo>

#include "app/KiteAppBase.h"
#include "graphics/DDInterface.h"

namespace Kite {

namespace {

ImageHost* HostOf(DDInterface* display) {
  if (display != nullptr && display->app != nullptr) return display->app;
  return ImageHost::Global();
}

DDInterface* GlobalDisplay() { return ImageHost::Global()->GetImageDisplay(); }

}  // namespace

DDImage::DDImage(DDInterface* display) : MemoryImage(HostOf(display)), mDDInterface(display) {
  if (mDDInterface != nullptr) mDDInterface->AddDDImage(this);
}

DDImage::DDImage() : DDImage(GlobalDisplay()) {}

DDImage::~DDImage() {
  if (mSurface != nullptr) mSurface->Release();
  mSurface = nullptr;
  if (mDDInterface != nullptr) mDDInterface->RemoveDDImage(this);
}

bool DDImage::UsesD3D() const {
  return mDDInterface != nullptr && mDDInterface->is3D && mSurface != nullptr &&
         mSurface == mDDInterface->drawSurface;
}

bool DDImage::ImageUsesD3D(Image* image) {
  auto* dd = dynamic_cast<DDImage*>(image);
  return dd != nullptr && dd->UsesD3D();
}

uint32_t DDImage::ToSurfacePixel(uint32_t p, uint32_t rMask, uint32_t gMask, uint32_t bMask) const {
  const DDInterface* d = mDDInterface;
  if (d == nullptr || d->rgbBits == 0) return p & 0xFFFFFF;
  return (((p >> (24 - d->redBits)) << d->redShift) & rMask) | (((p >> (16 - d->greenBits)) << d->greenShift) & gMask) |
         (((p >> (8 - d->blueBits)) << d->blueShift) & bMask);
}

uint32_t DDImage::FromSurfacePixel(uint32_t v) const {
  const DDInterface* d = mDDInterface;
  if (d == nullptr || d->rgbBits == 0) return 0xFF000000u | (v & 0xFFFFFF);
  const uint32_t r = ((v >> d->redShift) << (8 - d->redBits)) & 0xFF;
  const uint32_t g = ((v >> d->greenShift) << (8 - d->greenBits)) & 0xFF;
  const uint32_t b = ((v >> d->blueShift) << (8 - d->blueBits)) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

void DDImage::WriteBitsToSurface(const DDSURFACEDESC2& desc) {
  if (mBits == nullptr || desc.lpSurface == nullptr) return;
  const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  const int w = std::min<int>(mWidth, static_cast<int>(desc.dwWidth));
  const int h = std::min<int>(mHeight, static_cast<int>(desc.dwHeight));
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = mBits + static_cast<size_t>(y) * mWidth;
    uint8_t* row = static_cast<uint8_t*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
    if (pf.dwRGBBitCount == 16) {
      auto* out = reinterpret_cast<uint16_t*>(row);
      for (int x = 0; x < w; ++x)
        out[x] = static_cast<uint16_t>(ToSurfacePixel(src[x], pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask));
    } else if (pf.dwRGBBitCount == 32) {
      auto* out = reinterpret_cast<uint32_t*>(row);
      for (int x = 0; x < w; ++x) out[x] = ToSurfacePixel(src[x], pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask);
    }
  }
}

bool DDImage::LockSurface() {
  if (UsesD3D()) return false;
  if (mLockCount == 0) {
    std::memset(&mLockedSurfaceDesc, 0, sizeof(mLockedSurfaceDesc));
    mLockedSurfaceDesc.dwSize = sizeof(mLockedSurfaceDesc);
    IDirectDrawSurface7* surface = GetSurface();
    if (surface == nullptr || surface->Lock(nullptr, &mLockedSurfaceDesc, DDLOCK_WAIT, nullptr) != DD_OK)
      return false;
    if (mSurfaceStale) {
      // The bits were drawn last: the surface takes them, then holds the picture alone.
      WriteBitsToSurface(mLockedSurfaceDesc);
      mSurfaceStale = false;
      DropMemoryData();
    }
  }
  ++mLockCount;
  return true;
}

bool DDImage::UnlockSurface() {
  if (UsesD3D()) return false;
  --mLockCount;
  if (mLockCount == 0 && mSurface != nullptr) mSurface->Unlock(nullptr);
  return true;
}

void DDImage::SetSurface(IDirectDrawSurface7* surface) {
  if (surface == nullptr) return;
  mSurfaceAdopted = true;
  surface->AddRef();
  if (mSurface != nullptr) mSurface->Release();
  mSurface = surface;
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  if (surface->GetSurfaceDesc(&desc) == DD_OK) {
    mWidth = static_cast<int32_t>(desc.dwWidth);
    mHeight = static_cast<int32_t>(desc.dwHeight);
  }
  mVideoOnly = false;
  mSurfaceStale = false;
}

void DDImage::DropMemoryData() { FreePixelData(); }

void DDImage::DeleteSurface() {
  if (mSurface == nullptr) return;
  if (mColorTable == nullptr && mBits == nullptr && mD3DData == nullptr) GetBits();
  if (mSurfaceStale) mSurfaceStale = false;  // the bits hold the picture
  mSurface->Release();
  mSurface = nullptr;
  mSurfaceAdopted = false;
}

void DDImage::SetVideoMemory(bool flag) {
  if (flag == mWantsVideoMemory) return;
  mWantsVideoMemory = flag;
  GetBits();
  DeleteSurface();
}

uint32_t* DDImage::GetBits() {
  if (mBits != nullptr) return mBits;
  if (mSurface == nullptr) return MemoryImage::GetBits();
  if (mVideoOnly || !LockSurface()) return nullptr;
  uint32_t* bits = AllocBits(mWidth, mHeight);
  if (bits != nullptr) {
    const DDSURFACEDESC2& desc = mLockedSurfaceDesc;
    const int bpp = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
    const int w = std::min<int>(mWidth, static_cast<int>(desc.dwWidth));
    const int h = std::min<int>(mHeight, static_cast<int>(desc.dwHeight));
    std::memset(bits, 0, static_cast<size_t>(mWidth) * mHeight * 4);
    for (int y = 0; y < h && desc.lpSurface != nullptr; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
      uint32_t* out = bits + static_cast<size_t>(y) * mWidth;
      for (int x = 0; x < w; ++x) {
        uint32_t v = bpp == 16 ? reinterpret_cast<const uint16_t*>(row)[x] : reinterpret_cast<const uint32_t*>(row)[x];
        out[x] = FromSurfacePixel(v);
      }
    }
    mBits = bits;
  }
  UnlockSurface();
  return mBits;
}

void DDImage::BitsChanged() {
  MemoryImage::BitsChanged();
  if (mSurface == nullptr) return;
  if (mSurfaceAdopted) {
    // One of the display's surfaces stays; it takes the bits at its next lock.
    mSurfaceStale = mBits != nullptr;
    return;
  }
  mSurface->Release();
  mSurface = nullptr;
}

void DDImage::PurgeBits() {
  if (mSurfaceAdopted) return;
  MemoryImage::PurgeBits();
}

void DDImage::DeleteNativeData() {
  if (mSurfaceAdopted) return;
  MemoryImage::DeleteNativeData();
  DeleteSurface();
}

void DDImage::DeleteExtraBuffers() {
  if (mSurfaceAdopted) return;
  MemoryImage::DeleteExtraBuffers();
  DeleteSurface();
}

void DDImage::RecomputeAlphaFlags() {
  if (mSurface != nullptr) return;
  MemoryImage::RecomputeAlphaFlags();
}

}  // namespace Kite
