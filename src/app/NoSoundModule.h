// Until the sound subsystem provides its DirectSound module, the program runs
// with one that finds no sound device: everything stays silent.
#pragma once

namespace Kite {

// Registers "dsound.dll" with a DirectSoundCreate that reports no device,
// unless a DirectSound module is already there.
void EnsureDirectSoundModule();

}  // namespace Kite
