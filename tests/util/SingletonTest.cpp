/*
 * Tests the singleton base, which points at the most recently constructed object until it is
 * reset, and auto_matrix, a row-major matrix that owns its zero-filled storage.
 */
#include <gtest/gtest.h>

#include "util/Singleton.h"

namespace {

struct Manager : tusm::singleton<Manager> {
    int id;
    explicit Manager(int i) : id(i) {}
};

TEST(Singleton, LastConstructedIsReachedAndDeletionLeavesPointerToOwner) {
    EXPECT_EQ(Manager::instance(), nullptr);
    auto* a = new Manager(1);
    EXPECT_EQ(Manager::instance(), a);
    auto* b = new Manager(2);
    EXPECT_EQ(Manager::instance()->id, 2);
    delete b;
    // The destructor does not withdraw the instance: the owner resets it.
    EXPECT_TRUE(Manager::has_instance());
    Manager::reset_instance();
    EXPECT_EQ(Manager::instance(), nullptr);
    delete a;
}

TEST(AutoMatrix, RowMajorOwnedStorage) {
    // Width 3 and height 2, so there are 6 cells.
    tusm::auto_matrix<int> m(3, 2);
    EXPECT_EQ(m.size(), 6);
    m.at(2, 1) = 9;
    // at(x, y) maps to y * width + x: at(2, 1) is index 1 * 3 + 2 = 5.
    EXPECT_EQ(m[1 * 3 + 2], 9);
    EXPECT_EQ(m.at(0, 0), 0);
    EXPECT_TRUE(m.contains(2, 1));
    // x = 3 is out of range for width 3.
    EXPECT_FALSE(m.contains(3, 0));
    m.reset();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.width(), 0);
}

} // namespace
