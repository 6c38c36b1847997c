// The script functions of the screen system: screens and dialogs (globals
// and the tables Widget, Menu, StaticWidget, AnimationWidget), resources, sound, music and
// the shell. Widgets cross into scripts as light userdata; a value that is
// no live described widget is refused like a missing argument.
#pragma once

#include <functional>
#include <string>

namespace Kite {

class LuaManager;

// What the sound and shell functions call; an unset entry does nothing.
struct ScriptSoundServices {
  std::function<void(const std::string& soundId)> playSoundByName;
  std::function<bool(int id, const std::string& path)> loadMusic;  // false when it does not load
  std::function<bool()> musicHasOutput;  // false when no music can be heard (no audio device)
  std::function<void(int id)> unloadMusic;
  std::function<void(int id, int offset, double speed, bool noLoop)> fadeInMusic;
  std::function<void(int id, bool stop, double speed)> fadeOutMusic;
  std::function<void(bool stop, double speed)> fadeOutAllMusic;
  std::function<void(const std::string& path)> shellExecute;
};

// The globals ActivateMenu, SwitchMenu, SwitchOnDialog, SwitchOffDialog,
// SetDefCuratin, then the tables Widget, Menu, StaticWidget, AnimationWidget.
void RegisterUiScriptFunctions(LuaManager* lua);
// UploadResourceGroup, LoadResourceGroup, PlaySound, LoadMusic, UnloadMusic,
// FadeInMusic, FadeOutMusic, FadeOutAllMusic, ShellExecute.
void RegisterResourceScriptFunctions(LuaManager* lua);

ScriptSoundServices& GetScriptSoundServices();

}  // namespace Kite
