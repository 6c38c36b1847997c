/*
 * Supplies the rasterizer tests with fixed-point vertices, the bounding box of a texture's visible
 * texels, a plain texture that counts how often the driver calls it, and PNG reading and writing
 * through libpng. CompareWithGolden ties the PNG helpers together: it reads the golden file,
 * compares every byte, and writes the actual image beside the golden file when they differ.
 */
#include "SwTestSupport.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Kite::SwTest {

SwTriangleSpanVertex SpanVertex(double x, double y, double u, double v, uint32_t argb) {
  SwTriangleSpanVertex s;
  s.x = static_cast<int32_t>(std::trunc(x * 65536.0));
  s.y = static_cast<int32_t>(std::trunc(y * 65536.0));
  s.u = static_cast<int32_t>(std::trunc(u * 65536.0));
  s.v = static_cast<int32_t>(std::trunc(v * 65536.0));
  s.a = static_cast<int32_t>(((argb >> 24) & 0xFF) << 16);
  s.r = static_cast<int32_t>(argb & 0xFF0000);
  s.g = static_cast<int32_t>(((argb >> 8) & 0xFF) << 16);
  s.b = static_cast<int32_t>((argb & 0xFF) << 16);
  return s;
}

SwTexelBox ShownBox(int width, int height, const uint32_t* texels) {
  // The box starts inverted (left = width, top = height, right = bottom = 0), so the first visible
  // texel sets all four edges.
  SwTexelBox box{width, height, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((texels[static_cast<size_t>(y) * width + x] >> 24) != 0) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  // If no texel is visible, right (0) is still at or below left (width), and the box is
  // value-initialized.
  if (box.right <= box.left) box = SwTexelBox{};
  return box;
}

PlainTexture::PlainTexture(int w, int h, std::vector<uint32_t> t) : width(w), height(h), texels(std::move(t)) {}

// Alpha 0 sets hasTrans and alpha 1..254 sets hasAlpha, so an all-opaque texture leaves both
// false.
void PlainTexture::RecomputeAlphaFlags() {
  ++recomputeCalls;
  hasAlpha = hasTrans = false;
  for (uint32_t t : texels) {
    const uint32_t a = t >> 24;
    if (a == 0) hasTrans = true;
    else if (a != 255) hasAlpha = true;
  }
}

bool WritePng(const std::string& path, const RgbaImage& image) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // On a libpng error, control returns here through longjmp with a nonzero value, and the function
  // falls through to cleanup with ok still false.
  if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
      png_write_row(png, const_cast<png_bytep>(image.rgba.data() + size_t(y) * image.width * 4));
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ok;
}

bool ReadPng(const std::string& path, RgbaImage* image) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  // The format is set after begin_read, so finish_read converts any PNG to 8-bit RGBA. A row
  // stride of 0 means tightly packed rows.
  img.format = PNG_FORMAT_RGBA;
  image->width = static_cast<int>(img.width);
  image->height = static_cast<int>(img.height);
  image->rgba.assign(PNG_IMAGE_SIZE(img), 0);
  const bool ok = png_image_finish_read(&img, nullptr, image->rgba.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

std::string CompareWithGolden(const std::string& name, const RgbaImage& image) {
  const std::string golden = std::string(KITE_TEST_DATA) + "/" + name + ".png";
  const std::string actual = std::string(KITE_TEST_DATA) + "/" + name + ".actual.png";
  const char* regen = std::getenv("KITE_SWTRI_REGENERATE");
  if (regen != nullptr && std::string(regen) == "1") {
    std::remove(actual.c_str());
    return WritePng(golden, image) ? "" : "cannot write " + golden;
  }
  RgbaImage expected;
  if (!ReadPng(golden, &expected)) {
    WritePng(actual, image);
    return "cannot read " + golden + " (run with KITE_SWTRI_REGENERATE=1 to create it)";
  }
  // The size check comes first, so the byte loop below cannot index past the end of expected.
  if (expected.width != image.width || expected.height != image.height) {
    WritePng(actual, image);
    return "size differs from " + golden;
  }
  for (size_t i = 0; i < image.rgba.size(); ++i) {
    if (image.rgba[i] != expected.rgba[i]) {
      WritePng(actual, image);
      // Four bytes per pixel: with width 64, byte 1030 is pixel 257, which is (1, 4).
      const size_t px = i / 4;
      char buf[160];
      std::snprintf(buf, sizeof buf, "pixel (%zu, %zu) differs from %s; actual written to %s",
                    px % image.width, px / image.width, golden.c_str(), actual.c_str());
      return buf;
    }
  }
  // A passing comparison removes any .actual.png left over from an earlier failure.
  std::remove(actual.c_str());
  return "";
}

}  // namespace Kite::SwTest
