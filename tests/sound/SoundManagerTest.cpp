// The sound manager and its instances, headless: channels, volumes, pan and
// pitch as the device receives them and as the mixed output carries them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "SoundFiles.h"
#include "SoundFixture.h"
#include "platform/Clock.h"
#include "platform/DSound.h"
#include "platform/MessageBox.h"
#include "platform/Modules.h"
#include "platform/Mixer.h"
#include "platform/Present.h"
#include "platform/WinMM.h"
#include "sound/DSoundInstance.h"
#include "sound/DSoundManager.h"
#include "util/Common.h"

namespace {

using namespace soundfiles;
using Kite::DSoundInstance;
using Kite::DSoundManager;
using Kite::SoundInstance;

const HWND kWindow = SoundFixture::kWindow;

class SoundManagerTest : public SoundFixture {
 protected:
  // A mono 16-bit sound of one value in the id.
  void LoadConstant(uint32_t id, int16_t value, size_t frames, const std::string& name) {
    dir.Write(name + ".wav", Wav(Fmt(1, 44100, 16) + Chunk("data", Pcm16(std::vector<int16_t>(frames, value)))));
    ASSERT_TRUE(manager->LoadSound(id, name));
  }

  std::vector<int16_t> Run(uint32_t ms) {
    // Moving the platform clock forward lets the mixer run for that long. Callers index the
    // capture as interleaved stereo, two samples per frame: even indices are left and odd are
    // right.
    platform::AdvanceClock(ms);
    return platform::Mixer::TakeCapture();
  }

