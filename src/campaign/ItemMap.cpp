/*
 * Keeps the count table free of zero entries: Set erases on 0, and both adders sum in 64 bits,
 * clamp to the 32-bit range, then store through Set.
 */
#include "campaign/ItemMap.h"

namespace Kite {

int32_t ItemMapGet(const ItemMap& map, int32_t id)
{
    const auto it = map.find(id);
    return it == map.end() ? 0 : it->second;
}

void ItemMapSet(ItemMap& map, int32_t id, int32_t count)
{
    if (count == 0)
        map.erase(id);
    else
        map[id] = count;
}

void ItemMapAdd(ItemMap& map, int32_t id, int32_t delta)
{
    if (delta == 0) return;
    // Example: 2147483600 plus 100 clamps to 2147483647, and 5 plus -5 reaches 0, which erases the
    // id.
    ItemMapSet(map, id, ClampToInt32(int64_t(ItemMapGet(map, id)) + delta));
}

bool ItemMapCovers(const ItemMap& need, const ItemMap& have)
{
    for (const auto& [id, n] : need)
        if (n > ItemMapGet(have, id)) return false;
    return true;
}

void AddItemCounts(const ItemMap& source, ItemMap& target)
{
    for (const auto& [id, n] : source)
        ItemMapSet(target, id, ClampToInt32(int64_t(ItemMapGet(target, id)) + n));
}

ItemMap CopyItemMap(const ItemMap& map)
{
    return ItemMap(map);
}

} // namespace Kite
