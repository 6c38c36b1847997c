/*
 * The factory maps the screen and element names of layout files to the classes that implement
 * them: mini-games, campaign screens, curtains and dialogs. Each function is a chain of exact
 * string tests, and each test returns a newly allocated object. A name that matches nothing goes
 * to the base MenuFactory. Several names can share one class, so one class serves screens with
 * different layouts.
 */
#include "screens/MyMenuFactory.h"

#include "game/balance/BalanceGame.h"
#include "game/base/CarrierWidget.h"
#include "game/ispy/ISpyCompleteMenu.h"
#include "game/ispy/ISpyField.h"
#include "game/ispy/ISpyGame.h"
#include "game/mach3/LightningWidget.h"
#include "game/mach3/Mach3CompleteMenu.h"
#include "game/mach3/Mach3Game.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/words/WordsField.h"
#include "game/words/WordsGame.h"
#include "screens/ConsoleMenu.h"
#include "screens/EditTextDialog.h"
#include "screens/HelpMenu.h"
#include "screens/InGameMenu.h"
#include "screens/InventoryMenu.h"
#include "screens/ListExWidget.h"
#include "screens/LoadingMenu.h"
#include "screens/MainMenu.h"
#include "screens/ObjectiveMenu.h"
#include "screens/OptionsMenu.h"
#include "screens/ProfilesMenu.h"
#include "screens/StoryMenu.h"
#include "screens/TutorialDialog.h"
#include "screens/YesNoDialog.h"
#include "screens/map/MapMenu.h"
#include "screens/map/MapWidgets.h"
#include "screens/town/TownDialogs.h"
#include "screens/town/TownMenu.h"
#include "screens/town/TownWidget.h"
#include "ui/AnimateCurtainMenu.h"
#include "ui/AnimateMenu.h"
#include "ui/FadeCurtainMenu.h"

namespace Kite {

// Names compare exactly, case and all; the first row that matches decides.
MenuWidget* MyMenuFactory::NewMenu(const std::string& menuName) {
  // Three curtain names share the animated curtain class.
  if (menuName == "DayCurtainMenu" || menuName == "AniCurtainMenu" || menuName == "WaitCurtainMenu")
    return new AnimateCurtainMenu();
  if (menuName == "LoadingMenu") return new LoadingMenu();
  if (menuName == "Mach3Game") return new Mach3Game();
  if (menuName == "ISpyGame") return new ISpyGame();
  if (menuName == "WordsGame") return new WordsGame();
  if (menuName == "PuzzleGame") return new PuzzleGame();
  if (menuName == "BalanceGame") return new BalanceGame();
  if (menuName == "MainMenu") return new MainMenu();
  if (menuName == "InGameMenu") return new InGameMenu();
  if (menuName == "OptionsMenu") return new OptionsMenu();
  if (menuName == "HelpMenu") return new HelpMenu();
  if (menuName == "ScoresMenu") return new ScoresMenu();
  if (menuName == "MapMenu") return new MapMenu();
  if (menuName == "Mach3CompleteMenu") return new Mach3CompleteMenu();
  if (menuName == "ISpyCompleteMenu") return new ISpyCompleteMenu();
  if (menuName == "WordsCompleteMenu") return new WordsCompleteMenu();
  if (menuName == "PuzzleCompleteMenu") return new PuzzleCompleteMenu();
  if (menuName == "BalanceCompleteMenu") return new BalanceCompleteMenu();
  if (menuName == "TownMenu") return new TownMenu();
  if (menuName == "ItemNumberMenu") return new ItemNumberMenu();
  // Building8Menu has its own class, and it must be tested before the general pattern below, which
  // would also match it. For example, Building3Menu has 13 characters, with Building at 0 and Menu
  // at 9, so it becomes a BuildingMenu.
  if (menuName == "Building8Menu") return new Building8Menu();
  // "Building", any one character, "Menu", and whatever follows.
  if (menuName.size() >= 13 && menuName.compare(0, 8, "Building") == 0 && menuName.compare(9, 4, "Menu") == 0)
    return new BuildingMenu();
  if (menuName == "InventoryMenu") return new InventoryMenu();
  // StoryExMenu gets the same class as StoryMenu.
  if (menuName == "StoryMenu" || menuName == "StoryExMenu") return new StoryMenu();
  if (menuName == "ObjectiveMenu") return new ObjectiveMenu();
  if (menuName == "ConsoleMenu") return new ConsoleMenu();
  if (menuName == "ProfilesMenu") return new ProfilesMenu();
  if (menuName == "YesNoDialog") return new YesNoDialog();
  // PlayerDialog, the name MainMenu asks for, gets the same one-line entry dialog as
  // EditTextDialog.
  if (menuName == "EditTextDialog" || menuName == "PlayerDialog") return new EditTextDialog();
  // The town tutorial uses the general tutorial dialog class.
  if (menuName == "TutorialDialog" || menuName == "TownTutorialDialog") return new TutorialDialog();
  if (menuName == "AnimateMenu" || menuName == "AnimateExMenu") return new AnimateMenu();
  // SplashCurtainMenu is the only name here that gets the fading curtain rather than the animated
  // one.
  if (menuName == "SplashCurtainMenu") return new FadeCurtainMenu();
  // Anything unmatched goes to the base factory, including a name that differs from one above only
  // in case.
  return MenuFactory::NewMenu(menuName);
}

// Names compare exactly, case and all.
WidgetEx* MyMenuFactory::NewWidget(const std::string& elementName) {
  // Element names for widgets inside screens are tested the same way; ISpyElement and SoughtObject
  // share one class.
  if (elementName == "ISpyElement" || elementName == "SoughtObject") return new ISpyElementWidget();
  if (elementName == "Hero") return new HeroWidget();
  if (elementName == "Map") return new MapWidget();
  if (elementName == "Town") return new TownWidget();
  if (elementName == "ChainLightning") return new LightningWidget();
  if (elementName == "MapRegion") return new MapRegionWidget();
  if (elementName == "MapPoint") return new MapPointWidget();
  // List is the plain line log that the console uses as its history.
  if (elementName == "List") return new ListExWidget();
  if (elementName == "Carrier") return new CarrierWidget();
  if (elementName == "PuzzleField") return new PuzzleField();
  if (elementName == "WordsField") return new WordsField();
  if (elementName == "BalanceField") return new BalanceField();
  if (elementName == "ISpyField") return new ISpyField();
  // Unmatched element names go to the base factory, which decides what an unknown name yields.
  return MenuFactory::NewWidget(elementName);
}

}  // namespace Kite
