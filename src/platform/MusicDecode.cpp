/*
 * Turns in-memory sound files into raw PCM. RIFF WAV data is copied out, Ogg Vorbis and MP3 are
 * decoded to 16-bit, and each is capped at kMaxDecodedSeconds. DecodeSound picks the decoder from
 * the leading magic bytes and treats anything else as a possible MP3. OggDecoder also decodes
 * incrementally, through Open followed by DecodeMore until it returns false, and DecodeOgg drives
 * it to the end. RenderModule plays a tracker module once through libopenmpt at the mix rate and
 * records where each order begins; ReadWholeFile loads the bytes these functions take.
 */
#include "platform/MusicDecode.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Mixer.h"
#include "platform/Paths.h"

namespace platform {

namespace {

// Callers must guarantee four readable bytes at p.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Byte cap for kMaxDecodedSeconds of PCM; each second of 44100 Hz 16-bit stereo is 44100 * 2 * 2 =
// 176400 bytes.
size_t MaxBytes(uint32_t rate, int channels, int bits) {
  return static_cast<size_t>(kMaxDecodedSeconds) * rate * static_cast<size_t>(channels) *
         static_cast<size_t>(bits / 8);
}

// ---------------------------------------------------------------- Ogg Vorbis

struct MemoryFile {
  // Read position into data; MemRead and MemSeek keep it within 0..size.
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Copies only whole items; with 10 bytes left, size 4 and count 5, it copies 2 items (8 bytes) and
// returns 2.
size_t MemRead(void* to, size_t size, size_t count, void* source) {
  auto* m = static_cast<MemoryFile*>(source);
  if (size == 0) return 0;
  const size_t items = std::min(count, (m->size - m->pos) / size);
  std::memcpy(to, m->data + m->pos, items * size);
  m->pos += items * size;
  return items;
}

// A target before the start or past the end returns -1 and leaves the position where it was.
int MemSeek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemoryFile*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                                                 : static_cast<ogg_int64_t>(m->size);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(m->size)) return -1;
  m->pos = static_cast<size_t>(to);
  return 0;
}

// The data belongs to the caller, so closing frees nothing.
int MemClose(void*) { return 0; }
long MemTell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->pos); }

// ---------------------------------------------------------------- MP3

std::once_flag gMpg123Once;
// Set once inside gMpg123Once; older mpg123 APIs need mpg123_init to succeed first.
bool gMpg123Ready = false;

// An MPEG audio frame header: its version, layer, sample rate and length in
// bytes (free-format frames, whose length the header does not give, are not
// taken).
struct FrameHeader {
  // Raw two-bit field from the header, with 1 being reserved and rejected.
  int version = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer = 0;    // 3 layer I, 2 layer II, 1 layer III
  int rate = 0;
  size_t length = 0;
};

// Requires the 11-bit sync (0xFF, then the top three bits of the next byte set) before decoding
// the fields.
bool ReadFrameHeader(const uint8_t* p, size_t left, FrameHeader* h) {
  if (left < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  static const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  static const int kKbps[2][3][15] = {
      // MPEG-2 and 2.5: layer III, II, I
      {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}},
      // MPEG-1: layer III, II, I
      {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}}};
  h->version = (p[1] >> 3) & 3;
  h->layer = (p[1] >> 1) & 3;
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  const int padding = (p[2] >> 1) & 1;
  // Rejects the reserved version, layer and rate values and both free-format (0) and invalid (15)
  // bitrate indices, so kbps and rate are never zero below.
  if (h->version == 1 || h->layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
  h->rate = kRates[h->version][rateIndex];
  const int kbps = kKbps[h->version == 3 ? 1 : 0][h->layer - 1][bitrateIndex];
  if (h->layer == 3)
    h->length = static_cast<size_t>((12 * kbps * 1000 / h->rate + padding) * 4);
  else if (h->layer == 1 && h->version != 3)
    h->length = static_cast<size_t>(72 * kbps * 1000 / h->rate + padding);
  else
    h->length = static_cast<size_t>(144 * kbps * 1000 / h->rate + padding);
  return true;
}

