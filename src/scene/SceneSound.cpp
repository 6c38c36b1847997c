/*
 * Ties a sound instance to the object's own player events. Reaching a key starts or releases the
 * instance according to the key's command, ticks keep pan and volume in step with the blended key,
 * and the end of the animation releases it. Key values reach the object through ApplyKey and
 * StoreKey, and the sound id is looked up from the sound name.
 */
#include "scene/SceneSound.h"

#include "app/KiteAppBase.h"
#include "scene/SceneMath.h"
#include "ui/ResourceLookup.h"
#include "sound/SoundManager.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Without an app there is no sound manager, and no sound is started.
SoundManager* Sounds() { return gApp != nullptr ? gApp->mSoundManager : nullptr; }

}  // namespace

SceneSound::~SceneSound() { ReleaseInstance(); }

void SceneSound::ReleaseInstance() {
  if (mInstance == nullptr) return;
  SoundInstance* instance = mInstance;
  // The member is cleared before Release, so a later call from Reset or the destructor finds null
  // and returns.
  mInstance = nullptr;
  instance->Release();
}

void SceneSound::PushPanAndVolume() {
  if (mInstance == nullptr) return;
  // Pan is scaled by 10000 and truncated: 0.25 becomes 2500 and -0.5 becomes -5000.
  mInstance->SetPan(TruncToInt(static_cast<double>(mPan) * 10000.0));
  mInstance->SetVolume(mVolume);
}

void SceneSound::ApplyKey(const SceneObjectKey* key) {
  SceneObject::ApplyKey(key);
  if (auto* k = dynamic_cast<const SceneSoundKey*>(key)) {
    mCommand = k->command;
    mVolume = k->volume;
    mPan = k->pan;
  }
}

SceneObjectKey* SceneSound::StoreKey(SceneObjectKey* key) const {
  SceneObject::StoreKey(key);
  if (auto* k = dynamic_cast<SceneSoundKey*>(key)) {
    k->command = mCommand;
    k->volume = mVolume;
    k->pan = mPan;
  }
  return key;
}

void SceneSound::Reset() {
  SceneObject::Reset();
  ReleaseInstance();
  mSoundId = -1;
  mSoundName.clear();
  mLoop = false;
  mCommand = 0;
  mVolume = 1.0f;
  mPan = 0.0f;
}

bool SceneSound::SetProperty(const std::string& name, const std::string& value) {
  if (name == "sound") {
    mSoundName = value;
    mSoundId = LookupSoundId(value);
    return true;
  }
  if (name == "sound_loop") {
    int32_t n = 0;
    if (StringToInt(value, &n)) mLoop = n != 0;
    return true;
  }
  return SceneObject::SetProperty(name, value);
}

void SceneSound::ResolveResources() {
  // While an instance is held, the id is not looked up again.
  if (mInstance == nullptr) mSoundId = LookupSoundId(mSoundName);
  SceneObject::ResolveResources();
}

void SceneSound::OnPlayerEvent(SceneObjectPlayer* player, int32_t code) {
  SceneObject::OnPlayerEvent(player, code);
  // Events from other players, or for an object without a valid sound id, go to the base only.
  if (player != &mPlayer || mSoundId < 0) return;
  switch (code) {
    case SceneEvent_End:
      ReleaseInstance();
      break;
    case SceneEvent_KeyReached:
      if (mCommand == 1) {
        ReleaseInstance();
        SoundManager* sounds = Sounds();
        // Command 1 always starts afresh: any held instance is released first.
        mInstance = sounds != nullptr ? sounds->CreateInstance(static_cast<uint32_t>(mSoundId)) : nullptr;
        if (mInstance != nullptr) {
          PushPanAndVolume();
          mInstance->Play(mLoop, false);
        }
      } else if (mCommand == 2) {
        ReleaseInstance();
      }
      // After command 2 this does nothing, because the instance is already gone.
      PushPanAndVolume();
      break;
    case SceneEvent_Tick:
      PushPanAndVolume();
      break;
    default:
      break;
  }
}

}  // namespace Kite
