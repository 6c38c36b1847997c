/*
 * Runs the dialogs of the town's buildings. BuildingMenu rebuilds itself on each activation in a
 * fixed order: clear the controls, bind each product's widgets by id, fill the gain list, then
 * refresh counts and ranges. After that, every scroll bar move places an order through the
 * building and refreshes again. Building8Menu fills its sale and purchase lists from the player's
 * items and the market's stock. It sells or buys one unit per click, or hands larger trades to
 * ItemNumberMenu and reads back that dialog's chosen quantity when it deactivates. Both dialogs
 * show and hide their tip by posting event type 0 (show) or 1 (hide) to themselves.
 */
#include "screens/town/TownDialogs.h"

#include <algorithm>
#include <climits>

#include "campaign/GameHelpers.h"
#include "campaign/Market.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"
#include "graphics/Image.h"
#include "ui/AttributeValues.h"
#include "ui/DialogSwitcher.h"
#include "ui/ImageWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuController.h"
#include "ui/ScrollbarExWidget.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Integer centre in the parent's coordinates; odd sizes round down, so a width of 7 gives an
// offset of 3.
Point CentreOf(const Widget* w) { return Point{w->x + w->width / 2, w->y + w->height / 2}; }

// Posts one of a dialog's own events to itself. The sender is the dialog
// as a whole object, which is what its OnEvent compares with: the address
// of its EventListener part differs from it.
template <class Dialog>
void Post(Dialog* dialog, int32_t type) {
  // Without an event manager nothing is posted, so the tip's visibility stays as it was.
  if (EventManager* events = EventManager::instance()) events->Post(dialog, static_cast<void*>(dialog), type, 0, 0);
}

int32_t PlayerCount(int32_t item) {
  const Player* player = Player::instance();
  return player != nullptr ? player->GetItem(item) : 0;
}

// A missing price table gives 0. A base price of 0 keeps an item out of both trade lists and stops
// any purchase.
int32_t BasePrice(int32_t item) {
  const Prices* prices = Prices::instance();
  return prices != nullptr ? prices->GetPrice(item) : 0;
}

int32_t BuildingSlot(const WidgetEx* dialog, TownBuilding** building) {
  int32_t slot = -1;
  *building = nullptr;
  // An unparsable "BuildingId" gives slot -1 and a null building, and every dialog method then
  // returns early.
  if (!ParseInt(dialog->GetUserAttr("BuildingId", ""), &slot)) return -1;
  if (Town* town = Town::instance()) *building = town->GetBuilding(slot);
  return slot;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

void SetEntryItem(ListViewItemWidget* entry, int32_t item) {
  // The id is widened to a pointer-sized integer and narrowed back in EntryItem, so every 32-bit
  // id, negative ones included, survives the round trip.
  entry->ownerData = reinterpret_cast<void*>(static_cast<intptr_t>(item));
}

int32_t EntryItem(const ListViewItemWidget* entry) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(entry->ownerData));
}

// ================================================================ production

BuildingMenu::BuildingMenu() { translucent = true; }

void BuildingMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  if (child->kind == WIDGETKIND_SCROLLBAR) {
    if (auto* bar = dynamic_cast<ScrollbarExWidget*>(child)) bar->listener = this;
  } else if (child->kind == WIDGETKIND_LISTVIEW) {
    if (auto* list = dynamic_cast<ListViewWidget*>(child)) list->listener = this;
  }
  if (child->name == "lvwGain")
    gainList = dynamic_cast<ListViewWidget*>(child);
  else if (child->name == "BuildingIcon")
    buildingIcon = dynamic_cast<ImageWidget*>(child);
  else if (child->name == "ItemInfo")
    itemTip = dynamic_cast<TipWidget*>(child);
}

void BuildingMenu::OnLoaded() {
  MenuExWidget::OnLoaded();
  slot = BuildingSlot(this, &building);
}

void BuildingMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  ResetControls();
  BindProducts();
  FillGain();
  Refresh();
  RefreshIcon();
}

