// Span loops for processors with AVX2: the nearest-sampled textured routines
// without vertex colours (sprites, particles, scene pictures and the
// jigsaw's pieces), blended on every destination format and plain on the
// routines without a colour, draw eight pixels of a row at a time. They
// compute exactly what the pixel steps of SwPixel.h compute, in 16-bit lanes
// wherever a product of two channels (at most 255 x 256) fits, and the ARGB
// composite's division as a product with a single-float reciprocal, exact
// for its dividends.
#include "swtri/SwVariants.h"

#include <algorithm>

#include "swtri/SwPixel.h"
#include "swtri/SwScan.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define SW_HAVE_AVX2_SPANS 1
#include <immintrin.h>
#endif

namespace Kite {

#if defined(SW_HAVE_AVX2_SPANS)

namespace {

using namespace SwPixel;

// (((dc x da) >> 8) x inv + pc x 256) / aout in 32-bit lanes of channels
// 0..255 (da 0..255, inv 1..256, aout not 0), the quotient taken as the
// dividend times a reciprocal of aout (see Reciprocal). It never exceeds
// 255: the dividend is at most 255 x (sa + da x inv / 256), which aout is
// at least, so no bits above the low 8 need masking.
__attribute__((target("avx2"), always_inline)) inline __m256i Over(__m256i dc, __m256i pc, __m256i da, __m256i inv,
                                                                  __m256 reciprocal) {
  const __m256i weighted = _mm256_mullo_epi16(_mm256_srli_epi32(_mm256_mullo_epi16(dc, da), 8), inv);
  const __m256i dividend = _mm256_add_epi32(weighted, _mm256_slli_epi32(pc, 8));
  return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(dividend), reciprocal));
}

// ((dc x da) >> 8) x inv + pc x 256, >> 8, in each 16-bit lane: the over
// operator where the combined alpha is 256 (inv at most 255, so each sum
// stays below 2^16).
__attribute__((target("avx2"), always_inline)) inline __m256i OverFull(__m256i dc, __m256i pc, __m256i da,
                                                                      __m256i inv) {
  const __m256i weighted = _mm256_srli_epi16(_mm256_mullo_epi16(dc, da), 8);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(weighted, inv), _mm256_slli_epi16(pc, 8)), 8);
}

// 1 / d for divisors 1..256, raised by a factor of 1 + 2^-20: any integer
// x below 2^18 times it, truncated, is x / d exactly (the raise keeps an
// exact quotient from rounding below its integer, and is far too small to
// reach the next one). Checked for every such x and d.
__attribute__((target("avx2"), always_inline)) inline __m256 Reciprocal(__m256i d) {
  return _mm256_mul_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_cvtepi32_ps(d)),
                       _mm256_set1_ps(1.0f + 1.0f / 1048576.0f));
}

// The spans of a batch of consecutive rows, row k of the batch at
// first + k x rowStep bytes: each span's first column and length (0 for a
// row without pixels, whose column is then the triangle's first) and the
// texture coordinates at its first pixel.
constexpr int32_t kAvx2BatchRows = 64;
struct Avx2Batch {
  int32_t column[kAvx2BatchRows + 8];
  int32_t length[kAvx2BatchRows + 8];
  uint32_t u[kAvx2BatchRows + 8];
  uint32_t v[kAvx2BatchRows + 8];
};

// Up to eight pixels of a span: the texels fetched for them (0 past the
// span or outside the texture), which lanes lie in the span and how many
// (the first count).
struct Avx2Group {
  __m256i texels;
  __m256i inSpan;
  int32_t count;
};

// The 16-bit destination pixels of a group, each in a 32-bit lane; only the
// group's own pixels are read (a span may end at the destination's last
// pixel).
__attribute__((target("avx2"), always_inline)) inline __m256i Load16(const uint16_t* p, int32_t count) {
  __m128i words;
  if (count == 8) {
    words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else {
    alignas(16) uint16_t part[8] = {};
    __builtin_memcpy(part, p, static_cast<size_t>(count) * sizeof(uint16_t));
    words = _mm_load_si128(reinterpret_cast<const __m128i*>(part));
  }
  return _mm256_cvtepu16_epi32(words);
}

// Writes the group's pixels back from their 32-bit lanes (each below 2^16).
__attribute__((target("avx2"), always_inline)) inline void Store16(uint16_t* p, int32_t count, __m256i pixels) {
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(pixels), _mm256_extracti128_si256(pixels, 1));
  if (count == 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), words);
  } else {
    alignas(16) uint16_t part[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(part), words);
    __builtin_memcpy(p, part, static_cast<size_t>(count) * sizeof(uint16_t));
  }
}

// Rgb16<GreenBits>::Pack of colours held as red over blue (0x00RR00BB) and
// green (0..255) in each 32-bit lane.
template <int GreenBits>
__attribute__((target("avx2"), always_inline)) inline __m256i Pack16(__m256i redBlue, __m256i green) {
  constexpr int kRedShift = 5 + GreenBits;
  const __m256i red = _mm256_and_si256(_mm256_srli_epi32(redBlue, 19 - kRedShift),
                                       _mm256_set1_epi32(0x1F << kRedShift));
  const __m256i greenField = _mm256_and_si256(_mm256_slli_epi32(green, GreenBits - 3),
                                              _mm256_set1_epi32(((1 << GreenBits) - 1) << 5));
  const __m256i blue = _mm256_and_si256(_mm256_srli_epi32(redBlue, 3), _mm256_set1_epi32(0x1F));
  return _mm256_or_si256(_mm256_or_si256(red, greenField), blue);
}

