// What the tests that play the whole campaign share: the game on the sample
// data with an empty data folder of its own, recording its demo as a fast run
// (one update and one draw per frame step on the manual clock) or playing the
// recording back; the mouse, keys and typed text sent through the window
// procedure as SDL events; the stages every run passes (the logo, the loading
// screen, the new player's name, the river, the intro, the map with its
// objective, a level's frame, the town's buildings, the ending); what the
// profile on disk holds; and the playback that must show the same frames and
// leave the same profile.
#pragma once

#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/GameApp.h"
#include "campaign/GameController.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "game/base/GameBase.h"
#include "screens/map/MapMenu.h"
#include "screens/map/MapWidgets.h"
#include "screens/town/TownMenu.h"
#include "ui/MenuController.h"
#include "../DemoRun.h"
#include "../GameTestSetup.h"
#include "../MouseEvents.h"
#include "../widgets/SdlInput.h"

namespace Kite::testsetup {

// The start tag of the first element of the text that begins "<" + start
// (an element name and, if wanted, its first attributes); "" when none does.
inline std::string StartTag(const std::string& text, const std::string& start) {
  const size_t at = text.find("<" + start);
  if (at == std::string::npos) return "";
  const size_t end = text.find('>', at);
  return end == std::string::npos ? "" : text.substr(at, end + 1 - at);
}

// An attribute of that element; "" when it has none.
inline std::string ProfileAttr(const std::string& text, const std::string& start, const std::string& attr) {
  const std::string tag = StartTag(text, start);
  const size_t at = tag.find(" " + attr + "=\"");
  if (at == std::string::npos) return "";
  const size_t from = at + attr.size() + 3;
  return tag.substr(from, tag.find('"', from) - from);
}

// The visits of a point of a region as the profile holds them.
inline std::string PointVisits(const std::string& profile, int region, int point) {
  const size_t at = profile.find("<region id=\"" + std::to_string(region) + "\"");
  if (at == std::string::npos) return "";
  const size_t end = profile.find("</region>", at);
  const std::string block = profile.substr(at, end == std::string::npos ? std::string::npos : end - at);
  return ProfileAttr(block, "point id=\"" + std::to_string(point) + "\"", "visits");
}

class CampaignRun : public DemoRunTest {
 protected:
  explicit CampaignRun(const char* scratchName, const char* demoName)
      : DemoRunTest(scratchName), demoName(demoName) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DemoRunTest::SetUp());
    platform::SetManualClock(100000);
    demoFile = scratch / (std::string(demoName) + ".dmo");
  }

  // Starts the game on the sample data with an empty data folder of its own,
  // recording the demo of the run or playing it back, and hashing every
  // presented frame.
  void StartGame(const std::string& home, bool playback) {
    ASSERT_NO_FATAL_FAILURE(StartDemoGame(home, playback));
    mouseX = mouseY = -1;
    profiles = ProfileManager::instance();
    ASSERT_NE(profiles, nullptr);
  }

  // ---- running

  // Runs n updates. The loading thread works in real time: a load under way
  // is waited for before the next update, which then hands it over, so the
  // game reaches every screen on the same update in every run, however long
  // its loads take (and plays the same boards from the same draws).
  void RunUpdates(int n) {
    for (int i = 0; i < n && !app->mShuttingDown; ++i) {
      while (app->LoadingRunning() && !app->mLoadingFinished) std::this_thread::sleep_for(std::chrono::microseconds(200));
      DemoRunTest::RunUpdates(1);
    }
  }
  bool RunUntil(const std::function<bool()>& done, int maxUpdates) {
    for (int i = 0; i < maxUpdates && !done(); ++i) RunUpdates(1);
    return done();
  }
  // The screen on top alone on the stack (no curtain, no dialog above).
  bool RunUntilScreen(const std::string& name, int maxUpdates = 3000) {
    const bool shown = RunUntil([&] { return Top() == name && menus->stack.size() == 1; }, maxUpdates);
    RunUpdates(2);
    return shown;
  }
  bool RunUntilTop(const std::string& name, int maxUpdates = 3000) {
    // A dialog is on top once the stamp of its fade has gone.
    const bool shown = RunUntil([&] { return Top() == name; }, maxUpdates);
    RunUpdates(2);
    return shown;
  }
  // The game time of the run so far, in ms (an update is 10 ms).
  int64_t GameTime() const { return static_cast<int64_t>(app->mUpdateCount) * 10; }

  // ---- input

  // A mouse event: for a motion, the buttons held; else the button. As SDL
  // does, a motion that does not move the mouse is no event.
  void Mouse(uint32_t type, int x, int y, uint8_t buttons = 0, uint8_t button = SDL_BUTTON_LEFT) {
    if (type == SDL_MOUSEMOTION && x == mouseX && y == mouseY) return;
    mouseX = x;
    mouseY = y;
    SendMouse(type, x, y, button, buttons);
  }
  // A button pressed or let go where the mouse is, as a player does (the
  // message moves the mouse first, to where it already is).
  void Press(int x, int y, uint8_t button) { Mouse(SDL_MOUSEBUTTONDOWN, x, y, 0, button); }
  void Release(int x, int y, uint8_t button) { Mouse(SDL_MOUSEBUTTONUP, x, y, 0, button); }
  void Click(int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    Mouse(SDL_MOUSEMOTION, x, y);
    RunUpdates(1);
    Press(x, y, button);
    RunUpdates(1);
    Release(x, y, button);
    RunUpdates(2);
  }
  // Presses at one point, moves in steps to another and lets go there.
  void Drag(int x1, int y1, int x2, int y2) {
    Mouse(SDL_MOUSEMOTION, x1, y1);
    RunUpdates(1);
    Press(x1, y1, SDL_BUTTON_LEFT);
    RunUpdates(1);
    for (int step = 1; step <= 6; ++step) {
      Mouse(SDL_MOUSEMOTION, x1 + (x2 - x1) * step / 6, y1 + (y2 - y1) * step / 6, SDL_BUTTON_LMASK);
      RunUpdates(1);
    }
    Release(x2, y2, SDL_BUTTON_LEFT);
    RunUpdates(2);
  }
  void Key(SDL_Keycode sym, SDL_Scancode scan) {
    sdlinput::Key(true, sym, scan);
    RunUpdates(1);
    sdlinput::Key(false, sym, scan);
    RunUpdates(2);
  }
  void Type(const std::string& text) {
    // One text event carries at most 31 bytes.
    for (size_t at = 0; at < text.size(); at += 24) sdlinput::Text(text.substr(at, 24).c_str());
    RunUpdates(2);
  }
  static Point Centre(const WidgetEx* widget) {
    const Point at = widget->GetAbsolutePos();
    return Point{at.x + widget->width / 2, at.y + widget->height / 2};
  }
  // Clicks the middle of the top screen's child of that name.
  void ClickButton(const std::string& name) {
    MenuWidget* top = menus->GetTop();
    ASSERT_NE(top, nullptr);
    WidgetEx* button = top->FindChild(name);
    ASSERT_NE(button, nullptr) << name << " on " << top->name;
    const Point c = Centre(button);
    Click(c.x, c.y);
  }

  // ---- what the player has

  std::string Profile() const {
    const ProfileInfo* current = profiles->GetCurrentProfile();
    return current != nullptr ? Slurp(current->path) : "";
  }
  std::string ProfileFolder() const { return profiles->folder; }

  // ---- stages

  // The studio logo plays to its end and the loading screen's button leads
  // to the title, which asks a new player's name.
  void FromTheLogoToTheTitle() {
    ASSERT_EQ(Top(), "AnimateMenu");
    ASSERT_TRUE(RunUntilScreen("LoadingMenu", 600)) << Top();
    WidgetEx* go = menus->GetTop()->FindChild("ClickButton");
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(RunUntil([&] { return go->visible; }, 20000)) << "the loading screen never finished";
    RunUpdates(2);
    ClickButton("ClickButton");
    ASSERT_TRUE(RunUntilTop("PlayerDialog", 600)) << Top();
    EXPECT_TRUE(profiles->profilesByName.empty());
    EXPECT_TRUE(std::filesystem::is_empty(ProfileFolder()) ||
                !std::filesystem::exists(ProfileFolder() + "/profile0.xml"));
    Type("Wren");
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(RunUntilScreen("MainMenu")) << Top();
    EXPECT_EQ(Player::instance()->name, L"Wren");
    EXPECT_EQ(Slurp(ProfileFolder() + "/profile0.xml").rfind("<profile name=\"Wren\"", 0), 0u);
    EXPECT_EQ(Slurp(ProfileFolder() + "/default.bin"), std::string("\0\0\0\0", 4));
  }
  // From the logo to the title, then the river leads to the map, which
  // opens on the first region's objective.
  void FromTheTitleToTheMap() {
    ASSERT_NO_FATAL_FAILURE(FromTheLogoToTheTitle());
    ClickButton("btnPlay");
    ASSERT_TRUE(RunUntilScreen("RiverMenu")) << Top();
    ClickButton("btnMap");
    // A new player sees the intro story on the way: a click moves it on, its
    // skip button ends it.
    ASSERT_TRUE(RunUntilScreen("StoryMenu")) << Top();
    RunUpdates(20);
    Click(400, 300);
    RunUpdates(20);
    ClickButton("btnSkip");
    // The map opens on the first region's objective.
    ASSERT_TRUE(RunUntilTop("ObjectiveMenu")) << Top();
    map = dynamic_cast<MapMenu*>(menus->FindMenu("MapMenu"));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->map, nullptr);
    // The map saved the new player's region and objective on the way.
    const std::string profile = Profile();
    EXPECT_EQ(ProfileAttr(profile, "map", "region"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "objective", "text_id"), "IDS_OBJECTIVE_WEST") << profile;
    EXPECT_EQ(ProfileAttr(profile, "item id=\"planks\"", "completed"), "0") << profile;
    EXPECT_EQ(ProfileAttr(profile, "flags", "f2"), "1") << "the intro is seen once" << profile;
    EXPECT_EQ(ProfileAttr(profile, "town", "enabled"), "0") << profile;
    ClickButton("btnClose");
    ASSERT_TRUE(RunUntilScreen("MapMenu")) << Top();
    RunUntilHeroRests();
  }
  // The map comes up; its region check shows the objective when it changed,
  // and the dialog is closed.
  void BackOnTheMap() {
    ASSERT_TRUE(RunUntil([&] { return (Top() == "MapMenu" && menus->stack.size() == 1) || Top() == "ObjectiveMenu"; },
                         4000))
        << Top();
    RunUpdates(2);
    if (Top() == "ObjectiveMenu") {
      ClickButton("btnClose");
      ASSERT_TRUE(RunUntilScreen("MapMenu")) << Top();
    }
    RunUntilHeroRests();
  }
  void RunUntilHeroRests() {
    HeroWidget* hero = map->map->hero;
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(RunUntil([&] { return Top() == "MapMenu" && !hero->is_running() && map->walkState == MAP_WALK_AT_REGION; },
                         4000));
  }

  // The first level of a kind shows its tutorial once play begins (a board
  // once it has come to rest): its button closes it.
  void CloseTutorialIfShown(const std::string& screen) {
    RunUpdates(10);
    if (Top() == screen) return;
    EXPECT_TRUE(RunUntilTop("TutorialDialog")) << Top();
    ClickButton("btnOk");
    EXPECT_TRUE(RunUntilScreen(screen)) << Top();
  }
  // A level's screen comes up after a click on the map (a point, or the play
  // button) that sends the hero there; play begins when the start scene has
  // played (the play time runs from the moment the screen has the focus),
  // after the tutorial the first time.
  template <class Game>
  Game* BeginLevel(const std::string& screen, const std::string& what) {
    // A match-3 board is at rest from its first update: the first level of
    // its kind shows the tutorial as the board first settles, at the end of
    // the first step the screen has the focus, which may be an update after
    // it took it: the lesson's dialog then fades in under the stamp.
    EXPECT_TRUE(RunUntil([&] { return (Top() == screen && menus->stack.size() == 1) || Top() == "TutorialDialog"; },
                         6000))
        << "on " << Top() << " for " << what;
    RunUpdates(2);
    if (Top() == "StampMenu") {
      EXPECT_TRUE(RunUntilTop("TutorialDialog")) << Top();
    }
    if (Top() == "TutorialDialog") {
      ClickButton("btnOk");
      EXPECT_TRUE(RunUntilScreen(screen)) << Top();
    }
    auto* game = dynamic_cast<Game*>(menus->GetTop());
    EXPECT_NE(game, nullptr) << "on " << Top() << " for " << what;
    if (game == nullptr) return nullptr;
    if (game->startAnimation != nullptr) {
      RunUntil([&] { return game->startAnimation->visible; }, 100);
      EXPECT_TRUE(RunUntil([&] { return !game->startAnimation->visible; }, 2000))
          << "the start scene of " << screen << " never ended";
    }
    CloseTutorialIfShown(screen);
    EXPECT_TRUE(game->timerRunning);
    return game;
  }
  // Presses a point on the map; the hero walks there and its level begins.
  template <class Game>
  Game* PlayPoint(int region, int point, const std::string& screen) {
    const std::string name = "btnPoint" + std::to_string(region) + "-" + std::to_string(point);
    WidgetEx* button = map->map->FindChild(name);
    EXPECT_NE(button, nullptr);
    if (button == nullptr) return nullptr;
    EXPECT_TRUE(button->visible);
    const Point c = Centre(button);
    Click(c.x, c.y);
    return BeginLevel<Game>(screen, name);
  }
  // The result dialog plays its scene, a click ends it and the next closes
  // the dialog; the map comes back with the point visited and a day passed.
  void CloseResultBackToTheMap(const std::string& dialog, int region, int point, int visits) {
    const int day = GameController::instance()->GetDay();
    ASSERT_TRUE(RunUntilTop(dialog, 3000)) << Top();
    Click(400, 300);
    RunUpdates(5);
    if (Top() == dialog) Click(400, 300);
    ASSERT_TRUE(RunUntilScreen("MapMenu", 4000)) << Top();
    RunUntilHeroRests();
    EXPECT_EQ(GameController::instance()->GetDay(), day + 1);
    const std::string profile = Profile();
    EXPECT_EQ(PointVisits(profile, region, point), std::to_string(visits)) << profile;
  }

  // ---- the town

  TownMenu* TownScreen() { return dynamic_cast<TownMenu*>(menus->FindMenu("TownMenu")); }
  void RunUntilTownIdle() {
    TownMenu* screen = TownScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(RunUntil([&] { return screen->GetBusyCount() == 0; }, 3000));
    RunUpdates(2);
  }
  // Builds (or upgrades) a building: yes to the question.
  void Build(int building) {
    ClickButton("btnActionBuilding" + std::to_string(building));
    ASSERT_TRUE(RunUntilTop("YesNoDialog")) << Top();
    ClickButton("YesButton");
    ASSERT_TRUE(RunUntilTop("TownMenu")) << Top();
    RunUntilTownIdle();
  }

  // ---- the ending

  // The ending story plays (a click moves it on, its skip button ends it)
  // and the title follows.
  void FromTheEndingToTheTitle() {
    ASSERT_TRUE(RunUntilScreen("StoryExMenu", 6000)) << Top();
    const std::string profile = Profile();
    EXPECT_EQ(ProfileAttr(profile, "flags", "f3"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "region id=\"2\"", "completed"), "1") << profile;
    RunUpdates(20);
    Click(400, 300);
    RunUpdates(20);
    ClickButton("btnSkip");
    ASSERT_TRUE(RunUntilScreen("MainMenu", 3000)) << Top();
  }

  // ---- the recording

  // The run was recorded: played back, it shows the same frames and leaves
  // the same profile, which holds the ending seen, back on the title.
  void TheRecordingReplays() {
    ExpectTheRecordingReplays([&](const std::string& home, bool playback) { StartGame(home, playback); }, "MainMenu",
                              "f3=\"1\"");
  }

  const char* demoName;
  int mouseX = -1;
  int mouseY = -1;
  ProfileManager* profiles = nullptr;
  MapMenu* map = nullptr;
};

}  // namespace Kite::testsetup
