/*
 * Implements DirectSound devices and buffers on top of the platform mixer. Each buffer owns a
 * BufferState whose Voice the mixer plays straight from the buffer's sample memory; duplicates
 * share that memory through a shared_ptr. Fields the mixer uses (rate, gains, playing, looping,
 * position) change only under Mixer::Lock(). A device acquires the mixer when created and releases
 * it when destroyed. Global fault values, when not DS_OK, are returned by the matching calls in
 * place of their work, and two counters follow secondary buffers.
 */
#include "platform/DSound.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Mixer.h"

namespace dsound {

namespace {

// Each field, when not DS_OK, is the error its call returns; ResetFaults sets all of them back.
Faults gFaults;
// Live counts secondary buffers still existing, duplicates included; created counts only those
// made by CreateSoundBuffer.
std::atomic<int> gLiveBuffers{0};
std::atomic<int> gCreatedBuffers{0};

// Sample memory shared by a buffer and its duplicates.
struct SampleMemory {
  uint8_t* bytes = nullptr;
  DWORD size = 0;
  // The bytes come from calloc, so free releases them once the last sharing buffer goes.
  ~SampleMemory() { std::free(bytes); }
};

}  // namespace

// A buffer's own state. The primary buffer has empty memory and no playing voice; volume and pan
// keep the caller's values, and the voice holds the gains derived from them.
struct BufferState {
  bool primary = false;
  DWORD flags = 0;
  WAVEFORMATEX format{};
  std::shared_ptr<SampleMemory> memory;
  platform::Voice voice;
  LONG volume = 0;
  LONG pan = 0;
  bool locked = false;

  // Recomputes both channel gains from volume and pan together, so a change of either keeps the
  // other in effect.
  void ApplyGains() { platform::DirectSoundGains(volume, pan, &voice.gainLeft, &voice.gainRight); }
};

Faults& GetFaults() { return gFaults; }
void ResetFaults() { gFaults = Faults(); }
int LiveBufferCount() { return gLiveBuffers.load(); }
int CreatedBufferCount() { return gCreatedBuffers.load(); }

}  // namespace dsound

using dsound::BufferState;

