// The tutorial dialog: plays the scene file of its request ("ani", under the
// field "AnimationPath" of its own script table) in its child "Animation"
// each time it opens, and clears it when it closes; its buttons, keys and
// presses go to its script.
#pragma once

#include <cstdint>

#include "scene/AnimationWidget.h"
#include "ui/MenuExWidget.h"

namespace Kite {

class TutorialDialog : public MenuExWidget {
 public:
  TutorialDialog();

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnDeactivate(MenuWidget* next) override;

  void StartTutorial();

  AnimationWidget* animation = nullptr;  // "Animation"
};

}  // namespace Kite
