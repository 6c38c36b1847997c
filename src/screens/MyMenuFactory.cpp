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
#include "screens/ListExWidget.h"
#include "screens/map/MapWidgets.h"
#include "ui/AnimateCurtainMenu.h"
#include "ui/AnimateMenu.h"
#include "ui/FadeCurtainMenu.h"

namespace Kite {

// Names compare exactly, case and all; the first row that matches decides.
MenuWidget* MyMenuFactory::NewMenu(const std::string& menuName) {
  if (menuName == "DayCurtainMenu" || menuName == "AniCurtainMenu" || menuName == "WaitCurtainMenu")
    return new AnimateCurtainMenu();
  if (menuName == "PuzzleGame") return new PuzzleGame();
  if (menuName == "BalanceGame") return new BalanceGame();
  if (menuName == "Mach3Game") return new Mach3Game();
  if (menuName == "Mach3CompleteMenu") return new Mach3CompleteMenu();
  if (menuName == "PuzzleCompleteMenu") return new PuzzleCompleteMenu();
  if (menuName == "BalanceCompleteMenu") return new BalanceCompleteMenu();
  if (menuName == "ISpyGame") return new ISpyGame();
  if (menuName == "ISpyCompleteMenu") return new ISpyCompleteMenu();
  if (menuName == "WordsGame") return new WordsGame();
  if (menuName == "WordsCompleteMenu") return new WordsCompleteMenu();
  if (menuName == "AnimateMenu" || menuName == "AnimateExMenu") return new AnimateMenu();
  if (menuName == "SplashCurtainMenu") return new FadeCurtainMenu();
  return MenuFactory::NewMenu(menuName);
}

// Names compare exactly, case and all.
WidgetEx* MyMenuFactory::NewWidget(const std::string& elementName) {
  if (elementName == "Hero") return new HeroWidget();
  if (elementName == "Map") return new MapWidget();
  if (elementName == "ChainLightning") return new LightningWidget();
  if (elementName == "MapRegion") return new MapRegionWidget();
  if (elementName == "MapPoint") return new MapPointWidget();
  if (elementName == "List") return new ListExWidget();
  if (elementName == "Carrier") return new CarrierWidget();
  if (elementName == "PuzzleField") return new PuzzleField();
  if (elementName == "BalanceField") return new BalanceField();
  if (elementName == "ISpyField") return new ISpyField();
  if (elementName == "ISpyElement" || elementName == "SoughtObject") return new ISpyElementWidget();
  if (elementName == "WordsField") return new WordsField();
  return MenuFactory::NewWidget(elementName);
}

}  // namespace Kite