void BuildingMenu::ResetControls() {
  // While ready is false, OnScrollbarEvent ignores the events that SetRange(0, 0) below may raise,
  // so clearing places no orders.
  ready = false;
  for (Widget* w : SnapshotChildren()) {
    auto* child = dynamic_cast<WidgetEx*>(w);
    if (child == nullptr) continue;
    // Children are matched by name prefix, so every "lvwMaterial<n>" is cleared, not only the ids
    // of the current level.
    if (StartsWith(child->name, "lvwMaterial")) {
      if (auto* list = dynamic_cast<ListViewWidget*>(child)) list->Clear();
    } else if (StartsWith(child->name, "sttProduct")) {
      if (auto* text = dynamic_cast<StaticWidget*>(child)) {
        text->SetText(std::wstring());
        text->Invalidate();
      }
    } else if (StartsWith(child->name, "imgProduct")) {
      if (auto* image = dynamic_cast<ImageWidget*>(child)) {
        image->image = nullptr;
        image->Invalidate();
      }
    } else if (StartsWith(child->name, "sbrProduct")) {
      if (auto* bar = dynamic_cast<ScrollbarExWidget*>(child)) bar->SetRange(0, 0);
    } else if (child->name == "lvwGain") {
      if (auto* list = dynamic_cast<ListViewWidget*>(child)) list->Clear();
    }
  }
  ready = true;
}

void BuildingMenu::BindProducts() {
  const TownLevel* level = building != nullptr ? building->CurrentLevel() : nullptr;
  if (level == nullptr) return;
  products.clear();
  // Each product id selects its widgets by name, for example id 3 gives "lvwMaterial3" and
  // "sbrProduct3". A widget that is missing stays null and is skipped here and in Refresh.
  for (const auto& [id, recipe] : level->products) {
    ProductControls& c = products[id];
    c.materials = dynamic_cast<ListViewWidget*>(FindChild(StrFormat("lvwMaterial%i", id)));
    c.scroll = dynamic_cast<ScrollbarExWidget*>(FindChild(StrFormat("sbrProduct%i", id)));
    c.result = dynamic_cast<StaticWidget*>(FindChild(StrFormat("sttProduct%i", id)));
    c.image = dynamic_cast<ImageWidget*>(FindChild(StrFormat("imgProduct%i", id)));
    if (c.materials != nullptr) {
      c.materials->Clear();
      for (const auto& [material, n] : recipe.cost) {
        ListViewItemWidget* entry = c.materials->AddItem(std::wstring(), false);
        if (entry == nullptr) continue;
        entry->SetIcon(GetItemImage(material));
        SetEntryItem(entry, material);
        // Refresh finds each material's entry through this map. It updates only the entries made
        // here and never adds new ones.
        c.materialEntries[material] = entry;
      }
      c.materials->Layout();
    }
    if (c.image != nullptr) c.image->SetImage(GetItemImage(id));
  }
}

void BuildingMenu::FillGain() {
  const TownLevel* level = building != nullptr ? building->CurrentLevel() : nullptr;
  if (level == nullptr || gainList == nullptr) return;
  gainList->Clear();
  for (const auto& [item, n] : level->gain) {
    ListViewItemWidget* entry = gainList->AddItem(StrFormatW(L"+%i", n), false);
    if (entry == nullptr) continue;
    entry->SetIcon(GetItemImage(item));
    SetEntryItem(entry, item);
  }
  gainList->Layout();
}

