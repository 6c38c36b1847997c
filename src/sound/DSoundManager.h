// The sound manager over DirectSound: each sound id holds one static buffer,
// each instance plays a duplicate of it. Sounds load from WAV, Ogg Vorbis and
// AU files (MP3 only through FMOD) and decoded ones are kept as WAV files in
// the cache folder "cached\" under the application-data folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DSound.h"
#include "sound/SoundManager.h"

struct OggVorbis_File;

namespace Kite {

class DSoundInstance;
struct PakFileHandle;

class DSoundManager : public SoundManager {
 public:
  static constexpr int kMaxSounds = 256;
  static constexpr int kMaxChannels = 32;
  // The byte every cache file's sample data is scrambled with.
  static constexpr uint8_t kCacheScramble = 0x5A;
  // The bytes a cache file never takes from its disk: what the player's saves
  // (profiles, settings) need, many times over.
  static constexpr uint64_t kCacheKeepFree = 16ull << 20;

  // window: the main window, or null to run without sound.
  DSoundManager(HWND window, bool useFMod);
  ~DSoundManager() override;

  bool IsInitialized() override;
  int FindOrLoadSound(const std::string& fileName) override;
  bool LoadSound(uint32_t id, const std::string& fileName) override;
  void ReleaseSound(uint32_t id) override;
  void SetGlobalVolume(double volume) override;
  bool SetBaseVolume(uint32_t id, double volume) override;
  bool SetBasePan(uint32_t id, int32_t pan) override;
  SoundInstance* CreateInstance(uint32_t id) override;
  void ReleaseAllSounds() override;
  void DeleteAllInstances() override;
  double GetWaveOutVolume() override;
  void SetWaveOutVolume(double volume) override;
  void Reserved() override;
  void SetCooperativeWindow(HWND window, bool windowed) override;
  void StopAllInstances() override;
  int FindFreeSoundId() override;
  int CountLoadedSounds() override;

  // A volume factor as a DirectSound volume in hundredths of a dB.
  static int VolumeToDb(double volume);

  // The readers: each fills the id's buffer from the file and says whether
  // the buffer was created and completely filled.
  bool ReadWav(const std::string& path, uint32_t id);
  bool ReadMp3(const std::string& path, uint32_t id);
  bool ReadOgg(const std::string& path, uint32_t id);
  bool ReadAu(const std::string& path, uint32_t id);
  // Writes the id's sound as the cache file of the decoded source: whole or
  // not at all, and never into the last kCacheKeepFree bytes of the disk.
  bool WriteCacheWav(const std::string& sourcePath, uint32_t id, const std::string& cachePath);

  IDirectSound* GetDevice() const { return mDevice; }
  double GetGlobalVolume() const { return mGlobalVolume; }
  IDirectSoundBuffer* GetBuffer(uint32_t id) const { return id < kMaxSounds ? mBuffers[id] : nullptr; }
  const std::string& GetFileName(uint32_t id) const { return mFileNames[id]; }
  SoundInstance* GetChannel(int channel) const { return mChannels[channel]; }

 private:
  int FindFreeChannel();
  void ReleaseFinishedInstances();
  // Records the size and creates the id's buffer in the given PCM format.
  bool CreateBuffer(uint32_t id, int channels, uint32_t rate, int bits, uint32_t bytes);
  // Drops the buffer a reader created but could not fill.
  void DropBuffer(uint32_t id);

  IDirectSoundBuffer* mBuffers[kMaxSounds] = {};
  std::string mFileNames[kMaxSounds];
  IDirectSoundBuffer* mPrimaryBuffer = nullptr;
  uint32_t mDataSizes[kMaxSounds] = {};
  double mBaseVolumes[kMaxSounds];
  int32_t mBasePans[kMaxSounds] = {};
  SoundInstance* mChannels[kMaxChannels] = {};
  double mGlobalVolume = 1.0;
  uint32_t mLastReleaseTick = 0;
  IDirectSound* mDevice = nullptr;
  bool mUseFMod = false;
};

// The "dsound.dll" module the application loaded at start (null: none); the
// manager looks DirectSoundCreate up in it.
extern HMODULE gDirectSoundModule;

// The last-write time of a plain file (zero and false when it cannot be opened).
bool GetFileWriteTime(const std::string& path, FILETIME* time);

// Tremor over an open file of the file layer; negative on failure.
int OggOpenPakFile(PakFileHandle* file, OggVorbis_File* state);
int OggSeekCallback(void* handle, int64_t offset, int origin);

}  // namespace Kite
