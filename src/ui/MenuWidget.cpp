/*
 * Keeps a registry of the addresses of living MenuListener objects, so addresses coming from
 * scripts can be checked before they are cast. Implements the screen's hooks: activation stores
 * the depth and tells the listener; deactivation sets depth to -1, tells the listener and unloads
 * an AutoDestroy screen.
 */
#include "ui/MenuWidget.h"

#include <unordered_set>

#include "ui/MenuController.h"
#include "util/Common.h"

namespace Kite {

namespace {
std::unordered_set<const void*>& LiveListeners() {
  static std::unordered_set<const void*> live;
  return live;
}
}  // namespace

MenuListener::MenuListener() { LiveListeners().insert(static_cast<const void*>(this)); }
// A copy lives at a new address, so it registers as well. Assignment keeps the address and leaves
// the registry alone.
MenuListener::MenuListener(const MenuListener&) { LiveListeners().insert(static_cast<const void*>(this)); }
MenuListener::~MenuListener() { LiveListeners().erase(static_cast<const void*>(this)); }

MenuListener* MenuListener::FindLive(const void* address) {
  if (address == nullptr || LiveListeners().count(address) == 0) return nullptr;
  // Only addresses registered by a constructor and not yet erased by the destructor pass.
  return static_cast<MenuListener*>(const_cast<void*>(address));
}

MenuWidget::MenuWidget() { kind = WIDGETKIND_MENU; }

void MenuWidget::OnActivate(MenuWidget* previous, int32_t newDepth) {
  depth = newDepth;
  if (listener != nullptr)
    listener->OnMenuEvent(this, MENU_EVENT_ACTIVATED, reinterpret_cast<intptr_t>(previous), newDepth);
}

void MenuWidget::OnDeactivate(MenuWidget* /*next*/) {
  depth = -1;
  if (listener != nullptr) listener->OnMenuEvent(this, MENU_EVENT_DEACTIVATED, 0, 0);
  if (HasOption(AutoDestroy)) {
    if (MenuController* menus = MenuController::instance()) menus->UnloadMenu(name);
  }
}

bool MenuWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "AutoDestroy") {
    int32_t v = 0;
    // A non-number is rejected and keeps the option. "0" clears it; any other number sets it.
    if (!StringToInt(value, &v)) return false;
    SetOption(AutoDestroy, v != 0);
    return true;
  }
  return ImageWidget::SetAttribute(attrName, value);
}

void MenuWidget::Deactivate(bool deferred) {
  if (MenuController* menus = MenuController::instance()) menus->Deactivate(name, deferred);
}

}  // namespace Kite
