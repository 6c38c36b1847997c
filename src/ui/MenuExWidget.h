// A screen driven by its script: runs the script file once the screen is
// built and forwards activation, the events of its direct child buttons,
// sliders and check boxes, keys and mouse presses to methods of the global
// script table named like the screen (colon calls; a missing table or
// method is skipped, a script error only leaves the host's error text).
#pragma once

#include <string>

#include "script/LuaManager.h"
#include "ui/ButtonExWidget.h"
#include "ui/CheckboxExListener.h"
#include "ui/MenuWidget.h"
#include "ui/SliderExListener.h"

namespace Kite {

class MenuExWidget : public MenuWidget,
                     public ButtonExListener,
                     public SliderExListener,
                     public CheckboxExListener {
 public:
  MenuExWidget();

  void OnLoaded() override;
  void OnChildLoaded(WidgetEx* child) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnDeactivate(MenuWidget* next) override;
  void KeyDown(int key) override;
  void KeyUp(int key) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;

  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void OnSliderEvent(WidgetEx* slider, int32_t event, int32_t arg) override;
  void OnCheckboxEvent(WidgetEx* box, bool checked, int32_t arg) override;

  // Calls a method of the screen's table (arguments by the host's signature
  // letters); false when the screen has no script or the call did not happen.
  template <class... Args>
  bool CallScript(const char* method, const char* signature, Args... args) {
    LuaManager* lua = LuaManager::instance();
    if (scriptPath.empty() || lua == nullptr) return false;
    return lua->CallTableMethod(name.c_str(), method, signature, args...);
  }

  std::string scriptPath;
};

}  // namespace Kite
