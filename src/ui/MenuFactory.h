// Turns a screen name into a finished screen: chooses the class by the name,
// loads the resource group of that name, reads "<prefix><name>.xml" into
// widgets (attributes applied in ascending name order) and announces the
// result. The game's factory overrides NewMenu and NewWidget.
#pragma once

#include <map>
#include <set>
#include <string>

#include "util/Singleton.h"

namespace Kite {

class MenuWidget;
class WidgetEx;
class XMLParser;
class XMLItem;

class MenuFactory : public tusm::singleton<MenuFactory> {
 public:
  MenuFactory();
  ~MenuFactory() override;

  // Allocates the screen object of a name; nothing is loaded.
  virtual MenuWidget* NewMenu(const std::string& menuName);
  // Allocates the widget of an element name; null for unknown names.
  virtual WidgetEx* NewWidget(const std::string& elementName);

  // Null only when NewMenu gives null. A description that cannot be read to
  // its end (cut short or garbled) gives the screen with the widgets read
  // before the fault (said on standard error, kept in lastFault); a missing
  // description, one that holds no element, or one damaged before its first
  // widget gives an empty screen (see EmptyFault).
  MenuWidget* CreateMenu(const std::string& menuName);
  // Unloads the group named like the screen and deletes it.
  void DestroyMenu(MenuWidget* menu);
  // False only when the description cannot be opened. A syntax error keeps
  // the widgets read before it, is said on standard error (once for each
  // screen name) and is kept in lastFault.
  bool LoadMenuXml(MenuWidget* menu, const std::string& menuName);
  // Reads a description from an open parser into the screen; false when the
  // input holds no element at all.
  bool ReadMenu(XMLParser& parser, MenuWidget* menu);
  // Reads the widget elements that follow, up to the end tag endName (or the
  // end of the input), into parent: each element this factory knows becomes a
  // child with its attributes applied and is announced when its end tag comes;
  // the contents of an unknown element are read into the enclosing widget.
  void ReadWidgetElements(XMLParser& parser, WidgetEx* parent, const std::wstring& endName);
  // An element's attributes applied in ascending order of their names.
  static void ApplyXmlAttributes(WidgetEx* widget, const XMLItem& item);

  // Why a screen of this name was built empty: its description cannot be
  // opened, holds no element, or was cut or garbled before its first widget
  // ("screen description '<path>': ..."). Empty for a screen built with
  // widgets from its description, and for the screens that draw themselves
  // without one (the fade curtain, the dialogs' stamp).
  std::string EmptyFault(const std::string& menuName) const;

  std::string prefix;
  // Why the last description read could not be read to its end, with its
  // file and line ("screen description '<path>': ..."); empty when it could.
  std::string lastFault;

 private:
  // Why the last description read gave no widget at all (cannot be opened,
  // no element), without the file; empty when it was read.
  std::string mLastEmpty;
  // EmptyFault's texts by screen name, each said once.
  std::map<std::string, std::string> mBuiltEmpty;
  // The screens whose damaged description has been said.
  std::set<std::string> mToldDamaged;
};

}  // namespace Kite
