/*
 * The widget draws its lines in one colour at a fixed row height, top down or bottom up. Layout
 * attributes set its font, colour, direction, row height and order. Drawing walks every line,
 * oldest or newest first, and hands only rows near the clip to the font.
 */
#include "screens/ListExWidget.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "scene/SceneMath.h"
#include "ui/AttributeValues.h"
#include "ui/ImageWidget.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

ListExWidget::ListExWidget() { SetColor(0, Color::White); }

size_t ListExWidget::AddLine(const std::wstring& text) {
  lines.push_back(Line{text, 0});
  Invalidate();
  return lines.size() - 1;
}

const ListExWidget::Line* ListExWidget::GetLine(size_t index) const {
  return index < lines.size() ? &lines[index] : nullptr;
}

bool ListExWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "Font") {
    font = LookupFont(value);
    Invalidate();
    return true;
  }
  if (attrName == "TextColor") {
    SetUserAttr(attrName, value);
    Rect rgba;
    // The four numbers are read as red, green, blue and alpha through a rectangle's fields. A
    // value that does not parse returns false and leaves the colour unchanged, though the raw text
    // is already stored.
    if (!ParseRect(ListValue(value), kAttributeListSeparators, rgba)) return false;
    SetColor(0, ClampedColor(Color(rgba.x, rgba.y, rgba.width, rgba.height)));
    Invalidate();
    return true;
  }
  if (attrName == "Orient") {
    int32_t n = 0;
    StringToInt(value, &n);  // no number: 0, rows run up
    orientation = n;
    Invalidate();
    return true;
  }
  if (attrName == "ItemHeigth") {
    int32_t n = 0;
    // An unparsed value leaves 0, and a zero row height draws every line at the same spot.
    StringToInt(value, &n);
    itemHeight = n;
    Invalidate();
    return true;
  }
  if (attrName == "Reverse") {
    SetUserAttr(attrName, value);
    int32_t n = 0;
    if (!StringToInt(value, &n)) return false;
    reverse = n != 0;
    Invalidate();
    return true;
  }
  return WidgetEx::SetAttribute(attrName, value);
}

void ListExWidget::Draw(Graphics* g) {
  if (font == nullptr) return;
  g->SetFont(font);
  g->SetColor(GetColor(0));
  // 64 bits: a long list with tall rows walks far outside the int range.
  const int64_t step = orientation == 1 ? itemHeight : -static_cast<int64_t>(itemHeight);
  // Downward rows start at 0; upward rows start one row above the bottom edge. For example, height
  // 100 and rows of 20 put row tops at 80, 60, 40 and so on.
  int64_t y = orientation == 1 ? 0 : static_cast<int64_t>(height) - itemHeight;
  const int64_t ascent = font->GetAscent();
  const int64_t transY = TruncToInt(g->mTransY);
  // The visible band is widened by a font height above and the ascent below, and shifted into the
  // widget's own coordinates.
  const int64_t clipTop = static_cast<int64_t>(g->GetClipRect().y) - transY - font->GetHeight();
  const int64_t clipBottom = static_cast<int64_t>(g->GetClipRect().y) + g->GetClipRect().height - transY + ascent;
  auto drawAt = [&](const Line& line) {
    const int64_t baseline = y + ascent;
    // Rows the clipping would cut away whole are not handed to the font.
    if (baseline >= clipTop && baseline <= clipBottom) g->DrawString(line.text, 0, static_cast<int>(baseline));
    // The position advances for skipped rows too, so each row keeps its slot.
    y += step;
  };
  if (reverse) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) drawAt(*it);
  } else {
    for (const Line& line : lines) drawAt(line);
  }
}

}  // namespace Kite
