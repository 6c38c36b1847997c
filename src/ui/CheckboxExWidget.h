// The "Checkbox" element: an image widget that toggles its checked flag on
// every mouse press and shows a picture for unchecked, checked, each of them
// under the pointer, and disabled. Changes go to one CheckboxExListener.
#pragma once

#include <cstdint>

#include "ui/CheckboxExListener.h"
#include "ui/ImageWidget.h"

namespace Kite {

enum CheckboxState : int32_t {
  CHECKBOX_STATE_UNCHECKED = 0,
  CHECKBOX_STATE_CHECKED = 1,
  CHECKBOX_STATE_UNCHECKED_OVER = 2,
  CHECKBOX_STATE_CHECKED_OVER = 3,
  CHECKBOX_STATE_DISABLED = 4,
  CHECKBOX_STATE_COUNT = 5
};

// The checked flag is the option bit the image widget reads as stretch: a
// checked box is drawn stretched, an unchecked one aligned.
constexpr uint32_t kCheckboxChecked = ImageStretch;

class CheckboxExWidget : public ImageWidget {
 public:
  struct StateLook {
    Image* image = nullptr;  // owned by the resource manager
    Rect rect;
  };

  CheckboxExWidget();

  void SetDisabled(bool isDisabled) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void OnLoaded() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // Applies and, with notify, reports the value even when it stays the same.
  void SetChecked(bool checked, bool notify);
  bool IsChecked() const { return HasOption(kCheckboxChecked); }
  // Cell i of the strip (at most five) for state i; a one- or two-cell strip
  // also serves the states under the pointer. No refresh. False for null.
  bool SetImages(Image* strip);
  // The whole image for one state; no refresh. False for null or a state
  // outside 0..4.
  bool SetStateImage(int32_t state, Image* stateImage);
  int32_t GetState() const;
  // Shows the picture of the current state.
  void RefreshState();

  StateLook states[CHECKBOX_STATE_COUNT];
  int32_t appliedState = -1;
  CheckboxExListener* listener = nullptr;
};

}  // namespace Kite
