// Display images: the unscaled blits (Blt, BltMirror, BltF) and their loops,
// which copy or blend a memory image into the locked surface in its own
// format from the source's premultiplied native pixels and run-length tables,
// or copy a source surface by DirectDraw.
#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDImageD3D.h"
#include "graphics/DDInterface.h"
#include "graphics/SourceRows.h"
#include "graphics/SurfaceView.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kite {

namespace {

// Clips a blit of srcRect at (x, y) to the source image and to the
// destination; with mirror the source columns run right to left. False when
// nothing is left.
bool ClipBlit(Rect& s, int& x, int& y, int srcW, int srcH, int dstW, int dstH, bool mirror) {
  int64_t sx = s.x, sy = s.y, w = s.width, h = s.height, dx = x, dy = y;
  if (w <= 0 || h <= 0) return false;
  const int64_t cutL = std::max<int64_t>(0, -sx), cutR = std::max<int64_t>(0, sx + w - srcW);
  const int64_t cutT = std::max<int64_t>(0, -sy), cutB = std::max<int64_t>(0, sy + h - srcH);
  sx += cutL, w -= cutL + cutR, dx += mirror ? cutR : cutL;
  sy += cutT, h -= cutT + cutB, dy += cutT;
  if (w <= 0 || h <= 0) return false;
  const int64_t dl = std::max<int64_t>(0, -dx), dr = std::max<int64_t>(0, dx + w - dstW);
  const int64_t dt = std::max<int64_t>(0, -dy), db = std::max<int64_t>(0, dy + h - dstH);
  sx += mirror ? dr : dl, w -= dl + dr, dx += dl;
  sy += dt, h -= dt + db, dy += dt;
  if (w <= 0 || h <= 0) return false;
  s = Rect(static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h));
  x = static_cast<int>(dx);
  y = static_cast<int>(dy);
  return true;
}

// Rows of a source's native words from the rectangle's left column on (the
// native table through the colour indices for a palettised source).
class NativeRows {
 public:
  NativeRows(MemoryImage* src, DDInterface* display, const Rect& r) : mSrc(src), mRect(r) {
    mNative = src->GetNativeAlphaData(display);
    if (mNative != nullptr && src->IsPalettized()) mScratch.resize(static_cast<size_t>(r.width));
  }
  bool Valid() const { return mNative != nullptr; }
  const uint32_t* Row(int i) {
    const size_t off = static_cast<size_t>(mRect.y + i) * mSrc->mWidth + mRect.x;
    if (mScratch.empty()) return mNative + off;
    const uint8_t* idx = mSrc->mColorIndices + off;
    const uint32_t* native = mNative;
    uint32_t* out = mScratch.data();
    const int w = mRect.width;
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Eight indices a read and two words a write.
      for (; x + 8 <= w; x += 8) {
        uint64_t eight;
        std::memcpy(&eight, idx + x, 8);
        for (int j = 0; j < 8; j += 2) {
          const uint64_t two = native[eight >> (8 * j) & 0xFF] |
                               static_cast<uint64_t>(native[eight >> (8 * j + 8) & 0xFF]) << 32;
          std::memcpy(out + x + j, &two, 8);
        }
      }
    }
    for (; x < w; ++x) out[x] = native[idx[x]];
    return out;
  }

 private:
  MemoryImage* mSrc;
  Rect mRect;
  const uint32_t* mNative = nullptr;
  std::vector<uint32_t> mScratch;
};

enum Kind { k565, k555, kOther16, k32 };

Kind KindOf(const SurfaceView& v) {
  if (v.bits == 32) return k32;
  if (v.Is565()) return k565;
  if (v.Is555()) return k555;
  return kOther16;
}

template <Kind kind>
using Pixel = std::conditional_t<kind == k32, uint32_t, uint16_t>;

// The opaque rule of white: the native word itself.
struct Same {
  uint32_t operator()(uint32_t s) const { return s; }
};

