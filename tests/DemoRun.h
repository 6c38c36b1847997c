// A game that records its demo while a test plays it headless as a fast run
// (one update and one draw per frame step on the manual clock), or plays such
// a recording back as fast as it goes, writing the hash of every presented
// frame; and what the tests compare afterwards.
//
//   DemoGameApp* app = new DemoGameApp();
//   ConfigureDemoRun(app, playback, demoFile, hashFile);
//   app->Init();
//   ... recording: the test drives app->PumpStep and then CloseTheWindow(app);
//   ... playback:  app->Start() runs to the recording's last update.
#pragma once

#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "campaign/ProfileManager.h"
#include "platform/Clock.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "ui/MenuController.h"
#include "DemoFormats.h"
#include "GameTestSetup.h"

namespace Kite::testsetup {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first line (from 1) where two hash listings differ, with both lines.
inline std::string FirstDifferentLine(const std::string& a, const std::string& b) {
  size_t at = 0, line = 1;
  while (at < a.size() && at < b.size() && a[at] == b[at]) {
    if (a[at] == '\n') ++line;
    ++at;
  }
  auto lineAt = [&](const std::string& s) {
    const size_t start = s.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
    return s.substr(from, s.find('\n', from) - from);
  };
  return std::to_string(line) + ": \"" + lineAt(a) + "\" against \"" + lineAt(b) + "\"";
}

// The game as "-record" or "-play" starts it: the command line is read in
// the middle of the start-up, after the settings (which are neither recorded
// nor replayed) and before the demo file is opened.
class DemoGameApp : public GameApp {
 public:
  bool record = false;
  bool play = false;
  void ParseCommandLine() override {
    mRecordingDemo = record;
    mPlayingDemo = play;
    mCmdLineParsed = true;
  }
  // The player's profile as it stands when the window closes (a playback
  // then turns the sound off, which a profile saved later would hold).
  std::string profileAtClose;
  void PreShutdown() override {
    GameApp::PreShutdown();
    ProfileManager* profiles = ProfileManager::instance();
    if (profiles != nullptr && profiles->SaveCurrentProfile() && profiles->GetCurrentProfile() != nullptr)
      profileAtClose = Slurp(profiles->GetCurrentProfile()->path);
  }
  // Called after each update, for a test that watches what the game does.
  std::function<void()> afterUpdate;
  void UpdateFrame() override {
    GameApp::UpdateFrame();
    if (afterUpdate) afterUpdate();
  }
};

// A recording or its playback on the sample data, as a fast run that ends
// with the demo and hashes its frames into hashFile. A playback runs in a
// window and draws the recorded mouse as the display's cursor: the recording
// is made in a window too (full screen draws in the 16-bit mode, a window in
// the desktop's format) with the game's own cursors, which the display draws
// as well. Call before Init.
inline void ConfigureDemoRun(DemoGameApp* app, bool playback, const std::string& demoFile, std::FILE* hashFile) {
  app->record = !playback;
  app->play = playback;
  app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
  app->mMuteOnLostFocus = false;
  app->mSingleInstance = false;  // other test programs may be running
  app->mDemoFileName = demoFile;
  app->mFastRun = true;
  app->mEndWithDemo = true;
  app->mFrameHashFile = hashFile;
  app->RegistryWriteInteger("ScreenMode", 0);
  app->RegistryWriteInteger("CustomCursors", 1);
}

// The window closed as a player closes it during a recording the test
// drives; then what the program's own loop does after it, up to the
// settings. The demo file is written when the application is deleted.
inline void CloseTheWindow(GameApp* app) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_QUIT;
  platform::InjectSdlEvent(e);
  for (int i = 0; i < 1000 && !app->mShuttingDown; ++i) {
    bool updated = false;
    app->PumpStep(updated);
  }
  ASSERT_TRUE(app->mShuttingDown);
  app->ProcessSafeDeletes();
  app->mLoopRunning = false;
  app->WaitForLoadingThread();
  app->PreTerminate();
  if (app->mSettingsRead) app->WriteSettings();
}

// A test that records a run of the game and plays the recording back: each
// run is a game on the sample data with an empty data folder of its own under
// the scratch folder, writing the hash of every presented frame there.
class DemoRunTest : public ::testing::Test {
 protected:
  explicit DemoRunTest(const char* scratchName) : scratch(scratchName) {}
  void SetUp() override {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    ASSERT_FALSE(scratch.path().empty());
  }
  void TearDown() override { StopGame(); }

