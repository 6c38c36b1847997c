// Bit-exact tests of the software fills, lines and blits of MemoryImage.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "TestImages.h"
#include "graphics/Blend.h"
#include "graphics/MemoryImage.h"

using namespace Kite;
using KiteTest::MakeImage;
using KiteTest::Px;
using KiteTest::SetPx;

namespace {

uint32_t P(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// The weighted composite written out plainly, as the reference.
uint32_t RefComposite(uint32_t d, uint32_t sr, uint32_t sg, uint32_t sb, uint32_t w, bool splitBlue) {
  uint32_t dA = d >> 24;
  uint32_t nA = dA + ((255 - dA) * w) / 255;
  if (nA == 0) return d;
  uint32_t f = (w * 255) / nA;
  uint32_t r = (sr * f + Ch(d, 16) * (256 - f)) >> 8;
  uint32_t g = (sg * f + Ch(d, 8) * (256 - f)) >> 8;
  uint32_t b = splitBlue ? ((sb * f) >> 8) + ((Ch(d, 0) * (256 - f)) >> 8) : (sb * f + Ch(d, 0) * (256 - f)) >> 8;
  return P(nA, r, g, b);
}

uint32_t RefOpaqueRun(uint32_t s, uint32_t d) {
  uint32_t a = s >> 24;
  uint32_t r = (Ch(d, 16) * (256 - a) + Ch(s, 16) * a) >> 8;
  uint32_t g = (Ch(d, 8) * (256 - a) + Ch(s, 8) * a) >> 8;
  uint32_t b = ((Ch(d, 0) * (256 - a)) >> 8) + ((Ch(s, 0) * a) >> 8);
  return P(255, r, g, b);
}

}  // namespace

TEST(FillTest, OpaqueAndBlended) {
  auto img = MakeImage(4, 3, 0xFF000000);
  img->FillRect(Rect(1, 1, 2, 1), Color(10, 20, 30, 255), 1);  // mode ignored
  EXPECT_EQ(Px(*img, 1, 1), 0xFF0A141Eu);
  EXPECT_EQ(Px(*img, 2, 1), 0xFF0A141Eu);
  EXPECT_EQ(Px(*img, 0, 1), 0xFF000000u);
  EXPECT_EQ(Px(*img, 3, 1), 0xFF000000u);
  EXPECT_EQ(Px(*img, 1, 0), 0xFF000000u);

  img->FillRect(Rect(0, 0, 1, 1), Color(200, 100, 50, 128), 0);
  EXPECT_EQ(Px(*img, 0, 0), 0xFF643219u);

  struct Case {
    uint32_t dest;
    Color c;
  } cases[] = {
      {0x00000000, Color(10, 20, 30, 0)},     {0x00000000, Color(10, 20, 30, 100)},
      {0x80FF0000, Color(0, 255, 0, 77)},     {0xFF123456, Color(255, 255, 255, 1)},
      {0x01FFFFFF, Color(0, 0, 0, 254)},      {0x00ABCDEF, Color(1, 2, 3, 255)},
  };
  for (const auto& k : cases) {
    auto one = MakeImage(1, 1, k.dest);
    one->FillRect(Rect(0, 0, 1, 1), k.c, 0);
    uint32_t want = k.c.alpha == 255 ? static_cast<uint32_t>(k.c.ToInt())
                                     : RefComposite(k.dest, k.c.red, k.c.green, k.c.blue, k.c.alpha, false);
    EXPECT_EQ(Px(*one, 0, 0), want) << std::hex << k.dest;
  }
  auto clear = MakeImage(2, 1, 0x00000000);
  clear->FillRect(Rect(0, 0, 2, 1), Color(10, 20, 30, 0), 0);
  EXPECT_EQ(Px(*clear, 0, 0), 0u);
  clear->FillRect(Rect(0, 0, 2, 1), Color(10, 20, 30, 100), 0);
  // Over transparent black the colour arrives at full strength with alpha 100.
  EXPECT_EQ(Px(*clear, 1, 0), P(100, 9, 19, 29));
}

TEST(FillTest, ClearRectMakesTransparentBlack) {
  auto img = MakeImage(3, 3, 0xFFFFFFFF);
  img->ClearRect(Rect(1, 1, 2, 2));
  EXPECT_EQ(Px(*img, 1, 1), 0u);
  EXPECT_EQ(Px(*img, 2, 2), 0u);
  EXPECT_EQ(Px(*img, 0, 0), 0xFFFFFFFFu);
}

TEST(LineTest, HorizontalVerticalAndDiagonal) {
  auto img = MakeImage(6, 5, 0xFF000000);
  img->DrawLine(0, 0, 4, 0, Color::White, 0);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(*img, x, 0), 0xFFFFFFFFu) << x;  // a fill: exact colour
  EXPECT_EQ(Px(*img, 5, 0), 0xFF000000u);

