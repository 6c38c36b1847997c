// The music players over the built-in libraries, headless: the calls they make
// (read from the libraries' call logs), the song records they keep, and what
// reaches the mixed output while the manual clock moves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Bass.h"
#include "platform/Clock.h"
#include "platform/Fmod.h"
#include "platform/Mixer.h"
#include "platform/Modules.h"
#include "platform/Present.h"
#include "platform/WinMM.h"
#include "sound/BassInstance.h"
#include "sound/BassMusicInterface.h"
#include "sound/DSoundManager.h"
#include "sound/FModInstance.h"
#include "sound/FModMusicInterface.h"
#include "util/Common.h"

namespace Kite {
namespace {

// Drives each music player through its public calls and checks three things: the exact library
// calls, which are logged as text; the per-song records it exposes through GetSong; and the mixed
// PCM that the headless mixer captures. Nothing plays in real time, so playback only moves when a
// test calls AdvanceClock. The fixtures turn on headless mode, the manual clock and call recording
// before they build the player, and they undo these in reverse order. A test takes the call log
// once before the action under test, so only the calls that the action makes are compared.
const std::string kMusic = std::string(KITE_SOURCE_DIR) + "/gamedata/data/music/";
// Test inputs that are not game music, such as the mono Ogg, the MP3 tone and their missing
// variants, live here.
const std::string kData = std::string(KITE_TEST_DATA) + "/";

// Linear search for a whole log entry; used where only one call in a longer log matters.
bool Contains(const std::vector<std::string>& calls, const std::string& call) {
  for (const std::string& c : calls)
    if (c == call) return true;
  return false;
}

// Puts one logged call on each line, so a failed comparison prints a readable log.
std::string Join(const std::vector<std::string>& calls) {
  std::string all;
  for (const std::string& c : calls) all += c + "\n";
  return all;
}

// Mean absolute level of the output over ms of game time.
double Level(uint32_t ms) {
  platform::AdvanceClock(ms);
  const std::vector<int16_t> pcm = platform::Mixer::TakeCapture();
  double sum = 0;
  for (int16_t s : pcm) sum += std::abs(static_cast<double>(s));
  return pcm.empty() ? 0 : sum / static_cast<double>(pcm.size());
}

class BassPlayer : public ::testing::Test {
 protected:
  // Order matters: the module must be registered as the newer or older generation before the
  // player binds it, and recording must be on before construction so a test can inspect the
  // start-up calls.
  void SetUp() override {
    platform::SetHeadless(true);
    platform::UseManualClock(true);
    platform::RegisterBassModule(GetParamNewer());
    platform::RecordBassCalls(true);
    // The player is built after the clock and headless switches, so its library start already runs
    // against the manual clock.
    player = new BassMusicInterface(nullptr);
    platform::Mixer::StartCapture();
  }
  void TearDown() override {
    platform::Mixer::StopCapture();
    delete player;
    platform::RecordBassCalls(false);
    // Re-registers the newer generation so a derived fixture's choice never carries over into the
    // next test. The check below proves that deleting the player dropped the last reference to the
    // binding.
    platform::RegisterBassModule(true);
    EXPECT_EQ(gBass, nullptr);
  }
  // Virtual hook read in SetUp, which runs after construction, so OlderBassPlayer's override takes
  // effect.
  virtual bool GetParamNewer() { return true; }

  BassSong Song(int id) {
    BassSong s;
    // Failing here marks the test but still returns a default BassSong, so callers must not rely
    // on its fields when the id is absent.
    EXPECT_TRUE(player->GetSong(id, &s));
    return s;
  }
  // The channel handle as decimal text, for building expected call strings such as
  // "BASS_ChannelPlay(<ch>,0)".
  std::string Ch(int id) { return std::to_string(Song(id).Channel()); }

