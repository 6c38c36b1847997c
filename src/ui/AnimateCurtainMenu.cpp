/*
 * Plays closing and opening movements of a curtain as frame ranges of one object in its animation
 * child. Open and Close call PlayFrom, which first checks with WhyNoEnd that the end key can be
 * reached. If it cannot, PlayFrom reports why and posts the end at once. Otherwise
 * OnAnimationEvent posts the end through the event manager when the object reaches the end key.
 * OnEvent then stops that object and calls OnClosed or OnOpened depending on the phase that was
 * posted.
 */
#include "ui/AnimateCurtainMenu.h"

#include <cmath>

#include "ui/AttributeValues.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

AnimateCurtainMenu::AnimateCurtainMenu() { kind = WIDGETKIND_ANIMATECURTAIN; }

bool AnimateCurtainMenu::SetAttribute(const std::string& attrName, const std::string& value) {
  int32_t* frame = nullptr;
  if (attrName == "BeginFrameUp") frame = &beginFrameUp;
  else if (attrName == "EndFrameUp") frame = &endFrameUp;
  else if (attrName == "BeginFrameDown") frame = &beginFrameDown;
  else if (attrName == "EndFrameDown") frame = &endFrameDown;
  if (frame != nullptr) {
    int32_t n = 0;
    // The frame attributes use the strict parser, so a value with no digits is rejected and the
    // old frame stays.
    if (!ParseInt(value, &n)) return false;
    *frame = n;
    return true;
  }
  if (attrName == "Object") {
    objectId = value;
    return true;
  }
  if (attrName == "Recursive") {
    int32_t n = 0;
    if (!StringToInt(value, &n)) return false;
    recursive = n != 0;
    // The value is also passed to the menu base, and its result is ignored.
    MenuWidget::SetAttribute(attrName, value);
    return true;
  }
  return MenuWidget::SetAttribute(attrName, value);
}

void AnimateCurtainMenu::OnLoaded() {
  CurtainMenu::OnLoaded();
  // This needs to run after the base has loaded the children, because it looks up "aniCurtain"
  // among them.
  animation = dynamic_cast<AnimationWidget*>(FindChild("aniCurtain"));
  if (animation != nullptr) animation->listener = this;
}

SceneObject* AnimateCurtainMenu::Object() const {
  return animation != nullptr ? animation->FindObject(objectId) : nullptr;
}

void AnimateCurtainMenu::PostEnd(SceneObject* object) {
  // arg1 carries the phase and arg2 the object pointer, or 0 when the curtain cuts. OnEvent reads
  // both on a later update.
  if (EventManager* events = EventManager::instance())
    events->Post(this, this, 0, phase, reinterpret_cast<intptr_t>(object));
}

std::string AnimateCurtainMenu::WhyNoEnd(int32_t beginFrame, int32_t endFrame) const {
  SceneObject* object = Object();
  if (object == nullptr) return "it has no object \"" + objectId + "\"";
  if (endFrame < 0) return std::string("the curtain has no end frame for ") + (phase == PHASE_CLOSING ? "closing" : "opening");
  SceneAnimation* track = object->GetCurrentAnimation();
  if (track == nullptr) return "its object \"" + objectId + "\" has no animation";
  // Written as !(x > 0) so that NaN is caught along with zero and negative values.
  if (!(track->frameTimeLength > 0) || !std::isfinite(track->frameTimeLength))
    return "its object \"" + objectId + "\" has a frame time length of 0";
  // An end before the begin frame would never be reached by playing forward.
  if (endFrame < beginFrame || !track->HasKey(static_cast<uint32_t>(endFrame)))
    return StrFormat("its object \"%s\" has no key at frame %d after frame %d", objectId.c_str(),
                     static_cast<int>(endFrame), static_cast<int>(beginFrame));
  return std::string();
}

void AnimateCurtainMenu::PlayFrom(int32_t frame, bool withDescendants) {
  if (animation == nullptr) {
    // Without its scene the curtain cuts: the movement ends at once.
    PostEnd(nullptr);
    return;
  }
  // A movement whose end can never be reached would leave the game behind
  // the curtain for good: it is said, and the curtain cuts instead.
  const std::string why = WhyNoEnd(frame, phase == PHASE_CLOSING ? endFrameDown : endFrameUp);
  if (!why.empty()) {
    // A reason is reported only when it differs from the last one reported. reportedFault is not
    // cleared after a good movement, so the same reason is not reported again later.
    if (why != reportedFault)
      ReportContentFault("curtain " + name + ": scene", animation->file, why + "; the curtain cuts");
    reportedFault = why;
    PostEnd(nullptr);
    return;
  }
  Object()->PlayFromFrame(static_cast<uint32_t>(frame), withDescendants);
}

bool AnimateCurtainMenu::Close() {
  CurtainMenu::Close();
  // Closing always plays with descendants, while opening follows the "Recursive" attribute.
  PlayFrom(beginFrameDown, true);
  return true;
}

bool AnimateCurtainMenu::Open() {
  CurtainMenu::Open();
  PlayFrom(beginFrameUp, recursive);
  return true;
}

void AnimateCurtainMenu::OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* object) {
  // Only key events from this curtain's own animation and for the configured object are
  // considered.
  if (code != AnimationEvent_KeyReached || widget != animation || object == nullptr || object->mId != objectId)
    return;
  const SceneObjectKey* key = object->mPlayer.workingKey.get();
  if (key == nullptr) return;
  const int64_t reached = key->frame;
  // Only the end key of the current phase ends the movement. Passing other keys, or the other
  // phase's end key, does nothing.
  if ((phase == PHASE_CLOSING && reached == endFrameDown) || (phase == PHASE_OPENING && reached == endFrameUp))
    PostEnd(object);
}

void AnimateCurtainMenu::OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) {
  if (sender != this || type != 0) return;
  // The object is looked up again: the scene may have been replaced since.
  if (arg2 != 0) {
    SceneObject* object = Object();
    // The pointer that was posted is compared with a fresh lookup, so a stale object is never
    // stopped.
    if (object != nullptr && reinterpret_cast<intptr_t>(object) == arg2) object->Stop(recursive);
  }
  if (arg1 == PHASE_CLOSING)
    OnClosed();
  else if (arg1 == PHASE_OPENING)
    OnOpened();
}

}  // namespace Kite
