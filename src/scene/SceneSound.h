// Scene kind "sound": plays (command 1) or releases (command 2) a sound when
// one of its keys is reached; volume and pan follow the keys while it plays.
// The end of its animation releases the sound.
#pragma once

#include "scene/SceneObject.h"

namespace Kite {

class SoundInstance;

class SceneSound : public SceneObject {
 public:
  SoundInstance* mInstance = nullptr;  // owned
  std::string mSoundName;
  int32_t mSoundId = -1;
  bool mLoop = false;
  int32_t mCommand = 0;
  float mVolume = 1.0f;
  float mPan = 0.0f;

  SceneSound() { mPlayer.Bind(this); }
  ~SceneSound() override;

  void OnPlayerEvent(SceneObjectPlayer* player, int32_t code) override;
  SceneObjectKey* CreateKey() override { return new SceneSoundKey(); }
  void ApplyKey(const SceneObjectKey* key) override;
  SceneObjectKey* StoreKey(SceneObjectKey* key) const override;
  void Reset() override;
  bool SetProperty(const std::string& name, const std::string& value) override;
  void ResolveResources() override;

 private:
  void ReleaseInstance();
  void PushPanAndVolume();
};

}  // namespace Kite
