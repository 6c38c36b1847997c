// DirectSound over the mixer, headless: what the buffers play is read back from
// the mixed output while the manual clock moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Clock.h"
#include "platform/DSound.h"
#include "platform/Mixer.h"
#include "platform/Modules.h"
#include "platform/Present.h"

namespace {

// Each test gets one DirectSound object at priority level with mixer capture running. Make creates
// a buffer, fills it through Lock, memcpy and Unlock, and records it so TearDown can release it
// and then check that no buffer is left alive. Run advances the manual clock and splits the
// captured interleaved output into stereo frames; at 44100 Hz, 10 ms is 441 frames. Tests compare
// chosen frames with the expected volume, pan, resampling, looping and focus results, and check
// refusals and faults injected through dsound::GetFaults, which are reset on both sides of every
// test.
const HWND kWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(0x100));
// Default creation flags. The tests rely on them allowing SetVolume, SetPan and SetFrequency and
// on them including DSBCAPS_GLOBALFOCUS, which the focus test clears.
constexpr DWORD kFlags = 0x80EA;

struct Stereo {
  int left;
  int right;
};

class DSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::UseManualClock(true);
    dsound::ResetFaults();
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(kWindow, DSSCL_PRIORITY), DS_OK);
    // Capture starts only once the device exists, and TearDown stops it before any buffer is
    // released.
    platform::Mixer::StartCapture();
  }
  void TearDown() override {
    platform::Mixer::StopCapture();
    for (IDirectSoundBuffer* b : buffers) b->Release();
    ds->Release();
    dsound::ResetFaults();
    // This holds only if every buffer made in a test is in buffers or released by hand, so tests
    // push their duplicates here.
    EXPECT_EQ(dsound::LiveBufferCount(), 0);
  }

  IDirectSoundBuffer* Make(int channels, int bits, DWORD rate, const std::vector<uint8_t>& bytes,
                           DWORD flags = kFlags) {
    // Block align is channels times bytes per sample, so 2 channels of 16 bits give 4. The average
    // byte rate is left at 0; FormatComesBackAsCreated shows it coming back filled in.
    WAVEFORMATEX f{WAVE_FORMAT_PCM, static_cast<WORD>(channels), rate, 0,
                   static_cast<WORD>(channels * bits / 8), static_cast<WORD>(bits), 0};
    // A description size of 20 is accepted; BufferDescriptionsThatAreRefused also accepts 36 but
    // refuses 24.
    DSBUFFERDESC desc{20, flags, static_cast<DWORD>(bytes.size()), 0, &f};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    // A failed creation is already reported by the EXPECT above; the null buffer is not recorded,
    // so TearDown never releases it.
    if (b == nullptr) return nullptr;
    void* p = nullptr;
    DWORD n = 0;
    // The whole buffer is locked at once and only the n bytes granted are copied.
    EXPECT_EQ(b->Lock(0, static_cast<DWORD>(bytes.size()), &p, &n, nullptr, nullptr, 0), DS_OK);
    std::memcpy(p, bytes.data(), n);
    EXPECT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
    buffers.push_back(b);
    return b;
  }

  // Mono 16-bit samples of one value.
  IDirectSoundBuffer* Constant(int16_t value, size_t frames, DWORD rate = 44100) {
    std::vector<uint8_t> bytes(frames * 2);
    // memcpy stores each sample in host byte order without an aligned int16_t write into the byte
    // vector.
    for (size_t i = 0; i < frames; ++i) std::memcpy(&bytes[2 * i], &value, 2);
    return Make(1, 16, rate, bytes);
  }

  // Mixes `ms` of game time and returns the output frames.
  std::vector<Stereo> Run(uint32_t ms) {
    platform::AdvanceClock(ms);
    const std::vector<int16_t> pcm = platform::Mixer::TakeCapture();
    std::vector<Stereo> out(pcm.size() / 2);
    // The capture alternates left and right samples, so an odd trailing sample would be dropped.
    for (size_t i = 0; i < out.size(); ++i) out[i] = {pcm[2 * i], pcm[2 * i + 1]};
    return out;
  }

  static DWORD Status(IDirectSoundBuffer* b) {
    // The sentinel is non-zero, so a GetStatus that wrote nothing would fail every check for 0.
    DWORD status = 0xFFFF;
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    return status;
  }

  IDirectSound* ds = nullptr;
  std::vector<IDirectSoundBuffer*> buffers;
};

