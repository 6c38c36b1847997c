/*
 * Runs a screen switch as a chain of curtain events and one loading notice. Switch records the
 * request and the top screen, then activates and closes the curtain. When the curtain has closed,
 * either the group load starts and receive waits for its notice, or Finish runs at once. Finish
 * runs only while the curtain has focus; otherwise it is deferred through pending until
 * CURTAIN_GOT_FOCUS. Finish puts the requested screen under the curtain and opens the curtain
 * again.
 */
#include "ui/MenuSwitcher.h"

#include "ui/AttributeValues.h"
#include "ui/MenuController.h"
#include "ui/MenuFactory.h"

namespace Kite {

MenuSwitcher::MenuSwitcher() = default;

MenuSwitcher::~MenuSwitcher() = default;

void MenuSwitcher::Tell(MenuWidget* screen, int32_t event) {
  MenuController* menus = MenuController::instance();
  // Only screens that still exist hear of the switch.
  if (screen == nullptr || menus == nullptr || !menus->IsCached(screen)) return;
  if (auto* l = dynamic_cast<SwitcherListener*>(screen)) l->OnSwitcherEvent(this, event);
}

void MenuSwitcher::Switch(const std::string& curtain, const std::string& menuRequest) {
  MenuController* menus = MenuController::instance();
  if (menus == nullptr) return;
  // With an empty name, Switch("", "Shop") uses defaultCurtain, which SetDefCuratin can change.
  curtainName = curtain.empty() ? defaultCurtain : curtain;
  if (menus->IsActive(curtainName)) return;  // a switch is under way
  // Recorded only after the busy check, so a request made during a switch leaves the one in
  // progress untouched.
  request = menuRequest;
  oldScreen = menus->GetTop();
  auto* c = dynamic_cast<CurtainMenu*>(menus->GetMenu(curtainName));
  if (c == nullptr) return;
  menus->Activate(curtainName, false, true);
  curtainScreen = c;
  c->curtainListener = this;
  c->Close();
}

void MenuSwitcher::Finish() {
  MenuController* menus = MenuController::instance();
  if (menus == nullptr || curtainScreen == nullptr || !menus->IsCached(curtainScreen)) return;
  menus->Deactivate(curtainScreen->name, false);
  newScreen = menus->Activate(request, false, false);
  // Built without a widget, the first screen shows nothing either.
  const MenuFactory* factory = MenuFactory::instance();
  const bool empty = newScreen != nullptr && factory != nullptr && !factory->EmptyFault(newScreen->name).empty();
  // Only a switch with no previous screen reports. A later switch that fails keeps nothing to
  // tell.
  if ((newScreen == nullptr || empty) && oldScreen == nullptr && nothingToShow) nothingToShow();
  menus->Activate(curtainScreen->name, false, true);
  curtainScreen->curtainListener = this;
  curtainScreen->Open();
}

void MenuSwitcher::OnCurtainEvent(CurtainMenu* curtain, int32_t event) {
  MenuController* menus = MenuController::instance();
  switch (event) {
    case CURTAIN_CLOSE_BEGIN:
      Tell(oldScreen, SWITCHER_CLOSE_BEGIN);
      break;
    case CURTAIN_CLOSED:
      Tell(oldScreen, SWITCHER_CLOSED);
      // When startGroupLoad is unset or declines, Finish runs now and the group loads as the
      // screen is built.
      if (startGroupLoad && startGroupLoad(StripQuery(request)))
        waiting = true;
      else
        Finish();
      break;
    case CURTAIN_GOT_FOCUS:
      // receive sets pending when the load ended while the curtain lacked focus.
      if (pending) {
        pending = false;
        Finish();
      }
      break;
    case CURTAIN_OPEN_BEGIN:
      Tell(newScreen, SWITCHER_OPEN_BEGIN);
      break;
    case CURTAIN_OPENED:
      if (menus != nullptr) menus->Deactivate(curtain->name, false);
      Tell(newScreen, SWITCHER_OPENED);
      break;
    default:
      break;
  }
}

void MenuSwitcher::receive(void* /*sender*/, int32_t code, int32_t /*value*/, int32_t /*extra*/) {
  if (code != kNoticeGroupLoaded || !waiting) return;
  waiting = false;
  // Finish must run with the curtain focused, so an unfocused curtain defers it.
  if (curtainScreen != nullptr && curtainScreen->hasFocus)
    Finish();
  else
    pending = true;
}

}  // namespace Kite
