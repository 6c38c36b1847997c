// The trading building's stock.
#include "campaign/Market.h"

#include <algorithm>

#include "campaign/Player.h"
#include "campaign/Prices.h"

namespace Kite {

void Market::OnGameControllerEvent(int32_t, int32_t, int32_t) {}

int32_t Market::LevelPrice(int32_t basePrice, int32_t level) {
  // Example: base 11 gives 22 at level 1 and 16 at level 2, since the half rounds down; the 64-bit
  // product clamps instead of overflowing.
  if (level == 1) return ClampToInt32(int64_t(basePrice) * 2);
  if (level == 2) return ClampToInt32(int64_t(basePrice) + basePrice / 2);
  return basePrice;
}

int32_t Market::Buy(int32_t item, int32_t count, int32_t unitPrice) {
  Player* player = Player::instance();
  // A price of 0 or below returns here, before the division by it.
  if (player == nullptr || unitPrice <= 0) return 0;
  // Example: with money 50, price 20 and count 5 the player gets 2 units; a count below 1 also
  // ends in 0.
  const int32_t n = std::min(count, player->GetItem(Player::kMoney) / unitPrice);
  if (n < 1) return 0;
  const int32_t paid = ClampToInt32(int64_t(unitPrice) * n);  // at most the money held
  ItemMapAdd(stock, Player::kMoney, paid);
  ItemMapAdd(stock, item, -n);
  player->AddItem(item, n);
  player->AddItem(Player::kMoney, -paid);
  return n;
}

void Market::Sell(int32_t item, int32_t count, int32_t unitPrice) {
  Player* player = Player::instance();
  if (player == nullptr) return;
  const int32_t paid = ClampToInt32(int64_t(unitPrice) * count);
  // Nothing checks count or the market's money, which can go below 0 after this.
  ItemMapAdd(stock, Player::kMoney, ClampToInt32(-int64_t(paid)));
  ItemMapAdd(stock, item, count);
  player->AddItem(item, -count);
  player->AddItem(Player::kMoney, paid);
}

bool Market::AddSupply(const std::string& bundle) {
  if (const Prices* prices = Prices::instance())
    if (const ItemMap* supply = prices->FindBundle(bundle)) AddItemCounts(*supply, stock);
  return true;
}

}  // namespace Kite