// An opaque run of native words copied as they are (left to right): whole
// for 32-bit pixels, their low halves for 16-bit ones, eight at a time with
// SSE2.
template <Kind kind>
void CopyRun(Pixel<kind>* d, const uint32_t* s, int n) {
  if constexpr (kind == k32) {
    // Runs are short (a sprite's row): a plain vector loop beats the
    // string-move copy the compiler would otherwise make of a memcpy.
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
#endif
    for (; k < n; ++k) d[k] = s[k];
  } else {
    int k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= n; k += 8) {
      // Each word's low half, sign-extended so that the signed pack keeps it.
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                       _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16)));
    }
#endif
    for (; k < n; ++k) d[k] = static_cast<Pixel<kind>>(s[k]);
  }
}

// The run walk of the alpha way: transparent runs are skipped; opaque runs
// take opaque(s) when opaqueRule is set; every other pixel takes partial(s, d).
template <Kind kind, bool mirror, typename Opaque, typename Partial>
void WalkRuns(const SurfaceView& v, NativeRows& rows, const uint8_t* rl, int srcPitch, const Rect& sr, int x, int y,
              bool opaqueRule, Opaque opaque, Partial partial) {
  for (int i = 0; i < sr.height; ++i) {
    const uint32_t* s = rows.Row(i);
    const uint8_t* r = rl + static_cast<size_t>(sr.y + i) * srcPitch + sr.x;
    Pixel<kind>* d = reinterpret_cast<Pixel<kind>*>(v.Row(y + i)) + x;
    const int w = sr.width;
    auto at = [&](int j) -> Pixel<kind>& { return mirror ? d[w - 1 - j] : d[j]; };
    int j = 0;
    while (j < w) {
      const int n = std::min<int>(std::max<int>(r[j], 1), w - j);
      const uint32_t a = s[j] >> 24;
      if (a == 0) {
      } else if (a == 255 && opaqueRule) {
        if constexpr (std::is_same_v<Opaque, Same> && !mirror)
          CopyRun<kind>(d + j, s + j, n);
        else
          for (int k = j; k < j + n; ++k) at(k) = static_cast<Pixel<kind>>(opaque(s[k]));
      } else {
        for (int k = j; k < j + n; ++k) at(k) = static_cast<Pixel<kind>>(partial(s[k], at(k)));
      }
      j += n;
    }
  }
}

// Alpha way in white: opaque runs copy, partial pixels blend with their own
// alpha over the destination.
template <Kind kind, bool mirror>
void AlphaRowsWhite(const SurfaceView& v, NativeRows& rows, const uint8_t* rl, int srcPitch, const Rect& sr, int x,
                    int y) {
  const uint32_t K = SpreadMask(kind == k565);
  const uint32_t masks[3] = {v.R, v.G, v.B};
  WalkRuns<kind, mirror>(
      v, rows, rl, srcPitch, sr, x, y, true, Same(),
      [&](uint32_t sp, uint32_t dp) -> uint32_t {
        const uint32_t na = 256 - (sp >> 24);
        if constexpr (kind == k565 || kind == k555) {
          return Fold(((Spread(dp, K) * (na >> 3)) >> 5) & K) + sp;
        } else if constexpr (kind == kOther16) {
          uint32_t out = sp;
          for (uint32_t m : masks) out += (((dp & m) * na) >> 8) & m;
          return out;
        } else {
          return sp + ((((dp & 0xFF00FF) * na) >> 8) & 0xFF00FF) + ((((dp & 0xFF00) * na) >> 8) & 0xFF00);
        }
      });
}

