// A game application that is not started (no window), whose screens come
// from tests/screens/data/screens through the game's factory, with a player
// profile selected in a folder of the test's own; updates run as the main
// loop runs them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "campaign/GlobalMap.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "script/LuaManager.h"
#include "ui/MenuController.h"
#include "ui/MenuWidget.h"
#include "widgets/WidgetManager.h"

namespace Kite {

class MapScreenFixture : public ::testing::Test {
 protected:
  // Memory registry and manual clock are switched on before the GameApp is built; the working
  // directory moves to the parent of KITE_TEST_DATA, and profiles are set up only after their
  // temporary folder exists.
  void SetUp() override {
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    char buffer[4096];
    // The old directory is kept so TearDown can return to it.
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldDir = buffer;
    ASSERT_EQ(chdir(KITE_TEST_DATA "/.."), 0);
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array; it then holds
    // the created folder's path.
    char pattern[] = "/tmp/kite-map-screens-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    profileDir = pattern;
    app = new GameApp();
    app->mCmdLineParsed = true;
    app->mWidgetManager->appHasFocus = true;
    // Singletons are fetched after the GameApp exists; the fixture only borrows them.
    lua = LuaManager::instance();
    menus = MenuController::instance();
    globalMap = GlobalMap::instance();
    objective = Objective::instance();
    player = Player::instance();
    profiles = ProfileManager::instance();
    ASSERT_NE(profiles, nullptr);
    profiles->Init(profileDir);
    // Creating and selecting a profile gives ProfilePath a current profile.
    ASSERT_TRUE(profiles->CreateProfile(L"Ann"));
    ASSERT_TRUE(profiles->SelectProfile(L"Ann"));
  }
  void TearDown() override {
    // Teardown reverses SetUp: the app goes first, then the clock and the directory.
    delete app;
    platform::UseManualClock(false);
    ASSERT_EQ(chdir(oldDir.c_str()), 0);
    // The error_code overload keeps a failed removal from throwing.
    std::error_code ec;
    std::filesystem::remove_all(profileDir, ec);
  }

  // One update as the main loop makes it.
  void Update(int count = 1) {
    // Each step is TryUpdate followed by a widget-frame update of share 1.0.
    for (int i = 0; i < count; ++i) {
      app->TryUpdate();
      app->mWidgetManager->UpdateFrameF(1.0f);
    }
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }
  // Reads table.log through the Lua globals __n and __e, indexing from 1 and converting each entry
  // with tostring, then empties the log so the next call sees only new entries.
  std::vector<std::string> ScriptLog(const std::string& table) {
    std::vector<std::string> log;
    int32_t n = 0;
    lua->DoString("__n = #" + table + ".log");
    lua->GetGlobal("__n", 'i', &n);
    for (int i = 1; i <= n; ++i) {
      std::string entry;
      lua->DoString("__e = tostring(" + table + ".log[" + std::to_string(i) + "])");
      lua->GetGlobal("__e", 's', &entry);
      log.push_back(entry);
    }
    lua->DoString(table + ".log = {}");
    return log;
  }
  std::string ProfilePath() const {
    const ProfileInfo* current = profiles->GetCurrentProfile();
    return current != nullptr ? current->path : std::string();
  }

  std::string oldDir, profileDir;
  // Only app is owned and deleted; the other pointers are singletons.
  GameApp* app = nullptr;
  LuaManager* lua = nullptr;
  MenuController* menus = nullptr;
  GlobalMap* globalMap = nullptr;
  Objective* objective = nullptr;
  Player* player = nullptr;
  ProfileManager* profiles = nullptr;
};

}  // namespace Kite
