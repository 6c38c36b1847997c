/*
 * Test helpers for the graphics tests: an Image subclass whose drawing methods each append one
 * text line to `calls` and draw nothing, text formatters used in those lines, builders and pixel
 * accessors for MemoryImage, and libpng-based PNG writing and reading. CheckGolden joins the PNG
 * pair: it reads the stored picture, compares it word for word with the image's bits, and on a
 * mismatch writes the actual picture beside it. Pixel words are ARGB, with alpha in the top byte.
 */
#include "TestImages.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <sstream>

using namespace Kite;

namespace KiteTest {

// Shared by the recording methods so every call line formats rectangles the same way, for example
// "(1,2,3,4)", which tests can compare as plain strings.
std::string RectText(const Rect& r) {
  std::ostringstream o;
  o << "(" << r.x << "," << r.y << "," << r.width << "," << r.height << ")";
  return o.str();
}

std::string ColorText(const Color& c) {
  std::ostringstream o;
  o << "[" << c.red << "," << c.green << "," << c.blue << "," << c.alpha << "]";
  return o.str();
}

// Only the point count is recorded, so a test can check how many points were passed but not their
// values, clip or colour.
bool RecordingImage::PolyFill(const Point*, int count, const Rect*, const Color&, int, int, int) {
  calls.push_back("PolyFill " + std::to_string(count));
  return false;
}

void RecordingImage::FillRect(const Rect& r, const Color& c, int mode) {
  calls.push_back("FillRect " + RectText(r) + " " + ColorText(c) + " " + std::to_string(mode));
}

void RecordingImage::DrawLine(double x1, double y1, double x2, double y2, const Color&, int mode) {
  std::ostringstream o;
  o << "DrawLine " << x1 << "," << y1 << "," << x2 << "," << y2 << " " << mode;
  calls.push_back(o.str());
}

void RecordingImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color&, int mode) {
  std::ostringstream o;
  o << "DrawLineAA " << x1 << "," << y1 << "," << x2 << "," << y2 << " " << mode;
  calls.push_back(o.str());
}

// The source image pointer is not recorded, so Blt lines from different sources with the same
// arguments are identical.
void RecordingImage::Blt(Image*, int x, int y, const Rect& s, const Color& c, int mode) {
  std::ostringstream o;
  o << "Blt " << x << "," << y << " " << RectText(s) << " " << ColorText(c) << " " << mode;
  calls.push_back(o.str());
}

void RecordingImage::BltMirror(Image*, int x, int y, const Rect& s, const Color& c, int mode) {
  std::ostringstream o;
  o << "BltMirror " << x << "," << y << " " << RectText(s) << " " << ColorText(c) << " " << mode;
  calls.push_back(o.str());
}

void RecordingImage::BltRotated(Image*, float x, float y, const Rect& s, const Rect& clip, const Color&, int mode,
                                double angle, float cx, float cy) {
  std::ostringstream o;
  o << "BltRotated " << x << "," << y << " " << RectText(s) << " " << RectText(clip) << " " << mode << " " << angle
    << " " << cx << "," << cy;
  calls.push_back(o.str());
}

// std::to_string turns the bool fast into "0" or "1"; BltMatrix and BltTrianglesTex likewise
// stream blend as a digit, since no boolalpha is set.
void RecordingImage::StretchBlt(Image*, const Rect& d, const Rect& s, const Rect& clip, const Color&, int mode,
                                bool fast) {
  calls.push_back("StretchBlt " + RectText(d) + " " + RectText(s) + " " + RectText(clip) + " " +
                  std::to_string(mode) + " " + std::to_string(fast));
}

void RecordingImage::StretchBltMirror(Image*, const Rect& d, const Rect& s, const Rect& clip, const Color&,
                                      int mode, bool fast) {
  calls.push_back("StretchBltMirror " + RectText(d) + " " + RectText(s) + " " + RectText(clip) + " " +
                  std::to_string(mode) + " " + std::to_string(fast));
}

void RecordingImage::BltMatrix(Image*, float x, float y, const Matrix3&, const Rect& clip, const Color&, int mode,
                               const Rect& s, bool blend) {
  std::ostringstream o;
  o << "BltMatrix " << x << "," << y << " " << RectText(clip) << " " << mode << " " << RectText(s) << " " << blend;
  calls.push_back(o.str());
}