  // Reads what the DirectSound buffer holds, in hundredths of a decibel. Tests therefore see the
  // value the device received, not the factor the instance stores (compare GetVolume at the
  // InstancesCopy test).
  static LONG Volume(SoundInstance* s) {
    LONG v = 1;
    static_cast<DSoundInstance*>(s)->GetBuffer()->GetVolume(&v);
    return v;
  }
  static LONG Pan(SoundInstance* s) {
    LONG v = 1;
    static_cast<DSoundInstance*>(s)->GetBuffer()->GetPan(&v);
    return v;
  }
  static DWORD Frequency(SoundInstance* s) {
    DWORD v = 0;
    static_cast<DSoundInstance*>(s)->GetBuffer()->GetFrequency(&v);
    return v;
  }

};

// Factors map to hundredths of a decibel. 0.0431 is the last audible step, at -2000. Anything at
// or below 0.043, including negatives, gives -10000, the silent value. Factors above 1 give
// positive values such as 650 for 2.0.
TEST(VolumeToDbTest, Table) {
  struct Case {
    double volume;
    int db;
  } cases[] = {{1.0, 0},        {0.5, -605},     {0.1, -1682},  {0.05, -1956}, {0.0431, -2000},
               {0.043, -10000}, {0.0, -10000},   {-1.0, -10000}, {-0.2, -10000}, {2.0, 650}};
  for (const Case& c : cases) EXPECT_EQ(DSoundManager::VolumeToDb(c.volume), c.db) << c.volume;
}

TEST_F(SoundManagerTest, IdsAndNames) {
  EXPECT_TRUE(manager->IsInitialized());
  LoadConstant(0, 100, 10, "a0");
  LoadConstant(1, 100, 10, "a1");
  LoadConstant(3, 100, 10, "a3");
  // 0, 1 and 3 are loaded, so the lowest unused id is 2.
  EXPECT_EQ(manager->FindFreeSoundId(), 2);
  EXPECT_EQ(manager->CountLoadedSounds(), 3);
  // Ids run from 0 to 255, and every per-id call refuses 256.
  EXPECT_FALSE(manager->LoadSound(256, "a0"));
  EXPECT_FALSE(manager->SetBaseVolume(256, 0.5));
  EXPECT_FALSE(manager->SetBasePan(256, 10));
  EXPECT_EQ(manager->CreateInstance(256), nullptr);
  EXPECT_EQ(manager->CreateInstance(2), nullptr);  // no sound in the id

  // A recorded name is found without loading, also after a failed load.
  EXPECT_EQ(manager->FindOrLoadSound("a1"), 1);
  // The failed load still records "missing" as the name of id 7, which is why FindOrLoadSound
  // finds it there two lines on.
  EXPECT_FALSE(manager->LoadSound(7, "missing"));
  EXPECT_EQ(manager->GetBuffer(7), nullptr);
  EXPECT_EQ(manager->FindOrLoadSound("missing"), 7);
  // A new name goes into the highest free id.
  LoadConstant(9, 5, 5, "fresh");
  manager->ReleaseSound(9);
  // Releasing the loaded sound in 9 dropped its name too, so fresh counts as new and lands in 255.
  EXPECT_EQ(manager->FindOrLoadSound("fresh"), 255);
  EXPECT_EQ(manager->FindOrLoadSound("nowhere"), -1);
  // The unloadable name still claims the next highest free id, 254, while the call reports -1.
  EXPECT_EQ(manager->GetFileName(254), "nowhere");

  manager->ReleaseAllSounds();
  EXPECT_EQ(manager->CountLoadedSounds(), 0);
  EXPECT_EQ(manager->FindOrLoadSound("a3"), 3);  // names stay
  manager->ReleaseSound(3);                       // no sound: the name stays too
  EXPECT_EQ(manager->GetFileName(3), "a3");
}

TEST_F(SoundManagerTest, LoadReleasesThePreviousSoundEvenWhenItFails) {
  // Loading over an occupied id releases the old buffer before trying the new file. After the
  // failure no buffer is live and the id carries the new name.
  LoadConstant(4, 100, 10, "first");
  EXPECT_FALSE(manager->LoadSound(4, "absent"));
  EXPECT_EQ(manager->GetBuffer(4), nullptr);
  EXPECT_EQ(manager->GetFileName(4), "absent");
  EXPECT_EQ(dsound::LiveBufferCount(), 0);
}

TEST_F(SoundManagerTest, ThirtyTwoChannelsNoneStolen) {
  LoadConstant(0, 100, 44100, "long");
  std::vector<SoundInstance*> held;
  for (int i = 0; i < 32; ++i) {
    SoundInstance* s = manager->CreateInstance(0);
    ASSERT_NE(s, nullptr);
    s->Play(false, false);
    held.push_back(s);
  }
  // All 32 channels are held by playing instances, so no channel is taken from one of them and the
  // call returns null.
  EXPECT_EQ(manager->CreateInstance(0), nullptr);
  held[5]->Release();
  // Releasing the instance on channel 5 frees that channel, and the next creation takes it.
  SoundInstance* again = manager->CreateInstance(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(manager->GetChannel(5), again);
}

TEST_F(SoundManagerTest, FinishedAutoReleaseInstancesAreReclaimed) {
  LoadConstant(0, 100, 441, "short");
  SoundInstance* first = manager->CreateInstance(0);  // channel 0 (the first search ran the release pass)
  SoundInstance* kept = manager->CreateInstance(0);   // channel 1, never auto-released
  ASSERT_TRUE(first->Play(false, true));
  ASSERT_TRUE(kept->Play(false, false));
  EXPECT_TRUE(first->IsPlaying());
  // 441 frames at 44100 Hz last 10 ms, so 20 ms outlasts both.
  Run(20);  // both have ended
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_FALSE(kept->IsReleased());
  // Within the second, the scan reaches channel 0 first and reuses it.
  SoundInstance* next = manager->CreateInstance(0);
  EXPECT_EQ(manager->GetChannel(0), next);
  EXPECT_EQ(manager->GetChannel(1), kept);
  // The new instance reused channel 0, so channel 2 stays empty.
  EXPECT_EQ(manager->GetChannel(2), nullptr);
}

TEST_F(SoundManagerTest, ReleasePassRunsOncePerSecond) {
  LoadConstant(0, 100, 441, "short");
  SoundInstance* a = manager->CreateInstance(0);
  // This instance takes channel 1 and is never played, so it holds that channel throughout.
  manager->CreateInstance(0);
  SoundInstance* c = manager->CreateInstance(0);
  a->Play(false, true);
  c->Play(false, true);
  // More than a second has passed, so the next CreateInstance runs the release pass.
  Run(1001);
  // The pass frees channels 0 and 2 at once; the scan then takes channel 0.
  manager->CreateInstance(0);
  EXPECT_EQ(manager->GetChannel(2), nullptr);
}

TEST_F(SoundManagerTest, InstancesCopyTheBaseValuesOfTheirMoment) {
  LoadConstant(0, 100, 100, "base");
  ASSERT_TRUE(manager->SetBaseVolume(0, 0.5));
  ASSERT_TRUE(manager->SetBasePan(0, 4000));
  SoundInstance* s = manager->CreateInstance(0);
  // Base 0.5 gives -605, as in the VolumeToDb table.
  EXPECT_EQ(Volume(s), -605);
  EXPECT_EQ(Pan(s), 4000);
  manager->SetBaseVolume(0, 1.0);
  s->SetVolume(1.0);
  // The instance keeps the base 0.5 it copied when it was created, so its own 1.0 still yields
  // -605. The later base change does not reach it.
  EXPECT_EQ(Volume(s), -605);
  s->SetVolume(0.5);
  EXPECT_EQ(s->GetVolume(), 0.5);
  // 8000 + 4000 is beyond the device's range: refused, the pan stays.
  s->SetPan(8000);
  EXPECT_EQ(Pan(s), 4000);
  // -4000 plus the copied base 4000 gives 0.
  s->SetPan(-4000);
  EXPECT_EQ(Pan(s), 0);
}

TEST_F(SoundManagerTest, GlobalVolumeReachesEveryInstance) {
  LoadConstant(0, 100, 100, "g");
  SoundInstance* a = manager->CreateInstance(0);
  SoundInstance* b = manager->CreateInstance(0);
  b->SetVolume(0.5);
  manager->SetGlobalVolume(0.0);
  EXPECT_EQ(Volume(a), -10000);
  EXPECT_EQ(Volume(b), -10000);
  manager->SetGlobalVolume(1.0);
  // Back at global 1, a returns to 0 and b to its own 0.5, which is -605.
  EXPECT_EQ(Volume(a), 0);
  EXPECT_EQ(Volume(b), -605);
  // A factor above 1 gives a positive value the device refuses.
  a->SetVolume(2.0);
  EXPECT_EQ(Volume(a), 0);
}

TEST_F(SoundManagerTest, MixedLevelsFollowVolumeToDb) {
  LoadConstant(0, 20000, 44100, "level");
  for (double v : {1.0, 0.5, 0.05}) {
    SoundInstance* s = manager->CreateInstance(0);
    s->SetVolume(v);
    s->Play(false, false);
    const std::vector<int16_t> pcm = Run(10);
    // For 0.5 this traces to -605 and 20000 * 10^(-0.3025), about 9966. For 0.05 it traces to
    // -1956 and about 2104.
    const double expected = 20000 * std::pow(10.0, DSoundManager::VolumeToDb(v) / 2000.0);
    // Frame 100 is well after the start, and its left and right samples should both carry the
    // level.
    EXPECT_NEAR(pcm[200], expected, 2) << v;
    EXPECT_NEAR(pcm[201], expected, 2) << v;
    // Releasing the instance frees its channel before the next loop round creates another.
    s->Release();
  }
}

TEST_F(SoundManagerTest, PanBalanceInTheMix) {
  LoadConstant(0, 10000, 44100, "pan");
  SoundInstance* s = manager->CreateInstance(0);
  s->SetPan(-2000);
  s->Play(false, false);
  const std::vector<int16_t> pcm = Run(5);
  // A pan of -2000 leaves the left side at full level. The right side falls to 10000 *
  // 10^(-2000/2000), which is 1000.
  EXPECT_EQ(pcm[100], 10000);
  EXPECT_NEAR(pcm[101], 1000, 1);
}

TEST_F(SoundManagerTest, PitchFromTheBaseFrequency) {
  LoadConstant(0, 100, 100, "pitch");
  SoundInstance* s = manager->CreateInstance(0);
  struct Case {
    double semitones;
    DWORD hz;
  } cases[] = {{12, 88200}, {-12, 22049}, {1, 46722}, {-100, 136}, {24, 100000}, {-120, 100}, {0, 44100}};
  for (const Case& c : cases) {
    s->AdjustPitch(c.semitones);
    EXPECT_EQ(Frequency(s), c.hz) << c.semitones;
  }
}

TEST_F(SoundManagerTest, PitchTwelveSemitonesPlaysTwiceAsFast) {
  LoadConstant(0, 1000, 4410, "fast");
  SoundInstance* s = manager->CreateInstance(0);
  s->AdjustPitch(12);
  s->Play(false, false);
  const std::vector<int16_t> pcm = Run(100);
  // At 88200 Hz the 4410 frames last 50 ms, about 2205 output frames. Frame 2204 still sounds and
  // frame 2206 is silent; the doubled index selects the left sample.
  EXPECT_EQ(pcm[2 * 2204], 1000);
  EXPECT_EQ(pcm[2 * 2206], 0);
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(SoundManagerTest, LoopingAndOneShotAndRestart) {
  LoadConstant(0, 500, 441, "loop");
  SoundInstance* loop = manager->CreateInstance(0);
  SoundInstance* once = manager->CreateInstance(0);
  loop->Play(true, false);
  once->Play(false, false);
  Run(50);
  EXPECT_TRUE(loop->IsPlaying());
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_FALSE(once->IsReleased());  // no auto-release: stays until released
  const std::vector<int16_t> pcm = Run(10);
  // The 10 ms loop keeps filling the next capture from its first sample.
  EXPECT_EQ(pcm[0], 500);
  // Play on a playing instance starts it again from the beginning.
  loop->Play(false, false);
  Run(9);
  EXPECT_TRUE(loop->IsPlaying());
  Run(2);
  EXPECT_FALSE(loop->IsPlaying());
}

TEST_F(SoundManagerTest, StopAllKeepsAutoRelease) {
  LoadConstant(0, 500, 44100, "stopall");
  SoundInstance* held = manager->CreateInstance(0);
  SoundInstance* oneShot = manager->CreateInstance(0);
  held->Play(false, false);
  oneShot->Play(false, true);
  // StopAllInstances keeps the auto-release flag, so the one-shot is released while the held one
  // only stops.
  manager->StopAllInstances();
  EXPECT_FALSE(held->IsPlaying());
  EXPECT_FALSE(held->IsReleased());
  EXPECT_TRUE(static_cast<DSoundInstance*>(oneShot)->GetAutoRelease());
  EXPECT_TRUE(oneShot->IsReleased());
  // Stop itself clears it.
  SoundInstance* other = manager->CreateInstance(0);
  other->Play(false, true);
  other->Stop();
  // Stop clears the flag, so this instance stops without being released.
  EXPECT_FALSE(other->IsReleased());
}

// Sounds load on the loading thread while the main thread plays and mixes.
TEST_F(SoundManagerTest, LoadsOnAnotherThreadWhilePlaying) {
  // 4410 frames at 44100 Hz last 100 ms.
  LoadConstant(0, 300, 4410, "playing");
  for (int i = 1; i <= 20; ++i)
    dir.Write(std::string("t").append(std::to_string(i)).append(".wav"), Wav(Fmt(2, 22050, 16) + Chunk("data", Pcm16(Ramp(20000)))));
  std::thread loader([this] {
    for (uint32_t id = 1; id <= 20; ++id) {
      EXPECT_TRUE(manager->LoadSound(id, std::string("t").append(std::to_string(id))));
      // The base volume follows each load directly, so instances of id 20 start at 0.5, which is
      // -605.
      manager->SetBaseVolume(id, 0.5);
    }
  });
  for (int i = 0; i < 200; ++i) {
    // CreateInstance may return null when every channel is busy, hence the check.
    if (SoundInstance* s = manager->CreateInstance(0)) s->Play(false, true);
    platform::AdvanceClock(3);
    platform::Mixer::TakeCapture();
  }
  loader.join();
  // Id 0 plus the twenty loaded ones gives 21.
  EXPECT_EQ(manager->CountLoadedSounds(), 21);
  SoundInstance* s = manager->CreateInstance(20);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Volume(s), -605);
}

TEST(SoundManagerNoDeviceTest, SilentInstances) {
  platform::SetHeadless(true);
  DSoundManager manager(nullptr, false);
  EXPECT_FALSE(manager.IsInitialized());
  // Without a device, loads in 0 to 255 report success but record nothing. That is why the name
  // stays empty and the count stays 0.
  EXPECT_TRUE(manager.LoadSound(0, "anything"));
  EXPECT_TRUE(manager.LoadSound(255, "anything"));
  EXPECT_FALSE(manager.LoadSound(256, "anything"));
  EXPECT_EQ(manager.GetFileName(0), "");
  EXPECT_EQ(manager.FindFreeSoundId(), 0);
  EXPECT_EQ(manager.CountLoadedSounds(), 0);
  EXPECT_EQ(manager.CreateInstance(256), nullptr);
  // Even so, a valid id gives an instance. Its setters are accepted and its volume factor is kept.
  SoundInstance* s = manager.CreateInstance(255);
  ASSERT_NE(s, nullptr);
  s->SetVolume(0.25);
  s->SetPan(30000);
  s->AdjustPitch(5);
  EXPECT_EQ(s->GetVolume(), 0.25);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_FALSE(s->IsReleased());
  // Play fails, and with auto-release requested the instance is released at once.
  EXPECT_FALSE(s->Play(false, true));
  EXPECT_TRUE(s->IsReleased());
  // Setting the window must simply return without a device.
  manager.SetCooperativeWindow(kWindow, true);
}

TEST(SoundManagerNoDeviceTest, FailingOrMissingDirectSoundMeansNoDevice) {
  platform::SetHeadless(true);
  Kite::gDirectSoundModule = LoadLibraryA("dsound.dll");
  // A creation failure injected as DSERR_NODRIVER leaves the manager without a device.
  dsound::GetFaults().create = DSERR_NODRIVER;
  EXPECT_FALSE(DSoundManager(kWindow, false).IsInitialized());
  dsound::ResetFaults();
  EXPECT_TRUE(DSoundManager(kWindow, false).IsInitialized());
  dsound::GetFaults().priorityLevel = DSERR_GENERIC;  // the normal level is used
  EXPECT_TRUE(DSoundManager(kWindow, false).IsInitialized());
  dsound::ResetFaults();
  platform::HideExport("dsound.dll", "DirectSoundCreate");
  // With DirectSoundCreate hidden from the module there is no device either.
  EXPECT_FALSE(DSoundManager(kWindow, false).IsInitialized());
  platform::ResetModuleHiding();
  FreeLibrary(Kite::gDirectSoundModule);
  // With the module freed and cleared, construction finds no module and no device.
  Kite::gDirectSoundModule = nullptr;
  EXPECT_FALSE(DSoundManager(kWindow, false).IsInitialized());
}

TEST(SoundManagerWaveOutTest, SystemVolumeRoundTrip) {
  platform::SetHeadless(true);
  DSoundManager manager(nullptr, false);
  manager.SetWaveOutVolume(0.5);
  // 0.5 of 65535 is 32767.5, stored as 32767, so the read-back is 32767/65535.
  EXPECT_DOUBLE_EQ(manager.GetWaveOutVolume(), 32767 / 65535.0);
  EXPECT_NEAR(platform::Mixer::GetMasterGain(), 0.5, 1e-4);
  manager.SetWaveOutVolume(-3.0);
  // Negative factors are held at 0, and 1.0 reads back exactly.
  EXPECT_EQ(manager.GetWaveOutVolume(), 0.0);
  manager.SetWaveOutVolume(1.0);
  EXPECT_EQ(manager.GetWaveOutVolume(), 1.0);
  // The system volume is shared platform state, so it is put back for later tests.
  platform::ResetWaveOutVolume();
}

// A failed duplicate names its result in a box captioned "Hey" and ends the
// program with code 1; other results end it without a box.
TEST_F(SoundManagerTest, FailedDuplicateEndsTheProgram) {
  // The threadsafe style re-runs the test binary up to the death statement instead of forking the
  // running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  LoadConstant(0, 100, 10, "dup");
  struct Case {
    HRESULT result;
    const char* text;
  } cases[] = {{DSERR_ALLOCATED, "\\[Hey\\] DSERR_ALLOCATED"},
               {DSERR_INVALIDCALL, "\\[Hey\\] DSERR_INVALIDCALL"},
               {DSERR_UNINITIALIZED, "\\[Hey\\] DSERR_UNINITIALIZED"},
               {DSERR_OUTOFMEMORY, "\\[Hey\\] DSERR_OUTOFMEMORY"},
               {DSERR_INVALIDPARAM, "\\[Hey\\] DSERR_INVALIDPARAM"},
               {DSERR_NODRIVER, "^$"}};
  for (const Case& c : cases) {
    dsound::GetFaults().duplicate = c.result;
    // Each case is its own death test. CreateInstance duplicates sound 0's buffer, and the
    // injected result makes that duplicate fail.
    EXPECT_EXIT(manager->CreateInstance(0), ::testing::ExitedWithCode(1), c.text);
  }
  dsound::ResetFaults();
}

}  // namespace
