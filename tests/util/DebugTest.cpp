/*
 * Checks the memory leak report in three ways: the text written for an empty and for a filled
 * tracker, the exit-time report that an environment switch turns on in a child process, and a
 * direct dump into the working folder. Report captures the writer's output through a temporary
 * file. Each part resets the tracker before and after, so records from one part never reach the
 * next.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "util/Debug.h"
#include "../ChildProcess.h"

namespace {

// The writer needs a FILE*, so the text goes to an anonymous temporary file that is read back in
// full and then closed.
std::string Report() {
    FILE* f = tmpfile();
    Kite::WriteMemoryLeakReport(f);
    std::string text;
    // Writing leaves the position at the end; without the rewind the read loop would see EOF at
    // once and return an empty string.
    rewind(f);
    for (int c; (c = fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    fclose(f);
    return text;
}

TEST(AllocationReport, EmptyAndPluralForms) {
    Kite::AllocTracker::Reset();
    std::string empty = Report();
    EXPECT_EQ(empty.rfind("Memory Leak Report for ", 0), 0u);
    // The empty report still has the header, a 59-dash rule and a zero total.
    EXPECT_NE(empty.find(std::string(59, '-') + "\nTotal Unfreed: 0 bytes (0KB)\n\n"), std::string::npos);

    int a = 0, b = 0;
    Kite::AllocTracker::Record(&a, 1, "x.cpp", 10);
    Kite::AllocTracker::Record(&b, 2048, "y.cpp", 20);
    std::string text = Report();
    // One byte takes the singular form, and 2048 the plural.
    EXPECT_NE(text.find("x.cpp(10) : Leak 1 byte\n"), std::string::npos);
    EXPECT_NE(text.find("y.cpp(20) : Leak 2048 bytes\n"), std::string::npos);
    // 1 + 2048 = 2049 bytes, which is shown as 2KB.
    EXPECT_NE(text.find("Total Unfreed: 2049 bytes (2KB)"), std::string::npos);
    Kite::AllocTracker::Reset();
}

// Run only as the child of the test below: a process that never touches the
// tracker.
TEST(AllocationReport, DISABLED_ChildThatUsesNothing) {}

// KITE_MEM_LEAKS=1 writes the report at exit even when nothing in the
// process used the tracker; DumpMemoryLeaks writes into the working folder.
TEST(AllocationReport, SwitchWritesTheReportAtExitIntoTheWorkingFolder) {
    namespace fs = std::filesystem;
    // The folder name carries the process id, so test processes running at the same time use
    // separate folders.
    const fs::path dir = fs::temp_directory_path() / ("kite_leaks_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto report = [&] {
        std::ifstream in(dir / "mem_leaks.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };

    for (const char* value : {"1", "0"}) {
        // Removing the file before each run keeps the "1" run's report from being taken as the "0"
        // run's output.
        fs::remove(dir / "mem_leaks.txt");
        Kite::testsetup::Child child;
        // The child runs this same test binary, filtered to the empty disabled test, so the only
        // thing that can write a report is the exit-time switch.
        child.argv = {fs::read_symlink("/proc/self/exe").string(),
                      "--gtest_filter=AllocationReport.DISABLED_ChildThatUsesNothing",
                      "--gtest_also_run_disabled_tests"};
        // Turning off the sanitizer's leak check keeps it from changing the child's exit status in
        // sanitizer builds.
        child.env = {std::string("KITE_MEM_LEAKS=") + value, "ASAN_OPTIONS=detect_leaks=0"};
        child.cwd = dir.string();
        // The child's stderr goes to a file beside the folder, not inside it, and is printed if
        // the exit check fails.
        child.err = (dir.parent_path() / (dir.filename().string() + ".err")).string();
        const pid_t pid = Kite::testsetup::StartChild(child);
        ASSERT_GT(pid, 0);
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream errors(child.err);
        std::stringstream said;
        said << errors.rdbuf();
        fs::remove(child.err);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << value << "\n" << said.str();
        if (value[0] == '1') {
            EXPECT_EQ(report().rfind("Memory Leak Report for ", 0), 0u) << report();
            EXPECT_NE(report().find("Total Unfreed: 0 bytes (0KB)"), std::string::npos);
        } else {
            EXPECT_FALSE(fs::exists(dir / "mem_leaks.txt"));
        }
    }

    // Called directly: into the working folder.
    char old[4096];
    // The working folder is saved and restored because DumpMemoryLeaks writes its file relative to
    // it.
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Kite::AllocTracker::Reset();
    int a = 0;
    Kite::AllocTracker::Record(&a, 3, "z.cpp", 7);
    Kite::DumpMemoryLeaks();
    // The reset comes before the folder is restored, so the record of a does not outlive this
    // test.
    Kite::AllocTracker::Reset();
    ASSERT_EQ(chdir(old), 0);
    EXPECT_NE(report().find("z.cpp(7) : Leak 3 bytes\n"), std::string::npos) << report();
    fs::remove_all(dir);
}

} // namespace
