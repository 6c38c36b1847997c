// Display images on surfaces of each display format (32-bit, 5-6-5, 5-5-5):
// surface creation, colour keys, locking, read-back, lost surfaces, and the
// software fills, lines and blits checked pixel by pixel against their
// per-format rules (key pixels worked out by hand in the comments).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "../HeadlessDisplay.h"
#include "graphics/Blend.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/DrawHelpers.h"
#include "graphics/Graphics.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "graphics/ResourceImages.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "swtri/SwRasterizer.h"

namespace {

using Kite::Color;
using Kite::DDImage;
using Kite::DDInterface;
using Kite::MemoryImage;
using Kite::Rect;

struct Format {
  const char* name;
  ddraw::Format format;
};
const Format kFormats[] = {
    {"32", ddraw::Format::Xrgb8888()},
    {"565", ddraw::Format::Rgb565()},
    {"555", ddraw::Format::Rgb555()},
};

// A display of the given format with a 64 x 48 screen image.
struct Display : Kite::testsetup::HeadlessDisplay {
  explicit Display(const ddraw::Format& format) : HeadlessDisplay(format, 64, 48, 10, 10) {}
};

// Reads and writes raw surface pixels of a display image.
uint32_t Raw(DDImage* image, int x, int y) {
  EXPECT_TRUE(image->LockSurface());
  const DDSURFACEDESC2& d = image->mLockedSurfaceDesc;
  const uint8_t* row = static_cast<const uint8_t*>(d.lpSurface) + static_cast<size_t>(y) * d.lPitch;
  uint32_t v = d.ddpfPixelFormat.dwRGBBitCount == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                      : reinterpret_cast<const uint32_t*>(row)[x];
  image->UnlockSurface();
  return v;
}

void FillRaw(DDImage* image, uint32_t value) {
  ASSERT_TRUE(image->LockSurface());
  const DDSURFACEDESC2& d = image->mLockedSurfaceDesc;
  for (DWORD y = 0; y < d.dwHeight; ++y) {
    uint8_t* row = static_cast<uint8_t*>(d.lpSurface) + static_cast<size_t>(y) * d.lPitch;
    for (DWORD x = 0; x < d.dwWidth; ++x) {
      if (d.ddpfPixelFormat.dwRGBBitCount == 16)
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
      else
        reinterpret_cast<uint32_t*>(row)[x] = value;
    }
  }
  image->UnlockSurface();
}

// The whole surface, for comparisons.
std::vector<uint32_t> Snapshot(DDImage* image) {
  std::vector<uint32_t> out;
  for (int y = 0; y < image->mHeight; ++y)
    for (int x = 0; x < image->mWidth; ++x) out.push_back(Raw(image, x, y));
  return out;
}

std::unique_ptr<MemoryImage> Picture(int w, int h, const std::vector<uint32_t>& px) {
  auto image = std::make_unique<MemoryImage>();
  image->SetBits(px.data(), w, h);
  return image;
}

std::unique_ptr<MemoryImage> Solid(int w, int h, uint32_t argb) {
  return Picture(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb));
}

// The white and black of a format.
uint32_t White(const Display& d) { return d.display->rgbBits == 32 ? 0xFFFFFFu : (d.display->greenMask == 0x7E0 ? 0xFFFFu : 0x7FFFu); }

class DDImageFormatTest : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    d = std::make_unique<Display>(GetParam().format);
    ASSERT_EQ(d->result, DDInterface::RESULT_OK) << d->display->errorText;
    screen = d->Screen();
    ASSERT_NE(screen, nullptr);
  }
  void TearDown() override { d.reset(); }
  bool Is565() const { return d->display->rgbBits == 16 && d->display->greenMask == 0x7E0; }
  bool Is32() const { return d->display->rgbBits == 32; }

  std::unique_ptr<Display> d;
  DDImage* screen = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Formats, DDImageFormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string("F") + info.param.name; });

// ---------------------------------------------------------------- fills

TEST_P(DDImageFormatTest, OpaqueFillsPackEachChannel) {
  struct Case {
    Color color;
    uint32_t v32, v565, v555;
  } cases[] = {
      // 32-bit floors (c * 0xFF) >> 8: 255 -> 254; 16-bit adds one: ((c + 1) * mask) >> 8.
      {Color(255, 255, 255), 0xFEFEFE, 0xFFFF, 0x7FFF},
      {Color(0, 0, 0), 0x000000, 0x0000, 0x0000},
      // red 200: 32 (200*255)>>8 = 199; 565 (201*0xF800)>>8 = 0xC2B8, & 0xF800 = 0xC000 (24);
      // 555 (201*0x7C00)>>8 = 0x615C, & 0x7C00 = 0x6000 (24).
      // green 100: 32 99; 565 (101*0x7E0)>>8 = 0x31B, & 0x7E0 = 0x300 (24); 555 0x187 & 0x3E0 = 0x180 (12).
      // blue 50: 32 49; 565 and 555 (51*0x1F)>>8 = 6.
      {Color(200, 100, 50), 0xC76331, 0xC000 | 0x300 | 6, 0x6000 | 0x180 | 6},
  };
  for (const Case& c : cases) {
    FillRaw(screen, 0x1234);
    screen->FillRect(Rect(2, 3, 5, 4), c.color, 0);
    const uint32_t want = Is32() ? c.v32 : (Is565() ? c.v565 : c.v555);
    EXPECT_EQ(Raw(screen, 2, 3), want);
    EXPECT_EQ(Raw(screen, 6, 6), want);
    EXPECT_EQ(Raw(screen, 7, 6), 0x1234u);  // outside
    EXPECT_EQ(Raw(screen, 2, 7), 0x1234u);
  }
  EXPECT_EQ(screen->mBits, nullptr);  // the surface is the only copy
}

TEST_P(DDImageFormatTest, TranslucentFillBlendsWithTheInverseAlpha) {
  FillRaw(screen, White(*d));
  screen->FillRect(Rect(0, 0, 4, 4), Color(0, 0, 0, 128), 0);
  // Black at 128 over white keeps (M * 128 + M) >> 8 of each channel (16-bit)
  // or (M * 128) >> 8 (32-bit): about half.
  if (Is32())
    EXPECT_EQ(Raw(screen, 1, 1), 0x7F7F7Fu);
  else if (Is565())
    EXPECT_EQ(Raw(screen, 1, 1), 0x7BEFu);  // red 15 of 31, green 31 of 63, blue 15
  else
    EXPECT_EQ(Raw(screen, 1, 1), 0x3DEFu);  // 15, 15, 15 of 31
  // A coloured translucent fill: source packed from (c * a + 128) >> 8 (16-bit)
  // or (c * a + 127) >> 8 (32-bit), then plus-one packing.
  FillRaw(screen, 0);
  screen->FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0, 64), 0);
  // Red (255 * 64 + 128) >> 8 = 64 (16-bit), (255 * 64 + 127) >> 8 = 64
  // (32-bit), packed plus-one: ((65 * M) >> 8) & M.
  if (Is32())
    EXPECT_EQ(Raw(screen, 0, 0), 0x400000u);  // (65 * 0xFF0000) >> 8 = 0x40BF00: red 64
  else if (Is565())
    EXPECT_EQ(Raw(screen, 0, 0), 0x3800u);  // 0x3EF8 & 0xF800: red 7
  else
    EXPECT_EQ(Raw(screen, 0, 0), 0x1C00u);  // 0x1F7C & 0x7C00: red 7
}

