/*
 * Adds a command and a target id to the base key data. The target object is looked up by id in
 * this controller's own subtree. When this controller's own player reaches a key, a command of 1
 * plays the target's subtree and a command of 2 stops it recursively.
 */
#include "scene/SceneController.h"

namespace Kite {

void SceneController::ApplyKey(const SceneObjectKey* key) {
  SceneObject::ApplyKey(key);
  auto* k = dynamic_cast<const SceneControllerKey*>(key);
  if (k == nullptr) return;
  mCommand = k->command;
  // The lookup runs only when the id changes. An id that is not found leaves mTarget null, and
  // OnPlayerEvent then ignores the command.
  if (k->targetId != mTargetId) {
    mTargetId = k->targetId;
    mTarget = FindById(mTargetId);
  }
}

SceneObjectKey* SceneController::StoreKey(SceneObjectKey* key) const {
  SceneObject::StoreKey(key);
  if (auto* k = dynamic_cast<SceneControllerKey*>(key)) {
    k->command = mCommand;
    k->targetId = mTargetId;
  }
  return key;
}

void SceneController::Reset() {
  SceneObject::Reset();
  mTarget = nullptr;
  mTargetId.clear();
  mCommand = 0;
}

void SceneController::OnPlayerEvent(SceneObjectPlayer* player, int32_t code) {
  SceneObject::OnPlayerEvent(player, code);
  if (player != &mPlayer || code != SceneEvent_KeyReached || mTarget == nullptr) return;
  if (mCommand == 1) {
    mTarget->Play();
  } else if (mCommand == 2) {
    mTarget->Stop(true);
  }
}

}  // namespace Kite
