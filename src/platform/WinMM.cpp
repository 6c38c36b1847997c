/*
 * Emulates the winmm mixer calls for one device that has one wave-out line with one volume
 * control. A caller opens device 0 to get a fixed handle. It then finds the line by its component
 * type and the volume control on that line by its type. Finally it reads or writes the value
 * through the control-details calls. The value sits in a process-wide atomic, and each accepted
 * write also sets the platform mixer's master gain while holding the mixer's lock.
 */
#include "platform/WinMM.h"

#include <atomic>
#include <cstring>

#include "platform/Mixer.h"

namespace {

constexpr DWORD kWaveOutLine = 0x10000;
constexpr DWORD kVolumeControl = 1;
// Current volume, 0..65535; mixerGetControlDetailsA loads it without taking the mixer lock.
std::atomic<DWORD> gWaveOutVolume{65535};
// Number of opens not yet closed. Every open returns the same handle, so after two opens the
// handle stays accepted until the second close.
std::atomic<int> gOpenMixers{0};
HMIXER const kMixer = reinterpret_cast<HMIXER>(static_cast<intptr_t>(0x4D58));

// A handle is accepted only if it equals the single handle while some open is outstanding; with no
// open outstanding, every call that checks it returns MMSYSERR_INVALHANDLE.
bool IsMixer(HMIXEROBJ mixer) { return mixer == kMixer && gOpenMixers.load() > 0; }

void ApplyVolume(DWORD value) {
  gWaveOutVolume = value;
  auto lock = platform::Mixer::Lock();
  // Linear mapping: 65535 gives a gain of 1.0, 32768 about 0.5 and 0 silence. The stored value
  // changes before the mixer lock is taken.
  platform::Mixer::SetMasterGain(static_cast<float>(value) / 65535.0f);
}

}  // namespace

namespace platform {
void ResetWaveOutVolume() { ApplyVolume(65535); }
}  // namespace platform

MMRESULT mixerOpen(HMIXER* mixer, UINT device, ULONG_PTR, ULONG_PTR, DWORD) {
  if (mixer == nullptr) return MMSYSERR_INVALPARAM;
  // Only device 0 exists; the callback, instance and flags are ignored, so no notifications are
  // sent.
  if (device != 0) return MMSYSERR_BADDEVICEID;
  ++gOpenMixers;
  *mixer = kMixer;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
  if (!IsMixer(mixer)) return MMSYSERR_INVALHANDLE;
  --gOpenMixers;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetDevCapsA(UINT_PTR device, MIXERCAPSA* caps, UINT size) {
  // The same parameter takes either device index 0 or the handle from mixerOpen, and unlike the
  // other calls this one works without an open mixer.
  if (device != 0 && reinterpret_cast<HMIXER>(device) != kMixer) return MMSYSERR_BADDEVICEID;
  if (caps == nullptr || size < sizeof(MIXERCAPSA)) return MMSYSERR_INVALPARAM;
  std::memset(caps, 0, sizeof *caps);
  std::strcpy(caps->szPname, "Kite mixer");
  caps->cDestinations = 1;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
  if (!IsMixer(mixer)) return MMSYSERR_INVALHANDLE;
  if (line == nullptr || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  // Only lookup by component type is supported, and only the wave-out source type has a line.
  if (flags != MIXER_GETLINEINFOF_COMPONENTTYPE) return MMSYSERR_INVALPARAM;
  if (line->dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT) return MIXERR_INVALLINE;
  line->dwLineID = kWaveOutLine;
  line->cChannels = 1;
  line->cControls = 1;
  std::strcpy(line->szShortName, "Wave");
  std::strcpy(line->szName, "Wave");
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
  if (!IsMixer(mixer)) return MMSYSERR_INVALHANDLE;
  if (controls == nullptr || controls->pamxctrl == nullptr || controls->cbmxctrl < sizeof(MIXERCONTROLA) ||
      flags != MIXER_GETLINECONTROLSF_ONEBYTYPE)
    return MMSYSERR_INVALPARAM;
  if (controls->dwLineID != kWaveOutLine) return MIXERR_INVALLINE;
  if (controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) return MIXERR_INVALCONTROL;
  MIXERCONTROLA& c = *controls->pamxctrl;
  std::memset(&c, 0, sizeof c);
  c.cbStruct = sizeof c;
  c.dwControlID = kVolumeControl;
  c.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  c.dwMaximum = 65535;
  std::strcpy(c.szName, "Wave Volume");
  return MMSYSERR_NOERROR;
}

namespace {

MMRESULT CheckDetails(HMIXEROBJ mixer, const MIXERCONTROLDETAILS* details) {
  if (!IsMixer(mixer)) return MMSYSERR_INVALHANDLE;
  if (details == nullptr || details->paDetails == nullptr || details->cChannels != 1 ||
      details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED))
    return MMSYSERR_INVALPARAM;
  if (details->dwControlID != kVolumeControl) return MIXERR_INVALCONTROL;
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
  if (MMRESULT r = CheckDetails(mixer, details)) return r;
  static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue = gWaveOutVolume;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
  if (MMRESULT r = CheckDetails(mixer, details)) return r;
  const DWORD value = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue;
  // Out-of-range values are clamped rather than refused: writing 70000 stores and applies 65535.
  ApplyVolume(value > 65535 ? 65535 : value);
  return MMSYSERR_NOERROR;
}
