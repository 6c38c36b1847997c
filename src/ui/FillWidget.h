// The "Fill" element: its rectangle filled with colour 0 ("FillColor").
#pragma once

#include "ui/WidgetEx.h"

namespace Kite {

class FillWidget : public WidgetEx {
 public:
  FillWidget();

  void Draw(Graphics* g) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;
};

}  // namespace Kite
