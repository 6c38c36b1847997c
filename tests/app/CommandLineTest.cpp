// The framework string table, the command line and the numbered demo files;
// fatal errors end the process (tested in a child process: box text on
// standard error and the exit code).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/KiteAppBase.h"
#include "platform/Process.h"

namespace Kite {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Overriding the handler records each name and value pair in the order SplitCommandLine delivers
// it. Names the base class does not know, such as "-a", therefore never reach the base handling,
// which ends the process for them (see the death tests).
class RecordingApp : public KiteAppBase {
 public:
  Params params;
  void HandleCmdLineParam(const std::string& name, const std::string& value) override {
    params.emplace_back(name, value);
  }
};

struct SplitCase {
  const char* args;
  Params expected;
};

// Worked cases: only the first '=' separates the name from the value, and later '=' signs are
// dropped ("-a=b=c" gives "-a" and "bc"). Quotes are removed but keep their spaces. Runs of spaces
// separate parameters. An empty name ("=value") or blank input gives no call at all.
TEST(CommandLineTest, SplitTable) {
  const SplitCase cases[] = {
      {"-play", {{"-play", ""}}},
      {"-play -record", {{"-play", ""}, {"-record", ""}}},
      {"-recnum=3", {{"-recnum", "3"}}},
      {"-demofile=\"C:\\My Demos\\a.dmo\"", {{"-demofile", "C:\\My Demos\\a.dmo"}}},
      {"\"-demofile=with space.dmo\" -play", {{"-demofile", "with space.dmo"}, {"-play", ""}}},
      {"-changedir=/tmp/x   -screensaver", {{"-changedir", "/tmp/x"}, {"-screensaver", ""}}},
      {"-a=b=c", {{"-a", "bc"}}},
      {"=value", {}},
      {"   ", {}},
      {"", {}},
      // An unclosed quote keeps spaces to the end.
      {"-demofile=\"a b", {{"-demofile", "a b"}}},
  };
  for (const SplitCase& c : cases) {
    // Every case shares the one EXPECT below, so the trace names the input that failed.
    SCOPED_TRACE(c.args);
    // A fresh app per case keeps params from piling up across cases.
    RecordingApp app;
    app.SplitCommandLine(c.args);
    EXPECT_EQ(app.params, c.expected);
  }
}

struct ParseCase {
  std::vector<std::string> argv;
  Params expected;
};

// InitProcess stores an argv like main's. ParseCommandLine skips argv[0] and splits each further
// argument as one parameter, so "x y.dmo" stays whole.
TEST(CommandLineTest, ParseSkipsTheProgramName) {
  const ParseCase cases[] = {
      {{"/usr/bin/tamberlow"}, {}},
      {{"/usr/bin/tamberlow", "-play"}, {{"-play", ""}}},
      {{"/opt/my games/tamberlow", "-record", "-demofile=x y.dmo"}, {{"-record", ""}, {"-demofile", "x y.dmo"}}},
  };
  for (const ParseCase& c : cases) {
    std::vector<char*> argv;
    // The pointers stay valid while c lives, which covers the parse below.
    for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    platform::InitProcess(static_cast<int>(argv.size()), argv.data());
    RecordingApp app;
    app.ParseCommandLine();
    // The flag is set even when only the program name was given.
    EXPECT_TRUE(app.mCmdLineParsed);
    EXPECT_EQ(app.params, c.expected);
  }
}

// "-record -play" ends up playing only. A bare demo name is joined to the app-data folder
// ("run.dmo" becomes "/data/Tamberlow/run.dmo"). Names with a drive letter, a leading "..\\" or a
// leading '/' are kept as given. Without "-demofile", the name stays "kiteapp.dmo" with no folder.
TEST(CommandLineTest, OptionsTable) {
  // The app-data folder is process-wide state, so it is cleared again at the end for the other
  // tests.
  SetAppDataFolder("/data/Tamberlow/");
  struct Case {
    const char* args;
    bool record, play, saver;
    const char* demoFile;
    const char* folder;
  };
  const Case cases[] = {
      {"-play", false, true, false, "kiteapp.dmo", nullptr},
      {"-record", true, false, false, "kiteapp.dmo", nullptr},
      {"-record -play", false, true, false, "kiteapp.dmo", nullptr},
      {"-play -demofile=run.dmo", false, true, false, "/data/Tamberlow/run.dmo", nullptr},
      {"-demofile=C:\\demos\\run.dmo", false, false, false, "C:\\demos\\run.dmo", nullptr},
      {"-demofile=..\\run.dmo", false, false, false, "..\\run.dmo", nullptr},
      {"-demofile=/tmp/run.dmo", false, false, false, "/tmp/run.dmo", nullptr},
      {"-screensaver", false, false, true, "kiteapp.dmo", nullptr},
      {"-changedir=/srv/game", false, false, false, "kiteapp.dmo", "/srv/game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    KiteAppBase app;
    app.SplitCommandLine(c.args);
    EXPECT_EQ(app.mRecordingDemo, c.record);
    EXPECT_EQ(app.mPlayingDemo, c.play);
    EXPECT_EQ(app.mScreenSaverMode, c.saver);
    EXPECT_EQ(app.mDemoFileName, c.demoFile);
    // Only the "-changedir" case has a folder to compare; the others leave mProgramFolder
    // unchecked.
    if (c.folder) {
      EXPECT_EQ(app.mProgramFolder, c.folder);
    }
  }
  SetAppDataFolder("");
}

// Numbered recordings lie in the application-data folder, where "-recnum"
// records them: they are counted, kept, deleted and played there, whatever
// the working folder holds.
class NumberedDemoTest : public ::testing::Test {
 protected:
  // The folder is named after the process id. data stands in for the app-data folder and work
  // becomes the working folder.
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("kite_demos_" + std::to_string(getpid()));
    data = dir / "data" / "Tamberlow";
    work = dir / "work";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(work);
    SetAppDataFolder(data.string() + "/");
    // The working folder is saved so TearDown can step out of dir before removing it.
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(work);
    // Numbered files in the working folder are not the recordings.
    Touch(work / "kiteapp8.dmo");
    Touch(work / "kiteapp9.dmo");
  }
  void TearDown() override {
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);
    SetAppDataFolder("");
  }
  // Opening with "w" creates an empty file, or empties an existing one.
  static void Touch(const std::filesystem::path& path) { fclose(fopen(path.c_str(), "w")); }
  std::filesystem::path dir, data, work, cwd;
};

