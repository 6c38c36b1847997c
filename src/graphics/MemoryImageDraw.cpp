// MemoryImage: fills, lines, coverage fills, normal and additive blits into
// the 32-bit bits. Coordinates are trusted: the drawing context has clipped.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "graphics/Blend.h"
#include "graphics/MemoryImage.h"
#include "graphics/SourceRows.h"

namespace Kite {

using namespace Blend;

namespace {

// Widest vector loop the blits may use: 2 AVX2, 1 SSE2, 0 none.
std::atomic<int> gBlitVectorLimit{2};

// Blend of a partly transparent run over an opaque destination: red and green
// (d * (256 - a) + s * a) >> 8, blue (d * (256 - a) >> 8) + (s * a >> 8), alpha 255.
inline uint32_t OpaqueDestBlend(uint32_t s, uint32_t d) {
  uint32_t a = s >> 24, na = 256 - a;
  uint32_t r = (R(d) * na + R(s) * a) >> 8;
  uint32_t g = (G(d) * na + G(s) * a) >> 8;
  uint32_t b = ((B(d) * na) >> 8) + ((B(s) * a) >> 8);
  return Pack(255, r, g, b);
}

#if defined(__SSE2__)
// Four pixels at a time. In 16-bit lanes the products d * (256 - a) and
// s * a stay below 65536 (their sum is at most 255 * 256); red and green add
// the products and shift once, blue with splitBlue drops the low byte of
// each product first, which is the same as shifting each before adding.
template <bool splitBlue = true>
inline __m128i BlendFour(__m128i sv, __m128i dv) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k256 = _mm_set1_epi16(256);
  // Lane 0 of each pixel is blue (BGRA in memory).
  const short blue = splitBlue ? static_cast<short>(0xFF00) : -1;
  const __m128i keep = _mm_set_epi16(-1, -1, -1, blue, -1, -1, -1, blue);
  __m128i sl = _mm_unpacklo_epi8(sv, zero), sh = _mm_unpackhi_epi8(sv, zero);
  __m128i dl = _mm_unpacklo_epi8(dv, zero), dh = _mm_unpackhi_epi8(dv, zero);
  __m128i al = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sl, 0xFF), 0xFF);
  __m128i ah = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sh, 0xFF), 0xFF);
  __m128i lo = _mm_add_epi16(_mm_and_si128(_mm_mullo_epi16(dl, _mm_sub_epi16(k256, al)), keep),
                             _mm_and_si128(_mm_mullo_epi16(sl, al), keep));
  __m128i hi = _mm_add_epi16(_mm_and_si128(_mm_mullo_epi16(dh, _mm_sub_epi16(k256, ah)), keep),
                             _mm_and_si128(_mm_mullo_epi16(sh, ah), keep));
  __m128i out = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
  return _mm_or_si128(out, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// BlendFour of four opaque source pixels, without products: with a = 255 a
// channel (s * 255 + d) >> 8 is s - 1 where d < s and s elsewhere, the
// larger of s - 1 (0 for 0) and the smaller of s and d; blue with splitBlue,
// (s * 255) >> 8 + (d >> 8), is s - 1 (0 for 0).
template <bool splitBlue>
inline __m128i OpaqueFour(__m128i sv, __m128i dv) {
  const __m128i less = _mm_subs_epu8(sv, _mm_set1_epi8(1));
  __m128i out = _mm_max_epu8(less, _mm_min_epu8(sv, dv));
  if constexpr (splitBlue) {
    const __m128i blue = _mm_set1_epi32(0xFF);
    out = _mm_or_si128(_mm_andnot_si128(blue, out), _mm_and_si128(blue, less));
  }
  return _mm_or_si128(out, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KITE_HAVE_AVX2_PATH 1
// The AVX2 loop below runs when the processor has AVX2 (checked once).
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && gBlitVectorLimit.load(std::memory_order_relaxed) >= 2;
}
#endif

// A span mixing all three alpha classes: opaque pixels are copied,
// transparent ones leave the destination as it is, the rest blend.
inline uint32_t MixedPixel(uint32_t s, uint32_t d) {
  uint32_t a = s >> 24;
  return a == 255 ? s : a == 0 ? d : OpaqueDestBlend(s, d);
}

#if defined(KITE_HAVE_AVX2_PATH)
// BlendFour on eight pixels: the opaque-destination blend sums of every
// pixel, alpha 255 (what the pixel's class asks is the caller's business).
template <bool splitBlue = true>
__attribute__((target("avx2"), always_inline)) inline __m256i BlendEight(__m256i sv, __m256i dv) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k256 = _mm256_set1_epi16(256);
  const short blue = splitBlue ? static_cast<short>(0xFF00) : -1;
  const __m256i keep = _mm256_set_epi16(-1, -1, -1, blue, -1, -1, -1, blue, -1, -1, -1, blue, -1, -1, -1, blue);
  __m256i sl = _mm256_unpacklo_epi8(sv, zero), sh = _mm256_unpackhi_epi8(sv, zero);
  __m256i dl = _mm256_unpacklo_epi8(dv, zero), dh = _mm256_unpackhi_epi8(dv, zero);
  __m256i al = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sl, 0xFF), 0xFF);
  __m256i ah = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sh, 0xFF), 0xFF);
  __m256i lo = _mm256_add_epi16(_mm256_and_si256(_mm256_mullo_epi16(dl, _mm256_sub_epi16(k256, al)), keep),
                                _mm256_and_si256(_mm256_mullo_epi16(sl, al), keep));
  __m256i hi = _mm256_add_epi16(_mm256_and_si256(_mm256_mullo_epi16(dh, _mm256_sub_epi16(k256, ah)), keep),
                                _mm256_and_si256(_mm256_mullo_epi16(sh, ah), keep));
  return _mm256_or_si256(_mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)),
                         _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// OpaqueFour on eight pixels.
