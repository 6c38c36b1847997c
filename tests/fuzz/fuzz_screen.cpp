// Builds a screen from an arbitrary description: every widget type, every
// attribute value, any nesting; then updates and draws it and frees it.
#include <cstddef>
#include <cstdint>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/XMLParser.h"
#include "ui/MenuExWidget.h"
#include "ui/MenuFactory.h"
#include "widgets/WidgetManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kite;
  static MenuFactory* factory = new MenuFactory();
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
  auto* menu = new MenuExWidget();
  menu->Resize(0, 0, 160, 120);
  manager.AddWidget(menu);
  factory->ReadMenu(parser, menu);
  menu->name = "Fuzz";
  menu->NotifyLoaded();
  manager.UpdateFrame();
  manager.UpdateFrameF(1.0f);
  manager.InvalidateAll();
  manager.DrawScreen();
  manager.RemoveWidget(menu);
  delete menu;
  return 0;
}
