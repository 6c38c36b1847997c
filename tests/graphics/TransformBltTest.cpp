// Rotated, stretched, matrix and triangle blits of MemoryImage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "TestImages.h"
#include "graphics/Blend.h"
#include "graphics/MemoryImage.h"
#include "graphics/RotatedSampler.h"
#include "swtri/SwRasterizer.h"

using namespace Kite;
using KiteTest::MakeImage;
using KiteTest::Px;

TEST(RotatedBltTest, IntegralPositionDrawsInnerColumns) {
  const int W = 5, H = 4;
  auto src = MakeImage(W, H, 0xFFFF0000);
  auto dst = MakeImage(10, 10, 0xFF000000);
  dst->BltF(src.get(), 2, 3, Rect(0, 0, W, H), Rect(0, 0, 10, 10), Color::White, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // Columns 1..W-2 and rows 0..H-2 of the source, each with the weight
      // (65534 * 255) >> 16 = 254 on its own texel: (255 * 254) >> 8 = 253.
      bool drawn = x >= 2 + 1 && x <= 2 + W - 2 && y >= 3 && y <= 3 + H - 2;
      EXPECT_EQ(Px(*dst, x, y), drawn ? 0xFFFD0000u : 0xFF000000u) << x << "," << y;
    }
}

TEST(RotatedBltTest, BoundsAndClipping) {
  FRect b;
  ASSERT_TRUE(RotatedBltBounds(Rect(0, 0, 10, 4), 0, 0, Rect(-100, -100, 200, 200), M_PI / 2, 0, 0, &b));
  EXPECT_NEAR(b.x, 0, 1e-4);
  EXPECT_NEAR(b.y, -10, 1e-4);
  EXPECT_NEAR(b.width, 4, 1e-4);
  EXPECT_NEAR(b.height, 10, 1e-4);
  EXPECT_FALSE(RotatedBltBounds(Rect(0, 0, 10, 4), 0, 0, Rect(50, 50, 10, 10), 0.3, 0, 0, &b));

  auto src = MakeImage(4, 4, 0xFFFFFFFF);
  auto dst = MakeImage(8, 8, 0xFF000000);
  int before = dst->mBitsChangedCount;
  dst->BltRotated(src.get(), 0, 0, Rect(0, 0, 4, 4), Rect(6, 6, 2, 2), Color::White, 0, 0.5, 2, 2);
  EXPECT_EQ(dst->mBitsChangedCount, before);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(dst->GetBits()[i], 0xFF000000u);
}

TEST(RotatedBltTest, SourceRectBeyondTheImageDrawsNothing) {
  auto src = MakeImage(4, 4, 0xFFFFFFFF);
  auto dst = MakeImage(8, 8, 0xFF000000);
  int before = dst->mBitsChangedCount;
  dst->BltRotated(src.get(), 1, 1, Rect(2, 2, 4, 4), Rect(0, 0, 8, 8), Color::White, 0, 0.3, 2, 2);
  dst->BltF(src.get(), 1, 1, Rect(-1, 0, 3, 3), Rect(0, 0, 8, 8), Color::White, 0);
  EXPECT_EQ(dst->mBitsChangedCount, before);
}

TEST(RotatedBltTest, HalfTurnStaysInsideTheSourceAndDestination) {
  auto src = MakeImage(6, 6, 0xFF00FF00);
  auto dst = MakeImage(12, 12, 0x00000000);
  for (double a : {0.0, 0.3, 1.0, M_PI / 2, M_PI, 4.0, -0.7}) {
    dst->BltRotated(src.get(), 3, 3, Rect(0, 0, 6, 6), Rect(0, 0, 12, 12), Color::White, 0, a, 3, 3);
    dst->BltRotated(src.get(), 3, 3, Rect(0, 0, 6, 6), Rect(0, 0, 12, 12), Color(255, 0, 0, 128), 1, a, 3, 3);
  }
  // The centre of the rotation is covered in every direction.
  EXPECT_EQ(Px(*dst, 6, 6) >> 24, 255u);
  EXPECT_EQ(Px(*dst, 0, 0), 0u);
}

