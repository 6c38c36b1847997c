// Image file decoding: real files written by libpng, libjpeg and OpenJPEG,
// GIF and TGA files written by our own encoder, the alpha-file merge and
// hostile input.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "ImageFiles.h"
#include "graphics/ImageLib.h"
#include "platform/Modules.h"

using namespace KiteTest;
using ImageLib::Image;

namespace {

// A fixed test picture: red from x, green from y, blue from x XOR y. Alpha varies with position
// when requested and is 0xFF otherwise.
std::vector<uint32_t> Pattern(int w, int h, bool alpha) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = alpha ? static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) : 0xFF;
      px[y * w + x] = a << 24 | static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 20) << 8 | ((x ^ y) * 8);
    }
  return px;
}

std::vector<uint32_t> Pixels(const Image* img) {
  return std::vector<uint32_t>(img->bits, img->bits + static_cast<size_t>(img->width) * img->height);
}

using Decoder = Image* (*)(const uint8_t*, size_t);
// Takes ownership of the decoder's result. A null result stays null, so ASSERT_TRUE and
// EXPECT_FALSE can test it directly.
std::unique_ptr<Image> Decode(Decoder d, const Bytes& b) { return std::unique_ptr<Image>(d(b.data(), b.size())); }

// Each test using this fixture gets the per-process temp directory, and TearDown deletes it. Put
// creates any subdirectories in the name and expects the write to succeed.
class TempFiles : public ::testing::Test {
 protected:
  std::string dir = TempDir();
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Put(const std::string& name, const Bytes& data) {
    std::string p = dir + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    EXPECT_TRUE(WriteFile(p, data));
    return p;
  }
};

}  // namespace

TEST(PngTest, ColourTypesAndDepths) {
  const int w = 9, h = 7;
  auto rgba = Pattern(w, h, true);
  auto rgb = Pattern(w, h, false);
  struct Case {
    const char* name;
    int colorType, depth;
    bool interlaced;
    const std::vector<uint32_t>* src;
  } cases[] = {{"rgba", 6, 8, false, &rgba},        {"rgb", 2, 8, false, &rgb},
               {"rgba16", 6, 16, false, &rgba},     {"interlaced", 6, 8, true, &rgba},
               {"palette", 3, 8, false, &rgba}};
  // Every case must round-trip exactly. At 16 bits the doubled bytes reduce back to the same 8-bit
  // values. The palette case fits because 9x7 = 63 pixels cannot hold more than 256 colours.
  for (const auto& c : cases) {
    auto img = Decode(ImageLib::DecodePNG, EncodePng(w, h, *c.src, c.colorType, c.depth, c.interlaced));
    ASSERT_TRUE(img) << c.name;
    EXPECT_EQ(img->width, w);
    EXPECT_EQ(img->height, h);
    EXPECT_EQ(Pixels(img.get()), *c.src) << c.name;
  }
  // Grey values are repeated in all three channels, because the grey encoder keeps only the blue
  // byte and the decoder repeats it.
  std::vector<uint32_t> grey(w * h);
  for (int i = 0; i < w * h; ++i) grey[i] = 0xFF000000u | (i * 3) * 0x010101u;
  auto g = Decode(ImageLib::DecodePNG, EncodePng(w, h, grey, 0, 8));
  ASSERT_TRUE(g);
  EXPECT_EQ(Pixels(g.get()), grey);
}

// JPEG is lossy, so the flat colour is checked per channel within 3, while alpha must stay 0xFF.
TEST(JpegTest, ColourAndGrey) {
  const int w = 16, h = 16;
  std::vector<uint32_t> flat(w * h, 0xFF8040C0);
  auto img = Decode(ImageLib::DecodeJPEG, EncodeJpeg(w, h, flat));
  ASSERT_TRUE(img);
  for (uint32_t p : Pixels(img.get())) {
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x80, 3);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xC0, 3);
  }
  std::vector<uint32_t> grey(w * h, 0xFF000077);
  auto g = Decode(ImageLib::DecodeJPEG, EncodeJpeg(w, h, grey, true));
  ASSERT_TRUE(g);
  // The grey value 0x77 must come back as the same byte in all three channels.
  EXPECT_EQ(g->bits[5], 0xFF777777u);
}

