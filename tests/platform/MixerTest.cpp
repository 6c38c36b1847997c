// What the mixer writes for the device: the mix, scaled by the master gain,
// rounded to the nearest sample (half to even) and held within 16 bits, the
// same for every sample of a buffer however long the buffer is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Mixer.h"

namespace {

TEST(MixerOutput, SamplesAreRoundedHalfToEvenAndHeldWithinRange) {
  // Left and right of each frame; at the mix rate the voice is not resampled.
  const std::vector<int16_t> frames = {1,  3,   5,    -1,    -3,    -5,    7,     9,     20000, -20000,
                                       11, -11, 32767, -32768, 101,  -101,  0,     2,     4,     6,
                                       13, 15,  -7,   -9,    17,    19};
  struct Case {
    float gainLeft, gainRight, master;
  };
  const Case cases[] = {{0.5f, 0.5f, 1.0f}, {2.0f, 1.5f, 1.0f}, {1.0f, 0.25f, 0.5f}, {1.0f, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gainLeft);
    platform::Voice voice;
    voice.data = reinterpret_cast<const uint8_t*>(frames.data());
    voice.frames = static_cast<uint32_t>(frames.size() / 2);
    voice.channels = 2;
    voice.gainLeft = c.gainLeft;
    voice.gainRight = c.gainRight;
    voice.playing = true;
    float master = 0;
    {
      auto lock = platform::Mixer::Lock();
      master = platform::Mixer::GetMasterGain();
      platform::Mixer::SetMasterGain(c.master);
      platform::Mixer::AddVoice(&voice);
    }
    // An odd count: whole groups of samples and a few left over.
    std::vector<int16_t> out(frames.size(), 12345);
    platform::Mixer::Render(out.data(), frames.size() / 2);
    {
      auto lock = platform::Mixer::Lock();
      platform::Mixer::RemoveVoice(&voice);
      platform::Mixer::SetMasterGain(master);
    }
    for (size_t k = 0; k < frames.size(); ++k) {
      const float mixed = static_cast<float>(frames[k]) * (k % 2 == 0 ? c.gainLeft : c.gainRight) * c.master;
      const float held = std::clamp(mixed, -32768.0f, 32767.0f);
      EXPECT_EQ(out[k], static_cast<int16_t>(std::nearbyint(held))) << "sample " << k;
    }
  }
  // Halves go to the even neighbour.
  const int16_t halves[] = {1, 3, 5, -1, -3, -5};
  platform::Voice voice;
  voice.data = reinterpret_cast<const uint8_t*>(halves);
  voice.frames = 3;
  voice.channels = 2;
  voice.gainLeft = voice.gainRight = 0.5f;
  voice.playing = true;
  {
    auto lock = platform::Mixer::Lock();
    platform::Mixer::AddVoice(&voice);
  }
  int16_t out[6];
  platform::Mixer::Render(out, 3);
  {
    auto lock = platform::Mixer::Lock();
    platform::Mixer::RemoveVoice(&voice);
  }
  const int16_t expected[] = {0, 2, 2, 0, -2, -2};
  EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0)
      << out[0] << " " << out[1] << " " << out[2] << " " << out[3] << " " << out[4] << " " << out[5];
}

}  // namespace
