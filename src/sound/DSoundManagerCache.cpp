// The sound cache: decoded sounds kept as WAV files of the program's own
// layout, with the source they came from and its last-write time ("dep ") and
// the byte their samples are scrambled with ("xor "). Chunks are not padded.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Paths.h"
#include "sound/DSoundManager.h"

namespace Kite {

namespace {

void Put(FILE* f, const void* bytes, size_t n) { std::fwrite(bytes, 1, n, f); }

void Put32(FILE* f, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  Put(f, b, 4);
}

void Put16(FILE* f, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Put(f, b, 2);
}

void Scramble(void* memory, uint32_t bytes, uint8_t value) {
  auto* p = static_cast<uint8_t*>(memory);
  for (uint32_t i = 0; i < bytes; ++i) p[i] ^= value;
}

}  // namespace

bool GetFileWriteTime(const std::string& path, FILETIME* time) {
  time->dwLowDateTime = 0;
  time->dwHighDateTime = 0;
  return platform::GetFileLastWriteTime(path, time);
}

bool DSoundManager::WriteCacheWav(const std::string& sourcePath, uint32_t id, const std::string& cachePath) {
  if (cachePath.empty() || id >= kMaxSounds || mBuffers[id] == nullptr) return false;
  IDirectSoundBuffer* buffer = mBuffers[id];
  const uint32_t size = mDataSizes[id];
  void* memory = nullptr;
  DWORD locked = 0;
  if (buffer->Lock(0, size, &memory, &locked, nullptr, nullptr, 0) != DS_OK) return false;
  FILE* f = platform::OpenFile(cachePath, "wb");
  if (f == nullptr) {
    buffer->Unlock(memory, locked, nullptr, 0);
    return false;
  }
  Put(f, "RIFF", 4);
  Put32(f, size + 36);
  Put(f, "WAVE", 4);

  DWORD formatSize = 0;
  buffer->GetFormat(nullptr, 0, &formatSize);
  std::vector<uint8_t> block(formatSize < sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) : formatSize, 0);
  WAVEFORMATEX format{};
  if (buffer->GetFormat(reinterpret_cast<WAVEFORMATEX*>(block.data()), formatSize, nullptr) == DS_OK)
    std::memcpy(&format, block.data(), sizeof format);
  const uint16_t channels = format.nChannels, bits = format.wBitsPerSample;
  const uint32_t rate = format.nSamplesPerSec;
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
  Put(f, "fmt ", 4);
  Put32(f, 16);
  Put16(f, WAVE_FORMAT_PCM);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, blockAlign * rate);
  Put16(f, blockAlign);
  Put16(f, bits);

  FILETIME time;
  GetFileWriteTime(sourcePath, &time);
  const uint16_t n = static_cast<uint16_t>(sourcePath.size());
  Put(f, "dep ", 4);
  Put32(f, n + 10u);
  Put16(f, n);
  Put(f, sourcePath.data(), n);
  Put32(f, time.dwLowDateTime);
  Put32(f, time.dwHighDateTime);

  Put(f, "xor ", 4);
  Put32(f, 1);
  Put(f, &kCacheScramble, 1);

  Scramble(memory, locked, kCacheScramble);
  Put(f, "data", 4);
  Put32(f, size);
  Put(f, memory, locked);
  std::fclose(f);
  Scramble(memory, locked, kCacheScramble);
  return buffer->Unlock(memory, locked, nullptr, 0) == DS_OK;
}

}  // namespace Kite
