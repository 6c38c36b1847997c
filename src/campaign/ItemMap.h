// The count table the game and the campaign pass around: the player's items,
// tutorials and flags, a game's results, a level's task, prices, stock and
// costs. A missing id counts 0 and the operations never store a count of 0,
// so two maps compare and save without zero entries.
#pragma once

#include <cstdint>
#include <map>

#include "util/IntRange.h"

namespace Kite {

using ItemMap = std::map<int32_t, int32_t>;

// The stored count of id; 0 when absent (a stored 0 reads as absent too).
int32_t ItemMapGet(const ItemMap& map, int32_t id);

// Count 0 removes id; any other count is stored, inserting or replacing.
void ItemMapSet(ItemMap& map, int32_t id, int32_t count);

// Adds delta to id's count (nothing for 0); a count reaching 0 disappears.
// A sum beyond the 32-bit range stops at its end instead of wrapping round.
void ItemMapAdd(ItemMap& map, int32_t id, int32_t delta);

// True when every count of need is at most have's count of that id.
bool ItemMapCovers(const ItemMap& need, const ItemMap& have);

// Adds each count of source to target's, erasing ids whose sum is 0.
void AddItemCounts(const ItemMap& source, ItemMap& target);

// An independent map with the same ids and counts.
ItemMap CopyItemMap(const ItemMap& map);

} // namespace Kite
