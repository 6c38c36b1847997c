// Per-pixel building blocks of the fill routines: texel fetches (nearest and
// bilinear), colour factors and modulation, and one writer per destination
// format (opaque store and blend). SwVariants.cpp composes them.
//
// Colours are 32-bit words, alpha in bits 24-31, red 16-23, green 8-15,
// blue 0-7, straight (not premultiplied) alpha. All arithmetic is unsigned
// 32-bit and truncates.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "swtri/SwRasterizer.h"

// Per-pixel steps are small and must fold into their span loops.
#if defined(__GNUC__)
#define SW_INLINE __attribute__((always_inline)) inline
#else
#define SW_INLINE inline
#endif

namespace Kite::SwPixel {

// ---- Colour helpers ---------------------------------------------------------

constexpr uint32_t Red(uint32_t c) { return (c >> 16) & 0xFF; }
constexpr uint32_t Green(uint32_t c) { return (c >> 8) & 0xFF; }
constexpr uint32_t Blue(uint32_t c) { return c & 0xFF; }
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Each of red, green and blue times its factor, shifted right by 8, low
// 8 bits kept; the alpha byte of the result is 0 (255 x 255 gives 254).
constexpr uint32_t Modulate(uint32_t c, uint32_t kr, uint32_t kg, uint32_t kb) {
  return Rgb(((Red(c) * kr) >> 8) & 0xFF, ((Green(c) * kg) >> 8) & 0xFF, ((Blue(c) * kb) >> 8) & 0xFF);
}
constexpr uint32_t Modulate(uint32_t c, uint32_t k) { return Modulate(c, k, k, k); }

// ---- Texel fetches ----------------------------------------------------------

// The texture as a fill routine reads it: texels, row length, texel bound.
struct TexView {
  const uint32_t* texels;
  uint32_t width;
  uint32_t count;
  // Base indexes below this have all four texels of their bilinear cell
  // inside the texture.
  uint32_t cellLimit;

  TexView(const uint32_t* t, uint32_t w, uint32_t n)
      : texels(t), width(w), count(n), cellLimit(n >= w + 2 && w + 2 > w ? n - w - 1 : 0) {}

  // The texel at an index, 0 for any index (taken unsigned) past the bound.
  uint32_t At(uint32_t index) const { return index < count ? texels[index] : 0; }
};

// The texel under (u >> 16, v >> 16), shifts logical: a u a little below 0
// is a column near 65535, which falls outside the texture.
struct NearestFetch {
  static constexpr bool kBilinear = false;
  SW_INLINE static uint32_t Fetch(const TexView& t, uint32_t u, uint32_t v) { return t.At((v >> 16) * t.width + (u >> 16)); }
};

// The four texels around (u - 0.5, v - 0.5), weighted by position and by
// each texel's alpha: the colour comes out premultiplied by the filtered
// alpha (the sum of the weights, 0..255). Indexes outside the texture read
// 0; nothing clamps or wraps at the texture's edges.
struct BilinearFetch {
  static constexpr bool kBilinear = true;

