// Builds a screen from an arbitrary description: every widget type, every
// attribute value, any nesting; then updates and draws it and frees it. The
// input's length chooses the screen class: a plain scripted screen, an
// animated curtain (closed and opened) or an animated screen (activated and
// pressed), so their scenes, frame attributes and posted events are fuzzed too.
#include <cstddef>
#include <cstdint>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/XMLParser.h"
#include "ui/AnimateCurtainMenu.h"
#include "ui/AnimateMenu.h"
#include "ui/EventManager.h"
#include "ui/MenuExWidget.h"
#include "ui/MenuFactory.h"
#include "widgets/WidgetManager.h"

namespace {

void Run(Kite::WidgetManager& manager, Kite::EventManager* events, int updates) {
  for (int i = 0; i < updates; ++i) {
    events->Dispatch();
    manager.UpdateFrame();
    manager.UpdateFrameF(1.0f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kite;
  static MenuFactory* factory = new MenuFactory();
  static EventManager* events = new EventManager();
  static MemoryImage* screen = [] {
    auto* image = new MemoryImage();
    image->Create(160, 120);
    return image;
  }();
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  parser.OpenMemory(data, size, "fuzz.xml");
  WidgetManager manager(nullptr);
  manager.SetImage(screen);
  MenuWidget* menu = nullptr;
  switch (size % 3) {
    case 1: menu = new AnimateCurtainMenu(); break;
    case 2: menu = new AnimateMenu(); break;
    default: menu = new MenuExWidget(); break;
  }
  menu->Resize(0, 0, 160, 120);
  manager.AddWidget(menu);
  factory->ReadMenu(parser, menu);
  menu->name = "Fuzz";
  menu->NotifyLoaded();
  auto* curtain = dynamic_cast<AnimateCurtainMenu*>(menu);
  auto* animated = dynamic_cast<AnimateMenu*>(menu);
  if (curtain != nullptr) curtain->Close();
  if (animated != nullptr) animated->OnActivate(nullptr, 0);
  Run(manager, events, 3);
  if (curtain != nullptr) curtain->Open();
  if (animated != nullptr) animated->MouseDown(1, 1, 1, 1);
  Run(manager, events, 1);
  manager.InvalidateAll();
  manager.DrawScreen();
  if (animated != nullptr) animated->OnDeactivate(nullptr);
  manager.RemoveWidget(menu);
  delete menu;
  events->Dispatch();  // what the screen posted goes with it
  return 0;
}
