/*
 * Implements the FSOUND and FMUSIC entry points over the platform mixer, keeping every sample,
 * channel and module in one process-wide state reached through S(). Samples are decoded from files
 * or allocated in memory. A channel plays a sample by pointing its Voice at a SampleSource that
 * turns frames into 16-bit PCM, while a module is rendered whole and plays from its own Voice.
 * Entry points that touch shared state take the state mutex first and, when they touch a voice or
 * source the audio thread reads, the mixer lock second. Sample and module handles are checked
 * against the registered sets before use. Nothing joins the mix until Init has acquired the mixer,
 * and Close takes every voice out and releases it.
 */
#include "platform/Fmod.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "platform/CallLog.h"
#include "platform/Mixer.h"
#include "platform/MusicDecode.h"

// A sample's PCM and mode flags. The loop region counts frames, not bytes, and Pull only reads it
// while the playing channel loops.
struct FSOUND_SAMPLE {
  platform::DecodedPcm pcm;
  unsigned int mode = 0;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;  // one past the last frame of the loop region
};

// A rendered song and the voice that reads its PCM directly. The volume (0..100) stays across stop
// and play; paused marks a pause that Pause may later undo.
struct FMUSIC_MODULE {
  platform::RenderedModule song;
  platform::Voice voice;
  int volume = 100;
  bool paused = false;
};

namespace platform {

namespace {

// Channel indexes run 0..63, and ValidChannel rejects anything outside that range before the array
// is touched.
constexpr int kChannels = 64;

// A sample played on a channel: frames copied out as 16-bit PCM, wrapping from
// the loop end to the loop start while the channel repeats.
class SampleSource : public StreamSource {
 public:
  // Points at a registered sample but does not own it; SampleFree silences and unlinks the channel
  // before the sample is deleted.
  const FSOUND_SAMPLE* sample = nullptr;
  // The next frame Pull reads. PlaySound resets it to 0, and GetFmodChannelState reports it as the
  // play position.
  uint32_t frame = 0;
  bool looping = false;

