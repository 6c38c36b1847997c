// Builds the world-map screen from an arbitrary description with the game's
// factory: the map widget, its region pictures, region centres, points and
// hero as the input has them (and any other widget). The campaign's map
// binds its records to them and the screen is shown; then every bound point
// and centre and the play button is hovered and pressed, the hero walks to
// each and arrives, the map scrolls by the arrow keys and the edges, a
// completed region moves the camera on, and the screen is drawn and freed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "campaign/GlobalMap.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/Town.h"
#include "graphics/MemoryImage.h"
#include "resources/XMLParser.h"
#include "screens/MyMenuFactory.h"
#include "screens/map/MapMenu.h"
#include "screens/map/MapWidgets.h"
#include "ui/ButtonExWidget.h"
#include "ui/EventManager.h"
#include "widgets/WidgetManager.h"

namespace {

constexpr int kWidth = 200, kHeight = 150;
constexpr size_t kMostButtons = 48;

void Run(Kite::WidgetManager& manager, Kite::EventManager* events, int updates) {
  for (int i = 0; i < updates; ++i) {
    events->Dispatch();
    manager.UpdateFrame();
    manager.UpdateFrameF(1.0f);
  }
}

// The hero's walk to its end, whatever its length.
void Arrive(Kite::MapMenu* menu) {
  Kite::HeroWidget* hero = menu->map != nullptr ? menu->map->hero : nullptr;
  for (int i = 0; i < 4 && hero != nullptr && hero->is_running(); ++i) hero->advance(1.0e9f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kite;
  static MyMenuFactory* factory = new MyMenuFactory();
  static EventManager* events = new EventManager();
  static MemoryImage* screen = [] {
    auto* image = new MemoryImage();
    image->Create(kWidth, kHeight);
    return image;
  }();
  // The campaign's records, for this input only.
  GlobalMap world;
  Player player;
  Objective objective;
  Town town;
  town.enabled = size % 2 == 1;

  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  parser.OpenMemory(data, size, "fuzz_map.xml");
  WidgetManager manager(nullptr);
  manager.SetImage(screen);
  auto* menu = dynamic_cast<MapMenu*>(factory->NewMenu("MapMenu"));
  if (menu == nullptr) return 0;
  menu->Resize(0, 0, kWidth, kHeight);
  manager.AddWidget(menu);
  factory->ReadMenu(parser, menu);
  menu->name = "MapMenu";
  menu->NotifyLoaded();
  for (auto& [id, region] : world.regions) world.EnableRegion(id, true);
  menu->OnActivate(nullptr, 0);
  menu->GotFocus();
  Run(manager, events, 2);

  std::vector<ButtonExWidget*> buttons;
  for (auto& [id, region] : world.regions) {
    if (auto* centre = dynamic_cast<ButtonExWidget*>(region.centreWidget)) buttons.push_back(centre);
    for (auto& [pointId, point] : region.points)
      if (auto* button = dynamic_cast<ButtonExWidget*>(point.widget)) buttons.push_back(button);
  }
  if (buttons.size() > kMostButtons) buttons.resize(kMostButtons);
  if (menu->playButton != nullptr) buttons.push_back(menu->playButton);
  for (ButtonExWidget* button : buttons) {
    menu->OnButtonEvent(button, BUTTON_EVENT_ENTERED, 0, nullptr);
    Run(manager, events, 1);
    menu->OnButtonEvent(button, BUTTON_EVENT_CLICKED, 0, nullptr);
    Run(manager, events, 1);
    Arrive(menu);
    menu->OnButtonEvent(button, BUTTON_EVENT_LEFT, 0, nullptr);
    menu->Continue();  // back from the point's level: to the region's centre
    Arrive(menu);
    Run(manager, events, 1);
  }

  for (int key = 37; key <= 40; ++key) menu->KeyDown(key);
  const int edges[][2] = {{1, kHeight / 2}, {kWidth / 2, 1}, {kWidth - 2, kHeight / 2}, {kWidth / 2, kHeight - 2}};
  for (const auto& [x, y] : edges) {
    manager.lastMouseX = x;
    manager.lastMouseY = y;
    Run(manager, events, 2);
  }

  if (world.FindRegion(world.currentRegion) != nullptr) {
    world.StopRegion(world.currentRegion);
    menu->RegionCheck();
    menu->camera.advance(1.0e9f);
  }
  manager.InvalidateAll();
  manager.DrawScreen();
  menu->OnDeactivate(nullptr);
  manager.RemoveWidget(menu);
  delete menu;
  events->Dispatch();  // what the screen posted goes with it
  Town::reset_instance();
  Objective::reset_instance();
  Player::reset_instance();
  GlobalMap::reset_instance();
  return 0;
}
