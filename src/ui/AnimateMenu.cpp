#include "ui/AnimateMenu.h"

#include "script/LuaManager.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"

namespace Kite {

AnimateMenu::AnimateMenu() = default;

void AnimateMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name != "Animation") return;
  if (auto* widget = dynamic_cast<AnimationWidget*>(child)) {
    animation = widget;
    animation->listener = this;
  }
}

void AnimateMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  LuaManager* lua = LuaManager::instance();
  std::string path;
  sceneBroken = false;
  if (animation != nullptr && lua != nullptr && lua->GetGlobalText("AnimationPath", &path)) {
    const std::string file = GetUserAttr("ani", std::string());
    // A file missing or cut short: what it holds is no scene to wait for.
    sceneBroken = !animation->LoadAnimation(path + file);
    if (!sceneBroken) {
      lua->SetTableField(name.c_str(), "AniFileName", 's', file.c_str());
      animation->LoadResourceGroup();
      animation->ResolveResources();
      // Objects stopped by the rewind must not finish the screen.
      armed = false;
      animation->GetRoot().Rewind();
      armed = true;
      animation->GetRoot().RefreshRecursive();
    }
  }
  switchedIn = false;
  if (EventManager* events = EventManager::instance()) events->Post(this, this, 0, 0, 0);
}

void AnimateMenu::OnDeactivate(MenuWidget* next) {
  MenuExWidget::OnDeactivate(next);
  if (IsUserAttr("upload") && animation != nullptr) {
    animation->UnloadResourceGroup();
    animation->Clear();
  }
  ClearUserAttrs();
}

void AnimateMenu::MouseDown(int mx, int my, int button, int clickCount) {
  MenuExWidget::MouseDown(mx, my, button, clickCount);
  FinishAnimation();
}

void AnimateMenu::GotFocus() {
  MenuExWidget::GotFocus();
  flagsAdd = 0;
  flagsRemove = 0;
}

void AnimateMenu::LostFocus() { MenuExWidget::LostFocus(); }

void AnimateMenu::OnSwitcherEvent(MenuSwitcher* /*switcher*/, int32_t event) {
  if (event == SWITCHER_OPEN_BEGIN) {
    switchedIn = true;
  } else if (event == SWITCHER_OPENED) {
    if (animation != nullptr) {
      animation->GetRoot().Play();
      SayIfTheSceneCannotEnd();
    }
  }
}

void AnimateMenu::OnEvent(void* sender, int32_t type, intptr_t /*arg1*/, intptr_t /*arg2*/) {
  if (sender != this || type != 0 || animation == nullptr) return;
  if (!switchedIn) animation->GetRoot().Play();
  const std::string file = GetUserAttr("ani", std::string());
  CallScript("OnAnimationBegin", "ss", file.c_str(), name.c_str());
  if (!switchedIn && IsCached()) SayIfTheSceneCannotEnd();
}

bool AnimateMenu::IsCached() {
  MenuController* menus = MenuController::instance();
  return menus != nullptr && menus->IsCached(this);
}

void AnimateMenu::SayIfTheSceneCannotEnd() {
  // A scene that is missing, damaged, has no keys to play or a frame time
  // length of 0 never ends, and neither does one whose file did not load
  // whole: its end would not finish a screen that was never armed for it.
  // The screen then waits for a press, which finishes it as always.
  if (animation == nullptr || !hasFocus || !IsActive()) return;
  if (!sceneBroken && animation->IsPlaying()) return;
  const std::string file = animation->file.empty() ? GetUserAttr("ani", std::string()) : animation->file;
  ReportContentFault("animated screen " + name + ": scene", file,
                     sceneBroken ? "it is missing or damaged; the screen waits for a click"
                                 : "nothing in it plays; the screen waits for a click");
}

void AnimateMenu::OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* /*object*/) {
  if (code == AnimationEvent_AllEnd && widget == animation && armed && hasFocus) FinishAnimation();
}

void AnimateMenu::FinishAnimation() {
  const std::string next = GetUserAttr("menu", std::string());
  if (!next.empty()) {
    if (MenuSwitcher* switcher = MenuSwitcher::instance()) switcher->Switch(std::string(), next);
    return;
  }
  const std::string file = GetUserAttr("ani", std::string());
  CallScript("OnAnimationEnd", "ss", file.c_str(), name.c_str());
}

}  // namespace Kite
