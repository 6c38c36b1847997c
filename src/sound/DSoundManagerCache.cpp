// The sound cache: decoded sounds kept as WAV files of the program's own
// layout, with the source they came from and its last-write time ("dep ") and
// the byte their samples are scrambled with ("xor "). Chunks are not padded.
//
// A cache file is written as the profiles are: into a temporary file renamed
// over the old copy only once whole, every write checked, so a full disk
// leaves no cut copy. The cache is the first to give way: it writes nothing
// that would leave less than kCacheKeepFree bytes free on the disk, which
// stay for the player's saves. It is not synced: a copy cut by a crash reads
// short and is decoded again.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "sound/DSoundManager.h"

namespace Kite {

namespace {

void Put(std::string& out, const void* bytes, size_t n) { out.append(static_cast<const char*>(bytes), n); }

void Put32(std::string& out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  Put(out, b, 4);
}

void Put16(std::string& out, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Put(out, b, 2);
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

  // Everything before the samples.
  std::string head;
  Put(head, "RIFF", 4);
  Put32(head, size + 36);
  Put(head, "WAVE", 4);

  DWORD formatSize = 0;
  buffer->GetFormat(nullptr, 0, &formatSize);
  std::vector<uint8_t> block(formatSize < sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) : formatSize, 0);
  WAVEFORMATEX format{};
  if (buffer->GetFormat(reinterpret_cast<WAVEFORMATEX*>(block.data()), formatSize, nullptr) == DS_OK)
    std::memcpy(&format, block.data(), sizeof format);
  const uint16_t channels = format.nChannels, bits = format.wBitsPerSample;
  const uint32_t rate = format.nSamplesPerSec;
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
  Put(head, "fmt ", 4);
  Put32(head, 16);
  Put16(head, WAVE_FORMAT_PCM);
  Put16(head, channels);
  Put32(head, rate);
  Put32(head, blockAlign * rate);
  Put16(head, blockAlign);
  Put16(head, bits);

  FILETIME time;
  GetFileWriteTime(sourcePath, &time);
  const uint16_t n = static_cast<uint16_t>(sourcePath.size());
  Put(head, "dep ", 4);
  Put32(head, n + 10u);
  Put16(head, n);
  Put(head, sourcePath.data(), n);
  Put32(head, time.dwLowDateTime);
  Put32(head, time.dwHighDateTime);

  Put(head, "xor ", 4);
  Put32(head, 1);
  Put(head, &kCacheScramble, 1);
  Put(head, "data", 4);
  Put32(head, size);

  // The copy of a writer that died before its rename goes first.
  const std::string path = platform::FindFileNoCase(cachePath);
  platform::RemoveStaleTemporaries(path);
  Scramble(memory, locked, kCacheScramble);
  std::string why;
  const bool written = platform::WriteFileAtomically(
      path, {head, std::string_view(static_cast<const char*>(memory), locked)}, &why, false, kCacheKeepFree);
  Scramble(memory, locked, kCacheScramble);
  const bool unlocked = buffer->Unlock(memory, locked, nullptr, 0) == DS_OK;
  if (!written) {
    // Told once a run: a disk short of space would say it for every sound.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      std::fprintf(stderr,
                   "sound cache: %s is not written (%s%s); the sound is decoded again at the next start, and further "
                   "sounds that cannot be cached are not told\n",
                   path.c_str(), why.c_str(), why == std::strerror(ENOSPC) ? ", the space is kept for the saves" : "");
    return false;
  }
  return unlocked;
}

}  // namespace Kite