template <bool splitBlue>
__attribute__((target("avx2"), always_inline)) inline __m256i OpaqueEight(__m256i sv, __m256i dv) {
  const __m256i less = _mm256_subs_epu8(sv, _mm256_set1_epi8(1));
  __m256i out = _mm256_max_epu8(less, _mm256_min_epu8(sv, dv));
  if constexpr (splitBlue) {
    const __m256i blue = _mm256_set1_epi32(0xFF);
    out = _mm256_or_si256(_mm256_andnot_si256(blue, out), _mm256_and_si256(blue, less));
  }
  return _mm256_or_si256(out, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

__attribute__((target("avx2"))) int BlendMixedAvx2(uint32_t* d, const uint32_t* s, int n) {
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    __m256i a32 = _mm256_srli_epi32(sv, 24);
    __m256i opaque = _mm256_cmpeq_epi32(a32, _mm256_set1_epi32(255));
    __m256i clear = _mm256_cmpeq_epi32(a32, zero);
    // Groups of eight opaque or eight transparent pixels need no arithmetic.
    int opaqueBits = _mm256_movemask_epi8(opaque), clearBits = _mm256_movemask_epi8(clear);
    if (opaqueBits == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
      continue;
    }
    if (clearBits == -1) continue;
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    __m256i out = BlendEight(sv, dv);
    if (opaqueBits | clearBits) {
      out = _mm256_blendv_epi8(out, sv, opaque);
      out = _mm256_blendv_epi8(out, dv, clear);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
  }
  return i;
}
#endif

void BlendMixed(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
#if defined(KITE_HAVE_AVX2_PATH)
  if (n >= 8 && HasAvx2()) i = BlendMixedAvx2(d, s, n);
#endif
#if defined(__SSE2__)
  if (gBlitVectorLimit.load(std::memory_order_relaxed) >= 1)
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i a32 = _mm_srli_epi32(sv, 24);
    __m128i opaque = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    __m128i clear = _mm_cmpeq_epi32(a32, _mm_setzero_si128());
    // Groups of four opaque or four transparent pixels need no arithmetic.
    int opaqueBits = _mm_movemask_epi8(opaque), clearBits = _mm_movemask_epi8(clear);
    if (opaqueBits == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
      continue;
    }
    if (clearBits == 0xFFFF) continue;
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i out = BlendFour(sv, dv);
    if (opaqueBits | clearBits) {
      out = _mm_or_si128(_mm_andnot_si128(opaque, out), _mm_and_si128(opaque, sv));
      out = _mm_or_si128(_mm_andnot_si128(clear, out), _mm_and_si128(clear, dv));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
#endif
  for (; i < n; ++i) d[i] = MixedPixel(s[i], d[i]);
}

// Composite<splitBlue> of a white source over a destination that may have
// alpha. Where a pixel is opaque in the source or in the destination the new
// alpha is 255 and the weight is the source's alpha, which gives the sums of
// the opaque-destination blend (a source alpha of 255 included: it weighs
// the destination by 1, it does not copy). Groups made only of such pixels
// go through the vector sums (those of opaque source pixels alone through
// their shortcut), every other pixel through the formula.
#if defined(KITE_HAVE_AVX2_PATH)
template <bool splitBlue>
__attribute__((target("avx2"))) int CompositeWhiteAvx2(uint32_t* d, const uint32_t* s, int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k255 = _mm256_set1_epi32(255);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    __m256i sa = _mm256_srli_epi32(sv, 24);
    const __m256i opaque = _mm256_cmpeq_epi32(sa, k255);
    if (_mm256_movemask_epi8(opaque) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), OpaqueEight<splitBlue>(sv, dv));
      continue;
    }
    __m256i full = _mm256_or_si256(opaque, _mm256_cmpeq_epi32(_mm256_srli_epi32(dv, 24), k255));
    if (_mm256_movemask_epi8(full) != -1) {
      for (int k = i; k < i + 8; ++k)
        if (uint32_t a = s[k] >> 24) Composite<splitBlue>(d[k], R(s[k]), G(s[k]), B(s[k]), a);
      continue;
    }
    // Every destination pixel under a transparent one is opaque here: unchanged.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero)) == -1) continue;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), BlendEight<splitBlue>(sv, dv));
  }
  return i;
}
#endif

}  // namespace

