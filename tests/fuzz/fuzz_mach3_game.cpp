// The match-3 game screen built from arbitrary input: a screen description
// (any of the screen's named children present or not, of any element type),
// a level file and its map, separated by lines "%%". The screen is made by
// the game's factory, shown on a level of the input, updated and drawn for a
// few frames while the input's bytes press, drag and type on it, then closed
// and freed. The first byte seeds the random sources.
//
// The game reads its files from a scratch copy of the sample data (links to
// it) in which the screen's description and the level's two files are the
// input's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "FuzzScratch.h"
#include "app/GameApp.h"
#include "campaign/GameController.h"
#include "campaign/ItemMap.h"
#include "campaign/Player.h"
#include "game/base/GameBase.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"
#include "scene/EffectContainer.h"
#include "ui/EventManager.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "util/Random.h"
#include "widgets/WidgetManager.h"

namespace {

namespace fs = std::filesystem;

// Links every entry of `from` into `to`, except those named in `own`.
void LinkFolder(const fs::path& from, const fs::path& to, std::initializer_list<std::string_view> own) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    bool skip = false;
    for (std::string_view o : own) skip = skip || name == o;
    if (!skip) fs::create_symlink(entry.path(), to / name);
  }
}

struct World {
  fs::path root;
  Kite::GameApp* app = nullptr;
  Kite::MemoryImage screen;

  World() {
    using namespace Kite;
    const fs::path data = fs::path(KITE_SOURCE_DIR) / "gamedata";
    root = fs::path(fuzzscratch::Folder()) / "game";
    LinkFolder(data, root, {"data"});
    LinkFolder(data / "data", root / "data", {"screens", "levels"});
    LinkFolder(data / "data/screens", root / "data/screens", {"Mach3Game.xml"});
    LinkFolder(data / "data/levels", root / "data/levels", {"mach3"});
    LinkFolder(data / "data/levels/mach3", root / "data/levels/mach3", {});
    if (chdir(root.c_str()) != 0) std::abort();
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    app = new GameApp();
    app->mCmdLineParsed = true;
    screen.Create(800, 600);
    app->mWidgetManager->SetImage(&screen);
    StringManager::instance()->LoadFile("properties/strings.csv");
    app->mResourceManager->ParseResourcesFile("properties/resources.xml");
    if (!LoadResourceGroup("Init") || !LoadResourceGroup("Common")) std::abort();
    EffectContainer::instance()->Load("data/xml/effects.xml", "");
    // The lessons were seen: no tutorial dialog waits over the game.
    for (int32_t t = GameBase::TUTORIAL_SWAP; t <= GameBase::TUTORIAL_BALANCE; ++t)
      ItemMapSet(Player::instance()->tutorials, t, 1);
  }
  // Each file is made anew (see fuzzscratch::WriteFile).
  void Write(const char* path, std::string_view bytes) const {
    const fs::path file = root / path;
    unlink(file.c_str());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

// Made once, in the process's scratch folder, which goes when it ends.
World& TheWorld() {
  static World* world = new World();
  return *world;
}

void Play(World& world, const uint8_t* data, size_t size) {
  using namespace Kite;
  // Description, level and map.
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view parts[3];
  size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t split = i < 2 ? text.find("\n%%\n", from) : std::string_view::npos;
    parts[i] = text.substr(std::min(from, text.size()), split == std::string_view::npos ? text.npos : split - from);
    if (split == std::string_view::npos) {
      from = text.size();
      continue;
    }
    from = split + 4;
  }
  world.Write("data/screens/Mach3Game.xml", parts[0]);
  world.Write("data/levels/mach3/fuzz.xml", parts[1]);
  world.Write("data/levels/mach3/fuzz.map", parts[2]);

  SeedRandom(data[0]);
  std::srand(data[0]);
  Player* player = Player::instance();
  player->items = {{0, 500}, {14, 2}, {15, 2}, {16, 2}, {17, 2}, {18, 2}, {19, 2}, {20, 2}};
  GameController::instance()->SetLevelName("fuzz.xml");
  MenuController* menus = MenuController::instance();
  EventManager* events = EventManager::instance();
  WidgetManager* manager = world.app->mWidgetManager;
  MenuWidget* game = menus->Activate("Mach3Game", false, false);

  // The input's bytes, walked again from the start, move the mouse about the
  // screen, press and let go, and now and then type a cheat word.
  size_t at = 0;
  auto next = [&]() -> uint8_t { return data[at++ % size]; };
  for (int update = 0; update < 40; ++update) {
    events->Dispatch();
    manager->UpdateFrame();
    manager->UpdateFrameF(1.0f);
    platform::AdvanceClock(10);
    const int x = next() * 800 / 256, y = next() * 600 / 256;
    switch (next() % 8) {
      case 0: manager->MouseMove(x, y); break;
      case 1: manager->MouseDown(x, y, 1); break;
      case 2: manager->MouseUp(x, y, 1); break;
      case 3: manager->MouseDrag(x, y); break;
      case 4: manager->MouseDown(x, y, -1); break;
      case 5:
        for (wchar_t c : std::wstring(next() % 2 ? L"plumvorybrisko" : L"torquel")) world.app->KeyChar(c);
        break;
      default: break;
    }
    // Drawn halfway as the game draws (what changed) and at the end whole.
    if (update == 19) manager->DrawScreen();
    if (update == 39) {
      manager->InvalidateAll();
      manager->DrawScreen();
    }
  }
  while (!menus->stack.empty()) menus->DeactivateNow(menus->stack.front());
  if (game != nullptr) menus->DestroyMenu(game);
  events->Dispatch();  // what the screen posted goes with it
}

}  // namespace

// The world is made and a sample played once before the inputs, so that what
// the libraries below keep from their first use (the font lookup's caches)
// is not taken for a leak of an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream in(KITE_SOURCE_DIR "/tests/fuzz/corpus/mach3_game/swap_quad", std::ios::binary);
  const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!sample.empty()) Play(TheWorld(), reinterpret_cast<const uint8_t*>(sample.data()), sample.size());
  return 0;
}

// fontconfig keeps its caches behind encoded offsets, which the leak checker
// cannot follow; it frees them when the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 1) Play(TheWorld(), data, size);
  return 0;
}