  BassMusicInterface* player = nullptr;
};

TEST_F(BassPlayer, FadeInRisesEachUpdateUntilItPassesTheMaximum) {
  ASSERT_TRUE(player->LoadMusic(0, kMusic + "music1.ogg"));
  const std::string ch = Ch(0);
  // Drops the load's calls so the comparison below sees only FadeIn's: a stop, a volume of 0, the
  // flags, then play from the current place.
  platform::TakeBassCalls();
  player->FadeIn(0, -1, 0.002, false);
  EXPECT_EQ(platform::TakeBassCalls(),
            (std::vector<std::string>{"BASS_ChannelStop(" + ch + ")", "BASS_ChannelSetAttributes(" + ch + ",-1,0,-101)",
                                      "BASS_ChannelSetFlags(" + ch + ",0x4)", "BASS_ChannelPlay(" + ch + ",0)"}));
  // Measured before any Update, while the volume is still 0; later compared with the full-volume
  // level.
  const double quiet = Level(100);
  double expected = 0.0;
  int updates = 0;
  // Mirrors the player's arithmetic: each Update adds the delta to the volume. Once the running
  // sum exceeds 1.0, the volume is clamped to 1.0 and the fade delta becomes 0. Every Update must
  // make exactly one volume call, carrying the truncated percent.
  for (;;) {
    player->Update();
    ++updates;
    // Moves the clock between updates so the channel keeps producing output during the fade.
    platform::AdvanceClock(10);
    expected += 0.002;
    // Uses a strict test, like the player: a sum equal to exactly 1.0 would still count as fading.
    const bool ended = expected > 1.0;
    if (ended) expected = 1.0;
    const BassSong s = Song(0);
    ASSERT_DOUBLE_EQ(s.mVolume, expected) << "update " << updates;
    const std::vector<std::string> calls = platform::TakeBassCalls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0], "BASS_ChannelSetAttributes(" + ch + ",-1," +
                            std::to_string(static_cast<int>(expected * 100)) + ",-101)");
    if (ended) {
      EXPECT_EQ(s.mFadeDelta, 0.0);
      break;
    }
    ASSERT_LT(updates, 1000);
  }
  // The sum of 0.002 steps first passes 1.0 after about 500 updates.
  EXPECT_NEAR(updates, 501, 1);
  // Discards the output produced during the fade so that the level below is taken at full volume
  // only.
  platform::Mixer::TakeCapture();
  const double loud = Level(200);
  // The margin of 100 keeps the check meaningful even when the quiet level is 0.
  EXPECT_GT(loud, 10 * quiet + 100);
  player->Update();  // the fade has ended: no call
  EXPECT_TRUE(platform::TakeBassCalls().empty());
}

TEST_F(BassPlayer, FadeStepsAreStrictAndStopOnlyWhenAsked) {
  ASSERT_TRUE(player->LoadMusic(0, kMusic + "music1.ogg"));
  player->FadeIn(0, -1, 0.5, false);
  // The snapshots are taken after each update: 0 to 0.5, then 1.0 while still fading, then 1.5
  // clamped to 1.0 with the fade ended.
  double seen[3];
  bool fading[3];
  for (int i = 0; i < 3; ++i) {
    player->Update();
    seen[i] = Song(0).mVolume;
    fading[i] = Song(0).mFadeDelta != 0.0;
  }
  EXPECT_EQ(seen[0], 0.5);
  EXPECT_EQ(seen[1], 1.0);
  EXPECT_TRUE(fading[1]);  // landing exactly on the maximum keeps the fade
  EXPECT_EQ(seen[2], 1.0);
  EXPECT_FALSE(fading[2]);
  EXPECT_TRUE(player->IsPlaying(0));

  // Fading out without stop leaves the song playing silently.
  player->FadeOut(0, false, 0.5);
  // From 1.0 the volume goes to 0.5, then 0.0, and the third step goes below zero and is held at
  // 0. Without the stop flag the channel keeps running.
  for (int i = 0; i < 3; ++i) player->Update();
  EXPECT_EQ(Song(0).mVolume, 0.0);
  EXPECT_TRUE(player->IsPlaying(0));

  // At exactly 0.0 a fade-out keeps the old delta but takes the stop flag.
  player->FadeOut(0, true, 0.25);
  EXPECT_EQ(Song(0).mFadeDelta, 0.0);
  EXPECT_TRUE(Song(0).mStopWhenFaded);

  // With stop, the third update passes below 0 and stops the channel.
  player->PlayMusic(0, -1, false);
  player->FadeOut(0, true, 0.5);
  player->Update();
  player->Update();
  EXPECT_EQ(Song(0).mVolume, 0.0);
  EXPECT_TRUE(player->IsPlaying(0));
  // Only this third step goes below zero; reaching exactly 0.0 on the second step did not stop the
  // channel.
  player->Update();
  EXPECT_FALSE(player->IsPlaying(0));
  EXPECT_EQ(Song(0).mFadeDelta, 0.0);
}

// A speed that is no number (a script's 0/0) leaves the volume where it
// stands: no number reaches the library's integer volume.
TEST_F(BassPlayer, FadeSpeedThatIsNoNumberLeavesTheVolume) {
  ASSERT_TRUE(player->LoadMusic(0, kMusic + "music1.ogg"));
  // std::nan("") gives a quiet NaN. Every comparison with it is false, which is why the volume
  // must not move.
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::function<void()> fade;
    double volume;
  } cases[] = {
      {"fade-in", [&] { player->FadeIn(0, -1, nan, false); }, 0.0},
      {"fade-out", [&] { player->PlayMusic(0, -1, false); player->FadeOut(0, true, nan); }, 1.0},
      {"fade-out of all", [&] { player->PlayMusic(0, -1, false); player->FadeOutAll(false, nan); }, 1.0},
  };
  for (const Case& c : cases) {
    c.fade();
    for (int i = 0; i < 3; ++i) player->Update();
    EXPECT_EQ(Song(0).mVolume, c.volume) << c.what;
    EXPECT_EQ(Song(0).mFadeDelta, 0.0) << c.what;
    platform::BassChannelState st;
    // Reads the channel's gain from the library's own state. A NaN converted into its integer
    // volume would show up here as a non-finite gain.
    ASSERT_TRUE(platform::GetBassChannelState(Song(0).Channel(), &st));
    EXPECT_TRUE(std::isfinite(st.gain)) << c.what;
  }
}

