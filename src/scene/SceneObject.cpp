/*
 * Keeps scene objects in a tree whose children sit in an intrusive list under each parent, which
 * owns and deletes them. Each object holds animation tracks, one of them current, and a player
 * bound to it; key data moves between object and key through ApplyKey and StoreKey. Changes mark
 * an object and its whole subtree dirty, and Refresh then recomputes the effective colour,
 * visibility and matrix from the parent's. Parents must therefore refresh before their children,
 * which the recursive walks ensure. Play and its variants spread to children but skip those marked
 * as particles.
 */
#include "scene/SceneObject.h"

#include "scene/SceneMath.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Multiplies a channel by the parent's channel out of 255: 100 under 128 gives 12800 / 255 = 50,
// and 255 under 255 stays 255.
int32_t ScaleChannel(int32_t channel, int32_t parentChannel) {
  return TruncToInt(static_cast<double>(static_cast<int64_t>(channel) * parentChannel / 255));
}

}  // namespace

SceneObject::SceneObject() { mPlayer.Bind(this); }

SceneObject::~SceneObject() {
  // Children are deleted with their parent. The player is halted and detached so that it reports
  // nothing afterwards.
  RemoveAllChildren();
  mPlayer.Halt();
  mPlayer.listener = nullptr;
}

SceneObject* SceneObject::GetFirstChild() const {
  // mChildren is a list head; an empty list points back to itself.
  auto* node = mChildren.next();
  return node == &mChildren ? nullptr : static_cast<SceneObject*>(node);
}

SceneObject* SceneObject::GetNextSibling() const {
  // An object without a parent has no siblings; the walk ends on reaching the parent's list head.
  if (mParent == nullptr) return nullptr;
  auto* node = next();
  return node == &mParent->mChildren ? nullptr : static_cast<SceneObject*>(node);
}

int32_t SceneObject::GetChildCount() const {
  int32_t n = 0;
  // Counts by walking the list, so the cost is one step per child.
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ++n;
  return n;
}

// Tree

SceneObject* SceneObject::AddChild(SceneObject* parent, SceneObject* child) {
  // Ids are kept unique among siblings. If a sibling already has child's id, that sibling is
  // returned and child is not added, so the caller keeps it.
  if (parent == nullptr || child == nullptr) return nullptr;
  for (SceneObject* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (c->mId == child->mId) return c;
  }
  AppendChild(parent, child);
  return child;
}

void SceneObject::AppendChild(SceneObject* parent, SceneObject* child) {
  // No duplicate or previous-parent check happens here; AddChild does the id check.
  child->mParent = parent;
  parent->mChildren.push_back(child);
}

SceneObject* SceneObject::RemoveChildById(SceneObject* parent, const std::string& id) {
  if (parent == nullptr) return nullptr;
  // Unlinks the first child with that id and hands it to the caller, who then owns it.
  for (SceneObject* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (c->mId == id) {
      c->unlink();
      c->mParent = nullptr;
      return c;
    }
  }
  return nullptr;
}

SceneObject* SceneObject::RemoveChild(SceneObject* parent, SceneObject* child) {
  if (child == nullptr) return nullptr;
  // Matches by id, so it removes whichever child first has child's id.
  return RemoveChildById(parent, child->mId);
}

void SceneObject::RemoveAllChildren() {
  while (SceneObject* c = GetFirstChild()) {
    c->unlink();
    c->mParent = nullptr;
    delete c;
  }
}

SceneObject* SceneObject::FindById(const std::string& id) {
  // Searches depth-first: this object first, then each child's subtree in order. The first match
  // wins.
  if (mId == id) return this;
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (SceneObject* found = c->FindById(id)) return found;
  }
  return nullptr;
}

void SceneObject::SetListenerRecursive(SceneObjectListener* listener) {
  mListener = listener;
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->SetListenerRecursive(listener);
}

// Properties and state

std::string SceneObject::GetCustomProperty(const std::string& name, const std::string& defaultValue) const {
  auto it = mCustomProperties.find(name);
  return it == mCustomProperties.end() ? defaultValue : it->second;
}

void SceneObject::SetVisibility(bool visible) {
  mVisibility = visible;
  SetDirty();
}

void SceneObject::SetDirty() {
  mDirty = true;
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->SetDirty();
}