  // Position weights from the odd fractions fu, fv (1..0xFFFF), each times
  // its texel's alpha: 0..254 each, 255 at most together. Then each colour
  // channel is the weighted sum >> 8 and the alpha is the sum of the
  // weights. Exact in 16-bit lanes: a channel times a weight, and the sum of
  // four, stay below 2^16.
  static uint32_t FilterScalar(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
    const uint32_t w00 = (((0x10000 - fu) * (0x10000 - fv)) >> 16) * (t00 >> 24) >> 16;
    const uint32_t w01 = ((fu * (0x10000 - fv)) >> 16) * (t01 >> 24) >> 16;
    const uint32_t w10 = (((0x10000 - fu) * fv) >> 16) * (t10 >> 24) >> 16;
    const uint32_t w11 = ((fu * fv) >> 16) * (t11 >> 24) >> 16;
    const uint32_t rb = (t00 & 0xFF00FF) * w00 + (t01 & 0xFF00FF) * w01 + (t10 & 0xFF00FF) * w10 +
                        (t11 & 0xFF00FF) * w11;
    const uint32_t g = Green(t00) * w00 + Green(t01) * w01 + Green(t10) * w10 + Green(t11) * w11;
    return ((w00 + w01 + w10 + w11) << 24) | ((rb >> 8) & 0xFF00FF) | (g & 0xFF00);
  }

#if defined(__SSE2__)
  // The same filter on four texels in one register (t00, t01, t10, t11).
  SW_INLINE static uint32_t FilterSse2(__m128i texels, uint32_t fu, uint32_t fv) {
    const __m128i zero = _mm_setzero_si128();
    // 0x10000 - f is -f in 16 bits: negate the lanes of the left column
    // (u) and of the upper row (v).
    const __m128i negU = _mm_setr_epi16(-1, 0, -1, 0, 0, 0, 0, 0);
    const __m128i negV = _mm_setr_epi16(-1, -1, 0, 0, 0, 0, 0, 0);
    const __m128i u = _mm_sub_epi16(_mm_xor_si128(_mm_set1_epi16(static_cast<short>(fu)), negU), negU);
    const __m128i v = _mm_sub_epi16(_mm_xor_si128(_mm_set1_epi16(static_cast<short>(fv)), negV), negV);
    const __m128i alpha = _mm_packs_epi32(_mm_srli_epi32(texels, 24), zero);
    const __m128i w = _mm_mulhi_epu16(_mm_mulhi_epu16(u, v), alpha);  // W00 W01 W10 W11
    const __m128i ww = _mm_unpacklo_epi16(w, w);
    const __m128i wTop = _mm_unpacklo_epi32(ww, ww);  // W00 x4, W01 x4
    const __m128i wBottom = _mm_unpackhi_epi32(ww, ww);
    // The alpha lane carries 256, so that it sums to the weights' total.
    const __m128i rgb = _mm_and_si128(texels, _mm_set1_epi32(0x00FFFFFF));
    const __m128i alpha256 = _mm_setr_epi16(0, 0, 0, 256, 0, 0, 0, 256);
    const __m128i top = _mm_or_si128(_mm_unpacklo_epi8(rgb, zero), alpha256);
    const __m128i bottom = _mm_or_si128(_mm_unpackhi_epi8(rgb, zero), alpha256);
    const __m128i pair = _mm_add_epi16(_mm_mullo_epi16(top, wTop), _mm_mullo_epi16(bottom, wBottom));
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(pair, _mm_srli_si128(pair, 8)), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
  }
#endif

  SW_INLINE static uint32_t Fetch(const TexView& t, uint32_t u, uint32_t v) {
    const uint32_t uh = u - 0x8000;
    const uint32_t vh = v - 0x8000;
    const int32_t col = static_cast<int32_t>(uh & 0xFFFF0000u) >> 16;
    const int32_t row = static_cast<int32_t>(vh & 0xFFFF0000u) >> 16;
    const uint32_t fu = (uh & 0xFFFE) + 1;  // odd: never 0, never 0x10000
    const uint32_t fv = (vh & 0xFFFE) + 1;
    const uint32_t i = static_cast<uint32_t>(row) * t.width + static_cast<uint32_t>(col);
#if defined(__SSE2__)
    __m128i texels;
    if (i < t.cellLimit) {
      const uint32_t* p = t.texels + i;
      texels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + t.width)));
    } else {
      texels = _mm_setr_epi32(static_cast<int>(t.At(i)), static_cast<int>(t.At(i + 1)),
                              static_cast<int>(t.At(i + t.width)), static_cast<int>(t.At(i + t.width + 1)));
    }
    return FilterSse2(texels, fu, fv);
#else
    if (i < t.cellLimit) {
      const uint32_t* p = t.texels + i;
      return FilterScalar(p[0], p[1], p[t.width], p[t.width + 1], fu, fv);
    }
    return FilterScalar(t.At(i), t.At(i + 1), t.At(i + t.width), t.At(i + t.width + 1), fu, fv);
#endif
  }
};

// ---- Colour factors ---------------------------------------------------------

// An interpolated colour channel (16.16, 0..255.99) held to its range.
// Stepping truncates, so next to a vertex of channel 0 the value can end a
// hair below zero; read as unsigned it would be a huge channel and turn a
// transparent or black corner into stray opaque or bright pixels.
SW_INLINE uint32_t ClampChannel(uint32_t v) {
  const int32_t s = static_cast<int32_t>(v);
  return s < 0 ? 0 : (s > 0xFFFFFF ? 0xFFFFFF : static_cast<uint32_t>(s));
}

