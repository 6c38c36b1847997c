// Decoding for the music libraries' stand-ins: a whole file held in memory
// turned into PCM the mixer plays (WAV, Ogg Vorbis through Tremor, MP3 through
// libmpg123), and tracker modules rendered once through libopenmpt with the
// start of each order remembered. An Ogg Vorbis file can also be decoded a
// piece at a time (the music library's streams decode as they play).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct DecodedPcm {
  std::vector<uint8_t> bytes;  // interleaved: 8-bit unsigned or 16-bit signed little-endian
  int channels = 2;            // 1 or 2
  int bits = 16;               // 8 or 16
  uint32_t rate = 44100;
  uint32_t Frames() const {
    const size_t frame = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
    return frame == 0 ? 0 : static_cast<uint32_t>(bytes.size() / frame);
  }
};

// A decoded song may last this long at the most; longer ones are cut there.
inline constexpr uint32_t kMaxDecodedSeconds = 20 * 60;

// Each returns false (and leaves out empty) when the data is not of its kind
// or holds no sound.
bool DecodeWav(const uint8_t* data, size_t size, DecodedPcm* out);
bool DecodeOgg(const uint8_t* data, size_t size, DecodedPcm* out);
bool DecodeMp3(const uint8_t* data, size_t size, DecodedPcm* out);
// An Ogg Vorbis file in memory decoded a piece at a time: the pieces together
// are exactly what DecodeOgg gives for the whole file. The memory must stay
// alive and unchanged while the decoder lives.
class OggDecoder {
 public:
  OggDecoder();
  ~OggDecoder();
  OggDecoder(const OggDecoder&) = delete;
  OggDecoder& operator=(const OggDecoder&) = delete;

  // Reads the file's headers; false when it is not Ogg Vorbis of one or two
  // channels at a rate the mixer takes.
  bool Open(const uint8_t* data, size_t size);
  int Channels() const { return channels_; }
  uint32_t Rate() const { return rate_; }
  // The length the file's last page claims, in frames, at most the longest
  // song kept; 0 when unknown. What decodes may be shorter (damage) or longer.
  uint32_t ClaimedFrames() const { return claimed_; }
  // Appends the next piece of 16-bit sound (at most 8 KB) to out, which holds
  // the pieces decoded before. False once the sound has ended: at the end of
  // the data, at damage or a change of format (the sound decoded before it
  // stays), or at the longest song kept (out is cut there); out then holds
  // whole frames only, and the decoder does nothing more.
  bool DecodeMore(std::vector<uint8_t>* out);

 private:
  struct File;
  std::unique_ptr<File> file_;
  int channels_ = 0;
  uint32_t rate_ = 0;
  uint32_t claimed_ = 0;
};

// WAV, Ogg or MP3, told apart by their first bytes.
bool DecodeSound(const uint8_t* data, size_t size, DecodedPcm* out);

// A module rendered once from its first order to its end as 16-bit stereo at
// the mix rate; orderFrames[i] is the frame at which order i starts.
struct RenderedModule {
  DecodedPcm pcm;
  std::vector<uint32_t> orderFrames;
};
// maxSeconds bounds the rendering below the usual cut (the fuzz entry point's).
bool RenderModule(const uint8_t* data, size_t size, RenderedModule* out,
                  uint32_t maxSeconds = kMaxDecodedSeconds);

// The whole of a plain file (the libraries read files themselves, never
// through the pak archives). False when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out);

}  // namespace platform