  // Copies up to frames frames into out (interleaved, pcm.channels wide) and returns how many it
  // wrote. While looping it wraps as often as needed within one call. Example: 1000 frames, loop
  // 200..800, frame 790, 30 asked: 10 frames reach 800, then frame returns to 200 and 20 more
  // follow, giving 30.
  size_t Pull(int16_t* out, size_t frames) override {
    const DecodedPcm& pcm = sample->pcm;
    const uint32_t total = pcm.Frames();
    const int ch = pcm.channels;
    size_t done = 0;
    while (done < frames) {
      uint32_t end = total;
      // The loop end only applies while looping, and only when it lies inside the sample and after
      // the loop start; otherwise the whole sample is the region.
      if (looping && sample->loopEnd > sample->loopStart && sample->loopEnd <= total) end = sample->loopEnd;
      if (frame >= end) {
        // A non-looping source, or one whose loop start is not before the end, stops here and
        // returns fewer frames than asked, which marks the end of the stream.
        if (!looping || sample->loopStart >= end) break;
        frame = sample->loopStart;
      }
      // Never reads past end, so one pass copies at most the frames left before the wrap.
      const size_t n = std::min<size_t>(frames - done, end - frame);
      if (pcm.bits == 16) {
        std::memcpy(out + done * ch, pcm.bytes.data() + static_cast<size_t>(frame) * ch * 2, n * ch * 2);
      } else {
        const uint8_t* from = pcm.bytes.data() + static_cast<size_t>(frame) * ch;
        // Unsigned 8-bit samples centre on 128 and are widened by 8 bits: 128 becomes 0 and 255
        // becomes 32512.
        for (size_t k = 0; k < n * ch; ++k) out[done * ch + k] = static_cast<int16_t>((from[k] - 128) << 8);
      }
      done += n;
      frame += static_cast<uint32_t>(n);
    }
    return done;
  }
};

// One playback slot. The volume survives replays because PlaySound reuses it, and sample lets
// SampleFree find the channels still using a sample.
struct Channel {
  FSOUND_SAMPLE* sample = nullptr;
  SampleSource source;
  Voice voice;
  int volume = 100;
  bool paused = false;
};

// The mutex guards every field here. Voices and sources that the audio thread also reads
// additionally need Mixer::Lock, always taken after this mutex.
struct FmodState {
  std::mutex mutex;
  bool started = false;
  Channel channels[kChannels];
  std::set<FSOUND_SAMPLE*> samples;
  std::set<FMUSIC_MODULE*> modules;
  CallLog log;
};

// Never destroyed: the audio thread may still mix while the program exits.
FmodState& S() {
  // The state is allocated once on first use and deliberately leaked.
  static FmodState* state = new FmodState;
  return *state;
}

unsigned int ModeOf(const DecodedPcm& pcm) {
  // Builds the mode flags from the decoded format; mono 8-bit gives FSOUND_MONO | FSOUND_8BITS,
  // which is 0x28.
  return (pcm.channels == 1 ? FSOUND_MONO : FSOUND_STEREO) | (pcm.bits == 8 ? FSOUND_8BITS : FSOUND_16BITS);
}

void SetGain(Voice& v, int volume) {
  // Maps the linear 0..100 volume to the same gain on both sides; 50 gives 0.5 and 150 is clamped
  // to 1.0.
  v.gainLeft = v.gainRight = std::clamp(volume, 0, 100) / 100.0f;
}

// Under the mixer lock: pausing keeps the place; resuming only undoes a pause.
void Pause(Voice& v, bool& paused, bool pause) {
  // Only a voice that is still playing can be paused. A voice that ended on its own is never
  // marked paused, so a later resume does not restart it.
  if (pause && v.playing) {
    v.playing = false;
    paused = true;
  } else if (!pause && paused) {
    v.playing = true;
    paused = false;
  }
}

// Rejects negative and too-large indexes before they index channels.
bool ValidChannel(int channel) { return channel >= 0 && channel < kChannels; }

// Under the mixer lock: the channel stops and leaves the mix.
void Silence(Channel& c) {
  // Clearing playing and removing the voice both happen under the caller's mixer lock, so the
  // audio thread does not pull from the source mid-change.
  c.voice.playing = false;
  Mixer::RemoveVoice(&c.voice);
}

// ---------------------------------------------------------------- output

signed char SetBufferSize(int ms) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_SetBufferSize(%d)", ms);
  // Reports success only while the output is closed; the size itself is only logged.
  return s.started ? 0 : 1;  // only before the output opens
}

signed char SetHWND(void* window) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_SetHWND(%s)", window == nullptr ? "null" : "ptr");
  // Always succeeds; the window is only logged.
  return 1;
}

signed char Init(int mixRate, int maxChannels, unsigned int flags) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_Init(%d,%d,%u)", mixRate, maxChannels, flags);
  // A second Init does not acquire the mixer again, so a single Close still balances the one
  // Acquire.
  if (s.started) return 1;
  if (!Mixer::Acquire()) return 0;
  s.started = true;
  return 1;
}

void Close() {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_Close()");
  if (!s.started) return;
  {
    // Every channel and module voice leaves the mix under one mixer lock before the mixer is
    // released.
    auto lock = Mixer::Lock();
    for (Channel& c : s.channels) Silence(c);
    for (FMUSIC_MODULE* m : s.modules) {
      m->voice.playing = false;
      Mixer::RemoveVoice(&m->voice);
    }
  }
  // Samples and modules stay allocated and registered, but PlaySound and PlaySong fail until Init
  // runs again.
  s.started = false;
  Mixer::Release();
}

// ---------------------------------------------------------------- samples

FSOUND_SAMPLE* SampleLoad(int index, const char* name, unsigned int mode, int memLength) {
  FmodState& s = S();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    // Only the logging is done under the lock. Reading and decoding the file happen unlocked, so a
    // slow load does not block other calls.
    s.log.Note("FSOUND_Sample_Load(%d,%s,%u,%d)", index, name == nullptr ? "null" : name, mode, memLength);
  }
  if (name == nullptr) return nullptr;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(name, &bytes)) return nullptr;
  // The unique_ptr frees the sample on any failed decode; only a success is registered and handed
  // out.
  auto sample = std::make_unique<FSOUND_SAMPLE>();
  if (!DecodeSound(bytes.data(), bytes.size(), &sample->pcm)) return nullptr;
  // The caller's mode is ignored: the flags come from the decoded format, looping is off, and the
  // loop region covers the whole sound.
  sample->mode = ModeOf(sample->pcm) | FSOUND_LOOP_OFF;
  sample->loopEnd = sample->pcm.Frames();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.samples.insert(sample.get());
  return sample.release();
}

