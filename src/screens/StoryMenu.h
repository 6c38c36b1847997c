// The story screen: plays the scene file of its request ("ani", under the
// script global "AnimationPath") in its child "aniStory" with the scene's
// music, stops the object "Story" at each of its keys until the player
// clicks, and tells the script when the story has ended
// ("OnStoryAnimationEnd"). A click on a paused story goes on; a click during
// a transition jumps to the next key and waits there.
#pragma once

#include <cstdint>

#include "scene/AnimationWidget.h"
#include "ui/MenuExWidget.h"

namespace Kite {

class StoryMenu : public MenuExWidget, public AnimationListener {
 public:
  StoryMenu();

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnDeactivate(MenuWidget* next) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* object) override;

  void StartStory();
  void Click();
  void StoryEnd();

  AnimationWidget* story = nullptr;      // "aniStory"
  SceneObject* storyObject = nullptr;    // the scene's object "Story"
  bool eventsOn = true;                  // off while the screen itself moves the scene
};

}  // namespace Kite
