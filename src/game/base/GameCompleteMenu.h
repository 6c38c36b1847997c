// Base of the result dialogs: a scene (the child "Animation") restarted
// every time the dialog opens, whose objects "Param<i>" show the results of
// the level as texts or pictures. A click ends the scene at its last frame,
// or closes the dialog once the scene has ended.
#pragma once

#include <cstdint>
#include <string>

#include "campaign/ItemMap.h"
#include "ui/MenuExWidget.h"

namespace Kite {

class AnimationWidget;

class GameCompleteMenu : public MenuExWidget {
 public:
  GameCompleteMenu();

  // ---- operations added, in this order
  // The text of a "text" object: the value as a decimal number.
  virtual std::wstring GetParamText(int32_t index, int32_t value);
  // The image id of a "sprite" object: none here.
  virtual std::string GetParamSprite(int32_t index, int32_t value);

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void GotFocus() override;
  void LostFocus() override;

  // Fills the objects "Param<first>" .. "Param<last>" of the dialog's scene
  // from the results (a result never written shows 0). Nothing for a dialog
  // that is no result dialog or has no scene.
  static void FillParams(MenuWidget* dialog, const ItemMap& results);
  void FillParams(const ItemMap& results);

  AnimationWidget* animation = nullptr;
  int32_t firstParam = 0;
  int32_t lastParam = 10;
};

}  // namespace Kite
