/*
 * Serves the exports of "bass.dll" inside the program: each handle maps to a Channel that holds
 * decoded PCM and a Voice the Mixer plays. Two locks are in use. The state mutex guards BassState
 * and is always taken first; Mixer::Lock guards everything the audio thread reads: voice fields,
 * gains and which voices are in the mix. Loads read and decode between two holds of the state
 * mutex. Failing calls store a code that BASS_ErrorGetCode returns. BassExports chooses the older
 * or newer generation's Init and MusicLoad and whether SetConfig is offered, and so decides which
 * master volumes apply.
 */
#include "platform/Bass.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/CallLog.h"
#include "platform/Mixer.h"
#include "platform/Modules.h"
#include "platform/MusicDecode.h"

namespace platform {

namespace {

// An Ogg Vorbis stream decodes as it plays, as the library streams from the
// caller's memory: creating it decodes a first piece, and the mixer decodes
// the rest as the position comes to it (a position set ahead decodes up to
// there at once). The sound is the same as decoded whole: a stream damaged
// part of the way plays up to the damage, where it ends (or, looping, starts
// again). Other sounds are decoded whole when created.
struct Channel : PcmFeeder {
  // Set for rendered modules. It selects the music master volume, the amplify factor and order
  // positions, and only BASS_MusicFree accepts such a handle.
  bool module = false;
  DecodedPcm pcm;  // what is decoded so far
  // The frame at which each order of a module starts, indexed by order.
  std::vector<uint32_t> orderFrames;
  std::vector<uint8_t> source;          // the file a stream decodes from
  std::unique_ptr<OggDecoder> decoder;  // null once a stream's sound has ended
  Voice voice;
  int volume = 100;  // 0..100
  int pan = 0;       // -100..100
  // Range is 0..100; ApplyGains divides by 50, so 100 doubles the gain.
  int amplify = 50;  // modules: 50 is as rendered
  bool paused = false;

