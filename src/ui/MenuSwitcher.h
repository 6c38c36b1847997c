// Exchanges the current screen for a requested one behind a curtain: the
// curtain closes over the old screen, the new screen's resource group loads
// on the loading thread meanwhile, the new screen replaces the old one and
// the curtain opens again. Old and new screen may follow the switch as
// SwitcherListeners.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/CurtainMenu.h"
#include "util/Singleton.h"
#include "util/TimeProcess.h"

namespace Kite {

class MenuSwitcher;

enum SwitcherEvent : int32_t {
  SWITCHER_OPEN_BEGIN = 0,   // told to the new screen
  SWITCHER_OPENED = 1,       // new screen: the curtain has opened and gone
  SWITCHER_CLOSE_BEGIN = 2,  // old screen
  SWITCHER_CLOSED = 3,       // old screen: covered
};

class SwitcherListener {
 public:
  virtual void OnSwitcherEvent(MenuSwitcher* switcher, int32_t event) = 0;

 protected:
  ~SwitcherListener() = default;
};

class MenuSwitcher : public tusm::singleton<MenuSwitcher>, public CurtainListener, public ravk::listener {
 public:
  // The application's notice that the loading group has been loaded.
  static constexpr int32_t kNoticeGroupLoaded = 3;

  MenuSwitcher();
  ~MenuSwitcher() override;

  // An empty curtain name means the default curtain.
  void Switch(const std::string& curtain, const std::string& menuRequest);

  void OnCurtainEvent(CurtainMenu* curtain, int32_t event) override;
  // The application's loading notices.
  void receive(void* sender, int32_t code, int32_t value, int32_t extra) override;

  // Starts loading a group on the loading thread; false when it declines.
  // Unset: every load is declined and the screen's group loads when the
  // screen is built.
  std::function<bool(const std::string& group)> startGroupLoad;
  // Told when a switch that has no screen to go back to (the first screen
  // shown behind a curtain) cannot build the screen it was asked for, or
  // builds it empty (MenuFactory::EmptyFault).
  std::function<void()> nothingToShow;

  std::string defaultCurtain = "FadeCurtainMenu";
  std::string curtainName;
  std::string request;
  bool waiting = false;
  bool pending = false;
  MenuWidget* oldScreen = nullptr;
  MenuWidget* newScreen = nullptr;
  CurtainMenu* curtainScreen = nullptr;

 private:
  void Finish();
  void Tell(MenuWidget* screen, int32_t event);
};

}  // namespace Kite
