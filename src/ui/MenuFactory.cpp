#include "ui/MenuFactory.h"

#include <utility>
#include <vector>

#include "resources/XMLParser.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectWidget.h"
#include "ui/AlphaButtonWidget.h"
#include "ui/CheckboxExWidget.h"
#include "ui/EditExWidget.h"
#include "ui/FadeCurtainMenu.h"
#include "ui/FillWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuExWidget.h"
#include "ui/ProgressExWidget.h"
#include "ui/ResourceLookup.h"
#include "ui/ScrollbarExWidget.h"
#include "ui/SliderExWidget.h"
#include "ui/StampMenu.h"
#include "ui/TipWidget.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Widgets nest at most this deep in a description; elements further in are
// read like elements of no widget type (what they hold joins the deepest
// widget). The widget tree walks itself recursively, so unbounded nesting
// would exhaust the stack.
constexpr size_t kMaxNesting = 200;

// Element attributes in ascending order of their names (the map's order).
void ApplyAttributes(WidgetEx* widget, const XMLItem& item) {
  for (const auto& [attrName, value] : item.attributes)
    widget->SetAttribute(WStringToString(attrName), WStringToString(value));
}

}  // namespace

MenuFactory::MenuFactory() = default;

MenuFactory::~MenuFactory() = default;

MenuWidget* MenuFactory::NewMenu(const std::string& menuName) {
  if (menuName == "FadeCurtainMenu") return new FadeCurtainMenu();
  if (menuName == "StampMenu") return new StampMenu();
  return new MenuExWidget();
}

WidgetEx* MenuFactory::NewWidget(const std::string& elementName) {
  if (elementName == "Fill") return new FillWidget();
  if (elementName == "Image") return new ImageWidget();
  if (elementName == "Static") return new StaticWidget();
  if (elementName == "Button") return new ButtonExWidget();
  if (elementName == "AlphaButton") return new AlphaButtonWidget();
  if (elementName == "Animation") return new AnimationWidget();
  if (elementName == "Effect") return new EffectWidget();
  if (elementName == "Checkbox") return new CheckboxExWidget();
  if (elementName == "Progress") return new ProgressWidget();
  if (elementName == "ProgressEx") return new ProgressExWidget();
  if (elementName == "Slider") return new SliderExWidget();
  if (elementName == "Scrollbar") return new ScrollbarExWidget();
  if (elementName == "Edit") return new EditExWidget();
  if (elementName == "ListView") return new ListViewWidget();
  if (elementName == "Tip") return new TipWidget();
  return nullptr;
}

MenuWidget* MenuFactory::CreateMenu(const std::string& menuName) {
  MenuWidget* menu = NewMenu(menuName);
  if (menu == nullptr) return nullptr;
  if (!IsResourceGroupLoaded(menuName)) LoadResourceGroup(menuName);
  LoadMenuXml(menu, menuName);
  menu->name = menuName;
  // A screen without its description, or whose description was cut or
  // garbled before any widget, is built empty and shows nothing of its own
  // unless it draws itself. A damaged description is said as it is read; a
  // missing or element-less one the first time the screen is built.
  const bool drawsItself = dynamic_cast<FadeCurtainMenu*>(menu) != nullptr || dynamic_cast<StampMenu*>(menu) != nullptr;
  if (!drawsItself && mBuiltEmpty.count(menuName) == 0) {
    if (!lastFault.empty() && menu->children.empty()) {
      mBuiltEmpty[menuName] = lastFault;
    } else if (lastFault.empty() && !mLastEmpty.empty()) {
      const std::string path = prefix + menuName + ".xml";
      ReportContentFault("screen description", path, mLastEmpty + "; the screen is built empty");
      mBuiltEmpty[menuName] = "screen description '" + EchoText(path) + "': " + mLastEmpty;
    }
  }
  menu->NotifyLoaded();
  return menu;
}

std::string MenuFactory::EmptyFault(const std::string& menuName) const {
  const auto it = mBuiltEmpty.find(menuName);
  return it != mBuiltEmpty.end() ? it->second : std::string();
}

void MenuFactory::DestroyMenu(MenuWidget* menu) {
  if (menu == nullptr) return;
  UnloadResourceGroup(menu->name);
  delete menu;
}

bool MenuFactory::LoadMenuXml(MenuWidget* menu, const std::string& menuName) {
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  const std::string path = prefix + menuName + ".xml";
  lastFault.clear();
  mLastEmpty = "cannot be opened";
  if (!parser.OpenFile(path)) return false;  // a screen may have no description
  const bool anyElement = ReadMenu(parser, menu);
  mLastEmpty = !anyElement && !parser.HasError() ? NoElementFault(parser) : std::string();
  if (parser.HasError()) {
    // Reading stops at the error; the widgets built before it stay, and the
    // screen is shown with them. Said once for each screen.
    lastFault = XmlFault(parser);
    if (mToldDamaged.insert(menuName).second) {
      ReportContentFault("screen description", path,
                         lastFault + (menu->children.empty() ? "; the screen is built empty"
                                                             : "; the screen keeps the widgets read before it"));
    }
    lastFault = "screen description '" + EchoText(path) + "': " + lastFault;
  }
  return true;
}

void MenuFactory::ApplyXmlAttributes(WidgetEx* widget, const XMLItem& item) { ApplyAttributes(widget, item); }

bool MenuFactory::ReadMenu(XMLParser& parser, MenuWidget* menu) {
  XMLItem item;
  bool anyElement = false;
  while (parser.NextItem(item)) {
    anyElement = anyElement || item.IsStart();
    // Outside a "Menu" element every other element is passed over, but what
    // it holds is still looked at.
    if (item.IsStart() && item.value == L"Menu") {
      ApplyAttributes(menu, item);
      ReadWidgetElements(parser, menu, L"Menu");
    }
  }
  return anyElement;
}

void MenuFactory::ReadWidgetElements(XMLParser& parser, WidgetEx* parent, const std::wstring& endName) {
  // The widgets being read, innermost last, with the element name that ends
  // each. Kept on the heap so deep nesting cannot exhaust the call stack.
  std::vector<std::pair<WidgetEx*, std::wstring>> open;
  XMLItem item;
  bool ended = false;
  while (!ended && parser.NextItem(item)) {
    if (item.IsEnd()) {
      if (!open.empty() && item.value == open.back().second) {
        WidgetEx* done = open.back().first;
        open.pop_back();
        done->NotifyLoaded();
      } else if (open.empty() && item.value == endName) {
        ended = true;
      }
      continue;
    }
    if (!item.IsStart()) continue;
    // An element that is no widget type is skipped; what it holds is read
    // into the enclosing widget.
    if (open.size() >= kMaxNesting) continue;
    WidgetEx* widget = NewWidget(WStringToString(item.value));
    if (widget == nullptr) continue;
    WidgetEx* parentWidget = open.empty() ? parent : open.back().first;
    parentWidget->AddWidget(widget);
    ApplyAttributes(widget, item);
    open.emplace_back(widget, item.value);
  }
  // A syntax error or the end of the input: what was read stays, announced.
  while (!open.empty()) {
    WidgetEx* done = open.back().first;
    open.pop_back();
    done->NotifyLoaded();
  }
}

}  // namespace Kite
