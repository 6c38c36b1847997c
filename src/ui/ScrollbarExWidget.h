// The "Scrollbar" element: a track with a decrement button, an increment
// button and a draggable thumb, holding a value between a minimum and a
// maximum. Arrow presses step it and repeat while held; dragging the thumb
// sets it continuously. Every change goes to one ScrollbarExListener.
#pragma once

#include "ui/ButtonExWidget.h"
#include "ui/ScrollbarExListener.h"
#include "ui/WidgetEx.h"

namespace Kite {

class ScrollbarExWidget : public WidgetEx, public ButtonExListener {
 public:
  ScrollbarExWidget();
  ~ScrollbarExWidget() override;

  // ---- operations added, after those of WidgetEx, in this order
  virtual void SetValue(int32_t n);
  // The value truncated toward zero.
  virtual int32_t GetValue() const;

  void Draw(Graphics* g) override;
  void Resize(int newX, int newY, int newWidth, int newHeight) override;
  void OnLoaded() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;

  // Nothing when x equals the value; else the value clamped to the range,
  // the thumb placed and event 0 sent (also when clamping kept an end).
  void SetValueF(float x);
  // An empty range hides the thumb and disables both arrows.
  void SetRange(int32_t newMinimum, int32_t newMaximum);
  void LayoutButtons();
  void PlaceThumb();
  // Free length of the thumb's travel between the arrows.
  int64_t Travel() const;
  // The value under a point of the bar, after the grab offset; the current
  // value when the thumb has no room to travel.
  float ValueFromPoint(int px, int py) const;

  int32_t orientation = 0;  // 0 grows right, 1 up, 2 left, 3 down
  Image* track = nullptr;   // owned by the resource manager
  Rect trackRect;
  int32_t decCap = 0, incCap = 0;
  // Children from construction on, in this order.
  ButtonExWidget incButton;
  ButtonExWidget decButton;
  ButtonExWidget thumb;
  float value = 0.0f;
  int32_t minimum = 0;
  int32_t maximum = 100;
  int32_t step = 1;
  int32_t repeatDelay = 25;
  int32_t repeatCounter = 0;
  Point grab;
  ScrollbarExListener* listener = nullptr;
};

}  // namespace Kite
