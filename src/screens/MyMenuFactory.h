// The game's screen factory: builds the game's own class for each of its
// screen names (curtains, loading, story and tutorial screens, the game
// screens and their result dialogs, the main, options, profiles, map, town,
// building, objective and inventory screens, the console and the simple
// dialogs) and element names (the map's widgets, the town picture, the text
// line list, flying items, chain lightning and the mini-game fields), and
// leaves every other name to the framework's factory.
#pragma once

#include <string>

#include "ui/MenuFactory.h"

namespace Kite {

class MyMenuFactory : public MenuFactory {
 public:
  MenuWidget* NewMenu(const std::string& menuName) override;
  WidgetEx* NewWidget(const std::string& elementName) override;
};

}  // namespace Kite