TEST(JpegTest, CmykAndYcckComeOutAsTheirColours) {
  // Flat colours, stored inverted as Photoshop writes them (255 = no ink).
  struct Ink {
    uint8_t c, m, y, k;
    uint32_t rgb;
  } inks[] = {
      {0, 255, 255, 0, 0xFF0000},   // red
      {255, 0, 255, 0, 0x00FF00},   // green
      {0, 0, 0, 0, 0xFFFFFF},       // white: no ink
      {0, 0, 0, 255, 0x000000},     // black from K alone
      {0, 0, 0, 128, 0x7F7F7F},     // half black
  };
  const int w = 16, h = 16;
  // Each ink is stored as 255 minus its value, matching the inverted convention in the comment
  // above. Both CMYK and YCCK storage are decoded, and the centre pixel is checked within 6 per
  // channel.
  for (const Ink& ink : inks) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i)
      for (uint8_t v : {ink.c, ink.m, ink.y, ink.k}) px.push_back(static_cast<uint8_t>(255 - v));
    for (bool ycck : {false, true}) {
      auto img = Decode(ImageLib::DecodeJPEG, EncodeJpegCmyk(w, h, px, ycck));
      ASSERT_TRUE(img) << ycck;
      const uint32_t got = img->bits[w * h / 2 + w / 2];
      EXPECT_EQ(got >> 24, 0xFFu);
      for (int shift : {16, 8, 0}) {
        const int want = static_cast<int>((ink.rgb >> shift) & 0xFF);
        const int have = static_cast<int>((got >> shift) & 0xFF);
        EXPECT_NEAR(have, want, 6) << std::hex << ink.rgb << " ycck " << ycck << " shift " << std::dec << shift;
      }
    }
  }
}

// Two thirds of the file must still give an image with the full width. The first 20 bytes and an
// empty buffer must fail.
TEST(JpegTest, CutShortDecodesAsFarAsItGoes) {
  const int w = 64, h = 64;
  Bytes full = EncodeJpeg(w, h, Pattern(w, h, false), false, 90);
  Bytes cut(full.begin(), full.begin() + full.size() * 2 / 3);
  auto img = Decode(ImageLib::DecodeJPEG, cut);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, w);
  EXPECT_FALSE(Decode(ImageLib::DecodeJPEG, Bytes(full.begin(), full.begin() + 20)));
  EXPECT_FALSE(Decode(ImageLib::DecodeJPEG, Bytes()));
}

TEST(GifTest, PaletteTransparencyAndInterlace) {
  const int w = 5, h = 10;
  std::vector<uint32_t> pal = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  std::vector<uint8_t> idx(w * h);
  for (int i = 0; i < w * h; ++i) idx[i] = static_cast<uint8_t>(i % 4);
  // Index 2 is the transparent index, so those pixels must decode as 0. The other indices give
  // their palette colour. Every mix of interlacing and local or global table is tried.
  for (bool interlaced : {false, true})
    for (bool local : {false, true}) {
      auto img = Decode(ImageLib::DecodeGIF, EncodeGif(w, h, idx, pal, 2, interlaced, local));
      ASSERT_TRUE(img) << interlaced << local;
      for (int i = 0; i < w * h; ++i) {
        uint32_t want = idx[i] == 2 ? 0u : pal[idx[i]];
        ASSERT_EQ(img->bits[i], want) << "pixel " << i << " interlaced " << interlaced;
      }
    }
  // A big picture crosses many clear codes and sub-blocks.
  const int bw = 200, bh = 50;
  std::vector<uint32_t> big(256);
  for (int i = 0; i < 256; ++i) big[i] = 0xFF000000u | i * 0x010203u;
  std::vector<uint8_t> bidx(bw * bh);
  for (int i = 0; i < bw * bh; ++i) bidx[i] = static_cast<uint8_t>((i * 7) & 0xFF);
  auto img = Decode(ImageLib::DecodeGIF, EncodeGif(bw, bh, bidx, big));
  ASSERT_TRUE(img);
  for (int i = 0; i < bw * bh; ++i) ASSERT_EQ(img->bits[i], big[bidx[i]] | 0xFF000000u) << i;
}

TEST(GifTest, InterlacedRowOrder) {
  // With interlacing the n-th row in the stream lands on 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  const int w = 1, h = 10;
  std::vector<uint32_t> pal(16);
  for (int i = 0; i < 16; ++i) pal[i] = 0xFF000000u | i;
  // The encoder writes row y's index in interlaced order; give each row its own index.
  std::vector<uint8_t> idx(h);
  for (int y = 0; y < h; ++y) idx[y] = static_cast<uint8_t>(y);
  // Rows go in interlaced order and must come back in natural order, each holding its own palette
  // index.
  auto img = Decode(ImageLib::DecodeGIF, EncodeGif(w, h, idx, pal, -1, true));
  ASSERT_TRUE(img);
  for (int y = 0; y < h; ++y) EXPECT_EQ(img->bits[y], 0xFF000000u | y);
}

