// Display images: rectangle fills, lines, anti-aliased lines and coverage
// span fills, written straight into the locked surface in its own 16- or
// 32-bit format, or handed to Direct3D or to the memory image.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "graphics/DDImage.h"
#include "graphics/DDImageD3D.h"
#include "graphics/DDInterface.h"
#include "graphics/SurfaceView.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kite {

namespace {

// Channel packings of a colour into a destination format.
uint32_t PlusOne(uint32_t c, uint32_t m) { return (((c + 1) * m) >> 8) & m; }
// Packs a 0..255 channel into mask m by truncation. For 565 green (m = 0x7E0), 255 gives 255 *
// 2016 >> 8 = 2008, masked to 0x7C0, so 62 of 63. PlusOne scales by c + 1 instead: 256 * 2016 >> 8
// = 2016, the full mask.
uint32_t Floor(uint32_t c, uint32_t m) { return ((c * m) >> 8) & m; }
// Adds half the mask before the shift, so the result is rounded. For 565 green at 255 it still
// masks to 0x7C0.
uint32_t Half(uint32_t c, uint32_t m) { return ((c * m + (m >> 1)) >> 8) & m; }

template <typename Pack>
uint32_t PackColor(const SurfaceView& v, uint32_t r, uint32_t g, uint32_t b, Pack pack) {
  // Each channel is scaled into its own mask by the chosen rule, and the three results are ORed
  // into one pixel value.
  return pack(r, v.R) | pack(g, v.G) | pack(b, v.B);
}

struct Channels {
  uint32_t r, g, b, a;
  // Every component passes through Clamp255, so later products such as r * a stay within 255 *
  // 255.
  explicit Channels(const Color& c)
      : r(Clamp255(c.red)), g(Clamp255(c.green)), b(Clamp255(c.blue)), a(Clamp255(c.alpha)) {}
};

// Source values of the saturated addition: ((c * a) / 255) >> (8 - bits).
struct AddSource {
  uint32_t r, g, b;
  // The colour is premultiplied by alpha, then its low bits are dropped to fit the channel width.
  // For example, r = 200 and a = 128 with 5-bit red give 200 * 128 / 255 = 100, then 100 >> 3 =
  // 12.
  AddSource(const SurfaceView& v, const Channels& c)
      : r(((c.r * c.a) / 255) >> (8 - v.rb)), g(((c.g * c.a) / 255) >> (8 - v.gb)), b(((c.b * c.a) / 255) >> (8 - v.bb)) {}
};

// A coordinate the integer loops can take: finite and far inside int range.
bool Usable(double v) { return std::isfinite(v) && std::fabs(v) < 1073741824.0; }

// Bresenham walk on double end points: one pixel per major unit from the end
// with the smaller major coordinate, both ends included, never leaving the
// minor range of the end points.
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, Plot plot) {
  // Ties in length go to y as the major axis.
  const bool yMajor = std::fabs(y2 - y1) >= std::fabs(x2 - x1);
  double sMaj = yMajor ? y1 : x1, sMin = yMajor ? x1 : y1;
  double eMaj = yMajor ? y2 : x2, eMin = yMajor ? x2 : y2;
  // The end points are swapped so the major coordinate only ever increases in the loop.
  if (eMaj < sMaj) std::swap(sMaj, eMaj), std::swap(sMin, eMin);
  const double dMaj = std::fabs(eMaj - sMaj), dMin = std::fabs(eMin - sMin);
  const int64_t twoMin = static_cast<int64_t>(2 * dMin);
  const int64_t stepBack = static_cast<int64_t>(2 * (dMin - dMaj));
  // The error starts from the fractional part of the start's minor coordinate. For (0,0) to (4,2),
  // x is major, twoMin = 4, stepBack = -4 and error = 0. The walk then plots (0,0), (1,0), (2,1),
  // (3,1) and (4,2), stepping the minor coordinate whenever error is at least 1.
  int64_t error = static_cast<int64_t>((sMin - std::trunc(sMin)) * static_cast<double>(twoMin) +
                                       std::trunc(2 * dMin - dMaj));
  const int minLo = static_cast<int>(std::min(sMin, eMin)), minHi = static_cast<int>(std::max(sMin, eMin));
  const int dir = eMin >= sMin ? 1 : -1;
  int minor = static_cast<int>(sMin);
  // The loop includes the major coordinate of the end point, so both ends are drawn.
  const int last = static_cast<int>(eMaj);
  for (int major = static_cast<int>(sMaj); major <= last; ++major) {
    if (yMajor)
      plot(minor, major);
    else
      plot(major, minor);
    if (error < 1) {
      error += twoMin;
    } else {
      const int next = minor + dir;
      // A minor step that would leave the end points' range stops the walk, and any remaining
      // major units go unplotted.
      if (next < minLo || next > minHi) break;
      minor = next;
      error += stepBack;
    }
  }
}

