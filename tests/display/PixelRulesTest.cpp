// The wide forms of the per-frame pixel rules give the pixels of the plain
// per-channel rules they stand for, over every input that matters: the 16-bit
// fade of a translucent fill on every pixel at every weight, the 32-bit fade
// on every channel value, the read-back of every 16-bit pixel, and the hash of
// a presented frame (pinned, since recordings compare against it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../HeadlessDisplay.h"
#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Window.h"

namespace {

using Kite::Color;
using Kite::DDImage;
using Kite::DDInterface;
using Kite::Rect;

constexpr int kSide = 256;  // a screen of 65536 pixels: every 16-bit value once

// A display of the given format with a 256 x 256 screen image.
struct Display : Kite::testsetup::HeadlessDisplay {
  explicit Display(const ddraw::Format& format) : HeadlessDisplay(format, kSide, kSide) {}
};

// The locked screen's pixels, row by row.
template <typename P>
class Pixels {
 public:
  explicit Pixels(DDImage* image) : mImage(image) {
    EXPECT_TRUE(image->LockSurface());
    const DDSURFACEDESC2& d = image->mLockedSurfaceDesc;
    mMemory = static_cast<uint8_t*>(d.lpSurface);
    mPitch = d.lPitch;
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 8 * sizeof(P));
  }
  ~Pixels() { mImage->UnlockSurface(); }
  P Get(int x, int y) const {
    P v;
    std::memcpy(&v, mMemory + static_cast<ptrdiff_t>(y) * mPitch + sizeof(P) * x, sizeof(P));
    return v;
  }
  void Put(int x, int y, P v) { std::memcpy(mMemory + static_cast<ptrdiff_t>(y) * mPitch + sizeof(P) * x, &v, sizeof(P)); }

 private:
  DDImage* mImage;
  uint8_t* mMemory = nullptr;
  ptrdiff_t mPitch = 0;
};

struct Masks {
  const char* name;
  ddraw::Format format;
  uint32_t r, g, b;
};

