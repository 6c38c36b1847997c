/*
 * Connects a screen to its script. Once the screen is built, its script file runs and the screen's
 * handle is stored in the global table named like the screen. Child buttons, alpha buttons, check
 * boxes and sliders get the screen as their listener as each one loads. Every activation, key and
 * mouse hook runs the base screen's handling first and then calls the script method of the same
 * event.
 */
#include "ui/MenuExWidget.h"

#include "resources/PakInterface.h"
#include "script/LuaManager.h"
#include "ui/CheckboxExWidget.h"
#include "ui/SliderExWidget.h"
#include "util/Common.h"

namespace Kite {

MenuExWidget::MenuExWidget() = default;

void MenuExWidget::OnLoaded() {
  LuaManager* lua = LuaManager::instance();
  // Without a script path or a script host, nothing runs and no handle is stored.
  if (scriptPath.empty() || lua == nullptr) return;
  // A failure only leaves the host's error text; a file that cannot be read
  // is said as well, with its name, since the host reports only scripts that
  // fail to run.
  if (!lua->DoFile(scriptPath)) {
    // The probe handle is closed at once; only whether the open fails matters.
    if (PakFileHandle* file = PakFileOpen(scriptPath, "r"))
      PakFileClose(file);
    else
      lua->SetLastError(StrFormat("screen '%s': cannot open its script '%s'", name.c_str(), scriptPath.c_str()));
  }
  // The handle is stored whether or not the script ran.
  lua->SetTableField(name.c_str(), "Handle", 'p', ScriptHandle(this));
}

void MenuExWidget::OnChildLoaded(WidgetEx* child) {
  // The kind picks the listener type; the dynamic_cast leaves a child whose class does not match
  // without a listener, and alpha buttons are taken as ButtonExWidget.
  switch (child->kind) {
    case WIDGETKIND_BUTTON:
    case WIDGETKIND_ALPHABUTTON:
      if (auto* button = dynamic_cast<ButtonExWidget*>(child)) button->listener = this;
      break;
    case WIDGETKIND_CHECKBOX:
      if (auto* box = dynamic_cast<CheckboxExWidget*>(child)) box->listener = this;
      break;
    case WIDGETKIND_SLIDER:
      if (auto* slider = dynamic_cast<SliderExWidget*>(child)) slider->listener = this;
      break;
    default:
      break;
  }
}

bool MenuExWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "ScriptPath") {
    scriptPath = value;
    return true;
  }
  // Any other attribute goes to the base screen.
  return MenuWidget::SetAttribute(attrName, value);
}

void MenuExWidget::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuWidget::OnActivate(previous, newDepth);
  // newDepth is the stack size once the screen is on it.
  CallScript("OnActivate", "pi", ScriptHandle(previous), static_cast<int>(newDepth));
}

void MenuExWidget::OnDeactivate(MenuWidget* next) {
  MenuWidget::OnDeactivate(next);
  CallScript("OnDeactivate", "p", ScriptHandle(next));
}

void MenuExWidget::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* /*point*/) {
  // The press point is not passed on.
  CallScript("ButtonEvent", "pii", ScriptHandle(button), static_cast<int>(event), static_cast<int>(arg));
}

void MenuExWidget::OnSliderEvent(WidgetEx* slider, int32_t event, int32_t arg) {
  CallScript("SliderEvent", "pii", ScriptHandle(slider), static_cast<int>(event), static_cast<int>(arg));
}

void MenuExWidget::OnCheckboxEvent(WidgetEx* box, bool checked, int32_t /*arg*/) {
  // The check state goes as 1 or 0; the extra argument is dropped.
  CallScript("CheckboxEvent", "pi", ScriptHandle(box), checked ? 1 : 0);
}

void MenuExWidget::KeyDown(int key) {
  MenuWidget::KeyDown(key);
  CallScript("KeyDown", "i", key);
}

void MenuExWidget::KeyUp(int key) {
  MenuWidget::KeyUp(key);
  CallScript("KeyUp", "i", key);
}

void MenuExWidget::MouseDown(int mx, int my, int button, int clickCount) {
  MenuWidget::MouseDown(mx, my, button, clickCount);
  CallScript("MouseDown", "iiii", mx, my, button, clickCount);
}

void MenuExWidget::MouseUp(int mx, int my, int button, int clickCount) {
  MenuWidget::MouseUp(mx, my, button, clickCount);
  CallScript("MouseUp", "iiii", mx, my, button, clickCount);
}

}  // namespace Kite
