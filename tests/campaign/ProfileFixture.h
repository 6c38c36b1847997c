// A game application that is not started (its campaign singletons exist), a
// scratch profiles folder and a campaign state to save: the player, the world
// map, the town, the market and the objectives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../GameTestSetup.h"

#include "app/GameApp.h"
#include "campaign/GlobalMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileFile.h"
#include "campaign/ProfileManager.h"
#include "campaign/Town.h"

namespace Kite {

// Records the screen-mode switches the profile asks for instead of making them.
class ProfileTestApp : public GameApp {
 public:
  void SwitchScreenMode(bool windowed, bool /*is3D*/, bool /*force*/) override {
    switches.push_back(windowed);
    mIsWindowed = windowed;
  }
  std::vector<bool> switches;
};

class ProfileFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_FALSE(scratch.path().empty());
    dir = scratch.path();
    app = new ProfileTestApp();
    app->mCmdLineParsed = true;
    app->mIsWindowed = true;
    player = Player::instance();
    map = GlobalMap::instance();
    town = Town::instance();
    market = Market::instance();
    objective = Objective::instance();
    profiles = ProfileManager::instance();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(town, nullptr);
    ASSERT_NE(market, nullptr);
    ASSERT_NE(objective, nullptr);
    ASSERT_NE(profiles, nullptr);
  }
  void TearDown() override {
    delete app;
    // A test may have moved to a folder of its own (in memory, say).
    std::error_code ec;
    if (dir != scratch.path()) std::filesystem::remove_all(dir, ec);
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // A campaign with something in every part of the file; seed varies it.
  void FillCampaign(int seed = 0) {
    player->name = L"Ann \"&<>\" " + std::to_wstring(seed);
    player->items = {{0, 12 + seed}, {7, 40}, {14, 2}, {-3, -5}};
    player->tutorials = {{0, 1}, {7, 1 + seed}};
    player->flags = {{1, 1}, {2147483647, -2147483647 - 1}};
    map->currentRegion = 2;
    map->currentPoint = 3 + seed;
    map->regions.clear();
    for (int r = 1; r <= 2; ++r) {
      GlobalMapRegion region;
      region.enabled = true;
      region.completed = r == 1;
      region.visits = r + seed;
      for (int p = 0; p < 3; ++p) {
        region.points[p].enabled = p != 2;
        region.points[p].visits = p * 2;
      }
      map->regions[r] = region;
    }
    town->enabled = true;
    town->decor = {{1, 1}, {4, 3 + seed}};
    for (int i = 0; i < Town::kBuildingCount; ++i) town->buildings[static_cast<size_t>(i)].level = i % 3;
    market->stock = {{0, 20}, {7, 100 + seed}, {9, -6}};
    objective->Clear();
    objective->textId = "IDS_OBJ_REGION1";
    objective->AddItem("obj_woodshop", "IDS_OBJ_WOODSHOP", "");
    objective->AddItem("obj_bridge", "IDS_OBJ_BRIDGE", "");
    ObjectiveItem* wood = objective->FindItem("obj_woodshop");
    wood->price = {{2, 5 + seed}};
    wood->buildings = {{1, 1}};
    wood->payPrice = false;
    ObjectiveItem* bridge = objective->FindItem("obj_bridge");
    bridge->completed = true;
    app->mMusicVolume = 0.85;
    app->mSfxVolume = 0.25;
    app->mIsWindowed = false;
    app->mCustomCursorsEnabled = true;
  }

  testsetup::TestClockAndSettings testSettings;
  testsetup::ScratchFolder scratch{"kite-profiles"};
  std::string dir;
  ProfileTestApp* app = nullptr;
  Player* player = nullptr;
  GlobalMap* map = nullptr;
  Town* town = nullptr;
  Market* market = nullptr;
  Objective* objective = nullptr;
  ProfileManager* profiles = nullptr;
};

}  // namespace Kite
