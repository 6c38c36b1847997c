// Told by a slider when the user changes its value (event 0, arg 0).
#pragma once

#include <cstdint>

namespace Kite {

class WidgetEx;

class SliderExListener {
 public:
  virtual void OnSliderEvent(WidgetEx* slider, int32_t event, int32_t arg) = 0;

 protected:
  ~SliderExListener() = default;
};

}  // namespace Kite