// A channel mask of a 16-bit pixel as a shift and a width mask, for the
// 16-bit lanes of the wide fade: contiguous and at most 8 bits wide.
struct Lane {
  int shift = 0;
  uint32_t width = 0;
};

bool LaneOf(uint32_t m, Lane* out) {
  // Rejects an empty mask and any mask above 16 bits.
  if (m == 0 || m > 0xFFFF) return false;
  out->shift = std::countr_zero(m);
  out->width = m >> out->shift;
  // After the shift, width & (width + 1) is zero only for 2^n - 1, meaning the mask bits are
  // contiguous. For 0x7E0 the shift is 5 and the width 0x3F, and 0x3F & 0x40 = 0, so the lane is
  // accepted.
  return (out->width & (out->width + 1)) == 0 && out->width <= 0xFF;
}

// The fade of a translucent fill over a row: each pixel becomes s plus each of
// its channels weighed by k / 256, ((p & m) * k + m) >> 8 & m for 16-bit
// pixels and ((p & m) * k) >> 8 & m for 32-bit ones; `plain` is that rule a
// pixel at a time. With SSE2 eight 16-bit or four 8-8-8 pixels go at once:
// for a channel of width c at shift t, (((p >> t) & c) * k + c) >> 8 << t is
// the same channel and fits in 16 bits (c * 256 + c), as does an 8-bit
// channel times k.
template <typename Plain>
void FadeRow16(uint16_t* p, int n, const Lane* lanes, uint32_t k, uint32_t s, Plain plain) {
  int i = 0;
#if defined(__SSE2__)
  // The wide path runs only when the caller passes lanes. Otherwise the whole row goes through
  // plain.
  if (lanes != nullptr) {
    const __m128i kv = _mm_set1_epi16(static_cast<int16_t>(k)), sv = _mm_set1_epi16(static_cast<int16_t>(s));
    auto channel = [kv](__m128i px, __m128i shift, __m128i width) {
      const __m128i v = _mm_and_si128(_mm_srl_epi16(px, shift), width);
      // With width at most 255 and k at most 256, v * k + width stays at or below 65535. The
      // unsigned 16-bit multiply and logical shifts therefore lose nothing.
      return _mm_sll_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, kv), width), 8), shift);
    };
    // The shift counts sit in the low lane of a register, as _mm_srl_epi16 and _mm_sll_epi16
    // require.
    const __m128i rs = _mm_cvtsi32_si128(lanes[0].shift), gs = _mm_cvtsi32_si128(lanes[1].shift),
                  bs = _mm_cvtsi32_si128(lanes[2].shift);
    const __m128i rw = _mm_set1_epi16(static_cast<int16_t>(lanes[0].width)),
                  gw = _mm_set1_epi16(static_cast<int16_t>(lanes[1].width)),
                  bw = _mm_set1_epi16(static_cast<int16_t>(lanes[2].width));
    for (; i + 8 <= n; i += 8) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i faded = _mm_or_si128(_mm_or_si128(channel(px, rs, rw), channel(px, gs, gw)), channel(px, bs, bw));
      // Adding s wraps at 16 bits, just as the static_cast in the pixel-at-a-time loop does.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_add_epi16(sv, faded));
    }
  }