TEST_P(DDImageFormatTest, AdditiveFillSaturatesEveryChannel) {
  FillRaw(screen, Is32() ? 0x808080u : 0x4210u);
  screen->FillRect(Rect(0, 0, 8, 8), Color(255, 255, 255, 255), 1);
  EXPECT_EQ(Raw(screen, 3, 3), White(*d));
  // A small addition: green 16 at alpha 255 adds 16 >> (8 - bits) to green only.
  FillRaw(screen, 0);
  screen->FillRect(Rect(0, 0, 8, 8), Color(0, 16, 0, 255), 1);
  const uint32_t g = Is32() ? 16u << 8 : (Is565() ? 4u << 5 : 2u << 5);
  EXPECT_EQ(Raw(screen, 3, 3), g);
  screen->FillRect(Rect(0, 0, 8, 8), Color(0, 16, 0, 255), 5);  // other modes draw nothing
  EXPECT_EQ(Raw(screen, 3, 3), g);
}

TEST_P(DDImageFormatTest, CoverageFillWeighsTheColourByCoverage) {
  FillRaw(screen, 0);
  const uint8_t coverage[4] = {255, 127, 0, 255};
  const Kite::Span spans[1] = {{5, 10, 4}};
  screen->FillScanLinesWithCoverage(spans, 1, Color(255, 255, 255, 255), 0, coverage, 10, 5, 4, 1);
  // Weight ((v + 1) * 255) >> 8: 255 for 255, 127 for 127, 0 for 0; over black
  // the packed white s gives ((s & M) * w) >> 8 & M.
  if (Is32()) {
    EXPECT_EQ(Raw(screen, 10, 5), 0xFDFDFDu);  // 254 * 255 >> 8 = 253
    EXPECT_EQ(Raw(screen, 11, 5), 0x7E7E7Eu);  // 254 * 127 >> 8 = 126
  } else if (Is565()) {
    // Floor packing of 255: red 0xF000 (30), green 0x7C0 (62), blue 30; times
    // 255 >> 8 under the masks: red 0xEF10 & 0xF800 (29), green 61, blue 29.
    EXPECT_EQ(Raw(screen, 10, 5), (29u << 11) | (61u << 5) | 29u);
  }
  EXPECT_EQ(Raw(screen, 12, 5), 0u);
  EXPECT_EQ(Raw(screen, 13, 5), Raw(screen, 10, 5));
  EXPECT_EQ(Raw(screen, 14, 5), 0u);  // past the span
}

// ---------------------------------------------------------------- lines

TEST_P(DDImageFormatTest, StraightLinesBecomeOnePixelFills) {
  FillRaw(screen, 0);
  screen->DrawLine(5.7, 3.9, 2.2, 3.9, Color(255, 255, 255), 0);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(Raw(screen, x, 3) != 0, x >= 2 && x <= 5) << x;
  FillRaw(screen, 0);
  screen->DrawLine(7.5, 9.9, 7.2, 2.1, Color(255, 255, 255), 0);
  for (int y = 0; y < 12; ++y) EXPECT_EQ(Raw(screen, 7, y) != 0, y >= 2 && y <= 9) << y;
}

TEST_P(DDImageFormatTest, SteepLineDrawsOnePixelPerRow) {
  FillRaw(screen, 0);
  screen->DrawLine(3, 10, 0, 0, Color(255, 255, 255), 0);
  int count = 0;
  for (int y = 0; y < 12; ++y) {
    int inRow = 0;
    for (int x = 0; x < 6; ++x) inRow += Raw(screen, x, y) != 0;
    EXPECT_EQ(inRow, y <= 10 ? 1 : 0) << y;
    count += inRow;
  }
  EXPECT_EQ(count, 11);
  EXPECT_NE(Raw(screen, 0, 0), 0u);
  EXPECT_NE(Raw(screen, 3, 10), 0u);
  // Half packing of white: 32-bit ((255 * M + M / 2) >> 8) & M = 0xFE per channel.
  if (Is32()) {
    EXPECT_EQ(Raw(screen, 0, 0), 0xFEFEFEu);
  }
  // Lines reaching outside the surface draw their inside part only.
  screen->DrawLine(-100.0, -50.0, 300.0, 200.0, Color(255, 0, 0), 0);
  screen->DrawLine(std::numeric_limits<double>::quiet_NaN(), 0, 5, 5, Color(255, 0, 0), 0);
  screen->DrawLine(1e300, 0, 5, 5, Color(255, 0, 0), 1);
}

TEST_P(DDImageFormatTest, AntiAliasedLineSplitsItsWeightBetweenNeighbours) {
  FillRaw(screen, 0);
  // From (0, 0) to (4, 8): y-major, gradient 0.5; row 1 is at column 0 with
  // accumulator 32768 (f = 128): weight 127 there and 128 on column 1.
  screen->DrawLineAA(0, 0, 4, 8, Color(255, 255, 255), 0);
  if (Is32()) {
    EXPECT_EQ(Raw(screen, 0, 0), 0xFDFDFDu);  // weight 255: (254 * 255) >> 8 = 253
    EXPECT_EQ(Raw(screen, 0, 1), 0x7E7E7Eu);  // (254 * 127) >> 8 = 126
    EXPECT_EQ(Raw(screen, 1, 1), 0x7F7F7Fu);  // (254 * 128) >> 8 = 127
  } else {
    EXPECT_NE(Raw(screen, 0, 1), 0u);
    EXPECT_NE(Raw(screen, 1, 1), 0u);
  }
  EXPECT_NE(Raw(screen, 4, 8), 0u);
  EXPECT_EQ(Raw(screen, 3, 1), 0u);
  // The additive anti-aliased line draws nothing.
  FillRaw(screen, 0);
  screen->DrawLineAA(0, 0, 4, 8, Color(255, 255, 255), 1);
  EXPECT_EQ(Raw(screen, 0, 0), 0u);
}

// ---------------------------------------------------------------- blits

TEST_P(DDImageFormatTest, OpaqueSourceIsCopiedInTheSurfaceFormat) {
  FillRaw(screen, 0);
  auto src = Picture(2, 1, {0xFF102030, 0xFFF8FCF8});
  screen->Blt(src.get(), 4, 5, Rect(0, 0, 2, 1), Color::White, 0);
  if (Is32()) {
    EXPECT_EQ(Raw(screen, 4, 5), 0xFF102030u);  // the native word, alpha byte included
  } else if (Is565()) {
    EXPECT_EQ(Raw(screen, 4, 5), (0x10u >> 3 << 11) | (0x20u >> 2 << 5) | (0x30u >> 3));
    EXPECT_EQ(Raw(screen, 5, 5), 0xFFFFu);
  } else {
    EXPECT_EQ(Raw(screen, 5, 5), 0x7FFFu);
  }
  EXPECT_EQ(Raw(screen, 6, 5), 0u);
  // A fully transparent source leaves every pixel alone.
  const std::vector<uint32_t> before = Snapshot(screen);
  auto clear = Solid(8, 8, 0x00FFFFFF);
  screen->Blt(clear.get(), 0, 0, Rect(0, 0, 8, 8), Color::White, 0);
  screen->Blt(clear.get(), 0, 0, Rect(0, 0, 8, 8), Color(10, 20, 30, 128), 0);
  EXPECT_EQ(Snapshot(screen), before);
}

