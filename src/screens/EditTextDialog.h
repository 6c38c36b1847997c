// The one-line text entry (also the player-name dialog "PlayerDialog"): its
// field "TextEdit" starts with the string-table text of the request's "text",
// the caret where the field keeps it, and takes letters and digits only, at
// most ten, nothing that a profile could not keep; Enter on a non-empty
// field confirms and closes the dialog, "OkButton" confirms and
// "CancelButton" cancels without closing it (the script does). The result is
// 0 until answered, 1 confirmed, 2 cancelled.
#pragma once

#include <cstdint>
#include <string>

#include "ui/EditExListener.h"
#include "ui/EditExWidget.h"
#include "ui/MenuExWidget.h"

namespace Kite {

class EditTextDialog : public MenuExWidget, public EditExListener {
 public:
  static constexpr int32_t kConfirmed = 1;
  static constexpr int32_t kCancelled = 2;
  static constexpr size_t kMaxLength = 10;

  // Whether the name dialog takes c: a letter or digit that the profile file
  // keeps as it is (none beyond U+FFFF).
  static bool AcceptsChar(wchar_t c);

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void GotFocus() override;
  bool OnEditEvent(EditExWidget* edit, int32_t event, int32_t arg) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;

  std::wstring text;
  EditExWidget* edit = nullptr;  // "TextEdit"
  WidgetEx* okButton = nullptr;  // "OkButton"
  int32_t result = 0;
};

}  // namespace Kite
