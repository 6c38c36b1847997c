#include "platform/Mixer.h"

#include <SDL.h>
#include <dlfcn.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Present.h"

namespace platform {

namespace {

constexpr size_t kChunk = 1024;                      // frames mixed at once
constexpr uint64_t kMaxCatchUpFrames = 5 * kMixRate;  // headless: at most 5 s per lock

struct MixerState {
  std::mutex mutex;
  Voice* voices = nullptr;
  float masterGain = 1.0f;
  bool focused = true;
  int users = 0;
  bool headless = false;
  SDL_AudioDeviceID device = 0;
  // Headless clock following.
  uint64_t baseUs = 0;
  uint64_t framesDone = 0;
  bool capturing = false;
  std::vector<int16_t> capture;
  float mix[kChunk * 2];
  int16_t scratch[kChunk * 2];
};

MixerState& S() {
  static MixerState* state = new MixerState;
  return *state;
}

inline float SampleAt(const uint8_t* data, uint32_t index, int bits) {
  if (bits == 8) return static_cast<float>((static_cast<int>(data[index]) - 128) * 256);
  int16_t v;
  std::memcpy(&v, data + index * 2u, 2);
  return static_cast<float>(v);
}

// One static voice into mix[0 .. 2n), resampling linearly.
template <int Bits, int Channels>
void MixStatic(Voice& v, float* mix, size_t n) {
  const uint64_t step = (static_cast<uint64_t>(v.rate) << 32) / kMixRate;
  const uint64_t end = static_cast<uint64_t>(v.frames) << 32;
  const uint32_t last = v.frames - 1;
  uint64_t pos = v.position;
  const float gl = v.gainLeft, gr = v.gainRight;
  constexpr float kFrac = 1.0f / 4294967296.0f;
  for (size_t k = 0; k < n; ++k) {
    if (pos >= end) {
      if (!v.looping) {
        v.playing = false;
        break;
      }
      pos %= end;
    }
    const uint32_t i = static_cast<uint32_t>(pos >> 32);
    const uint32_t j = i < last ? i + 1 : (v.looping ? 0 : i);
    const float t = static_cast<float>(static_cast<uint32_t>(pos)) * kFrac;
    if constexpr (Channels == 1) {
      const float a = SampleAt(v.data, i, Bits), b = SampleAt(v.data, j, Bits);
      const float s = a + (b - a) * t;
      mix[2 * k] += s * gl;
      mix[2 * k + 1] += s * gr;
    } else {
      const float al = SampleAt(v.data, 2 * i, Bits), bl = SampleAt(v.data, 2 * j, Bits);
      const float ar = SampleAt(v.data, 2 * i + 1, Bits), br = SampleAt(v.data, 2 * j + 1, Bits);
      mix[2 * k] += (al + (bl - al) * t) * gl;
      mix[2 * k + 1] += (ar + (br - ar) * t) * gr;
    }
    pos += step;
  }
  v.position = pos;
}

// One stream voice: pulls frames into the voice's buffer as the position needs them.
void MixStream(Voice& v, float* mix, size_t n) {
  const int ch = v.channels == 2 ? 2 : 1;
  const uint64_t step = (static_cast<uint64_t>(v.rate) << 32) / kMixRate;
  constexpr float kFrac = 1.0f / 4294967296.0f;
  uint64_t pos = v.position;
  for (size_t k = 0; k < n; ++k) {
    uint32_t i = static_cast<uint32_t>(pos >> 32);
    while (i + 1 >= v.streamHave) {
      if (v.streamEnded) {
        v.playing = false;
        v.position = pos;
        return;
      }
      // Keep the frames from i on, then fill the rest of the buffer.
      const uint32_t keep = i < v.streamHave ? v.streamHave - i : 0;
      if (keep > 0) std::memmove(v.streamBuffer, v.streamBuffer + i * ch, keep * ch * sizeof(int16_t));
      pos -= static_cast<uint64_t>(std::min(i, v.streamHave)) << 32;
      v.streamHave = keep;
      const size_t room = Voice::kStreamChunk - keep;
      const size_t got = std::min(room, v.stream->Pull(v.streamBuffer + keep * ch, room));
      v.streamHave += static_cast<uint32_t>(got);
      if (got < room) v.streamEnded = true;
      i = static_cast<uint32_t>(pos >> 32);
    }
    const float t = static_cast<float>(static_cast<uint32_t>(pos)) * kFrac;
    const int16_t* a = v.streamBuffer + i * ch;
    const int16_t* b = a + ch;
    const float l = a[0] + (b[0] - a[0]) * t;
    const float r = ch == 2 ? a[1] + (b[1] - a[1]) * t : l;
    mix[2 * k] += l * v.gainLeft;
    mix[2 * k + 1] += r * v.gainRight;
    pos += step;
  }
  v.position = pos;
}

// How many frames from its first a static voice reads mixing n frames from
// its position: each step reads the frame it stands on and the next, and a
// voice that reaches its end stops there or starts again from the beginning.
uint64_t FramesRead(const Voice& v, size_t n) {
  const uint64_t step = (static_cast<uint64_t>(v.rate) << 32) / kMixRate;
  if (v.position >= static_cast<uint64_t>(v.frames) << 32) return v.frames;
  return std::min<uint64_t>(v.frames, ((v.position + step * n) >> 32) + 2);
}

void PrepareStatic(Voice& v, size_t n) {
  // The end may move as decoding finds it: ask again until it stands.
  for (;;) {
    const uint32_t frames = v.frames;
    v.feeder->Prepare(v, FramesRead(v, n));
    if (v.frames == frames) return;
  }
}

void MixVoice(Voice& v, float* mix, size_t n) {
  if (v.stream != nullptr) return MixStream(v, mix, n);
  if (v.feeder != nullptr) PrepareStatic(v, n);
  if (v.data == nullptr || v.frames == 0) {
    v.playing = false;
    return;
  }
  const bool stereo = v.channels == 2;
  if (v.bits == 8)
    stereo ? MixStatic<8, 2>(v, mix, n) : MixStatic<8, 1>(v, mix, n);
  else
    stereo ? MixStatic<16, 2>(v, mix, n) : MixStatic<16, 1>(v, mix, n);
}

// The mix, scaled, into 16-bit samples: rounded to the nearest (half to
// even) and held within range. Four at a time where the processor can: the
// conversion rounds as lrint does in the default rounding mode.
void ToSamples(const float* mix, float gain, int16_t* out, size_t count) {
  size_t k = 0;
#if defined(__SSE2__)
  const __m128 g = _mm_set1_ps(gain), lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
  for (; k + 8 <= count; k += 8) {
    const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(mix + k), g), lo), hi);
    const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(mix + k + 4), g), lo), hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
  }
