#include "screens/ConsoleMenu.h"

#include <lua.hpp>

#include "screens/ListExWidget.h"
#include "script/LuaManager.h"
#include "util/Common.h"
#include "widgets/WidgetManager.h"

namespace Kite {

namespace {

constexpr int kHookPeriod = 10000;  // instructions between two looks at the budget
int64_t gInstructionsLeft = 0;

void StopLongLine(lua_State* L, lua_Debug* /*ar*/) {
  gInstructionsLeft -= kHookPeriod;
  if (gInstructionsLeft > 0) return;
  lua_pushstring(L, "console: the line ran too long and was stopped");
  lua_error(L);
}

// Runs the chunk with the instruction budget watched; the hook is gone after.
bool RunWatched(LuaManager* lua, const std::string& code) {
  lua_State* L = lua->GetState();
  if (L == nullptr) return lua->DoString(code);
  gInstructionsLeft = ConsoleMenu::kInstructionBudget;
  lua_sethook(L, StopLongLine, LUA_MASKCOUNT, kHookPeriod);
  const bool ran = lua->DoString(code);
  lua_sethook(L, nullptr, 0, 0);
  return ran;
}

}  // namespace

void ConsoleMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name == "CommandEdit") {
    command = dynamic_cast<EditExWidget*>(child);
    if (command != nullptr) command->listener = this;
  } else if (child->name == "List") {
    history = dynamic_cast<ListExWidget*>(child);
  }
}

void ConsoleMenu::GotFocus() {
  MenuExWidget::GotFocus();
  hasFocus = true;
  if (command != nullptr && manager != nullptr) manager->SetFocus(command);
}

bool ConsoleMenu::RunLine(const std::wstring& line) {
  bool ran = false;
  if (LuaManager* lua = LuaManager::instance()) ran = RunWatched(lua, WStringToString(line));
  // Kept whether or not it ran.
  if (history != nullptr) historyIndex = static_cast<uint32_t>(history->AddLine(line));
  return ran;
}

void ConsoleMenu::RecallPrevious() {
  if (history == nullptr || command == nullptr) return;
  if (const ListExWidget::Line* line = history->GetLine(historyIndex)) command->SetText(line->text);
  if (historyIndex != 0) --historyIndex;
}

void ConsoleMenu::RecallNext() {
  if (history == nullptr || command == nullptr) return;
  if (static_cast<size_t>(historyIndex) + 1 < history->LineCount()) ++historyIndex;
  if (const ListExWidget::Line* line = history->GetLine(historyIndex)) command->SetText(line->text);
}

bool ConsoleMenu::OnEditEvent(EditExWidget* edit, int32_t event, int32_t arg) {
  if (event != EDIT_EVENT_KEY || edit != command || command == nullptr) return true;
  switch (arg) {
    case KEY_ENTER: {
      RunLine(command->GetText());
      command->SetText(std::wstring());
      break;
    }
    case KEY_ESCAPE:
      Deactivate(false);
      break;
    case KEY_UP:
      RecallPrevious();
      break;
    case KEY_DOWN:
      RecallNext();
      break;
    default:
      break;
  }
  return true;
}

}  // namespace Kite
