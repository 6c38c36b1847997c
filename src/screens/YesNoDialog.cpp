/*
 * Records which of its two buttons was clicked and, while open, freezes the screen below it.
 * Opening resets the answer and swaps the previous screen's flag modifiers for draw-only ones.
 * Closing writes the saved modifiers back onto the screen that becomes active.
 */
#include "screens/YesNoDialog.h"

#include "script/LuaManager.h"
#include "widgets/WidgetFlags.h"

namespace Kite {

void YesNoDialog::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  // Reset on every open, so a listener that reads result after a close with no click sees 0.
  result = 0;
  if (previous == nullptr) return;
  mSavedAdd = previous->flagsAdd;
  mSavedRemove = previous->flagsRemove;
  previous->flagsAdd = WIDGETFLAGS_MARK_DIRTY;
  previous->flagsRemove = WIDGETFLAGS_UPDATE;
}

void YesNoDialog::OnDeactivate(MenuWidget* next) {
  MenuExWidget::OnDeactivate(next);
  if (next == nullptr) return;
  next->flagsAdd = mSavedAdd;
  next->flagsRemove = mSavedRemove;
}

void YesNoDialog::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  if (event == BUTTON_EVENT_CLICKED) {
    if (button->name == "YesButton")
      result = kYes;
    else if (button->name == "NoButton")
      result = kNo;
    // Stored before the base handler runs, so the script reads the new answer; a click on any
    // other button stores the unchanged value.
    if (LuaManager* lua = LuaManager::instance()) lua->SetTableField(name.c_str(), "Result", 'i', result);
  }
  MenuExWidget::OnButtonEvent(button, event, arg, point);
}

}  // namespace Kite
