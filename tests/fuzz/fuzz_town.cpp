// Reads arbitrary bytes as the town table (one byte per character) against a
// small price table, then builds every level read, orders every product,
// pays, collects and lets a day pass.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "campaign/GameController.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"
#include "resources/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two prices sit at the two ends of int32 and one is negative, so the price arithmetic that
  // reading, producing and paying do is run at its limits.
  static const char kPrices[] =
      "<prices><price id=\"a\" i0=\"2\" i7=\"5\"/><price id=\"b\" i1=\"-3\" i2=\"2147483647\"/>"
      "<price id=\"c\" i0=\"-2147483648\"/></prices>";
  Kite::Prices prices;
  {
    Kite::XMLParser parser;
    parser.ForceEncoding(Kite::XML_ENCODING_SINGLE_BYTE);
    parser.OpenMemory(kPrices, std::strlen(kPrices), "prices.xml");
    prices.Read(parser);
  }
  Kite::GameController controller;
  Kite::Town town;
  Kite::Player player;
  // Item 7 starts at the largest int32, so any stock added to it or charged against it meets the
  // limit at once.
  player.items = {{0, 1000}, {1, 5}, {7, 2147483647}};
  Kite::XMLParser parser;
  parser.ForceEncoding(Kite::XML_ENCODING_SINGLE_BYTE);
  // The town is read only when the parser opens the bytes.
  if (parser.OpenMemory(data, size, "fuzz_town.xml")) town.Read(parser);
  town.enabled = true;
  for (Kite::TownBuilding& building : town.buildings) {
    // Levels are taken in order from 1, and each is upgraded to before it is made current.
    for (int32_t level = 1; level <= building.LevelCount(); ++level) {
      building.Upgrade(level);
      building.level = level;
      for (const auto& [product, recipe] : building.CurrentLevel()->products) {
        // For a non-negative most, this asks for between 1 and 1000 batches: 2500 gives 501. It
        // always asks for at least one, even when none can be afforded.
        building.Produce(product, building.MostBatches(product) % 1000 + 1);
        int32_t batches = 0;
        building.StockBatches(product, batches);
      }
      building.PayForStock();
      building.CollectStock();
    }
  }
  controller.ChangeDay();
  (void)town.GetBuildingLevels();
  Kite::Player::reset_instance();
  Kite::Town::reset_instance();
  Kite::GameController::reset_instance();
  Kite::Prices::reset_instance();
  return 0;
}
