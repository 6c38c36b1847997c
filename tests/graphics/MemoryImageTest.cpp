/*
 * Checks the in-memory image: run-length tables built from alpha and from black versus non-black
 * colour, the transparency flags, the guard word after the pixels, taking a decoded buffer,
 * palettising and the native display form. Most tests build a one-row image with Row and read a
 * table back through RL. SetBits, TakeBits and BitsChanged drop the derived forms and count the
 * change, and the getters rebuild a form only when asked. NativeFormAndBack sets a process-wide
 * layout reader and must clear it before it returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TestImages.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"

using namespace Kite;
using KiteTest::MakeImage;
using KiteTest::Px;

namespace {

std::unique_ptr<MemoryImage> Row(const std::vector<uint32_t>& px) {
  auto img = std::make_unique<MemoryImage>();
  // Height 1 and a true commit flag, so the alpha flags are already worked out when the image
  // comes back.
  img->SetBits(px.data(), static_cast<int>(px.size()), 1, true);
  return img;
}

// Copies the bytes into ints so a failed comparison prints numbers rather than raw characters.
std::vector<int> RL(uint8_t* p, size_t n) { return std::vector<int>(p, p + n); }

// A host with a 5-6-5 display, for the native form.
struct Host565 : ImageHost {
  // The display handle is only this host's own address; Read565 ignores it and never looks behind
  // it.
  DDInterface* GetImageDisplay() override { return reinterpret_cast<DDInterface*>(this); }
};

bool Read565(const DDInterface*, PixelLayout* out) {
  *out = PixelLayout::FromMasks(0xF800, 0x7E0, 0x1F);
  return true;
}

}  // namespace

TEST(MemoryImageTest, RunLengthAlpha) {
  // Runs are 0,0 | FF | 80,80: each entry counts the pixels left in its run, so a run of two reads
  // 2 then 1.
  auto a = Row({0x00000000, 0x00FFFFFF, 0xFF000000, 0x80000000, 0x80FFFFFF});
  EXPECT_EQ(RL(a->GetRLAlphaData(), 5), (std::vector<int>{2, 1, 1, 2, 1}));
  auto b = Row({0xFF000000, 0xFF000000, 0x10000000});
  EXPECT_EQ(RL(b->GetRLAlphaData(), 3), (std::vector<int>{2, 1, 1}));

  std::vector<uint32_t> longRow(300, 0xFF102030);
  auto c = Row(longRow);
  uint8_t* rl = c->GetRLAlphaData();
  for (int i = 0; i < 46; ++i) EXPECT_EQ(rl[i], 255) << i;
  // Entries stop at 255: a run of 300 reads 255 until index 46, where 300 - 46 = 254 pixels
  // remain.
  EXPECT_EQ(rl[46], 254);
  EXPECT_EQ(rl[299], 1);

  // One pixel wide: 1 everywhere, in both tables.
  auto narrow = std::make_unique<MemoryImage>();
  std::vector<uint32_t> col = {0xFF000000, 0xFF000000, 0, 0x80FFFFFF};
  narrow->SetBits(col.data(), 1, 4, true);
  EXPECT_EQ(RL(narrow->GetRLAlphaData(), 4), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(RL(narrow->GetRLAdditiveData(nullptr), 4), (std::vector<int>{1, 1, 1, 1}));

  // Rows are independent.
  auto two = std::make_unique<MemoryImage>();
  std::vector<uint32_t> px = {0, 0, 0, 0};
  two->SetBits(px.data(), 2, 2, true);
  // A run never crosses into the next row, so each 2-pixel row of the 2x2 image reads 2, 1.
  EXPECT_EQ(RL(two->GetRLAlphaData(), 4), (std::vector<int>{2, 1, 2, 1}));
}

TEST(MemoryImageTest, RunLengthAdditiveSplitsBlack) {
  // Only black against non-black colour matters here, not alpha: 0xFF000000 and 0x00000000 form
  // one run of 2, the next two one run of 2, and the last black pixel a run of 1.
  auto a = Row({0xFF000000, 0x00000000, 0xFF000001, 0x80FF0000, 0xFF000000});
  EXPECT_EQ(RL(a->GetRLAdditiveData(nullptr), 5), (std::vector<int>{2, 1, 2, 1, 1}));
}

TEST(MemoryImageTest, AlphaFlags) {
  struct Case {
    std::vector<uint32_t> px;
    bool trans, alpha;
  } cases[] = {
      {{0xFF000000, 0xFFFFFFFF}, false, false},
      {{0xFF000000, 0x00FFFFFF}, true, false},
      {{0x01000000, 0xFFFFFFFF}, false, true},
      {{0x00000000, 0xFE000000}, true, true},
  };
  for (const auto& c : cases) {
    auto img = Row(c.px);
    EXPECT_EQ(img->mHasTrans, c.trans);
    EXPECT_EQ(img->mHasAlpha, c.alpha);
  }
  // Every alpha value, alone among 37 opaque pixels at varying places.
  for (uint32_t a = 0; a < 256; ++a) {
    std::vector<uint32_t> px(37, 0xFF123456u);
    px[a % 37] = a << 24 | 0x00ABCDEFu;
    auto img = Row(px);
    EXPECT_EQ(img->mHasTrans, a == 0) << a;
    EXPECT_EQ(img->mHasAlpha, a != 0 && a != 255) << a;
  }
  // With no pixels at all, the recompute reports transparency and no partial alpha.
  MemoryImage empty;
  empty.mBitsChanged = true;
  empty.RecomputeAlphaFlags();
  EXPECT_TRUE(empty.mHasTrans);
  EXPECT_FALSE(empty.mHasAlpha);

  auto forced = Row({0x00000000});
  // Flags set by hand outlast a later change and recompute, even with a fully transparent pixel
  // present.
  forced->SetTransAlpha(false, false);
  forced->BitsChanged();
  forced->RecomputeAlphaFlags();
  EXPECT_FALSE(forced->mHasTrans);
  EXPECT_FALSE(forced->mHasAlpha);
}

TEST(MemoryImageTest, CreateSetBitsAndGuard) {
  MemoryImage img;
  img.Create(3, 2);
  EXPECT_TRUE(img.mHasTrans);
  EXPECT_TRUE(img.mHasAlpha);
  // Create only sets the size; GetBits allocates the zeroed pixels plus one guard word after them.
  EXPECT_EQ(img.mBits, nullptr);
  uint32_t* bits = img.GetBits();
  ASSERT_NE(bits, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bits[i], 0u);
  EXPECT_EQ(bits[6], kMemoryImageGuard);

  std::vector<uint32_t> px = {1, 2, 3, 4};
  img.SetBits(px.data(), 2, 2, false);
  EXPECT_EQ(img.mWidth, 2);
  EXPECT_EQ(img.GetBits()[3], 4u);
  EXPECT_EQ(img.GetBits()[4], kMemoryImageGuard);
  int count = img.mBitsChangedCount;
  // Passing the image's own buffer back to SetBits is not counted as a change.
  img.SetBits(img.mBits, 2, 2, true);
  EXPECT_EQ(img.mBitsChangedCount, count);

  // A size whose byte count overflows 32 bits fails instead of a short buffer.
  MemoryImage huge;
  // 70000 x 70000 is 4.9 billion pixels, so even the pixel count exceeds 32 bits and GetBits
  // yields null.
  huge.Create(70000, 70000);
  EXPECT_EQ(huge.GetBits(), nullptr);
}

// A decoded picture's buffer becomes the bits as SetBits would copy them:
// the palette goes, the guard is written, the change is counted and the
// alpha flags follow the commit flag.
TEST(MemoryImageTest, TakeBitsFromADecodedPicture) {
  for (bool commit : {false, true}) {
    auto img = Row({0xFF000000, 0xFF00FF00, 0xFF000000});
    ASSERT_TRUE(img->Palletize());
    const int count = img->mBitsChangedCount;
    ImageLib::Image picture;
    picture.width = 2;
    picture.height = 2;
    // Five words: four pixels plus room for the guard that TakeBits writes into the last one.
    picture.bits = new uint32_t[5]{0x00000000, 0x80FFFFFF, 0xFF000001, 0xFF000002, 0};
    uint32_t* buffer = picture.bits;
    img->TakeBits(&picture, commit);
    EXPECT_EQ(picture.bits, nullptr);
    EXPECT_EQ(img->mBits, buffer);
    EXPECT_FALSE(img->IsPalettized());
    EXPECT_EQ(img->mColorTable, nullptr);
    EXPECT_EQ(img->mWidth, 2);
    EXPECT_EQ(img->mHeight, 2);
    EXPECT_EQ(std::vector<uint32_t>(img->mBits, img->mBits + 4),
              (std::vector<uint32_t>{0x00000000, 0x80FFFFFF, 0xFF000001, 0xFF000002}));
    EXPECT_EQ(img->mBits[4], kMemoryImageGuard);
    EXPECT_EQ(img->mBitsChangedCount, count + 1);
    // A commit works out the flags at once and leaves no pending change; without one the change
    // stays pending.
    EXPECT_EQ(img->mBitsChanged, !commit);
    if (commit) {
      EXPECT_TRUE(img->mHasTrans);
      EXPECT_TRUE(img->mHasAlpha);
    }
  }
}

TEST(MemoryImageTest, BitsChangedDropsDerivedForms) {
  auto img = Row({0xFF000000, 0x80FFFFFF});
  img->GetRLAlphaData();
  img->GetNativeAlphaData(nullptr);
  img->GetRLAdditiveData(nullptr);
  int count = img->mBitsChangedCount;
  img->BitsChanged();
  EXPECT_EQ(img->mBitsChangedCount, count + 1);
  EXPECT_EQ(img->mRLAlphaData, nullptr);
  EXPECT_EQ(img->mNativeAlphaData, nullptr);
  EXPECT_EQ(img->mRLAdditiveData, nullptr);
  EXPECT_TRUE(img->mBitsChanged);
}

TEST(MemoryImageTest, Palettise) {
  std::vector<uint32_t> px(256);
  // 256 distinct greens, from 255 down to 0, exactly fill a palette.
  for (int i = 0; i < 256; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(255 - i) << 8;
  auto img = std::make_unique<MemoryImage>();
  img->SetBits(px.data(), 16, 16, true);
  ASSERT_TRUE(img->Palletize());
  EXPECT_TRUE(img->IsPalettized());
  EXPECT_EQ(img->mBits, nullptr);
  EXPECT_EQ(img->mColorIndices[0], 0);
  EXPECT_EQ(img->mColorIndices[255], 255);
  EXPECT_EQ(img->mColorTable[1], px[1]);
  // A second call on an image that already has a palette still succeeds.
  EXPECT_TRUE(img->Palletize());
  // Rebuilding the bits drops the palette.
  uint32_t* bits = img->GetBits();
  EXPECT_EQ(std::vector<uint32_t>(bits, bits + 256), px);
  EXPECT_FALSE(img->IsPalettized());
  EXPECT_EQ(img->mColorTable, nullptr);

  px.push_back(0x12345678);
  auto big = std::make_unique<MemoryImage>();
  big->SetBits(px.data(), 257, 1, true);
  // The 257th distinct colour makes palettising fail; the bits stay and mWantPal is turned off.
  EXPECT_FALSE(big->Palletize());
  EXPECT_NE(big->mBits, nullptr);
  EXPECT_FALSE(big->mWantPal);

  // Indices follow first appearance; repeats share an index.
  uint32_t idx[5];
  uint32_t in[5] = {7, 3, 7, 9, 3};
  uint8_t out[5];
  ASSERT_TRUE(BuildPalette(5, in, 1, out, idx));
  EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{0, 1, 0, 2, 1}));
  EXPECT_EQ(idx[2], 9u);
}

// Pictures of many colours, many repeats and colours that land on the same
// slots of a look-up table: the palette and indices are those of a plain
// first-appearance numbering, and the 257th colour fails wherever it comes.
TEST(MemoryImageTest, PaletteFollowsFirstAppearance) {
  uint32_t seed = 12345;
  // A fixed-seed linear congruential generator makes every run draw the same pixels.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  struct Case {
    const char* name;
    int colours;     // distinct colours drawn from
    uint32_t step;   // colour k is k * step (0 included)
    int pixels;
  };
  const Case cases[] = {
      {"few colours, long runs", 3, 0x01000001u, 4096},
      {"exactly 256", 256, 0x00010000u, 5000},
      {"multiples of 1024", 256, 1024u, 3000},
      {"257 colours", 257, 0x9E3779B9u, 6000},
      {"1024 colours", 1024, 7u, 2048},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> px(c.pixels);
    for (int i = 0; i < c.pixels; ++i) {
      // Every fifth pixel after the first is colour 0 and each pixel at i % 7 == 1 repeats the
      // previous one, giving repeats and short runs.
      const uint32_t k = (i % 5 == 0 && i > 0) ? 0 : next() % static_cast<uint32_t>(c.colours);
      px[i] = (i % 7 == 1 && i > 0) ? px[i - 1] : k * c.step;
    }
    std::vector<uint32_t> palette;
    std::vector<uint8_t> expected(c.pixels);
    bool fits = true;
    for (int i = 0; i < c.pixels && fits; ++i) {
      auto at = std::find(palette.begin(), palette.end(), px[i]);
      if (at == palette.end()) {
        // The reference stops at the first new colour that finds 256 already numbered;
        // BuildPalette must then return false too.
        fits = palette.size() < 256;
        palette.push_back(px[i]);
        at = palette.end() - 1;
      }
      expected[i] = static_cast<uint8_t>(at - palette.begin());
    }
    std::vector<uint8_t> indices(c.pixels);
    std::vector<uint32_t> table(256);
    ASSERT_EQ(BuildPalette(c.pixels, px.data(), 1, indices.data(), table.data()), fits) << c.name;
    if (!fits) continue;
    EXPECT_EQ(indices, expected) << c.name;
    EXPECT_EQ(std::vector<uint32_t>(table.begin(), table.begin() + palette.size()), palette) << c.name;
  }
}

TEST(MemoryImageTest, NativeFormAndBack) {
  // Every image asks this reader for the display's layout until it is reset below, so the reset
  // must not be skipped.
  SetDisplayLayoutReader(Read565);
  Host565 host;
  {
    MemoryImage img(&host);
    uint32_t px[2] = {0x80FF0000, 0xFF00FF00};
    img.SetBits(px, 2, 1, true);
    uint32_t* native = img.GetNativeAlphaData(host.GetImageDisplay());
    // Red 255 at alpha 0x80 is premultiplied to about 128, and 128 >> 3 = 16 lands in the top five
    // bits as 0x8000.
    EXPECT_EQ(native[0], 0x80008000u);
    EXPECT_EQ(native[1], 0xFF0007E0u);
    // Purging keeps the pixels in the native form; GetBits converts back.
    img.PurgeBits();
    EXPECT_EQ(img.mBits, nullptr);
    EXPECT_NE(img.mNativeAlphaData, nullptr);
    uint32_t* back = img.GetBits();
    // Six green bits come back as 63 << 2 = 0xFC, so the low bits lost in the native form stay
    // lost.
    EXPECT_EQ(back[1], 0xFF00FC00u);
    EXPECT_EQ(back[0] >> 24, 0x80u);
  }
  SetDisplayLayoutReader(nullptr);

  // Standard 32-bit layout: premultiplied by (A + 1) / 256.
  auto img = Row({0x80FF4020, 0xFFFFFFFF});
  uint32_t* n = img->GetNativeAlphaData(nullptr);
  // 0x40 * 129 / 256 = 32 = 0x20 and 0x20 * 129 / 256 = 16 = 0x10; opaque pixels are unchanged.
  EXPECT_EQ(n[0], 0x80802010u);
  EXPECT_EQ(n[1], 0xFFFFFFFFu);
}

TEST(MemoryImageTest, RegistersWithItsHost) {
  ImageHost host;
  auto* img = new MemoryImage(&host);
  EXPECT_TRUE(host.HasMemoryImage(img));
  EXPECT_EQ(host.GetMemoryImageCount(), 1u);
  delete img;
  EXPECT_EQ(host.GetMemoryImageCount(), 0u);
  // The table saturates the sum of two 8-bit values: index i holds i up to 255 and 255 from there
  // on.
  EXPECT_EQ(host.mAdd8BitMaxTable[100], 100);
  EXPECT_EQ(host.mAdd8BitMaxTable[256], 255);
  EXPECT_EQ(host.mAdd8BitMaxTable[511], 255);
}

TEST(MemoryImageTest, ClearAndDeleteBuffersKeepPixels) {
  auto img = MakeImage(2, 2, 0xFF112233);
  img->GetNativeAlphaData(nullptr);
  // With the bits purged and the software buffers deleted, the pixel is still read back as
  // 0xFF112233, so it survives in another form.
  img->PurgeBits();
  img->DeleteSWBuffers();
  EXPECT_EQ(Px(*img, 1, 1), 0xFF112233u);
  img->Clear();
  EXPECT_EQ(Px(*img, 1, 1), 0u);
}
