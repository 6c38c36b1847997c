// A sound instance over DirectSound: a duplicate of the sound id's buffer, so
// it shares the samples and has its own position, volume, pan and frequency.
// Without a device it has no buffer: it stores its settings and never plays.
#pragma once

#include "platform/DSound.h"
#include "sound/SoundManager.h"

namespace Kite {

class DSoundManager;

class DSoundInstance : public SoundInstance {
 public:
  // Duplicates the source buffer (null: a silent instance). A failed
  // duplicate shows its result in a box and ends the program.
  DSoundInstance(DSoundManager* manager, IDirectSoundBuffer* sourceBuffer);
  ~DSoundInstance() override;

  void Release() override;
  void SetBaseVolume(double volume) override;
  void SetBasePan(int32_t pan) override;
  void AdjustPitch(double semitones) override;
  void SetVolume(double volume) override;
  void SetPan(int32_t pan) override;
  bool Play(bool looping, bool autoRelease) override;
  void Stop() override;
  bool IsPlaying() override;
  bool IsReleased() override;
  double GetVolume() override;

  // Sets the buffer's volume from the instance, base and global factors.
  void ApplyVolume();
  // Sets the buffer's pan to pan + base pan.
  void ApplyPan();

  bool GetAutoRelease() const { return mAutoRelease; }
  void SetAutoRelease(bool autoRelease) { mAutoRelease = autoRelease; }
  IDirectSoundBuffer* GetBuffer() const { return mBuffer; }

 private:
  DSoundManager* mManager;
  IDirectSoundBuffer* mSourceBuffer;
  IDirectSoundBuffer* mBuffer = nullptr;
  bool mAutoRelease = false;
  bool mHasPlayed = false;
  bool mReleased = false;
  int32_t mBasePan = 0;
  double mBaseVolume = 1.0;
  int32_t mPan = 0;
  double mVolume = 1.0;
  uint32_t mBaseFrequency = 44100;
};

}  // namespace Kite
