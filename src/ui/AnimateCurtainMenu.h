// The curtain that plays frame ranges of a scene: its animation child
// "aniCurtain" plays one object from "BeginFrameDown" to close and from
// "BeginFrameUp" to open; a movement ends when that object reaches the key
// at "EndFrameDown" or "EndFrameUp", and the end is reported one update later.
#pragma once

#include <cstdint>
#include <string>

#include "scene/AnimationWidget.h"
#include "ui/CurtainMenu.h"
#include "ui/EventManager.h"

namespace Kite {

class AnimateCurtainMenu : public CurtainMenu, public AnimationListener, public EventListener {
 public:
  AnimateCurtainMenu();

  bool SetAttribute(const std::string& attrName, const std::string& value) override;
  void OnLoaded() override;
  bool Open() override;
  bool Close() override;
  void OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* object) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;

  int32_t beginFrameUp = 0;
  int32_t endFrameUp = -1;
  int32_t beginFrameDown = 0;
  int32_t endFrameDown = -1;
  std::string objectId;
  bool recursive = true;
  AnimationWidget* animation = nullptr;  // the child "aniCurtain"
  std::string reportedFault;             // the last fault said, so each is said once

 private:
  SceneObject* Object() const;
  // Why a movement from the begin frame cannot reach the end frame; empty
  // when it can.
  std::string WhyNoEnd(int32_t beginFrame, int32_t endFrame) const;
  void PostEnd(SceneObject* object);
  void PlayFrom(int32_t frame, bool withDescendants);
};

}  // namespace Kite
