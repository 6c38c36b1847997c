/*
 * Hosts one scene tree under mRoot and connects it to the widget. Loading reads a scene file into
 * the root through SceneReader, with this widget passed to the reader, and Advance sends each
 * update down the tree. Object events come back through OnSceneObjectEvent, which keeps counts of
 * running and paused objects and forwards each event to the single listener. mUpdateDepth tells
 * whether an update is running, so that a Clear made from a listener during an update swaps in a
 * fresh root instead of resetting the one being walked. Retired roots are freed once the outermost
 * update returns.
 */
#include "scene/AnimationWidget.h"

#include "app/KiteAppBase.h"
#include "ui/ResourceLookup.h"
#include "scene/SceneEmitter.h"
#include "util/Common.h"

namespace Kite {

AnimationWidget::AnimationWidget() : mRoot(std::make_unique<SceneObject>()) {}

AnimationWidget::~AnimationWidget() {
  SceneEmitter::FreeParticlePool();
  mRoot.reset();
  mRetired.clear();
}

SceneObject* AnimationWidget::CreateSceneObject(const std::string& type) { return CreateStandardSceneObject(type); }

bool AnimationWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  // The file is loaded at once. For AnimationPlay, a value that reads as 0 does nothing and any
  // other integer starts the root playing.
  if (attrName == "AnimationFile") {
    LoadAnimation(value);
    return true;
  }
  if (attrName == "AnimationPlay") {
    int32_t n = 0;
    StringToInt(value, &n);
    if (n != 0) mRoot->Play();
    return true;
  }
  return WidgetEx::SetAttribute(attrName, value);
}

void AnimationWidget::Clear() {
  // The counts restart because the old objects will not report their ends to this widget.
  resourceGroup.clear();
  runningCount = 0;
  pausedCount = 0;
  if (mUpdateDepth > 0) {
    // The tree is still being walked by UpdateRecursive. It is detached from this listener and
    // parked in mRetired until Advance unwinds, because resetting it in place would change it
    // under the running update.
    mRoot->SetListenerRecursive(nullptr);
    mRetired.push_back(std::move(mRoot));
    mRoot = std::make_unique<SceneObject>();
    return;
  }
  mRoot->Reset();
}

bool AnimationWidget::LoadAnimation(const std::string& path) {
  // Clearing first means the resource group and the counts belong only to the new scene.
  Clear();
  file = path;
  SceneReader reader(mRoot.get(), this);
  // If the file cannot be opened, the root stays empty while file already names the new path.
  if (!reader.ReadFile(path)) {
    ReportContentFault("scene", path, "cannot be opened");
    return false;
  }
  resourceGroup = reader.GetResourceGroup();
  mRoot->Rewind();
  mRoot->SetListenerRecursive(this);
  mRoot->RefreshRecursive();
  // Objects left out for depth are reported, but only an XML error makes the load return false.
  if (reader.LeftOutDeepObjects())
    ReportContentFault("scene", path,
                       StrFormat("objects nested deeper than %d are left out", SceneReader::kMaxDepth));
  if (reader.HadXmlError()) ReportContentFault("scene", path, reader.GetXmlErrorText());
  return !reader.HadXmlError();
}

bool AnimationWidget::LoadResourceGroup() {
  if (Kite::LoadResourceGroup(resourceGroup)) return true;
  const std::string why = ResourceGroupError();
  // An empty error text means the group failed with no explanation, and nothing is shown.
  if (why.empty()) return false;
  // The resource manager's text, in the application's error box.
  if (gApp != nullptr)
    gApp->PopupA(why);
  else
    ReportContentFault("scene", file, "its resource group '" + resourceGroup + "' did not load: " + why);
  return false;
}

void AnimationWidget::UnloadResourceGroup() { Kite::UnloadResourceGroup(resourceGroup); }

void AnimationWidget::ResolveResources() { mRoot->ResolveResources(); }

// Also true while any object has begun and not yet ended.
bool AnimationWidget::IsPlaying() const { return mRoot->mPlayer.IsPlaying() || runningCount > 0; }

void AnimationWidget::UpdateF(float fraction) {
  // The frame time is in milliseconds, with 10 ms used when there is no application. For example,
  // a frame time of 10 and a fraction of 0.5 give 10 × 0.5 × 0.001 = 0.005 seconds.
  const float frameMs = gApp != nullptr ? static_cast<float>(gApp->mFrameTime) : 10.0f;
  Advance(frameMs * fraction * 0.001f);
}

void AnimationWidget::Advance(float seconds) {
  // The depth counts nested updates started by listeners, and only the outermost one frees the
  // retired roots.
  ++mUpdateDepth;
  mRoot->UpdateRecursive(seconds);
  --mUpdateDepth;
  if (mUpdateDepth == 0) mRetired.clear();
}

void AnimationWidget::Draw(Graphics* g) { mRoot->DrawRecursive(g); }

void AnimationWidget::OnSceneObjectEvent(SceneObject* object, int32_t code) {
  bool redraw = false;
  // Events are dropped while no listener is set, but the counts are still kept.
  auto send = [&](int32_t event) {
    if (listener != nullptr) listener->OnAnimationEvent(event, this, object);
  };
  switch (code) {
    case SceneEvent_Begin:
      // AllBegin goes out only for the first running object, and before that object's ObjectBegin.
      if (runningCount == 0) send(AnimationEvent_AllBegin);
      send(AnimationEvent_ObjectBegin);
      ++runningCount;
      break;
    case SceneEvent_End:
      // Neither count goes below zero. An object that ends while paused also leaves pausedCount.
      if (runningCount > 0) --runningCount;
      if (object->mPlayer.IsPaused() && pausedCount > 0) --pausedCount;
      send(AnimationEvent_ObjectEnd);
      // Also sent when an end arrives while the count is already zero.
      if (runningCount == 0) send(AnimationEvent_AllEnd);
      break;
    case SceneEvent_Restart: send(AnimationEvent_ObjectRestart); break;
    case SceneEvent_LastKey: send(AnimationEvent_LastKey); break;
    case SceneEvent_KeyReached:
      send(AnimationEvent_KeyReached);
      redraw = true;
      break;
    case SceneEvent_Tick: send(AnimationEvent_Tick); break;
    case SceneEvent_Paused:
      ++pausedCount;
      send(AnimationEvent_Paused);
      redraw = true;
      break;
    case SceneEvent_Resumed:
      if (pausedCount > 0) --pausedCount;
      send(AnimationEvent_Resumed);
      redraw = true;
      break;
    case SceneEvent_Changed:
      send(AnimationEvent_Changed);
      redraw = true;
      break;
    default: break;
  }
  // Only key-reached, pause, resume and change events ask for a redraw.
  if (redraw) Invalidate();
}

}  // namespace Kite
