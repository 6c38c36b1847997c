// Fuzz entry point of the Sun AU reader.
#include "SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  soundfuzz::RunReader(data, size, ".au",
                       [](Kite::DSoundManager& m, const std::string& path) { m.ReadAu(path, 0); });
  return 0;
}
