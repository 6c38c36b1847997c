// The player's state.
#include "campaign/Player.h"

namespace Kite {

void Player::AddItem(int32_t id, int32_t delta) {
  ItemMapAdd(items, id, delta);
  if (ItemMapGet(items, id) < 0) ItemMapSet(items, id, 0);
}

}  // namespace Kite
