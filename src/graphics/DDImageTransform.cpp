// Display images: rotated, stretched (also mirrored), matrix and textured
// triangle blits on the locked surface, with the geometry of the memory
// image's blits and the per-format pixel rules of the surface.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/DDImage.h"
#include "graphics/DDImageD3D.h"
#include "graphics/DDInterface.h"
#include "graphics/RotatedSampler.h"
#include "graphics/SurfaceView.h"

namespace Kite {

namespace {

// The rasterizer's code of a surface format; 0 for one it cannot draw.
int RasterizerFormat(const SurfaceView& v) {
  // Any 32-bit surface counts as 8-8-8 whatever its masks. A 16-bit surface must match one of the
  // two exact mask sets, so one with blue in its high bits gets 0, and DrawWithRasterizer then
  // draws nothing.
  if (v.bits == 32) return 0x888;
  if (v.R == 0xF800 && v.G == 0x7E0 && v.B == 0x1F) return 0x565;
  if (v.R == 0x7C00 && v.G == 0x3E0 && v.B == 0x1F) return 0x555;
  return 0;
}

// Rejects NaN, infinities and magnitudes of 1e9 or more, so that later conversions of coordinates
// to integers or fixed point stay in range.
bool Finite(float v) { return std::isfinite(v) && std::fabs(v) < 1e9f; }

// A rectangle whose right and lower edges are representable.
bool Representable(const Rect& r) {
  // The sums are taken in 64 bits so that x + width cannot overflow. For example, x = 2147483000
  // with width 1000 gives 2147484000, which is above INT32_MAX, so the caller returns without
  // drawing.
  const int64_t right = static_cast<int64_t>(r.x) + r.width, bottom = static_cast<int64_t>(r.y) + r.height;
  return right >= INT32_MIN && right <= INT32_MAX && bottom >= INT32_MIN && bottom <= INT32_MAX;
}

}  // namespace

// ---------------------------------------------------------------- rotated

namespace {

// The pixel rules of the rotated blit, one per destination kind and mode.
enum RotatedWay { kRot565, kRot555, kRot32, kRotWhite, kRotColor, kRotAdditive };

// The constants RotatedPixel reads for one blit: the colour's alpha and channels clamped to
// 0..255, the surface's channel masks, shifts and bit widths, K from SpreadMask for the 16-bit
// white rules, and the view whose Add the additive rule calls. BltRotated fills it once, before
// any span is walked.
struct RotatedRule {
  uint32_t a = 255;
  uint32_t col[3] = {255, 255, 255};
  uint32_t masks[3] = {0, 0, 0};
  int32_t shifts[3] = {0, 0, 0};
  int32_t widths[3] = {0, 0, 0};
  uint32_t K = 0;
  const SurfaceView* view = nullptr;
};

// The new destination word from a pixel's total weight T and channel sums
// (weights already scaled by the colour's alpha for kRotColor).
template <int way>
[[gnu::always_inline]] inline uint32_t RotatedPixel(const RotatedRule& r, uint32_t T, const uint32_t (&sum)[3],
                                                    uint32_t d) {
  // keep is the weight, out of 256, left for the old destination pixel. With T = 0 it is 256, and
  // each rule below reproduces d's channels.
  const uint32_t keep = 256 - T;
  uint32_t out = 0;
  if constexpr (way == kRot565 || way == kRot555) {
    // Shifting by 8 brings each sum down to an 8-bit channel value, which the next line cuts to 5
    // or 6 bits.
    const uint32_t red = sum[0] >> 8, g = sum[1] >> 8, bl = sum[2] >> 8;
    // S places green from bit 21 up, in the upper half, while red and blue keep their 565 or 555
    // places in the lower half. This is the layout that the destination word takes once spread
    // with K, as the vector loop spells out (d | d << 16, masked by K).
    const uint32_t S = way == kRot565 ? ((g >> 2) << 21) | (bl >> 3) | ((red >> 3) << 11)
                                      : ((g >> 3) << 21) | (bl >> 3) | ((red >> 3) << 10);
    // keep >> 3 runs from 0 to 32, so the product is shifted back by 5. Masking with K after the
    // shift drops whatever a channel carried into the gap above it.
    out = Fold(S + ((((keep >> 3) * Spread(d, r.K)) >> 5) & r.K));
  } else if constexpr (way == kRot32) {
    // Red and blue blend in one multiply, because masking with 0xFF00FF leaves eight empty bits
    // between them. Green is done apart, and the top byte is cleared by the 0xFFFFFF mask.
    const uint32_t rb = ((sum[0] >> 8) << 16 | (sum[2] >> 8)) + ((((d & 0xFF00FF) * keep) >> 8) & 0xFF00FF);
    const uint32_t g = ((sum[1] >> 8) << 8) + ((((d & 0xFF00) * keep) >> 8) & 0xFF00);
    out = (rb | g) & 0xFFFFFF;
  } else if constexpr (way == kRotWhite) {
    // For any layout, sum >> (16 - width) keeps the top width bits of the 16-bit sum; for a 5-bit
    // channel that is sum >> 11. These bits are moved to the channel's shift and added to the kept
    // part of the destination's channel.
    for (int c = 0; c < 3; ++c)
      out |= ((sum[c] >> (16 - r.widths[c])) << r.shifts[c]) + ((((d & r.masks[c]) * keep) >> 8) & r.masks[c]);
  } else if constexpr (way == kRotColor) {
    // The sums already carry the colour's alpha, and multiplying by col + 1 (1..256) adds 8 more
    // bits, hence the shift by 24 - width. Blue is first brought down by 8 and shifted by 16 -
    // width, which gives the same scale. With col 255 and width 8, red comes out as sum * 256 >>
    // 16.
    const uint32_t part[3] = {(sum[0] * (r.col[0] + 1)) >> (24 - r.widths[0]),
                              (sum[1] * (r.col[1] + 1)) >> (24 - r.widths[1]),
                              (((sum[2] >> 8) * (r.col[2] + 1)) >> (16 - r.widths[2]))};
    for (int c = 0; c < 3; ++c) out |= (part[c] << r.shifts[c]) + ((((d & r.masks[c]) * keep) >> 8) & r.masks[c]);
  } else {
    // Each colour channel is scaled by the alpha first; for example, col 200 with a 128 gives 200
    // * 128 / 255 = 100. Each sum is then brought to the channel's width and handed, with d, to
    // the view's Add.
    const uint32_t mr = (r.col[0] * r.a) / 255, mg = (r.col[1] * r.a) / 255, mb = (r.col[2] * r.a) / 255;
    out = r.view->Add(d, ((sum[0] >> (16 - r.widths[0])) * mr) >> 8, (sum[1] * mg) >> (24 - r.widths[1]),
                      (sum[2] * mb) >> (24 - r.widths[2]));
  }
  return out;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Tells RotatedLoop that the AVX2 finishing path exists in this build.
#define KITE_HAVE_ROTATED_FINISH_AVX2 1
// The white rules of the standard layouts (kRot565, kRot555 on 16-bit words,
// kRot32 on 32-bit ones) eight pixels at a time, as RotatedPixel writes them;
// the pixels done (a multiple of eight). Four transparent samples need no
// test here: their sums are 0, which keeps the destination's channels.
template <int way, typename P>
__attribute__((target("avx2"))) int FinishWhiteAvx2(P* d, const RotatedSums& s, int n, uint32_t K) {
  // wide marks the 32-bit rule. If the word type does not fit the rule, the function returns 0,
  // and the scalar loop in RotatedLoop then does every pixel.
  constexpr bool wide = way == kRot32;
  if constexpr (wide != (sizeof(P) == 4)) {
    return 0;
  } else {
    const __m256i k256 = _mm256_set1_epi32(256);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      // Eight lanes of keep = 256 - total, the same weight RotatedPixel uses.
      const __m256i keep = _mm256_sub_epi32(k256, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.total + i)));
      // The three sums are reduced to 8-bit channel values, as in the scalar 16-bit and 32-bit
      // rules.
      const __m256i r = _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.red + i)), 8);
      const __m256i g = _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.green + i)), 8);
      const __m256i b = _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.blue + i)), 8);
      if constexpr (wide) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i rbMask = _mm256_set1_epi32(0xFF00FF), gMask = _mm256_set1_epi32(0xFF00);
        // Red and blue are blended in one 32-bit multiply per lane, as in the scalar kRot32 rule;
        // green follows separately.
        const __m256i rb = _mm256_add_epi32(
            _mm256_or_si256(_mm256_slli_epi32(r, 16), b),
            _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(dv, rbMask), keep), 8), rbMask));
        const __m256i gg = _mm256_add_epi32(
            _mm256_slli_epi32(g, 8),
            _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(dv, gMask), keep), 8), gMask));
        const __m256i out = _mm256_and_si256(_mm256_or_si256(rb, gg), _mm256_set1_epi32(0xFFFFFF));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
      } else {
        // Eight 16-bit destination words are zero-extended into 32-bit lanes so that they can be
        // spread and multiplied.
        const __m256i dv = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)));
        const __m256i S =
            way == kRot565
                ? _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(g, 2), 21), _mm256_srli_epi32(b, 3)),
                                  _mm256_slli_epi32(_mm256_srli_epi32(r, 3), 11))
                : _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(g, 3), 21), _mm256_srli_epi32(b, 3)),
                                  _mm256_slli_epi32(_mm256_srli_epi32(r, 3), 10));
        const __m256i k = _mm256_set1_epi32(static_cast<int32_t>(K));
        // The word is spread into the K layout by copying it into the upper half and masking, the
        // same layout S has.
        const __m256i spread = _mm256_and_si256(_mm256_or_si256(dv, _mm256_slli_epi32(dv, 16)), k);
        const __m256i x = _mm256_add_epi32(
            S, _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(keep, 3), spread), 5), k));
        // The halves are folded back: the upper half is ORed down onto the lower, and 16 bits are
        // kept.
        const __m256i out = _mm256_and_si256(_mm256_or_si256(x, _mm256_srli_epi32(x, 16)), _mm256_set1_epi32(0xFFFF));
        // packus packs within each 128-bit lane, which leaves words 0..3 in quarter 0 and words
        // 4..7 in quarter 2. The permute with 0x08 brings those two quarters into the low 128 bits
        // for the store. The values are at most 0xFFFF, so the saturation never clamps.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(out, out), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm256_castsi256_si128(packed));
      }
    }
    // i counts the pixels done, a multiple of eight; with n = 13, this returns 8 and the scalar
    // loop does the remaining 5.
    return i;
  }
}
#endif