TEST_F(BassPlayer, StopDuringAFadeInKeepsFadingAStoppedChannelAndResumeGoesOnWhereItStood) {
  ASSERT_TRUE(player->LoadMusic(0, kMusic + "music2.ogg"));
  player->FadeIn(0, -1, 0.25, false);
  // One step brings the volume to 0.25. The 300 ms that follow let the stream advance, so the stop
  // position below is not 0.
  player->Update();
  platform::AdvanceClock(300);
  player->StopMusic(0);
  // The volume reads 0 right after the stop, even though a step of 0.25 had been applied.
  EXPECT_EQ(Song(0).mVolume, 0.0);
  EXPECT_FALSE(player->IsPlaying(0));
  platform::BassChannelState st;
  ASSERT_TRUE(platform::GetBassChannelState(Song(0).Channel(), &st));
  const uint64_t stoppedAt = st.frame;
  EXPECT_GT(stoppedAt, 0u);
  // The fade keeps running on the stopped channel: from 0 it needs 4 steps to reach 1.0, and the
  // extra steps are clamped. The channel itself stays stopped.
  for (int i = 0; i < 6; ++i) player->Update();
  EXPECT_EQ(Song(0).mVolume, 1.0);
  EXPECT_FALSE(player->IsPlaying(0));
  platform::TakeBassCalls();
  player->ResumeMusic(0);
  // Resume must be a single play call with 0 as its second argument; the check that follows
  // confirms it keeps the frame where the stop left it.
  EXPECT_EQ(platform::TakeBassCalls(), std::vector<std::string>{"BASS_ChannelPlay(" + Ch(0) + ",0)"});
  ASSERT_TRUE(platform::GetBassChannelState(Song(0).Channel(), &st));
  EXPECT_EQ(st.frame, stoppedAt);
  EXPECT_TRUE(player->IsPlaying(0));

  // Checks that the pause-all and resume-all pair reaches this song as well.
  player->PauseAllMusic();
  EXPECT_FALSE(player->IsPlaying(0));
  player->ResumeAllMusic();
  EXPECT_TRUE(player->IsPlaying(0));
}

TEST_F(BassPlayer, StartPositionsAndFlagsOfStreamsAndModules) {
  ASSERT_TRUE(player->LoadMusic(1, kMusic + "music1.ogg"));
  ASSERT_TRUE(player->LoadMusic(2, kMusic + "tune.mod"));
  const std::string s = Ch(1), m = Ch(2);
  struct Case {
    const char* what;
    void (*call)(BassMusicInterface*);
    // Each case's leading calls (volume, stop) vary in number, so only the last tail.size() calls
    // are compared.
    std::vector<std::string> tail;  // the calls after the volume and the stop
  } cases[] = {
      {"stream, no place", [](BassMusicInterface* p) { p->PlayMusic(1, -1, false); },
       {"BASS_ChannelSetFlags(" + s + ",0x4)", "BASS_ChannelPlay(" + s + ",0)"}},
      {"stream at byte 5000, once", [](BassMusicInterface* p) { p->PlayMusic(1, 5000, true); },
       {"BASS_ChannelSetFlags(" + s + ",0x0)", "BASS_ChannelPlay(" + s + ",1)",
        "BASS_ChannelSetPosition(" + s + ",0x0000000000001388)"}},
      {"module, no place", [](BassMusicInterface* p) { p->PlayMusic(2, -1, false); },
       {"BASS_ChannelStop(" + m + ")", "BASS_ChannelSetPosition(" + m + ",0xffffffff8000ffff)",
        "BASS_ChannelSetFlags(" + m + ",0x8204)", "BASS_ChannelPlay(" + m + ",0)"}},
      {"module at order 3, once", [](BassMusicInterface* p) { p->PlayMusic(2, 3, true); },
       {"BASS_ChannelStop(" + m + ")", "BASS_ChannelSetPosition(" + m + ",0xffffffff80000003)",
        "BASS_ChannelSetFlags(" + m + ",0x8200)", "BASS_ChannelPlay(" + m + ",0)"}},
      {"module at 65539 is order 3", [](BassMusicInterface* p) { p->PlayMusic(2, 65539, true); },
       {"BASS_ChannelStop(" + m + ")", "BASS_ChannelSetPosition(" + m + ",0xffffffff80000003)",
        "BASS_ChannelSetFlags(" + m + ",0x8200)", "BASS_ChannelPlay(" + m + ",0)"}},
      {"module fade-in from the start", [](BassMusicInterface* p) { p->FadeIn(2, -1, 0.1, false); },
       {"BASS_ChannelPlay(" + m + ",1)"}},
      {"module fade-in at order 1", [](BassMusicInterface* p) { p->FadeIn(2, 1, 0.1, false); },
       {"BASS_ChannelStop(" + m + ")", "BASS_ChannelSetPosition(" + m + ",0xffffffff80000001)",
        "BASS_ChannelSetFlags(" + m + ",0x204)", "BASS_ChannelPlay(" + m + ",0)"}},
  };
  for (const Case& c : cases) {
    platform::TakeBassCalls();
    c.call(player);
    std::vector<std::string> calls = platform::TakeBassCalls();
    // Requires at least two calls before the tail, so a call sequence made up only of the tail
    // cannot pass.
    ASSERT_GE(calls.size(), 2u + c.tail.size()) << c.what;
    // Keeps the last tail.size() calls; the cast is needed because the iterator difference type is
    // signed.
    calls.erase(calls.begin(), calls.end() - static_cast<long>(c.tail.size()));
    EXPECT_EQ(calls, c.tail) << c.what;
  }
  // PlayMusic starts at the maximum volume at once.
  player->PlayMusic(1, -1, false);
  // Unlike FadeIn, which starts from 0, this case checks that PlayMusic starts the song at 1.0.
  EXPECT_EQ(Song(1).mVolume, 1.0);
  EXPECT_TRUE(player->IsPlaying(1));
}

