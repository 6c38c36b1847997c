// Told by a gliding progress bar: 0 the value reached the target, 1 the bar
// starts moving, 2 the target changed.
#pragma once

#include <cstdint>

namespace Kite {

class ProgressExWidget;

enum ProgressExEvent : int32_t { PROGRESS_EVENT_ARRIVED = 0, PROGRESS_EVENT_STARTED = 1, PROGRESS_EVENT_TARGET = 2 };

class ProgressExListener {
 public:
  virtual void OnProgressEvent(ProgressExWidget* bar, int32_t event) = 0;

 protected:
  ~ProgressExListener() = default;
};

}  // namespace Kite
