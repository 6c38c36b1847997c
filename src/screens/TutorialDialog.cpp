/*
 * Plays a tutorial scene each time the dialog opens and clears it on close. Unlike the story
 * screen, it reads "AnimationPath" from its own script table, changes no music and does not pause
 * at keys.
 */
#include "screens/TutorialDialog.h"

#include <string>

#include "script/LuaManager.h"

namespace Kite {

TutorialDialog::TutorialDialog() = default;

void TutorialDialog::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name == "Animation") animation = dynamic_cast<AnimationWidget*>(child);
}

void TutorialDialog::OnActivate(MenuWidget* previous, int32_t newDepth) {
  StartTutorial();
  MenuExWidget::OnActivate(previous, newDepth);
}

void TutorialDialog::OnDeactivate(MenuWidget* next) {
  MenuExWidget::OnDeactivate(next);
  if (animation != nullptr) animation->Clear();
}

void TutorialDialog::StartTutorial() {
  if (animation == nullptr) return;
  LuaManager* lua = LuaManager::instance();
  std::string path;
  // Without a script manager or that table field, nothing is loaded and the widget stays empty.
  if (lua == nullptr || !lua->GetTableFieldText(name.c_str(), "AnimationPath", &path)) return;
  const std::string ani = GetUserAttr("ani", std::string());
  if (!animation->LoadAnimation(path + ani)) return;
  lua->SetTableField(name.c_str(), "AniFileName", 's', ani.c_str());
  animation->LoadResourceGroup();
  animation->ResolveResources();
  animation->GetRoot().Rewind();
  animation->GetRoot().Play();
}

}  // namespace Kite