#endif
  for (; k < count; ++k) {
    const float x = mix[k] * gain;
    out[k] = static_cast<int16_t>(std::lrint(std::clamp(x, -32768.0f, 32767.0f)));
  }
}

// Mixes with the lock held.
void RenderLocked(MixerState& s, int16_t* out, size_t frames) {
  while (frames > 0) {
    const size_t n = std::min(frames, kChunk);
    std::fill(s.mix, s.mix + 2 * n, 0.0f);
    for (Voice* v = s.voices; v != nullptr; v = v->next) {
      if (!v->playing) continue;
      if (v->focusOnly && !s.focused) {
        // Plays on without being heard.
        const float l = v->gainLeft, r = v->gainRight;
        v->gainLeft = v->gainRight = 0.0f;
        MixVoice(*v, s.mix, n);
        v->gainLeft = l;
        v->gainRight = r;
      } else {
        MixVoice(*v, s.mix, n);
      }
    }
    ToSamples(s.mix, s.masterGain, out, 2 * n);
    out += 2 * n;
    frames -= n;
  }
}

// Headless: mixes the frames the clock says are due.
void CatchUp(MixerState& s) {
  if (!s.headless || s.users == 0) return;
  const uint64_t now = NowUs();
  const uint64_t due = now > s.baseUs ? (now - s.baseUs) * kMixRate / 1000000u : 0;
  if (due <= s.framesDone) return;
  uint64_t todo = due - s.framesDone;
  if (todo > kMaxCatchUpFrames) {
    s.framesDone += todo - kMaxCatchUpFrames;
    todo = kMaxCatchUpFrames;
  }
  s.framesDone += todo;
  while (todo > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(todo, kChunk));
    RenderLocked(s, s.scratch, n);
    if (s.capturing) s.capture.insert(s.capture.end(), s.scratch, s.scratch + 2 * n);
    todo -= n;
  }
}

