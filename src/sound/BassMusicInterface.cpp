/*
 * Plays music through the BASS library, one song per integer id, each song being a whole file held
 * in memory and opened either as a stream or as module music. LoadMusic reads the file and creates
 * the handle outside the lock, then stores the song under it. Every other public method takes the
 * same recursive mutex, so one method can call another, as UnloadMusic calls StopMusic. Fades are
 * only recorded by FadeIn, FadeOut and FadeOutAll; Update must be called repeatedly to move each
 * fading song's volume and write it to its channel. The library start in the constructor is
 * bracketed by a save and restore of the system wave-out volume.
 */
#include "sound/BassMusicInterface.h"

#include "platform/WinMM.h"
#include "resources/PakInterface.h"
#include "sound/BassInstance.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Truncates toward zero, so a volume of 0.999 scaled by 100 gives 99, not 100.
int32_t Trunc(double value) { return static_cast<int32_t>(value); }

// The system wave-out volume control: its id and current value, when there is one.
bool ReadWaveOutVolume(HMIXER mixer, DWORD* control, DWORD* value) {
  // Each of the three mixer queries must succeed in turn; any failure returns false and leaves
  // both outputs untouched.
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  if (mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_COMPONENTTYPE) !=
      MMSYSERR_NOERROR)
    return false;
  MIXERCONTROLA volume{};
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof volume;
  controls.pamxctrl = &volume;
  if (mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
      MMSYSERR_NOERROR)
    return false;
  MIXERCONTROLDETAILS_UNSIGNED detail{};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = volume.dwControlID;
  details.cChannels = 1;
  details.cbDetails = sizeof detail;
  details.paDetails = &detail;
  if (mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_GETCONTROLDETAILSF_VALUE) !=
      MMSYSERR_NOERROR)
    return false;
  *control = volume.dwControlID;
  *value = detail.dwValue;
  return true;
}

void WriteWaveOutVolume(HMIXER mixer, DWORD control, DWORD value) {
  MIXERCONTROLDETAILS_UNSIGNED detail{value};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = control;
  details.cChannels = 1;
  details.cbDetails = sizeof detail;
  details.paDetails = &detail;
  mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_SETCONTROLDETAILSF_VALUE);
}

}  // namespace

BassMusicInterface::BassMusicInterface(HWND window) {
  AcquireBassInstance();
  HMIXER mixer = nullptr;
  // The mixer is opened and the volume read before the library starts, so the saved value is the
  // one from before the start.
  const bool haveMixer = mixerOpen(&mixer, 0, 0, 0, 0) == MMSYSERR_NOERROR;
  DWORD control = 0, value = 0;
  const bool haveVolume = haveMixer && ReadWaveOutVolume(mixer, &control, &value);
  // A library that failed to start is used all the same; it only loads and
  // plays nothing.
  if (gBass->mNewerApi) {
    mHasOutput = gBass->BASS_Init2(1, 44100, 0, window, nullptr) != 0;
    gBass->BASS_SetConfig(BASS_CONFIG_BUFFER, 2000);
  } else {
    mHasOutput = gBass->BASS_Init(-1, 44100, 0, window) != 0;
  }
  // Whatever the library's start did to the system volume, it is put back.
  if (haveVolume) WriteWaveOutVolume(mixer, control, value);
  gBass->BASS_Start();
  // The mixer is closed only when mixerOpen succeeded, after the volume has been restored.
  if (haveMixer) mixerClose(mixer);
  mOlderVolumeScale = 40;
}

BassMusicInterface::~BassMusicInterface() {
  gBass->BASS_Stop();
  gBass->BASS_Free();
  ReleaseBassInstance();
  // The library has freed every handle; only the file data is left.
  for (auto& [id, song] : mSongs) delete[] song.mData;
}

// Returns a pointer into the map, which stays valid until that id is erased; callers use it only
// while holding the lock.
BassSong* BassMusicInterface::Find(int id) {
  auto it = mSongs.find(id);
  return it == mSongs.end() ? nullptr : &it->second;
}

void BassMusicInterface::SetChannelVolume(const BassSong& song) {
  // The song's volume factor is scaled to a whole percentage, for example 0.75 becomes 75.
  gBass->BASS_ChannelSetAttributes(song.Channel(), -1, Trunc(song.mVolume * 100), -101);
}