  // Under the mixer lock once the channel is added. What the mix needs and
  // an eighth of a second more: the decoder then runs a few times a second,
  // each time for a while, and not for a packet in every buffer the device
  // asks for.
  void Prepare(Voice& v, uint64_t frames) override {
    // Example: at 44100 Hz with 10000 frames decoded and a mix needing 12000, upTo is 12000 + 5512
    // = 17512, and decoding runs until more than that is held. With 20000 already decoded, upTo is
    // 12000 and nothing is decoded.
    const uint64_t upTo = pcm.Frames() <= frames ? frames + pcm.rate / 8 : frames;
    while (decoder != nullptr && pcm.Frames() <= upTo) {
      // The end of the stream, or damage in it, drops the decoder. Assigning a fresh vector
      // releases the file's storage, not just its contents.
      if (!decoder->DecodeMore(&pcm.bytes)) {
        decoder.reset();
        source = std::vector<uint8_t>();
      }
    }
    // Read again on every call because growing pcm.bytes may move it.
    v.data = pcm.bytes.data();
    // While decoding goes on, the mixer sees at least one frame more than is decoded, so it never
    // reaches an end early. Once decoding ends it sees the true count.
    v.frames = decoder != nullptr ? std::max(decoder->ClaimedFrames(), pcm.Frames() + 1) : pcm.Frames();
  }
};

struct BassState {
  std::mutex mutex;
  bool initialized = false;
  bool running = false;  // output started (BASS_Init starts it, BASS_Stop halts it)
  // Master volumes, 0..100: the newer generation's options, the older one's globals.
  DWORD config[8] = {500, 0, 0, 0, 100, 100, 100, 0};
  int globalMusic = 100, globalSample = 100, globalStream = 100;
  // Set by BassExports. ApplyGains reads config when true and the global* fields when false.
  bool newer = true;
  DWORD outputVolume = 100;
  std::map<DWORD, std::unique_ptr<Channel>> channels;
  // Handles start here; 0 is the failure value, so the counter wraps back to this start and never
  // returns 0.
  DWORD nextHandle = 0x10001;
  int error = BASS_OK;
  bool failLoads = false;
  CallLog log;
};

// Never destroyed: the audio thread may still mix its voices while the
// program exits.
BassState& S() {
  static BassState* state = new BassState;
  return *state;
}

const char* Ptr(const void* p) { return p == nullptr ? "null" : "ptr"; }

// Returns 0 so callers can return it directly as a failed BOOL or handle.
int Fail(BassState& s, int code) {
  s.error = code;
  return 0;
}

Channel* Find(BassState& s, DWORD handle) {
  auto it = s.channels.find(handle);
  return it == s.channels.end() ? nullptr : it->second.get();
}

// Under the mixer lock: the channel's gains from its volume, pan and the
// master volume of its kind.
void ApplyGains(BassState& s, Channel& c) {
  // Example: volume 80, master 50 and output 100 give gain 0.4. Pan -50 leaves the left at 0.4 and
  // sets the right to 0.4 × 0.5 = 0.2. A module with amplify 100 doubles both.
  const int master = c.module ? (s.newer ? static_cast<int>(s.config[BASS_CONFIG_GVOL_MUSIC]) : s.globalMusic)
                              : (s.newer ? static_cast<int>(s.config[BASS_CONFIG_GVOL_STREAM]) : s.globalStream);
  float gain = std::clamp(c.volume, 0, 100) / 100.0f * std::clamp(master, 0, 100) / 100.0f *
               std::min<DWORD>(s.outputVolume, 100) / 100.0f;
  if (c.module) gain *= std::clamp(c.amplify, 0, 100) / 50.0f;
  const float pan = std::clamp(c.pan, -100, 100) / 100.0f;
  c.voice.gainLeft = gain * (pan > 0 ? 1.0f - pan : 1.0f);
  c.voice.gainRight = gain * (pan < 0 ? 1.0f + pan : 1.0f);
}

void ApplyAllGains(BassState& s) {
  auto lock = Mixer::Lock();
  for (auto& [handle, c] : s.channels) ApplyGains(s, *c);
}

// Under the mixer lock: the voice is in the mix while output runs.
void Attach(BassState& s, Channel& c) {
  // While output is stopped the voice stays out of the mix; BASS_Start adds back the voices marked
  // as playing.
  if (s.running) Mixer::AddVoice(&c.voice);
}

DWORD AddChannel(BassState& s, std::unique_ptr<Channel> c) {
  // A sound decoded whole gets its data and length once here. A stream has a feeder and gets them
  // from Prepare on every mix.
  if (c->voice.feeder == nullptr) {
    c->voice.data = c->pcm.bytes.data();
    c->voice.frames = c->pcm.Frames();
  }
  c->voice.channels = c->pcm.channels;
  c->voice.bits = c->pcm.bits;
  c->voice.rate = c->pcm.rate;
  {
    auto lock = Mixer::Lock();
    ApplyGains(s, *c);
  }
  // The handle is assigned only once the channel is complete, under the caller's hold of the state
  // mutex.
  const DWORD handle = s.nextHandle++;
  if (s.nextHandle == 0) s.nextHandle = 0x10001;
  s.channels[handle] = std::move(c);
  s.error = BASS_OK;
  return handle;
}

void FreeChannel(BassState& s, DWORD handle) {
  auto it = s.channels.find(handle);
  if (it == s.channels.end()) return;
  {
    auto lock = Mixer::Lock();
    // The voice leaves the mix under the mixer lock before erase destroys the Channel, so the
    // audio thread never reads a freed voice.
    Mixer::RemoveVoice(&it->second->voice);
  }
  s.channels.erase(it);
}

// From memory, exactly length bytes from offset are copied. From a file, the whole file is read,
// the first offset bytes are dropped, and length 0 or a length past the end keeps the rest.
// Example: a 1000-byte file with offset 100 and length 0 gives 900 bytes.
bool ReadSource(BOOL mem, const void* file, DWORD offset, DWORD length, std::vector<uint8_t>* bytes) {
  if (file == nullptr) return false;
  if (mem) {
    const auto* data = static_cast<const uint8_t*>(file) + offset;
    bytes->assign(data, data + length);
    return true;
  }
  if (!ReadWholeFile(static_cast<const char*>(file), bytes) || offset > bytes->size()) return false;
  bytes->erase(bytes->begin(), bytes->begin() + offset);
  if (length != 0 && length < bytes->size()) bytes->resize(length);
  return true;
}

// ---------------------------------------------------------------- exports

DWORD BASS_GetVersion() { return 0x02010000; }

// Runs under the state mutex held by both Init exports. freq and flags are ignored, and output
// counts as running as soon as the Mixer is acquired.
BOOL InitCommon(int device, DWORD freq, DWORD flags) {
  BassState& s = S();
  if (s.initialized) return Fail(s, BASS_ERROR_ALREADY);
  if (device == 0) return Fail(s, BASS_ERROR_DEVICE);  // the "no sound" device is not offered
  (void)freq;
  (void)flags;
  if (!Mixer::Acquire()) return Fail(s, BASS_ERROR_DEVICE);
  s.initialized = true;
  s.running = true;
  s.error = BASS_OK;
  return 1;
}

BOOL BASS_InitOld(int device, DWORD freq, DWORD flags, HWND win) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_Init(%d,%u,%u,%s)", device, freq, flags, Ptr(win));
  return InitCommon(device, freq, flags);
}

BOOL BASS_InitNew(int device, DWORD freq, DWORD flags, HWND win, const void* clsid) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_Init(%d,%u,%u,%s,%s)", device, freq, flags, Ptr(win), Ptr(clsid));
  return InitCommon(device, freq, flags);
}

