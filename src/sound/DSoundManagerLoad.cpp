// Loading sounds into ids: the cache copy first, then WAV, MP3 (through FMOD
// only), Ogg Vorbis and AU files, read through the file layer.
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "resources/PakInterface.h"
#include "sound/DSoundManager.h"
#include "sound/FModInstance.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Closes the file when it goes out of scope.
struct OpenFile {
  // Null when the open failed or after Close; every reader below relies on a non-null handle, so
  // callers check it right after construction.
  PakFileHandle* handle;
  explicit OpenFile(const std::string& path) : handle(PakFileOpen(path, "rb")) {}
  ~OpenFile() { Close(); }
  // Clearing the handle makes a second Close a no-op, so ReadWav and ReadAu can close early and
  // the destructor still runs without closing twice.
  void Close() {
    if (handle != nullptr) PakFileClose(handle);
    handle = nullptr;
  }
  // Reads bytes of size one, so the returned count is a byte count; a short read at end of file
  // counts as failure.
  bool Read(void* to, int32_t bytes) { return PakFileRead(to, 1, bytes, handle) == bytes; }
  template <typename T>
  bool ReadLE(T* value) {
    // Builds the value from the last byte down, so the first byte in the file is the lowest: bytes
    // 0x34 0x12 give 0x1234.
    uint8_t b[sizeof(T)];
    if (!Read(b, sizeof b)) return false;
    uint64_t v = 0;
    for (size_t i = sizeof b; i-- > 0;) v = (v << 8) | b[i];
    *value = static_cast<T>(v);
    return true;
  }
  // Big-endian, as the AU header words are stored.
  bool ReadBE32(uint32_t* value) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    *value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    return true;
  }
  // Bytes from the read position to the end of the file; -1 when unknown.
  int64_t Remaining() {
    // Measures by seeking to the end and back, so the read position is the same afterwards on
    // success.
    const int32_t at = PakFileTell(handle);
    if (at < 0 || PakFileSeek(handle, 0, SEEK_END) != 0) return -1;
    const int32_t end = PakFileTell(handle);
    if (PakFileSeek(handle, at, SEEK_SET) != 0 || end < at) return -1;
    return static_cast<int64_t>(end) - at;
  }
  // The four bytes are consumed whether or not they match.
  bool Tag(const char* expected) {
    char tag[4];
    return Read(tag, 4) && std::memcmp(tag, expected, 4) == 0;
  }
};

// Mu-law byte to a 16-bit sample, with the expansion bias 128.
int16_t MuLaw(uint8_t b) {
  // The byte is complemented; bits 4 to 6 give the exponent e and the low four bits the mantissa
  // m. For example, 0x00 gives u = 255, e = 7, m = 15, so ((120 + 128) << 7) - 128 = 31616,
  // negated to -31616 because the byte is below 128. 0xFF gives 0.
  const int u = 255 - b;
  const int e = (u >> 4) & 7;
  const int m = u & 15;
  const int magnitude = ((m * 8 + 128) << e) - 128;
  return static_cast<int16_t>(b >= 128 ? magnitude : -magnitude);
}

// Clamps size and count so size * count stays within int32 for PakFileRead; a read error becomes
// 0, which the decoder takes as end of data.
size_t OggRead(void* to, size_t size, size_t count, void* handle) {
  if (size == 0 || size > INT32_MAX) return 0;
  if (count > static_cast<size_t>(INT32_MAX) / size) count = static_cast<size_t>(INT32_MAX) / size;
  const int32_t n = PakFileRead(to, static_cast<int32_t>(size), static_cast<int32_t>(count),
                                static_cast<PakFileHandle*>(handle));
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// Called by ov_clear, which is how the decoder closes the file it owns.
int OggClose(void* handle) { return PakFileClose(static_cast<PakFileHandle*>(handle)); }

long OggTell(void* handle) { return PakFileTell(static_cast<PakFileHandle*>(handle)); }

int OggSeek(void* handle, ogg_int64_t offset, int origin) { return OggSeekCallback(handle, offset, origin); }

}  // namespace

