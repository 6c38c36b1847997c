// The world map's records, its script events and its widgets.
#include "campaign/GlobalMap.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include "script/LuaManager.h"
#include "ui/WidgetEx.h"
#include "util/Common.h"

namespace Kite {

namespace {

// At the largest int32_t the count stays where it is instead of overflowing, so 2147483647 stays
// 2147483647.
int32_t OneMore(int32_t visits) { return visits < std::numeric_limits<int32_t>::max() ? visits + 1 : visits; }

// The n of an attribute named exactly prefix + "%i" of n.
bool NumberedName(const std::string& name, const std::string& prefix, int32_t& n) {
  if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return false;
  // Formatting n back and comparing rejects any spelling that "%i" would not write: "LevelName01"
  // yields "LevelName1" or no number at all, and fails either way.
  return StringToInt(name.substr(prefix.size()), &n) && StrFormat("%s%i", prefix.c_str(), n) == name;
}

void Show(WidgetEx* widget, bool visible) {
  widget->visible = visible;
  widget->Invalidate();
}

void ShowSpecial(WidgetEx* widget, bool special) {
  if (auto* view = dynamic_cast<MapPointView*>(widget)) {
    if (special)
      view->ShowSpecial();
    else
      view->HideSpecial();
  }
}

}  // namespace

GlobalMapRegion* GlobalMap::FindRegion(int32_t region) {
  // kCurrent resolves to currentRegion here, and the other region lookups go through this method;
  // the pointer stays valid until its record is erased.
  const auto it = regions.find(region == kCurrent ? currentRegion : region);
  return it == regions.end() ? nullptr : &it->second;
}

void GlobalMap::AddRegion(const GlobalMapRegion& record, int32_t region) { regions.try_emplace(region, record); }

bool GlobalMap::IsRegionEnabled(int32_t region) {
  const GlobalMapRegion* r = FindRegion(region);
  return r != nullptr && r->enabled;
}

bool GlobalMap::EnableRegion(int32_t region, bool withPoints) {
  GlobalMapRegion* r = FindRegion(region);
  if (r == nullptr) return false;
  r->enabled = true;
  if (withPoints)
    for (auto& [id, point] : r->points) point.enabled = true;
  return true;
}

bool GlobalMap::IsRegionCompleted(int32_t region) {
  const GlobalMapRegion* r = FindRegion(region);
  return r != nullptr && r->completed;
}

bool GlobalMap::CompleteRegion(int32_t region) {
  GlobalMapRegion* r = FindRegion(region);
  if (r == nullptr) return false;
  r->completed = true;
  return true;
}

GlobalMapPoint* GlobalMap::FindPoint(int32_t region, int32_t point) {
  GlobalMapRegion* r = FindRegion(region);
  if (r == nullptr) return nullptr;
  const auto it = r->points.find(point);
  return it == r->points.end() ? nullptr : &it->second;
}

bool GlobalMap::FirstUnvisitedPoint(int32_t region, int32_t& point) {
  const GlobalMapRegion* r = FindRegion(region);
  if (r == nullptr) return false;
  for (const auto& [id, p] : r->points) {
    if (p.visits == 0) {
      point = id;
      return true;
    }
  }
  return false;
}

int32_t GlobalMap::NextPointToPlay() {
  int32_t unvisited = 0;
  if (FirstUnvisitedPoint(kCurrent, unvisited)) return unvisited;
  const GlobalMapRegion* r = FindRegion(kCurrent);
  if (r == nullptr || r->points.empty()) return -1;
  // Step after the current point (or after where it would stand), wrapping,
  // at most once round the region.
  auto it = r->points.upper_bound(currentPoint);
  // Example: points 1, 2 and 3 are all visited, current is 2 and 3 is special. The walk starts at
  // 3, skips it, wraps to 1 and returns 1. The current point is checked last, and all special
  // gives -1.
  for (size_t step = 0; step < r->points.size(); ++step, ++it) {
    if (it == r->points.end()) it = r->points.begin();
    if (!it->second.special) return it->first;
  }
  return -1;
}

bool GlobalMap::StartPoint(int32_t region, int32_t point) {
  // The current region and point change before the lookup, so they are set even when false is
  // returned.
  currentRegion = region;
  currentPoint = point;
  const GlobalMapPoint* p = FindPoint(region, point);
  if (p == nullptr || p->widget == nullptr) return false;
  // The level of the highest n up to the visits whose "LevelName<n>" is set
  // and whose "GameType<n>" is a number; else that of n = 0 with game type 0.
  // Only the attributes the widget has are looked at, whatever the visits.
  std::vector<int32_t> numbers;
  for (const auto& [attrName, value] : p->widget->userAttrs) {
    int32_t n = 0;
    // Example with visits 2 and LevelName0, LevelName1 and LevelName3 set: 3 exceeds the visits,
    // so numbers holds 1 and 0, and empty values are left out.
    if (!value.empty() && NumberedName(attrName, "LevelName", n) && n >= 0 && n <= p->visits) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end(), std::greater<int32_t>());
  std::string levelName;
  int32_t gameType = 0;
  bool found = false;
  // The highest number is tried first. With GameType1 "5" the point plays LevelName1 with game
  // type 5; a GameType1 that does not parse passes on to n = 0.
  for (int32_t n : numbers) {
    if (StringToInt(p->widget->GetUserAttr(StrFormat("GameType%i", n), std::string()), &gameType)) {
      levelName = p->widget->GetUserAttr(StrFormat("LevelName%i", n), std::string());
      found = true;
      break;
    }
  }
  if (!found) {
    // gameType is set back to 0 because each failed parse above was handed it; a negative visit
    // count leaves the level name empty.
    gameType = 0;
    if (p->visits >= 0) levelName = p->widget->GetUserAttr("LevelName0", std::string());
  }
  LuaManager* lua = LuaManager::instance();
  // Without a LuaManager the result is false; otherwise it is what the script call returns, given
  // region, point, level name, game type and visits.
  return lua != nullptr &&
         lua->CallTableMethod(tableName.c_str(), "OnPointStarted", "iisii", region, point, levelName.c_str(), gameType,
                              p->visits);
}

bool GlobalMap::VisitPoint(int32_t point, int32_t region) {
  GlobalMapPoint* p = FindPoint(region, point);
  if (p == nullptr) return false;
  p->visits = OneMore(p->visits);
  // The event reports currentRegion and currentPoint, which need not be the region and point
  // passed in, together with the new count.
  if (LuaManager* lua = LuaManager::instance())
    lua->CallTableMethod(tableName.c_str(), "OnPointVisited", "iii", currentRegion, currentPoint, p->visits);
  return true;
}

bool GlobalMap::StartRegion(int32_t region) {
  currentRegion = region;
  GlobalMapRegion* r = FindRegion(region);
  if (r == nullptr) return false;
  // The script sees the visit count from before this start and the completed flag as an int; the
  // count is raised only after the call returns.
  if (LuaManager* lua = LuaManager::instance())
    lua->CallTableMethod(tableName.c_str(), "OnRegionStarted", "iib", region, r->visits, static_cast<int>(r->completed));
  // Records are never removed, so r still stands after the script ran.
  r->visits = OneMore(r->visits);
  return true;
}

bool GlobalMap::StopRegion(int32_t region) {
  GlobalMapRegion* r = FindRegion(region);
  if (r == nullptr) return false;
  // Both flags are set before the script runs, so OnRegionStoped already sees the region
  // completed; justCompleted keeps UpdateWidgets off the back widget.
  r->completed = true;
  r->justCompleted = true;
  if (LuaManager* lua = LuaManager::instance())
    lua->CallTableMethod(tableName.c_str(), "OnRegionStoped", "i", region == kCurrent ? currentRegion : region);
  return true;
}

bool GlobalMap::BindWidgets(WidgetEx* map) {
  if (map == nullptr) return false;
  static const std::string kCentre = "btnCenter";
  static const std::string kPoint = "btnPoint";
  for (Widget* child : map->children) {
    auto* widget = dynamic_cast<WidgetEx*>(child);
    if (widget == nullptr) continue;
    const std::string& name = widget->name;
    // A "btnCenter<n>" child creates region n if needed and binds its centre plus the two-digit
    // padded back and haze pictures: region 3 looks for "imgRegionBack03".
    if (name.compare(0, kCentre.size(), kCentre) == 0) {
      int32_t r = 0;
      if (!StringToInt(name.substr(kCentre.size()), &r)) continue;
      AddRegion(GlobalMapRegion(), r);
      GlobalMapRegion& region = regions[r];
      region.centreWidget = widget;
      region.backWidget = map->FindChild(StrFormat("imgRegionBack%02i", r));
      region.hazeWidget = map->FindChild(StrFormat("imgRegionHaze%02i", r));
    } else if (name.compare(0, kPoint.size(), kPoint) == 0) {
      // At most 15 characters after "btnPoint" are read; "btnPoint3-12" gives rest "3-12", so
      // region 3 and point 12.
      const std::string rest = name.substr(kPoint.size(), 15);
      const size_t dash = rest.find('-');
      // A missing dash or an empty part, as in "btnPoint12" or "btnPoint3-", ends the binding with
      // false and leaves later children unbound; unparsable numbers skip only this child.
      if (dash == std::string::npos || dash == 0 || dash + 1 == rest.size()) return false;
      int32_t r = 0, p = 0;
      if (!StringToInt(rest.substr(0, dash), &r) || !StringToInt(rest.substr(dash + 1), &p)) continue;
      // A point binds only when its region's record already exists, from an earlier btnCenter
      // child or from before; -1 would resolve to the current region, so it is skipped.
      GlobalMapRegion* region = FindRegion(r);
      if (region == nullptr || r == kCurrent) continue;
      GlobalMapPoint& point = region->points[p];
      point.widget = widget;
      int32_t special = 0;
      const std::string specialText = widget->GetUserAttr("SpecialPoint", std::string());
      // Only a non-empty number changes special: "0" clears it, "2" sets it, and an absent or
      // unparsable attribute keeps the earlier value.
      if (!specialText.empty() && StringToInt(specialText, &special)) point.special = special != 0;
    }
  }
  return true;
}

void GlobalMap::UpdateWidgets() {
  for (auto& [id, region] : regions) {
    // The haze shows exactly while the region is disabled; the centre gets its special look once
    // the region is completed and is shown while the region is enabled.
    if (region.hazeWidget != nullptr) Show(region.hazeWidget, !region.enabled);
    if (region.centreWidget != nullptr) {
      ShowSpecial(region.centreWidget, region.completed);
      Show(region.centreWidget, region.enabled);
    }
    if (region.backWidget != nullptr && !region.justCompleted) {
      if (auto* view = dynamic_cast<MapRegionView*>(region.backWidget)) view->SetRegionCompleted(region.completed);
      region.backWidget->Invalidate();
    }
    for (auto& [pointId, point] : region.points) {
      if (point.widget == nullptr) continue;
      Show(point.widget, point.enabled && region.enabled);
      ShowSpecial(point.widget, point.visits > 0);
    }
  }
}

void GlobalMap::ForgetUnboundRecords() {
  for (auto region = regions.begin(); region != regions.end();) {
    // Points are pruned first, so a region whose only points were unbound and not special is left
    // with none and is erased below.
    std::erase_if(region->second.points,
                  [](const auto& entry) { return entry.second.widget == nullptr && !entry.second.special; });
    const GlobalMapRegion& record = region->second;
    const bool bound = record.centreWidget != nullptr || record.backWidget != nullptr || record.hazeWidget != nullptr;
    region = bound || !record.points.empty() ? std::next(region) : regions.erase(region);
  }
}

void GlobalMap::Reset() {
  currentRegion = 1;
  currentPoint = 0;
  replace = true;
  for (auto& [id, region] : regions) {
    region.completed = false;
    region.justCompleted = false;
    region.enabled = false;
    region.visits = 0;
    for (auto& [pointId, point] : region.points) {
      point.visits = 0;
      point.enabled = false;
    }
  }
}

}  // namespace Kite
