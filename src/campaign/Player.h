// The state of the player whose profile is selected: the name, the items
// owned (resources, money, bonus items), the tutorial marks and the flags the
// scripts keep. The profile file saves and restores it; other code reads and
// changes the three maps directly with the ItemMap operations.
#pragma once

#include <cstdint>
#include <string>

#include "campaign/ItemMap.h"
#include "util/Singleton.h"

namespace Kite {

class Player : public tusm::singleton<Player> {
 public:
  static constexpr int32_t kMoney = 7;
  static constexpr int32_t kHint = 14;  // the first bonus item; 14 to 20 are the bonus items

  Player() = default;
  ~Player() override = default;

  // count(id) + delta, never below 0 (a count of 0 leaves no entry).
  void AddItem(int32_t id, int32_t delta);
  int32_t GetItem(int32_t id) const { return ItemMapGet(items, id); }

  // Defined with the profile file: Reset empties the maps, names the player
  // "Player" and resets the world map, the town, the objective and the market
  // stock; the other two read and write a whole profile.
  void Reset();
  bool LoadProfile(const std::string& path);
  bool SaveProfile(const std::string& path);

  std::wstring name;  // empty until a profile is loaded
  ItemMap items;      // item id -> count owned
  ItemMap tutorials;  // tutorial id -> value
  ItemMap flags;      // flag id -> value (the scripts')
};

}  // namespace Kite
