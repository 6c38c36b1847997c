// The map screen on tests/screens/data/screens/MapMenu.xml: showing it after
// a profile load, walking the hero to points and region centres, the road
// back from a level, the region check with its completion effect and camera
// move, the play button, tips, scrolling, and descriptions that leave out
// what they like.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "MapScreenFixture.h"
#include "campaign/Town.h"
#include "screens/map/MapMenu.h"
#include "screens/map/MapWidgets.h"
#include "ui/DialogSwitcher.h"
#include "ui/MenuFactory.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"

namespace Kite {
namespace {

using Log = std::vector<std::string>;

class MapMenuTest : public MapScreenFixture {
 protected:
  void SetUp() override {
    MapScreenFixture::SetUp();
    player->AddItem(7, 12);
    globalMap->Reset();  // as a profile load leaves it
    // An objective that is not met keeps region 1 open.
    objective->items["gate"].price[7] = 1000;
    // The pointer rests in the middle, away from the edge strips.
    app->mWidgetManager->lastMouseX = 400;
    app->mWidgetManager->lastMouseY = 300;
    ASSERT_NE(menus->Activate("MapMenu", false, false), nullptr);
    screen = dynamic_cast<MapMenu*>(menus->FindMenu("MapMenu"));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->map, nullptr);
    hero = screen->map->hero;
    ASSERT_NE(hero, nullptr);
    Update(2);
    ScriptLog("MapMenu");
  }
  ButtonExWidget* MapButton(const std::string& name) {
    return dynamic_cast<ButtonExWidget*>(screen->map->FindChild(name));
  }
  void Click(ButtonExWidget* button) {
    ASSERT_NE(button, nullptr);
    screen->OnButtonEvent(button, BUTTON_EVENT_CLICKED, 0, nullptr);
  }
  // Updates until the hero stands.
  void Arrive() {
    for (int i = 0; i < 3000 && hero->is_running(); ++i) Update();
    ASSERT_FALSE(hero->is_running());
  }
  void ExpectHeroAt(const std::string& widget) {
    const MoverPoint at = MapMenu::WidgetBottomCentre(screen->map->FindChild(widget));
    EXPECT_EQ(hero->position.x, at.x) << widget;
    EXPECT_EQ(hero->position.y, at.y) << widget;
  }
  bool Frozen() const { return screen->playButton->frozen && screen->menuButton->frozen; }

