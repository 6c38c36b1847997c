// The world map's records, its script events and its widgets.
#include <gtest/gtest.h>

#include <string>

#include "CampaignFixture.h"
#include "script/LuaManager.h"
#include "ui/WidgetEx.h"

using namespace Kite;

namespace {

// A point or centre widget that shows whether its special look is on.
class PointWidget : public WidgetEx, public MapPointView {
 public:
  // special stays -1 until a show or hide reaches the widget, so a check can tell "never told"
  // apart from "hidden".
  void ShowSpecial() override { special = 1; }
  void HideSpecial() override { special = 0; }
  int special = -1;
};

class RegionWidget : public WidgetEx, public MapRegionView {
 public:
  // completed stays -1 until the map sets it to 1 or 0.
  void SetRegionCompleted(bool on) override { completed = on ? 1 : 0; }
  int completed = -1;
};

class GlobalMapTest : public CampaignFixture {
 protected:
  void SetUp() override {
    CampaignFixture::SetUp();
    // Each test gets its own host, whose GlobalMap handlers append every event to log. put turns
    // each argument into text, joins them with commas and ends the record with ';'. Because ipairs
    // stops at the first nil, a nil argument would cut off the rest of that record.
    lua = new LuaManager();
    ASSERT_TRUE(lua->DoString(
        "log = ''\n"
        "GlobalMap = {}\n"
        "local function put(...) local t = {} for i, v in ipairs({...}) do t[i] = tostring(v) end\n"
        "  log = log .. table.concat(t, ',') .. ';' end\n"
        "function GlobalMap:OnPointStarted(r, p, level, game, visits) put('start', r, p, level, game, visits) end\n"
        "function GlobalMap:OnPointVisited(r, p, visits) put('visit', r, p, visits) end\n"
        "function GlobalMap:OnRegionStarted(r, visits, done) put('region', r, visits, done) end\n"
        "function GlobalMap:OnRegionStoped(r) put('stop', r) end\n"));
  }
  void TearDown() override {
    // The host is deleted and its instance reset before CampaignFixture::TearDown runs.
    delete lua;
    LuaManager::reset_instance();
    CampaignFixture::TearDown();
  }
  // The events raised since the last call.
  std::string Events() {
    std::string log;
    // A failed read of log fails the test. Resetting log afterwards makes each call return only
    // the events raised since the previous call.
    EXPECT_TRUE(lua->GetGlobalText("log", &log));
    lua->DoString("log = ''");
    return log;
  }
  template <class W = WidgetEx>
  W* Child(WidgetEx& parent, const std::string& name) {
    // W defaults to WidgetEx, so Child(screen, name) makes a plain widget. The widget is named and
    // then added to the parent.
    W* widget = new W();
    widget->name = name;
    parent.AddWidget(widget);
    return widget;
  }
  // Region r with points 1..count, all bound to plain widgets.
  void MakeRegion(int32_t r, int32_t count) {
    // AddRegion leaves an existing region as it is, so for such an r only the points are added. A
    // count of 0 makes a region without points.
    map->AddRegion(GlobalMapRegion(), r);
    for (int32_t p = 1; p <= count; ++p) map->FindRegion(r)->points[p] = GlobalMapPoint();
  }

  LuaManager* lua = nullptr;
};

}  // namespace

