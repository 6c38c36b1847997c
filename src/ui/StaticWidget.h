// The "Static" element: an image widget with a word-wrapped line or block of
// localised text in colour 1 over its picture. Base of buttons, list items
// and tooltips.
#pragma once

#include <string>

#include "graphics/Graphics.h"
#include "ui/ImageWidget.h"
#include "ui/TextLook.h"

namespace Kite {

class StaticWidget : public ImageWidget, public TextLook {
 public:
  StaticWidget();

  void Draw(Graphics* g) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  void SetText(const std::wstring& newText);
  // The string table's text of the key; empty when the key is missing.
  void SetTextKey(const std::string& key);
  void SetTextColor(const Color& color);

  // The text look's alignments: horizontally 0 centre, 1 right, other
  // left; vertically 0 centre, > 0 bottom, < 0 top.
  std::wstring text;
  int32_t lineSpacing = 0;

 private:
  // The text laid out as it was last drawn, kept while the text, the font,
  // the wrapping width, the line spacing and the escape rule stay: a redraw
  // then costs the lines in view, not the whole text.
  struct TextLayoutCache {
    bool valid = false;
    std::wstring text;
    FontRef font;
    int width = 0;
    int32_t lineSpacing = 0;
    bool escapes = true;
    Graphics::WrappedLayout layout;
  };
  const Graphics::WrappedLayout& TextLayout(Graphics* g, int width);
  TextLayoutCache mTextLayout;
};

}  // namespace Kite
