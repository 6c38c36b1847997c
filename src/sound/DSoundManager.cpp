/*
 * Manages DirectSound sound ids and the channels that play them. Each of the 256 ids holds at most
 * one buffer, file name, base volume and base pan. Each of the 32 channels holds at most one live
 * instance. The constructor gets the device from DirectSoundCreate in the module loaded at start.
 * Without a window, the module, the function or the device it stays uninitialized, and its
 * instances are silent. Instances are reclaimed lazily, when a free channel is looked for, and the
 * destructor deletes instances before it releases the buffers they were duplicated from.
 */
#include "sound/DSoundManager.h"

#include <climits>
#include <cmath>

#include "platform/WinMM.h"
#include "sound/DSoundInstance.h"
#include "sound/FModInstance.h"

namespace Kite {

HMODULE gDirectSoundModule = nullptr;

DSoundManager::DSoundManager(HWND window, bool useFMod) : mUseFMod(useFMod) {
  for (double& v : mBaseVolumes) v = 1.0;
  if (window == nullptr) return;
  HMODULE module = gDirectSoundModule;
  auto create = module != nullptr
                    ? reinterpret_cast<DirectSoundCreateFunc>(GetProcAddress(module, "DirectSoundCreate"))
                    : nullptr;
  if (create == nullptr) return;
  if (create(nullptr, &mDevice, nullptr) != DS_OK) {
    mDevice = nullptr;
    return;
  }
  // FMOD decodes MP3 sounds when it was asked for.
  if (mUseFMod) {
    AcquireFModInstance();
    gFMod->FSOUND_SetHWND(window);
    gFMod->FSOUND_SetBufferSize(200);
    gFMod->FSOUND_Init(44100, 64, 2);
  }
  // If priority level is refused, normal level is used and no primary buffer is created.
  if (mDevice->SetCooperativeLevel(window, DSSCL_PRIORITY) != DS_OK) {
    mDevice->SetCooperativeLevel(window, DSSCL_NORMAL);
    return;
  }
  DSBUFFERDESC desc{20, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  if (mDevice->CreateSoundBuffer(&desc, &mPrimaryBuffer, nullptr) == DS_OK) {
    // Primary format is 44100 Hz stereo 16-bit PCM: 4 bytes per frame, so 176400 bytes per second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    mPrimaryBuffer->SetFormat(&format);
  } else {
    mPrimaryBuffer = nullptr;
  }
}

DSoundManager::~DSoundManager() {
  // Instances go first, since each holds a duplicate of a sound buffer.
  DeleteAllInstances();
  ReleaseAllSounds();
  if (mPrimaryBuffer != nullptr) mPrimaryBuffer->Release();
  mPrimaryBuffer = nullptr;
  if (mDevice != nullptr) {
    // FMOD is closed before the device is released, and only when the device was created, which is
    // the only case where it was started.
    if (mUseFMod) gFMod->FSOUND_Close();
    mDevice->Release();
    if (mUseFMod) ReleaseFModInstance();
  }
  mDevice = nullptr;
}

bool DSoundManager::IsInitialized() { return mDevice != nullptr; }

int DSoundManager::FindOrLoadSound(const std::string& fileName) {
  for (int id = 0; id < kMaxSounds; ++id)
    if (mFileNames[id] == fileName) return id;
  // A free id for a new file is taken from the top down, while FindFreeSoundId searches from 0. If
  // the load fails, -1 is returned and the slot stays free.
  for (int id = kMaxSounds - 1; id >= 0; --id) {
    if (mBuffers[id] == nullptr) return LoadSound(static_cast<uint32_t>(id), fileName) ? id : -1;
  }
  return -1;
}

void DSoundManager::ReleaseSound(uint32_t id) {
  if (id >= kMaxSounds || mBuffers[id] == nullptr) return;
  mBuffers[id]->Release();
  mBuffers[id] = nullptr;
  mFileNames[id].clear();
}

void DSoundManager::SetGlobalVolume(double volume) {
  mGlobalVolume = volume;
  // Live instances pick up the new global factor at once; SetBaseVolume and SetBasePan affect only
  // instances created later.
  for (SoundInstance* instance : mChannels)
    if (instance != nullptr) static_cast<DSoundInstance*>(instance)->ApplyVolume();
}

bool DSoundManager::SetBaseVolume(uint32_t id, double volume) {
  if (id >= kMaxSounds) return false;
  mBaseVolumes[id] = volume;
  return true;
}

bool DSoundManager::SetBasePan(uint32_t id, int32_t pan) {
  if (id >= kMaxSounds) return false;
  mBasePans[id] = pan;
  return true;
}

void DSoundManager::ReleaseFinishedInstances() {
  for (SoundInstance*& instance : mChannels) {
    if (instance != nullptr && instance->IsReleased()) {
      delete instance;
      instance = nullptr;
    }
  }
}

int DSoundManager::FindFreeChannel() {
  const uint32_t now = GetTickCount();
  // The unsigned difference still works when the tick count wraps. A full sweep runs at most once
  // per second, for example when the last sweep was at 0 and now is 1500.
  if (now - mLastReleaseTick > 1000u) {
    ReleaseFinishedInstances();
    mLastReleaseTick = now;
  }
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    SoundInstance*& instance = mChannels[channel];
    if (instance == nullptr) return channel;
    if (instance->IsReleased()) {
      delete instance;
      instance = nullptr;
      return channel;
    }
  }
  return -1;
}

SoundInstance* DSoundManager::CreateInstance(uint32_t id) {
  if (id >= kMaxSounds) return nullptr;
  const int channel = FindFreeChannel();
  if (channel < 0) return nullptr;
  DSoundInstance* instance;
  // Without a device, an instance is still created and takes a channel, but it holds no buffer.
  if (mDevice == nullptr) {
    instance = new DSoundInstance(this, nullptr);
  } else {
    if (mBuffers[id] == nullptr) return nullptr;
    instance = new DSoundInstance(this, mBuffers[id]);
  }
  mChannels[channel] = instance;
  instance->SetBasePan(mBasePans[id]);
  instance->SetBaseVolume(mBaseVolumes[id]);
  return instance;
}

void DSoundManager::ReleaseAllSounds() {
  for (IDirectSoundBuffer*& buffer : mBuffers) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
}

void DSoundManager::DeleteAllInstances() {
  for (SoundInstance*& instance : mChannels) {
    delete instance;
    instance = nullptr;
  }
}

namespace {

// Runs one get or set of the wave-out volume control of mixer device 0.
void WaveOutVolume(bool set, DWORD* value) {
  HMIXER mixer = nullptr;
  mixerOpen(&mixer, 0, 0, 0, 0);
  MIXERCAPSA caps{};
  mixerGetDevCapsA(0, &caps, sizeof caps);
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_COMPONENTTYPE);
  MIXERCONTROLA control{};
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof control;
  controls.pamxctrl = &control;
  mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE);
  MIXERCONTROLDETAILS_UNSIGNED detail{*value};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;
  details.cbDetails = sizeof detail;
  details.paDetails = &detail;
  if (set)
    mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_SETCONTROLDETAILSF_VALUE);
  else
    mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_GETCONTROLDETAILSF_VALUE);
  *value = detail.dwValue;
  mixerClose(mixer);
}

}  // namespace