bool SceneObject::SetProperty(const std::string& name, const std::string& value) {
  // Returns true for the names handled here. Any other value is stored as a custom property and
  // false is returned. Integer flags change only when the value parses. A particle object starts
  // inactive, and so hidden, until its player reports Begin.
  int32_t n = 0;
  if (name == "id") {
    mId = value;
  } else if (name == "type") {
    mType = value;
  } else if (name == "draw_mode") {
    StringToInt(value, &mDrawMode);
  } else if (name == "visibility") {
    if (StringToInt(value, &n)) mVisibility = n != 0;
  } else if (name == "inherit_prop" || name == "derived") {
    if (StringToInt(value, &n)) mInheritProperties = n != 0;
  } else if (name == "particle" || name == "slave") {
    if (StringToInt(value, &n)) {
      mParticle = n != 0;
      mParticleActive = false;
    }
  } else {
    mCustomProperties[name] = value;
    return false;
  }
  return true;
}

void SceneObject::ResolveResources() {
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->ResolveResources();
}

// Keys

void SceneObject::ApplyKey(const SceneObjectKey* key) {
  // Null is ignored. The whole subtree is marked dirty because children inherit matrix, colour and
  // visibility.
  if (key == nullptr) return;
  mPosition = key->position;
  mCenter = key->center;
  mScale = key->scale;
  mAngle = key->angle;
  mColor = key->color;
  mVisible = key->visible;
  SetDirty();
}

SceneObjectKey* SceneObject::StoreKey(SceneObjectKey* key) const {
  if (key == nullptr) return nullptr;
  key->position = mPosition;
  key->center = mCenter;
  key->scale = mScale;
  key->angle = mAngle;
  key->color = mColor;
  key->visible = mVisible;
  return key;
}

void SceneObject::Reset() {
  // Children are deleted and the object leaves its parent, so afterwards it stands alone with
  // default values.
  RemoveAllChildren();
  if (mParent != nullptr) unlink();
  mParent = nullptr;
  mId.clear();
  mType.clear();
  mCustomProperties.clear();
  mPlayer.Halt();
  mCurrentAnimation = nullptr;
  mAnimations.clear();
  mPosition = KiteVector2();
  mCenter = KiteVector2();
  mScale = KiteVector2(1.0f, 1.0f);
  mAngle = 0;
  mColor = Color::White;
  mVisible = true;
  mListener = nullptr;
  mDrawMode = 0;
  mVisibility = true;
  mInheritProperties = true;
  mParticle = false;
  mParticleActive = true;
  mEffectiveVisible = true;
  mEffectiveColor = Color::White;
  mDirty = false;
  mOwnerData = 0;
}

bool SceneObject::AnimateToKey(const SceneObjectKey* key) {
  // Rebuilds the current track as a move from the present state at frame 0 to key at key's frame,
  // then plays it once from the start. If key's frame is 0, the second AddKey fails and key 0 is
  // overwritten with the target. Without a current track or a key, the method returns false.
  if (mCurrentAnimation == nullptr || key == nullptr) return false;
  // The target may be a key of this very track, which Clear hands out again: copy it first.
  std::unique_ptr<SceneObjectKey> target(CreateKey());
  target->CopyFrom(key);
  const uint32_t frame = key->frame;
  if (mPlayer.IsPlaying()) mPlayer.Stop();
  SceneAnimation* track = mCurrentAnimation;
  track->Clear();
  track->AddKey(0);
  StoreKey(track->GetKey(0));
  track->AddKey(frame);
  track->GetKey(frame)->CopyFrom(target.get());
  mPlayer.Rewind();
  return mPlayer.Play(false);
}

// Animations

SceneAnimation* SceneObject::AddAnimation(const std::string& id) {
  mAnimations.push_back(std::make_unique<SceneAnimation>(this));
  mAnimations.back()->id = id;
  // The first track added becomes current; later tracks do not change it.
  if (mCurrentAnimation == nullptr) mCurrentAnimation = mAnimations.front().get();
  return mAnimations.back().get();
}

SceneAnimation* SceneObject::FindAnimation(const std::string& id) const {
  for (auto& track : mAnimations) {
    if (track->id == id) return track.get();
  }
  return nullptr;
}

bool SceneObject::SelectAnimation(const std::string& id) {
  // Stops playback first. An empty id selects the first track; an id that is not found leaves no
  // current track and returns false.
  if (mPlayer.IsPlaying()) mPlayer.Stop();
  if (mAnimations.empty()) {
    mCurrentAnimation = nullptr;
    return false;
  }
  mCurrentAnimation = id.empty() ? mAnimations.front().get() : FindAnimation(id);
  return mCurrentAnimation != nullptr;
}

float SceneObject::FrameTimeLength() const {
  // Without a current track, the value matches SceneAnimation's default of 0.2.
  return mCurrentAnimation != nullptr ? mCurrentAnimation->frameTimeLength : 0.2f;
}

// Playback over the subtree

void SceneObject::Play() {
  // An object without a current track neither plays nor passes the call on. Children marked as
  // particles are skipped; a controller's key is what starts them.
  if (mCurrentAnimation == nullptr) return;
  mPlayer.Play(mCurrentAnimation->loop);
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!c->mParticle) c->Play();
  }
}