// A null handle gives -1; only the low 32 bits of the offset are passed on to the file layer.
int OggSeekCallback(void* handle, int64_t offset, int origin) {
  if (handle == nullptr) return -1;
  return PakFileSeek(static_cast<PakFileHandle*>(handle), static_cast<int32_t>(static_cast<uint32_t>(offset)), origin);
}

// No bytes are read in advance. On failure the caller still owns the file and must close it, as
// ReadOgg does.
int OggOpenPakFile(PakFileHandle* file, OggVorbis_File* state) {
  ov_callbacks callbacks;
  callbacks.read_func = OggRead;
  callbacks.seek_func = OggSeek;
  callbacks.close_func = OggClose;
  callbacks.tell_func = OggTell;
  return ov_open_callbacks(file, state, nullptr, 0, callbacks);
}

// The size is recorded before creation, so mDataSizes holds it even when creation fails. For 2
// channels at 16 bits and 22050 Hz, the block align is 4 and the average is 88200 bytes per
// second.
bool DSoundManager::CreateBuffer(uint32_t id, int channels, uint32_t rate, int bits, uint32_t bytes) {
  mDataSizes[id] = bytes;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = rate;
  // Both come from 16-bit header fields: their product is taken unsigned.
  format.nBlockAlign = static_cast<WORD>(static_cast<uint32_t>(channels) * static_cast<uint32_t>(bits) / 8);
  format.nAvgBytesPerSec = format.nBlockAlign * rate;
  format.wBitsPerSample = static_cast<WORD>(bits);
  DSBUFFERDESC desc{20, 0x80EA, bytes, 0, &format};
  if (mDevice->CreateSoundBuffer(&desc, &mBuffers[id], nullptr) == DS_OK) return true;
  // A failed creation leaves the slot null, which DropBuffer and WriteCacheWav both take as no
  // sound.
  mBuffers[id] = nullptr;
  return false;
}

// Does nothing but clear the slot when it is already empty.
void DSoundManager::DropBuffer(uint32_t id) {
  if (mBuffers[id] != nullptr) mBuffers[id]->Release();
  mBuffers[id] = nullptr;
}

// Returns true without loading anything when there is no device. The order is the cache copy, a
// plain WAV, then MP3 (only with FMOD), Ogg and AU.
bool DSoundManager::LoadSound(uint32_t id, const std::string& fileName) {
  if (id >= kMaxSounds) return false;
  ReleaseSound(id);
  if (mDevice == nullptr) return true;
  mFileNames[id] = fileName;

  std::string cachePath;
  // Only relative names of three or more characters get a cache path, for example "sfx/boom"
  // becomes the app-data folder + "cached\\sfx/boom.wav". Absolute names leave it empty, which
  // makes WriteCacheWav do nothing.
  if (fileName.size() > 2 && fileName[0] != '\\' && fileName[0] != '/' && fileName[1] != ':') {
    cachePath = GetAppDataFolder() + "cached\\" + fileName + ".wav";
    if (ReadWav(cachePath, id)) return true;
    // The folder is made only after a cache miss, so the write at the end can create the file.
    CreateDirectories(GetFileDir(cachePath));
  }
  // A plain WAV loads directly and is not copied into the cache.
  if (ReadWav(fileName + ".wav", id)) return true;
  std::string source;
  if (mUseFMod && ReadMp3(fileName + ".mp3", id))
    source = fileName + ".mp3";
  else if (ReadOgg(fileName + ".ogg", id))
    source = fileName + ".ogg";
  else if (ReadAu(fileName + ".au", id))
    source = fileName + ".au";
  else
    return false;
  // The load counts as done even when the cache copy cannot be written.
  WriteCacheWav(source, id, cachePath);
  return true;
}

