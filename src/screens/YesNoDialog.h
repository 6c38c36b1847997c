// The yes/no question: "YesButton" answers 1, "NoButton" 2 (0 until one is
// clicked). The answer is kept for the screen listening to the dialog and
// stored in the field "Result" of the dialog's script table; the script
// closes the dialog. While it is up the screen below stops updating (its
// animations stand still) but keeps being drawn.
#pragma once

#include <cstdint>

#include "ui/MenuExWidget.h"

namespace Kite {

class YesNoDialog : public MenuExWidget {
 public:
  static constexpr int32_t kYes = 1;
  static constexpr int32_t kNo = 2;

  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnDeactivate(MenuWidget* next) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;

  int32_t result = 0;

 private:
  int32_t mSavedAdd = 0, mSavedRemove = 0;  // the flag modifiers of the screen below
};

}  // namespace Kite
