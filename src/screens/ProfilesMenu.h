// The profiles screen: lists the profiles by name ("ProfileList" with its
// scroll bar "ProfileScrollBar"), selects the chosen one on "OkButton",
// deletes the chosen one when the yes/no dialog its script opens is answered
// yes (the question names it) and creates one from the text-entry dialog its script opens. The three
// buttons "OkButton", "DelButton" and "CancelButton" are enabled only while
// an item is chosen.
#pragma once

#include "ui/ButtonExWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuExWidget.h"
#include "ui/ScrollbarExWidget.h"

namespace Kite {

class ProfilesMenu : public MenuExWidget, public MenuListener {
 public:
  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t arg1, intptr_t arg2) override;

  // The profiles in name order, the current one chosen and shown.
  void Fill();
  void RefreshButtons();
  // Puts the chosen player's name into the delete question just opened.
  void NameThePlayerToDelete();

  ListViewWidget* list = nullptr;             // "ProfileList"
  ScrollbarExWidget* scrollBar = nullptr;     // "ProfileScrollBar"
  ButtonExWidget* okButton = nullptr;         // "OkButton"
  ButtonExWidget* deleteButton = nullptr;     // "DelButton"
  ButtonExWidget* cancelButton = nullptr;     // "CancelButton"
};

}  // namespace Kite