// Walks the chunks until "data" and ignores anything after it. Cache files add "dep " and "xor "
// chunks, and a stale "dep " rejects the file so that LoadSound decodes the source again.
bool DSoundManager::ReadWav(const std::string& path, uint32_t id) {
  OpenFile f(path);
  if (f.handle == nullptr) return false;
  uint32_t riffSize = 0;
  if (!f.Tag("RIFF") || !f.ReadLE(&riffSize) || !f.Tag("WAVE")) return false;
  // Used when no "fmt " chunk comes before "data".
  uint32_t rate = 22050;
  uint16_t bits = 16, channels = 1;
  uint8_t scramble = 0;
  // A file holding nothing after "WAVE" is refused.
  if (PakFileEof(f.handle)) return false;
  for (;;) {
    char tag[4];
    uint32_t size = 0;
    if (!f.Read(tag, 4) || !f.ReadLE(&size)) return false;
    // The chunk body starts here. The seek at the end moves from this point by the chunk size,
    // whatever the branch consumed: after the 12-byte RIFF header and an 8-byte chunk header,
    // start is 20 and a 16-byte "fmt " gives next = 36.
    const int64_t start = PakFileTell(f.handle);
    if (std::memcmp(tag, "fmt ", 4) == 0) {
      uint16_t formatTag = 0, blockAlign = 0;
      uint32_t bytesPerSecond = 0;
      f.ReadLE(&formatTag);
      f.ReadLE(&channels);
      f.ReadLE(&rate);
      f.ReadLE(&bytesPerSecond);
      f.ReadLE(&blockAlign);
      f.ReadLE(&bits);
      // Results of the field reads are not checked, only that the tag is PCM.
      if (formatTag != WAVE_FORMAT_PCM) return false;
    } else if (std::memcmp(tag, "dep ", 4) == 0) {
      uint16_t length = 0;
      f.ReadLE(&length);
      // Keeps the name within source[256]; the walk still skips by the chunk size, so the rest of
      // a longer name is passed over.
      if (length > 255) length = 255;
      char source[256] = {};
      FILETIME stored{}, now{};
      if (!f.Read(source, length) || !f.ReadLE(&stored.dwLowDateTime) || !f.ReadLE(&stored.dwHighDateTime))
        return false;
      GetFileWriteTime(std::string(source, length), &now);
      // Any difference from the source's current write time rejects the whole file.
      if (stored.dwLowDateTime != now.dwLowDateTime || stored.dwHighDateTime != now.dwHighDateTime) return false;
    } else if (std::memcmp(tag, "xor ", 4) == 0) {
      // Only the first byte of the chunk is read; the seek below skips the rest.
      f.Read(&scramble, 1);
    } else if (std::memcmp(tag, "data", 4) == 0) {
      // A chunk longer than the file cannot be read whole: no buffer for it.
      if (static_cast<int64_t>(size) > f.Remaining()) return false;
      if (!CreateBuffer(id, channels, rate, bits, size)) return false;
      void* memory = nullptr;
      DWORD locked = 0;
      if (mBuffers[id]->Lock(0, size, &memory, &locked, nullptr, nullptr, 0) != DS_OK) {
        DropBuffer(id);
        return false;
      }
      // Full only when the lock covered the whole chunk and every byte was read.
      const bool complete = locked == size && f.Read(memory, static_cast<int32_t>(size));
      // The file is closed before the samples are unscrambled, as nothing more is read.
      f.Close();
      // XOR with the same byte undoes the scrambling that WriteCacheWav applied before writing.
      if (scramble != 0) {
        auto* bytes = static_cast<uint8_t*>(memory);
        for (DWORD i = 0; i < locked; ++i) bytes[i] ^= scramble;
      }
      const bool unlocked = mBuffers[id]->Unlock(memory, locked, nullptr, 0) == DS_OK;
      if (complete && unlocked) return true;
      // Any failure after creation drops the buffer, so the slot ends empty and never half filled.
      DropBuffer(id);
      return false;
    }
    // Chunks follow each other without pad bytes.
    const int64_t next = start + size;
    // The next position must fit the int32 seek, and reaching end of file before a "data" chunk
    // means the file has no samples.
    if (start < 0 || next > INT32_MAX) return false;
    if (PakFileSeek(f.handle, static_cast<int32_t>(next), SEEK_SET) != 0 || PakFileEof(f.handle)) return false;
  }
}