template <bool splitBlue>
void CompositeWhite(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
#if defined(KITE_HAVE_AVX2_PATH)
  if (n >= 8 && HasAvx2()) i = CompositeWhiteAvx2<splitBlue>(d, s, n);
#endif
#if defined(__SSE2__)
  if (gBlitVectorLimit.load(std::memory_order_relaxed) >= 1) {
    const __m128i k255 = _mm_set1_epi32(255);
    for (; i + 4 <= n; i += 4) {
      __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      __m128i sa = _mm_srli_epi32(sv, 24);
      const __m128i opaque = _mm_cmpeq_epi32(sa, k255);
      if (_mm_movemask_epi8(opaque) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), OpaqueFour<splitBlue>(sv, dv));
        continue;
      }
      __m128i full = _mm_or_si128(opaque, _mm_cmpeq_epi32(_mm_srli_epi32(dv, 24), k255));
      if (_mm_movemask_epi8(full) != 0xFFFF) {
        for (int k = i; k < i + 4; ++k)
          if (uint32_t a = s[k] >> 24) Composite<splitBlue>(d[k], R(s[k]), G(s[k]), B(s[k]), a);
        continue;
      }
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, _mm_setzero_si128())) == 0xFFFF) continue;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), BlendFour<splitBlue>(sv, dv));
    }
  }
#endif
  for (; i < n; ++i)
    if (uint32_t a = s[i] >> 24) Composite<splitBlue>(d[i], R(s[i]), G(s[i]), B(s[i]), a);
}
template void CompositeWhite<true>(uint32_t*, const uint32_t*, int);
template void CompositeWhite<false>(uint32_t*, const uint32_t*, int);

namespace {

#if defined(KITE_HAVE_AVX2_PATH)
// Eight columns that lie within eight pixels of the first (a picture drawn
// wider than it is) are read as those eight pixels, put in order by a
// permutation; others are gathered.
__attribute__((target("avx2"))) int GatherPixelsAvx2(uint32_t* out, const uint32_t* in, int count, const int* columns,
                                                     int n) {
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + j));
    const int first = columns[j];
    __m256i pixels;
    if (columns[j + 7] - first < 8 && first <= count - 8) {
      const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + first));
      pixels = _mm256_permutevar8x32_epi32(eight, _mm256_sub_epi32(at, _mm256_set1_epi32(first)));
    } else {
      pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in), at, 4);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), pixels);
  }
  return j;
}
#endif

}  // namespace