template <class Dest>
constexpr bool kIs16 = sizeof(typename Dest::Pixel) == 2;

// The span loop of one triangle: what does not change from row to row (the
// attributes' change per pixel, the texture's bounds, the colour factors,
// the constants) is made once, when the triangle's rows begin. The spans of
// a batch of rows are then drawn eight pixels, a group, at a time.
template <class Dest, class Colors, bool Blended>
struct Avx2Rows {
  using Pixel = typename TexturedPixel<Dest, NearestFetch, Colors, Blended>::Pixel;
  static_assert(!Colors::kVertex && TexturedPixel<Dest, NearestFetch, Colors, Blended>::kAttrCount == 2);
  // The plain routines take the texture as opaque and have no colour.
  static_assert(Blended || !Colors::kAny);

  TexView tex;
  uint32_t gradU, gradV;
  __m256i lane, laneU, laneV, stepU, stepV, width, bias, biasedCount, lowBytes, byte, opaqueAlpha, skipAlpha,
      leastDrawn, opaqueFrom, k256, kInterleave, kRedBlue, kGreen, kAlpha;
  const int* texels;
  bool uniform;
  // A row reads along the texture's rows, less than 8/7 of a texel a pixel,
  // and stays on one row of texels for 64 pixels or more: a picture drawn
  // upright at about its own size or larger, mirrored or upside down. Most
  // of its groups read eight texels side by side, which one load brings
  // (see Fetch). Elsewhere (a picture turned or shrunk, whose groups seldom
  // do) the texels are gathered without a look at where they lie.
  bool alongRows;
  // u falls along a row: the last lane reads the lowest texel.
  bool reversed;
  // Texel indexes as 16-bit products (see Fetch).
  bool smallTexture;

  __attribute__((target("avx2"), always_inline)) Avx2Rows(const TexView& t, const SwConstantColor& color,
                                                          const int32_t* grad)
      : tex(t), gradU(static_cast<uint32_t>(grad[0])), gradV(static_cast<uint32_t>(grad[1])) {
    lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane k holds the attributes after k steps (the same wrapping sums).
    laneU = _mm256_mullo_epi32(lane, _mm256_set1_epi32(grad[0]));
    laneV = _mm256_mullo_epi32(lane, _mm256_set1_epi32(grad[1]));
    stepU = _mm256_set1_epi32(static_cast<int>(gradU << 3));
    stepV = _mm256_set1_epi32(static_cast<int>(gradV << 3));
    smallTexture = tex.count <= 0x8000 && tex.width < 0x8000;
    // For the 16-bit products, the row's factor the width and the column's 1.
    width = _mm256_set1_epi32(static_cast<int>(smallTexture ? tex.width | 0x10000 : tex.width));
    // Unsigned index < count as a signed compare with both sides' top bits flipped.
    bias = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    biasedCount = _mm256_set1_epi32(static_cast<int>(tex.count ^ 0x80000000u));
    lowBytes = _mm256_set1_epi32(0x00FF00FF);
    byte = _mm256_set1_epi32(0xFF);
    opaqueAlpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    skipAlpha = _mm256_set1_epi32(8);
    leastDrawn = _mm256_set1_epi32(static_cast<int>(Dest::kLeastCoverage) - 1);
    opaqueFrom = _mm256_set1_epi32(239);
    k256 = _mm256_set1_epi32(256);
    // Bytes b0..b3 g0..g3 r0..r3 a0..a3 of each half into pixels b g r a.
    kInterleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2,
                                   6, 10, 14, 3, 7, 11, 15);
    texels = reinterpret_cast<const int*>(tex.texels);
    // Texture coordinates that do not change along a row (a shade drawn
    // from one texel) read one texel for every lane: no gathers.
    uniform = grad[0] == 0 && grad[1] == 0;
    const int64_t du = grad[0], dv = grad[1];
    alongRows = (du < 0 ? -du : du) * 7 < 8 * 0x10000 && (dv < 0 ? -dv : dv) <= 0x10000 / 64;
    reversed = grad[0] < 0;
    // Colour factors in 16-bit lanes: red over blue, and green alone.
    kRedBlue = _mm256_set1_epi32((color.red << 16) | color.blue);
    kGreen = _mm256_set1_epi32(color.green);
    kAlpha = _mm256_set1_epi32(color.alpha);
  }

  // Draws the spans of the batch's first count rows, each in groups of
  // eight pixels from its first on, as one stream of groups: a group's
  // texels are fetched two groups ahead of the one drawn, so that the
  // fetch's latency passes while those are worked on, and a row of one
  // group, as most rows of a small picture are, costs no loop of its own.
  __attribute__((target("avx2"), always_inline)) void Spans(const Avx2Batch& batch, int32_t count, uint8_t* first,
                                                            intptr_t rowStep) const {
    if (count == 0) return;
    int32_t s = 0, done = 0;
    Pixel* p;
    Avx2Group group = Next(batch, first, rowStep, s, done, p);
    if (s == count) {
      Draw(p, group);
      return;
    }
    Pixel* q;
    Avx2Group second = Next(batch, first, rowStep, s, done, q);
    while (s < count) {
      Pixel* r;
      const Avx2Group ahead = Next(batch, first, rowStep, s, done, r);
      Draw(p, group);
      p = q;
      group = second;
      q = r;
      second = ahead;
    }
    Draw(p, group);
    Draw(q, second);
  }

  // Draws the spans row by row, the texture coordinates of a group's lanes
  // stepped on from the group before by eight pixels' change: for rows of
  // many groups.
  __attribute__((target("avx2"), always_inline)) void LongSpans(const Avx2Batch& batch, int32_t count, uint8_t* first,
                                                                intptr_t rowStep) const {
    for (int32_t s = 0; s < count; ++s) {
      int32_t left = batch.length[s];
      if (left <= 0) continue;
      Pixel* p = reinterpret_cast<Pixel*>(first + s * rowStep) + batch.column[s];
      __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(batch.u[s])), laneU);
      __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(batch.v[s])), laneV);
      for (;;) {
        Draw(p, Fetch(left, u, v));
        if ((left -= 8) <= 0) break;
        p += 8;
        u = _mm256_add_epi32(u, stepU);
        v = _mm256_add_epi32(v, stepV);
      }
    }
  }

  // Fetches the group of pixels done .. done + 7 of row s's span (a row
  // without pixels gives a group of none), sets p to its first pixel and
  // moves on to the next group.
  __attribute__((target("avx2"), always_inline)) Avx2Group Next(const Avx2Batch& batch, uint8_t* first,
                                                                intptr_t rowStep, int32_t& s, int32_t& done,
                                                                Pixel*& p) const {
    p = reinterpret_cast<Pixel*>(first + s * rowStep) + (batch.column[s] + done);
    const int32_t left = batch.length[s] - done;
    const uint32_t u0 = batch.u[s] + static_cast<uint32_t>(done) * gradU;
    const uint32_t v0 = batch.v[s] + static_cast<uint32_t>(done) * gradV;
    const Avx2Group group = Fetch(left, _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u0)), laneU),
                                  _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v0)), laneV));
    const bool more = left > 8;
    done = more ? done + 8 : 0;
    s += more ? 0 : 1;
    return group;
  }

  __attribute__((target("avx2"), always_inline)) Avx2Group Fetch(int32_t n, __m256i u, __m256i v) const;
  __attribute__((target("avx2"), always_inline)) void Plain(Pixel* p, const Avx2Group& group) const;
  __attribute__((target("avx2"), always_inline)) void Blend(Pixel* p, const Avx2Group& group) const;
  // The group's pixels written by the routine's rule.
  __attribute__((target("avx2"), always_inline)) void Draw(Pixel* p, const Avx2Group& group) const {
    if constexpr (Blended)
      Blend(p, group);
    else
      Plain(p, group);
  }
};

