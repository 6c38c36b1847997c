/*
 * Plays music through the shared FMOD binding, either as tracker modules through FMUSIC or as
 * samples through an FSOUND channel whose number is the song id. Ogg samples are decoded once and
 * kept as a WAV cache that FMOD loads directly on later runs. Songs live in mSongs under a
 * recursive mutex, so the locked public methods can call one another. The Load methods fill the
 * map. Play and Fade set each song's volume and fade step, and Update advances fades on each call.
 * The heard volume is the song volume × master volume × a scale of 100.
 */
#include "sound/FModMusicInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Paths.h"
#include "sound/FModInstance.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Little-endian, as the RIFF header needs.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// The mode flags decide the layout: a sample without FSOUND_MONO is stereo and one without
// FSOUND_8BITS is 16-bit, so BlockAlign is 4 for 16-bit stereo.
struct SampleFormat {
  int rate = 0;
  unsigned int mode = 0;
  unsigned int frames = 0;
  int Channels() const { return (mode & FSOUND_MONO) != 0 ? 1 : 2; }
  int Bits() const { return (mode & FSOUND_8BITS) != 0 ? 8 : 16; }
  uint32_t BlockAlign() const { return static_cast<uint32_t>(Bits() * Channels() / 8); }
};

SampleFormat FormatOf(FSOUND_SAMPLE* sample) {
  SampleFormat f;
  gFMod->FSOUND_Sample_GetDefaults(sample, &f.rate, nullptr, nullptr, nullptr);
  f.mode = gFMod->FSOUND_Sample_GetMode(sample);
  f.frames = gFMod->FSOUND_Sample_GetLength(sample);
  return f;
}

// The 44-byte RIFF header of a music cache file.
void WriteCacheHeader(uint8_t* h, const SampleFormat& f, uint32_t dataSize) {
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, dataSize + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, static_cast<uint32_t>(f.Channels()));
  Put32(h + 24, static_cast<uint32_t>(f.rate));
  Put32(h + 28, f.BlockAlign() * static_cast<uint32_t>(f.rate));
  Put16(h + 32, f.BlockAlign());
  Put16(h + 34, static_cast<uint32_t>(f.Bits()));
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataSize);
}

}  // namespace

// With scales of 100, a song volume of 1.0 at master 1.0 maps to FMOD volume 100.
FModMusicInterface::FModMusicInterface() {
  AcquireFModInstance();
  mMasterVolume = 1.0;
  mModuleVolumeScale = 100;
  mSampleVolumeScale = 100;
}

FModMusicInterface::~FModMusicInterface() {
  // Songs are neither stopped nor freed here: the library lets them go when the
  // sound manager closes it.
  ReleaseFModInstance();
}

FModSong* FModMusicInterface::Find(int id) {
  auto it = mSongs.find(id);
  return it == mSongs.end() ? nullptr : &it->second;
}

// The product is truncated toward zero: song 0.5 × master 1.0 × 100 gives 50.
void FModMusicInterface::ApplyVolume(int id, const FModSong& song) {
  if (song.mModule != nullptr)
    gFMod->FMUSIC_SetMasterVolume(song.mModule,
                                  static_cast<int>(song.mVolume * mMasterVolume * mModuleVolumeScale));
  else
    gFMod->FSOUND_SetVolume(id, static_cast<int>(song.mVolume * mMasterVolume * mSampleVolumeScale));
}

// The Load methods call this without holding the lock, so the map is guarded here.
void FModMusicInterface::Enter(int id, const FModSong& song) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mSongs.emplace(id, song);  // a song already under the id stays
}

std::string FModMusicInterface::CachePath(const std::string& name) {
  return GetAppDataFolder() + "cached\\" + GetFileBaseName(name) + ".wav";
}

// The cache is tried first through FMOD. On a miss the Ogg file is decoded and its locked samples
// are written behind a 44-byte header. A failed lock returns the decoded sample without a cache
// copy.
FSOUND_SAMPLE* FModMusicInterface::LoadOggSample(const std::string& name) {
  const std::string cache = CachePath(name);
  CreateDirectories(GetFileDir(cache));
  if (FSOUND_SAMPLE* cached = gFMod->FSOUND_Sample_Load(-1, cache.c_str(), 0, 0)) return cached;
  FSOUND_SAMPLE* sample = gFMod->FSOUND_Sample_Load(-1, (name + ".ogg").c_str(), 0, 0);
  if (sample == nullptr) return nullptr;
  const SampleFormat f = FormatOf(sample);
  const uint32_t dataSize = f.frames * f.BlockAlign();
  void *p1 = nullptr, *p2 = nullptr;
  unsigned int n1 = 0, n2 = 0;
  if (!gFMod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(dataSize), &p1, &p2, &n1, &n2)) return sample;
  if (FILE* out = platform::OpenFile(cache, "wb")) {
    uint8_t header[44];
    WriteCacheHeader(header, f, dataSize);
    // A short write leaves a file the library refuses, so the next load decodes
    // again and writes it anew.
    if (std::fwrite(header, 1, sizeof header, out) != sizeof header ||
        std::fwrite(p1, 1, n1, out) != n1 || n1 != dataSize) {
      std::fclose(out);
      // Removes the file under the name it has on disk, whatever its case.
      std::remove(platform::FindFileNoCase(cache).c_str());
    } else if (std::fclose(out) != 0) {
      std::remove(platform::FindFileNoCase(cache).c_str());
    }
  }
  gFMod->FSOUND_Sample_Unlock(sample, p1, p2, n1, n2);
  return sample;
}