void GatherPixels(uint32_t* out, const uint32_t* in, int count, const int* columns, int n) {
  int j = 0;
#if defined(KITE_HAVE_AVX2_PATH)
  if (n >= 8 && HasAvx2()) j = GatherPixelsAvx2(out, in, count, columns, n);
#endif
  for (; j < n; ++j) out[j] = in[columns[j]];
}

void SetBlitVectorLimit(int level) { gBlitVectorLimit.store(level); }
int BlitVectorLimit() { return gBlitVectorLimit.load(std::memory_order_relaxed); }

void MemoryImage::FillRect(const Rect& rect, const Color& color, int) {
  uint32_t* bits = GetBits();
  if (!bits) return;
  uint32_t c = static_cast<uint32_t>(color.ToInt());
  uint32_t w = A(c);
  if (w == 255 && rect.width > 0 && rect.height > 0) {
    // The first row filled, the others copied from it.
    uint32_t* first = bits + static_cast<size_t>(rect.y) * mWidth + rect.x;
    std::fill(first, first + rect.width, c);
    for (int y = 1; y < rect.height; ++y)
      std::memcpy(first + static_cast<size_t>(y) * mWidth, first, static_cast<size_t>(rect.width) * sizeof(uint32_t));
  } else if (w != 255) {
    for (int y = 0; y < rect.height; ++y) {
      uint32_t* p = bits + static_cast<size_t>(rect.y + y) * mWidth + rect.x;
      for (int x = 0; x < rect.width; ++x) Composite<false>(p[x], R(c), G(c), B(c), w);
    }
  }
  BitsChanged();
}

void MemoryImage::ClearRect(const Rect& rect) {
  uint32_t* bits = GetBits();
  if (!bits) return;
  for (int y = 0; y < rect.height; ++y) {
    uint32_t* p = bits + static_cast<size_t>(rect.y + y) * mWidth + rect.x;
    std::fill(p, p + rect.width, 0u);
  }
  BitsChanged();
}

