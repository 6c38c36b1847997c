/*
 * Shows the current objective's items as list rows and, while the pointer is over an unfinished
 * row, a tip with what that row still costs. Each activation first lets the objective complete
 * what it can, then rebuilds the rows from Objective::instance(). Hovering calls ShowCost, which
 * fills and sizes the tip's "Price" list and then posts a show event to the screen itself; leaving
 * a row posts a hide event. OnEvent applies both, so the tip changes only when the event manager
 * delivers them.
 */
#include "screens/ObjectiveMenu.h"

#include <algorithm>
#include <cstdlib>

#include "campaign/GameHelpers.h"
#include "campaign/ItemMap.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/Town.h"
#include "graphics/Graphics.h"
#include "resources/StringManager.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"
#include "util/Common.h"

namespace Kite {

namespace {

const Color kMarkedText(128, 128, 128, 255);
const Color kOverText(255, 144, 0);
const Color kLacking(255, 21, 21);
const Color kHeld(128, 255, 128);

// The width the laid-out items take.
int32_t ContentWidth(const ListViewWidget* list) {
  int64_t right = 0;
  for (const Widget* child : list->children)
    if (list->IsItem(child)) right = std::max<int64_t>(right, static_cast<int64_t>(child->x) + child->width);
  return static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX));
}

}  // namespace

void ObjectiveMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->name == "lstItems") {
    items = dynamic_cast<ListViewWidget*>(child);
    if (items != nullptr) items->listener = this;
  } else if (child->name == "sttText") {
    text = dynamic_cast<StaticWidget*>(child);
  } else if (child->name == "ItemInfo") {
    itemInfo = dynamic_cast<TipWidget*>(child);
    // The price list is looked up inside the tip, so it is null whenever the tip is.
    price = itemInfo != nullptr ? dynamic_cast<ListViewWidget*>(itemInfo->FindChild("Price")) : nullptr;
  }
}

void ObjectiveMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  // Completing before Fill lets rows completed just now show as marked at once.
  if (Objective* objective = Objective::instance()) objective->CheckAndCompleteItems();
  Fill();
  // Closing tells the screen below (the map goes on with its check).
  listener = dynamic_cast<MenuListener*>(previous);
}

void ObjectiveMenu::Fill() {
  if (items == nullptr) return;
  items->Clear();
  const Objective* objective = Objective::instance();
  const StringManager* strings = StringManager::instance();
  if (objective != nullptr) {
    Graphics measure;
    for (const auto& [id, entry] : objective->items) {
      // Without a string manager the label is empty, but the row is still added and named by the
      // item id, which ShowCost uses to find the entry.
      const std::wstring label = strings != nullptr ? strings->GetString(entry.textId, std::wstring()) : std::wstring();
      ListViewItemWidget* item = items->AddItem(label, false);
      item->name = id;
      item->SetStateTextColor(ITEM_STATE_MARKED, kMarkedText);
      if (entry.completed) {
        item->SetMarked(true);
        item->SetIconCell(1);
      } else {
        item->SetIconCell(0);
      }
      item->SetStateTextColor(ITEM_STATE_OVER, kOverText);
      if (item->font != nullptr) {
        measure.SetFont(item->font);
        // The text wraps in the row width less the text offset: width 200 with offset -10 wraps at
        // 190. The row then grows to the wrapped height plus 6, but never shrinks below its
        // described height.
        const int wrapWidth = item->width - std::abs(item->textOffset.x);
        const int textHeight = measure.GetWordWrappedHeight(wrapWidth, label, item->lineSpacing);
        item->height = std::max(item->height, textHeight + 6);
      }
    }
  }
  items->Layout();
  if (text != nullptr && objective != nullptr) text->SetTextKey(objective->textId);
}

void ObjectiveMenu::ShowCost(ListViewItemWidget* item) {
  if (itemInfo == nullptr || price == nullptr || item == nullptr) return;
  price->Clear();
  Objective* objective = Objective::instance();
  const ObjectiveItem* entry = objective != nullptr ? objective->FindItem(item->name) : nullptr;
  // Completed items, and items with neither a price nor required buildings, leave the price list
  // empty and the tip as it was.
  if (entry == nullptr || entry->completed || (entry->price.empty() && entry->buildings.empty())) return;
  ItemMap total = CopyItemMap(entry->price);
  if (Town* town = Town::instance()) {
    // Each required building level adds its own cost to the copy of the price, so one row shows
    // the sum; a missing building or level adds nothing.
    for (const auto& [slot, level] : entry->buildings) {
      const TownBuilding* building = town->GetBuilding(slot);
      const TownLevel* needed = building != nullptr ? building->GetLevel(level) : nullptr;
      if (needed != nullptr) AddItemCounts(needed->cost, total);
    }
  }
  const Player* player = Player::instance();
  for (const auto& [id, count] : total) {
    ListViewItemWidget* row = price->AddItem(StringToWString(StrFormat("x%i", count)), false);
    row->SetIcon(GetItemImage(id));
    const int32_t held = player != nullptr ? ItemMapGet(player->items, id) : 0;
    // A count is red when the player holds fewer than it, and green when the holding meets or
    // exceeds it.
    row->SetStateTextColor(-1, held < count ? kLacking : kHeld);
  }
  // A wide width first lets Layout place every row; the list is then cut down to the width its
  // rows take.
  price->width = 999;
  price->Layout();
  price->width = ContentWidth(price);
  // Centres the list in the tip: with fixLeft 10, fixRight 20 and a list 60 wide, the list sits at
  // 15 and the tip is 90 wide, which leaves 15 on each side.
  price->x = (itemInfo->fixLeft + itemInfo->fixRight) / 2;
  itemInfo->width = itemInfo->fixLeft + itemInfo->fixRight + price->width;
  // The tip points kCostTipX right of the row's left edge, at the row's vertical middle, in the
  // screen's coordinates.
  itemInfo->PlaceAt(Point{items->x + item->x + kCostTipX, items->y + item->y + item->height / 2});
  if (EventManager* events = EventManager::instance()) events->Post(this, this, 0, 0, 0);
}

void ObjectiveMenu::OnListViewEvent(ListViewWidget* list, ListViewItemWidget* item, int32_t event, intptr_t /*arg*/) {
  if (list == nullptr || list != items) return;
  if (event == LIST_EVENT_ENTERED) {
    ShowCost(item);
  } else if (event == LIST_EVENT_LEFT) {
    if (EventManager* events = EventManager::instance()) events->Post(this, this, 1, 0, 0);
  }
}

void ObjectiveMenu::OnEvent(void* sender, int32_t type, intptr_t /*arg1*/, intptr_t /*arg2*/) {
  // Only the screen's own posts count: type 0 shows the tip and type 1 hides it.
  if (sender != this || itemInfo == nullptr) return;
  if (type == 0) itemInfo->SetVisible(true);
  if (type == 1) itemInfo->SetVisible(false);
}

}  // namespace Kite