TEST_F(GlobalMapTest, RegionAndPointRecords) {
  GlobalMapRegion record;
  record.visits = 4;
  map->AddRegion(record, 2);
  record.visits = 9;
  map->AddRegion(record, 2);
  EXPECT_EQ(map->FindRegion(2)->visits, 4) << "an existing region stays";
  EXPECT_EQ(map->FindRegion(1), nullptr);
  EXPECT_FALSE(map->IsRegionEnabled(1));
  // Region 1 was never added, so every call on it answers false.
  EXPECT_FALSE(map->EnableRegion(1, true));
  EXPECT_FALSE(map->CompleteRegion(1));
  EXPECT_FALSE(map->IsRegionCompleted(1));

  map->FindRegion(2)->points[3] = GlobalMapPoint();
  map->FindRegion(2)->points[5] = GlobalMapPoint();
  // With false only the region is turned on; with true its points are turned on too.
  EXPECT_TRUE(map->EnableRegion(2, false));
  EXPECT_TRUE(map->IsRegionEnabled(2));
  EXPECT_FALSE(map->FindPoint(2, 3)->enabled);
  EXPECT_TRUE(map->EnableRegion(2, true));
  EXPECT_TRUE(map->FindPoint(2, 3)->enabled && map->FindPoint(2, 5)->enabled);
  EXPECT_EQ(map->FindPoint(2, 4), nullptr);

  map->currentRegion = 2;  // -1 is the current region
  EXPECT_TRUE(map->CompleteRegion(GlobalMap::kCurrent));
  EXPECT_TRUE(map->IsRegionCompleted(2));
  // Completing sets completed but not justCompleted; StopRegion is what sets both.
  EXPECT_FALSE(map->FindRegion(2)->justCompleted);
  EXPECT_NE(map->FindPoint(GlobalMap::kCurrent, 5), nullptr);
  EXPECT_EQ(Events(), "") << "completing raises no event";

  int32_t first = 0;
  map->FindPoint(2, 3)->visits = 1;
  // Point 3 has a visit, so the first point without one is 5. Once point 5 also has visits none is
  // left, and region 7 does not exist.
  ASSERT_TRUE(map->FirstUnvisitedPoint(2, first));
  EXPECT_EQ(first, 5);
  map->FindPoint(2, 5)->visits = 2;
  EXPECT_FALSE(map->FirstUnvisitedPoint(2, first));
  EXPECT_FALSE(map->FirstUnvisitedPoint(7, first));

  map->FindPoint(2, 5)->special = true;
  map->currentPoint = 3;
  map->replace = false;
  // Reset puts the current numbers back to region 1 and point 0, sets replace to true, and clears
  // each region's and point's state apart from the special flags.
  map->Reset();
  EXPECT_EQ(map->currentRegion, 1) << "even though there is no region 1";
  EXPECT_EQ(map->currentPoint, 0);
  EXPECT_TRUE(map->replace);
  const GlobalMapRegion* two = map->FindRegion(2);
  EXPECT_FALSE(two->enabled || two->completed || two->justCompleted);
  EXPECT_EQ(two->visits, 0);
  EXPECT_EQ(map->FindPoint(2, 5)->visits, 0);
  EXPECT_FALSE(map->FindPoint(2, 5)->enabled);
  EXPECT_TRUE(map->FindPoint(2, 5)->special) << "special flags stay";
}

TEST_F(GlobalMapTest, NextPointToPlay) {
  MakeRegion(1, 3);
  map->currentRegion = 1;
  map->currentPoint = 1;
  map->FindPoint(1, 1)->visits = 1;
  map->FindPoint(1, 3)->visits = 1;
  // Points 1 and 3 have a visit, so point 2 is chosen even though point 1 is current.
  EXPECT_EQ(map->NextPointToPlay(), 2) << "the first point never visited";
  map->FindPoint(1, 2)->visits = 1;
  map->FindPoint(1, 2)->special = true;
  struct Case {
    int32_t current, next;
  };
  // Every point is now visited and point 2 is special, so the next point is the first non-special
  // one after the current, wrapping past the end. From 1 it skips 2 and picks 3; from 3 it wraps
  // to 1. The numbers 0 and 9 name no point and give 1.
  const Case cases[] = {{1, 3}, {3, 1}, {2, 3}, {0, 1}, {9, 1}};
  for (const Case& c : cases) {
    map->currentPoint = c.current;
    EXPECT_EQ(map->NextPointToPlay(), c.next) << c.current;
  }
  map->FindPoint(1, 1)->special = true;
  map->FindPoint(1, 3)->special = true;
  EXPECT_EQ(map->NextPointToPlay(), -1) << "every point special";
  map->currentRegion = 4;
  EXPECT_EQ(map->NextPointToPlay(), -1) << "no such region";
  MakeRegion(4, 0);
  EXPECT_EQ(map->NextPointToPlay(), -1) << "a region without points";
}