bool BassMusicInterface::LoadMusic(int id, const std::string& fileName) {
  // Reading the file and making its handle touch nothing of the player.
  const size_t dot = fileName.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : StringToLower(fileName.substr(dot + 1));
  PakFileHandle* file = PakFileOpen(fileName, "rb");
  if (file == nullptr) return false;
  PakFileSeek(file, 0, SEEK_END);
  const int32_t size = PakFileTell(file);
  PakFileSeek(file, 0, SEEK_SET);
  // A negative size from PakFileTell is treated as unreadable; the file is closed and nothing is
  // allocated.
  if (size < 0) {
    PakFileClose(file);
    return false;
  }
  // A zero-length file still gets a one-byte allocation, so data is never null when it reaches the
  // handle calls.
  uint8_t* data = new uint8_t[size > 0 ? size : 1];
  PakFileRead(data, 1, size, file);
  PakFileClose(file);
  DWORD module = 0, stream = 0;
  // Exactly one branch runs, so a stored song always has exactly one nonzero handle, which
  // FreeSong and Channel rely on.
  if (extension == "wav" || extension == "ogg" || extension == "mp3") {
    stream = gBass->BASS_StreamCreateFile(1, data, 0, static_cast<DWORD>(size), 0);
  } else if (gBass->mNewerApi) {
    module = gBass->BASS_MusicLoad2(1, data, 0, static_cast<DWORD>(size), 0x204, 0);
  } else {
    module = gBass->BASS_MusicLoad(1, data, 0, static_cast<DWORD>(size), 4);
  }
  // When the handle cannot be created, the data is deleted here, because no song will own it.
  if (module == 0 && stream == 0) {
    delete[] data;
    return false;
  }
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (mSongs.count(id) != 0) {
    // The song already under the id stays; the new handle and data are let go.
    if (stream != 0) gBass->BASS_StreamFree(stream);
    if (module != 0) gBass->BASS_MusicFree(module);
    delete[] data;
    return true;
  }
  BassSong song;
  song.mModule = module;
  song.mStream = stream;
  song.mData = data;
  song.mDataSize = size;
  mSongs[id] = song;
  return true;
}

void BassMusicInterface::StartStream(const BassSong& song, int offset, bool noLoop) {
  // The last argument is 1 unless offset is -1. For offset 0 the stream starts with that flag and
  // is not seeked; for offset 5000 it also seeks to position 5000.
  gBass->PlayChannelWithFlags(song.mStream, noLoop ? 0 : BASS_SAMPLE_LOOP, offset != -1 ? 1 : 0);
  if (offset > 0) gBass->BASS_ChannelSetPosition(song.mStream, static_cast<QWORD>(offset));
}

void BassMusicInterface::PlayMusic(int id, int offset, bool noLoop) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  BassSong* song = Find(id);
  if (song == nullptr) return;
  // The volume is reset to the maximum and the fade is cancelled before the restart, so playback
  // begins at full song volume even right after a fade-out.
  song->mVolume = song->mMaxVolume;
  song->mStopWhenFaded = noLoop;
  song->mFadeDelta = 0.0;
  SetChannelVolume(*song);
  gBass->BASS_ChannelStop(song->Channel());
  if (song->mModule != 0) {
    DWORD flags = noLoop ? 0 : BASS_SAMPLE_LOOP;
    if (gBass->mNewerApi) flags |= BASS_MUSIC_POSRESET | BASS_MUSIC_RAMP;
    gBass->PlayModuleFrom(song->mModule, offset, flags);
  } else {
    StartStream(*song, offset, noLoop);
  }
}

void BassMusicInterface::StopMusic(int id) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  BassSong* song = Find(id);
  if (song == nullptr) return;
  // The volume is zeroed so a later FadeOut on this song leaves its fade delta alone.
  song->mVolume = 0.0;
  gBass->BASS_ChannelStop(song->Channel());
}

void BassMusicInterface::PauseMusic(int id) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (BassSong* song = Find(id)) gBass->BASS_ChannelPause(song->Channel());
}

void BassMusicInterface::ResumeMusic(int id) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (BassSong* song = Find(id)) gBass->ResumeChannel(song->Channel());
}

void BassMusicInterface::StopAllMusic() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (auto& [id, song] : mSongs) {
    song.mVolume = 0.0;
    gBass->BASS_ChannelStop(song.Channel());
  }
}

// Only one handle is ever set, so checking the stream first frees the right kind. The data pointer
// is nulled after deletion.
void BassMusicInterface::FreeSong(BassSong& song) {
  if (song.mStream != 0)
    gBass->BASS_StreamFree(song.mStream);
  else if (song.mModule != 0)
    gBass->BASS_MusicFree(song.mModule);
  delete[] song.mData;
  song.mData = nullptr;
}

void BassMusicInterface::UnloadMusic(int id) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // The song is stopped before its handle and data are freed; the recursive mutex allows StopMusic
  // to lock again here.
  StopMusic(id);
  auto it = mSongs.find(id);
  if (it == mSongs.end()) return;
  FreeSong(it->second);
  mSongs.erase(it);
}

void BassMusicInterface::UnloadAllMusic() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  StopAllMusic();
  for (auto& [id, song] : mSongs) FreeSong(song);
  mSongs.clear();
}

