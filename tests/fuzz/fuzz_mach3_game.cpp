// The match-3 game screen playing arbitrary levels: the input is a screen
// description, a level file and its map, separated by lines "%%". The level
// is started on the game screen, updated and drawn for a bounded number of
// frames while the input's bytes press, drag and type on it, and the screen
// is then left. The first byte seeds the random sources.
//
// As in the game, one screen plays level after level: an input whose
// description is empty plays on the game's own screen, built once per
// process from the sample description and kept in the screen cache, its
// level reloaded on it for each input. An input with a description of its
// own gets a screen built from it, freed at its end (the screen with
// missing or strange children). Nothing a level leaves on the screen may
// change what the next one does: KITE_FUZZ_REPLAY=1 plays every input twice
// and aborts when the second play differs from the first.
//
// The game reads its files from a scratch copy of the sample data (links to
// it) in which the screen's description and the level's two files are the
// input's.
#include <unistd.h>

#include <lua.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "FuzzScratch.h"
#include "app/GameApp.h"
#include "campaign/CheatManager.h"
#include "campaign/GameController.h"
#include "campaign/ItemMap.h"
#include "campaign/Player.h"
#include "game/base/GameBase.h"
#include "game/board/FieldElement.h"
#include "game/mach3/Mach3Game.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"
#include "scene/EffectContainer.h"
#include "script/LuaManager.h"
#include "ui/EventManager.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "util/Random.h"
#include "widgets/WidgetManager.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kScreen = "Mach3Game";
constexpr const char* kDescription = "data/screens/Mach3Game.xml";
// Updates of 10 ms each per input: the level's start, a few moves and, for
// a level won at once, the stop scene's first steps.
constexpr int kUpdates = 40;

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
  Kite::MenuWidget* game = nullptr;  // the game's own screen, in the screen cache
  std::string sampleDescription;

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
    std::ifstream in(data / kDescription, std::ios::binary);
    sampleDescription.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    Write(kDescription, sampleDescription);
    game = MenuController::instance()->GetMenu(kScreen);
    if (game == nullptr) std::abort();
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

// What a play leaves that a second play of the same input must repeat.
struct Outcome {
  Kite::ItemMap results;
  Kite::ItemMap items;
  std::string board;
  uint64_t pixels = 0;
  uint32_t nextRandom = 0;
  int stack = 0;

  bool operator==(const Outcome& o) const {
    return results == o.results && items == o.items && board == o.board && pixels == o.pixels &&
           nextRandom == o.nextRandom && stack == o.stack;
  }
};

// Everything the harness itself keeps between inputs goes back to where the
// first input found it: the clock, the mouse, the cheat words, the player.
void ResetHarness() {
  using namespace Kite;
  platform::SetManualClock(100000);
  // A picture not wholly opaque lets the frame before show through.
  World& world = TheWorld();
  std::fill_n(world.screen.GetBits(), world.screen.GetWidth() * world.screen.GetHeight(), 0xFF000000u);
  world.screen.BitsChanged();
  WidgetManager* manager = world.app->mWidgetManager;
  if (manager->actualDownButtons & MOUSE_BIT_LEFT) manager->MouseUp(0, 0, 1);
  if (manager->actualDownButtons & MOUSE_BIT_RIGHT) manager->MouseUp(0, 0, -1);
  if (manager->actualDownButtons & MOUSE_BIT_MIDDLE) manager->MouseUp(0, 0, 3);
  manager->MouseMove(0, 0);
  CheatManager* cheats = CheatManager::instance();
  cheats->recent.clear();
  cheats->enabled = false;
  Player* player = Player::instance();
  player->items = {{0, 500}, {14, 2}, {15, 2}, {16, 2}, {17, 2}, {18, 2}, {19, 2}, {20, 2}};
  player->flags.clear();
  player->tutorials.clear();
  // The lessons were seen: no tutorial dialog waits over the game.
  for (int32_t t = GameBase::TUTORIAL_SWAP; t <= GameBase::TUTORIAL_BALANCE; ++t) ItemMapSet(player->tutorials, t, 1);
}

