// The sound-effect service: sounds loaded into ids 0..255 and played as
// instances on 32 channels. SoundManager and SoundInstance are the interfaces
// the rest of the program holds; DSoundManager and DSoundInstance implement
// them over DirectSound.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Win32.h"

namespace Kite {

// One playable copy of a loaded sound. Volumes are linear factors (1.0: as
// loaded); pans are DirectSound pan units (-10000 left .. 10000 right).
class SoundInstance {
 public:
  virtual ~SoundInstance() {}
  // Stops the instance and marks it finished with; the manager deletes it.
  virtual void Release() = 0;
  virtual void SetBaseVolume(double volume) = 0;
  virtual void SetBasePan(int32_t pan) = 0;
  // Plays at the sound's own rate shifted by this many semitones.
  virtual void AdjustPitch(double semitones) = 0;
  virtual void SetVolume(double volume) = 0;
  virtual void SetPan(int32_t pan) = 0;
  // Plays from the beginning; true when the device took the request.
  virtual bool Play(bool looping, bool autoRelease) = 0;
  virtual void Stop() = 0;  // stops, rewinds and clears auto-release
  virtual bool IsPlaying() = 0;
  // Releases a finished auto-release instance first.
  virtual bool IsReleased() = 0;
  virtual double GetVolume() = 0;
};

class SoundManager {
 public:
  virtual ~SoundManager() {}
  virtual bool IsInitialized() = 0;
  // The lowest id that has this name recorded, else a free id loaded with it;
  // -1 when none is free or the load fails.
  virtual int FindOrLoadSound(const std::string& fileName) = 0;
  // Loads the sound (name without extension) into the id.
  virtual bool LoadSound(uint32_t id, const std::string& fileName) = 0;
  virtual void ReleaseSound(uint32_t id) = 0;
  virtual void SetGlobalVolume(double volume) = 0;
  virtual bool SetBaseVolume(uint32_t id, double volume) = 0;
  virtual bool SetBasePan(uint32_t id, int32_t pan) = 0;
  // A new instance of the id on a free channel; null when the id is invalid,
  // holds no sound or no channel is free.
  virtual SoundInstance* CreateInstance(uint32_t id) = 0;
  virtual void ReleaseAllSounds() = 0;
  virtual void DeleteAllInstances() = 0;
  // The system's wave-out volume, 0..1.
  virtual double GetWaveOutVolume() = 0;
  virtual void SetWaveOutVolume(double volume) = 0;
  virtual void Reserved() = 0;
  virtual void SetCooperativeWindow(HWND window, bool windowed) = 0;
  virtual void StopAllInstances() = 0;
  virtual int FindFreeSoundId() = 0;  // -1 when all 256 hold a sound
  virtual int CountLoadedSounds() = 0;
};

}  // namespace Kite
