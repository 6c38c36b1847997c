// The application's sound places: the sound manager made at start-up, the
// effects volume and the mute on focus loss, playing a sample, the system
// volume and the stop when a demo fast-forward ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "../resources/TempDir.h"
#include "SoundFiles.h"
#include "app/KiteAppBase.h"
#include "app/KiteAppBaseEx.h"
#include "platform/Clock.h"
#include "platform/Mixer.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/WinMM.h"
#include "resources/ResourceManager.h"
#include "platform/Window.h"
#include "sound/DSoundInstance.h"
#include "sound/DSoundManager.h"

namespace Kite {
namespace {

using namespace soundfiles;

// An 800 x 600 application of either kind, started without a command line.
template <typename Base>
class TestApp : public Base {
 public:
  TestApp() {
    this->mWidth = 800;
    this->mHeight = 600;
    this->mCmdLineParsed = true;
    this->mSingleInstance = false;
    this->mRegKey = "Ostrel\\SoundTest";
  }
};
using SoundApp = TestApp<KiteAppBase>;

// Shows the window and hands it the focus, as the program's start does.
void Activate(KiteAppBase* app) {
  ShowWindow(app->mHWnd, SW_SHOW);
  SetFocus(app->mHWnd);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  while (app->ProcessDeferredMessages()) {
  }
}

// A one-shot just started: playing, released when it ends; the mix of its
// first 10 ms.
std::vector<int16_t> FirstMixOfOneShot(DSoundInstance* s) {
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_TRUE(s->GetAutoRelease());
  platform::AdvanceClock(10);
  std::vector<int16_t> pcm = platform::Mixer::TakeCapture();
  EXPECT_GT(pcm.size(), 20u);
  pcm.resize(std::max<size_t>(pcm.size(), 21));
  return pcm;
}

class AppSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    platform::SetManualClock(300000);
    app = new SoundApp();
    app->Init();
    ASSERT_NE(app->mSoundManager, nullptr);
    Activate(app);
    ASSERT_FALSE(app->IsMuted());
    dir.Write("beep.wav", Wav(Fmt(1, 44100, 16) + Chunk("data", Pcm16(std::vector<int16_t>(4410, 10000)))));
    ASSERT_TRUE(app->mSoundManager->LoadSound(0, dir.path() + "/beep"));
    platform::Mixer::StartCapture();
  }
  void TearDown() override {
    platform::Mixer::StopCapture();
    delete app;
    platform::ResetWindowSystem();
    platform::ResetWaveOutVolume();
  }
  DSoundInstance* Channel(int i) {
    return static_cast<DSoundInstance*>(static_cast<DSoundManager*>(app->mSoundManager)->GetChannel(i));
  }
  LONG Volume(DSoundInstance* s) {
    LONG v = 1;
    s->GetBuffer()->GetVolume(&v);
    return v;
  }

  TempDir dir;
  SoundApp* app = nullptr;
};

TEST_F(AppSoundTest, StartUpMakesTheManagerWithTheMainWindow) {
  EXPECT_TRUE(app->mSoundManager->IsInitialized());
  EXPECT_EQ(gDirectSoundModule, app->mDSoundDLL);
  EXPECT_EQ(static_cast<DSoundManager*>(app->mSoundManager)->GetGlobalVolume(), app->mSfxVolume);
}

TEST_F(AppSoundTest, PlaySampleIsAOneShotThatReleasesItself) {
  app->PlaySamplePan(0, -10000);
  DSoundInstance* s = Channel(0);
  ASSERT_NE(s, nullptr);
  const std::vector<int16_t> pcm = FirstMixOfOneShot(s);
  EXPECT_GT(pcm[10], 0);
  EXPECT_EQ(pcm[11], 0);  // panned fully left
  platform::AdvanceClock(200);
  EXPECT_TRUE(s->IsReleased());
  app->PlaySample(999);  // no such id: nothing happens
}