  MapMenu* screen = nullptr;
  HeroWidget* hero = nullptr;
};

TEST_F(MapMenuTest, ShowingAfterAProfileLoadPlacesTheHeroAndSavesTheProfile) {
  EXPECT_EQ(screen->walkState, MAP_WALK_AT_REGION);
  EXPECT_FALSE(globalMap->replace);
  EXPECT_FALSE(hero->is_running());
  ExpectHeroAt("btnCenter1");  // (400, 325)
  EXPECT_EQ(hero->x, 390);
  EXPECT_EQ(hero->y, 295);
  // Region 1 opens with its points; region 2 stays under its haze.
  EXPECT_TRUE(globalMap->IsRegionEnabled(1));
  EXPECT_TRUE(MapButton("btnPoint1-2")->visible);
  EXPECT_FALSE(MapButton("btnCenter2")->visible);
  EXPECT_TRUE(screen->map->FindChild("imgRegionHaze02")->visible);
  // The view is centred on the hero as far as the map reaches.
  EXPECT_EQ(screen->map->x, 0);
  EXPECT_EQ(screen->map->y, -40);
  // Item counts.
  EXPECT_EQ(dynamic_cast<StaticWidget*>(screen->FindChild("sttItem07"))->text, L"12");
  EXPECT_EQ(dynamic_cast<StaticWidget*>(screen->FindChild("sttItem14"))->text, L"0");
  // The town is not open.
  EXPECT_TRUE(screen->townButton->frozen);

  // The profile is written every time the map is shown.
  const std::string path = ProfilePath();
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(std::filesystem::remove(path));
  ASSERT_NE(menus->Activate("Backdrop", false, false), nullptr);
  globalMap->currentPoint = 3;
  ASSERT_NE(menus->Activate("MapMenu", false, false), nullptr);
  ASSERT_TRUE(std::filesystem::exists(path));
  // Not placed again without a new load.
  EXPECT_EQ(screen->selectedPoint, 0);
}

TEST_F(MapMenuTest, APointIsWalkedToAndStartedAndTheCurtainBringsTheHeroBack) {
  Click(MapButton("btnPoint1-2"));
  EXPECT_TRUE(hero->is_running());
  EXPECT_EQ(screen->walkState, MAP_WALK_TO_POINT);
  EXPECT_TRUE(Frozen());
  EXPECT_EQ(ScriptLog("MapMenu"), Log{"btnPoint1-2:1"});
  // A click while walking only reaches the script.
  Click(screen->playButton);
  EXPECT_EQ(ScriptLog("MapMenu"), Log{"btnPlay:1"});
  Update(10);
  EXPECT_EQ(hero->direction, 7);  // right and down
  Arrive();
  ExpectHeroAt("btnPoint1-2");
  EXPECT_FALSE(Frozen());
  EXPECT_EQ(screen->walkState, MAP_WALK_POINT_STARTED);
  EXPECT_EQ(ScriptLog("GlobalMap"), Log{"point 1-2 second 2 0"});
  EXPECT_EQ(globalMap->currentPoint, 2);

  // Back from the level: the curtain opens and the hero walks to the centre.
  screen->OnSwitcherEvent(nullptr, SWITCHER_OPENED);
  EXPECT_EQ(screen->walkState, MAP_WALK_TO_REGION);
  Arrive();
  ExpectHeroAt("btnCenter1");
  EXPECT_EQ(screen->walkState, MAP_WALK_AT_REGION);
  // The region check ran: the objective is not met, nothing happens.
  EXPECT_TRUE(ScriptLog("GlobalMap").empty());
  EXPECT_FALSE(globalMap->IsRegionCompleted(1));
}

TEST_F(MapMenuTest, TheRegionCheckStopsTheRegionThenPlaysItsCompletionAndMovesTheCamera) {
  globalMap->EnableRegion(2, true);
  player->AddItem(7, 1000);
  // The last item completes: the region stops at once ...
  screen->OnMenuEvent(nullptr, MENU_EVENT_DEACTIVATED, 0, 0);
  EXPECT_TRUE(objective->items["gate"].completed);
  EXPECT_EQ(player->GetItem(7), 12);
  EXPECT_EQ(ScriptLog("GlobalMap"), Log{"stopped 1"});
  const GlobalMapRegion* region = globalMap->FindRegion(1);
  EXPECT_TRUE(region->completed);
  EXPECT_TRUE(region->justCompleted);
  auto* back = dynamic_cast<MapRegionWidget*>(region->backWidget);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->completing, 0);
  EXPECT_FALSE(screen->camera.is_running());
  // ... and its completion waits for the next check.
  screen->OnMenuEvent(nullptr, MENU_EVENT_DEACTIVATED, 0, 0);
  EXPECT_FALSE(region->justCompleted);
  EXPECT_EQ(back->completing, 1);
  EXPECT_TRUE(screen->camera.is_running());
  Update(200);
  EXPECT_TRUE(back->completed);
  EXPECT_LT(screen->map->x, 0);  // the view follows the camera to region 2
  EXPECT_TRUE(ScriptLog("GlobalMap").empty());
  // Once only.
  screen->OnMenuEvent(nullptr, MENU_EVENT_DEACTIVATED, 0, 0);
  EXPECT_EQ(back->completing, 0);

  // Play in a completed region whose successor is open: to the next centre,
  // which starts that region on arrival.
  for (int i = 0; i < 2000 && screen->camera.is_running(); ++i) Update();
  Click(screen->playButton);
  EXPECT_EQ(screen->selectedRegion, 2);
  EXPECT_EQ(screen->walkState, MAP_WALK_TO_REGION);
  EXPECT_TRUE(ScriptLog("MapMenu").empty());  // no script call for the play button
  Arrive();
  ExpectHeroAt("btnCenter2");
  EXPECT_EQ(ScriptLog("GlobalMap"), Log{"region 2 0 false"});
  EXPECT_EQ(globalMap->currentRegion, 2);
  EXPECT_EQ(globalMap->FindRegion(2)->visits, 1);
  EXPECT_EQ(screen->walkState, MAP_WALK_AT_REGION);
}

