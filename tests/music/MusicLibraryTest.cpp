// The music libraries' stand-ins on their own: the decoders, and "bass.dll" and
// "fmod.dll" called through their exports, headless, with the mixed output read
// back while the manual clock moves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <thread>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bass.h"
#include "platform/Clock.h"
#include "platform/Fmod.h"
#include "platform/Mixer.h"
#include "platform/MusicDecode.h"
#include "platform/Present.h"

namespace {

const std::string kMusic = std::string(KITE_SOURCE_DIR) + "/gamedata/data/music/";
const std::string kData = std::string(KITE_TEST_DATA) + "/";
constexpr uint32_t kMixFrames = platform::kMixRate;  // a second of mixed sound

std::vector<uint8_t> Read(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(platform::ReadWholeFile(path, &bytes)) << path;
  return bytes;
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

// A PCM WAV file; chunk sizes as given (dataSize ~0u: the real size).
std::vector<uint8_t> Wav(int channels, int bits, uint32_t rate, const std::vector<uint8_t>& data,
                         uint32_t dataSize = ~0u, bool oddChunk = false) {
  std::vector<uint8_t> v;
  v.insert(v.end(), {'R', 'I', 'F', 'F'});
  Put32(v, 0);
  v.insert(v.end(), {'W', 'A', 'V', 'E'});
  if (oddChunk) {  // a chunk of odd length is followed by a pad byte
    v.insert(v.end(), {'n', 'o', 't', 'e'});
    Put32(v, 3);
    v.insert(v.end(), {1, 2, 3, 0});
  }
  v.insert(v.end(), {'f', 'm', 't', ' '});
  Put32(v, 16);
  Put16(v, 1);
  Put16(v, static_cast<uint32_t>(channels));
  Put32(v, rate);
  Put32(v, rate * static_cast<uint32_t>(channels * bits / 8));
  Put16(v, static_cast<uint32_t>(channels * bits / 8));
  Put16(v, static_cast<uint32_t>(bits));
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  Put32(v, dataSize == ~0u ? static_cast<uint32_t>(data.size()) : dataSize);
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

TEST(MusicDecode, WavCases) {
  const std::vector<uint8_t> four = {0, 1, 2, 3, 4, 5, 6, 7};
  const std::vector<uint8_t> whole = Wav(1, 16, 8000, four);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool ok;
    uint32_t frames;
  } cases[] = {
      {"16-bit stereo", Wav(2, 16, 22050, four), true, 2},
      {"8-bit mono", Wav(1, 8, 8000, four), true, 8},
      {"odd chunk padded", Wav(1, 16, 8000, four, ~0u, true), true, 4},
      {"data size beyond the file", Wav(1, 16, 8000, four, 1000000), true, 4},
      {"partial last frame dropped", Wav(2, 16, 8000, {0, 1, 2, 3, 4, 5}), true, 1},
      {"zero channels", Wav(0, 16, 8000, four), false, 0},
      {"zero rate", Wav(1, 16, 0, four), false, 0},
      {"24-bit", Wav(1, 24, 8000, four), false, 0},
      {"empty data", Wav(1, 16, 8000, {}), false, 0},
      {"cut in the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 30), false, 0},
  };
  for (const Case& c : cases) {
    platform::DecodedPcm pcm;
    EXPECT_EQ(platform::DecodeWav(c.file.data(), c.file.size(), &pcm), c.ok) << c.what;
    EXPECT_EQ(pcm.Frames(), c.frames) << c.what;
  }
}

TEST(MusicDecode, OggMp3AndModules) {
  platform::DecodedPcm pcm;
  std::vector<uint8_t> ogg = Read(kMusic + "music1.ogg");
  ASSERT_TRUE(platform::DecodeSound(ogg.data(), ogg.size(), &pcm));
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.rate, 22050u);
  const uint32_t whole = pcm.Frames();
  EXPECT_EQ(whole, 2268000u);  // 48 bars of three beats at 84 a minute

  // A file cut short decodes what it holds (or nothing), never more.
  ogg.resize(ogg.size() / 2);
  if (platform::DecodeOgg(ogg.data(), ogg.size(), &pcm)) {
    EXPECT_LT(pcm.Frames(), whole);
  }

  std::vector<uint8_t> mp3 = Read(kData + "tone.mp3");
  ASSERT_TRUE(platform::DecodeSound(mp3.data(), mp3.size(), &pcm));
  EXPECT_EQ(pcm.rate, 16000u);
  EXPECT_EQ(pcm.channels, 1);
  // 0.3 s, and the encoder's delay and padding.
  EXPECT_GE(pcm.Frames(), 4800u);
  EXPECT_LT(pcm.Frames(), 8000u);

  const std::vector<uint8_t> junk(4000, 0x5A);
  EXPECT_FALSE(platform::DecodeSound(junk.data(), junk.size(), &pcm));
  EXPECT_TRUE(pcm.bytes.empty());

  platform::RenderedModule mod;
  const std::vector<uint8_t> tune = Read(kMusic + "tune.mod");
  ASSERT_TRUE(platform::RenderModule(tune.data(), tune.size(), &mod));
  ASSERT_EQ(mod.orderFrames.size(), 4u);
  EXPECT_EQ(mod.orderFrames[0], 0u);
  for (size_t i = 1; i < 4; ++i) EXPECT_GT(mod.orderFrames[i], mod.orderFrames[i - 1]);
  EXPECT_GT(mod.pcm.Frames(), mod.orderFrames[3]);
  EXPECT_FALSE(platform::RenderModule(junk.data(), junk.size(), &mod));
  EXPECT_FALSE(platform::RenderModule(ogg.data(), ogg.size(), &mod));
}

// The game's three tunes each play for at least a minute and a half, and each
// loops without a seam: the step from its last frame back to its first is no
// larger than the steps the tune makes anywhere else (the 99.9th percentile of
// them), and its last bar rings on into the loop point instead of fading to
// silence (a loop faded out at its end pauses, and one cut off clicks).
TEST(MusicDecode, EachTuneLastsAMinuteAndAHalfAndLoopsWithoutASeam) {
  for (const char* name : {"music1.ogg", "music2.ogg", "music3.ogg"}) {
    const std::vector<uint8_t> ogg = Read(kMusic + name);
    platform::DecodedPcm pcm;
    ASSERT_TRUE(platform::DecodeOgg(ogg.data(), ogg.size(), &pcm)) << name;
    ASSERT_EQ(pcm.bits, 16) << name;
    const uint32_t frames = pcm.Frames();
    EXPECT_GE(frames, 90u * pcm.rate) << name << ": " << frames / pcm.rate << " s";
    ASSERT_GT(frames, pcm.rate) << name;
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.bytes.data());
    for (int c = 0; c < pcm.channels; ++c) {
      auto at = [&](uint32_t frame) { return static_cast<int>(samples[frame * pcm.channels + c]); };
      std::vector<int> steps;
      steps.reserve(frames);
      double all = 0, tail = 0;
      const uint32_t tailFrames = pcm.rate / 20;  // the last 50 ms
      for (uint32_t i = 0; i < frames; ++i) {
        const double v = at(i);
        all += v * v;
        if (i >= frames - tailFrames) tail += v * v;
        if (i + 1 < frames) steps.push_back(std::abs(at(i + 1) - at(i)));
      }
      std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
      const int usual = steps[steps.size() * 999 / 1000];
      const int seam = std::abs(at(0) - at(frames - 1));
      EXPECT_LE(seam, usual) << name << " channel " << c << ": " << at(frames - 1) << " then " << at(0);
      const double level = std::sqrt(all / frames), tailLevel = std::sqrt(tail / tailFrames);
      EXPECT_GT(tailLevel, level / 8) << name << " channel " << c;
    }
  }
}

// A chained Ogg file plays its first stream, up to where the format changes.
TEST(MusicDecode, ChainedOggUpToAChangeOfFormat) {
  const std::vector<uint8_t> mono = Read(kData + "mono.ogg");
  const std::vector<uint8_t> stereo = Read(kMusic + "music1.ogg");
  platform::DecodedPcm alone, chained;
  for (const auto& [first, second] : {std::pair{mono, stereo}, std::pair{stereo, mono}}) {
    std::vector<uint8_t> chain = first;
    chain.insert(chain.end(), second.begin(), second.end());
    ASSERT_TRUE(platform::DecodeOgg(first.data(), first.size(), &alone));
    ASSERT_TRUE(platform::DecodeSound(chain.data(), chain.size(), &chained)) << alone.channels;
    EXPECT_EQ(chained.channels, alone.channels);
    EXPECT_EQ(chained.rate, alone.rate);
    EXPECT_TRUE(chained.bytes == alone.bytes) << chained.bytes.size() << " bytes against " << alone.bytes.size();
  }
}

// Data that is not MP3 is refused rather than decoded from whatever looks like
// a frame somewhere in it; MP3 behind ID3 tags still decodes.
TEST(MusicDecode, OnlyMp3DataDecodesAsMp3) {
  const std::vector<uint8_t> mp3 = Read(kData + "tone.mp3");
  platform::DecodedPcm plain, pcm;
  ASSERT_TRUE(platform::DecodeMp3(mp3.data(), mp3.size(), &plain));

  std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  tagged.resize(30, 'x');
  tagged.insert(tagged.end(), 7, 0);  // padding after the tag
  tagged.insert(tagged.end(), mp3.begin(), mp3.end());
  ASSERT_TRUE(platform::DecodeSound(tagged.data(), tagged.size(), &pcm));
  EXPECT_EQ(pcm.bytes, plain.bytes);

  std::vector<uint8_t> noise(65536);
  uint32_t x = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  std::vector<uint8_t> lateFrames(3000 + mp3.size(), 'a');  // text, then frames far in
  std::copy(mp3.begin(), mp3.end(), lateFrames.begin() + 3000);
  std::vector<uint8_t> badSecond(mp3.begin(), mp3.end());
  badSecond[108] = 0x12;  // the first frame's successor is no frame
  const struct {
    const char* what;
    std::vector<uint8_t> data;
  } refused[] = {
      {"noise", noise},
      {"a module", Read(kMusic + "tune.mod")},
      {"a picture", Read(std::string(KITE_SOURCE_DIR) + "/gamedata/data/images/effects/glow.png")},
      {"text before the frames", lateFrames},
      {"a lone frame header", badSecond},
      {"a tag over the end", std::vector<uint8_t>{'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x7F, 0xFF, 0xFB}},
  };
  for (const auto& c : refused) {
    ASSERT_FALSE(c.data.empty()) << c.what;
    EXPECT_FALSE(platform::DecodeSound(c.data.data(), c.data.size(), &pcm)) << c.what;
    EXPECT_TRUE(pcm.bytes.empty()) << c.what;
  }
}

// ---------------------------------------------------------------- BASS

class BassLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::UseManualClock(true);
    platform::RegisterBassModule(true);
    exports = platform::BassExports(true);
    ASSERT_TRUE(Get<BASS_InitNew_t>("BASS_Init")(1, 44100, 0, nullptr, nullptr));
    platform::Mixer::StartCapture();
  }
  void TearDown() override {
    platform::SetBassDecodeHook(nullptr);
    platform::Mixer::StopCapture();
    Get<BASS_Free_t>("BASS_Free")();
  }
  template <typename F>
  F Get(const char* name) {
    for (const auto& [n, f] : exports)
      if (n == name) return reinterpret_cast<F>(f);
    ADD_FAILURE() << name;
    return nullptr;
  }
  // Peak level of the output over ms of game time.
  int Peak(uint32_t ms) {
    platform::AdvanceClock(ms);
    int peak = 0;
    for (int16_t s : platform::Mixer::TakeCapture()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
  }
  std::vector<platform::ModuleExport> exports;
};

TEST_F(BassLibrary, StreamsPlayStopKeepingTheirPlaceAndLoop) {
  // Half a second of a constant mono level at 8 kHz.
  std::vector<uint8_t> data(8000, 0);
  for (size_t i = 0; i < data.size(); i += 2) data[i + 1] = 0x40;  // 16384
  const std::vector<uint8_t> wav = Wav(1, 16, 8000, data);
  const HSTREAM s = Get<BASS_StreamCreateFile_t>("BASS_StreamCreateFile")(1, wav.data(), 0,
                                                                          static_cast<DWORD>(wav.size()), 0);
  ASSERT_NE(s, 0u);
  auto play = Get<BASS_ChannelPlay_t>("BASS_ChannelPlay");
  auto active = Get<BASS_ChannelIsActive_t>("BASS_ChannelIsActive");
  auto attributes = Get<BASS_ChannelSetAttributes_t>("BASS_ChannelSetAttributes");
  EXPECT_EQ(active(s), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  ASSERT_TRUE(attributes(s, -1, 50, -101));
  ASSERT_TRUE(play(s, 0));
  EXPECT_EQ(active(s), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  EXPECT_NEAR(Peak(100), 8192, 2);  // channel volume 50 of 100, linear

  // Stop keeps the place; playing without restart goes on from there.
  ASSERT_TRUE(Get<BASS_ChannelStop_t>("BASS_ChannelStop")(s));
  platform::BassChannelState st;
  ASSERT_TRUE(platform::GetBassChannelState(s, &st));
  const uint64_t at = st.frame;
  EXPECT_NEAR(static_cast<double>(at), 800, 10);
  EXPECT_EQ(Peak(100), 0);
  play(s, 0);
  ASSERT_TRUE(platform::GetBassChannelState(s, &st));
  EXPECT_EQ(st.frame, at);
  ASSERT_TRUE(Get<BASS_ChannelPause_t>("BASS_ChannelPause")(s));
  EXPECT_EQ(active(s), static_cast<DWORD>(BASS_ACTIVE_PAUSED));
  play(s, 0);

  // A one-shot ends by itself; a looping channel goes on.
  Peak(600);
  EXPECT_EQ(active(s), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  Get<BASS_ChannelSetFlags_t>("BASS_ChannelSetFlags")(s, BASS_SAMPLE_LOOP);
  play(s, 1);
  EXPECT_GT(Peak(1200), 8000);
  EXPECT_EQ(active(s), static_cast<DWORD>(BASS_ACTIVE_PLAYING));

  // Master volumes of streams scale what is heard.
  Get<BASS_SetConfig_t>("BASS_SetConfig")(BASS_CONFIG_GVOL_STREAM, 50);
  EXPECT_NEAR(Peak(100), 4096, 2);
  EXPECT_TRUE(Get<BASS_StreamFree_t>("BASS_StreamFree")(s));
  EXPECT_FALSE(play(s, 0));
  EXPECT_EQ(Get<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_HANDLE);
}

// An Ogg Vorbis stream decodes as it plays: creating it decodes a first piece
// only, playing a little ahead of the position, and what the mixer makes of it
// is, sample for sample, what it made of the same sound decoded whole (here a
// WAV of that sound): played from the start, stopped and resumed where it
// stood, set to a position and looping over its end. A tune damaged or cut
// part of the way sounds as its whole decode does, and ends (or loops) where
// that ends; a position past it is refused.
TEST_F(BassLibrary, AnOggStreamDecodesAsItPlaysAndSoundsAsDecodedWhole) {
  const std::vector<uint8_t> intact = Read(kMusic + "music1.ogg");
  std::vector<uint8_t> damaged = intact;
  std::fill(damaged.begin() + damaged.size() / 2, damaged.begin() + damaged.size() / 2 + 4096, 0);
  const std::vector<uint8_t> cut(intact.begin(), intact.begin() + intact.size() * 3 / 5);
  auto create = Get<BASS_StreamCreateFile_t>("BASS_StreamCreateFile");
  auto play = Get<BASS_ChannelPlay_t>("BASS_ChannelPlay");
  auto stop = Get<BASS_ChannelStop_t>("BASS_ChannelStop");
  auto setPos = Get<BASS_ChannelSetPosition_t>("BASS_ChannelSetPosition");
  auto setFlags = Get<BASS_ChannelSetFlags_t>("BASS_ChannelSetFlags");
  auto active = Get<BASS_ChannelIsActive_t>("BASS_ChannelIsActive");
  auto free = Get<BASS_StreamFree_t>("BASS_StreamFree");
  // What the mixer gives for a channel, frame counts exact (the manual clock
  // stands, so nothing but Render mixes), with the answers of the calls.
  struct Heard {
    std::vector<int16_t> sound;
    std::vector<DWORD> answers;
  };
  auto listen = [&](HSTREAM h, uint32_t frames, uint32_t rate) {
    Heard heard;
    auto mix = [&](uint32_t n) {
      std::vector<int16_t> out(2 * n);
      platform::Mixer::Render(out.data(), n);
      heard.sound.insert(heard.sound.end(), out.begin(), out.end());
    };
    heard.answers.push_back(play(h, 1));
    mix(kMixFrames / 2);
    heard.answers.push_back(stop(h));
    mix(1000);
    heard.answers.push_back(play(h, 0));  // on from where it stood
    mix(kMixFrames / 4);
    heard.answers.push_back(setPos(h, static_cast<QWORD>(frames / 2) * 4));
    mix(kMixFrames / 4);
    heard.answers.push_back(setFlags(h, BASS_SAMPLE_LOOP));
    heard.answers.push_back(setPos(h, static_cast<QWORD>(frames - rate / 4) * 4));
    mix(kMixFrames);  // over the end and on from the beginning
    heard.answers.push_back(active(h));
    heard.answers.push_back(setFlags(h, 0));
    mix(kMixFrames * 103);  // to the end: a one-shot ends there
    heard.answers.push_back(active(h));
    return heard;
  };
  const struct {
    const char* what;
    const std::vector<uint8_t>& ogg;
  } cases[] = {{"intact", intact}, {"damaged half-way", damaged}, {"cut short", cut}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::DecodedPcm whole;
    ASSERT_TRUE(platform::DecodeOgg(c.ogg.data(), c.ogg.size(), &whole));
    const std::vector<uint8_t> wav = Wav(whole.channels, 16, whole.rate, whole.bytes);
    const HSTREAM ogg = create(1, c.ogg.data(), 0, static_cast<DWORD>(c.ogg.size()), 0);
    const HSTREAM pcm = create(1, wav.data(), 0, static_cast<DWORD>(wav.size()), 0);
    ASSERT_NE(ogg, 0u);
    ASSERT_NE(pcm, 0u);
    platform::BassChannelState st;
    ASSERT_TRUE(platform::GetBassChannelState(ogg, &st));
    EXPECT_GT(st.decoded, 0u);
    EXPECT_LE(st.decoded, whole.rate / 4) << "of " << whole.Frames();
    if (&c.ogg == &intact) {  // the length it claims is the length it has
      EXPECT_EQ(st.frames, whole.Frames());
      EXPECT_EQ(Get<BASS_ChannelGetLength_t>("BASS_ChannelGetLength")(ogg), whole.bytes.size());
    }
    play(ogg, 1);
    std::vector<int16_t> out(2 * kMixFrames);
    platform::Mixer::Render(out.data(), kMixFrames);
    stop(ogg);
    ASSERT_TRUE(platform::GetBassChannelState(ogg, &st));
    EXPECT_LE(st.decoded, st.frame + whole.rate / 4);

    const Heard streamed = listen(ogg, whole.Frames(), whole.rate);
    const Heard decoded = listen(pcm, whole.Frames(), whole.rate);
    EXPECT_EQ(streamed.answers, decoded.answers);
    ASSERT_EQ(streamed.sound.size(), decoded.sound.size());
    const auto differ = std::mismatch(streamed.sound.begin(), streamed.sound.end(), decoded.sound.begin());
    EXPECT_TRUE(differ.first == streamed.sound.end())
        << "first difference at sample " << (differ.first - streamed.sound.begin()) << " of " << streamed.sound.size();
    EXPECT_GT(*std::max_element(streamed.sound.begin(), streamed.sound.end()), 1000);
    EXPECT_EQ(streamed.answers.back(), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    ASSERT_TRUE(platform::GetBassChannelState(ogg, &st));
    EXPECT_EQ(st.frames, whole.Frames());
    EXPECT_EQ(st.decoded, whole.Frames());
    // Past the end of the sound there is no position, whether or not it is damaged.
    EXPECT_FALSE(setPos(ogg, static_cast<QWORD>(whole.Frames() + 1) * 4));
    EXPECT_EQ(Get<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_POSITION);
    EXPECT_TRUE(free(ogg));
    EXPECT_TRUE(free(pcm));
  }
  // A file with Ogg Vorbis headers but no sound after them is refused when created.
  std::vector<uint8_t> headers = intact;
  headers.resize(6000);
  EXPECT_EQ(create(1, headers.data(), 0, static_cast<DWORD>(headers.size()), 0), 0u);
  EXPECT_EQ(Get<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_FILEFORM);
}

// Streams are created, played, set and freed while another thread mixes them
// (the audio thread of a device): a stream freed in the middle of decoding
// takes its decoder with it, and the mixer never reads what has gone.
TEST_F(BassLibrary, StreamsFreedWhileTheMixerDecodesThem) {
  const std::vector<uint8_t> ogg = Read(kMusic + "music2.ogg");
  auto create = Get<BASS_StreamCreateFile_t>("BASS_StreamCreateFile");
  auto play = Get<BASS_ChannelPlay_t>("BASS_ChannelPlay");
  auto setPos = Get<BASS_ChannelSetPosition_t>("BASS_ChannelSetPosition");
  auto free = Get<BASS_StreamFree_t>("BASS_StreamFree");
  std::atomic<bool> done{false};
  std::atomic<int> mixes{0};
  std::thread mixer([&] {
    std::vector<int16_t> out(2 * 512);
    while (!done) {
      platform::Mixer::Render(out.data(), 512);
      ++mixes;
    }
  });
  for (int round = 0; round < 20; ++round) {
    const HSTREAM a = create(1, ogg.data(), 0, static_cast<DWORD>(ogg.size()), BASS_SAMPLE_LOOP);
    const HSTREAM b = create(1, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    play(a, 1);
    play(b, 1);
    setPos(b, static_cast<QWORD>(round) * 22050 * 4);
    for (const int start = mixes; mixes < start + 2;) std::this_thread::yield();
    EXPECT_TRUE(free(round % 2 == 0 ? a : b));
    EXPECT_TRUE(free(round % 2 == 0 ? b : a));
  }
  done = true;
  mixer.join();
}

TEST_F(BassLibrary, ModulesStartAtOrdersAndRefuseOtherData) {
  const std::vector<uint8_t> tune = Read(kMusic + "tune.mod");
  auto load = Get<BASS_MusicLoadNew_t>("BASS_MusicLoad");
  const HMUSIC m = load(1, tune.data(), 0, static_cast<DWORD>(tune.size()), 0x204, 0);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(Get<BASS_MusicGetOrders_t>("BASS_MusicGetOrders")(m), 4u);
  platform::RenderedModule rendered;
  ASSERT_TRUE(platform::RenderModule(tune.data(), tune.size(), &rendered));
  auto setPos = Get<BASS_ChannelSetPosition_t>("BASS_ChannelSetPosition");
  platform::BassChannelState st;
  struct {
    int64_t position;
    uint64_t frame;
  } cases[] = {
      {static_cast<int64_t>(static_cast<int32_t>(0x80000002u)), rendered.orderFrames[2]},
      {static_cast<int64_t>(static_cast<int32_t>(0x80000003u)), rendered.orderFrames[3]},
      {static_cast<int64_t>(static_cast<int32_t>(0x8000FFFFu)), 0},  // no such order: the start
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(setPos(m, static_cast<QWORD>(c.position)));
    ASSERT_TRUE(platform::GetBassChannelState(m, &st));
    EXPECT_EQ(st.frame, c.frame);
  }
  Get<BASS_ChannelPlay_t>("BASS_ChannelPlay")(m, 0);
  EXPECT_GT(Peak(200), 1000);
  EXPECT_TRUE(Get<BASS_MusicFree_t>("BASS_MusicFree")(m));

  const std::vector<uint8_t> ogg = Read(kMusic + "music2.ogg");
  EXPECT_EQ(load(1, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 0x204, 0), 0u);
  EXPECT_EQ(Get<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_FILEFORM);
}

// A load decodes without holding the library: the player's other calls (a
// volume set on every update of the main thread) go through meanwhile. The
// call is made from a thread of its own, waited for with a deadline and
// joined only after the load has returned, so that a decode that holds the
// library again fails the test instead of hanging it.
BASS_ChannelSetAttributes_t gSetAttributes = nullptr;
BASS_Free_t gFree = nullptr;
DWORD gPlaying = 0;
bool gCallWentThrough = false;
std::thread gCaller;

TEST_F(BassLibrary, CallsDuringADecodeDoNotWaitForIt) {
  const std::vector<uint8_t> wav = Wav(1, 16, 8000, std::vector<uint8_t>(800, 0));
  gPlaying = Get<BASS_StreamCreateFile_t>("BASS_StreamCreateFile")(1, wav.data(), 0, static_cast<DWORD>(wav.size()),
                                                                  BASS_SAMPLE_LOOP);
  ASSERT_NE(gPlaying, 0u);
  gSetAttributes = Get<BASS_ChannelSetAttributes_t>("BASS_ChannelSetAttributes");
  gFree = Get<BASS_Free_t>("BASS_Free");
  struct HookReset {
    ~HookReset() {
      platform::SetBassDecodeHook(nullptr);
      if (gCaller.joinable()) gCaller.join();
    }
  } hookReset;
  platform::SetBassDecodeHook([] {
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = done->get_future();
    gCaller = std::thread([done] { done->set_value(gSetAttributes(gPlaying, -1, 30, 0) != FALSE); });
    // Held by the decode, the call would wait until the hook returns.
    gCallWentThrough = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready && answer.get();
  });
  const std::vector<uint8_t> ogg = Read(kMusic + "music2.ogg");
  const std::vector<uint8_t> mod = Read(kMusic + "tune.mod");
  struct Case {
    const char* what;
    std::function<DWORD()> load;
  } cases[] = {
      {"stream", [&] { return Get<BASS_StreamCreateFile_t>("BASS_StreamCreateFile")(1, ogg.data(), 0,
                                                                                  static_cast<DWORD>(ogg.size()), 0); }},
      {"module", [&] { return Get<BASS_MusicLoadNew_t>("BASS_MusicLoad")(1, mod.data(), 0,
                                                                       static_cast<DWORD>(mod.size()), 0x204, 0); }},
  };
  for (const Case& c : cases) {
    gCallWentThrough = false;
    EXPECT_NE(c.load(), 0u) << c.what;
    if (gCaller.joinable()) gCaller.join();  // the load has let go of the library by now
    ASSERT_TRUE(gCallWentThrough) << c.what;
  }
  platform::SetBassDecodeHook(nullptr);
  DWORD volume = 0;
  ASSERT_TRUE(Get<BASS_ChannelGetAttributes_t>("BASS_ChannelGetAttributes")(gPlaying, nullptr, &volume, nullptr));
  EXPECT_EQ(volume, 30u);
  // A library freed while a load decoded takes no channel from it.
  platform::SetBassDecodeHook([] { gFree(); });
  EXPECT_EQ(cases[0].load(), 0u);
  EXPECT_EQ(Get<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_INIT);
  platform::SetBassDecodeHook(nullptr);
  ASSERT_TRUE(Get<BASS_InitNew_t>("BASS_Init")(1, 44100, 0, nullptr, nullptr));
}

TEST(BassGenerations, TheNewerOneHasConfigurationOptions) {
  auto find = [](const std::vector<platform::ModuleExport>& e, const std::string& name) {
    for (const auto& [n, f] : e)
      if (n == name) return true;
    return false;
  };
  const auto newer = platform::BassExports(true);
  const auto older = platform::BassExports(false);
  EXPECT_TRUE(find(newer, "BASS_SetConfig"));
  EXPECT_FALSE(find(older, "BASS_SetConfig"));
  EXPECT_EQ(newer.size(), older.size() + 1);
  for (const char* name : {"BASS_Init", "BASS_MusicLoad", "BASS_PluginLoad", "BASS_ChannelGetLength",
                           "BASS_ChannelPreBuf", "BASS_SetGlobalVolumes", "BASS_ErrorGetCode"}) {
    EXPECT_TRUE(find(newer, name)) << name;
    EXPECT_TRUE(find(older, name)) << name;
  }
  platform::RegisterBassModule(true);
}

// ---------------------------------------------------------------- FMOD

class FmodLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::UseManualClock(true);
    for (const auto& [n, f] : platform::FmodExports()) fn[n] = f;
    ASSERT_EQ(fn.size(), 30u);
    ASSERT_TRUE(Get<FSOUND_Init_t>("_FSOUND_Init@12")(44100, 64, 2));
    platform::Mixer::StartCapture();
  }
  void TearDown() override {
    platform::Mixer::StopCapture();
    Get<FSOUND_Close_t>("_FSOUND_Close@0")();
  }
  template <typename F>
  F Get(const std::string& name) {
    return reinterpret_cast<F>(fn.at(name));
  }
  std::map<std::string, FARPROC> fn;
};

TEST_F(FmodLibrary, SamplesLockLoopFromTheirLoopStartAndPlayOnNumberedChannels) {
  auto alloc = Get<FSOUND_Sample_Alloc_t>("_FSOUND_Sample_Alloc@28");
  FSOUND_SAMPLE* s = alloc(-1, 1000, FSOUND_MONO | FSOUND_16BITS | FSOUND_LOOP_NORMAL, 44100, 255, 128, 0);
  ASSERT_NE(s, nullptr);
  void *p1 = nullptr, *p2 = nullptr;
  unsigned int n1 = 0, n2 = 0;
  auto lock = Get<FSOUND_Sample_Lock_t>("_FSOUND_Sample_Lock@28");
  ASSERT_TRUE(lock(s, 0, 2000, &p1, &p2, &n1, &n2));
  EXPECT_EQ(n1, 2000u);
  EXPECT_EQ(p2, nullptr);
  // Frames 0..599 silent, 600..999 at 10000.
  auto* samples = static_cast<int16_t*>(p1);
  for (int i = 600; i < 1000; ++i) samples[i] = 10000;
  Get<FSOUND_Sample_Unlock_t>("_FSOUND_Sample_Unlock@20")(s, p1, p2, n1, n2);
  EXPECT_FALSE(lock(s, 2000, 10, &p1, &p2, &n1, &n2));  // past the end
  EXPECT_EQ(Get<FSOUND_Sample_GetLength_t>("_FSOUND_Sample_GetLength@4")(s), 1000u);
  int rate = 0;
  Get<FSOUND_Sample_GetDefaults_t>("_FSOUND_Sample_GetDefaults@20")(s, &rate, nullptr, nullptr, nullptr);
  EXPECT_EQ(rate, 44100);
  EXPECT_FALSE(Get<FSOUND_Sample_SetLoopPoints_t>("_FSOUND_Sample_SetLoopPoints@12")(s, 600, 401));
  ASSERT_TRUE(Get<FSOUND_Sample_SetLoopPoints_t>("_FSOUND_Sample_SetLoopPoints@12")(s, 600, 400));

  ASSERT_EQ(Get<FSOUND_PlaySound_t>("_FSOUND_PlaySound@8")(7, s), 7);
  Get<FSOUND_SetVolume_t>("_FSOUND_SetVolume@8")(7, 50);
  Get<FSOUND_SetLoopMode_t>("_FSOUND_SetLoopMode@8")(7, FSOUND_LOOP_NORMAL);
  // After the silent intro the loop part repeats: a second later it still sounds.
  platform::AdvanceClock(1000);
  std::vector<int16_t> pcm = platform::Mixer::TakeCapture();
  ASSERT_GT(pcm.size(), 2000u);
  EXPECT_EQ(pcm[0], 0);
  EXPECT_NEAR(pcm[pcm.size() - 2], 5000, 2);
  EXPECT_TRUE(Get<FSOUND_IsPlaying_t>("_FSOUND_IsPlaying@4")(7));
  EXPECT_FALSE(Get<FSOUND_IsPlaying_t>("_FSOUND_IsPlaying@4")(8));
  EXPECT_EQ(Get<FSOUND_PlaySound_t>("_FSOUND_PlaySound@8")(64, s), -1);

  // Played once, it ends by itself.
  Get<FSOUND_SetLoopMode_t>("_FSOUND_SetLoopMode@8")(7, FSOUND_LOOP_OFF);
  platform::AdvanceClock(100);
  EXPECT_FALSE(Get<FSOUND_IsPlaying_t>("_FSOUND_IsPlaying@4")(7));
  Get<FSOUND_Sample_Free_t>("_FSOUND_Sample_Free@4")(s);
  EXPECT_EQ(Get<FSOUND_Sample_GetLength_t>("_FSOUND_Sample_GetLength@4")(s), 0u);
}

TEST_F(FmodLibrary, FilesAndModules) {
  auto load = Get<FSOUND_Sample_Load_t>("_FSOUND_Sample_Load@16");
  FSOUND_SAMPLE* ogg = load(-1, (kData + "mono.ogg").c_str(), 0, 0);
  ASSERT_NE(ogg, nullptr);
  EXPECT_EQ(Get<FSOUND_Sample_GetMode_t>("_FSOUND_Sample_GetMode@4")(ogg) & (FSOUND_MONO | FSOUND_8BITS),
            static_cast<unsigned>(FSOUND_MONO));
  EXPECT_EQ(load(-1, (kData + "missing.ogg").c_str(), 0, 0), nullptr);
  EXPECT_EQ(load(-1, KITE_TEST_DATA, 0, 0), nullptr);  // a folder
  Get<FSOUND_Sample_Free_t>("_FSOUND_Sample_Free@4")(ogg);

  auto loadSong = Get<FMUSIC_LoadSong_t>("_FMUSIC_LoadSong@4");
  EXPECT_EQ(loadSong((kMusic + "music1.ogg").c_str()), nullptr);
  FMUSIC_MODULE* m = loadSong((kMusic + "tune.mod").c_str());
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(Get<FMUSIC_PlaySong_t>("_FMUSIC_PlaySong@4")(m));
  EXPECT_FALSE(Get<FMUSIC_SetOrder_t>("_FMUSIC_SetOrder@8")(m, -1));
  EXPECT_TRUE(Get<FMUSIC_SetOrder_t>("_FMUSIC_SetOrder@8")(m, 2));
  platform::FmodPlayState st;
  ASSERT_TRUE(platform::GetFmodModuleState(m, &st));
  EXPECT_GT(st.frame, 0u);
  EXPECT_TRUE(st.looping);
  Get<FMUSIC_SetLooping_t>("_FMUSIC_SetLooping@8")(m, 1);
  Get<FMUSIC_SetMasterVolume_t>("_FMUSIC_SetMasterVolume@8")(m, 25);
  ASSERT_TRUE(platform::GetFmodModuleState(m, &st));
  EXPECT_FALSE(st.looping);
  EXPECT_FLOAT_EQ(st.gain, 0.25f);
  EXPECT_TRUE(Get<FMUSIC_IsPlaying_t>("_FMUSIC_IsPlaying@4")(m));
  Get<FMUSIC_StopSong_t>("_FMUSIC_StopSong@4")(m);
  EXPECT_FALSE(Get<FMUSIC_IsPlaying_t>("_FMUSIC_IsPlaying@4")(m));
}

}  // namespace