void BuildingMenu::Refresh() {
  const TownLevel* level = building != nullptr ? building->CurrentLevel() : nullptr;
  if (level == nullptr) return;
  for (const auto& [id, recipe] : level->products) {
    auto found = products.find(id);
    if (found == products.end()) continue;
    ProductControls& c = found->second;
    // Starts at 0, so a product with no order shows "-0" and "+0" and sets its bar to 0.
    int32_t batches = 0;
    building->StockBatches(id, batches);
    // The range leaves out the materials the building's other orders take,
    // so that all orders together never cost more than the player holds.
    const int32_t most = building->MostBatches(id);
    // What the ordered batches take and make in all ("-6", "+3"; "-0" and
    // "+0" before an order), in 64 bits: a table may hold any count.
    auto amount = [batches](const std::wstring& sign, int32_t perBatch) {
      return sign + StrFormatW(L"%lld", static_cast<long long>(int64_t{perBatch} * batches));
    };
    if (c.materials != nullptr) {
      for (const auto& [material, n] : recipe.cost) {
        auto entry = c.materialEntries.find(material);
        if (entry == c.materialEntries.end()) continue;
        entry->second->SetText(amount(L"-", n));
        entry->second->SetIcon(GetItemImage(material));
        SetEntryItem(entry->second, material);
      }
    }
    if (c.result != nullptr) {
      c.result->SetText(amount(L"+", recipe.value));
      c.result->Invalidate();
    }
    if (c.image != nullptr) c.image->SetImage(GetItemImage(id));
    if (c.scroll != nullptr) {
      // The bar's own events while it is set up here are not orders.
      ready = false;
      // The range is set before the value, so the value always lies within [0, most]. The value is
      // written only when it differs from what the building reports.
      c.scroll->SetRange(0, most);
      if (c.scroll->GetValue() != batches) c.scroll->SetValue(batches);
      ready = true;
    }
  }
}

void BuildingMenu::RefreshIcon() {
  if (building == nullptr || buildingIcon == nullptr || buildingIcon->image == nullptr) return;
  // At least one column, so the clamp bounds stay ordered. For example, level 5 with 3 columns
  // gives cell 2, and level 0 gives cell 0.
  const int32_t columns = std::max(1, buildingIcon->image->mNumCols);
  // In 64 bits: a profile or a script may set any level.
  buildingIcon->SetImageCell(static_cast<int32_t>(std::clamp<int64_t>(int64_t{building->level} - 1, 0, columns - 1)), 0);
}

void BuildingMenu::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  // "btnCancel" acts only on a click. It empties the building's orders before the base handler
  // runs and skips the tip handling below.
  if (button->name == "btnCancel") {
    if (event != BUTTON_EVENT_CLICKED) return;
    if (building != nullptr) building->stock.clear();
    MenuExWidget::OnButtonEvent(button, event, arg, point);
    return;
  }
  // Leaving a button hides the tip. Entering it shows the button's "InfoText" only if that key
  // yields non-empty text.
  if (event == BUTTON_EVENT_LEFT) {
    Post(this, 1);
  } else if (event == BUTTON_EVENT_ENTERED && itemTip != nullptr) {
    itemTip->SetTextKey(button->GetUserAttr("InfoText", ""));
    if (!itemTip->text.empty()) {
      itemTip->FitToText();
      itemTip->PlaceAt(CentreOf(button));
      Post(this, 0);
    }
  }
  MenuExWidget::OnButtonEvent(button, event, arg, point);
}

void BuildingMenu::OnScrollbarEvent(ScrollbarExWidget* scrollbar, int32_t event, int32_t) {
  // Only event 0 from a bar named "sbrProduct<id>" counts, and only once ResetControls or Refresh
  // has finished setting bars up.
  if (event != 0 || building == nullptr || !ready || !StartsWith(scrollbar->name, "sbrProduct")) return;
  int32_t id = 0;
  // "sbrProduct" is 10 characters long, so the rest of the name is the id, for example
  // "sbrProduct12" gives 12.
  if (!StringToInt(scrollbar->name.substr(10), &id)) return;
  int32_t batches = 0;
  if (!building->StockBatches(id, batches)) return;
  const int32_t v = scrollbar->GetValue();
  // A successful order refreshes every product. The other bars' ranges depend on this order
  // through MostBatches.
  if (v != batches && building->Produce(id, v)) Refresh();
}

