// Helpers of the widget kind tests: a font of fixed-size boxes, strips of
// flat-coloured cells, a canvas to read drawn pixels back, and a widget
// manager without an application to drive widgets by mouse and keyboard.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/WidgetManager.h"

namespace Kite {
namespace kinds_test {

// Every character is 6 pixels wide; height 10, ascent 8.
class BoxFont : public Font {
 public:
  BoxFont() {
    mAscent = 8;
    mHeight = 10;
  }
  int StringWidth(const std::wstring& text) override { return 6 * static_cast<int>(text.size()); }
  int CharWidth(wchar_t) override { return 6; }
  void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip) override {
    for (size_t i = 0; i < text.size() && i < 4096; ++i) {
      if (text[i] == L' ') continue;
      const Rect r = Rect(static_cast<int>(g->mTransX) + x + 6 * static_cast<int>(i),
                          static_cast<int>(g->mTransY) + y - 8, 5, 10)
                         .Intersection(clip);
      g->GetDestImage()->FillRect(r, color, 0);
    }
  }
  Font* Duplicate() override { return new BoxFont(*this); }
};

// cols x rows cells of cellW x cellH; cell n is the opaque colour CellColor(n).
inline uint32_t CellColor(int n) { return 0x102030u * static_cast<uint32_t>(n + 1) & 0xFFFFFFu; }
inline void MakeStrip(MemoryImage& image, int cols, int rows, int cellW, int cellH) {
  image.Create(cols * cellW, rows * cellH);
  image.mNumCols = cols;
  image.mNumRows = rows;
  uint32_t* bits = image.GetBits();
  for (int py = 0; py < rows * cellH; ++py)
    for (int px = 0; px < cols * cellW; ++px)
      bits[py * cols * cellW + px] = 0xFF000000u | CellColor((py / cellH) * cols + px / cellW);
  image.BitsChanged();
}

// Drawing an opaque pixel may lose one step per channel.
inline bool Near(uint32_t actual, uint32_t expected) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
    if (a < e - 2 || a > e + 2) return false;
  }
  return true;
}

// A black canvas a widget is drawn into at its own position.
class Canvas {
 public:
  Canvas(int w, int h) : width(w), height(h) {
    image.Create(w, h);
    Clear();
  }
  void Clear() { std::fill(image.GetBits(), image.GetBits() + width * height, 0xFF000000u); }
  void Draw(Widget* widget) {
    Graphics g(&image);
    g.Translate(widget->x, widget->y);
    g.SetClipRect(0, 0, widget->width, widget->height);
    widget->Draw(&g);
  }
  uint32_t At(int px, int py) { return image.GetBits()[py * width + px] & 0xFFFFFFu; }
  MemoryImage image;
  int width, height;
};

// A widget manager over an 800 x 600 memory screen, no application.
class ManagerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = new WidgetManager(nullptr);
    screen.Create(800, 600);
    std::fill(screen.GetBits(), screen.GetBits() + 800 * 600, 0xFF000000u);
    manager->SetImage(&screen);
  }
  void TearDown() override { delete manager; }
  void Click(int px, int py) {
    manager->MouseMove(px, py);
    manager->MouseDown(px, py, 1);
    manager->MouseUp(px, py, 1);
  }
  void Drag(int fromX, int fromY, int toX, int toY, int steps) {
    manager->MouseMove(fromX, fromY);
    manager->MouseDown(fromX, fromY, 1);
    for (int i = 1; i <= steps; ++i)
      manager->MouseDrag(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    manager->MouseUp(toX, toY, 1);
  }
  void Update(int count = 1) {
    for (int i = 0; i < count; ++i) manager->UpdateFrame();
  }
  uint32_t Pixel(int px, int py) { return screen.GetBits()[py * 800 + px] & 0xFFFFFFu; }

  WidgetManager* manager = nullptr;
  MemoryImage screen;
};

}  // namespace kinds_test
}  // namespace Kite
