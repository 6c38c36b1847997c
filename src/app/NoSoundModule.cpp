#include "app/NoSoundModule.h"

#include "platform/Modules.h"
#include "platform/Win32.h"

namespace Kite {

namespace {

// DirectSoundCreate of a system without a sound device (DSERR_NODRIVER).
HRESULT NoSoundDevice(const void* /*device*/, void** sound, void* /*outer*/) {
  if (sound != nullptr) *sound = nullptr;
  return static_cast<HRESULT>(0x88780078u);
}

}  // namespace

void EnsureDirectSoundModule() {
  if (HMODULE dsound = LoadLibraryA("dsound.dll")) {
    FreeLibrary(dsound);
    return;
  }
  platform::RegisterBuiltinModule("dsound.dll", {platform::Export("DirectSoundCreate", &NoSoundDevice)});
}

}  // namespace Kite