// The texels of n pixels (only the first eight are read) from (u0, v0) on.
template <class Dest, class Colors, bool Blended>
__attribute__((target("avx2"), always_inline)) inline Avx2Group Avx2Rows<Dest, Colors, Blended>::Fetch(
    int32_t n, __m256i u, __m256i v) const {
  const __m256i inSpan = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane);
  const int32_t count = n < 8 ? n : 8;
  if (uniform) {
    // Lanes past the span read 0, whose alpha skips them.
    const uint32_t u0 = static_cast<uint32_t>(_mm256_cvtsi256_si32(u));
    const uint32_t v0 = static_cast<uint32_t>(_mm256_cvtsi256_si32(v));
    const __m256i texel = _mm256_set1_epi32(static_cast<int>(tex.At((v0 >> 16) * tex.width + (u0 >> 16))));
    return {_mm256_and_si256(texel, inSpan), inSpan, count};
  }
  __m256i inTexture;
  __m256i index;
  if (smallTexture) {
    // Row and column as the low and high 16 bits of each lane, times the
    // width and 1 and summed: the index, where neither has its top bit set.
    // Where one has, the row or column is at least 2^15, and the index of
    // the full product is at least that, past a texture of at most 2^15
    // texels: such lanes are outside.
    index = _mm256_madd_epi16(_mm256_blend_epi16(_mm256_srli_epi32(v, 16), u, 0xAA), width);
    inTexture = _mm256_andnot_si256(_mm256_srai_epi32(_mm256_or_si256(u, v), 31),
                                    _mm256_cmpgt_epi32(biasedCount, _mm256_xor_si256(index, bias)));
  } else {
    index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(v, 16), width), _mm256_srli_epi32(u, 16));
    inTexture = _mm256_cmpgt_epi32(biasedCount, _mm256_xor_si256(index, bias));
  }
  // Lanes past the span or outside the texture read 0, whose alpha skips them.
  const __m256i active = _mm256_and_si256(inSpan, inTexture);
  // Texels that lie within eight of the first lane's index, or of the last
  // lane's where the row reads the texture right to left, are read with one
  // load inside the texture and put in their lanes, instead of gathered one
  // by one.
  if (alongRows) {
    const uint32_t first = static_cast<uint32_t>(
        _mm256_cvtsi256_si32(reversed ? _mm256_permutevar8x32_epi32(index, _mm256_set1_epi32(7)) : index));
    const __m256i offset = _mm256_sub_epi32(index, _mm256_set1_epi32(static_cast<int>(first)));
    const __m256i near = _mm256_cmpeq_epi32(_mm256_and_si256(offset, _mm256_set1_epi32(~7)), _mm256_setzero_si256());
    if (_mm256_testc_si256(near, active) && tex.count >= 8 && first <= tex.count - 8) {
      const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + first));
      return {_mm256_and_si256(_mm256_permutevar8x32_epi32(eight, offset), active), inSpan, count};
    }
  }
  return {_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), texels, index, active, 4), inSpan, count};
}

