// Number conversions shared by the scene and effect code: float to integer
// truncation that stays defined for values no integer can hold (NaN counts
// as 0, the rest saturates), as data files can ask for any number; colours
// held to their channel range.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "graphics/Color.h"

namespace Kite {

inline int32_t TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

inline uint32_t TruncToUnsigned(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

// A double narrowed to float without leaving the float range.
inline float NarrowToFloat(double v) {
  if (std::isnan(v)) return static_cast<float>(v);
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// Channels held to 0..255 before a colour reaches the drawing code.
inline Color ClampedColor(const Color& c) {
  auto ch = [](int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  return Color(ch(c.red), ch(c.green), ch(c.blue), ch(c.alpha));
}

}  // namespace Kite
