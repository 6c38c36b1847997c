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
  // Kept whether or not it runs.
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

void ConsoleMenu::AskSwitch(const std::string& request, const std::string& curtain) {
  // The first switch asked counts, as while a switch is under way.
  if (switchAsked) return;
  switchAsked = true;
  switchRequest = request;
  switchCurtain = curtain;
}

void ConsoleMenu::RecallPrevious() {
  if (history == nullptr || command == nullptr) return;
  if (const ListExWidget::Line* line = history->GetLine(historyIndex)) command->SetText(line->text);
  if (historyIndex > 0) --historyIndex;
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