FSOUND_SAMPLE* SampleAlloc(int index, int length, unsigned int mode, int defFreq, int defVol, int defPan,
                           int defPri) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_Sample_Alloc(%d,%d,%u,%d,%d,%d,%d)", index, length, mode, defFreq, defVol, defPan, defPri);
  // The rate must lie in 100..200000 Hz and the length must fit in kMaxDecodedSeconds at that
  // rate. The product is taken in 64 bits so a large length cannot overflow it.
  if (length <= 0 || defFreq < 100 || defFreq > 200000 ||
      static_cast<uint64_t>(length) > static_cast<uint64_t>(kMaxDecodedSeconds) * static_cast<uint64_t>(defFreq))
    return nullptr;
  auto sample = std::make_unique<FSOUND_SAMPLE>();
  // The layout is stereo unless FSOUND_MONO is set, and 16-bit unless FSOUND_8BITS is set; stereo
  // 16-bit makes a 4-byte frame.
  sample->pcm.channels = (mode & FSOUND_MONO) != 0 ? 1 : 2;
  sample->pcm.bits = (mode & FSOUND_8BITS) != 0 ? 8 : 16;
  sample->pcm.rate = static_cast<uint32_t>(defFreq);
  const size_t frame = static_cast<size_t>(sample->pcm.channels) * static_cast<size_t>(sample->pcm.bits / 8);
  // Fills with silence: 0x80 for unsigned 8-bit samples, 0 for signed 16-bit.
  sample->pcm.bytes.assign(static_cast<size_t>(length) * frame, sample->pcm.bits == 8 ? 0x80 : 0);
  sample->mode = mode;
  // The loop region starts out as the whole sample, 0..length frames.
  sample->loopEnd = static_cast<uint32_t>(length);
  s.samples.insert(sample.get());
  return sample.release();
}

void SampleFree(FSOUND_SAMPLE* sample) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_Sample_Free(%s)", sample == nullptr ? "null" : "ptr");
  // erase returns 0 for a null, unknown or already freed sample, so the pointer is never deleted
  // twice.
  if (s.samples.erase(sample) == 0) return;
  {
    auto lock = Mixer::Lock();
    // Channels still playing the sample are silenced and unlinked under the mixer lock before the
    // delete, so Pull never reads the freed PCM.
    for (Channel& c : s.channels)
      if (c.sample == sample) {
        Silence(c);
        c.sample = nullptr;
      }
  }
  delete sample;
}

// A handle counts only if it is non-null and currently registered.
bool KnownSample(FmodState& s, FSOUND_SAMPLE* sample) { return sample != nullptr && s.samples.count(sample) != 0; }

signed char SampleLock(FSOUND_SAMPLE* sample, int offset, int length, void** ptr1, void** ptr2, unsigned int* len1,
                       unsigned int* len2) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_Sample_Lock(ptr,%d,%d)", offset, length);
  if (!KnownSample(s, sample) || offset < 0 || length <= 0 || ptr1 == nullptr || len1 == nullptr) return 0;
  const size_t size = sample->pcm.bytes.size();
  // An offset at or past the end fails; a length that runs past the end is clipped instead.
  if (static_cast<size_t>(offset) >= size) return 0;
  *ptr1 = sample->pcm.bytes.data() + offset;
  *len1 = static_cast<unsigned int>(std::min<size_t>(static_cast<size_t>(length), size - static_cast<size_t>(offset)));
  // The whole range is always contiguous, so the second region is reported as empty.
  if (ptr2 != nullptr) *ptr2 = nullptr;
  if (len2 != nullptr) *len2 = 0;
  return 1;
}

signed char SampleUnlock(FSOUND_SAMPLE* sample, void*, void*, unsigned int len1, unsigned int len2) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_Sample_Unlock(ptr,%u,%u)", len1, len2);
  // Writes went straight into the sample's bytes through Lock, so Unlock only validates the
  // handle.
  return KnownSample(s, sample) ? 1 : 0;
}

