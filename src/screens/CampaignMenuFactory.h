// The game's screen factory with the campaign's own screens: the loading,
// story and tutorial screens, the main, options and profiles screens, the
// map, objective and inventory screens, the script console, the town screen
// with its building dialogs and the town picture ("Town") and the simple
// dialogs (yes/no, text entry, help, scores, in-game menu) by their names;
// every other name goes to the game's factory below it.
#pragma once

#include <string>

#include "screens/MyMenuFactory.h"

namespace Kite {

class CampaignMenuFactory : public MyMenuFactory {
 public:
  MenuWidget* NewMenu(const std::string& menuName) override;
  WidgetEx* NewWidget(const std::string& elementName) override;
};

}  // namespace Kite