bool DSoundManager::ReadMp3(const std::string& path, uint32_t id) {
  if (!mUseFMod) return false;
  // FMOD opens the path itself, not through the file layer.
  FSOUND_SAMPLE* sample = gFMod->FSOUND_Sample_Load(-1, path.c_str(), 0, 0);
  if (sample == nullptr) return false;
  const unsigned int mode = gFMod->FSOUND_Sample_GetMode(sample);
  int rate = 0;
  gFMod->FSOUND_Sample_GetDefaults(sample, &rate, nullptr, nullptr, nullptr);
  const int channels = (mode & FSOUND_MONO) != 0 ? 1 : 2;
  const int bits = (mode & FSOUND_8BITS) != 0 ? 8 : 16;
  // Frames times frame size: 44100 frames of 16-bit stereo give 176400 bytes.
  const uint64_t bytes = static_cast<uint64_t>(gFMod->FSOUND_Sample_GetLength(sample)) *
                         static_cast<uint64_t>(channels * bits / 8);
  if (bytes == 0 || bytes > INT32_MAX || rate <= 0 ||
      !CreateBuffer(id, channels, static_cast<uint32_t>(rate), bits, static_cast<uint32_t>(bytes))) {
    gFMod->FSOUND_Sample_Free(sample);
    return false;
  }
  void* memory = nullptr;
  DWORD locked = 0;
  if (mBuffers[id]->Lock(0, static_cast<DWORD>(bytes), &memory, &locked, nullptr, nullptr, 0) == DS_OK) {
    void *p1 = nullptr, *p2 = nullptr;
    unsigned int n1 = 0, n2 = 0;
    if (gFMod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(bytes), &p1, &p2, &n1, &n2)) {
      // Only the first locked region of each side is copied, bounded by the smaller of the two.
      std::memcpy(memory, p1, std::min<size_t>(n1, locked));
      gFMod->FSOUND_Sample_Unlock(sample, p1, p2, n1, n2);
    }
    mBuffers[id]->Unlock(memory, locked, nullptr, 0);
  }
  // The FMOD sample only carries the data across and is freed on every path once loaded.
  gFMod->FSOUND_Sample_Free(sample);
  return true;
}

bool DSoundManager::ReadOgg(const std::string& path, uint32_t id) {
  PakFileHandle* file = PakFileOpen(path, "rb");
  if (file == nullptr) return false;
  OggVorbis_File state;
  if (OggOpenPakFile(file, &state) < 0) {
    PakFileClose(file);
    return false;
  }
  // From here on the decoder owns the file; ov_clear closes it.
  const vorbis_info* info = ov_info(&state, -1);
  // A chained file whose streams change their channels or rate is taken up to
  // the change: the buffer has the first stream's format.
  ogg_int64_t total = ov_pcm_total(&state, -1);
  // Counts the leading streams that share the first stream's format; zero means no chain limit, so
  // every stream the decoder returns is read.
  int sameLinks = 0;
  if (info != nullptr && ov_seekable(&state) && ov_streams(&state) > 1) {
    // The decoder leaves a chained file after its opening checks where the
    // first stream's samples would be skipped: it starts again from the top.
    if (ov_pcm_seek(&state, 0) != 0) {
      ov_clear(&state);
      return false;
    }
    total = 0;
    for (int link = 0; link < ov_streams(&state); ++link) {
      const vorbis_info* other = ov_info(&state, link);
      const ogg_int64_t samples = ov_pcm_total(&state, link);
      if (other == nullptr || other->channels != info->channels || other->rate != info->rate || samples < 0) break;
      total += samples;
      ++sameLinks;
    }
  }
  // Decoded output is 16-bit, hence two bytes per channel: 10000 samples in stereo give 40000
  // bytes. A negative total from ov_pcm_total leaves bytes at 0, and the file is refused.
  const uint64_t bytes = info != nullptr && total > 0 && info->channels > 0
                             ? static_cast<uint64_t>(total) * static_cast<uint64_t>(info->channels) * 2u
                             : 0;
  if (bytes == 0 || bytes > UINT32_MAX ||
      !CreateBuffer(id, info->channels, static_cast<uint32_t>(info->rate), 16, static_cast<uint32_t>(bytes))) {
    ov_clear(&state);
    return false;
  }
  void* memory = nullptr;
  DWORD locked = 0;
  if (mBuffers[id]->Lock(0, static_cast<DWORD>(bytes), &memory, &locked, nullptr, nullptr, 0) != DS_OK) {
    ov_clear(&state);
    DropBuffer(id);
    return false;
  }
  char* to = static_cast<char*>(memory);
  DWORD filled = 0;
  int stream = 0;
  while (filled < locked) {
    const DWORD want = locked - filled;
    const long got = ov_read(&state, to + filled, static_cast<int>(want > INT_MAX ? INT_MAX : want), &stream);
    // Stops at the first stream past the matching ones, so the buffer never holds samples in
    // another format.
    if (got <= 0 || (sameLinks > 0 && stream >= sameLinks)) break;
    filled += static_cast<DWORD>(got);
  }
  const bool unlocked = mBuffers[id]->Unlock(memory, locked, nullptr, 0) == DS_OK;
  ov_clear(&state);
  // A decode that ends short of the expected length drops the buffer.
  if (unlocked && filled == bytes) return true;
  DropBuffer(id);
  return false;
}

