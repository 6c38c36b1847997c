// The balance game screen: objects of known weight wait in a list; the first
// flies onto the left pan, the player puts known weights on the pans until
// the beam settles level, then the object flies to the counter and the next
// one comes. The level is won when the list runs out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/balance/BalanceField.h"
#include "game/balance/BalanceLevel.h"
#include "game/base/GameBase.h"
#include "game/base/GameCompleteMenu.h"

namespace Kite {

class ListViewItemWidget;
class ListViewWidget;
class StaticWidget;

class BalanceGame : public GameBase, public BalanceFieldListener {
 public:
  enum Result : int32_t { RESULT_TIME = 0, RESULT_ITEMS = 1, RESULT_LEFT = 2 };
  // What a flight carries: the next object onto the pan, a weighed one to the counter.
  enum Payload : int32_t { PAYLOAD_TO_PAN = 0, PAYLOAD_TO_COUNTER = 1 };
  static constexpr const char* kLevelFolder = "data/levels/balance/";

  BalanceGame();
  ~BalanceGame() override;

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void StartLevel(const std::string& levelName) override;
  void OnStartStopAnimationEnd(int32_t stop) override;
  void UseSlot(int32_t slot) override;
  void OnFieldEvent(int32_t event, BalanceField* sender, BalanceWeight* weight) override;
  void OnCarrierEvent(int32_t event, CarrierWidget* sender, CarrierElement* element) override;

  void FillItemList();
  void LaunchNextSpecial();
  void FlySpecialAway();

  // The objects in the list, the current one first.
  using Entry = std::pair<ListViewItemWidget*, std::shared_ptr<BalanceLevelItem>>;
  const std::vector<Entry>& GetEntries() const { return entries; }
  const BalanceLevel& GetLevel() const { return *level; }

  BalanceField* field = nullptr;       // "GameField"
  ListViewWidget* itemList = nullptr;  // "ItemList"
  StaticWidget* counter = nullptr;     // "Stat"

 private:
  // Only a flight whose object belongs to the level now played arrives.
  bool IsLevelItem(const void* record) const;
  void SettleOnPan();
  void RefreshCounter();
  // The current object arrives on the left pan.
  void PutOnThePan(const std::shared_ptr<BalanceLevelItem>& item);
  // A weighed object arrives at the counter (from the carrier, or at once
  // when nothing can carry it); the next one comes, or the level is won.
  void CountWeighed(CarrierWidget* from, const MoverPoint& at);

  std::unique_ptr<BalanceLevel> level;
  std::vector<Entry> entries;
  std::shared_ptr<BalanceLevelItem> specialItem;  // on the left pan (its picture is shown there)
};

// The result dialog of a balance level: results 0 to 2, the play time written as a time.
class BalanceCompleteMenu : public GameCompleteMenu {
 public:
  BalanceCompleteMenu();
  std::wstring GetParamText(int32_t index, int32_t value) override;
};

}  // namespace Kite
