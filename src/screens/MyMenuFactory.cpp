#include "screens/MyMenuFactory.h"

#include "ui/AnimateCurtainMenu.h"
#include "ui/AnimateMenu.h"
#include "ui/FadeCurtainMenu.h"

namespace Kite {

// Names compare exactly, case and all; the first row that matches decides.
MenuWidget* MyMenuFactory::NewMenu(const std::string& menuName) {
  if (menuName == "DayCurtainMenu" || menuName == "AniCurtainMenu" || menuName == "WaitCurtainMenu")
    return new AnimateCurtainMenu();
  if (menuName == "AnimateMenu" || menuName == "AnimateExMenu") return new AnimateMenu();
  if (menuName == "SplashCurtainMenu") return new FadeCurtainMenu();
  return MenuFactory::NewMenu(menuName);
}

}  // namespace Kite
