/*
 * Builds and draws from WeightedList. Append lays records end to end on a running total clamped to
 * the 32-bit range, PickWeighted draws a value below the total, and PickWeightedAt scans the
 * records in order for the one covering it.
 */
#include "game/board/WeightedList.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Kite {

void WeightedList::Append(int32_t probability, int32_t id) {
  const int64_t end = static_cast<int64_t>(total) + probability;
  const int32_t to = static_cast<int32_t>(
      std::min<int64_t>(std::max<int64_t>(end, std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::max()));
  // Example: Append(30, 7) then Append(70, 9) give [0, 30) for 7 and [30, 100) for 9, with a total
  // of 100.
  entries.push_back(WeightedEntry{id, total, to, 0});
  total = to;
}

void WeightedList::Clear() {
  total = 0;
  entries.clear();
}

int32_t PickWeightedAt(const WeightedList& list, int32_t r) {
  for (const WeightedEntry& e : list.entries) {
    // A disabled record or one with zero width is passed over, even when r lies in its range.
    if (e.disabled == 0 && e.from != e.to && e.from <= r && r < e.to) return e.id;
  }
  return 0;
}

int32_t PickWeighted(const WeightedList& list) {
  if (list.total == 0) return 0;
  return PickWeightedAt(list, std::rand() % list.total);
}

}  // namespace Kite
