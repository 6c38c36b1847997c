/*
 * Plays one DirectSound sound instance, a duplicate of the manager's buffer for a sound, with its
 * own volume, pan and pitch. Effective volume is the product of the instance, base and
 * manager-global factors, converted by DSoundManager::VolumeToDb. Effective pan is the sum of the
 * instance and base pans. An instance marked auto-release reports itself released once playback
 * has ended, so the manager can delete it and reuse its channel.
 */
#include "sound/DSoundInstance.h"

#include <cmath>
#include <cstdlib>

#include "sound/DSoundManager.h"

namespace Kite {

namespace {

// The results of a failed duplicate that are named in a box before the exit.
const char* DuplicateFailureText(HRESULT result) {
  switch (result) {
    case DSERR_ALLOCATED: return "DSERR_ALLOCATED";
    case DSERR_INVALIDCALL: return "DSERR_INVALIDCALL";
    case DSERR_UNINITIALIZED: return "DSERR_UNINITIALIZED";
    case DSERR_OUTOFMEMORY: return "DSERR_OUTOFMEMORY";
    case DSERR_INVALIDPARAM: return "DSERR_INVALIDPARAM";
    // Any other failure result ends the program without a box.
    default: return nullptr;
  }
}

}  // namespace

DSoundInstance::DSoundInstance(DSoundManager* manager, IDirectSoundBuffer* sourceBuffer)
    : mManager(manager), mSourceBuffer(sourceBuffer) {
  if (mSourceBuffer != nullptr) {
    const HRESULT result = mManager->GetDevice()->DuplicateSoundBuffer(mSourceBuffer, &mBuffer);
    if (result != DS_OK) {
      if (const char* text = DuplicateFailureText(result)) MessageBoxA(nullptr, text, "Hey", MB_OK);
      std::exit(1);
    }
    DWORD frequency = 0;
    // If the frequency cannot be read, the base stays at 44100 for pitch changes.
    if (mBuffer->GetFrequency(&frequency) == DS_OK) mBaseFrequency = frequency;
  }
  ApplyVolume();
}

DSoundInstance::~DSoundInstance() {
  if (mBuffer != nullptr) mBuffer->Release();
}

void DSoundInstance::Release() {
  Stop();
  mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume) {
  mBaseVolume = volume;
  ApplyVolume();
}

void DSoundInstance::SetVolume(double volume) {
  mVolume = volume;
  ApplyVolume();
}

void DSoundInstance::SetBasePan(int32_t pan) {
  mBasePan = pan;
  ApplyPan();
}

void DSoundInstance::SetPan(int32_t pan) {
  mPan = pan;
  ApplyPan();
}

void DSoundInstance::AdjustPitch(double semitones) {
  if (mBuffer == nullptr) return;
  // The base frequency is multiplied by a fixed ratio raised to the semitone count, so 0 semitones
  // keeps 44100. The result is clamped to 100 .. 100000.
  double f = std::pow(1.0594630943592953, semitones) * static_cast<double>(mBaseFrequency);
  if (!(f >= 100.0))
    f = 100.0;  // also a NaN from a NaN argument
  else if (f > 100000.0)
    f = 100000.0;
  mBuffer->SetFrequency(static_cast<DWORD>(f));
}

bool DSoundInstance::Play(bool looping, bool autoRelease) {
  // Stop rewinds the buffer and clears auto-release, so the new autoRelease value is set only
  // afterwards.
  Stop();
  mHasPlayed = true;
  mAutoRelease = autoRelease;
  if (mBuffer == nullptr) return false;
  return mBuffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0) == DS_OK;
}

void DSoundInstance::Stop() {
  if (mBuffer == nullptr) return;
  mBuffer->Stop();
  mBuffer->SetCurrentPosition(0);
  // Clearing auto-release means a stopped instance is not reclaimed until Play sets the flag
  // again.
  mAutoRelease = false;
}

bool DSoundInstance::IsPlaying() {
  if (!mHasPlayed || mBuffer == nullptr) return false;
  DWORD status = 0;
  if (mBuffer->GetStatus(&status) != DS_OK) return false;
  return (status & DSBSTATUS_PLAYING) != 0;
}

bool DSoundInstance::IsReleased() {
  // An auto-release instance that has played and finished releases itself here, on the first query
  // after it ends.
  if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying()) Release();
  return mReleased;
}

double DSoundInstance::GetVolume() { return mVolume; }

void DSoundInstance::ApplyVolume() {
  if (mBuffer == nullptr) return;
  mBuffer->SetVolume(DSoundManager::VolumeToDb(mVolume * mBaseVolume * mManager->GetGlobalVolume()));
}

void DSoundInstance::ApplyPan() {
  if (mBuffer == nullptr) return;
  // Not clamped: the device refuses a sum beyond +-10000 and keeps its pan.
  mBuffer->SetPan(static_cast<LONG>(static_cast<int64_t>(mPan) + mBasePan));
}

}  // namespace Kite