namespace {

// Bresenham-style walk along the major axis with the error term in doubles
// truncated as the drawing code has always done; plot(x, y) per pixel.
template <typename Plot>
void LineWalk(double x1, double y1, double x2, double y2, Plot plot) {
  double minX = std::min(x1, x2), maxX = std::max(x1, x2);
  double minY = std::min(y1, y2), maxY = std::max(y1, y2);
  double dx = x2 - x1, dy = y2 - y1;
  bool alongX = std::fabs(dx) > std::fabs(dy);
  if (alongX) {
    if (dx < 0) std::swap(x1, x2), std::swap(y1, y2);
  } else {
    if (dy < 0) std::swap(x1, x2), std::swap(y1, y2);
  }
  dx = x2 - x1;
  dy = y2 - y1;
  double startM = alongX ? x1 : y1, endM = alongX ? x2 : y2;
  double startm = alongX ? y1 : x1;
  double dM = std::fabs(alongX ? dx : dy), dm = std::fabs(alongX ? dy : dx);
  int step = (alongX ? dy : dx) >= 0 ? 1 : -1;
  double minm = alongX ? minY : minX, maxm = alongX ? maxY : maxX;

  int major = static_cast<int>(startM);
  int minor = static_cast<int>(startm);
  if (alongX) plot(major, minor);
  else plot(minor, major);

  int twoDm = static_cast<int>(2 * dm);
  int twoDiff = static_cast<int>(2 * (dm - dM));
  double frac = startm - static_cast<int>(startm);
  int error = static_cast<int>(frac * twoDm + static_cast<int>(2 * dm - dM));
  for (int k = static_cast<int>(startM + 1); k <= endM; ++k) {
    if (error < 1) {
      error += twoDm;
    } else {
      minor += step;
      if (minor < minm || minor > maxm) break;
      error += twoDiff;
    }
    if (alongX) plot(k, minor);
    else plot(minor, k);
  }
}

}  // namespace

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
  if (y1 == y2) {
    int l = static_cast<int>(std::min(x1, x2)), r = static_cast<int>(std::max(x1, x2));
    FillRect(Rect(l, static_cast<int>(y1), r - l + 1, 1), color, drawMode);
    return;
  }
  if (x1 == x2) {
    int t = static_cast<int>(std::min(y1, y2)), b = static_cast<int>(std::max(y1, y2));
    FillRect(Rect(static_cast<int>(x1), t, 1, b - t + 1), color, drawMode);
    return;
  }
  uint32_t* bits = GetBits();
  if (!bits) return;
  int w = mWidth;
  uint32_t cr = color.red & 0xFF, cg = color.green & 0xFF, cb = color.blue & 0xFF;
  uint32_t a = color.alpha & 0xFF;
  if (drawMode == DRAWMODE_NORMAL) {
    auto toP = [](uint32_t c) { return (c * 255 + 127) >> 8; };
    if (a == 255) {
      uint32_t px = Pack(255, toP(cr), toP(cg), toP(cb));
      LineWalk(x1, y1, x2, y2, [&](int x, int y) { bits[static_cast<size_t>(y) * w + x] = px; });
    } else {
      uint32_t pr = toP((a * cr + 128) >> 8), pg = toP((a * cg + 128) >> 8), pb = toP((a * cb + 128) >> 8);
      uint32_t na = 256 - a;
      auto ch = [na](uint32_t d, uint32_t p) { return std::min<uint32_t>(((d * na + 127) >> 8) + p, 255); };
      LineWalk(x1, y1, x2, y2, [&](int x, int y) {
        uint32_t& d = bits[static_cast<size_t>(y) * w + x];
        d = Pack(255, ch(R(d), pr), ch(G(d), pg), ch(B(d), pb));
      });
    }
  } else if (drawMode == DRAWMODE_ADDITIVE) {
    const uint8_t* t = SatTable();
    uint32_t ar = a * cr / 255, ag = a * cg / 255, ab = a * cb / 255;
    LineWalk(x1, y1, x2, y2, [&](int x, int y) {
      uint32_t& d = bits[static_cast<size_t>(y) * w + x];
      d = Pack(255, t[R(d) + ar], t[G(d) + ag], t[B(d) + ab]);
    });
  }
  BitsChanged();
}

void MemoryImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
  if (drawMode != DRAWMODE_NORMAL) return;
  if (y1 == y2 || x1 == x2) {
    DrawLine(x1, y1, x2, y2, color, drawMode);
    return;
  }
  uint32_t* bits = GetBits();
  if (!bits) return;
  uint32_t c = static_cast<uint32_t>(color.ToInt());
  uint32_t a = A(c);
  // The accumulated steps can carry the walk one pixel past its end point
  // (and so out of the image); such pixels are not drawn.
  auto plot = [&](int x, int y, uint32_t wgt) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    if (a < 255) wgt = ((a + 1) * wgt) >> 8;
    Composite<false>(bits[static_cast<size_t>(y) * mWidth + x], R(c), G(c), B(c), wgt);
  };
  if (static_cast<int>(y2) < static_cast<int>(y1)) std::swap(x1, x2), std::swap(y1, y2);
  int X0 = static_cast<int>(x1), Y0 = static_cast<int>(y1), X1 = static_cast<int>(x2), Y1 = static_cast<int>(y2);
  int step = X1 >= X0 ? 1 : -1;
  int ax = std::abs(X1 - X0), ay = Y1 - Y0;
  auto fixed = [](double v) {
    v *= 65536.0;
    if (!(v < 2147483647.0)) return 2147483647LL;
    if (v < 0) return 0LL;
    return static_cast<long long>(v);
  };
  long long r0 = fixed(std::fabs(y1 - Y0) * std::fabs(x1 - X0));
  long long slopeY = fixed(std::fabs(x2 - x1) / (y2 - y1));
  long long slopeX = fixed((y2 - y1) / std::fabs(x2 - x1));
  uint32_t v = static_cast<uint32_t>((r0 >> 8) & 255);
  plot(X0, Y0, 255 - v);
  long long acc = r0;
  if (ax < ay) {
    int x = X0;
    for (int i = 1; i < ay; ++i) {
      int y = Y0 + i;
      acc += slopeY;
      if (acc >= 65536) {
        x += step;
        acc &= 0xFFFF;
      }
      v = static_cast<uint32_t>((acc >> 8) & 255);
      plot(x, y, 255 - v);
      int side = x + step;
      if (side >= 0 && side < mWidth) plot(side, y, v);
    }
  } else {
    int y = Y0;
    for (int i = 1; i < ax; ++i) {
      int x = X0 + i * step;
      acc += slopeX;
      if (acc >= 65536) {
        ++y;
        acc &= 0xFFFF;
      }
      v = static_cast<uint32_t>((acc >> 8) & 255);
      plot(x, y, 255 - v);
      if (y + 1 < mHeight) plot(x, y + 1, v);
    }
  }
  plot(X1, Y1, 255 - v);
  BitsChanged();
}

