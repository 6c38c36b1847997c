// The sampling walk of a rotated blit, shared by the memory image and the
// display image: for every destination pixel of the clipped bounds whose four
// bilinear samples lie inside the source rectangle, the samples and their
// weights (bilinear fractions times each sample's alpha). Internal.
#pragma once

#include <algorithm>
#include <cmath>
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

struct RotatedSample {
  uint32_t p00, p10, p01, p11;  // ARGB samples
  uint32_t w00, w10, w01, w11;  // their weights
};

// Calls visit(row, column, sample) for each admitted pixel of bounds b (from
// RotatedBltBounds). False, with nothing visited, when the source rectangle
// does not lie inside the source or the source has no pixels.
template <typename Visit>
bool WalkRotatedBlt(MemoryImage* src, const Rect& srcRect, const FRect& b, float x, float y, double angle,
                    float centerX, float centerY, Visit visit) {
  if (srcRect.x < 0 || srcRect.y < 0 || srcRect.width < 0 || srcRect.height < 0 ||
      srcRect.x + srcRect.width > src->mWidth || srcRect.y + srcRect.height > src->mHeight)
    return false;
  if (!std::isfinite(angle) || !std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) ||
      !std::isfinite(b.height) || std::fabs(b.x) > 1e9 || std::fabs(b.y) > 1e9 || b.width > 1e9 || b.height > 1e9)
    return false;
  // A palettised source is read through a copy of its rectangle in colours.
  std::vector<uint32_t> expanded;
  const uint32_t* pixels = nullptr;
  size_t pitch = static_cast<size_t>(src->mWidth), base = static_cast<size_t>(srcRect.y) * pitch + srcRect.x;
  if (src->IsPalettized()) {
    expanded.resize(static_cast<size_t>(srcRect.width) * srcRect.height);
    for (int j = 0; j < srcRect.height; ++j)
      for (int i = 0; i < srcRect.width; ++i)
        expanded[static_cast<size_t>(j) * srcRect.width + i] =
            src->mColorTable[src->mColorIndices[base + static_cast<size_t>(j) * pitch + i]];
    pixels = expanded.data();
    pitch = static_cast<size_t>(srcRect.width);
    base = 0;
  } else {
    pixels = src->GetBits();
    if (!pixels) return false;
  }
  auto texel = [&](int64_t u, int64_t v) -> uint32_t {
    return pixels[base + static_cast<size_t>(v) * pitch + static_cast<size_t>(u)];
  };
  const float c = static_cast<float>(std::cos(angle));
  const float s = static_cast<float>(std::sin(angle));
  const int64_t du = static_cast<int64_t>(c * 65536.0f);
  const int64_t dv = static_cast<int64_t>(s * 65536.0f);
  const int64_t W = srcRect.width, H = srcRect.height;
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
    u += first * du;
    v += first * dv;
    for (int64_t k = first; k <= last; ++k, u += du, v += dv) {
      const int64_t iu = u >> 16, iv = v >> 16;
      RotatedSample smp;
      smp.p00 = texel(iu, iv), smp.p10 = texel(iu + 1, iv), smp.p01 = texel(iu, iv + 1), smp.p11 = texel(iu + 1, iv + 1);
      const uint32_t fu16 = (static_cast<uint32_t>(u) & 0xFFFE) + 1, fv16 = (static_cast<uint32_t>(v) & 0xFFFE) + 1;
      smp.w00 = ((((65536 - fu16) * (65536 - fv16)) >> 16) * (smp.p00 >> 24)) >> 16;
      smp.w10 = (((fu16 * (65536 - fv16)) >> 16) * (smp.p10 >> 24)) >> 16;
      smp.w01 = ((((65536 - fu16) * fv16) >> 16) * (smp.p01 >> 24)) >> 16;
      smp.w11 = (((fu16 * fv16) >> 16) * (smp.p11 >> 24)) >> 16;
      visit(row, firstCol + static_cast<int>(k), smp);
    }
  }
  return true;
}

}  // namespace Kite
