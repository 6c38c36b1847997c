/*
 * Builds small image files in memory for decoder tests. PNG goes through libpng with a write
 * callback that appends to a byte vector. JPEG goes through libjpeg's memory destination, and JPEG
 * 2000 through OpenJPEG, whose stream callbacks write into a growable buffer that can be sought.
 * GIF and TGA bytes are assembled by hand. Input pixels are packed 0xAARRGGBB words in row order,
 * except GIF (palette indices) and CMYK JPEG (four bytes a pixel). WriteFile and TempDir put the
 * results on disk.
 */
#include "ImageFiles.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>
#include <openjpeg.h>
#include <unistd.h>

#include <cstring>
#include <algorithm>
#include <filesystem>

namespace KiteTest {

namespace {
// libpng calls this for each piece of output. The io pointer is the Bytes given to
// png_set_write_fn, and each piece is appended to it.
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Output only goes to memory, so there is nothing to flush.
void PngFlush(png_structp) {}
}  // namespace

Bytes EncodePng(int w, int h, const std::vector<uint32_t>& argb, int colorType, int bitDepth, bool interlaced) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng long-jumps back here on any error. The partial structs are freed and an empty vector is
  // returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, w, h, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<uint32_t> palette;
  // The palette holds distinct colours in order of first appearance, capped at 256 entries. Each
  // entry's alpha byte goes into tRNS, so transparency survives the palette.
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    for (uint32_t p : argb)
      if (std::find(palette.begin(), palette.end(), p) == palette.end() && palette.size() < 256) palette.push_back(p);
    std::vector<png_color> pc;
    std::vector<png_byte> trans;
    for (uint32_t p : palette) {
      pc.push_back({static_cast<png_byte>(p >> 16), static_cast<png_byte>(p >> 8), static_cast<png_byte>(p)});
      trans.push_back(static_cast<png_byte>(p >> 24));
    }
    png_set_PLTE(png, info, pc.data(), static_cast<int>(pc.size()));
    png_set_tRNS(png, info, trans.data(), static_cast<int>(trans.size()), nullptr);
  }
  png_write_info(png, info);
  // bpc is 1 or 2. At 16 bits each 8-bit value is written into both bytes of the sample, so 0x80
  // becomes 0x8080. Colour type 6 has 4 channels, type 2 has 3, and every other type has 1.
  int bpc = bitDepth / 8;
  int channels = colorType == 6 ? 4 : colorType == 2 ? 3 : 1;
  std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(static_cast<size_t>(w) * channels * bpc));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = argb[y * w + x];
      // v is ordered R, G, B, A. For grey, the first channel is overwritten with the blue byte.
      // For a palette, it is overwritten with the colour's position in the palette.
      png_byte v[4] = {static_cast<png_byte>(p >> 16), static_cast<png_byte>(p >> 8), static_cast<png_byte>(p),
                       static_cast<png_byte>(p >> 24)};
      if (colorType == 0) v[0] = static_cast<png_byte>(p);
      if (colorType == 3) v[0] = static_cast<png_byte>(std::find(palette.begin(), palette.end(), p) - palette.begin());
      for (int c = 0; c < channels; ++c)
        for (int b = 0; b < bpc; ++b) rows[y][(x * channels + c) * bpc + b] = v[c];
    }
  std::vector<png_bytep> ptrs;
  for (auto& r : rows) ptrs.push_back(r.data());
  png_write_image(png, ptrs.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {
// Compresses interleaved rows of `components` bytes a pixel, given in the
// colour space `in`, into a JPEG file stored in the colour space `out`.
Bytes CompressJpeg(int w, int h, const unsigned char* pixels, int components, J_COLOR_SPACE in,
                   J_COLOR_SPACE out, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // libjpeg allocates mem and sets size as it writes. The bytes are copied out and mem is released
  // with free after the compressor is destroyed.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = in;
  jpeg_set_defaults(&c);
  // The stored colour space is changed only when it differs from the input, which happens for CMYK
  // stored as YCCK.
  if (out != in) jpeg_set_colorspace(&c, out);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  // One scanline at a time: row n starts n * w * components bytes into the input.
  while (c.next_scanline < c.image_height) {
    auto* r = const_cast<JSAMPROW>(pixels + static_cast<size_t>(c.next_scanline) * w * components);
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes bytes(mem, mem + size);
  free(mem);
  return bytes;
}
}  // namespace

Bytes EncodeJpegCmyk(int w, int h, const std::vector<uint8_t>& cmyk, bool ycck) {
  // CMYK is always written at quality 100.
  return CompressJpeg(w, h, cmyk.data(), 4, JCS_CMYK, ycck ? JCS_YCCK : JCS_CMYK, 100);
}

// Grey output takes the blue byte of each pixel. Colour output splits the word into R, G and B
// bytes, and alpha is dropped.
Bytes EncodeJpeg(int w, int h, const std::vector<uint32_t>& argb, bool grey, int quality) {
  const int components = grey ? 1 : 3;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * components);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    const uint32_t p = argb[i];
    if (grey) {
      pixels[i] = static_cast<unsigned char>(p);
    } else {
      pixels[i * 3] = static_cast<unsigned char>(p >> 16);
      pixels[i * 3 + 1] = static_cast<unsigned char>(p >> 8);
      pixels[i * 3 + 2] = static_cast<unsigned char>(p);
    }
  }
  return CompressJpeg(w, h, pixels.data(), components, grey ? JCS_GRAYSCALE : JCS_RGB,
                      grey ? JCS_GRAYSCALE : JCS_RGB, quality);
}

