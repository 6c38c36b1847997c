/*
 * Tests pooled_list, whose nodes come from a pool that is static per payload type and grows in
 * chunks of eight nodes, along with the intrusive ring list in IList. Pool counts are checked
 * directly, so each test uses its own payload type to start from an empty pool. Tracked counts
 * live payload objects, so the tests can see payloads being built and destroyed as nodes are taken
 * and given back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/IList.h"
#include "util/PooledList.h"

namespace {

// Each test uses its own payload type so that it sees a fresh pool.
struct FreshA { int v = 0; };
struct FreshB { int v = 0; };
struct FreshC { int v = 0; };
struct FreshD { int v = 0; };

// Counts constructions and destructions of a class payload.
struct Tracked {
    // This one counter is shared by every Tracked, and it must be back to 0 when the list that
    // holds them is cleared.
    static inline int alive = 0;
    int v = 0;
    Tracked() { ++alive; }
    Tracked(int x) : v(x) { ++alive; }
    Tracked(const Tracked& o) : v(o.v) { ++alive; }
    ~Tracked() { --alive; }
};

template <class T>
std::vector<int> Values(const pooled_list<T>& list) {
    std::vector<int> out;
    for (const auto& x : list) out.push_back(x.v);
    return out;
}

TEST(PooledList, OneElementGrowsOneChunkAndClearGivesAllBack) {
    // pool() returns the pool shared by every pooled_list of FreshA.
    auto& pool = pooled_list<FreshA>::pool();
    pooled_list<FreshA> list;
    list.push_back({1});
    EXPECT_EQ(pool.chunk_count(), 1);
    // One chunk holds eight nodes, so taking one leaves seven free, and clear returns all eight.
    EXPECT_EQ(pool.free_count(), 7);
    list.clear();
    EXPECT_EQ(pool.free_count(), 8);
    EXPECT_TRUE(list.empty());
}

TEST(PooledList, NineTakesAllocateTwoChunksAndFreshChunkNodesComeInAddressOrder) {
    auto& pool = pooled_list<FreshB>::pool();
    pooled_list<FreshB> list;
    std::vector<const void*> nodes;
    for (int i = 0; i < 9; ++i) nodes.push_back(list.push_back({i}).get_node());
    EXPECT_EQ(pool.chunk_count(), 2);
    // Nine takes need two chunks: 16 - 9 = 7 free.
    EXPECT_EQ(pool.free_count(), 7);
    // Only the first eight nodes are compared, because they share the first chunk; the ninth is in
    // another chunk whose address order is not fixed.
    for (int i = 1; i < 8; ++i) EXPECT_LT(nodes[i - 1], nodes[i]) << i;
    EXPECT_EQ(list.size(), 9);
}

TEST(PooledList, ClearReleasesFromTheBackSoNextTakesReturnFirstMiddleLast) {
    pooled_list<FreshC> list;
    auto* a = list.push_back({1}).get_node();
    auto* b = list.push_back({2}).get_node();
    auto* c = list.push_back({3}).get_node();
    // clear gives nodes back from the back, c then b then a, and the next takes pop them in
    // reverse: a, b, c.
    list.clear();
    pooled_list<FreshC> again;
    EXPECT_EQ(again.push_back({4}).get_node(), a);
    EXPECT_EQ(again.push_back({5}).get_node(), b);
    EXPECT_EQ(again.push_back({6}).get_node(), c);
}

TEST(PooledList, IteratorEndsAndStepBackFromEnd) {
    pooled_list<FreshD> list;
    // end() holds a null node but keeps the last node as its prev, which is null while the list is
    // empty, so -- from end() reaches the last element.
    EXPECT_EQ(list.end().get_node(), nullptr);
    EXPECT_EQ(list.end().get_prev(), nullptr);
    auto first = list.push_back({7});
    EXPECT_EQ(list.end().get_prev(), first.get_node());
    list.push_back({8});
    auto it = list.end();
    --it;
    EXPECT_EQ(it->v, 8);
    --it;
    EXPECT_EQ(it->v, 7);
    EXPECT_EQ(it, list.begin());
}

TEST(PooledList, EraseUnlinksAndClearsOwnerPushFrontAndRange) {
    pooled_list<Tracked> list;
    list.push_back(Tracked(2));
    list.push_back(Tracked(3));
    list.push_front(Tracked(1));
    list.push_back(Tracked(4));
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Tracked::alive, 4);
    auto* second = list.first_node()->next;
    EXPECT_EQ(second->owner, &list);
    // erase destroys the payload, clears the node's owner and returns the node that followed it.
    auto* after = list.erase(second);
    EXPECT_EQ(after->payload.v, 3);
    EXPECT_EQ(second->owner, nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(Tracked::alive, 3);
    // A null end erases from the second node through the last one.
    list.erase_range(list.first_node()->next, nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{1}));
    EXPECT_EQ(list.first_node(), list.last_node());
    list.clear();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(PooledList, ListOfListsCopiesDeeplyAndClearsInnerFirst) {
    using Inner = pooled_list<int*>;
    int x = 1, y = 2;
    Inner inner;
    inner.push_back(&x);
    inner.push_back(&y);
    // The count is taken after inner's own two nodes are out, so it shows only what the copies
    // take.
    const int freeBefore = Inner::pool().free_count();
    {
        pooled_list<Inner> outer;
        // Each copy gets nodes of its own, so clearing one copy leaves the other copy and the
        // original unchanged.
        outer.push_back(inner);
        outer.push_back(inner);
        EXPECT_EQ(outer.front().size(), 2);
        EXPECT_NE(outer.front().first_node(), inner.first_node());
        outer.front().clear();
        EXPECT_EQ(outer.back().size(), 2);
        EXPECT_EQ(inner.size(), 2);
    }
    // Destroying outer clears the inner copies, which gives every node they took back to the Inner
    // pool.
    EXPECT_EQ(Inner::pool().free_count(), freeBefore);
}

struct Ring : INTRUSIVE::ilist_node_d<0> {
    int v;
    explicit Ring(int x) : v(x) {}
};

TEST(IList, NodesLinkToThemselvesAndUnlinkJoinsNeighbours) {
    INTRUSIVE::ilist_node_d<0> head;
    Ring a(1), b(2), c(3);
    // A node that is not linked points to itself.
    EXPECT_FALSE(a.is_linked());
    head.push_back(&a);
    head.push_back(&b);
    head.push_back(&c);
    b.unlink();
    EXPECT_EQ(a.next(), &c);
    EXPECT_EQ(c.prev(), &a);
    // After unlink, the node is self-linked again and its former neighbours point to each other.
    EXPECT_EQ(b.next(), &b);
    EXPECT_EQ(b.prev(), &b);
    a.unlink();
    c.unlink();
    EXPECT_TRUE(head.empty());
}

} // namespace