// The name is passed to FMOD as given, with no cache.
bool FModMusicInterface::LoadMusic(int id, const std::string& fileName) {
  FMUSIC_MODULE* module = gFMod->FMUSIC_LoadSong(fileName.c_str());
  if (module == nullptr) return false;
  FModSong song;
  song.mModule = module;
  Enter(id, song);
  return true;
}

bool FModMusicInterface::LoadSampleMusic(int id, const std::string& name, bool loop) {
  FSOUND_SAMPLE* sample = LoadOggSample(name);
  if (sample == nullptr) return false;
  FModSong song;
  song.mSample = sample;
  song.mLoop = loop;
  Enter(id, song);
  return true;
}

// Joins two samples of the same rate and mode into one looping sample: the intro first, then the
// loop part. For a 1000-frame 16-bit stereo intro, introBytes is 4000 and the loop part is copied
// from byte 4000.
bool FModMusicInterface::LoadIntroLoopMusic(int id, const std::string& introName, const std::string& loopName,
                                            bool loop) {
  FSOUND_SAMPLE* a = LoadOggSample(introName);
  FSOUND_SAMPLE* b = LoadOggSample(loopName);
  const SampleFormat fa = a != nullptr ? FormatOf(a) : SampleFormat();
  const SampleFormat fb = b != nullptr ? FormatOf(b) : SampleFormat();
  if (a == nullptr || b == nullptr || fa.rate != fb.rate || fa.mode != fb.mode) {
    // The parts are of no use apart: let them go.
    if (a != nullptr) gFMod->FSOUND_Sample_Free(a);
    if (b != nullptr) gFMod->FSOUND_Sample_Free(b);
    return false;
  }
  FSOUND_SAMPLE* c = gFMod->FSOUND_Sample_Alloc(-1, static_cast<int>(fa.frames + fb.frames), fa.mode | FSOUND_LOOP_NORMAL,
                                                fa.rate, 255, 128, 0);
  const int frameSize = ((fa.mode & FSOUND_MONO) != 0 ? 1 : 2) * ((fa.mode & FSOUND_8BITS) != 0 ? 1 : 2);
  void *c1 = nullptr, *c2 = nullptr;
  unsigned int cn1 = 0, cn2 = 0;
  if (c != nullptr && gFMod->FSOUND_Sample_Lock(c, 0, static_cast<int>((fa.frames + fb.frames) * frameSize), &c1,
                                                 &c2, &cn1, &cn2)) {
    const size_t introBytes = static_cast<size_t>(fa.frames) * static_cast<size_t>(frameSize);
    void *p1 = nullptr, *p2 = nullptr;
    unsigned int n1 = 0, n2 = 0;
    if (gFMod->FSOUND_Sample_Lock(a, 0, static_cast<int>(introBytes), &p1, &p2, &n1, &n2)) {
      std::memcpy(c1, p1, std::min<size_t>(n1, cn1));
      gFMod->FSOUND_Sample_Unlock(a, p1, p2, n1, n2);
    }
    if (gFMod->FSOUND_Sample_Lock(b, 0, static_cast<int>(fb.frames * frameSize), &p1, &p2, &n1, &n2)) {
      // The loop part is copied only while room is left in the first locked region of the joined
      // sample.
      if (introBytes < cn1) std::memcpy(static_cast<uint8_t*>(c1) + introBytes, p1, std::min<size_t>(n1, cn1 - introBytes));
      gFMod->FSOUND_Sample_Unlock(b, p1, p2, n1, n2);
    }
    gFMod->FSOUND_Sample_Unlock(c, c1, c2, cn1, cn2);
  }
  // The parts are freed whether or not the copy happened; only the joined sample is kept.
  gFMod->FSOUND_Sample_Free(a);
  gFMod->FSOUND_Sample_Free(b);
  if (c == nullptr) return false;  // nothing to play: the library could not make the sample
  // The loop starts at the first frame after the intro.
  gFMod->FSOUND_Sample_SetLoopPoints(c, static_cast<int>(fa.frames), static_cast<int>(fb.frames));
  FModSong song;
  song.mSample = c;
  song.mLoop = loop;
  Enter(id, song);
  return true;
}

