// The town: its buildings, their level tables, building, production and the
// daily gains.
#include "campaign/Town.h"

#include <algorithm>
#include <cstdio>

#include "campaign/GameHelpers.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/TableReading.h"
#include "resources/XMLParser.h"
#include "ui/AttributeValues.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Level numbers above this are refused: a table naming level 2000000000
// would otherwise ask for that many levels.
constexpr int32_t kMaxLevels = 1000;

// Units per batch as the arithmetic uses them.
int32_t BatchUnits(const TownProduct& product) { return std::max<int32_t>(product.value, 1); }

// This is null when there is no player instance. Each caller below then does nothing and reports
// failure where it has a result.
ItemMap* Items() {
  Player* player = Player::instance();
  return player != nullptr ? &player->items : nullptr;
}

// The named bundle of the price table; empty when it has none.
ItemMap Bundle(const std::wstring& name) {
  // The name is narrowed to bytes for the lookup. Without a price table, every cost or gain reads
  // as an empty bundle.
  const Prices* prices = Prices::instance();
  return prices != nullptr ? prices->GetBundle(NarrowBytes(name)) : ItemMap();
}

// The attribute names the reader asks for, made once rather than on every
// element (the table has thousands).
const std::wstring kIdAttr = L"id", kNameAttr = L"name", kCostAttr = L"cost", kGainAttr = L"gain",
                   kValueAttr = L"value";

// The attribute's value, or null when the element has none.
const std::wstring* FindAttribute(const XMLItem& item, const std::wstring& name) {
  const auto it = item.attributes.find(name);
  return it == item.attributes.end() ? nullptr : &it->second;
}

// The level tables of one slot, as the reader fills them.
struct BuildingTable {
  std::string name;
  std::vector<TownLevel> levels;
};

// An entry whose id does not parse is dropped. A product named twice in a level shares one entry:
// a later cost replaces the earlier one only when given, and the value always comes from the
// latest entry.
void ReadProduct(const XMLItem& item, TownLevel& level) {
  int32_t id = 0;
  if (!ParseIntW(item.GetAttribute(kIdAttr), &id)) return;
  TownProduct& product = level.products[id];
  if (const std::wstring* cost = FindAttribute(item, kCostAttr)) product.cost = Bundle(*cost);
  int32_t value = 1;
  // A missing or unparsable value counts as 1. Together with the max below, "0" or "-3" also
  // become 1.
  if (!ParseIntW(item.GetAttribute(kValueAttr), &value)) value = 1;
  // A batch makes at least one unit: the batches of a stock are its units
  // divided by the value.
  product.value = std::max<int32_t>(value, 1);
}

// Level ids are 1-based. An id of 0, a negative id or an unparsable one skips the whole element,
// nested products included.
void ReadLevel(XMLParser& parser, XMLItem& item, BuildingTable& building) {
  int32_t id = 0;
  if (!ParseIntW(item.GetAttribute(kIdAttr), &id) || id < 1) {
    SkipElementContent(parser, item);
    return;
  }
  if (id > kMaxLevels) {
    std::fprintf(stderr, "%s:%d: level %d is above the last level %d; it is skipped\n",
                 EchoText(parser.GetFileName()).c_str(), static_cast<int>(parser.GetCurrentLine()),
                 static_cast<int>(id), static_cast<int>(kMaxLevels));
    SkipElementContent(parser, item);
    return;
  }
  // The table only grows. For example, level 3 read first gives three levels, and levels 1 and 2
  // stay empty (no cost, gain or products) until the table names them.
  if (building.levels.size() < static_cast<size_t>(id)) building.levels.resize(static_cast<size_t>(id));
  TownLevel& level = building.levels[static_cast<size_t>(id) - 1];
  if (const std::wstring* cost = FindAttribute(item, kCostAttr)) level.cost = Bundle(*cost);
  if (const std::wstring* gain = FindAttribute(item, kGainAttr)) level.gain = Bundle(*gain);
  // Only "products" children are read here. Any other child, including a "product" outside
  // "products", is passed over by the depth count.
  ReadElementContent(parser, item, [&](XMLItem& inner) {
    if (inner.value != L"products") return false;
    ReadElementContent(parser, inner, [&](XMLItem& entry) {
      // Returning false for each entry lets the walk step over whatever an entry holds.
      if (entry.value == L"product") ReadProduct(entry, level);
      return false;
    });
    return true;
  });
}