// The region check leaves the map's widgets as they are: a region opened
// (as a script opens it) stays under its haze, its centre hidden and the
// done region's centre unmarked, through the stop and the completion, until
// the map is shown again (or a script shows it).
TEST_F(MapMenuTest, TheRegionCheckLeavesTheMapsWidgetsToTheNextShowing) {
  ASSERT_TRUE(globalMap->EnableRegion(2, false));
  player->AddItem(7, 1000);
  WidgetEx* haze = screen->map->FindChild("imgRegionHaze02");
  auto* centre = dynamic_cast<MapPointWidget*>(MapButton("btnCenter2"));
  auto* done = dynamic_cast<MapPointWidget*>(MapButton("btnCenter1"));
  ASSERT_NE(haze, nullptr);
  ASSERT_NE(centre, nullptr);
  ASSERT_NE(done, nullptr);
  auto unchanged = [&](const char* when) {
    EXPECT_TRUE(haze->visible) << when;
    EXPECT_FALSE(centre->visible) << when;
    EXPECT_FALSE(done->specialShown) << when;
  };
  screen->RegionCheck();
  EXPECT_EQ(ScriptLog("GlobalMap"), Log{"stopped 1"});
  ASSERT_TRUE(globalMap->IsRegionEnabled(2));
  unchanged("after the stop");
  screen->RegionCheck();
  EXPECT_EQ(dynamic_cast<MapRegionWidget*>(globalMap->FindRegion(1)->backWidget)->completing, 1);
  unchanged("after the completion");
  Update(200);
  unchanged("after the camera move");

  ASSERT_NE(menus->Activate("Backdrop", false, false), nullptr);
  ASSERT_NE(menus->Activate("MapMenu", false, false), nullptr);
  EXPECT_FALSE(haze->visible);
  EXPECT_TRUE(centre->visible);
  EXPECT_TRUE(done->specialShown);
}

// The check weighs the region the hero stands in and no other. The first
// region done, goals of the next one met with the hero still at the first
// region's centre are paid for (the check always completes what is met) but
// stop nothing; the hero walks over, entering the next region starts it,
// and the next check there stops it and then plays its completion.
TEST_F(MapMenuTest, TheRegionCheckStopsOnlyTheRegionTheHeroStandsIn) {
  globalMap->EnableRegion(2, true);
  player->AddItem(7, 1000);
  screen->RegionCheck();
  screen->RegionCheck();
  EXPECT_EQ(ScriptLog("GlobalMap"), Log{"stopped 1"});
  ASSERT_FALSE(globalMap->FindRegion(1)->justCompleted);
  auto* firstBack = dynamic_cast<MapRegionWidget*>(globalMap->FindRegion(1)->backWidget);
  ASSERT_NE(firstBack, nullptr);
  ASSERT_EQ(firstBack->completing, 1);
  Update(200);
  for (int i = 0; i < 2000 && screen->camera.is_running(); ++i) Update();
  const int32_t viewX = screen->map->x;

  // Other goals (the next region's) met at the first region's centre.
  objective->Clear();
  objective->items["beams"].price = {{3, 3}, {7, 20}};
  player->AddItem(3, 3);
  player->AddItem(7, 20);
  objective->changed = true;
  screen->RegionCheck();
  EXPECT_TRUE(objective->items["beams"].completed) << "what is met is paid for at every check";
  EXPECT_EQ(player->GetItem(3), 0);
  EXPECT_EQ(player->GetItem(7), 12);
  EXPECT_TRUE(ScriptLog("GlobalMap").empty()) << "a region the hero is not in was stopped";
  const GlobalMapRegion* second = globalMap->FindRegion(2);
  EXPECT_FALSE(second->completed);
  EXPECT_FALSE(second->justCompleted);
  EXPECT_FALSE(menus->IsActive("ObjectiveMenu")) << "a completed region shows no goals";
  EXPECT_TRUE(objective->changed);
  EXPECT_FALSE(screen->camera.is_running());
  EXPECT_EQ(screen->map->x, viewX);
  screen->RegionCheck();
  EXPECT_TRUE(ScriptLog("GlobalMap").empty());
  EXPECT_EQ(firstBack->completing, 0) << "the first region's completion played once";

  // Over to the second region: entering starts it, and no check runs then.
  Click(screen->playButton);
  Arrive();
  ExpectHeroAt("btnCenter2");
  EXPECT_EQ(ScriptLog("GlobalMap"), Log{"region 2 0 false"});
  EXPECT_FALSE(second->completed);
  // The next check there stops it; the one after plays its completion.
  screen->OnMenuEvent(nullptr, MENU_EVENT_DEACTIVATED, 0, 0);
  EXPECT_EQ(ScriptLog("GlobalMap"), Log{"stopped 2"});
  EXPECT_TRUE(second->completed);
  EXPECT_TRUE(second->justCompleted);
  EXPECT_FALSE(objective->changed);
  auto* back = dynamic_cast<MapRegionWidget*>(second->backWidget);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->completing, 0);
  screen->OnMenuEvent(nullptr, MENU_EVENT_DEACTIVATED, 0, 0);
  EXPECT_EQ(back->completing, 1);
  EXPECT_FALSE(second->justCompleted);
  Update(200);
  EXPECT_TRUE(back->completed);
  screen->RegionCheck();
  EXPECT_EQ(back->completing, 0);
  EXPECT_TRUE(ScriptLog("GlobalMap").empty());
}