TEST_F(BassPlayer, VolumesReachTheLibraryTruncated) {
  ASSERT_TRUE(player->LoadMusic(0, kMusic + "music3.ogg"));
  const std::string ch = Ch(0);
  platform::TakeBassCalls();
  // The expected log shows these conversions: 0.555 becomes 55 after truncation, each SetVolume
  // becomes two SetConfig calls, the maximum volume of 0.5 is applied to the channel as 50, and
  // the amplify value 0.3 becomes 30.
  player->SetSongVolume(0, 0.555);
  player->SetVolume(0.5);
  player->SetVolume(1.0);
  player->SetSongMaxVolume(0, 0.5);
  player->SetMusicAmplify(0, 0.3);
  EXPECT_EQ(platform::TakeBassCalls(),
            (std::vector<std::string>{"BASS_ChannelSetAttributes(" + ch + ",-1,55,-101)", "BASS_SetConfig(6,50)",
                                      "BASS_SetConfig(5,50)", "BASS_SetConfig(6,100)", "BASS_SetConfig(5,100)",
                                      "BASS_ChannelSetAttributes(" + ch + ",-1,50,-101)",
                                      "BASS_MusicSetAttribute(" + ch + ",0,30)"}));
  EXPECT_EQ(Song(0).mMaxVolume, 0.5);

  // What is heard: the song's volume times the master volume, the same bars
  // of the tune heard at each (the song starts over from its beginning).
  player->PlayMusic(0, 0, false);
  Level(50);
  const double half = Level(500);
  player->SetVolume(0.5);
  player->PlayMusic(0, 0, false);
  Level(50);
  const double quarter = Level(500);
  // Halving the master volume should halve the mean absolute level, within the 0.1 allowed by the
  // tolerance.
  EXPECT_NEAR(quarter / half, 0.5, 0.1);
  player->SetVolume(0.0);
  // At master volume 0 the output must be exactly silent, not merely quiet.
  EXPECT_EQ(Level(100), 0.0);
}

