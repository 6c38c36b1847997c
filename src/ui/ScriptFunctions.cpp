/*
 * Binds the screen system, widgets, resources and sound to Lua. Each C function checks its
 * argument count, resolves widget handles through WidgetEx::FindLive, forwards to a singleton
 * controller or the sound services table, and returns 0 or 1 results. Widgets reach scripts as
 * light userdata made by ScriptHandle. Every handle coming back is looked up among living widgets
 * before use, so a stale handle reads as null. The two register functions install all of this as
 * globals and as members of the Widget, Menu, StaticWidget and AnimationWidget tables.
 */
#include "ui/ScriptFunctions.h"

#include <lua.hpp>

#include "resources/PakInterface.h"
#include "resources/StringManager.h"
#include "scene/AnimationWidget.h"
#include "script/LuaManager.h"
#include "ui/DialogSwitcher.h"
#include "ui/MenuController.h"
#include "ui/MenuSwitcher.h"
#include "ui/ResourceLookup.h"
#include "ui/StaticWidget.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Text of an argument; a value without a text form (nil, table, function)
// reads as the empty text.
std::string Text(lua_State* L, int index) {
  size_t length = 0;
  // lua_tolstring turns a number argument into its text in place. Passing the length keeps any
  // zero bytes inside the string.
  const char* s = lua_tolstring(L, index, &length);
  return s != nullptr ? std::string(s, length) : std::string();
}

bool Flag(lua_State* L, int index, bool dflt = false) {
  // A missing argument gives dflt. A present one follows Lua truth: only nil and false are false.
  return lua_gettop(L) >= index ? lua_toboolean(L, index) != 0 : dflt;
}

// The described widget an argument names, or null when it is no live one.
WidgetEx* WidgetArg(lua_State* L, int index) {
  // Only light userdata can be a handle; full userdata, tables and strings give null.
  if (lua_type(L, index) != LUA_TLIGHTUSERDATA) return nullptr;
  // Yields a widget only while one lives at that address.
  return WidgetEx::FindLive(lua_touserdata(L, index));
}

void PushWidget(lua_State* L, WidgetEx* widget) { lua_pushlightuserdata(L, ScriptHandle(widget)); }

bool Enough(lua_State* L, int minimum) { return lua_gettop(L) >= minimum; }

int ActivateMenu(lua_State* L) {
  MenuController* menus = MenuController::instance();
  if (!Enough(L, 1) || menus == nullptr) return 0;
  // Arguments 2 and 3 default to false when missing. Whatever Activate gives back is returned as a
  // handle.
  PushWidget(L, menus->Activate(Text(L, 1), Flag(L, 2), Flag(L, 3)));
  return 1;
}

int SwitchMenu(lua_State* L) {
  MenuSwitcher* switcher = MenuSwitcher::instance();
  if (!Enough(L, 1) || switcher == nullptr) return 0;
  // Scripts pass (screen, curtain) while Switch takes (curtain, screen). A missing curtain becomes
  // the empty name, which Switch reads as the default curtain.
  switcher->Switch(lua_gettop(L) >= 2 ? Text(L, 2) : std::string(), Text(L, 1));
  return 0;
}

int SwitchOnDialog(lua_State* L) {
  DialogSwitcher* dialogs = DialogSwitcher::instance();
  if (!Enough(L, 1) || dialogs == nullptr) return 0;
  // The dialog SwitchOn gives back is returned as a handle.
  PushWidget(L, dialogs->SwitchOn(Text(L, 1)));
  return 1;
}

int SwitchOffDialog(lua_State* L) {
  DialogSwitcher* dialogs = DialogSwitcher::instance();
  WidgetEx* dialog = WidgetArg(L, 1);
  // The dialog is switched off by name, so the handle serves only to find that name.
  if (dialog == nullptr || dialogs == nullptr) return 0;
  dialogs->SwitchOff(dialog->name);
  return 0;
}

int SetDefCuratin(lua_State* L) {
  MenuSwitcher* switcher = MenuSwitcher::instance();
  if (!Enough(L, 1) || switcher == nullptr) return 0;
  const std::string curtain = Text(L, 1);
  // An empty name is ignored, so defaultCurtain keeps its previous name.
  if (!curtain.empty()) switcher->defaultCurtain = curtain;
  return 0;
}

// ---- Widget

