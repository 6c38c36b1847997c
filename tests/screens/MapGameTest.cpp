// The world map in the running game, headless, on the sample data: clicks
// travel from SDL events through the window procedure. The title leads by
// the loading screen and the river to the map, which places the hero on the
// player's region and saves the profile; a point pressed walks the hero
// there and the script starts its level; a match-3 point's level won by the
// cheat word comes back to the map with the point visited, a day passed and
// the visit in the saved profile, and the point's next level comes up; the
// objective and inventory dialogs show what the player holds and the console
// runs a line.
#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "app/GameApp.h"
#include "campaign/GameController.h"
#include "campaign/GlobalMap.h"
#include "campaign/ItemMap.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "game/base/GameBase.h"
#include "game/mach3/Mach3Game.h"
#include "graphics/DDImage.h"
#include "platform/DDraw.h"
#include "resources/ResourceManager.h"
#include "screens/ConsoleMenu.h"
#include "screens/InventoryMenu.h"
#include "screens/ListExWidget.h"
#include "screens/ObjectiveMenu.h"
#include "screens/map/MapMenu.h"
#include "screens/map/MapWidgets.h"
#include "script/LuaManager.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuController.h"
#include "ui/StaticWidget.h"
#include "widgets/WidgetManager.h"
#include "../RunningGame.h"
#include "../ScreenAlbum.h"
#include "../widgets/SdlInput.h"

namespace Kite {
namespace {

class MapGameTest : public testsetup::RunningGame {
 protected:
  MapGameTest() : RunningGame("kite-map-game") {}

