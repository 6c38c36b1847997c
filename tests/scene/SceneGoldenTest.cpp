// Golden frames of a small scene (a fading panel, a moving square, a sprite
// switching cells while it grows) at chosen times, with key pixels checked
// against the keys' interpolation by hand. KITE_UPDATE_GOLDEN=1 rewrites
// the golden image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../graphics/TestImages.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/XMLParser.h"
#include "scene/SceneReader.h"
#include "scene/SceneSprite.h"
#include "swtri/SwRasterizer.h"

using namespace Kite;

namespace {

const char kScene[] = R"(<body resource_group="Test">
<object id="root">
  <animation ftl="0.1"><key frame="0"/><key frame="20"/></animation>
  <childs>
    <object id="panel" type="polygon">
      <animation ftl="0.1"><key frame="0" position="4;4" quad="0;0;20;0;20;20;0;20" color="255,0,0,255"/>
        <key frame="10" position="4;4" quad="0;0;20;0;20;20;0;20" color="255,0,0,0"/></animation>
    </object>
    <object id="mover" type="polygon">
      <animation ftl="0.1"><key frame="0" position="10;30" quad="-4;-4;4;-4;4;4;-4;4" color="0,255,0,255"/>
        <key frame="20" position="50;30" quad="-4;-4;4;-4;4;4;-4;4" color="0,255,0,255"/></animation>
    </object>
    <object id="logo" type="sprite" texture="IMAGE_LOGO">
      <animation ftl="0.1">
        <key frame="0" position="40;4" quad="0;0;8;0;8;8;0;8" texture_cell="0;0" interp="0"/>
        <key frame="10" position="40;4" quad="0;0;8;0;8;8;0;8" texture_cell="1;0" scale="1;1"/>
        <key frame="20" position="40;4" quad="0;0;8;0;8;8;0;8" texture_cell="1;0" scale="2;2"/>
      </animation>
    </object>
  </childs>
</object></body>)";

constexpr int kW = 64, kH = 48;

uint32_t At(MemoryImage& img, int x, int y) { return img.GetBits()[y * img.GetWidth() + x]; }
int Red(uint32_t p) { return (p >> 16) & 0xFF; }
int Green(uint32_t p) { return (p >> 8) & 0xFF; }

struct GoldenScene : ::testing::Test {
  SceneObject root;
  MemoryImage logo;  // two 8 x 8 cells: blue, then yellow
  static void SetUpTestSuite() { SwRasterizerInit(); }
  void SetUp() override {
    std::vector<uint32_t> px(16 * 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) px[y * 16 + x] = x < 8 ? 0xFF0000FFu : 0xFFFFFF00u;
    logo.SetBits(px.data(), 16, 8, true);
    logo.mNumCols = 2;
    XMLParser parser;
    parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
    ASSERT_TRUE(parser.OpenMemory(kScene, sizeof(kScene) - 1));
    SceneReader reader(&root, nullptr);
    ASSERT_TRUE(reader.ReadParser(parser));
    ASSERT_FALSE(reader.HadXmlError());
    // The image a resource group would give.
    static_cast<SceneSprite*>(root.FindById("logo"))->mImage = &logo;
    root.Rewind();
    root.RefreshRecursive();
    root.Play();
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5f); ++i) root.UpdateRecursive(0.01f);
  }
  void Render(MemoryImage& frame) {
    frame.Create(kW, kH);
    std::fill(frame.GetBits(), frame.GetBits() + kW * kH, 0xFF000000u);
    frame.BitsChanged();
    Graphics g(&frame);
    root.DrawRecursive(&g);
  }
};

}  // namespace

TEST_F(GoldenScene, FramesAtChosenTimes) {
  const float times[] = {0.0f, 0.5f, 1.2f, 1.5f};
  MemoryImage frames[4];
  float now = 0;
  for (int i = 0; i < 4; ++i) {
    Run(times[i] - now);
    now = times[i];
    Render(frames[i]);
  }

  // t = 0: the panel is opaque red; the mover's centre is at (10, 30); the
  // sprite shows cell 0 (blue) at (40, 4).
  EXPECT_EQ(At(frames[0], 10, 10) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Green(At(frames[0], 10, 30)), 255);
  EXPECT_EQ(At(frames[0], 44, 8) & 0xFFFFFF, 0x0000FFu);
  // t = 0.5 (frame 5 of 10): the panel's alpha is 255 + (int)(-255 x 0.5) = 128 over black.
  EXPECT_NEAR(Red(At(frames[1], 10, 10)), 128, 1);
  // The mover is a quarter of the way (frame 5 of 20): x = 10 + 40 x 0.25 = 20; its
  // square covers pixels 16..23 after the half-pixel shift.
  EXPECT_EQ(Green(At(frames[1], 16, 30)), 255);
  EXPECT_EQ(Green(At(frames[1], 23, 30)), 255);
  EXPECT_EQ(At(frames[1], 14, 30) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(frames[1], 25, 30) & 0xFFFFFF, 0u);
  // The sprite's first key holds: still cell 0 and its size.
  EXPECT_EQ(At(frames[1], 44, 8) & 0xFFFFFF, 0x0000FFu);
  // t = 1.2: the panel has faded out; the sprite shows cell 1 (yellow) at
  // scale 1.2: 9.6 pixels wide from x = 40.
  EXPECT_EQ(At(frames[2], 10, 10) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(frames[2], 44, 8) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(At(frames[2], 50, 8) & 0xFFFFFF, 0u);
  // t = 1.5: the mover at x = 10 + 40 x 0.75 = 40; the sprite half-way to
  // scale 2 (1.5): 12 pixels wide from x = 40.
  EXPECT_EQ(Green(At(frames[3], 40, 30)), 255);
  EXPECT_EQ(At(frames[3], 30, 30) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(frames[3], 50, 8) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(At(frames[3], 53, 8) & 0xFFFFFF, 0u);

  std::vector<uint32_t> strip(static_cast<size_t>(kW) * 4 * kH);
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) strip[static_cast<size_t>(y) * kW * 4 + i * kW + x] = At(frames[i], x, y);
  const std::string path = std::string(KITE_TEST_DATA) + "/golden_scene.png";
  if (std::getenv("KITE_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(KiteTest::WritePng(path, kW * 4, kH, strip.data()));
  }
  int w = 0, h = 0;
  std::vector<uint32_t> expected;
  ASSERT_TRUE(KiteTest::ReadPng(path, &w, &h, &expected)) << path;
  ASSERT_EQ(w, kW * 4);
  ASSERT_EQ(h, kH);
  int differing = 0;
  for (size_t i = 0; i < strip.size(); ++i) differing += (strip[i] | 0xFF000000u) != (expected[i] | 0xFF000000u);
  if (differing != 0) KiteTest::WritePng(std::string(KITE_TEST_DATA) + "/golden_scene.actual.png", kW * 4, kH, strip.data());
  EXPECT_EQ(differing, 0);
}