TEST(RotatedBltTest, AdditiveKeepsDestinationAlpha) {
  auto src = MakeImage(4, 4, 0xFF404040);
  auto dst = MakeImage(6, 6, 0x80101010);
  dst->BltF(src.get(), 0, 0, Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), Color::White, 1);
  // S = (0x40 * 254) >> 8 = 63, added through the saturation table.
  EXPECT_EQ(Px(*dst, 1, 0), 0x804F4F4Fu);
  EXPECT_EQ(Px(*dst, 0, 0), 0x80101010u);
}

// The weighted sums of the rotated blits on every vector level (AVX2 where
// present, then plain code) against the bilinear formula worked out here,
// for runs of every length from 1 to a whole run, each scale and steps in
// every direction, over a source with every alpha class.
class RotatedSumsTest : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { SetBlitVectorLimit(2); }
};
INSTANTIATE_TEST_SUITE_P(Levels, RotatedSumsTest, ::testing::Values(2, 0));

TEST_P(RotatedSumsTest, RunsMatchTheBilinearFormula) {
  SetBlitVectorLimit(GetParam());
  const int W = 37, H = 29, pitch = 41;  // a rectangle inside a wider image
  std::mt19937 rng(11);
  std::vector<uint32_t> px(static_cast<size_t>(pitch) * H);
  for (uint32_t& p : px) {
    const uint32_t cls = rng() % 4;
    const uint32_t a = cls == 0 ? 0 : cls == 1 ? 255 : rng() % 256;
    p = a << 24 | (rng() & 0xFFFFFF);
  }
  RotatedSource source;
  source.pixels = px.data();
  source.pitch = pitch;
  source.small = true;
  auto want = [&](int64_t u, int64_t v, uint32_t scale, uint32_t out[5]) {
    const int64_t x = u >> 16, y = v >> 16;
    const uint32_t s[4] = {px[y * pitch + x], px[y * pitch + x + 1], px[(y + 1) * pitch + x],
                           px[(y + 1) * pitch + x + 1]};
    const uint64_t fu = (u & 0xFFFE) + 1, fv = (v & 0xFFFE) + 1;
    const uint64_t f[4] = {(65536 - fu) * (65536 - fv), fu * (65536 - fv), (65536 - fu) * fv, fu * fv};
    std::fill(out, out + 5, 0u);
    for (int k = 0; k < 4; ++k) {
      const uint32_t w = static_cast<uint32_t>((((f[k] >> 16) * (s[k] >> 24)) >> 16) * scale >> 8);
      out[0] += w;
      for (int c = 0; c < 3; ++c) out[1 + c] += ((s[k] >> (16 - 8 * c)) & 0xFF) * w;
      out[4] |= s[k] >> 24;
    }
  };
  int checked = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const double angle = std::uniform_real_distribution<double>(-M_PI, M_PI)(rng);
    const int64_t du = static_cast<int64_t>(std::cos(angle) * 65536 / 3), dv = static_cast<int64_t>(std::sin(angle) * 65536 / 3);
    const uint32_t scale = trial % 4 == 0 ? 256 : trial % 4 == 1 ? 255 : trial % 4 == 2 ? 97 : 0;
    const int n = 1 + trial % RotatedSums::kRun;
    // A start whose n positions stay inside (0 .. W - 2, 0 .. H - 2).
    const int64_t lo = 0, hiU = (W - 1) * 65536 - 1, hiV = (H - 1) * 65536 - 1;
    const int64_t spanU = std::abs(du) * (n - 1), spanV = std::abs(dv) * (n - 1);
    if (spanU > hiU || spanV > hiV) continue;
    const int64_t u = (du < 0 ? spanU : 0) + std::uniform_int_distribution<int64_t>(lo, hiU - spanU)(rng);
    const int64_t v = (dv < 0 ? spanV : 0) + std::uniform_int_distribution<int64_t>(lo, hiV - spanV)(rng);
    RotatedSums sums;
    SampleRotatedRun(source, u, v, du, dv, n, scale, &sums);
    for (int i = 0; i < n; ++i) {
      uint32_t w[5];
      want(u + i * du, v + i * dv, scale, w);
      ASSERT_EQ(sums.total[i], w[0]) << "trial " << trial << " pixel " << i;
      ASSERT_EQ(sums.red[i], w[1]) << "trial " << trial << " pixel " << i;
      ASSERT_EQ(sums.green[i], w[2]) << "trial " << trial << " pixel " << i;
      ASSERT_EQ(sums.blue[i], w[3]) << "trial " << trial << " pixel " << i;
      ASSERT_EQ(sums.alpha[i], w[4]) << "trial " << trial << " pixel " << i;
      ++checked;
    }
  }
  EXPECT_GT(checked, 5000);
}