  // From the title, by the river and the intro, to the map.
  MapMenu* GoToTheMap() {
    // Ann plays before the title has asked anyone for a name.
    EXPECT_TRUE(profiles->CreateProfile(L"Ann"));
    EXPECT_TRUE(profiles->SelectProfile(L"Ann"));
    RunUpdates(3);
    EXPECT_EQ(Top(), "MainMenu");
    // Everything the river shows was loaded on the way to the title.
    Click(400, 272);
    RunUntilTop("RiverMenu", {.alone = true});
    Click(660, 522);
    // A new player passes the intro story first; its skip button ends it.
    RunUntilShown("StoryMenu");
    Click(720, 560);
    // A new player's map opens on its region's objective.
    RunUntilDialog("ObjectiveMenu", 1500);
    return dynamic_cast<MapMenu*>(menus->FindMenu("MapMenu"));
  }
  // The map with the new player's objective dialog closed.
  MapMenu* GoToTheMapPastItsGoals() {
    MapMenu* map = GoToTheMap();
    EXPECT_TRUE(map != nullptr && map->map != nullptr && map->map->hero != nullptr);
    if (map == nullptr || map->map == nullptr || map->map->hero == nullptr) return nullptr;
    Click(400, 458);  // the objective dialog's close button
    EXPECT_TRUE(RunUntilTop("MapMenu", {.alone = true}));
    return map;
  }
  // A widget's middle on the screen.
  static Point ScreenCentre(const WidgetEx* widget) {
    const Point at = widget->GetAbsolutePos();
    return Point{at.x + widget->width / 2, at.y + widget->height / 2};
  }
  void ClickWidget(const WidgetEx* widget) {
    const Point c = ScreenCentre(widget);
    Click(c.x, c.y);
  }
  // The level of the point being played (GameApp.Point), empty while none is.
  std::string PlayedLevel() {
    std::string level;
    lua->DoString("__level = GameApp.Point and GameApp.Point.level or ''");
    lua->GetGlobal("__level", 's', &level);
    return level;
  }
  // The hero back at the region's centre, where a press on a point walks him on.
  void RunUntilHeroRests(MapMenu* map) {
    HeroWidget* hero = map->map->hero;
    for (int i = 0; i < 3000 && (map->walkState != MAP_WALK_AT_REGION || hero->is_running()); ++i) RunUpdates(1);
    EXPECT_EQ(map->walkState, MAP_WALK_AT_REGION);
  }
  // The button the map's script heard clicked last.
  std::string LastClicked() {
    std::string name;
    lua->DoString("__clicked = MapMenu.LastClicked or ''");
    lua->GetGlobal("__clicked", 's', &name);
    return name;
  }
  std::string ProfileText() {
    std::ifstream in(profiles->GetCurrentProfile()->path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(MapGameTest, APressedPointWalksTheHeroThereAndTheScriptStartsItsLevel) {
  MapMenu* map = GoToTheMap();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->map, nullptr);
  HeroWidget* hero = map->map->hero;
  ASSERT_NE(hero, nullptr);
  GlobalMap* world = GlobalMap::instance();
  // A new player: on region 1's centre, its objective set, the profile saved.
  EXPECT_EQ(map->walkState, MAP_WALK_AT_REGION);
  EXPECT_EQ(hero->position.x, 270.0f);
  EXPECT_EQ(hero->position.y, 413.0f);
  EXPECT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_WEST");
  EXPECT_NE(ProfileText().find("IDS_OBJ_PLANKS"), std::string::npos) << ProfileText();
  EXPECT_FALSE(world->IsRegionCompleted(1));
  // The objective dialog lists the region's goals, none done yet.
  auto* goals = dynamic_cast<ObjectiveMenu*>(menus->GetTop());
  ASSERT_NE(goals, nullptr);
  ASSERT_NE(goals->items, nullptr);
  int listed = 0;
  for (const Widget* child : goals->items->children) listed += goals->items->IsItem(child) ? 1 : 0;
  EXPECT_EQ(listed, 2);
  Click(400, 458);  // its close button
  RunUntilTop("MapMenu", {.alone = true});
  EXPECT_EQ(map->walkState, MAP_WALK_AT_REGION);

  // The point of the west bank's gems, pressed through the window, while its
  // game has no screen.
  lua->DoString("__screens = GameApp.GameScreens; GameApp.GameScreens = {}");
  WidgetEx* point = map->map->FindChild("btnPoint1-1");
  ASSERT_NE(point, nullptr);
  ASSERT_TRUE(point->visible);
  ClickWidget(point);
  EXPECT_TRUE(hero->is_running());
  for (int i = 0; i < 3000 && hero->is_running(); ++i) RunUpdates(1);
  EXPECT_EQ(world->currentPoint, 1);
  std::string level;
  lua->DoString("__level = GameApp.Skipped and GameApp.Skipped.level or ''");
  lua->GetGlobal("__level", 's', &level);
  EXPECT_EQ(level, "swap_quad.xml");
  bool playing = true;
  lua->DoString("__playing = GameApp.Point ~= nil");
  lua->GetGlobal("__playing", 'b', &playing);
  EXPECT_FALSE(playing);
  // Without a screen for its game the script sends the player straight back:
  // the curtain opens on the map and the hero walks back to the centre.
  for (int i = 0; i < 3000 && (map->walkState != MAP_WALK_AT_REGION || hero->is_running()); ++i) RunUpdates(1);
  EXPECT_EQ(Top(), "MapMenu");
  EXPECT_EQ(map->walkState, MAP_WALK_AT_REGION);
  EXPECT_EQ(hero->position.x, 270.0f);
  EXPECT_EQ(hero->position.y, 413.0f);
  lua->DoString("GameApp.GameScreens = __screens");

  // The inventory shows what the player holds beyond money and materials.
  Player::instance()->AddItem(16, 2);
  Player::instance()->AddItem(7, 30);
  ClickWidget(map->inventoryButton);
  RunUntilDialog("InventoryMenu");
  auto* inventory = dynamic_cast<InventoryMenu*>(menus->GetTop());
  ASSERT_NE(inventory, nullptr);
  ASSERT_NE(inventory->list, nullptr);
  int things = 0;
  std::wstring first;
  for (const Widget* child : inventory->list->children) {
    if (!inventory->list->IsItem(child)) continue;
    if (things++ == 0) first = static_cast<const ListViewItemWidget*>(child)->text;
  }
  EXPECT_EQ(things, 1);  // the bombs; not the coins
  EXPECT_EQ(first, L"x2");
  Click(400, 458);
  RunUntilTop("MapMenu", {.alone = true});
  EXPECT_EQ(dynamic_cast<StaticWidget*>(map->FindChild("sttItem07"))->text, L"30");

  // The console, from the key under Esc, runs a typed line.
  Key(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE);
  RunUntilDialog("ConsoleMenu");
  sdlinput::Text("Player:AddItem(7, 12)");
  RunUpdates(2);
  Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  EXPECT_EQ(Player::instance()->GetItem(7), 42);
  auto* console = dynamic_cast<ConsoleMenu*>(menus->GetTop());
  ASSERT_NE(console, nullptr);
  ASSERT_NE(console->history, nullptr);
  ASSERT_EQ(console->history->LineCount(), 1u);
  EXPECT_EQ(console->history->GetLine(0)->text, L"Player:AddItem(7, 12)");
  Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  RunUpdates(5);
  EXPECT_EQ(Top(), "MapMenu");
}

// The goals over the map of a new player: the map, covered, no longer updates,
// so the screen is drawn once and then shown as it stands until something on
// it changes; what is shown is always what drawing everything anew shows,
// with the pointer on the dialog's button and after the dialog has closed.
TEST_F(MapGameTest, TheGoalsOverTheStillMapAreDrawnOnlyWhenSomethingChanges) {
  ASSERT_NE(GoToTheMap(), nullptr);
  RunUpdates(100);
  ASSERT_EQ(Top(), "ObjectiveMenu");
  // The screen drawn anew from the whole tree, without an update.
  auto drawnWhole = [this] {
    app->mWidgetManager->InvalidateAll();
    app->DrawFrame();
    return ddraw::LastPresentedFrame().pixels;
  };
  const int draws = app->mDrawCount;
  RunUpdates(100);  // a second: the frame is shown again once
  EXPECT_LE(app->mDrawCount, draws + 1);
  std::vector<uint32_t> shown = ddraw::LastPresentedFrame().pixels;
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown == drawnWhole()) << "the goals over the map";

  Mouse(SDL_MOUSEMOTION, 400, 458, 0);  // on the close button
  RunUpdates(20);
  shown = ddraw::LastPresentedFrame().pixels;
  EXPECT_TRUE(shown == drawnWhole()) << "the pointer on the close button";

  Click(400, 458);
  RunUntilTop("MapMenu", {.alone = true});
  shown = ddraw::LastPresentedFrame().pixels;
  EXPECT_TRUE(shown == drawnWhole()) << "the map after the goals have closed";
}

// Each point shows its kind of game: its picture (and its tip's icon) is the
// one of its game type, or of the bonus board for a special point, and the
// points of different kinds look different on the screen.
TEST_F(MapGameTest, EachPointShowsItsKindOfGame) {
  MapMenu* map = GoToTheMap();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->map, nullptr);
  Click(400, 458);  // the objective dialog's close button
  RunUntilTop("MapMenu", {.alone = true});
  RunUpdates(5);
  const char* kinds[] = {"", "MACH3", "ISPY", "WORDS", "PUZZLE", "BALANCE"};
  struct Shown {
    std::string kind;
    std::vector<uint32_t> middle;  // the point's middle as drawn
  };
  std::vector<Shown> shown;
  const ddraw::Frame frame = ddraw::LastPresentedFrame();
  ASSERT_GT(frame.width, 0);
  std::set<std::string> seen;
  for (Widget* child : map->map->children) {
    auto* point = dynamic_cast<MapPointWidget*>(child);
    if (point == nullptr || point->name.rfind("btnPoint", 0) != 0) continue;
    const int type = std::atoi(point->GetUserAttr("GameType0", "0").c_str());
    ASSERT_TRUE(type >= 1 && type <= 5) << point->name;
    const std::string kind = point->GetUserAttr("SpecialPoint", "0") == "1" ? "BONUS" : kinds[type];
    seen.insert(kind);
    const SharedImageRef picture = app->mResourceManager->GetImage("IMAGE_MAP_POINT_" + kind);
    ASSERT_NE(picture.GetImage(), nullptr) << kind;
    EXPECT_EQ(point->states[0].image, static_cast<Image*>(picture.GetImage())) << point->name << " is not drawn as " << kind;
    EXPECT_EQ(point->GetUserAttr("InfoIcon", ""), "IMAGE_MAP_KIND_" + kind) << point->name;
    // The middle of the points in full view, not under the haze of a
    // region still closed.
    const Point at = point->GetAbsolutePos();
    if (!point->visible || at.x < 0 || at.y < 0 || at.x + point->width > 640 || at.y + point->height > 560) continue;
    Shown look{kind, {}};
    for (int y = 12; y < 28; ++y)
      for (int x = 12; x < 28; ++x) look.middle.push_back(frame.At(at.x + x, at.y + y) & 0xFFFFFF);
    shown.push_back(look);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"MACH3", "ISPY", "WORDS", "PUZZLE", "BALANCE", "BONUS"}));
  ASSERT_GE(shown.size(), 3u);
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_EQ(shown[i].middle == shown[j].middle, shown[i].kind == shown[j].kind)
          << shown[i].kind << " and " << shown[j].kind;
}