void BuildingMenu::OnListViewEvent(ListViewWidget* list, ListViewItemWidget* item, int32_t event, intptr_t) {
  if (event == LIST_EVENT_ENTERED) {
    if (itemTip == nullptr || item == nullptr) return;
    itemTip->SetTextKey(StrFormat("IDS_ITEM_NAME%i", EntryItem(item)));
    if (itemTip->text.empty()) return;
    itemTip->FitToText();
    const Point centre = CentreOf(item);
    // The entry's centre is in list coordinates. Adding the list's position converts it to the
    // dialog's coordinates, which the tip uses.
    itemTip->PlaceAt(Point{centre.x + list->x, centre.y + list->y});
    Post(this, 0);
  } else if (event == LIST_EVENT_LEFT) {
    Post(this, 1);
  }
}

void BuildingMenu::OnEvent(void* sender, int32_t type, intptr_t, intptr_t) {
  // Only the dialog's own posts count. Type 0 shows the tip, type 1 hides it, and any other type
  // is ignored.
  if (sender != this || itemTip == nullptr) return;
  if (type == 0 || type == 1) itemTip->SetVisible(type == 0);
}

// ================================================================ trading

ListViewItemWidget* Building8Menu::TradeList::Add(int32_t item, int32_t count, bool layoutNow) {
  // Counts below 1 never get an entry, so an empty holding or stock is not listed.
  if (list == nullptr || count < 1) return nullptr;
  ListViewItemWidget* entry = list->AddItem(StrFormatW(L"x%i", count), layoutNow);
  if (entry == nullptr) return nullptr;
  entry->SetIcon(GetItemImage(item));
  SetEntryItem(entry, item);
  // byItem and counts must always describe the same entries. Every change goes through Add,
  // SetCount or Clear.
  byItem[item] = entry;
  counts[entry] = count;
  return entry;
}

void Building8Menu::TradeList::SetCount(ListViewItemWidget* entry, int32_t count) {
  auto found = counts.find(entry);
  if (found == counts.end()) return;
  // Both maps drop the entry before the list removes it, so no lookup can reach it afterwards.
  if (count < 1) {
    byItem.erase(EntryItem(entry));
    counts.erase(found);
    list->RemoveItem(entry, true);
    return;
  }
  found->second = count;
  entry->SetText(StrFormatW(L"x%i", count));
}

void Building8Menu::TradeList::Put(int32_t item, int32_t count) {
  auto found = byItem.find(item);
  // An existing entry takes the new count and disappears at 0. A missing item is added only for a
  // count of 1 or more.
  if (found != byItem.end())
    SetCount(found->second, count);
  else
    Add(item, count, true);
}

int32_t Building8Menu::TradeList::CountOf(const ListViewItemWidget* entry) const {
  auto found = counts.find(entry);
  // An unknown or null entry counts 0, which makes the trade methods return early.
  return found != counts.end() ? found->second : 0;
}

void Building8Menu::TradeList::Clear() {
  byItem.clear();
  counts.clear();
  if (list != nullptr) list->Clear();
}

Building8Menu::Building8Menu() = default;

Building8Menu::~Building8Menu() = default;

void Building8Menu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  const std::string& n = child->name;
  // The list and its bar can load in either order. The link is made when the second of the pair
  // arrives.
  auto attach = [this](TradeList& t) {
    if (t.list != nullptr && t.scroll != nullptr) t.list->SetVScrollbar(t.scroll);
  };
  if (n == "scbSales" || n == "scbPurchases") {
    TradeList& t = n == "scbSales" ? sales : purchases;
    t.scroll = dynamic_cast<ScrollbarExWidget*>(child);
    attach(t);
  } else if (n == "lvwSales" || n == "lvwPurchases") {
    TradeList& t = n == "lvwSales" ? sales : purchases;
    t.list = dynamic_cast<ListViewWidget*>(child);
    if (t.list != nullptr) t.list->listener = this;
    attach(t);
  } else if (n == "btnSale") {
    saleButton = dynamic_cast<ButtonExWidget*>(child);
  } else if (n == "btnPurchase") {
    purchaseButton = dynamic_cast<ButtonExWidget*>(child);
  } else if (n == "infoItem") {
    info = dynamic_cast<TipWidget*>(child);
    // The price and the description are children of the info tip, not of the dialog.
    infoPrice = dynamic_cast<StaticWidget*>(child->FindChild("sttPrice"));
    infoText = dynamic_cast<StaticWidget*>(child->FindChild("sttText"));
  }
}

