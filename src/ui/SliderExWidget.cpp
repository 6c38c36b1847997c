/*
 * A slider built on ProgressWidget, with a value in 0..1 and one member thumb button as its child.
 * PlaceThumb turns the value into a thumb position along Travel and records the thumb's centre in
 * split. User input, either a thumb drag or a press on the bar outside the thumb, sets the value
 * through ValueFromPoint and then calls SendChanged. SetValue from code only moves the thumb.
 */
#include "ui/SliderExWidget.h"

#include <algorithm>
#include <cmath>

#include "ui/BarPieces.h"
#include "ui/ResourceLookup.h"

namespace Kite {

SliderExWidget::SliderExWidget() {
  kind = WIDGETKIND_SLIDER;
  AddWidget(&thumb);
  thumb.listener = this;
}

SliderExWidget::~SliderExWidget() {
  // The thumb is a member: it leaves the child list before the base
  // destructor deletes what remains there.
  if (HasWidget(&thumb)) RemoveWidget(&thumb);
}

// Worked in int64 and can be negative; for example width 200, thumb 20 and indents of 5 each give
// 170.
int64_t SliderExWidget::Travel() const {
  const bool horizontal = orientation == 0 || orientation == 2;
  return horizontal ? int64_t{width} - thumb.width - startIndent - endIndent
                    : int64_t{height} - thumb.height - startIndent - endIndent;
}

void SliderExWidget::PlaceThumb() {
  const int64_t travel = Travel();
  // Rounds half up for non-negative products: 170 * 0.25 = 42.5 gives 43.
  const int64_t along = static_cast<int64_t>(std::trunc(static_cast<double>(travel) * value + 0.5));
  const int64_t tw = thumb.width, th = thumb.height, s = startIndent;
  int64_t tx = thumb.x, ty = thumb.y;
  switch (orientation) {
    case 0:
      tx = s + along, ty = HalfDown(height - thumb.height);
      break;
    case 1:
      // Orientations 1 and 2 measure from the far edge, so value 0 sits at the bottom or right.
      tx = HalfDown(width - thumb.width), ty = int64_t{height} - along - th - s;
      break;
    case 2:
      tx = int64_t{width} - along - tw - s, ty = HalfDown(height - thumb.height);
      break;
    case 3:
      tx = HalfDown(width - thumb.width), ty = s + along;
      break;
    default:
      // An unknown orientation keeps the thumb where it is, but split is still recomputed from it.
      break;
  }
  thumb.x = Narrow(tx);
  thumb.y = Narrow(ty);
  split = Point{Narrow(tx + HalfDown(thumb.width)), Narrow(ty + HalfDown(thumb.height))};
}

// The fraction of travel under the point: orientation 0, px 100, half-thumb 10, grab 0, indent 5
// and travel 170 give 85 / 170 = 0.5, clamped to 0..1.
float SliderExWidget::ValueFromPoint(int px, int py) const {
  const int64_t travel = Travel();
  if (travel <= 0) return value;
  const double s = startIndent, tw2 = HalfDown(thumb.width), th2 = HalfDown(thumb.height);
  double v = 0;
  switch (orientation) {
    case 0: v = (px - tw2 - grab.x - s) / travel; break;
    case 1: v = (static_cast<double>(height) - th2 - grab.y - s - py) / travel; break;
    case 2: v = (static_cast<double>(width) - tw2 - grab.x - s - px) / travel; break;
    case 3: v = (py - th2 - grab.y - s) / travel; break;
    default: return value;
  }
  return ClampUnit(static_cast<float>(v));
}

void SliderExWidget::SetValue(float x) {
  value = ClampUnit(x);
  PlaceThumb();
  Invalidate();
}

void SliderExWidget::SendChanged() {
  if (listener != nullptr) listener->OnSliderEvent(this, 0, 0);
}

void SliderExWidget::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t /*arg*/, const int32_t* point) {
  // Only thumb events that carry a point are handled; the compare keeps a drag that lands on the
  // same value silent.
  if (button != &thumb || point == nullptr) return;
  if (event == BUTTON_EVENT_PRESSED) {
    grab = Point{point[0] - HalfDown(thumb.width), point[1] - HalfDown(thumb.height)};
  } else if (event == BUTTON_EVENT_DRAGGED) {
    const float v = ValueFromPoint(thumb.x + point[0], thumb.y + point[1]);
    if (v == value) return;
    SetValue(v);
    SendChanged();
  }
}

// The offset left by the last thumb press still applies, and the event is sent even when the value
// did not change.
void SliderExWidget::MouseDownCount(int mx, int my, int /*signedCount*/) {
  if (thumb.GetRect().Contains(mx, my)) return;  // the thumb takes its own presses
  SetValue(ValueFromPoint(mx, my));
  SendChanged();
}

void SliderExWidget::OnLoaded() {
  // The base load runs before the thumb is notified.
  ProgressWidget::OnLoaded();
  thumb.NotifyLoaded();
}

bool SliderExWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "ThumbImage") {
    const bool ok = thumb.SetImages(LookupImage(value));
    thumb.FitToStateImage();
    return ok;
  }
  return ProgressWidget::SetAttribute(attrName, value);
}

}  // namespace Kite
