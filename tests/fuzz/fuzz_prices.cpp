// Reads arbitrary bytes as the price table (one byte per character), then
// supplies the market with every bundle read and looks the prices up.
#include <cstddef>
#include <cstdint>

#include "campaign/Market.h"
#include "campaign/Prices.h"
#include "resources/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kite::Prices prices;
  Kite::Market market;
  Kite::XMLParser parser;
  parser.ForceEncoding(Kite::XML_ENCODING_SINGLE_BYTE);
  if (parser.OpenMemory(data, size, "fuzz_prices.xml")) prices.Read(parser);
  for (const auto& [name, bundle] : prices.bundles) {
    market.AddSupply(name);
    for (const auto& [item, count] : bundle) (void)prices.GetPrice(item);
  }
  Kite::Market::reset_instance();
  Kite::Prices::reset_instance();
  return 0;
}