// The copy of an opaque picture into a 16-bit surface goes through a packed
// 16-bit form of the picture: a part of the picture lands where it belongs,
// and the form follows the picture when it is drawn into, palettised or its
// native form dropped (as a display re-initialisation does).
TEST_P(DDImageFormatTest, OpaqueCopyFollowsThePictureThroughItsChanges) {
  auto pack = [&](uint32_t argb) -> uint32_t {
    const uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    if (Is32()) return argb;
    if (Is565()) return r >> 3 << 11 | g >> 2 << 5 | b >> 3;
    return r >> 3 << 10 | g >> 3 << 5 | b >> 3;
  };
  const std::vector<uint32_t> px = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF0F1F2F};
  auto src = Picture(3, 2, px);
  auto check = [&](const char* step, const std::vector<uint32_t>& want) {
    FillRaw(screen, 0);
    screen->Blt(src.get(), 10, 20, Rect(1, 0, 2, 2), Color::White, 0);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Raw(screen, 10 + i % 2, 20 + i / 2), pack(want[(i / 2) * 3 + 1 + i % 2])) << step << " " << i;
    EXPECT_EQ(Raw(screen, 9, 20), 0u) << step;
    EXPECT_EQ(Raw(screen, 12, 21), 0u) << step;
  };
  check("first", px);
  check("again", px);
  src->FillRect(Rect(2, 0, 1, 2), Color(0xFF, 0x80, 0x00), 0);
  std::vector<uint32_t> drawn = px;
  drawn[2] = drawn[5] = 0xFFFF8000;
  check("drawn into", drawn);
  src->DeleteNativeData();
  check("native dropped", drawn);
  ASSERT_TRUE(src->Palletize());
  check("palettised", drawn);
}

TEST_P(DDImageFormatTest, PartialAlphaBlendsWithTheInverseWeight) {
  FillRaw(screen, White(*d));
  auto src = Picture(3, 1, {0x80FF0000, 0xFF0000FF, 0x00000000});
  screen->Blt(src.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, 0);
  if (Is565()) {
    // Native red at alpha 128: (0xFF0000 * 129) >> 8 >> 19 = 16 -> 0x8000.
    // White spread 0x07E0F81F times (256 - 128) >> 3 = 16, >> 5, masked:
    // 0x03E0780F, folded 0x7BEF; plus 0x8000 = 0xFBEF (red 31, green 31, blue 15).
    EXPECT_EQ(Raw(screen, 0, 0), 0xFBEFu);
    EXPECT_EQ(Raw(screen, 1, 0), 0x001Fu);
  } else if (Is32()) {
    // Native red (0xFF0000 * 129) >> 8 >> 16 = 0x80: s = 0x80800000; plus
    // white * 128 >> 8 per channel group: 0x7F007F + 0x7F00.
    EXPECT_EQ(Raw(screen, 0, 0), 0x80800000u + 0x7F7F7Fu);
    EXPECT_EQ(Raw(screen, 1, 0), 0xFF0000FFu);
  }
  EXPECT_EQ(Raw(screen, 2, 0), White(*d));
}

TEST_P(DDImageFormatTest, ColourModulatedBlits) {
  auto src = Solid(2, 2, 0xFFFFFFFF);
  // Grey (100, 100, 100): opaque pixels scaled by 100 / 256 (5-bit weight 12
  // on 16-bit surfaces), the destination not read.
  FillRaw(screen, 0x1234);
  screen->Blt(src.get(), 0, 0, Rect(0, 0, 2, 2), Color(100, 100, 100, 255), 0);
  if (Is565()) {
    EXPECT_EQ(Raw(screen, 0, 0), (11u << 11) | (23u << 5) | 11u);  // 31*12>>5, 63*12>>5, 31*12>>5
  } else if (Is32()) {
    EXPECT_EQ(Raw(screen, 0, 0), 0x636363u);  // (255 * 100) >> 8 = 99
  }
  // Alpha 128 makes even opaque pixels blend: destination weight 128.
  FillRaw(screen, Is32() ? 0xFFFFFFu : White(*d));
  auto colour = Solid(1, 1, 0xFF204060);
  screen->Blt(colour.get(), 3, 3, Rect(0, 0, 1, 1), Color(255, 255, 255, 128), 0);
  if (Is32()) {
    EXPECT_EQ(Raw(screen, 3, 3), 0x8F9FAFu);
  }  // (255 + 32) / 2, (255 + 64) / 2, (255 + 96) / 2
  // A non-grey colour uses the general rule: only red kept.
  FillRaw(screen, 0);
  screen->Blt(src.get(), 0, 0, Rect(0, 0, 2, 2), Color(255, 0, 0, 255), 0);
  EXPECT_EQ(Raw(screen, 1, 1), Is32() ? 0xFE0000u : (Is565() ? 0xF000u : 0x7800u));
}

// Grey letters in a grey colour (the list of things to weigh, the colour of
// an anti-aliased font's edges) over a grey background stay grey on the
// presented frame, opaque and partly transparent pixels alike, and black
// stays black: the source's alpha byte, which lies above its packed colour,
// once reached the green field of the 16-bit grey rule and showed as green
// and magenta specks along the letters.
TEST_P(DDImageFormatTest, GreyModulatedBlitKeepsGreyPixelsGrey) {
  const std::vector<uint32_t> px = {0xFF000000, 0xFF404040, 0xFFFFFFFF, 0x84848484, 0x40404040, 0xC7C7C7C7,
                                    0x09090909, 0xF0B0B0B0};
  auto src = Picture(static_cast<int>(px.size()), 1, px);
  const int n = static_cast<int>(px.size());
  for (int row = 0; row < 4; ++row) {
    const int alpha = row % 2 == 0 ? 255 : 200;
    const int grey = row < 2 ? 128 : 100;
    screen->FillRect(Rect(0, row, n, 1), Color(150, 150, 150), 0);
    screen->Blt(src.get(), 0, row, Rect(0, 0, n, 1), Color(grey, grey, grey, alpha), 0);
  }
  ASSERT_TRUE(d->display->Redraw(nullptr)) << d->display->errorText;
  const ddraw::Frame f = ddraw::LastPresentedFrame();
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < n; ++x) {
      const uint32_t p = f.At(x, row);
      const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF), b = static_cast<int>(p & 0xFF);
      // A 5-bit and a 6-bit field of the same grey widen at most 8 apart.
      EXPECT_LE(std::abs(g - r), 8) << "row " << row << ", pixel 0x" << std::hex << px[static_cast<size_t>(x)] << ": 0x" << p;
      EXPECT_LE(std::abs(g - b), 8) << "row " << row << ", pixel 0x" << std::hex << px[static_cast<size_t>(x)] << ": 0x" << p;
      EXPECT_LE(g, 150) << "row " << row << ", pixel 0x" << std::hex << px[static_cast<size_t>(x)];
    }
    // Opaque black in an opaque colour is black.
    if (row % 2 == 0) {
      EXPECT_EQ(f.At(0, row), 0u) << "row " << row;
    }
  }
}

