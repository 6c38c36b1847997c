// The script console: a line typed into "CommandEdit" runs at Enter as a
// chunk in the game's script state and goes into the history list "List";
// Up and Down recall earlier lines, Esc closes the console. A screen switch
// the line asks for is made once the console has closed, so that the new
// screen replaces the one under the console. A line that runs too long is
// stopped with an error, so the game never hangs on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/EditExWidget.h"
#include "ui/MenuExWidget.h"

namespace Kite {

class ListExWidget;

class ConsoleMenu : public MenuExWidget, public EditExListener {
 public:
  enum Key : int32_t { KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_UP = 38, KEY_DOWN = 40 };
  // Virtual machine instructions one line may run before it is stopped.
  static constexpr int64_t kInstructionBudget = 200'000'000;

  void OnChildLoaded(WidgetEx* child) override;
  void GotFocus() override;
  bool OnEditEvent(EditExWidget* edit, int32_t event, int32_t arg) override;

  // Runs one line as the Enter key does; false when the chunk failed (the
  // host's error text says why).
  bool RunLine(const std::wstring& line);
  // A screen switch the running line asks for.
  void AskSwitch(const std::string& request, const std::string& curtain);
  // Up: the line at the history index into the field, then the index one
  // back (not below the first line). Down: the index one on (not past the
  // last line), then the line there into the field.
  void RecallPrevious();
  void RecallNext();

  EditExWidget* command = nullptr;  // "CommandEdit"
  ListExWidget* history = nullptr;  // "List"
  uint32_t historyIndex = 0;

 private:
  bool switchAsked = false;
  std::string switchRequest;
  std::string switchCurtain;
};

}  // namespace Kite