TEST_F(BassPlayer, FilesBecomeStreamsOrModulesByTheirEnding) {
  namespace fs = std::filesystem;
  // The process id in the directory name keeps parallel test processes from sharing copies.
  const fs::path dir = fs::temp_directory_path() / ("kite_music_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The file name endings are chosen against the contents: an upper-case MP3, Ogg data under an
  // unfamiliar ending, a module with no ending, and a module under a different module ending.
  fs::copy_file(kData + "tone.mp3", dir / "TONE.MP3", fs::copy_options::overwrite_existing);
  fs::copy_file(kMusic + "music1.ogg", dir / "music.wave", fs::copy_options::overwrite_existing);
  fs::copy_file(kMusic + "tune.mod", dir / "tune", fs::copy_options::overwrite_existing);
  fs::copy_file(kMusic + "tune.mod", dir / "tune.it", fs::copy_options::overwrite_existing);
  struct {
    std::string file;
    bool loads;
    const char* call;
  } cases[] = {
      {(dir / "TONE.MP3").string(), true, "BASS_StreamCreateFile"},
      {(dir / "music.wave").string(), false, "BASS_MusicLoad"},
      {(dir / "tune").string(), true, "BASS_MusicLoad"},
      {(dir / "tune.it").string(), true, "BASS_MusicLoad"},
      {(dir / "missing.ogg").string(), false, nullptr},
  };
  // Each case gets its own id, 10 to 14, so a failed load leaves no song behind and the GetSong
  // check below can see that.
  int id = 10;
  for (const auto& c : cases) {
    platform::TakeBassCalls();
    EXPECT_EQ(player->LoadMusic(id, c.file), c.loads) << c.file;
    const std::vector<std::string> calls = platform::TakeBassCalls();
    if (c.call == nullptr) {
      EXPECT_TRUE(calls.empty()) << c.file;
    } else {
      ASSERT_EQ(calls.size(), 1u) << c.file;
      // rfind with position 0 checks that the one logged call starts with the expected function
      // name.
      EXPECT_EQ(calls[0].rfind(c.call, 0), 0u) << calls[0];
    }
    BassSong s;
    EXPECT_EQ(player->GetSong(id, &s), c.loads) << c.file;
    ++id;
  }
  // A second file under a taken id: true, and the first song stays.
  const DWORD first = Song(10).Channel();
  // Loading under an id that is already taken returns true, but the song it holds stays the same.
  EXPECT_TRUE(player->LoadMusic(10, (dir / "tune").string()));
  EXPECT_EQ(Song(10).Channel(), first);
  // Unloaded songs are gone; calls on them do nothing.
  player->UnloadMusic(10);
  BassSong s;
  EXPECT_FALSE(player->GetSong(10, &s));
  // Playing an id that has been unloaded must neither start anything nor recreate the song.
  player->PlayMusic(10, -1, false);
  EXPECT_FALSE(player->IsPlaying(10));
  player->UnloadAllMusic();
  // Song 12 was still loaded until this point, so this check shows that UnloadAllMusic removes
  // every song.
  EXPECT_FALSE(player->GetSong(12, &s));
  fs::remove_all(dir);
}

TEST_F(BassPlayer, NewerGenerationStartsWithItsOwnArguments) {
  // Deletes the fixture's player and creates a new one, so the start-up calls are logged fresh
  // under the newer registration.
  delete player;
  platform::TakeBassCalls();
  player = new BassMusicInterface(nullptr);
  const std::vector<std::string> calls = platform::TakeBassCalls();
  EXPECT_EQ(calls, (std::vector<std::string>{"BASS_Init(1,44100,0,null,null)", "BASS_SetConfig(0,2000)",
                                             "BASS_Start()"}))
      << Join(calls);
  ASSERT_TRUE(player->LoadMusic(0, kMusic + "tune.mod"));
  // Only the start of the logged load call is compared; the arguments after these fields are not
  // checked.
  EXPECT_EQ(platform::TakeBassCalls().at(0).find("BASS_MusicLoad(1,ptr,0,4284,0x204,0)"), 0u);
}

class OlderBassPlayer : public BassPlayer {
  // Makes SetUp register the older generation, which the fixture reads through GetParamNewer.
  bool GetParamNewer() override { return false; }
};

TEST_F(OlderBassPlayer, OlderGenerationUsesItsOwnFormsAndGlobalVolumes) {
  // In the older binding these entry points stay null, so the player must choose the older call
  // forms.
  EXPECT_FALSE(gBass->mNewerApi);
  EXPECT_EQ(gBass->BASS_Init2, nullptr);
  EXPECT_EQ(gBass->BASS_PluginLoad, nullptr);
  EXPECT_EQ(gBass->BASS_ChannelGetLength, nullptr);
  delete player;
  // The system volume after the start is the one before it.
  platform::ResetWaveOutVolume();
  HMIXER mixer = nullptr;
  ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  // Finds the wave-out source line, then its single volume control, then writes 32767 into it.
  mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_COMPONENTTYPE);
  MIXERCONTROLA volume{};
  MIXERLINECONTROLSA controls{sizeof controls, line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, sizeof volume,
                              &volume};
  mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE);
  MIXERCONTROLDETAILS_UNSIGNED value{32767};
  MIXERCONTROLDETAILS details{sizeof details, volume.dwControlID, 1, 0, sizeof value, &value};
  mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_SETCONTROLDETAILSF_VALUE);

  platform::TakeBassCalls();
  player = new BassMusicInterface(nullptr);
  EXPECT_EQ(platform::TakeBassCalls(), (std::vector<std::string>{"BASS_Init(-1,44100,0,null)", "BASS_Start()"}));
  // Clears the value before reading, so the check cannot pass on what was written earlier if the
  // read fills in nothing.
  value.dwValue = 0;
  mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_GETCONTROLDETAILSF_VALUE);
  EXPECT_EQ(value.dwValue, 32767u);
  mixerClose(mixer);
  // Puts the shared wave-out volume back for the next test.
  platform::ResetWaveOutVolume();

  ASSERT_TRUE(player->LoadMusic(0, kMusic + "tune.mod"));
  EXPECT_EQ(platform::TakeBassCalls().at(0).find("BASS_MusicLoad(1,ptr,0,4284,0x4)"), 0u);
  player->SetVolume(0.5);
  player->SetVolume(1.0);
  player->PlayMusic(0, -1, true);
  const std::vector<std::string> calls = platform::TakeBassCalls();
  // In the older form the master volume is set through SetGlobalVolumes: 1.0 gives 40 and 0.5
  // gives 20 on all three arguments.
  EXPECT_EQ(calls.at(0), "BASS_SetGlobalVolumes(20,20,20)");
  EXPECT_EQ(calls.at(1), "BASS_SetGlobalVolumes(40,40,40)");
  EXPECT_TRUE(Contains(calls, "BASS_ChannelSetFlags(" + Ch(0) + ",0x0)")) << Join(calls);
}

