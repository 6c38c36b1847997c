// The campaign's current objective: a text and a list of items, each with
// its own text, a price in items the player must own (and usually pays) and
// the least levels of town buildings it needs. The scripts build it; the map
// screen completes the items whose requirements are met; the changed flag
// tells the map screen to show the objective again.
#pragma once

#include <map>
#include <string>

#include "campaign/ItemMap.h"
#include "util/Singleton.h"

namespace Kite {

struct ObjectiveItem {
  std::string textId;
  ItemMap price;      // item id -> count the player must own
  ItemMap buildings;  // building slot -> least level
  bool completed = false;
  bool payPrice = true;  // the price is paid when the check completes the item

  // Met when a price is set and owned and the buildings (if any) stand, or
  // when there is no price but buildings that stand. An item with neither
  // is never met.
  bool RequirementsMet() const;
};

class Objective : public tusm::singleton<Objective> {
 public:
  Objective() = default;
  ~Objective() override = default;

  // No items and no text; the changed flag stays.
  void Clear();
  // A new item takes the text; an existing one keeps its text, flags and
  // buildings. Either way its price becomes the named bundle. changed :=
  // whether the item is new. Always true.
  bool AddItem(const std::string& id, const std::string& itemTextId, const std::string& bundle);
  bool IsItem(const std::string& id) const { return items.count(id) != 0; }
  ObjectiveItem* FindItem(const std::string& id);
  bool SetItemPrice(const std::string& id, const std::string& bundle);
  // The least level for that building slot (0 removes the requirement).
  bool AddItemBuilding(const std::string& id, int32_t building, int32_t level);
  // Completes the item and takes its price from the player (whatever the
  // price flag says, and even below 0); false when unknown or done already.
  bool CompleteItem(const std::string& id);
  // Marks every item completed; nothing is paid, changed stays.
  void CompleteItems();
  bool AllRequirementsMet() const;
  // Completes every open item whose requirements are met (paying its price
  // when its flag says so); true when no open item is left.
  bool CheckAndCompleteItems();
  bool Completed() const;

  std::string textId;
  std::map<std::string, ObjectiveItem> items;
  bool changed = false;
};

}  // namespace Kite
