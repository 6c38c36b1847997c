// The script console: a line typed into "CommandEdit" runs at Enter as a
// chunk in the game's script state and goes into the history list "List",
// followed by what it prints; Up and Down recall earlier lines, Esc and the
// key that opens the console close it. A screen switch the line asks for is
// made once the console has closed, so that the new screen replaces the one
// under the console. A line that runs too long is stopped with an error, so
// the game never hangs on it.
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
  enum Key : int32_t { KEY_ENTER = 13, KEY_SHIFT = 16, KEY_ESCAPE = 27, KEY_UP = 38, KEY_DOWN = 40, KEY_CONSOLE = 192 };
  // The value of a history line that a line printed (entered lines hold 0).
  static constexpr int32_t kPrintedLine = 1;
  // Virtual machine instructions one line may run before it is stopped.
  static constexpr int64_t kInstructionBudget = 200'000'000;

  void OnChildLoaded(WidgetEx* child) override;
  void GotFocus() override;
  bool OnEditEvent(EditExWidget* edit, int32_t event, int32_t arg) override;

  // Runs one line as the Enter key does; false when the chunk failed (the
  // host's error text says why).
  bool RunLine(const std::wstring& line);
  // A text the running line prints: one history line per line of it.
  void Print(const std::wstring& text);
  // A screen switch the running line asks for.
  void AskSwitch(const std::string& request, const std::string& curtain);
  void RecallPrevious();
  void RecallNext();

  EditExWidget* command = nullptr;  // "CommandEdit"
  ListExWidget* history = nullptr;  // "List"
  uint32_t historyIndex = 0;

 private:
  bool IsEnteredLine(size_t index) const;

  bool switchAsked = false;
  std::string switchRequest;
  std::string switchCurtain;
};

}  // namespace Kite
