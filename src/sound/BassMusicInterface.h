// The music player over the BASS library: a song is a whole file read into
// memory through the file layer, played as a stream ("wav", "ogg", "mp3") or as
// module music (anything else). Each song keeps its own volume, maximum and
// fade; every change of its volume reaches its channel at once.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/Win32.h"
#include "sound/MusicInterface.h"

namespace Kite {

struct BassSong {
  DWORD mModule = 0;
  DWORD mStream = 0;
  uint8_t* mData = nullptr;
  int32_t mDataSize = 0;
  double mVolume = 0.0;
  double mFadeDelta = 0.0;
  double mMaxVolume = 1.0;
  bool mStopWhenFaded = false;

  DWORD Channel() const { return mModule != 0 ? mModule : mStream; }
};

class BassMusicInterface : public MusicInterface {
 public:
  explicit BassMusicInterface(HWND window);
  ~BassMusicInterface() override;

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
  bool HasOutput() override { return mHasOutput; }

  // For tests: a copy of the song under the id; false when there is none.
  bool GetSong(int id, BassSong* song);

 private:
  BassSong* Find(int id);
  void SetChannelVolume(const BassSong& song);
  void StartStream(const BassSong& song, int offset, bool noLoop);
  void FreeSong(BassSong& song);

  // The loading thread adds songs while the main thread walks them.
  std::recursive_mutex mMutex;
  std::map<int, BassSong> mSongs;
  int32_t mOlderVolumeScale = 40;
  bool mHasOutput = false;  // the library started on an audio device
};

}  // namespace Kite
