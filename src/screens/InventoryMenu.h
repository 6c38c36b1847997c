// The inventory screen: lists the player's items other than money and
// materials (ids above 13) in "ItemList" with their counts and pictures, its
// scroll bar "ScrollBar", and names the item under the pointer in "ItemInfo".
#pragma once

#include <cstdint>

#include "ui/EventManager.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuExWidget.h"
#include "ui/ScrollbarExWidget.h"

namespace Kite {

class TipWidget;

class InventoryMenu : public MenuExWidget, public EventListener, public ListViewListener {
 public:
  static constexpr int32_t kLastMaterial = 13;

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnListViewEvent(ListViewWidget* list, ListViewItemWidget* item, int32_t event, intptr_t arg) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;

  void Fill();
  void ShowTip(ListViewItemWidget* item);

  ListViewWidget* list = nullptr;         // "ItemList"
  ScrollbarExWidget* scrollBar = nullptr;  // "ScrollBar"
  TipWidget* itemInfo = nullptr;           // "ItemInfo"
};

}  // namespace Kite