namespace {
// OpenJPEG can seek back and rewrite earlier bytes, so a position is kept apart from the buffer's
// size.
struct OutStream {
  Bytes* out;
  size_t pos;
};
// The buffer grows to pos + n when needed. The data is then copied at pos, which overwrites bytes
// already there after a backward seek.
OPJ_SIZE_T OpjWrite(void* buf, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<OutStream*>(user);
  if (s->out->size() < s->pos + n) s->out->resize(s->pos + n);
  std::memcpy(s->out->data() + s->pos, buf, n);
  s->pos += n;
  return n;
}
// A skip moves the position forward and zero-fills any gap by resizing the buffer.
OPJ_OFF_T OpjSkip(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<OutStream*>(user);
  s->pos += n;
  if (s->out->size() < s->pos) s->out->resize(s->pos);
  return n;
}
// A seek to any offset is accepted, and the buffer is extended when the offset lies beyond its
// end.
OPJ_BOOL OpjSeek(OPJ_OFF_T pos, void* user) {
  auto* s = static_cast<OutStream*>(user);
  s->pos = static_cast<size_t>(pos);
  if (s->out->size() < s->pos) s->out->resize(s->pos);
  return OPJ_TRUE;
}
}  // namespace

// Components use 8-bit precision at full resolution. One component is coded as grey and more as
// sRGB. With four components the fourth is flagged as alpha and takes the top byte.
Bytes EncodeJ2K(int w, int h, const std::vector<uint32_t>& argb, int components, bool jp2) {
  opj_image_cmptparm_t parms[4];
  std::memset(parms, 0, sizeof parms);
  for (int c = 0; c < components; ++c) {
    parms[c].dx = parms[c].dy = 1;
    parms[c].w = w;
    parms[c].h = h;
    parms[c].prec = 8;
  }
  opj_image_t* image = opj_image_create(components, parms, components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  image->x1 = w;
  image->y1 = h;
  if (components == 4) image->comps[3].alpha = 1;
  for (int i = 0; i < w * h; ++i) {
    uint32_t p = argb[i];
    if (components == 1) {
      image->comps[0].data[i] = p & 0xFF;
    } else {
      image->comps[0].data[i] = (p >> 16) & 0xFF;
      image->comps[1].data[i] = (p >> 8) & 0xFF;
      image->comps[2].data[i] = p & 0xFF;
      if (components == 4) image->comps[3].data[i] = p >> 24;
    }
  }
  // A single layer with rate 0 and distortion allocation stores the data losslessly. numresolution
  // 2 means one wavelet decomposition level.
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.tcp_rates[0] = 0;  // lossless
  params.cp_disto_alloc = 1;
  params.numresolution = 2;
  opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &params, image);
  Bytes out;
  OutStream os{&out, 0};
  // OPJ_FALSE makes this an output stream. Any failed step of start, encode or end makes the
  // function return an empty vector.
  opj_stream_t* stream = opj_stream_create(65536, OPJ_FALSE);
  opj_stream_set_user_data(stream, &os, nullptr);
  opj_stream_set_write_function(stream, OpjWrite);
  opj_stream_set_skip_function(stream, OpjSkip);
  opj_stream_set_seek_function(stream, OpjSeek);
  bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  if (!ok) out.clear();
  return out;
}

