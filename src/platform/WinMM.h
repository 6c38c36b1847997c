// The winmm mixer calls of the wave-out volume: one process-wide volume control
// (0..65535, 65535 at start) that is the final gain of the platform mixer.
#pragma once

#include "platform/Win32.h"

// Opaque handle type; the mixer calls only compare its value and never dereference it.
struct HMIXER__;
typedef HMIXER__* HMIXER;
// Untyped, so an HMIXER converts to it implicitly when passed to the calls that take a mixer
// object.
typedef void* HMIXEROBJ;

// Result codes: 0 is success, and the mixer calls return these codes instead of setting a last
// error.
#define MMSYSERR_NOERROR 0
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_INVALPARAM 11
#define MIXERR_INVALLINE 1024
#define MIXERR_INVALCONTROL 1025

#define MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT 0x00001008
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002
#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000

// mixerGetDevCapsA zeroes the whole structure and fills in only the name and a count of one
// destination.
struct MIXERCAPSA {
  WORD wMid;
  WORD wPid;
  DWORD vDriverVersion;
  CHAR szPname[32];
  DWORD fdwSupport;
  DWORD cDestinations;
};

// The caller sets cbStruct (at least this size) and dwComponentType; the line id, the channel and
// control counts and both names are filled in, and other fields are left as given.
struct MIXERLINEA {
  DWORD cbStruct;
  DWORD dwDestination;
  DWORD dwSource;
  DWORD dwLineID;
  DWORD fdwLine;
  ULONG_PTR dwUser;
  DWORD dwComponentType;
  DWORD cChannels;
  DWORD cConnections;
  DWORD cControls;
  CHAR szShortName[16];
  CHAR szName[64];
};

struct MIXERCONTROLA {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;
  DWORD cMultipleItems;
  CHAR szShortName[16];
  CHAR szName[64];
  DWORD dwMinimum;
  DWORD dwMaximum;
};

// dwLineID and dwControlType select the control, which is written into the single MIXERCONTROLA
// that pamxctrl points to; cbmxctrl must be at least its size, and cControls is not read.
struct MIXERLINECONTROLSA {
  DWORD cbStruct;
  DWORD dwLineID;
  DWORD dwControlType;  // the control id when asking by id
  DWORD cControls;
  DWORD cbmxctrl;
  MIXERCONTROLA* pamxctrl;
};

// Needs cChannels of 1 and paDetails pointing at one MIXERCONTROLDETAILS_UNSIGNED, with cbDetails
// at least that size; cMultipleItems is not read.
struct MIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;
  DWORD cMultipleItems;
  DWORD cbDetails;
  void* paDetails;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue;
};

MMRESULT mixerOpen(HMIXER* mixer, UINT device, ULONG_PTR callback, ULONG_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetDevCapsA(UINT_PTR device, MIXERCAPSA* caps, UINT size);
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

namespace platform {
// Puts the wave-out volume back to 65535 (for tests).
void ResetWaveOutVolume();
}  // namespace platform