TEST_P(DDImageFormatTest, AdditiveBlitSkipsBlackAndSaturates) {
  FillRaw(screen, 0);
  auto src = Picture(3, 1, {0xFF000000, 0xFF808080, 0xFFFFFFFF});
  screen->Blt(src.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, 1);
  screen->Blt(src.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, 1);
  EXPECT_EQ(Raw(screen, 0, 0), 0u);
  EXPECT_EQ(Raw(screen, 2, 0), White(*d));
  if (Is32()) {
    EXPECT_EQ(Raw(screen, 1, 0), 0xFFFFFFu);  // 0x80 + 0x80 saturates at 0xFF
  }
}

TEST_P(DDImageFormatTest, MirroredBlitReversesColumns) {
  FillRaw(screen, 0);
  auto src = Picture(3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
  screen->BltMirror(src.get(), 10, 2, Rect(0, 0, 3, 1), Color::White, 0);
  screen->Blt(src.get(), 10, 3, Rect(0, 0, 3, 1), Color::White, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Raw(screen, 10 + i, 2), Raw(screen, 12 - i, 3)) << i;
  EXPECT_NE(Raw(screen, 10, 2), 0u);
  // Additive mirror likewise.
  FillRaw(screen, 0);
  screen->BltMirror(src.get(), 10, 2, Rect(0, 0, 3, 1), Color::White, 1);
  screen->Blt(src.get(), 10, 3, Rect(0, 0, 3, 1), Color::White, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Raw(screen, 10 + i, 2), Raw(screen, 12 - i, 3)) << i;
}

TEST_P(DDImageFormatTest, BlitFromBitsBlendsTheArgbPixels) {
  FillRaw(screen, 0);
  auto src = Picture(2, 1, {0xFFFFFFFF, 0x80FFFFFF});
  src->SetBlitFromBits(true);
  screen->Blt(src.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 0);
  if (Is565()) {
    // P - D over black: (16 * P) >> 5 of each spread field = half: red 15, green 31, blue 15.
    EXPECT_EQ(Raw(screen, 0, 0), 0xFFFFu & ((31u * 31 >> 5) << 11 | (63u * 31 >> 5) << 5 | (31u * 31 >> 5)));
    EXPECT_EQ(Raw(screen, 1, 0), (15u << 11) | (31u << 5) | 15u);
  } else if (Is32()) {
    EXPECT_EQ(Raw(screen, 0, 0), 0xFEFEFEu);  // (0xFF * 255) >> 8
    EXPECT_EQ(Raw(screen, 1, 0), 0x7F7F7Fu);  // (0xFF * 128) >> 8
  }
}

TEST_P(DDImageFormatTest, DirectDrawWayCopiesASourceSurfaceWithItsKey) {
  FillRaw(screen, 0);
  DDImage src(d->display.get());
  std::vector<uint32_t> px = {0xFFFF0000, 0x00000000, 0xFF00FF00, 0xFF0000FF};
  src.SetBits(px.data(), 2, 2);
  ASSERT_NE(src.GetSurface(), nullptr);
  screen->Blt(&src, 20, 20, Rect(0, 0, 2, 2), Color::White, 0);
  EXPECT_NE(Raw(screen, 20, 20), 0u);
  EXPECT_EQ(Raw(screen, 21, 20), 0u);  // the colour key is skipped
  EXPECT_EQ(Raw(screen, 21, 21), Is32() ? 0xFFu : 0x1Fu);
}

// ---------------------------------------------------------------- transformed blits

TEST_P(DDImageFormatTest, RotatedBlitAtAngleZeroWeighs254) {
  auto src = Solid(4, 4, 0xFFFFFFFF);
  const Rect clip(0, 0, 64, 48);
  for (uint32_t background : {0u, White(*d)}) {
    FillRaw(screen, background);
    screen->BltRotated(src.get(), 8, 8, Rect(0, 0, 4, 4), clip, Color::White, 0, 0.0, 0, 0);
    // Weights 254, 0, 0, 0: a channel of 255 becomes 253 + (d * 2) >> 8 on
    // 32-bit, full intensity on 16-bit.
    if (Is32()) {
      EXPECT_EQ(Raw(screen, 9, 8), background ? 0xFEFEFEu : 0xFDFDFDu);
    } else {
      EXPECT_EQ(Raw(screen, 9, 8), White(*d));
    }
    // Columns 1 to W - 2 and rows 0 to H - 2 of the source are drawn.
    EXPECT_EQ(Raw(screen, 8, 8), background);
    EXPECT_EQ(Raw(screen, 11, 8), background);
    EXPECT_EQ(Raw(screen, 9, 11), background);
    EXPECT_EQ(Raw(screen, 10, 10), Raw(screen, 9, 8));
  }
  // BltF goes the same way.
  FillRaw(screen, 0);
  screen->BltF(src.get(), 8, 8, Rect(0, 0, 4, 4), clip, Color::White, 0);
  const std::vector<uint32_t> viaF = Snapshot(screen);
  FillRaw(screen, 0);
  screen->BltRotated(src.get(), 8, 8, Rect(0, 0, 4, 4), clip, Color::White, 0, 0.0, 0, 0);
  EXPECT_EQ(Snapshot(screen), viaF);
}

TEST_P(DDImageFormatTest, RotatedQuarterTurnStaysInsideAndDrawsTheSource) {
  FillRaw(screen, 0);
  auto src = Solid(16, 8, 0xFF00FF00);
  screen->BltRotated(src.get(), 20, 20, Rect(0, 0, 16, 8), Rect(0, 0, 64, 48), Color::White, 0, M_PI / 2, 8, 4);
  int lit = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) lit += Raw(screen, x, y) != 0;
  EXPECT_GT(lit, 60);  // about 15 x 7 pixels of a 16 x 8 source turned upright
  EXPECT_LT(lit, 128);
  // Additive and colour modes draw too.
  screen->BltRotated(src.get(), 20, 20, Rect(0, 0, 16, 8), Rect(0, 0, 64, 48), Color(255, 0, 0, 128), 1, 0.3, 8, 4);
  screen->BltRotated(src.get(), 20, 20, Rect(0, 0, 16, 8), Rect(0, 0, 64, 48), Color(255, 0, 0, 128), 0, 0.3, 8, 4);
}

