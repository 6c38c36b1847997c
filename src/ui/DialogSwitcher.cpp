#include "ui/DialogSwitcher.h"

#include "ui/MenuController.h"

namespace Kite {

DialogSwitcher::DialogSwitcher() = default;

DialogSwitcher::~DialogSwitcher() = default;

bool DialogSwitcher::StartFade(MenuWidget* target, bool fadeIn) {
  auto* stamp = dynamic_cast<StampMenu*>(MenuController::instance()->Activate(kStampName, false, true));
  if (stamp == nullptr) return false;
  dialog = target;
  stampScreen = stamp;
  stamp->stampListener = this;
  stamp->Capture(target);
  if (fadeIn)
    stamp->PlayIn();
  else
    stamp->PlayOut();
  target->SetVisible(false);
  return true;
}

MenuWidget* DialogSwitcher::SwitchOn(const std::string& request) {
  MenuController* menus = MenuController::instance();
  if (menus == nullptr || menus->IsActive(kStampName)) return nullptr;
  MenuWidget* opened = menus->Activate(request, false, true);
  if (opened == nullptr) return nullptr;
  dialog = opened;
  return StartFade(opened, true) ? opened : nullptr;
}

bool DialogSwitcher::SwitchOff(const std::string& dialogName) {
  MenuController* menus = MenuController::instance();
  if (menus == nullptr || menus->IsActive(kStampName)) return false;
  MenuWidget* closing = menus->FindMenu(dialogName);
  if (closing == nullptr || closing != menus->GetTop()) return false;
  return StartFade(closing, false);
}

void DialogSwitcher::OnStampEvent(StampMenu* stamp, int32_t event) {
  if (event != 1) return;
  MenuController* menus = MenuController::instance();
  if (menus == nullptr) return;
  // The dialog of this transition: a script run by the deactivations below
  // may start the next transition (a dialog that opens another as it
  // closes), which takes over the fields.
  MenuWidget* faded = dialog;
  const bool closing = stamp->mode == StampMenu::MODE_OUT;
  menus->Deactivate(kStampName, false);
  // The dialog may have been destroyed while the fade ran.
  if (faded == nullptr || !menus->IsCached(faded)) return;
  if (closing) menus->Deactivate(faded->name, false);
  // A new transition of this same dialog keeps it hidden behind its fade.
  if (!menus->IsCached(faded) || (faded == dialog && menus->IsActive(kStampName))) return;
  faded->SetVisible(true);
}

}  // namespace Kite
