// The "Button" element: a label whose picture and text colour follow five
// visual states (normal, over, down, frozen, disabled) and which reports
// presses, clicks, holds and pointer movement to one ButtonExListener.
#pragma once

#include <cstdint>

#include "ui/StaticWidget.h"

namespace Kite {

class ButtonExWidget;

enum ButtonState : int32_t {
  BUTTON_STATE_NORMAL = 0,
  BUTTON_STATE_OVER = 1,
  BUTTON_STATE_DOWN = 2,
  BUTTON_STATE_FROZEN = 3,
  BUTTON_STATE_DISABLED = 4,
  BUTTON_STATE_COUNT = 5
};

enum ButtonEvent : int32_t {
  BUTTON_EVENT_PRESSED = 0,  // arg: click count; point: where
  BUTTON_EVENT_CLICKED = 1,
  BUTTON_EVENT_HELD = 2,     // every update while pressed
  BUTTON_EVENT_LEFT = 3,
  BUTTON_EVENT_ENTERED = 4,
  BUTTON_EVENT_MOVED = 5,
  BUTTON_EVENT_DRAGGED = 6,
};

class ButtonExListener {
 public:
  // point: two values x, y in the button's coordinates, or null.
  virtual void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) = 0;

 protected:
  ~ButtonExListener() = default;
};

class ButtonExWidget : public StaticWidget {
 public:
  struct StateLook {
    Image* image = nullptr;
    Rect rect;
  };

  ButtonExWidget();

  // ---- operations added, in this order
  virtual bool IsPressed() const;
  virtual void SetFrozen(bool on);
  virtual int32_t GetState() const;

  void Update() override;
  void SetDisabled(bool isDisabled) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(int mx, int my) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;
  void MouseDrag(int mx, int my) override;
  void OnLoaded() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // Every state gets a cell of the sprite (state i cell i; fewer than five
  // cells: cell 3 for a four-cell sprite, else cell 0). False for null.
  bool SetImages(Image* sprite);
  // The whole image for one state; false for null or a state above 4.
  bool SetStateImage(int32_t state, Image* stateImage);
  // A state outside 0..4 sets all five.
  void SetStateTextColor(int32_t state, const Color& color);
  // Width and height of the first state picture with a width.
  void FitToStateImage();
  // Shows the picture and text colour of the current state.
  void RefreshState();

  StateLook states[BUTTON_STATE_COUNT];
  ButtonExListener* listener = nullptr;
  bool frozen = false;
  int32_t appliedState = -1;

 protected:
  void Send(int32_t event, int32_t arg, int mx, int my);
  void SendNoPoint(int32_t event);
};

}  // namespace Kite
