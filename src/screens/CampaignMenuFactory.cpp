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
  if (menuName == "StoryMenu" || menuName == "StoryExMenu") return new StoryMenu();
  if (menuName == "InventoryMenu") return new InventoryMenu();
  if (menuName == "ObjectiveMenu") return new ObjectiveMenu();
  if (menuName == "ConsoleMenu") return new ConsoleMenu();
  if (menuName == "ProfilesMenu") return new ProfilesMenu();
  if (menuName == "YesNoDialog") return new YesNoDialog();
  if (menuName == "EditTextDialog" || menuName == "PlayerDialog") return new EditTextDialog();
  if (menuName == "TutorialDialog" || menuName == "TownTutorialDialog") return new TutorialDialog();
  return MyMenuFactory::NewMenu(menuName);
}

}  // namespace Kite
