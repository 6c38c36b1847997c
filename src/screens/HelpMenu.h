// The help and score screens: not scripted; their button "btnOk" leads back
// to the main screen behind the default curtain.
#pragma once

#include "ui/ButtonExWidget.h"
#include "ui/MenuWidget.h"

namespace Kite {

class HelpMenu : public MenuWidget, public ButtonExListener {
 public:
  void OnLoaded() override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
};

class ScoresMenu : public HelpMenu {};

}  // namespace Kite
