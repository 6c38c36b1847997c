// The mixer's audio device when there is none to open: the ALSA library's own
// reports of the failed open are kept off standard error, and the program says
// once that it found no device and goes on without sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Mixer.h"
#include "platform/Present.h"

namespace {

TEST(AudioDevice, NoDeviceIsSaidOnceAndQuietly) {
  // A device name ALSA does not know: its open fails on any machine.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "kite-no-such-device", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // a display of sorts: not headless
  unsetenv("KITE_HEADLESS");
  platform::SetHeadless(false);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(platform::Mixer::Acquire()) << i;
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("No audio device was found", 0), 0u) << said;
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_FALSE(platform::Mixer::IsOpen());
  platform::SetHeadless(true);
}

}  // namespace