void RecordingImage::BltTrianglesTex(Image*, const TriVertex (*)[3], int n, const Rect& clip, const Color&,
                                     int mode, float tx, float ty, bool blend) {
  std::ostringstream o;
  o << "BltTrianglesTex " << n << " " << RectText(clip) << " " << mode << " " << tx << "," << ty << " " << blend;
  calls.push_back(o.str());
}

// w * h is widened to size_t before multiplying; MakeImage(2, 3, 0xFF000000) gives six opaque
// black pixels.
std::unique_ptr<MemoryImage> MakeImage(int w, int h, uint32_t fill) {
  auto img = std::make_unique<MemoryImage>();
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, fill);
  img->SetBits(px.data(), w, h, true);
  return img;
}

// Row-major with the image width as the stride; the caller must keep x and y inside the image, as
// nothing here checks them.
uint32_t Px(MemoryImage& img, int x, int y) { return img.GetBits()[y * img.mWidth + x]; }

// BitsChanged follows the write so the image registers the change, which tests observe through
// mBitsChangedCount.
void SetPx(MemoryImage& img, int x, int y, uint32_t v) {
  img.GetBits()[y * img.mWidth + x] = v;
  img.BitsChanged();
}

bool WritePng(const std::string& path, int w, int h, const uint32_t* argb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on an error; the structs are destroyed and the file closed before
  // returning false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = argb[y * w + x];
      // Reorders each ARGB word into the R, G, B, A bytes PNG expects; 0x80FF2010 becomes FF 20 10
      // 80.
      row[x * 4 + 0] = (p >> 16) & 0xFF;
      row[x * 4 + 1] = (p >> 8) & 0xFF;
      row[x * 4 + 2] = p & 0xFF;
      row[x * 4 + 3] = p >> 24;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

bool ReadPng(const std::string& path, int* w, int* h, std::vector<uint32_t>* argb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // BGRA bytes read as one uint32_t on a little-endian machine give 0xAARRGGBB, the same layout as
  // the images' words.
  image.format = PNG_FORMAT_BGRA;  // little-endian ARGB words
  // The buffer must be sized before finish_read writes into it; a row stride of 0 asks libpng for
  // packed rows of width pixels.
  argb->resize(static_cast<size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, argb->data(), 0, nullptr)) return false;
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  return true;
}

void CheckGolden(const std::string& name, MemoryImage& img) {
  std::string dir = KITE_TEST_DATA;
  std::string expected = dir + "/" + name + ".png";
  std::string actual = dir + "/" + name + ".actual.png";
  const char* update = std::getenv("KITE_UPDATE_GOLDEN");
  // Only a value starting with '1' enables update mode: the golden file is rewritten from the
  // image and no comparison is made.
  if (update && *update == '1') {
    ASSERT_TRUE(WritePng(expected, img.mWidth, img.mHeight, img.GetBits()));
    return;
  }
  int w = 0, h = 0;
  std::vector<uint32_t> want;
  // ASSERT_TRUE returns from this function on failure, so a missing golden image ends the check
  // here.
  ASSERT_TRUE(ReadPng(expected, &w, &h, &want)) << "missing golden image " << expected;
  // Sizes are compared first, so std::equal reads the image's bits only when they hold as many
  // words as want.
  bool same = w == img.mWidth && h == img.mHeight && std::equal(want.begin(), want.end(), img.GetBits());
  if (!same) {
    WritePng(actual, img.mWidth, img.mHeight, img.GetBits());
    int diffs = 0;
    // Differing pixels are counted only when the sizes match; otherwise the message reports 0.
    if (w == img.mWidth && h == img.mHeight)
      for (size_t i = 0; i < want.size(); ++i) diffs += want[i] != img.GetBits()[i];
    FAIL() << name << ": " << diffs << " pixels differ; actual written to " << actual;
  } else {
    // A match deletes any .actual.png left behind by a failing run.
    std::remove(actual.c_str());
  }
}

}  // namespace KiteTest