// For each span that WalkRotatedSpans yields, the span is dropped if its row lies off the surface,
// and otherwise clipped to the surface's width. ForEachRotatedRun then hands over runs of weighted
// sums, which are written either eight at a time by the vector path or one by one through
// RotatedPixel.
template <int way, typename P>
void RotatedLoop(const SurfaceView& v, const RotatedRule& rule, MemoryImage* src, const Rect& srcRect, const FRect& b,
                 float x, float y, double angle, float centerX, float centerY) {
  // Four transparent samples weigh nothing: every rule then keeps the
  // destination's channels as they are.
  const uint32_t channels = v.R | v.G | v.B;
  // kRotColor asks for weights pre-scaled by the colour's alpha, the scaling RotatedPixel's
  // kRotColor branch assumes. Every other rule uses the full 256.
  const uint32_t scale = way == kRotColor ? rule.a : 256;
  // The vector support is queried once per blit rather than once per run.
  [[maybe_unused]] const bool vector = RotatedVectorLoops();
  WalkRotatedSpans(src, srcRect, b, x, y, angle, centerX, centerY,
                   [&](int row, int64_t column, int64_t count, const RotatedSource& source, int64_t u, int64_t vv,
                       int64_t du, int64_t dv) {
    // Besides accepting or rejecting the span, ClipRotatedSpan moves column, count and the source
    // coordinates onto the visible part.
    if (row < 0 || row >= v.height || !ClipRotatedSpan(v.width, column, count, u, vv, du, dv)) return;
    P* line = reinterpret_cast<P*>(v.Row(row));
    ForEachRotatedRun(source, column, count, u, vv, du, dv, scale, [&](int col, int n, const RotatedSums& s) {
      P* d = line + col;
      int i = 0;
#if defined(KITE_HAVE_ROTATED_FINISH_AVX2)
      // Only the three standard-layout white rules have a vector path. The vector path starts at
      // pixel 0 and leaves i where the scalar loop resumes.
      if constexpr (way == kRot565 || way == kRot555 || way == kRot32)
        if (vector) i = FinishWhiteAvx2<way>(d, s, n, rule.K);
#endif
      for (; i < n; ++i) {
        // A pixel with zero alpha skips the blend. Masking with the channel bits keeps its colour
        // and clears any other bits of the word.
        if (s.alpha[i] == 0)
          d[i] = static_cast<P>(d[i] & channels);
        else
          d[i] = static_cast<P>(RotatedPixel<way>(rule, s.total[i], {s.red[i], s.green[i], s.blue[i]}, d[i]));
      }
    });
  });
}

}  // namespace

