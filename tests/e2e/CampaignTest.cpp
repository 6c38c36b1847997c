// The campaign played through as a player plays it, headless, on the sample
// data, from a data folder that holds nothing yet: every click, drag, key and
// typed word travels from SDL events through the window procedure. Where
// play would take long, the cheat words end a level. At each stage the test
// checks the screen on top and what the profile file on disk holds.
//
// The game runs as a fast run: one update and one draw per frame step on the
// manual clock, the same frames at the same updates in every run. It records
// its demo as it goes; played back as fast as it goes, on a data folder of its
// own, the recording must show the same frames and leave the same profile.
#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApp.h"
#include "campaign/GameController.h"
#include "campaign/GlobalMap.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "game/board/CBMach3Field.h"
#include "game/balance/BalanceField.h"
#include "game/balance/BalanceGame.h"
#include "game/board/Mach3Field.h"
#include "game/ispy/ISpyElementWidget.h"
#include "game/ispy/ISpyField.h"
#include "game/ispy/ISpyGame.h"
#include "game/mach3/Mach3Game.h"
#include "game/puzzle/PuzzleField.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/words/WordsField.h"
#include "game/words/WordsGame.h"
#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "campaign/Town.h"
#include "scene/ScenePolygon.h"
#include "screens/map/MapMenu.h"
#include "screens/town/TownDialogs.h"
#include "screens/town/TownMenu.h"
#include "ui/ListViewWidget.h"
#include "screens/map/MapWidgets.h"
#include "ui/MenuController.h"
#include "../DemoRun.h"
#include "../GameTestSetup.h"
#include "../MouseEvents.h"
#include "../widgets/SdlInput.h"

namespace Kite {
namespace {

namespace fs = std::filesystem;

using testsetup::DemoGameApp;
using testsetup::FirstDifferentLine;
using testsetup::Slurp;

// The start tag of the first element of the text that begins "<" + start
// (an element name and, if wanted, its first attributes); "" when none does.
std::string StartTag(const std::string& text, const std::string& start) {
  const size_t at = text.find("<" + start);
  if (at == std::string::npos) return "";
  const size_t end = text.find('>', at);
  return end == std::string::npos ? "" : text.substr(at, end + 1 - at);
}

// An attribute of that element; "" when it has none.
std::string ProfileAttr(const std::string& text, const std::string& start, const std::string& attr) {
  const std::string tag = StartTag(text, start);
  const size_t at = tag.find(" " + attr + "=\"");
  if (at == std::string::npos) return "";
  const size_t from = at + attr.size() + 3;
  return tag.substr(from, tag.find('"', from) - from);
}

// The visits of a point of a region as the profile holds them.
std::string PointVisits(const std::string& profile, int region, int point) {
  const size_t at = profile.find("<region id=\"" + std::to_string(region) + "\"");
  if (at == std::string::npos) return "";
  const size_t end = profile.find("</region>", at);
  const std::string block = profile.substr(at, end == std::string::npos ? std::string::npos : end - at);
  return ProfileAttr(block, "point id=\"" + std::to_string(point) + "\"", "visits");
}

class CampaignTest : public testsetup::DemoRunTest {
 protected:
  CampaignTest() : DemoRunTest("kite-campaign") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DemoRunTest::SetUp());
    platform::SetManualClock(100000);
    demoFile = scratch / "campaign.dmo";
  }

  // Starts the game on the sample data with an empty data folder of its own,
  // recording the demo of the run or playing it back, and hashing every
  // presented frame.
  void StartGame(const std::string& home, bool playback) {
    ASSERT_NO_FATAL_FAILURE(StartDemoGame(home, playback));
    profiles = ProfileManager::instance();
    ASSERT_NE(profiles, nullptr);
  }

  // ---- running

