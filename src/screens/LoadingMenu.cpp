/*
 * The loading screen listens to the application's load notices for its lifetime, starts the Common
 * group once its curtain opens, and glides its bar after the reported progress. A notice from the
 * loading thread only stores the value in an atomic. Update, on the screen's thread, takes that
 * value and sets the bar's target. When the bar arrives at full, the animation plays, the button
 * appears and the script is told.
 */
#include "screens/LoadingMenu.h"

#include "app/KiteAppBase.h"

namespace Kite {

GroupLoadServices& GetGroupLoadServices() {
  // One function-local table, made on first use and shared by every loading screen.
  static GroupLoadServices services;
  return services;
}

LoadingMenu::LoadingMenu() {
  if (GetGroupLoadServices().addLoadListener) GetGroupLoadServices().addLoadListener(this);
}

LoadingMenu::~LoadingMenu() {
  if (GetGroupLoadServices().removeLoadListener) GetGroupLoadServices().removeLoadListener(this);
}

void LoadingMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name == "Animation") {
    animation = dynamic_cast<AnimationWidget*>(child);
  } else if (child->name == "ClickButton") {
    clickButton = child;
  } else if (child->name == "LoadProgress") {
    progress = dynamic_cast<ProgressExWidget*>(child);
    if (progress != nullptr) progress->listener = this;
  }
}

void LoadingMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuWidget::OnActivate(previous, newDepth);
  // Drops any value left from an earlier load, so the bar restarts from 0.
  mToldProgress = -1.0f;
  if (clickButton != nullptr) clickButton->SetVisible(false);
  if (progress != nullptr) progress->SetTarget(0.0f);
  if (animation != nullptr) animation->GetRoot().RefreshRecursive();
}

void LoadingMenu::Update() {
  MenuExWidget::Update();
  // Reading and resetting in one step means a value told in between is not lost.
  const float told = mToldProgress.exchange(-1.0f);
  if (told >= 0.0f && progress != nullptr) progress->SetTarget(told);
}

void LoadingMenu::OnSwitcherEvent(MenuSwitcher* /*switcher*/, int32_t event) {
  if (event != SWITCHER_OPENED) return;
  if (GetGroupLoadServices().startGroupLoad) GetGroupLoadServices().startGroupLoad("Common");
}

void LoadingMenu::receive(void* sender, int32_t code, int32_t /*value*/, int32_t /*extra*/) {
  const GroupLoadServices& services = GetGroupLoadServices();
  if (sender == nullptr || !services.application || sender != services.application()) return;
  // Notices from any other sender, or while another group loads, are ignored.
  if (!services.loadingGroup || services.loadingGroup() != "Common") return;
  if (code == kNoticeProgress) {
    mToldProgress = gApp != nullptr ? static_cast<float>(gApp->GetLoadingThreadProgress()) : 0.0f;
  } else if (code == kNoticeLoaded) {
    // Told on the main thread once the loading thread has ended.
    mToldProgress = -1.0f;
    if (progress != nullptr) progress->SetTarget(1.0f);
  }
}

void LoadingMenu::OnProgressEvent(ProgressExWidget* bar, int32_t event) {
  // Only arrival at exactly 1 counts; arrivals at partial values do nothing.
  if (bar != progress || event != PROGRESS_EVENT_ARRIVED || bar->GetValue() != 1.0f) return;
  if (animation != nullptr) animation->GetRoot().Play();
  if (clickButton != nullptr) clickButton->SetVisible(true);
  CallScript("LoadCompleteEvent", "");
}

}  // namespace Kite