// Alpha, red, green and blue factors of one pixel.
struct Factors {
  uint32_t a, r, g, b;
};

// Each colour source names where its factors come from and which
// interpolated attributes it needs (a, r, g, b first when kVertex).
struct NoColor {
  static constexpr bool kConst = false;
  static constexpr bool kAny = false;
  static constexpr bool kVertex = false;
  static Factors Get(const SwConstantColor&, const uint32_t*) { return {255, 255, 255, 255}; }
};

struct ConstColor {
  static constexpr bool kConst = true;
  static constexpr bool kAny = true;
  static constexpr bool kVertex = false;
  static Factors Get(const SwConstantColor& c, const uint32_t*) {
    return {static_cast<uint32_t>(c.alpha), static_cast<uint32_t>(c.red), static_cast<uint32_t>(c.green),
            static_cast<uint32_t>(c.blue)};
  }
};

// The integer parts of the interpolated a, r, g, b (logical shifts).
struct VertexColor {
  static constexpr bool kConst = false;
  static constexpr bool kAny = true;
  static constexpr bool kVertex = true;
  static Factors Get(const SwConstantColor&, const uint32_t* at) {
    return {ClampChannel(at[0]) >> 16, ClampChannel(at[1]) >> 16, ClampChannel(at[2]) >> 16,
            ClampChannel(at[3]) >> 16};
  }
};

// Constant channel times interpolated channel, >> 24: the only place where
// the constant colour meets the vertex colours.
struct ConstVertexColor {
  static constexpr bool kConst = true;
  static constexpr bool kAny = true;
  static constexpr bool kVertex = true;
  static Factors Get(const SwConstantColor& c, const uint32_t* at) {
    return {(static_cast<uint32_t>(c.alpha) * ClampChannel(at[0])) >> 24,
            (static_cast<uint32_t>(c.red) * ClampChannel(at[1])) >> 24,
            (static_cast<uint32_t>(c.green) * ClampChannel(at[2])) >> 24,
            (static_cast<uint32_t>(c.blue) * ClampChannel(at[3])) >> 24};
  }
};

// ---- Destination writers ----------------------------------------------------
// Opaque(c) is the pixel for colour c written without reading the
// destination; Blend(p, sa, P) lays the source term P (already weighted by
// the coverage) over *p with coverage sa (kLeastCoverage up to 239).
// kLeastCoverage is the least coverage a textured pixel is drawn with: the
// least at which a full channel adds a step to the destination's channels.
// Below it the source has nothing to show, while the blend's destination
// weight, short of one, would still take a step off the pixel: drawing
// something transparent would darken what lies beneath.

// ARGB8888: the over operator in 256ths on straight colour.
struct Argb8888 {
  using Pixel = uint32_t;
  static constexpr bool kComposite = true;
  static constexpr uint32_t kLeastCoverage = 2;  // (255 x 2) >> 8 = 1
  static Pixel Opaque(uint32_t c) { return c | 0xFF000000u; }

  // tr, tg, tb: the source terms of the composite in 256ths of a channel.
  SW_INLINE static void Composite(Pixel* p, uint32_t sa, uint32_t tr, uint32_t tg, uint32_t tb) {
    const uint32_t d = *p;
    const uint32_t da = d >> 24;
    const uint32_t inv = 256 - sa;
    const uint32_t aout = 256 - (((256 - da) * inv) >> 8);
    if (aout == 0) return;  // nothing over nothing: the pixel stays as it was
    if (aout == 256) {
      // The usual case over an opaque pixel: no division, red and blue side
      // by side (each lane stays below 2^16).
      const uint32_t rb = ((((d & 0xFF00FF) * da) >> 8) & 0xFF00FF) * inv + ((tr << 16) | tb);
      const uint32_t g = ((Green(d) * da) >> 8) * inv + tg;
      *p = 0xFF000000u | ((rb >> 8) & 0xFF00FF) | (g & 0xFF00);
      return;
    }
    auto channel = [&](uint32_t dc, uint32_t term) {
      const uint32_t x = ((dc * da) >> 8) * inv + term;
      return (x / aout) & 0xFF;
    };
    *p = ((aout - 1) << 24) | Rgb(channel(Red(d), tr), channel(Green(d), tg), channel(Blue(d), tb));
  }
  SW_INLINE static void Blend(Pixel* p, uint32_t sa, uint32_t src) {
    Composite(p, sa, Red(src) << 8, Green(src) << 8, Blue(src) << 8);
  }
};