template <class Dest, class Colors, bool Blended>
__attribute__((target("avx2"), always_inline)) inline void Avx2Rows<Dest, Colors, Blended>::Plain(
    Pixel* p, const Avx2Group& group) const {
  // Every pixel of the span takes its texel (0, black, outside the texture)
  // as opaque.
  const __m256i w = group.texels;
  if constexpr (kIs16<Dest>)
    Store16(p, group.count,
            Pack16<Dest::kRedShift - 5>(_mm256_and_si256(w, lowBytes),
                                        _mm256_and_si256(_mm256_srli_epi32(w, 8), byte)));
  else
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), group.inSpan, _mm256_or_si256(w, opaqueAlpha));
}

template <class Dest, class Colors, bool Blended>
__attribute__((target("avx2"), always_inline)) inline void Avx2Rows<Dest, Colors, Blended>::Blend(
    Pixel* p, const Avx2Group& group) const {
  // The destination is read for the whole span, before the texels arrive.
  __m256i d;
  if constexpr (kIs16<Dest>)
    d = Load16(p, group.count);
  else
    d = _mm256_maskload_epi32(reinterpret_cast<const int*>(p), group.inSpan);
  const __m256i w = group.texels;
  const __m256i fetchedAlpha = _mm256_srli_epi32(w, 24);
  __m256i drawn = _mm256_cmpgt_epi32(fetchedAlpha, skipAlpha);
  if (_mm256_testz_si256(drawn, drawn)) return;

  __m256i sa = fetchedAlpha;
  __m256i mRedBlue = _mm256_and_si256(w, lowBytes);
  __m256i mGreen = _mm256_and_si256(_mm256_srli_epi32(w, 8), byte);
  if constexpr (Colors::kConst) {
    sa = _mm256_srli_epi32(_mm256_mullo_epi16(fetchedAlpha, kAlpha), 8);
    // A coverage below the least drawn leaves its pixel (Dest::kLeastCoverage).
    drawn = _mm256_and_si256(drawn, _mm256_cmpgt_epi32(sa, leastDrawn));
    if (_mm256_testz_si256(drawn, drawn)) return;
    mRedBlue = _mm256_srli_epi16(_mm256_mullo_epi16(mRedBlue, kRedBlue), 8);
    mGreen = _mm256_srli_epi16(_mm256_mullo_epi16(mGreen, kGreen), 8);
  }
  const __m256i opaque = _mm256_cmpgt_epi32(sa, opaqueFrom);
  const __m256i opaqueValue = _mm256_or_si256(_mm256_or_si256(mRedBlue, _mm256_slli_epi32(mGreen, 8)), opaqueAlpha);
  // The source term: each channel times the coverage, >> 8.
  const __m256i sa2 = _mm256_or_si256(sa, _mm256_slli_epi32(sa, 16));
  const __m256i pRedBlue = _mm256_srli_epi16(_mm256_mullo_epi16(mRedBlue, sa2), 8);
  const __m256i pGreen = _mm256_srli_epi16(_mm256_mullo_epi16(mGreen, sa2), 8);

  if constexpr (kIs16<Dest>) {
    // The destination's fields times (255 - sa) >> 3 thirty-seconds, red and
    // blue together (a product of up to 21 bits), green alone (below 2^16),
    // plus the packed source term; no field carries into the next. The
    // group's pixels are written back whole, those the skip tests leave
    // with the value they had.
    constexpr int kGreenBits = Dest::kRedShift - 5;
    const __m256i k = _mm256_srli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(255), sa), 3);
    const __m256i redBlueMask = _mm256_set1_epi32(static_cast<int>(Dest::kRedBlueMask));
    const __m256i greenMask = _mm256_set1_epi32(static_cast<int>(Dest::kGreenMask));
    const __m256i scaledRedBlue =
        _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, redBlueMask), k), 5), redBlueMask);
    const __m256i scaledGreen =
        _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi16(_mm256_and_si256(d, greenMask), k), 5), greenMask);
    const __m256i blended16 = _mm256_add_epi32(_mm256_or_si256(scaledRedBlue, scaledGreen),
                                               Pack16<kGreenBits>(pRedBlue, pGreen));
    const __m256i written16 = _mm256_blendv_epi8(blended16, Pack16<kGreenBits>(mRedBlue, mGreen), opaque);
    Store16(p, group.count, _mm256_blendv_epi8(d, written16, drawn));
    return;
  }
  const __m256i dRedBlue = _mm256_and_si256(d, lowBytes);
  const __m256i dGreen = _mm256_and_si256(_mm256_srli_epi32(d, 8), byte);
  __m256i blended;
  __m256i written = drawn;
  if constexpr (Dest::kComposite) {
    // The over operator: the destination channel weighted by its alpha,
    // then by 256 - sa, plus the source term, over the combined alpha.
    // The dividends stay below 2^17. (256 - da) x inv, two factors of
    // 1..256 in the low 16 bits of their lanes, is a 16-bit product sum.
    const __m256i da = _mm256_srli_epi32(d, 24);
    const __m256i inv = _mm256_sub_epi32(k256, sa);
    const __m256i aout =
        _mm256_sub_epi32(k256, _mm256_srli_epi32(_mm256_madd_epi16(_mm256_sub_epi32(k256, da), inv), 8));
    const __m256i full = _mm256_cmpeq_epi32(aout, k256);
    if (_mm256_testc_si256(full, _mm256_andnot_si256(opaque, drawn))) {
      // Every blended lane over an opaque enough pixel: the combined alpha
      // is 256, the division a shift, and red and blue go side by side.
      const __m256i da2 = _mm256_or_si256(da, _mm256_slli_epi32(da, 16));
      const __m256i inv2 = _mm256_or_si256(inv, _mm256_slli_epi32(inv, 16));
      const __m256i overRedBlue = OverFull(dRedBlue, pRedBlue, da2, inv2);
      const __m256i overGreen = OverFull(dGreen, pGreen, da2, inv2);
      blended = _mm256_or_si256(_mm256_or_si256(overRedBlue, _mm256_slli_epi32(overGreen, 8)), opaqueAlpha);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(p), drawn, _mm256_blendv_epi8(blended, opaqueValue, opaque));
      return;
    }
    const __m256 reciprocal = Reciprocal(aout);
    const __m256i dRed = _mm256_srli_epi32(dRedBlue, 16), dBlue = _mm256_and_si256(dRedBlue, byte);
    const __m256i pRed = _mm256_srli_epi32(pRedBlue, 16), pBlue = _mm256_and_si256(pRedBlue, byte);
    // Blue, green, red and the alpha Aout - 1, each 0..255 in its lane,
    // packed into the bytes of each pixel.
    const __m256i blueGreen = _mm256_packus_epi32(Over(dBlue, pBlue, da, inv, reciprocal),
                                                  Over(dGreen, pGreen, da, inv, reciprocal));
    const __m256i redAlpha = _mm256_packus_epi32(Over(dRed, pRed, da, inv, reciprocal),
                                                 _mm256_sub_epi32(aout, _mm256_set1_epi32(1)));
    blended = _mm256_shuffle_epi8(_mm256_packus_epi16(blueGreen, redAlpha), kInterleave);
    // Nothing over nothing (a combined alpha of 0) leaves the pixel.
    written = _mm256_andnot_si256(_mm256_cmpeq_epi32(aout, _mm256_setzero_si256()), drawn);
  } else {
    // The destination scaled by (255 - sa) / 256 plus the source term.
    const __m256i keep = _mm256_sub_epi32(_mm256_set1_epi32(255), sa);
    const __m256i keep2 = _mm256_or_si256(keep, _mm256_slli_epi32(keep, 16));
    const __m256i scaledGreen = _mm256_srli_epi16(_mm256_mullo_epi16(dGreen, keep2), 8);
    const __m256i scaled = _mm256_or_si256(_mm256_srli_epi16(_mm256_mullo_epi16(dRedBlue, keep2), 8),
                                           _mm256_slli_epi32(scaledGreen, 8));
    const __m256i source = _mm256_or_si256(pRedBlue, _mm256_slli_epi32(pGreen, 8));
    blended = _mm256_or_si256(_mm256_add_epi32(scaled, source), opaqueAlpha);
  }
  _mm256_maskstore_epi32(reinterpret_cast<int*>(p), written, _mm256_blendv_epi8(blended, opaqueValue, opaque));
}

