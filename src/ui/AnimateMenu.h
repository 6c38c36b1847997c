// A scripted screen that plays one scene file and then moves on: when the
// scene has ended, or at a mouse press, it switches to the request in its
// parameter "menu" or, without one, tells its script "OnAnimationEnd". The
// file comes per request ("ani", under the script global "AnimationPath");
// "upload" frees the scene's resources when the screen is left.
#pragma once

#include <cstdint>
#include <string>

#include "scene/AnimationWidget.h"
#include "ui/EventManager.h"
#include "ui/MenuExWidget.h"
#include "ui/MenuSwitcher.h"

namespace Kite {

class AnimateMenu : public MenuExWidget, public AnimationListener, public SwitcherListener, public EventListener {
 public:
  AnimateMenu();

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnDeactivate(MenuWidget* next) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void GotFocus() override;
  void LostFocus() override;

  void OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* object) override;
  void OnSwitcherEvent(MenuSwitcher* switcher, int32_t event) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;

  // Switches to "menu", or calls the script's "OnAnimationEnd".
  void FinishAnimation();

  AnimationWidget* animation = nullptr;  // the direct child "Animation"
  bool armed = false;                    // the scene's end may finish the screen
  bool switchedIn = false;               // shown by a switch whose curtain has not opened yet
  bool sceneBroken = false;              // this request's scene file did not load whole

 private:
  bool IsCached();
  // Said when the scene just started cannot end (its file did not load
  // whole, or nothing in it plays): the screen waits for a press.
  void SayIfTheSceneCannotEnd();
};

}  // namespace Kite
