// Composite scenes compared with golden PNG images under data/. A mismatch
// writes the actual picture beside the expected one (<name>.actual.png) for a
// person to look at. KITE_UPDATE_GOLDEN=1 rewrites the golden images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "TestImages.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"

using namespace Kite;

namespace {

std::unique_ptr<MemoryImage> Sprite(int w, int h, uint32_t rgb) {
  // A disc with a soft edge: opaque inside, graded alpha at the rim,
  // transparent outside.
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  float cx = (w - 1) / 2.0f, cy = (h - 1) / 2.0f, r = std::min(w, h) / 2.0f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float d = std::hypot(x - cx, y - cy);
      float a = std::clamp((r - d) / 3.0f, 0.0f, 1.0f);
      px[y * w + x] = static_cast<uint32_t>(a * 255.0f) << 24 | rgb;
    }
  auto img = std::make_unique<MemoryImage>();
  img->SetBits(px.data(), w, h, true);
  return img;
}

std::unique_ptr<MemoryImage> Background(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[y * w + x] = 0xFF000000u | static_cast<uint32_t>(x * 255 / w) << 16 | static_cast<uint32_t>(y * 255 / h) << 8 | 0x40;
  auto img = std::make_unique<MemoryImage>();
  img->SetBits(px.data(), w, h, true);
  return img;
}

}  // namespace

TEST(GoldenTest, SpritesFillsAndLines) {
  auto dest = Background(96, 64);
  auto red = Sprite(24, 24, 0xE03020);
  auto blue = Sprite(20, 20, 0x2050F0);
  Graphics g(dest.get());
  g.DrawImage(red.get(), 4, 4);
  g.DrawImage(red.get(), 80, 40);  // partly outside: clipped by the context
  g.SetDrawMode(DRAWMODE_ADDITIVE);
  g.DrawImage(blue.get(), 16, 12);
  g.SetDrawMode(DRAWMODE_NORMAL);
  g.SetColorizeImages(true);
  g.SetColor(Color(255, 255, 0, 160));
  g.DrawImage(blue.get(), 40, 30);
  g.SetColor(Color(0, 0, 0, 96));
  g.FillRect(50, 4, 40, 14);
  g.SetColor(Color(255, 255, 255));
  g.DrawRect(2, 2, 91, 59);
  g.DrawLine(0, 63, 95, 20);
  g.SetColor(Color(0, 255, 128, 200));
  g.DrawLineAA(5, 60, 60, 35);
  g.DrawLineAA(70, 5, 75, 60);
  KiteTest::CheckGolden("golden_sprites", *dest);
}

TEST(GoldenTest, RotatedStretchedAndMatrix) {
  SwRasterizerInit();
  auto dest = Background(96, 64);
  auto sprite = Sprite(16, 16, 0x30C060);
  Graphics g(dest.get());
  g.DrawImageRotated(sprite.get(), 8, 8, 0.6);
  g.DrawImage(sprite.get(), Rect(40, 4, 40, 24), Rect(0, 0, 16, 16));
  g.SetFastStretch(true);
  g.DrawImage(sprite.get(), Rect(4, 34, 30, 26), Rect(0, 0, 16, 16));
  Matrix3 m;
  m.Scale(1.5f, 0.75f);
  m.RotateDeg(30);
  g.SetLinearBlend(true);
  g.DrawImageMatrix(sprite.get(), m, 62, 46);
  KiteTest::CheckGolden("golden_transforms", *dest);
}