void AudioCallback(void*, Uint8* stream, int length) {
  MixerState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  RenderLocked(s, reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 4u);
}

// The ALSA library reports every step of a failed open on standard error
// (about a dozen lines on a machine without a sound card); the program says
// itself, once, that it found no device.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;  // kept loaded: SDL uses the same library
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&SilentAlsaError);
  });
}

void SayNoDevice() {
  static std::atomic<bool> said{false};
  if (!said.exchange(true))
    std::fprintf(stderr, "No audio device was found (%s); running without sound\n", SDL_GetError());
}

bool OpenDevice(MixerState& s) {
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SayNoDevice();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kMixRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  // 46 ms a buffer: the mixing thread wakes 21 times a second.
  want.samples = 2048;
  want.callback = AudioCallback;
  // No format changes allowed: SDL converts to whatever the device takes.
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (s.device == 0) {
    SayNoDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

}  // namespace

bool Mixer::Acquire() {
  MixerState& s = S();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.users == 0) {
    s.headless = IsHeadless();
    if (s.headless) {
      s.baseUs = NowUs();
      s.framesDone = 0;
    } else {
      lock.unlock();  // the callback may run as soon as the device opens
      if (!OpenDevice(s)) return false;
      lock.lock();
    }
  }
  ++s.users;
  return true;
}

void Mixer::Release() {
  MixerState& s = S();
  SDL_AudioDeviceID device = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.users == 0) return;
    if (--s.users > 0) return;
    device = s.device;
    s.device = 0;
  }
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool Mixer::IsOpen() {
  MixerState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.users > 0;
}

std::unique_lock<std::mutex> Mixer::Lock() {
  MixerState& s = S();
  std::unique_lock<std::mutex> lock(s.mutex);
  CatchUp(s);
  return lock;
}

void Mixer::AddVoice(Voice* voice) {
  MixerState& s = S();
  if (voice->linked) return;
  voice->prev = nullptr;
  voice->next = s.voices;
  if (s.voices != nullptr) s.voices->prev = voice;
  s.voices = voice;
  voice->linked = true;
}

void Mixer::RemoveVoice(Voice* voice) {
  MixerState& s = S();
  if (!voice->linked) return;
  if (voice->prev != nullptr)
    voice->prev->next = voice->next;
  else
    s.voices = voice->next;
  if (voice->next != nullptr) voice->next->prev = voice->prev;
  voice->next = voice->prev = nullptr;
  voice->linked = false;
}

void Mixer::SetMasterGain(float gain) { S().masterGain = std::clamp(gain, 0.0f, 1.0f); }

float Mixer::GetMasterGain() { return S().masterGain; }

void Mixer::SetApplicationFocus(bool focused) {
  MixerState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  CatchUp(s);
  s.focused = focused;
}

void Mixer::Render(int16_t* out, size_t frames) {
  MixerState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  RenderLocked(s, out, frames);
}

void Mixer::StartCapture() {
  MixerState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  CatchUp(s);
  s.capturing = true;
  s.capture.clear();
}

std::vector<int16_t> Mixer::TakeCapture() {
  MixerState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  CatchUp(s);
  std::vector<int16_t> out;
  out.swap(s.capture);
  return out;
}

void Mixer::StopCapture() {
  MixerState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  CatchUp(s);
  s.capturing = false;
  s.capture.clear();
}

void DirectSoundGains(int32_t volume, int32_t pan, float* left, float* right) {
  const double gain = volume <= -10000 ? 0.0 : std::pow(10.0, volume / 2000.0);
  const double l = std::pow(10.0, std::min(0, -pan) / 2000.0);
  const double r = std::pow(10.0, std::min(0, pan) / 2000.0);
  *left = static_cast<float>(gain * (pan >= 10000 ? 0.0 : l));
  *right = static_cast<float>(gain * (pan <= -10000 ? 0.0 : r));
}

}  // namespace platform