// The id picks one of the nine slots; anything outside them skips the element. The name is set
// from every element naming the slot, but levels are never cleared, so a slot named twice merges
// its level tables.
void ReadBuilding(XMLParser& parser, XMLItem& item, std::array<BuildingTable, Town::kBuildingCount>& table) {
  int32_t id = 0;
  if (!ParseIntW(item.GetAttribute(kIdAttr), &id) || id < 0 || id >= Town::kBuildingCount) {
    SkipElementContent(parser, item);
    return;
  }
  BuildingTable& building = table[static_cast<size_t>(id)];
  building.name = NarrowBytes(item.GetAttribute(kNameAttr));
  ReadElementContent(parser, item, [&](XMLItem& inner) {
    if (inner.value != L"level") return false;
    ReadLevel(parser, inner, building);
    return true;
  });
}

}  // namespace

// ---------------------------------------------------------------- levels

TownProduct* TownLevel::FindProduct(int32_t product) {
  const auto it = products.find(product);
  return it == products.end() ? nullptr : &it->second;
}

const TownProduct* TownLevel::FindProduct(int32_t product) const {
  const auto it = products.find(product);
  return it == products.end() ? nullptr : &it->second;
}

// For example, cost {1:2, 3:5} against stock {1:7, 3:12} gives batches 3 and 2, so the result is
// 2. A negative stock count gives 0. When no entry is positive, limited stays false and the result
// is 0.
int32_t ProductionCount(const ItemMap& cost, const ItemMap& stock) {
  bool limited = false;
  int32_t most = 0;
  for (const auto& [id, n] : cost) {
    if (n <= 0) continue;
    const int32_t batches = std::max<int32_t>(ItemMapGet(stock, id) / n, 0);
    most = limited ? std::min(most, batches) : batches;
    limited = true;
  }
  return most;
}

// ---------------------------------------------------------------- buildings

TownLevel* TownBuilding::GetLevel(int32_t n) {
  // Level 0, meaning not built, gives null, so CurrentLevel of an unbuilt building is null.
  if (n < 1 || n > LevelCount()) return nullptr;
  return &levels[static_cast<size_t>(n) - 1];
}

const TownLevel* TownBuilding::GetLevel(int32_t n) const {
  if (n < 1 || n > LevelCount()) return nullptr;
  return &levels[static_cast<size_t>(n) - 1];
}

TownLevel& TownBuilding::GetOrCreateLevel(int32_t n) {
  // An n below 1 is taken as 1. The table only grows.
  const size_t count = static_cast<size_t>(std::max<int32_t>(n, 1));
  if (levels.size() < count) levels.resize(count);
  return levels[count - 1];
}

// Any level in the table may be chosen, not just the next one. The cost is taken only after the
// whole of it is checked.
bool TownBuilding::Upgrade(int32_t n) {
  const TownLevel* target = GetLevel(n);
  ItemMap* items = Items();
  if (target == nullptr || items == nullptr || !ItemMapCovers(target->cost, *items)) return false;
  SubtractItemCounts(target->cost, *items);
  level = n;
  return true;
}

void TownBuilding::CollectGain() {
  const TownLevel* current = CurrentLevel();
  ItemMap* items = Items();
  if (current != nullptr && items != nullptr) AddItemCounts(current->gain, *items);
}

// The stock holds units, not batches: 3 batches at value 4 store 12. The product is computed in 64
// bits and clamped, so a large count cannot wrap.
bool TownBuilding::Produce(int32_t product, int32_t count) {
  const TownLevel* current = CurrentLevel();
  const TownProduct* recipe = current != nullptr ? current->FindProduct(product) : nullptr;
  if (recipe == nullptr) return false;
  ItemMapSet(stock, product, ClampToInt32(int64_t(count) * BatchUnits(*recipe)));
  return true;
}

// Integer division, so 12 units at value 4 give 3. The recipe comes from the current level, so a
// product the level lacks gives false.
bool TownBuilding::StockBatches(int32_t product, int32_t& batches) const {
  const TownLevel* current = CurrentLevel();
  const TownProduct* recipe = current != nullptr ? current->FindProduct(product) : nullptr;
  if (recipe == nullptr) return false;
  batches = ItemMapGet(stock, product) / BatchUnits(*recipe);
  return true;
}