TEST(TgaTest, RawRleAndRejectedLayouts) {
  const int w = 6, h = 4;
  auto px = Pattern(w, h, true);
  // Pixels 3 to 6 are equal so that run-length encoding produces a run packet.
  px[3] = px[4] = px[5] = px[6] = 0x12345678;
  auto raw = Decode(ImageLib::DecodeTGA, EncodeTga(w, h, px));
  ASSERT_TRUE(raw);
  EXPECT_EQ(Pixels(raw.get()), px);
  auto rle = Decode(ImageLib::DecodeTGA, EncodeTga(w, h, px, true));
  ASSERT_TRUE(rle);
  EXPECT_EQ(Pixels(rle.get()), px);
  // A header declaring depth 24 is refused. So is a descriptor of 0x08 in place of 0x28.
  EXPECT_FALSE(Decode(ImageLib::DecodeTGA, EncodeTga(w, h, px, false, 24)));
  EXPECT_FALSE(Decode(ImageLib::DecodeTGA, EncodeTga(w, h, px, false, 32, 0x08)));
  // An image ID field (byte 0, its length) or a colour map (byte 1, its type)
  // would shift every pixel: refused, raw or run-length.
  for (bool rle : {false, true}) {
    for (size_t field : {0u, 1u}) {
      Bytes tga = EncodeTga(w, h, px, rle);
      tga[field] = 1;
      EXPECT_FALSE(Decode(ImageLib::DecodeTGA, tga)) << rle << field;
    }
  }
}

// Files are cut at growing lengths: step 1 up to 8 bytes, then 1 + n/8. A decoder may fail on a
// cut file. If it returns an image, that image must report the full width.
TEST(HostileInputTest, TruncatedFilesFailOrDecodeWithoutCrashing) {
  const int w = 12, h = 9;
  auto px = Pattern(w, h, true);
  std::vector<uint32_t> pal = {0xFF000000, 0xFFFFFFFF, 0xFF808080};
  std::vector<uint8_t> idx(w * h, 1);
  struct Case {
    const char* name;
    Decoder decode;
    Bytes file;
  } cases[] = {{"png", ImageLib::DecodePNG, EncodePng(w, h, px)},
               {"jpeg", ImageLib::DecodeJPEG, EncodeJpeg(w, h, px)},
               {"gif", ImageLib::DecodeGIF, EncodeGif(w, h, idx, pal)},
               {"tga", ImageLib::DecodeTGA, EncodeTga(w, h, px)},
               {"tga rle", ImageLib::DecodeTGA, EncodeTga(w, h, px, true)}};
  for (const auto& c : cases)
    for (size_t n = 0; n < c.file.size(); n += 1 + n / 8) {
      Bytes cut(c.file.begin(), c.file.begin() + n);
      std::unique_ptr<Image> img(c.decode(cut.data(), cut.size()));
      if (img) {
        EXPECT_EQ(img->width, w) << c.name << " " << n;
      }
    }
  // Truncated PNG and TGA pixel data are failures.
  Bytes png = EncodePng(w, h, px);
  EXPECT_FALSE(Decode(ImageLib::DecodePNG, Bytes(png.begin(), png.end() - 20)));
  Bytes tga = EncodeTga(w, h, px);
  EXPECT_FALSE(Decode(ImageLib::DecodeTGA, Bytes(tga.begin(), tga.end() - 1)));
  Bytes tgaRle = EncodeTga(w, h, px, true);
  EXPECT_FALSE(Decode(ImageLib::DecodeTGA, Bytes(tgaRle.begin(), tgaRle.end() - 3)));
}