int WidgetGetName(lua_State* L) {
  WidgetEx* w = WidgetArg(L, 1);
  if (w == nullptr) return 0;
  lua_pushstring(L, w->name.c_str());
  return 1;
}

int WidgetSetVisible(lua_State* L) {
  WidgetEx* w = WidgetArg(L, 1);
  if (w == nullptr || !Enough(L, 2)) return 0;
  w->SetVisible(Flag(L, 2));
  return 0;
}

int WidgetSetDisabled(lua_State* L) {
  WidgetEx* w = WidgetArg(L, 1);
  if (w == nullptr || !Enough(L, 2)) return 0;
  w->SetDisabled(Flag(L, 2));
  return 0;
}

int WidgetFindChild(lua_State* L) {
  WidgetEx* w = WidgetArg(L, 1);
  if (w == nullptr || !Enough(L, 2)) return 0;
  PushWidget(L, w->FindChild(Text(L, 2)));
  return 1;
}

int WidgetSetAttribute(lua_State* L) {
  WidgetEx* w = WidgetArg(L, 1);
  if (w == nullptr || !Enough(L, 3)) return 0;
  // SetAttribute's result is dropped; the script gets nothing back.
  w->SetAttribute(Text(L, 2), Text(L, 3));
  return 0;
}

int WidgetSetUserAttr(lua_State* L) {
  WidgetEx* w = WidgetArg(L, 1);
  if (w == nullptr || !Enough(L, 3)) return 0;
  w->SetUserAttr(Text(L, 2), Text(L, 3));
  return 0;
}

int WidgetGetUserAttr(lua_State* L) {
  WidgetEx* w = WidgetArg(L, 1);
  if (w == nullptr || !Enough(L, 2)) return 0;
  // An unset attribute reads as the empty text.
  lua_pushstring(L, w->GetUserAttr(Text(L, 2), std::string()).c_str());
  return 1;
}

int WidgetIsUserAttr(lua_State* L) {
  WidgetEx* w = WidgetArg(L, 1);
  if (w == nullptr || !Enough(L, 2)) return 0;
  lua_pushboolean(L, w->IsUserAttr(Text(L, 2)) ? 1 : 0);
  return 1;
}

// ---- Menu

int MenuDeactivate(lua_State* L) {
  // The cast turns handles of widgets that are not screens into null.
  auto* menu = dynamic_cast<MenuWidget*>(WidgetArg(L, 1));
  if (menu == nullptr) return 0;
  // Without argument 2, the deactivation is not deferred.
  menu->Deactivate(Flag(L, 2));
  return 0;
}

int MenuSetListener(lua_State* L) {
  auto* menu = dynamic_cast<MenuWidget*>(WidgetArg(L, 1));
  if (menu == nullptr || !Enough(L, 2)) return 0;
  // Scripts pass the listeners the program gave them (such as
  // GameApp.MenuListener), a screen that listens, or null to clear it.
  // Anything else would later be called as a listener that it is not.
  const int type = lua_type(L, 2);
  const void* address = type == LUA_TLIGHTUSERDATA ? lua_touserdata(L, 2) : nullptr;
  // Nil, or a light userdata holding null, clears the listener.
  if (type == LUA_TNIL || (type == LUA_TLIGHTUSERDATA && address == nullptr)) {
    menu->listener = nullptr;
  } else if (MenuListener* listener = MenuListener::FindLive(address)) {
    menu->listener = listener;
  } else if (auto* screen = dynamic_cast<MenuListener*>(WidgetArg(L, 2))) {
    menu->listener = screen;
  } else if (LuaManager* lua = LuaManager::instance()) {
    // luaL_where pushes the calling script's position, which becomes the message prefix and is
    // popped after. The fault is recorded with LuaManager instead of raising a Lua error, so the
    // script runs on and the listener stays unchanged.
    luaL_where(L, 1);
    lua->SetLastError(StrFormat("%sbad argument #2 to 'Menu.SetListener' (%s is no menu listener)",
                                lua_tostring(L, -1), lua_typename(L, type)));
    lua_pop(L, 1);
  }
  return 0;
}

int MenuSetListenerEx(lua_State* L) {
  auto* menu = dynamic_cast<MenuWidget*>(WidgetArg(L, 1));
  if (menu == nullptr || !Enough(L, 2)) return 0;
  // Any argument that is not a live listening screen, nil included, clears the listener.
  menu->listener = dynamic_cast<MenuListener*>(WidgetArg(L, 2));
  return 0;
}