#else
  (void)lanes;
#endif
  // This loop finishes the last n % 8 pixels after the wide loop, or the whole row when that loop
  // did not run.
  for (; i < n; ++i) p[i] = static_cast<uint16_t>(s + plain(p[i]));
}

template <typename Plain>
void FadeRow32(uint32_t* p, int n, bool rgb, uint32_t k, uint32_t s, Plain plain) {
  int i = 0;
#if defined(__SSE2__)
  // The wide path needs the exact 8-8-8 masks, so that each byte is one channel.
  if (rgb) {
    const __m128i kv = _mm_set1_epi16(static_cast<int16_t>(k)), sv = _mm_set1_epi32(static_cast<int32_t>(s));
    const __m128i zero = _mm_setzero_si128(), channels = _mm_set1_epi32(0xFFFFFF);
    for (; i + 4 <= n; i += 4) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      // Each byte is widened to 16 bits before the multiply, so byte * k, at most 255 * 256, fits.
      const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), kv), 8);
      const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), kv), 8);
      // The mask clears the top byte of every pixel, matching the pixel-at-a-time rule, which
      // keeps only the three channel masks.
      const __m128i faded = _mm_and_si128(_mm_packus_epi16(lo, hi), channels);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_add_epi32(faded, sv));
    }
  }
#else
  (void)rgb;
#endif
  for (; i < n; ++i) p[i] = s + plain(p[i]);
}

// The rows of a normal fill: an opaque one writes its first row and copies it
// to the others; a translucent one fades each pixel.
template <typename P, typename Plain>
void FillRows(const SurfaceView& v, const Rect& r, uint32_t a, uint32_t s, Plain plain) {
  const size_t bytes = static_cast<size_t>(r.width) * sizeof(P);
  // An opaque colour replaces the pixels outright. The first row is filled once and copied into
  // each following row of the rectangle.
  if (a == 255) {
    P* first = reinterpret_cast<P*>(v.Row(r.y)) + r.x;
    std::fill(first, first + r.width, static_cast<P>(s));
    for (int y = r.y + 1; y < r.y + r.height; ++y) std::memcpy(reinterpret_cast<P*>(v.Row(y)) + r.x, first, bytes);
    return;
  }
  // a is below 255 here, so k runs from 2 to 256. With a = 64, k = 192, and each destination
  // channel keeps 192/256 of its value before s is added.
  const uint32_t k = 256 - a;
  if constexpr (sizeof(P) == 2) {
    Lane lanes[3];
    // The 16-bit wide fade needs every mask to be a valid lane and no two masks to share a bit.
    const bool wide = LaneOf(v.R, &lanes[0]) && LaneOf(v.G, &lanes[1]) && LaneOf(v.B, &lanes[2]) &&
                      (v.R & v.G) == 0 && (v.R & v.B) == 0 && (v.G & v.B) == 0;
    for (int y = r.y; y < r.y + r.height; ++y)
      FadeRow16(reinterpret_cast<uint16_t*>(v.Row(y)) + r.x, r.width, wide ? lanes : nullptr, k, s, plain);
  } else {
    const bool rgb = v.R == 0xFF0000 && v.G == 0xFF00 && v.B == 0xFF;
    for (int y = r.y; y < r.y + r.height; ++y)
      FadeRow32(reinterpret_cast<uint32_t*>(v.Row(y)) + r.x, r.width, rgb, k, s, plain);
  }
}

}  // namespace

// ---------------------------------------------------------------- dispatch

