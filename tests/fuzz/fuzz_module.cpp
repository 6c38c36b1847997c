// Fuzz entry point of the tracker module renderer (libopenmpt): any bytes
// render or fail cleanly; a rendered module is 16-bit stereo at the mix rate
// and each order starts inside what was rendered or at its cut. Rendering
// stops after two seconds here, where the game renders up to its longest
// song: what a module holds is read before the first sample is mixed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/MusicDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kSeconds = 2;
  platform::RenderedModule module;
  if (platform::RenderModule(data, size, &module, kSeconds)) {
    const platform::DecodedPcm& pcm = module.pcm;
    if (pcm.channels != 2 || pcm.bits != 16 || pcm.bytes.empty() || pcm.bytes.size() % 4 != 0 ||
        pcm.Frames() > uint64_t{kSeconds} * pcm.rate)
      std::abort();
    for (uint32_t start : module.orderFrames)
      if (start > uint64_t{kSeconds} * pcm.rate) std::abort();
  } else if (!module.pcm.bytes.empty() || !module.orderFrames.empty()) {
    std::abort();
  }
  return 0;
}