Bytes EncodeGif(int w, int h, const std::vector<uint8_t>& indices, const std::vector<uint32_t>& palette,
                int transparentIndex, bool interlaced, bool localTable) {
  // GIF89a. bits is the smallest exponent, at least 1, with 2^bits >= the palette size: 4 colours
  // give 2, and 5 give 3. The table is padded with black up to 2^bits entries. The packed byte
  // marks a global table of that size unless localTable is set.
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  auto put16 = [&](int v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  int bits = 1;
  while ((1 << bits) < static_cast<int>(palette.size())) ++bits;
  auto table = [&]() {
    for (int i = 0; i < (1 << bits); ++i) {
      uint32_t p = i < static_cast<int>(palette.size()) ? palette[i] : 0;
      out.push_back(static_cast<uint8_t>(p >> 16));
      out.push_back(static_cast<uint8_t>(p >> 8));
      out.push_back(static_cast<uint8_t>(p));
    }
  };
  put16(w);
  put16(h);
  out.push_back(static_cast<uint8_t>(localTable ? 0 : 0x80 | (bits - 1)));
  out.push_back(0);
  out.push_back(0);
  if (!localTable) table();
  // A graphic control extension is added only for a non-negative transparent index, and its flag
  // byte switches transparency on.
  if (transparentIndex >= 0) {
    const uint8_t gce[] = {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(transparentIndex), 0};
    out.insert(out.end(), gce, gce + sizeof gce);
  }
  const uint8_t comment[] = {0x21, 0xFE, 3, 'h', 'i', '!', 0};
  out.insert(out.end(), comment, comment + sizeof comment);
  out.push_back(0x2C);
  put16(0);
  put16(0);
  put16(w);
  put16(h);
  // The image descriptor's packed byte carries the local table flag and size, plus 0x40 for
  // interlacing. The LZW minimum code size is at least 2.
  out.push_back(static_cast<uint8_t>((localTable ? 0x80 | (bits - 1) : 0) | (interlaced ? 0x40 : 0)));
  if (localTable) table();
  int m = bits < 2 ? 2 : bits;
  out.push_back(static_cast<uint8_t>(m));

  // Literal codes only, with a clear code before the table would grow, so
  // the code size stays m + 1.
  std::vector<int> order;
  // Rows are listed in the order the stream stores them. When interlaced, that is every 8th row
  // from 0, then from 4, then every 4th from 2, then every 2nd from 1.
  if (interlaced) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < h; y += step[p]) order.push_back(y);
  } else {
    for (int y = 0; y < h; ++y) order.push_back(y);
  }
  // clear is 2^m and end-of-information is clear+1. Codes are packed least significant bit first,
  // each codeSize bits wide.
  const int clear = 1 << m, codeSize = m + 1;
  Bytes data;
  uint32_t acc = 0;
  int nbits = 0;
  auto emit = [&](int code) {
    acc |= static_cast<uint32_t>(code) << nbits;
    nbits += codeSize;
    while (nbits >= 8) {
      data.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      nbits -= 8;
    }
  };
  int sinceClear = 0;
  emit(clear);
  for (int y : order)
    for (int x = 0; x < w; ++x) {
      // Every 2^m - 3 literals a new clear is sent. That keeps the decoder's next free code below
      // 2^codeSize, so the code width never grows. For m = 8 that is every 253 literals; for m = 2
      // it is every literal.
      if (sinceClear == (1 << codeSize) - clear - 3) {
        emit(clear);
        sinceClear = 0;
      }
      emit(indices[y * w + x]);
      ++sinceClear;
    }
  emit(clear + 1);
  // Leftover bits of the final code are flushed as one more byte.
  if (nbits > 0) data.push_back(static_cast<uint8_t>(acc));
  // The data is split into sub-blocks of up to 255 bytes, each preceded by its length. A
  // zero-length block and the 0x3B trailer follow.
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t n = std::min<size_t>(255, data.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + i, data.begin() + i + n);
  }
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

// The header is 18 bytes. Type 2 is raw and 10 is run-length. Width and height are little-endian
// at bytes 12 to 15. Depth and descriptor are copied as given. Every pixel is written as four
// little-endian bytes (B, G, R, A) whatever depth says.
Bytes EncodeTga(int w, int h, const std::vector<uint32_t>& argb, bool rle, int depth, int descriptor) {
  Bytes out(18, 0);
  out[2] = rle ? 10 : 2;
  out[12] = static_cast<uint8_t>(w);
  out[13] = static_cast<uint8_t>(w >> 8);
  out[14] = static_cast<uint8_t>(h);
  out[15] = static_cast<uint8_t>(h >> 8);
  out[16] = static_cast<uint8_t>(depth);
  out[17] = static_cast<uint8_t>(descriptor);
  auto put = [&](uint32_t p) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(p >> (8 * b)));
  };
  size_t n = static_cast<size_t>(w) * h;
  if (!rle) {
    for (size_t i = 0; i < n; ++i) put(argb[i]);
    return out;
  }
  // Runs of up to 128 equal pixels become one packet 0x80 | (run-1) followed by the pixel, so four
  // equal pixels give 0x83. A lone pixel becomes a raw packet with header 0, meaning one pixel.
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && argb[i + run] == argb[i]) ++run;
    if (run > 1) {
      out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      put(argb[i]);
    } else {
      out.push_back(0);
      put(argb[i]);
    }
    i += run;
  }
  return out;
}

// The result is true only when every byte was written and the close succeeded.
bool WriteFile(const std::string& path, const Bytes& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

// The directory is named after the process id, so test processes running at the same time use
// different directories. It is created if missing and returned whether or not it already existed.
std::string TempDir() {
  std::string dir = (std::filesystem::temp_directory_path() / ("kite_images_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace KiteTest
