// The widget that hosts an animation scene: it owns the root object, reads
// scene files into it, makes scene objects by type name, loads and frees the
// scene's resource group, advances the scene in the fractional update, draws
// it, and turns the objects' events into animation events for one listener.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/SceneObject.h"
#include "scene/SceneReader.h"
#include "ui/WidgetEx.h"

namespace Kite {

class AnimationWidget;

enum AnimationEvent : int32_t {
  AnimationEvent_AllBegin = 0,
  AnimationEvent_AllEnd = 1,
  AnimationEvent_ObjectBegin = 2,
  AnimationEvent_ObjectEnd = 3,
  AnimationEvent_ObjectRestart = 4,
  AnimationEvent_KeyReached = 5,
  AnimationEvent_LastKey = 6,
  AnimationEvent_Tick = 7,
  AnimationEvent_Paused = 8,
  AnimationEvent_Resumed = 9,
  AnimationEvent_Changed = 10,
};

class AnimationListener {
 public:
  virtual void OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* object) = 0;

 protected:
  ~AnimationListener() = default;
};

class AnimationWidget : public WidgetEx, public SceneObjectListener, public SceneObjectFactory {
 public:
  std::string resourceGroup;
  std::string file;  // the scene file last loaded
  AnimationListener* listener = nullptr;
  int32_t runningCount = 0;  // objects begun and not ended
  int32_t pausedCount = 0;

  AnimationWidget();
  ~AnimationWidget() override;

  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;
  SceneObject* CreateSceneObject(const std::string& type) override;
  void OnSceneObjectEvent(SceneObject* object, int32_t code) override;

  // Replaces the scene; true when the file was read without an XML error.
  bool LoadAnimation(const std::string& path);
  void Clear();
  bool LoadResourceGroup();
  void UnloadResourceGroup();
  void ResolveResources();
  SceneObject* FindObject(const std::string& id) { return mRoot->FindById(id); }
  SceneObject& GetRoot() { return *mRoot; }
  bool IsPlaying() const;
  // Advances the scene by dt seconds (UpdateF passes the share of a frame).
  void Advance(float seconds);

 private:
  std::unique_ptr<SceneObject> mRoot;
  // Scenes cleared while their own update ran (from a listener): they finish
  // that update silently and go when it is over.
  std::vector<std::unique_ptr<SceneObject>> mRetired;
  int32_t mUpdateDepth = 0;
};

}  // namespace Kite
