// The game's screen factory: builds the game's own classes for its screen
// names (the animated curtains, the animated screens, the splash curtain)
// and its element names (the map's widgets, the text line list, the game
// screens' result dialogs and flying items, the jigsaw and balance games and
// their fields, the hidden-object and word fields) and leaves every other
// screen and element name to the framework's factory.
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
