// Fuzz entry point of the music libraries' WAV reader, which also reads the
// FMOD player's music cache files: any bytes decode or fail cleanly, and what
// decodes holds whole frames only.
#include <cstdlib>

#include "platform/MusicDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::DecodedPcm pcm;
  if (platform::DecodeWav(data, size, &pcm)) {
    const size_t frame = static_cast<size_t>(pcm.channels) * static_cast<size_t>(pcm.bits / 8);
    if (pcm.bytes.empty() || pcm.bytes.size() % frame != 0 || pcm.bytes.size() > size) std::abort();
  } else if (!pcm.bytes.empty()) {
    std::abort();
  }
  return 0;
}
