// The one software mixer every sound stand-in plays through (DirectSound, the
// music libraries): voices mixed to 44.1 kHz 16-bit stereo and handed to SDL's
// audio device from its callback. Headless no device is opened: the mixer
// follows the program clock instead, mixing the time that has passed whenever
// it is locked, and tests read back what it mixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

inline constexpr uint32_t kMixRate = 44100;  // output frames per second, 2 x int16 each

// Ready PCM for a stream voice. Pull runs on the audio thread with the mixer
// locked: it copies PCM decoded beforehand (a whole decoded file, or a ring a
// decoder thread fills) and must not allocate, block or touch files.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // Writes up to `frames` frames of 16-bit PCM with the voice's channel count
  // and returns how many. Fewer than asked ends the voice, so an underrun of a
  // stream that goes on is padded with silence instead.
  virtual size_t Pull(int16_t* out, size_t frames) = 0;
};

struct Voice;

// PCM of a static voice that is decoded as the voice plays. Prepare runs with
// the mixer locked, before the mixer reads a voice's data and whenever its
// owner asks: it decodes until more than `frames` frames are ready or the
// sound has ended, and keeps the voice's data and frames current. While the
// sound goes on, frames counts at least one frame more than are ready (the
// length the file claims, when larger); once it has ended, exactly what there
// is. The mixer never reads a frame that is not ready.
class PcmFeeder {
 public:
  virtual ~PcmFeeder() = default;
  virtual void Prepare(Voice& voice, uint64_t frames) = 0;
};

// One sound as the mixer plays it. Its owner keeps it alive between AddVoice
// and RemoveVoice and changes it only while holding Mixer::Lock().
struct Voice {
  // The source: static sample memory, or a stream when `stream` is set.
  const uint8_t* data = nullptr;   // interleaved 8-bit unsigned or 16-bit signed PCM
  uint32_t frames = 0;             // whole frames in data
  StreamSource* stream = nullptr;  // 16-bit PCM
  PcmFeeder* feeder = nullptr;     // static data decoded as it plays (null: all of it is there)
  int channels = 1;                // 1 or 2
  int bits = 16;                   // 8 or 16
  uint32_t rate = kMixRate;        // playback rate in Hz; resampled linearly to the mix rate
  float gainLeft = 1.0f;           // linear gains of the two output sides
  float gainRight = 1.0f;
  bool looping = false;            // static sources wrap at their end
  bool focusOnly = false;          // silent (but going on) while the application has no focus
  bool playing = false;            // cleared by the mixer when a one-shot or a stream ends
  uint64_t position = 0;           // static sources: frame position, 32.32 fixed point

  // The mixer's own bookkeeping.
  static constexpr size_t kStreamChunk = 512;
  Voice* next = nullptr;
  Voice* prev = nullptr;
  bool linked = false;
  bool streamEnded = false;
  uint32_t streamHave = 0;                 // frames in streamBuffer
  int16_t streamBuffer[kStreamChunk * 2];  // the stream frames around the position
};

class Mixer {
 public:
  // Users of the output: the first Acquire opens the device (headless: starts
  // following the clock), the last Release closes it. False when no device
  // could be opened (the count is not taken then).
  static bool Acquire();
  static void Release();
  static bool IsOpen();

  // The mixer lock. Taking it headless first mixes the time passed since the
  // last time (at most a few seconds of it).
  static std::unique_lock<std::mutex> Lock();

  // Under Lock(): adds or removes a voice (adding a linked one does nothing).
  static void AddVoice(Voice* voice);
  static void RemoveVoice(Voice* voice);
  // Under Lock(): the final gain of the output, 0..1 (the system volume).
  static void SetMasterGain(float gain);
  static float GetMasterGain();
  // Whether the application has the focus (the window layer tells it).
  static void SetApplicationFocus(bool focused);

  // Mixes `frames` frames into out (interleaved stereo), advancing every
  // playing voice. Takes the lock itself; the audio callback and benchmarks
  // call it.
  static void Render(int16_t* out, size_t frames);

  // Headless capture for tests: while on, what the clock mixes is kept.
  static void StartCapture();
  static std::vector<int16_t> TakeCapture();  // interleaved stereo; clears it
  static void StopCapture();
};

// DirectSound's volume (hundredths of a dB, -10000..0) and pan (-10000 left ..
// 10000 right, the other side attenuated) as the linear gains of a voice.
void DirectSoundGains(int32_t volume, int32_t pan, float* left, float* right);

}  // namespace platform
