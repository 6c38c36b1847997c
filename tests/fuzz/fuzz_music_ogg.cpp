// Fuzz entry point of the music libraries' Ogg Vorbis decoder (Tremor over a
// whole file in memory): any bytes decode or fail cleanly, and what decodes
// holds whole frames of 16-bit sound only, within the longest song kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/MusicDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::DecodedPcm pcm;
  if (platform::DecodeOgg(data, size, &pcm)) {
    const size_t frame = static_cast<size_t>(pcm.channels) * 2;
    if (pcm.bits != 16 || (pcm.channels != 1 && pcm.channels != 2) || pcm.rate == 0 || pcm.bytes.empty() ||
        pcm.bytes.size() % frame != 0 || pcm.Frames() > uint64_t{platform::kMaxDecodedSeconds} * pcm.rate)
      std::abort();
  } else if (!pcm.bytes.empty()) {
    std::abort();
  }
  return 0;
}