void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
  if (UsesD3D()) {
    DDImageD3D::FillRect(this, rect, color, drawMode);
    return;
  }
  // The alpha flags are refreshed before they decide between the surface and the memory image.
  RecomputeAlphaFlags();
  // Translucent or transparent images, images without a display interface, 3-D displays and images
  // without a surface are all drawn by MemoryImage.
  if (mHasAlpha || mHasTrans || mDDInterface == nullptr || mDDInterface->is3D || GetSurface() == nullptr) {
    MemoryImage::FillRect(rect, color, drawMode);
    return;
  }
  if (drawMode == DRAWMODE_NORMAL)
    NormalFillRect(rect, color);
  else if (drawMode == DRAWMODE_ADDITIVE)
    AdditiveFillRect(rect, color);
  // This runs after the surface path whatever the mode, including a mode that wrote nothing.
  DropMemoryData();
}

// Lines of either kind: Direct3D, the memory image, a one-pixel fill for a
// straight line, or the software line of the kind.
void DDImage::DrawAnyLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode, bool aa) {
  if (UsesD3D()) {
    DDImageD3D::DrawLine(this, x1, y1, x2, y2, color, drawMode);  // Direct3D lines are not anti-aliased
    return;
  }
  RecomputeAlphaFlags();
  if (mHasAlpha || mHasTrans || mDDInterface == nullptr || mDDInterface->is3D || GetSurface() == nullptr) {
    if (aa)
      MemoryImage::DrawLineAA(x1, y1, x2, y2, color, drawMode);
    else
      MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
    return;
  }
  // Non-finite coordinates, or coordinates too large for the integer loops, draw nothing.
  if (!Usable(x1) || !Usable(y1) || !Usable(x2) || !Usable(y2)) return;
  // A horizontal line becomes a one-row fill that includes both ends. For example, x1 = 5.7, x2 =
  // 2.2 and y = 3 give Rect(2, 3, 4, 1). The fill goes back through FillRect's dispatch.
  if (y1 == y2) {
    const int left = static_cast<int>(std::min(x1, x2)), right = static_cast<int>(std::max(x1, x2));
    FillRect(Rect(left, static_cast<int>(y1), right - left + 1, 1), color, drawMode);
  } else if (x1 != x2) {
    if (drawMode == DRAWMODE_NORMAL)
      aa ? NormalDrawLineAA(x1, y1, x2, y2, color) : NormalDrawLine(x1, y1, x2, y2, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
      aa ? AdditiveDrawLineAA(x1, y1, x2, y2, color) : AdditiveDrawLine(x1, y1, x2, y2, color);
    DropMemoryData();
  } else {
    // A vertical line becomes a one-column fill in the same way.
    const int top = static_cast<int>(std::min(y1, y2)), bottom = static_cast<int>(std::max(y1, y2));
    FillRect(Rect(static_cast<int>(x1), top, 1, bottom - top + 1), color, drawMode);
  }
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
  DrawAnyLine(x1, y1, x2, y2, color, drawMode, false);
}

void DDImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
  DrawAnyLine(x1, y1, x2, y2, color, drawMode, true);
}

