// The sound kind: keys play and release sounds through the application's
// sound manager; volume and pan follow the keys; the end releases the sound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneTestUtil.h"
#include "app/KiteAppBase.h"
#include "platform/Registry.h"
#include "scene/SceneSound.h"
#include "sound/SoundManager.h"

using namespace Kite;

namespace {

// Shared log of every instance's calls. The fixture drains it with Take, so each check sees only
// the lines written since the previous check.
struct Journal {
  std::vector<std::string> lines;
};

// Stands in for a real sound and records the volume, pan, play and release calls the scene object
// makes. Each line is tagged "#n" with the instance's creation number, so a test can tell a
// released instance from the one that replaced it.
class RecordingInstance : public SoundInstance {
 public:
  RecordingInstance(Journal* j, int n) : journal(j), number(n) {}
  // The line is logged before the object deletes itself. After Release the scene object must drop
  // its pointer, which the tests check through mInstance becoming null.
  void Release() override {
    Log("release");
    delete this;
  }
  void SetBaseVolume(double) override {}
  void SetBasePan(int32_t) override {}
  void AdjustPitch(double) override {}
  // Volume is logged as a rounded percentage: 0.5 gives 50.5, truncated to "volume 50", and 0.75
  // gives "volume 75".
  void SetVolume(double v) override { Log("volume " + std::to_string(static_cast<int>(v * 100 + 0.5))); }
  void SetPan(int32_t p) override { Log("pan " + std::to_string(p)); }
  // Always reports success, so any instance missing from the log comes from the scene object's
  // choices rather than a failed play.
  bool Play(bool looping, bool autoRelease) override {
    Log(std::string("play") + (looping ? " loop" : "") + (autoRelease ? " auto" : ""));
    return true;
  }
  void Stop() override {}
  bool IsPlaying() override { return true; }
  bool IsReleased() override { return false; }
  double GetVolume() override { return 1; }

 private:
  // Builds "#<number> <text>", for example "#2 play loop".
  void Log(const std::string& s) { journal->lines.push_back(std::string("#").append(std::to_string(number)).append(" ").append(s)); }
  Journal* journal;
  int number;
};

class RecordingSounds : public SoundManager {
 public:
  Journal journal;
  int made = 0;
  bool IsInitialized() override { return true; }
  int FindOrLoadSound(const std::string&) override { return -1; }
  bool LoadSound(uint32_t, const std::string&) override { return false; }
  void ReleaseSound(uint32_t) override {}
  void SetGlobalVolume(double) override {}
  bool SetBaseVolume(uint32_t, double) override { return false; }
  bool SetBasePan(uint32_t, int32_t) override { return false; }
  // Only id 7 yields an instance; every other id returns null, so the tests use id 8 as a sound
  // the manager does not have. The pre-increment makes the first instance "#1".
  SoundInstance* CreateInstance(uint32_t id) override {
    if (id != 7) return nullptr;
    return new RecordingInstance(&journal, ++made);
  }
  void ReleaseAllSounds() override {}
  void DeleteAllInstances() override {}
  double GetWaveOutVolume() override { return 1; }
  void SetWaveOutVolume(double) override {}
  void Reserved() override {}
  void SetCooperativeWindow(HWND, bool) override {}
  void StopAllInstances() override {}
  int FindFreeSoundId() override { return -1; }
  int CountLoadedSounds() override { return 0; }
};

struct SoundFixture : ::testing::Test {
  KiteAppBase* app = nullptr;
  RecordingSounds sounds;
  SceneSound sound;
  void SetUp() override {
    platform::UseMemoryRegistry();
    app = new KiteAppBase();
    // The manager is a fixture member, not allocated separately, so TearDown must detach it before
    // deleting the application.
    app->mSoundManager = &sounds;
    sound.mSoundId = 7;
  }
  void TearDown() override {
    // Reset runs first, so a live instance is released while the application and the manager still
    // exist.
    sound.Reset();
    app->mSoundManager = nullptr;
    delete app;
  }
  // Keys at frames 0, 5, 10 with the given commands, volumes and pans.
  void Keys(std::initializer_list<std::tuple<int, float, float>> keys) {
    // The tuple order is command, volume, pan. The static cast assumes a SceneSound's track
    // creates SceneSoundKey keys.
    SceneAnimation* track = sound.AddAnimation("");
    uint32_t frame = 0;
    for (auto [command, volume, pan] : keys) {
      track->AddKey(frame);
      auto* k = static_cast<SceneSoundKey*>(track->GetKey(frame));
      k->command = command;
      k->volume = volume;
      k->pan = pan;
      frame += 5;
    }
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    // Swapping leaves the journal empty for the next check.
    out.swap(sounds.journal.lines);
    return out;
  }
};

}  // namespace