signed char SampleSetLoopPoints(FSOUND_SAMPLE* sample, int loopStart, int loopLength) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_Sample_SetLoopPoints(ptr,%d,%d)", loopStart, loopLength);
  if (!KnownSample(s, sample) || loopStart < 0 || loopLength <= 0) return 0;
  // The start and length are added in 64 bits. Example: start 100 and length 50 on a 120-frame
  // sample give end 150, which fails.
  const uint64_t end = static_cast<uint64_t>(loopStart) + static_cast<uint64_t>(loopLength);
  if (end > sample->pcm.Frames()) return 0;
  // Pull reads the loop points on the audio thread, so both are changed under the mixer lock.
  auto lock = Mixer::Lock();
  sample->loopStart = static_cast<uint32_t>(loopStart);
  sample->loopEnd = static_cast<uint32_t>(end);
  return 1;
}

unsigned int SampleGetLength(FSOUND_SAMPLE* sample) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  // Returns the length in frames, or 0 for an unknown sample.
  return KnownSample(s, sample) ? sample->pcm.Frames() : 0;
}

signed char SampleGetDefaults(FSOUND_SAMPLE* sample, int* defFreq, int* defVol, int* defPan, int* defPri) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (!KnownSample(s, sample)) return 0;
  if (defFreq != nullptr) *defFreq = static_cast<int>(sample->pcm.rate);
  // Volume, pan and priority are fixed at 255, 128 and 0 whatever Alloc received; only the rate
  // comes from the sample.
  if (defVol != nullptr) *defVol = 255;
  if (defPan != nullptr) *defPan = 128;
  if (defPri != nullptr) *defPri = 0;
  return 1;
}

unsigned int SampleGetMode(FSOUND_SAMPLE* sample) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  return KnownSample(s, sample) ? sample->mode : 0;
}

// ---------------------------------------------------------------- channels

int PlaySound(int channel, FSOUND_SAMPLE* sample) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_PlaySound(%d,ptr)", channel);
  // Returns -1 on failure and the channel index on success.
  if (!s.started || !ValidChannel(channel) || !KnownSample(s, sample)) return -1;
  Channel& c = s.channels[channel];
  auto lock = Mixer::Lock();
  // Takes a channel that may already be playing out of the mix before its source and voice are
  // rewritten.
  Silence(c);
  c.sample = sample;
  c.paused = false;
  c.source.sample = sample;
  c.source.frame = 0;
  // The initial loop state comes from the sample's mode; SetLoopMode later changes only this
  // channel's source.
  c.source.looping = (sample->mode & FSOUND_LOOP_NORMAL) != 0;
  Voice& v = c.voice;
  v.stream = &c.source;
  v.channels = sample->pcm.channels;
  // SampleSource always delivers 16-bit frames, even for 8-bit samples.
  v.bits = 16;
  v.rate = sample->pcm.rate;
  v.position = 0;
  // Clears the stream bookkeeping left from the previous play, so the mixer starts with an empty
  // stream.
  v.streamHave = 0;
  v.streamEnded = false;
  SetGain(v, c.volume);
  v.playing = true;
  Mixer::AddVoice(&v);
  return channel;
}

signed char StopSound(int channel) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_StopSound(%d)", channel);
  if (!ValidChannel(channel)) return 0;
  auto lock = Mixer::Lock();
  Silence(s.channels[channel]);
  // Clears paused as well, so a later SetPaused(false) cannot revive a stopped channel.
  s.channels[channel].paused = false;
  return 1;
}

signed char SetVolume(int channel, int volume) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_SetVolume(%d,%d)", channel, volume);
  if (!ValidChannel(channel)) return 0;
  Channel& c = s.channels[channel];
  // The clamped volume is stored so the next PlaySound on this channel reuses it.
  c.volume = std::clamp(volume, 0, 100);
  auto lock = Mixer::Lock();
  SetGain(c.voice, c.volume);
  return 1;
}

signed char SetPaused(int channel, signed char paused) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_SetPaused(%d,%d)", channel, paused);
  if (!ValidChannel(channel)) return 0;
  Channel& c = s.channels[channel];
  auto lock = Mixer::Lock();
  Pause(c.voice, c.paused, paused != 0);
  return 1;
}

signed char SetLoopMode(int channel, unsigned int loopMode) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_SetLoopMode(%d,%u)", channel, loopMode);
  // Only FSOUND_LOOP_OFF and FSOUND_LOOP_NORMAL are accepted; any other value fails.
  if (!ValidChannel(channel) || (loopMode != FSOUND_LOOP_OFF && loopMode != FSOUND_LOOP_NORMAL)) return 0;
  auto lock = Mixer::Lock();
  s.channels[channel].source.looping = loopMode == FSOUND_LOOP_NORMAL;
  return 1;
}

