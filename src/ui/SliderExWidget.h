// The "Slider" element: a progress bar with a draggable thumb button.
// Dragging the thumb or pressing the bar sets the value and tells one
// SliderExListener; setting the value from code moves the thumb silently.
#pragma once

#include "ui/ButtonExWidget.h"
#include "ui/ProgressWidget.h"
#include "ui/SliderExListener.h"

namespace Kite {

class SliderExWidget : public ProgressWidget, public ButtonExListener {
 public:
  SliderExWidget();
  ~SliderExWidget() override;

  void MouseDownCount(int mx, int my, int signedCount) override;
  void OnLoaded() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;
  // value = x clamped to 0..1, the thumb placed over it; no event.
  void SetValue(float x) override;

  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;

  // The value under a point of the slider, after the grab offset; the
  // current value when the thumb has no room to travel.
  float ValueFromPoint(int px, int py) const;
  void PlaceThumb();
  // Free length of the thumb's travel.
  int64_t Travel() const;

  ButtonExWidget thumb;  // a child from construction on
  SliderExListener* listener = nullptr;
  Point grab;

 private:
  void SendChanged();
};

}  // namespace Kite
