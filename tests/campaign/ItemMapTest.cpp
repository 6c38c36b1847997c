/*
 * Checks the ItemMap helpers, which map item ids to 32-bit counts. Reading an absent id gives 0,
 * and setting or summing a count to 0 removes its entry. Sums and ClampToInt32 stop at the ends of
 * the 32-bit range instead of wrapping. ItemMapCovers compares each needed count with the held
 * one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "campaign/ItemMap.h"

using namespace Kite;

TEST(ItemMap, MissingIdsCountZeroAndZeroCountsAreNeverStored)
{
    ItemMap m;
    EXPECT_EQ(ItemMapGet(m, 42), 0);
    ItemMapSet(m, 5, 0);
    EXPECT_TRUE(m.empty());
    ItemMapSet(m, 5, 3);
    ItemMapSet(m, 5, 0);
    EXPECT_TRUE(m.empty());

    ItemMapAdd(m, 3, -2); // negative counts are stored like any other
    EXPECT_EQ(ItemMapGet(m, 3), -2);
    ItemMapAdd(m, 3, 2);
    EXPECT_EQ(m.count(3), 0u);
    ItemMapAdd(m, 9, 0);
    EXPECT_TRUE(m.empty());

    m[8] = 0; // written directly: the operations read it as absent
    EXPECT_EQ(ItemMapGet(m, 8), 0);
}

TEST(ItemMap, AddItemCountsErasesSumsOfZero)
{
    ItemMap target{{7, 3}, {2, 1}};
    // Item 7 becomes 3 + (-3) = 0, so its entry goes; item 4 is new with 5.
    AddItemCounts({{7, -3}, {4, 5}}, target);
    EXPECT_EQ(target, (ItemMap{{2, 1}, {4, 5}}));

    // CopyItemMap gives a separate map: adding to the copy leaves target's count for item 2 at 1.
    ItemMap copy = CopyItemMap(target);
    ItemMapAdd(copy, 2, 1);
    EXPECT_EQ(ItemMapGet(target, 2), 1);
    EXPECT_EQ(ItemMapGet(copy, 2), 2);
}

TEST(ItemMap, Covers)
{
    struct Row { ItemMap need, have; bool covered; };
    // A need is covered when the held count, taken as 0 if absent, is at least as large. So a need
    // of -1 is met by an empty map, while a need of 1 is not met by -4.
    const Row rows[] = {
        {{}, {}, true},
        {{{28, 10}}, {{28, 10}, {27, 50}}, true},
        {{{28, 10}, {31, 1}}, {{28, 12}}, false},
        {{{5, -1}}, {}, true},
        {{{5, 1}}, {{5, -4}}, false},
    };
    for (const Row& r : rows) EXPECT_EQ(ItemMapCovers(r.need, r.have), r.covered);
}

TEST(ItemMap, SumsStopAtTheEndsOfTheRangeInsteadOfWrapping)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    ItemMap m{{7, kMax}};
    ItemMapAdd(m, 7, 5);
    EXPECT_EQ(ItemMapGet(m, 7), kMax);
    ItemMap n{{7, kMin}};
    AddItemCounts({{7, -1}}, n);
    EXPECT_EQ(ItemMapGet(n, 7), kMin);
}

TEST(ItemMap, ClampKeepsThe32BitRangeAndStopsAtItsEnds)
{
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    const struct { int64_t value; int32_t clamped; } rows[] = {
        {0, 0}, {-1, -1}, {kMax, int32_t(kMax)}, {kMin, int32_t(kMin)},
        {kMax + 1, int32_t(kMax)}, {kMin - 1, int32_t(kMin)},
        {std::numeric_limits<int64_t>::max(), int32_t(kMax)}, {std::numeric_limits<int64_t>::min(), int32_t(kMin)},
    };
    for (const auto& r : rows) EXPECT_EQ(ClampToInt32(r.value), r.clamped) << r.value;
}