TEST(HostileInputTest, CorruptBytesNeverCrash) {
  const int w = 16, h = 8;
  auto px = Pattern(w, h, true);
  std::vector<uint8_t> idx(w * h);
  for (int i = 0; i < w * h; ++i) idx[i] = static_cast<uint8_t>(i % 7);
  std::vector<uint32_t> pal(8, 0xFF102030);
  struct Case {
    Decoder decode;
    Bytes file;
  } cases[] = {{ImageLib::DecodePNG, EncodePng(w, h, px)},
               {ImageLib::DecodeJPEG, EncodeJpeg(w, h, px)},
               {ImageLib::DecodeGIF, EncodeGif(w, h, idx, pal)},
               {ImageLib::DecodeTGA, EncodeTga(w, h, px, true)}};
  // The fixed seed gives the same corruptions on every run. Each of 200 copies per format has four
  // random bytes replaced. The test passes as long as nothing crashes.
  std::mt19937 rng(99);
  for (const auto& c : cases)
    for (int round = 0; round < 200; ++round) {
      Bytes b = c.file;
      for (int k = 0; k < 4; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
      std::unique_ptr<Image> img(c.decode(b.data(), b.size()));
    }
}

TEST(HostileInputTest, HugeDeclaredSizesFailWithoutAllocating) {
  // TGA 65535 x 65535 with no pixel data.
  Bytes tga = EncodeTga(1, 1, {0});
  // Width and height bytes set to 0xFF declare 65535 by 65535. Setting type byte 2 to 10 repeats
  // the check with the run-length type.
  tga[12] = tga[13] = tga[14] = tga[15] = 0xFF;
  EXPECT_FALSE(Decode(ImageLib::DecodeTGA, tga));
  tga[2] = 10;
  EXPECT_FALSE(Decode(ImageLib::DecodeTGA, tga));
  // GIF 32767 x 32767: over the pixel limit.
  Bytes gif = EncodeGif(2, 2, {0, 1, 0, 1}, {0xFF000000, 0xFFFFFFFF});
  size_t desc = gif.size();
  // The image descriptor is found as a 0x2C byte followed by the 2x2 size. Its size fields are
  // then set to 0x7FFF, and later to a high byte of 0x80.
  for (size_t i = 0; i + 9 < gif.size(); ++i)
    if (gif[i] == 0x2C && gif[i + 5] == 2 && gif[i + 7] == 2) desc = i;
  ASSERT_LT(desc, gif.size());
  gif[desc + 5] = gif[desc + 7] = 0xFF;
  gif[desc + 6] = gif[desc + 8] = 0x7F;
  EXPECT_FALSE(Decode(ImageLib::DecodeGIF, gif));
  // Negative (>= 32768) sizes are refused too.
  gif[desc + 6] = 0x80;
  EXPECT_FALSE(Decode(ImageLib::DecodeGIF, gif));
  // PNG header claiming 1000000 x 1000000.
  Bytes png = EncodePng(1, 1, {0xFF000000});
  // The IHDR width and height are big-endian at bytes 16 to 23, just after the signature and chunk
  // header.
  png[16] = 0x00, png[17] = 0x0F, png[18] = 0x42, png[19] = 0x40;
  png[20] = 0x00, png[21] = 0x0F, png[22] = 0x42, png[23] = 0x40;
  EXPECT_FALSE(Decode(ImageLib::DecodePNG, png));
}

TEST(HostileInputTest, GifCodesAndPalettesOutOfRange) {
  // Minimum code size 2, then a code far above the next free code: the image
  // ends there; what was decoded stays.
  Bytes gif = EncodeGif(4, 1, {1, 1, 1, 1}, {0xFF000000, 0xFF00FF00});
  // The image descriptor is 10 bytes including 0x2C, and the file has no local table. The byte
  // after the descriptor is therefore the minimum code size.
  size_t lzw = gif.size() - 2;  // trailer and block end
  // Find the data block: the byte after the minimum code size.
  for (size_t i = 0; i + 1 < gif.size(); ++i)
    if (gif[i] == 0x2C) lzw = i + 10;  // descriptor (10 bytes incl. 0x2C)
  ASSERT_EQ(gif[lzw], 2);
  Bytes bad(gif.begin(), gif.begin() + lzw + 1);
  // clear(4), 1, then 7 (> next free 6): 3 bits each: 100 001 111 -> bytes.
  uint32_t bits = 4 | 1 << 3 | 7 << 6;
  const uint8_t data[] = {2, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0, 0x3B};
  bad.insert(bad.end(), data, data + sizeof data);
  auto img = Decode(ImageLib::DecodeGIF, bad);
  ASSERT_TRUE(img);
  // The literal 1 is decoded as palette entry 1, green, before the bad code stops decoding.
  EXPECT_EQ(img->bits[0], 0xFF00FF00u);
  EXPECT_EQ(img->bits[1], 0u);  // not reached

  // A table code straight after the clear code (6 = the next free code, then
  // 6 again) would make an entry its own prefix: decoding stops there instead
  // of walking that chain for ever.
  Bytes wideRow = EncodeGif(16, 1, std::vector<uint8_t>(16, 1), {0xFF000000, 0xFF00FF00});
  size_t wideLzw = 0;
  for (size_t i = 0; i + 1 < wideRow.size(); ++i)
    if (wideRow[i] == 0x2C) wideLzw = i + 10;
  ASSERT_EQ(wideRow[wideLzw], 2);
  Bytes selfRef(wideRow.begin(), wideRow.begin() + wideLzw + 1);
  // Clear, then code 6 three times, at 3 bits each. Only the low two bytes are stored.
  bits = 4 | 6 << 3 | 6 << 6 | 6 << 9;
  const uint8_t loop[] = {2, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0, 0x3B};
  selfRef.insert(selfRef.end(), loop, loop + sizeof loop);
  auto stopped = Decode(ImageLib::DecodeGIF, selfRef);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->bits[0], 0u);

  // A minimum code size above 11 is refused.
  Bytes big = gif;
  // Overwrites the minimum code size found above.
  big[lzw] = 12;
  EXPECT_FALSE(Decode(ImageLib::DecodeGIF, big));

  // Indices beyond a 2-entry table read as opaque black, not out of bounds.
  std::vector<uint8_t> idx = {0, 1, 3, 3};
  Bytes wide = EncodeGif(4, 1, idx, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  // Shrink the declared table to 2 entries by rewriting the packed byte and
  // dropping the last two entries.
  wide[10] = 0x80;
  wide.erase(wide.begin() + 13 + 6, wide.begin() + 13 + 12);
  auto w2 = Decode(ImageLib::DecodeGIF, wide);
  ASSERT_TRUE(w2);
  EXPECT_EQ(w2->bits[1], 0xFF00FF00u);
  EXPECT_EQ(w2->bits[2], 0xFF000000u);
}

TEST(J2KTest, DecodesThroughTheCodecModule) {
  // The codec module must load here. Each case then round-trips exactly, since the encoder is
  // lossless, for jp2 files and raw codestreams alike. The module is freed at the end, so later
  // tests start without it loaded.
  ASSERT_TRUE(ImageLib::LoadJ2KCodec());
  const int w = 7, h = 5;
  auto rgba = Pattern(w, h, true);
  auto rgb = Pattern(w, h, false);
  std::vector<uint32_t> grey(w * h);
  for (int i = 0; i < w * h; ++i) grey[i] = 0xFF000000u | (i * 5) * 0x010101u;
  struct Case {
    int comps;
    bool jp2;
    const std::vector<uint32_t>* px;
  } cases[] = {{4, true, &rgba}, {3, true, &rgb}, {1, true, &grey}, {3, false, &rgb}, {4, false, &rgba}};
  for (const auto& c : cases) {
    Bytes file = EncodeJ2K(w, h, *c.px, c.comps, c.jp2);
    ASSERT_FALSE(file.empty());
    auto img = Decode(ImageLib::DecodeJ2K, file);
    ASSERT_TRUE(img) << c.comps << " " << c.jp2;
    EXPECT_EQ(Pixels(img.get()), *c.px) << c.comps << " " << c.jp2;
  }
  // Five bytes of garbage and half of a valid file must both fail.
  EXPECT_FALSE(Decode(ImageLib::DecodeJ2K, Bytes{1, 2, 3, 4, 5}));
  Bytes file = EncodeJ2K(w, h, rgb, 3, true);
  EXPECT_FALSE(Decode(ImageLib::DecodeJ2K, Bytes(file.begin(), file.begin() + file.size() / 2)));
  ImageLib::FreeJ2KCodec();
}

TEST(J2KTest, MissingModuleReadsNothing) {
  // The codec is freed and re-registered, then the module is hidden, so loading fails and decoding
  // returns nothing. The module is shown again at the end for later tests.
  ImageLib::FreeJ2KCodec();
  ImageLib::RegisterJ2KCodecModule();
  platform::HideModule("j2k-codec.dll");
  EXPECT_FALSE(ImageLib::LoadJ2KCodec());
  Bytes file = EncodeJ2K(2, 2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}, 3, true);
  EXPECT_FALSE(Decode(ImageLib::DecodeJ2K, file));
  platform::HideModule("j2k-codec.dll", false);
}

