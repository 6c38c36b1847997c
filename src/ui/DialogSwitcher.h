// Opens and closes dialogs over the current screen behind the stamp overlay:
// the dialog is pictured, hidden, and the picture fades in (or out) over
// 300 ms before the real dialog is shown (or taken off the stack).
#pragma once

#include <string>

#include "ui/StampMenu.h"
#include "util/Singleton.h"

namespace Kite {

class DialogSwitcher : public tusm::singleton<DialogSwitcher>, public StampListener {
 public:
  static constexpr const char* kStampName = "StampMenu";

  DialogSwitcher();
  ~DialogSwitcher() override;

  // Null while a transition runs or when the dialog cannot be created.
  MenuWidget* SwitchOn(const std::string& request);
  // False while a transition runs or when the dialog is not the top screen.
  bool SwitchOff(const std::string& dialogName);

  void OnStampEvent(StampMenu* stamp, int32_t event) override;

  MenuWidget* dialog = nullptr;
  MenuWidget* stampScreen = nullptr;

 private:
  // Puts the stamp over the dialog, pictures it, starts the fade and hides it.
  bool StartFade(MenuWidget* target, bool fadeIn);
};

}  // namespace Kite