TEST_F(SoundFixture, PlayFollowAndRelease) {
  // Pan -0.25 logs as -2500, so pan is scaled by 10000. Half-way to the next key, pan -0.25 and
  // 0.25 blend to 0, and volume 0.5 and 1.0 blend to 75.
  Keys({{1, 0.5f, -0.25f}, {0, 1.0f, 0.25f}, {0, 1.0f, 0.25f}});
  sound.Play();
  // Play sets pan and volume, starts the sound, then pushes both values again.
  EXPECT_EQ(Take(), (std::vector<std::string>{"#1 pan -2500", "#1 volume 50", "#1 play", "#1 pan -2500", "#1 volume 50"}));
  sound.Update(0.5f);  // half-way: volume and pan follow the blended key on the tick
  EXPECT_EQ(Take(), (std::vector<std::string>{"#1 pan 0", "#1 volume 75"}));
  sound.Update(0.5f);  // frame 5: command 0 does nothing but push the values
  sound.Update(1.0f);  // the end releases the sound
  std::vector<std::string> lines = Take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "#1 release");
  EXPECT_EQ(sound.mInstance, nullptr);
}

TEST_F(SoundFixture, PlayingTwiceRestartsAndTheEndReleasesALoop) {
  // With "sound_loop" set, each play is logged with "loop".
  sound.SetProperty("sound_loop", "1");
  Keys({{1, 1, 0}, {1, 1, 0}, {0, 1, 0}});
  sound.Play();
  sound.Update(1.0f);  // frame 5: command 1 again
  std::vector<std::string> lines = Take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "#1 play loop"), lines.end());
  auto released = std::find(lines.begin(), lines.end(), "#1 release");
  auto second = std::find(lines.begin(), lines.end(), "#2 play loop");
  ASSERT_NE(released, lines.end());
  ASSERT_NE(second, lines.end());
  // A second command 1 releases instance #1 before creating #2, so two instances are never alive
  // at once.
  EXPECT_LT(released, second);  // the old one goes first
  sound.Update(1.0f);
  lines = Take();
  // Reaching the end releases even a looping sound.
  EXPECT_EQ(lines.back(), "#2 release");
}

TEST_F(SoundFixture, ReleaseCommandAndMissingSounds) {
  // Command 2 at frame 5 releases the sound started at frame 0.
  Keys({{1, 1, 0}, {2, 1, 0}, {1, 1, 0}});
  sound.Play();
  sound.Update(1.0f);
  EXPECT_EQ(sound.mInstance, nullptr);
  EXPECT_EQ(Take().back(), "#1 release");
  // An id the manager has no sound for plays nothing and keeps nothing.
  sound.mSoundId = 8;
  sound.Update(1.0f);
  EXPECT_EQ(sound.mInstance, nullptr);
  // A negative id: the keys do nothing at all.
  sound.Stop(true);
  sound.mSoundId = -1;
  sound.Play();
  EXPECT_EQ(Take(), std::vector<std::string>{});
  // The name "SOUND_NONE" is accepted and sets the id to -1.
  EXPECT_TRUE(sound.SetProperty("sound", "SOUND_NONE"));
  EXPECT_EQ(sound.mSoundId, -1);
}

TEST_F(SoundFixture, DestroyingTheObjectReleasesItsSound) {
  // A second object outside the fixture: resetting the pointer runs its destructor, which must
  // release the playing instance.
  auto other = std::make_unique<SceneSound>();
  other->mSoundId = 7;
  SceneAnimation* track = other->AddAnimation("");
  track->AddKey(0);
  track->AddKey(5);
  static_cast<SceneSoundKey*>(track->GetKey(0))->command = 1;
  other->Play();
  other.reset();
  EXPECT_EQ(Take().back(), "#1 release");
}
