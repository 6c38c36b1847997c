// Glyph bitmaps of the GDI stand-in in every layout FreeType gives: the
// coverage read from each pixel mode, and text drawn from a face whose glyphs
// are 1-bit bitmaps (as the embedded bitmaps of many CJK faces at small
// sizes), which must be read as bits, not as bytes of grey.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Gdi.h"

namespace {

// A bitmap over the given bytes (rows of |pitch| bytes).
FT_Bitmap Bitmap(unsigned char mode, unsigned width, unsigned rows, int pitch, std::vector<unsigned char>& bytes,
                 unsigned short grays = 0) {
  FT_Bitmap b{};
  b.pixel_mode = mode;
  b.width = width;
  b.rows = rows;
  b.pitch = pitch;
  b.num_grays = grays;
  b.buffer = bytes.data();
  return b;
}

struct Coverage {
  int width = 0, height = 0;
  std::vector<uint8_t> values;
};

Coverage Read(const FT_Bitmap& bitmap) {
  Coverage c;
  EXPECT_TRUE(platform::GlyphCoverage(bitmap, c.values, c.width, c.height));
  return c;
}

}  // namespace

TEST(GdiGlyphTest, EveryPixelModeReadsAsCoverage) {
  struct Case {
    const char* name;
    unsigned char mode;
    unsigned width, rows;
    int pitch;
    std::vector<unsigned char> bytes;
    int coverWidth, coverHeight;
    std::vector<uint8_t> expected;
    unsigned short grays = 0;  // 0 for the modes that carry no level count
  };
  std::vector<Case> cases = {
      // 10 pixels a row in two bytes (and a padding byte), first pixel in the high bit.
      {"mono", FT_PIXEL_MODE_MONO, 10, 2, 3, {0xA0, 0xC0, 0x77, 0x01, 0x40, 0x77}, 10, 2,
       {255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255}},
      {"grey 2 bits", FT_PIXEL_MODE_GRAY2, 5, 1, 2, {0x1B, 0xC0}, 5, 1, {0, 85, 170, 255, 255}},
      {"grey 4 bits", FT_PIXEL_MODE_GRAY4, 3, 1, 2, {0x0F, 0x80}, 3, 1, {0, 255, 136}},
      {"grey", FT_PIXEL_MODE_GRAY, 3, 2, 4, {0, 128, 255, 9, 7, 1, 2, 9}, 3, 2, {0, 128, 255, 7, 1, 2}, 256},
      {"grey in 16 levels", FT_PIXEL_MODE_GRAY, 2, 1, 2, {15, 5}, 2, 1, {255, 85}, 16},
      {"lcd", FT_PIXEL_MODE_LCD, 6, 1, 6, {255, 255, 255, 0, 30, 60}, 2, 1, {255, 30}},
      {"vertical lcd", FT_PIXEL_MODE_LCD_V, 2, 3, 2, {255, 0, 255, 30, 255, 60}, 2, 1, {255, 30}},
      {"bgra", FT_PIXEL_MODE_BGRA, 2, 1, 8, {10, 20, 30, 40, 0, 0, 0, 255}, 2, 1, {40, 255}},
      // Rows stored bottom first: the top row is the last in memory.
      {"mono upward", FT_PIXEL_MODE_MONO, 3, 2, -1, {0x20, 0xC0}, 3, 2, {255, 255, 0, 0, 0, 255}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Coverage got = Read(Bitmap(c.mode, c.width, c.rows, c.pitch, c.bytes, c.grays));
    EXPECT_EQ(got.width, c.coverWidth);
    EXPECT_EQ(got.height, c.coverHeight);
    EXPECT_EQ(got.values, c.expected);
  }
  // Nothing to read: empty bitmaps and modes without pixels.
  std::vector<unsigned char> none(4, 0);
  std::vector<uint8_t> out(3, 1);
  int w = 7, h = 7;
  EXPECT_FALSE(platform::GlyphCoverage(Bitmap(FT_PIXEL_MODE_NONE, 2, 2, 2, none), out, w, h));
  EXPECT_FALSE(platform::GlyphCoverage(Bitmap(FT_PIXEL_MODE_GRAY, 0, 2, 2, none), out, w, h));
  EXPECT_FALSE(platform::GlyphCoverage(Bitmap(FT_PIXEL_MODE_LCD, 2, 1, 2, none), out, w, h));  // under one pixel
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

// A bitmap-only face (BDF) whose one glyph is 10 pixels wide: its rows take
// two bytes, so reading them as ten bytes of grey ran past the glyph's buffer
// and drew stripes.
TEST(GdiGlyphTest, OneBitFacesDrawTheirBits) {
  static const char* kRows[] = {"FFC0", "8040", "A140", "9240", "8C40", "8C40", "8040", "FFC0"};
  std::string bdf =
      "STARTFONT 2.1\nFONT -kite-test-medium-r-normal--8-80-75-75-c-100-iso10646-1\nSIZE 8 75 75\n"
      "FONTBOUNDINGBOX 10 8 0 0\nSTARTPROPERTIES 3\nPIXEL_SIZE 8\nFONT_ASCENT 8\nFONT_DESCENT 0\n"
      "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 11 0\nBBX 10 8 0 0\nBITMAP\n";
  for (const char* row : kRows) bdf += std::string(row) + "\n";
  bdf += "ENDCHAR\nENDFONT\n";
  char path[] = "/tmp/kite-gdi-glyph-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bdf.data(), bdf.size()), static_cast<ssize_t>(bdf.size()));
  close(fd);

  HFONT font = platform::CreateFontFromFile(path, -8);
  ASSERT_NE(font, nullptr);
  constexpr int kW = 40, kH = 24;
  std::vector<uint32_t> pixels(kW * kH, 0);
  HDC dc = platform::CreateMemoryDC(pixels.data(), kW * 4, kW, kH, 32, 0xFF00);
  ASSERT_NE(dc, nullptr);
  SelectObject(dc, font);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 4, 10, L"AA", 2));
  DeleteDC(dc);
  DeleteObject(font);
  std::remove(path);

  // Two copies of the glyph, 11 pixels apart, every pixel as its bit says.
  int left = kW, top = kH;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (pixels[y * kW + x] != 0) left = std::min(left, x), top = std::min(top, y);
  ASSERT_LT(left, kW);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int gx = (x - left) % 11, gy = y - top, copy = (x - left) / 11;
      bool set = false;
      if (x >= left && gy >= 0 && gy < 8 && gx < 10 && copy < 2)
        set = (std::strtoul(kRows[gy], nullptr, 16) >> (15 - gx) & 1) != 0;
      EXPECT_EQ(pixels[y * kW + x], set ? 0xFFFFFFu : 0u) << x << "," << y;
    }
}
