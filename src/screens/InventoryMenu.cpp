/*
 * The item list is rebuilt on every activation, and a tip names the item under the pointer. Each
 * row keeps its item id in ownerData, and ShowTip reads it back to build the text key. Showing and
 * hiding the tip go through events the screen posts to itself (type 0 shows, 1 hides), which
 * OnEvent applies later.
 */
#include "screens/InventoryMenu.h"

#include "campaign/GameHelpers.h"
#include "campaign/Player.h"
#include "ui/TipWidget.h"
#include "util/Common.h"

namespace Kite {

void InventoryMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name == "ItemList") {
    list = dynamic_cast<ListViewWidget*>(child);
    if (list != nullptr) list->listener = this;
  } else if (child->name == "ScrollBar") {
    scrollBar = dynamic_cast<ScrollbarExWidget*>(child);
  } else if (child->name == "ItemInfo") {
    itemInfo = dynamic_cast<TipWidget*>(child);
  }
  // The scroll bar joins the list whichever of the two comes second.
  if ((child == list || child == scrollBar) && list != nullptr && scrollBar != nullptr) list->SetVScrollbar(scrollBar);
}

void InventoryMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  Fill();
}

void InventoryMenu::Fill() {
  if (list == nullptr) return;
  list->Clear();
  if (const Player* player = Player::instance()) {
    for (const auto& [id, count] : player->items) {
      // Ids up to 13 are skipped; for example, item 14 held three times becomes a row titled x3.
      if (id <= kLastMaterial) continue;
      ListViewItemWidget* item = list->AddItem(StringToWString(StrFormat("x%i", count)), false);
      item->SetIcon(GetItemImage(id));
      item->ownerData = reinterpret_cast<void*>(static_cast<intptr_t>(id));
    }
  }
  // Laid out once after all rows are added, even when the player holds nothing listed.
  list->Layout();
}

void InventoryMenu::ShowTip(ListViewItemWidget* item) {
  if (itemInfo == nullptr || item == nullptr || list == nullptr) return;
  const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(item->ownerData));
  itemInfo->SetTextKey(StrFormat("IDS_ITEM%i", id));
  itemInfo->FitToText();
  // The tip sits at the item's centre in screen space: list offset plus item offset plus half the
  // item's size.
  itemInfo->PlaceAt(Point{list->x + item->x + item->width / 2, list->y + item->y + item->height / 2});
  if (EventManager* events = EventManager::instance()) events->Post(this, this, 0, 0, 0);
}

void InventoryMenu::OnListViewEvent(ListViewWidget* from, ListViewItemWidget* item, int32_t event, intptr_t /*arg*/) {
  if (from == nullptr || from != list) return;
  if (event == LIST_EVENT_ENTERED) {
    ShowTip(item);
  } else if (event == LIST_EVENT_LEFT) {
    if (EventManager* events = EventManager::instance()) events->Post(this, this, 1, 0, 0);
  }
}

void InventoryMenu::OnEvent(void* sender, int32_t type, intptr_t /*arg1*/, intptr_t /*arg2*/) {
  // Only events this screen posted to itself count; any type other than 0 or 1 does nothing.
  if (sender != this || itemInfo == nullptr) return;
  if (type == 0) itemInfo->SetVisible(true);
  if (type == 1) itemInfo->SetVisible(false);
}

}  // namespace Kite