// pic.bmp and pic.jpeg do not exist, so they fail. The jp2 file fails while the codec is unloaded
// and loads once it is back. It is found under the bare name "j2k" as well.
TEST_F(TempFiles, LoadImageFileChoosesByExtension) {
  const int w = 3, h = 2;
  auto px = Pattern(w, h, false);
  Put("pic.png", EncodePng(w, h, px));
  Put("other.tga", EncodeTga(w, h, px));
  std::unique_ptr<Image> a(ImageLib::LoadImageFile(dir + "/pic.png", false));
  ASSERT_TRUE(a);
  EXPECT_EQ(Pixels(a.get()), px);
  std::unique_ptr<Image> b(ImageLib::LoadImageFile(dir + "/pic.PNG", false));  // read as pic.png
  EXPECT_TRUE(b);
  std::unique_ptr<Image> c(ImageLib::LoadImageFile(dir + "/pic", false));  // every extension tried
  EXPECT_TRUE(c);
  std::unique_ptr<Image> d(ImageLib::LoadImageFile(dir + "/other", false));
  ASSERT_TRUE(d);
  EXPECT_EQ(Pixels(d.get()), px);
  EXPECT_FALSE(ImageLib::LoadImageFile(dir + "/pic.bmp", false));
  EXPECT_FALSE(ImageLib::LoadImageFile(dir + "/pic.jpeg", false));
  EXPECT_FALSE(ImageLib::LoadImageFile(dir + "/missing.png", true));
  Put("j2k.jp2", EncodeJ2K(w, h, px, 3, true));
  ImageLib::FreeJ2KCodec();
  EXPECT_FALSE(ImageLib::LoadImageFile(dir + "/j2k.jp2", false));
  ASSERT_TRUE(ImageLib::LoadJ2KCodec());
  std::unique_ptr<Image> j(ImageLib::LoadImageFile(dir + "/j2k", false));
  ASSERT_TRUE(j);
  EXPECT_EQ(Pixels(j.get()), px);
  ImageLib::FreeJ2KCodec();
}