void DDImage::FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                        const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                        int coverHeight) {
  // A non-positive count or a null span or coverage array draws nothing.
  if (count <= 0 || spans == nullptr || coverage == nullptr) return;
  if (UsesD3D()) {
    // The spans go into a temporary image of their bounding box, which is
    // then drawn as one picture.
    int minX = spans[0].x, minY = spans[0].y, maxX = spans[0].x + spans[0].width - 1, maxY = spans[0].y;
    for (int i = 1; i < count; ++i) {
      minX = std::min(minX, spans[i].x);
      maxX = std::max(maxX, spans[i].x + spans[i].width - 1);
      minY = std::min(minY, spans[i].y);
      maxY = std::max(maxY, spans[i].y);
    }
    // When every span is empty, the right edge stays left of the left edge and nothing is drawn.
    if (maxX < minX) return;
    std::vector<Span> moved(spans, spans + count);
    // The spans and the coverage origin move by the same offset. A coverage value is therefore
    // found at the same place in the temporary image as on the surface.
    for (Span& s : moved) s.x -= minX, s.y -= minY;
    MemoryImage temp(mApp);
    temp.Create(maxX - minX + 1, maxY - minY + 1);
    temp.FillScanLinesWithCoverage(moved.data(), count, color, drawMode, coverage, coverX - minX, coverY - minY,
                                   coverWidth, coverHeight);
    // The temporary image is drawn with white, so its own pixels come through unchanged at the
    // box's corner.
    Blt(&temp, minX, minY, Rect(0, 0, temp.mWidth, temp.mHeight), Color::White, drawMode);
    return;
  }
  if (mDDInterface == nullptr || GetSurface() == nullptr) {
    MemoryImage::FillScanLinesWithCoverage(spans, count, color, drawMode, coverage, coverX, coverY, coverWidth,
                                           coverHeight);
    return;
  }
  // When the lock fails, nothing is drawn and the memory data is left as it was.
  if (!LockSurface()) return;
  SurfaceView v;
  if (SurfaceView::Of(*this, &v)) {
    const Channels c(color);
    const uint32_t s = PackColor(v, c.r, c.g, c.b, Floor);
    const uint32_t masks[3] = {v.R, v.G, v.B};
    for (int i = 0; i < count; ++i) {
      const Span& span = spans[i];
      const int y = span.y;
      // Rows outside the surface, or outside the coverage rows, are skipped.
      if (y < 0 || y >= v.height || y - coverY < 0 || y - coverY >= coverHeight) continue;
      const int from = std::max({span.x, 0, coverX});
      // Each span is clipped to the surface and to the coverage rectangle.
      const int to = std::min({span.x + span.width, v.width, coverX + coverWidth});
      // Subtracting coverX lets cov be indexed by the surface x.
      const uint8_t* cov = coverage + static_cast<ptrdiff_t>(y - coverY) * coverWidth - coverX;
      for (int x = from; x < to; ++x) {
        // The coverage is scaled by alpha to a weight of 0..255. For example, coverage 127 with
        // alpha 255 gives 128 * 255 >> 8 = 127, and coverage 255 gives 255.
        const uint32_t w = ((cov[x] + 1u) * c.a) >> 8;
        const uint32_t d = v.Get(x, y);
        uint32_t out = 0;
        // Each channel mixes d and s by the weights 256 - w and w.
        for (uint32_t m : masks) out |= (((d & m) * (256 - w) + (s & m) * w) >> 8) & m;
        v.Put(x, y, out);
      }
    }
  }
  UnlockSurface();
  DropMemoryData();
}

// ---------------------------------------------------------------- fills

void DDImage::NormalFillRect(const Rect& rect, const Color& color) {
  // A video-only image, an image without a surface, or a failed lock draws nothing.
  if (mVideoOnly || GetSurface() == nullptr || !LockSurface()) return;
  SurfaceView v;
  if (SurfaceView::Of(*this, &v)) {
    // The rectangle is clipped to the surface. An empty result skips the rows but still unlocks.
    const Rect r = rect.Intersection(Rect(0, 0, v.width, v.height));
    const Channels c(color);
    const uint32_t masks[3] = {v.R, v.G, v.B};
    const uint32_t k = 256 - c.a;
    uint32_t s;
    // An opaque colour is packed directly. A translucent one is first premultiplied by alpha, with
    // rounding of 128 for 16-bit and 127 for 32-bit surfaces. For example, r = 255 and a = 128
    // give (32640 + 128) >> 8 = 128 on 16 bits.
    if (c.a == 255)
      s = v.bits == 16 ? PackColor(v, c.r, c.g, c.b, PlusOne) : PackColor(v, c.r, c.g, c.b, Floor);
    else if (v.bits == 16)
      s = PackColor(v, (c.r * c.a + 128) >> 8, (c.g * c.a + 128) >> 8, (c.b * c.a + 128) >> 8, PlusOne);
    else
      s = PackColor(v, (c.r * c.a + 127) >> 8, (c.g * c.a + 127) >> 8, (c.b * c.a + 127) >> 8, PlusOne);
    if (r.width > 0 && r.height > 0) {
      if (v.bits == 16)
        FillRows<uint16_t>(v, r, c.a, s, [&masks, k](uint32_t p) {
          uint32_t out = 0;
          for (uint32_t m : masks) out += (((p & m) * k + m) >> 8) & m;
          return out;
        });
      else
        FillRows<uint32_t>(v, r, c.a, s, [&masks, k](uint32_t p) {
          uint32_t out = 0;
          for (uint32_t m : masks) out += (((p & m) * k) >> 8) & m;
          return out;
        });
    }
  }
  UnlockSurface();
}

