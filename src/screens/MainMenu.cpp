#include "screens/MainMenu.h"

#include "app/KiteAppBase.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "resources/StringManager.h"
#include "scene/AnimationWidget.h"
#include "screens/EditTextDialog.h"
#include "screens/YesNoDialog.h"
#include "ui/DialogSwitcher.h"
#include "ui/MenuController.h"
#include "util/Common.h"

namespace Kite {

namespace {

bool NoProfileSelected() {
  const ProfileManager* profiles = ProfileManager::instance();
  return profiles == nullptr || profiles->GetCurrentProfile() == nullptr;
}

}  // namespace

void MainMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name == "WelcomeStatic") welcome = dynamic_cast<StaticWidget*>(child);
}

void MainMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  for (Widget* child : children) {
    auto* title = dynamic_cast<AnimationWidget*>(child);
    if (title == nullptr || title->name != "TitleAni") continue;
    title->LoadResourceGroup();
    title->ResolveResources();
    title->GetRoot().Play();
    break;
  }
}

void MainMenu::GotFocus() {
  Widget::GotFocus();
  if (welcome == nullptr) return;
  const StringManager* strings = StringManager::instance();
  const Player* player = Player::instance();
  // Without a player there is nobody to greet.
  if (player == nullptr || player->name.empty()) {
    welcome->SetText(std::wstring());
    return;
  }
  const std::wstring format = strings != nullptr ? strings->GetString("IDS_PLAYER_WELCOME", std::wstring()) : L"";
  welcome->SetText(FormatWithOneText(format, player->name));
}

// The first start comes to this screen behind a curtain: the player is
// asked for a name once it has opened, while no profile exists.
void MainMenu::OnSwitcherEvent(MenuSwitcher* /*switcher*/, int32_t event) {
  if (event != SWITCHER_OPENED) return;
  const ProfileManager* profiles = ProfileManager::instance();
  if (profiles != nullptr && !profiles->profilesByName.empty()) return;
  if (EventManager* events = EventManager::instance()) events->Post(this, this, 0, 0, 0);
}

void MainMenu::OnEvent(void* sender, int32_t /*type*/, intptr_t /*arg1*/, intptr_t /*arg2*/) {
  if (sender != this) return;
  // Asked only while this screen is on top and still nobody plays: a
  // profile made or chosen since the curtain opened is not asked for again.
  const MenuController* menus = MenuController::instance();
  if (menus == nullptr || menus->GetTop() != this || !NoProfileSelected()) return;
  DialogSwitcher* dialogs = DialogSwitcher::instance();
  if (dialogs == nullptr) return;
  if (MenuWidget* dialog = dialogs->SwitchOn(kPlayerDialog)) dialog->listener = this;
}

void MainMenu::OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t /*arg1*/, intptr_t /*arg2*/) {
  if (menu == nullptr || event != MENU_EVENT_DEACTIVATED) return;
  if (menu->name == "YesNoDialog") {
    const auto* question = dynamic_cast<YesNoDialog*>(menu);
    if (question != nullptr && question->result == YesNoDialog::kYes && gApp != nullptr) gApp->Shutdown();
  } else if (menu->name == "PlayerDialog") {
    const auto* entry = dynamic_cast<EditTextDialog*>(menu);
    ProfileManager* profiles = ProfileManager::instance();
    if (entry == nullptr || entry->result != EditTextDialog::kConfirmed || profiles == nullptr) return;
    profiles->CreateProfile(entry->text);
    profiles->SelectFirstProfile();
  }
}

}  // namespace Kite
