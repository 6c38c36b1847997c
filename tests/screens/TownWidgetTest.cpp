// The town picture: buildings and their levels found in the scene, showing
// and playing levels, the hit test on the base sprites' opaque pixels, the
// pointer, and the begin and end of animations told to the town listener.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/MemoryImage.h"
#include "scene/SceneSprite.h"
#include "screens/town/TownWidget.h"

namespace Kite {
namespace {

// Building 3: level 1 complete, level 2 without its base (so one level);
// its base lies at (100, 50), 30 x 20. Building 1: one level, its base at
// (110, 50), overlapping building 3's right half. Building 4: a level 1
// whose produce object loops (it never ends) and no track on its build
// object. Decorations "decor5" and "decor05" (the later one counts for 5)
// and "decorX" (no number). Building 6's base is far larger than any
// picture (its corners lie beyond the 32-bit range).
const char kScene[] = R"(<body>
<object id="root"><childs>
  <object id="building3" type="dummy"><animation ftl="0.2"><key frame="0"/></animation><childs>
    <object id="build3-1" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="4"/></animation></object>
    <object id="produce3-1" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="2"/></animation><childs>
      <object id="base3-1" type="sprite"><animation ftl="0.2"><key frame="0" position="100;50" quad="0;0;30;0;30;20;0;20"/></animation></object>
    </childs></object>
    <object id="build3-2" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="4"/></animation></object>
    <object id="produce3-2" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="2"/></animation></object>
  </childs></object>
  <object id="building1" type="dummy"><animation ftl="0.2"><key frame="0"/></animation><childs>
    <object id="build1-1" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="4"/></animation></object>
    <object id="produce1-1" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="2"/></animation></object>
    <object id="base1-1" type="sprite"><animation ftl="0.2"><key frame="0" position="110;50" quad="0;0;30;0;30;20;0;20"/></animation></object>
  </childs></object>
  <object id="building4" type="dummy"><animation ftl="0.2"><key frame="0"/></animation><childs>
    <object id="build4-1" type="dummy"/>
    <object id="produce4-1" type="dummy"><animation ftl="0.1" loop="1"><key frame="0"/><key frame="2"/></animation></object>
    <object id="base4-1" type="sprite"><animation ftl="0.2"><key frame="0" position="0;0" quad="0;0;30;0;30;20;0;20"/></animation></object>
  </childs></object>
  <object id="building6" type="dummy"><animation ftl="0.2"><key frame="0"/></animation><childs>
    <object id="build6-1" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="4"/></animation></object>
    <object id="produce6-1" type="dummy"><animation ftl="0.1"><key frame="0"/><key frame="2"/></animation></object>
    <object id="base6-1" type="sprite"><animation ftl="0.2"><key frame="0" quad="-3000000000;-3000000000;3000000000;-3000000000;3000000000;3000000000;-3000000000;3000000000"/></animation></object>
  </childs></object>
  <object id="decor5" type="dummy"><animation ftl="0.2"><key frame="0"/></animation></object>
  <object id="decor05" type="sprite"><animation ftl="0.2"><key frame="0"/></animation></object>
  <object id="decorX" type="dummy"><animation ftl="0.2"><key frame="0"/></animation></object>
</childs></object></body>)";

struct Listener : TownListener {
  std::vector<std::string> events;
  void OnTownEvent(int32_t event, TownBuildingState* state) override {
    events.push_back(std::to_string(event) + ":" + std::to_string(state->buildingId) + (state->busy ? " busy" : ""));
  }
};

class TownWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = ::testing::TempDir() + "town-widget-scene.xml";
    std::ofstream(path) << kScene;
    ASSERT_TRUE(town.LoadAnimation(path));
    town.OnLoaded();
    town.townListener = &listener;
    // A strip of three 30 x 20 cells; column 1 is opaque on its left half
    // and has alpha 127 on its right half; columns 0 and 2 are opaque.
    strip.Create(90, 20);
    strip.mNumCols = 3;
    uint32_t* bits = strip.GetBits();
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 90; ++x) bits[y * 90 + x] = (x >= 45 && x < 60) ? 0x7F00FF00u : 0xFF00FF00u;
    for (const char* id : {"base3-1", "base1-1", "base4-1", "base6-1"}) {
      auto* base = dynamic_cast<SceneSprite*>(town.FindObject(id));
      ASSERT_NE(base, nullptr) << id;
      base->mImage = &strip;
      base->SetTextureCell(1, 0);
    }
    town.GetRoot().RefreshRecursive();
  }
  // Advances the scene by whole frames of 0.1 s.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) town.Advance(0.1f);
  }
  bool Visible(const char* id) { return town.FindObject(id)->mVisibility; }
  Rect CellOf(const char* id) { return dynamic_cast<SceneSprite*>(town.FindObject(id))->mCellRect; }

  TownWidget town;
  Listener listener;
  MemoryImage strip;
};