// Whole rotated blits into a memory image: every level draws the same
// pixels, for white, coloured and additive blits, rows clipped at either side.
TEST(RotatedBltTest, EveryVectorLevelDrawsTheSamePixels) {
  std::mt19937 rng(5);
  std::vector<uint32_t> s(static_cast<size_t>(45) * 31);
  for (uint32_t& p : s) p = (rng() % 3 == 0 ? 255u : rng() % 256) << 24 | (rng() & 0xFFFFFF);
  MemoryImage src;
  src.SetBits(s.data(), 45, 31, true);
  std::vector<uint32_t> frames[2];
  for (int level : {2, 0}) {
    SetBlitVectorLimit(level);
    auto dst = MakeImage(90, 70, 0x80336699);
    int k = 0;
    for (double angle : {0.0, 0.31, 1.7, M_PI, -2.4})
      for (const Color& color : {Color::White, Color(200, 90, 40, 170)})
        for (int mode : {0, 1}) {
          const float x = static_cast<float>(-20 + (k * 37) % 100), y = static_cast<float>(-10 + (k * 23) % 70);
          dst->BltRotated(&src, x, y, Rect(2, 1, 41, 29), Rect(0, 0, 90, 70), color, mode, angle, 20.5f, 14.0f);
          ++k;
        }
    frames[level == 2 ? 0 : 1].assign(dst->GetBits(), dst->GetBits() + 90 * 70);
  }
  SetBlitVectorLimit(2);
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_GT(std::count_if(frames[1].begin(), frames[1].end(), [](uint32_t p) { return p != 0x80336699u; }), 3000);
}

TEST(StretchBltTest, ClipRects) {
  Rect d;
  FRect s;
  ASSERT_TRUE(StretchBltClipRects(Rect(0, 0, 20, 10), Rect(0, 0, 10, 5), Rect(5, 0, 100, 100), &d, &s));
  EXPECT_EQ(d, Rect(5, 0, 15, 10));
  EXPECT_DOUBLE_EQ(s.x, 2.5);
  EXPECT_DOUBLE_EQ(s.width, 7.5);
  ASSERT_TRUE(StretchBltMirrorClipRects(Rect(0, 0, 20, 10), Rect(0, 0, 10, 5), Rect(5, 0, 100, 100), &d, &s));
  EXPECT_DOUBLE_EQ(s.x, 0);
  EXPECT_DOUBLE_EQ(s.width, 7.5);
  EXPECT_FALSE(StretchBltClipRects(Rect(0, 0, 20, 10), Rect(0, 0, 10, 5), Rect(30, 0, 10, 10), &d, &s));
}

TEST(StretchBltTest, AreaAveraging) {
  // Same size: an opaque 255 arrives as (255 * 255) >> 8 = 254.
  auto white = MakeImage(2, 2, 0xFFFFFFFF);
  auto dst = MakeImage(4, 4, 0xFF000000);
  dst->StretchBlt(white.get(), Rect(1, 1, 2, 2), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color(1, 2, 3), 0, false);
  EXPECT_EQ(Px(*dst, 1, 1), 0xFFFEFEFEu);
  EXPECT_EQ(Px(*dst, 2, 2), 0xFFFEFEFEu);
  EXPECT_EQ(Px(*dst, 0, 0), 0xFF000000u);
  EXPECT_EQ(Px(*dst, 3, 3), 0xFF000000u);

  // Enlarged 1 x 1 to 3 x 2.
  auto one = MakeImage(1, 1, 0xFFFFFFFF);
  auto big = MakeImage(3, 2, 0xFF000000);
  big->StretchBlt(one.get(), Rect(0, 0, 3, 2), Rect(0, 0, 1, 1), Rect(0, 0, 3, 2), Color::White, 0, false);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(big->GetBits()[i], 0xFFFEFEFEu) << i;

  // Shrunk 2 x 1 (white, black) to 1 x 1: half of each.
  std::vector<uint32_t> px = {0xFFFFFFFF, 0xFF000000};
  MemoryImage two;
  two.SetBits(px.data(), 2, 1, true);
  auto small = MakeImage(1, 1, 0xFF000000);
  small->StretchBlt(&two, Rect(0, 0, 1, 1), Rect(0, 0, 2, 1), Rect(0, 0, 1, 1), Color::White, 0, false);
  EXPECT_EQ(Px(*small, 0, 0), 0xFF7E7E7Eu);

  // Destination wholly outside the clip: nothing.
  auto out = MakeImage(4, 4, 0xFF000000);
  int before = out->mBitsChangedCount;
  out->StretchBlt(white.get(), Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), Rect(2, 2, 2, 2), Color::White, 0, false);
  EXPECT_EQ(out->mBitsChangedCount, before);
}

