#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "util/Debug.h"

namespace {

std::string Report() {
    FILE* f = tmpfile();
    Kite::WriteMemoryLeakReport(f);
    std::string text;
    rewind(f);
    for (int c; (c = fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    fclose(f);
    return text;
}

TEST(AllocationReport, EmptyAndPluralForms) {
    Kite::AllocTracker::Reset();
    std::string empty = Report();
    EXPECT_EQ(empty.rfind("Memory Leak Report for ", 0), 0u);
    EXPECT_NE(empty.find(std::string(59, '-') + "\nTotal Unfreed: 0 bytes (0KB)\n\n"), std::string::npos);

    int a = 0, b = 0;
    Kite::AllocTracker::Record(&a, 1, "x.cpp", 10);
    Kite::AllocTracker::Record(&b, 2048, "y.cpp", 20);
    std::string text = Report();
    EXPECT_NE(text.find("x.cpp(10) : Leak 1 byte\n"), std::string::npos);
    EXPECT_NE(text.find("y.cpp(20) : Leak 2048 bytes\n"), std::string::npos);
    EXPECT_NE(text.find("Total Unfreed: 2049 bytes (2KB)"), std::string::npos);
    Kite::AllocTracker::Reset();
}

} // namespace
