// A screen system without an application: the widget manager, the event
// queue, the script host with the screen functions, a factory reading
// tests/ui/data/screens, the screen cache and both switchers. Updates run
// as the application runs them: events first, then the fixed and the
// fractional update of the tree.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/MemoryImage.h"
#include "script/LuaManager.h"
#include "ui/DialogSwitcher.h"
#include "ui/EventManager.h"
#include "ui/MenuController.h"
#include "ui/MenuFactory.h"
#include "ui/MenuSwitcher.h"
#include "ui/ScriptFunctions.h"
#include "widgets/WidgetManager.h"
#include "../GameTestSetup.h"

namespace Kite {

// Records the attributes it is given, in order.
class LogWidget : public WidgetEx {
 public:
  bool SetAttribute(const std::string& n, const std::string& v) override {
    applied.push_back(n + "=" + v);
    return WidgetEx::SetAttribute(n, v);
  }
  std::vector<std::string> applied;
};

class TestFactory : public MenuFactory {
 public:
  MenuWidget* NewMenu(const std::string& menuName) override {
    if (menuName == "Nope") return nullptr;
    return MenuFactory::NewMenu(menuName);
  }
  WidgetEx* NewWidget(const std::string& elementName) override {
    if (elementName == "Log") return new LogWidget();
    return MenuFactory::NewWidget(elementName);
  }
};

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(KITE_TEST_DATA), 0);
    manager = new WidgetManager(nullptr);
    screen.Create(800, 600);
    std::fill(screen.GetBits(), screen.GetBits() + 800 * 600, 0xFF000000u);  // an opaque black display
    manager->SetImage(&screen);
    events = new EventManager();
    switcher = new MenuSwitcher();
    dialogs = new DialogSwitcher();
    lua = new LuaManager();
    RegisterUiScriptFunctions(lua);
    RegisterResourceScriptFunctions(lua);
    factory = new TestFactory();
    factory->prefix = "screens/";
    menus = new MenuController(manager);
  }
  void TearDown() override {
    delete menus;
    MenuController::reset_instance();
    delete factory;
    MenuFactory::reset_instance();
    delete lua;
    LuaManager::reset_instance();
    delete dialogs;
    DialogSwitcher::reset_instance();
    delete switcher;
    MenuSwitcher::reset_instance();
    delete events;
    EventManager::reset_instance();
    delete manager;
  }

  // One application update: events, then the tree.
  void Update(int count = 1) {
    for (int i = 0; i < count; ++i) {
      events->Dispatch();
      manager->UpdateFrame();
      manager->UpdateFrameF(1.0f);
    }
  }
  void Draw() { manager->DrawScreen(); }
  uint32_t Pixel(int px, int py) { return screen.GetBits()[py * 800 + px] & 0xFFFFFF; }

  std::string Lua(const std::string& expr) {
    std::string out;
    lua->DoString("__probe = tostring(" + expr + ")");
    lua->GetGlobal("__probe", 's', &out);
    return out;
  }
  std::vector<std::string> ScriptLog(const std::string& table) {
    std::vector<std::string> log;
    lua->DoString("__n = #" + table + ".log");
    int32_t n = 0;
    lua->GetGlobal("__n", 'i', &n);
    for (int i = 1; i <= n; ++i) log.push_back(Lua(table + ".log[" + std::to_string(i) + "]"));
    return log;
  }

  testsetup::WorkingFolder workingFolder;
  MemoryImage screen;
  WidgetManager* manager = nullptr;
  EventManager* events = nullptr;
  MenuSwitcher* switcher = nullptr;
  DialogSwitcher* dialogs = nullptr;
  LuaManager* lua = nullptr;
  TestFactory* factory = nullptr;
  MenuController* menus = nullptr;
};

}  // namespace Kite
