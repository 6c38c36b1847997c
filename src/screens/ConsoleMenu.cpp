#include "screens/ConsoleMenu.h"

#include <lua.hpp>

#include "screens/ListExWidget.h"
#include "script/LuaManager.h"
#include "ui/MenuSwitcher.h"
#include "util/Common.h"
#include "widgets/WidgetManager.h"

namespace Kite {

namespace {

ConsoleMenu* Console(lua_State* L) { return static_cast<ConsoleMenu*>(lua_touserdata(L, lua_upvalueindex(1))); }

// The console's print: its arguments as the script's own print writes them,
// into the console's list.
int PrintToConsole(lua_State* L) {
  const int n = lua_gettop(L);
  std::string text;
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    const char* s = lua_tostring(L, -1);
    if (s == nullptr) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) text += "    ";
    text += s;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  Console(L)->Print(StringToWString(text));
  return 0;
}

// The console's SwitchMenu: the first switch the line asks for, made once the
// line has run and the console has closed.
int SwitchAfterTheLine(lua_State* L) {
  if (lua_gettop(L) < 1) return 0;
  size_t length = 0;
  const char* request = lua_tolstring(L, 1, &length);
  const char* curtain = lua_gettop(L) >= 2 ? lua_tostring(L, 2) : nullptr;
  Console(L)->AskSwitch(request != nullptr ? std::string(request, length) : std::string(),
                        curtain != nullptr ? curtain : std::string());
  return 0;
}

// A global function of the script replaced by one of the console's while a
// line runs; the script's own comes back after it, unless the line itself
// changed the global.
class ScopedGlobal {
 public:
  ScopedGlobal(lua_State* L, const char* name, lua_CFunction function, ConsoleMenu* console) : L(L), name(name) {
    lua_getglobal(L, name);
    saved = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, console);
    lua_pushcclosure(L, function, 1);
    lua_pushvalue(L, -1);
    mine = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setglobal(L, name);
  }
  ~ScopedGlobal() {
    lua_getglobal(L, name);
    lua_rawgeti(L, LUA_REGISTRYINDEX, mine);
    const bool untouched = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (untouched) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, saved);
      lua_setglobal(L, name);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, saved);
    luaL_unref(L, LUA_REGISTRYINDEX, mine);
  }
  ScopedGlobal(const ScopedGlobal&) = delete;
  ScopedGlobal& operator=(const ScopedGlobal&) = delete;

 private:
  lua_State* L;
  const char* name;
  int saved = LUA_NOREF;
  int mine = LUA_NOREF;
};

// Runs the chunk with the instruction budget watched.
bool RunWatched(LuaManager* lua, const std::string& code, ConsoleMenu* console) {
  lua_State* L = lua->GetState();
  if (L == nullptr) return lua->DoString(code);
  ScopedGlobal print(L, "print", PrintToConsole, console);
  ScopedGlobal switchMenu(L, "SwitchMenu", SwitchAfterTheLine, console);
  return lua->DoStringWithin(code, ConsoleMenu::kInstructionBudget, "console: the line ran too long and was stopped");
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
  // Kept whether or not it runs, before what it prints.
  if (history != nullptr) historyIndex = static_cast<uint32_t>(history->AddLine(line));
  switchAsked = false;
  if (LuaManager* lua = LuaManager::instance()) ran = RunWatched(lua, WStringToString(line), this);
  if (switchAsked) {
    switchAsked = false;
    // The switch replaces the screen under the console, as one asked for
    // there would: the console closes first.
    Deactivate(false);
    if (MenuSwitcher* switcher = MenuSwitcher::instance()) switcher->Switch(switchCurtain, switchRequest);
  }
  return ran;
}

void ConsoleMenu::Print(const std::wstring& text) {
  if (history == nullptr) return;
  size_t from = 0;
  for (;;) {
    const size_t end = text.find(L'\n', from);
    std::wstring part = text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
    for (wchar_t& c : part)
      if (c == L'\t' || c == L'\r') c = L' ';
    history->AddLine(part);
    history->lines.back().value = kPrintedLine;
    if (end == std::wstring::npos) break;
    from = end + 1;
  }
}

void ConsoleMenu::AskSwitch(const std::string& request, const std::string& curtain) {
  // The first switch asked counts, as while a switch is under way.
  if (switchAsked) return;
  switchAsked = true;
  switchRequest = request;
  switchCurtain = curtain;
}

bool ConsoleMenu::IsEnteredLine(size_t index) const {
  const ListExWidget::Line* line = history != nullptr ? history->GetLine(index) : nullptr;
  return line != nullptr && line->value != kPrintedLine;
}

void ConsoleMenu::RecallPrevious() {
  if (history == nullptr || command == nullptr || history->LineCount() == 0) return;
  // Printed lines are passed over: only entered ones come back.
  size_t index = historyIndex;
  while (index > 0 && !IsEnteredLine(index)) --index;
  if (!IsEnteredLine(index)) return;
  command->SetText(history->GetLine(index)->text);
  historyIndex = static_cast<uint32_t>(index);
  while (index > 0) {
    --index;
    if (IsEnteredLine(index)) {
      historyIndex = static_cast<uint32_t>(index);
      break;
    }
  }
}

void ConsoleMenu::RecallNext() {
  if (history == nullptr || command == nullptr) return;
  for (size_t index = static_cast<size_t>(historyIndex) + 1; index < history->LineCount(); ++index)
    if (IsEnteredLine(index)) {
      historyIndex = static_cast<uint32_t>(index);
      break;
    }
  if (IsEnteredLine(historyIndex)) command->SetText(history->GetLine(historyIndex)->text);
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
    case KEY_CONSOLE:
      // The key that opened the console closes it; with Shift it types its
      // other character (the '~' of Lua's "~=").
      if (manager == nullptr || !manager->IsKeyDown(KEY_SHIFT)) Deactivate(false);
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