namespace {

// Only 8- or 16-bit mono or stereo PCM is accepted, with a block size that matches; stereo 16-bit
// needs nBlockAlign 4.
bool ValidPcm(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
         f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

}  // namespace

// ---------------------------------------------------------------- buffers

IDirectSoundBuffer::~IDirectSoundBuffer() {
  // A buffer without state has nothing to remove.
  if (mState == nullptr) return;
  {
    auto lock = platform::Mixer::Lock();
    // The voice leaves the mixer under its lock before the state is deleted, so the mixer cannot
    // read freed memory.
    platform::Mixer::RemoveVoice(&mState->voice);
  }
  if (!mState->primary) --dsound::gLiveBuffers;
  delete mState;
}

ULONG IDirectSoundBuffer::AddRef() { return ++mRefs; }

ULONG IDirectSoundBuffer::Release() {
  const ULONG left = --mRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) {
  // With no format pointer the call reports only the size it would write.
  if (format == nullptr) {
    if (written == nullptr) return DSERR_INVALIDPARAM;
    *written = sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  if (size < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
  *format = mState->format;
  if (written != nullptr) *written = sizeof(WAVEFORMATEX);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
  // Only the primary buffer's format can be set, and it is only stored.
  if (!mState->primary) return DSERR_INVALIDCALL;
  if (format == nullptr || !ValidPcm(*format)) return DSERR_BADFORMAT;
  mState->format = *format;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(DWORD* hz) {
  if (hz == nullptr) return DSERR_INVALIDPARAM;
  if (!(mState->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  auto lock = platform::Mixer::Lock();
  *hz = mState->voice.rate;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(DWORD hz) {
  if (!(mState->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  // DSBFREQUENCY_ORIGINAL gives back the rate in the buffer's format.
  if (hz == DSBFREQUENCY_ORIGINAL) hz = mState->format.nSamplesPerSec;
  if (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  auto lock = platform::Mixer::Lock();
  mState->voice.rate = hz;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG* volume) {
  if (volume == nullptr) return DSERR_INVALIDPARAM;
  if (!(mState->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  *volume = mState->volume;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume) {
  if (!(mState->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  auto lock = platform::Mixer::Lock();
  mState->volume = volume;
  mState->ApplyGains();
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(LONG* pan) {
  if (pan == nullptr) return DSERR_INVALIDPARAM;
  if (!(mState->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  *pan = mState->pan;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(LONG pan) {
  if (!(mState->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  auto lock = platform::Mixer::Lock();
  mState->pan = pan;
  mState->ApplyGains();
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD* status) {
  if (status == nullptr) return DSERR_INVALIDPARAM;
  auto lock = platform::Mixer::Lock();
  const platform::Voice& v = mState->voice;
  *status = v.playing ? (DSBSTATUS_PLAYING | (v.looping ? DSBSTATUS_LOOPING : 0)) : 0;
  return DS_OK;
}

// A region that runs past the end wraps to the start. With size 1000, offset 800 and 300 bytes,
// the first part is 200 bytes at 800 and the second 100 bytes at 0. A configured lock fault comes
// before every other check.
HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                                 DWORD* secondBytes, DWORD flags) {
  if (dsound::gFaults.lock != DS_OK) return dsound::gFaults.lock;
  if (mState->primary) return DSERR_PRIOLEVELNEEDED;
  if (first == nullptr || firstBytes == nullptr) return DSERR_INVALIDPARAM;
  const DWORD size = mState->memory->size;
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  const DWORD firstPart = bytes <= size - offset ? bytes : size - offset;
  if (firstPart < bytes && (second == nullptr || secondBytes == nullptr)) return DSERR_INVALIDPARAM;
  *first = mState->memory->bytes + offset;
  *firstBytes = firstPart;
  // Without a wrap the second pointer is null and its byte count 0.
  if (second != nullptr) *second = firstPart < bytes ? mState->memory->bytes : nullptr;
  if (secondBytes != nullptr) *secondBytes = bytes - firstPart;
  mState->locked = true;
  return DS_OK;
}

// The voice reads this memory directly, so unlocking only checks that the pointers lie in the
// buffer; a part may end exactly at its end.
HRESULT IDirectSoundBuffer::Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) {
  if (mState->primary || !mState->locked) return DSERR_INVALIDCALL;
  uint8_t* begin = mState->memory->bytes;
  const DWORD size = mState->memory->size;
  auto inside = [&](void* p, DWORD n) {
    auto* b = static_cast<uint8_t*>(p);
    return b >= begin && b <= begin + size && n <= static_cast<DWORD>(begin + size - b);
  };
  if (first == nullptr || !inside(first, firstBytes)) return DSERR_INVALIDPARAM;
  if (second != nullptr && !inside(second, secondBytes)) return DSERR_INVALIDPARAM;
  mState->locked = false;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(DWORD reserved, DWORD /*priority*/, DWORD flags) {
  // The priority argument is ignored; each Play sets looping afresh and hands the voice to the
  // mixer.
  if (reserved != 0) return DSERR_INVALIDPARAM;
  if (mState->primary) return DS_OK;  // the primary buffer always plays
  auto lock = platform::Mixer::Lock();
  platform::Voice& v = mState->voice;
  v.looping = (flags & DSBPLAY_LOOPING) != 0;
  v.playing = true;
  platform::Mixer::AddVoice(&v);
  return DS_OK;
}

// The position is left as it is.
HRESULT IDirectSoundBuffer::Stop() {
  auto lock = platform::Mixer::Lock();
  mState->voice.playing = false;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD bytePosition) {
  if (mState->primary) return DSERR_INVALIDCALL;
  if (bytePosition >= mState->memory->size) return DSERR_INVALIDPARAM;
  auto lock = platform::Mixer::Lock();
  // The position is fixed point with the frame in the upper 32 bits. Byte 1000 with blocks of 4 is
  // frame 250; bytes inside a block round down.
  mState->voice.position = static_cast<uint64_t>(bytePosition / mState->format.nBlockAlign) << 32;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
  if (mState->primary) return DSERR_INVALIDCALL;
  auto lock = platform::Mixer::Lock();
  const platform::Voice& v = mState->voice;
  uint64_t frame = v.position >> 32;
  // A position past the end wraps when looping and reads 0 otherwise; 1250 in a looping 1000-frame
  // buffer gives 250. The play and write cursors are reported equal.
  if (frame >= v.frames) frame = v.looping ? frame % v.frames : 0;
  const DWORD bytes = static_cast<DWORD>(frame * mState->format.nBlockAlign);
  if (play != nullptr) *play = bytes;
  if (write != nullptr) *write = bytes;
  return DS_OK;
}

// ---------------------------------------------------------------- device

IDirectSound::~IDirectSound() { platform::Mixer::Release(); }

ULONG IDirectSound::AddRef() { return ++mRefs; }

ULONG IDirectSound::Release() {
  const ULONG left = --mRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT IDirectSound::SetCooperativeLevel(HWND hwnd, DWORD level) {
  if (hwnd == nullptr || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  // Only the priority level can be made to fail by a fault.
  if (level == DSSCL_PRIORITY && dsound::gFaults.priorityLevel != DS_OK) return dsound::gFaults.priorityLevel;
  mLevel = level;
  return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, IUnknown* outer) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer != nullptr) return DSERR_NOAGGREGATION;
  // Only the two descriptor sizes 20 and 36 are accepted.
  if (desc == nullptr || (desc->dwSize != 20 && desc->dwSize != 36)) return DSERR_INVALIDPARAM;
  auto* state = new BufferState;
  state->flags = desc->dwFlags;
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) {
      delete state;
      return DSERR_INVALIDPARAM;
    }
    state->primary = true;
    // The primary's format is fixed at 22050 Hz stereo 16-bit, so 4-byte blocks and 88200 bytes
    // per second.
    state->format = {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    state->memory = std::make_shared<dsound::SampleMemory>();
    *out = NewBuffer(state);
    return DS_OK;
  }
  // Any failure deletes the state before a buffer exists, so neither counter moves.
  HRESULT result = DS_OK;
  if (dsound::gFaults.createBuffer != DS_OK)
    result = dsound::gFaults.createBuffer;
  else if (desc->lpwfxFormat == nullptr || desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
    result = DSERR_INVALIDPARAM;
  else if (!ValidPcm(*desc->lpwfxFormat))
    result = DSERR_BADFORMAT;
  if (result == DS_OK) {
    state->format = *desc->lpwfxFormat;
    // The average byte rate is recomputed, not taken from the caller; 11025 Hz mono 8-bit gives
    // 11025.
    state->format.nAvgBytesPerSec = state->format.nBlockAlign * state->format.nSamplesPerSec;
    state->format.cbSize = 0;
    state->memory = std::make_shared<dsound::SampleMemory>();
    state->memory->bytes = static_cast<uint8_t*>(std::calloc(desc->dwBufferBytes, 1));
    state->memory->size = desc->dwBufferBytes;
    if (state->memory->bytes == nullptr) result = DSERR_OUTOFMEMORY;
  }
  if (result != DS_OK) {
    delete state;
    return result;
  }
  platform::Voice& v = state->voice;
  v.data = state->memory->bytes;
  // A partial block at the end is never played; 1001 bytes in 4-byte blocks give 250 frames.
  v.frames = desc->dwBufferBytes / state->format.nBlockAlign;
  v.channels = state->format.nChannels;
  v.bits = state->format.wBitsPerSample;
  v.rate = state->format.nSamplesPerSec;
  // A voice is limited by focus unless the global or sticky focus flag was given.
  v.focusOnly = (desc->dwFlags & (DSBCAPS_GLOBALFOCUS | DSBCAPS_STICKYFOCUS)) == 0;
  state->ApplyGains();
  ++dsound::gLiveBuffers;
  ++dsound::gCreatedBuffers;
  *out = NewBuffer(state);
  return DS_OK;
}

// The duplicate shares the samples and copies format, flags, volume, pan and rate, but starts
// stopped at position 0. It counts as live but not as created.
HRESULT IDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (dsound::gFaults.duplicate != DS_OK) return dsound::gFaults.duplicate;
  if (original == nullptr) return DSERR_INVALIDPARAM;
  const BufferState& from = *original->mState;
  if (from.primary) return DSERR_INVALIDCALL;
  auto* state = new BufferState;
  state->flags = from.flags;
  state->format = from.format;
  state->memory = from.memory;
  state->volume = from.volume;
  state->pan = from.pan;
  {
    // The source voice is read under the mixer lock, because the mixer may be changing it.
    auto lock = platform::Mixer::Lock();
    const platform::Voice& src = from.voice;
    platform::Voice& v = state->voice;
    v.data = src.data;
    v.frames = src.frames;
    v.channels = src.channels;
    v.bits = src.bits;
    v.rate = src.rate;
    v.focusOnly = src.focusOnly;
  }
  state->ApplyGains();
  ++dsound::gLiveBuffers;
  *out = NewBuffer(state);
  return DS_OK;
}

// The device GUID is ignored; if the mixer cannot be acquired there is no device.
HRESULT DirectSoundCreate(const GUID* /*device*/, IDirectSound** out, IUnknown* outer) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer != nullptr) return DSERR_NOAGGREGATION;
  if (dsound::gFaults.create != DS_OK) return dsound::gFaults.create;
  if (!platform::Mixer::Acquire()) return DSERR_NODRIVER;
  *out = new IDirectSound();
  return DS_OK;
}

// The new buffer takes ownership of state and deletes it in its destructor.
IDirectSoundBuffer* IDirectSound::NewBuffer(BufferState* state) {
  auto* buffer = new IDirectSoundBuffer();
  buffer->mState = state;
  return buffer;
}
