// PNG reading with libpng: expanded, filled and reordered by libpng into
// 0xAARRGGBB words.
#include <png.h>

#include <csetjmp>
#include <vector>

#include "graphics/ImageLibInternal.h"
#include "resources/PakInterface.h"

namespace ImageLib {

namespace detail {

namespace {

void PngReadCallback(png_structp png, png_bytep data, png_size_t length) {
  Reader* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->Read(data, length) != length) png_error(png, "Read Error");
}

// libpng reports through these; decoding failures surface as a null result.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

Image* DecodePNGFrom(Reader& r) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  Image* volatile img = nullptr;
  std::vector<png_bytep>* volatile rows = new std::vector<png_bytep>();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    delete img;
    delete rows;
    return nullptr;
  }
  png_set_read_fn(png, &r, PngReadCallback);
  // Declared sizes beyond the pixel limit fail in the header, before any
  // row memory is taken; ancillary chunks are bounded as well.
  png_set_user_limits(png, 1u << 24, 1u << 24);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  if (!SizeAllowed(width, height)) png_longjmp(png, 1);

  png_set_expand(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // 16-bit samples do not fit 4-byte pixels: reduce them to 8 bits.
  png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_longjmp(png, 1);

  img = NewImage(width, height);
  if (!img) png_longjmp(png, 1);
  rows->resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    (*rows)[y] = reinterpret_cast<png_bytep>(img->bits + static_cast<size_t>(y) * width);
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  delete rows;
  return img;
}



}  // namespace detail

Image* DecodePNG(const uint8_t* data, size_t size) {
  detail::MemoryReader r(data, size);
  return detail::DecodePNGFrom(r);
}

Image* ReadPNG(const std::string& fileName) {
  Kite::PakFileHandle* h = Kite::PakFileOpen(fileName, "rb");
  if (!h) return nullptr;
  detail::PakReader r(h);
  Image* img = detail::DecodePNGFrom(r);
  Kite::PakFileClose(h);
  return img;
}

}  // namespace ImageLib