// A translucent fill over every 16-bit pixel at every alpha of the blend:
// each pixel becomes the fill's packed colour plus each of its channels,
// ((p & m) * (256 - a) + m) >> 8 & m. The packed colour is what the fill
// leaves on the pixel 0 (every channel of 0 fades to 0). A narrower fill
// leaves its border alone and ends within eight pixels.
TEST(PixelRulesTest, TranslucentFillOfEvery16BitPixelAtEveryAlpha) {
  for (const Masks& m : {Masks{"565", ddraw::Format::Rgb565(), 0xF800, 0x07E0, 0x001F},
                         Masks{"555", ddraw::Format::Rgb555(), 0x7C00, 0x03E0, 0x001F}}) {
    SCOPED_TRACE(m.name);
    Display d(m.format);
    ASSERT_EQ(d.result, DDInterface::RESULT_OK) << d.display->errorText;
    DDImage* screen = d.display->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    const uint32_t mr = m.r, mg = m.g, mb = m.b;
    int wrong = 0;
    for (int a = 0; a < 255; ++a) {
      const bool narrow = a % 16 == 5;
      const Rect rect = narrow ? Rect(3, 1, 250, 254) : Rect(0, 0, kSide, kSide);
      // Every value once, the 0 at the fill's top left corner.
      auto value = [&rect](int x, int y) { return static_cast<uint32_t>((y - rect.y) * kSide + x - rect.x) & 0xFFFF; };
      {
        Pixels<uint16_t> px(screen);
        for (int y = 0; y < kSide; ++y)
          for (int x = 0; x < kSide; ++x) px.Put(x, y, static_cast<uint16_t>(value(x, y)));
      }
      screen->FillRect(rect, Color(a * 7 & 255, a * 13 & 255, 255 - a, a), Kite::DRAWMODE_NORMAL);
      Pixels<uint16_t> px(screen);
      const uint32_t k = 256 - a, packed = px.Get(rect.x, rect.y);
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          const uint32_t p = value(x, y);
          uint32_t want = p;
          if (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height) {
            want = (packed + ((((p & mr) * k + mr) >> 8) & mr) + ((((p & mg) * k + mg) >> 8) & mg) +
                    ((((p & mb) * k + mb) >> 8) & mb)) & 0xFFFF;
          }
          if (px.Get(x, y) != want && ++wrong <= 5)
            ADD_FAILURE() << "alpha " << a << " pixel " << p << ": " << px.Get(x, y) << " != " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The same over 32-bit pixels, ((p & m) * (256 - a)) >> 8 & m per channel:
// every channel value at every alpha, with a top byte that must not reach the
// result, and carries of the packed colour's addition kept; a narrower fill
// leaves its border alone.
TEST(PixelRulesTest, TranslucentFillOf32BitChannelsAtEveryAlpha) {
  Display d(ddraw::Format::Xrgb8888());
  ASSERT_EQ(d.result, DDInterface::RESULT_OK) << d.display->errorText;
  DDImage* screen = d.display->GetScreenImage();
  ASSERT_NE(screen, nullptr);
  // Each row holds every value of each channel.
  constexpr int kRows = 16;
  int wrong = 0;
  for (int a = 0; a < 255; ++a) {
    const bool narrow = a % 16 == 5;
    const Rect rect = narrow ? Rect(3, 1, 250, kRows - 2) : Rect(0, 0, kSide, kRows);
    auto value = [&rect](int x, int y) -> uint32_t {
      const uint32_t u = static_cast<uint32_t>(x - rect.x) & 255, v = static_cast<uint32_t>(y - rect.y) & 255;
      return v << 24 | u << 16 | ((u * 7 + v) & 255) << 8 | (u ^ v);
    };
    {
      Pixels<uint32_t> px(screen);
      for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kSide; ++x) px.Put(x, y, value(x, y));
    }
    screen->FillRect(rect, Color(255 - a, a * 13 & 255, 200, a), Kite::DRAWMODE_NORMAL);
    Pixels<uint32_t> px(screen);
    const uint32_t k = 256 - a, packed = px.Get(rect.x, rect.y);
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kSide; ++x) {
        const uint32_t p = value(x, y);
        uint32_t want = p;
        if (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height) {
          want = packed + ((((p & 0xFF0000u) * k) >> 8) & 0xFF0000u) + ((((p & 0xFF00u) * k) >> 8) & 0xFF00u) +
                 ((((p & 0xFFu) * k) >> 8) & 0xFFu);
        }
        if (px.Get(x, y) != want && ++wrong <= 5)
          ADD_FAILURE() << "alpha " << a << " pixel " << std::hex << p << ": " << px.Get(x, y) << " != " << want;
      }
  }
  EXPECT_EQ(wrong, 0);
}

// Alpha pictures drawn onto each screen format: runs of opaque pixels longer
// than eight (copied a run at a time), partial and transparent runs, from the
// picture's own pixels or through its palette. Drawn mirrored, the mirrored
// picture takes each pixel alone: every way gives the same screen.
TEST(PixelRulesTest, AlphaPicturesDrawTheSameEveryWay) {
  constexpr int kW = 45, kH = 6;
  std::vector<uint32_t> picture(kW * kH), mirrored(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int run = (x + 3 * y) % 15;  // 11 opaque, 2 partial, 2 transparent
      const uint32_t a = run < 11 ? 255 : (run < 13 ? 40 + 90 * (run - 11) : 0);
      const uint32_t rgb = static_cast<uint32_t>((x * 5 + y) % 23) * 0x0A0B0Bu + 0x050403u;
      picture[y * kW + x] = a << 24 | (a == 0 ? 0 : rgb);
    }
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) mirrored[y * kW + x] = picture[y * kW + kW - 1 - x];
  for (const ddraw::Format& format : {ddraw::Format::Rgb565(), ddraw::Format::Rgb555(), ddraw::Format::Xrgb8888()}) {
    SCOPED_TRACE(format.bits == 32 ? "32" : (format.green == 0x7E0 ? "565" : "555"));
    Display d(format);
    ASSERT_EQ(d.result, DDInterface::RESULT_OK) << d.display->errorText;
    DDImage* screen = d.display->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    auto draw = [&](const std::vector<uint32_t>& px, bool palettise, bool mirror) {
      Kite::MemoryImage image;
      image.SetBits(px.data(), kW, kH);
      if (palettise) {
        EXPECT_TRUE(image.Palletize());
      }
      screen->FillRect(Rect(0, 0, kSide, kSide), Color(30, 120, 210), Kite::DRAWMODE_NORMAL);
      if (mirror)
        screen->BltMirror(&image, 5, 7, Rect(0, 0, kW, kH), Color::White, Kite::DRAWMODE_NORMAL);
      else
        screen->Blt(&image, 5, 7, Rect(0, 0, kW, kH), Color::White, Kite::DRAWMODE_NORMAL);
      std::vector<uint32_t> out;
      screen->LockSurface();
      const DDSURFACEDESC2& desc = screen->mLockedSurfaceDesc;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
          uint32_t v = 0;
          std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + static_cast<ptrdiff_t>(y) * desc.lPitch +
                              x * format.bits / 8, format.bits / 8);
          out.push_back(v);
        }
      screen->UnlockSurface();
      return out;
    };
    const std::vector<uint32_t> plain = draw(picture, false, false);
    EXPECT_NE(plain, draw(picture, false, true));  // the picture is not its own mirror image
    EXPECT_EQ(draw(mirrored, false, true), plain);
    EXPECT_EQ(draw(picture, true, false), plain);
    EXPECT_EQ(draw(mirrored, true, true), plain);
  }
}

