// The main screen: greets the current player ("WelcomeStatic"; nobody is
// greeted without a player), plays its title animation ("TitleAni") on every
// activation, asks for a player name when the curtain opens on it and no
// profile exists yet (creating that profile), and ends the game when its
// quit question is answered yes.
#pragma once

#include <string>

#include "ui/EventManager.h"
#include "ui/MenuExWidget.h"
#include "ui/MenuSwitcher.h"
#include "ui/StaticWidget.h"

namespace Kite {

class MainMenu : public MenuExWidget, public MenuListener, public EventListener, public SwitcherListener {
 public:
  static constexpr const char* kPlayerDialog = "PlayerDialog?title=IDS_PLAYER_EDIT_TITLE&text=IDS_PLAYER_DEFAULT";

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void GotFocus() override;
  void OnSwitcherEvent(MenuSwitcher* switcher, int32_t event) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;
  void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t arg1, intptr_t arg2) override;

  StaticWidget* welcome = nullptr;  // "WelcomeStatic"
};

}  // namespace Kite
