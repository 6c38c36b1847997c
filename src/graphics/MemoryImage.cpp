// MemoryImage: pixel data and its derived forms.
#include "graphics/MemoryImage.h"

#include "graphics/D3DInterface.h"
#include "graphics/ImageLib.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Kite {

namespace {

template <typename T>
void FreeArray(T*& p) {
  // Nulling the pointer makes a second free harmless and keeps the null tests elsewhere valid.
  delete[] p;
  p = nullptr;
}

// Class of a pixel for the run-length alpha table: 0 transparent, 1 opaque,
// 2 partly transparent.
inline uint8_t AlphaClass(uint32_t argb) {
  uint32_t a = argb >> 24;
  return a == 0 ? 0 : (a == 255 ? 1 : 2);
}

// Run-length bytes of one row: for each pixel, how many pixels from it on
// share its class, at most 255.
template <typename ClassOf>
void BuildRunRow(uint8_t* out, int width, ClassOf classOf) {
  if (width <= 0) return;
  int run = 0;
  int next = -1;
  // The row is scanned right to left so each pixel's run length is known from its neighbour. For
  // example, classes 1,1,0 give 2,1,1. In a run longer than 255, the pixels farther than 255 from
  // its end all get 255.
  for (int x = width - 1; x >= 0; --x) {
    int c = classOf(x);
    run = (c == next) ? run + 1 : 1;
    next = c;
    out[x] = static_cast<uint8_t>(run > 255 ? 255 : run);
  }
}

inline uint32_t ToNative(uint32_t word, const PixelLayout& l) {
  // Premultiplies by (alpha + 1) / 256, so alpha 255 keeps a channel whole and alpha 0 makes it 0.
  // Each channel is then cut to its top bits and moved to its place. With redBits 5 and redShift
  // 11, red 0xFF becomes 0xF800. Alpha stays in the top byte unchanged.
  uint32_t m = (word >> 24) + 1;
  uint32_t r = ((((word & 0xFF0000u) * m) >> 8) >> (24 - l.redBits) << l.redShift) & l.redMask;
  uint32_t g = ((((word & 0xFF00u) * m) >> 8) >> (16 - l.greenBits) << l.greenShift) & l.greenMask;
  uint32_t b = ((((word & 0xFFu) * m) >> 8) >> (8 - l.blueBits) << l.blueShift) & l.blueMask;
  return r | g | b | (word & 0xFF000000u);
}

inline uint32_t FromNativeChannel(uint32_t n, uint32_t d, uint32_t mask, int shift, int bits) {
  // Undoes the premultiplication by dividing by alpha + 1, keeps only the channel's own bits, then
  // moves them to the top of 8 bits. For an opaque pixel with mask 0xF800, shift 11 and bits 5,
  // 0xF800 gives 0xF8; the low bits come back as 0.
  return (((((n & mask) << 8) / d) & mask) << 8) >> (shift + bits);
}

inline uint32_t FromNative(uint32_t n, const PixelLayout& l) {
  uint32_t a = n >> 24;
  uint32_t d = a + 1;
  uint32_t r = FromNativeChannel(n, d, l.redMask, l.redShift, l.redBits) & 0xFF;
  uint32_t g = FromNativeChannel(n, d, l.greenMask, l.greenShift, l.greenBits) & 0xFF;
  uint32_t b = FromNativeChannel(n, d, l.blueMask, l.blueShift, l.blueBits) & 0xFF;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Number of pixels, or -1 when negative or when (pixels + 1) * 4 bytes would
// not fit 32 bits.
int64_t PixelCount(int width, int height) {
  if (width < 0 || height < 0) return -1;
  int64_t n = static_cast<int64_t>(width) * height;
  // AllocBits takes n + 1 words. For example, 32768 x 32768 gives (2^30 + 1) * 4, which is over
  // the limit, so -1.
  if ((n + 1) * 4 > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return -1;
  return n;
}

}  // namespace

MemoryImage::MemoryImage() : MemoryImage(ImageHost::Global()) {}

// A null host falls back to the global one. The image stays registered with its host until the
// destructor removes it.
MemoryImage::MemoryImage(ImageHost* app) : mApp(app ? app : ImageHost::Global()) { mApp->AddMemoryImage(this); }

MemoryImage::~MemoryImage() {
  mApp->RemoveMemoryImage(this);
  // A texture its host did not release goes with the image.
  if (mD3DData) ReleaseImageTextureOf(this);
  FreePixelData();
}

void MemoryImage::FreePixelData() {
  ForgetVisibleBounds();
  FreeArray(mBits);
  FreeNativeData();
  FreeArray(mRLAlphaData);
  FreeArray(mRLAdditiveData);
  FreeArray(mColorIndices);
  FreeArray(mColorTable);
}

void MemoryImage::FreeNativeData() {
  FreeArray(mNativeAlphaData);
  FreeArray(mNative16Data);
}

uint32_t* MemoryImage::AllocBits(int width, int height) {
  int64_t n = PixelCount(width, height);
  if (n < 0) return nullptr;
  // nothrow, so a failed allocation yields null instead of an exception; the extra word holds the
  // guard.
  uint32_t* p = new (std::nothrow) uint32_t[n + 1];
  if (p) p[n] = kMemoryImageGuard;
  return p;
}

void MemoryImage::Create(int width, int height) {
  FreeArray(mBits);
  // A palette of the old size would otherwise rebuild bits of the wrong size.
  FreeArray(mColorIndices);
  FreeArray(mColorTable);
  mHasTrans = true;
  mHasAlpha = true;
  mWidth = width < 0 ? 0 : width;
  mHeight = height < 0 ? 0 : height;
  BitsChanged();
}

void MemoryImage::SetBits(const uint32_t* bits, int width, int height, bool commitBits) {
  // Passing the image's own buffer changes nothing, and BitsChanged is not called.
  if (bits != nullptr && bits == mBits) return;
  FreeArray(mColorIndices);
  FreeArray(mColorTable);
  // The buffer is reused when the size is unchanged. A failed allocation leaves an empty 0 x 0
  // image.
  if (width != mWidth || height != mHeight || mBits == nullptr) {
    FreeArray(mBits);
    mBits = AllocBits(width, height);
    if (!mBits) {
      mWidth = mHeight = 0;
      BitsChanged();
      return;
    }
    mWidth = width;
    mHeight = height;
  }
  size_t n = static_cast<size_t>(mWidth) * mHeight;
  // Null bits give a zeroed image of the new size.
  if (bits)
    std::memcpy(mBits, bits, n * 4);
  else
    std::memset(mBits, 0, n * 4);
  mBits[n] = kMemoryImageGuard;
  BitsChanged();
  if (commitBits) RecomputeAlphaFlags();
}

void MemoryImage::TakeBits(ImageLib::Image* picture, bool commitBits) {
  int64_t n = PixelCount(picture->width, picture->height);
  // Without pixels, or when the size is out of range, SetBits handles the picture instead of the
  // buffer being taken.
  if (picture->bits == nullptr || n < 0) {
    SetBits(picture->bits, picture->width, picture->height, commitBits);
    return;
  }
  FreeArray(mColorIndices);
  FreeArray(mColorTable);
  FreeArray(mBits);
  mBits = picture->bits;
  picture->bits = nullptr;
  mWidth = picture->width;
  mHeight = picture->height;
  mBits[n] = kMemoryImageGuard;
  BitsChanged();
  if (commitBits) RecomputeAlphaFlags();
}

uint32_t* MemoryImage::GetBits() {
  if (mBits) return mBits;
  uint32_t* bits = AllocBits(mWidth, mHeight);
  if (!bits) return nullptr;
  size_t n = static_cast<size_t>(mWidth) * mHeight;
  // Bits are rebuilt from the first form that exists: the palette, then the native form
  // (premultiplied, so colour under low alpha comes back coarser), then the texture read back by
  // the host or ReadBackImageTexture, else zeros.
  if (IsPalettized()) {
    for (size_t i = 0; i < n; ++i) bits[i] = mColorTable[mColorIndices[i]];
    FreeArray(mColorIndices);
    FreeArray(mColorTable);
    // Once palettised, the native form is a 256-word table. Leaving the palette makes it a
    // mismatch, so it is dropped with the palette.
    FreeNativeData();
  } else if (mNativeAlphaData) {
    PixelLayout l = GetDisplayLayout(mApp->GetImageDisplay());
    for (size_t i = 0; i < n; ++i) bits[i] = FromNative(mNativeAlphaData[i], l);
  } else if (!(mD3DData && (mApp->ReadTextureBits(this, bits) || ReadBackImageTexture(this, bits)))) {
    std::memset(bits, 0, n * 4);
  }
  ForgetVisibleBounds();
  mBits = bits;
  return mBits;
}

void MemoryImage::Clear() {
  // GetBits first turns a palettised or purged image back into bits.
  uint32_t* bits = GetBits();
  if (bits) std::memset(bits, 0, static_cast<size_t>(mWidth) * mHeight * 4);
  BitsChanged();
}

void MemoryImage::SetTransAlpha(bool hasTrans, bool hasAlpha) {
  mHasTrans = hasTrans;
  mHasAlpha = hasAlpha;
  // While mForcedMode is set, RecomputeAlphaFlags leaves these flags as given.
  mForcedMode = true;
}

void MemoryImage::SetBlitFromBits(bool blitFromBits) { mBlitFromBits = blitFromBits; }

void MemoryImage::Delete3DBuffers() { mApp->ReleaseImageTextures(this); }

void MemoryImage::DeleteExtraBuffers() {
  DeleteSWBuffers();
  Delete3DBuffers();
}

void MemoryImage::DeleteSWBuffers() {
  // The native form may be the only copy of the pixels after PurgeBits, so bits are rebuilt before
  // it is freed.
  if (!mBits && !mColorIndices) GetBits();
  FreeNativeData();
  FreeArray(mRLAdditiveData);
  FreeArray(mRLAlphaData);
}

void MemoryImage::DeleteNativeData() {
  if (!mBits && !mColorIndices) GetBits();
  FreeNativeData();
  // Unlike DeleteSWBuffers, this keeps the run-length alpha table.
  FreeArray(mRLAdditiveData);
}

void MemoryImage::BitsChanged() {
  ForgetVisibleBounds();
  ++mBitsChangedCount;
  mBitsChanged = true;
  // Every form derived from the bits is dropped here, but the palette is not.
  FreeNativeData();
  FreeArray(mRLAlphaData);
  FreeArray(mRLAdditiveData);
}

void MemoryImage::RecomputeAlphaFlags() {
  if (!mBitsChanged || mForcedMode) return;
  mHasAlpha = false;
  auto scan = [this](const uint32_t* p, size_t n) {
    // Branch-free OR reductions, which the compiler runs over several pixels
    // at a time. An alpha byte flipped when its top bit is set is 0 exactly
    // for alpha 0 and 255.
    uint32_t partial = 0, zero = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t w = p[i];
      // Arithmetic shift of the sign bit gives all ones when alpha's top bit is set, so the flip
      // turns alpha 255 into 0.
      partial |= (w ^ static_cast<uint32_t>(static_cast<int32_t>(w) >> 31)) >> 24;
      zero |= (w >> 24) == 0 ? 1u : 0u;
    }
    mHasTrans = zero != 0;
    mHasAlpha = partial != 0;
  };
  // A palettised image is judged by its 256 table entries. With neither bits nor palette, the
  // image counts as transparent.
  if (mBits)
    scan(mBits, static_cast<size_t>(mWidth) * mHeight);
  else if (mColorTable)
    scan(mColorTable, 256);
  else
    mHasTrans = true;
  mBitsChanged = false;
}

uint32_t* MemoryImage::GetNativeAlphaData(DDInterface* display) {
  if (mNativeAlphaData) return mNativeAlphaData;
  RecomputeAlphaFlags();
  PixelLayout l = GetDisplayLayout(display);
  // Palettised, the native form is a 256-entry table looked up by colour index; otherwise it has
  // one word per pixel. A zero-pixel image still gets one word, so the pointer is not null.
  if (IsPalettized()) {
    uint32_t* table = new (std::nothrow) uint32_t[256];
    if (!table) return nullptr;
    for (int i = 0; i < 256; ++i) table[i] = ToNative(mColorTable[i], l);
    mNativeAlphaData = table;
    return mNativeAlphaData;
  }
  const uint32_t* bits = GetBits();
  if (!bits) return nullptr;
  size_t n = static_cast<size_t>(mWidth) * mHeight;
  uint32_t* native = new (std::nothrow) uint32_t[n ? n : 1];
  if (!native) return nullptr;
  for (size_t i = 0; i < n; ++i) native[i] = ToNative(bits[i], l);
  mNativeAlphaData = native;
  return mNativeAlphaData;
}

const uint16_t* MemoryImage::GetNative16Data(DDInterface* display) {
  if (mNative16Data) return mNative16Data;
  if (IsPalettized()) return nullptr;
  const uint32_t* native = GetNativeAlphaData(display);
  if (!native) return nullptr;
  const size_t n = static_cast<size_t>(mWidth) * mHeight;
  uint16_t* packed = new (std::nothrow) uint16_t[n ? n : 1];
  if (!packed) return nullptr;
  // Keeps the low half of each native word, where a 16-bit layout puts its colour bits; alpha is
  // dropped.
  for (size_t i = 0; i < n; ++i) packed[i] = static_cast<uint16_t>(native[i]);
  mNative16Data = packed;
  return mNative16Data;
}

uint8_t* MemoryImage::GetRLAlphaData() {
  RecomputeAlphaFlags();
  if (mRLAlphaData) return mRLAlphaData;
  size_t n = static_cast<size_t>(mWidth) * mHeight;
  const uint32_t* bits = nullptr;
  // The table is built from the palette, else the native form, else the bits. Premultiplied native
  // words keep alpha in the top byte, so they give the same classes as the bits.
  if (!IsPalettized() && !mNativeAlphaData) {
    bits = GetBits();
    if (!bits) return nullptr;
  }
  uint8_t* table = new (std::nothrow) uint8_t[n ? n : 1];
  if (!table) return nullptr;
  for (int y = 0; y < mHeight; ++y) {
    size_t row = static_cast<size_t>(y) * mWidth;
    uint8_t* out = table + row;
    if (IsPalettized()) {
      const uint8_t* idx = mColorIndices + row;
      BuildRunRow(out, mWidth, [&](int x) { return AlphaClass(mColorTable[idx[x]]); });
    } else if (mNativeAlphaData) {
      const uint32_t* p = mNativeAlphaData + row;
      BuildRunRow(out, mWidth, [&](int x) { return AlphaClass(p[x]); });
    } else {
      const uint32_t* p = bits + row;
      BuildRunRow(out, mWidth, [&](int x) { return AlphaClass(p[x]); });
    }
  }
  mRLAlphaData = table;
  return mRLAlphaData;
}

uint8_t* MemoryImage::GetRLAdditiveData(DDInterface* display) {
  if (mRLAdditiveData) return mRLAdditiveData;
  const uint32_t* native = GetNativeAlphaData(display);
  if (!native) return nullptr;
  size_t n = static_cast<size_t>(mWidth) * mHeight;
  uint8_t* table = new (std::nothrow) uint8_t[n ? n : 1];
  if (!table) return nullptr;
  for (int y = 0; y < mHeight; ++y) {
    size_t row = static_cast<size_t>(y) * mWidth;
    if (IsPalettized()) {
      const uint8_t* idx = mColorIndices + row;
      // Class 0 where the premultiplied colour is black, so an additive blit adds nothing there;
      // otherwise class 1.
      BuildRunRow(table + row, mWidth, [&](int x) { return (native[idx[x]] & 0xFFFFFF) == 0 ? 0 : 1; });
    } else {
      const uint32_t* p = native + row;
      BuildRunRow(table + row, mWidth, [&](int x) { return (p[x] & 0xFFFFFF) == 0 ? 0 : 1; });
    }
  }
  mRLAdditiveData = table;
  return mRLAdditiveData;
}

void MemoryImage::PurgeBits() {
  mPurgeBits = true;
  // With 3D the texture keeps the pixels, so bits go only when a texture exists. In software, the
  // native form must be buildable first.
  if (mApp->Is3DAccelerated()) {
    if (!mD3DData) return;
  } else {
    if (!mBits && !mColorIndices) return;
    // Keep the bits when the native form cannot be built: no pixel is lost.
    if (!GetNativeAlphaData(mApp->GetImageDisplay())) return;
  }
  ForgetVisibleBounds();
  FreeArray(mBits);
  // Only with a texture is the palette dropped too; in software a palettised image keeps its
  // palette.
  if (mD3DData) {
    FreeArray(mColorIndices);
    FreeArray(mColorTable);
  }
}

void MemoryImage::Commit() {
  // Palettising comes first, so a purge after it works on the palette form.
  if (mWantPal) Palletize();
  if (mPurgeBits) PurgeBits();
}

bool BuildPalette(int width, const uint32_t* bits, int height, uint8_t* indices, uint32_t* palette) {
  // The colours seen so far, found through a hash table of 1024 slots (at
  // most a quarter full) holding palette index + 1, 0 when empty; a pixel
  // equal to the one before takes its index without a look-up.
  constexpr int kSlotBits = 10;
  constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
  // Slots are 16 bits because index + 1 reaches 256. With at most 256 colours in 1024 slots,
  // linear probing always meets an empty slot.
  uint16_t slots[1u << kSlotBits] = {};
  int count = 0;
  uint32_t previous = 0;
  uint8_t previousIndex = 0;
  size_t n = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = bits[i];
    // The i > 0 test keeps the first pixel from matching the initial value of previous.
    if (i > 0 && c == previous) {
      indices[i] = previousIndex;
      continue;
    }
    // Multiplicative hash whose top 10 bits choose the slot.
    uint32_t slot = (c * 0x9E3779B1u) >> (32 - kSlotBits);
    while (slots[slot] != 0 && palette[slots[slot] - 1] != c) slot = (slot + 1) & kSlotMask;
    if (slots[slot] == 0) {
      // The 257th distinct colour ends the build; the indices are then only partly written.
      if (count == 256) return false;
      palette[count] = c;
      slots[slot] = static_cast<uint16_t>(++count);
    }
    previous = c;
    previousIndex = static_cast<uint8_t>(slots[slot] - 1);
    indices[i] = previousIndex;
  }
  return true;
}

