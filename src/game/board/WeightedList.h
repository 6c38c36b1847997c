// WeightedList: a weighted random choice of piece kinds. Each record covers
// the range [from, to) of a running total, in the order the records were
// appended, so a record is drawn with the chance of its weight over the total.
#pragma once

#include <cstdint>
#include <vector>

namespace Kite {

struct WeightedEntry {
  int32_t id = 0;
  int32_t from = 0;
  int32_t to = 0;   // exclusive
  uint8_t disabled = 0;
};

class WeightedList {
 public:
  // Adds (id, total, total + probability) and grows the total. Weights are
  // not checked: 0 gives a record that is never drawn. A total that would
  // pass the 32-bit range stops at its end.
  void Append(int32_t probability, int32_t id);
  void Clear();

  int32_t total = 0;
  std::vector<WeightedEntry> entries;
};

// The kind a value r in [0, total) falls on: the first enabled, non-empty
// record with from <= r < to; 0 when none does.
int32_t PickWeightedAt(const WeightedList& list, int32_t r);

// Draws r = rand() % total with the C library's generator (seeded from the
// demo seed) and picks; a total of 0 gives 0 without drawing.
int32_t PickWeighted(const WeightedList& list);

}  // namespace Kite