TEST_F(MapGameTest, AMatch3PointIsWonAndTheMapShowsItVisitedWithItsNextLevel) {
  MapMenu* map = GoToTheMapPastItsGoals();
  ASSERT_NE(map, nullptr);
  HeroWidget* hero = map->map->hero;
  GlobalMap* world = GlobalMap::instance();
  GameController* days = GameController::instance();
  ASSERT_NE(days, nullptr);
  const int32_t day = days->GetDay();
  ASSERT_NE(world->FindPoint(1, 1), nullptr);
  EXPECT_EQ(world->FindPoint(1, 1)->visits, 0);
  ItemMapSet(player->tutorials, 0, 1);  // the match-3 lesson has been seen

  // The hero walks to the point of the west bank's boards; its first board
  // starts on the match-3 screen.
  auto* point = dynamic_cast<MapPointWidget*>(map->map->FindChild("btnPoint1-1"));
  ASSERT_NE(point, nullptr);
  EXPECT_FALSE(point->specialShown);
  ClickWidget(point);
  EXPECT_TRUE(hero->is_running());
  ASSERT_TRUE(RunUntilTop("Mach3Game", {.maxUpdates = 4000, .alone = true}));
  auto* game = dynamic_cast<Mach3Game*>(menus->GetTop());
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(world->currentPoint, 1);
  EXPECT_EQ(PlayedLevel(), "swap_quad.xml");
  EXPECT_EQ(days->GetLevelName(), "swap_quad.xml");
  ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 600)) << "the start scene ends";

  // Typed through the window: cheats on, then the winning word.
  Type("torquel");
  EXPECT_FALSE(game->ended) << "cheats are off";
  Type("plumvory");
  Type("torquel");
  EXPECT_TRUE(game->ended);
  ASSERT_TRUE(RunUntilTop("Mach3CompleteMenu", {.maxUpdates = 600}));
  Click(400, 300);  // ends the result scene
  Click(400, 300);  // closes the dialog: the level is won

  // Back on the map: the point visited, a day gone, the hero back at the
  // region's centre, and the profile on disk holds the visit.
  ASSERT_TRUE(RunUntilTop("MapMenu", {.maxUpdates = 4000, .alone = true}));
  EXPECT_EQ(map, dynamic_cast<MapMenu*>(menus->GetTop())) << "the same map screen shows again";
  for (int i = 0; i < 3000 && (map->walkState != MAP_WALK_AT_REGION || hero->is_running()); ++i) RunUpdates(1);
  EXPECT_EQ(map->walkState, MAP_WALK_AT_REGION);
  EXPECT_EQ(hero->position.x, 270.0f);
  EXPECT_EQ(hero->position.y, 413.0f);
  EXPECT_EQ(world->FindPoint(1, 1)->visits, 1);
  EXPECT_EQ(world->FindPoint(1, 2)->visits, 0);
  EXPECT_TRUE(point->specialShown) << "a visited point shows so";
  EXPECT_EQ(days->GetDay(), day + 1);
  EXPECT_EQ(PlayedLevel(), "") << "no level is being played";
  const std::string profile = ProfileText();
  const size_t region = profile.find("<region id=\"1\"");
  ASSERT_NE(region, std::string::npos) << profile;
  const size_t visited = profile.find("<point id=\"1\" enabled=\"1\" visits=\"1\"", region);
  EXPECT_NE(visited, std::string::npos) << profile;
  EXPECT_LT(visited, profile.find("</region>", region)) << profile;

  // The point again: its next board comes up.
  ClickWidget(point);
  ASSERT_TRUE(RunUntilTop("Mach3Game", {.maxUpdates = 4000, .alone = true}));
  EXPECT_EQ(PlayedLevel(), "chain_quad.xml");
  EXPECT_EQ(days->GetLevelName(), "chain_quad.xml");
}

