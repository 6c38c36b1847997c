/*
 * Plays a sound by name through the script sound services, and does nothing for an empty id or
 * when no play function is set.
 */
#include "game/base/GameSound.h"

#include "ui/ScriptFunctions.h"

namespace Kite {

void PlayGameSound(const std::string& soundId) {
  if (soundId.empty()) return;
  auto& services = GetScriptSoundServices();
  if (services.playSoundByName) services.playSoundByName(soundId);
}

}  // namespace Kite
