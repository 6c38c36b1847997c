// The "Tip" element: a label over a stretched frame that sizes itself to
// its text and places itself above a spot, or below it when there is no room
// above, with a small arrow picture pointing at the spot.
#pragma once

#include <cstdint>

#include "graphics/Geometry.h"
#include "ui/StaticWidget.h"

namespace Kite {

class TipWidget : public StaticWidget {
 public:
  TipWidget();

  void Draw(Graphics* g) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // Size from the word-wrapped text (wrapped at the parent's width) plus the
  // frame's fixed edges; false without a font.
  bool FitToText();
  // Places the tooltip for a spot in the parent's coordinates: above the
  // spot, or below it when there is no room above (its top would come above
  // the parent's); always true.
  bool PlaceAt(const Point& spot);

  Image* arrowImage = nullptr;  // owned by the resource manager
  int32_t tipOffset = 0;
  int32_t arrowOffset = 0;
  Matrix3 arrowMatrix;
};

}  // namespace Kite
