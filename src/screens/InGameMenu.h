// The in-game menu: a scripted screen that passes the activation and
// deactivation of the dialogs it listens to on to its script ("MenuEvent").
#pragma once

#include "ui/MenuExWidget.h"

namespace Kite {

class InGameMenu : public MenuExWidget, public MenuListener {
 public:
  InGameMenu();
  void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t arg1, intptr_t arg2) override;
};

}  // namespace Kite