// The blit goes to Direct3D when in use. It falls back to the memory image's blit when this image
// has alpha or transparency, when there is no DirectDraw interface or surface, or when the
// interface is in 3-D. Otherwise it draws straight into the locked surface, with a rule chosen by
// draw mode, colour and pixel layout.
void DDImage::BltRotated(Image* image, float x, float y, const Rect& srcRect, const Rect& clipRect,
                         const Color& color, int drawMode, double angle, float centerX, float centerY) {
  if (mVideoOnly) return;
  RecomputeAlphaFlags();
  if (UsesD3D()) {
    DDImageD3D::BltRotated(this, image, x, y, srcRect, clipRect, color, drawMode, angle, centerX, centerY);
    return;
  }
  if (mHasAlpha || mHasTrans || mDDInterface == nullptr || mDDInterface->is3D || GetSurface() == nullptr) {
    MemoryImage::BltRotated(image, x, y, srcRect, clipRect, color, drawMode, angle, centerX, centerY);
    return;
  }
  FRect b;
  // Returns when RotatedBltBounds finds no area to draw.
  if (!RotatedBltBounds(srcRect, x, y, clipRect, angle, centerX, centerY, &b)) return;
  // Only memory images can be sampled here; any other image draws nothing.
  auto* src = dynamic_cast<MemoryImage*>(image);
  if (src == nullptr) return;
  src->RecomputeAlphaFlags();
  // From here on, UnlockSurface runs whether or not the view could be made.
  if (!LockSurface()) return;
  SurfaceView v;
  if (SurfaceView::Of(*this, &v)) {
    RotatedRule rule;
    rule.a = Clamp255(color.alpha);
    rule.col[0] = Clamp255(color.red), rule.col[1] = Clamp255(color.green), rule.col[2] = Clamp255(color.blue);
    rule.masks[0] = v.R, rule.masks[1] = v.G, rule.masks[2] = v.B;
    rule.shifts[0] = v.rs, rule.shifts[1] = v.gs, rule.shifts[2] = v.bs;
    rule.widths[0] = v.rb, rule.widths[1] = v.gb, rule.widths[2] = v.bb;
    // K depends on whether the layout is 565, which matches the two packing shifts used by the
    // 16-bit rules.
    rule.K = SpreadMask(v.Is565());
    rule.view = &v;
    const bool white = color.IsWhite();
    // run turns the way into a template argument and picks the word type from the surface depth:
    // uint16_t for 16 bits, otherwise uint32_t.
    auto run = [&](auto way) {
      if (v.bits == 16)
        RotatedLoop<decltype(way)::value, uint16_t>(v, rule, src, srcRect, b, x, y, angle, centerX, centerY);
      else
        RotatedLoop<decltype(way)::value, uint32_t>(v, rule, src, srcRect, b, x, y, angle, centerX, centerY);
    };
    // Normal drawing with white uses the specialised rule for a standard layout, and kRotWhite for
    // other layouts. A coloured blit uses kRotColor.
    if (drawMode == DRAWMODE_NORMAL) {
      if (white && gStandardRGBLayout && v.Is565())
        run(std::integral_constant<int, kRot565>());
      else if (white && gStandardRGBLayout && v.Is555())
        run(std::integral_constant<int, kRot555>());
      else if (white && gStandardRGBLayout && v.bits == 32)
        run(std::integral_constant<int, kRot32>());
      else if (white && !(v.bits == 16 && gStandardRGBLayout))
        run(std::integral_constant<int, kRotWhite>());
      else if (!white)
        run(std::integral_constant<int, kRotColor>());
    } else if (v.HasAddTables()) {
      run(std::integral_constant<int, kRotAdditive>());
    }
  }
  UnlockSurface();
  DropMemoryData();
}