// Back from a level the hero walks from the point to the region's centre,
// the bar frozen as on every walk. A click on the map meanwhile reaches the
// script and moves nothing: the hero goes on to the centre, where the
// region is checked on arrival; there a click acts.
TEST_F(MapMenuTest, AClickWhileTheHeroWalksBackReachesOnlyTheScript) {
  Click(MapButton("btnPoint1-2"));
  Arrive();
  ASSERT_EQ(screen->walkState, MAP_WALK_POINT_STARTED);
  ScriptLog("GlobalMap");
  ScriptLog("MapMenu");
  screen->OnSwitcherEvent(nullptr, SWITCHER_OPENED);
  Update(5);
  ASSERT_TRUE(hero->is_running());
  ASSERT_EQ(screen->walkState, MAP_WALK_TO_REGION);
  EXPECT_TRUE(Frozen()) << "the bar's buttons are left to the player during the walk back";
  EXPECT_TRUE(screen->objectiveButton->frozen);
  EXPECT_TRUE(screen->inventoryButton->frozen);
  EXPECT_TRUE(screen->townButton->frozen);
  const MoverPoint on = hero->position;

  // A point, a centre and the bar's buttons, clicked while he walks.
  for (const char* name : {"btnPoint1-3", "btnCenter2"}) Click(MapButton(name));
  for (ButtonExWidget* button : {screen->playButton, screen->menuButton}) Click(button);
  EXPECT_EQ(ScriptLog("MapMenu"), (Log{"btnPoint1-3:1", "btnCenter2:1", "btnPlay:1", "btnMenu:1"}));
  EXPECT_TRUE(hero->is_running());
  EXPECT_EQ(hero->position.x, on.x);
  EXPECT_EQ(hero->position.y, on.y);
  EXPECT_EQ(screen->walkState, MAP_WALK_TO_REGION);
  EXPECT_EQ(screen->selectedRegion, 1);
  EXPECT_EQ(screen->selectedPoint, 2);
  EXPECT_FALSE(menus->IsActive("ObjectiveMenu"));
  EXPECT_TRUE(ScriptLog("GlobalMap").empty());

  // He arrives, the bar thaws and the region is checked: changed goals show.
  objective->changed = true;
  Update(5);
  EXPECT_TRUE(hero->is_running()) << "the clicks cut the walk short";
  Arrive();
  ExpectHeroAt("btnCenter1");
  EXPECT_EQ(screen->walkState, MAP_WALK_AT_REGION);
  EXPECT_FALSE(Frozen());
  EXPECT_TRUE(menus->IsActive("ObjectiveMenu"));
  EXPECT_FALSE(objective->changed);
  EXPECT_TRUE(ScriptLog("GlobalMap").empty());
  Update(60);  // the dialog's fade
  ASSERT_EQ(menus->GetTop()->name, "ObjectiveMenu");
  menus->Deactivate("ObjectiveMenu", false);
  ASSERT_FALSE(menus->IsActive("ObjectiveMenu"));
  Update(2);

  // Now a click acts: the hero walks to the point and its level starts.
  ScriptLog("MapMenu");
  Click(MapButton("btnPoint1-3"));
  EXPECT_EQ(screen->walkState, MAP_WALK_TO_POINT);
  EXPECT_EQ(screen->selectedPoint, 3);
  EXPECT_EQ(ScriptLog("MapMenu"), Log{"btnPoint1-3:1"});
  Arrive();
  ExpectHeroAt("btnPoint1-3");
  EXPECT_EQ(ScriptLog("GlobalMap"), Log{"point 1-3 third 3 0"});
}

