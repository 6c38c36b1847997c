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

// The fonts of the resource manager are shared with what draws with them.
// ShareFont enters a font its owner made; RetireFont is the owner letting go
// of it: the font is deleted at once when nothing draws with it, otherwise
// when the last FontRef to it goes (a screen still showing when its fonts'
// resource group is unloaded keeps drawing with them). A font not entered
// (made by a test, or by hand) is never deleted here.
void ShareFont(Font* font);
void RetireFont(Font* font);
// Deletes the retired fonts that something still draws with: called when the
// application whose pictures they draw from goes. What still holds one is
// past drawing; letting it go then touches nothing.
void DeleteRetiredFonts();

// A font kept by something that draws with it: a widget's or a scene
// object's font. It reads as a plain Font pointer.
class FontRef {
 public:
  FontRef() = default;
  FontRef(Font* font) { Take(font); }  // NOLINT: a looked-up font is assigned as it is
  FontRef(const FontRef& other) { Take(other.mFont); }
  FontRef& operator=(const FontRef& other) {
    if (this != &other) Reset(other.mFont);
    return *this;
  }
  FontRef& operator=(Font* font) {
    Reset(font);
    return *this;
  }
  ~FontRef() { Let(); }

  Font* get() const { return mFont; }
  operator Font*() const { return mFont; }  // NOLINT
  Font* operator->() const { return mFont; }

 private:
  void Take(Font* font);
  void Let();
  void Reset(Font* font) {
    if (font == mFont) return;
    Let();
    Take(font);
  }

  Font* mFont = nullptr;
  bool mCounted = false;  // the font is a shared one and counts this use
};

}  // namespace Kite