// ---------------------------------------------------------------- stretched

void DDImage::NearestStretch(MemoryImage* src, const Rect& dest, const FRect& source, const Color& color,
                             int drawMode, bool mirror) {
  // An empty source image or an empty destination area draws nothing.
  if (src->mWidth <= 0 || src->mHeight <= 0 || dest.width <= 0 || dest.height <= 0) return;
  // The source rectangle is checked before it is converted to 16.16 fixed point, so the products
  // stay within int64.
  if (!std::isfinite(source.x) || !std::isfinite(source.y) || !std::isfinite(source.width) ||
      !std::isfinite(source.height) || std::fabs(source.x) > 1e9 || std::fabs(source.y) > 1e9 ||
      std::fabs(source.width) > 1e9 || std::fabs(source.height) > 1e9)
    return;
  const uint32_t* native = src->GetNativeAlphaData(mDDInterface);
  if (native == nullptr || !LockSurface()) return;
  SurfaceView v;
  if (SurfaceView::Of(*this, &v)) {
    // area is the destination clipped to the surface. The loops still step every destination
    // pixel, so the source positions keep advancing, and skip those outside area.
    const Rect area = dest.Intersection(Rect(0, 0, v.width, v.height));
    const bool white = color.IsWhite();
    const uint32_t a = Clamp255(color.alpha);
    // Each colour channel is pre-multiplied by the colour's alpha; for example, alpha 128 with red
    // 255 gives 128.
    const uint32_t mods[3] = {a * Clamp255(color.red) / 255, a * Clamp255(color.green) / 255,
                              a * Clamp255(color.blue) / 255};
    const uint32_t masks[3] = {v.R, v.G, v.B};
    const int32_t shifts[3] = {v.rs, v.gs, v.bs};
    const bool palettized = src->IsPalettized();
    const int64_t u0 = static_cast<int64_t>(source.x * 65536);
    // du is the source step per destination pixel in 16.16. A source width of 50 drawn over 100
    // pixels gives du = 32768, so each source column is used twice.
    const int64_t du = static_cast<int64_t>(source.width * 65536 / dest.width);
    const int64_t dv = static_cast<int64_t>(source.height * 65536 / dest.height);
    int64_t vpos = static_cast<int64_t>(source.y * 65536);
    for (int i = 0; i < dest.height; ++i, vpos += dv) {
      const int row = dest.y + i;
      if (row < area.y || row >= area.y + area.height) continue;
      // Clamping keeps rounding at the edges from indexing outside the source image.
      const int64_t sy = std::clamp<int64_t>(vpos >> 16, 0, src->mHeight - 1);
      int64_t u = u0;
      for (int j = 0; j < dest.width; ++j, u += du) {
        // In mirror mode, j still walks the source left to right while the column runs from the
        // right edge leftwards.
        const int column = mirror ? dest.x + dest.width - 1 - j : dest.x + j;
        if (column < area.x || column >= area.x + area.width) continue;
        const int64_t sx = std::clamp<int64_t>(u >> 16, 0, src->mWidth - 1);
        const size_t at = static_cast<size_t>(sy) * src->mWidth + static_cast<size_t>(sx);
        // A palettized source stores an index per pixel, which selects its word in the native
        // data.
        const uint32_t s = palettized ? native[src->mColorIndices[at]] : native[at];
        const uint32_t alpha = s >> 24;
        const uint32_t d = v.Get(column, row);
        uint32_t out = 0;
        if (drawMode == DRAWMODE_NORMAL && white) {
          // Fully transparent source pixels leave the destination untouched.
          if (alpha == 0) continue;
          out = s;
          // The source word is taken whole, and each destination channel is added to it scaled by
          // 256 - alpha.
          for (uint32_t m : masks) out += (((d & m) * (256 - alpha)) >> 8) & m;
        } else if (drawMode == DRAWMODE_NORMAL) {
          // X combines the pixel's alpha with the colour's; alpha 255 with a 128 gives 128.
          const uint32_t X = (alpha * a) / 255;
          if (X == 0) continue;
          // Each channel mixes the destination weighted by 256 - X with the source weighted by its
          // pre-multiplied colour channel.
          for (int c = 0; c < 3; ++c) out += (((d & masks[c]) * (256 - X) + (s & masks[c]) * mods[c]) >> 8) & masks[c];
        } else {
          // Zero words add nothing, and without add tables the additive mode cannot be drawn.
          if (s == 0 || !v.HasAddTables()) continue;
          uint32_t sc[3];
          for (int c = 0; c < 3; ++c) {
            // Channel values are brought down to bit 0. A coloured blit then scales them by mods /
            // 256 before Add.
            sc[c] = (s & masks[c]) >> shifts[c];
            if (!white) sc[c] = (mods[c] * sc[c]) / 256;
          }
          out = v.Add(d, sc[0], sc[1], sc[2]);
        }
        v.Put(column, row, out);
      }
    }
  }
  UnlockSurface();
}