BOOL BASS_Free() {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_Free()");
  if (!s.initialized) return Fail(s, BASS_ERROR_INIT);
  {
    auto lock = Mixer::Lock();
    // Every voice leaves the mix before the channels are destroyed, and only then is the Mixer
    // released.
    for (auto& [handle, c] : s.channels) Mixer::RemoveVoice(&c->voice);
  }
  s.channels.clear();
  s.initialized = false;
  s.running = false;
  Mixer::Release();
  s.error = BASS_OK;
  return 1;
}

BOOL BASS_Stop() {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_Stop()");
  if (!s.initialized) return Fail(s, BASS_ERROR_INIT);
  auto lock = Mixer::Lock();
  // The playing flags are kept, so BASS_Start puts back exactly the voices that were playing.
  // running false keeps Attach from adding voices meanwhile.
  for (auto& [handle, c] : s.channels) Mixer::RemoveVoice(&c->voice);
  s.running = false;
  return 1;
}

BOOL BASS_Start() {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_Start()");
  if (!s.initialized) return Fail(s, BASS_ERROR_INIT);
  auto lock = Mixer::Lock();
  s.running = true;
  for (auto& [handle, c] : s.channels)
    if (c->voice.playing) Mixer::AddVoice(&c->voice);
  return 1;
}

void BASS_SetGlobalVolumes(int musvol, int samvol, int strvol) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_SetGlobalVolumes(%d,%d,%d)", musvol, samvol, strvol);
  // A negative value leaves that volume unchanged; values above 100 are cut to 100.
  if (musvol >= 0) s.globalMusic = std::min(musvol, 100);
  if (samvol >= 0) s.globalSample = std::min(samvol, 100);
  if (strvol >= 0) s.globalStream = std::min(strvol, 100);
  ApplyAllGains(s);
}

BOOL BASS_SetVolume(DWORD volume) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_SetVolume(%u)", volume);
  // An output volume above 100 is refused, not clamped.
  if (volume > 100) return Fail(s, BASS_ERROR_ILLPARAM);
  s.outputVolume = volume;
  ApplyAllGains(s);
  return 1;
}

int BASS_GetVolume() { return static_cast<int>(S().outputVolume); }
BOOL BASS_GetInfo(void*) { return Fail(S(), BASS_ERROR_NOTAVAIL); }

DWORD BASS_SetConfig(DWORD option, DWORD value) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_SetConfig(%u,%u)", option, value);
  if (option >= 8) return static_cast<DWORD>(-1);
  // Only the master-volume options are cut to 100; the others are stored as given, and the stored
  // value is returned.
  if (option >= BASS_CONFIG_GVOL_SAMPLE && option <= BASS_CONFIG_GVOL_MUSIC) value = std::min<DWORD>(value, 100);
  s.config[option] = value;
  ApplyAllGains(s);
  return value;
}

DWORD BASS_GetConfig(DWORD option) { return option < 8 ? S().config[option] : static_cast<DWORD>(-1); }