TEST(BassBinding, ReferencesKeepTheLibraryLoaded) {
  // Starts from an unloaded binding so the reference counts below are exact.
  platform::RegisterBassModule(true);
  ASSERT_EQ(gBass, nullptr);
  AcquireBassInstance();
  AcquireBassInstance();
  // Two acquires load the DLL only once; the binding is counted by references.
  EXPECT_EQ(platform::ModuleLoadCount("bass.dll"), 1);
  ReleaseBassInstance();
  EXPECT_NE(gBass, nullptr);
  EXPECT_EQ(BassReferenceCount(), 1);
  ReleaseBassInstance();
  EXPECT_EQ(gBass, nullptr);
  EXPECT_EQ(platform::ModuleLoadCount("bass.dll"), 0);
  // A release at a count of 0 must not wrap the counter below 0.
  ReleaseBassInstance();  // nothing to release: the count stays
  EXPECT_EQ(BassReferenceCount(), 0);
}

// A missing library or export ends the process with its box (text on standard
// error, headless) and exit code 1.
TEST(MusicLibrariesDeathTest, MissingLibrariesAndExportsEndTheProgram) {
  // The threadsafe style re-runs the test binary for each death case, so the hiding done inside a
  // case never reaches this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::SetHeadless(true);
  struct {
    const char* module;
    const char* hide;
    const char* hideToo;
    bool fmod;
    const char* text;
  } cases[] = {
      {"bass.dll", nullptr, nullptr, false, "\\[Error\\] Can't find bass.dll\\."},
      {"bass.dll", "BASS_ChannelPause", nullptr, false, "\\[Error\\] BASS_ChannelPause function not found in bass.dll"},
      {"bass.dll", "BASS_SetGlobalVolumes", "BASS_SetVolume", false,
       "\\[Error\\] Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll"},
      {"fmod.dll", nullptr, nullptr, true, "\\[Error\\] Can't find fmod.dll\\."},
      {"fmod.dll", "_FSOUND_Stream_OpenFile@12", nullptr, true,
       "\\[Error\\] \"_FSOUND_Stream_OpenFile@12\" function not found in fmod.dll"},
  };
  for (const auto& c : cases) {
    // Each child hides the whole module, or one or two of its exports, and then acquires the
    // binding. If the acquire returns, the child prints a marker and exits with 3, so a binding
    // that failed to stop shows up as a wrong exit code.
    EXPECT_EXIT(
        {
          if (c.hide == nullptr) platform::HideModule(c.module);
          if (c.hide != nullptr) platform::HideExport(c.module, c.hide);
          if (c.hideToo != nullptr) platform::HideExport(c.module, c.hideToo);
          if (c.fmod)
            AcquireFModInstance();
          else
            AcquireBassInstance();
          std::fprintf(stderr, "still running\n");
          std::_Exit(3);
        },
        ::testing::ExitedWithCode(1), c.text);
  }
  // Without SetGlobalVolumes but with SetVolume the binding holds.
  platform::HideExport("bass.dll", "BASS_SetGlobalVolumes");
  // Back in the parent, hiding only SetGlobalVolumes still leaves SetVolume available, so the
  // acquire succeeds and the older volume entry point stays null.
  AcquireBassInstance();
  EXPECT_EQ(gBass->BASS_SetGlobalVolumes, nullptr);
  ReleaseBassInstance();
  // Clears the hiding so that later tests see the full library.
  platform::ResetModuleHiding();
}

// ---------------------------------------------------------------- FMOD

class FModPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::UseManualClock(true);
    namespace fs = std::filesystem;
    // A fresh per-process app data folder means the sample cache starts empty, so the first load
    // has to decode.
    appData = fs::temp_directory_path() / ("kite_fmod_" + std::to_string(getpid()));
    fs::remove_all(appData);
    fs::create_directories(appData);
    // The previous folder is saved and restored in TearDown, so later tests see the global setting
    // unchanged.
    savedAppData = GetAppDataFolder();
    SetAppDataFolder(appData.string() + "/");
    // The sound manager starts the library; the player only binds it.
    AcquireFModInstance();
    // The player does not call FSOUND_Init, so the fixture starts the library itself and closes it
    // in TearDown after the player is deleted.
    gFMod->FSOUND_Init(44100, 64, 2);
    player = new FModMusicInterface();
    platform::RecordFmodCalls(true);
    platform::Mixer::StartCapture();
  }
  void TearDown() override {
    platform::Mixer::StopCapture();
    platform::RecordFmodCalls(false);
    delete player;
    gFMod->FSOUND_Close();
    ReleaseFModInstance();
    // A null binding here means the player released the reference it took on construction.
    EXPECT_EQ(gFMod, nullptr);
    SetAppDataFolder(savedAppData);
    std::filesystem::remove_all(appData);
  }
  FModSong Song(int id) {
    FModSong s;
    EXPECT_TRUE(player->GetSong(id, &s));
    return s;
  }
  std::filesystem::path appData;
  std::string savedAppData;
  FModMusicInterface* player = nullptr;
};

