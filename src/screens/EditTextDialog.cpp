/*
 * Each activation resets the dialog's answer and offered text, and it puts that text into its
 * field when it gets focus. It then filters every typed character and settles the result from
 * Enter or the buttons. A character reaches the field only if AcceptsChar takes it and fewer than
 * ten characters are already there, and OkButton is disabled whenever the field is empty.
 */
#include "screens/EditTextDialog.h"

#include <cwctype>

#include "resources/StringManager.h"
#include "widgets/WidgetManager.h"

namespace Kite {

bool EditTextDialog::AcceptsChar(wchar_t c) {
  // Checked first, so a wide character past the basic plane is refused whatever iswalnum would say
  // of it.
  if (static_cast<uint32_t>(c) > 0xFFFF) return false;
  return std::iswalnum(static_cast<wint_t>(c)) != 0;
}

void EditTextDialog::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name == "TextEdit") {
    edit = dynamic_cast<EditExWidget*>(child);
    if (edit != nullptr) edit->listener = this;
  } else if (child->name == "OkButton") {
    okButton = child;
  }
}

void EditTextDialog::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  // Each activation starts unanswered; a request without "text", or no string manager, leaves the
  // offered text empty.
  result = 0;
  text.clear();
  const std::string key = GetUserAttr("text", "");
  if (StringManager* strings = StringManager::instance(); strings != nullptr && !key.empty())
    text = strings->GetString(key, std::wstring());
}

void EditTextDialog::GotFocus() {
  Widget::GotFocus();
  if (edit == nullptr) return;
  // The field keeps its caret (held to the text's length): typing goes
  // where it stands, before the text offered in a field not yet used.
  edit->SetText(text);
  if (manager != nullptr) manager->SetFocus(edit);
}

bool EditTextDialog::OnEditEvent(EditExWidget* field, int32_t event, int32_t arg) {
  switch (event) {
    case EDIT_EVENT_KEY:
      // Only key 13 is handled here and other keys pass on. An empty field returns false and
      // leaves the result at 0 with the dialog open.
      if (arg != 13) return true;
      text = field->GetText();
      if (text.empty()) return false;
      result = kConfirmed;
      Deactivate(false);
      return true;
    case EDIT_EVENT_CHAR:
      // False keeps the character out: with ten characters already in the field, any eleventh is
      // refused.
      return AcceptsChar(static_cast<wchar_t>(arg)) && field->GetText().size() < kMaxLength;
    case EDIT_EVENT_CHANGED:
      if (okButton != nullptr) okButton->SetDisabled(field->GetText().empty());
      return true;
    default:
      return true;
  }
}

void EditTextDialog::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  if (event == BUTTON_EVENT_CLICKED) {
    if (button->name == "OkButton") {
      if (edit != nullptr) text = edit->GetText();
      result = kConfirmed;
    } else if (button->name == "CancelButton") {
      result = kCancelled;
    }
  }
  // The base handler runs for every event, after the result is set.
  MenuExWidget::OnButtonEvent(button, event, arg, point);
}

}  // namespace Kite
