// Fuzz entry point of the WAV reader, which also reads the sound cache files:
// any bytes must load or fail cleanly, never read past what was read.
#include "SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  soundfuzz::RunReader(data, size, ".wav",
                       [](Kite::DSoundManager& m, const std::string& path) { m.ReadWav(path, 0); });
  return 0;
}