// The rotated blit's vector loops (AVX2 where present) and the plain ones
// write the same words, white, coloured and additive, on a varied background,
// with sprites clipped at every edge.
TEST_P(DDImageFormatTest, RotatedVectorLoopsDrawLikeThePlainOnes) {
  std::mt19937 rng(9);
  std::vector<uint32_t> px(static_cast<size_t>(29) * 21);
  for (uint32_t& p : px) p = (rng() % 3 == 0 ? 255u : rng() % 256) << 24 | (rng() & 0xFFFFFF);
  auto src = Picture(29, 21, px);
  std::vector<uint32_t> frames[2];
  for (int level : {2, 0}) {
    Kite::SetBlitVectorLimit(level);
    ASSERT_TRUE(screen->LockSurface());
    const DDSURFACEDESC2& desc = screen->mLockedSurfaceDesc;
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    const uint32_t channels = pf.dwRBitMask | pf.dwGBitMask | pf.dwBBitMask;
    for (DWORD y = 0; y < desc.dwHeight; ++y)
      for (DWORD x = 0; x < desc.dwWidth; ++x) {
        uint8_t* row = static_cast<uint8_t*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
        const uint32_t value = ((x * 2654435761u) ^ (y * 40503u)) & channels;
        if (pf.dwRGBBitCount == 16)
          reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
        else
          reinterpret_cast<uint32_t*>(row)[x] = value;
      }
    screen->UnlockSurface();
    const std::vector<uint32_t> background = Snapshot(screen);
    int k = 0;
    for (double angle : {0.0, 0.4, 2.2, -1.1})
      for (const Color& color : {Color::White, Color(60, 200, 120, 150)})
        for (int mode : {0, 1}) {
          const float x = static_cast<float>(-12 + (k * 29) % 70), y = static_cast<float>(-9 + (k * 17) % 50);
          screen->BltRotated(src.get(), x, y, Rect(0, 0, 29, 21), Rect(0, 0, 64, 48), color, mode, angle, 14.0f, 10.5f);
          ++k;
        }
    frames[level == 2 ? 0 : 1] = Snapshot(screen);
    int changed = 0;
    for (size_t i = 0; i < background.size(); ++i) changed += frames[level == 2 ? 0 : 1][i] != background[i];
    EXPECT_GT(changed, 800) << "level " << level;
  }
  Kite::SetBlitVectorLimit(2);
  EXPECT_EQ(frames[0], frames[1]);
}

TEST_P(DDImageFormatTest, StretchesSampleTheNearestPixel) {
  auto src = Picture(2, 1, {0xFFFF0000, 0xFF0000FF});
  const Rect clip(0, 0, 64, 48);
  FillRaw(screen, 0);
  screen->StretchBlt(src.get(), Rect(0, 0, 8, 2), Rect(0, 0, 2, 1), clip, Color::White, 0, true);
  const uint32_t red = Raw(screen, 0, 0), blue = Raw(screen, 7, 1);
  EXPECT_EQ(Raw(screen, 3, 1), red);
  EXPECT_EQ(Raw(screen, 4, 0), blue);
  EXPECT_NE(red, blue);
  // Mirrored, with the fast flag clear: still the nearest pixel.
  FillRaw(screen, 0);
  screen->StretchBltMirror(src.get(), Rect(0, 0, 8, 2), Rect(0, 0, 2, 1), clip, Color::White, 0, false);
  EXPECT_EQ(Raw(screen, 0, 0), blue);
  EXPECT_EQ(Raw(screen, 7, 1), red);
  // The smooth stretch averages into a temporary image and blends it in.
  FillRaw(screen, 0);
  screen->StretchBlt(src.get(), Rect(0, 0, 8, 2), Rect(0, 0, 2, 1), clip, Color::White, 0, false);
  EXPECT_NE(Raw(screen, 0, 0), 0u);
  EXPECT_NE(Raw(screen, 7, 0), 0u);
}

TEST_P(DDImageFormatTest, FastStretchOfAnOpaqueDisplayImageUsesItsSurface) {
  DDImage src(d->display.get());
  std::vector<uint32_t> px = {0xFFFF0000, 0xFF0000FF};
  src.SetBits(px.data(), 2, 1);
  EXPECT_EQ(src.mSurface, nullptr);
  FillRaw(screen, 0);
  screen->StretchBlt(&src, Rect(0, 0, 8, 4), Rect(0, 0, 2, 1), Rect(0, 0, 64, 48), Color::White, 0, true);
  EXPECT_NE(src.mSurface, nullptr);  // made for the copy
  EXPECT_EQ(Raw(screen, 3, 3), Raw(screen, 0, 0));
  EXPECT_EQ(Raw(screen, 4, 0), Is32() ? 0xFFu : 0x1Fu);
}

TEST_P(DDImageFormatTest, MatrixAndTriangleBlitsDrawThroughTheRasterizer) {
  Kite::SwRasterizerInit();
  auto src = Solid(8, 8, 0xFFFF0000);
  FillRaw(screen, 0);
  Kite::Matrix3 m;
  screen->BltMatrix(src.get(), 20, 20, m, Rect(0, 0, 64, 48), Color::White, 0, Rect(0, 0, 8, 8), false);
  EXPECT_NE(Raw(screen, 20, 20), 0u);
  EXPECT_EQ(Raw(screen, 30, 30), 0u);
  Kite::TriVertex tri[1][3] = {{{0, 0, 0, 0, 0}, {10, 0, 1, 0, 0}, {0, 10, 0, 1, 0}}};
  screen->BltTrianglesTex(src.get(), tri, 1, Rect(0, 0, 64, 48), Color::White, 0, 40, 30, false);
  EXPECT_NE(Raw(screen, 41, 31), 0u);
  // Matrices and vertices that are not finite draw nothing.
  const std::vector<uint32_t> before = Snapshot(screen);
  m.m[0][0] = std::numeric_limits<float>::quiet_NaN();
  screen->BltMatrix(src.get(), 20, 20, m, Rect(0, 0, 64, 48), Color::White, 0, Rect(0, 0, 8, 8), true);
  Kite::Matrix3 huge;
  huge.m[0][0] = std::numeric_limits<float>::infinity();
  screen->BltMatrix(src.get(), 20, 20, huge, Rect(0, 0, 64, 48), Color::White, 0, Rect(0, 0, 8, 8), true);
  tri[0][1].x = std::numeric_limits<float>::infinity();
  screen->BltTrianglesTex(src.get(), tri, 1, Rect(0, 0, 64, 48), Color::White, 0, 40, 30, false);
  EXPECT_EQ(Snapshot(screen), before);
}

// ---------------------------------------------------------------- golden scenes