// MP3 data begins (after ID3v2 tags and the zero bytes that pad them) with a
// frame header whose frame is followed by another of the same stream, or by
// the end of the data or its ID3v1 tag. Other data would decode as noise
// from whatever looks like a frame somewhere in it.
bool LooksLikeMp3(const uint8_t* data, size_t size) {
  size_t pos = 0;
  // ID3v2 sizes are syncsafe, seven bits per byte; size bytes 00 00 02 01 give 2 << 7 | 1 = 257,
  // plus the 10-byte header, plus 10 more when the footer flag is set.
  while (size - pos >= 10 && std::memcmp(data + pos, "ID3", 3) == 0) {
    const uint8_t* t = data + pos;
    if ((t[6] | t[7] | t[8] | t[9]) & 0x80) return false;
    const size_t body = static_cast<size_t>(t[6]) << 21 | static_cast<size_t>(t[7]) << 14 |
                        static_cast<size_t>(t[8]) << 7 | t[9];
    const size_t tag = 10 + body + ((t[5] & 0x10) != 0 ? 10 : 0);
    if (tag > size - pos) return false;
    pos += tag;
    while (pos < size && data[pos] == 0) ++pos;
  }
  FrameHeader first, next;
  if (!ReadFrameHeader(data + pos, size - pos, &first)) return false;
  // A first frame that reaches or runs past the end is accepted on its own.
  if (first.length >= size - pos) return true;  // one frame, the whole data
  const size_t after = pos + first.length;
  // "TAG" after the first frame is an ID3v1 tag ending the data.
  if (size - after >= 3 && std::memcmp(data + after, "TAG", 3) == 0) return true;
  return ReadFrameHeader(data + after, size - after, &next) && next.version == first.version &&
         next.layer == first.layer && next.rate == first.rate;
}

}  // namespace

// Walks the RIFF chunks after the 12-byte header, taking the format from "fmt " and the samples
// from the first "data" chunk, which must come after it.
bool DecodeWav(const uint8_t* data, size_t size, DecodedPcm* out) {
  *out = DecodedPcm();
  if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return false;
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    const size_t length = Le32(chunk + 4);
    const size_t body = pos + 8;
    // A chunk whose stated length runs past the end of the data is read only as far as the data
    // goes.
    const size_t available = std::min(length, size - body);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (available < 16) return false;
      const uint16_t tag = Le16(data + body);
      out->channels = Le16(data + body + 2);
      out->rate = Le32(data + body + 4);
      out->bits = Le16(data + body + 14);
      // Only plain PCM (tag 1), mono or stereo, 8 or 16 bits, at 100..200000 Hz is taken.
      if (tag != 1 || (out->channels != 1 && out->channels != 2) || (out->bits != 8 && out->bits != 16) ||
          out->rate < 100 || out->rate > 200000)
        return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      const size_t frame = static_cast<size_t>(out->channels) * static_cast<size_t>(out->bits / 8);
      // Whole frames only; 16-bit stereo frames are 4 bytes, so 1003 available bytes become 1000.
      size_t take = available - available % frame;
      take = std::min(take, MaxBytes(out->rate, out->channels, out->bits));
      if (take == 0) return false;
      out->bytes.assign(data + body, data + body + take);
      return true;
    }
    // Chunks are padded to an even length.
    const size_t next = body + length + (length & 1u);
    // Stops when the next offset does not move forward or runs past the end; without a data chunk
    // the result is failure.
    if (next <= pos || next > size) break;
    pos = next;
  }
  *out = DecodedPcm();
  return false;
}

// Heap-held so that memory, whose address the Vorbis callbacks keep, stays put. open lets the
// destructor call ov_clear only after ov_open_callbacks has succeeded.
struct OggDecoder::File {
  MemoryFile memory{nullptr, 0, 0};
  OggVorbis_File vf;
  bool open = false;
  size_t limit = 0;  // bytes
  ~File() {
    if (open) ov_clear(&vf);
  }
};

OggDecoder::OggDecoder() = default;
OggDecoder::~OggDecoder() = default;

