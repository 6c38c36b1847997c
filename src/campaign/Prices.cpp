// The price table and its reader.
#include "campaign/Prices.h"

#include "campaign/TableReading.h"
#include "resources/XMLParser.h"
#include "ui/AttributeValues.h"
#include "util/Common.h"

namespace Kite {

namespace {

// <item id price>: a base price.
void ReadBasePrice(const XMLItem& item, ItemMap& prices) {
  int32_t id = 0, price = 0;
  // Both attributes must parse; an item whose id or price does not is left out without a word.
  if (!ParseIntW(item.GetAttribute(L"id"), &id) || !WStringToInt(item.GetAttribute(L"price"), &price)) return;
  ItemMapSet(prices, id, price);
}

// <price id iN=count ...>: a named bundle; one without a name is dropped.
void ReadBundle(const XMLItem& item, std::map<std::string, ItemMap>& bundles) {
  std::string name;
  ItemMap entries;
  // Attribute order does not matter: the "id" may come after the entries and still names the
  // bundle.
  for (const auto& [attrName, value] : item.attributes) {
    if (attrName == L"id") {
      name = NarrowBytes(value);
      continue;
    }
    // Only attributes starting with 'i' are entries, the rest of the name being the item id:
    // i7="3" gives item 7 a count of 3.
    if (attrName.empty() || attrName[0] != L'i') continue;
    int32_t id = 0, count = 0;
    if (!ParseIntW(attrName.substr(1), &id) || !WStringToInt(value, &count)) continue;
    ItemMapSet(entries, id, count);
  }
  // A bundle of this name read before, from this file or an earlier Load, is replaced whole, not
  // merged.
  if (!name.empty()) bundles[name] = std::move(entries);
}

}  // namespace

bool Prices::Load(const std::string& path) {
  basePrices.clear();
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  if (!parser.OpenFile(path)) {
    ReportTableFault(path, "cannot be opened", "every cost, gain and supply is empty");
    return false;
  }
  return Read(parser);
}

bool Prices::Read(XMLParser& parser) {
  // Read into copies, so a file the parser gives up on leaves nothing half read.
  ItemMap prices;
  // Starting from the current bundles keeps those the file does not name; the base prices start
  // empty instead.
  std::map<std::string, ItemMap> named = bundles;
  int entriesRead = 0;
  XMLItem item;
  while (parser.NextItem(item)) {
    if (item.kind != XML_START) continue;
    if (item.value == L"items") {
      ReadElementContent(parser, item, [&](XMLItem& inner) {
        if (inner.value == L"item") {
          ReadBasePrice(inner, prices);
          // The count includes elements whose attributes fail to parse, so it only tells whether
          // the file named anything at all.
          ++entriesRead;
        }
        return false;
      });
    } else if (item.value == L"prices") {
      ReadElementContent(parser, item, [&](XMLItem& inner) {
        if (inner.value == L"price") {
          ReadBundle(inner, named);
          ++entriesRead;
        }
        return false;
      });
    }
  }
  if (parser.HasError()) {
    ReportTableError(parser, "price table");
    // The base prices end empty (Load cleared them already), and the bundles keep their previous
    // contents because named is thrown away.
    basePrices.clear();
    return false;
  }
  // An empty table is reported but still taken, so Read returns true.
  if (entriesRead == 0)
    ReportTableFault(parser.GetFileName(), "names no price and no bundle", "every cost, gain and supply is empty");
  basePrices = std::move(prices);
  bundles = std::move(named);
  return true;
}

ItemMap Prices::GetBundle(const std::string& name, const ItemMap& fallback) const {
  const ItemMap* bundle = FindBundle(name);
  return bundle != nullptr ? *bundle : fallback;
}

const ItemMap* Prices::FindBundle(const std::string& name) const {
  const auto it = bundles.find(name);
  return it == bundles.end() ? nullptr : &it->second;
}

}  // namespace Kite
