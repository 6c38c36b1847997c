// Display images: the surface a display image holds, its locking, the
// conversion of its picture between the 32-bit bits and the surface format,
// and the choice of way for each drawing operation.
#include "graphics/DDImage.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/KiteAppBase.h"
#include "graphics/DDImageD3D.h"
#include "graphics/DDInterface.h"

namespace Kite {

namespace {

// Prefers the display's own application as the host; a null display, or a display without one,
// falls back to the global host.
ImageHost* HostOf(DDInterface* display) {
  if (display != nullptr && display->app != nullptr) return display->app;
  return ImageHost::Global();
}

DDInterface* GlobalDisplay() { return ImageHost::Global()->GetImageDisplay(); }

// The descriptor is zeroed and its dwSize filled in, as DirectDraw expects of every DDSURFACEDESC2
// passed to Lock, GetSurfaceDesc or CreateSurface.
DDSURFACEDESC2 NewDesc() {
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  return desc;
}

// Lowest value not in the set of bits, searching the 32-value groups from
// first to last in the given direction; false when every value is used.
bool FreeValue(const std::vector<uint32_t>& set, bool fromTop, uint32_t* value) {
  const size_t groups = set.size();
  for (size_t n = 0; n < groups; ++n) {
    // With fromTop and 2048 groups, n = 0 gives g = 2047, so the values 65504 to 65535 are tried
    // first.
    const size_t g = fromTop ? groups - 1 - n : n;
    if (set[g] == 0xFFFFFFFFu) continue;
    uint32_t bit = 0;
    while (set[g] >> bit & 1u) ++bit;
    *value = static_cast<uint32_t>(g * 32 + bit);
    return true;
  }
  return false;
}

}  // namespace

// The base gets its host from the display; the image then registers with that display, and the
// destructor unregisters it.
DDImage::DDImage(DDInterface* display) : MemoryImage(HostOf(display)), mDDInterface(display) {
  if (mDDInterface != nullptr) mDDInterface->AddDDImage(this);
}

DDImage::DDImage() : DDImage(GlobalDisplay()) {}

DDImage::~DDImage() {
  if (mSurface != nullptr) mSurface->Release();
  mSurface = nullptr;
  if (mDDInterface != nullptr) mDDInterface->RemoveDDImage(this);
}

// The one place where a drawing operation decides for Direct3D.
bool DDImage::UsesD3D() const {
  // Each condition is needed: no display, a 2D display, no surface, or a surface other than the
  // display's draw surface all send drawing to the software ways.
  return mDDInterface != nullptr && mDDInterface->is3D && mSurface != nullptr &&
         mSurface == mDDInterface->drawSurface;
}

bool DDImage::ImageUsesD3D(Image* image) {
  auto* dd = dynamic_cast<DDImage*>(image);
  return dd != nullptr && dd->UsesD3D();
}

// With redBits 5, redShift 11 and mask 0xF800 (likewise 6, 5, 0x07E0 and 5, 0, 0x001F), 0xFFFF8040
// keeps the top bits of each channel: 0xF800 | 0x0400 | 0x0008 = 0xFC08.
uint32_t DDImage::ToSurfacePixel(uint32_t p, uint32_t rMask, uint32_t gMask, uint32_t bMask) const {
  const DDInterface* d = mDDInterface;
  if (d == nullptr || d->rgbBits == 0) return p & 0xFFFFFF;
  return (((p >> (24 - d->redBits)) << d->redShift) & rMask) | (((p >> (16 - d->greenBits)) << d->greenShift) & gMask) |
         (((p >> (8 - d->blueBits)) << d->blueShift) & bMask);
}

uint32_t DDImage::FromSurfacePixel(uint32_t v) const {
  const DDInterface* d = mDDInterface;
  if (d == nullptr || d->rgbBits == 0) return 0xFF000000u | (v & 0xFFFFFF);
  // The dropped low bits come back as zeros: 0xFC08 gives red 0xF8, green 0x80, blue 0x40, so
  // 16-bit white reads back as 0xF8FCF8 rather than 0xFFFFFF.
  const uint32_t r = ((v >> d->redShift) << (8 - d->redBits)) & 0xFF;
  const uint32_t g = ((v >> d->greenShift) << (8 - d->greenBits)) & 0xFF;
  const uint32_t b = ((v >> d->blueShift) << (8 - d->blueBits)) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// ---------------------------------------------------------------- the surface

IDirectDrawSurface7* DDImage::GetSurface() {
  if (mSurface == nullptr) GenerateSurface();
  return mSurface;
}

bool DDImage::GenerateSurface() {
  if (mSurface != nullptr) return true;
  // The flags are refreshed first so that an image with alpha never gets a surface and never sets
  // mWantsSurface.
  RecomputeAlphaFlags();
  if (mHasAlpha) return false;  // drawn from the bits for ever
  // Set before the size and display checks, so Commit tries again later.
  mWantsSurface = true;
  if (mDDInterface == nullptr || mWidth <= 0 || mHeight <= 0) return false;
  // GetBits is called here so that a palettised image has 32-bit bits to convert.
  if (IsPalettized()) GetBits();

  DDSURFACEDESC2 desc = NewDesc();
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.ddsCaps.dwCaps = mWantsVideoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
  desc.dwWidth = static_cast<DWORD>(mWidth);
  desc.dwHeight = static_cast<DWORD>(mHeight);

  CritSectLock lock(mDDInterface->critSect);
  IDirectDrawSurface7* surface = nullptr;
  if (FAILED(mDDInterface->CreateSurface(&desc, &surface)) || surface == nullptr) return false;
  mSurface = surface;
  // A surface that cannot be locked is released at once, so mSurface never holds an empty surface.
  if (!LockSurface()) {
    mSurface->Release();
    mSurface = nullptr;
    return false;
  }
  const DDSURFACEDESC2& locked = mLockedSurfaceDesc;
  const DDPIXELFORMAT& pf = locked.ddpfPixelFormat;
  const uint32_t R = pf.dwRBitMask, G = pf.dwGBitMask, B = pf.dwBBitMask;
  const size_t count = static_cast<size_t>(mWidth) * mHeight;
  // The copy is limited to the smaller of the image size and the surface size, in case the surface
  // came out smaller.
  const int w = std::min<int>(mWidth, static_cast<int>(locked.dwWidth));
  const int h = std::min<int>(mHeight, static_cast<int>(locked.dwHeight));
  auto* memory = static_cast<uint8_t*>(locked.lpSurface);
  uint32_t key = 0;
  // In 16 bits the colour key is the converted value of the first pixel that is not fully opaque.
  if (memory != nullptr && pf.dwRGBBitCount == 16) {
    if (mBits != nullptr) {
      std::vector<uint16_t> converted(count);
      bool found = false;
      for (size_t i = 0; i < count; ++i) {
        converted[i] = static_cast<uint16_t>(ToSurfacePixel(mBits[i], R, G, B));
        if (!found && (mBits[i] >> 24) < 255) key = converted[i], found = true;
      }
      if (mHasTrans) {
        bool clash = false;
        // A clash means an opaque pixel converts to the key and would vanish under the colour key.
        for (size_t i = 0; i < count && !clash; ++i) clash = (mBits[i] >> 24) == 255 && converted[i] == key;
        if (clash) {
          // The bitmap has 2048 groups covering all 65536 16-bit values; it marks every value used
          // by a pixel with any alpha.
          std::vector<uint32_t> used(65536 / 32, 0);
          for (size_t i = 0; i < count; ++i)
            if ((mBits[i] >> 24) > 0) used[converted[i] >> 5] |= 1u << (converted[i] & 31);
          FreeValue(used, true, &key);
        }
        // Every pixel that is not fully opaque becomes the key value, so one DDCKEY_SRCBLT value
        // stands for all transparency.
        for (size_t i = 0; i < count; ++i)
          if ((mBits[i] >> 24) < 255) converted[i] = static_cast<uint16_t>(key);
      }
      // Rows are copied one at a time because lPitch can be wider than the image width times 2
      // bytes.
      for (int y = 0; y < h; ++y)
        std::memcpy(memory + static_cast<size_t>(y) * locked.lPitch, converted.data() + static_cast<size_t>(y) * mWidth,
                    static_cast<size_t>(w) * 2);
    }
  } else if (memory != nullptr && pf.dwRGBBitCount == 32 && mBits != nullptr) {
    if (mHasTrans) {
      bool found = false;
      for (size_t i = 0; i < count && !found; ++i)
        if ((mBits[i] >> 24) < 255) key = mBits[i], found = true;
      bool clash = false;
      for (size_t i = 0; i < count && !clash; ++i) clash = (mBits[i] >> 24) == 255 && (mBits[i] & 0xFFFFFF) == key;
      if (clash) {
        // Here there are 524288 groups covering the 2^24 RGB values, about 2 MB; the search in
        // this case starts from the lowest values.
        std::vector<uint32_t> used((1u << 24) / 32, 0);
        for (size_t i = 0; i < count; ++i)
          if ((mBits[i] >> 24) > 0) used[(mBits[i] & 0xFFFFFF) >> 5] |= 1u << (mBits[i] & 31);
        FreeValue(used, false, &key);
      }
    }
    for (int y = 0; y < h; ++y) {
      const uint32_t* src = mBits + static_cast<size_t>(y) * mWidth;
      auto* out = reinterpret_cast<uint32_t*>(memory + static_cast<size_t>(y) * locked.lPitch);
      for (int x = 0; x < w; ++x)
        out[x] = mHasTrans && (src[x] >> 24) < 255 ? key : ToSurfacePixel(src[x], R, G, B);
    }
  }
  if (mHasTrans) {
    // Low and high are equal, so exactly one surface value is keyed out.
    DDCOLORKEY ck{key, key};
    mSurface->SetColorKey(DDCKEY_SRCBLT, &ck);
  }
  UnlockSurface();
  return true;
}

void DDImage::DeleteSurface() {
  if (mSurface == nullptr) return;
  // The picture is read back only when no memory form is left, so releasing the surface never
  // loses the picture.
  if (mColorTable == nullptr && mBits == nullptr && mD3DData == nullptr) GetBits();
  mSurface->Release();
  mSurface = nullptr;
  mSurfaceAdopted = false;
}

void DDImage::DropMemoryData() { FreePixelData(); }

bool DDImage::LockSurface() {
  if (UsesD3D()) return false;
  // Only the outermost lock calls Lock; nested calls only raise mLockCount, and all of them share
  // mLockedSurfaceDesc.
  if (mLockCount == 0) {
    IDirectDrawSurface7* surface = GetSurface();
    if (surface == nullptr) return false;
    mLockedSurfaceDesc = NewDesc();
    HRESULT hr = surface->Lock(nullptr, &mLockedSurfaceDesc, DDLOCK_WAIT, nullptr);
    if (hr == DDERR_SURFACELOST) {
      // The display was taken away: an own surface is made anew from the
      // memory copy, when one is left; otherwise the memory comes back and
      // the picture is redrawn over it.
      static thread_local int remaking = 0;
      if (!mSurfaceAdopted && remaking == 0 &&
          (mBits != nullptr || mNativeAlphaData != nullptr || IsPalettized())) {
        // The MemoryImage form is called so that the bits come from the memory forms, not from a
        // read of the lost surface.
        MemoryImage::GetBits();
        mSurface->Release();
        mSurface = nullptr;
        ++remaking;
        // With mSurface null, this nested call makes a new surface from the bits through
        // GetSurface, then locks it.
        const bool locked = LockSurface();
        --remaking;
        return locked;
      }
      // Adopted surfaces, and surfaces without a memory copy, are restored in place; their pixels
      // are not written again.
      if (SUCCEEDED(surface->Restore())) {
        mLockedSurfaceDesc = NewDesc();
        hr = surface->Lock(nullptr, &mLockedSurfaceDesc, DDLOCK_WAIT, nullptr);
      }
    }
    // On failure mLockCount stays unchanged, so no UnlockSurface call must follow.
    if (hr != DD_OK) return false;
  }
  ++mLockCount;
  return true;
}

bool DDImage::UnlockSurface() {
  if (UsesD3D()) return false;
  // Each call must pair with a LockSurface call that succeeded; Unlock runs only when the last
  // lock is released.
  --mLockCount;
  if (mLockCount == 0 && mSurface != nullptr) mSurface->Unlock(nullptr);
  return true;
}

void DDImage::SetSurface(IDirectDrawSurface7* surface) {
  if (surface == nullptr) return;
  mSurfaceAdopted = true;
  // AddRef comes before Release, so passing the surface already held does not free it.
  surface->AddRef();
  if (mSurface != nullptr) mSurface->Release();
  mSurface = surface;
  DDSURFACEDESC2 desc = NewDesc();
  // If GetSurfaceDesc fails, the image keeps its previous size.
  if (surface->GetSurfaceDesc(&desc) == DD_OK) {
    mWidth = static_cast<int32_t>(desc.dwWidth);
    mHeight = static_cast<int32_t>(desc.dwHeight);
  }
  mVideoOnly = false;
}

void DDImage::SetVideoMemory(bool flag) {
  if (flag == mWantsVideoMemory) return;
  mWantsVideoMemory = flag;
  // The picture is read into the bits before the surface is deleted, so the next GenerateSurface
  // rebuilds it in the new memory kind.
  GetBits();
  DeleteSurface();
}

bool DDImage::GenerateColorKey() {
  GenerateSurface();
  return mSurface != nullptr;
}

void DDImage::WriteBitsToSurface(const DDSURFACEDESC2& desc) {
  // Pixel depths other than 16 and 32 bits are left unwritten.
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

// ---------------------------------------------------------------- pixel data

uint32_t* DDImage::GetBits() {
  if (mBits != nullptr) return mBits;
  if (mSurface == nullptr) return MemoryImage::GetBits();
  // A video-only surface is never read back, so the result is null.
  if (mVideoOnly) return nullptr;
  if (!LockSurface()) {
    // A surface that cannot be read leaves the picture to the memory forms
    // that are left (the native form of a purged image), if any.
    if (mNativeAlphaData != nullptr || IsPalettized()) return MemoryImage::GetBits();
    return nullptr;
  }
  // LockSurface may have made a lost surface anew, which fills mBits as it does so.
  if (mBits != nullptr) {  // a lost surface was made anew from the memory copy
    UnlockSurface();
    return mBits;
  }
  uint32_t* bits = AllocBits(mWidth, mHeight);
  if (bits != nullptr) {
    const DDSURFACEDESC2& desc = mLockedSurfaceDesc;
    const int bpp = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
    const int w = std::min<int>(mWidth, static_cast<int>(desc.dwWidth));
    const int h = std::min<int>(mHeight, static_cast<int>(desc.dwHeight));
    // The buffer is zeroed only when part of it would otherwise stay unwritten.
    if (w < mWidth || h < mHeight || desc.lpSurface == nullptr || (bpp != 16 && bpp != 32))
      std::memset(bits, 0, static_cast<size_t>(mWidth) * mHeight * 4);
    for (int y = 0; y < h && desc.lpSurface != nullptr && (bpp == 16 || bpp == 32); ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
      uint32_t* out = bits + static_cast<size_t>(y) * mWidth;
      for (int x = 0; x < w; ++x) {
        uint32_t v = bpp == 16 ? reinterpret_cast<const uint16_t*>(row)[x] : reinterpret_cast<const uint32_t*>(row)[x];
        out[x] = FromSurfacePixel(v);
      }
    }
    ForgetVisibleBounds();
    mBits = bits;
  }
  UnlockSurface();
  return mBits;
}

void DDImage::BitsChanged() {
  MemoryImage::BitsChanged();
  // A surface the image made itself is released, so the next GetSurface rebuilds it from the new
  // bits.
  if (mSurface == nullptr) return;
  if (mSurfaceAdopted) {
    // The display's own surface stays the image's: it takes the drawing at
    // once, and the surface is again the one copy of the picture.
    if (mBits == nullptr || mVideoOnly || !LockSurface()) return;
    WriteBitsToSurface(mLockedSurfaceDesc);
    UnlockSurface();
    DropMemoryData();
    return;
  }
  mSurface->Release();
  mSurface = nullptr;
}

void DDImage::Create(int width, int height) {
  FreePixelData();
  // Negative sizes are clamped to 0, and BitsChanged then discards any surface of the old size.
  mWidth = width < 0 ? 0 : width;
  mHeight = height < 0 ? 0 : height;
  BitsChanged();
}

void DDImage::Commit() {
  MemoryImage::Commit();
  if (mWantsSurface) GenerateSurface();
}

void DDImage::PurgeBits() {
  if (mSurfaceAdopted) return;
  mPurgeBits = true;
  RecomputeAlphaFlags();
  // With 3D acceleration the surface is read back and deleted, and the memory forms are purged in
  // the usual way.
  if (mApp->Is3DAccelerated()) {
    if (mSurface != nullptr) {
      GetBits();
      DeleteSurface();
    }
    MemoryImage::PurgeBits();
    return;
  }
  // Otherwise the surface becomes the only copy of the picture; when it cannot be made, the
  // MemoryImage purge runs instead.
  if (mWantsSurface && GenerateSurface()) {
    ForgetVisibleBounds();
    delete[] mBits;
    mBits = nullptr;
    delete[] mColorIndices;
    mColorIndices = nullptr;
    delete[] mColorTable;
    mColorTable = nullptr;
    return;
  }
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
  // While a surface exists, the flags are kept as they are, since the bits they would be computed
  // from may already be freed.
  if (mSurface != nullptr) return;
  MemoryImage::RecomputeAlphaFlags();
}

bool DDImage::Palletize() {
  const bool done = MemoryImage::Palletize();
  // The surface is dropped so that the next one is built from the palettised picture.
  if (done) DeleteSurface();
  return done;
}

bool DDImage::PolyFill(const Point* points, int count, const Rect* clipRect, const Color& color, int drawMode,
                       int tx, int ty) {
  // False leaves the fill to the caller's other way whenever Direct3D is not in use.
  if (!UsesD3D()) return false;
  DDImageD3D::PolyFill(this, points, count, clipRect, color, drawMode, tx, ty);
  return true;
}

}  // namespace Kite
