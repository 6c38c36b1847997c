// The economy's table, read once while loading from data/xml/prices.xml: a
// base price for each item (what the trading building charges) and named
// bundles of item counts, which town costs and gains, objective prices, the
// market's supplies and the scripts name.
//
// Loaded on the loading thread; the main thread uses it only after loading
// has ended, so it has no lock.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "campaign/ItemMap.h"
#include "util/Singleton.h"

namespace Kite {

class XMLParser;

class Prices : public tusm::singleton<Prices> {
 public:
  Prices() = default;
  ~Prices() override = default;

  // Empties the base prices and reads the table; each bundle the file names
  // replaces the one of that name, others stay. False when the file cannot
  // be opened or the parser stops on it: then nothing of the file is taken
  // (the base prices stay empty) and the parser's reason is reported.
  bool Load(const std::string& path);
  // The reading of Load from an opened parser (a file or memory).
  bool Read(XMLParser& parser);

  // The base price; 0 for an item without one.
  int32_t GetPrice(int32_t item) const { return ItemMapGet(basePrices, item); }
  // The bundle of that name (compared exactly), else the fallback.
  ItemMap GetBundle(const std::string& name, const ItemMap& fallback = ItemMap()) const;
  const ItemMap* FindBundle(const std::string& name) const;

  std::map<std::string, ItemMap> bundles;
  ItemMap basePrices;
};

}  // namespace Kite
