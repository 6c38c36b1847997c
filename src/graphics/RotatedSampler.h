// The sampling walk of a rotated blit, shared by the memory image and the
// display image: the destination rows of the clipped bounds as spans of
// pixels whose four bilinear samples lie inside the source rectangle, and the
// weighted sums of those samples a run of pixels at a time. Internal.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/MemoryImage.h"

namespace Kite {

namespace rotated_detail {

// Narrows [first, last] so that position p (16.16, growing by dp per column)
// and its next neighbour stay inside 0 .. size - 1; false when the row is skipped.
inline bool NarrowRange(int64_t p, int64_t dp, int64_t size, int64_t& first, int64_t& last) {
  if (dp > 0) {
    if ((p >> 16) >= size - 1) return false;
    int64_t f = (65536 - p) / dp;
    if (f > 0) first = std::max(first, f);
    last = std::min(last, (size * 65536 - p - 0x17FFF) / dp);
  } else if (dp == 0) {
    if (!(p >= 0 && p < (size - 1) * 65536)) return false;
  } else {
    if ((p >> 16) < 0) return false;
    int64_t f = (size * 65536 - p - 0x27FFF) / dp;
    if (f >= 0) first = std::max(first, f);
    last = std::min(last, (0x7FFF - p) / dp);
  }
  return true;
}

}  // namespace rotated_detail

// The pixels of the source rectangle: the texel at (u, v) is
// pixels[v * pitch + u]. small is true when every position of the rectangle
// in 16.16 and every texel index fit in 31 bits (the vector loop needs it).
struct RotatedSource {
  const uint32_t* pixels = nullptr;
  size_t pitch = 0;
  bool small = false;
};

// The weighted sums of a run of destination pixels. For pixel i with samples
// p00, p10, p01, p11 at 16.16 position (u, v), fu = (u & 0xFFFE) + 1 and fv
// likewise, the weights are
//   w00 = ((((65536 - fu) * (65536 - fv)) >> 16) * A(p00)) >> 16
//   w10 = (((fu * (65536 - fv)) >> 16) * A(p10)) >> 16
//   w01 = ((((65536 - fu) * fv) >> 16) * A(p01)) >> 16
//   w11 = (((fu * fv) >> 16) * A(p11)) >> 16
// each then made (w * scale) >> 8 (a scale of 256 keeps them); total[i] is
// their sum (at most 255), red/green/blue[i] the channel values times their
// weights added (at most 255 * 255), and alpha[i] the four alphas or-ed
// together (0 when all four samples are transparent).
struct RotatedSums {
  static constexpr int kRun = 64;
  uint32_t total[kRun], red[kRun], green[kRun], blue[kRun], alpha[kRun];
};

// Fills sums for n (at most kRun) pixels from (u, v) stepping by (du, dv),
// positions the span walk admitted.
void SampleRotatedRun(const RotatedSource& src, int64_t u, int64_t v, int64_t du, int64_t dv, int n, uint32_t scale,
                      RotatedSums* sums);

// Calls span(row, column, count, source, u, v, du, dv) for each row of bounds
// b (from RotatedBltBounds) with admitted pixels: count pixels from column on,
// the first at source position (u, v), each next one (du, dv) further. False,
// with nothing visited, when the source rectangle does not lie inside the
// source or the source has no pixels.
template <typename Span>
bool WalkRotatedSpans(MemoryImage* src, const Rect& srcRect, const FRect& b, float x, float y, double angle,
                      float centerX, float centerY, Span span) {
  if (srcRect.x < 0 || srcRect.y < 0 || srcRect.width < 0 || srcRect.height < 0 ||
      srcRect.x + srcRect.width > src->mWidth || srcRect.y + srcRect.height > src->mHeight)
    return false;
  if (!std::isfinite(angle) || !std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) ||
      !std::isfinite(b.height) || std::fabs(b.x) > 1e9 || std::fabs(b.y) > 1e9 || b.width > 1e9 || b.height > 1e9)
    return false;
  // A palettised source is read through a copy of its rectangle in colours.
  std::vector<uint32_t> expanded;
  RotatedSource source;
  source.pitch = static_cast<size_t>(src->mWidth);
  size_t base = static_cast<size_t>(srcRect.y) * source.pitch + srcRect.x;
  if (src->IsPalettized()) {
    expanded.resize(static_cast<size_t>(srcRect.width) * srcRect.height);
    for (int j = 0; j < srcRect.height; ++j)
      for (int i = 0; i < srcRect.width; ++i)
        expanded[static_cast<size_t>(j) * srcRect.width + i] =
            src->mColorTable[src->mColorIndices[base + static_cast<size_t>(j) * source.pitch + i]];
    source.pixels = expanded.data();
    source.pitch = static_cast<size_t>(srcRect.width);
  } else {
    source.pixels = src->GetBits();
    if (!source.pixels) return false;
    source.pixels += base;
  }
  const int64_t W = srcRect.width, H = srcRect.height;
  source.small = W < 32768 && H < 32768 && static_cast<int64_t>(source.pitch) * H < (int64_t{1} << 31);
  const float c = static_cast<float>(std::cos(angle));
  const float s = static_cast<float>(std::sin(angle));
  const int64_t du = static_cast<int64_t>(c * 65536.0f);
  const int64_t dv = static_cast<int64_t>(s * 65536.0f);
  const int firstCol = static_cast<int>(b.x);
  const int64_t lastOffset = static_cast<int64_t>(b.width - 1);
  const int firstRow = static_cast<int>(b.y);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(centerX) || !std::isfinite(centerY)) return false;
  for (int i = 0; i < b.height; ++i) {
    const int row = firstRow + i;
    const float X = static_cast<float>(firstCol) - centerX - x;
    const float Y = static_cast<float>(row) - centerY - y;
    const double fu = (X * c - Y * s + centerX) * 65536.0f, fv = (X * s + Y * c + centerY) * 65536.0f;
    if (!(std::fabs(fu) < 9e15) || !(std::fabs(fv) < 9e15)) continue;
    int64_t u = static_cast<int64_t>(static_cast<float>(fu));
    int64_t v = static_cast<int64_t>(static_cast<float>(fv));
    int64_t first = 0, last = lastOffset;
    if (!rotated_detail::NarrowRange(u, du, W, first, last)) continue;
    if (!rotated_detail::NarrowRange(v, dv, H, first, last)) continue;
    if (last < first) continue;
    span(row, static_cast<int64_t>(firstCol) + first, last - first + 1, source, u + first * du, v + first * dv, du,
         dv);
  }
  return true;
}