  // Starts the game of one run: recording the demo (demoFile) or playing it
  // back, with the data folder and hashes named after `home`.
  void StartDemoGame(const std::string& home, bool playback) {
    std::filesystem::create_directories(scratch / home);
    dataHome = std::make_unique<DataHome>(scratch / home);
    platform::UseMemoryRegistry();
    platform::SetManualClock(100000);
    hashFile = std::fopen((scratch / (home + ".hashes")).c_str(), "w");
    ASSERT_NE(hashFile, nullptr);
    app = new DemoGameApp();
    ConfigureDemoRun(app, playback, demoFile, hashFile);
    app->Init();
    ASSERT_NE(app->mHWnd, nullptr);
    ASSERT_EQ(app->mPlayingDemo, playback);
    menus = MenuController::instance();
  }
  void StopGame() {
    if (app == nullptr) return;
    app->mLoopRunning = false;
    // A run that failed on the loading screen leaves the loading thread
    // reading the tables that the game's managers hold.
    app->WaitForLoadingThread();
    delete app;
    app = nullptr;
    if (hashFile != nullptr) std::fclose(hashFile);
    hashFile = nullptr;
    workingFolder.Return();
    platform::ResetWindowSystem();
    dataHome.reset();
  }
  // A recording is driven step by step from the test, started as the
  // program's own loop starts (which the playback runs).
  void BeginLoop() {
    ShowWindow(app->mHWnd, SW_SHOW);
    SetFocus(app->mHWnd);
    app->mLoopRunning = true;
  }
  void RunUpdates(int n) {
    const int target = app->mUpdateCount + n;
    for (int i = 0; i < 50 * n + 1000 && app->mUpdateCount < target && !app->mShuttingDown; ++i) {
      bool updated = false;
      app->PumpStep(updated);
    }
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }

  // The run recorded so far (its game started as "recorded") replays: the
  // window closes, and played back as fast as it goes in a game that
  // start(home, playback) makes on a data folder of its own ("replayed"), the
  // recording shows the same frames at the same updates, ends on the same
  // update with lastScreen on top and leaves the same profile, which holds
  // profileHolds.
  template <class Start>
  void ExpectTheRecordingReplays(Start start, const std::string& lastScreen, const std::string& profileHolds) {
    ASSERT_NO_FATAL_FAILURE(CloseTheWindow(app));
    const int updates = app->mUpdateCount;
    const std::string recordedProfile = app->profileAtClose;
    recordedUpdates = updates;
    recordedProfileAtClose = recordedProfile;
    StopGame();
    ASSERT_TRUE(std::filesystem::exists(demoFile));
    const std::string recorded = Slurp(scratch / "recorded.hashes");
    ASSERT_FALSE(recorded.empty());
    EXPECT_NE(recordedProfile.find(profileHolds), std::string::npos) << recordedProfile;

    ASSERT_NO_FATAL_FAILURE(start("replayed", true));
    app->Start();
    EXPECT_FALSE(app->mDemoDivergedFlag);
    EXPECT_EQ(app->mUpdateCount, updates);
    EXPECT_EQ(Top(), lastScreen);
    const std::string replayedProfile = app->profileAtClose;
    StopGame();
    const std::string replayed = Slurp(scratch / "replayed.hashes");
    EXPECT_TRUE(replayed == recorded) << "first difference at line " << FirstDifferentLine(replayed, recorded);
    EXPECT_EQ(replayedProfile, recordedProfile);
  }