// Starts at full volume with any fade cancelled. A module is started and then moved to order
// offset. A sample gets its loop mode and volume after its channel starts.
void FModMusicInterface::PlayMusic(int id, int offset, bool noLoop) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  FModSong* song = Find(id);
  if (song == nullptr) return;
  song->mVolume = song->mMaxVolume;
  song->mFadeDelta = 0.0;
  if (song->mModule != nullptr) {
    ApplyVolume(id, *song);
    gFMod->FMUSIC_SetLooping(song->mModule, noLoop ? 1 : 2);
    gFMod->FMUSIC_PlaySong(song->mModule);
    gFMod->FMUSIC_SetOrder(song->mModule, offset);
  } else {
    gFMod->FSOUND_PlaySound(id, song->mSample);
    gFMod->FSOUND_SetLoopMode(id, song->mLoop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
    ApplyVolume(id, *song);
  }
}

void FModMusicInterface::Stop(int id, FModSong& song) {
  // Zero volume lets a later FadeIn start from silence.
  song.mVolume = 0.0;
  if (song.mModule != nullptr)
    gFMod->FMUSIC_StopSong(song.mModule);
  else
    gFMod->FSOUND_StopSound(id);
}

void FModMusicInterface::StopMusic(int id) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (FModSong* song = Find(id)) Stop(id, *song);
}

void FModMusicInterface::PauseMusic(int id) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  FModSong* song = Find(id);
  if (song == nullptr) return;
  if (song->mModule != nullptr)
    gFMod->FMUSIC_SetPaused(song->mModule, 1);
  else
    gFMod->FSOUND_SetPaused(id, 1);
}

void FModMusicInterface::ResumeMusic(int id) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  FModSong* song = Find(id);
  if (song == nullptr) return;
  if (song->mModule != nullptr)
    gFMod->FMUSIC_SetPaused(song->mModule, 0);
  else
    gFMod->FSOUND_SetPaused(id, 0);
}

void FModMusicInterface::StopAllMusic() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (auto& [id, song] : mSongs) Stop(id, song);
}

// Songs stay loaded for the whole run in this player.
void FModMusicInterface::UnloadMusic(int) {}
void FModMusicInterface::UnloadAllMusic() {}
void FModMusicInterface::PauseAllMusic() {}
void FModMusicInterface::ResumeAllMusic() {}
void FModMusicInterface::SetSongMaxVolume(int, double) {}
void FModMusicInterface::SetMusicAmplify(int, double) {}

// Keeps the current volume so Update can raise it by speed. A song already playing is not
// restarted, and offset -1 leaves a module at its current order.
void FModMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  FModSong* song = Find(id);
  if (song == nullptr) return;
  song->mFadeDelta = speed;
  if (song->mModule != nullptr) {
    ApplyVolume(id, *song);
    gFMod->FMUSIC_SetLooping(song->mModule, noLoop ? 1 : 2);
    if (!gFMod->FMUSIC_IsPlaying(song->mModule)) gFMod->FMUSIC_PlaySong(song->mModule);
    if (offset != -1) gFMod->FMUSIC_SetOrder(song->mModule, offset);
  } else {
    if (!gFMod->FSOUND_IsPlaying(id)) {
      gFMod->FSOUND_PlaySound(id, song->mSample);
      gFMod->FSOUND_SetLoopMode(id, song->mLoop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
    }
    ApplyVolume(id, *song);
  }
}

void FModMusicInterface::FadeOut(int id, bool stopWhenFaded, double speed) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  FModSong* song = Find(id);
  if (song == nullptr) return;
  // Update does the fading; stopping waits for StepFade to report the fade done.
  song->mFadeDelta = -speed;
  song->mStopWhenFaded = stopWhenFaded;
}

void FModMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (auto& [id, song] : mSongs) {
    song.mFadeDelta = -speed;
    song.mStopWhenFaded = stopWhenFaded;
  }
}

void FModMusicInterface::SetSongVolume(int id, double volume) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  FModSong* song = Find(id);
  if (song == nullptr) return;
  song->mVolume = volume;
  ApplyVolume(id, *song);
}

bool FModMusicInterface::IsPlaying(int id) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  FModSong* song = Find(id);
  if (song == nullptr) return false;
  return song->mModule != nullptr ? gFMod->FMUSIC_IsPlaying(song->mModule) != 0 : gFMod->FSOUND_IsPlaying(id) != 0;
}

// Applied at once to every song, not only the playing ones.
void FModMusicInterface::SetVolume(double volume) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mMasterVolume = volume;
  for (auto& [id, song] : mSongs) ApplyVolume(id, song);
}

void FModMusicInterface::Update() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (auto& [id, song] : mSongs) {
    // Songs with no fade step are left alone, so their volume only changes through the setters.
    if (song.mFadeDelta == 0.0) continue;
    // A stopped song keeps the volume it faded to (the flag is not cleared).
    if (StepFade(song.mVolume, song.mFadeDelta, song.mMaxVolume) && song.mStopWhenFaded) {
      const double volume = song.mVolume;
      Stop(id, song);
      song.mVolume = volume;
    }
    ApplyVolume(id, song);
  }
}

// Copies the record under the lock, so the caller gets a snapshot rather than a pointer into the
// map.
bool FModMusicInterface::GetSong(int id, FModSong* song) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  const FModSong* found = Find(id);
  if (found == nullptr) return false;
  *song = *found;
  return true;
}

}  // namespace Kite
