/*
 * Keeps four option controls in step with the application. The volumes and both check boxes are
 * read from gApp each time the dialog opens, and each is written back the moment its control
 * changes. The current profile is saved when the dialog closes. While the dialog exists it is
 * registered as a load listener, and through it the application reports screen-mode changes made
 * elsewhere.
 */
#include "screens/OptionsMenu.h"

#include "app/KiteAppBase.h"
#include "campaign/ProfileManager.h"
#include "screens/LoadingMenu.h"
#include "ui/DialogSwitcher.h"

namespace Kite {

OptionsMenu::OptionsMenu() {
  translucent = true;
  // Either service may be absent; the dialog then gets no screen-mode notices.
  if (GetGroupLoadServices().addLoadListener) GetGroupLoadServices().addLoadListener(this);
}

OptionsMenu::~OptionsMenu() {
  if (GetGroupLoadServices().removeLoadListener) GetGroupLoadServices().removeLoadListener(this);
}

void OptionsMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name == "sldSound")
    sound = dynamic_cast<SliderExWidget*>(child);
  else if (child->name == "sldMusic")
    music = dynamic_cast<SliderExWidget*>(child);
  else if (child->name == "btnWindowed")
    windowed = dynamic_cast<CheckboxExWidget*>(child);
  else if (child->name == "btnCursor")
    cursor = dynamic_cast<CheckboxExWidget*>(child);
}

void OptionsMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  if (gApp != nullptr) {
    if (sound != nullptr) sound->SetValue(static_cast<float>(gApp->GetSfxVolume()));
    if (music != nullptr) music->SetValue(static_cast<float>(gApp->GetMusicVolume()));
    if (windowed != nullptr) windowed->SetChecked(gApp->mIsWindowed, true);
    // The box is checked when custom cursors are off, the inverse of the application flag.
    if (cursor != nullptr) cursor->SetChecked(!gApp->mCustomCursorsEnabled, true);
  }
  MenuExWidget::OnActivate(previous, newDepth);
}

void OptionsMenu::OnDeactivate(MenuWidget* next) {
  MenuExWidget::OnDeactivate(next);
  if (ProfileManager* profiles = ProfileManager::instance()) profiles->SaveCurrentProfile();
}

void OptionsMenu::OnSliderEvent(WidgetEx* slider, int32_t event, int32_t /*arg*/) {
  // Only slider event 0 applies a volume.
  if (event != 0 || gApp == nullptr) return;
  if (slider == sound && sound != nullptr)
    gApp->SetSfxVolume(sound->GetValue());
  else if (slider == music && music != nullptr)
    gApp->SetMusicVolume(music->GetValue());
}

void OptionsMenu::OnCheckboxEvent(WidgetEx* box, bool checked, int32_t /*arg*/) {
  if (gApp == nullptr) return;
  if (box == windowed && windowed != nullptr) {
    gApp->SwitchScreenMode(checked, gApp->Is3DAccelerated(), false);
    // If the switch leaves the mode as it was, the box is set back and the error message opens.
    if (gApp->mIsWindowed != checked) {
      windowed->SetChecked(!checked, false);
      if (DialogSwitcher* dialogs = DialogSwitcher::instance()) dialogs->SwitchOn("MessageDialog?text=IDS_OPTIONS_ERR_MSG");
    }
  } else if (box == cursor && cursor != nullptr) {
    gApp->EnableCustomCursors(!checked);
  }
}

void OptionsMenu::receive(void* sender, int32_t code, int32_t value, int32_t /*extra*/) {
  const GroupLoadServices& services = GetGroupLoadServices();
  // Notices from anyone but the application are dropped, as are all notices when the application
  // cannot be asked for.
  if (sender == nullptr || !services.application || sender != services.application()) return;
  if (code != kNoticeScreenMode || windowed == nullptr) return;
  // Sets the box only when it disagrees with the notice, for example after the mode changed
  // outside this dialog.
  if (windowed->IsChecked() != (value != 0)) windowed->SetChecked(value != 0, true);
}

}  // namespace Kite