void Building8Menu::OnLoaded() {
  MenuExWidget::OnLoaded();
  slot = BuildingSlot(this, &building);
}

void Building8Menu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  // Clearing quantityDialog makes OnMenuEvent ignore a dialog left over from an earlier
  // activation.
  quantityDialog = nullptr;
  RefreshCounts();
  FillSales();
  FillPurchases();
  RefreshAffordability();
  RefreshButtons();
}

int32_t Building8Menu::ApplyLevelToPrice(int32_t basePrice) const {
  return Market::LevelPrice(basePrice, building != nullptr ? building->level : 0);
}

void Building8Menu::RefreshCounts() {
  const Player* player = Player::instance();
  auto show = [this, player](int32_t id) {
    if (auto* count = dynamic_cast<StaticWidget*>(FindChild(StrFormat("sttItem%02i", id))))
      count->SetText(StrFormatW(L"%i", player != nullptr ? player->GetItem(id) : 0));
  };
  // Counters "sttItem00" to "sttItem20" always show, as 0 when the player holds nothing. Other ids
  // are shown only for items the player holds, if a counter of that name exists.
  for (int32_t id = 0; id <= 20; ++id) show(id);
  if (player == nullptr) return;
  for (const auto& [id, n] : player->items)
    if (id < 0 || id > 20) show(id);
}

void Building8Menu::FillSales() {
  if (sales.list == nullptr) return;
  sales.Clear();
  if (const Player* player = Player::instance())
    for (const auto& [item, n] : player->items)
      if (item != Player::kMoney && BasePrice(item) != 0) sales.Add(item, n, false);
  sales.list->Layout();
}

void Building8Menu::FillPurchases() {
  if (purchases.list == nullptr) return;
  purchases.Clear();
  if (const Market* market = Market::instance())
    for (const auto& [item, n] : market->stock)
      if (item != Player::kMoney && BasePrice(item) != 0) purchases.Add(item, n, false);
  purchases.list->Layout();
}

void Building8Menu::RefreshAffordability() {
  const int32_t money = PlayerCount(Player::kMoney);
  // An entry is marked when the player cannot pay for one unit at the level price.
  for (const auto& [item, entry] : purchases.byItem) entry->SetMarked(money < ApplyLevelToPrice(BasePrice(item)));
}

void Building8Menu::RefreshButtons() {
  if (saleButton != nullptr) saleButton->SetDisabled(sales.list == nullptr || sales.list->selected == nullptr);
  if (purchaseButton != nullptr)
    purchaseButton->SetDisabled(purchases.list == nullptr || purchases.list->selected == nullptr);
}

void Building8Menu::OpenQuantityDialog(int32_t mode, int32_t item, int32_t unitPrice, int32_t most,
                                       ListViewItemWidget* entry) {
  MenuController* menus = MenuController::instance();
  auto* dialog = dynamic_cast<ItemNumberMenu*>(menus != nullptr ? menus->GetMenu("ItemNumberMenu") : nullptr);
  if (dialog == nullptr) return;
  dialog->listener = this;
  dialog->mode = mode;
  dialog->item = item;
  dialog->unitPrice = unitPrice;
  dialog->most = most;
  dialog->entry = entry;
  quantityDialog = dialog;
  if (DialogSwitcher* dialogs = DialogSwitcher::instance()) dialogs->SwitchOn("ItemNumberMenu");
}

void Building8Menu::ClickSale() {
  ListViewItemWidget* entry = sales.list != nullptr ? sales.list->selected : nullptr;
  const int32_t n = sales.CountOf(entry);
  if (n < 1) return;
  const int32_t item = EntryItem(entry);
  // One or two units sell one per click. Three or more open the quantity dialog, capped at the
  // count held and priced at the base price.
  if (n <= 2)
    Sell(entry, 1);
  else
    OpenQuantityDialog(ItemNumberMenu::kSale, item, BasePrice(item), n, entry);
}

