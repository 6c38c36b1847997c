// The dialogs of the town's buildings: the production dialog of each
// production building ("Building<c>Menu"), the trading building's dialog
// ("Building8Menu") and its quantity dialog ("ItemNumberMenu"). Each names
// its building slot in the user attribute "BuildingId".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "ui/EventManager.h"
#include "ui/ListViewListener.h"
#include "ui/MenuExWidget.h"
#include "ui/ScrollbarExListener.h"

namespace Kite {

class ImageWidget;
class ListViewItemWidget;
class ListViewWidget;
class ScrollbarExWidget;
class StaticWidget;
class TipWidget;
class TownBuilding;

// The item id a list entry shows (kept in its owner data).
void SetEntryItem(ListViewItemWidget* entry, int32_t item);
int32_t EntryItem(const ListViewItemWidget* entry);

// A production building: for each product of the building's current level
// the materials of the batches ordered ("lvwMaterial<id>"), a scroll bar of
// batches ("sbrProduct<id>"), the units they make ("sttProduct<id>",
// "imgProduct<id>"); the level's daily gain ("lvwGain") and the building's
// picture ("BuildingIcon"). Moving a scroll bar orders at once; nothing is
// paid here (the town screen pays when the dialog closes). "btnCancel"
// cancels every order of the building.
class BuildingMenu : public MenuExWidget, public EventListener, public ScrollbarExListener, public ListViewListener {
 public:
  struct ProductControls {
    ListViewWidget* materials = nullptr;
    ScrollbarExWidget* scroll = nullptr;
    StaticWidget* result = nullptr;
    ImageWidget* image = nullptr;
    std::map<int32_t, ListViewItemWidget*> materialEntries;  // material id -> entry
  };

  BuildingMenu();

  void OnChildLoaded(WidgetEx* child) override;
  void OnLoaded() override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void OnScrollbarEvent(ScrollbarExWidget* scrollbar, int32_t event, int32_t arg) override;
  void OnListViewEvent(ListViewWidget* list, ListViewItemWidget* item, int32_t event, intptr_t arg) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;

  void ResetControls();
  void BindProducts();
  void FillGain();
  void Refresh();
  void RefreshIcon();

  TipWidget* itemTip = nullptr;       // "ItemInfo"
  ListViewWidget* gainList = nullptr;  // "lvwGain"
  ImageWidget* buildingIcon = nullptr;  // "BuildingIcon"
  int32_t slot = -1;
  TownBuilding* building = nullptr;
  bool ready = true;
  std::map<int32_t, ProductControls> products;
};

class ItemNumberMenu;

// The trading building: what the player can sell ("lvwSales") and what the
// market offers ("lvwPurchases"), each entry "x<count>" with the item's
// picture. Sales pay the base price, purchases cost the level price and are
// limited by the player's money and the market's stock; three units or more
// are chosen in the quantity dialog, fewer go one per click.
class Building8Menu : public MenuExWidget, public MenuListener, public EventListener, public ListViewListener {
 public:
  // One list of trade entries and the count of each (whole 32-bit counts).
  struct TradeList {
    ListViewWidget* list = nullptr;
    ScrollbarExWidget* scroll = nullptr;
    std::map<int32_t, ListViewItemWidget*> byItem;
    std::unordered_map<const ListViewItemWidget*, int32_t> counts;

    // A new entry; nothing for a count below 1.
    ListViewItemWidget* Add(int32_t item, int32_t count, bool layoutNow);
    // Sets an entry's count; a count below 1 removes it.
    void SetCount(ListViewItemWidget* entry, int32_t count);
    // The entry of item gets count, or a new one is added.
    void Put(int32_t item, int32_t count);
    int32_t CountOf(const ListViewItemWidget* entry) const;
    void Clear();
  };

  Building8Menu();
  ~Building8Menu() override;

  void OnChildLoaded(WidgetEx* child) override;
  void OnLoaded() override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t arg1, intptr_t arg2) override;
  void OnListViewEvent(ListViewWidget* list, ListViewItemWidget* item, int32_t event, intptr_t arg) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;

  // The purchase price of a base price at the trading building's level.
  int32_t ApplyLevelToPrice(int32_t basePrice) const;

  void RefreshCounts();
  void FillSales();
  void FillPurchases();
  void RefreshAffordability();
  void RefreshButtons();
  void ClickSale();
  void ClickPurchase();
  void Buy(int32_t count, ListViewItemWidget* entry);
  void Sell(ListViewItemWidget* entry, int32_t count);

  TradeList sales, purchases;
  ButtonExWidget* saleButton = nullptr;      // "btnSale"
  ButtonExWidget* purchaseButton = nullptr;  // "btnPurchase"
  TipWidget* info = nullptr;                 // "infoItem"
  StaticWidget* infoPrice = nullptr;         // its "sttPrice"
  StaticWidget* infoText = nullptr;          // its "sttText"
  ItemNumberMenu* quantityDialog = nullptr;
  int32_t slot = -1;
  TownBuilding* building = nullptr;

 private:
  void ShowInfo(ListViewWidget* list, ListViewItemWidget* entry, int32_t price);
  void OpenQuantityDialog(int32_t mode, int32_t item, int32_t unitPrice, int32_t most, ListViewItemWidget* entry);
};

// The quantity of a trade: a scroll bar from 0 to the most allowed
// ("ItemScroll"), the quantity ("ItemStatic") and what it costs or pays
// ("MoneyStatic"); "OkButton" confirms, "CancelButton" trades nothing.
class ItemNumberMenu : public MenuExWidget, public ScrollbarExListener {
 public:
  static constexpr int32_t kSale = 0;
  static constexpr int32_t kPurchase = 1;

  ItemNumberMenu();

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void OnScrollbarEvent(ScrollbarExWidget* scrollbar, int32_t event, int32_t arg) override;
  void RefreshTexts();

  int32_t mode = kSale;
  int32_t item = 0;
  int32_t unitPrice = 0;
  int32_t most = 0;
  ListViewItemWidget* entry = nullptr;
  int32_t chosen = 0;
  ScrollbarExWidget* scroll = nullptr;  // "ItemScroll"
  StaticWidget* countText = nullptr;    // "ItemStatic"
  ImageWidget* image = nullptr;         // "ItemImage"
  StaticWidget* moneyText = nullptr;    // "MoneyStatic"
  ButtonExWidget* okButton = nullptr;   // "OkButton"
};

}  // namespace Kite