double DSoundManager::GetWaveOutVolume() {
  DWORD value = 0;
  WaveOutVolume(false, &value);
  // The control's 0 .. 65535 range is scaled to a factor, so 32768 reads as about 0.5.
  return value / 65535.0;
}

void DSoundManager::SetWaveOutVolume(double volume) {
  const double scaled = volume * 65535.0;
  // The control takes 0 .. 65535; a negative (or NaN) volume is 0.
  const DWORD value = scaled >= 65535.0 ? 65535u : (scaled > 0.0 ? static_cast<DWORD>(scaled) : 0u);
  DWORD written = value;
  WaveOutVolume(true, &written);
}

void DSoundManager::Reserved() {}

void DSoundManager::SetCooperativeWindow(HWND window, bool /*windowed*/) {
  if (mDevice != nullptr) mDevice->SetCooperativeLevel(window, DSSCL_NORMAL);
}

void DSoundManager::StopAllInstances() {
  for (SoundInstance* instance : mChannels) {
    if (instance == nullptr) continue;
    auto* dsi = static_cast<DSoundInstance*>(instance);
    // Stop clears the auto-release flag, so it is put back afterwards; a stopped auto-release
    // instance is then reclaimed by the next sweep.
    const bool autoRelease = dsi->GetAutoRelease();
    dsi->Stop();
    dsi->SetAutoRelease(autoRelease);
  }
}

int DSoundManager::FindFreeSoundId() {
  for (int id = 0; id < kMaxSounds; ++id)
    if (mBuffers[id] == nullptr) return id;
  return -1;
}

int DSoundManager::CountLoadedSounds() {
  int count = 0;
  for (IDirectSoundBuffer* buffer : mBuffers)
    if (buffer != nullptr) ++count;
  return count;
}

int DSoundManager::VolumeToDb(double volume) {
  // Volume 1 gives 0; volume 0.1 gives (log10(1.9) - 1) * 2333, about -1682.7, truncated to -1682;
  // volume 0 gives -2333 and becomes -10000.
  const double db = (std::log10(9.0 * volume + 1.0) - 1.0) * 2333.0;
  // Below -2000 (and a NaN from a negative factor) is silence.
  if (!(db > -2001.0)) return -10000;
  if (db >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(db);
}

}  // namespace Kite