// The colour comes from sprite.png. The alpha comes from the blue byte of the "_" file beside it,
// so pixel i gets alpha i*50.
TEST_F(TempFiles, AlphaFilesAreMerged) {
  const int w = 3, h = 2;
  std::vector<uint32_t> colour(w * h, 0xFF112233);
  std::vector<uint32_t> alpha(w * h);
  for (int i = 0; i < w * h; ++i) alpha[i] = 0xFF000000u | static_cast<uint32_t>(i * 40) << 8 | static_cast<uint32_t>(i * 50);
  Put("sub/sprite.png", EncodePng(w, h, colour));
  Put("sub/_sprite.png", EncodePng(w, h, alpha));
  std::unique_ptr<Image> img(ImageLib::LoadImageFile(dir + "/sub/sprite.png", true));
  ASSERT_TRUE(img);
  for (int i = 0; i < w * h; ++i) EXPECT_EQ(img->bits[i], static_cast<uint32_t>(i * 50) << 24 | 0x112233u);

  // Alpha file alone: (blue << 24) | the compose colour.
  Put("_lonely.png", EncodePng(w, h, alpha));
  std::unique_ptr<Image> lone(ImageLib::LoadImageFile(dir + "/lonely.png", true));
  ASSERT_TRUE(lone);
  EXPECT_EQ(lone->bits[1], 50u << 24 | 0xFFFFFFu);
  // The compose colour is put back before the check, so a failed expectation does not leave it
  // changed for later tests.
  ImageLib::gAlphaComposeColor = 0x0000FF;
  std::unique_ptr<Image> blue(ImageLib::LoadImageFile(dir + "/lonely.png", true));
  ImageLib::gAlphaComposeColor = 0xFFFFFF;
  EXPECT_EQ(blue->bits[2], 100u << 24 | 0x0000FFu);

  // An alpha file of another size is ignored.
  Put("odd.png", EncodePng(w, h, colour));
  Put("_odd.png", EncodePng(1, 1, {0xFF000000}));
  std::unique_ptr<Image> odd(ImageLib::LoadImageFile(dir + "/odd.png", true));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->bits[0], 0xFF112233u);

  // Not found beside the file: "_" before the whole (relative) path.
  Put("deep/tile.png", EncodePng(w, h, colour));
  Put("_deep/tile.png", EncodePng(w, h, alpha));
  // The working directory is switched so that the relative path resolves inside the temp
  // directory. It is restored before any assertion can return early.
  auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::unique_ptr<Image> tile(ImageLib::LoadImageFile("deep/tile.png", true));
  std::filesystem::current_path(saved);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->bits[3], 150u << 24 | 0x112233u);
}
