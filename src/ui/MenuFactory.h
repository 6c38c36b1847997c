// Turns a screen name into a finished screen: chooses the class by the name,
// loads the resource group of that name, reads "<prefix><name>.xml" into
// widgets (attributes applied in ascending name order) and announces the
// result. The game's factory overrides NewMenu and NewWidget.
#pragma once

#include <string>

#include "util/Singleton.h"

namespace Kite {

class MenuWidget;
class WidgetEx;
class XMLParser;

class MenuFactory : public tusm::singleton<MenuFactory> {
 public:
  MenuFactory();
  ~MenuFactory() override;

  // Allocates the screen object of a name; nothing is loaded.
  virtual MenuWidget* NewMenu(const std::string& menuName);
  // Allocates the widget of an element name; null for unknown names.
  virtual WidgetEx* NewWidget(const std::string& elementName);

  // Null when NewMenu gives null; a missing description gives an empty screen.
  MenuWidget* CreateMenu(const std::string& menuName);
  // Unloads the group named like the screen and deletes it.
  void DestroyMenu(MenuWidget* menu);
  // False only when the description cannot be opened.
  bool LoadMenuXml(MenuWidget* menu, const std::string& menuName);
  // Reads a description from an open parser into the screen.
  void ReadMenu(XMLParser& parser, MenuWidget* menu);

  std::string prefix;
};

}  // namespace Kite