TEST_F(GlobalMapTest, StartingAPointPicksTheLevelForItsVisits) {
  WidgetEx screen;
  // The level and game type are read from the LevelName<n> and GameType<n> attributes of the
  // point's widget.
  PointWidget* widget = Child<PointWidget>(screen, "btnPoint1-1");
  widget->userAttrs = {{"LevelName0", "first.xml"}, {"GameType0", "1"},  {"LevelName2", "second.xml"},
                       {"GameType2", "2"},          {"LevelName5", "fifth.xml"}, {"GameType5", "x"},
                       {"LevelName3", ""},          {"GameType3", "3"},  {"LevelName02", "padded.xml"},
                       {"GameType02", "9"}};
  MakeRegion(1, 1);
  map->FindPoint(1, 1)->widget = widget;
  struct Case {
    int32_t visits;
    const char* event;
  };
  // The level used is that of the largest n not above the visit count whose LevelName is non-empty
  // and whose GameType is a number, so 0 and 1 visits both use n = 0. The padded "02" keys are
  // never chosen. The event fields are region, point, level, game type and visits.
  const Case cases[] = {
      {0, "start,1,1,first.xml,1,0;"},  {1, "start,1,1,first.xml,1,1;"},
      {3, "start,1,1,second.xml,2,3;"},  // n = 3 names no level
      {5, "start,1,1,second.xml,2,5;"},  // n = 5 has no numeric game type
      {2000000000, "start,1,1,second.xml,2,2000000000;"},
  };
  for (const Case& c : cases) {
    map->FindPoint(1, 1)->visits = c.visits;
    EXPECT_TRUE(map->StartPoint(1, 1));
    EXPECT_EQ(Events(), c.event) << c.visits;
  }

  // Without a usable level the event still comes, with the name of n = 0.
  widget->userAttrs = {{"LevelName0", "only.xml"}, {"GameType0", "zero"}};
  map->FindPoint(1, 1)->visits = 4;
  EXPECT_TRUE(map->StartPoint(1, 1));
  EXPECT_EQ(Events(), "start,1,1,only.xml,0,4;");
  widget->userAttrs.clear();
  EXPECT_TRUE(map->StartPoint(1, 1));
  EXPECT_EQ(Events(), "start,1,1,,0,4;");

  // The numbers become current first, even when the point cannot start.
  EXPECT_FALSE(map->StartPoint(3, 7));
  EXPECT_EQ(map->currentRegion, 3);
  EXPECT_EQ(map->currentPoint, 7);
  map->FindPoint(1, 1)->widget = nullptr;
  EXPECT_FALSE(map->StartPoint(1, 1)) << "no widget";
  EXPECT_EQ(Events(), "");

  map->FindPoint(1, 1)->widget = widget;
  // Once the handler is removed, a start fails even though the point and its widget exist.
  lua->DoString("GlobalMap.OnPointStarted = nil");
  EXPECT_FALSE(map->StartPoint(1, 1)) << "the script has no such function";
}

TEST_F(GlobalMapTest, VisitsAndRegionEvents) {
  MakeRegion(1, 4);
  map->currentRegion = 1;
  map->currentPoint = 2;
  // VisitPoint takes the point first and the region second; kCurrent stands for the current
  // region. Point 4 of region 1 now has 1 visit.
  EXPECT_TRUE(map->VisitPoint(4, GlobalMap::kCurrent));
  EXPECT_EQ(Events(), "visit,1,2,1;") << "the current point's numbers with point 4's visits";
  EXPECT_TRUE(map->VisitPoint(4, 1));
  EXPECT_EQ(Events(), "visit,1,2,2;");
  // Point 5 and region 2 do not exist, so both calls fail and raise no event.
  EXPECT_FALSE(map->VisitPoint(5, 1));
  EXPECT_FALSE(map->VisitPoint(1, 2));
  EXPECT_EQ(Events(), "");

  // The region event carries the visit count from before this start, 0 and then 1, and the record
  // ends at 2. done stays false until the region is stopped.
  EXPECT_TRUE(map->StartRegion(1));
  EXPECT_TRUE(map->StartRegion(1));
  EXPECT_EQ(Events(), "region,1,0,false;region,1,1,false;");
  EXPECT_EQ(map->FindRegion(1)->visits, 2);
  EXPECT_FALSE(map->StartRegion(6));
  EXPECT_EQ(map->currentRegion, 6) << "current even though it does not exist";
  EXPECT_EQ(Events(), "");

  map->currentRegion = 1;
  // StopRegion marks the region both completed and justCompleted, so the next start reports done
  // as true along with the 2 earlier visits.
  EXPECT_TRUE(map->StopRegion(GlobalMap::kCurrent));
  EXPECT_EQ(Events(), "stop,1;");
  EXPECT_TRUE(map->FindRegion(1)->completed && map->FindRegion(1)->justCompleted);
  EXPECT_FALSE(map->StopRegion(6));
  EXPECT_TRUE(map->StartRegion(1));
  EXPECT_EQ(Events(), "region,1,2,true;");

  delete lua;  // no script host: the records still change
  LuaManager::reset_instance();
  lua = nullptr;
  EXPECT_TRUE(map->VisitPoint(4, 1));
  // The count goes from 2 to 3 even though no event can be raised.
  EXPECT_EQ(map->FindPoint(1, 4)->visits, 3);
  // A fresh host with an empty log is created so TearDown has one to delete; it has no GlobalMap
  // handlers.
  lua = new LuaManager();
  lua->DoString("log = ''");
}