void DDImage::StretchBlt(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                         const Color& color, int drawMode, bool fastStretch) {
  RecomputeAlphaFlags();
  if (UsesD3D()) {
    DDImageD3D::StretchBlt(this, image, destRect, srcRect, clipRect, color, drawMode, fastStretch, false);
    return;
  }
  // Rectangles whose right or lower edge would overflow int draw nothing.
  if (!Representable(destRect) || !Representable(srcRect) || !Representable(clipRect)) return;
  const Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
  Rect d;
  FRect s;
  // StretchBltClipRects gives the clipped integer destination d and its matching float source s.
  if (!StretchBltClipRects(destRect, srcRect, clip, &d, &s) || d.width <= 0 || d.height <= 0) return;
  auto* src = dynamic_cast<MemoryImage*>(image);
  const bool software = mDDInterface != nullptr && GetSurface() != nullptr;
  // A fast stretch on a surface uses DirectDraw's blit when the source is a DirectDraw image
  // without alpha that has a surface, and is drawn white in normal mode. Other memory sources get
  // the nearest-pixel loop.
  if (fastStretch) {
    auto* ddSrc = dynamic_cast<DDImage*>(image);
    if (!software) {
      MemoryImage::StretchBlt(image, destRect, srcRect, clipRect, color, drawMode, true);
      return;
    }
    if (ddSrc != nullptr && color.IsWhite() && drawMode == DRAWMODE_NORMAL && !ddSrc->mHasAlpha &&
        ddSrc->GetSurface() != nullptr) {
      // The float source edges are truncated toward zero for the DirectDraw rectangle.
      const RECT from{static_cast<LONG>(s.x), static_cast<LONG>(s.y), static_cast<LONG>(s.x + s.width),
                      static_cast<LONG>(s.y + s.height)};
      DirectDrawBlt(ddSrc, RECT{d.x, d.y, d.x + d.width, d.y + d.height}, from);
    } else if (src != nullptr) {
      NearestStretch(src, d, s, color, drawMode, false);
    }
  } else {
    if (mHasAlpha || mHasTrans || !software || mDDInterface->is3D) {
      MemoryImage::StretchBlt(image, destRect, srcRect, clipRect, color, drawMode, false);
      return;
    }
    if (src == nullptr) return;
    // A smooth stretch is scaled into a temporary image of exactly d's size, which is then drawn
    // unscaled at d.x, d.y with the colour and mode.
    MemoryImage temp(mApp);
    temp.Create(d.width, d.height);
    temp.StretchBltSlow(src, Rect(0, 0, d.width, d.height), s);
    Blt(&temp, d.x, d.y, Rect(0, 0, d.width, d.height), color, drawMode);
  }
  DropMemoryData();
}