void DDImage::AdditiveFillRect(const Rect& rect, const Color& color) {
  if (mVideoOnly || GetSurface() == nullptr || !LockSurface()) return;
  SurfaceView v;
  // Additive drawing needs the surface's add tables. Without them nothing is drawn, but the
  // surface is still unlocked.
  if (SurfaceView::Of(*this, &v) && v.HasAddTables()) {
    const Rect r = rect.Intersection(Rect(0, 0, v.width, v.height));
    const AddSource a(v, Channels(color));
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) v.Put(x, y, v.Add(v.Get(x, y), a.r, a.g, a.b));
  }
  UnlockSurface();
}

// ---------------------------------------------------------------- lines

void DDImage::NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
  if (!Usable(x1) || !Usable(y1) || !Usable(x2) || !Usable(y2)) return;
  if (mVideoOnly || GetSurface() == nullptr || !LockSurface()) return;
  SurfaceView v;
  if (SurfaceView::Of(*this, &v)) {
    const Channels c(color);
    const uint32_t masks[3] = {v.R, v.G, v.B};
    if (c.a == 255) {
      // An opaque line writes the packed colour straight into each pixel inside the surface.
      const uint32_t s = PackColor(v, c.r, c.g, c.b, Half);
      WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (v.Inside(x, y)) v.Put(x, y, s);
      });
    } else {
      const uint32_t s = PackColor(v, (c.r * c.a + 128) >> 8, (c.g * c.a + 128) >> 8, (c.b * c.a + 128) >> 8, Half);
      const uint32_t k = 256 - c.a;
      WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (!v.Inside(x, y)) return;
        const uint32_t d = v.Get(x, y);
        uint32_t out = s;
        // The translucent result is the premultiplied colour plus each destination channel scaled
        // by k / 256, rounded by half the mask.
        for (uint32_t m : masks) out += (((d & m) * k + (m >> 1)) >> 8) & m;
        v.Put(x, y, out);
      });
    }
  }
  UnlockSurface();
}

void DDImage::AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
  if (!Usable(x1) || !Usable(y1) || !Usable(x2) || !Usable(y2)) return;
  if (mVideoOnly || GetSurface() == nullptr || !LockSurface()) return;
  SurfaceView v;
  // Without add tables the line is skipped.
  if (SurfaceView::Of(*this, &v) && v.HasAddTables()) {
    const AddSource a(v, Channels(color));
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
      if (v.Inside(x, y)) v.Put(x, y, v.Add(v.Get(x, y), a.r, a.g, a.b));
    });
  }
  UnlockSurface();
}

