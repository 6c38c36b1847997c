/*
 * Sizes, places and draws a tooltip over a stretched frame. FitToText measures the word-wrapped
 * text with a scratch Graphics and sets width and height. PlaceAt reads those sizes, so it belongs
 * after FitToText; it sets x, y and the arrow's matrix. Draw uses that matrix to draw the arrow
 * after the frame and text. SetAttribute takes the arrow and offset names and hands every other
 * name to StaticWidget.
 */
#include "ui/TipWidget.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "ui/BarPieces.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

TipWidget::TipWidget() { kind = WIDGETKIND_TIP; }

bool TipWidget::FitToText() {
  if (font == nullptr) return false;
  Graphics scratch;  // measures only: no destination image
  scratch.SetFont(font);
  const int wrapWidth = parent != nullptr ? parent->width : 0;
  int widest = 0;
  const int textHeight = scratch.WriteWordWrapped(Rect(0, 0, wrapWidth, 0), text, lineSpacing, textAlignH, &widest);
  // The sums are taken in 64 bits before Narrow, so large fixed edges cannot overflow int on the
  // way.
  width = Narrow(int64_t{fixLeft} + fixRight + widest);
  height = Narrow(int64_t{fixTop} + fixBottom + textHeight);
  Invalidate();
  return true;
}

bool TipWidget::PlaceAt(const Point& spot) {
  const int64_t w = width, h = height;
  const int64_t parentWidth = parent != nullptr ? parent->width : 0;
  const int64_t ah = arrowImage != nullptr ? arrowImage->GetCelHeight() : 0;
  int64_t px = spot.x, py = spot.y;
  int64_t tx = px - HalfDown(width);
  if (tx < 0) tx = 0;
  if (tx + w > parentWidth) tx = parentWidth - w;  // the right limit wins
  // Above the spot: with spot.y 50, tipOffset 4, height 20 and an arrow 10 high, ty is 16. With
  // spot.y 20, ty would be -14, so the tip goes below the spot at 20 + 4 + 10 = 34.
  int64_t ty = py - tipOffset - h - ah;
  double arrowX = static_cast<double>(px - tx);
  double arrowY = static_cast<double>(h - arrowOffset + (ah >> 1));
  arrowMatrix.LoadIdentity();
  if (ty < 0) {  // no room above: below the spot, the arrow turned to point up
    ty = py + tipOffset + ah;
    arrowY = static_cast<double>(arrowOffset - (ah >> 1));
    arrowMatrix.RotateDeg(180.0f);
  }
  arrowMatrix.Translate(static_cast<float>(arrowX), static_cast<float>(arrowY));
  x = Narrow(tx);
  y = Narrow(ty);
  Invalidate();
  return true;
}

void TipWidget::Draw(Graphics* g) {
  StaticWidget::Draw(g);
  if (arrowImage != nullptr) g->DrawImageMatrix(arrowImage, arrowMatrix, -0.5f, -0.5f);
}

bool TipWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "ArrowImage") {
    arrowImage = LookupImage(value);
    Invalidate();
    return true;
  }
  if (attrName == "TipOffset" || attrName == "ArrowOffset") {
    StringToInt(value, attrName == "TipOffset" ? &tipOffset : &arrowOffset);  // no number: 0
    Invalidate();
    return true;
  }
  return StaticWidget::SetAttribute(attrName, value);
}

}  // namespace Kite
