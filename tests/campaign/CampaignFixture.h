// The campaign's singletons as the application makes them, and tables read
// from texts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "campaign/GameController.h"
#include "campaign/GlobalMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"
#include "resources/XMLParser.h"

namespace Kite {

// Each test gets new campaign singletons from SetUp, and TearDown deletes them.
class CampaignFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    controller = new GameController();
    map = new GlobalMap();
    town = new Town();
    market = new Market();
    prices = new Prices();
    objective = new Objective();
    player = new Player();
  }
  // Each delete is followed by that class's reset_instance. The teardown order (map, market, town,
  // player, controller, prices, objective) differs from the order of creation.
  void TearDown() override {
    delete map;
    GlobalMap::reset_instance();
    delete market;
    Market::reset_instance();
    delete town;
    Town::reset_instance();
    delete player;
    Player::reset_instance();
    delete controller;
    GameController::reset_instance();
    delete prices;
    Prices::reset_instance();
    delete objective;
    Objective::reset_instance();
  }

  // Reads the text as single-byte XML under the name "prices.xml". Gives false when the parser
  // cannot open it, otherwise whatever Prices::Read returns.
  bool ReadPrices(const std::string& text) {
    XMLParser parser;
    parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
    if (!parser.OpenMemory(text.data(), text.size(), "prices.xml")) return false;
    return prices->Read(parser);
  }
  // A reading of a table and what it says on standard error.
  struct SaidCase {
    const char* what;
    std::function<bool()> read;
    bool readOk;
    std::string said;
  };
  // Captures standard error around each read on its own. It compares the read's result and the
  // whole captured text exactly, so an empty said means nothing may be written.
  static void ExpectEachSaid(const std::vector<SaidCase>& cases) {
    for (const SaidCase& c : cases) {
      SCOPED_TRACE(c.what);
      testing::internal::CaptureStderr();
      EXPECT_EQ(c.read(), c.readOk);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
  }
  // Same as ReadPrices, but under "town.xml" into the Town.
  bool ReadTown(const std::string& text) {
    XMLParser parser;
    parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
    if (!parser.OpenMemory(text.data(), text.size(), "town.xml")) return false;
    return town->Read(parser);
  }

  // These stay null until SetUp runs.
  GameController* controller = nullptr;
  GlobalMap* map = nullptr;
  Town* town = nullptr;
  Market* market = nullptr;
  Prices* prices = nullptr;
  Objective* objective = nullptr;
  Player* player = nullptr;
};

}  // namespace Kite
