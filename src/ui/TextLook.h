// The look of a widget's text: font, offset and alignments, with the
// attributes that set them (Font, TextColor, TextAlignH, TextAlignV and
// TextOffset), shared by the text label and the edit field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "graphics/Font.h"
#include "graphics/Image.h"

namespace Kite {

class WidgetEx;

struct TextLook {
  FontRef font;  // the resource manager's, kept while the widget lives
  Point textOffset;
  int8_t textAlignH = 0;
  int8_t textAlignV = 0;
};

// Applies one of the text attributes to the look (the colour as colour 1 of
// the widget) and repaints the widget; the attribute's result, or nothing
// when the name is not a text attribute.
std::optional<bool> SetTextLookAttribute(WidgetEx* widget, TextLook* look, const std::string& attrName,
                                         const std::string& value);

}  // namespace Kite