TEST_F(FModPlayer, ModuleSongsPlayFadeAndIgnoreUnloading) {
  ASSERT_TRUE(player->LoadMusic(0, kMusic + "tune.mod"));
  EXPECT_FALSE(player->LoadMusic(1, kMusic + "missing.mod"));
  FMUSIC_MODULE* module = Song(0).mModule;
  // A second load under an id already in use returns true, but the module it holds stays the same.
  EXPECT_TRUE(player->LoadMusic(0, kMusic + "tune.mod"));  // the first song stays
  EXPECT_EQ(Song(0).mModule, module);
  platform::TakeFmodCalls();

  player->FadeIn(0, -1, 0.25, false);
  EXPECT_EQ(platform::TakeFmodCalls(),
            (std::vector<std::string>{"FMUSIC_SetMasterVolume(ptr,0)", "FMUSIC_SetLooping(ptr,2)",
                                      "FMUSIC_IsPlaying(ptr)", "FMUSIC_PlaySong(ptr)"}));
  std::vector<int> volumes;
  for (int i = 0; i < 6; ++i) {
    player->Update();
    platform::FmodPlayState st;
    ASSERT_TRUE(platform::GetFmodModuleState(module, &st));
    // The library keeps the gain as a fraction; rounding to a percent makes the 0.25 steps compare
    // exactly.
    volumes.push_back(static_cast<int>(std::lround(st.gain * 100)));
  }
  EXPECT_EQ(volumes, (std::vector<int>{25, 50, 75, 100, 100, 100}));
  EXPECT_TRUE(player->IsPlaying(0));

  // Master volume 0: silent while the fades go on.
  player->SetVolume(0.0);
  player->FadeOut(0, true, 0.5);
  player->Update();
  EXPECT_EQ(Song(0).mVolume, 0.5);
  EXPECT_EQ(Level(100), 0.0);
  player->SetVolume(1.0);
  // From 0.5, the next step reaches 0.0 and the one after goes below zero, which stops the song
  // because stop was requested.
  player->Update();
  player->Update();
  EXPECT_FALSE(player->IsPlaying(0));

  // Unloading does nothing in this player; PlayMusic passes the offset on.
  player->UnloadMusic(0);
  platform::TakeFmodCalls();
  player->PlayMusic(0, -1, true);
  EXPECT_EQ(platform::TakeFmodCalls(),
            (std::vector<std::string>{"FMUSIC_SetMasterVolume(ptr,100)", "FMUSIC_SetLooping(ptr,1)",
                                      "FMUSIC_PlaySong(ptr)", "FMUSIC_SetOrder(ptr,-1)"}));
  EXPECT_TRUE(player->IsPlaying(0));
  player->StopAllMusic();
  EXPECT_FALSE(player->IsPlaying(0));
  // An id that was never loaded simply reports that it is not playing.
  EXPECT_FALSE(player->IsPlaying(42));
}

TEST_F(FModPlayer, OggMusicIsDecodedOnceIntoTheCache) {
  // The name is given without an extension; the expected cache file is mono.wav under the app data
  // folder's cached directory.
  const std::string name = kData + "mono";
  ASSERT_TRUE(player->LoadSampleMusic(1, name, true));
  const std::string cache = appData.string() + "/cached/mono.wav";
  FILE* f = std::fopen(cache.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Reads at most 64 KiB and shrinks the buffer to what was actually read, so the size checks
  // below use the real file length.
  std::vector<uint8_t> bytes(64 * 1024);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  ASSERT_GE(bytes.size(), 44u);
  // Little-endian readers for the RIFF header fields.
  auto u32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
  auto u16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16);
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(22), 1);       // mono
  EXPECT_EQ(u32(24), 11025);   // its rate
  // The byte rate is rate × channels × bytes per sample: 11025 × 1 × 2 = 22050.
  EXPECT_EQ(u32(28), 22050);   // bytes a second
  EXPECT_EQ(u16(32), 2);       // block alignment
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  // The data chunk size is the file length minus the 44-byte header, and the RIFF size is the
  // length minus the first 8 bytes.
  EXPECT_EQ(u32(40), static_cast<int>(bytes.size() - 44));
  EXPECT_EQ(u32(4), static_cast<int>(bytes.size() - 8));
  // 11025 / 2 truncates to 5512 samples of 2 bytes each.
  EXPECT_EQ(bytes.size() - 44, 5512u * 2);  // half a second of 11025 Hz

  // The next load takes the cache and never reads the Ogg file.
  platform::TakeFmodCalls();
  // The next load must find exactly one sample load, and it must name the cached WAV, written with
  // a backslash separator, not the Ogg file.
  ASSERT_TRUE(player->LoadSampleMusic(2, name, false));
  std::vector<std::string> loads;
  for (const std::string& c : platform::TakeFmodCalls())
    if (c.rfind("FSOUND_Sample_Load", 0) == 0) loads.push_back(c);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_NE(loads[0].find("cached\\mono.wav"), std::string::npos) << loads[0];

  // The logged channel matches the song id. No logged call carries the 7.
  player->PlayMusic(1, 7, true);
  EXPECT_EQ(platform::TakeFmodCalls(),
            (std::vector<std::string>{"FSOUND_PlaySound(1,ptr)", "FSOUND_SetLoopMode(1,2)",
                                      "FSOUND_SetVolume(1,100)"}));
  EXPECT_TRUE(player->IsPlaying(1));
  // Two seconds is well past the half-second sample, so only looping can keep it playing.
  platform::AdvanceClock(2000);  // looping: still playing after its length
  EXPECT_TRUE(player->IsPlaying(1));
  player->PlayMusic(2, -1, false);
  platform::AdvanceClock(2000);  // played once
  EXPECT_FALSE(player->IsPlaying(2));
  EXPECT_FALSE(player->LoadSampleMusic(3, kData + "missing", true));
}