// a x b >> 16 of 16.16 values in each lane, low 32 bits (SwScan::Mul16).
__attribute__((target("avx2"), always_inline)) inline __m256i Mul16(__m256i a, __m256i b) {
  // The products of the even lanes and of the odd ones, 64 bits each; bits
  // 16..47 of each into its lane.
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 16);
  const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)), 16);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

// The lanes with lo <= x < hi (signed).
__attribute__((target("avx2"), always_inline)) inline __m256i Within(__m256i x, __m256i lo, __m256i hi) {
  return _mm256_andnot_si256(_mm256_cmpgt_epi32(lo, x), _mm256_cmpgt_epi32(hi, x));
}

// What cuts a blended triangle's rows to the pixels whose texels can show:
// every texel outside the texture's shown box has alpha 0, and a blended
// routine leaves the pixel of such a texel as it is (SwTextureInfo).
//
// A row's texture coordinates change by the same step from pixel to pixel,
// so the pixels whose column lies in the box's columns, and those whose row
// lies in its rows, are a run each, worked out from where the row starts
// by a product with the step's reciprocal. That product is a float, off by
// far less than a pixel; the runs are taken a pixel or two longer, so that
// they hold every pixel that can show. A pixel outside them reads a texel
// outside the box or outside the texture (an index past its texels), which
// is 0, when the row stays clear of the two ways a coordinate can read
// another texel than the one under it: a column of the width or beyond
// (whose index reaches into the next row) and a coordinate that wraps in
// 32 bits. Rows that do not are drawn whole.
struct Avx2Trim {
  __m256 stepInverseU, stepInverseV;
  __m256i boxLeft, boxRight, boxTop, boxBottom, widthLimit, vLow, vHigh, stepU, stepV;
  __m256 runLow, runHigh;
  bool flatU, flatV;

