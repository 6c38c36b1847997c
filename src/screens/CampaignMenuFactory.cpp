/*
 * Maps menu and widget names to the campaign's screens. Some names share one screen, and any name
 * of the form "Building", one character, "Menu" goes to BuildingMenu. Names it does not know fall
 * through to the base factory.
 */
#include "screens/CampaignMenuFactory.h"

#include "screens/ConsoleMenu.h"
#include "screens/EditTextDialog.h"
#include "screens/HelpMenu.h"
#include "screens/InGameMenu.h"
#include "screens/InventoryMenu.h"
#include "screens/LoadingMenu.h"
#include "screens/MainMenu.h"
#include "screens/ObjectiveMenu.h"
#include "screens/OptionsMenu.h"
#include "screens/ProfilesMenu.h"
#include "screens/StoryMenu.h"
#include "screens/TutorialDialog.h"
#include "screens/YesNoDialog.h"
#include "screens/map/MapMenu.h"
#include "screens/town/TownDialogs.h"
#include "screens/town/TownMenu.h"
#include "screens/town/TownWidget.h"

namespace Kite {

// Names compare exactly, case and all.
MenuWidget* CampaignMenuFactory::NewMenu(const std::string& menuName) {
  if (menuName == "LoadingMenu") return new LoadingMenu();
  if (menuName == "MainMenu") return new MainMenu();
  if (menuName == "InGameMenu") return new InGameMenu();
  if (menuName == "OptionsMenu") return new OptionsMenu();
  if (menuName == "HelpMenu") return new HelpMenu();
  if (menuName == "ScoresMenu") return new ScoresMenu();
  if (menuName == "MapMenu") return new MapMenu();
  // Several pairs of names here and below open the same screen.
  if (menuName == "StoryMenu" || menuName == "StoryExMenu") return new StoryMenu();
  if (menuName == "InventoryMenu") return new InventoryMenu();
  if (menuName == "ObjectiveMenu") return new ObjectiveMenu();
  if (menuName == "ConsoleMenu") return new ConsoleMenu();
  if (menuName == "ProfilesMenu") return new ProfilesMenu();
  if (menuName == "YesNoDialog") return new YesNoDialog();
  if (menuName == "EditTextDialog" || menuName == "PlayerDialog") return new EditTextDialog();
  if (menuName == "TutorialDialog" || menuName == "TownTutorialDialog") return new TutorialDialog();
  if (menuName == "TownMenu") return new TownMenu();
  if (menuName == "ItemNumberMenu") return new ItemNumberMenu();
  // This test comes before the pattern below, which the name also fits, so it gets its own menu. A
  // name such as "BuildingXMenu" (13 characters, "Menu" from index 9) reaches BuildingMenu.
  if (menuName == "Building8Menu") return new Building8Menu();
  // "Building", any one character, "Menu", and whatever follows.
  if (menuName.size() >= 13 && menuName.compare(0, 8, "Building") == 0 && menuName.compare(9, 4, "Menu") == 0)
    return new BuildingMenu();
  // Names matched above never reach the base factory.
  return MyMenuFactory::NewMenu(menuName);
}

WidgetEx* CampaignMenuFactory::NewWidget(const std::string& elementName) {
  // Only "Town" is handled here; every other element name goes to the base.
  if (elementName == "Town") return new TownWidget();
  return MyMenuFactory::NewWidget(elementName);
}

}  // namespace Kite
