// A sound manager with a headless device, working in a scratch folder that is
// also the working folder, with the application-data folder inside it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "../resources/TempDir.h"
#include "platform/Clock.h"
#include "platform/DSound.h"
#include "platform/Mixer.h"
#include "platform/Present.h"
#include "sound/DSoundManager.h"
#include "util/Common.h"

class SoundFixture : public ::testing::Test {
 public:
  static inline const HWND kWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(0x200));

 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::UseManualClock(true);
    // A fixed manual clock makes every run see the same time.
    platform::SetManualClock(500000);
    dsound::ResetFaults();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir = cwd;
    // Relative sound names resolve in the scratch folder; TearDown goes back to oldDir.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    Kite::SetAppDataFolder(dir.path() + "/appdata/");
    Kite::gDirectSoundModule = LoadLibraryA("dsound.dll");
    // The dsound module must be loaded before the manager is built.
    manager = new Kite::DSoundManager(kWindow, false);
    platform::Mixer::StartCapture();
  }
  void TearDown() override {
    platform::Mixer::StopCapture();
    delete manager;
    // The manager is deleted first, so a buffer still alive here is one it failed to release.
    EXPECT_EQ(dsound::LiveBufferCount(), 0);
    FreeLibrary(Kite::gDirectSoundModule);
    Kite::gDirectSoundModule = nullptr;
    dsound::ResetFaults();
    EXPECT_EQ(chdir(oldDir.c_str()), 0);
  }

  TempDir dir;
  std::string oldDir;
  Kite::DSoundManager* manager = nullptr;
};