TEST(StretchBltTest, RepeatedStretchFollowsTheSourcePixels) {
  // The same stretch drawn again after the source changed (with or without
  // BitsChanged, and from an image at another address) shows the new pixels.
  auto src = MakeImage(4, 4, 0xFFFF0000);
  auto stretch = [](MemoryImage* s) {
    auto dst = MakeImage(3, 3, 0xFF000000);
    dst->StretchBlt(s, Rect(0, 0, 3, 3), Rect(0, 0, 4, 4), Rect(0, 0, 3, 3), Color::White, 0, false);
    return Px(*dst, 1, 1);
  };
  const uint32_t red = stretch(src.get());
  EXPECT_EQ(red & 0xFF00FFFFu, 0xFF000000u);
  EXPECT_GT(red & 0x00FF0000u, 0x00F00000u);
  EXPECT_EQ(stretch(src.get()), red);
  std::fill(src->GetBits(), src->GetBits() + 16, 0xFF0000FFu);  // no BitsChanged on purpose
  EXPECT_EQ(stretch(src.get()), (red & 0xFF000000u) | ((red >> 16) & 0xFF));
  auto other = MakeImage(4, 4, 0xFFFF0000);
  EXPECT_EQ(stretch(other.get()), red);
}

TEST(StretchBltTest, WideRowsBlendEveryPixelAlike) {
  // Rows long enough for the four-pixel steps, with every source alpha from
  // transparent to opaque, over destinations of every alpha: each pixel must
  // match the blend worked out by hand for a same-size (1:1) stretch, where
  // the stretched value of a channel c is (c * 257 * 256) >> 16.
  const int W = 37;
  std::vector<uint32_t> px(W), bg(W);
  for (int i = 0; i < W; ++i) {
    px[i] = (static_cast<uint32_t>(i * 7) << 24) | 0x00C08040u;
    bg[i] = (static_cast<uint32_t>(255 - i * 5) << 24) | 0x00306090u;
  }
  MemoryImage src, dst;
  src.SetBits(px.data(), W, 1, true);
  dst.SetBits(bg.data(), W, 1, true);
  dst.StretchBlt(&src, Rect(0, 0, W, 1), Rect(0, 0, W, 1), Rect(0, 0, W, 1), Color::White, 0, false);
  auto stretched = [](uint32_t c) { return (c * 257 * 256) >> 16; };
  for (int i = 0; i < W; ++i) {
    const uint32_t a = stretched(px[i] >> 24), dA = bg[i] >> 24;
    uint32_t want = bg[i];
    if (a != 0) {
      auto ch = [&](int sh) {
        return std::min<uint32_t>((((bg[i] >> sh) & 0xFF) * (256 - a) >> 8) + ((stretched((px[i] >> sh) & 0xFF) * a) >> 8), 255)
               << sh;
      };
      want = ((dA + (255 - dA) * a / 255) << 24) | ch(16) | ch(8) | ch(0);
    }
    EXPECT_EQ(dst.GetBits()[i], want) << i;
  }
}

TEST(StretchBltTest, NearestPixelReadsStayInsideTheSource) {
  // A source rectangle reaching past the image reads its edge pixels.
  auto src = MakeImage(2, 2, 0xFF00FF00);
  auto dst = MakeImage(6, 6, 0xFF000000);
  dst->StretchBlt(src.get(), Rect(0, 0, 6, 6), Rect(0, 0, 6, 6), Rect(0, 0, 6, 6), Color::White, 0, true);
  EXPECT_EQ(Px(*dst, 5, 5), 0xFF00FE00u);
}