  img->DrawLine(2.7, 1, 2.7, 3, Color(1, 2, 3), 0);
  for (int y = 1; y <= 3; ++y) EXPECT_EQ(Px(*img, 2, y), 0xFF010203u);
  EXPECT_EQ(Px(*img, 3, 1), 0xFF000000u);

  auto d = MakeImage(5, 3, 0xFF000000);
  d->DrawLine(0, 0, 4, 2, Color::White, 0);
  const int on[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
  int count = 0;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      if (Px(*d, x, y) != 0xFF000000u) ++count;
  EXPECT_EQ(count, 5);
  for (auto& p : on) EXPECT_EQ(Px(*d, p[0], p[1]), 0xFFFEFEFEu) << p[0] << "," << p[1];

  // Same line drawn backwards visits the same pixels.
  auto back = MakeImage(5, 3, 0xFF000000);
  back->DrawLine(4, 2, 0, 0, Color::White, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(*back, x, y), Px(*d, x, y));

  // Steep line.
  auto s = MakeImage(3, 5, 0xFF000000);
  s->DrawLine(0, 0, 2, 4, Color::White, 0);
  EXPECT_EQ(Px(*s, 0, 0), 0xFFFEFEFEu);
  EXPECT_EQ(Px(*s, 2, 4), 0xFFFEFEFEu);
}

TEST(LineTest, ColourModes) {
  auto img = MakeImage(3, 3, 0xFF0000FF);
  img->DrawLine(0, 0, 2, 2, Color(255, 0, 0, 128), 0);
  EXPECT_EQ(Px(*img, 1, 1), 0xFF7F007Fu);

  auto white = MakeImage(3, 3, 0x00FFFFFF);
  white->DrawLine(0, 0, 2, 2, Color(10, 10, 10, 255), 1);
  EXPECT_EQ(Px(*white, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(Px(*white, 1, 0), 0x00FFFFFFu);

  auto add = MakeImage(3, 3, 0xFF102030);
  add->DrawLine(0, 0, 2, 2, Color(255, 100, 0, 51), 1);
  // added = 51 * c / 255
  EXPECT_EQ(Px(*add, 2, 2), P(255, 0x10 + 51, 0x20 + 20, 0x30));

  auto none = MakeImage(3, 3, 0xFF102030);
  int before = none->mBitsChangedCount;
  none->DrawLine(0, 0, 2, 2, Color::White, 2);
  EXPECT_EQ(Px(*none, 1, 1), 0xFF102030u);
  EXPECT_EQ(none->mBitsChangedCount, before + 1);
}

TEST(LineTest, AntiAliased) {
  auto img = MakeImage(5, 3, 0xFF000000);
  img->DrawLineAA(0, 0, 4, 2, Color::White, 0);
  const uint32_t want[3][5] = {
      {0xFE, 0x7E, 0x00, 0x00, 0x00},
      {0x00, 0x7F, 0xFE, 0x7E, 0x00},
      {0x00, 0x00, 0x00, 0x7F, 0x7E},
  };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      uint32_t v = want[y][x];
      EXPECT_EQ(Px(*img, x, y), P(255, v, v, v)) << x << "," << y;
    }
  auto other = MakeImage(5, 3, 0xFF000000);
  other->DrawLineAA(0, 0, 4, 2, Color::White, 1);
  EXPECT_EQ(Px(*other, 0, 0), 0xFF000000u);
}

TEST(LineTest, AntiAliasedWalkStaysInsideTheImage) {
  // The column steps of this steep line add up to one more than its width
  // holds: the walk reaches x = -1 from row 6 on. Those pixels would land on
  // the last pixel of the row above; they are not drawn.
  auto img = MakeImage(4, 12, 0xFF000000);
  img->DrawLineAA(1.9, 0.9, 0.0, 10.0, Color::White, 0);
  for (int y = 0; y < 12; ++y) EXPECT_EQ(Px(*img, 3, y), 0xFF000000u) << y;
  EXPECT_NE(Px(*img, 1, 0), 0xFF000000u);
  // Flat lines ending on the last row do not step below it.
  auto flat = MakeImage(12, 3, 0xFF000000);
  flat->DrawLineAA(0.9, 0.9, 10.0, 2.0, Color::White, 0);
  EXPECT_EQ(flat->GetBits()[12 * 3], kMemoryImageGuard);
}

TEST(CoverageTest, WeightsFromCoverage) {
  auto img = MakeImage(4, 2, 0xFF000000);
  Span spans[] = {{0, 1, 3}, {1, 0, 2}};
  // Coverage box at (0, 0), 4 wide.
  const uint8_t cov[] = {0, 0, 255, 127, 255, 0, 9, 9};
  img->FillScanLinesWithCoverage(spans, 2, Color(255, 255, 255, 255), 0, cov, 0, 0, 4, 2);
  EXPECT_EQ(Px(*img, 1, 0), 0xFF000000u);  // coverage 0: weight 0
  EXPECT_EQ(Px(*img, 2, 0), 0xFFFEFEFEu);  // (255 * 256) >> 8 = 255
  EXPECT_EQ(Px(*img, 3, 0), 0xFF7E7E7Eu);  // weight (255 * 128) >> 8 = 127
  EXPECT_EQ(Px(*img, 0, 1), 0xFFFEFEFEu);
  EXPECT_EQ(Px(*img, 1, 1), 0xFF000000u);
  EXPECT_EQ(Px(*img, 0, 0), 0xFF000000u);  // outside every span

  // Offset coverage box: index (y - cy) * cw + (x - cx).
  auto off = MakeImage(4, 4, 0xFF000000);
  Span s2[] = {{3, 2, 1}};
  const uint8_t cov2[] = {0, 0, 0, 255};
  off->FillScanLinesWithCoverage(s2, 1, Color(255, 0, 0, 255), 0, cov2, 1, 2, 2, 2);
  EXPECT_EQ(Px(*off, 2, 3), 0xFFFE0000u);
}

// Table of normal blits: destination alpha class x source alpha class x colour.
TEST(BlitTest, NormalBlitTable) {
  const uint32_t sources[] = {0x00FF8040, 0xFFFF8040, 0x80FF8040, 0x01102030, 0xFE000000};
  const uint32_t dests[] = {0xFF204060, 0x80204060, 0x00000000};
  const Color colors[] = {Color::White, Color(128, 255, 0, 255), Color(255, 255, 255, 100)};
  for (uint32_t s : sources)
    for (uint32_t d : dests)
      for (const Color& c : colors) {
        auto src = MakeImage(1, 1, s);
        auto dst = MakeImage(1, 1, d);
        dst->Blt(src.get(), 0, 0, Rect(0, 0, 1, 1), c, 0);
        uint32_t sa = s >> 24, want;
        bool opaqueDest = (d >> 24) == 255;
        if (opaqueDest && c.IsWhite()) {
          want = sa == 255 ? s : sa == 0 ? d : RefOpaqueRun(s, d);
        } else if (c.IsWhite()) {
          want = sa ? RefComposite(d, Ch(s, 16), Ch(s, 8), Ch(s, 0), sa, true) : d;
        } else {
          uint32_t w = c.alpha * sa / 255;
          want = w ? RefComposite(d, (Ch(s, 16) * c.red) >> 8, (Ch(s, 8) * c.green) >> 8, (Ch(s, 0) * c.blue) >> 8,
                                  w, true)
                   : d;
        }
        EXPECT_EQ(Px(*dst, 0, 0), want) << std::hex << "s=" << s << " d=" << d << " c=" << c.ToInt();
      }
}

TEST(BlitTest, OpaqueSourceCopiesOrComposites) {
  auto src = MakeImage(2, 2, 0xFFFF0000);
  auto dst = MakeImage(4, 4, 0xFF000000);
  dst->Blt(src.get(), 1, 1, Rect(0, 0, 2, 2), Color::White, 0);
  EXPECT_EQ(Px(*dst, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(Px(*dst, 2, 2), 0xFFFF0000u);
  EXPECT_EQ(Px(*dst, 3, 3), 0xFF000000u);
  EXPECT_EQ(Px(*dst, 0, 0), 0xFF000000u);

  auto alphaDst = MakeImage(2, 1, 0xFF000000);
  alphaDst->SetTransAlpha(false, true);
  alphaDst->Blt(src.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 0);
  EXPECT_EQ(Px(*alphaDst, 0, 0), 0xFFFE0000u);

  // Flags forced to opaque on a source that has alpha: the pixels decide.
  std::vector<uint32_t> half = {0x80FFFFFF, 0xFF00FF00};
  MemoryImage forced;
  forced.SetBits(half.data(), 2, 1, true);
  forced.SetTransAlpha(false, false);
  auto fd = MakeImage(2, 1, 0xFF000000);
  fd->Blt(&forced, 0, 0, Rect(0, 0, 2, 1), Color::White, 0);
  EXPECT_EQ(Px(*fd, 0, 0), RefOpaqueRun(0x80FFFFFF, 0xFF000000));
  EXPECT_EQ(Px(*fd, 1, 0), 0xFF00FF00u);

  auto unchanged = MakeImage(2, 1, 0xFF000000);
  unchanged->Blt(src.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 2);
  EXPECT_EQ(Px(*unchanged, 0, 0), 0xFF000000u);

  // Not a memory image: nothing drawn, no change counted.
  Image plain;
  int before = unchanged->mBitsChangedCount;
  unchanged->Blt(&plain, 0, 0, Rect(0, 0, 0, 0), Color::White, 0);
  EXPECT_EQ(unchanged->mBitsChangedCount, before);
}

// The blits' vector loops (AVX2, SSE2, none) all run the checks below.
class BlitLoopTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { SetBlitVectorLimit(GetParam()); }
  void TearDown() override { SetBlitVectorLimit(2); }
};
INSTANTIATE_TEST_SUITE_P(Loops, BlitLoopTest, ::testing::Values(2, 1, 0));

// The run-length path over every alpha value and run length (vector body and
// tail), against the plain formula.
TEST_P(BlitLoopTest, RunLengthPathMatchesFormula) {
  std::mt19937 rng(7);
  for (int width = 1; width <= 19; ++width) {
    std::vector<uint32_t> s(width * 3), d(width * 3);
    for (size_t i = 0; i < s.size(); ++i) {
      uint32_t a = static_cast<uint32_t>(i % 5 == 0 ? 255 : i % 7 == 0 ? 0 : rng() % 256);
      s[i] = a << 24 | (rng() & 0xFFFFFF);
      d[i] = 0xFF000000u | (rng() & 0xFFFFFF);
    }
    MemoryImage src, dst;
    src.SetBits(s.data(), width, 3, true);
    dst.SetBits(d.data(), width, 3, true);
    dst.Blt(&src, 0, 0, Rect(0, 0, width, 3), Color::White, 0);
    for (size_t i = 0; i < s.size(); ++i) {
      uint32_t sa = s[i] >> 24;
      uint32_t want = sa == 255 ? s[i] : sa == 0 ? d[i] : RefOpaqueRun(s[i], d[i]);
      ASSERT_EQ(dst.GetBits()[i], want) << "width " << width << " pixel " << i;
    }
  }
  // Every alpha value over every destination value of one channel.
  std::vector<uint32_t> s(256 * 256), d(256 * 256);
  for (int a = 0; a < 256; ++a)
    for (int v = 0; v < 256; ++v) {
      s[a * 256 + v] = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(255 - v) << 16 | 0x80u << 8 | v;
      d[a * 256 + v] = 0xFF000000u | static_cast<uint32_t>(v) << 16 | static_cast<uint32_t>(v) << 8 | (255 - v);
    }
  MemoryImage src, dst;
  src.SetBits(s.data(), 256, 256, true);
  dst.SetBits(d.data(), 256, 256, true);
  dst.Blt(&src, 0, 0, Rect(0, 0, 256, 256), Color::White, 0);
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t sa = s[i] >> 24;
    uint32_t want = sa == 255 ? s[i] : sa == 0 ? d[i] : RefOpaqueRun(s[i], d[i]);
    ASSERT_EQ(dst.GetBits()[i], want) << i;
  }
}

// Blocks of eight opaque, eight transparent and mixed pixels in long rows:
// the copy, skip and blend steps of the vector loop against the formula.
TEST_P(BlitLoopTest, LongRowsWithBlocksOfEachClass) {
  const int w = 300, h = 3;
  std::vector<uint32_t> s(w * h), d(w * h);
  std::mt19937 rng(3);
  for (int i = 0; i < w * h; ++i) {
    int block = (i / 8) % 5;
    uint32_t a = block == 0 ? 255 : block == 1 ? 0 : block == 2 ? 1 + rng() % 254 : (rng() % 3) * 127;
    if (i % w >= 100 && i % w < 200) a = 255;  // one long opaque stretch
    if (i % w >= 230 && i % w < 300 && i / w == 1) a = 0;  // a long transparent end
    s[i] = a << 24 | (rng() & 0xFFFFFF);
    d[i] = 0xFF000000u | (rng() & 0xFFFFFF);
  }
  MemoryImage src, dst;
  src.SetBits(s.data(), w, h, true);
  dst.SetBits(d.data(), w, h, true);
  dst.Blt(&src, 0, 0, Rect(0, 0, w, h), Color::White, 0);
  for (int i = 0; i < w * h; ++i) {
    uint32_t sa = s[i] >> 24;
    uint32_t want = sa == 255 ? s[i] : sa == 0 ? d[i] : RefOpaqueRun(s[i], d[i]);
    ASSERT_EQ(dst.GetBits()[i], want) << i;
  }
  // A sub-rectangle placed inside a larger destination.
  auto big = MakeImage(400, 10, 0xFF336699);
  big->Blt(&src, 7, 4, Rect(13, 1, 250, 2), Color::White, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 250; ++x) {
      uint32_t sp = s[(1 + y) * w + 13 + x], sa = sp >> 24;
      uint32_t want = sa == 255 ? sp : sa == 0 ? 0xFF336699u : RefOpaqueRun(sp, 0xFF336699u);
      ASSERT_EQ(Px(*big, 7 + x, 4 + y), want) << x << "," << y;
    }
  EXPECT_EQ(Px(*big, 6, 4), 0xFF336699u);
  EXPECT_EQ(Px(*big, 257, 5), 0xFF336699u);
}

// A white blit onto a destination with alpha composites every pixel. Groups
// where each pixel is opaque in the source or in the destination take the
// vector sums; any other pixel in a group sends the group through the
// formula. Blocks of each kind, and blocks mixing them, against the formula.
TEST_P(BlitLoopTest, AlphaDestinationMatchesComposite) {
  const int w = 203, h = 4;
  std::vector<uint32_t> s(w * h), d(w * h);
  std::mt19937 rng(11);
  auto any = [&] { return static_cast<uint32_t>(rng() % 3 == 0 ? (rng() % 2) * 255 : rng() % 256); };
  for (int i = 0; i < w * h; ++i) {
    uint32_t sa = 0, da = 0;
    switch ((i / 8 + i / w) % 6) {
      case 0: sa = 255, da = any(); break;                    // opaque source
      case 1: sa = any(), da = 255; break;                    // opaque destination
      case 2: sa = 0, da = 255; break;                        // nothing to draw
      case 3: sa = any(), da = any(); break;                  // anything
      case 4: sa = i % 8 == 5 ? 0 : 255, da = i % 8 == 5 ? 77 : 3; break;  // one pixel left alone
      default: sa = (i % 2) * 255, da = 255 - (i % 2) * 255; break;
    }
    s[i] = sa << 24 | (rng() & 0xFFFFFF);
    d[i] = da << 24 | (rng() & 0xFFFFFF);
  }
  std::vector<uint32_t> want = d;
  for (int i = 0; i < w * h; ++i)
    if (uint32_t sa = s[i] >> 24) Blend::Composite<true>(want[i], Blend::R(s[i]), Blend::G(s[i]), Blend::B(s[i]), sa);
  MemoryImage src, dst;
  src.SetBits(s.data(), w, h, true);
  dst.SetBits(d.data(), w, h, true);
  dst.SetTransAlpha(false, true);
  dst.Blt(&src, 0, 0, Rect(0, 0, w, h), Color::White, 0);
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(dst.GetBits()[i], want[i]) << i;

  // Part of the source inside a larger destination, off the vector grid.
  auto big = MakeImage(260, 6, 0x80336699);
  big->SetTransAlpha(false, true);
  big->FillRect(Rect(0, 0, 130, 6), Color(10, 20, 30, 255), 0);
  std::vector<uint32_t> bigWant(big->GetBits(), big->GetBits() + 260 * 6);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 190; ++x) {
      uint32_t sp = s[(1 + y) * w + 5 + x];
      if (uint32_t sa = sp >> 24)
        Blend::Composite<true>(bigWant[(2 + y) * 260 + 3 + x], Blend::R(sp), Blend::G(sp), Blend::B(sp), sa);
    }
  big->Blt(&src, 3, 2, Rect(5, 1, 190, 3), Color::White, 0);
  for (int i = 0; i < 260 * 6; ++i) ASSERT_EQ(big->GetBits()[i], bigWant[i]) << i;
}

// The white composite of a row, with either blue rule, on every vector level
// against the formula: an opaque source pixel of every channel value over a
// destination pixel of every channel value (groups of eight and four opaque
// pixels take their own shortcut), over destinations of every alpha class,
// then rows of each alpha class mixed, of lengths that leave vector tails.
TEST_P(BlitLoopTest, WhiteCompositeRowsMatchTheFormula) {
  for (bool split : {true, false}) {
    SCOPED_TRACE(split ? "blue split" : "blue whole");
    auto composite = split ? &CompositeWhite<true> : &CompositeWhite<false>;
    auto want = [&](uint32_t s, uint32_t d) {
      const uint32_t a = s >> 24;
      return a == 0 ? d : RefComposite(d, Ch(s, 16), Ch(s, 8), Ch(s, 0), a, split);
    };
    for (uint32_t da : {255u, 200u, 0u}) {
      std::vector<uint32_t> s(256 * 256), d(256 * 256);
      for (uint32_t sv = 0; sv < 256; ++sv)
        for (uint32_t dv = 0; dv < 256; ++dv) {
          s[sv * 256 + dv] = P(255, sv, 255 - sv, sv ^ 0x5A);
          d[sv * 256 + dv] = P(da, dv, dv ^ 0xA5, 255 - dv);
        }
      std::vector<uint32_t> out = d;
      composite(out.data(), s.data(), static_cast<int>(s.size()));
      for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(out[i], want(s[i], d[i])) << "alpha " << da << " pixel " << i;
    }
    std::mt19937 rng(13);
    for (int n = 1; n <= 40; ++n) {
      std::vector<uint32_t> s(n), d(n);
      for (int i = 0; i < n; ++i) {
        const uint32_t kind = (i / 4 + n) % 4;
        const uint32_t sa = kind == 0 ? 255 : kind == 1 ? 0 : kind == 2 ? rng() % 256 : (rng() % 2) * 255;
        const uint32_t dAlpha = rng() % 3 == 0 ? rng() % 256 : 255;
        s[i] = sa << 24 | (rng() & 0xFFFFFF);
        d[i] = dAlpha << 24 | (rng() & 0xFFFFFF);
      }
      std::vector<uint32_t> out = d;
      composite(out.data(), s.data(), n);
      for (int i = 0; i < n; ++i) ASSERT_EQ(out[i], want(s[i], d[i])) << "length " << n << " pixel " << i;
    }
  }
}

TEST(BlitTest, PalettisedSourceDrawsLikeItsBits) {
  std::vector<uint32_t> px = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFFFF0000, 0x400000FF, 0x80FFFFFF};
  MemoryImage a, b;
  a.SetBits(px.data(), 3, 2, true);
  b.SetBits(px.data(), 3, 2, true);
  ASSERT_TRUE(b.Palletize());
  for (int mode = 0; mode < 2; ++mode)
    for (const Color& c : {Color::White, Color(100, 200, 50, 200)}) {
      auto d1 = MakeImage(4, 3, 0xFF405060);
      auto d2 = MakeImage(4, 3, 0xFF405060);
      d1->Blt(&a, 1, 1, Rect(1, 0, 2, 2), c, mode);
      d2->Blt(&b, 1, 1, Rect(1, 0, 2, 2), c, mode);
      for (int i = 0; i < 12; ++i) EXPECT_EQ(d1->GetBits()[i], d2->GetBits()[i]) << mode << " " << i;
    }
}