// XRGB8888: the destination scaled by (255 - sa) / 256 plus the source; the
// alpha byte is ignored and written as 0xFF.
struct Xrgb8888 {
  using Pixel = uint32_t;
  static constexpr bool kComposite = false;
  static constexpr uint32_t kLeastCoverage = 2;
  static Pixel Opaque(uint32_t c) { return c | 0xFF000000u; }
  SW_INLINE static void Blend(Pixel* p, uint32_t sa, uint32_t src) {
    const uint32_t d = *p;
    const uint32_t t = 255 - sa;
    const uint32_t scaled = ((((d & 0xFF00FF) * t) >> 8) & 0xFF00FF) | ((((d & 0xFF00) * t) >> 8) & 0xFF00);
    *p = 0xFF000000u | (scaled + (src & 0xFFFFFF));
  }
};

// 16-bit pixels: red 5 bits over green (GreenBits wide) over blue 5 bits.
// Channels are cut to their field width without rounding; bit 15 of an
// RGB555 pixel is written as 0.
template <int GreenBits>
struct Rgb16 {
  using Pixel = uint16_t;
  static constexpr bool kComposite = false;
  // (255 x 9) >> 11 = 1, a 5-bit step; below it the destination weight is
  // still 31 or 30 32nds. The same bound as a texel's own alpha.
  static constexpr uint32_t kLeastCoverage = 9;
  static constexpr uint32_t kRedShift = 5 + GreenBits;
  static constexpr uint32_t kGreenMask = ((1u << GreenBits) - 1) << 5;
  static constexpr uint32_t kRedBlueMask = (0x1Fu << kRedShift) | 0x1F;

  static constexpr Pixel Pack(uint32_t c) {
    return static_cast<Pixel>((((c >> 19) & 0x1F) << kRedShift) | (((c >> (16 - GreenBits)) << 5) & kGreenMask) |
                              ((c >> 3) & 0x1F));
  }
  static Pixel Opaque(uint32_t c) { return Pack(c); }
  // Destination fields times (255 - sa) >> 3 thirty-seconds, plus the packed
  // source; no field sum can carry into the next.
  SW_INLINE static void Blend(Pixel* p, uint32_t sa, uint32_t src) {
    const uint32_t d = *p;
    const uint32_t k = (255 - sa) >> 3;
    const uint32_t scaled = ((((d & kRedBlueMask) * k) >> 5) & kRedBlueMask) | ((((d & kGreenMask) * k) >> 5) & kGreenMask);
    *p = static_cast<Pixel>(scaled + Pack(src));
  }
};

using Rgb565 = Rgb16<6>;
using Rgb555 = Rgb16<5>;

// ---- Pixel steps ------------------------------------------------------------
// A pixel step names the attributes it interpolates (a contiguous run of the
// vertex record's fields a, r, g, b, u, v) and turns their values at one
// pixel into the written pixel.

// Field numbers of SwTriangleSpanVertex: x, y, a, r, g, b, u, v.
enum : int { kFieldA = 2, kFieldU = 6 };

// Textured pixel: fetch, skip test (blended only), colour factors and
// modulation, coverage, opaque store or blend.
template <class Dest, class Fetch, class Colors, bool Blended>
struct TexturedPixel {
  using Pixel = typename Dest::Pixel;
  static constexpr int kFirstAttr = Colors::kVertex ? kFieldA : kFieldU;
  static constexpr int kAttrCount = Colors::kVertex ? 6 : 2;

  TexView tex;
  SwConstantColor color;

  // What one pixel's attributes make of it, before the destination is read:
  // nothing, a value stored as it is, or a blend of a source term over the
  // destination with a coverage.
  struct Source {
    enum Kind : uint8_t { kSkip, kStore, kBlend } kind;
    Pixel stored;
    uint32_t coverage;
    uint32_t term;
  };