TEST_F(TownWidgetTest, BuildingsLevelsAndDecorationsComeFromTheScene) {
  ASSERT_EQ(town.GetStates().size(), 4u);
  EXPECT_EQ(town.GetStates()[0]->buildingId, 3);
  EXPECT_EQ(town.GetStates()[1]->buildingId, 1);
  // Level 2 of building 3 lacks its base: the building has one level.
  EXPECT_EQ(town.FindBuilding(3)->levels.size(), 1u);
  EXPECT_EQ(town.FindBuilding(1)->levels.size(), 1u);
  EXPECT_EQ(town.FindBuilding(7), nullptr);
  // Decorations by number; the later of two with one number counts.
  ASSERT_EQ(town.decor.size(), 1u);
  EXPECT_EQ(town.decor[5]->mType, "sprite");
  EXPECT_TRUE(town.SetDecorVisible(5, false));
  EXPECT_FALSE(town.decor[5]->mVisibility);
  EXPECT_FALSE(town.SetDecorVisible(6, true));
  // Requests for buildings the scene lacks say so.
  EXPECT_FALSE(town.ShowBuildingLevel(7, 1));
  EXPECT_FALSE(town.PlayBuild(7, 1));
  EXPECT_FALSE(town.PlayProduce(7));
}

TEST_F(TownWidgetTest, ShowingALevelShowsItsRestingLookAndHidesTheOthers) {
  EXPECT_TRUE(town.ShowBuildingLevel(3, 1));
  EXPECT_TRUE(Visible("produce3-1"));
  EXPECT_FALSE(Visible("build3-1"));
  // A level the building lacks hides all of it; level 0 (not built) too.
  EXPECT_TRUE(town.ShowBuildingLevel(3, 2));
  EXPECT_FALSE(Visible("produce3-1"));
  EXPECT_FALSE(Visible("build3-1"));
  EXPECT_TRUE(town.ShowBuildingLevel(3, 0));
  EXPECT_FALSE(Visible("produce3-1"));
  EXPECT_EQ(town.HitTest(105, 55), nullptr);  // nothing shown, nothing hit
}

TEST_F(TownWidgetTest, BuildAndProduceRunToTheirEndWhileTheBuildingIsBusy) {
  town.ShowBuildingLevel(3, 1);
  ASSERT_TRUE(town.PlayBuild(3, 1));
  TownBuildingState* state = town.FindBuilding(3);
  EXPECT_TRUE(state->busy);
  EXPECT_EQ(state->animationKind, TOWN_ANIMATION_BUILD);
  EXPECT_TRUE(Visible("build3-1"));
  EXPECT_FALSE(Visible("produce3-1"));
  EXPECT_EQ(listener.events, std::vector<std::string>{"0:3 busy"});
  // While it builds: no hover, no press, and showing or producing changes nothing.
  town.MouseMove(105, 55);
  EXPECT_EQ(town.hovered, nullptr);
  town.MouseDown(105, 55, 1, 1);
  EXPECT_TRUE(town.ShowBuildingLevel(3, 1));
  EXPECT_TRUE(town.PlayProduce(3));
  EXPECT_EQ(state->animationKind, TOWN_ANIMATION_BUILD);
  EXPECT_TRUE(Visible("build3-1"));
  Run(6);
  EXPECT_FALSE(state->busy);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"0:3 busy", "1:3"}));
  // The last frame of the build stays until the level is shown again.
  EXPECT_TRUE(Visible("build3-1"));
  listener.events.clear();
  ASSERT_TRUE(town.PlayProduce(3));
  EXPECT_EQ(state->animationKind, TOWN_ANIMATION_PRODUCE);
  EXPECT_TRUE(Visible("produce3-1"));
  EXPECT_FALSE(Visible("build3-1"));
  Run(4);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"0:3 busy", "1:3"}));
}

