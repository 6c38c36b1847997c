/*
 * A label drawn over an ImageWidget. The text is set directly or looked up by key in the string
 * table, and colour 1 holds its colour. Draw paints the image, then wraps the text inside a box
 * shifted by textOffset and aligned vertically, reusing the layout cached by TextLayout.
 */
#include "ui/StaticWidget.h"

#include <cstdlib>

#include "graphics/Graphics.h"
#include "resources/StringManager.h"
#include "util/Common.h"

namespace Kite {

StaticWidget::StaticWidget() {
  kind = WIDGETKIND_STATIC;
  // Colour 1 is the text colour that Draw writes with.
  SetColor(1, Color::White);
}

void StaticWidget::SetText(const std::wstring& newText) {
  text = newText;
  Invalidate();
}

void StaticWidget::SetTextKey(const std::string& key) {
  StringManager* strings = StringManager::instance();
  // Without a string manager the text becomes empty.
  text = strings != nullptr ? strings->GetString(key, std::wstring()) : std::wstring();
  Invalidate();
}

void StaticWidget::SetTextColor(const Color& color) {
  SetColor(1, color);
  Invalidate();
}

bool StaticWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  // Only "Font" and names starting with "Text" are handled here; others starting with "Text" that
  // no branch takes still fall to the base.
  if (attrName.compare(0, 4, "Text") != 0 && attrName != "Font") return ImageWidget::SetAttribute(attrName, value);
  if (attrName == "Text") {
    SetTextKey(value);
    return true;
  }
  if (const std::optional<bool> taken = SetTextLookAttribute(this, this, attrName, value)) return *taken;
  int32_t v = 0;
  if (attrName == "TextLineSpacing") {
    StringToInt(value, &v);  // a value that does not parse gives 0
    lineSpacing = v;
    Invalidate();
    return true;
  }
  return ImageWidget::SetAttribute(attrName, value);
}

const Graphics::WrappedLayout& StaticWidget::TextLayout(Graphics* g, int wrapWidth) {
  TextLayoutCache& c = mTextLayout;
  // Rebuilt when any input differs; the font is compared by pointer.
  if (!c.valid || c.font.get() != font.get() || c.width != wrapWidth || c.lineSpacing != lineSpacing ||
      c.escapes != g->mWriteColoredString || c.text != text) {
    c.layout = g->LayOutWordWrapped(text, wrapWidth, lineSpacing);
    c.text = text;
    c.font = font;
    c.width = wrapWidth;
    c.lineSpacing = lineSpacing;
    c.escapes = g->mWriteColoredString;
    c.valid = true;
  }
  return c.layout;
}

void StaticWidget::Draw(Graphics* g) {
  ImageWidget::Draw(g);
  if (font == nullptr) return;
  g->SetFont(font);
  // The box loses |x| from its width on whichever side the offset points: width 100 with offset 8
  // gives left 8 and width 92, while offset -8 gives left 0 and width 92.
  const int left = textOffset.x > 0 ? textOffset.x : 0;
  Rect box(left, textOffset.y, width - std::abs(textOffset.x), 0);
  const Graphics::WrappedLayout& layout = TextLayout(g, box.width);
  // The height is measured with the escapes read (as a measure always is).
  const int h = g->mWriteColoredString ? layout.height : GetWordWrappedHeight(g, box.width, text, lineSpacing);
  // With alignment 0, height 10 and h 15, diff is -5 and the box moves up 3.
  if (textAlignV == 0) {
    const int diff = height - h;
    box.y = textOffset.y + (diff >= 0 ? diff / 2 : -((-diff + 1) / 2));  // rounded toward minus infinity
  } else if (textAlignV > 0) {
    box.y = textOffset.y + height - h;
  }
  // The caller's colour is restored after the text is written in colour 1.
  const Color saved = g->GetColor();
  g->SetColor(GetColor(1));
  g->WriteWordWrappedLayout(box, text, layout, lineSpacing, textAlignH);
  g->SetColor(saved);
}

}  // namespace Kite
