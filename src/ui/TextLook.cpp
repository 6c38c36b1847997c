/*
 * Handles the text attributes shared by text widgets. It returns nullopt for any other name, so
 * the caller goes on to its own attributes, and otherwise returns whether the value was accepted.
 */
#include "ui/TextLook.h"

#include "ui/AttributeValues.h"
#include "ui/ImageWidget.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

std::optional<bool> SetTextLookAttribute(WidgetEx* widget, TextLook* look, const std::string& attrName,
                                         const std::string& value) {
  if (attrName == "Font") {
    look->font = LookupFont(value);
    widget->Invalidate();
    return true;
  }
  // Goes straight to WidgetEx's own handler for "Color1", bypassing overrides.
  if (attrName == "TextColor") return widget->WidgetEx::SetAttribute("Color1", value);
  if (attrName == "TextAlignH" || attrName == "TextAlignV") {
    int32_t v = 0;
    if (!StringToInt(value, &v)) return false;
    (attrName == "TextAlignH" ? look->textAlignH : look->textAlignV) = static_cast<int8_t>(v);
    widget->Invalidate();
    return true;
  }
  if (attrName == "TextOffset") {
    // Preloaded with the current offset, so fields the parse leaves untouched keep their values;
    // the pair is stored and repainted even when ok is false.
    int32_t pair[2] = {look->textOffset.x, look->textOffset.y};
    const bool ok = ParseIntPair(ListValue(value), kAttributeListSeparators, pair);
    look->textOffset.x = pair[0], look->textOffset.y = pair[1];
    widget->Invalidate();
    return ok;
  }
  return std::nullopt;
}

}  // namespace Kite