// Every operation once on each format, compared with data/ddimage_scene_<format>.png
// (the surface as the display shows it). KITE_UPDATE_GOLDEN=1 rewrites them;
// a mismatch writes <name>.actual.png beside the golden image.
TEST_P(DDImageFormatTest, GoldenScene) {
  Kite::SwRasterizerInit();
  const Rect clip(0, 0, 64, 48);
  std::vector<uint32_t> disc(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float r = std::hypot(x - 7.5f, y - 7.5f);
      const uint32_t a = static_cast<uint32_t>(std::clamp((8.0f - r) / 2.5f, 0.0f, 1.0f) * 255.0f);
      disc[y * 16 + x] = a << 24 | static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 16) << 8 | 0x60;
    }
  auto sprite = Picture(16, 16, disc);
  auto opaque = Picture(4, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF808080, 0xFF000000, 0xFFFFFF00,
                               0xFF00FFFF});
  screen->FillRect(clip, Color(30, 40, 90), 0);
  screen->FillRect(Rect(0, 0, 64, 8), Color(200, 120, 40, 160), 0);
  screen->FillRect(Rect(48, 0, 16, 48), Color(60, 60, 60), 1);
  screen->DrawLine(0, 47, 63, 20, Color(255, 255, 0), 0);
  screen->DrawLine(0, 10, 30, 47, Color(0, 255, 255, 128), 0);
  screen->DrawLine(5, 46, 60, 12, Color(80, 0, 80), 1);
  screen->DrawLineAA(2, 12, 40, 30, Color(255, 200, 200), 0);
  const uint8_t coverage[16] = {32, 96, 160, 255, 255, 160, 96, 32, 255, 255, 0, 0, 128, 128, 64, 64};
  const Kite::Span spans[2] = {{40, 20, 8}, {41, 20, 8}};
  screen->FillScanLinesWithCoverage(spans, 2, Color(255, 255, 255, 200), 0, coverage, 20, 40, 8, 2);
  screen->Blt(sprite.get(), 2, 14, Rect(0, 0, 16, 16), Color::White, 0);
  screen->Blt(sprite.get(), 14, 14, Rect(0, 0, 16, 16), Color(255, 128, 64, 200), 0);
  screen->Blt(sprite.get(), 26, 14, Rect(0, 0, 16, 16), Color::White, 1);
  screen->BltMirror(sprite.get(), 38, 14, Rect(0, 0, 16, 16), Color::White, 0);
  screen->Blt(opaque.get(), 54, 2, Rect(0, 0, 4, 2), Color::White, 0);
  screen->BltRotated(sprite.get(), 40, 28, Rect(0, 0, 16, 16), clip, Color::White, 0, 0.6, 8, 8);
  screen->BltRotated(sprite.get(), 4, 30, Rect(0, 0, 16, 16), clip, Color(100, 255, 100, 255), 1, 2.0, 8, 8);
  screen->StretchBlt(opaque.get(), Rect(0, 34, 12, 6), Rect(0, 0, 4, 2), clip, Color::White, 0, true);
  screen->StretchBlt(sprite.get(), Rect(12, 32, 12, 12), Rect(0, 0, 16, 16), clip, Color::White, 0, false);
  screen->StretchBltMirror(opaque.get(), Rect(50, 40, 12, 6), Rect(0, 0, 4, 2), clip, Color::White, 0, true);
  Kite::Matrix3 m;
  m.m[0][0] = 0.8f, m.m[0][1] = -0.4f, m.m[1][0] = 0.4f, m.m[1][1] = 0.8f;
  screen->BltMatrix(sprite.get(), 30, 38, m, clip, Color::White, 0, Rect(0, 0, 16, 16), true);
  Kite::TriVertex tri[1][3] = {{{0, 0, 0, 0, 0}, {9, 2, 1, 0, 0}, {3, 8, 0, 1, 0}}};
  screen->BltTrianglesTex(sprite.get(), tri, 1, clip, Color::White, 0, 52, 28, false);

  const ddraw::Frame frame = ddraw::CaptureSurface(screen->mSurface);
  ASSERT_EQ(frame.width, 64);
  const std::string dir = KITE_TEST_DATA;
  const std::string name = std::string("ddimage_scene_") + GetParam().name;
  const std::string expected = dir + "/" + name + ".png", actual = dir + "/" + name + ".actual.png";
  if (const char* update = std::getenv("KITE_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
    ASSERT_TRUE(ddraw::SavePng(frame, expected));
    return;
  }
  std::unique_ptr<ImageLib::Image> want(ImageLib::LoadImageFile(expected, false));
  ASSERT_NE(want, nullptr) << "missing golden image " << expected;
  ASSERT_EQ(want->GetWidth(), 64);
  ASSERT_EQ(want->GetHeight(), 48);
  int diffs = 0;
  for (int i = 0; i < 64 * 48; ++i) diffs += (want->GetBits()[i] & 0xFFFFFF) != frame.pixels[i];
  if (diffs != 0) ddraw::SavePng(frame, actual);
  else std::remove(actual.c_str());
  EXPECT_EQ(diffs, 0) << name << ": actual written to " << actual;
}

// ---------------------------------------------------------------- bad input

TEST_P(DDImageFormatTest, BlitsOutsideTheSourceOrTheSurfaceStayInBounds) {
  auto src = Solid(8, 8, 0xFF808080);
  auto alpha = Solid(8, 8, 0x80808080);
  const Rect rects[] = {Rect(-4, -4, 8, 8), Rect(4, 4, 8, 8), Rect(100, 100, 8, 8), Rect(0, 0, -5, 3),
                        Rect(0, 0, 0, 0), Rect(-2147483647, 0, 2147483647, 8), Rect(0, 0, 2147483647, 2147483647)};
  const int places[][2] = {{0, 0}, {60, 44}, {-6, -6}, {2147483600, 0}, {-2147483647, -2147483647}};
  for (const Rect& r : rects)
    for (const auto& p : places)
      for (int mode = 0; mode < 2; ++mode) {
        screen->Blt(src.get(), p[0], p[1], r, Color::White, mode);
        screen->Blt(alpha.get(), p[0], p[1], r, Color(10, 200, 30, 200), mode);
        screen->BltMirror(alpha.get(), p[0], p[1], r, Color::White, mode);
        screen->StretchBlt(src.get(), Rect(p[0], p[1], 20, 20), r, Rect(0, 0, 64, 48), Color::White, mode, true);
        screen->StretchBlt(src.get(), Rect(p[0], p[1], 100000, 3), r, Rect(0, 0, 64, 48), Color::White, mode,
                           false);
        screen->StretchBltMirror(src.get(), Rect(p[0], p[1], 5, 70000), r, Rect(0, 0, 64, 48), Color::White, mode,
                                 true);
        screen->BltRotated(src.get(), static_cast<float>(p[0]), static_cast<float>(p[1]), r, Rect(0, 0, 64, 48),
                           Color::White, mode, 0.7, 3, 3);
      }
  screen->BltRotated(src.get(), std::numeric_limits<float>::quiet_NaN(), 0, Rect(0, 0, 8, 8), Rect(0, 0, 64, 48),
                     Color::White, 0, std::numeric_limits<double>::infinity(), 0, 0);
  screen->FillRect(Rect(-10, -10, 1000, 1000), Color(1, 2, 3, 100), 0);
  screen->FillRect(Rect(50, 40, 1000, 1000), Color(1, 2, 3), 1);
}