signed char IsPlaying(int channel) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FSOUND_IsPlaying(%d)", channel);
  if (!ValidChannel(channel)) return 0;
  auto lock = Mixer::Lock();
  // Reads false after a pause, a stop or the end of a non-looping sample.
  return s.channels[channel].voice.playing ? 1 : 0;
}

// Streams are bound by the sound code but never used.
FSOUND_STREAM* StreamOpenFile(const char*, unsigned int, int) { return nullptr; }
signed char StreamClose(FSOUND_STREAM*) { return 0; }
int StreamPlay(int, FSOUND_STREAM*) { return -1; }

// ---------------------------------------------------------------- modules

FMUSIC_MODULE* LoadSong(const char* name) {
  FmodState& s = S();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    s.log.Note("FMUSIC_LoadSong(%s)", name == nullptr ? "null" : name);
  }
  if (name == nullptr) return nullptr;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(name, &bytes)) return nullptr;
  auto module = std::make_unique<FMUSIC_MODULE>();
  if (!RenderModule(bytes.data(), bytes.size(), &module->song)) return nullptr;
  Voice& v = module->voice;
  // The voice reads the module's own rendered PCM, stereo 16-bit at the mixer rate, and loops by
  // default.
  v.data = module->song.pcm.bytes.data();
  v.frames = module->song.pcm.Frames();
  v.channels = 2;
  v.bits = 16;
  v.rate = kMixRate;
  v.looping = true;
  SetGain(v, module->volume);
  // The module is registered only after rendering succeeds; until PlaySong it stays out of the
  // mix.
  std::lock_guard<std::mutex> guard(s.mutex);
  s.modules.insert(module.get());
  return module.release();
}

bool KnownModule(FmodState& s, FMUSIC_MODULE* module) { return module != nullptr && s.modules.count(module) != 0; }

signed char PlaySong(FMUSIC_MODULE* module) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FMUSIC_PlaySong(ptr)");
  // Playing needs an open output. Each play restarts the song from its first frame.
  if (!s.started || !KnownModule(s, module)) return 0;
  auto lock = Mixer::Lock();
  module->voice.position = 0;
  module->voice.playing = true;
  module->paused = false;
  Mixer::AddVoice(&module->voice);
  return 1;
}

signed char StopSong(FMUSIC_MODULE* module) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FMUSIC_StopSong(ptr)");
  if (!KnownModule(s, module)) return 0;
  auto lock = Mixer::Lock();
  module->voice.playing = false;
  module->paused = false;
  Mixer::RemoveVoice(&module->voice);
  return 1;
}

signed char SetLooping(FMUSIC_MODULE* module, signed char loopMode) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FMUSIC_SetLooping(ptr,%d)", loopMode);
  // 1 plays once and 2 repeats; any other value fails and leaves the looping state as it was.
  if (!KnownModule(s, module) || (loopMode != 1 && loopMode != 2)) return 0;
  auto lock = Mixer::Lock();
  module->voice.looping = loopMode == 2;
  return 1;
}

signed char SetOrder(FMUSIC_MODULE* module, int order) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FMUSIC_SetOrder(ptr,%d)", order);
  // An order outside orderFrames fails and leaves the position alone.
  if (!KnownModule(s, module) || order < 0 || static_cast<size_t>(order) >= module->song.orderFrames.size()) return 0;
  auto lock = Mixer::Lock();
  // The voice position keeps the frame in its upper 32 bits, which Fill reads back with >> 32.
  module->voice.position = static_cast<uint64_t>(module->song.orderFrames[static_cast<size_t>(order)]) << 32;
  return 1;
}

signed char SetSongPaused(FMUSIC_MODULE* module, signed char paused) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FMUSIC_SetPaused(ptr,%d)", paused);
  if (!KnownModule(s, module)) return 0;
  auto lock = Mixer::Lock();
  Pause(module->voice, module->paused, paused != 0);
  return 1;
}

