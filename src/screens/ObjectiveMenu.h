// The objective screen: lists the current objective's items ("lstItems")
// with their texts, completed ones greyed and marked, and on hover shows in
// "ItemInfo" what an item still costs (its price plus the building levels it
// requires, each count red when the player lacks it, green otherwise). It
// completes what can be completed when it opens, and tells the screen below
// when it closes.
#pragma once

#include <cstdint>

#include "ui/EventManager.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuExWidget.h"

namespace Kite {

class StaticWidget;
class TipWidget;

class ObjectiveMenu : public MenuExWidget, public EventListener, public ListViewListener {
 public:
  static constexpr int32_t kCostTipX = 17;  // the tip's spot right of the item's left edge

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnListViewEvent(ListViewWidget* list, ListViewItemWidget* item, int32_t event, intptr_t arg) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;

  void Fill();
  void ShowCost(ListViewItemWidget* item);

  ListViewWidget* items = nullptr;  // "lstItems"
  StaticWidget* text = nullptr;     // "sttText"
  TipWidget* itemInfo = nullptr;    // "ItemInfo"
  ListViewWidget* price = nullptr;  // its "Price"
};

}  // namespace Kite
