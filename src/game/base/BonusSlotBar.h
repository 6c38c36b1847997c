// The seven bonus slots of a game screen: per slot a button showing how many
// of the slot's bonus item the player owns (items 14 to 20: the hint and the
// six spells) and a renewal bar over it that runs down after each use, while
// the slot cannot be used again.
#pragma once

#include <array>
#include <cstdint>

namespace Kite {

class ButtonExWidget;
class ProgressExWidget;

class BonusSlotBar {
 public:
  static constexpr int32_t kSlotCount = 7;
  static constexpr int32_t kFirstItem = 14;  // slot i shows item 14 + i

  struct Slot {
    ButtonExWidget* button = nullptr;       // the screen's child "Slot<i>"
    ProgressExWidget* renewal = nullptr;    // the screen's child "SlotRenewal<i>"
  };

  void Clear();
  // Count text (2 and more), visibility, frozen while the renewal bar moves.
  void RefreshSlot(int32_t i);
  void RefreshAll();
  // Every renewal bar hidden and set to 0 (value and target).
  void DisableAll();
  Slot* GetSlot(int32_t i);
  // The bar runs from full to empty when the player still owns the item; a
  // bar that cannot move (a step of 0 or less) starts nothing, so the slot
  // never stays frozen. Then the slot is refreshed.
  void StartRenewal(int32_t i);
  // One item of the slot used (never below 0) and its renewal started;
  // false for a slot outside 0..6.
  bool UseItem(int32_t i);

  // Whether the renewal bar is moving (not resting).
  static bool IsRenewing(const ProgressExWidget* bar);

  std::array<Slot, kSlotCount> slots{};
};

}  // namespace Kite