// ---- StaticWidget

int StaticSetText(lua_State* L) {
  auto* label = dynamic_cast<StaticWidget*>(WidgetArg(L, 1));
  if (label == nullptr || !Enough(L, 2)) return 0;
  // The script's text is widened with StringToWString before the label gets it.
  label->SetText(StringToWString(Text(L, 2)));
  return 0;
}

int StaticSetTextEx(lua_State* L) {
  auto* label = dynamic_cast<StaticWidget*>(WidgetArg(L, 1));
  if (label == nullptr || !Enough(L, 2)) return 0;
  // The argument goes to SetTextKey as a key rather than as text to show.
  label->SetTextKey(Text(L, 2));
  return 0;
}

// ---- AnimationWidget

int AnimationStart(lua_State* L) {
  auto* animation = dynamic_cast<AnimationWidget*>(WidgetArg(L, 1));
  // Play and Stop act on the animation's root; Stop is passed true.
  if (animation != nullptr) animation->GetRoot().Play();
  return 0;
}

int AnimationStop(lua_State* L) {
  auto* animation = dynamic_cast<AnimationWidget*>(WidgetArg(L, 1));
  if (animation != nullptr) animation->GetRoot().Stop(true);
  return 0;
}

// ---- resources, sound, shell

int UploadResourceGroupFn(lua_State* L) {
  if (!Enough(L, 1)) return 0;
  // The screen system keeps the pictures of a shown screen until it is hidden.
  if (MenuController* menus = MenuController::instance())
    menus->UnloadGroup(Text(L, 1));
  else
    UnloadResourceGroup(Text(L, 1));
  return 0;
}

int LoadResourceGroupFn(lua_State* L) {
  if (!Enough(L, 1)) return 0;
  const std::string group = Text(L, 1);
  // A failed load is reported only when the manager gives a reason. The script gets no result
  // either way.
  if (!LoadResourceGroup(group)) {
    const std::string why = ResourceGroupError();
    if (!why.empty()) ReportContentFault("resource group", group, why);
  }
  return 0;
}

int PlaySoundFn(lua_State* L) {
  auto& s = GetScriptSoundServices();
  if (Enough(L, 1) && s.playSoundByName) s.playSoundByName(Text(L, 1));
  return 0;
}

int LoadMusicFn(lua_State* L) {
  auto& s = GetScriptSoundServices();
  if (!Enough(L, 2) || !s.loadMusic) return 0;
  const std::string path = Text(L, 2);
  // Argument 1 is the tune's slot and argument 2 its path; a non-number slot reads as 0. On
  // failure, opening the path tells a missing file apart from one that opens but does not load. An
  // unset musicHasOutput counts as having output.
  if (!s.loadMusic(static_cast<int>(lua_tointeger(L, 1)), path)) {
    bool opens = false;
    if (PakFileHandle* file = PakFileOpen(path, "rb")) {
      PakFileClose(file);
      opens = true;
    }
    // Without an audio device no tune loads (which was said once already):
    // that says nothing of the file.
    if (!opens)
      ReportContentFault("tune", path, "cannot be opened");
    else if (!s.musicHasOutput || s.musicHasOutput())
      ReportContentFault("tune", path, "cannot be decoded");
  }
  return 0;
}

int UnloadMusicFn(lua_State* L) {
  auto& s = GetScriptSoundServices();
  if (Enough(L, 1) && s.unloadMusic) s.unloadMusic(static_cast<int>(lua_tointeger(L, 1)));
  return 0;
}

int FadeInMusicFn(lua_State* L) {
  auto& s = GetScriptSoundServices();
  if (!Enough(L, 1) || !s.fadeInMusic) return 0;
  const int n = lua_gettop(L);
  // Missing arguments default as follows: the second to -1, the third to 0.002 and the fourth to
  // false.
  s.fadeInMusic(static_cast<int>(lua_tointeger(L, 1)), n >= 2 ? static_cast<int>(lua_tointeger(L, 2)) : -1,
                n >= 3 ? lua_tonumber(L, 3) : 0.002, Flag(L, 4));
  return 0;
}

