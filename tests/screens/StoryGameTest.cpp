// The campaign's frame in the running game, headless, on the sample data,
// with clicks and keys through the window procedure: a new player sees the
// intro story on the way to the map, once; the map's menu button and Esc on
// a game open the in-game menu, which pauses the game, opens the options and
// the help page and leaves the level for the map or the title; the first
// region done tells the player to cross the river and opens the second, out
// of its haze, whose goals come as the hero enters it; the goals are those of
// the region the hero stands in, also for profiles of older versions that
// set the second region's goals before; meeting the last region's objective
// there plays the ending, which returns to the title; the title leads to the
// help and scores pages and back.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "campaign/GameController.h"
#include "campaign/GlobalMap.h"
#include "campaign/ItemMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "campaign/Town.h"
#include "game/base/GameBase.h"
#include "graphics/Graphics.h"
#include "platform/DDraw.h"
#include "resources/StringManager.h"
#include "screens/ObjectiveMenu.h"
#include "screens/StoryMenu.h"
#include "screens/map/MapMenu.h"
#include "screens/map/MapWidgets.h"
#include "ui/ListViewItemWidget.h"
#include "ui/MenuController.h"
#include "ui/StaticWidget.h"
#include "util/Common.h"
#include "../RunningGame.h"
#include "../ScreenAlbum.h"

namespace Kite {
namespace {

using testsetup::DifferenceIn;
using testsetup::FullRepaint;

// Player flags the campaign's script keeps.
constexpr int kFlagIntroSeen = 2;
constexpr int kFlagEndingSeen = 3;

class StoryGameTest : public testsetup::RunningGame {
 protected:
  StoryGameTest() : RunningGame("kite-story-game") {}

