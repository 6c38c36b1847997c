// Told by a check box when the user toggles it: the new state, and 0.
#pragma once

#include <cstdint>

namespace Kite {

class WidgetEx;

class CheckboxExListener {
 public:
  virtual void OnCheckboxEvent(WidgetEx* box, bool checked, int32_t arg) = 0;

 protected:
  ~CheckboxExListener() = default;
};

}  // namespace Kite