  // Set for a triangle, or false where it cannot be cut: a texture or a
  // triangle too large for the sums below to stay exact in 32 bits. Nor is
  // it set where the cut would cost more than it saves (see Pays).
  __attribute__((target("avx2"), always_inline)) bool Set(const SwTextureInfo& texture,
                                                          const SwTriangleSpanVertex* vertices, const int32_t* grad,
                                                          int32_t colLo, int32_t colHi) {
    if (!texture.hasShownBox || texture.width <= 0) return false;
    const SwTexelBox& box = texture.shownBox;
    if (!Pays(box, vertices)) return false;
    const int64_t height = texture.texelCount / texture.width;
    const int64_t widest = int64_t{colHi} - colLo;
    const int64_t gu = grad[0], gv = grad[1];
    constexpr int64_t kLimit = int64_t{1} << 30;
    // Columns and rows below 2^14 keep every coordinate of the texture below
    // 2^30, and a span's change along its pixels is held below 2^30 too.
    if (texture.width > 16384 || height > 16384 || widest > 16384 || (gu < 0 ? -gu : gu) * widest > kLimit ||
        (gv < 0 ? -gv : gv) * widest > kLimit)
      return false;
    if (box.left < 0 || box.top < 0 || box.right > texture.width || box.bottom > height) return false;
    flatU = gu == 0;
    flatV = gv == 0;
    stepInverseU = _mm256_set1_ps(flatU ? 0.0f : 1.0f / static_cast<float>(gu));
    stepInverseV = _mm256_set1_ps(flatV ? 0.0f : 1.0f / static_cast<float>(gv));
    boxLeft = _mm256_set1_epi32(box.left << 16);
    boxRight = _mm256_set1_epi32(box.right << 16);
    boxTop = _mm256_set1_epi32(box.top << 16);
    boxBottom = _mm256_set1_epi32(box.bottom << 16);
    widthLimit = _mm256_set1_epi32(texture.width << 16);
    // v from -2^30 + 1 to 2^30 - 1 at a row's start: its sums along the row
    // do not wrap, and its distance to any of the box's rows fits 31 bits.
    vLow = _mm256_set1_epi32(-(1 << 30) + 1);
    vHigh = _mm256_set1_epi32(1 << 30);
    stepU = _mm256_set1_epi32(grad[0]);
    stepV = _mm256_set1_epi32(grad[1]);
    runLow = _mm256_set1_ps(-4.0f);
    runHigh = _mm256_set1_ps(static_cast<float>(widest + 4));
    return true;
  }

  // Whether the box leaves out at least an eighth of the texels that the
  // triangle's texture coordinates span (those outside the texture count as
  // left out): the cut costs about as much for every eight rows as a group
  // of pixels does, and saves only the groups that read no texel of the box.
  // A picture shown up to its edges, such as a soft dot, drawn over its
  // whole texture is drawn without it.
  static bool Pays(const SwTexelBox& box, const SwTriangleSpanVertex* v) {
    const int64_t uLo = std::min({v[0].u, v[1].u, v[2].u}) >> 16;
    const int64_t vLo = std::min({v[0].v, v[1].v, v[2].v}) >> 16;
    const int64_t uHi = (int64_t{std::max({v[0].u, v[1].u, v[2].u})} + 0xFFFF) >> 16;
    const int64_t vHi = (int64_t{std::max({v[0].v, v[1].v, v[2].v})} + 0xFFFF) >> 16;
    const int64_t spanned = std::max<int64_t>(uHi - uLo, 1) * std::max<int64_t>(vHi - vLo, 1);
    const int64_t shownU = std::min<int64_t>(uHi, box.right) - std::max<int64_t>(uLo, box.left);
    const int64_t shownV = std::min<int64_t>(vHi, box.bottom) - std::max<int64_t>(vLo, box.top);
    const int64_t shown = shownU > 0 && shownV > 0 ? shownU * shownV : 0;
    return (spanned - shown) * 8 >= spanned;
  }

