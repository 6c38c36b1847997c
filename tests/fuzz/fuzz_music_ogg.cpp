// Fuzz entry point of the music libraries' Ogg Vorbis decoder (Tremor over a
// whole file in memory, decoded piece by piece as the music library's streams
// decode as they play); see MusicFuzz.h for what every decode holds.
#include "MusicFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::DecodedPcm pcm;
  musicfuzz::CheckDecoded(platform::DecodeOgg(data, size, &pcm), pcm);
  return 0;
}
