/*
 * Tests the case-insensitive file layer against a real temporary folder tree. FindFileNoCase and
 * FileExistsNoCase match each path component against the names on disk, OpenFile opens files
 * through that lookup, and the Win32-style calls FindFirstFileA, SHGetFolderPathA,
 * GetCurrentDirectoryA, SetCurrentDirectoryA and DeleteFileA work on the same tree. The fixture
 * builds the tree with mixed-case names and makes it the working folder, so most lookups use
 * relative paths. One test checks that kept folder listings still see changes, and that a
 * FolderScope freezes a settled listing until the scope ends. A last test covers the UTF-8 and
 * wide string conversions.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/Win32.h"

namespace {

// Each test gets a fresh tree under /tmp. Profile2.XML and other.xml differ in case and prefix
// from profile1.xml, so the wildcard test can show what matches and what does not.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kite-paths-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mRoot = pattern;
    std::filesystem::create_directories(mRoot + "/Data/Images");
    std::ofstream(mRoot + "/Data/Images/Button.PNG") << "png";
    std::ofstream(mRoot + "/Data/readme.txt") << "hi";
    std::ofstream(mRoot + "/Data/profile1.xml") << "1";
    std::ofstream(mRoot + "/Data/Profile2.XML") << "2";
    std::ofstream(mRoot + "/Data/other.xml") << "3";
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    mOldCwd = cwd;
    // From here on, relative paths in the tests resolve inside mRoot, because the working folder
    // is changed through the shim under test.
    ASSERT_TRUE(SetCurrentDirectoryA(mRoot.c_str()));
  }
  void TearDown() override {
    // The old working folder comes back before the tree is removed, so the process is not left
    // inside a deleted folder.
    SetCurrentDirectoryA(mOldCwd.c_str());
    std::filesystem::remove_all(mRoot);
  }
  std::string mRoot, mOldCwd;
};

TEST_F(PathsTest, FindsNamesIgnoringCaseWithEitherSeparator) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Matched components take their spelling from disk and backslashes come out as slashes. "." and
  // ".." stay as written and are not folded away, so "images/.." still spells Images as found.
  const Case cases[] = {
      {"data/images/button.png", "Data/Images/Button.PNG"},
      {"DATA\\IMAGES\\BUTTON.png", "Data/Images/Button.PNG"},
      {"Data/Images/Button.PNG", "Data/Images/Button.PNG"},
      {"./data/./README.TXT", "./Data/./readme.txt"},
      {"data/images/../readme.txt", "Data/Images/../readme.txt"},
      {"data/missing/x.png", "Data/missing/x.png"},  // found part, then the rest as given
      {"", ""},
  };
  // Streaming c.in names the input that failed.
  for (const Case& c : cases) EXPECT_EQ(platform::FindFileNoCase(c.in), c.out) << c.in;
  // Absolute paths: the root stays, the components are matched.
  EXPECT_EQ(platform::FindFileNoCase(mRoot + "\\DATA\\readme.TXT"), mRoot + "/Data/readme.txt");
  EXPECT_TRUE(platform::FileExistsNoCase("data\\images\\BUTTON.png"));
  EXPECT_FALSE(platform::FileExistsNoCase("data/images/nothing.png"));
  // The exact name wins over another spelling.
  std::ofstream(mRoot + "/Data/README.TXT") << "other";
  // Once README.TXT also exists, each exact spelling returns itself and not the other file.
  EXPECT_EQ(platform::FindFileNoCase("Data/README.TXT"), "Data/README.TXT");
  EXPECT_EQ(platform::FindFileNoCase("Data/readme.txt"), "Data/readme.txt");
}

// Folder listings are kept between lookups once a folder has not changed
// for two seconds: lookups in a fresh folder and in a settled one see every
// change made to it (files added, removed, renamed), at once.
TEST_F(PathsTest, LookupsSeeChangesInFreshAndSettledFolders) {
  // The same steps run in a fresh folder and then in a settled one. Each call uses its own folder
  // name, so the two runs do not share listings.
  auto changes = [&](const std::string& folder) {
    const std::string dir = mRoot + "/" + folder;
    std::filesystem::create_directories(dir + "/Sub");
    std::ofstream(dir + "/Sub/Alpha.PNG") << "a";
    // Three seconds is longer than the two-second quiet time, so the Settled listing can be kept
    // from its first lookup on.
    if (folder == "Settled") sleep(3);
    const std::string lower = folder + "/sub/";
    for (int round = 0; round < 2; ++round) {  // the second round reads a kept listing, if any
      EXPECT_EQ(platform::FindFileNoCase(lower + "alpha.png"), folder + "/Sub/Alpha.PNG") << folder;
      // A missing name comes back with the found folders and the rest as given. _alpha.png is not
      // matched to Alpha.PNG.
      EXPECT_EQ(platform::FindFileNoCase(lower + "_alpha.png"), folder + "/Sub/_alpha.png") << folder;
    }
    {
      // Inside a scope a kept listing is taken as the scope first found it;
      // a folder read afresh at every look still shows the change.
      platform::FolderScope scope;
      EXPECT_EQ(platform::FindFileNoCase(lower + "delta.png"), folder + "/Sub/delta.png") << folder;
      std::ofstream(dir + "/Sub/Delta.PNG") << "d";
      // The settled listing was taken by the lookup on the line before, before Delta.PNG existed.
      // So within the scope that lookup falls back to the spelling given, while the fresh folder
      // is read again and finds the new file.
      const std::string seen = folder == "Settled" ? "/Sub/delta.png" : "/Sub/Delta.PNG";
      EXPECT_EQ(platform::FindFileNoCase(lower + "delta.png"), folder + seen) << folder;
    }
    // Once the scope ends, both folders see Delta.PNG.
    EXPECT_EQ(platform::FindFileNoCase(lower + "delta.png"), folder + "/Sub/Delta.PNG") << folder;
    // A first folder the working folder lacks: missing, then found once made.
    EXPECT_EQ(platform::FindFileNoCase(folder + "-later/x.txt"), folder + "-later/x.txt");
    // The whole path is missing, so the open for reading fails.
    EXPECT_EQ(platform::OpenFile(folder + "-LATER/X.TXT", "rb"), nullptr);
    std::filesystem::create_directories(mRoot + "/" + folder + "-Later");
    std::ofstream(mRoot + "/" + folder + "-Later/X.txt") << "x";
    EXPECT_EQ(platform::FindFileNoCase(folder + "-later/x.txt"), folder + "-Later/X.txt");
    // A file added after both lookup rounds must show up, even in the settled folder.
    std::ofstream(dir + "/Sub/_ALPHA.png") << "b";
    EXPECT_EQ(platform::FindFileNoCase(lower + "_alpha.png"), folder + "/Sub/_ALPHA.png") << folder;
    std::filesystem::rename(dir + "/Sub/Alpha.PNG", dir + "/Sub/alpha.gif");
    // After the rename no name matches alpha.png in any case, so the input comes back unchanged.
    EXPECT_EQ(platform::FindFileNoCase(lower + "ALPHA.png"), folder + "/Sub/ALPHA.png") << folder;
    EXPECT_EQ(platform::FindFileNoCase(lower + "Alpha.GIF"), folder + "/Sub/alpha.gif") << folder;
    // Several spellings: the exact one, else the first in byte order.
    std::ofstream(dir + "/Sub/BETA.txt") << "1";
    std::ofstream(dir + "/Sub/beta.TXT") << "2";
    EXPECT_EQ(platform::FindFileNoCase(lower + "beta.TXT"), folder + "/Sub/beta.TXT") << folder;
    // With two case variants and no exact match, byte order decides: 'B' (0x42) sorts before 'b'
    // (0x62), so BETA.txt wins.
    EXPECT_EQ(platform::FindFileNoCase(lower + "Beta.txt"), folder + "/Sub/BETA.txt") << folder;
    std::filesystem::remove(dir + "/Sub/BETA.txt");
    EXPECT_EQ(platform::FindFileNoCase(lower + "Beta.txt"), folder + "/Sub/beta.TXT") << folder;
    // Reading a file that is not there fails; writing creates it.
    errno = 0;
    EXPECT_EQ(platform::OpenFile(lower + "none/x.png", "rb"), nullptr);
    // A missing folder in the path gives ENOENT, as a plain fopen would.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(platform::OpenFile(lower + "gamma.bin", "rb"), nullptr);
    // Writing creates the file in the folder as found (Sub) and under the name as given
    // (gamma.bin), which the next check confirms.
    FILE* f = platform::OpenFile(lower + "gamma.bin", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::exists(dir + "/Sub/gamma.bin"));
    f = platform::OpenFile(lower + "GAMMA.BIN", "rb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) std::fclose(f);
  };
  changes("Fresh");
  changes("Settled");
}

// The pattern's folder and the wildcard both match without case. cFileName gives each name as it
// is spelled on disk.
TEST_F(PathsTest, FindFirstFileMatchesWildcardsWithoutCase) {
  WIN32_FIND_DATAA data;
  std::set<std::string> names;
  HANDLE h = FindFirstFileA("DATA/profile*.xml", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    names.insert(data.cFileName);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Each profile file holds one written character, so the low size word is 1.
    EXPECT_EQ(data.nFileSizeLow, 1u);
  } while (FindNextFileA(h, &data));
  EXPECT_TRUE(FindClose(h));
  EXPECT_EQ(names, (std::set<std::string>{"profile1.xml", "Profile2.XML"}));

  // A pattern without wildcards yields exactly the one entry, here a folder.
  h = FindFirstFileA("data\\images", &data);  // an exact name
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "Images");
  EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_FALSE(FindNextFileA(h, &data));
  FindClose(h);
  // A pattern that matches nothing, a folder that does not exist and an empty pattern all fail at
  // the first call.
  EXPECT_EQ(FindFirstFileA("data/*.dmo", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileA("nowhere/*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileA("", &data), INVALID_HANDLE_VALUE);
}

TEST_F(PathsTest, FileTimesAreFileTimeTicks) {
  const std::string file = mRoot + "/Data/readme.txt";
  // utimensat takes the access time first and the modification time second. Only the second entry
  // carries the nanoseconds that are checked below.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 1234567}};  // 2001-09-09, +1.234567 ms
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("DATA/README.txt", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  const uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                         data.ftLastWriteTime.dwLowDateTime;
  // A FILETIME counts 100 ns ticks from 1601, which is 11644473600 seconds before the Unix epoch.
  // The 1234567 ns become 12345 whole ticks; the remaining 67 ns are dropped.
  EXPECT_EQ(ticks, (1000000000ull + 11644473600ull) * 10000000ull + 12345ull);
}

TEST_F(PathsTest, FoldersWorkingFolderAndDelete) {
  char buffer[MAX_PATH];
  // With XDG_DATA_HOME set, CSIDL_COMMON_APPDATA maps to that folder as given.
  setenv("XDG_DATA_HOME", (mRoot + "/xdgdata").c_str(), 1);
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, buffer), S_OK);
  EXPECT_EQ(std::string(buffer), mRoot + "/xdgdata");
  unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, buffer), S_OK);
  // Unset, it falls back to the XDG default under the home folder's .local/share.
  EXPECT_NE(std::string(buffer).find("/.local/share"), std::string::npos);
  // An id this call does not serve gives E_FAIL.
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x7777, nullptr, 0, buffer), E_FAIL);

  const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  // The reported folder is compared with the canonical root because getcwd returns a path without
  // symlinks.
  EXPECT_EQ(std::string(buffer, n), std::filesystem::canonical(mRoot).string());
  char tiny[2];
  EXPECT_GT(GetCurrentDirectoryA(sizeof tiny, tiny), sizeof tiny);  // the size needed
  // SetCurrentDirectoryA also resolves its path without case and takes backslashes.
  EXPECT_TRUE(SetCurrentDirectoryA("DATA\\images"));
  EXPECT_TRUE(std::filesystem::exists("Button.PNG"));
  EXPECT_TRUE(SetCurrentDirectoryA(".."));
  EXPECT_FALSE(SetCurrentDirectoryA("no-such-folder"));
  // DeleteFileA finds other.xml from a different spelling. A second delete fails because the file
  // is gone.
  EXPECT_TRUE(DeleteFileA("OTHER.XML"));
  EXPECT_FALSE(std::filesystem::exists("other.xml"));
  EXPECT_FALSE(DeleteFileA("other.xml"));
}

}  // namespace

#include "platform/Text.h"

namespace {

// The conversions use fixed UTF-8 rules and not the C locale. Invalid input becomes the
// replacement character, as the 0xD800 and "a\xFF" "b" cases show, and an empty string stays
// empty.
TEST(PlatformText, Utf8ConversionsWithoutTheLocale) {
  EXPECT_EQ(platform::WideToUtf8(L"aé東\U0001F600"), "a\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80");
  EXPECT_EQ(platform::Utf8ToWide("a\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80"), L"aé東\U0001F600");
  EXPECT_EQ(platform::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(platform::Utf8ToWide("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(platform::Utf8ToWide(""), L"");
}

}  // namespace