TEST_F(MapMenuTest, PlayWalksToTheNextPointToPlayAndLevelsFollowTheVisits) {
  // Region 1 is not completed: the first unvisited point.
  Click(screen->playButton);
  EXPECT_EQ(screen->selectedPoint, 1);
  Arrive();
  EXPECT_EQ(ScriptLog("GlobalMap"), Log{"point 1-1 first 1 0"});
  // Every point visited, the special one passed over.
  for (int p = 1; p <= 3; ++p) globalMap->FindPoint(1, p)->visits = 2;
  globalMap->currentPoint = 2;
  screen->OnSwitcherEvent(nullptr, SWITCHER_OPENED);
  Arrive();
  Click(screen->playButton);
  EXPECT_EQ(screen->selectedPoint, 1);
  Arrive();
  EXPECT_EQ(ScriptLog("GlobalMap"), Log{"point 1-1 first_again 1 2"});
  // Completed, but region 2 is not open: still a point of region 1.
  globalMap->CompleteRegion(1);
  screen->OnSwitcherEvent(nullptr, SWITCHER_OPENED);
  Arrive();
  Click(screen->playButton);
  EXPECT_EQ(screen->walkState, MAP_WALK_TO_POINT);
  EXPECT_EQ(screen->selectedRegion, 1);
  EXPECT_EQ(screen->selectedPoint, 2);
}

TEST_F(MapMenuTest, CentresAndPointsMoveOnlyWhereThereIsSomewhereToGo) {
  // The selected region's own centre: nothing moves, the script hears it.
  Click(MapButton("btnCenter1"));
  EXPECT_FALSE(hero->is_running());
  EXPECT_EQ(ScriptLog("MapMenu"), Log{"btnCenter1:1"});
  // Points without a region, or bound out of order, go nowhere.
  Click(MapButton("btnPoint3-1"));
  Click(MapButton("btnPoint2-9"));
  EXPECT_FALSE(hero->is_running());
  EXPECT_EQ(screen->walkState, MAP_WALK_AT_REGION);
  EXPECT_EQ(globalMap->FindPoint(2, 9), nullptr);
  EXPECT_EQ(globalMap->FindRegion(3), nullptr);
  EXPECT_EQ(ScriptLog("MapMenu"), (Log{"btnPoint3-1:1", "btnPoint2-9:1"}));
}