// Every 16-bit pixel read back from a surface of odd width (rows that end
// between two words), against the channels widened by repeating their high
// bits; and 32-bit pixels read back without their top byte.
uint32_t Widen(uint32_t c, int bits) { return bits == 5 ? (c << 3 | c >> 2) : (c << 2 | c >> 4); }

class PixelReadBackTest : public ::testing::Test {
 protected:
  void SetUp() override { Kite::testsetup::ResetHeadlessDesktop(); }
  void TearDown() override {
    if (surface) surface->Release();
    if (dd7) dd7->Release();
    ddraw::ResetConfig();
    platform::ResetSystemSettings();
  }
  IDirectDraw7* dd7 = nullptr;
  IDirectDrawSurface7* surface = nullptr;
};

TEST_F(PixelReadBackTest, EveryPixelReadsBackAsItsChannels) {
  constexpr int kW = 259, kH = 254;  // 65786 pixels: every value, then a few again
  for (int bits : {565, 555, 32}) {
    SCOPED_TRACE(bits);
    const bool is565 = bits == 565;
    ddraw::GetConfig().desktopFormat =
        bits == 32 ? ddraw::Format::Xrgb8888() : (is565 ? ddraw::Format::Rgb565() : ddraw::Format::Rgb555());
    void* out = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DD_OK);
    dd7 = static_cast<IDirectDraw7*>(out);
    ASSERT_EQ(dd7->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = kW;
    desc.dwHeight = kH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    ASSERT_EQ(dd7->CreateSurface(&desc, &surface, nullptr), DD_OK);
    DDSURFACEDESC2 lock{};
    lock.dwSize = sizeof(lock);
    ASSERT_EQ(surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    ASSERT_EQ(lock.ddpfPixelFormat.dwRGBBitCount, bits == 32 ? 32u : 16u);
    // 40503 is odd: every 16-bit value in 65536 steps.
    auto value = [bits](int x, int y) {
      const uint32_t i = static_cast<uint32_t>(y * kW + x);
      return bits == 32 ? i * 2654435761u : static_cast<uint16_t>(i * 40503u);
    };
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t v = value(x, y);
        uint8_t* at = static_cast<uint8_t*>(lock.lpSurface) + static_cast<size_t>(y) * lock.lPitch;
        if (bits == 32) {
          std::memcpy(at + 4 * x, &v, 4);
        } else {
          const uint16_t v16 = static_cast<uint16_t>(v);
          std::memcpy(at + 2 * x, &v16, 2);
        }
      }
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    const ddraw::Frame f = ddraw::CaptureSurface(surface);
    ASSERT_EQ(f.width, kW);
    ASSERT_EQ(f.height, kH);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t v = value(x, y);
        const uint32_t want = bits == 32 ? v & 0xFFFFFF
                              : is565    ? Widen(v >> 11 & 31, 5) << 16 | Widen(v >> 5 & 63, 6) << 8 | Widen(v & 31, 5)
                                         : Widen(v >> 10 & 31, 5) << 16 | Widen(v >> 5 & 31, 5) << 8 | Widen(v & 31, 5);
        if (f.At(x, y) != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << v << " at " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
    surface->Release();
    surface = nullptr;
    dd7->Release();
    dd7 = nullptr;
  }
}

// Recordings keep the hashes of their frames and replays compare with them:
// the hash of a frame stays what it was, for a frame of whole lanes and for
// one with a tail past them.
TEST(PixelRulesTest, FrameHashIsPinned) {
  std::vector<uint32_t> frame(37 * 11);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  EXPECT_EQ(Kite::FrameHash(37, 11, frame.data(), frame.size()), 0xe2d4a6584cc6eb55ull);
  EXPECT_EQ(Kite::FrameHash(8, 50, frame.data(), 400), 0x4829331443b340e0ull);
  EXPECT_EQ(Kite::FrameHash(0, 0, frame.data(), 0), 0x48b393d3650012fdull);
}

}  // namespace