TEST_P(DDImageFormatTest, ThePresentedFrameIsTheDrawnSurface) {
  screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 0), 0);
  auto sprite = Solid(4, 4, 0xFF00FF00);
  screen->Blt(sprite.get(), 10, 10, Rect(0, 0, 4, 4), Color::White, 0);
  screen->FillRect(Rect(30, 30, 2, 2), Color(255, 0, 0), 0);
  EXPECT_EQ(screen->mBits, nullptr);  // nothing to copy at presentation
  ASSERT_TRUE(d->display->Redraw(nullptr)) << d->display->errorText;
  const ddraw::Frame f = ddraw::LastPresentedFrame();
  ASSERT_EQ(f.width, 64);
  EXPECT_EQ(f.At(11, 11), 0x00FF00u);                     // 6 and 5 bits widen to full
  EXPECT_EQ(f.At(30, 30), Is32() ? 0xFE0000u : 0xFF0000u);  // floor packing on 32-bit
  EXPECT_EQ(f.At(20, 20), 0u);
}

// ---------------------------------------------------------------- surfaces

TEST_P(DDImageFormatTest, ImagesWithPartialAlphaNeverGetASurface) {
  DDImage image(d->display.get());
  std::vector<uint32_t> px = {0xFF000000, 0x80FFFFFF};
  image.SetBits(px.data(), 2, 1);
  EXPECT_EQ(image.GetSurface(), nullptr);
  EXPECT_FALSE(image.GenerateColorKey());
  // Drawn from its bits: a fill composites there.
  image.FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0), 0);
  ASSERT_NE(image.GetBits(), nullptr);
  EXPECT_EQ(image.GetBits()[0], 0xFFFF0000u);
}

TEST_P(DDImageFormatTest, TransparentImageGetsAKeyNoVisiblePixelUses) {
  DDImage image(d->display.get());
  // The first transparent pixel converts to black, as does the opaque black
  // pixel: the key must move elsewhere.
  std::vector<uint32_t> px = {0x00000000, 0xFF000000, 0xFFFFFFFF, 0x00123456};
  image.SetBits(px.data(), 4, 1);
  ASSERT_NE(image.GetSurface(), nullptr);
  DDCOLORKEY key{};
  ASSERT_EQ(image.mSurface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  EXPECT_EQ(key.dwColorSpaceLowValue, key.dwColorSpaceHighValue);
  EXPECT_NE(key.dwColorSpaceLowValue, 0u);
  EXPECT_NE(key.dwColorSpaceLowValue, White(*d));
  EXPECT_EQ(Raw(&image, 0, 0), key.dwColorSpaceLowValue);
  EXPECT_EQ(Raw(&image, 3, 0), key.dwColorSpaceLowValue);
  EXPECT_EQ(Raw(&image, 1, 0), 0u);
  if (d->Is16()) {
    EXPECT_EQ(key.dwColorSpaceLowValue, 0xFFE0u);  // lowest free value of the top group
  }
  else EXPECT_EQ(key.dwColorSpaceLowValue, 1u);                  // lowest free value
  // Drawn on black, only the opaque pixels show.
  FillRaw(screen, 0);
  screen->Blt(&image, 0, 0, Rect(0, 0, 4, 1), Color::White, 0);
  EXPECT_EQ(Raw(screen, 0, 0), 0u);
  EXPECT_EQ(Raw(screen, 2, 0), Raw(&image, 2, 0));
  EXPECT_EQ(Raw(screen, 3, 0), 0u);
}

TEST_P(DDImageFormatTest, ReadBackAfterASoftwareDrawIsOpaqueWithTheGuard) {
  DDImage image(d->display.get());
  std::vector<uint32_t> px(6, 0xFF000000);
  image.SetBits(px.data(), 3, 2);
  image.FillRect(Rect(0, 0, 3, 2), Color(255, 255, 255), 0);
  EXPECT_EQ(image.mBits, nullptr);
  ASSERT_NE(image.mSurface, nullptr);
  uint32_t* bits = image.GetBits();
  ASSERT_NE(bits, nullptr);
  // 32-bit floor packing keeps 254; 16-bit reads back 31 as 248 (no replication).
  const uint32_t want = Is32() ? 0xFFFEFEFE : (Is565() ? 0xFFF8FCF8 : 0xFFF8F8F8);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bits[i], want) << i;
  EXPECT_EQ(bits[6], Kite::kMemoryImageGuard);
}

TEST_P(DDImageFormatTest, LocksNestAndOnlyTheLastUnlockReleases) {
  DDImage image(d->display.get());
  std::vector<uint32_t> px(4, 0xFF112233);
  image.SetBits(px.data(), 2, 2);
  ASSERT_TRUE(image.LockSurface());
  ASSERT_TRUE(image.LockSurface());
  EXPECT_EQ(image.mLockCount, 2);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  image.UnlockSurface();
  EXPECT_EQ(image.mSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  image.UnlockSurface();
  EXPECT_EQ(image.mSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  image.mSurface->Unlock(nullptr);
  // The same video-memory setting keeps the surface; a change drops it, keeping the picture.
  IDirectDrawSurface7* surface = image.mSurface;
  image.SetVideoMemory(false);
  EXPECT_EQ(image.mSurface, surface);
  image.SetVideoMemory(true);
  EXPECT_EQ(image.mSurface, nullptr);
  ASSERT_NE(image.mBits, nullptr);
  EXPECT_EQ(image.mBits[3], 0xFF112233u);  // nothing drew on the surface: the bits stayed current
}

// Particles take their colour from the screen while it is drawn, when the
// screen is held locked: the read goes through that lock (a second one is
// refused) and leaves it held.
TEST_P(DDImageFormatTest, PixelReadsDuringTheScreenDraw) {
  FillRaw(screen, 0);
  screen->FillRect(Rect(2, 3, 5, 4), Color(200, 100, 50), 0);
  Kite::Graphics g(screen);
  Color free(1, 2, 3, 44);
  ASSERT_TRUE(Kite::GetPixelColor(&g, free, 4, 5));
  EXPECT_EQ(free.alpha, 44);
  EXPECT_NEAR(free.red, 200, 3);
  EXPECT_NEAR(free.green, 100, 5);
  EXPECT_NEAR(free.blue, 50, 3);
  ASSERT_TRUE(screen->LockSurface());
  for (int x : {0, 4, 6}) {
    Color held(9, 9, 9, 44), unheld(9, 9, 9, 44);
    ASSERT_TRUE(Kite::GetPixelColor(&g, held, x, 5)) << x;
    screen->UnlockSurface();
    ASSERT_TRUE(Kite::GetPixelColor(&g, unheld, x, 5)) << x;
    ASSERT_TRUE(screen->LockSurface());
    EXPECT_EQ(held, unheld) << x;
  }
  EXPECT_EQ(screen->mLockCount, 1);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  EXPECT_EQ(screen->mSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);  // still held
  screen->UnlockSurface();
}

TEST_P(DDImageFormatTest, ScreenImageKeepsItsSurfaceWhenPurged) {
  screen->PurgeBits();
  screen->DeleteNativeData();
  screen->DeleteExtraBuffers();
  EXPECT_EQ(screen->mSurface, d->display->drawSurface);
}

TEST_P(DDImageFormatTest, DrawOntoATransparentImageGoesToItsBits) {
  DDImage image(d->display.get());
  std::vector<uint32_t> px = {0x00000000, 0xFF000000};
  image.SetBits(px.data(), 2, 1);
  ASSERT_NE(image.GetSurface(), nullptr);
  auto src = Solid(1, 1, 0xFFFF0000);
  image.Blt(src.get(), 1, 0, Rect(0, 0, 1, 1), Color::White, 0);
  EXPECT_EQ(image.mSurface, nullptr);  // rebuilt from the bits on demand
  ASSERT_NE(image.mBits, nullptr);
  EXPECT_EQ(image.mBits[1], 0xFFFE0000u);  // the memory image's composite at weight 255
  EXPECT_EQ(image.mBits[0], 0u);
  // The smooth stretch onto it likewise.
  ASSERT_NE(image.GetSurface(), nullptr);
  image.StretchBlt(src.get(), Rect(0, 0, 2, 1), Rect(0, 0, 1, 1), Rect(0, 0, 2, 1), Color::White, 0, false);
  EXPECT_EQ(image.mSurface, nullptr);
}

TEST_P(DDImageFormatTest, ASurfaceThatCannotBeMadeLeavesTheImageDrawingInItsBits) {
  ddraw::GetConfig().faults.createSurface = [](const DDSURFACEDESC2&) -> HRESULT { return DDERR_OUTOFMEMORY; };
  DDImage image(d->display.get());
  std::vector<uint32_t> px(4, 0xFF000000);
  image.SetBits(px.data(), 2, 2);
  EXPECT_EQ(image.GetSurface(), nullptr);
  EXPECT_TRUE(image.mWantsSurface);  // a later commit tries again
  auto src = Solid(1, 1, 0xFF00FF00);
  image.Blt(src.get(), 1, 1, Rect(0, 0, 1, 1), Color::White, 0);
  image.FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0), 0);
  image.BltMirror(src.get(), 0, 1, Rect(0, 0, 1, 1), Color::White, 0);
  ASSERT_NE(image.mBits, nullptr);  // nothing was dropped
  EXPECT_EQ(image.mBits[0], 0xFFFF0000u);
  EXPECT_EQ(image.mBits[3], 0xFF00FF00u);
  ddraw::GetConfig().faults.createSurface = nullptr;
  image.Commit();
  EXPECT_NE(image.mSurface, nullptr);
}