TEST_F(MapMenuTest, AWalkOfNoLengthArrivesAndKeepsTheHerosDirection) {
  // A first walk leaves the mover with a duration and the hero facing left-up.
  Click(MapButton("btnPoint1-1"));
  Arrive();
  screen->OnSwitcherEvent(nullptr, SWITCHER_OPENED);
  Arrive();
  const int32_t facing = hero->direction;
  EXPECT_EQ(facing, 7);  // the last leg ran right and down
  ScriptLog("GlobalMap");
  // Walking to the centre the hero stands on.
  screen->selectedRegion = 5;
  Click(MapButton("btnCenter1"));
  EXPECT_EQ(screen->walkState, MAP_WALK_TO_REGION);
  EXPECT_EQ(hero->direction, facing);
  // No velocity from 0 / 0: the hero stands where it is all the way.
  EXPECT_TRUE(std::isfinite(hero->velocity.x) && std::isfinite(hero->velocity.y));
  Update();
  EXPECT_TRUE(std::isfinite(hero->position.x) && std::isfinite(hero->position.y));
  EXPECT_EQ(hero->x, 390);
  Arrive();
  EXPECT_EQ(hero->direction, facing);
  ExpectHeroAt("btnCenter1");
  EXPECT_EQ(hero->x, 390);
  EXPECT_EQ(screen->walkState, MAP_WALK_AT_REGION);
  // Arrived in the current region: the region check, no new start.
  EXPECT_TRUE(ScriptLog("GlobalMap").empty());
}

TEST_F(MapMenuTest, PointPanelButtonTipAndHoverWithoutASound) {
  ButtonExWidget* point = MapButton("btnPoint1-1");
  screen->OnButtonEvent(point, BUTTON_EVENT_ENTERED, 0, nullptr);
  EXPECT_FALSE(screen->pointPanel->visible);  // shown at the next update
  Update();
  EXPECT_TRUE(screen->pointPanel->visible);
  // A "SoundOver" that names no sound: no sound and no script call.
  EXPECT_TRUE(ScriptLog("MapMenu").empty());
  EXPECT_TRUE(screen->hoverSounds.empty());
  screen->OnButtonEvent(point, BUTTON_EVENT_LEFT, 0, nullptr);
  Update();
  EXPECT_FALSE(screen->pointPanel->visible);
  EXPECT_EQ(ScriptLog("MapMenu"), Log{"btnPoint1-1:3"});

  screen->OnButtonEvent(screen->menuButton, BUTTON_EVENT_ENTERED, 0, nullptr);
  Update();
  EXPECT_TRUE(screen->buttonTip->visible);
  screen->OnButtonEvent(screen->menuButton, BUTTON_EVENT_LEFT, 0, nullptr);
  Update();
  EXPECT_FALSE(screen->buttonTip->visible);
  screen->OnButtonEvent(screen->playButton, BUTTON_EVENT_ENTERED, 0, nullptr);
  Update();
  EXPECT_FALSE(screen->buttonTip->visible);  // no "InfoText"
  EXPECT_EQ(ScriptLog("MapMenu"), (Log{"btnMenu:4", "btnMenu:3", "btnPlay:4"}));

  // While the hero walks, entering a point does nothing at all.
  Click(MapButton("btnPoint1-2"));
  ScriptLog("MapMenu");
  screen->OnButtonEvent(MapButton("btnPoint1-3"), BUTTON_EVENT_ENTERED, 0, nullptr);
  Update();
  EXPECT_FALSE(screen->pointPanel->visible);
  EXPECT_TRUE(ScriptLog("MapMenu").empty());
}

