// The sound side of resource loading, over the application's sound manager.
#include "app/AppResourceSounds.h"

#include "app/KiteAppBase.h"
#include "sound/SoundManager.h"

namespace Kite {

namespace {

// Sound ids run from 0 to 255.
constexpr int32_t kMaxSoundId = 255;

// Both ends are inclusive: 0 and 255 pass, while -1 and 256 fail.
bool ValidId(int32_t id) { return id >= 0 && id <= kMaxSoundId; }

}  // namespace

// Without a sound manager the answer is id 0.
int32_t AppResourceSounds::FindFreeSoundId() {
    return mApp->mSoundManager != nullptr ? mApp->mSoundManager->FindFreeSoundId() : 0;
}

// Without a sound manager only the id range decides, so any id from 0 to 255 loads successfully
// with nothing held. The && stops at a failed range check, so a negative id is never cast to
// uint32_t.
bool AppResourceSounds::LoadSound(int32_t id, const std::string& path) {
    if (mApp->mSoundManager == nullptr) return ValidId(id);
    return ValidId(id) && mApp->mSoundManager->LoadSound(static_cast<uint32_t>(id), path);
}

bool AppResourceSounds::SetBaseVolume(int32_t id, double volume) {
    if (mApp->mSoundManager == nullptr) return ValidId(id);
    return ValidId(id) && mApp->mSoundManager->SetBaseVolume(static_cast<uint32_t>(id), volume);
}

bool AppResourceSounds::SetBasePan(int32_t id, int32_t pan) {
    if (mApp->mSoundManager == nullptr) return ValidId(id);
    return ValidId(id) && mApp->mSoundManager->SetBasePan(static_cast<uint32_t>(id), pan);
}

// Does nothing for an id outside 0 to 255, or when there is no sound manager.
void AppResourceSounds::ReleaseSound(int32_t id) {
    if (mApp->mSoundManager != nullptr && ValidId(id)) mApp->mSoundManager->ReleaseSound(static_cast<uint32_t>(id));
}

} // namespace Kite