BOOL BASS_ChannelStop(DWORD handle) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_ChannelStop(%u)", handle);
  Channel* c = Find(s, handle);
  if (c == nullptr) return Fail(s, BASS_ERROR_HANDLE);
  auto lock = Mixer::Lock();
  c->voice.playing = false;  // the position stays where it was
  // Clearing paused makes BASS_ChannelIsActive report stopped rather than paused.
  c->paused = false;
  Mixer::RemoveVoice(&c->voice);
  return 1;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_ChannelPlay(%u,%d)", handle, restart);
  Channel* c = Find(s, handle);
  if (c == nullptr) return Fail(s, BASS_ERROR_HANDLE);
  auto lock = Mixer::Lock();
  // The position is 32.32 fixed point: the whole frame in the high 32 bits, a fraction in the low
  // ones.
  if (restart) c->voice.position = 0;
  // A one-shot that has played to its end starts again from the beginning.
  if ((c->voice.position >> 32) >= c->voice.frames) c->voice.position = 0;
  c->voice.playing = true;
  c->paused = false;
  Attach(s, *c);
  return 1;
}

BOOL BASS_ChannelPause(DWORD handle) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_ChannelPause(%u)", handle);
  Channel* c = Find(s, handle);
  if (c == nullptr) return Fail(s, BASS_ERROR_HANDLE);
  auto lock = Mixer::Lock();
  // Only a playing channel can pause; paused is what lets IsActive tell a pause from a stop.
  if (!c->voice.playing) return Fail(s, BASS_ERROR_NOTAVAIL);
  c->voice.playing = false;
  c->paused = true;
  Mixer::RemoveVoice(&c->voice);
  return 1;
}

BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_ChannelSetAttributes(%u,%d,%d,%d)", handle, freq, volume, pan);
  Channel* c = Find(s, handle);
  if (c == nullptr) return Fail(s, BASS_ERROR_HANDLE);
  auto lock = Mixer::Lock();
  if (freq == 0) c->voice.rate = c->pcm.rate;  // back to the file's own rate
  // A negative freq leaves the rate unchanged; 200000 becomes 100000. Likewise a negative volume
  // or a pan outside -100..100 leaves that value unchanged.
  if (freq > 0) c->voice.rate = static_cast<uint32_t>(std::clamp(freq, 100, 100000));
  if (volume >= 0) c->volume = std::min(volume, 100);
  if (pan >= -100 && pan <= 100) c->pan = pan;
  ApplyGains(s, *c);
  return 1;
}

BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  Channel* c = Find(s, handle);
  if (c == nullptr) return Fail(s, BASS_ERROR_HANDLE);
  if (freq != nullptr) *freq = c->voice.rate;
  if (volume != nullptr) *volume = static_cast<DWORD>(c->volume);
  if (pan != nullptr) *pan = c->pan;
  return 1;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_ChannelSetPosition(%u,0x%016" PRIx64 ")", handle, pos);
  Channel* c = Find(s, handle);
  if (c == nullptr) return Fail(s, BASS_ERROR_HANDLE);
  auto lock = Mixer::Lock();
  uint64_t frame;
  // For a module with bit 31 set, the low 16 bits are an order index; an order that does not exist
  // starts from frame 0. Otherwise pos is a byte offset into the PCM.
  if (c->module && (pos & 0x80000000u) != 0) {
    const uint32_t order = static_cast<uint32_t>(pos & 0xFFFFu);
    frame = order < c->orderFrames.size() ? c->orderFrames[order] : 0;
  } else {
    const uint64_t frameBytes = static_cast<uint64_t>(c->pcm.channels) * static_cast<uint64_t>(c->pcm.bits / 8);
    // Example: stereo 16-bit is 4 bytes per frame, so pos 4000 gives frame 1000.
    frame = pos / frameBytes;
    // A stream decodes up to there: past its end is refused as with the whole sound.
    if (c->voice.feeder != nullptr) c->Prepare(c->voice, frame);
    // A position equal to the length, the very end, is accepted.
    if (frame > c->voice.frames) return Fail(s, BASS_ERROR_POSITION);
  }
  // The fraction is cleared, so playback resumes exactly at the frame.
  c->voice.position = frame << 32;
  return 1;
}

QWORD BASS_ChannelGetPosition(DWORD handle) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  Channel* c = Find(s, handle);
  // Subtracting 1 from Fail's 0 gives the all-ones value these calls return on failure.
  if (c == nullptr) return static_cast<QWORD>(Fail(s, BASS_ERROR_HANDLE)) - 1;
  auto lock = Mixer::Lock();
  // The fraction is dropped, and the frame is turned back into bytes with the same frame size
  // SetPosition divides by.
  return (c->voice.position >> 32) * static_cast<QWORD>(c->pcm.channels) * static_cast<QWORD>(c->pcm.bits / 8);
}