TEST_F(MapMenuTest, ArrowKeysAndEdgeStripsScrollWithinTheMap) {
  MapWidget* map = screen->map;
  map->dirty = false;
  screen->KeyDown(37);  // left: the map is at its left edge
  EXPECT_EQ(map->x, 0);
  EXPECT_FALSE(map->dirty);
  screen->KeyDown(39);
  EXPECT_EQ(map->x, -4);
  EXPECT_TRUE(map->dirty);
  screen->KeyDown(38);
  EXPECT_EQ(map->y, -36);
  screen->KeyDown(40);
  EXPECT_EQ(map->y, -40);

  // The bottom strip is 10 pixels high; the view ends 30 above the bottom.
  WidgetManager* manager = app->mWidgetManager;
  manager->lastMouseX = 400;
  manager->lastMouseY = 589;
  Update();
  EXPECT_EQ(map->y, -40);
  WidgetEx* arrow3 = screen->FindChild("imgArrow3");
  EXPECT_FALSE(arrow3->visible);
  manager->lastMouseY = 590;
  Update();
  EXPECT_EQ(map->y, -44);
  EXPECT_TRUE(arrow3->visible);
  Update(400);
  EXPECT_EQ(map->y, -632);  // 4 pixels a step until it has passed 570 - 1200
  EXPECT_FALSE(arrow3->visible);
  // The left strip, with its arrow 0.
  manager->lastMouseX = 39;
  manager->lastMouseY = 300;
  Update();
  EXPECT_EQ(map->x, 0);
  EXPECT_TRUE(screen->FindChild("imgArrow0")->visible);
  EXPECT_EQ(screen->zones[3].arrow, arrow3);
  EXPECT_EQ(screen->zones[2].arrow, nullptr);  // "imgArrow7" is no zone's
}

TEST_F(MapMenuTest, ADialogOverTheMapStopsItsUpdatesAndAnObjectiveChangeOpensTheObjectives) {
  ASSERT_NE(menus->Activate("Backdrop", false, true), nullptr);
  EXPECT_EQ(screen->flagsAdd, 2);
  EXPECT_EQ(screen->flagsRemove, 1);
  menus->Deactivate("Backdrop", false);
  EXPECT_EQ(screen->flagsAdd, 0);
  EXPECT_EQ(screen->flagsRemove, 0);

  objective->changed = true;
  screen->RegionCheck();
  EXPECT_FALSE(objective->changed);
  ASSERT_NE(DialogSwitcher::instance(), nullptr);
  EXPECT_NE(menus->FindMenu("ObjectiveMenu"), nullptr);
}

// A description with a map, points and a centre but no hero, arrows,
// buttons, tips, levels or regions' pictures.
// A description may place and size the screen, the map and its buttons
// anywhere: what the screen works out from them stays in range.
TEST_F(MapMenuTest, WidgetsAtTheEndsOfTheIntegerRangeGiveHeldPositions) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  ButtonExWidget far;
  far.Resize(kMax, kMin, kMax, kMin);
  const MoverPoint stand = MapMenu::WidgetBottomCentre(&far);
  EXPECT_FLOAT_EQ(stand.x, 2147483647.0f + 1073741823.0f);
  EXPECT_FLOAT_EQ(stand.y, -2147483648.0f - 2147483648.0f + 5.0f);
  const Point centre = MapMenu::WidgetCentre(&far);
  EXPECT_EQ(centre.x, kMax);
  EXPECT_EQ(centre.y, kMin);

  // A point's panel over a map moved to the far end.
  ButtonExWidget* point = MapButton("btnPoint1-1");
  screen->map->Move(kMax, kMax);
  screen->OnButtonEvent(point, BUTTON_EVENT_ENTERED, 0, nullptr);
  Update();
  EXPECT_TRUE(screen->pointPanel->visible);

  // A screen of the least width and height: its right and bottom strips and
  // view begin at the least integer, and the map still scrolls no further.
  screen->Resize(0, 0, kMin, kMin);
  EXPECT_EQ(screen->zones[2].x, kMin);
  EXPECT_EQ(screen->zones[3].y, kMin);
  EXPECT_FLOAT_EQ(screen->viewBottom, -2147483648.0f - 30.0f);
  screen->map->Move(kMin + 1, kMin + 2);
  screen->KeyDown(39);
  EXPECT_EQ(screen->map->x, kMin);
  screen->KeyDown(40);
  EXPECT_EQ(screen->map->y, kMin);
}