TEST(StretchBltTest, FastStretchCompositesLikeTheBlendRule) {
  // Opaque, half and faint source pixels over destinations of alpha 0, 128 and 255.
  std::vector<uint32_t> px = {0xFFC08040, 0x80FF2010, 0x0A10F0F0};
  MemoryImage src;
  src.SetBits(px.data(), 3, 1, true);
  for (uint32_t under : {0x00336699u, 0x80336699u, 0xFF336699u}) {
    auto dst = MakeImage(6, 1, under);
    dst->StretchBlt(&src, Rect(0, 0, 6, 1), Rect(0, 0, 3, 1), Rect(0, 0, 6, 1), Color::White, 0, true);
    for (int x = 0; x < 6; ++x) {
      uint32_t want = under;
      const uint32_t p = px[static_cast<size_t>(x / 2)];
      Blend::Composite<false>(want, Blend::R(p), Blend::G(p), Blend::B(p), Blend::A(p));
      EXPECT_EQ(Px(*dst, x, 0), want) << std::hex << under << " " << x;
    }
  }
}

// The fast stretch on every vector level against the nearest-pixel rule
// worked out here: destination pixel j of the clipped rectangle takes source
// column trunc(fx + j * fw / W) and row trunc(fy + i * fh / H) (each step
// added to the last), composited with its own alpha. Uneven ratios up and
// down, a rectangle clipped on each side, a source of every alpha class, its
// palettised copy, destinations with and without alpha, and an image
// stretched within itself.
class FastStretchTest : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { SetBlitVectorLimit(2); }
};
INSTANTIATE_TEST_SUITE_P(Levels, FastStretchTest, ::testing::Values(2, 1, 0));

