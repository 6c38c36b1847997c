// A tune the script loads that does not load is said on standard error with
// what is wrong with its file; without an audio device no tune loads, and an
// intact tune is then not called damaged (the missing device is said once,
// by the mixer, when the music player starts).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Bass.h"
#include "platform/Present.h"
#include "script/LuaManager.h"
#include "sound/BassMusicInterface.h"
#include "ui/ScriptFunctions.h"

namespace Kite {
namespace {

const std::string kTitleTune = std::string(KITE_SOURCE_DIR) + "/gamedata/data/music/music1.ogg";

// What the script's LoadMusic says of a file with the given player behind it.
std::string SaidOfLoading(MusicInterface* player, const std::string& path) {
  ScriptSoundServices& services = GetScriptSoundServices();
  const ScriptSoundServices saved = services;
  services.loadMusic = [player](int id, const std::string& file) { return player->LoadMusic(id, file); };
  services.musicHasOutput = [player] { return player->HasOutput(); };
  std::string said;
  {
    LuaManager lua;
    RegisterResourceScriptFunctions(&lua);
    ::testing::internal::CaptureStderr();
    lua.DoString("LoadMusic(4, '" + path + "')");
    said = ::testing::internal::GetCapturedStderr();
  }
  services = saved;
  return said;
}

TEST(MusicWithoutDevice, AnIntactTuneIsNotCalledDamagedForWantOfADevice) {
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "kite-music-no-device";
  std::filesystem::create_directories(scratch);
  const std::string damaged = (scratch / "damaged.ogg").string();
  if (FILE* f = std::fopen(damaged.c_str(), "wb")) {
    std::fputs("OggS but nothing a decoder could read", f);
    std::fclose(f);
  }
  const std::string missing = (scratch / "missing.ogg").string();
  platform::RegisterBassModule(true);

  // With an output (headless, the mixer follows the clock): the damaged and
  // the missing file are said, the intact one plays.
  platform::SetHeadless(true);
  {
    auto player = std::make_unique<BassMusicInterface>(nullptr);
    EXPECT_TRUE(player->HasOutput());
    EXPECT_EQ(SaidOfLoading(player.get(), kTitleTune), "");
    EXPECT_NE(SaidOfLoading(player.get(), damaged).find("cannot be decoded"), std::string::npos);
    EXPECT_NE(SaidOfLoading(player.get(), missing).find("cannot be opened"), std::string::npos);
  }

  // Without a device (a device name ALSA does not know, a display of sorts so
  // that the program is not headless): nothing loads, and only a file that
  // cannot be opened is said.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "kite-no-such-device", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  unsetenv("KITE_HEADLESS");
  platform::SetHeadless(false);
  ::testing::internal::CaptureStderr();
  auto player = std::make_unique<BassMusicInterface>(nullptr);
  const std::string notice = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(notice.rfind("No audio device was found", 0), 0u) << notice;
  EXPECT_FALSE(player->HasOutput());
  EXPECT_FALSE(player->LoadMusic(0, kTitleTune));
  EXPECT_EQ(SaidOfLoading(player.get(), kTitleTune), "") << "the title tune is intact";
  EXPECT_EQ(SaidOfLoading(player.get(), damaged), "") << "nothing can be told of it without a device";
  EXPECT_NE(SaidOfLoading(player.get(), missing).find("cannot be opened"), std::string::npos);
  // The player of a run without sound has no output either.
  MusicInterface silent;
  EXPECT_EQ(SaidOfLoading(&silent, kTitleTune), "");
  player.reset();
  platform::SetHeadless(true);
  std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace Kite
