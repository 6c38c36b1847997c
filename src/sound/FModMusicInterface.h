// The music player over the FMOD 3 library. A song is module music, loaded and
// played by the library's module functions, or a sample song: a whole Ogg
// Vorbis file decoded into one library sample (optionally an intro followed by
// a repeated loop part) that plays on the channel numbered by its id. Decoded
// music is kept as plain WAV files in the "cached" folder, so later loads skip
// the decoding.
#pragma once

#include <map>
#include <mutex>

#include "platform/Fmod.h"
#include "sound/MusicInterface.h"

namespace Kite {

struct FModSong {
  FSOUND_SAMPLE* mSample = nullptr;
  FMUSIC_MODULE* mModule = nullptr;
  double mVolume = 0.0;
  double mFadeDelta = 0.0;
  double mMaxVolume = 1.0;
  bool mStopWhenFaded = false;
  bool mLoop = false;
};

class FModMusicInterface : public MusicInterface {
 public:
  FModMusicInterface();
  ~FModMusicInterface() override;

  bool LoadMusic(int id, const std::string& fileName) override;
  void PlayMusic(int id, int offset, bool noLoop) override;
  void StopMusic(int id) override;
  void PauseMusic(int id) override;
  void ResumeMusic(int id) override;
  void StopAllMusic() override;
  void UnloadMusic(int id) override;
  void UnloadAllMusic() override;
  void PauseAllMusic() override;
  void ResumeAllMusic() override;
  void FadeIn(int id, int offset, double speed, bool noLoop) override;
  void FadeOut(int id, bool stopWhenFaded, double speed) override;
  void FadeOutAll(bool stopWhenFaded, double speed) override;
  void SetSongVolume(int id, double volume) override;
  void SetSongMaxVolume(int id, double volume) override;
  bool IsPlaying(int id) override;
  void SetVolume(double volume) override;
  void SetMusicAmplify(int id, double value) override;
  void Update() override;
  // FMOD's output is started by the sound manager, which keeps no outcome:
  // a tune FMOD cannot load is taken for the file's fault.
  bool HasOutput() override { return true; }
  // Names without extension: the intro plays once, then the loop part repeats
  // while the song loops. False when a part fails to load or the two differ in
  // rate or mode.
  virtual bool LoadIntroLoopMusic(int id, const std::string& introName, const std::string& loopName, bool loop);
  virtual bool LoadSampleMusic(int id, const std::string& name, bool loop);

  // The Ogg Vorbis file name + ".ogg" decoded into a sample, through the cache.
  static FSOUND_SAMPLE* LoadOggSample(const std::string& name);
  // The cache file of a music name.
  static std::string CachePath(const std::string& name);

  bool GetSong(int id, FModSong* song);

 private:
  FModSong* Find(int id);
  void ApplyVolume(int id, const FModSong& song);
  void Enter(int id, const FModSong& song);
  void Stop(int id, FModSong& song);

  // The loading thread adds songs while the main thread walks them.
  std::recursive_mutex mMutex;
  std::map<int, FModSong> mSongs;
  double mMasterVolume = 1.0;
  int32_t mModuleVolumeScale = 100;
  int32_t mSampleVolumeScale = 100;
};

}  // namespace Kite
