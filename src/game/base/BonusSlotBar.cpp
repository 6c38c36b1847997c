/*
 * Keeps the bonus slot buttons in step with the player's item counts. RefreshSlot shows the count,
 * hides a slot the player has none of, and freezes a slot while its renewal bar is moving. UseItem
 * spends one item and calls StartRenewal, which sets the bar from 1 towards 0 and then refreshes
 * the slot.
 */
#include "game/base/BonusSlotBar.h"

#include <cmath>
#include <string>

#include "campaign/ItemMap.h"
#include "campaign/Player.h"
#include "ui/ButtonExWidget.h"
#include "ui/ProgressExWidget.h"

namespace Kite {

namespace {

int32_t PlayerCount(int32_t item) {
  const Player* player = Player::instance();
  // With no player every count reads 0, so every slot is hidden.
  return player != nullptr ? player->GetItem(item) : 0;
}

}  // namespace

bool BonusSlotBar::IsRenewing(const ProgressExWidget* bar) { return bar != nullptr && !bar->IsResting(); }

void BonusSlotBar::Clear() { slots = {}; }

BonusSlotBar::Slot* BonusSlotBar::GetSlot(int32_t i) {
  if (i < 0 || i >= kSlotCount) return nullptr;
  return &slots[static_cast<size_t>(i)];
}

void BonusSlotBar::RefreshSlot(int32_t i) {
  Slot* slot = GetSlot(i);
  if (slot == nullptr || slot->button == nullptr) return;
  const int32_t count = PlayerCount(kFirstItem + i);
  // A count of 1 shows the button with no number; for example, 3 shows "3".
  slot->button->SetText(count >= 2 ? std::to_wstring(count) : std::wstring());
  slot->button->SetVisible(count != 0);
  ProgressExWidget* bar = slot->renewal;
  if (bar == nullptr) return;
  const bool renewing = IsRenewing(bar);
  slot->button->SetFrozen(renewing);
  // The bar is shown only while it is moving and the slot still has items.
  bar->SetVisible(count != 0 && renewing);
  bar->mouseVisible = false;  // presses reach the button beneath
}

void BonusSlotBar::RefreshAll() {
  for (int32_t i = 0; i < kSlotCount; ++i) RefreshSlot(i);
}

void BonusSlotBar::DisableAll() {
  for (Slot& slot : slots) {
    if (slot.renewal == nullptr) continue;
    slot.renewal->SetVisible(false);
    slot.renewal->SetValue(0);
    slot.renewal->SetTarget(0);
  }
}

void BonusSlotBar::StartRenewal(int32_t i) {
  Slot* slot = GetSlot(i);
  // Renewal starts only if the player still owns at least one of the item after spending it.
  if (slot != nullptr && slot->renewal != nullptr && PlayerCount(kFirstItem + i) >= 1) {
    ProgressExWidget* bar = slot->renewal;
    // A delta that is not finite would never let the bar come to rest either, so such a bar is
    // also left unset.
    if (std::isfinite(bar->delta) && bar->delta > 0) {
      bar->SetValue(1);
      bar->SetTarget(0);
    }
  }
  RefreshSlot(i);
}

bool BonusSlotBar::UseItem(int32_t i) {
  if (GetSlot(i) == nullptr) return false;
  if (Player* player = Player::instance()) {
    const int32_t count = player->GetItem(kFirstItem + i);
    // Spending from a count of 0 keeps it at 0, and the renewal still starts.
    ItemMapSet(player->items, kFirstItem + i, count > 0 ? count - 1 : 0);
  }
  StartRenewal(i);
  return true;
}

}  // namespace Kite
