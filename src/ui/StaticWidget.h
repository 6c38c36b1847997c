// The "Static" element: an image widget with a word-wrapped line or block of
// localised text in colour 1 over its picture. Base of buttons, list items
// and tooltips.
#pragma once

#include <string>

#include "ui/ImageWidget.h"

namespace Kite {

class Font;

class StaticWidget : public ImageWidget {
 public:
  StaticWidget();

  void Draw(Graphics* g) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  void SetText(const std::wstring& newText);
  // The string table's text of the key; empty when the key is missing.
  void SetTextKey(const std::string& key);
  void SetTextColor(const Color& color);

  Font* font = nullptr;  // owned by the resource manager
  std::wstring text;
  Point textOffset;
  int8_t textAlignH = 0;  // 0 centre, 1 right, other left
  int8_t textAlignV = 0;  // 0 centre, > 0 bottom, < 0 top
  int32_t lineSpacing = 0;
};

}  // namespace Kite