TEST_F(DSoundTest, VolumeInHundredthsOfADecibel) {
  struct Case {
    LONG volume;
    int level;  // of a full-scale 16384
  } cases[] = {{0, 16384}, {-605, 8164}, {-1956, 1724}, {-2000, 1638}, {-10000, 0}};
  for (const Case& c : cases) {
    // Each pass makes a fresh buffer; the stopped ones stay in buffers until TearDown.
    IDirectSoundBuffer* b = Constant(16384, 44100);
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const std::vector<Stereo> out = Run(10);
    ASSERT_EQ(out.size(), 441u);
    EXPECT_NEAR(out[100].left, c.level, 2) << c.volume;
    EXPECT_NEAR(out[100].right, c.level, 2) << c.volume;
    b->Stop();
  }
}

TEST_F(DSoundTest, PanAttenuatesTheOtherSide) {
  struct Case {
    LONG pan;
    int left, right;
  } cases[] = {{0, 10000, 10000},      {-10000, 10000, 0},   {10000, 0, 10000},
               {2000, 1000, 10000},    {-2000, 10000, 1000}, {-605, 10000, 4983}};
  for (const Case& c : cases) {
    IDirectSoundBuffer* b = Constant(10000, 4410);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    b->Play(0, 0, 0);
    const std::vector<Stereo> out = Run(10);
    EXPECT_NEAR(out[5].left, c.left, 2) << c.pan;
    EXPECT_NEAR(out[5].right, c.right, 2) << c.pan;
    b->Stop();
  }
}

TEST_F(DSoundTest, RefusedValuesKeepThePreviousOnes) {
  IDirectSoundBuffer* b = Constant(1000, 100);
  ASSERT_EQ(b->SetVolume(-605), DS_OK);
  // Volume must lie in -10000..0, pan in -10000..10000 and frequency in 100..100000. Each refusal
  // leaves the last accepted value in place.
  EXPECT_EQ(b->SetVolume(650), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->SetPan(4000), DS_OK);
  EXPECT_EQ(b->SetPan(12000), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetPan(-10001), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->SetFrequency(22050), DS_OK);
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(100001), DSERR_INVALIDPARAM);
  LONG volume = 0, pan = 0;
  DWORD hz = 0;
  b->GetVolume(&volume);
  b->GetPan(&pan);
  b->GetFrequency(&hz);
  EXPECT_EQ(volume, -605);
  EXPECT_EQ(pan, 4000);
  EXPECT_EQ(hz, 22050u);
  // DSBFREQUENCY_ORIGINAL returns to the rate the buffer was created with.
  ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 44100u);
}

TEST_F(DSoundTest, ControlsOnlyWithTheirCapability) {
  // DSBCAPS_STATIC alone carries no control capability, so all three setters are refused.
  IDirectSoundBuffer* b = Make(1, 16, 44100, std::vector<uint8_t>(64), DSBCAPS_STATIC);
  EXPECT_EQ(b->SetVolume(0), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetPan(0), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetFrequency(44100), DSERR_CONTROLUNAVAIL);
}

// A ramp that rises by 64 per frame: the output rises by 64 x rate / 44100.
TEST_F(DSoundTest, FrequencyResamples) {
  std::vector<uint8_t> bytes(2000 * 2);
  for (int i = 0; i < 2000; ++i) {
    const int16_t v = static_cast<int16_t>(i * 16);
    std::memcpy(&bytes[2 * i], &v, 2);
  }
  struct Case {
    DWORD hz;
    double slope;
    size_t playedFrames;  // output frames until the one-shot ends
  } cases[] = {{44100, 16, 2000}, {88200, 32, 1000}, {22050, 8, 4000}, {22049, 8, 4001}};
  for (const Case& c : cases) {
    IDirectSoundBuffer* b = Make(1, 16, 44100, bytes);
    ASSERT_EQ(b->SetFrequency(c.hz), DS_OK);
    b->Play(0, 0, 0);
    // 200 ms is 8820 frames, enough for the longest case to end.
    const std::vector<Stereo> out = Run(200);
    EXPECT_NEAR(out[500].left - out[400].left, 100 * c.slope, 2) << c.hz;
    size_t last = 0;
    // Frame 0 of the ramp is 0 anyway, so the search starts at 1.
    for (size_t i = 1; i < out.size(); ++i)
      if (out[i].left != 0) last = i;
    EXPECT_NEAR(static_cast<double>(last + 1), static_cast<double>(c.playedFrames), 1.0) << c.hz;
    // A one-shot that reached its end reports no status bits.
    EXPECT_EQ(Status(b), 0u);
  }
}

