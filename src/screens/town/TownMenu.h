// The town screen ("TownMenu"): the town picture ("Town") with its nine
// building slots, for each slot a building button ("btnBuilding<i>") that
// opens the building's own dialog ("Building<i>Menu"), an action button
// ("btnActionBuilding<i>") that builds or upgrades after a yes/no question,
// and a flag ("Flag<i>Image") on buildings that unmet objectives need; the
// player's item counts ("sttItem<nn>"), tips over the buttons and the way
// back to the map ("btnMap", glowing through "MapButtonEffect" once every
// objective is met). When a production dialog closes with an order the
// screen pays for it, plays the building's production and then sends the
// product, which flies from the building to its count ("Carrier") and then
// reaches the player's items. While an animation or a delivery runs
// the map button is frozen.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "game/base/CarrierWidget.h"
#include "screens/town/TownWidget.h"
#include "ui/EventManager.h"
#include "ui/MenuExWidget.h"
#include "ui/MenuSwitcher.h"

namespace Kite {

class EffectWidget;
class ListViewWidget;
class StaticWidget;
class TipWidget;
class Town;

class TownMenu : public MenuExWidget,
                 public MenuListener,
                 public EventListener,
                 public TownListener,
                 public CarrierListener,
                 public SwitcherListener {
 public:
  static constexpr int32_t kSlots = 9;
  static constexpr int32_t kTownTutorial = 6;  // shown once per profile
  static constexpr int32_t kTownVisited = 7;

  // Events the screen posts to itself to show and hide its tips.
  enum TipEvent : int32_t {
    SHOW_ACTION_TIP = 0,
    HIDE_ACTION_TIP = 1,
    SHOW_BUILDING_TIP = 2,
    HIDE_BUILDING_TIP = 3,
    SHOW_ITEM_TIP = 4,
    HIDE_ITEM_TIP = 5,
  };

  struct SlotButtons {
    ButtonExWidget* building = nullptr;  // "btnBuilding<i>"
    ButtonExWidget* action = nullptr;    // "btnActionBuilding<i>"
    WidgetEx* flag = nullptr;            // "Flag<i>Image"
    bool busy = false;
  };

  TownMenu();
  ~TownMenu() override;

  void OnChildLoaded(WidgetEx* child) override;
  void OnLoaded() override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void Update() override;
  void GotFocus() override;
  void LostFocus() override;

  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t arg1, intptr_t arg2) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;
  void OnTownEvent(int32_t event, TownBuildingState* state) override;
  void OnCarrierEvent(int32_t event, CarrierWidget* carrier, CarrierElement* element) override;
  void OnSwitcherEvent(MenuSwitcher* switcher, int32_t event) override;

  // The steps of the refresh on gaining the focus, in its order.
  void RefreshAll();
  void RefreshCounts();
  void RefreshActionButtons();
  void RefreshBuildingButtons();
  void RefreshTownPicture();
  void RefreshDecor();
  void RefreshMapButton();

  // The product of a slot's finished production reaches the player's items:
  // the stock is collected and the slot is free again.
  void DeliverProduct(int32_t slot);

  uint32_t GetBusyCount() const { return busyCount; }

  TipWidget* actionTip = nullptr;    // "ActionButtonInfo"
  ListViewWidget* priceList = nullptr;  // its "Price"
  TipWidget* buildingTip = nullptr;  // "BuildingButtonInfo"
  TipWidget* itemTip = nullptr;      // "ItemInfo"
  TownWidget* townWidget = nullptr;  // "Town"
  CarrierWidget* carrier = nullptr;  // "Carrier"
  EffectWidget* mapEffect = nullptr;  // "MapButtonEffect"
  ButtonExWidget* mapButton = nullptr;  // "btnMap"
  Town* town = nullptr;
  std::array<SlotButtons, kSlots> slots;
  std::map<int32_t, StaticWidget*> counts;  // item id -> "sttItem<nn>"
  uint32_t busyCount = 0;

 private:
  void ShowActionTip(int32_t slot, ButtonExWidget* button);
  void OpenBuildingDialog(int32_t slot);
  void SetSlotBusy(int32_t slot, bool busy);
  // Sends the product of a finished production flying to its count; false
  // when it cannot fly (then it is delivered at once).
  bool FlyProduct(int32_t slot, TownBuildingState* state);
  void DecreaseBusy() {
    if (busyCount > 0) --busyCount;
  }
};

// The slot number after prefix in a button name; false when the rest is not
// a decimal number.
bool SlotFromName(const std::string& name, const char* prefix, int32_t* slot);

}  // namespace Kite