// Alpha way with a colour: channels modulated by (a * c) / 255, the
// destination weighted by 256 - (alpha * a) / 255. A 16-bit source word
// carries its alpha above the packed colour: the colour alone is spread, or
// the alpha's low bits would land in the spread green field.
template <Kind kind, bool mirror>
void AlphaRowsColor(const SurfaceView& v, NativeRows& rows, const uint8_t* rl, int srcPitch, const Rect& sr, int x,
                    int y, const Color& color) {
  const uint32_t a = Clamp255(color.alpha);
  const uint32_t mr = a * Clamp255(color.red) / 255, mg = a * Clamp255(color.green) / 255,
                 mb = a * Clamp255(color.blue) / 255;
  const bool grey = mr == mg && mg == mb && kind != kOther16;
  const uint32_t m = mr;
  const uint32_t K = SpreadMask(kind == k565);
  const uint32_t masks[3] = {v.R, v.G, v.B};
  const uint32_t mods[3] = {mr, mg, mb};
  auto opaque = [&](uint32_t s) -> uint32_t {
    if (grey) {
      if constexpr (kind == k32)
        return ((((s & 0xFF00FF) * m) >> 8) & 0xFF00FF) | ((((s & 0xFF00) * m) >> 8) & 0xFF00);
      else
        return Fold(((Spread(s & 0xFFFF, K) * (m >> 3)) >> 5) & K);
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out += (((s & masks[c]) * mods[c]) >> 8) & masks[c];
    return out;
  };
  auto blend = [&](uint32_t s, uint32_t d) -> uint32_t {
    const uint32_t k = 256 - ((s >> 24) * a) / 255;
    if (grey) {
      if constexpr (kind == k32)
        return ((((d & 0xFF00FF) * k + (s & 0xFF00FF) * m) >> 8) & 0xFF00FF) |
               ((((d & 0xFF00) * k + (s & 0xFF00) * m) >> 8) & 0xFF00);
      else
        return Fold(((Spread(s & 0xFFFF, K) * (m >> 3) + Spread(d, K) * (k >> 3)) >> 5) & K);
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out += (((d & masks[c]) * k + (s & masks[c]) * mods[c]) >> 8) & masks[c];
    return out;
  };
  WalkRuns<kind, mirror>(v, rows, rl, srcPitch, sr, x, y, a == 255, opaque, blend);
}

template <bool mirror>
void AlphaWay(const SurfaceView& v, NativeRows& rows, const uint8_t* rl, int srcPitch, const Rect& sr, int x, int y,
              const Color& color) {
  const bool white = color.IsWhite();
  switch (KindOf(v)) {
    case k565:
      white ? AlphaRowsWhite<k565, mirror>(v, rows, rl, srcPitch, sr, x, y)
            : AlphaRowsColor<k565, mirror>(v, rows, rl, srcPitch, sr, x, y, color);
      break;
    case k555:
      white ? AlphaRowsWhite<k555, mirror>(v, rows, rl, srcPitch, sr, x, y)
            : AlphaRowsColor<k555, mirror>(v, rows, rl, srcPitch, sr, x, y, color);
      break;
    case kOther16:
      white ? AlphaRowsWhite<kOther16, mirror>(v, rows, rl, srcPitch, sr, x, y)
            : AlphaRowsColor<kOther16, mirror>(v, rows, rl, srcPitch, sr, x, y, color);
      break;
    case k32:
      white ? AlphaRowsWhite<k32, mirror>(v, rows, rl, srcPitch, sr, x, y)
            : AlphaRowsColor<k32, mirror>(v, rows, rl, srcPitch, sr, x, y, color);
      break;
  }
}

// Saturated addition of the source's premultiplied colours, skipping black runs.
template <bool mirror>
void AdditiveWay(const SurfaceView& v, NativeRows& rows, const uint8_t* rl, int srcPitch, const Rect& sr, int x,
                 int y, const Color& color) {
  const bool white = color.IsWhite();
  const uint32_t a = Clamp255(color.alpha);
  const uint32_t mr = a * Clamp255(color.red) / 255, mg = a * Clamp255(color.green) / 255,
                 mb = a * Clamp255(color.blue) / 255;
  for (int i = 0; i < sr.height; ++i) {
    const uint32_t* s = rows.Row(i);
    const uint8_t* r = rl + static_cast<size_t>(sr.y + i) * srcPitch + sr.x;
    const int w = sr.width;
    const int row = y + i;
    int j = 0;
    while (j < w) {
      const int n = std::min<int>(std::max<int>(r[j], 1), w - j);
      if ((s[j] & 0xFFFFFF) != 0) {
        for (int k = j; k < j + n; ++k) {
          const int col = mirror ? x + w - 1 - k : x + k;
          uint32_t sr8 = (s[k] & v.R) >> v.rs, sg = (s[k] & v.G) >> v.gs, sb = (s[k] & v.B) >> v.bs;
          if (!white) sr8 = (mr * sr8) / 256, sg = (mg * sg) / 256, sb = (mb * sb) / 256;
          v.Put(col, row, v.Add(v.Get(col, row), sr8, sg, sb));
        }
      }
      j += n;
    }
  }
}

// The additive way, and the alpha way of a mirrored blit: the source's
// native form and run-length table drawn into the locked surface.
void SurfaceLoop(DDImage* dest, Image* image, int x, int y, const Rect& srcRect, const Color& color, bool additive,
                 bool mirror) {
  auto* src = dynamic_cast<MemoryImage*>(image);
  if (dest->mVideoOnly || src == nullptr) return;
  src->RecomputeAlphaFlags();
  if (dest->GetSurface() == nullptr || !dest->LockSurface()) return;
  SurfaceView v;
  Rect s = srcRect;
  if (SurfaceView::Of(*dest, &v) && (!additive || v.HasAddTables()) &&
      ClipBlit(s, x, y, src->mWidth, src->mHeight, v.width, v.height, mirror)) {
    NativeRows rows(src, dest->mDDInterface, s);
    const uint8_t* rl = !rows.Valid() ? nullptr
                        : additive    ? src->GetRLAdditiveData(dest->mDDInterface)
                                      : src->GetRLAlphaData();
    if (rl != nullptr) {
      if (additive && mirror)
        AdditiveWay<true>(v, rows, rl, src->mWidth, s, x, y, color);
      else if (additive)
        AdditiveWay<false>(v, rows, rl, src->mWidth, s, x, y, color);
      else
        AlphaWay<true>(v, rows, rl, src->mWidth, s, x, y, color);
    }
  }
  dest->UnlockSurface();
}

}  // namespace

// ---------------------------------------------------------------- dispatch

void DDImage::Blt(Image* image, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
  RecomputeAlphaFlags();
  if (UsesD3D()) {
    auto* src = dynamic_cast<DDImage*>(image);
    if (src != nullptr && src->mSurface != nullptr && drawMode == DRAWMODE_NORMAL && color.IsWhite() &&
        !src->mHasAlpha) {
      Rect s = srcRect;
      DDImageD3D::BeginFrame(this);  // the frame's clear comes before, not after, this copy
      if (ClipBlit(s, x, y, src->mWidth, src->mHeight, mWidth, mHeight, false))
        DirectDrawBlt(src, RECT{x, y, x + s.width, y + s.height}, RECT{s.x, s.y, s.x + s.width, s.y + s.height});
    } else {
      DDImageD3D::Blt(this, image, static_cast<float>(x), static_cast<float>(y), srcRect, color, drawMode, false);
    }
    return;
  }
  const bool cursorArea = mDDInterface != nullptr && (this == mDDInterface->oldCursorArea ||
                                                      this == mDDInterface->newCursorArea);
  if (!mHasAlpha && !mHasTrans && mDDInterface != nullptr && (!mDDInterface->is3D || cursorArea) &&
      GetSurface() != nullptr) {
    if (drawMode == DRAWMODE_NORMAL)
      NormalBlt(image, x, y, srcRect, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
      AdditiveBlt(image, x, y, srcRect, color);
    DropMemoryData();
    return;
  }
  MemoryImage::Blt(image, x, y, srcRect, color, drawMode);
}

void DDImage::BltMirror(Image* image, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
  RecomputeAlphaFlags();
  if (UsesD3D()) {
    DDImageD3D::BltMirror(this, image, static_cast<float>(x), static_cast<float>(y), srcRect, color, drawMode);
    return;
  }
  // An image without a surface (one with alpha, or one the display cannot
  // make) keeps its bits: nothing is drawn and nothing dropped.
  if (mDDInterface == nullptr || GetSurface() == nullptr) return;
  if (drawMode == DRAWMODE_NORMAL)
    NormalBltMirror(image, x, y, srcRect, color);
  else if (drawMode == DRAWMODE_ADDITIVE)
    AdditiveBltMirror(image, x, y, srcRect, color);
  DropMemoryData();
}

void DDImage::BltF(Image* image, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                   int drawMode) {
  if (!UsesD3D()) {
    BltRotated(image, x, y, srcRect, clipRect, color, drawMode, 0.0, 0.0f, 0.0f);
    return;
  }
  const FRect clip(clipRect.x, clipRect.y, clipRect.width, clipRect.height);
  const FRect dest(x, y, srcRect.width, srcRect.height);
  const FRect both = FRect::Intersection(clip, dest);
  if (both.width == dest.width && both.height == dest.height)
    DDImageD3D::Blt(this, image, x, y, srcRect, color, drawMode, true);
  else if (both.width > 0 && both.height > 0)
    DDImageD3D::BltClipF(this, image, x, y, srcRect, clipRect, color, drawMode);
}

void DDImage::DirectDrawBlt(DDImage* src, const RECT& destRect, const RECT& srcRect) {
  IDirectDrawSurface7* dest = GetSurface();
  if (dest == nullptr || src->mSurface == nullptr) return;
  if (mLockCount > 0) dest->Unlock(nullptr);
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof(fx));
  fx.dwSize = sizeof(fx);
  RECT d = destRect, s = srcRect;
  dest->Blt(&d, src->mSurface, &s, DDBLT_WAIT | (src->mHasTrans ? DDBLT_KEYSRC : 0), &fx);
  if (mLockCount > 0) {
    std::memset(&mLockedSurfaceDesc, 0, sizeof(mLockedSurfaceDesc));
    mLockedSurfaceDesc.dwSize = sizeof(mLockedSurfaceDesc);
    dest->Lock(nullptr, &mLockedSurfaceDesc, DDLOCK_WAIT, nullptr);
  }
}

// ---------------------------------------------------------------- loops

void DDImage::NormalBlt(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
  auto* src = dynamic_cast<MemoryImage*>(image);
  if (src == nullptr) return;
  src->RecomputeAlphaFlags();
  auto* ddSrc = dynamic_cast<DDImage*>(src);
  const bool white = color.IsWhite();
  const bool srcSurface = ddSrc != nullptr && ddSrc->mSurface != nullptr;
  Rect s = srcRect;
  if (!ClipBlit(s, x, y, src->mWidth, src->mHeight, mWidth, mHeight, false)) return;

  if (!(src->mBlitFromBits && !srcSurface && !mVideoOnly && white) && !(src->mHasAlpha || !white) && srcSurface &&
      !(!mWantsVideoMemory && ddSrc->mWantsVideoMemory)) {
    DirectDrawBlt(ddSrc, RECT{x, y, x + s.width, y + s.height}, RECT{s.x, s.y, s.x + s.width, s.y + s.height});
    return;
  }
  if (mVideoOnly || GetSurface() == nullptr || !LockSurface()) return;
  SurfaceView v;
  if (!SurfaceView::Of(*this, &v) || !ClipBlit(s, x, y, src->mWidth, src->mHeight, v.width, v.height, false)) {
    UnlockSurface();
    return;
  }
  if (src->mBlitFromBits && !srcSurface && white) {
    // Bits way: straight from the ARGB pixels, each blended with its alpha.
    SourceRows rows(src, s);
    const bool is565 = v.Is565(), is555 = v.Is555();
    const uint32_t K = SpreadMask(is565);
    const uint32_t masks[3] = {v.R, v.G, v.B};
    for (int i = 0; rows.Valid() && i < s.height; ++i) {
      const uint32_t* p = rows.Row(i);
      for (int j = 0; j < s.width; ++j) {
        const uint32_t px = p[j], a = px >> 24;
        const uint32_t d = v.Get(x + j, y + i);
        const uint32_t ch[3] = {(px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF};
        uint32_t out = 0;
        if ((is565 || is555) && gStandardRGBLayout) {
          const uint32_t P = is565 ? ((px & 0xFC00) << 11) | ((px >> 3) & 0x1F) | ((px >> 8) & 0xF800)
                                   : ((px >> 3) & 0x1F) | ((px >> 9) & 0x7C00) | ((px & 0xF800) << 10);
          const uint32_t D = Spread(d, K);
          out = Fold((D + (((a >> 3) * (P - D)) >> 5)) & K);
        } else if (v.bits == 16) {
          for (int c = 0; c < 3; ++c)
            out |= (((d & masks[c]) * (256 - a) + (masks[c] * (ch[c] * a)) / 256 + (masks[c] >> 1)) >> 8) & masks[c];
        } else if (gStandardRGBLayout) {
          for (uint32_t g : {0xFF00u, 0xFF00FFu}) out |= ((d & g) + ((((px & g) - (d & g)) * a) >> 8)) & g;
        } else {
          for (int c = 0; c < 3; ++c)
            out |= (((d & masks[c]) * (256 - a) + masks[c] * ((ch[c] * a) / 256) + (masks[c] >> 1)) >> 8) & masks[c];
        }
        v.Put(x + j, y + i, out);
      }
    }
  } else if (src->mHasAlpha || !white) {
    NativeRows rows(src, mDDInterface, s);
    const uint8_t* rl = rows.Valid() ? src->GetRLAlphaData() : nullptr;
    if (rl != nullptr) AlphaWay<false>(v, rows, rl, src->mWidth, s, x, y, color);
  } else {
    // Copy way: an opaque source in white; transparent pixels are skipped.
    // Without transparency a 16-bit surface takes the rows of the packed
    // 16-bit form as they are.
    const bool trans = src->mHasTrans;
    const uint16_t* packed = v.bits == 16 && !trans ? src->GetNative16Data(mDDInterface) : nullptr;
    for (int i = 0; packed != nullptr && i < s.height; ++i)
      std::memcpy(reinterpret_cast<uint16_t*>(v.Row(y + i)) + x,
                  packed + static_cast<size_t>(s.y + i) * src->mWidth + s.x, static_cast<size_t>(s.width) * 2);
    NativeRows rows(src, mDDInterface, s);
    for (int i = 0; packed == nullptr && rows.Valid() && i < s.height; ++i) {
      const uint32_t* p = rows.Row(i);
      uint8_t* row = v.Row(y + i);
      if (v.bits == 16) {
        uint16_t* d = reinterpret_cast<uint16_t*>(row) + x;
        if (trans) {
          for (int j = 0; j < s.width; ++j)
            if (p[j] > 0xFFFFFF) d[j] = static_cast<uint16_t>(p[j]);
        } else {
          for (int j = 0; j < s.width; ++j) d[j] = static_cast<uint16_t>(p[j]);
        }
      } else {
        uint32_t* d = reinterpret_cast<uint32_t*>(row) + x;
        if (trans) {
          for (int j = 0; j < s.width; ++j)
            if (p[j] > 0xFFFFFF) d[j] = p[j];
        } else {
          std::memcpy(d, p, static_cast<size_t>(s.width) * 4);
        }
      }
    }
  }
  UnlockSurface();
}

void DDImage::AdditiveBlt(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
  SurfaceLoop(this, image, x, y, srcRect, color, true, false);
}

void DDImage::NormalBltMirror(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
  SurfaceLoop(this, image, x, y, srcRect, color, false, true);
}

void DDImage::AdditiveBltMirror(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
  SurfaceLoop(this, image, x, y, srcRect, color, true, true);
}

}  // namespace Kite
