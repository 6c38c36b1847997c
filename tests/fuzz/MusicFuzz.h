// What the music decoders' fuzz entry points hold of any decode: the bytes
// decode or fail cleanly, a failure leaves no sound, and what decodes holds
// whole frames of 16-bit mono or stereo sound only, within the longest song
// kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/MusicDecode.h"

namespace musicfuzz {

inline void CheckDecoded(bool decoded, const platform::DecodedPcm& pcm) {
  if (!decoded) {
    if (!pcm.bytes.empty()) std::abort();
    return;
  }
  const size_t frame = static_cast<size_t>(pcm.channels) * 2;
  if (pcm.bits != 16 || (pcm.channels != 1 && pcm.channels != 2) || pcm.rate == 0 || pcm.bytes.empty() ||
      pcm.bytes.size() % frame != 0 || pcm.Frames() > uint64_t{platform::kMaxDecodedSeconds} * pcm.rate)
    std::abort();
}

}  // namespace musicfuzz
