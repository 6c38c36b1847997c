// What the tests that make a game around them share: a scratch folder that
// goes at the end of the test, the working folder the test started in (the
// game moves to its data folder), the application-data folder pointed at a
// folder of the test's, and the settings and clock every such test runs
// with. Each is undone when it ends, in the reverse order of making.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Clock.h"
#include "platform/Registry.h"

namespace Kite::testsetup {

// A folder "/tmp/<prefix>-XXXXXX" made for the test; empty path when it
// could not be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) mPath = pattern;
  }
  ~ScratchFolder() {
    if (mPath.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return mPath; }
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
    return *this / name;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::string mPath;
};

// Returns to the working folder it found.
class WorkingFolder {
 public:
  WorkingFolder() {
    std::error_code ec;
    mPath = std::filesystem::current_path(ec);
  }
  ~WorkingFolder() {
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::current_path(mPath, ec);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  // Goes back there now (the game moved elsewhere).
  void Return() const {
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::current_path(mPath, ec);
  }

 private:
  std::filesystem::path mPath;
};

// XDG_DATA_HOME (where the game keeps its profiles) set to a folder, and put
// back as it was.
class DataHome {
 public:
  explicit DataHome(const std::string& folder) {
    const char* old = std::getenv("XDG_DATA_HOME");
    mHad = old != nullptr;
    if (mHad) mOld = old;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~DataHome() {
    if (mHad)
      setenv("XDG_DATA_HOME", mOld.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;

 private:
  bool mHad = false;
  std::string mOld;
};

// Settings kept in memory and the clock moved by the test only.
class TestClockAndSettings {
 public:
  TestClockAndSettings() {
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
  }
  ~TestClockAndSettings() { platform::UseManualClock(false); }
  TestClockAndSettings(const TestClockAndSettings&) = delete;
  TestClockAndSettings& operator=(const TestClockAndSettings&) = delete;
};

}  // namespace Kite::testsetup