// Reads the ".snd" header words in order (data offset, data size, encoding, rate and channels) and
// then the samples from that offset. Encoding 1 is expanded from mu-law to 16 bits, and encoding 2
// is taken as signed 8-bit and stored unsigned.
bool DSoundManager::ReadAu(const std::string& path, uint32_t id) {
  OpenFile f(path);
  if (f.handle == nullptr) return false;
  uint32_t offset = 0, size = 0, encoding = 0, rate = 0, channels = 0;
  if (!f.Tag(".snd") || !f.ReadBE32(&offset) || !f.ReadBE32(&size) || !f.ReadBE32(&encoding) ||
      !f.ReadBE32(&rate) || !f.ReadBE32(&channels))
    return false;
  if (offset > INT32_MAX || PakFileSeek(f.handle, static_cast<int32_t>(offset), SEEK_SET) != 0) return false;
  int bits;
  if (encoding == 1)
    bits = 16;
  else if (encoding == 2)
    bits = 8;
  else
    return false;
  // Data the file does not hold cannot be read whole: no buffer for it.
  if (static_cast<int64_t>(size) > f.Remaining()) return false;
  // Mu-law doubles the size: 1000 bytes in give 2000 bytes of 16-bit samples.
  const uint64_t bytes = static_cast<uint64_t>(bits) * size / 8;
  if (bytes > UINT32_MAX || channels > 2 || !CreateBuffer(id, static_cast<int>(channels), rate, bits,
                                                          static_cast<uint32_t>(bytes)))
    return false;
  void* memory = nullptr;
  DWORD locked = 0;
  if (mBuffers[id]->Lock(0, static_cast<DWORD>(bytes), &memory, &locked, nullptr, nullptr, 0) != DS_OK) {
    DropBuffer(id);
    return false;
  }
  std::vector<uint8_t> data(size);
  const int32_t got = PakFileRead(data.data(), 1, static_cast<int32_t>(size), f.handle);
  f.Close();
  const bool complete = got >= 0 && static_cast<uint32_t>(got) == size;
  if (encoding == 1) {
    auto* out = static_cast<int16_t*>(memory);
    // The index bound keeps each 16-bit write inside the locked bytes.
    for (uint32_t i = 0; i < size && 2 * i + 1 < locked; ++i) out[i] = MuLaw(data[i]);
  } else {
    auto* out = static_cast<uint8_t*>(memory);
    // Adding 128 turns signed bytes into unsigned 8-bit samples: 0x80 (-128) becomes 0x00 and 0x00
    // becomes 0x80.
    for (uint32_t i = 0; i < size && i < locked; ++i) out[i] = static_cast<uint8_t>(data[i] + 128);
  }
  const bool unlocked = mBuffers[id]->Unlock(memory, locked, nullptr, 0) == DS_OK;
  if (complete && unlocked) return true;
  DropBuffer(id);
  return false;
}

}  // namespace Kite