TEST_P(FastStretchTest, EveryPixelComesFromItsNearestSourcePixel) {
  SetBlitVectorLimit(GetParam());
  const int SW = 29, SH = 17;
  std::mt19937 rng(17);
  // A few colours (so that the palettised copy holds them all) of every alpha class.
  std::vector<uint32_t> colours(40);
  for (size_t k = 0; k < colours.size(); ++k)
    colours[k] = (k % 4 == 0 ? 255u : k % 4 == 1 ? 0u : k % 4 == 2 ? 1 + rng() % 254 : 255u) << 24 | (rng() & 0xFFFFFF);
  std::vector<uint32_t> px(static_cast<size_t>(SW) * SH);
  for (size_t i = 0; i < px.size(); ++i) px[i] = colours[i / 9 % 3 == 0 ? 0 : rng() % colours.size()];
  struct Case {
    const char* what;
    Rect dest, source, clip;
  } cases[] = {
      {"up by 3.1", Rect(2, 1, 90, 53), Rect(0, 0, 29, 17), Rect(0, 0, 100, 60)},
      {"up, part of the source", Rect(0, 0, 77, 41), Rect(5, 3, 19, 11), Rect(0, 0, 100, 60)},
      {"down", Rect(3, 4, 11, 7), Rect(0, 0, 29, 17), Rect(0, 0, 100, 60)},
      {"wider, shorter", Rect(1, 2, 97, 9), Rect(2, 1, 23, 15), Rect(0, 0, 100, 60)},
      {"same size", Rect(9, 8, 29, 17), Rect(0, 0, 29, 17), Rect(0, 0, 100, 60)},
      {"same size, part of the source", Rect(40, 30, 20, 11), Rect(6, 4, 20, 11), Rect(0, 0, 100, 60)},
      {"same size, clipped on the left and below", Rect(-5, 50, 25, 17), Rect(2, 0, 25, 17), Rect(0, 0, 100, 60)},
      {"clipped on every side", Rect(-13, -7, 120, 70), Rect(1, 2, 26, 14), Rect(0, 0, 100, 60)},
      {"clipped inside", Rect(0, 0, 100, 60), Rect(0, 0, 29, 17), Rect(17, 9, 41, 23)},
  };
  MemoryImage plain, palettised;
  plain.SetBits(px.data(), SW, SH, true);
  palettised.SetBits(px.data(), SW, SH, true);
  ASSERT_TRUE(palettised.Palletize());
  int drawn = 0;
  for (const Case& c : cases)
    for (MemoryImage* src : {&plain, &palettised})
      for (uint32_t under : {0xFF336699u, 0x80336699u}) {
        SCOPED_TRACE(std::string(c.what) + (src == &palettised ? ", palettised" : "") +
                     (under >> 24 == 255 ? "" : ", over alpha"));
        auto dst = MakeImage(100, 60, under);
        std::vector<uint32_t> want(dst->GetBits(), dst->GetBits() + 100 * 60);
        Rect d;
        FRect f;
        ASSERT_TRUE(StretchBltClipRects(c.dest, c.source, c.clip, &d, &f));
        const double stepX = f.width / d.width, stepY = f.height / d.height;
        double sy = f.y;
        for (int i = 0; i < d.height; ++i, sy += stepY) {
          double sx = f.x;
          for (int j = 0; j < d.width; ++j, sx += stepX) {
            const uint32_t p = px[static_cast<size_t>(std::clamp(static_cast<int>(sy), 0, SH - 1)) * SW +
                                  std::clamp(static_cast<int>(sx), 0, SW - 1)];
            if (Blend::A(p) == 0) continue;
            Blend::Composite<false>(want[static_cast<size_t>(d.y + i) * 100 + d.x + j], Blend::R(p), Blend::G(p),
                                    Blend::B(p), Blend::A(p));
            ++drawn;
          }
        }
        dst->StretchBlt(src, c.dest, c.source, c.clip, Color::White, 0, true);
        for (int i = 0; i < 100 * 60; ++i) ASSERT_EQ(dst->GetBits()[i], want[i]) << "pixel " << i % 100 << "," << i / 100;
      }
  EXPECT_TRUE(palettised.IsPalettized());
  EXPECT_GT(drawn, 20000);

  // Within itself, up from its top-left corner: each pixel is read as the
  // rows are written, so that a row reads the rows and pixels written before.
  std::vector<uint32_t> self(px);
  MemoryImage image;
  image.SetBits(self.data(), SW, SH, true);
  std::vector<uint32_t> want(self);
  const Rect dest(0, 0, SW, SH), source(0, 0, 15, 9);
  Rect d;
  FRect f;
  ASSERT_TRUE(StretchBltClipRects(dest, source, Rect(0, 0, SW, SH), &d, &f));
  double sy = f.y;
  for (int i = 0; i < d.height; ++i, sy += f.height / d.height) {
    double sx = f.x;
    for (int j = 0; j < d.width; ++j, sx += f.width / d.width) {
      const uint32_t p = want[static_cast<size_t>(static_cast<int>(sy)) * SW + static_cast<int>(sx)];
      if (Blend::A(p) != 0)
        Blend::Composite<false>(want[static_cast<size_t>(d.y + i) * SW + d.x + j], Blend::R(p), Blend::G(p),
                                Blend::B(p), Blend::A(p));
    }
  }
  image.StretchBlt(&image, dest, source, Rect(0, 0, SW, SH), Color::White, 0, true);
  for (int i = 0; i < SW * SH; ++i) ASSERT_EQ(image.GetBits()[i], want[i]) << "pixel " << i;
}

TEST(StretchBltTest, PalettisedSourceStaysPalettised) {
  std::vector<uint32_t> px = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF};
  MemoryImage a, b;
  a.SetBits(px.data(), 2, 2, true);
  b.SetBits(px.data(), 2, 2, true);
  ASSERT_TRUE(b.Palletize());
  for (bool fast : {false, true}) {
    auto d1 = MakeImage(5, 3, 0xFF204060);
    auto d2 = MakeImage(5, 3, 0xFF204060);
    d1->StretchBlt(&a, Rect(0, 0, 5, 3), Rect(0, 0, 2, 2), Rect(0, 0, 5, 3), Color::White, 0, fast);
    d2->StretchBlt(&b, Rect(0, 0, 5, 3), Rect(0, 0, 2, 2), Rect(0, 0, 5, 3), Color::White, 0, fast);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(d1->GetBits()[i], d2->GetBits()[i]) << fast << " " << i;
  }
  EXPECT_TRUE(b.IsPalettized());
}

