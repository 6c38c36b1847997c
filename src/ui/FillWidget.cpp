/*
 * Fills the widget's rectangle with colour 0, white unless set, and restores the graphics colour
 * afterwards; "FillColor" sets that colour through the base's "Color0" attribute.
 */
#include "ui/FillWidget.h"

#include "graphics/Graphics.h"

namespace Kite {

FillWidget::FillWidget() {
  kind = WIDGETKIND_FILL;
  SetColor(0, Color::White);
}

bool FillWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "FillColor") return WidgetEx::SetAttribute("Color0", value);
  return WidgetEx::SetAttribute(attrName, value);
}

void FillWidget::Draw(Graphics* g) {
  const Color saved = g->GetColor();
  g->SetColor(GetColor(0));
  g->FillRect(0, 0, width, height);
  g->SetColor(saved);
}

}  // namespace Kite