// Each pastime's point pays what the point names for its level ("Reward0",
// item counts as the price table writes them) when the level is won, on top
// of the visit and the day, and the map saves it into the profile; a level
// left unfinished pays nothing.
TEST_F(MapGameTest, APastimePointWonPaysItsRewardIntoTheProfile) {
  MapMenu* map = GoToTheMapPastItsGoals();
  ASSERT_NE(map, nullptr);
  for (int32_t tutorial = 0; tutorial <= 5; ++tutorial) ItemMapSet(player->tutorials, tutorial, 1);
  Type("plumvory");
  struct Case {
    const char* point;
    const char* screen;
    const char* result;
  };
  for (const Case c : {Case{"btnPoint1-2", "ISpyGame", "ISpyCompleteMenu"},
                       Case{"btnPoint1-3", "WordsGame", "WordsCompleteMenu"},
                       Case{"btnPoint1-4", "PuzzleGame", "PuzzleCompleteMenu"},
                       Case{"btnPoint1-5", "BalanceGame", "BalanceCompleteMenu"}}) {
    SCOPED_TRACE(c.point);
    auto* point = dynamic_cast<MapPointWidget*>(map->map->FindChild(c.point));
    ASSERT_NE(point, nullptr);
    // The reward the point names: "i<item>=<count> ...".
    ItemMap reward;
    std::istringstream text(point->GetUserAttr("Reward0", ""));
    for (std::string entry; text >> entry;) {
      int32_t id = 0, count = 0;
      ASSERT_EQ(std::sscanf(entry.c_str(), "i%d=%d", &id, &count), 2) << entry;
      ItemMapAdd(reward, id, count);
    }
    ASSERT_FALSE(reward.empty()) << "the point pays something";
    const ItemMap before = player->items;
    ClickWidget(point);
    ASSERT_TRUE(RunUntilTop(c.screen, {.maxUpdates = 4000, .alone = true}));
    auto* game = dynamic_cast<GameBase*>(menus->GetTop());
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 600)) << "the start scene ends";
    EXPECT_EQ(player->items, before) << "nothing is paid before the level is won";
    Type("torquel");
    ASSERT_TRUE(game->ended);
    ASSERT_TRUE(RunUntilTop(c.result, {.maxUpdates = 600}));
    Click(400, 300);  // ends the result scene
    Click(400, 300);  // closes the dialog: the level is won
    ASSERT_TRUE(RunUntilTop("MapMenu", {.maxUpdates = 4000, .alone = true}));
    RunUntilHeroRests(map);
    ItemMap expected = before;
    AddItemCounts(reward, expected);
    EXPECT_EQ(player->items, expected);
    const std::string profile = ProfileText();
    for (const auto& [id, count] : expected)
      EXPECT_NE(profile.find(" i" + std::to_string(id) + "=\"" + std::to_string(count) + "\""), std::string::npos)
          << "item " << id << " in " << profile;
  }

  // A level left by its back button pays nothing.
  const ItemMap before = player->items;
  ClickWidget(map->map->FindChild("btnPoint1-4"));
  ASSERT_TRUE(RunUntilTop("PuzzleGame", {.maxUpdates = 4000, .alone = true}));
  auto* game = dynamic_cast<GameBase*>(menus->GetTop());
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 600));
  Click(746, 22);
  ASSERT_TRUE(RunUntilTop("MapMenu", {.maxUpdates = 4000, .alone = true}));
  RunUntilHeroRests(map);
  EXPECT_EQ(player->items, before);
}