TEST_F(AppSoundTest, FocusLossMutesEffectsAndFocusBringsThemBack) {
  app->SetSfxVolume(0.5);
  app->PlaySample(0);
  DSoundInstance* s = Channel(0);
  EXPECT_EQ(Volume(s), -605);
  app->mActive = false;
  app->RefreshFocus();
  EXPECT_TRUE(app->IsMuted());
  EXPECT_EQ(Volume(s), -10000);
  app->SetSfxVolume(0.5);  // set while muted: stored, still silent
  EXPECT_EQ(Volume(s), -10000);
  app->mActive = true;
  app->RefreshFocus();
  EXPECT_FALSE(app->IsMuted());
  EXPECT_EQ(Volume(s), -605);
}

TEST_F(AppSoundTest, SystemVolumeGoesToTheWaveOutControl) {
  app->SetSystemVolume(0.25);
  EXPECT_NEAR(app->GetSystemVolume(), 0.25, 1e-4);
  EXPECT_NEAR(platform::Mixer::GetMasterGain(), 0.25, 1e-4);
}

TEST_F(AppSoundTest, NoSoundSettingGivesASilentManager) {
  delete app;
  app = new SoundApp();
  app->mNoSound = true;
  app->Init();
  ASSERT_NE(app->mSoundManager, nullptr);
  EXPECT_FALSE(app->mSoundManager->IsInitialized());
  app->PlaySample(3);  // a silent instance
  EXPECT_NE(Channel(0), nullptr);
  EXPECT_EQ(Channel(0)->GetBuffer(), nullptr);
}

// Sounds by resource id: the framework application plays the sound the
// manifest declared under that id once the group holding it is loaded.
TEST(AppSoundByNameTest, PlaysTheLoadedSoundOfAResourceId) {
  platform::SetHeadless(true);
  platform::ResetWindowSystem();
  platform::UseMemoryRegistry();
  platform::UseManualClock(true);
  platform::SetManualClock(300000);
  TempDir dir;
  dir.Write("beep.wav", Wav(Fmt(1, 44100, 16) + Chunk("data", Pcm16(std::vector<int16_t>(4410, 10000)))));
  {
    TestApp<KiteAppBaseEx> app;
    app.Init();
    ASSERT_NE(app.mSoundManager, nullptr);
    Activate(&app);  // active, so not muted
    ASSERT_FALSE(app.IsMuted());
    const std::string manifest = "<ResourceManifest><Resources id=\"Sounds\"><Sound id=\"SND_BEEP\" path=\"" +
                                 dir.path() + "/beep\"/></Resources><Resources id=\"Later\"><Sound id=\"SND_LATER\" path=\"" +
                                 dir.path() + "/beep\"/></Resources></ResourceManifest>";
    ASSERT_TRUE(app.mResourceManager->ParseResourcesData(manifest.data(), manifest.size(), "sounds.xml"));
    ASSERT_TRUE(app.mResourceManager->LoadGroup("Sounds"));
    const int id = app.mResourceManager->GetSoundId("SND_BEEP");
    ASSERT_GE(id, 0);
    auto* manager = static_cast<DSoundManager*>(app.mSoundManager);

    // Declared but not loaded, unknown, empty: nothing is taken or played.
    for (const char* none : {"SND_LATER", "SND_NONE", ""}) {
      EXPECT_EQ(app.GetSoundByName(none), nullptr) << none;
      app.PlaySoundByName(none);
      EXPECT_EQ(manager->GetChannel(0), nullptr) << none;
    }

    platform::Mixer::StartCapture();
    app.PlaySoundByName("SND_BEEP");
    auto* s = static_cast<DSoundInstance*>(manager->GetChannel(0));
    ASSERT_NE(s, nullptr);
    EXPECT_GT(FirstMixOfOneShot(s)[10], 0);
    platform::AdvanceClock(200);  // the tenth of a second ends; the one-shot lets go
    EXPECT_TRUE(s->IsReleased());
    platform::Mixer::StopCapture();

    SoundInstance* held = app.GetSoundByName("SND_BEEP");  // the caller's to play and release
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(static_cast<DSoundInstance*>(held)->IsPlaying());
    held->Release();
  }
  platform::ResetWindowSystem();
  platform::ResetWaveOutVolume();
}

}  // namespace
}  // namespace Kite