// This works on a copy of the player's items. Each other ordered product's cost times its batches
// is taken off the copy first. This product's own order is not taken off, so the result is what an
// order could be replaced with.
int32_t TownBuilding::MostBatches(int32_t product) const {
  const TownLevel* current = CurrentLevel();
  const TownProduct* recipe = current != nullptr ? current->FindProduct(product) : nullptr;
  const Player* player = Player::instance();
  if (recipe == nullptr || player == nullptr) return 0;
  ItemMap left = player->items;
  for (const auto& [other, units] : stock) {
    if (other == product) continue;
    // Stock entries for products the current level does not make take nothing.
    if (const TownProduct* otherRecipe = current->FindProduct(other))
      SubtractItemCounts(ScaleItemCounts(otherRecipe->cost, units / BatchUnits(*otherRecipe)), left);
  }
  return ProductionCount(recipe->cost, left);
}

// Products missing from the current level are not paid for. The stock stays in place for
// CollectStock to hand over.
bool TownBuilding::PayForStock() {
  const TownLevel* current = CurrentLevel();
  ItemMap* items = Items();
  if (stock.empty() || current == nullptr || items == nullptr) return false;
  for (const auto& [product, units] : stock)
    if (const TownProduct* recipe = current->FindProduct(product))
      SubtractItemCounts(ScaleItemCounts(recipe->cost, units / BatchUnits(*recipe)), *items);
  return true;
}

// This does not depend on the level: every unit in the stock is added, whichever level ordered it.
bool TownBuilding::CollectStock() {
  ItemMap* items = Items();
  if (stock.empty() || items == nullptr) return false;
  AddItemCounts(stock, *items);
  stock.clear();
  return true;
}

// ---------------------------------------------------------------- town

Town::Town() {
  // The pointer is kept so the destructor can tell whether this same controller still exists.
  mController = GameController::instance();
  if (mController != nullptr) mController->add_listener(this);
}

Town::~Town() {
  // The controller is deleted after the town; one that went first is not touched.
  if (mController != nullptr && GameController::instance() == mController) mController->remove_listener(this);
}

TownBuilding* Town::GetBuilding(int32_t index) {
  if (index < 0 || index >= kBuildingCount) return nullptr;
  return &buildings[static_cast<size_t>(index)];
}

ItemMap Town::GetBuildingLevels() const {
  ItemMap levels;
  // The keys are slot indices 0 to 8 and the values are the built levels.
  for (int32_t slot = 0; slot < kBuildingCount; ++slot) ItemMapSet(levels, slot, buildings[static_cast<size_t>(slot)].level);
  return levels;
}

void Town::Reset() {
  enabled = false;
  for (TownBuilding& building : buildings) {
    building.level = 0;
    building.stock.clear();
  }
  decor.clear();
}

bool Town::Load() {
  XMLParser parser;
  // A single-byte encoding makes every character one byte, which is what NarrowBytes expects.
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  if (!parser.OpenFile("data/xml/town.xml")) {
    ReportTableFault("data/xml/town.xml", "cannot be opened", "the town offers nothing to build");
    return false;
  }
  return Read(parser);
}

bool Town::Read(XMLParser& parser) {
  // Read into copies of the tables, so a table the parser gives up on leaves
  // the town as it was.
  std::array<BuildingTable, kBuildingCount> table;
  // The copies start from the current tables, so what a file does not name is kept, and a second
  // read merges into the first.
  for (size_t i = 0; i < table.size(); ++i) {
    table[i].name = buildings[i].name;
    table[i].levels = buildings[i].levels;
  }
  int buildingsRead = 0;
  XMLItem item;
  // Every "town" element in the file is read, not only the first one.
  while (parser.NextItem(item)) {
    if (item.kind != XML_START || item.value != L"town") continue;
    ReadElementContent(parser, item, [&](XMLItem& inner) {
      if (inner.value != L"buildings") return false;
      ReadElementContent(parser, inner, [&](XMLItem& entry) {
        if (entry.value != L"building") return false;
        ReadBuilding(parser, entry, table);
        // Elements skipped for a bad id still count as read.
        ++buildingsRead;
        return true;
      });
      return true;
    });
  }
  if (parser.HasError()) {
    ReportTableError(parser, "town table");
    return false;
  }
  // With no building read, the tables are taken unchanged and the result is still true.
  if (buildingsRead == 0)
    ReportTableFault(parser.GetFileName(), "names no building", "the town offers nothing to build");
  for (size_t i = 0; i < table.size(); ++i) {
    buildings[i].name = std::move(table[i].name);
    buildings[i].levels = std::move(table[i].levels);
  }
  return true;
}

void Town::OnGameControllerEvent(int32_t code, int32_t, int32_t) {
  // Every other controller event is ignored.
  if (code != kDayPassed || !enabled) return;
  for (TownBuilding& building : buildings) building.CollectGain();
}

}  // namespace Kite