// Narrows a span to the columns 0 .. width - 1 of a destination; false when
// none is left.
inline bool ClipRotatedSpan(int width, int64_t& column, int64_t& count, int64_t& u, int64_t& v, int64_t du,
                            int64_t dv) {
  if (column < 0) {
    const int64_t skip = -column;
    if (skip >= count) return false;
    column = 0, count -= skip, u += skip * du, v += skip * dv;
  }
  count = std::min<int64_t>(count, width - column);
  return count > 0;
}

// Runs of at most RotatedSums::kRun pixels of a clipped span: run(column, n,
// sums) for each, sums holding the run's n pixels from column on.
template <typename Run>
void ForEachRotatedRun(const RotatedSource& source, int64_t column, int64_t count, int64_t u, int64_t v, int64_t du,
                       int64_t dv, uint32_t scale, Run run) {
  RotatedSums sums;
  while (count > 0) {
    const int n = static_cast<int>(std::min<int64_t>(count, RotatedSums::kRun));
    SampleRotatedRun(source, u, v, du, dv, n, scale, &sums);
    run(static_cast<int>(column), n, sums);
    column += n, count -= n, u += n * du, v += n * dv;
  }
}

// True when the rotated blits use their AVX2 loops (the processor has AVX2
// and the blits' vector limit allows it).
bool RotatedVectorLoops();

}  // namespace Kite