// Resets every field first, so a failed Open leaves zero channels and rate and no file. The data
// is not copied and must outlive the decoding.
bool OggDecoder::Open(const uint8_t* data, size_t size) {
  file_.reset();
  channels_ = 0;
  rate_ = 0;
  claimed_ = 0;
  if (data == nullptr || size < 4 || std::memcmp(data, "OggS", 4) != 0) return false;
  auto file = std::make_unique<File>();
  file->memory = MemoryFile{data, size, 0};
  const ov_callbacks callbacks{MemRead, MemSeek, MemClose, MemTell};
  // On failure the new File is destroyed with open still false.
  if (ov_open_callbacks(&file->memory, &file->vf, nullptr, 0, callbacks) < 0) return false;
  file->open = true;
  // The decoder leaves a chained file after its opening checks where the first
  // stream's samples would be skipped: it starts again from the top.
  if (ov_streams(&file->vf) > 1 && ov_pcm_seek(&file->vf, 0) != 0) return false;
  const vorbis_info* info = ov_info(&file->vf, -1);
  if (info == nullptr || (info->channels != 1 && info->channels != 2) || info->rate < 100 || info->rate > 200000)
    return false;
  channels_ = info->channels;
  rate_ = static_cast<uint32_t>(info->rate);
  file->limit = MaxBytes(rate_, channels_, 16);
  // Length the file claims in frames, capped at kMaxDecodedSeconds; zero when the decoder reports
  // no total.
  const ogg_int64_t total = ov_pcm_total(&file->vf, -1);
  const uint64_t most = static_cast<uint64_t>(kMaxDecodedSeconds) * rate_;
  claimed_ = total > 0 ? static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(total), most)) : 0;
  file_ = std::move(file);
  return true;
}

// Appends at most one 8192-byte block per call. Once it returns false the file is dropped, and
// every later call returns false at once.
bool OggDecoder::DecodeMore(std::vector<uint8_t>* out) {
  if (file_ == nullptr) return false;
  const size_t frame = static_cast<size_t>(channels_) * 2;
  char block[8192];
  int section = 0;
  const long got = ov_read(&file_->vf, block, sizeof block, &section);
  // A chained stream that changes its format mid-way is cut there.
  const vorbis_info* now = got > 0 ? ov_info(&file_->vf, -1) : nullptr;
  // A read with no samples, or a section whose channels or rate differ from those found at Open,
  // ends the decoding.
  bool goesOn = now != nullptr && now->channels == channels_ && static_cast<uint32_t>(now->rate) == rate_;
  if (goesOn) {
    out->insert(out->end(), block, block + got);
    goesOn = out->size() < file_->limit;
  }
  // At the end, or a hole or error in the data: what was decoded is kept.
  if (!goesOn) {
    // Trims to whole frames and to the byte limit; for stereo, 10001 bytes become 10000.
    out->resize(std::min(out->size() - out->size() % frame, file_->limit - file_->limit % frame));
    file_.reset();
  }
  return goesOn;
}

bool DecodeOgg(const uint8_t* data, size_t size, DecodedPcm* out) {
  *out = DecodedPcm();
  OggDecoder decoder;
  if (!decoder.Open(data, size)) return false;
  out->channels = decoder.Channels();
  out->bits = 16;
  out->rate = decoder.Rate();
  while (decoder.DecodeMore(&out->bytes)) {
  }
  if (out->bytes.empty()) {
    *out = DecodedPcm();
    return false;
  }
  return true;
}

// The whole input is fed to mpg123 at once, and reading drains it until mpg123 reports anything
// but MPG123_OK, which includes running out of fed data.
bool DecodeMp3(const uint8_t* data, size_t size, DecodedPcm* out) {
  *out = DecodedPcm();
  if (data == nullptr || size == 0 || !LooksLikeMp3(data, size)) return false;
  std::call_once(gMpg123Once, [] {
#if MPG123_API_VERSION < 46
    gMpg123Ready = mpg123_init() == MPG123_OK;
#else
    gMpg123Ready = true;
#endif
  });
  if (!gMpg123Ready) return false;
  int error = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &error);
  if (mh == nullptr) return false;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Clears every output format and then allows signed 16-bit mono and stereo at each rate mpg123
  // supports, so the output is always 16-bit.
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  bool ok = mpg123_open_feed(mh) == MPG123_OK &&
            mpg123_feed(mh, data, size) == MPG123_OK;
  bool haveFormat = false;
  size_t limit = 0;
  unsigned char block[16384];
  while (ok) {
    size_t done = 0;
    const int result = mpg123_read(mh, block, sizeof block, &done);
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(mh, &rate, &channels, &encoding);
      // A later format change to another rate or channel count ends the sound there, keeping what
      // was decoded so far.
      if (haveFormat && (static_cast<uint32_t>(rate) != out->rate || channels != out->channels)) break;
      if (channels != 1 && channels != 2) {
        ok = false;
        break;
      }
      out->rate = static_cast<uint32_t>(rate);
      out->channels = channels;
      out->bits = 16;
      limit = MaxBytes(out->rate, out->channels, 16);
      haveFormat = true;
      continue;
    }
    // Samples read before the first format notice are dropped.
    if (haveFormat && done > 0) out->bytes.insert(out->bytes.end(), block, block + done);
    if (result != MPG123_OK || (haveFormat && out->bytes.size() >= limit)) break;
  }
  mpg123_delete(mh);
  if (ok && haveFormat) {
    const size_t frame = static_cast<size_t>(out->channels) * 2;
    out->bytes.resize(std::min(out->bytes.size() - out->bytes.size() % frame, limit - limit % frame));
  }
  if (!ok || !haveFormat || out->bytes.empty()) {
    *out = DecodedPcm();
    return false;
  }
  return true;
}