DWORD BASS_ChannelSetFlags(DWORD handle, DWORD flags) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_ChannelSetFlags(%u,0x%x)", handle, flags);
  Channel* c = Find(s, handle);
  if (c == nullptr) return static_cast<DWORD>(Fail(s, BASS_ERROR_HANDLE)) - 1;
  auto lock = Mixer::Lock();
  // Only the loop bit is read from flags, and the result is 1 rather than the flags.
  c->voice.looping = (flags & BASS_SAMPLE_LOOP) != 0;
  return 1;
}

DWORD BASS_ChannelIsActive(DWORD handle) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_ChannelIsActive(%u)", handle);
  Channel* c = Find(s, handle);
  // An unknown handle reports stopped and leaves the error code unchanged.
  if (c == nullptr) return BASS_ACTIVE_STOPPED;
  auto lock = Mixer::Lock();
  if (c->voice.playing) return BASS_ACTIVE_PLAYING;
  return c->paused ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_STOPPED;
}

// Slides, levels, effects, syncs and samples are bound by the player but never
// used: they answer that the feature is not available.
BOOL BASS_ChannelSlideAttributes(DWORD, int, int, int, DWORD) { return Fail(S(), BASS_ERROR_NOTAVAIL); }
DWORD BASS_ChannelIsSliding(DWORD) { return 0; }
DWORD BASS_ChannelGetLevel(DWORD) { return static_cast<DWORD>(-1); }
HFX BASS_ChannelSetFX(DWORD, DWORD, DWORD) { return Fail(S(), BASS_ERROR_NOTAVAIL); }
BOOL BASS_ChannelRemoveFX(DWORD, HFX) { return Fail(S(), BASS_ERROR_HANDLE); }
DWORD BASS_ChannelGetData(DWORD, void*, DWORD) { return static_cast<DWORD>(Fail(S(), BASS_ERROR_NOTAVAIL)) - 1; }
BOOL BASS_ChannelPreBuf(DWORD handle) { return S().channels.count(handle) != 0; }
HSYNC BASS_ChannelSetSync(DWORD, DWORD, QWORD, void*, DWORD) { return Fail(S(), BASS_ERROR_NOTAVAIL); }
BOOL BASS_ChannelRemoveSync(DWORD, HSYNC) { return Fail(S(), BASS_ERROR_HANDLE); }
BOOL BASS_FXSetParameters(HFX, const void*) { return Fail(S(), BASS_ERROR_HANDLE); }
BOOL BASS_FXGetParameters(HFX, void*) { return Fail(S(), BASS_ERROR_HANDLE); }

QWORD BASS_ChannelGetLength(DWORD handle) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  Channel* c = Find(s, handle);
  if (c == nullptr) return static_cast<QWORD>(Fail(s, BASS_ERROR_HANDLE)) - 1;
  // A stream still decoding has the length its file claims.
  auto lock = Mixer::Lock();
  // In bytes: frames × channels × bytes per sample.
  return static_cast<QWORD>(c->voice.frames) * static_cast<QWORD>(c->pcm.channels) *
         static_cast<QWORD>(c->pcm.bits / 8);
}

// A load reads and decodes without the library's lock, so that the other
// calls (a volume set on every update of the main thread) never wait for a
// whole tune to decode; the lock is taken again to add the channel.
bool MayLoad(BassState& s) {
  std::lock_guard<std::mutex> guard(s.mutex);
  // Both refusals return false, since Fail gives 0, and leave the code for BASS_ErrorGetCode.
  if (!s.initialized) return Fail(s, BASS_ERROR_INIT) != 0;
  if (s.failLoads) return Fail(s, BASS_ERROR_FILEFORM) != 0;
  return true;
}

DWORD FailLoad(BassState& s, int code) {
  std::lock_guard<std::mutex> guard(s.mutex);
  // The load runs without the state mutex, so it is taken again just to store the code.
  return static_cast<DWORD>(Fail(s, code));
}

DWORD AddLoadedChannel(BassState& s, std::unique_ptr<Channel> c) {
  std::lock_guard<std::mutex> guard(s.mutex);
  // BASS_Free may have run while the file was decoding.
  if (!s.initialized) return static_cast<DWORD>(Fail(s, BASS_ERROR_INIT));  // freed meanwhile
  return AddChannel(s, std::move(c));
}

