// Abstract font: measuring and drawing of wide text. Bitmap fonts (ImageFont)
// and system fonts (SysFont) implement it; Graphics draws text only through it.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/Color.h"
#include "graphics/Rect.h"

namespace Kite {

class Graphics;

class Font {
 public:
  int32_t mAscent = 0;
  int32_t mAscentPadding = 0;
  int32_t mHeight = 0;
  int32_t mLineSpacingOffset = 0;

  Font() = default;
  Font(const Font& other) = default;
  virtual ~Font() = default;

  virtual int GetAscent() { return mAscent; }
  virtual int GetAscentPadding() { return mAscentPadding; }
  virtual int GetDescent() { return mHeight - mAscent; }
  virtual int GetHeight() { return mHeight; }
  virtual int GetLineSpacingOffset() { return mLineSpacingOffset; }
  virtual int GetLineSpacing() { return mHeight + mLineSpacingOffset; }
  virtual int StringWidth(const std::wstring& text) {
    (void)text;
    return 0;
  }
  virtual int CharWidth(wchar_t ch) { return StringWidth(std::wstring(1, ch)); }
  virtual int CharWidthKern(wchar_t ch, wchar_t prevChar) {
    (void)prevChar;
    return CharWidth(ch);
  }
  // x is the left end of the text, y its baseline.
  virtual void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                          const Rect& clipRect) {
    (void)g, (void)x, (void)y, (void)text, (void)color, (void)clipRect;
  }
  virtual Font* Duplicate() = 0;
};

}  // namespace Kite