  // Narrows [lo, hi) to the pixels of rows of n pixels starting at s whose
  // coordinate lies in [a, b), the coordinate stepping by the step whose
  // reciprocal is inverse (flat: not stepping).
  __attribute__((target("avx2"), always_inline)) void Narrow(__m256i s, __m256i a, __m256i b, __m256 inverse,
                                                             bool flat, __m256i n, __m256i& lo, __m256i& hi) const {
    if (flat) {
      const __m256i in = _mm256_andnot_si256(_mm256_cmpgt_epi32(a, s), _mm256_cmpgt_epi32(b, s));
      lo = _mm256_max_epi32(lo, _mm256_andnot_si256(in, n));
      return;
    }
    // The pixels where the coordinate passes a and b, held to a few pixels
    // beyond the widest row before they become integers.
    __m256 pa = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(a, s)), inverse);
    __m256 pb = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(b, s)), inverse);
    pa = _mm256_min_ps(_mm256_max_ps(pa, runLow), runHigh);
    pb = _mm256_min_ps(_mm256_max_ps(pb, runLow), runHigh);
    const __m256i first = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_min_ps(pa, pb)));
    const __m256i last = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_max_ps(pa, pb)));
    lo = _mm256_max_epi32(lo, _mm256_sub_epi32(first, _mm256_set1_epi32(1)));
    hi = _mm256_min_epi32(hi, _mm256_add_epi32(last, _mm256_set1_epi32(2)));
  }

  // Cuts eight rows (first column, length, u and v at the first pixel).
  __attribute__((target("avx2"), always_inline)) void Cut(__m256i& column, __m256i& length, __m256i& u,
                                                          __m256i& v) const {
    const __m256i zero = _mm256_setzero_si256();
    // u at the row's last pixel; u at both ends inside the texture's columns
    // keeps it there all along the row.
    const __m256i uLast =
        _mm256_add_epi32(u, _mm256_mullo_epi32(_mm256_sub_epi32(length, _mm256_set1_epi32(1)), stepU));
    __m256i cut = _mm256_and_si256(_mm256_cmpgt_epi32(length, zero),
                                   _mm256_and_si256(Within(u, zero, widthLimit), Within(uLast, zero, widthLimit)));
    cut = _mm256_and_si256(cut, Within(v, vLow, vHigh));
    if (_mm256_testz_si256(cut, cut)) return;
    __m256i lo = zero, hi = length;
    Narrow(u, boxLeft, boxRight, stepInverseU, flatU, length, lo, hi);
    Narrow(v, boxTop, boxBottom, stepInverseV, flatV, length, lo, hi);
    const __m256i skipped = _mm256_and_si256(lo, cut);
    column = _mm256_add_epi32(column, skipped);
    u = _mm256_add_epi32(u, _mm256_mullo_epi32(skipped, stepU));
    v = _mm256_add_epi32(v, _mm256_mullo_epi32(skipped, stepV));
    length = _mm256_blendv_epi8(length, _mm256_max_epi32(_mm256_sub_epi32(hi, lo), zero), cut);
  }
};

// Walks up to kAvx2BatchRows rows from t's current one (whose first pixel
// is at row) into the batch, eight rows at a time, with the edges' and the
// attributes' values of each row as SwScan::TriangleRows::RowSpan makes
// them, cut by trim when there is one; returns the rows walked. Each row's
// first pixels are asked for as soon as they are known: the rows of a small
// triangle come from all over the destination.
template <class Rows>
__attribute__((target("avx2"), always_inline)) inline int32_t Avx2Walk(Rows& t, Avx2Batch& batch, uint8_t* row,
                                                                      intptr_t rowStep, int32_t pixelBytes,
                                                                      const Avx2Trim* trim) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i colLo = _mm256_set1_epi32(t.colLo), colHi = _mm256_set1_epi32(t.colHi);
  const __m256i ceil = _mm256_set1_epi32(0xFFFF);
  const __m256i gradU = _mm256_set1_epi32(t.attrGrad[0]), gradV = _mm256_set1_epi32(t.attrGrad[1]);
  int32_t walked = 0;
  while (walked < kAvx2BatchRows && t.Has()) {
    // Rows of the current half: lane k of each eight after k steps.
    const typename Rows::Edges e = t.CurrentEdges();
    const int32_t rows = std::min(e.rowsLeft, kAvx2BatchRows - walked);
    const auto steps = [&](int32_t value, int32_t slope) __attribute__((target("avx2"), always_inline)) {
      return _mm256_add_epi32(_mm256_set1_epi32(value), _mm256_mullo_epi32(lane, _mm256_set1_epi32(slope)));
    };
    __m256i longX = steps(e.longX, e.longSlope), shortX = steps(e.shortX, e.shortSlope);
    __m256i u = steps(static_cast<int32_t>(t.attrLong[0]), t.attrSlope[0]);
    __m256i v = steps(static_cast<int32_t>(t.attrLong[1]), t.attrSlope[1]);
    const __m256i longStep = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(e.longSlope) << 3));
    const __m256i shortStep = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(e.shortSlope) << 3));
    const __m256i uStep = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(t.attrSlope[0]) << 3));
    const __m256i vStep = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(t.attrSlope[1]) << 3));
    for (int32_t k = 0; k < rows; k += 8) {
      const __m256i left = t.longOnLeft ? longX : shortX;
      const __m256i right = t.longOnLeft ? shortX : longX;
      const __m256i start = _mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(left, ceil), 16), colLo);
      const __m256i end = _mm256_min_epi32(_mm256_srai_epi32(_mm256_add_epi32(right, ceil), 16), colHi);
      const __m256i length = _mm256_sub_epi32(end, start);
      const __m256i shown =
          _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(rows - k), lane),
                           _mm256_cmpgt_epi32(length, _mm256_setzero_si256()));
      const __m256i d = _mm256_sub_epi32(_mm256_slli_epi32(start, 16), longX);
      const int32_t at = walked + k;
      __m256i sCol = _mm256_blendv_epi8(colLo, start, shown);
      __m256i sLen = _mm256_and_si256(length, shown);
      __m256i sU = _mm256_add_epi32(u, Mul16(gradU, d));
      __m256i sV = _mm256_add_epi32(v, Mul16(gradV, d));
      if (trim != nullptr) trim->Cut(sCol, sLen, sU, sV);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(batch.column + at), sCol);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(batch.length + at), sLen);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(batch.u + at), sU);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(batch.v + at), sV);
      // All eight, past the half's last row too (a row of the next half,
      // or below the triangle, asked for but not read): a loop of its own
      // length would cost more. The addresses are reckoned as integers.
      for (int32_t j = at; j < at + 8; ++j)
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(row) +
                                                         static_cast<uintptr_t>(j * rowStep + batch.column[j] * pixelBytes)),
                           1);
      longX = _mm256_add_epi32(longX, longStep);
      shortX = _mm256_add_epi32(shortX, shortStep);
      u = _mm256_add_epi32(u, uStep);
      v = _mm256_add_epi32(v, vStep);
    }
    t.Skip(rows);
    walked += rows;
  }
  return walked;
}