TEST_P(DDImageFormatTest, LostSurfaceIsMadeAnewFromTheMemoryCopy) {
  DDImage image(d->display.get());
  std::vector<uint32_t> px(4, 0xFF0000FF);
  image.SetBits(px.data(), 2, 2);
  image.mWantsSurface = true;
  image.PurgeBits();  // only the surface and the native form are left
  ASSERT_NE(image.mSurface, nullptr);
  EXPECT_EQ(image.mBits, nullptr);
  ddraw::LoseAllSurfaces();
  ASSERT_TRUE(image.LockSurface());
  image.UnlockSurface();
  EXPECT_EQ(Raw(&image, 1, 1), Is32() ? 0xFFu : 0x1Fu);
  // The screen's own surface comes back too (its picture is drawn anew).
  ddraw::LoseAllSurfaces();
  EXPECT_TRUE(screen->LockSurface());
  screen->UnlockSurface();
}

// The bounds of a picture's pixels that are not transparent (which the
// rasterizer's vector loops cut a textured triangle's rows to) follow the
// picture when it is read back from its surface after a purge, where every
// pixel is opaque, and when it is drawn on.
TEST_P(DDImageFormatTest, VisibleBoundsFollowThePictureReadBackFromTheSurface) {
  DDImage image(d->display.get());
  std::vector<uint32_t> px(4 * 4, 0x00FFFFFF);
  px[1 * 4 + 1] = 0xFF0000FF;
  image.SetBits(px.data(), 4, 4);
  Rect bounds;
  ASSERT_TRUE(image.GetVisibleBounds(&bounds));
  EXPECT_EQ(bounds.x, 1);
  EXPECT_EQ(bounds.width, 1);
  image.mWantsSurface = true;
  image.PurgeBits();  // the surface holds the picture, transparent pixels as its key
  ASSERT_NE(image.mSurface, nullptr);
  ASSERT_NE(image.GetBits(), nullptr);  // read back: every pixel opaque
  ASSERT_TRUE(image.GetVisibleBounds(&bounds));
  EXPECT_EQ(bounds.x, 0);
  EXPECT_EQ(bounds.y, 0);
  EXPECT_EQ(bounds.width, 4);
  EXPECT_EQ(bounds.height, 4);

  DDImage drawn(d->display.get());
  drawn.SetBits(px.data(), 4, 4);
  ASSERT_TRUE(drawn.GetVisibleBounds(&bounds));
  drawn.FillRect(Rect(3, 3, 1, 1), Color(0, 255, 0, 255), 0);  // into the bits: the picture has transparency
  ASSERT_NE(drawn.GetBits(), nullptr);
  ASSERT_TRUE(drawn.GetVisibleBounds(&bounds));
  EXPECT_EQ(bounds.x, 1);
  EXPECT_EQ(bounds.y, 1);
  EXPECT_EQ(bounds.width, 3);
  EXPECT_EQ(bounds.height, 3);
}

TEST_P(DDImageFormatTest, ResourceSettingsPalettiseAtOnceUnlessTheImageHasASurface) {
  // An opaque picture loaded with the default settings (palettise, no
  // ddsurface) stays in its bits: no surface is made for it.
  std::vector<uint32_t> px = {0xFF102030, 0xFF405060, 0xFF102030, 0xFF708090};
  Kite::ResourceImageSettings settings;
  DDImage plain(d->display.get());
  plain.SetBits(px.data(), 2, 2);
  Kite::ResourceImages::Get()->ApplyImageSettings(&plain, settings);
  EXPECT_EQ(plain.mSurface, nullptr);
  EXPECT_FALSE(plain.mWantsSurface);
  EXPECT_TRUE(plain.IsPalettized());
  // An image that already has a surface palettises when it is next committed.
  DDImage onSurface(d->display.get());
  onSurface.SetBits(px.data(), 2, 2);
  ASSERT_NE(onSurface.GetSurface(), nullptr);
  Kite::ResourceImages::Get()->ApplyImageSettings(&onSurface, settings);
  EXPECT_TRUE(onSurface.mWantPal);
  EXPECT_FALSE(onSurface.IsPalettized());
  // ddsurface asks for the surface: the opaque picture gets one and drops its bits.
  DDImage wanted(d->display.get());
  wanted.SetBits(px.data(), 2, 2);
  settings.ddsurface = true;
  Kite::ResourceImages::Get()->ApplyImageSettings(&wanted, settings);
  EXPECT_TRUE(wanted.mWantsSurface);
  EXPECT_TRUE(wanted.mPurgeBits);
  EXPECT_NE(wanted.mSurface, nullptr);
}

}  // namespace