TEST_F(TownWidgetTest, ALevelWithoutAnAnimationThatEndsNeverLeavesTheBuildingBusy) {
  TownBuildingState* state = town.FindBuilding(3);
  // Level 2 is missing from the picture: building to it shows it at once.
  EXPECT_TRUE(town.PlayBuild(3, 2));
  EXPECT_FALSE(state->busy);
  EXPECT_EQ(state->shownLevel, 2);
  EXPECT_FALSE(Visible("build3-1"));
  EXPECT_FALSE(Visible("produce3-1"));
  EXPECT_TRUE(town.PlayProduce(3));
  EXPECT_FALSE(state->busy);
  // Building 4: no track on its build object and a looping produce.
  TownBuildingState* four = town.FindBuilding(4);
  ASSERT_NE(four, nullptr);
  town.PlayBuild(4, 1);
  EXPECT_FALSE(four->busy);
  town.PlayProduce(4);
  EXPECT_FALSE(four->busy);
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(TownWidgetTest, TheHitTestReadsColumnOneOfTheBaseAndTheFirstBuildingWins) {
  town.ShowBuildingLevel(3, 1);
  town.ShowBuildingLevel(1, 1);
  town.ShowBuildingLevel(4, 0);
  town.ShowBuildingLevel(6, 0);
  struct Case {
    int x, y;
    int32_t building;  // -1: none
  } cases[] = {
      {100, 50, 3},   // building 3's first opaque pixel
      {114, 60, 3},   // its last opaque column; building 1 lies under it too
      {116, 60, 1},   // building 3 is transparent (alpha 127) there: building 1 under it
      {139, 69, -1},  // building 1's last pixel lies in its transparent half...
      {124, 69, 1},   // ...but its left half is opaque
      {99, 55, -1},   // left of both
      {105, 70, -1},  // below both
      {20, 10, -1},   // building 4 is not built
  };
  for (const Case& c : cases) {
    TownBuildingState* hit = town.HitTest(c.x, c.y);
    if (c.building < 0) {
      EXPECT_EQ(hit, nullptr) << c.x << "," << c.y;
    } else {
      ASSERT_NE(hit, nullptr) << c.x << "," << c.y;
      EXPECT_EQ(hit->buildingId, c.building) << c.x << "," << c.y;
    }
  }
  // A base whose corners lie beyond any pixel is never read.
  town.ShowBuildingLevel(6, 1);
  town.GetRoot().RefreshRecursive();
  EXPECT_EQ(town.HitTest(20, 10), nullptr);
  // A busy building is passed over.
  town.PlayProduce(3);
  ASSERT_NE(town.HitTest(112, 55), nullptr);
  EXPECT_EQ(town.HitTest(112, 55)->buildingId, 1);
}

TEST_F(TownWidgetTest, ThePointerHighlightsOneBuildingAtATimeAndPressesReachTheListener) {
  town.ShowBuildingLevel(3, 1);
  town.ShowBuildingLevel(1, 1);
  const Rect normal = strip.GetCelRect(1, 0), lit = strip.GetCelRect(2, 0);
  town.MouseMove(102, 55);
  ASSERT_EQ(town.hovered, town.FindBuilding(3));
  EXPECT_EQ(CellOf("base3-1"), lit);
  // Onto building 1 in one move: building 3 goes back to normal.
  town.MouseMove(120, 55);
  ASSERT_EQ(town.hovered, town.FindBuilding(1));
  EXPECT_EQ(CellOf("base3-1"), normal);
  EXPECT_EQ(CellOf("base1-1"), lit);
  town.MouseDown(120, 55, 1, 1);
  EXPECT_EQ(listener.events, std::vector<std::string>{"2:1"});
  town.MouseLeave();
  EXPECT_EQ(town.hovered, nullptr);
  EXPECT_EQ(CellOf("base1-1"), normal);
  // A press on nothing tells nothing.
  town.MouseDown(10, 150, 1, 1);
  EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(TownWidgetTest, HoveringABuildingLeftOnItsLastBuildFrameShowsItsRestingLook) {
  town.ShowBuildingLevel(3, 1);
  town.PlayBuild(3, 1);
  Run(6);
  ASSERT_TRUE(Visible("build3-1"));
  town.MouseMove(102, 55);
  EXPECT_TRUE(Visible("produce3-1"));
  EXPECT_FALSE(Visible("build3-1"));
}

}  // namespace
}  // namespace Kite
