// DirectSound as the sound-effect code uses it, over the platform mixer.
//
// Only the calls the sound code makes exist, with DirectSound's names, values
// and result codes. A secondary buffer is a mixer voice over sample memory; a
// duplicate shares that memory and has its own position, volume, pan and
// frequency. Values DirectSound refuses are refused here too (a volume above 0,
// a pan beyond +-10000, a frequency outside 100..100000 Hz) and the previous
// value stays. Buffers made without DSBCAPS_GLOBALFOCUS (or STICKYFOCUS) go
// on silently while the application has no focus. The device is the
// "dsound.dll" module's DirectSoundCreate.
#pragma once

#include <cstdint>

#include "platform/Win32.h"

struct GUID;
struct IUnknown;

#define MAKE_DSHRESULT(code) ((HRESULT)(0x88780000u + (uint32_t)(code)))
#define DS_OK ((HRESULT)0)
#define DSERR_ALLOCATED MAKE_DSHRESULT(10)
#define DSERR_CONTROLUNAVAIL MAKE_DSHRESULT(30)
#define DSERR_INVALIDPARAM ((HRESULT)0x80070057)
#define DSERR_INVALIDCALL MAKE_DSHRESULT(50)
#define DSERR_GENERIC ((HRESULT)0x80004005)
#define DSERR_PRIOLEVELNEEDED MAKE_DSHRESULT(70)
#define DSERR_OUTOFMEMORY ((HRESULT)0x8007000E)
#define DSERR_BADFORMAT MAKE_DSHRESULT(100)
#define DSERR_UNSUPPORTED ((HRESULT)0x80004001)
#define DSERR_NODRIVER MAKE_DSHRESULT(120)
#define DSERR_BUFFERLOST MAKE_DSHRESULT(150)
#define DSERR_UNINITIALIZED MAKE_DSHRESULT(170)
#define DSERR_NOAGGREGATION ((HRESULT)0x80040110)

#define DSSCL_NORMAL 1
#define DSSCL_PRIORITY 2
#define DSSCL_EXCLUSIVE 3
#define DSSCL_WRITEPRIMARY 4

#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_STICKYFOCUS 0x00004000
#define DSBCAPS_GLOBALFOCUS 0x00008000

#define DSBPLAY_LOOPING 0x00000001
#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_LOOPING 0x00000004
#define DSBLOCK_ENTIREBUFFER 0x00000002

#define DSBFREQUENCY_ORIGINAL 0
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 100000
#define DSBPAN_LEFT (-10000)
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

#define WAVE_FORMAT_PCM 1

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

// dwSize is 20 (the form without the 3-D algorithm) or 36.
struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX* lpwfxFormat;
};

namespace dsound {
struct BufferState;
}

class IDirectSoundBuffer {
 public:
  ULONG AddRef();
  ULONG Release();
  // written receives the bytes the format needs (format may be null to ask).
  HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written);
  HRESULT SetFormat(const WAVEFORMATEX* format);  // primary buffer only
  HRESULT GetFrequency(DWORD* hz);
  HRESULT SetFrequency(DWORD hz);  // DSBFREQUENCY_ORIGINAL: the format's rate
  HRESULT GetVolume(LONG* volume);
  HRESULT SetVolume(LONG volume);
  HRESULT GetPan(LONG* pan);
  HRESULT SetPan(LONG pan);
  HRESULT GetStatus(DWORD* status);
  // One region: the second pointer and size come back null and 0 unless the
  // range wraps past the end.
  HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
               DWORD flags);
  HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes);
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
  HRESULT Stop();
  HRESULT SetCurrentPosition(DWORD bytePosition);
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write);

 private:
  friend class IDirectSound;
  IDirectSoundBuffer() = default;
  ~IDirectSoundBuffer();
  ULONG mRefs = 1;
  dsound::BufferState* mState = nullptr;
};

class IDirectSound {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD level);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, IUnknown* outer);
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out);

 private:
  friend HRESULT DirectSoundCreate(const GUID*, IDirectSound**, IUnknown*);
  IDirectSound() = default;
  ~IDirectSound();
  static IDirectSoundBuffer* NewBuffer(dsound::BufferState* state);
  ULONG mRefs = 1;
  DWORD mLevel = 0;
  bool mHasPrimary = false;
};

typedef IDirectSound* LPDIRECTSOUND;
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

// The entry point of the "dsound.dll" module: opens the mixer's output.
HRESULT DirectSoundCreate(const GUID* device, IDirectSound** out, IUnknown* outer);
typedef HRESULT (*DirectSoundCreateFunc)(const GUID*, IDirectSound**, IUnknown*);

namespace dsound {

// Test hooks: each, when not DS_OK, is the result of its call.
struct Faults {
  HRESULT create = DS_OK;          // DirectSoundCreate (DSERR_NODRIVER: no sound device)
  HRESULT priorityLevel = DS_OK;   // SetCooperativeLevel with DSSCL_PRIORITY
  HRESULT createBuffer = DS_OK;    // CreateSoundBuffer of a secondary buffer
  HRESULT duplicate = DS_OK;       // DuplicateSoundBuffer
  HRESULT lock = DS_OK;            // Lock
};
Faults& GetFaults();
void ResetFaults();

// Secondary buffers (duplicates included) not yet released.
int LiveBufferCount();
// Secondary buffers created since the start (duplicates not included).
int CreatedBufferCount();

}  // namespace dsound
