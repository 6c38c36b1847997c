// The stock of items the trading building offers. The scripts fill it with
// named bundles of the price table or item by item; the trading building,
// the scripts and the profile read and change it with the ItemMap operations.
#pragma once

#include <string>

#include "campaign/GameController.h"
#include "campaign/ItemMap.h"
#include "util/Singleton.h"

namespace Kite {

class Market : public tusm::singleton<Market>, public GameControllerListener {
 public:
  Market() = default;
  ~Market() override = default;

  // The market takes no notice of the days (it is never registered).
  void OnGameControllerEvent(int32_t code, int32_t value, int32_t extra) override;

  void Reset() { stock.clear(); }
  // Adds the named bundle into the stock (a sum of 0 leaves no entry); an
  // unknown name adds nothing. Always true.
  bool AddSupply(const std::string& bundle);

  // The trading building's purchase price of a base price at its level:
  // level 1 doubles it, level 2 adds half, any other level keeps it.
  static int32_t LevelPrice(int32_t basePrice, int32_t level);
  // Buys up to count units of item at unitPrice each, as many as the
  // player's money (item 7) pays for: the money goes into the stock, the
  // units to the player. Returns the units bought (0 for a price of 0).
  int32_t Buy(int32_t item, int32_t count, int32_t unitPrice);
  // Sells count units of item at unitPrice each: the units go into the
  // stock (the player's count stops at 0), the money to the player; the
  // market's money may go below 0.
  void Sell(int32_t item, int32_t count, int32_t unitPrice);

  ItemMap stock;  // item id -> count offered
};

}  // namespace Kite