TEST_F(DSoundTest, OneShotEndsLoopWraps) {
  IDirectSoundBuffer* once = Constant(1000, 441);
  IDirectSoundBuffer* loop = Constant(3000, 441);
  once->Play(0, 0, 0);
  loop->Play(0, 0, DSBPLAY_LOOPING);
  EXPECT_EQ(Status(once), static_cast<DWORD>(DSBSTATUS_PLAYING));
  EXPECT_EQ(Status(loop), static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  const std::vector<Stereo> out = Run(30);
  // 30 ms is 1323 frames. The one-shot covers frames 0 to 440, where both buffers add up to 4000,
  // and the loop wraps twice and fills the rest with 3000.
  ASSERT_EQ(out.size(), 1323u);
  EXPECT_EQ(out[440].left, 4000);
  EXPECT_EQ(out[441].left, 3000);
  EXPECT_EQ(out[1322].left, 3000);
  EXPECT_EQ(Status(once), 0u);
  EXPECT_EQ(Status(loop), static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  loop->Stop();
  EXPECT_EQ(Status(loop), 0u);
  const std::vector<Stereo> silent = Run(10);
  EXPECT_EQ(silent[0].left, 0);
}

TEST_F(DSoundTest, PlayGoesOnFromThePositionStopRewindsOnlyWithSetCurrentPosition) {
  std::vector<uint8_t> bytes(882 * 2);
  for (int i = 0; i < 882; ++i) {
    const int16_t v = static_cast<int16_t>(i);
    std::memcpy(&bytes[2 * i], &v, 2);
  }
  IDirectSoundBuffer* b = Make(1, 16, 44100, bytes);
  b->Play(0, 0, 0);
  // 5 ms at 44100 Hz is 220.5 frames; the mixer has played 220 whole frames, which is 440 bytes of
  // 16-bit mono.
  Run(5);  // 220 frames
  b->Stop();
  DWORD play = 0;
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 220u * 2);
  b->Play(0, 0, 0);
  EXPECT_EQ(Run(1)[0].left, 220);
  b->Stop();
  ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
  // A position equal to the buffer's 1764 bytes lies past the last valid offset.
  EXPECT_EQ(b->SetCurrentPosition(882 * 2), DSERR_INVALIDPARAM);
  b->Play(0, 0, 0);
  EXPECT_EQ(Run(1)[0].left, 0);
}

TEST_F(DSoundTest, DuplicatesShareSamplesNotSettings) {
  IDirectSoundBuffer* source = Constant(8000, 4410);
  IDirectSoundBuffer* dup = nullptr;
  ASSERT_EQ(ds->DuplicateSoundBuffer(source, &dup), DS_OK);
  buffers.push_back(dup);
  EXPECT_EQ(dsound::LiveBufferCount(), 2);
  // New samples written through the source reach the duplicate.
  void* p = nullptr;
  DWORD n = 0;
  ASSERT_EQ(source->Lock(0, 4410 * 2, &p, &n, nullptr, nullptr, 0), DS_OK);
  for (DWORD i = 0; i < n / 2; ++i) static_cast<int16_t*>(p)[i] = 4000;
  source->Unlock(p, n, nullptr, 0);
  dup->SetPan(DSBPAN_RIGHT);
  dup->Play(0, 0, 0);
  const std::vector<Stereo> out = Run(10);
  // The samples rewritten through the source reach the duplicate, but only the duplicate's own
  // right pan applies. The source was never played and keeps pan 0.
  EXPECT_EQ(out[10].left, 0);
  EXPECT_EQ(out[10].right, 4000);
  EXPECT_EQ(Status(source), 0u);
  LONG pan = 1;
  source->GetPan(&pan);
  EXPECT_EQ(pan, 0);
}

TEST_F(DSoundTest, EightBitStereoAndMonoSources) {
  // 8-bit unsigned: 0x80 is silence, 0xC0 is +16384.
  IDirectSoundBuffer* b8 = Make(2, 8, 44100, std::vector<uint8_t>(200, 0xC0));
  std::vector<uint8_t> stereo(100 * 4);
  for (int i = 0; i < 100; ++i) {
    const int16_t l = 1000, r = -2000;
    std::memcpy(&stereo[4 * i], &l, 2);
    std::memcpy(&stereo[4 * i + 2], &r, 2);
  }
  IDirectSoundBuffer* b16 = Make(2, 16, 44100, stereo);
  b8->Play(0, 0, 0);
  b16->Play(0, 0, 0);
  const std::vector<Stereo> out = Run(1);
  EXPECT_EQ(out[3].left, 16384 + 1000);
  EXPECT_EQ(out[3].right, 16384 - 2000);
}

TEST_F(DSoundTest, LoudMixesClip) {
  IDirectSoundBuffer* a = Constant(30000, 441);
  IDirectSoundBuffer* b = Constant(30000, 441);
  a->Play(0, 0, 0);
  b->Play(0, 0, 0);
  // Two samples of 30000 sum to 60000, which saturates at the int16 maximum instead of wrapping.
  EXPECT_EQ(Run(1)[0].left, 32767);
}

TEST_F(DSoundTest, BufferDescriptionsThatAreRefused) {
  struct Case {
    // The fields are the format tag, channels, bits and block align, then the rate, the buffer
    // size in bytes and the description size.
    WORD tag, channels, bits, align;
    DWORD rate, bytes, size;
    HRESULT result;
  } cases[] = {
      {1, 1, 16, 2, 22050, 100, 20, DS_OK},
      {1, 1, 16, 2, 22050, 100, 36, DS_OK},
      {1, 1, 16, 2, 22050, 100, 24, DSERR_INVALIDPARAM},
      {3, 1, 32, 4, 22050, 100, 20, DSERR_BADFORMAT},       // float
      {1, 0, 16, 0, 22050, 100, 20, DSERR_BADFORMAT},       // no channels
      {1, 3, 16, 6, 22050, 100, 20, DSERR_BADFORMAT},
      {1, 1, 24, 3, 22050, 100, 20, DSERR_BADFORMAT},
      {1, 1, 16, 2, 0, 100, 20, DSERR_BADFORMAT},           // 0 Hz
      {1, 1, 16, 2, 200000, 100, 20, DSERR_BADFORMAT},
      {1, 2, 16, 2, 22050, 100, 20, DSERR_BADFORMAT},       // wrong block align
      {1, 1, 16, 2, 22050, 0, 20, DSERR_INVALIDPARAM},
      {1, 1, 16, 2, 22050, 0x10000000, 20, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    WAVEFORMATEX f{c.tag, c.channels, c.rate, 0, c.align, c.bits, 0};
    DSBUFFERDESC desc{c.size, kFlags, c.bytes, 0, &f};
    // A non-null start value, so a refusal must visibly clear the output pointer.
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), c.result) << c.tag << " " << c.channels << " " << c.rate;
    if (b != nullptr) buffers.push_back(b);
    if (c.result != DS_OK) {
      EXPECT_EQ(b, nullptr);
    }
  }
}

