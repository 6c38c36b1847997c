// The loading screen: once its curtain has opened it loads the resource
// group "Common" (with the game's tables) in the background, glides its bar
// "LoadProgress" after the application's progress, and when the bar is full
// plays its "Animation", shows "ClickButton" and tells the script
// ("LoadCompleteEvent"); the button's click goes to the script.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "scene/AnimationWidget.h"
#include "ui/MenuExWidget.h"
#include "ui/MenuSwitcher.h"
#include "ui/ProgressExWidget.h"
#include "util/TimeProcess.h"

namespace Kite {

// What the loading screen asks of the application, which fills it in when it
// is made: a group loaded on the loading thread, its loading notices and the
// name of the group being loaded. Unset entries do nothing.
struct GroupLoadServices {
  std::function<bool(const std::string& group)> startGroupLoad;
  std::function<void(ravk::listener* listener)> addLoadListener;
  std::function<void(ravk::listener* listener)> removeLoadListener;
  std::function<std::string()> loadingGroup;
  std::function<const void*()> application;  // the sender of the notices
};

GroupLoadServices& GetGroupLoadServices();

class LoadingMenu : public MenuExWidget, public ProgressExListener, public SwitcherListener, public ravk::listener {
 public:
  // The application's notices: progress, and the group handed over.
  static constexpr int32_t kNoticeProgress = 2;
  static constexpr int32_t kNoticeLoaded = 3;

  LoadingMenu();
  ~LoadingMenu() override;

  void OnChildLoaded(WidgetEx* child) override;
  // Only the screen's own activation: the script's OnActivate is not called.
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void Update() override;

  void OnSwitcherEvent(MenuSwitcher* switcher, int32_t event) override;
  // Progress notices come on the loading thread: their value waits for the
  // next update of the screen.
  void receive(void* sender, int32_t code, int32_t value, int32_t extra) override;
  void OnProgressEvent(ProgressExWidget* bar, int32_t event) override;

  AnimationWidget* animation = nullptr;  // "Animation"
  WidgetEx* clickButton = nullptr;       // "ClickButton"
  ProgressExWidget* progress = nullptr;  // "LoadProgress"

 private:
  std::atomic<float> mToldProgress{-1.0f};  // below 0: nothing new
};

}  // namespace Kite