// Called after the file is read and before decoding, with no lock held.
void (*gDecodeHook)() = nullptr;

// The most a stream sets aside for its sound before it decodes (ten minutes
// of 44.1 kHz stereo); a longer one grows as it decodes.
constexpr size_t kMaxReservedBytes = size_t{10} * 60 * 44100 * 4;

// A module is rendered whole into PCM plus its order table. If rendering fails, the Channel made
// beforehand is freed with its unique_ptr.
HMUSIC MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) {
  BassState& s = S();
  if (!MayLoad(s)) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadSource(mem, file, offset, length, &bytes)) return FailLoad(s, BASS_ERROR_FILEOPEN);
  auto c = std::make_unique<Channel>();
  RenderedModule rendered;
  if (gDecodeHook != nullptr) gDecodeHook();
  if (!RenderModule(bytes.data(), bytes.size(), &rendered)) return FailLoad(s, BASS_ERROR_FILEFORM);
  c->module = true;
  c->pcm = std::move(rendered.pcm);
  c->orderFrames = std::move(rendered.orderFrames);
  c->voice.looping = (flags & BASS_SAMPLE_LOOP) != 0;
  return AddLoadedChannel(s, std::move(c));
}

HMUSIC BASS_MusicLoadOld(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) {
  BassState& s = S();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    // The mutex is held only for the log line; MusicLoad takes it again in MayLoad.
    s.log.Note("BASS_MusicLoad(%d,%s,%u,%u,0x%x)", mem, Ptr(file), offset, length, flags);
  }
  return MusicLoad(mem, file, offset, length, flags);
}

HMUSIC BASS_MusicLoadNew(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq) {
  BassState& s = S();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    // freq is logged but plays no part in the load.
    s.log.Note("BASS_MusicLoad(%d,%s,%u,%u,0x%x,%u)", mem, Ptr(file), offset, length, flags, freq);
  }
  return MusicLoad(mem, file, offset, length, flags);
}

BOOL BASS_MusicFree(HMUSIC handle) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_MusicFree(%u)", handle);
  Channel* c = Find(s, handle);
  // A stream handle is refused here, just as BASS_StreamFree refuses a module handle.
  if (c == nullptr || !c->module) return Fail(s, BASS_ERROR_HANDLE);
  FreeChannel(s, handle);
  return 1;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) {
  BassState& s = S();
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    s.log.Note("BASS_StreamCreateFile(%d,%s,%u,%u,0x%x)", mem, Ptr(file), offset, length, flags);
  }
  if (!MayLoad(s)) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadSource(mem, file, offset, length, &bytes)) return FailLoad(s, BASS_ERROR_FILEOPEN);
  auto c = std::make_unique<Channel>();
  if (gDecodeHook != nullptr) gDecodeHook();
  // An Ogg file, recognised by its "OggS" start, streams as it plays; anything else goes to
  // DecodeSound and is decoded whole.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    // The decoder reads from this memory for as long as it lives, so the bytes are moved into the
    // channel before Open.
    c->source = std::move(bytes);
    c->decoder = std::make_unique<OggDecoder>();
    if (!c->decoder->Open(c->source.data(), c->source.size())) return FailLoad(s, BASS_ERROR_FILEFORM);
    c->pcm.channels = c->decoder->Channels();
    c->pcm.bits = 16;
    c->pcm.rate = c->decoder->Rate();
    // Room for the length claimed (within reason), so that the sound is seldom moved as it grows.
    const size_t frameBytes = static_cast<size_t>(c->pcm.channels) * 2;
    // Example: a claimed 1,000,000 stereo frames reserves 4,000,000 bytes; the cap only matters
    // past ten minutes of 44.1 kHz stereo.
    c->pcm.bytes.reserve(std::min<size_t>(c->decoder->ClaimedFrames() * frameBytes, kMaxReservedBytes));
    // With the channel as its own feeder, the Mixer calls Prepare before each mix of this voice.
    c->voice.feeder = c.get();
    c->Prepare(c->voice, 0);  // the first piece: a file with no sound in it is refused
    if (c->pcm.bytes.empty()) return FailLoad(s, BASS_ERROR_FILEFORM);
  } else if (!DecodeSound(bytes.data(), bytes.size(), &c->pcm)) {
    return FailLoad(s, BASS_ERROR_FILEFORM);
  }
  c->voice.looping = (flags & BASS_SAMPLE_LOOP) != 0;
  return AddLoadedChannel(s, std::move(c));
}