void Building8Menu::ClickPurchase() {
  ListViewItemWidget* entry = purchases.list != nullptr ? purchases.list->selected : nullptr;
  const int32_t offered = purchases.CountOf(entry);
  if (offered < 1) return;
  const int32_t item = EntryItem(entry);
  const int32_t money = PlayerCount(Player::kMoney);
  const int32_t price = ApplyLevelToPrice(BasePrice(item));
  // The price check also prevents the division money / price below.
  if (price <= 0 || money < price) return;
  // No more than the player's count of the item can hold.
  const int32_t room = INT32_MAX - std::max(0, PlayerCount(item));
  // For example, money 100, price 30 and 5 offered give 3, which opens the dialog. Money 50 gives
  // 1, which buys one unit at once.
  const int32_t most = std::min({money / price, offered, room});
  if (most < 1) return;
  if (most <= 2)
    Buy(1, entry);
  else
    OpenQuantityDialog(ItemNumberMenu::kPurchase, item, price, most, entry);
}

void Building8Menu::Buy(int32_t count, ListViewItemWidget* entry) {
  Market* market = Market::instance();
  const int32_t offered = purchases.CountOf(entry);
  if (market == nullptr || offered < 1) return;
  const int32_t item = EntryItem(entry);
  const int32_t price = ApplyLevelToPrice(BasePrice(item));
  if (price <= 0) return;
  const int32_t room = INT32_MAX - std::max(0, PlayerCount(item));
  // The limits are taken again at purchase time, so a quantity chosen in the dialog is cut to what
  // money, stock and room allow now.
  const int32_t n = std::min({count, PlayerCount(Player::kMoney) / price, offered, room});
  if (n < 1) return;
  market->Buy(item, n, price);
  // The entry takes the market's remaining stock and is removed at 0. The sale list then shows the
  // player's new holding and gains an entry for a newly held item.
  purchases.SetCount(entry, ItemMapGet(market->stock, item));
  RefreshCounts();
  sales.Put(item, PlayerCount(item));
  RefreshAffordability();
  RefreshButtons();
}

void Building8Menu::Sell(ListViewItemWidget* entry, int32_t count) {
  Market* market = Market::instance();
  const int32_t held = sales.CountOf(entry);
  if (market == nullptr || held < 1) return;
  const int32_t item = EntryItem(entry);
  const int32_t n = std::min(count, held);
  if (n < 1) return;
  // Sales pay the base price, with no level applied. The purchase list then shows the market's new
  // stock of the item.
  market->Sell(item, n, BasePrice(item));
  sales.SetCount(entry, PlayerCount(item));
  RefreshCounts();
  purchases.Put(item, ItemMapGet(market->stock, item));
  RefreshAffordability();
  RefreshButtons();
}

void Building8Menu::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  // The base handler always runs first. Only clicks on the two trade buttons trade.
  MenuExWidget::OnButtonEvent(button, event, arg, point);
  if (event != BUTTON_EVENT_CLICKED) return;
  if (button == saleButton)
    ClickSale();
  else if (button == purchaseButton)
    ClickPurchase();
}

void Building8Menu::OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t, intptr_t) {
  // Only the deactivation of the dialog this menu opened counts. A chosen quantity below 1 means
  // cancel, so nothing is traded.
  if (menu == nullptr || menu != quantityDialog || event != MENU_EVENT_DEACTIVATED) return;
  ItemNumberMenu* dialog = quantityDialog;
  if (dialog->chosen < 1) return;
  if (dialog->mode == ItemNumberMenu::kSale)
    Sell(dialog->entry, dialog->chosen);
  else if (dialog->mode == ItemNumberMenu::kPurchase)
    Buy(dialog->chosen, dialog->entry);
}

