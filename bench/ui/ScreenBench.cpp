// Costs of the screen system: building a 200-widget screen from its
// description (read, create, apply attributes, run its script), switching
// between two cached screens, and one update and draw of such a screen.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "graphics/MemoryImage.h"
#include "script/LuaManager.h"
#include "ui/EventManager.h"
#include "ui/MenuController.h"
#include "ui/MenuFactory.h"
#include "ui/MenuWidget.h"
#include "ui/ScriptFunctions.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kite;

// A temporary folder holding two described screens of 200 widgets each
// (fills, labels, buttons, images) with a script.
class Screens {
 public:
  Screens() {
    // mkdtemp replaces the six X's in place and returns that buffer as the new folder's name.
    char pattern[] = "/tmp/kite_bench_ui_XXXXXX";
    folder = mkdtemp(pattern);
    for (const char* name : {"BenchA", "BenchB"}) {
      std::ofstream xml(folder + "/" + name + ".xml");
      xml << "<Menu ScriptPath=\"" << folder << "/" << name << ".lua\">\n";
      // 50 grid cells with four widgets each make the 200 widgets: 10 columns 80 pixels apart and
      // 5 rows 120 apart. Cell 23, for example, is at (240, 240).
      for (int i = 0; i < 50; ++i) {
        const int x = (i % 10) * 80, y = (i / 10) * 120;
        xml << "<Fill Name=\"fill" << i << "\" Position=\"" << x << " " << y << "\" Size=\"70 100\" FillColor=\"40 80 "
            << (i * 5) % 255 << "\"/>\n";
        xml << "<Static Name=\"stt" << i << "\" Position=\"" << x << " " << y << "\" Size=\"70 20\" Text=\"IDS_X\" TextColor=\"255 255 255\"/>\n";
        xml << "<Button Name=\"btn" << i << "\" Position=\"" << x << " " << y + 30 << "\" Size=\"70 30\" TextColor0=\"1 2 3\" TextColor1=\"4 5 6\"/>\n";
        xml << "<Image Name=\"img" << i << "\" Position=\"" << x << " " << y + 70 << "\" Size=\"70 20\" ImageAlignH=\"0\" ImageStretch=\"1\"/>\n";
      }
      xml << "</Menu>\n";
      std::ofstream lua(folder + "/" + name + ".lua");
      // The script defines a table named after the screen, whose OnActivate stores the depth it is
      // given.
      lua << name << " = {}\nfunction " << name << ":OnActivate(prev, depth) self.Depth = depth end\n";
    }
    manager = new WidgetManager(nullptr);
    screen.Create(800, 600);
    manager->SetImage(&screen);
    events = new EventManager();
    lua = new LuaManager();
    RegisterUiScriptFunctions(lua);
    factory = new MenuFactory();
    factory->prefix = folder + "/";
    // Built last, since it takes the widget manager that was created and given its image above.
    menus = new MenuController(manager);
  }
  ~Screens() {
    // Torn down in the reverse order of construction, each object's reset_instance right after it
    // is deleted.
    delete menus;
    MenuController::reset_instance();
    delete factory;
    MenuFactory::reset_instance();
    delete lua;
    LuaManager::reset_instance();
    delete events;
    EventManager::reset_instance();
    delete manager;
    for (const char* name : {"BenchA", "BenchB"}) {
      std::remove((folder + "/" + name + ".xml").c_str());
      std::remove((folder + "/" + name + ".lua").c_str());
    }
    rmdir(folder.c_str());
  }
  std::string folder;
  MemoryImage screen;
  WidgetManager* manager;
  EventManager* events;
  LuaManager* lua;
  MenuFactory* factory;
  MenuController* menus;
};

void BM_BuildScreen200(benchmark::State& state) {
  Screens s;
  for (auto _ : state) {
    MenuWidget* menu = s.factory->CreateMenu("BenchA");
    benchmark::DoNotOptimize(menu);
    // Only CreateMenu is timed; destroying the menu runs with the timer paused.
    state.PauseTiming();
    s.factory->DestroyMenu(menu);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildScreen200)->Unit(benchmark::kMillisecond);

// A screen of many sibling buttons: building stays linear in their number
// (the time per button is the same for 20,000 and 40,000).
void BM_BuildScreenOfButtons(benchmark::State& state) {
  Screens s;
  const int64_t count = state.range(0);
  {
    std::ofstream xml(s.folder + "/Many.xml");
    xml << "<Menu>\n";
    for (int64_t i = 0; i < count; ++i)
      xml << "<Button Name=\"b" << i << "\" Position=\"" << (i % 100) * 8 << " " << (i / 100) % 600
          << "\" Size=\"8 8\"/>\n";
    xml << "</Menu>\n";
  }
  for (auto _ : state) {
    MenuWidget* menu = s.factory->CreateMenu("Many");
    benchmark::DoNotOptimize(menu);
    state.PauseTiming();
    s.factory->DestroyMenu(menu);
    state.ResumeTiming();
  }
  // Counting buttons gives a per-button rate, so the 20,000 and 40,000 runs can be compared
  // directly.
  state.SetItemsProcessed(state.iterations() * count);
  std::remove((s.folder + "/Many.xml").c_str());
}
BENCHMARK(BM_BuildScreenOfButtons)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_SwitchCachedScreens(benchmark::State& state) {
  Screens s;
  // Activating both screens before the loop means each timed switch finds them already built.
  s.menus->Activate("BenchA", false, false);
  s.menus->Activate("BenchB", false, false);
  bool a = true;
  for (auto _ : state) {
    s.menus->Activate(a ? "BenchA" : "BenchB", false, false);
    a = !a;
  }
}
BENCHMARK(BM_SwitchCachedScreens)->Unit(benchmark::kMicrosecond);

void BM_UpdateAndDrawScreen200(benchmark::State& state) {
  Screens s;
  MenuWidget* menu = s.menus->Activate("BenchA", false, false);
  for (auto _ : state) {
    s.events->Dispatch();
    s.manager->UpdateFrame();
    s.manager->UpdateFrameF(1.0f);
    // The whole menu is invalidated so each DrawScreen redraws all 200 widgets and not just what
    // changed.
    menu->Invalidate();
    benchmark::DoNotOptimize(s.manager->DrawScreen());
  }
}
BENCHMARK(BM_UpdateAndDrawScreen200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