int FadeOutMusicFn(lua_State* L) {
  auto& s = GetScriptSoundServices();
  if (!Enough(L, 1) || !s.fadeOutMusic) return 0;
  // The flag defaults to false and the rate to 0.004.
  s.fadeOutMusic(static_cast<int>(lua_tointeger(L, 1)), Flag(L, 2), lua_gettop(L) >= 3 ? lua_tonumber(L, 3) : 0.004);
  return 0;
}

int FadeOutAllMusicFn(lua_State* L) {
  auto& s = GetScriptSoundServices();
  // Needs no argument: the flag is false and the rate 0.004 when they are absent.
  if (s.fadeOutAllMusic) s.fadeOutAllMusic(Flag(L, 1), lua_gettop(L) >= 2 ? lua_tonumber(L, 2) : 0.004);
  return 0;
}

int ShellExecuteFn(lua_State* L) {
  auto& s = GetScriptSoundServices();
  if (Enough(L, 1) && s.shellExecute) s.shellExecute(Text(L, 1));
  return 0;
}

}  // namespace

ScriptSoundServices& GetScriptSoundServices() {
  // One table shared by every sound and shell function here. Its callbacks do nothing until they
  // are assigned.
  static ScriptSoundServices services;
  return services;
}

void RegisterUiScriptFunctions(LuaManager* lua) {
  if (lua == nullptr) return;
  lua->RegisterFunction("ActivateMenu", ActivateMenu);
  lua->RegisterFunction("SwitchMenu", SwitchMenu);
  lua->RegisterFunction("SwitchOnDialog", SwitchOnDialog);
  lua->RegisterFunction("SwitchOffDialog", SwitchOffDialog);
  // Registered under this spelling, so scripts must call SetDefCuratin.
  lua->RegisterFunction("SetDefCuratin", SetDefCuratin);
  // The table functions take the handle as argument 1, for example Widget.GetName(handle).
  lua->SetGlobal("Widget", 't');
  lua->RegisterTableFunction("Widget", "GetName", WidgetGetName);
  lua->RegisterTableFunction("Widget", "SetVisible", WidgetSetVisible);
  lua->RegisterTableFunction("Widget", "SetDisabled", WidgetSetDisabled);
  lua->RegisterTableFunction("Widget", "FindChild", WidgetFindChild);
  lua->RegisterTableFunction("Widget", "SetAttribute", WidgetSetAttribute);
  lua->RegisterTableFunction("Widget", "SetUserAttr", WidgetSetUserAttr);
  lua->RegisterTableFunction("Widget", "GetUserAttr", WidgetGetUserAttr);
  lua->RegisterTableFunction("Widget", "IsUserAttr", WidgetIsUserAttr);
  lua->SetGlobal("Menu", 't');
  lua->RegisterTableFunction("Menu", "Deactivate", MenuDeactivate);
  lua->RegisterTableFunction("Menu", "SetListener", MenuSetListener);
  lua->RegisterTableFunction("Menu", "SetListenerEx", MenuSetListenerEx);
  lua->SetGlobal("StaticWidget", 't');
  lua->RegisterTableFunction("StaticWidget", "SetText", StaticSetText);
  lua->RegisterTableFunction("StaticWidget", "SetTextEx", StaticSetTextEx);
  lua->SetGlobal("AnimationWidget", 't');
  lua->RegisterTableFunction("AnimationWidget", "Start", AnimationStart);
  lua->RegisterTableFunction("AnimationWidget", "Stop", AnimationStop);
}

void RegisterResourceScriptFunctions(LuaManager* lua) {
  // A null manager registers nothing.
  if (lua == nullptr) return;
  lua->RegisterFunction("UploadResourceGroup", UploadResourceGroupFn);
  lua->RegisterFunction("LoadResourceGroup", LoadResourceGroupFn);
  lua->RegisterFunction("PlaySound", PlaySoundFn);
  lua->RegisterFunction("LoadMusic", LoadMusicFn);
  lua->RegisterFunction("UnloadMusic", UnloadMusicFn);
  lua->RegisterFunction("FadeInMusic", FadeInMusicFn);
  lua->RegisterFunction("FadeOutMusic", FadeOutMusicFn);
  lua->RegisterFunction("FadeOutAllMusic", FadeOutAllMusicFn);
  lua->RegisterFunction("ShellExecute", ShellExecuteFn);
}

}  // namespace Kite
