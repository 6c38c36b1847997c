// Told by a scroll bar when its value changes (event 0, arg the new value
// truncated toward zero).
#pragma once

#include <cstdint>

namespace Kite {

class ScrollbarExWidget;

class ScrollbarExListener {
 public:
  virtual void OnScrollbarEvent(ScrollbarExWidget* scrollbar, int32_t event, int32_t arg) = 0;

 protected:
  ~ScrollbarExListener() = default;
};

}  // namespace Kite