void SceneObject::PlayFromTime(float t) {
  if (mCurrentAnimation == nullptr) return;
  mPlayer.PlayFromTime(t, mCurrentAnimation->loop);
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!c->mParticle) c->PlayFromTime(t);
  }
}

void SceneObject::PlayFromFrame(uint32_t frame, bool recursive) {
  // Children start from the same time, not the same frame. Frame 10 at 0.2 per frame gives 2.0 for
  // every child, whatever its own frame length. Children still start when this object has no
  // track.
  float t = NarrowToFloat(static_cast<double>(FrameTimeLength()) * frame);
  if (mCurrentAnimation != nullptr) mPlayer.PlayFromTime(t, mCurrentAnimation->loop);
  if (!recursive) return;
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!c->mParticle) c->PlayFromTime(t);
  }
}

void SceneObject::Stop(bool recursive) {
  mPlayer.Stop();
  if (!recursive) return;
  // Unlike Play, the recursive stop also reaches particle children.
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->Stop(true);
}

void SceneObject::Pause() {
  mPlayer.Pause();
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->Pause();
}

void SceneObject::Resume() {
  mPlayer.Resume();
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->Resume();
}

void SceneObject::Rewind() {
  mPlayer.Rewind();
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->Rewind();
}

void SceneObject::GoToEnd() {
  mPlayer.GoToEnd();
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->GoToEnd();
}

// Events

void SceneObject::OnPlayerEvent(SceneObjectPlayer* player, int32_t code) {
  if (player != &mPlayer) return;
  // A particle is shown only between its player's Begin and End events.
  if (mParticle && code == SceneEvent_Begin) mParticleActive = true;
  if (mParticle && code == SceneEvent_End) mParticleActive = false;
  if (code >= SceneEvent_Begin && code <= SceneEvent_Resumed && mListener != nullptr) {
    mListener->OnSceneObjectEvent(this, code);
  }
}

// Per frame

void SceneObject::Update(float dt) {
  // Refresh runs after the player step, so anything the step marked dirty is recomputed in the
  // same update.
  mPlayer.Update(dt);
  Refresh();
}

void SceneObject::ComputeLocalMatrix() {
  // Adds onto whatever mMatrix holds, so UpdateMatrix must load the identity first.
  mMatrix.Translate(-mCenter.x, -mCenter.y);
  mMatrix.RotateRad(mAngle);
  mMatrix.Scale(mScale.x, mScale.y);
  mMatrix.Translate(mPosition.x, mPosition.y);
}

void SceneObject::UpdateColorAndVisibility() {
  // Reads the parent's effective values, so the parent must be refreshed first. Without
  // inheritance, the object's own colour and visibility stand alone.
  mEffectiveColor = mColor;
  mEffectiveVisible = mVisible && mVisibility;
  if (mParticle) mEffectiveVisible = mEffectiveVisible && mParticleActive;
  if (mParent != nullptr && mInheritProperties) {
    const Color& p = mParent->mEffectiveColor;
    mEffectiveColor = Color(ScaleChannel(mColor.red, p.red), ScaleChannel(mColor.green, p.green),
                            ScaleChannel(mColor.blue, p.blue), ScaleChannel(mColor.alpha, p.alpha));
    mEffectiveVisible = mEffectiveVisible && mParent->mEffectiveVisible;
  }
}

void SceneObject::UpdateMatrix() {
  mMatrix.LoadIdentity();
  ComputeLocalMatrix();
  // The parent's matrix goes on the left, so local coordinates pass through this object's
  // transform and then the parent's.
  if (mParent != nullptr) mMatrix = mParent->mMatrix * mMatrix;
  OnMatrixUpdated();
}

void SceneObject::Refresh() {
  // Nothing is recomputed or reported unless something marked the object dirty.
  if (!mDirty) return;
  UpdateColorAndVisibility();
  UpdateMatrix();
  mDirty = false;
  if (mListener != nullptr) mListener->OnSceneObjectEvent(this, SceneEvent_Changed);
}

void SceneObject::UpdateRecursive(float dt) {
  // The parent goes before its children, so each child's Refresh reads values already updated in
  // this pass.
  Update(dt);
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->UpdateRecursive(dt);
}

void SceneObject::RefreshRecursive() {
  Refresh();
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->RefreshRecursive();
}

void SceneObject::DrawRecursive(Graphics* g) {
  // A hidden object skips its own draw, but its children are still visited. Children that inherit
  // visibility are hidden through mEffectiveVisible as well.
  if (mEffectiveVisible) Draw(g);
  for (SceneObject* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->DrawRecursive(g);
}

}  // namespace Kite
