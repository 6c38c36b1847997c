// The objective and its items.
#include "campaign/Objective.h"

#include "campaign/GameHelpers.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"

namespace Kite {

namespace {

ItemMap Bundle(const std::string& name) {
  const Prices* prices = Prices::instance();
  // Without a price table the result is an empty map, a price that nothing has to pay.
  return prices != nullptr ? prices->GetBundle(name) : ItemMap();
}

void Pay(const ItemMap& price) {
  if (Player* player = Player::instance()) SubtractItemCounts(price, player->items);
}

}  // namespace

bool ObjectiveItem::RequirementsMet() const {
  const Player* player = Player::instance();
  const ItemMap noItems;
  // Without a player, any non-empty price counts as not covered.
  const bool priceCovered = ItemMapCovers(price, player != nullptr ? player->items : noItems);
  const Town* town = Town::instance();
  const bool buildingsStand = ItemMapCovers(buildings, town != nullptr ? town->GetBuildingLevels() : ItemMap());
  // With a price, it must be covered and any building levels reached; without one, at least one
  // building level is needed, so an item with neither is never met.
  if (!price.empty()) return priceCovered && (buildings.empty() || buildingsStand);
  return !buildings.empty() && buildingsStand;
}

void Objective::Clear() {
  items.clear();
  textId.clear();
}

bool Objective::AddItem(const std::string& id, const std::string& itemTextId, const std::string& bundle) {
  auto [it, inserted] = items.try_emplace(id);
  if (inserted) it->second.textId = itemTextId;
  it->second.price = Bundle(bundle);
  // changed tells whether this call added the item; re-adding keeps the text id, replaces the
  // price and sets changed back to false.
  changed = inserted;
  return true;
}

ObjectiveItem* Objective::FindItem(const std::string& id) {
  const auto it = items.find(id);
  return it == items.end() ? nullptr : &it->second;
}

bool Objective::SetItemPrice(const std::string& id, const std::string& bundle) {
  ObjectiveItem* item = FindItem(id);
  if (item == nullptr) return false;
  item->price = Bundle(bundle);
  return true;
}

bool Objective::AddItemBuilding(const std::string& id, int32_t building, int32_t level) {
  ObjectiveItem* item = FindItem(id);
  if (item == nullptr) return false;
  // A level of 0 removes the building from the requirements.
  ItemMapSet(item->buildings, building, level);
  return true;
}

bool Objective::CompleteItem(const std::string& id) {
  ObjectiveItem* item = FindItem(id);
  // An item already completed returns false, so its price is paid only once; unlike
  // CheckAndCompleteItems, the price is paid whatever payPrice says.
  if (item == nullptr || item->completed) return false;
  changed = true;
  Pay(item->price);
  item->completed = true;
  return true;
}

void Objective::CompleteItems() {
  // This neither pays any price nor sets changed.
  for (auto& [id, item] : items) item.completed = true;
}

bool Objective::AllRequirementsMet() const {
  for (const auto& [id, item] : items)
    if (!item.completed && !item.RequirementsMet()) return false;
  return true;
}

bool Objective::CheckAndCompleteItems() {
  bool result = true;
  // The loop goes on past an unmet item, so every item that can be completed is; the result is
  // true only when none was left unmet.
  for (auto& [id, item] : items) {
    if (item.completed) continue;
    if (!item.RequirementsMet()) {
      result = false;
      continue;
    }
    if (item.payPrice) Pay(item.price);
    item.completed = true;
    changed = true;
  }
  return result;
}

bool Objective::Completed() const {
  for (const auto& [id, item] : items)
    if (!item.completed) return false;
  return true;
}

}  // namespace Kite