  SW_INLINE Source Prepare(const uint32_t* at) const {
    const uint32_t w = Fetch::Fetch(tex, at[kAttrCount - 2], at[kAttrCount - 1]);
    uint32_t fetchedAlpha = 255;  // an unblended routine takes the texture as opaque
    if constexpr (Blended) {
      fetchedAlpha = w >> 24;
      if (fetchedAlpha <= 8) return {Source::kSkip, 0, 0, 0};
    }
    uint32_t sa = fetchedAlpha;
    uint32_t m = w;
    uint32_t ka = 255;
    if constexpr (Colors::kAny) {
      const Factors f = Colors::Get(color, at);
      ka = f.a;
      sa = (f.a * fetchedAlpha) >> 8;
      // The colour's alpha can bring the coverage below what the texel's
      // own alpha passed, down to 0 for a transparent colour.
      if (sa < Dest::kLeastCoverage) return {Source::kSkip, 0, 0, 0};
      m = Modulate(w, f.r, f.g, f.b);
    } else if constexpr (!Blended) {
      return {Source::kStore, Dest::Opaque(w), 0, 0};
    }
    // A bilinear colour is already weighted by the texels' alphas; with
    // colour factors it is weighted by the alpha factor too, and then it is
    // both the opaque value and the blend's source term.
    if constexpr (Fetch::kBilinear) {
      if constexpr (Colors::kAny) m = Modulate(m, ka);
      if (sa >= 240) return {Source::kStore, Dest::Opaque(m), 0, 0};
      return {Source::kBlend, 0, sa, m};
    } else {
      if (sa >= 240) return {Source::kStore, Dest::Opaque(m), 0, 0};
      return {Source::kBlend, 0, sa, Modulate(m, sa)};
    }
  }

  SW_INLINE static void Write(Pixel* p, const Source& s) {
    if (s.kind == Source::kStore)
      *p = s.stored;
    else if (s.kind == Source::kBlend)
      Dest::Blend(p, s.coverage, s.term);
  }

  SW_INLINE void operator()(Pixel* p, const uint32_t* at) const { Write(p, Prepare(at)); }

  // A run of n pixels whose attributes are all the same (a triangle whose
  // texture coordinates, and colours, do not change across it, as a shade
  // drawn from a single texel): the texel is read and the source made once.
  void Uniform(Pixel* p, int32_t n, const uint32_t* at) const {
    const Source s = Prepare(at);
    if (s.kind == Source::kStore) {
      for (int32_t i = 0; i < n; ++i) p[i] = s.stored;
    } else if (s.kind == Source::kBlend) {
      for (int32_t i = 0; i < n; ++i) Dest::Blend(p + i, s.coverage, s.term);
    }
  }
};

// Untextured vertex-coloured pixel: alpha above 240 (fraction included)
// stores the colour, above 8 blends, else leaves the pixel.
template <class Dest>
struct GouraudPixel {
  using Pixel = typename Dest::Pixel;
  static constexpr int kFirstAttr = kFieldA;
  static constexpr int kAttrCount = 4;

  SW_INLINE void operator()(Pixel* p, const uint32_t* at) const {
    const uint32_t a = ClampChannel(at[0]);
    if (a <= 0x80000) return;
    const uint32_t r = ClampChannel(at[1]), g = ClampChannel(at[2]), b = ClampChannel(at[3]);
    const uint32_t c = (r & 0xFF0000) | ((g >> 8) & 0xFF00) | ((b >> 16) & 0xFF);
    if (a > 0xF00000) {
      *p = Dest::Opaque(c);
      return;
    }
    const uint32_t sa = a >> 16;
    if constexpr (Dest::kComposite) {
      // Red and green keep the fraction of the interpolated value, blue not.
      Dest::Composite(p, sa, ((r * sa) & 0xFF000000u) >> 16, (((g >> 8) * sa) & 0xFF0000) >> 8,
                      ((b >> 16) * sa) & 0xFF00);
    } else {
      Dest::Blend(p, sa, Modulate(c, sa));
    }
  }
};

}  // namespace Kite::SwPixel