void DDImage::StretchBltMirror(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                               const Color& color, int drawMode, bool fastStretch) {
  if (UsesD3D()) {
    DDImageD3D::StretchBlt(this, image, destRect, srcRect, clipRect, color, drawMode, fastStretch, true);
    return;
  }
  if (!Representable(destRect) || !Representable(srcRect) || !Representable(clipRect)) return;
  const Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
  Rect d;
  FRect s;
  if (!StretchBltMirrorClipRects(destRect, srcRect, clip, &d, &s) || d.width <= 0 || d.height <= 0) return;
  auto* src = dynamic_cast<MemoryImage*>(image);
  // Without a surface (an image with alpha) nothing is drawn and the bits stay.
  if (src == nullptr || mDDInterface == nullptr || GetSurface() == nullptr) return;
  // Only the nearest-pixel path can mirror, so the fast-stretch flag has no effect here.
  NearestStretch(src, d, s, color, drawMode, true);
  DropMemoryData();
}

// ---------------------------------------------------------------- matrix and triangles

template <typename Draw>
void DDImage::DrawWithRasterizer(const Rect& clipRect, Draw draw) {
  // Locks, and draws only when the surface has a format the rasterizer knows and the clipped area
  // is not empty. The surface is unlocked and DropMemoryData runs in every case once the lock has
  // succeeded.
  if (!LockSurface()) return;
  SurfaceView v;
  if (SurfaceView::Of(*this, &v) && RasterizerFormat(v) != 0) {
    const Rect clip = clipRect.Intersection(Rect(0, 0, v.width, v.height));
    if (clip.width > 0 && clip.height > 0) draw(clip, v.memory, v.pitch, RasterizerFormat(v));
  }
  UnlockSurface();
  DropMemoryData();
}

