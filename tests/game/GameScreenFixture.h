// A game application that is not started (no window): screens come from
// tests/game/data/screens through the game's factory, updates run as the main
// loop runs them, the sample effect table of the tests is loaded and every
// sound the screens play is logged.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/GameApp.h"
#include "campaign/CheatManager.h"
#include "campaign/GameController.h"
#include "campaign/Player.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "resources/StringManager.h"
#include "scene/EffectContainer.h"
#include "scene/EffectManager.h"
#include "script/LuaManager.h"
#include "ui/EventManager.h"
#include "ui/MenuController.h"
#include "ui/MenuFactory.h"
#include "ui/ScriptFunctions.h"
#include "widgets/WidgetManager.h"

namespace Kite {

class GameScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldDir = buffer;
    ASSERT_EQ(chdir(KITE_TEST_DATA "/.."), 0);
    app = new GameApp();
    app->mCmdLineParsed = true;
    menus = MenuController::instance();
    lua = LuaManager::instance();
    ASSERT_TRUE(EffectContainer::instance()->Load("data/xml/effects.xml", ""));
    GetScriptSoundServices().playSoundByName = [this](const std::string& id) { sounds.push_back(id); };
    player = Player::instance();
    cheats = CheatManager::instance();
  }
  void TearDown() override {
    GetScriptSoundServices().playSoundByName = nullptr;
    delete app;
    platform::UseManualClock(false);
    ASSERT_EQ(chdir(oldDir.c_str()), 0);
  }

  // One update as the main loop makes it.
  void Update(int count = 1) {
    for (int i = 0; i < count; ++i) {
      app->TryUpdate();
      app->mWidgetManager->UpdateFrameF(1.0f);
    }
  }
  // A screen of a class the factory does not know, read from its description
  // and put into the screen cache under its name.
  template <class T>
  T* MakeScreen(const std::string& screenName) {
    auto* screen = new T();
    MenuFactory::instance()->LoadMenuXml(screen, screenName);
    screen->name = screenName;
    screen->NotifyLoaded();
    menus->cache[screenName] = screen;
    return screen;
  }
  void Type(const std::wstring& text) {
    for (wchar_t c : text) app->KeyChar(c);
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }
  int Count(const std::string& sound) const {
    int n = 0;
    for (const auto& s : sounds) n += s == sound ? 1 : 0;
    return n;
  }

  std::string oldDir;
  GameApp* app = nullptr;
  MenuController* menus = nullptr;
  LuaManager* lua = nullptr;
  Player* player = nullptr;
  CheatManager* cheats = nullptr;
  std::vector<std::string> sounds;
};

}  // namespace Kite
