// The player's town: nine building slots, each with a name and a table of
// levels read from data/xml/town.xml (costs, daily gains and the products a
// level makes, as named bundles of the price table resolved when read), the
// level the player has built, and the stock of a production in progress;
// the town's enabled flag and the decor the scripts set. Each day that
// passes while the town is enabled, every built building pays its level's
// gain into the player's items.
//
// The level tables are read on the loading thread; the main thread uses them
// only after loading has ended, so they have no lock.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "campaign/GameController.h"
#include "campaign/ItemMap.h"
#include "util/Singleton.h"

namespace Kite {

class XMLParser;

struct TownProduct {
  ItemMap cost;       // the materials of one batch
  int32_t value = 1;  // units one batch makes; the table's values below 1 count 1
};

struct TownLevel {
  ItemMap cost;  // what building or upgrading to this level takes
  ItemMap gain;  // what the building yields each day at this level
  std::map<int32_t, TownProduct> products;

  TownProduct* FindProduct(int32_t product);
  const TownProduct* FindProduct(int32_t product) const;
};

// The whole batches a stock pays at cost per batch: the least of stock[m] / n
// over the cost's entries, 0 for an empty cost or a stock short of one batch.
// Entries that are not positive limit nothing.
int32_t ProductionCount(const ItemMap& cost, const ItemMap& stock);

class TownBuilding {
 public:
  // Level n (from 1), or null.
  TownLevel* GetLevel(int32_t n);
  const TownLevel* GetLevel(int32_t n) const;
  TownLevel* CurrentLevel() { return GetLevel(level); }
  const TownLevel* CurrentLevel() const { return GetLevel(level); }
  // The level an upgrade leads to, or null: none above the last level of
  // the table, nor above a level a profile or a script set as high as the
  // numbers go.
  TownLevel* NextLevel() { return level < std::numeric_limits<int32_t>::max() ? GetLevel(level + 1) : nullptr; }
  const TownLevel* NextLevel() const {
    return level < std::numeric_limits<int32_t>::max() ? GetLevel(level + 1) : nullptr;
  }
  // For the reader: grows the table to n levels (n at least 1).
  TownLevel& GetOrCreateLevel(int32_t n);
  int32_t LevelCount() const { return static_cast<int32_t>(levels.size()); }

  // Builds or upgrades to level n when the player's items cover its cost,
  // taking the cost from them.
  bool Upgrade(int32_t n);
  // Adds the current level's gain into the player's items.
  void CollectGain();
  // Orders count batches of product (count x value units; 0 cancels it).
  bool Produce(int32_t product, int32_t count);
  // The batches of product now ordered.
  bool StockBatches(int32_t product, int32_t& batches) const;
  // The most batches of product the player's items pay for, after the
  // materials that this building's orders of its other products take.
  int32_t MostBatches(int32_t product) const;
  // Takes the materials of every order from the player's items (counts may
  // go below 0).
  bool PayForStock();
  // Adds the whole stock into the player's items and empties it.
  bool CollectStock();

  std::string name;
  int32_t level = 0;  // 0: not built
  ItemMap stock;      // product id -> units of the production in progress
  std::vector<TownLevel> levels;
};

class Town : public tusm::singleton<Town>, public GameControllerListener {
 public:
  static constexpr int32_t kBuildingCount = 9;

  // Registers with the game controller, when there is one, for the days.
  Town();
  ~Town() override;

  TownBuilding* GetBuilding(int32_t index);
  // Slot -> current level, for slots that are built.
  ItemMap GetBuildingLevels() const;
  // Not enabled, nothing built, no decor, no production in progress (it is
  // not saved: a change of player must not hand one player's order to the
  // next); names and level tables stay.
  void Reset();
  // Reads data/xml/town.xml (see Read).
  bool Load();
  // Reads the level tables from an opened parser into the slots (levels and
  // products the table names are filled again; nothing is removed). When the
  // parser stops on the table nothing of it is taken, the reason is reported
  // and the result is false.
  bool Read(XMLParser& parser);

  // A day passed: when enabled, every building pays its gain.
  void OnGameControllerEvent(int32_t code, int32_t value, int32_t extra) override;

  std::array<TownBuilding, kBuildingCount> buildings;
  bool enabled = false;
  ItemMap decor;  // decor object id -> value (shown when not 0)

 private:
  GameController* mController = nullptr;  // the one registered with
};

}  // namespace Kite