  bool RunUntil(const std::function<bool()>& done, int maxUpdates) {
    for (int i = 0; i < maxUpdates && !done(); ++i) {
      RunUpdates(1);
      // The loading thread works in real time.
      if (app->LoadingRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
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

  // ---- input

  // A mouse event: for a motion, the buttons held; else the button.
  static void Mouse(uint32_t type, int x, int y, uint8_t buttons = 0, uint8_t button = SDL_BUTTON_LEFT) {
    testsetup::SendMouse(type, x, y, button, buttons);
  }
  void Click(int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    Mouse(SDL_MOUSEMOTION, x, y);
    RunUpdates(1);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y, 0, button);
    RunUpdates(1);
    Mouse(SDL_MOUSEBUTTONUP, x, y, 0, button);
    RunUpdates(2);
  }
  // Presses at one point, moves in steps to another and lets go there.
  void Drag(int x1, int y1, int x2, int y2) {
    Mouse(SDL_MOUSEMOTION, x1, y1);
    RunUpdates(1);
    Mouse(SDL_MOUSEBUTTONDOWN, x1, y1);
    RunUpdates(1);
    for (int step = 1; step <= 6; ++step) {
      Mouse(SDL_MOUSEMOTION, x1 + (x2 - x1) * step / 6, y1 + (y2 - y1) * step / 6, SDL_BUTTON_LMASK);
      RunUpdates(1);
    }
    Mouse(SDL_MOUSEBUTTONUP, x2, y2);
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
  // to the title, which asks a new player's name; the river leads to the
  // map, which opens on the first region's objective.
  void FromTheTitleToTheMap() {
    ASSERT_EQ(Top(), "AnimateMenu");
    ASSERT_TRUE(RunUntilScreen("LoadingMenu", 600)) << Top();
    WidgetEx* go = menus->GetTop()->FindChild("ClickButton");
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(RunUntil([&] { return go->visible; }, 20000)) << "the loading screen never finished";
    RunUpdates(2);
    ClickButton("ClickButton");
    ASSERT_TRUE(RunUntilTop("PlayerDialog", 600)) << Top();
    EXPECT_TRUE(profiles->profilesByName.empty());
    EXPECT_TRUE(fs::is_empty(ProfileFolder()) || !fs::exists(ProfileFolder() + "/profile0.xml"));
    Key(SDLK_END, SDL_SCANCODE_END);
    Type("Wren");
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(RunUntilScreen("MainMenu")) << Top();
    EXPECT_EQ(Player::instance()->name, L"PlayerWren");
    EXPECT_EQ(Slurp(ProfileFolder() + "/profile0.xml").rfind("<profile name=\"PlayerWren\"", 0), 0u);
    EXPECT_EQ(Slurp(ProfileFolder() + "/default.bin"), std::string("\0\0\0\0", 4));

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
  // Presses a point on the map; the hero walks there and its level's screen
  // comes up, play begins (after the tutorial the first time).
  template <class Game>
  Game* PlayPoint(int region, int point, const std::string& screen) {
    WidgetEx* button = map->map->FindChild("btnPoint" + std::to_string(region) + "-" + std::to_string(point));
    EXPECT_NE(button, nullptr);
    if (button == nullptr) return nullptr;
    EXPECT_TRUE(button->visible);
    const Point c = Centre(button);
    Click(c.x, c.y);
    // A match-3 board is at rest from its first update: the first level of
    // its kind shows the tutorial as soon as the screen has the focus.
    EXPECT_TRUE(RunUntil([&] { return (Top() == screen && menus->stack.size() == 1) || Top() == "TutorialDialog"; },
                         6000))
        << "on " << Top() << " for point " << region << "-" << point;
    RunUpdates(2);
    if (Top() == "TutorialDialog") {
      ClickButton("btnOk");
      EXPECT_TRUE(RunUntilScreen(screen)) << Top();
    }
    auto* game = dynamic_cast<Game*>(menus->GetTop());
    EXPECT_NE(game, nullptr);
    if (game == nullptr) return nullptr;
    // Play begins when the start scene has played (the play time runs from
    // the moment the screen has the focus); a first level of its kind then
    // shows its tutorial.
    if (game->startAnimation != nullptr) {
      RunUntil([&] { return game->startAnimation->visible; }, 100);
      EXPECT_TRUE(RunUntil([&] { return !game->startAnimation->visible; }, 2000))
          << "the start scene of " << screen << " never ended";
    }
    CloseTutorialIfShown(screen);
    EXPECT_TRUE(game->timerRunning);
    return game;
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

  // A point of a hidden object that a press hits, in window coordinates.
  static bool OpaquePoint(ISpyGame* game, ISpyElementWidget* element, int* wx, int* wy) {
    const Point field = game->field->GetAbsolutePos();
    for (int y = 0; y < element->height; ++y)
      for (int x = 0; x < element->width; ++x)
        if (element->HitTestPixel(x, y)) {
          *wx = field.x + element->x + x;
          *wy = field.y + element->y + y;
          return true;
        }
    return false;
  }

  // ---- region 1

  // The first board of the match-3 point is won by the cheat words (the
  // cheat mode first).
  void PlayTheMatch3Point() {
    auto* game = PlayPoint<Mach3Game>(1, 1, "Mach3Game");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->board, nullptr);
    EXPECT_EQ(game->levelName, "swap_quad.xml");
    Type("torquel");
    EXPECT_FALSE(game->ended) << "the cheat mode is off";
    Type("plumvory");
    Type("torquel");
    EXPECT_TRUE(game->ended);
    CloseResultBackToTheMap("Mach3CompleteMenu", 1, 1, 1);
  }

  void PlayTheHiddenObjectPoint() {
    auto* game = PlayPoint<ISpyGame>(1, 2, "ISpyGame");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->field, nullptr);
    const int left = ItemMapGet(game->results, ISpyGame::RESULT_LEFT);
    // One object found by a click on it.
    ISpyElementWidget* target = nullptr;
    for (ISpyGroup* group : game->field->ActiveGroups())
      if (!group->elements.empty()) {
        target = group->elements.front();
        break;
      }
    ASSERT_NE(target, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(OpaquePoint(game, target, &x, &y));
    Click(x, y);
    EXPECT_TRUE(RunUntil([&] { return ItemMapGet(game->results, ISpyGame::RESULT_LEFT) < left; }, 400));
    Type("torquel");
    EXPECT_TRUE(game->ended);
    CloseResultBackToTheMap("ISpyCompleteMenu", 1, 2, 1);
  }

  void PlayTheWordPoint() {
    auto* game = PlayPoint<WordsGame>(1, 3, "WordsGame");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->field, nullptr);
    // One swap of two tiles by two clicks.
    WordsField* field = game->field;
    const Point at = field->GetAbsolutePos();
    bool swapped = false;
    for (size_t i = 0; i < field->cells.size() && !swapped; ++i) {
      WordsCell* cell = field->cells[i].get();
      if (cell->IsCorrect()) continue;
      for (auto& other : field->cells) {
        if (other.get() == cell || other->wordIndex != cell->wordIndex || other->IsCorrect()) continue;
        if (other->tile->letter != cell->character) continue;
        Click(at.x + cell->CentreX(), at.y + cell->CentreY());
        Click(at.x + other->CentreX(), at.y + other->CentreY());
        swapped = true;
        break;
      }
    }
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(RunUntil([&] { return ItemMapGet(game->results, WordsGame::RESULT_SWAPS) == 1; }, 200));
    RunUpdates(40);
    Type("torquel");
    EXPECT_TRUE(RunUntil([&] { return game->ended; }, 400));
    CloseResultBackToTheMap("WordsCompleteMenu", 1, 3, 1);
  }

  // The jigsaw: the topmost loose piece turned upright with the right button
  // (a quarter a click) and dragged home, where it snaps in; the cheat word
  // puts the rest together.
  void PlayTheJigsawPoint() {
    auto* game = PlayPoint<PuzzleGame>(1, 4, "PuzzleGame");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->field, nullptr);
    EXPECT_EQ(game->levelName, "meadow.xml");
    PuzzleField* field = game->field;
    const int placed = field->GetPlacedCount();
    ASSERT_LT(placed, field->GetPieceCount());
    const Point at = field->GetAbsolutePos();
    PuzzleElement& piece = field->GetPieces().front();
    ASSERT_FALSE(piece.fixed);
    for (int turns = 0; piece.rotation != 0 && turns < 4; ++turns) {
      Click(at.x + static_cast<int>(piece.posX), at.y + static_cast<int>(piece.posY), SDL_BUTTON_RIGHT);
      EXPECT_TRUE(RunUntil([&] { return !piece.IsTurning(); }, 200));
    }
    ASSERT_EQ(piece.rotation, 0);
    Drag(at.x + static_cast<int>(piece.posX), at.y + static_cast<int>(piece.posY),
         at.x + static_cast<int>(piece.homeX), at.y + static_cast<int>(piece.homeY));
    EXPECT_TRUE(piece.fixed);
    EXPECT_EQ(field->GetPlacedCount(), placed + 1);
    EXPECT_FALSE(game->ended);
    Type("torquel");
    EXPECT_TRUE(RunUntil([&] { return game->ended; }, 400));
    CloseResultBackToTheMap("PuzzleCompleteMenu", 1, 4, 1);
  }

  // The scales: the first thing on the left pan weighed by dragging the
  // weights that sum to it onto the right pan; the cheat word weighs the rest.
  void PlayTheScalesPoint() {
    auto* game = PlayPoint<BalanceGame>(1, 5, "BalanceGame");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->field, nullptr);
    EXPECT_EQ(game->levelName, "market.xml");
    BalanceField* field = game->field;
    ASSERT_TRUE(RunUntil([&] { return field->IsSpecialOnLeftPan(); }, 600));
    const int left = ItemMapGet(game->results, BalanceGame::RESULT_LEFT);
    ASSERT_GT(left, 1);
    const int weight = static_cast<int>(field->GetSpecialWeight());
    const Point at = field->GetAbsolutePos();
    // A weight put on a pan goes to the end of the field's list.
    std::vector<BalanceWeight*> weights;
    for (BalanceWeight& w : field->GetWeights()) weights.push_back(&w);
    int onThePan = 0;
    for (BalanceWeight* w : weights) {
      if ((weight & static_cast<int>(w->weight)) == 0) continue;
      const KiteVector2 pan = field->GetPanItemPoint(1);
      const int size = static_cast<int>(w->object->mQuad[2].x - w->object->mQuad[0].x);
      Drag(at.x + static_cast<int>(w->homeX), at.y + static_cast<int>(w->homeY) - size / 2,
           at.x + static_cast<int>(pan.x), at.y + static_cast<int>(pan.y) - 10);
      EXPECT_EQ(w->object->mParent, field->GetPan(1).object) << "the weight of " << w->weight;
      onThePan += static_cast<int>(w->weight);
    }
    EXPECT_EQ(onThePan, weight);
    // Level: the thing flies to the counter.
    EXPECT_TRUE(RunUntil([&] { return ItemMapGet(game->results, BalanceGame::RESULT_LEFT) == left - 1; }, 600));
    EXPECT_FALSE(game->ended);
    Type("torquel");
    EXPECT_TRUE(RunUntil([&] { return game->ended; }, 400));
    CloseResultBackToTheMap("BalanceCompleteMenu", 1, 5, 1);
  }

  // ---- the town

  // Levels won by the cheat words pay their resource and rewards but not the
  // coins of play: what the town takes beyond them is given through the
  // script console, typed on the map.
  void GiveMaterialsByTheConsole() {
    ASSERT_EQ(Top(), "MapMenu");
    Key(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE);
    ASSERT_TRUE(RunUntilTop("ConsoleMenu")) << Top();
    const int32_t timber = Player::instance()->GetItem(0);
    const int32_t coins = Player::instance()->GetItem(7);
    Type("Player:AddItem(0, 90) Player:AddItem(1, 12) Player:AddItem(7, 160)");
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(Player::instance()->GetItem(0), timber + 90);
    EXPECT_EQ(Player::instance()->GetItem(7), coins + 160);
    Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(RunUntilScreen("MapMenu")) << Top();
  }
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
  // Orders batches of a product of the woodshop (the row of the product's
  // bar: 0 planks, 1 beams) and waits until they have come.
  void Produce(int row, int batches, int item, int expected) {
    ClickButton("btnBuilding1");
    ASSERT_TRUE(RunUntilTop("Building1Menu")) << Top();
    for (int i = 0; i < batches; ++i) Click(490, 264 + 100 * row);
    ClickButton("btnOk");
    ASSERT_TRUE(RunUntilTop("TownMenu")) << Top();
    RunUntilTownIdle();
    EXPECT_EQ(Player::instance()->GetItem(item), expected);
  }

  // The first won level opened the town: build the woodshop, make planks,
  // build the trading post and sell there, back to the map where the
  // region's objective is met.
  void BuildProduceAndTrade() {
    ASSERT_NO_FATAL_FAILURE(GiveMaterialsByTheConsole());
    ClickButton("btnTown");
    ASSERT_TRUE(RunUntilTop("TownTutorialDialog")) << Top();
    ClickButton("OkButton");
    ASSERT_TRUE(RunUntilScreen("TownMenu")) << Top();
    ASSERT_NE(TownScreen(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Build(1));
    EXPECT_EQ(Town::instance()->GetBuilding(1)->level, 1);
    ASSERT_NO_FATAL_FAILURE(Produce(0, 3, 2, 6));
    ASSERT_NO_FATAL_FAILURE(Build(8));
    EXPECT_EQ(Town::instance()->GetBuilding(8)->level, 1);
    // One plank sold at the trading post.
    ClickButton("btnBuilding8");
    ASSERT_TRUE(RunUntilTop("Building8Menu")) << Top();
    auto* trade = dynamic_cast<Building8Menu*>(menus->GetTop());
    ASSERT_NE(trade, nullptr);
    ASSERT_NE(trade->sales.byItem.count(2), 0u);
    ListViewItemWidget* planks = trade->sales.byItem[2];
    const Point at = planks->GetAbsolutePos();
    Click(at.x + planks->width / 2, at.y + planks->height / 2);
    const int32_t coins = Player::instance()->GetItem(7);
    ClickButton("btnSale");
    ASSERT_TRUE(RunUntilTop("ItemNumberMenu")) << Top();
    Click(520, 290);
    Click(330, 360);
    ASSERT_TRUE(RunUntilTop("Building8Menu")) << Top();
    EXPECT_EQ(Player::instance()->GetItem(2), 5);
    EXPECT_GT(Player::instance()->GetItem(7), coins);
    ClickButton("btnClose");
    ASSERT_TRUE(RunUntilTop("TownMenu")) << Top();
    // Back on the map the region check meets the objective and says so (the
    // map saved the profile as it came up, before its check): region 2 opens.
    ClickButton("btnMap");
    ASSERT_TRUE(RunUntilTop("MessageDialog", 4000)) << Top();
    ClickButton("OkButton");
    ASSERT_TRUE(RunUntilScreen("MapMenu")) << Top();
    RunUntilHeroRests();
    const std::string profile = Profile();
    EXPECT_EQ(ProfileAttr(profile, "building id=\"1\"", "level"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "building id=\"8\"", "level"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "items", "i2"), "5") << profile;
    // The west bank's goals met, the east bank's come with its opening.
    Objective* objective = Objective::instance();
    EXPECT_EQ(objective->textId, "IDS_OBJECTIVE_EAST");
    EXPECT_EQ(objective->FindItem("planks"), nullptr);
    EXPECT_NE(objective->FindItem("beams"), nullptr);
    EXPECT_EQ(Player::instance()->GetItem(2), 0) << "the objective takes its planks";
    EXPECT_TRUE(GlobalMap::instance()->IsRegionCompleted(1));
    EXPECT_TRUE(GlobalMap::instance()->IsRegionEnabled(2));
  }

  // ---- region 2 and the ending

  // The next region check (here when the objective dialog closes) shows the
  // region done and looks over to the next, out of its haze; the play button
  // walks the hero to its centre, where the region starts with the objective
  // its opening set. Then the woodshop's upgrade in the town.
  void OnToRegion2() {
    ClickButton("btnObjective");
    ASSERT_TRUE(RunUntilTop("ObjectiveMenu")) << Top();
    ClickButton("btnClose");
    ASSERT_TRUE(RunUntilScreen("MapMenu")) << Top();
    RunUpdates(100);
    ClickButton("btnPlay");
    EXPECT_TRUE(RunUntil([&] { return GlobalMap::instance()->currentRegion == 2; }, 4000));
    RunUntil([&] { return Top() == "ObjectiveMenu" || (Top() == "MapMenu" && !map->map->hero->is_running() &&
                                                       map->walkState == MAP_WALK_AT_REGION); },
             4000);
    if (Top() == "ObjectiveMenu") {
      ClickButton("btnClose");
      ASSERT_TRUE(RunUntilScreen("MapMenu")) << Top();
    }
    RunUntilHeroRests();
    EXPECT_EQ(Objective::instance()->textId, "IDS_OBJECTIVE_EAST");

    ClickButton("btnTown");
    ASSERT_TRUE(RunUntilScreen("TownMenu")) << Top();
    ASSERT_NO_FATAL_FAILURE(Build(1));
    EXPECT_EQ(Town::instance()->GetBuilding(1)->level, 2);
    ClickButton("btnMap");
    ASSERT_NO_FATAL_FAILURE(BackOnTheMap());
    const std::string profile = Profile();
    EXPECT_EQ(ProfileAttr(profile, "map", "region"), "2") << profile;
    EXPECT_EQ(ProfileAttr(profile, "region id=\"1\"", "completed"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "region id=\"2\"", "enabled"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "objective", "text_id"), "IDS_OBJECTIVE_EAST") << profile;
    EXPECT_EQ(ProfileAttr(profile, "item id=\"beams\"", "completed"), "0") << profile;
    EXPECT_EQ(ProfileAttr(profile, "building id=\"1\"", "level"), "2") << profile;
  }

  // The region's point, then beams from the woodshop.
  void PlayRegion2AndMakeBeams() {
    ASSERT_NO_FATAL_FAILURE(OnToRegion2());
    auto* game = PlayPoint<Mach3Game>(2, 1, "Mach3Game");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->levelName, "swap_rhomb.xml");
    Type("torquel");
    EXPECT_TRUE(game->ended);
    CloseResultBackToTheMap("Mach3CompleteMenu", 2, 1, 1);
    ClickButton("btnTown");
    ASSERT_TRUE(RunUntilScreen("TownMenu")) << Top();
    ASSERT_NO_FATAL_FAILURE(Produce(1, 3, 3, 3));
  }

  // Back on the map the last region's objective is met: the ending story
  // plays and the title follows.
  void TheEnding() {
    ClickButton("btnMap");
    ASSERT_TRUE(RunUntilScreen("StoryExMenu", 6000)) << Top();
    const std::string profile = Profile();
    EXPECT_EQ(ProfileAttr(profile, "flags", "f3"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "region id=\"2\"", "completed"), "1") << profile;
    EXPECT_EQ(ProfileAttr(profile, "item id=\"beams\"", "completed"), "1") << profile;
    RunUpdates(20);
    Click(400, 300);
    RunUpdates(20);
    ClickButton("btnSkip");
    ASSERT_TRUE(RunUntilScreen("MainMenu", 3000)) << Top();
  }

  ProfileManager* profiles = nullptr;
  MapMenu* map = nullptr;
};

TEST_F(CampaignTest, TheCampaignFromAnEmptyDataFolderToTheEndingAndBackToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(StartGame("campaign", false));
  BeginLoop();
  ASSERT_NO_FATAL_FAILURE(FromTheTitleToTheMap());
  ASSERT_NO_FATAL_FAILURE(PlayTheMatch3Point());
  ASSERT_NO_FATAL_FAILURE(PlayTheHiddenObjectPoint());
  ASSERT_NO_FATAL_FAILURE(PlayTheWordPoint());
  ASSERT_NO_FATAL_FAILURE(PlayTheJigsawPoint());
  ASSERT_NO_FATAL_FAILURE(PlayTheScalesPoint());
  // The first level won opened the town.
  EXPECT_EQ(ProfileAttr(Profile(), "town", "enabled"), "1") << Profile();
  ASSERT_NO_FATAL_FAILURE(BuildProduceAndTrade());
  ASSERT_NO_FATAL_FAILURE(PlayRegion2AndMakeBeams());
  ASSERT_NO_FATAL_FAILURE(TheEnding());

  // The run was recorded: played back as fast as it goes, on a data folder of
  // its own, it shows the same frames at the same updates, ends on the same
  // update and leaves the same profile.
  ASSERT_NO_FATAL_FAILURE(testsetup::CloseTheWindow(app));
  const int updates = app->mUpdateCount;
  const std::string recordedProfile = app->profileAtClose;
  StopGame();
  const std::string recorded = Slurp(scratch / "campaign.hashes");
  ASSERT_FALSE(recorded.empty());
  EXPECT_NE(recordedProfile.find("f3=\"1\""), std::string::npos) << recordedProfile;

  ASSERT_NO_FATAL_FAILURE(StartGame("replayed", true));
  app->Start();
  EXPECT_FALSE(app->mDemoDivergedFlag);
  EXPECT_EQ(app->mUpdateCount, updates);
  EXPECT_EQ(Top(), "MainMenu");
  const std::string replayedProfile = app->profileAtClose;
  StopGame();
  const std::string replayed = Slurp(scratch / "replayed.hashes");
  EXPECT_TRUE(replayed == recorded) << "first difference at line " << FirstDifferentLine(replayed, recorded);
  EXPECT_EQ(replayedProfile, recordedProfile);
}

}  // namespace
}  // namespace Kite