BOOL BASS_StreamFree(HSTREAM handle) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_StreamFree(%u)", handle);
  Channel* c = Find(s, handle);
  if (c == nullptr || c->module) return Fail(s, BASS_ERROR_HANDLE);
  FreeChannel(s, handle);
  return 1;
}

DWORD BASS_MusicGetAttribute(DWORD handle, DWORD attrib) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  Channel* c = Find(s, handle);
  // Only the amplify attribute exists; -1 answers an unknown handle or attribute.
  if (c == nullptr || attrib != BASS_MUSIC_ATTRIB_AMPLIFY) return static_cast<DWORD>(-1);
  return static_cast<DWORD>(c->amplify);
}

void BASS_MusicSetAttribute(DWORD handle, DWORD attrib, DWORD value) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Note("BASS_MusicSetAttribute(%u,%u,%u)", handle, attrib, value);
  Channel* c = Find(s, handle);
  if (c == nullptr || attrib != BASS_MUSIC_ATTRIB_AMPLIFY) return;
  // Values above 100 are cut to 100; the new gains reach the voice under the mixer lock.
  c->amplify = static_cast<int>(std::min<DWORD>(value, 100));
  auto lock = Mixer::Lock();
  ApplyGains(s, *c);
}

DWORD BASS_MusicGetOrders(HMUSIC handle) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  Channel* c = Find(s, handle);
  return c == nullptr || !c->module ? static_cast<DWORD>(-1) : static_cast<DWORD>(c->orderFrames.size());
}

DWORD BASS_MusicGetOrderPosition(HMUSIC handle) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  Channel* c = Find(s, handle);
  if (c == nullptr || !c->module) return static_cast<DWORD>(-1);
  uint64_t frame;
  {
    auto lock = Mixer::Lock();
    frame = c->voice.position >> 32;
  }
  DWORD order = 0;
  // The result is the highest order whose start is at or before the frame. With starts {0, 1000,
  // 5000} and frame 3000 the answer is 1.
  for (size_t i = 0; i < c->orderFrames.size(); ++i)
    if (c->orderFrames[i] <= frame) order = static_cast<DWORD>(i);
  return order;
}

HPLUGIN BASS_PluginLoad(const char*, DWORD) { return Fail(S(), BASS_ERROR_NOTAVAIL); }
HSAMPLE BASS_SampleLoad(BOOL, const void*, DWORD, DWORD, DWORD, DWORD) { return Fail(S(), BASS_ERROR_NOTAVAIL); }
BOOL BASS_SampleFree(HSAMPLE) { return Fail(S(), BASS_ERROR_HANDLE); }
BOOL BASS_SampleSetInfo(HSAMPLE, const void*) { return Fail(S(), BASS_ERROR_HANDLE); }
BOOL BASS_SampleGetInfo(HSAMPLE, void*) { return Fail(S(), BASS_ERROR_HANDLE); }
HCHANNEL BASS_SampleGetChannel(HSAMPLE, BOOL) { return Fail(S(), BASS_ERROR_HANDLE); }
BOOL BASS_SampleStop(HSAMPLE) { return Fail(S(), BASS_ERROR_HANDLE); }
int BASS_ErrorGetCode() { return S().error; }

}  // namespace

