// JPEG reading with libjpeg through a source manager over the file layer.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>

#include "graphics/ImageLibInternal.h"

namespace ImageLib {

namespace detail {

namespace {

constexpr size_t kJpegBufferSize = 4096;

struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Keeps libjpeg's texts off the console; errors still end in a null result.
void JpegOutputMessage(j_common_ptr) {}

struct JpegSource {
  jpeg_source_mgr pub;
  Reader* reader;
  JOCTET* buffer;
  bool startOfFile;
};

void JpegInitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<JpegSource*>(cinfo->src)->startOfFile = true;
}

boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
  JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
  size_t n = src->reader->Read(src->buffer, kJpegBufferSize);
  if (n == 0) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // A missing end reads as the end of the image.
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  src->startOfFile = false;
  return TRUE;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
  while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    JpegFillInputBuffer(cinfo);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void JpegTermSource(j_decompress_ptr) {}

void JpegSetSource(j_decompress_ptr cinfo, Reader* reader) {
  if (!cinfo->src) {
    cinfo->src = static_cast<jpeg_source_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegSource)));
    JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
    src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                  JPOOL_PERMANENT, kJpegBufferSize));
  }
  JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
  src->reader = reader;
  src->pub.init_source = JpegInitSource;
  src->pub.fill_input_buffer = JpegFillInputBuffer;
  src->pub.skip_input_data = JpegSkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = JpegTermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
}

}  // namespace

Image* DecodeJPEGFrom(Reader& r) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.output_message = JpegOutputMessage;
  Image* volatile img = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete img;
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  // Bound libjpeg's own working memory as well as the picture.
  cinfo.mem->max_memory_to_use = 512L << 20;
  JpegSetSource(&cinfo, &r);
  jpeg_read_header(&cinfo, TRUE);
  if (!SizeAllowed(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  // Four-channel pictures come out as CMYK (libjpeg turns YCCK into it) and
  // are converted below; an Adobe marker means the channels are stored
  // inverted, as Photoshop writes them.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  if (cmyk) cinfo.out_color_space = JCS_CMYK;
  const bool inverted = cinfo.saw_Adobe_marker;
  jpeg_start_decompress(&cinfo);
  const int comps = cinfo.output_components;
  JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               cinfo.output_width * comps, 1);
  img = NewImage(cinfo.output_width, cinfo.output_height);
  if (!img) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    uint32_t* out = img->bits + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width;
    if (jpeg_read_scanlines(&cinfo, line, 1) != 1) break;
    const JSAMPLE* s = line[0];
    if (comps == 1) {
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x) out[x] = 0xFF000000u + s[x] * 0x010101u;
    } else if (cmyk && comps == 4) {
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x, s += 4) {
        // Each channel scaled by the black: (255 - c) * (255 - k) / 255,
        // with the inversions already done when stored inverted.
        const uint32_t k = inverted ? s[3] : 255u - s[3];
        uint32_t rgb[3];
        for (int i = 0; i < 3; ++i) rgb[i] = ((inverted ? s[i] : 255u - s[i]) * k + 127) / 255;
        out[x] = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
      }
    } else if (comps != 3) {
      break;  // no other layout can come out of the decoder
    } else {
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x, s += comps)
        out[x] = 0xFF000000u | s[0] << 16 | s[1] << 8 | s[2];
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return img;
}

}  // namespace detail

Image* DecodeJPEG(const uint8_t* data, size_t size) {
  detail::MemoryReader r(data, size);
  return detail::DecodeJPEGFrom(r);
}

Image* ReadJPEG(const std::string& fileName) {
  Kite::PakFileHandle* h = Kite::PakFileOpen(fileName, "rb");
  if (!h) return nullptr;
  detail::PakReader r(h);
  Image* img = detail::DecodeJPEGFrom(r);
  Kite::PakFileClose(h);
  return img;
}

}  // namespace ImageLib
