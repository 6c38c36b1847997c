// Base of every screen (full screens, dialogs, curtains, the stamp overlay):
// knows whether and how deep it is active, tells one MenuListener of its
// activation and deactivation, and may ask to be destroyed once it leaves
// the stack (AutoDestroy).
#pragma once

#include <cstdint>

#include "ui/ImageWidget.h"

namespace Kite {

class MenuWidget;

enum MenuEvent : int32_t { MENU_EVENT_ACTIVATED = 0, MENU_EVENT_DEACTIVATED = 1 };

class MenuListener {
 public:
  // Activated: arg1 the previous top screen, arg2 the depth; deactivated: both 0.
  virtual void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t arg1, intptr_t arg2) = 0;

  // The listener whose MenuListener part lies at the address (the form in
  // which listeners are handed to scripts), or null when none lives there.
  static MenuListener* FindLive(const void* address);

 protected:
  MenuListener();
  MenuListener(const MenuListener&);
  MenuListener& operator=(const MenuListener&) = default;
  ~MenuListener();
};

class MenuWidget : public ImageWidget {
 public:
  MenuWidget();

  // ---- operations added, in this order
  virtual void OnActivate(MenuWidget* previous, int32_t newDepth);
  virtual void OnDeactivate(MenuWidget* next);

  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // Asks the screen cache to take this screen off the stack.
  void Deactivate(bool deferred);
  bool IsActive() const { return depth >= 0; }

  int32_t depth = -1;
  MenuListener* listener = nullptr;
};

}  // namespace Kite
