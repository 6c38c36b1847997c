// A test font whose every character is a solid block 6 pixels wide and 10
// high in an advance of 8, standing on the baseline 2 pixels above its
// bottom; a space leaves its advance empty.
#pragma once

#include <string>

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace KiteTest {

class BlockFont : public Kite::Font {
 public:
  BlockFont() {
    mAscent = 8;
    mHeight = 10;
  }
  int StringWidth(const std::wstring& text) override { return 8 * static_cast<int>(text.size()); }
  void DrawString(Kite::Graphics* g, int x, int y, const std::wstring& text, const Kite::Color& color,
                  const Kite::Rect&) override {
    Kite::Color saved = g->GetColor();
    g->SetColor(color);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] != L' ') g->FillRect(x + 8 * static_cast<int>(i) + 1, y - 8, 6, 10);
    g->SetColor(saved);
  }
  Kite::Font* Duplicate() override { return new BlockFont(*this); }
};

}  // namespace KiteTest
