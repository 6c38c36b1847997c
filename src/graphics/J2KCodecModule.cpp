// The built-in "j2k-codec.dll": JPEG 2000 decoding over OpenJPEG. The whole
// stream is taken through the caller's callbacks, then decoded from memory as
// a JP2 file or a raw J2K codestream according to its signature.
#include <openjpeg.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/ImageLib.h"
#include "graphics/J2KCodec.h"
#include "platform/Modules.h"
#include "platform/Paths.h"

namespace ImageLib {

namespace {

// Codes returned by the entry points and kept in tLastError. 0 means success, and J2K_getErrorStr
// turns each code into text.
enum J2KErrorCode {
  kJ2KOk = 0,
  kJ2KBadArgument = 1,
  kJ2KUnreadable = 2,
  kJ2KUnknownFormat = 3,
  kJ2KDecodeFailed = 4,
  kJ2KUnsupported = 5,
  kJ2KBufferTooSmall = 6,
};

// Last code per thread. Each open resets it to kJ2KOk, and each failing call both stores its code
// here and returns it.
thread_local int tLastError = kJ2KOk;

// One open image, owned by the caller from an open call until J2K_Close: the whole stream as
// bytes, plus the decoded picture once DecodeHandle has succeeded.
struct J2KHandle {
  std::vector<uint8_t> data;
  opj_image_t* image = nullptr;
  bool headerRead = false;
};

// Read position over a handle's bytes, used by the OpenJPEG stream callbacks; it lives on
// DecodeHandle's stack only as long as the stream does.
struct MemStream {
  const std::vector<uint8_t>* data;
  size_t pos;
};

OPJ_SIZE_T MemRead(void* buffer, OPJ_SIZE_T n, void* user) {
  MemStream* s = static_cast<MemStream*>(user);
  size_t left = s->data->size() - s->pos;
  // OpenJPEG takes (OPJ_SIZE_T)-1 as end of stream, so this never returns 0.
  if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
  size_t k = n < left ? n : left;
  std::memcpy(buffer, s->data->data() + s->pos, k);
  s->pos += k;
  return k;
}

OPJ_OFF_T MemSkip(OPJ_OFF_T n, void* user) {
  MemStream* s = static_cast<MemStream*>(user);
  // A backward skip past the start fails with -1. A forward skip is cut at the end, and the count
  // actually skipped is returned.
  if (n < 0) {
    if (static_cast<size_t>(-n) > s->pos) return -1;
  } else if (static_cast<size_t>(n) > s->data->size() - s->pos) {
    n = static_cast<OPJ_OFF_T>(s->data->size() - s->pos);
  }
  s->pos = static_cast<size_t>(static_cast<OPJ_OFF_T>(s->pos) + n);
  return n;
}

OPJ_BOOL MemSeek(OPJ_OFF_T pos, void* user) {
  MemStream* s = static_cast<MemStream*>(user);
  // A position equal to the size is allowed: it is the end of the stream.
  if (pos < 0 || static_cast<size_t>(pos) > s->data->size()) return OPJ_FALSE;
  s->pos = static_cast<size_t>(pos);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

// Reads the header (once) and decodes the picture.
bool DecodeHandle(J2KHandle* h) {
  // The picture is decoded on the first info, dimension or decode call, and later calls reuse it.
  // A failed decode leaves image null, so the next call tries again.
  if (h->image) return true;
  const std::vector<uint8_t>& d = h->data;
  // A JP2 file begins with this 12-byte signature box, and a raw codestream begins with the
  // markers FF4F FF51. Anything else is rejected before OpenJPEG is set up.
  static const uint8_t kJp2Sig[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  OPJ_CODEC_FORMAT format;
  if (d.size() >= 12 && std::memcmp(d.data(), kJp2Sig, 12) == 0)
    format = OPJ_CODEC_JP2;
  else if (d.size() >= 4 && d[0] == 0xFF && d[1] == 0x4F && d[2] == 0xFF && d[3] == 0x51)
    format = OPJ_CODEC_J2K;
  else {
    tLastError = kJ2KUnknownFormat;
    return false;
  }
  MemStream ms{&d, 0};
  // Input stream with a 64 KiB internal buffer; the stated length lets OpenJPEG know the total
  // size of the data.
  opj_stream_t* stream = opj_stream_create(65536, OPJ_TRUE);
  opj_stream_set_user_data(stream, &ms, nullptr);
  opj_stream_set_user_data_length(stream, d.size());
  opj_stream_set_read_function(stream, MemRead);
  opj_stream_set_skip_function(stream, MemSkip);
  opj_stream_set_seek_function(stream, MemSeek);
  opj_codec_t* codec = opj_create_decompress(format);
  // OpenJPEG's messages are discarded; failures surface only through the return values below.
  opj_set_info_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_error_handler(codec, Quiet, nullptr);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  opj_image_t* image = nullptr;
  bool ok = opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image);
  if (ok) {
    int64_t w = static_cast<int64_t>(image->x1) - image->x0, hgt = static_cast<int64_t>(image->y1) - image->y0;
    // The area is compared with GetMaxPixels in 64 bits, so w * hgt cannot overflow. An empty or
    // too-large picture ends with kJ2KUnsupported before any pixels are decoded.
    ok = w > 0 && hgt > 0 && w * hgt <= GetMaxPixels();
    if (!ok) tLastError = kJ2KUnsupported;
  }
  // Short-circuit evaluation means decoding runs only when setup, header and size check all
  // passed.
  ok = ok && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
  opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  if (!ok) {
    if (image) opj_image_destroy(image);
    // A code already set, such as kJ2KUnsupported from the size check, is kept.
    if (tLastError == kJ2KOk) tLastError = kJ2KDecodeFailed;
    return false;
  }
  h->image = image;
  return true;
}

int ImageWidth(const opj_image_t* im) { return static_cast<int>(im->x1 - im->x0); }
int ImageHeight(const opj_image_t* im) { return static_cast<int>(im->y1 - im->y0); }

void* J2K_OpenCustom(const J2KCallbacks* cb, void*) {
  tLastError = kJ2KOk;
  if (!cb || !cb->read) {
    tLastError = kJ2KBadArgument;
    return nullptr;
  }
  // Seeking is optional; when a seek callback is given, it must rewind to 0 for the handle to be
  // made.
  if (cb->seek && cb->seek(0) != 0) {
    tLastError = kJ2KUnreadable;
    return nullptr;
  }
  auto* h = new J2KHandle();
  // The stream is read in 64 KiB chunks until read returns 0 or less. An empty stream still gives
  // a handle; its failure appears later as kJ2KUnknownFormat.
  uint8_t chunk[65536];
  for (;;) {
    int n = cb->read(chunk, sizeof chunk);
    if (n <= 0) break;
    h->data.insert(h->data.end(), chunk, chunk + n);
  }
  return h;
}

void* J2K_OpenFile(const char* fileName) {
  tLastError = kJ2KOk;
  FILE* f = fileName ? platform::OpenFile(fileName, "rb") : nullptr;
  if (!f) {
    tLastError = kJ2KUnreadable;
    return nullptr;
  }
  auto* h = new J2KHandle();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) h->data.insert(h->data.end(), chunk, chunk + n);
  std::fclose(f);
  return h;
}

int J2K_GetInfo(void* handle, int* width, int* height, int* components) {
  auto* h = static_cast<J2KHandle*>(handle);
  // The assignment both stores and returns the code.
  if (!h) return tLastError = kJ2KBadArgument;
  // DecodeHandle has already stored the reason in tLastError.
  if (!DecodeHandle(h)) return tLastError;
  if (width) *width = ImageWidth(h->image);
  if (height) *height = ImageHeight(h->image);
  if (components) *components = static_cast<int>(h->image->numcomps);
  return kJ2KOk;
}

int J2K_GetResolutionDimensions(void* handle, int level, int* width, int* height) {
  auto* h = static_cast<J2KHandle*>(handle);
  if (!h || level < 0 || level > 31) return tLastError = kJ2KBadArgument;
  if (!DecodeHandle(h)) return tLastError;
  int w = ImageWidth(h->image), hh = ImageHeight(h->image);
  // The size at a level is the full size divided by 2^level, rounded up. For example, width 1001
  // at level 2 gives (1001 + 3) >> 2 = 251.
  if (width) *width = (w + (1 << level) - 1) >> level;
  if (height) *height = (hh + (1 << level) - 1) >> level;
  return kJ2KOk;
}

int J2K_Decode(void* handle, unsigned char** buffer, int* size, const char*, int* pitch) {
  auto* h = static_cast<J2KHandle*>(handle);
  // *buffer must already point at caller memory; nothing is allocated here.
  if (!h || !buffer || !*buffer || !size || !pitch) return tLastError = kJ2KBadArgument;
  if (!DecodeHandle(h)) return tLastError;
  const opj_image_t* im = h->image;
  const int w = ImageWidth(im), ht = ImageHeight(im);
  const int nc = static_cast<int>(im->numcomps);
  // One or two components are grey (plus alpha), three or four are RGB (plus alpha). Every
  // component must cover the whole picture at full size with a precision of 1 to 31 bits.
  if (nc < 1 || nc > 4) return tLastError = kJ2KUnsupported;
  for (int c = 0; c < nc; ++c) {
    const opj_image_comp_t& comp = im->comps[c];
    if (!comp.data || static_cast<int>(comp.w) != w || static_cast<int>(comp.h) != ht || comp.prec < 1 ||
        comp.prec > 31)
      return tLastError = kJ2KUnsupported;
  }
  // Each row needs w * 4 bytes and all rows must fit in *size. For example, w 100 and ht 50 need a
  // pitch of at least 400 and a size of at least pitch * 50.
  if (*pitch < w * 4 || static_cast<int64_t>(*pitch) * ht > *size) return tLastError = kJ2KBufferTooSmall;
  // Turns one sample into 8 bits. Signed samples are first moved up by half their range (8-bit
  // -128 becomes 0). Deeper samples keep their top 8 bits (12-bit 4095 >> 4 = 255). Shallower
  // samples are stretched (4-bit 7 gives 7 * 255 / 15 = 119). The result is clamped to 0..255.
  auto sample = [&](int c, size_t i) -> uint32_t {
    const opj_image_comp_t& comp = im->comps[c];
    int64_t v = comp.data[i];
    if (comp.sgnd) v += int64_t{1} << (comp.prec - 1);
    if (comp.prec > 8)
      v >>= comp.prec - 8;
    else if (comp.prec < 8)
      v = v * 255 / ((int64_t{1} << comp.prec) - 1);
    return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  };
  for (int y = 0; y < ht; ++y) {
    uint32_t* out = reinterpret_cast<uint32_t*>(*buffer + static_cast<size_t>(y) * *pitch);
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      uint32_t r, g, b, a = 255;
      if (nc <= 2) {
        r = g = b = sample(0, i);
        if (nc == 2) a = sample(1, i);
      } else {
        r = sample(0, i), g = sample(1, i), b = sample(2, i);
        if (nc == 4) a = sample(3, i);
      }
      // Alpha defaults to opaque when the picture has no alpha component.
      out[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  return kJ2KOk;
}

void J2K_Close(void* handle) {
  auto* h = static_cast<J2KHandle*>(handle);
  if (!h) return;
  // A picture exists only after a successful decode.
  if (h->image) opj_image_destroy(h->image);
  delete h;
}

int J2K_getLastError() { return tLastError; }

const char* J2K_getErrorStr(int code) {
  switch (code) {
    case kJ2KOk: return "no error";
    case kJ2KBadArgument: return "bad argument";
    case kJ2KUnreadable: return "the stream cannot be read";
    case kJ2KUnknownFormat: return "not a JPEG 2000 file";
    case kJ2KDecodeFailed: return "the image cannot be decoded";
    case kJ2KUnsupported: return "unsupported image layout";
    case kJ2KBufferTooSmall: return "buffer too small";
    default: return "unknown error";
  }
}

}  // namespace

void RegisterJ2KCodecModule() {
  // call_once makes repeated or concurrent calls register the module a single time.
  static std::once_flag once;
  std::call_once(once, [] {
    platform::RegisterBuiltinModule(kJ2KModuleName,
                                    {platform::Export("_J2K_OpenCustom@8", &J2K_OpenCustom),
                                     platform::Export("_J2K_OpenFile@4", &J2K_OpenFile),
                                     platform::Export("_J2K_GetInfo@16", &J2K_GetInfo),
                                     platform::Export("_J2K_GetResolutionDimensions@16", &J2K_GetResolutionDimensions),
                                     platform::Export("_J2K_Decode@20", &J2K_Decode),
                                     platform::Export("_J2K_Close@4", &J2K_Close),
                                     platform::Export("_J2K_getLastError@0", &J2K_getLastError),
                                     platform::Export("_J2K_getErrorStr@4", &J2K_getErrorStr)});
  });
}

}  // namespace ImageLib
