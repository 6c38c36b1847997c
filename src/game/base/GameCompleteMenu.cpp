/*
 * Implements the result dialog base. OnChildLoaded keeps the "Animation" scene instead of passing
 * it to the base binding, OnActivate restarts it, and FillParams writes the results into its Param
 * objects. A mouse press first jumps a playing scene to its end, and once the scene has stopped,
 * switches the dialog off by its own name. Focus changes set the same flag masks as the game
 * screen.
 */
#include "game/base/GameCompleteMenu.h"

#include <cstdio>

#include "game/base/GameSound.h"
#include "scene/AnimationWidget.h"
#include "scene/SceneSprite.h"
#include "scene/SceneText.h"
#include "ui/DialogSwitcher.h"
#include "widgets/WidgetFlags.h"

namespace Kite {

GameCompleteMenu::GameCompleteMenu() = default;

std::wstring GameCompleteMenu::GetParamText(int32_t /*index*/, int32_t value) { return std::to_wstring(value); }

std::string GameCompleteMenu::GetParamSprite(int32_t /*index*/, int32_t /*value*/) { return std::string(); }

void GameCompleteMenu::OnChildLoaded(WidgetEx* child) {
  // An "Animation" child of another type falls through to the base binding.
  if (child->name == "Animation") {
    if (auto* scene = dynamic_cast<AnimationWidget*>(child)) {
      animation = scene;
      return;
    }
  }
  MenuExWidget::OnChildLoaded(child);
}

void GameCompleteMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  if (animation == nullptr) return;
  animation->ResolveResources();
  // Rewinding before playing makes each opening start from the first frame, even after a run that
  // reached its end.
  animation->GetRoot().Rewind();
  animation->GetRoot().Play();
}

void GameCompleteMenu::MouseDown(int mx, int my, int button, int clickCount) {
  MenuExWidget::MouseDown(mx, my, button, clickCount);
  if (animation == nullptr) return;
  // The sound plays on every press while a scene exists, whether the press skips the scene or
  // closes the dialog.
  PlayGameSound("SOUND_BTN_DOWN");
  if (animation->IsPlaying()) {
    animation->GetRoot().GoToEnd();
  } else if (DialogSwitcher* dialogs = DialogSwitcher::instance()) {
    dialogs->SwitchOff(name);
  }
}

void GameCompleteMenu::GotFocus() {
  MenuExWidget::GotFocus();
  flagsAdd = 0;
  flagsRemove = 0;
}

void GameCompleteMenu::LostFocus() {
  MenuExWidget::LostFocus();
  flagsAdd = WIDGETFLAGS_MARK_DIRTY;
  flagsRemove = WIDGETFLAGS_UPDATE;
}

void GameCompleteMenu::FillParams(MenuWidget* dialog, const ItemMap& results) {
  // A dialog that is not a result dialog is ignored.
  if (auto* menu = dynamic_cast<GameCompleteMenu*>(dialog)) menu->FillParams(results);
}

void GameCompleteMenu::FillParams(const ItemMap& results) {
  if (animation == nullptr) return;
  // The range is inclusive: the defaults 0 and 10 fill Param0 to Param10, which is 11 objects.
  // Objects of other types are left unchanged.
  for (int32_t i = firstParam; i <= lastParam; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "Param%i", static_cast<int>(i));
    SceneObject* object = animation->FindObject(id);
    if (object == nullptr) continue;
    const int32_t value = ItemMapGet(results, i);
    if (object->mType == "text") {
      if (auto* text = dynamic_cast<SceneText*>(object)) text->SetText(GetParamText(i, value));
    } else if (object->mType == "sprite") {
      if (auto* sprite = dynamic_cast<SceneSprite*>(object)) sprite->SetTexture(GetParamSprite(i, value));
    }
  }
}

}  // namespace Kite