TEST_F(GlobalMapTest, BindingFindsRegionAndPointWidgetsByName) {
  WidgetEx screen;
  Child<PointWidget>(screen, "btnPoint2-5");  // before its region's centre: not bound
  PointWidget* centre1 = Child<PointWidget>(screen, "btnCenter1");
  RegionWidget* back1 = Child<RegionWidget>(screen, "imgRegionBack01");
  WidgetEx* haze1 = Child(screen, "imgRegionHaze01");
  PointWidget* p11 = Child<PointWidget>(screen, "btnPoint1-1");
  PointWidget* p12 = Child<PointWidget>(screen, "btnPoint1-2");
  p12->userAttrs["SpecialPoint"] = "1";
  Child(screen, "btnPointx-1");
  Child(screen, "btnCenterX");
  Child(screen, "btnPoint1-3" + std::string(100, 'z'));  // a long name: not a number, skipped
  Child<PointWidget>(screen, "btnCenter2");
  PointWidget* p25 = Child<PointWidget>(screen, "btnPoint2-5");
  Child(screen, "btnPoint3");  // no "-": the binding stops here
  PointWidget* late = Child<PointWidget>(screen, "btnCenter3");

  // BindWidgets answers false for this screen, which ends at the stop. The bindings made before
  // the stop remain.
  EXPECT_FALSE(map->BindWidgets(&screen));
  ASSERT_NE(map->FindRegion(1), nullptr);
  EXPECT_EQ(map->FindRegion(1)->centreWidget, centre1);
  EXPECT_EQ(map->FindRegion(1)->backWidget, back1);
  EXPECT_EQ(map->FindRegion(1)->hazeWidget, haze1);
  // Only 1-1 and 1-2 were bound, because the long name added no point 3.
  EXPECT_EQ(map->FindRegion(1)->points.size(), 2u);
  EXPECT_EQ(map->FindPoint(1, 1)->widget, p11);
  // The SpecialPoint attribute, set to "1", marks p12's record as special.
  EXPECT_TRUE(map->FindPoint(1, 2)->special);
  EXPECT_FALSE(map->FindPoint(1, 1)->special);
  // There is no imgRegionBack02, so region 2 has no back widget.
  EXPECT_EQ(map->FindRegion(2)->backWidget, nullptr);
  EXPECT_EQ(map->FindPoint(2, 5)->widget, p25) << "the second btnPoint2-5 comes after its centre";
  EXPECT_EQ(map->FindRegion(3), nullptr) << "after the stop";
  (void)late;

  // Refreshing shows the records.
  map->EnableRegion(1, false);
  // Region 1 is turned on without its points, then both points are enabled by hand; point 1-1 gets
  // a visit and the region is marked completed.
  map->FindPoint(1, 1)->enabled = true;
  map->FindPoint(1, 1)->visits = 1;
  map->FindPoint(1, 2)->enabled = true;
  map->FindRegion(1)->completed = true;
  map->UpdateWidgets();
  // The haze of an enabled region is hidden, and the centre of a completed region shows its
  // special look.
  EXPECT_FALSE(haze1->visible);
  EXPECT_TRUE(centre1->visible);
  EXPECT_EQ(centre1->special, 1);
  EXPECT_EQ(back1->completed, 1);
  // p11, with one visit, shows the special look, while p12, with none, hides it even though its
  // record is special. Here the look follows visits, not the special record.
  EXPECT_TRUE(p11->visible);
  EXPECT_EQ(p11->special, 1);
  EXPECT_TRUE(p12->visible);
  EXPECT_EQ(p12->special, 0);
  EXPECT_FALSE(p25->visible) << "region 2 is not enabled";

  map->FindRegion(1)->completed = false;
  map->FindRegion(1)->justCompleted = true;  // the back waits for the completion effect
  map->UpdateWidgets();
  EXPECT_EQ(back1->completed, 1);
  // The centre follows completed, not justCompleted, so its special look is off again.
  EXPECT_EQ(centre1->special, 0);
}