  // The recording (after ExpectTheRecordingReplays) made into files of the
  // versions 1 and 2, its records as those versions write them (syncs: what
  // each value the game synchronised is), played back as fast as they go in
  // games that start(home, playback) makes on data folders of their own: each
  // shows the recording's frames at the same updates, ends on the same update
  // with lastScreen on top and leaves the same profile.
  template <class Start>
  void ExpectVersionsOneAndTwoReplay(Start start, const std::string& lastScreen,
                                     const std::vector<SyncedValue>& syncs) {
    RecordedDemo demo;
    ASSERT_TRUE(TakeApartRecording(Slurp(demoFile), &demo));
    const PlainEvents plain = ToPlainEvents(demo.events, syncs);
    ASSERT_EQ(plain.problem, "");
    EXPECT_GT(plain.absoluteMoves, 0);
    const std::string recorded = Slurp(scratch / "recorded.hashes");
    ASSERT_FALSE(recorded.empty());
    const std::string recordingFile = demoFile;
    for (int32_t version : {1, 2}) {
      SCOPED_TRACE("version " + std::to_string(version));
      const std::string home = "version" + std::to_string(version);
      demoFile = scratch / (home + ".dmo");
      const std::vector<uint8_t> bytes = PlainDemoFile(version, demo, plain.events);
      std::ofstream(demoFile, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      ASSERT_NO_FATAL_FAILURE(start(home, true));
      app->Start();
      EXPECT_EQ(app->mDemoVersion, version);
      EXPECT_FALSE(app->mDemoDivergedFlag);
      EXPECT_EQ(app->mUpdateCount, recordedUpdates);
      EXPECT_EQ(Top(), lastScreen);
      const std::string profile = app->profileAtClose;
      StopGame();
      const std::string replayed = Slurp(scratch / (home + ".hashes"));
      EXPECT_TRUE(replayed == recorded) << "first difference at line " << FirstDifferentLine(replayed, recorded);
      EXPECT_EQ(profile, recordedProfileAtClose);
    }
    demoFile = recordingFile;
  }

  // The hash a listing of every presented frame gives the picture shown
  // after `update`: that of the last frame presented up to it ("" before any).
  static std::string ShownAt(const std::string& listing, int update) {
    std::string hash;
    std::istringstream lines(listing);
    int at = 0;
    std::string h;
    while (lines >> at >> h && at <= update) hash = h;
    return hash;
  }

  // The updates spread over as few playbacks as can ask for them each alone:
  // in one playback no two lie within two updates of each other, so each is
  // drawn after the frame before it, drawn whole, with the draws before that
  // left out (a playback of every frame drew them all).
  static std::vector<std::vector<int>> AskedAlone(std::vector<int> updates) {
    std::sort(updates.begin(), updates.end());
    updates.erase(std::unique(updates.begin(), updates.end()), updates.end());
    std::vector<std::vector<int>> playbacks;
    for (int update : updates) {
      std::vector<int>* into = nullptr;
      for (std::vector<int>& asked : playbacks) {
        if (asked.back() + 2 < update) {
          into = &asked;
          break;
        }
      }
      if (into == nullptr) into = &playbacks.emplace_back();
      into->push_back(update);
    }
    return playbacks;
  }

  // The recording played back once more as fast as it goes (start(home,
  // true) makes the game, on a data folder `home`), asking for the frame
  // hashes after the updates `asked` only: it draws little more than those
  // frames, and each line is the hash of the frame that the playback of
  // every frame (whose listing is `full`) showed after that update; its last
  // frame is the one that playback ended on. The playback leaves out every
  // other draw, so what it hashes comes after many draws left out.
  template <class Start>
  void ExpectTheListedHashesMatch(Start start, const std::string& full, const std::vector<int>& asked,
                                  const std::string& home = "listed") {
    ASSERT_FALSE(full.empty());
    ASSERT_NO_FATAL_FAILURE(start(home, true));
    app->mHashListedUpdates = true;
    std::vector<int> sorted = asked;
    std::sort(sorted.begin(), sorted.end());
    app->mHashUpdates = sorted;
    app->Start();
    EXPECT_FALSE(app->mDemoDivergedFlag);
    const int updates = app->mUpdateCount;
    const int draws = app->mDrawCount;
    ddraw::Frame last = ddraw::LastPresentedFrame();
    StopGame();
    EXPECT_LT(draws, updates / 4) << "the draws no hash looks at are left out";
    std::ostringstream expected;
    for (int update : sorted) expected << update << ' ' << ShownAt(full, update) << '\n';
    const std::string listed = Slurp(scratch / (home + ".hashes"));
    EXPECT_TRUE(listed == expected.str()) << "first difference at line " << FirstDifferentLine(listed, expected.str());
    ASSERT_GT(last.width, 0);
    char lastHash[17];
    std::snprintf(lastHash, sizeof lastHash, "%016llx",
                  static_cast<unsigned long long>(
                      FrameHash(last.width, last.height, last.pixels.data(), last.pixels.size())));
    EXPECT_EQ(lastHash, ShownAt(full, updates)) << "the last frame";
  }

  TestClockAndSettings testSettings;
  WorkingFolder workingFolder;
  ScratchFolder scratch;
  std::unique_ptr<DataHome> dataHome;
  std::string demoFile;
  int recordedUpdates = 0;             // the recording's last update
  std::string recordedProfileAtClose;  // and its player's profile then
  std::FILE* hashFile = nullptr;
  DemoGameApp* app = nullptr;
  MenuController* menus = nullptr;
};

}  // namespace Kite::testsetup