void DDImage::NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color) {
  if (!Usable(x1) || !Usable(y1) || !Usable(x2) || !Usable(y2)) return;
  if (GetSurface() == nullptr || !LockSurface()) return;
  SurfaceView v;
  if (SurfaceView::Of(*this, &v)) {
    const Channels c(color);
    const uint32_t s = PackColor(v, c.r, c.g, c.b, Floor);
    const uint32_t masks[3] = {v.R, v.G, v.B};
    const int32_t shifts[3] = {v.rs, v.gs, v.bs};
    // The spread blend applies only to 565 and 555 surfaces.
    const bool spread = v.Is565() || v.Is555();
    const uint32_t K = SpreadMask(v.Is565());
    auto plot = [&](int x, int y, uint32_t w) {
      if (!v.Inside(x, y)) return;
      // The coverage weight is scaled by alpha. For example, w = 255 with alpha 127 gives 255 *
      // 128 >> 8 = 127.
      if (c.a < 255) w = (w * (c.a + 1)) >> 8;
      const uint32_t d = v.Get(x, y);
      uint32_t out = 0;
      if (v.bits == 32) {
        for (int i = 0; i < 3; ++i) {
          const uint32_t sc = (s & masks[i]) >> shifts[i], dc = (d & masks[i]) >> shifts[i];
          out |= (((sc * w + dc * (256 - w)) >> 8) << shifts[i]) & masks[i];
        }
      } else if (spread) {
        // The weights drop to five bits, 0..31 for w >> 3 and up to 32 for (256 - w) >> 3, so each
        // product is shifted down by 5.
        out = Fold(((Spread(s, K) * (w >> 3)) >> 5) & K) + Fold(((Spread(d, K) * ((256 - w) >> 3)) >> 5) & K);
      } else {
        for (uint32_t m : masks) out |= (((d & m) * (256 - w) + (s & m) * w) >> 8) & m;
      }
      v.Put(x, y, out);
    };
    // Converts a non-negative value to 16.16 fixed point, clamped to 0 .. 2^31 - 1. NaN fails the
    // first test and gets the maximum. For example, 0.25 becomes 16384.
    auto fixed = [](double value) -> int64_t {
      value *= 65536.0;
      if (!(value < 2147483647.0)) return 2147483647;
      if (value < 0) return 0;
      return static_cast<int64_t>(value);
    };
    // The end points are ordered by integer y, so the walk goes downward.
    if (static_cast<int>(y2) < static_cast<int>(y1)) std::swap(x1, x2), std::swap(y1, y2);
    const int X0 = static_cast<int>(x1), Y0 = static_cast<int>(y1), X1 = static_cast<int>(x2), Y1 = static_cast<int>(y2);
    const int dir = X1 - X0 >= 0 ? 1 : -1;
    const int ax = std::abs(X1 - X0), ay = Y1 - Y0;
    // The start's coverage comes from the product of the fractional offsets. At (2.5, 3.5), 0.5 *
    // 0.5 = 0.25, which gives acc = 16384 and f = 64, so the first pixel gets 191.
    int64_t acc = fixed(std::fabs(y1 - Y0) * std::fabs(x1 - X0));
    uint32_t f = static_cast<uint32_t>((acc >> 8) & 255);
    plot(X0, Y0, 255 - f);
    // A steep line plots a pair of pixels on each row strictly between the end rows. The end
    // points are drawn separately.
    if (ax < ay) {
      // This is the x step per row in 16.16. With dx = 1 and dy = 4 it is 16384, so the column
      // advances after every fourth row.
      const int64_t gradient = fixed(std::fabs(x2 - x1) / (y2 - y1));
      int x = X0;
      for (int i = 1; i < ay; ++i) {
        acc += gradient;
        // Crossing 65536 moves one column. The fraction is kept afterwards, and its bits 8..15
        // split the row between the two pixels as 255 - f and f.
        if (acc >= 65536) x += dir;
        f = static_cast<uint32_t>((acc >> 8) & 255);
        acc &= 0xFFFF;
        plot(x, Y0 + i, 255 - f);
        plot(x + dir, Y0 + i, f);
      }
    } else {
      // A negative slope clamps to 0 in fixed, so y only steps downward.
      const int64_t gradient = fixed((y2 - y1) / std::fabs(x2 - x1));
      int y = Y0;
      for (int i = 1; i < ax; ++i) {
        acc += gradient;
        if (acc >= 65536) ++y;
        f = static_cast<uint32_t>((acc >> 8) & 255);
        acc &= 0xFFFF;
        plot(X0 + i * dir, y, 255 - f);
        plot(X0 + i * dir, y + 1, f);
      }
    }
    // The last pixel is weighted by the fraction left over from the walk.
    f = static_cast<uint32_t>((acc >> 8) & 255);
    plot(X1, Y1, 255 - f);
  }
  UnlockSurface();
}

void DDImage::AdditiveDrawLineAA(double, double, double, double, const Color&) {}

}  // namespace Kite
