// Fuzz entry point of the Ogg Vorbis reader over the Tremor decoder.
#include "SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  soundfuzz::RunReader(data, size, ".ogg",
                       [](Kite::DSoundManager& m, const std::string& path) { m.ReadOgg(path, 0); });
  return 0;
}
