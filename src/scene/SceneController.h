// Scene kind "controller": when one of its keys is reached it plays (1) or
// stops (2) another object of its own subtree, found by id. This is how
// particle objects, which their parent's play skips, are started.
#pragma once

#include "scene/SceneObject.h"

namespace Kite {

class SceneController : public SceneObject {
 public:
  SceneObject* mTarget = nullptr;
  std::string mTargetId;
  int32_t mCommand = 0;

  SceneController() { mPlayer.Bind(this); }

  void OnPlayerEvent(SceneObjectPlayer* player, int32_t code) override;
  SceneObjectKey* CreateKey() override { return new SceneControllerKey(); }
  void ApplyKey(const SceneObjectKey* key) override;
  SceneObjectKey* StoreKey(SceneObjectKey* key) const override;
  void Reset() override;
};

}  // namespace Kite