// Draws the triangle unless a constant colour channel lies outside 0..255
// (the lanes hold products of two channels of 0..255 only): its rows as the
// scan conversion walks them, a batch of up to kAvx2BatchRows rows at a time.
template <class Dest, class Colors, bool Blended>
__attribute__((target("avx2"), flatten)) bool Avx2Triangle(const SwTriangleSpanVertex* v, uint8_t* dest,
                                                          uint32_t pitch, const SwTextureInfo* texture,
                                                          const SwConstantColor* color) {
  if constexpr (Colors::kConst) {
    const auto channel = [](int32_t c) { return c >= 0 && c <= 255; };
    if (!channel(color->alpha) || !channel(color->red) || !channel(color->green) || !channel(color->blue))
      return false;
  }
  using Rows = Avx2Rows<Dest, Colors, Blended>;
  using Pixel = typename Rows::Pixel;
  SwScan::TriangleRows<TexturedPixel<Dest, NearestFetch, Colors, Blended>::kFirstAttr, 2> t;
  if (!t.Start(v)) return true;
  const Rows rows(
      TexView{texture->texels, static_cast<uint32_t>(texture->width), static_cast<uint32_t>(texture->texelCount)},
      Colors::kConst ? *color : SwConstantColor{}, t.attrGrad);

  const intptr_t rowStep = static_cast<intptr_t>(pitch / sizeof(Pixel)) * static_cast<intptr_t>(sizeof(Pixel));
  // Texels are fetched ahead of the pixels before them being written: a
  // texture lying in the triangle's rows (an image drawn into itself) is
  // left to the portable loop, which reads each texel after those writes.
  const uintptr_t texLo = reinterpret_cast<uintptr_t>(texture->texels);
  const uintptr_t texHi = texLo + static_cast<uintptr_t>(static_cast<uint32_t>(texture->texelCount)) * sizeof(uint32_t);
  const uintptr_t destLo = reinterpret_cast<uintptr_t>(dest) + static_cast<uintptr_t>(t.firstRow * rowStep);
  const uintptr_t destHi = reinterpret_cast<uintptr_t>(dest) + static_cast<uintptr_t>(t.endRow * rowStep);
  if (texLo < destHi && destLo < texHi) return false;

  uint8_t* row = dest + static_cast<intptr_t>(t.row) * rowStep;

  // A blended triangle's rows are cut to the texels that can show.
  Avx2Trim trimmer;
  const Avx2Trim* trim = nullptr;
  if constexpr (Blended)
    if (trimmer.Set(*texture, v, t.attrGrad, t.colLo, t.colHi)) trim = &trimmer;
  // The rows of a triangle average about half its width: those of one
  // wider than 32 pixels about two groups or more, drawn row by row; those
  // of a smaller one, one group or two, drawn as one stream of groups. Not
  // on 16-bit pixels, whose groups that end a row are read and written
  // through a copy of their part of the row, a call around which the groups
  // the stream holds would be put aside and taken back.
  const bool longRows = kIs16<Dest> || t.colHi - t.colLo > 32;
  Avx2Batch batch;
  while (t.Has()) {
    const int32_t count = Avx2Walk(t, batch, row, rowStep, static_cast<int32_t>(sizeof(Pixel)), trim);
    if (longRows)
      rows.LongSpans(batch, count, row, rowStep);
    else
      rows.Spans(batch, count, row, rowStep);
    row += count * rowStep;
  }
  return true;
}

}  // namespace

SwVectorTriangleFunc SwVectorSpanRoutine(int slot) {
  if (!__builtin_cpu_supports("avx2")) return nullptr;
  switch (slot) {
    case kSwVectorArgb8888Blend: return &Avx2Triangle<Argb8888, NoColor, true>;
    case kSwVectorArgb8888BlendColor: return &Avx2Triangle<Argb8888, ConstColor, true>;
    case kSwVectorXrgb8888Blend: return &Avx2Triangle<Xrgb8888, NoColor, true>;
    case kSwVectorXrgb8888BlendColor: return &Avx2Triangle<Xrgb8888, ConstColor, true>;
    case kSwVectorRgb565Blend: return &Avx2Triangle<Rgb565, NoColor, true>;
    case kSwVectorRgb565BlendColor: return &Avx2Triangle<Rgb565, ConstColor, true>;
    case kSwVectorRgb555Blend: return &Avx2Triangle<Rgb555, NoColor, true>;
    case kSwVectorRgb555BlendColor: return &Avx2Triangle<Rgb555, ConstColor, true>;
    case kSwVectorArgb8888Tex: return &Avx2Triangle<Argb8888, NoColor, false>;
    case kSwVectorRgb565Tex: return &Avx2Triangle<Rgb565, NoColor, false>;
    case kSwVectorRgb555Tex: return &Avx2Triangle<Rgb555, NoColor, false>;
    default: return nullptr;
  }
}

#else

SwVectorTriangleFunc SwVectorSpanRoutine(int) { return nullptr; }

#endif

}  // namespace Kite
