#include "ui/StaticWidget.h"

#include <cstdlib>

#include "graphics/Graphics.h"
#include "resources/StringManager.h"
#include "ui/AttributeValues.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

StaticWidget::StaticWidget() {
  kind = WIDGETKIND_STATIC;
  SetColor(1, Color::White);
}

void StaticWidget::SetText(const std::wstring& newText) {
  text = newText;
  Invalidate();
}

void StaticWidget::SetTextKey(const std::string& key) {
  StringManager* strings = StringManager::instance();
  text = strings != nullptr ? strings->GetString(key, std::wstring()) : std::wstring();
  Invalidate();
}

void StaticWidget::SetTextColor(const Color& color) {
  SetColor(1, color);
  Invalidate();
}

bool StaticWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName.compare(0, 4, "Text") != 0 && attrName != "Font") return ImageWidget::SetAttribute(attrName, value);
  if (attrName == "Font") {
    font = LookupFont(value);
    Invalidate();
    return true;
  }
  if (attrName == "Text") {
    SetTextKey(value);
    return true;
  }
  if (attrName == "TextColor") return WidgetEx::SetAttribute("Color1", value);
  int32_t v = 0;
  if (attrName == "TextAlignH" || attrName == "TextAlignV") {
    if (!StringToInt(value, &v)) return false;
    (attrName == "TextAlignH" ? textAlignH : textAlignV) = static_cast<int8_t>(v);
    Invalidate();
    return true;
  }
  if (attrName == "TextOffset") {
    int32_t pair[2] = {textOffset.x, textOffset.y};
    const bool ok = ParseIntPair(ListValue(value), kAttributeListSeparators, pair);
    textOffset.x = pair[0], textOffset.y = pair[1];
    Invalidate();
    return ok;
  }
  if (attrName == "TextLineSpacing") {
    StringToInt(value, &v);  // a value that does not parse gives 0
    lineSpacing = v;
    Invalidate();
    return true;
  }
  return ImageWidget::SetAttribute(attrName, value);
}

void StaticWidget::Draw(Graphics* g) {
  ImageWidget::Draw(g);
  if (font == nullptr) return;
  g->SetFont(font);
  const int left = textOffset.x > 0 ? textOffset.x : 0;
  Rect box(left, textOffset.y, width - std::abs(textOffset.x), 0);
  const int h = GetWordWrappedHeight(g, box.width, text, lineSpacing);
  if (textAlignV == 0) {
    const int diff = height - h;
    box.y = textOffset.y + (diff >= 0 ? diff / 2 : -((-diff + 1) / 2));  // rounded toward minus infinity
  } else if (textAlignV > 0) {
    box.y = textOffset.y + height - h;
  }
  const Color saved = g->GetColor();
  g->SetColor(GetColor(1));
  g->WriteWordWrapped(box, text, lineSpacing, textAlignH, nullptr);
  g->SetColor(saved);
}

}  // namespace Kite