TEST_F(FModPlayer, IntroAndLoopJoinIntoOneSampleOfOneFormat) {
  ASSERT_TRUE(player->LoadIntroLoopMusic(4, kData + "mono", kData + "mono", true));
  FSOUND_SAMPLE* joined = Song(4).mSample;
  // The joined sample is as long as the intro and the loop put together: 2 × 5512 samples.
  EXPECT_EQ(gFMod->FSOUND_Sample_GetLength(joined), 2u * 5512u);
  EXPECT_NE(gFMod->FSOUND_Sample_GetMode(joined) & FSOUND_LOOP_NORMAL, 0u);
  EXPECT_TRUE(Song(4).mLoop);
  // A mono intro at 11025 Hz and a stereo loop at 22050 Hz do not join.
  EXPECT_FALSE(player->LoadIntroLoopMusic(5, kData + "mono", kMusic + "music1", true));
  FModSong s;
  EXPECT_FALSE(player->GetSong(5, &s));

  player->FadeIn(4, -1, 0.5, false);
  player->Update();
  platform::FmodPlayState st;
  // One update of the 0.5 fade shows up in the library's channel state as a gain of 0.5.
  ASSERT_TRUE(platform::GetFmodChannelState(4, &st));
  EXPECT_TRUE(st.playing);
  EXPECT_TRUE(st.looping);
  EXPECT_FLOAT_EQ(st.gain, 0.5f);
  platform::AdvanceClock(3000);  // the loop part repeats
  EXPECT_TRUE(player->IsPlaying(4));
}

// The sound manager starts FMOD when asked for it, and only then reads MP3
// sounds, through the library's own file reading.
TEST(SoundManagerWithFMod, DecodesMp3SoundsAndClosesTheLibraryLast) {
  platform::SetHeadless(true);
  platform::UseManualClock(true);
  // The sound manager uses this global module handle; it is freed at the end of the test.
  gDirectSoundModule = LoadLibraryA("dsound.dll");
  const HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(0x100));
  {
    // Built without the second-argument flag, this manager leaves FMOD unbound and cannot load the
    // tone.
    DSoundManager plain(window, false);
    EXPECT_FALSE(plain.LoadSound(3, kData + "tone"));
    EXPECT_EQ(gFMod, nullptr);
  }
  platform::RecordFmodCalls(true);
  {
    // Built with the flag, this manager binds and starts FMOD with the three logged calls.
    DSoundManager manager(window, true);
    ASSERT_NE(gFMod, nullptr);
    EXPECT_TRUE(platform::FmodStarted());
    const std::vector<std::string> start = platform::TakeFmodCalls();
    EXPECT_EQ(start, (std::vector<std::string>{"FSOUND_SetHWND(ptr)", "FSOUND_SetBufferSize(200)",
                                               "FSOUND_Init(44100,64,2)"}));
    ASSERT_TRUE(manager.LoadSound(3, kData + "tone"));
    EXPECT_EQ(manager.CountLoadedSounds(), 1);
    EXPECT_FALSE(manager.LoadSound(4, kData + "missing"));
    platform::Mixer::StartCapture();
    SoundInstance* instance = manager.CreateInstance(3);
    ASSERT_NE(instance, nullptr);
    // The captured level shows that the decoded tone actually reaches the mix.
    ASSERT_TRUE(instance->Play(false, false));
    EXPECT_GT(Level(100), 1000);
    platform::Mixer::StopCapture();
  }
  // Once the manager is destroyed, the library is closed and unbound.
  EXPECT_FALSE(platform::FmodStarted());
  EXPECT_EQ(gFMod, nullptr);
  platform::RecordFmodCalls(false);
  FreeLibrary(gDirectSoundModule);
  gDirectSoundModule = nullptr;
}

TEST(NoSoundPlayer, AcceptsEverythingAndPlaysNothing) {
  // Calls on the base interface are accepted, but the load reports false and nothing is ever
  // playing.
  MusicInterface none;
  EXPECT_FALSE(none.LoadMusic(0, kMusic + "music1.ogg"));
  none.PlayMusic(0, -1, false);
  none.FadeIn(0, -1, 0.002, false);
  none.FadeOutAll(true, 0.004);
  none.SetVolume(0.5);
  none.Update();
  EXPECT_FALSE(none.IsPlaying(0));
}

}  // namespace
}  // namespace Kite
