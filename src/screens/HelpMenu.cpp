/*
 * The help and score screens hook their btnOk button once loaded, and on its click switch to
 * MainMenu with an empty curtain name.
 */
#include "screens/HelpMenu.h"

#include "ui/MenuSwitcher.h"

namespace Kite {

void HelpMenu::OnLoaded() {
  MenuWidget::OnLoaded();
  for (Widget* child : children)
    if (auto* button = dynamic_cast<ButtonExWidget*>(child); button != nullptr && button->name == "btnOk")
      button->listener = this;
}

void HelpMenu::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t /*arg*/, const int32_t* /*point*/) {
  if (event != BUTTON_EVENT_CLICKED || button->name != "btnOk") return;
  if (MenuSwitcher* switcher = MenuSwitcher::instance()) switcher->Switch("", "MainMenu");
}

}  // namespace Kite