TEST(BlitTest, AdditiveTable) {
  const uint32_t d = 0x80C08040;
  struct Case {
    uint32_t s;
    bool srcHasAlpha;
    Color c;
  } cases[] = {
      {0x80FFFFFF, true, Color::White},  {0x80FFFFFF, false, Color::White}, {0x00404040, false, Color::White},
      {0x80FF8040, true, Color(255, 128, 0, 200)},   {0xFFFF8040, false, Color(255, 128, 0, 200)},
  };
  for (const auto& k : cases) {
    auto src = MakeImage(1, 1, k.s);
    src->SetTransAlpha(false, k.srcHasAlpha);
    auto dst = MakeImage(1, 1, d);
    dst->Blt(src.get(), 0, 0, Rect(0, 0, 1, 1), k.c, 1);
    uint32_t sa = k.s >> 24;
    auto sat = [](uint32_t v) { return v > 255 ? 255u : v; };
    uint32_t want[3];
    for (int i = 0; i < 3; ++i) {
      int sh = 16 - 8 * i;
      uint32_t sc = Ch(k.s, sh), dc = Ch(d, sh);
      int cc = i == 0 ? k.c.red : i == 1 ? k.c.green : k.c.blue;
      uint32_t kf = k.c.alpha * cc / 255;
      if (k.c.IsWhite())
        want[i] = sat(dc + (k.srcHasAlpha ? (sc * sa) >> 8 : sc));
      else if (k.srcHasAlpha)
        want[i] = sat(dc + (i == 2 ? (((sc * kf) >> 8) * sa) >> 8 : (sc * kf * sa) >> 16));
      else
        want[i] = sat(dc + ((sc * kf) >> 8));
    }
    EXPECT_EQ(Px(*dst, 0, 0), P(0x80, want[0], want[1], want[2])) << std::hex << k.s;
  }
}