// Back from a level the map comes up and the hero walks from the point to
// the region's centre, the bar frozen (drawn so) as on the way to the
// point. A point clicked meanwhile reaches the script and moves nothing, and
// the frozen town button does nothing; once he stands at the centre the bar
// is drawn live again and a click on a point starts its level.
TEST_F(MapGameTest, AClickWhileTheHeroWalksBackFromALevelMovesNothing) {
  MapMenu* map = GoToTheMapPastItsGoals();
  ASSERT_NE(map, nullptr);
  HeroWidget* hero = map->map->hero;
  ASSERT_NE(map->playButton, nullptr);
  ASSERT_NE(map->townButton, nullptr);
  const Point bar = map->playButton->GetAbsolutePos();
  const testsetup::Box playBox{bar.x, bar.y, map->playButton->width, map->playButton->height};
  for (int32_t tutorial = 0; tutorial <= 5; ++tutorial) ItemMapSet(player->tutorials, tutorial, 1);
  Type("plumvory");

  // On the way to the point the bar is frozen.
  ClickWidget(map->map->FindChild("btnPoint1-1"));
  ASSERT_TRUE(hero->is_running());
  RunUpdates(3);
  const ddraw::Frame toThePoint = ddraw::LastPresentedFrame();
  ASSERT_TRUE(RunUntilShown("Mach3Game", 4000)) << Top();
  auto* game = dynamic_cast<GameBase*>(menus->GetTop());
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 600)) << "the start scene ends";
  Type("torquel");
  ASSERT_TRUE(RunUntilTop("Mach3CompleteMenu", {.maxUpdates = 600}));
  Click(400, 300);  // ends the result scene
  Click(400, 300);  // closes the dialog: the level is won
  ASSERT_TRUE(RunUntilShown("MapMenu", 4000)) << Top();
  ASSERT_TRUE(hero->is_running()) << "the hero walks back to the centre";
  ASSERT_EQ(map->walkState, MAP_WALK_TO_REGION);
  EXPECT_TRUE(map->playButton->frozen);
  EXPECT_TRUE(map->townButton->frozen) << "the first win opened the town, and still its button waits";
  // The bar as drawn on the way back, before anything is clicked: frozen,
  // as on the way to the point.
  RunUpdates(3);
  ASSERT_TRUE(hero->is_running());
  const ddraw::Frame walkingBack = ddraw::LastPresentedFrame();
  EXPECT_EQ(testsetup::DifferenceIn(walkingBack, toThePoint, playBox).count, 0) << "the bar is drawn live on the way back";

  // A point, clicked at once: the script hears it, the hero walks on.
  ASSERT_TRUE(lua->DoString("MapMenu.LastClicked = nil"));
  WidgetEx* next = map->map->FindChild("btnPoint1-2");
  ASSERT_NE(next, nullptr);
  ClickWidget(next);
  EXPECT_EQ(LastClicked(), "btnPoint1-2");
  EXPECT_EQ(map->walkState, MAP_WALK_TO_REGION);
  EXPECT_EQ(map->selectedPoint, 1);
  EXPECT_TRUE(hero->is_running());
  // The town's button, frozen, leads nowhere.
  ClickWidget(map->townButton);
  RunUpdates(30);
  EXPECT_EQ(Top(), "MapMenu");
  EXPECT_EQ(LastClicked(), "btnPoint1-2");
  EXPECT_EQ(GlobalMap::instance()->FindPoint(1, 2)->visits, 0);

  // At the centre the bar thaws and a point clicked starts its level.
  RunUntilHeroRests(map);
  EXPECT_EQ(hero->position.x, 270.0f);
  EXPECT_EQ(hero->position.y, 413.0f);
  EXPECT_FALSE(map->playButton->frozen);
  EXPECT_FALSE(map->townButton->frozen);
  RunUpdates(2);
  EXPECT_GT(testsetup::DifferenceIn(ddraw::LastPresentedFrame(), toThePoint, playBox).count, 50) << "the bar is drawn frozen";
  EXPECT_EQ(GlobalMap::instance()->FindPoint(1, 1)->visits, 1) << "the level before counts";
  ClickWidget(next);
  EXPECT_EQ(map->walkState, MAP_WALK_TO_POINT);
  ASSERT_TRUE(RunUntilShown("ISpyGame", 4000)) << Top();
  EXPECT_EQ(PlayedLevel(), GameController::instance()->GetLevelName());
}

}  // namespace
}  // namespace Kite