void MemoryImage::FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int,
                                            const uint8_t* coverage, int coverX, int coverY, int coverWidth, int) {
  uint32_t* bits = GetBits();
  if (!bits) return;
  uint32_t c = static_cast<uint32_t>(color.ToInt());
  uint32_t a = A(c);
  for (int i = 0; i < count; ++i) {
    const Span& s = spans[i];
    uint32_t* row = bits + static_cast<size_t>(s.y) * mWidth;
    const uint8_t* cov = coverage + static_cast<ptrdiff_t>(s.y - coverY) * coverWidth - coverX;
    for (int j = 0; j < s.width; ++j) {
      int x = s.x + j;
      uint32_t w = (a * (cov[x] + 1u)) >> 8;
      if (w) Composite<false>(row[x], R(c), G(c), B(c), w);
    }
  }
  BitsChanged();
}

void MemoryImage::Blt(Image* image, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
  if (drawMode == DRAWMODE_NORMAL)
    NormalBlt(image, x, y, srcRect, color);
  else if (drawMode == DRAWMODE_ADDITIVE)
    AdditiveBlt(image, x, y, srcRect, color);
}

void MemoryImage::NormalBlt(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
  MemoryImage* src = dynamic_cast<MemoryImage*>(image);
  if (!src) return;
  uint32_t* bits = GetBits();
  if (!bits) return;
  int w = srcRect.width, h = srcRect.height;
  if (!mHasAlpha && !mHasTrans && color.IsWhite()) {
    const uint8_t* rl = src->GetRLAlphaData();
    SourceRows rows(src, srcRect);
    if (!rl || !rows.Valid()) return;
    if (!src->IsPalettized() && !src->mForcedMode && !src->mHasAlpha && !src->mHasTrans) {
      // Every source pixel is opaque: the rows are copied as they stand.
      const uint32_t* s = src->mBits + static_cast<size_t>(srcRect.y) * src->mWidth + srcRect.x;
      uint32_t* d = bits + static_cast<size_t>(y) * mWidth + x;
      if (w == mWidth && w == src->mWidth) {
        std::memcpy(d, s, static_cast<size_t>(w) * h * 4);
      } else {
        for (int i = 0; i < h; ++i)
          std::memcpy(d + static_cast<size_t>(i) * mWidth, s + static_cast<size_t>(i) * src->mWidth,
                      static_cast<size_t>(w) * 4);
      }
      BitsChanged();
      return;
    }
    for (int i = 0; i < h; ++i) {
      const uint32_t* s = rows.Row(i);
      const uint8_t* r = rl + static_cast<size_t>(srcRect.y + i) * src->mWidth + srcRect.x;
      uint32_t* d = bits + static_cast<size_t>(y + i) * mWidth + x;
      // Long opaque runs are copied and long transparent runs skipped; the
      // rest goes in chunks through the vector loop, which copies, skips or
      // blends each pixel by its class with the same results. (A run byte
      // counts the pixels from its own pixel on, so any pixel can start a step.)
      constexpr int kLongRun = 64, kChunk = 64;
      // The next destination row is fetched while this one is worked on.
      if (i + 1 < h && w <= 256) {
        const char* next = reinterpret_cast<const char*>(d + mWidth);
        for (int b = 0; b < w * 4; b += 64) __builtin_prefetch(next + b, 1);
        __builtin_prefetch(next + w * 4 - 1, 1);
      }
      int j = 0;
      while (j < w) {
        int n = std::min<int>(r[j], w - j);
        uint32_t sa = s[j] >> 24;
        if (sa == 255 && n >= kLongRun) {
          // Neighbouring opaque runs (runs longer than 255) go in one copy.
          while (j + n < w && (s[j + n] >> 24) == 255) n += std::min<int>(r[j + n], w - j - n);
          std::memcpy(d + j, s + j, static_cast<size_t>(n) * 4);
          j += n;
        } else if (sa == 0 && (n >= kLongRun || j + n == w)) {
          j += n;
        } else {
          int c = std::min(kChunk, w - j);
          BlendMixed(d + j, s + j, c);
          j += c;
        }
      }
    }
  } else {
    SourceRows rows(src, srcRect);
    if (!rows.Valid()) return;
    bool white = color.IsWhite();
    uint32_t cr = color.red & 0xFF, cg = color.green & 0xFF, cb = color.blue & 0xFF, ca = color.alpha & 0xFF;
    for (int i = 0; i < h; ++i) {
      const uint32_t* s = rows.Row(i);
      uint32_t* d = bits + static_cast<size_t>(y + i) * mWidth + x;
      if (white) {
        CompositeWhite<true>(d, s, w);
        continue;
      }
      for (int j = 0; j < w; ++j) {
        uint32_t sp = s[j];
        uint32_t wgt = ca * A(sp) / 255;
        if (wgt) Composite<true>(d[j], (R(sp) * cr) >> 8, (G(sp) * cg) >> 8, (B(sp) * cb) >> 8, wgt);
      }
    }
  }
  BitsChanged();
}