void Observe(World& world, Kite::MenuWidget* screen, Outcome* outcome) {
  using namespace Kite;
  if (auto* m3 = dynamic_cast<Mach3Game*>(screen)) {
    outcome->results = m3->results;
    if (m3->board != nullptr)
      for (const CFieldElement& e : m3->board->Elements())
        outcome->board += std::to_string(e.kind) + "@" + std::to_string(static_cast<int>(e.GetPosition().x)) + "," +
                         std::to_string(static_cast<int>(e.GetPosition().y)) + " ";
  }
  outcome->items = Player::instance()->items;
  outcome->stack = static_cast<int>(MenuController::instance()->stack.size());
  const uint32_t* bits = world.screen.GetBits();
  for (int32_t i = 0; i < world.screen.GetWidth() * world.screen.GetHeight(); i += 7)
    outcome->pixels = outcome->pixels * 1099511628211ull + bits[i];
  outcome->nextRandom = RandInt(1u << 30);
}

// Plays the input; fills *outcome when given.
void Play(World& world, const uint8_t* data, size_t size, Outcome* outcome = nullptr) {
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
  world.Write("data/levels/mach3/fuzz.xml", parts[1]);
  world.Write("data/levels/mach3/fuzz.map", parts[2]);

  ResetHarness();
  SeedRandom(data[0]);
  std::srand(data[0]);
  GameController::instance()->SetLevelName("fuzz.xml");
  MenuController* menus = MenuController::instance();
  EventManager* events = EventManager::instance();
  WidgetManager* manager = world.app->mWidgetManager;
  // A description of the input's own: its screen takes the game's place in
  // the cache for this input.
  const bool own = !parts[0].empty();
  if (own) {
    menus->cache.erase(kScreen);
    world.Write(kDescription, parts[0]);
  }
  MenuWidget* screen = menus->Activate(kScreen, false, false);

  // The input's bytes, walked again from the start, move the mouse about the
  // screen, press and let go, and now and then type a cheat word.
  size_t at = 0;
  auto next = [&]() -> uint8_t { return data[at++ % size]; };
  for (int update = 0; update < kUpdates; ++update) {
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
    if (update == kUpdates / 2 - 1) manager->DrawScreen();
    if (update == kUpdates - 1) {
      manager->InvalidateAll();
      manager->DrawScreen();
    }
  }

  if (outcome != nullptr) Observe(world, screen, outcome);
  while (!menus->stack.empty()) menus->DeactivateNow(menus->stack.front());
  events->Dispatch();  // what the screens posted as they left
  if (own) {
    if (screen != nullptr) menus->DestroyMenu(screen);
    menus->cache[kScreen] = world.game;
    world.Write(kDescription, world.sampleDescription);
  }
  events->Dispatch();  // what the screen posted goes with it
  // Garbage of the scripts goes now, not during a later input.
  if (LuaManager* lua = LuaManager::instance()) lua_gc(lua->GetState(), LUA_GCCOLLECT, 0);
}

}  // namespace

// The world is made and a sample played once before the inputs, so that what
// the libraries below keep from their first use (the font lookup's caches,
// the dialogs the screen opens) is not taken for a leak of an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One on the game's own screen, one on a screen of its own description.
  for (const char* name : {"swap_quad", "swap_rhomb"}) {
    std::ifstream in(std::string(KITE_SOURCE_DIR "/tests/fuzz/corpus/mach3_game/") + name, std::ios::binary);
    const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!sample.empty()) Play(TheWorld(), reinterpret_cast<const uint8_t*>(sample.data()), sample.size());
  }
  return 0;
}

// fontconfig keeps its caches behind encoded offsets, which the leak checker
// cannot follow; it frees them when the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool replay = std::getenv("KITE_FUZZ_REPLAY") != nullptr && *std::getenv("KITE_FUZZ_REPLAY") == '1';
  if (!replay) {
    Play(TheWorld(), data, size);
    return 0;
  }
  Outcome first, second;
  Play(TheWorld(), data, size, &first);
  Play(TheWorld(), data, size, &second);
  if (!(first == second)) {
    std::fprintf(stderr, "fuzz_mach3_game: the input played again plays otherwise:%s%s%s%s%s%s\n",
                 first.results == second.results ? "" : " results", first.items == second.items ? "" : " items",
                 first.board == second.board ? "" : " board", first.pixels == second.pixels ? "" : " pixels",
                 first.nextRandom == second.nextRandom ? "" : " random draws",
                 first.stack == second.stack ? "" : " screens");
    std::abort();
  }
  return 0;
}