signed char SetMasterVolume(FMUSIC_MODULE* module, int volume) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FMUSIC_SetMasterVolume(ptr,%d)", volume);
  if (!KnownModule(s, module)) return 0;
  // As with channels, the clamped volume is kept, and the gain is applied under the mixer lock.
  module->volume = std::clamp(volume, 0, 100);
  auto lock = Mixer::Lock();
  SetGain(module->voice, module->volume);
  return 1;
}

signed char SongIsPlaying(FMUSIC_MODULE* module) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("FMUSIC_IsPlaying(ptr)");
  if (!KnownModule(s, module)) return 0;
  auto lock = Mixer::Lock();
  return module->voice.playing ? 1 : 0;
}

void Fill(FmodPlayState* state, const Voice& v) {
  // Reports the louder side's gain; SetGain keeps both sides equal anyway.
  state->gain = std::max(v.gainLeft, v.gainRight);
  state->playing = v.playing;
  // Takes the whole frame from the upper 32 bits of the voice position.
  state->frame = v.position >> 32;
}

}  // namespace

std::vector<ModuleExport> FmodExports() {
  // Each export carries the stdcall decoration, in which @N is the argument size in bytes;
  // Sample_Alloc's seven 4-byte arguments give @28.
  return {
      Export("_FSOUND_SetBufferSize@4", &SetBufferSize),
      Export("_FSOUND_SetHWND@4", &SetHWND),
      Export("_FSOUND_Init@12", &Init),
      Export("_FSOUND_Close@0", &Close),
      Export("_FSOUND_Sample_Load@16", &SampleLoad),
      Export("_FSOUND_Sample_Alloc@28", &SampleAlloc),
      Export("_FSOUND_Sample_Free@4", &SampleFree),
      Export("_FSOUND_Sample_Lock@28", &SampleLock),
      Export("_FSOUND_Sample_Unlock@20", &SampleUnlock),
      Export("_FSOUND_Sample_SetLoopPoints@12", &SampleSetLoopPoints),
      Export("_FSOUND_Sample_GetLength@4", &SampleGetLength),
      Export("_FSOUND_Sample_GetDefaults@20", &SampleGetDefaults),
      Export("_FSOUND_Sample_GetMode@4", &SampleGetMode),
      Export("_FSOUND_PlaySound@8", &PlaySound),
      Export("_FSOUND_StopSound@4", &StopSound),
      Export("_FSOUND_SetVolume@8", &SetVolume),
      Export("_FSOUND_SetPaused@8", &SetPaused),
      Export("_FSOUND_SetLoopMode@8", &SetLoopMode),
      Export("_FSOUND_IsPlaying@4", &IsPlaying),
      Export("_FSOUND_Stream_OpenFile@12", &StreamOpenFile),
      Export("_FSOUND_Stream_Close@4", &StreamClose),
      Export("_FSOUND_Stream_Play@8", &StreamPlay),
      Export("_FMUSIC_LoadSong@4", &LoadSong),
      Export("_FMUSIC_PlaySong@4", &PlaySong),
      Export("_FMUSIC_StopSong@4", &StopSong),
      Export("_FMUSIC_SetLooping@8", &SetLooping),
      Export("_FMUSIC_SetOrder@8", &SetOrder),
      Export("_FMUSIC_SetPaused@8", &SetSongPaused),
      Export("_FMUSIC_SetMasterVolume@8", &SetMasterVolume),
      Export("_FMUSIC_IsPlaying@4", &SongIsPlaying),
  };
}

// Turns recording of the logged calls on or off.
void RecordFmodCalls(bool record) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Record(record);
}

// Returns the recorded calls and hands them over from the log.
std::vector<std::string> TakeFmodCalls() {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.log.Take();
}

bool GetFmodChannelState(int channel, FmodPlayState* state) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (!ValidChannel(channel)) return false;
  auto lock = Mixer::Lock();
  const Channel& c = s.channels[channel];
  Fill(state, c.voice);
  state->looping = c.source.looping;
  // Replaces the voice-derived frame with the source's read position in the sample.
  state->frame = c.source.frame;
  return true;
}

bool GetFmodModuleState(FMUSIC_MODULE* module, FmodPlayState* state) {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (!KnownModule(s, module)) return false;
  auto lock = Mixer::Lock();
  // For a module, the frame comes from the voice position and looping from the voice itself.
  Fill(state, module->voice);
  state->looping = module->voice.looping;
  return true;
}

bool FmodStarted() {
  FmodState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.started;
}

}  // namespace platform
