// The 32-bit range that positions, sizes and counts are kept in.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Kite {

// The value itself, or the end of the 32-bit range it lies beyond: sums
// worked out in 64 bits (counts, prices, payments, places on the screen) stop
// there instead of wrapping round.
inline int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace Kite