// Anything that is neither RIFF nor OggS goes to DecodeMp3, which rejects data LooksLikeMp3 does
// not accept.
bool DecodeSound(const uint8_t* data, size_t size, DecodedPcm* out) {
  if (data != nullptr && size >= 4 && std::memcmp(data, "RIFF", 4) == 0) return DecodeWav(data, size, out);
  if (data != nullptr && size >= 4 && std::memcmp(data, "OggS", 4) == 0) return DecodeOgg(data, size, out);
  return DecodeMp3(data, size, out);
}

bool RenderModule(const uint8_t* data, size_t size, RenderedModule* out, uint32_t maxSeconds) {
  *out = RenderedModule();
  if (data == nullptr || size == 0) return false;
  int error = 0;
  openmpt_module* mod = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                           openmpt_error_func_ignore, nullptr, &error, nullptr,
                                                           nullptr);
  if (mod == nullptr) return false;
  const uint32_t seconds = std::min(maxSeconds, kMaxDecodedSeconds);
  const int32_t orders = openmpt_module_get_num_orders(mod);
  // Asks the module where each order's first row starts in seconds and converts that to mix-rate
  // frames; an order at 2.5 s gives 110250. Times are clamped to the rendered length, and at most
  // 65536 orders are taken.
  for (int32_t i = 0; i < orders && i < 65536; ++i) {
    const double at = openmpt_module_set_position_order_row(mod, i, 0);
    const double frame = std::clamp(at, 0.0, static_cast<double>(seconds)) * kMixRate;
    out->orderFrames.push_back(static_cast<uint32_t>(frame));
  }
  // Rewinds after the position probes above, and a repeat count of 0 plays the song once.
  openmpt_module_set_position_seconds(mod, 0.0);
  openmpt_module_set_repeat_count(mod, 0);
  DecodedPcm& pcm = out->pcm;
  pcm.channels = 2;
  pcm.bits = 16;
  pcm.rate = kMixRate;
  const size_t limitFrames = static_cast<size_t>(seconds) * kMixRate;
  int16_t block[4096 * 2];
  size_t frames = 0;
  while (frames < limitFrames) {
    const size_t want = std::min<size_t>(4096, limitFrames - frames);
    const size_t got = openmpt_module_read_interleaved_stereo(mod, static_cast<int32_t>(kMixRate), want, block);
    if (got == 0) break;
    const auto* bytes = reinterpret_cast<const uint8_t*>(block);
    // Each stereo 16-bit frame is 4 bytes.
    pcm.bytes.insert(pcm.bytes.end(), bytes, bytes + got * 4);
    frames += got;
  }
  openmpt_module_destroy(mod);
  if (pcm.bytes.empty()) {
    *out = RenderedModule();
    return false;
  }
  return true;
}

// Reads 64 KiB blocks until a short read; an empty file succeeds with no bytes, and a read error
// clears the output and fails.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  if (path.empty()) return false;
  FILE* f = OpenFile(path, "rb");
  if (f == nullptr) return false;
  bool ok = true;
  uint8_t block[65536];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, f);
    out->insert(out->end(), block, block + got);
    if (got < sizeof block) {
      ok = std::ferror(f) == 0;
      break;
    }
  }
  std::fclose(f);
  if (!ok) out->clear();
  return ok;
}

}  // namespace platform
