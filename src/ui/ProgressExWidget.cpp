/*
 * SetTarget fixes the target and direction and wakes a resting bar. Each Update then moves the
 * value one delta and snaps it onto the target once it passes.
 */
#include "ui/ProgressExWidget.h"

#include "util/Common.h"

namespace Kite {

ProgressExWidget::ProgressExWidget() {
  kind = WIDGETKIND_PROGRESSEX;
  SetOption(kProgressResting, true);
}

void ProgressExWidget::Send(int32_t event) {
  if (listener != nullptr) listener->OnProgressEvent(this, event);
}

void ProgressExWidget::SetTarget(float x) {
  target = ClampUnit(x);
  if (value == target) return;
  direction = target >= value ? 1.0f : -1.0f;
  if (IsResting()) {
    SetOption(kProgressResting, false);
    Send(PROGRESS_EVENT_STARTED);
  }
  Send(PROGRESS_EVENT_TARGET);
}

void ProgressExWidget::Update() {
  WidgetEx::Update();
  if (IsResting()) return;
  if (value == target) {
    SetOption(kProgressResting, true);
    Send(PROGRESS_EVENT_ARRIVED);
    return;
  }
  SetValue(value + delta * direction);
  // For example, value 0.999, target 1 and delta 0.002 gives 1.001, which is clamped to 1 and
  // snapped. The next Update rests the bar and sends ARRIVED.
  if ((direction > 0 && target <= value) || (direction < 0 && target >= value)) SetValue(target);
}

bool ProgressExWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "Delta") {
    delta = 0.001f;
    double d = 0;
    if (StringToDouble(value, &d)) delta = static_cast<float>(d);
    return true;
  }
  return ProgressWidget::SetAttribute(attrName, value);
}

}  // namespace Kite