// Trace: kiteapp1 to kiteapp3 are the only numbered files in data. The names without a number, or
// with a suffix after ".dmo", are not counted, nor are kiteapp8 and kiteapp9 in work. So the next
// recording is 4, and keeping 3 leaves 2, 3 and 4, which makes 1 the one to delete.
TEST_F(NumberedDemoTest, RecnumKeepsTheNewestAndRecordsIntoTheNext) {
  for (const char* name : {"kiteapp1.dmo", "kiteapp2.dmo", "kiteapp3.dmo", "kiteapp.dmo", "kiteappx.dmo",
                           "kiteapp7.dmo.bak"})  // one numbered file in three
    Touch(data / name);
  KiteAppBase app;
  app.SplitCommandLine("-recnum=3");
  EXPECT_EQ(app.mDemoFileName, (data / "kiteapp4.dmo").string());
  EXPECT_TRUE(app.mRecordingDemo);
  EXPECT_FALSE(app.mPlayingDemo);
  // Nothing is deleted before the program knows it is the only instance (a
  // second one ends there).
  EXPECT_TRUE(std::filesystem::exists(data / "kiteapp1.dmo"));
  // Deletion is a separate call, made only after the program knows it runs alone, so
  // SplitCommandLine itself deletes nothing.
  app.DeleteOldestNumberedDemo();
  EXPECT_FALSE(std::filesystem::exists(data / "kiteapp1.dmo"));
  for (const char* kept : {"kiteapp2.dmo", "kiteapp3.dmo", "kiteapp.dmo", "kiteapp7.dmo.bak"})
    EXPECT_TRUE(std::filesystem::exists(data / kept)) << kept;
  EXPECT_TRUE(std::filesystem::exists(work / "kiteapp8.dmo"));
  // Once only.
  Touch(data / "kiteapp4.dmo");
  // After the first deletion further calls do nothing, even with four numbered files present.
  app.DeleteOldestNumberedDemo();
  EXPECT_TRUE(std::filesystem::exists(data / "kiteapp2.dmo"));

  // A later option that records elsewhere deletes nothing.
  KiteAppBase other;
  // The later "-demofile" moves the recording out of the numbered series, so no numbered file is
  // deleted.
  other.SplitCommandLine("-recnum=1 -demofile=run.dmo");
  other.DeleteOldestNumberedDemo();
  EXPECT_TRUE(std::filesystem::exists(data / "kiteapp2.dmo"));
}

