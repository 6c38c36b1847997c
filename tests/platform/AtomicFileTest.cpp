// Whole-file replacement: the old file stays as it was whenever the new one
// cannot be written completely, and a writer killed at any moment leaves
// either the old or the new file, never a mixture.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/AtomicFile.h"
#include "../ChildProcess.h"

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kite-atomic-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    file = dir + "/state.txt";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  size_t FilesInFolder() const {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      (void)entry;
      ++n;
    }
    return n;
  }
  std::string dir, file;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
  for (bool sync : {true, false}) {
    ASSERT_TRUE(platform::WriteFileAtomically(file, std::string(100000, 'a'), nullptr, sync));
    EXPECT_EQ(Read(file), std::string(100000, 'a'));
    ASSERT_TRUE(platform::WriteFileAtomically(file, "short", nullptr, sync));
    EXPECT_EQ(Read(file), "short");
    ASSERT_TRUE(platform::WriteFileAtomically(file, "", nullptr, sync));
    EXPECT_EQ(Read(file), "");
    EXPECT_EQ(FilesInFolder(), 1u);
  }
}

TEST_F(AtomicFileTest, AFolderThatCannotTakeTheFileKeepsTheOldOneAndSaysWhy) {
  ASSERT_TRUE(platform::WriteFileAtomically(file, "old"));
  // The folder of the new file is missing, and the target is a folder.
  std::string why;
  EXPECT_FALSE(platform::WriteFileAtomically(dir + "/missing/state.txt", "new", &why));
  EXPECT_FALSE(why.empty());
  std::filesystem::create_directory(dir + "/folder");
  std::filesystem::create_directory(dir + "/folder/inside");
  why.clear();
  EXPECT_FALSE(platform::WriteFileAtomically(dir + "/folder", "new", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder/inside"));
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(FilesInFolder(), 2u);  // no temporary left behind
}

// A full disk: a file-size limit makes every write past it fail with EFBIG,
// in a child process so the limit stays there.
TEST_F(AtomicFileTest, AFullDiskKeepsTheOldFile) {
  const std::string old(3000, 'o');
  ASSERT_TRUE(platform::WriteFileAtomically(file, old));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string why;
    const bool written = platform::WriteFileAtomically(file, std::string(5000, 'n'), &why);
    _exit(!written && why == strerror(EFBIG) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(file), old);
  EXPECT_EQ(FilesInFolder(), 1u);
}

// A child replaces the file with one of two contents in a loop and is killed
// at a random moment, a hundred times: the file is always one of the two,
// whole. The killed writers' temporaries are cleared afterwards.
TEST_F(AtomicFileTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
  const std::string a(40000, 'a');
  std::string b;
  for (int i = 0; i < 6000; ++i) b.append("b").append(std::to_string(i));
  ASSERT_TRUE(platform::WriteFileAtomically(file, a));
  std::mt19937 random(20261215);
  int sawB = 0;
  for (int round = 0; round < 100; ++round) {
    // The child says when its first file is whole, so that the kill falls
    // among its replacements however late a busy machine runs it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t parent = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // It writes until killed: by the test, or with it.
      Kite::testsetup::DieWithParent(parent);
      close(ready[0]);
      for (int i = 0;; ++i) {
        platform::WriteFileAtomically(file, i % 2 == 0 ? b : a, nullptr, i % 3 != 0);
        if (i == 0 && (write(ready[1], "w", 1) != 1 || close(ready[1]) != 0)) _exit(1);
      }
    }
    close(ready[1]);
    char said = 0;
    const ssize_t got = read(ready[0], &said, 1);
    close(ready[0]);
    ASSERT_EQ(got, 1) << "round " << round << ": the writer ended before its first file";
    usleep(random() % 2000);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = Read(file);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    sawB += now == b;
  }
  EXPECT_GT(sawB, 0);
  platform::RemoveStaleTemporaries(file);
  EXPECT_EQ(FilesInFolder(), 1u);
}

// A file of pieces is their bytes in order. Space to keep free that the
// disk does not have (more than the whole disk) refuses the write before
// anything is written: the old file stays and no temporary is left.
TEST_F(AtomicFileTest, PiecesFollowEachOtherAndTheSpaceToKeepIsNeverTaken) {
  ASSERT_TRUE(platform::WriteFileAtomically(file, {"head:", "", std::string(70000, 'd'), ":tail"}, nullptr, false, 1));
  EXPECT_EQ(Read(file), "head:" + std::string(70000, 'd') + ":tail");
  struct statvfs disk;
  ASSERT_EQ(statvfs(dir.c_str(), &disk), 0);
  const uint64_t whole = static_cast<uint64_t>(disk.f_blocks) * disk.f_frsize;
  std::string why;
  EXPECT_FALSE(platform::WriteFileAtomically(file, {"new"}, &why, true, whole));
  EXPECT_EQ(why, strerror(ENOSPC));
  EXPECT_EQ(Read(file), "head:" + std::string(70000, 'd') + ":tail");
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(AtomicFileTest, OnlyTheTemporariesOfDeadWritersAreRemoved) {
  const std::string live = platform::AtomicTemporaryName(file);  // this process is alive
  std::ofstream(live) << "x";
  std::ofstream(file + ".tmp.999999999") << "x";  // no such process
  std::ofstream(dir + "/other.txt.tmp.999999999") << "x";
  std::ofstream(dir + "/state.txt.tmp.12ab") << "x";
  platform::RemoveStaleTemporaries(file);
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp.999999999"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/other.txt.tmp.999999999"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/state.txt.tmp.12ab"));
  platform::RemoveStaleTemporaries(file, true);
  EXPECT_FALSE(std::filesystem::exists(dir + "/other.txt.tmp.999999999"));
  EXPECT_TRUE(std::filesystem::exists(live));
}

}  // namespace