bool MemoryImage::Palletize() {
  RecomputeAlphaFlags();
  if (IsPalettized()) return true;
  const uint32_t* bits = GetBits();
  if (!bits) return false;
  size_t n = static_cast<size_t>(mWidth) * mHeight;
  mColorIndices = new (std::nothrow) uint8_t[n ? n : 1];
  mColorTable = new (std::nothrow) uint32_t[256];
  bool ok = mColorIndices && mColorTable;
  if (ok) {
    std::memset(mColorTable, 0, 256 * sizeof(uint32_t));
    ok = BuildPalette(mWidth, bits, mHeight, mColorIndices, mColorTable);
  }
  if (ok) {
    // The palette becomes the master form. The run-length tables still match the pixels and are
    // kept, but the per-pixel native form is not.
    FreeArray(mBits);
    FreeNativeData();
  } else {
    FreeArray(mColorIndices);
    FreeArray(mColorTable);
  }
  // A failure clears mWantPal, so Commit stops trying to palettise.
  mWantPal = ok;
  return ok;
}

bool MemoryImage::GetVisibleBounds(Rect* bounds) {
  if (mBits == nullptr) return false;
  // Cached by buffer pointer, so new or reallocated bits force a rescan.
  if (mVisibleBoundsOf != mBits) {
    int left = mWidth, top = mHeight, right = 0, bottom = 0;
    for (int y = 0; y < mHeight; ++y) {
      const uint32_t* row = mBits + static_cast<size_t>(y) * mWidth;
      int first = 0;
      while (first < mWidth && (row[first] >> 24) == 0) ++first;
      if (first == mWidth) continue;
      int last = mWidth - 1;
      while ((row[last] >> 24) == 0) --last;
      left = std::min(left, first);
      right = std::max(right, last + 1);
      if (top == mHeight) top = y;
      bottom = y + 1;
    }
    mVisibleBounds = right > left ? Rect(left, top, right - left, bottom - top) : Rect(0, 0, 0, 0);
    mVisibleBoundsOf = mBits;
  }
  *bounds = mVisibleBounds;
  return true;
}

int MemoryImage::GetRasterizerFormat() const {
  return (mForcedMode && !mHasAlpha && !mHasTrans) ? 0x888 : 0x8888;
}

}  // namespace Kite
