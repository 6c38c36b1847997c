/*
 * Lists the saved profiles and acts on what the scripts and dialogs above it report. Activation
 * refills the list with the current player's profile selected, then enables or disables the
 * buttons. Button clicks pass to the base handler first. After a delete click, the question its
 * script opened gets the selected name; after OK, the selected profile becomes current. Answers
 * arrive through OnMenuEvent when the yes/no or text-entry dialog closes.
 */
#include "screens/ProfilesMenu.h"

#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "screens/EditTextDialog.h"
#include "screens/YesNoDialog.h"
#include "ui/DialogSwitcher.h"
#include "ui/MenuController.h"
#include "ui/StaticWidget.h"
#include "util/Common.h"

namespace Kite {

void ProfilesMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name == "ProfileList") {
    list = dynamic_cast<ListViewWidget*>(child);
  } else if (child->name == "ProfileScrollBar") {
    scrollBar = dynamic_cast<ScrollbarExWidget*>(child);
  } else if (child->name == "OkButton") {
    okButton = dynamic_cast<ButtonExWidget*>(child);
  } else if (child->name == "DelButton") {
    deleteButton = dynamic_cast<ButtonExWidget*>(child);
  } else if (child->name == "CancelButton") {
    cancelButton = dynamic_cast<ButtonExWidget*>(child);
  }
  // The scroll bar joins the list whichever of the two comes second.
  if ((child == list || child == scrollBar) && list != nullptr && scrollBar != nullptr) list->SetVScrollbar(scrollBar);
}

void ProfilesMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  Fill();
  RefreshButtons();
}

void ProfilesMenu::Fill() {
  if (list == nullptr) return;
  list->Clear();
  const ProfileManager* profiles = ProfileManager::instance();
  const Player* player = Player::instance();
  if (profiles != nullptr) {
    for (const auto& [name, profile] : profiles->profilesByName) {
      ListViewItemWidget* item = list->AddItem(name, false);
      // Selects the row whose name equals the current player's; with no player, nothing is
      // selected and the buttons stay disabled.
      if (player != nullptr && name == player->name) list->SelectItem(item);
    }
  }
  list->Layout();
  // Scrolls only after Layout, so the selected row already has its place.
  if (list->selected != nullptr) list->ScrollToItem(list->selected);
}

void ProfilesMenu::RefreshButtons() {
  const bool none = list == nullptr || list->selected == nullptr;
  // Cancel is disabled along with the others while nothing is selected.
  for (ButtonExWidget* button : {okButton, deleteButton, cancelButton})
    if (button != nullptr) button->SetDisabled(none);
}

void ProfilesMenu::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  // The base handler runs first, so the delete question is already open when its text is filled
  // in.
  MenuExWidget::OnButtonEvent(button, event, arg, point);
  if (event == BUTTON_EVENT_CLICKED && button == deleteButton && deleteButton != nullptr) NameThePlayerToDelete();
  if (event != BUTTON_EVENT_CLICKED || button != okButton || okButton == nullptr) return;
  if (list == nullptr || list->selected == nullptr) return;
  if (ProfileManager* profiles = ProfileManager::instance()) profiles->SelectProfile(list->selected->text);
}

void ProfilesMenu::NameThePlayerToDelete() {
  // The script has just asked its question over this screen: it names the
  // player it is about (the text's "%s"), the one selected in the list.
  MenuController* menus = MenuController::instance();
  MenuWidget* question = menus != nullptr ? menus->FindMenu("YesNoDialog") : nullptr;
  if (question == nullptr || !menus->IsActive("YesNoDialog") || list == nullptr || list->selected == nullptr) return;
  auto* text = dynamic_cast<StaticWidget*>(question->FindChild("sttText"));
  // The question's own text is formatted with the selected row's name.
  if (text != nullptr) text->SetText(FormatWithOneText(text->text, list->selected->text));
}

void ProfilesMenu::OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t /*arg1*/, intptr_t /*arg2*/) {
  ProfileManager* profiles = ProfileManager::instance();
  // Only closing dialogs matter, and nothing happens without a profile manager.
  if (menu == nullptr || event != MENU_EVENT_DEACTIVATED || profiles == nullptr) return;
  if (menu->name == "YesNoDialog") {
    const auto* question = dynamic_cast<YesNoDialog*>(menu);
    if (question == nullptr || question->result != YesNoDialog::kYes) return;
    if (list != nullptr && list->selected != nullptr) {
      const std::wstring name = list->selected->text;
      profiles->DeleteProfile(name);
      list->RemoveItem(list->selected, true);
      // After the deletion the first profile becomes current, and its row is selected if the list
      // has one by that name.
      profiles->SelectFirstProfile();
      if (const ProfileInfo* current = profiles->GetCurrentProfile())
        if (ListViewItemWidget* item = list->FindItem(current->name)) list->SelectItem(item);
    }
    RefreshButtons();
  } else if (menu->name == "EditTextDialog") {
    const auto* entry = dynamic_cast<EditTextDialog*>(menu);
    if (entry == nullptr || entry->result != EditTextDialog::kConfirmed) return;
    // A name already in use opens the duplicate message and creates nothing.
    if (profiles->FindProfile(entry->text) != nullptr) {
      if (DialogSwitcher* dialogs = DialogSwitcher::instance()) dialogs->SwitchOn("MessageDialog?text=IDS_PLAYER_DUBLICATE");
      return;
    }
    if (!profiles->CreateProfile(entry->text)) return;  // the reason is on standard error
    // The new profile's row is added and selected, so the buttons become enabled.
    if (list != nullptr) list->SelectItem(list->AddItem(entry->text, true));
    RefreshButtons();
  }
}

}  // namespace Kite