TEST_F(DSoundTest, FormatComesBackAsCreated) {
  IDirectSoundBuffer* b = Make(2, 8, 11025, std::vector<uint8_t>(64, 0x80));
  DWORD size = 0;
  // A first call with no block asks only for the size the format needs.
  ASSERT_EQ(b->GetFormat(nullptr, 0, &size), DS_OK);
  ASSERT_GE(size, sizeof(WAVEFORMATEX));
  std::vector<uint8_t> block(size);
  auto* f = reinterpret_cast<WAVEFORMATEX*>(block.data());
  ASSERT_EQ(b->GetFormat(f, size, nullptr), DS_OK);
  EXPECT_EQ(f->nChannels, 2);
  EXPECT_EQ(f->wBitsPerSample, 8);
  EXPECT_EQ(f->nSamplesPerSec, 11025u);
  // 11025 Hz x 2 channels x 1 byte = 22050 bytes per second, filled in even though Make passed 0.
  EXPECT_EQ(f->nAvgBytesPerSec, 22050u);
}

TEST_F(DSoundTest, PrimaryBufferHoldsOnlyAFormat) {
  DSBUFFERDESC desc{20, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  EXPECT_EQ(primary->SetFormat(&f), DS_OK);
  IDirectSoundBuffer* dup = nullptr;
  EXPECT_EQ(ds->DuplicateSoundBuffer(primary, &dup), DSERR_INVALIDCALL);
  void* p = nullptr;
  DWORD n = 0;
  EXPECT_NE(primary->Lock(0, 4, &p, &n, nullptr, nullptr, 0), DS_OK);
  // The primary is released by hand because it is never in buffers.
  primary->Release();
}

TEST_F(DSoundTest, LockRanges) {
  IDirectSoundBuffer* b = Constant(0, 50);
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // The buffer is 50 frames, which is 100 bytes. Locking 40 bytes from offset 80 gives 20 bytes up
  // to the end and 20 more from the start.
  ASSERT_EQ(b->Lock(80, 40, &p1, &n1, &p2, &n2, 0), DS_OK);  // wraps past the end
  EXPECT_EQ(n1, 20u);
  EXPECT_EQ(n2, 20u);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  // A start at offset 100, which equals the size, and a length over the size are both refused.
  EXPECT_EQ(b->Lock(100, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  // The previous lock was already unlocked, so this Unlock has nothing to match.
  EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DSERR_INVALIDCALL);  // not locked
}

TEST_F(DSoundTest, FaultHooks) {
  IDirectSoundBuffer* b = Constant(0, 50);
  // Each fault field, once set, makes its call return that code until ResetFaults.
  dsound::GetFaults().lock = DSERR_BUFFERLOST;
  void* p = nullptr;
  DWORD n = 0;
  EXPECT_EQ(b->Lock(0, 100, &p, &n, nullptr, nullptr, 0), DSERR_BUFFERLOST);
  dsound::GetFaults().duplicate = DSERR_ALLOCATED;
  IDirectSoundBuffer* dup = reinterpret_cast<IDirectSoundBuffer*>(1);
  EXPECT_EQ(ds->DuplicateSoundBuffer(b, &dup), DSERR_ALLOCATED);
  EXPECT_EQ(dup, nullptr);
  dsound::GetFaults().createBuffer = DSERR_OUTOFMEMORY;
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  DSBUFFERDESC desc{20, kFlags, 100, 0, &f};
  IDirectSoundBuffer* c = nullptr;
  EXPECT_EQ(ds->CreateSoundBuffer(&desc, &c, nullptr), DSERR_OUTOFMEMORY);
  dsound::GetFaults().priorityLevel = DSERR_GENERIC;
  EXPECT_EQ(ds->SetCooperativeLevel(kWindow, DSSCL_PRIORITY), DSERR_GENERIC);
  // The priorityLevel fault does not affect DSSCL_NORMAL, but a null window is refused on its own.
  EXPECT_EQ(ds->SetCooperativeLevel(kWindow, DSSCL_NORMAL), DS_OK);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_INVALIDPARAM);
  dsound::GetFaults().create = DSERR_NODRIVER;
  IDirectSound* other = reinterpret_cast<IDirectSound*>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(other, nullptr);
}

TEST_F(DSoundTest, ModuleExportsDirectSoundCreate) {
  // The device must also be reachable the way a program finds it at run time: by loading the
  // module and looking up its export.
  HMODULE module = LoadLibraryA("dsound.dll");
  ASSERT_NE(module, nullptr);
  auto create = reinterpret_cast<DirectSoundCreateFunc>(GetProcAddress(module, "DirectSoundCreate"));
  ASSERT_NE(create, nullptr);
  IDirectSound* second = nullptr;
  ASSERT_EQ(create(nullptr, &second, nullptr), DS_OK);
  second->Release();
  FreeLibrary(module);
}

// Without global focus a buffer goes on silently while the application has no focus.
TEST_F(DSoundTest, GlobalFocusKeepsBuffersAudible) {
  std::vector<uint8_t> bytes(4410 * 2);
  for (size_t i = 0; i < 4410; ++i) {
    const int16_t v = static_cast<int16_t>(i);
    std::memcpy(&bytes[2 * i], &v, 2);
  }
  // Bytes of 0x01 make every global sample 0x0101, which is 257.
  IDirectSoundBuffer* global = Make(1, 16, 44100, std::vector<uint8_t>(4410 * 2, 0x01));
  IDirectSoundBuffer* local = Make(1, 16, 44100, bytes, kFlags & ~DSBCAPS_GLOBALFOCUS);
  IDirectSoundBuffer* localDup = nullptr;
  ASSERT_EQ(ds->DuplicateSoundBuffer(local, &localDup), DS_OK);
  buffers.push_back(localDup);
  global->Play(0, 0, 0);
  local->Play(0, 0, 0);
  platform::Mixer::SetApplicationFocus(false);
  // The duplicate starts while unfocused, at the same clock instant as the other buffers.
  localDup->Play(0, 0, 0);
  std::vector<Stereo> out = Run(10);
  // Only the global-focus buffer is heard at frame 100; the two ramps add nothing while unfocused.
  EXPECT_EQ(out[100].left, 0x0101);
  platform::Mixer::SetApplicationFocus(true);
  out = Run(10);
  // Both went on while silent: 441 frames in.
  EXPECT_EQ(out[0].left, 0x0101 + 441 + 441);
  EXPECT_EQ(Status(local), static_cast<DWORD>(DSBSTATUS_PLAYING));
}

TEST_F(DSoundTest, MasterGainScalesTheOutput) {
  IDirectSoundBuffer* b = Constant(20000, 441);
  {
    auto lock = platform::Mixer::Lock();
    // The gain is set under the mixer's lock, and the test ends by restoring 1.0 under a lock held
    // to the end of scope.
    platform::Mixer::SetMasterGain(0.5f);
  }
  b->Play(0, 0, 0);
  EXPECT_EQ(Run(1)[0].left, 10000);
  auto lock = platform::Mixer::Lock();
  platform::Mixer::SetMasterGain(1.0f);
}

// A stream voice as the music stand-ins use it: ready 16-bit PCM pulled by the
// mixer at the stream's own rate.
class RampStream : public platform::StreamSource {
 public:
  explicit RampStream(size_t total) : mTotal(total) {}
  // Fills up to frames stereo frames, frame k being 10k on the left and -10k on the right. It
  // returns how many it gave; fewer than asked, down to 0, is the end of the stream.
  size_t Pull(int16_t* out, size_t frames) override {
    size_t n = 0;
    for (; n < frames && mNext < mTotal; ++n, ++mNext) {
      out[2 * n] = static_cast<int16_t>(mNext * 10);
      out[2 * n + 1] = static_cast<int16_t>(-static_cast<int>(mNext) * 10);
    }
    return n;
  }

 private:
  size_t mTotal;
  size_t mNext = 0;
};

TEST_F(DSoundTest, StreamVoicesPullReadyPcm) {
  RampStream stream(3000);
  platform::Voice voice;
  voice.stream = &stream;
  voice.channels = 2;
  voice.rate = 22050;
  {
    auto lock = platform::Mixer::Lock();
    voice.playing = true;
    // The voice is marked playing and added under the lock, so the mixer never sees it half set
    // up.
    platform::Mixer::AddVoice(&voice);
  }
  const std::vector<Stereo> out = Run(200);
  EXPECT_EQ(out[0].left, 0);
  // At 22050 Hz each source frame spans two output frames, interpolated linearly, so output 1 lies
  // between 0 and 10.
  EXPECT_EQ(out[1].left, 5);  // halfway between the first two frames
  // Output frame 2000 is source frame 1000, which is 10000 and -10000.
  EXPECT_EQ(out[2000].left, 10000);
  EXPECT_EQ(out[2000].right, -10000);
  // 3000 frames at half the rate last 6000 output frames; then the voice ends.
  EXPECT_NE(out[5996].left, 0);
  EXPECT_EQ(out[6000].left, 0);
  auto lock = platform::Mixer::Lock();
  // The mixer clears playing once the stream runs dry. The voice is removed before it goes out of
  // scope.
  EXPECT_FALSE(voice.playing);
  platform::Mixer::RemoveVoice(&voice);
}

TEST(DirectSoundGainsTest, LawOfVolumeAndPan) {
  float l = 0, r = 0;
  platform::DirectSoundGains(0, 0, &l, &r);
  EXPECT_FLOAT_EQ(l, 1.0f);
  EXPECT_FLOAT_EQ(r, 1.0f);
  platform::DirectSoundGains(-2000, 1000, &l, &r);
  // A volume of -2000 gives 0.1 on both sides. A pan of 1000 takes a further 10 dB off the left,
  // 10 to the power -0.5.
  EXPECT_NEAR(l, 0.1 * std::pow(10.0, -0.5), 1e-6);
  EXPECT_NEAR(r, 0.1, 1e-6);
  platform::DirectSoundGains(-10000, 0, &l, &r);
  // At the -10000 floor the gain is exactly zero, not merely tiny.
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(r, 0.0f);
}

}  // namespace