// Builds the export table for one generation. As a side effect it records that generation in the
// shared state, which decides which master volumes apply.
std::vector<ModuleExport> BassExports(bool newer) {
  std::vector<ModuleExport> e = {
      Export("BASS_GetVersion", &BASS_GetVersion),
      newer ? Export("BASS_Init", &BASS_InitNew) : Export("BASS_Init", &BASS_InitOld),
      Export("BASS_Free", &BASS_Free),
      Export("BASS_Stop", &BASS_Stop),
      Export("BASS_Start", &BASS_Start),
      Export("BASS_SetGlobalVolumes", &BASS_SetGlobalVolumes),
      Export("BASS_SetVolume", &BASS_SetVolume),
      Export("BASS_GetVolume", &BASS_GetVolume),
      Export("BASS_GetInfo", &BASS_GetInfo),
      Export("BASS_GetConfig", &BASS_GetConfig),
      Export("BASS_ChannelStop", &BASS_ChannelStop),
      Export("BASS_ChannelPlay", &BASS_ChannelPlay),
      Export("BASS_ChannelPause", &BASS_ChannelPause),
      Export("BASS_ChannelSetAttributes", &BASS_ChannelSetAttributes),
      Export("BASS_ChannelGetAttributes", &BASS_ChannelGetAttributes),
      Export("BASS_ChannelSetPosition", &BASS_ChannelSetPosition),
      Export("BASS_ChannelGetPosition", &BASS_ChannelGetPosition),
      Export("BASS_ChannelSetFlags", &BASS_ChannelSetFlags),
      Export("BASS_ChannelIsActive", &BASS_ChannelIsActive),
      Export("BASS_ChannelSlideAttributes", &BASS_ChannelSlideAttributes),
      Export("BASS_ChannelIsSliding", &BASS_ChannelIsSliding),
      Export("BASS_ChannelGetLevel", &BASS_ChannelGetLevel),
      Export("BASS_ChannelSetFX", &BASS_ChannelSetFX),
      Export("BASS_ChannelRemoveFX", &BASS_ChannelRemoveFX),
      Export("BASS_ChannelGetLength", &BASS_ChannelGetLength),
      Export("BASS_ChannelGetData", &BASS_ChannelGetData),
      Export("BASS_ChannelPreBuf", &BASS_ChannelPreBuf),
      Export("BASS_ChannelSetSync", &BASS_ChannelSetSync),
      Export("BASS_ChannelRemoveSync", &BASS_ChannelRemoveSync),
      newer ? Export("BASS_MusicLoad", &BASS_MusicLoadNew) : Export("BASS_MusicLoad", &BASS_MusicLoadOld),
      Export("BASS_MusicFree", &BASS_MusicFree),
      Export("BASS_StreamCreateFile", &BASS_StreamCreateFile),
      Export("BASS_StreamFree", &BASS_StreamFree),
      Export("BASS_FXSetParameters", &BASS_FXSetParameters),
      Export("BASS_FXGetParameters", &BASS_FXGetParameters),
      Export("BASS_MusicGetAttribute", &BASS_MusicGetAttribute),
      Export("BASS_MusicSetAttribute", &BASS_MusicSetAttribute),
      Export("BASS_MusicGetOrders", &BASS_MusicGetOrders),
      Export("BASS_MusicGetOrderPosition", &BASS_MusicGetOrderPosition),
      Export("BASS_PluginLoad", &BASS_PluginLoad),
      Export("BASS_SampleLoad", &BASS_SampleLoad),
      Export("BASS_SampleFree", &BASS_SampleFree),
      Export("BASS_SampleSetInfo", &BASS_SampleSetInfo),
      Export("BASS_SampleGetInfo", &BASS_SampleGetInfo),
      Export("BASS_SampleGetChannel", &BASS_SampleGetChannel),
      Export("BASS_SampleStop", &BASS_SampleStop),
      Export("BASS_ErrorGetCode", &BASS_ErrorGetCode),
  };
  // The newer generation is the one with the configuration options.
  if (newer) e.push_back(Export("BASS_SetConfig", &BASS_SetConfig));
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  // Stored under the mutex, because ApplyGains reads it on every volume change.
  s.newer = newer;
  return e;
}

void RegisterBassModule(bool newerGeneration) { RegisterBuiltinModule("bass.dll", BassExports(newerGeneration)); }

void RecordBassCalls(bool record) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.Record(record);
}

std::vector<std::string> TakeBassCalls() {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.log.Take();
}

void SetBassDecodeHook(void (*hook)()) { gDecodeHook = hook; }

// While set, every load is refused with BASS_ERROR_FILEFORM before any file is read.
void FailBassLoads(bool fail) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.failLoads = fail;
}

bool GetBassChannelState(DWORD handle, BassChannelState* state) {
  BassState& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  Channel* c = Find(s, handle);
  if (c == nullptr) return false;
  auto lock = Mixer::Lock();
  // The louder side stands for the channel's gain. For a stream still decoding, decoded falls
  // short of frames, which is the claimed length.
  state->gain = std::max(c->voice.gainLeft, c->voice.gainRight);
  state->looping = c->voice.looping;
  state->playing = c->voice.playing;
  state->frame = c->voice.position >> 32;
  state->frames = c->voice.frames;
  state->decoded = c->pcm.Frames();
  return true;
}

}  // namespace platform
