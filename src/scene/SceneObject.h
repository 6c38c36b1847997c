// A node of an animation scene: transform and colour state written by keys,
// animation tracks played by its own player, children it owns, and the world
// matrix, colour and visibility derived from its state and its parent's.
// The plain node ("dummy") draws nothing; the drawing kinds derive from it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneObjectKey.h"
#include "scene/SceneObjectPlayer.h"
#include "util/IList.h"

namespace Kite {

class Graphics;
class SceneObject;

class SceneObjectListener {
 public:
  virtual void OnSceneObjectEvent(SceneObject* object, int32_t code) = 0;

 protected:
  ~SceneObjectListener() = default;
};

class SceneObject : public SceneObjectPlayerListener, public INTRUSIVE::ilist_node_d<0> {
 public:
  SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  // Virtual operations, in slot order.
  void OnPlayerEvent(SceneObjectPlayer* player, int32_t code) override;
  virtual ~SceneObject();
  virtual SceneObjectKey* CreateKey() { return new SceneObjectKey(); }
  virtual void ApplyKey(const SceneObjectKey* key);
  virtual SceneObjectKey* StoreKey(SceneObjectKey* key) const;
  virtual void Reset();
  virtual bool AnimateToKey(const SceneObjectKey* key);
  virtual bool SetProperty(const std::string& name, const std::string& value);
  virtual void ResolveResources();
  virtual void Update(float dt);  // seconds
  virtual void ComputeLocalMatrix();
  virtual void OnMatrixUpdated() {}
  virtual void Refresh();
  virtual void Draw(Graphics* /*g*/) {}

  // Tree. A child whose id a sibling already has is not linked: the sibling is returned.
  static SceneObject* AddChild(SceneObject* parent, SceneObject* child);
  // Links the child last without looking at its siblings' ids: for callers
  // that know the id is new among them.
  static void AppendChild(SceneObject* parent, SceneObject* child);
  static SceneObject* RemoveChildById(SceneObject* parent, const std::string& id);
  static SceneObject* RemoveChild(SceneObject* parent, SceneObject* child);
  SceneObject* AddChild(SceneObject* child) { return AddChild(this, child); }
  void RemoveAllChildren();
  SceneObject* FindById(const std::string& id);
  void SetListenerRecursive(SceneObjectListener* listener);
  SceneObject* GetFirstChild() const;
  SceneObject* GetNextSibling() const;  // null after the last child
  int32_t GetChildCount() const;

  void SetCustomProperty(const std::string& name, const std::string& value) { mCustomProperties[name] = value; }
  std::string GetCustomProperty(const std::string& name, const std::string& defaultValue) const;
  void SetVisibility(bool visible);
  void SetDirty();

  SceneAnimation* AddAnimation(const std::string& id);
  SceneAnimation* FindAnimation(const std::string& id) const;
  bool SelectAnimation(const std::string& id);
  SceneAnimation* GetCurrentAnimation() const { return mCurrentAnimation; }

  void Play();
  void PlayFromTime(float t);
  void PlayFromFrame(uint32_t frame, bool recursive);
  void Stop(bool recursive);
  void Pause();
  void Resume();
  void Rewind();
  void GoToEnd();

  void UpdateRecursive(float dt);
  void RefreshRecursive();
  void DrawRecursive(Graphics* g);

  void UpdateColorAndVisibility();
  void UpdateMatrix();

  SceneObject* mParent = nullptr;
  std::string mId;
  KiteVector2 mPosition;
  KiteVector2 mCenter;
  KiteVector2 mScale{1.0f, 1.0f};
  float mAngle = 0;
  Color mColor = Color::White;
  bool mVisible = true;
  std::vector<std::unique_ptr<SceneAnimation>> mAnimations;
  SceneObjectPlayer mPlayer;
  SceneObjectListener* mListener = nullptr;
  int32_t mDrawMode = 0;
  bool mVisibility = true;
  bool mInheritProperties = true;
  std::map<std::string, std::string> mCustomProperties;
  std::string mType;
  bool mParticle = false;
  bool mParticleActive = true;
  bool mEffectiveVisible = true;
  Color mEffectiveColor = Color::White;
  bool mDirty = false;
  Matrix3 mMatrix;
  SceneAnimation* mCurrentAnimation = nullptr;
  uintptr_t mOwnerData = 0;  // the host widget's own tag or record

 protected:
  INTRUSIVE::ilist_node_d<0> mChildren;  // list head

 private:
  float FrameTimeLength() const;
};

}  // namespace Kite
