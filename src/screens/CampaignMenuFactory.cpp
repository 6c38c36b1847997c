#include "screens/CampaignMenuFactory.h"

#include "screens/LoadingMenu.h"
#include "screens/StoryMenu.h"
#include "screens/TutorialDialog.h"

namespace Kite {

// Names compare exactly, case and all.
MenuWidget* CampaignMenuFactory::NewMenu(const std::string& menuName) {
  if (menuName == "LoadingMenu") return new LoadingMenu();
  if (menuName == "StoryMenu" || menuName == "StoryExMenu") return new StoryMenu();
  if (menuName == "TutorialDialog" || menuName == "TownTutorialDialog") return new TutorialDialog();
  return MyMenuFactory::NewMenu(menuName);
}

}  // namespace Kite
