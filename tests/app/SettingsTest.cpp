// Registry access under the application's key, and the settings read at
// start and written at exit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/KiteAppBase.h"
#include "platform/Registry.h"

namespace Kite {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts on a fresh in-memory store, so nothing reaches the real user registry. The
    // empty-key test shows this store starts with no keys at all.
    platform::UseMemoryRegistry();
    app = new KiteAppBase();
    app->mRegKey = "Ostrel\\Tamberlow\\";
  }
  void TearDown() override { delete app; }

  // Reads a value straight from the store: type and bytes.
  bool Raw(const std::string& key, const std::string& name, DWORD* type, std::string* bytes) {
    HKEY k = nullptr;
    // Opening fails when the key does not exist, so a missing sub-key reads as false rather than
    // as an error.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    char buffer[256];
    // The size goes in as the buffer's capacity and comes back as the count of bytes stored, so
    // the result holds exactly the stored bytes and nothing more.
    DWORD size = sizeof(buffer);
    LSTATUS status = RegQueryValueExA(k, name.c_str(), nullptr, type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
    if (status != ERROR_SUCCESS) return false;
    bytes->assign(buffer, size);
    return true;
  }
  int32_t RawInt(const std::string& name) {
    DWORD type = 0;
    std::string bytes;
    EXPECT_TRUE(Raw("SOFTWARE\\Ostrel\\Tamberlow", name, &type, &bytes)) << name;
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << name;
    int32_t v = 0;
    // A value of any other size leaves the result at 0, which only passes if 0 was expected.
    if (bytes.size() == 4) memcpy(&v, bytes.data(), 4);
    return v;
  }

  KiteAppBase* app = nullptr;
};

TEST_F(SettingsTest, ValuesKeepTypeAndBytesAndSubKeys) {
  EXPECT_TRUE(app->RegistryWriteString("Name", "abc"));
  EXPECT_TRUE(app->RegistryWriteInteger("Count", -7));
  EXPECT_TRUE(app->RegistryWriteBoolean("Flag", true));
  // A backslash in the value name writes into the sub-key Test3D under the application key, as the
  // second raw read checks.
  EXPECT_TRUE(app->RegistryWriteString("Test3D\\RuntimeError", "step failed"));

  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(Raw("SOFTWARE\\Ostrel\\Tamberlow", "Name", &type, &bytes));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(bytes, "abc");  // no terminating zero
  ASSERT_TRUE(Raw("SOFTWARE\\Ostrel\\Tamberlow\\Test3D", "RuntimeError", &type, &bytes));
  EXPECT_EQ(bytes, "step failed");

  int32_t count = 0;
  EXPECT_TRUE(app->RegistryReadInteger("Count", &count));
  EXPECT_EQ(count, -7);
  bool flag = false;
  EXPECT_TRUE(app->RegistryReadBoolean("Flag", &flag));
  EXPECT_TRUE(flag);

  // An integer read of a text value fails and leaves the integer alone.
  int32_t unchanged = 42;
  EXPECT_FALSE(app->RegistryReadInteger("Name", &unchanged));
  EXPECT_EQ(unchanged, 42);
  EXPECT_FALSE(app->RegistryReadInteger("Missing", &unchanged));
  EXPECT_EQ(unchanged, 42);

  // Erasing takes a wide name, unlike the writes and reads.
  app->RegistryEraseValue(L"Count");
  EXPECT_FALSE(app->RegistryReadInteger("Count", &count));
}

TEST_F(SettingsTest, EmptyKeyTouchesNothing) {
  // With no key, reads and writes fail without touching their output. ReadSettings still marks the
  // settings as read and creates nothing under SOFTWARE.
  app->mRegKey.clear();
  EXPECT_FALSE(app->RegistryWriteInteger("Count", 1));
  int32_t v = 5;
  EXPECT_FALSE(app->RegistryReadInteger("Count", &v));
  EXPECT_EQ(v, 5);
  app->ReadSettings();
  EXPECT_TRUE(app->mSettingsRead);
  HKEY k = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, &k), ERROR_SUCCESS);
}