void MemoryImage::AdditiveBlt(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
  MemoryImage* src = dynamic_cast<MemoryImage*>(image);
  if (!src) return;
  uint32_t* bits = GetBits();
  SourceRows rows(src, srcRect);
  if (!bits || !rows.Valid()) return;
  const uint8_t* t = SatTable();
  bool srcAlpha = src->mHasAlpha;
  bool white = color.IsWhite();
  uint32_t ca = color.alpha & 0xFF;
  uint32_t kr = ca * (color.red & 0xFF) / 255, kg = ca * (color.green & 0xFF) / 255,
           kb = ca * (color.blue & 0xFF) / 255;
  for (int i = 0; i < srcRect.height; ++i) {
    const uint32_t* s = rows.Row(i);
    uint32_t* d = bits + static_cast<size_t>(y + i) * mWidth + x;
    for (int j = 0; j < srcRect.width; ++j) {
      uint32_t sp = s[j], dp = d[j], sa = A(sp);
      uint32_t r, g, b;
      if (white) {
        if (srcAlpha) {
          r = t[R(dp) + ((R(sp) * sa) >> 8)];
          g = t[G(dp) + ((G(sp) * sa) >> 8)];
          b = t[B(dp) + ((B(sp) * sa) >> 8)];
        } else {
          r = t[R(dp) + R(sp)];
          g = t[G(dp) + G(sp)];
          b = t[B(dp) + B(sp)];
        }
      } else if (srcAlpha) {
        r = t[R(dp) + ((R(sp) * kr * sa) >> 16)];
        g = t[G(dp) + ((G(sp) * kg * sa) >> 16)];
        b = t[B(dp) + ((((B(sp) * kb) >> 8) * sa) >> 8)];
      } else {
        r = t[R(dp) + ((R(sp) * kr) >> 8)];
        g = t[G(dp) + ((G(sp) * kg) >> 8)];
        b = t[B(dp) + ((B(sp) * kb) >> 8)];
      }
      d[j] = Pack(A(dp), r, g, b);
    }
  }
  BitsChanged();
}

}  // namespace Kite