  // Ann plays before the title has asked anyone for a name.
  void NewPlayer() {
    ASSERT_TRUE(profiles->CreateProfile(L"Ann"));
    ASSERT_TRUE(profiles->SelectProfile(L"Ann"));
    RunUpdates(3);
    ASSERT_EQ(Top(), "MainMenu");
  }
  // From the title to the river (what it shows was loaded before the title).
  void ToTheRiver() {
    Click(400, 272);
    ASSERT_TRUE(RunUntilShown("RiverMenu"));
  }
  // A new player who has seen the intro, by the river on the map, its
  // objective dialog closed.
  MapMenu* ANewPlayerOnTheMap() {
    EXPECT_NO_FATAL_FAILURE(NewPlayer());
    ItemMapSet(player->flags, kFlagIntroSeen, 1);
    EXPECT_NO_FATAL_FAILURE(ToTheRiver());
    Click(660, 522);
    return OnTheMap();
  }
  // On the map with the new player's objective dialog closed.
  MapMenu* OnTheMap() {
    EXPECT_TRUE(RunUntilDialog("ObjectiveMenu", 1500));
    Click(400, 458);
    EXPECT_TRUE(RunUntilShown("MapMenu"));
    return dynamic_cast<MapMenu*>(menus->FindMenu("MapMenu"));
  }
  // Clicks on a story paused at each of its keys until it has gone; the
  // number of pages it waited on.
  int ReadStory(const std::string& screen) {
    auto* story = dynamic_cast<StoryMenu*>(menus->FindMenu(screen));
    EXPECT_NE(story, nullptr);
    if (story == nullptr || story->storyObject == nullptr) return 0;
    SceneObject* object = story->storyObject;
    int pages = 0;
    while (Top() == screen && pages < 10) {
      if (!RunUntil([&] { return object->mPlayer.IsPaused() || Top() != screen || !story->storyObject; }, 3000)) break;
      if (Top() != screen || story->storyObject == nullptr) break;
      ++pages;
      Click(400, 300);
      RunUntil([&] { return !object->mPlayer.IsPaused() || Top() != screen; }, 50);
      RunUntil([&] { return Top() != screen || object->mPlayer.IsPaused() || !object->mPlayer.IsPlaying(); }, 3000);
      if (!object->mPlayer.IsPlaying()) break;
    }
    return pages;
  }
  int Flag(int id) const { return ItemMapGet(player->flags, id); }
  std::string ProfileText() {
    std::ifstream in(profiles->GetCurrentProfile()->path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string LuaText(const std::string& expression) {
    std::string text;
    lua->DoString("__text = tostring(" + expression + ")");
    lua->GetGlobal("__text", 's', &text);
    return text;
  }
  void ClickWidget(const WidgetEx* widget) {
    const Point at = widget->GetAbsolutePos();
    Click(at.x + widget->width / 2, at.y + widget->height / 2);
  }
  // The pixels of the part of a widget that the map's view shows (above its
  // bar), in the frame presented last.
  static std::vector<uint32_t> DrawnInView(const WidgetEx* widget) {
    const ddraw::Frame frame = ddraw::LastPresentedFrame();
    const Point at = widget->GetAbsolutePos();
    std::vector<uint32_t> pixels;
    for (int y = std::max(at.y, 0); y < std::min(at.y + widget->height, 566); y += 2)
      for (int x = std::max(at.x, 0); x < std::min(at.x + widget->width, frame.width); x += 2)
        pixels.push_back(frame.At(x, y));
    return pixels;
  }
  // The texts the goals dialog lists.
  static std::vector<std::wstring> Goals(const ObjectiveMenu* goals) {
    std::vector<std::wstring> texts;
    if (goals == nullptr || goals->items == nullptr) return texts;
    for (const Widget* child : goals->items->children)
      if (goals->items->IsItem(child)) texts.push_back(static_cast<const ListViewItemWidget*>(child)->text);
    return texts;
  }
  // The river screen shown: the text it writes and which of its two
  // pictures, the mill silent or at work, it shows; and a strip of the
  // picture as drawn (the sky by the left edge and the village's houses).
  struct River {
    std::wstring text;
    bool working = false;
    std::vector<uint32_t> drawn;
  };
  River OnTheRiver() {
    River river;
    MenuWidget* screen = menus->FindMenu("RiverMenu");
    EXPECT_EQ(Top(), "RiverMenu");
    if (screen == nullptr) return river;
    auto* text = dynamic_cast<StaticWidget*>(screen->FindChild("sttText"));
    WidgetEx* silent = screen->FindChild("imgSilent");
    WidgetEx* working = screen->FindChild("imgWorking");
    EXPECT_TRUE(text != nullptr && silent != nullptr && working != nullptr);
    if (text == nullptr || silent == nullptr || working == nullptr) return river;
    EXPECT_NE(silent->visible, working->visible);
    river.text = text->text;
    river.working = working->visible;
    const ddraw::Frame frame = ddraw::LastPresentedFrame();
    for (int y = 200; y < 480; y += 8) river.drawn.push_back(frame.At(8, y) & 0xFFFFFF);
    for (int x = 0; x < 200; x += 4) river.drawn.push_back(frame.At(x, 375) & 0xFFFFFF);
    return river;
  }
  // Whether a text is drawn whole in its widget: its lines fit the widget's
  // height, and the presented frame shows ink (the dark lettering of the
  // game's panels) inside it.
  static bool TextDrawnWhole(const StaticWidget* text) {
    if (text == nullptr || text->font == nullptr) return false;
    Graphics measure;
    measure.SetFont(text->font);
    const int lines = measure.GetWordWrappedHeight(text->width - std::abs(text->textOffset.x), text->text,
                                                   text->lineSpacing);
    const Point at = text->GetAbsolutePos();
    const testsetup::Ink ink = testsetup::InkIn(ddraw::LastPresentedFrame(), {at.x, at.y, text->width, text->height},
                                                [](uint32_t c) { return testsetup::Luma(c) < 90; });
    return lines <= text->height && ink.count > 200;
  }
  static void ExpectHeroAt(const MapMenu* map, const WidgetEx* widget) {
    const MoverPoint at = MapMenu::WidgetBottomCentre(widget);
    EXPECT_EQ(map->map->hero->position.x, at.x) << widget->name;
    EXPECT_EQ(map->map->hero->position.y, at.y) << widget->name;
  }
  testsetup::ScreenAlbum album{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  // From the map by its menu to the title, and by the river to the map again.
  // onTheRiver, when given, looks at the river on the way.
  void AgainByTheTitle(const std::function<void()>& onTheRiver = {}) {
    Click(56, 583);
    ASSERT_TRUE(RunUntilDialog("InGameMenu"));
    Click(400, 385);  // to the title, the menu closed up round its four buttons
    ASSERT_TRUE(RunUntilShown("MainMenu"));
    ASSERT_NO_FATAL_FAILURE(ToTheRiver());
    if (onTheRiver) onTheRiver();
    Click(660, 522);
  }
};

TEST_F(StoryGameTest, ANewPlayerSeesTheIntroOnceOnTheWayToTheMap) {
  ASSERT_NO_FATAL_FAILURE(NewPlayer());
  ASSERT_NO_FATAL_FAILURE(ToTheRiver());
  EXPECT_EQ(Flag(kFlagIntroSeen), 0);
  Click(660, 522);  // to the map
  ASSERT_TRUE(RunUntilShown("StoryMenu"));
  auto* story = dynamic_cast<StoryMenu*>(menus->GetTop());
  ASSERT_NE(story, nullptr);
  ASSERT_NE(story->storyObject, nullptr) << "the intro scene and its object \"Story\" load";
  EXPECT_EQ(LuaText("StoryMenu.AniFileName"), "intro.xml");
  // Three pages, each waiting for a click; then the map and its objective.
  EXPECT_EQ(ReadStory("StoryMenu"), 3);
  MapMenu* map = OnTheMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(Flag(kFlagIntroSeen), 1);
  EXPECT_NE(ProfileText().find("f2=\"1\""), std::string::npos) << ProfileText();

  // The map's menu button opens the in-game menu; without a level to leave
  // it offers none; "to the title" goes back there.
  Click(56, 583);
  ASSERT_TRUE(RunUntilDialog("InGameMenu"));
  WidgetEx* leave = menus->GetTop()->FindChild("btnLeave");
  ASSERT_NE(leave, nullptr);
  EXPECT_FALSE(leave->visible);
  Click(400, 385);
  ASSERT_TRUE(RunUntilShown("MainMenu"));

  // The next way to the map has no story.
  ASSERT_NO_FATAL_FAILURE(ToTheRiver());
  Click(660, 522);
  ASSERT_TRUE(RunUntilLoaded([&] { return Top() == "MapMenu" || Top() == "StoryMenu"; }));
  EXPECT_EQ(Top(), "MapMenu");
}

TEST_F(StoryGameTest, TheInGameMenuPausesAGameAndLeavesItsLevelWhereItWasChosen) {
  ASSERT_NO_FATAL_FAILURE(NewPlayer());
  ItemMapSet(player->tutorials, 0, 1);  // the first board's lesson was seen
  ASSERT_NO_FATAL_FAILURE(ToTheRiver());
  Click(660, 522);
  ASSERT_TRUE(RunUntilShown("StoryMenu"));
  Click(720, 560);  // skip
  MapMenu* map = OnTheMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(Flag(kFlagIntroSeen), 1);
  GlobalMap* world = GlobalMap::instance();
  const int32_t day = GameController::instance()->GetDay();

  // The first point's board.
  WidgetEx* point = map->map->FindChild("btnPoint1-1");
  ASSERT_NE(point, nullptr);
  ClickWidget(point);
  ASSERT_TRUE(RunUntilShown("Mach3Game", 5000));
  auto* game = dynamic_cast<GameBase*>(menus->GetTop());
  ASSERT_NE(game, nullptr);
  RunUpdates(100);

  // Esc: the menu over the game, which stands still under it.
  Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  ASSERT_TRUE(RunUntilDialog("InGameMenu"));
  EXPECT_FALSE(game->hasFocus);
  WidgetEx* leave = menus->GetTop()->FindChild("btnLeave");
  ASSERT_NE(leave, nullptr);
  EXPECT_TRUE(leave->visible);
  // The options and the help page open over it and close back to it.
  Click(400, 260);
  ASSERT_TRUE(RunUntilDialog("OptionsMenu"));
  Click(400, 402);
  ASSERT_TRUE(RunUntilDialog("InGameMenu"));
  Click(400, 310);
  ASSERT_TRUE(RunUntilDialog("HelpDialog"));
  Click(400, 532);
  ASSERT_TRUE(RunUntilDialog("InGameMenu"));
  // Go on: the game has the focus again.
  Click(400, 210);
  ASSERT_TRUE(RunUntilShown("Mach3Game"));
  EXPECT_TRUE(game->hasFocus);

  // Leaving the level: back on the map, the point not visited, no day passed.
  Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  ASSERT_TRUE(RunUntilDialog("InGameMenu"));
  Click(400, 360);
  ASSERT_TRUE(RunUntilShown("MapMenu", 3000));
  ASSERT_NE(world->FindPoint(1, 1), nullptr);
  EXPECT_EQ(world->FindPoint(1, 1)->visits, 0);
  EXPECT_EQ(GameController::instance()->GetDay(), day);
  EXPECT_EQ(LuaText("GameApp.Point"), "nil");
  EXPECT_EQ(Flag(4), 0) << "a level left does not open the town";

  // A board chosen outside the map is left for the choice of boards.
  lua->DoString("Game:SetLevelName('swap_quad.xml') GameApp.Point = nil SwitchMenu('Mach3Game')");
  ASSERT_TRUE(RunUntilShown("Mach3Game", 5000));
  RunUpdates(100);
  Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  ASSERT_TRUE(RunUntilDialog("InGameMenu"));
  Click(400, 360);
  ASSERT_TRUE(RunUntilShown("Mach3LevelsMenu", 3000));
}

// The jigsaw and scales points of the west bank: each plays its level, won
// (by the cheat words) it counts a visit of its point on the map and a day;
// the first level won opens the town, whose button then glows, and brings
// the spring goods to its market.
TEST_F(StoryGameTest, TheJigsawAndScalesPointsPlayTheirLevelsAndCountOnTheMap) {
  ASSERT_NO_FATAL_FAILURE(NewPlayer());
  ItemMapSet(player->flags, kFlagIntroSeen, 1);
  ItemMapSet(player->tutorials, 4, 1);  // the jigsaw's and the scales' lessons were seen
  ItemMapSet(player->tutorials, 5, 1);
  ASSERT_NO_FATAL_FAILURE(ToTheRiver());
  Click(660, 522);
  MapMenu* map = OnTheMap();
  ASSERT_NE(map, nullptr);
  GlobalMap* world = GlobalMap::instance();
  EXPECT_FALSE(Town::instance()->enabled);
  Type("plumvory");  // cheats on
  struct Case {
    int point;
    const char* screen;
    const char* level;
    const char* result;
  } cases[] = {{4, "PuzzleGame", "meadow.xml", "PuzzleCompleteMenu"},
               {5, "BalanceGame", "market.xml", "BalanceCompleteMenu"}};
  int day = GameController::instance()->GetDay();
  for (const Case& c : cases) {
    ClickWidget(map->map->FindChild(StrFormat("btnPoint1-%i", c.point)));
    ASSERT_TRUE(RunUntilShown(c.screen, 5000)) << c.screen;
    auto* game = dynamic_cast<GameBase*>(menus->GetTop());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(GameController::instance()->GetLevelName(), c.level);
    ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 3000)) << c.screen << ": its level plays";
    Type("torquel");
    ASSERT_TRUE(game->ended) << c.screen;
    ASSERT_TRUE(RunUntilDialog(c.result, 3000));
    Click(400, 300);  // the result shown at once
    Click(400, 300);  // and closed
    ASSERT_TRUE(RunUntilShown("MapMenu", 3000)) << c.screen;
    RunUntil([&] { return map->walkState == MAP_WALK_AT_REGION; }, 20000);
    EXPECT_EQ(world->FindPoint(1, c.point)->visits, 1) << c.screen;
    EXPECT_EQ(GameController::instance()->GetDay(), ++day) << c.screen;
  }
  EXPECT_TRUE(Town::instance()->enabled);
  EXPECT_EQ(Flag(4), 1);
  EXPECT_EQ(Flag(1), 1) << "the town button glows until the town is visited";
  EXPECT_EQ(ItemMapGet(Market::instance()->stock, 1), 10) << "the spring goods, once";
  EXPECT_NE(ProfileText().find("f4=\"1\""), std::string::npos) << ProfileText();
}

// The west bank's objective met: at the map's region check the objective is
// paid, the east bank opens and a message tells the player to cross the
// river; once it is closed the map plays the region's completion and moves
// its view over to the east. The goals stay the west bank's, all met, until
// the hero has crossed: the play button walks him over, a message greets him
// and the east bank's goals show, and its point comes out.
TEST_F(StoryGameTest, TheWestBankDoneSendsThePlayerOverTheRiverWhereTheEastBanksGoalsCome) {
  MapMenu* map = ANewPlayerOnTheMap();
  ASSERT_NE(map, nullptr);
  GlobalMap* world = GlobalMap::instance();
  StringManager* strings = StringManager::instance();

  // The goals of the west bank, as drawn.
  Click(374, 583);
  ASSERT_TRUE(RunUntilDialog("ObjectiveMenu"));
  auto* goals = dynamic_cast<ObjectiveMenu*>(menus->GetTop());
  ASSERT_NE(goals, nullptr);
  ASSERT_NE(goals->text, nullptr);
  EXPECT_EQ(Goals(goals).size(), 2u);
  const std::vector<uint32_t> westGoals = DrawnInView(goals->text);
  Click(400, 458);
  ASSERT_TRUE(RunUntilShown("MapMenu"));

  // Five planks and the woodshop, then back to the map by the title.
  player->AddItem(2, 6);
  lua->DoString("Town:SetBuildingLevel(1, 1)");
  ASSERT_NO_FATAL_FAILURE(AgainByTheTitle());

  ASSERT_TRUE(RunUntilDialog("MessageDialog", 3000)) << Top();
  auto* text = dynamic_cast<StaticWidget*>(menus->GetTop()->FindChild("sttText"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, L"The west bank is rebuilt! Now cross the river: press Play to walk over to the east bank.");
  album.Take("west-bank-done");
  EXPECT_TRUE(TextDrawnWhole(text)) << "the message is cut";
  EXPECT_TRUE(world->IsRegionCompleted(1));
  EXPECT_TRUE(world->IsRegionEnabled(2));
  EXPECT_EQ(player->GetItem(2), 1) << "the objective took its five planks";
  ASSERT_NE(world->FindRegion(1), nullptr);
  EXPECT_TRUE(world->FindRegion(1)->justCompleted);
  // The script has brought the east bank out of its haze with its centre,
  // the bank the message names (the map refreshes its regions only when
  // it is shown).
  ASSERT_NE(world->FindRegion(2), nullptr);
  ASSERT_NE(world->FindRegion(2)->hazeWidget, nullptr);
  EXPECT_FALSE(world->FindRegion(2)->hazeWidget->visible) << "the east bank under its haze";
  EXPECT_TRUE(map->map->FindChild("btnCenter2")->visible);
  Click(400, 352);  // OK
  ASSERT_TRUE(RunUntilShown("MapMenu"));
  EXPECT_FALSE(world->FindRegion(1)->justCompleted) << "the completion has played";
  EXPECT_TRUE(map->camera.is_running()) << "the view moves over to the east bank";
  ASSERT_TRUE(RunUntil([&] { return !map->camera.is_running(); }, 20000));

  // The east bank has come out of its haze: the view shows it without, and
  // its centre to walk to; its point waits for the hero.
  ASSERT_NE(world->FindRegion(2), nullptr);
  WidgetEx* haze = world->FindRegion(2)->hazeWidget;
  ASSERT_NE(haze, nullptr);
  EXPECT_FALSE(haze->visible);
  RunUpdates(2);
  const std::vector<uint32_t> eastBank = DrawnInView(haze);
  ASSERT_FALSE(eastBank.empty()) << "the view is over the east bank";
  haze->SetVisible(true);
  RunUpdates(2);
  EXPECT_TRUE(DrawnInView(haze) != eastBank) << "the east bank was drawn under its haze";
  haze->SetVisible(false);
  RunUpdates(2);
  EXPECT_TRUE(DrawnInView(haze) == eastBank);
  WidgetEx* eastCentre = map->map->FindChild("btnCenter2");
  WidgetEx* eastPoint = map->map->FindChild("btnPoint2-1");
  ASSERT_NE(eastCentre, nullptr);
  ASSERT_NE(eastPoint, nullptr);
  EXPECT_TRUE(eastCentre->visible);
  EXPECT_FALSE(eastPoint->visible);
  // The goals are still the west bank's, every one met.
  Click(374, 583);
  ASSERT_TRUE(RunUntilDialog("ObjectiveMenu"));
  goals = dynamic_cast<ObjectiveMenu*>(menus->GetTop());
  ASSERT_NE(goals, nullptr);
  EXPECT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_WEST");
  EXPECT_TRUE(Objective::instance()->Completed());
  EXPECT_EQ(Goals(goals).size(), 2u);
  Click(400, 458);
  ASSERT_TRUE(RunUntilShown("MapMenu"));
  EXPECT_FALSE(world->IsRegionCompleted(2));
  EXPECT_EQ(ItemMapGet(Market::instance()->stock, 2), 0) << "the summer goods came before the hero";

  // Over the river: a message greets the hero on the east bank ...
  Click(162, 583);  // play
  ASSERT_TRUE(RunUntilDialog("MessageDialog", 3000)) << Top();
  EXPECT_EQ(world->currentRegion, 2);
  ExpectHeroAt(map, eastCentre);
  text = dynamic_cast<StaticWidget*>(menus->GetTop()->FindChild("sttText"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, strings->GetString("IDS_REGION_ENTERED_2"));
  album.Take("east-bank-entered");
  EXPECT_TRUE(TextDrawnWhole(text)) << "the message is cut";
  EXPECT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_EAST");
  EXPECT_EQ(ItemMapGet(Market::instance()->stock, 2), 5) << "the summer goods came to the market";
  Click(400, 352);  // OK
  // ... and the map shows him the east bank's goals, as drawn.
  ASSERT_TRUE(RunUntilDialog("ObjectiveMenu", 3000)) << Top();
  goals = dynamic_cast<ObjectiveMenu*>(menus->GetTop());
  ASSERT_NE(goals, nullptr);
  album.Take("east-bank-goals");
  EXPECT_EQ(goals->text->text, strings->GetString("IDS_OBJECTIVE_EAST"));
  EXPECT_EQ(Goals(goals), std::vector<std::wstring>{strings->GetString("IDS_OBJ_BEAMS")});
  EXPECT_TRUE(DrawnInView(goals->text) != westGoals) << "the goals drawn are still the west bank's";
  Click(400, 458);
  ASSERT_TRUE(RunUntilShown("MapMenu"));
  RunUpdates(30);
  EXPECT_EQ(Top(), "MapMenu") << "the goals came twice";
  EXPECT_TRUE(eastPoint->visible);
  EXPECT_FALSE(world->IsRegionCompleted(2));
  EXPECT_EQ(Flag(kFlagEndingSeen), 0);
}

// A profile whose west bank was done before its east bank's objective came
// (the west bank's goals kept, all met, and the east bank open with its
// point): the east bank's point pressed straight from the west bank plays on
// the east objective, which the map checks when the hero is back, instead of
// the west one, met long ago: the campaign goes on.
TEST_F(StoryGameTest, AnEastPointPressedStraightFromTheWestBankPlaysOnTheEastObjective) {
  ASSERT_NO_FATAL_FAILURE(NewPlayer());
  ItemMapSet(player->flags, kFlagIntroSeen, 1);
  ItemMapSet(player->tutorials, 0, 1);  // the first board's lesson was seen
  ASSERT_NO_FATAL_FAILURE(ToTheRiver());
  Click(660, 522);
  MapMenu* map = OnTheMap();
  ASSERT_NE(map, nullptr);
  GlobalMap* world = GlobalMap::instance();
  lua->DoString("Objective:CompleteItems() GlobalMap:CompleteRegion(1) GlobalMap:EnableRegion(2, true)");
  ASSERT_NO_FATAL_FAILURE(AgainByTheTitle());
  ASSERT_TRUE(RunUntilShown("MapMenu"));
  EXPECT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_WEST");

  // The view scrolled east by the pointer at the right edge; the east
  // bank's point pressed.
  Mouse(SDL_MOUSEMOTION, 790, 300, 0);
  ASSERT_TRUE(RunUntil([&] { return map->map->x <= -400; }, 1000));
  WidgetEx* point = map->map->FindChild("btnPoint2-1");
  ASSERT_NE(point, nullptr);
  ASSERT_TRUE(point->visible);
  Type("plumvory");
  ClickWidget(point);
  ASSERT_TRUE(RunUntilShown("Mach3Game", 5000)) << Top();
  auto* game = dynamic_cast<GameBase*>(menus->GetTop());
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(GameController::instance()->GetLevelName(), "swap_rhomb.xml");
  EXPECT_EQ(world->currentRegion, 2);
  EXPECT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_EAST") << "the hero on the east bank plays on its goals";
  ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 3000));
  Type("torquel");
  ASSERT_TRUE(RunUntilDialog("Mach3CompleteMenu", 3000));
  Click(400, 300);
  Click(400, 300);

  // Back on the map the hero walks to the east bank's centre, where the
  // check shows the new goals instead of ending the campaign.
  ASSERT_TRUE(RunUntilLoaded([&] { return Top() == "ObjectiveMenu" || Top() == "StoryExMenu"; }, 5000)) << Top();
  EXPECT_EQ(Top(), "ObjectiveMenu");
  EXPECT_FALSE(world->IsRegionCompleted(2));
  EXPECT_EQ(Flag(kFlagEndingSeen), 0);
  EXPECT_EQ(world->FindPoint(2, 1)->visits, 1);
}

// A profile saved by an older version, which set the east bank's goals as
// the west bank was done: the hero still on the west bank, the goals met
// there (paid for and ticked, or only held). The map's check on the west
// bank ends nothing; the hero crosses with the play button and the first
// check on the east bank plays the ending.
TEST_F(StoryGameTest, AnOlderProfileWithTheEastGoalsMetOnTheWestBankEndsOnceTheHeroCrosses) {
  struct Case {
    const wchar_t* name;
    const char* items;  // the player's goods as saved
    const char* beams;  // the goal's completed flag as saved
  };
  // The goals paid for and ticked, or only held.
  for (const Case c : {Case{L"Paid", "i7=\"5\"", "1"}, Case{L"Held", "i3=\"3\" i7=\"25\"", "0"}}) {
    const std::wstring name = c.name;
    SCOPED_TRACE(WStringToString(name));
    ASSERT_EQ(Top(), "MainMenu");
    ASSERT_TRUE(profiles->CreateProfile(name));
    const std::string path = profiles->FindProfile(name)->path;
    std::string points;
    for (int p = 1; p <= 6; ++p) points += StrFormat("\t\t\t<point id=\"%i\" enabled=\"1\" visits=\"1\"/>\n", p);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "<profile name=\"" << WStringToString(name) << "\">\n\t<flags f2=\"1\" f4=\"1\"/>\n\t<items " << c.items << "/>\n\t<tutorials t0=\"1\"/>\n"
        << "\t<map region=\"1\" point=\"6\">\n\t\t<region id=\"1\" enabled=\"1\" completed=\"1\" visits=\"0\">\n"
        << points << "\t\t</region>\n\t\t<region id=\"2\" enabled=\"1\" completed=\"0\" visits=\"0\">\n"
        << "\t\t\t<point id=\"1\" enabled=\"1\" visits=\"0\"/>\n\t\t</region>\n\t</map>\n"
        << "\t<town enabled=\"1\">\n\t\t<building id=\"1\" level=\"2\"/>\n\t\t<building id=\"8\" level=\"1\"/>\n\t</town>\n"
        << "\t<objective text_id=\"IDS_OBJECTIVE_EAST\">\n\t\t<item id=\"beams\" text_id=\"IDS_OBJ_BEAMS\" completed=\""
        << c.beams << "\" price_flag=\"1\">\n\t\t\t<price i3=\"3\" i7=\"20\"/>\n\t\t\t<buildings/>\n\t\t</item>\n"
        << "\t</objective>\n</profile>\n";
    ASSERT_TRUE(profiles->SelectProfile(name));
    ASSERT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_EAST");
    GlobalMap* world = GlobalMap::instance();
    ASSERT_TRUE(world->IsRegionCompleted(1));
    RunUpdates(3);

    // On the west bank the map checks and ends nothing.
    ASSERT_NO_FATAL_FAILURE(ToTheRiver());
    Click(660, 522);
    ASSERT_TRUE(RunUntilShown("MapMenu", 3000)) << Top();
    auto* map = dynamic_cast<MapMenu*>(menus->GetTop());
    ASSERT_NE(map, nullptr);
    RunUpdates(100);
    EXPECT_EQ(Top(), "MapMenu");
    EXPECT_EQ(map->walkState, MAP_WALK_AT_REGION);
    EXPECT_EQ(world->currentRegion, 1);
    EXPECT_FALSE(world->IsRegionCompleted(2));
    EXPECT_TRUE(Objective::instance()->Completed()) << "what is met is paid for at every check";
    EXPECT_EQ(player->GetItem(3), 0);
    EXPECT_EQ(player->GetItem(7), 5);
    EXPECT_EQ(Flag(kFlagEndingSeen), 0);

    // Over the river: the message greets the hero, and the check after it
    // plays the ending.
    Click(162, 583);  // play
    ASSERT_TRUE(RunUntilDialog("MessageDialog", 3000)) << Top();
    EXPECT_EQ(world->currentRegion, 2);
    EXPECT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_EAST") << "the goals set before stay";
    Click(400, 352);  // OK
    ASSERT_TRUE(RunUntilShown("StoryExMenu", 3000)) << Top();
    EXPECT_TRUE(world->IsRegionCompleted(2));
    EXPECT_EQ(Flag(kFlagEndingSeen), 1);
    EXPECT_EQ(player->GetItem(7), 5) << "the goals were paid for once";
    const std::string profile = ProfileText();
    EXPECT_NE(profile.find("<region id=\"2\" enabled=\"1\" completed=\"1\""), std::string::npos) << profile;
    EXPECT_NE(profile.find("f3=\"1\""), std::string::npos) << profile;
    EXPECT_EQ(ReadStory("StoryExMenu"), 2);
    ASSERT_TRUE(RunUntilShown("MainMenu", 3000));
  }
}

// The river tells how the campaign stands all along: its mill silent at the
// start, the west bank busy once it is done, and the mill at work after the
// ending, in its text and its picture.
TEST_F(StoryGameTest, TheLastRegionsObjectiveMetPlaysTheEndingAndReturnsToTheTitle) {
  StringManager* strings = StringManager::instance();
  ASSERT_NO_FATAL_FAILURE(NewPlayer());
  ItemMapSet(player->flags, kFlagIntroSeen, 1);
  ASSERT_NO_FATAL_FAILURE(ToTheRiver());
  const River silent = OnTheRiver();
  EXPECT_EQ(silent.text, strings->GetString("IDS_RIVER_TEXT"));
  EXPECT_FALSE(silent.working);
  Click(660, 522);
  MapMenu* map = OnTheMap();
  ASSERT_NE(map, nullptr);
  GlobalMap* world = GlobalMap::instance();

  // The west bank done, the play button walks the hero over to the east
  // bank, whose objective is set when it is reached: a message, then its
  // goals.
  lua->DoString("GlobalMap:CompleteRegion(1) GlobalMap:EnableRegion(2, false)");
  Click(162, 583);
  ASSERT_TRUE(RunUntil([&] { return world->currentRegion == 2 && map->walkState == MAP_WALK_AT_REGION; }, 20000));
  EXPECT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_EAST");
  EXPECT_FALSE(world->IsRegionCompleted(2));
  ASSERT_TRUE(RunUntilDialog("MessageDialog")) << Top();
  Click(400, 352);  // OK
  ASSERT_TRUE(RunUntilDialog("ObjectiveMenu")) << Top();
  Click(400, 458);
  ASSERT_TRUE(RunUntilShown("MapMenu"));

  // Its price in hand, the player comes back to the map by the title.
  player->AddItem(3, 3);
  player->AddItem(7, 25);
  River east;
  ASSERT_NO_FATAL_FAILURE(AgainByTheTitle([&] { east = OnTheRiver(); }));
  EXPECT_EQ(east.text, strings->GetString("IDS_RIVER_TEXT_EAST"));
  EXPECT_FALSE(east.working);
  EXPECT_EQ(east.drawn, silent.drawn);

  // The region check pays the objective and the ending story plays.
  ASSERT_TRUE(RunUntilShown("StoryExMenu", 3000)) << Top();
  EXPECT_TRUE(world->IsRegionCompleted(2));
  EXPECT_TRUE(Objective::instance()->Completed());
  EXPECT_EQ(player->GetItem(3), 0);
  EXPECT_EQ(player->GetItem(7), 5);
  EXPECT_EQ(Flag(kFlagEndingSeen), 1);
  EXPECT_NE(ProfileText().find("f3=\"1\""), std::string::npos) << ProfileText();
  EXPECT_EQ(LuaText("StoryExMenu.AniFileName"), "ending.xml");
  EXPECT_EQ(ReadStory("StoryExMenu"), 2);
  ASSERT_TRUE(RunUntilShown("MainMenu", 3000));

  // The mill no longer stands silent: it is at work by the river.
  ASSERT_NO_FATAL_FAILURE(ToTheRiver());
  const River done = OnTheRiver();
  EXPECT_EQ(done.text, strings->GetString("IDS_RIVER_TEXT_DONE"));
  EXPECT_NE(done.text, silent.text);
  EXPECT_TRUE(done.working);
  EXPECT_NE(done.drawn, silent.drawn);
}

TEST_F(StoryGameTest, TheTitleLeadsToTheHelpAndScoresPagesAndBack) {
  ASSERT_NO_FATAL_FAILURE(NewPlayer());
  struct Page {
    const char* screen;
    int x, y;
  } pages[] = {{"HelpMenu", 620, 462}, {"ScoresMenu", 180, 462}};
  for (const Page& page : pages) {
    Click(page.x, page.y);
    ASSERT_TRUE(RunUntilShown(page.screen)) << page.screen;
    Click(400, 552);  // OK
    ASSERT_TRUE(RunUntilShown("MainMenu")) << page.screen;
  }
}

}  // namespace
}  // namespace Kite