TEST(StretchBltTest, NearestPixel) {
  std::vector<uint32_t> px = {0xFFFF0000, 0x00FFFFFF};
  MemoryImage src;
  src.SetBits(px.data(), 2, 1, true);
  auto dst = MakeImage(4, 2, 0xFF000000);
  dst->StretchBlt(&src, Rect(0, 0, 4, 2), Rect(0, 0, 2, 1), Rect(0, 0, 4, 2), Color::White, 0, true);
  EXPECT_EQ(Px(*dst, 0, 0), 0xFFFE0000u);
  EXPECT_EQ(Px(*dst, 1, 1), 0xFFFE0000u);
  EXPECT_EQ(Px(*dst, 2, 0), 0xFF000000u);  // alpha 0 skipped
  EXPECT_EQ(Px(*dst, 3, 1), 0xFF000000u);

  auto tinted = MakeImage(4, 2, 0xFF000000);
  int before = tinted->mBitsChangedCount;
  tinted->StretchBlt(&src, Rect(0, 0, 4, 2), Rect(0, 0, 2, 1), Rect(0, 0, 4, 2), Color(1, 1, 1), 0, true);
  EXPECT_EQ(Px(*tinted, 0, 0), 0xFF000000u);
  EXPECT_EQ(tinted->mBitsChangedCount, before);
}

class RasterizerBltTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SwRasterizerInit(); }
};

TEST_F(RasterizerBltTest, MatrixBltCoversTheTransformedRectangle) {
  auto src = MakeImage(4, 4, 0xFF00FF00);
  auto dst = MakeImage(16, 16, 0xFF000000);
  Matrix3 m;
  m.Scale(2, 2);
  dst->BltMatrix(src.get(), 8, 8, m, Rect(0, 0, 16, 16), Color::White, 0, Rect(0, 0, 4, 4), false);
  // The 8 x 8 square centred on (8, 8) is drawn; far corners are not.
  EXPECT_EQ(Px(*dst, 8, 8), 0xFF00FF00u);
  EXPECT_EQ(Px(*dst, 5, 10), 0xFF00FF00u);
  EXPECT_EQ(Px(*dst, 0, 0), 0xFF000000u);
  EXPECT_EQ(Px(*dst, 15, 15), 0xFF000000u);

  // The clip rectangle limits the drawing.
  auto clipped = MakeImage(16, 16, 0xFF000000);
  clipped->BltMatrix(src.get(), 8, 8, m, Rect(0, 0, 8, 16), Color::White, 0, Rect(0, 0, 4, 4), false);
  EXPECT_EQ(Px(*clipped, 6, 8), 0xFF00FF00u);
  EXPECT_EQ(Px(*clipped, 9, 8), 0xFF000000u);
}

TEST_F(RasterizerBltTest, TrianglesAreTranslated) {
  auto tex = MakeImage(2, 2, 0xFFFF0000);
  auto dst = MakeImage(16, 16, 0xFF000000);
  TriVertex tri[2][3] = {{{0, 0, 0, 0, 0}, {8, 0, 1, 0, 0}, {0, 8, 0, 1, 0}},
                         {{8, 0, 1, 0, 0}, {8, 8, 1, 1, 0}, {0, 8, 0, 1, 0}}};
  dst->BltTrianglesTex(tex.get(), tri, 2, Rect(0, 0, 16, 16), Color::White, 0, 4, 4, false);
  EXPECT_EQ(Px(*dst, 8, 8), 0xFFFF0000u);
  EXPECT_EQ(Px(*dst, 2, 2), 0xFF000000u);
  EXPECT_EQ(Px(*dst, 14, 14), 0xFF000000u);
}

TEST(RasterizerFormatTest, ForcedOpaqueDestinationIsXrgb) {
  MemoryImage img;
  EXPECT_EQ(img.GetRasterizerFormat(), 0x8888);
  img.SetTransAlpha(false, false);
  EXPECT_EQ(img.GetRasterizerFormat(), 0x888);
  img.SetTransAlpha(true, false);
  EXPECT_EQ(img.GetRasterizerFormat(), 0x8888);
}
