/*
 * Translucent, and forwards each menu event to the script's MenuEvent, with both arguments
 * narrowed to int.
 */
#include "screens/InGameMenu.h"

namespace Kite {

InGameMenu::InGameMenu() { translucent = true; }

void InGameMenu::OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t arg1, intptr_t arg2) {
  CallScript("MenuEvent", "piii", ScriptHandle(menu), static_cast<int>(event), static_cast<int>(arg1),
             static_cast<int>(arg2));
}

}  // namespace Kite