void Building8Menu::ShowInfo(ListViewWidget* list, ListViewItemWidget* entry, int32_t price) {
  if (info != nullptr) {
    const Point centre = CentreOf(entry);
    info->PlaceAt(Point{centre.x + list->x, centre.y + list->y});
  }
  if (infoPrice != nullptr) infoPrice->SetText(StrFormatW(L"%i", price));
  if (infoText != nullptr) infoText->SetTextKey(StrFormat("IDS_ITEM%i", EntryItem(entry)));
  Post(this, 0);
}

void Building8Menu::OnListViewEvent(ListViewWidget* list, ListViewItemWidget* item, int32_t event, intptr_t) {
  if (list == nullptr || (list != sales.list && list != purchases.list)) return;
  switch (event) {
    case LIST_EVENT_SELECTION: RefreshButtons(); break;
    case LIST_EVENT_ENTERED:
      if (item != nullptr) {
        const int32_t base = BasePrice(EntryItem(item));
        // The tip shows the price each list trades at: the level price for purchases and the base
        // price for sales.
        ShowInfo(list, item, list == purchases.list ? ApplyLevelToPrice(base) : base);
      }
      break;
    case LIST_EVENT_LEFT: Post(this, 1); break;
    case LIST_EVENT_PRESSED:
      if (item != nullptr) item->Invalidate();
      break;
    default: break;
  }
}

void Building8Menu::OnEvent(void* sender, int32_t type, intptr_t, intptr_t) {
  if (sender != this || info == nullptr) return;
  if (type == 0 || type == 1) info->SetVisible(type == 0);
}

// ================================================================ quantity

ItemNumberMenu::ItemNumberMenu() { translucent = true; }

void ItemNumberMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  const std::string& n = child->name;
  if (n == "ItemScroll") {
    scroll = dynamic_cast<ScrollbarExWidget*>(child);
    if (scroll != nullptr) scroll->listener = this;
  } else if (n == "ItemStatic") {
    countText = dynamic_cast<StaticWidget*>(child);
  } else if (n == "ItemImage") {
    image = dynamic_cast<ImageWidget*>(child);
  } else if (n == "MoneyStatic") {
    moneyText = dynamic_cast<StaticWidget*>(child);
  } else if (n == "OkButton") {
    okButton = dynamic_cast<ButtonExWidget*>(child);
  }
}

void ItemNumberMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  chosen = 0;
  if (image != nullptr) image->SetImage(GetItemImage(item));
  if (scroll != nullptr) {
    // A negative most gives the range 0 to 0.
    scroll->SetRange(0, std::max(0, most));
    scroll->SetValue(0);
  }
  chosen = 0;
  RefreshTexts();
  if (okButton != nullptr) okButton->SetTextKey(mode == kPurchase ? "IDS_COMMON_PURCHASE" : "IDS_COMMON_SALE");
}

void ItemNumberMenu::RefreshTexts() {
  if (countText != nullptr) countText->SetText(StrFormatW(L"%i", chosen));
  // In 64 bits, so large quantities and prices show their full product. For example, 3 at 30 shows
  // "90".
  if (moneyText != nullptr) moneyText->SetText(StrFormatW(L"%lld", static_cast<long long>(int64_t{chosen} * unitPrice)));
}

void ItemNumberMenu::OnScrollbarEvent(ScrollbarExWidget* scrollbar, int32_t event, int32_t) {
  if (event != 0 || scrollbar != scroll) return;
  // Clamped to 0..most, so chosen never exceeds what the opener allowed.
  chosen = std::clamp(scrollbar->GetValue(), 0, std::max(0, most));
  RefreshTexts();
}

void ItemNumberMenu::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t, const int32_t*) {
  if (event != BUTTON_EVENT_CLICKED) return;
  if (button->name == "OkButton") {
    Deactivate(true);
  } else if (button->name == "CancelButton") {
    // Cancelling leaves chosen at 0. Building8Menu reads that on deactivation and trades nothing.
    chosen = 0;
    RefreshTexts();
    Deactivate(true);
  }
}

}  // namespace Kite