// Numbers count back from the newest, not over existing files. With 4, 5 and 7 present,
// "-playnum=2" names 6. A missing or non-numeric value acts as 1.
TEST_F(NumberedDemoTest, PlaynumCountsBackFromTheNewest) {
  Touch(data / "kiteapp4.dmo");
  Touch(data / "kiteapp5.dmo");
  Touch(data / "kiteapp7.dmo");
  struct Case {
    const char* args;
    const char* file;
  };
  const Case cases[] = {{"-playnum=1", "7"}, {"-playnum=2", "6"}, {"-playnum", "7"}, {"-playnum=junk", "7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    KiteAppBase app;
    app.SplitCommandLine(c.args);
    EXPECT_EQ(app.mDemoFileName, (data / ("kiteapp" + std::string(c.file) + ".dmo")).string());
    EXPECT_TRUE(app.mPlayingDemo);
  }
}

// 2147483647 is the newest valid number; 99999999999 and "-3" are not numbered demos. Playing
// 2147483647 back from it gives 2147483647 - 2147483646 = 1. A larger count stops at 1, and a
// negative one acts as 1. The next recording number, 2147483648, is formed without wrapping.
TEST_F(NumberedDemoTest, NumbersAtTheEdgesOfInt32NeverOverflow) {
  // An absolute base name is taken as it is.
  Touch(dir / "kiteapp2147483647.dmo");
  Touch(dir / "kiteapp99999999999.dmo");  // past INT32_MAX: no demo of ours
  Touch(dir / "kiteapp-3.dmo");           // no number
  std::string base = (dir / "kiteapp").string();
  struct Case {
    const char* args;
    const char* file;
  };
  const Case cases[] = {
      {"-playnum=-2147483648", "2147483647"},
      {"-playnum=2147483647", "1"},
      {"-playnum=99999999999999999999", "1"},
      {"-recnum=99999999999", "2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    KiteAppBase app;
    // The absolute base is set before splitting, so the numbered names are looked up in dir.
    app.mDemoBaseName = base;
    app.SplitCommandLine(c.args);
    EXPECT_EQ(app.mDemoFileName, base + c.file + ".dmo");
  }
}

TEST_F(NumberedDemoTest, RecnumWithoutFilesStartsAtOneAndDefaultsToFive) {
  KiteAppBase app;
  // With no numbered files the count found is 0.
  EXPECT_EQ(app.FindNumberedDemos(app.NumberedDemoBase(), 5, true), 0);
  app.SplitCommandLine("-recnum=0");
  EXPECT_EQ(app.mDemoFileName, (data / "kiteapp1.dmo").string());
  // A keep count of 0 falls back to 5, and with no files the recording starts at 1.
  EXPECT_EQ(app.mDemoNumberedKeep, 5);
}

TEST(StringTableTest, DefaultsAndOverrides) {
  KiteAppBase app;
  EXPECT_EQ(app.GetString("DIALOG_BUTTON_OK", L"x"), L"OK");
  EXPECT_EQ(app.GetString("NEW_VERSION_TITLE", L"x"), L"New Version");
  // Keys the table does not hold give exactly the caller's default.
  EXPECT_EQ(app.GetString("FATAL_ERROR", L"caller default"), L"caller default");
  app.SetString("FATAL_ERROR", L"Oops");
  // SetString adds keys the table lacked and replaces them on a second call.
  EXPECT_EQ(app.GetString("FATAL_ERROR", L"caller default"), L"Oops");
  app.SetString("FATAL_ERROR", L"Again");
  EXPECT_EQ(app.GetString("FATAL_ERROR", L""), L"Again");
}

// ---------------------------------------------------------------- fatal paths

using CommandLineDeathTest = ::testing::Test;

TEST(CommandLineDeathTest, UnknownOptionShowsTheNameAndEndsWithCodeOne) {
  // The "threadsafe" style runs the child by re-executing the test binary and this test body.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        KiteAppBase app;
        app.SplitCommandLine("-play -bogus=1");
      },
      ::testing::ExitedWithCode(1), "FATAL ERROR[^\n]*\n?[^\n]*Invalid command line parameter: -bogus");
  // A name that is no UTF-8 is still shown, its odd bytes by their value.
  EXPECT_EXIT(
      {
        KiteAppBase app;
        app.SplitCommandLine("-bo\xFFgus");
      },
      ::testing::ExitedWithCode(1), "Invalid command line parameter: -bo\\\\xFFgus");
}

TEST(CommandLineDeathTest, ScreenSaverModeLogsInsteadOfShowing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process runs this body again: it must find the parent's folder.
  const char* given = getenv("KITE_TEST_SAVER_DIR");
  std::filesystem::path dir =
      given ? std::filesystem::path(given)
            : std::filesystem::temp_directory_path() / ("kite_saver_" + std::to_string(getpid()));
  setenv("KITE_TEST_SAVER_DIR", dir.c_str(), 1);
  std::filesystem::create_directories(dir);
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
  EXPECT_EXIT(
      {
        KiteAppBase app;
        app.SplitCommandLine("-screensaver -what");
      },
      ::testing::ExitedWithCode(1), "");
  FILE* f = fopen("ScrError.txt", "r");
  ASSERT_NE(f, nullptr);
  char line[256] = {};
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  fclose(f);
  // rfind at position 0 tests for a prefix. The trailing space requires more text after the name
  // on that line.
  EXPECT_EQ(std::string(line).rfind("Invalid command line parameter: -what ", 0), 0u) << line;
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
}

// The leftover line is dropped by the first write. Later messages from the same app are appended,
// one line each.
TEST(ErrorLogTest, FirstLogTruncatesLaterOnesAppend) {
  auto dir = std::filesystem::temp_directory_path() / ("kite_log_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
  FILE* old = fopen("ScrError.txt", "w");
  fputs("left over from before\n", old);
  fclose(old);
  {
    KiteAppBase app;
    app.mScreenSaverMode = true;
    // In screen-saver mode the box is only logged, and the answer is IDOK even for a yes/no box.
    EXPECT_EQ(app.MsgBoxA("first", "caption", MB_YESNO), IDOK);
    app.PopupW(L"second");
    app.PopupA("third");
  }
  std::vector<std::string> lines;
  FILE* f = fopen("ScrError.txt", "r");
  char line[256];
  while (fgets(line, sizeof(line), f)) lines.push_back(line);
  fclose(f);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("first ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("second ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("third ", 0), 0u);
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Kite