TEST_F(SettingsTest, WriteThenReadRoundTrip) {
  struct Case {
    double music, sfx;
    int muteCount, autoMute;
    bool wantWindowed;
    int px, py;
    bool customCursors, vsync;
    // expected stored values
    int musicStored, sfxStored, muted, screenMode;
  };
  // Volumes are stored as whole percents and truncated, not rounded: 0.857 becomes 85 and 0.333
  // becomes 33. Muted is 1 when the mute count exceeds the automatic mutes (2 against 1) and 0
  // when they are equal (1 against 1). ScreenMode is 1 for full screen and 0 for windowed.
  const Case cases[] = {
      {0.857, 0.85, 0, 0, true, -1, -1, false, false, 85, 85, 0, 0},
      {1.0, 0.0, 2, 1, false, 100, 200, true, true, 100, 0, 1, 1},
      {0.5, 0.333, 1, 1, true, 10, 20, false, true, 50, 33, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.musicStored);
    // Resetting the store for each case keeps values from the previous case from satisfying these
    // reads.
    platform::UseMemoryRegistry();
    app->mMusicVolume = c.music;
    app->mSfxVolume = c.sfx;
    app->mMuteCount = c.muteCount;
    app->mAutoMuteCount = c.autoMute;
    app->mWantWindowed = c.wantWindowed;
    app->mPreferredX = c.px;
    app->mPreferredY = c.py;
    app->mCustomCursorsEnabled = c.customCursors;
    app->mWaitForVSync = c.vsync;
    // Writing at exit stores InProgress as 0, which is what lets the next read call the run clean.
    app->WriteSettings();
    EXPECT_EQ(RawInt("MusicVolume"), c.musicStored);
    EXPECT_EQ(RawInt("SfxVolume"), c.sfxStored);
    EXPECT_EQ(RawInt("Muted"), c.muted);
    EXPECT_EQ(RawInt("ScreenMode"), c.screenMode);
    EXPECT_EQ(RawInt("PreferredX"), c.px);
    EXPECT_EQ(RawInt("InProgress"), 0);
    EXPECT_EQ(RawInt("WaitForVSync"), c.vsync ? 1 : 0);

    KiteAppBase* fresh = new KiteAppBase();
    // The key is given here without the trailing backslash the fixture uses, yet it reads the same
    // values.
    fresh->mRegKey = "Ostrel\\Tamberlow";
    fresh->ReadSettings();
    EXPECT_DOUBLE_EQ(fresh->mMusicVolume, c.musicStored / 100.0);
    EXPECT_DOUBLE_EQ(fresh->mSfxVolume, c.sfxStored / 100.0);
    EXPECT_EQ(fresh->mMuteCount, c.muted);
    EXPECT_EQ(fresh->mWantWindowed, c.wantWindowed);
    EXPECT_EQ(fresh->mPreferredX, c.px);
    EXPECT_EQ(fresh->mPreferredY, c.py);
    EXPECT_EQ(fresh->mCustomCursorsEnabled, c.customCursors);
    EXPECT_EQ(fresh->mWaitForVSync, c.vsync);
    EXPECT_TRUE(fresh->mPrevRunClean);
    // The read finds InProgress at 0, sets mPrevRunClean, and then writes 1 back to mark the new
    // run.
    EXPECT_EQ(RawInt("InProgress"), 1);  // marked as running
    delete fresh;
    gApp = app;
  }
}

TEST_F(SettingsTest, RunWithoutWriteIsNotClean) {
  app->ReadSettings();  // marks "InProgress" and never writes at exit
  KiteAppBase* next = new KiteAppBase();
  next->mRegKey = "Ostrel\\Tamberlow";
  // InProgress is still 1 from the first read, because nothing wrote settings at exit.
  next->ReadSettings();
  EXPECT_FALSE(next->mPrevRunClean);
  delete next;
  gApp = app;
}

TEST_F(SettingsTest, ForcedFullScreenIgnoresStoredWindowedMode) {
  // A stored ScreenMode of 0 asks for windowed mode, and the forced full-screen flag must win over
  // it.
  app->RegistryWriteInteger("ScreenMode", 0);
  app->mForceFullscreen = true;
  app->mWantWindowed = false;
  app->ReadSettings();
  EXPECT_FALSE(app->mWantWindowed);
}

TEST_F(SettingsTest, StringTableKeyOverridesTheRegistryKey) {
  KiteAppBase* other = new KiteAppBase();
  other->mRegKey = "Other\\Key";
  other->RegistryWriteInteger("MusicVolume", 10);
  delete other;
  gApp = app;
  // The string-table key replaces mRegKey before any value is read. MusicVolume 10 is therefore
  // taken from the other key and reads as 0.1.
  app->SetString("RegistryKey", L"Other\\Key");
  app->ReadSettings();
  EXPECT_EQ(app->mRegKey, "Other\\Key");
  EXPECT_DOUBLE_EQ(app->mMusicVolume, 0.1);
}

TEST_F(SettingsTest, OutOfRangeVolumesAreClamped) {
  // Stored percents are limited on reading: 250 gives 1.0 and -30 gives 0.0.
  app->RegistryWriteInteger("MusicVolume", 250);
  app->RegistryWriteInteger("SfxVolume", -30);
  app->ReadSettings();
  EXPECT_DOUBLE_EQ(app->mMusicVolume, 1.0);
  EXPECT_DOUBLE_EQ(app->mSfxVolume, 0.0);
}

}  // namespace
}  // namespace Kite