void DDImage::BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clipRect,
                        const Color& color, int drawMode, const Rect& srcRect, bool blend) {
  if (UsesD3D()) {
    DDImageD3D::BltMatrix(this, image, x, y, matrix, clipRect, color, drawMode, srcRect, blend);
    return;
  }
  // Every position and matrix entry must be finite and below 1e9 before any drawing or fallback.
  if (!Finite(x) || !Finite(y)) return;
  for (const auto& row : matrix.m)
    for (float e : row)
      if (!Finite(e)) return;
  if (mDDInterface == nullptr || GetSurface() == nullptr) {
    MemoryImage::BltMatrix(image, x, y, matrix, clipRect, color, drawMode, srcRect, blend);
    return;
  }
  DrawWithRasterizer(clipRect, [&](const Rect& clip, void* memory, int pitch, int format) {
    BltMatrixHelper(srcRect, image, x, y, matrix, clip, color, memory, pitch, format, blend);
  });
}

void DDImage::BltTrianglesTex(Image* texture, const TriVertex (*vertices)[3], int numTriangles, const Rect& clipRect,
                              const Color& color, int drawMode, float tx, float ty, bool blend) {
  if (UsesD3D()) {
    DDImageD3D::BltTrianglesTex(this, texture, vertices, numTriangles, clipRect, color, drawMode, tx, ty, blend);
    return;
  }
  // All vertices are checked before anything is drawn. Positions must be finite and below 1e9,
  // while texture coordinates need only be finite.
  if (vertices == nullptr || numTriangles <= 0 || !Finite(tx) || !Finite(ty)) return;
  for (int i = 0; i < numTriangles; ++i)
    for (const TriVertex& t : vertices[i])
      if (!Finite(t.x) || !Finite(t.y) || !std::isfinite(t.u) || !std::isfinite(t.v)) return;
  if (mDDInterface == nullptr || GetSurface() == nullptr) {
    MemoryImage::BltTrianglesTex(texture, vertices, numTriangles, clipRect, color, drawMode, tx, ty, blend);
    return;
  }
  DrawWithRasterizer(clipRect, [&](const Rect& clip, void* memory, int pitch, int format) {
    BltTrianglesTexHelper(texture, vertices, numTriangles, clip, color, memory, pitch, format, tx, ty, blend);
  });
}

}  // namespace Kite
