// The campaign's world map: numbered regions, each with numbered points (the
// places where levels are played), their enabled, completed and visit
// state, and the current region and point. The map screen binds the records
// to its widgets by their names and has them refreshed; the level and game of
// a point come from user attributes of its widget and go, with the other
// events, to the script table "GlobalMap", whose functions decide what a
// point or region does. The profile saves and restores the records.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "util/Singleton.h"

namespace Kite {

class WidgetEx;

// What the map refreshes on the map screen's point and region-centre
// widgets: a special look (a visited point, a completed region).
class MapPointView {
 public:
  virtual void ShowSpecial() = 0;
  virtual void HideSpecial() = 0;

 protected:
  ~MapPointView() = default;
};

// What the map refreshes on a region's back picture.
class MapRegionView {
 public:
  virtual void SetRegionCompleted(bool completed) = 0;

 protected:
  ~MapRegionView() = default;
};

struct GlobalMapPoint {
  int32_t visits = 0;
  bool enabled = false;
  bool special = false;         // passed over when the next point to play is chosen
  WidgetEx* widget = nullptr;   // borrowed from the map screen
};

struct GlobalMapRegion {
  std::map<int32_t, GlobalMapPoint> points;
  bool completed = false;
  bool justCompleted = false;  // until the map screen has played the completion
  bool enabled = false;
  int32_t visits = 0;
  WidgetEx* backWidget = nullptr;    // "imgRegionBack%02i"
  WidgetEx* centreWidget = nullptr;  // "btnCenter%i"
  WidgetEx* hazeWidget = nullptr;    // "imgRegionHaze%02i"
};

class GlobalMap : public tusm::singleton<GlobalMap> {
 public:
  // A region argument of -1 means the current region (StartPoint and
  // StartRegion store the numbers they are given).
  static constexpr int32_t kCurrent = -1;

  GlobalMap() = default;
  ~GlobalMap() override = default;

  GlobalMapRegion* FindRegion(int32_t region);
  // Inserts a copy; a region of that id already there stays as it is.
  void AddRegion(const GlobalMapRegion& record, int32_t region);
  bool IsRegionEnabled(int32_t region);
  // Enables the region and, when withPoints is set, all its points.
  bool EnableRegion(int32_t region, bool withPoints);
  bool IsRegionCompleted(int32_t region);
  // Completed without an event and without the completion effect.
  bool CompleteRegion(int32_t region);
  GlobalMapPoint* FindPoint(int32_t region, int32_t point);
  // The lowest point id of the region never visited.
  bool FirstUnvisitedPoint(int32_t region, int32_t& point);
  // The first unvisited point of the current region, else the next point
  // after the current one (wrapping) that is not special; -1 when none.
  int32_t NextPointToPlay();

  // The player's marker arrived at a point: it becomes the current one and
  // GlobalMap.OnPointStarted gets the level and game type the widget names
  // for the point's visits. False without a widget or when the script call
  // fails.
  bool StartPoint(int32_t region, int32_t point);
  // One more visit; GlobalMap.OnPointVisited gets the current region and
  // point and the new visit count.
  bool VisitPoint(int32_t point, int32_t region);
  // Makes the region current (even when it does not exist); then
  // GlobalMap.OnRegionStarted gets the visits before this start.
  bool StartRegion(int32_t region);
  // Completed and just completed; then GlobalMap.OnRegionStoped.
  bool StopRegion(int32_t region);

  // Binds the region and point widgets among the map widget's children,
  // creating their records; false (the rest unbound) at a point name without
  // both a region and a point part.
  bool BindWidgets(WidgetEx* map);
  // Shows the records on the bound widgets.
  void UpdateWidgets();
  // Region 1, point 0, every record neither enabled, completed nor visited;
  // special flags and widgets stay.
  void Reset();
  // Removes the regions and points that no map widget is bound to and that
  // are not special: those only a profile made, which the next player's
  // profile must not inherit.
  void ForgetUnboundRecords();

  std::map<int32_t, GlobalMapRegion> regions;
  int32_t currentRegion = 1;
  int32_t currentPoint = 0;
  bool replace = false;  // the map screen puts the marker on the current region without walking
  std::string tableName = "GlobalMap";

};

}  // namespace Kite