void BassMusicInterface::PauseAllMusic() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (auto& [id, song] : mSongs)
    if (gBass->BASS_ChannelIsActive(song.Channel()) == BASS_ACTIVE_PLAYING) gBass->BASS_ChannelPause(song.Channel());
}

void BassMusicInterface::ResumeAllMusic() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (auto& [id, song] : mSongs)
    if (gBass->BASS_ChannelIsActive(song.Channel()) == BASS_ACTIVE_PAUSED) gBass->ResumeChannel(song.Channel());
}

void BassMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  BassSong* song = Find(id);
  if (song == nullptr) return;
  // mVolume is not changed here: the channel starts at the song's current volume, which is 0 after
  // a stop, and Update then moves it by speed on each call.
  song->mFadeDelta = speed;
  song->mStopWhenFaded = noLoop;
  gBass->BASS_ChannelStop(song->Channel());
  SetChannelVolume(*song);
  if (song->mModule != 0) {
    // An offset of -1 restarts the module channel. Otherwise the module plays from the offset,
    // without the position-reset flag that PlayMusic adds.
    if (offset == -1) {
      gBass->RestartChannel(song->mModule);
    } else {
      DWORD flags = noLoop ? 0 : BASS_SAMPLE_LOOP;
      if (gBass->mNewerApi) flags |= BASS_MUSIC_RAMP;
      gBass->PlayModuleFrom(song->mModule, offset, flags);
    }
  } else {
    StartStream(*song, offset, noLoop);
  }
}

void BassMusicInterface::FadeOut(int id, bool stopWhenFaded, double speed) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  BassSong* song = Find(id);
  if (song == nullptr) return;
  // A silent song keeps whatever delta it had, so fading out a song that is already stopped never
  // starts a fade; only the stop flag is updated.
  if (song->mVolume != 0.0) song->mFadeDelta = -speed;
  song->mStopWhenFaded = stopWhenFaded;
}

void BassMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (auto& [id, song] : mSongs) {
    // Unlike FadeOut, every song gets the negative delta, including silent ones.
    song.mFadeDelta = -speed;
    song.mStopWhenFaded = stopWhenFaded;
  }
}

void BassMusicInterface::SetSongVolume(int id, double volume) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  BassSong* song = Find(id);
  if (song == nullptr) return;
  song->mVolume = volume;
  SetChannelVolume(*song);
}

void BassMusicInterface::SetSongMaxVolume(int id, double volume) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  BassSong* song = Find(id);
  if (song == nullptr) return;
  song->mMaxVolume = volume;
  // The current volume is also set to the new maximum, so a raised maximum is heard at once rather
  // than only at the next PlayMusic.
  song->mVolume = volume;
  SetChannelVolume(*song);
}

bool BassMusicInterface::IsPlaying(int id) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  BassSong* song = Find(id);
  return song != nullptr && gBass->BASS_ChannelIsActive(song->Channel()) == BASS_ACTIVE_PLAYING;
}

void BassMusicInterface::SetVolume(double volume) {
  if (gBass->mNewerApi) {
    // The newer library takes the factor as a percentage for both music and streams, for example
    // 0.6 becomes 60.
    const DWORD value = static_cast<DWORD>(Trunc(volume * 100));
    gBass->BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, value);
    gBass->BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, value);
  } else if (gBass->BASS_SetGlobalVolumes != nullptr) {
    // The older library scales by mOlderVolumeScale (40), so 0.5 gives 20 for all three global
    // volumes. This path is skipped when the library has no such function.
    const int value = Trunc(volume * mOlderVolumeScale);
    gBass->BASS_SetGlobalVolumes(value, value, value);
  }
}

void BassMusicInterface::SetMusicAmplify(int id, double value) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // The amplification is scaled like a volume, so 0.5 is passed as 50.
  if (BassSong* song = Find(id)) gBass->SetModuleAmplify(song->Channel(), static_cast<DWORD>(Trunc(value * 100)));
}

void BassMusicInterface::Update() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (auto& [id, song] : mSongs) {
    // Songs without a fade are skipped, so volumes set directly are never overwritten here.
    if (song.mFadeDelta == 0.0) continue;
    // A channel is stopped only when StepFade returns true and the song asked to stop when faded.
    // The new volume is written every tick either way.
    if (StepFade(song.mVolume, song.mFadeDelta, song.mMaxVolume) && song.mStopWhenFaded)
      gBass->BASS_ChannelStop(song.Channel());
    SetChannelVolume(song);
  }
}

bool BassMusicInterface::GetSong(int id, BassSong* song) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  const BassSong* found = Find(id);
  if (found == nullptr) return false;
  *song = *found;
  return true;
}

}  // namespace Kite
