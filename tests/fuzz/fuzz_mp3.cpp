// Fuzz entry point of the music libraries' MP3 decoder (libmpg123 over a
// whole file in memory), which the FMOD stand-in also loads sound samples
// with; see MusicFuzz.h for what every decode holds.
#include "MusicFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::DecodedPcm pcm;
  musicfuzz::CheckDecoded(platform::DecodeMp3(data, size, &pcm), pcm);
  return 0;
}