// A button's tip points at the button's centre in the screen's coordinates:
// the description may place the screen and the button near the ends of the
// int range, and the centre is worked out without overflowing (UBSan fails
// the int sum it once was) and clamped to the range, not from the clamped
// places on the screen (which put it short of where the button lies).
TEST_F(MapMenuTest, AButtonsTipPointsAtItsCentreWhereverTheScreenAndTheButtonLie) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t screenY, buttonY;
    int32_t spotY;  // the button's centre (it is 40 high) in the screen
  } cases[] = {
      {0, 550, 570},
      {0, kMax - 10, kMax},
      {100, kMax - 50, kMax - 30},
      {-100, kMax - 10, kMax},
      {kMin, kMax, kMax},
      {kMax, kMin + 5, kMin + 25},
  };
  TipWidget* tip = screen->buttonTip;
  ASSERT_NE(tip, nullptr);
  ASSERT_EQ(tip->arrowImage, nullptr);
  ASSERT_EQ(tip->tipOffset, 0);
  for (const Case& c : cases) {
    screen->Move(screen->x, c.screenY);
    screen->menuButton->Move(screen->menuButton->x, c.buttonY);
    screen->OnButtonEvent(screen->menuButton, BUTTON_EVENT_ENTERED, 0, nullptr);
    // Above the spot where there is room, else below it.
    const int64_t above = int64_t{c.spotY} - tip->height;
    EXPECT_EQ(tip->y, above >= 0 ? above : c.spotY) << c.screenY << " + " << c.buttonY;
    screen->OnButtonEvent(screen->menuButton, BUTTON_EVENT_LEFT, 0, nullptr);
  }
}

// A map screen whose description is missing, or holds no map, stands blank
// with nothing to play: it says so with its file.
TEST_F(MapMenuTest, ADescriptionWithoutAMapIsSaid) {
  for (const std::string name : {"MapMissing", "MapEmpty", "MapBare"}) {
    SCOPED_TRACE(name);
    auto* screen = new MapMenu();
    testing::internal::CaptureStderr();
    MenuFactory::instance()->LoadMenuXml(screen, name);
    screen->name = name;
    screen->NotifyLoaded();
    const std::string said = testing::internal::GetCapturedStderr();
    if (name == "MapBare") {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_EQ(said, "map screen '" + MenuFactory::instance()->prefix + name +
                          ".xml': it has no map (a \"Map\" element named \"imgMap\"); nothing on the screen can be "
                          "played\n");
    }
    delete screen;
  }
}

TEST_F(MapMenuTest, ABareDescriptionStillRuns) {
  auto* bare = new MapMenu();
  MenuFactory::instance()->LoadMenuXml(bare, "MapBare");
  bare->name = "MapBare";
  bare->NotifyLoaded();
  ASSERT_NE(bare->map, nullptr);
  EXPECT_EQ(bare->map->hero, nullptr);
  globalMap->replace = true;
  bare->OnActivate(nullptr, 0);
  EXPECT_EQ(bare->walkState, MAP_WALK_IDLE);  // nobody to place
  EXPECT_NE(globalMap->FindPoint(1, 2), nullptr);
  bare->OnButtonEvent(dynamic_cast<ButtonExWidget*>(bare->map->FindChild("btnPoint1-2")), BUTTON_EVENT_CLICKED, 0,
                      nullptr);
  bare->OnButtonEvent(dynamic_cast<ButtonExWidget*>(bare->map->FindChild("btnPoint1-2")), BUTTON_EVENT_ENTERED, 0,
                      nullptr);
  EXPECT_EQ(bare->walkState, MAP_WALK_IDLE);
  // A region without points: the play button finds nothing to walk to.
  ButtonExWidget play;
  play.name = "btnPlay";
  globalMap->currentRegion = 7;
  globalMap->EnableRegion(7, true);
  bare->OnButtonEvent(&play, BUTTON_EVENT_CLICKED, 0, nullptr);
  EXPECT_EQ(globalMap->NextPointToPlay(), -1);
  EXPECT_EQ(bare->walkState, MAP_WALK_IDLE);
  bare->KeyDown(39);  // a map smaller than the view does not scroll
  EXPECT_EQ(bare->map->x, 0);
  bare->hasFocus = true;
  bare->UpdateF(1.0f);
  bare->OnSwitcherEvent(nullptr, SWITCHER_OPENED);
  bare->RegionCheck();
  bare->MoveCameraToNextRegion();
  bare->OnDeactivate(nullptr);
  delete bare;
}

}  // namespace
}  // namespace Kite
