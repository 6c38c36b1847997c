/*
 * Runs the town screen by tying the player's items, the town's buildings and the objectives to the
 * widgets the layout loads. OnChildLoaded and OnLoaded bind the tips, the town picture, the
 * carrier, the map button, the per-slot buttons and the item counts, and GotFocus redraws all of
 * them. A build starts from an action button, goes through a yes/no dialog and then plays in the
 * picture. A production starts when a building dialog closes; the picture's begin and end events,
 * then the carrier's flight, finish it. busyCount counts the animations that are running, and the
 * map button stays frozen while it is not zero.
 */
#include "screens/town/TownMenu.h"

#include <algorithm>

#include "campaign/GameHelpers.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/Town.h"
#include "scene/EffectManager.h"
#include "scene/EffectWidget.h"
#include "screens/YesNoDialog.h"
#include "ui/AttributeValues.h"
#include "ui/DialogSwitcher.h"
#include "ui/ListViewWidget.h"
#include "ui/ScriptFunctions.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"
#include "util/Common.h"
#include "widgets/WidgetFlags.h"

namespace Kite {

namespace {

// Counts are looked up for item ids 0 to this value inclusive.
constexpr int32_t kLastCountedItem = 20;
// Marks a price the player cannot pay yet, both in the tip and on the matching count.
const Color kShortColor(255, 21, 21);
// Marks a price the player's items already cover.
const Color kCoveredColor(128, 255, 128);

// Integer halves, so a widget at x 10 with width 5 gives a centre x of 12.
Point CentreOf(const Widget* w) { return Point{w->x + w->width / 2, w->y + w->height / 2}; }

void PlaySound(const char* id) {
  // No sound plays when the script services have no playSoundByName hooked up.
  if (auto& play = GetScriptSoundServices().playSoundByName) play(id);
}

// A production dialog: "Building", any one character, "Menu" and possibly
// more, except the trading building's.
bool IsProductionDialogName(const std::string& name) {
  // "Building3Menu" passes; "Building10Menu" fails because position 9 holds '0' rather than the
  // 'M' of "Menu".
  return name.size() >= 13 && name.compare(0, 8, "Building") == 0 && name.compare(9, 4, "Menu") == 0 &&
         name != "Building8Menu";
}

void SetCountColor(StaticWidget* count, const Color& color) {
  // Buttons colour their text per state, so a count laid out as a button needs the state call
  // rather than SetTextColor.
  if (auto* button = dynamic_cast<ButtonExWidget*>(count))
    button->SetStateTextColor(-1, color);
  else
    count->SetTextColor(color);
}

}  // namespace

bool SlotFromName(const std::string& name, const char* prefix, int32_t* slot) {
  // At least one and at most nine characters may follow the prefix, so the value fits in int32_t
  // (at most 999999999). For example, "btnBuilding3" with prefix "btnBuilding" gives 3, while
  // "btnBuilding" alone or "btnBuilding3a" gives false.
  const size_t n = std::char_traits<char>::length(prefix);
  if (name.size() <= n || name.size() > n + 9 || name.compare(0, n, prefix) != 0) return false;
  int32_t value = 0;
  for (size_t i = n; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    value = value * 10 + (name[i] - '0');
  }
  *slot = value;
  return true;
}

// The town singleton is taken once; every refresh and handler checks it for null.
TownMenu::TownMenu() { town = Town::instance(); }

TownMenu::~TownMenu() {
  // Unhooks the picture so it can no longer call back into a destroyed menu.
  if (townWidget != nullptr) townWidget->townListener = nullptr;
}

void TownMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  const std::string& n = child->name;
  if (n == "ActionButtonInfo") {
    actionTip = dynamic_cast<TipWidget*>(child);
    priceList = dynamic_cast<ListViewWidget*>(child->FindChild("Price"));
  } else if (n == "BuildingButtonInfo") {
    buildingTip = dynamic_cast<TipWidget*>(child);
  } else if (n == "ItemInfo") {
    itemTip = dynamic_cast<TipWidget*>(child);
  } else if (n == "Town") {
    townWidget = dynamic_cast<TownWidget*>(child);
    if (townWidget != nullptr) townWidget->townListener = this;
  } else if (n == "Carrier") {
    carrier = dynamic_cast<CarrierWidget*>(child);
    if (carrier != nullptr) {
      // The carrier is also told to send its events here, which is where flights of products end.
      carrier->ReservePool(16);
      carrier->listener = this;
    }
  } else if (n == "MapButtonEffect") {
    mapEffect = dynamic_cast<EffectWidget*>(child);
  } else if (n == "btnMap") {
    mapButton = dynamic_cast<ButtonExWidget*>(child);
  }
}

void TownMenu::OnLoaded() {
  MenuExWidget::OnLoaded();
  // Slots whose widgets are missing from the layout keep null pointers, and every refresh skips
  // them.
  for (int32_t i = 0; i < kSlots; ++i) {
    slots[i].building = dynamic_cast<ButtonExWidget*>(FindChild(StrFormat("btnBuilding%i", i)));
    slots[i].action = dynamic_cast<ButtonExWidget*>(FindChild(StrFormat("btnActionBuilding%i", i)));
    slots[i].flag = FindChild(StrFormat("Flag%iImage", i));
  }
  // Only ids that have a widget get an entry: id 5 looks for "sttItem05", and ids without one are
  // never shown or recoloured.
  counts.clear();
  for (int32_t id = 0; id <= kLastCountedItem; ++id)
    if (auto* count = dynamic_cast<StaticWidget*>(FindChild(StrFormat("sttItem%02i", id)))) counts[id] = count;
}

void TownMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  // Records in the player's tutorial map that the town has been visited.
  if (Player* player = Player::instance()) ItemMapSet(player->tutorials, kTownVisited, 1);
}

void TownMenu::Update() {
  MenuExWidget::Update();
  // While another dialog holds the focus, the screen is invalidated every frame so it keeps
  // redrawing under it.
  if (!hasFocus) Invalidate();
}

void TownMenu::GotFocus() {
  MenuExWidget::GotFocus();
  // Everything is redrawn from the model first, and then the widget flags set in LostFocus are
  // cleared.
  RefreshAll();
  flagsAdd = 0;
  flagsRemove = 0;
  // Refreshes the picture's whole scene tree after the slot levels have been applied.
  if (townWidget != nullptr) townWidget->GetRoot().RefreshRecursive();
}

void TownMenu::LostFocus() {
  MenuExWidget::LostFocus();
  // While the screen is unfocused, these flags hold WIDGETFLAGS_MARK_DIRTY to add and
  // WIDGETFLAGS_UPDATE to remove; GotFocus resets both to 0.
  flagsAdd = WIDGETFLAGS_MARK_DIRTY;
  flagsRemove = WIDGETFLAGS_UPDATE;
}

// ---------------------------------------------------------------- refresh

void TownMenu::RefreshAll() {
  RefreshCounts();
  RefreshActionButtons();
  RefreshBuildingButtons();
  RefreshTownPicture();
  RefreshDecor();
  RefreshMapButton();
}

void TownMenu::RefreshCounts() {
  const Player* player = Player::instance();
  for (auto& [id, count] : counts) {
    const int32_t n = player != nullptr ? player->GetItem(id) : 0;
    // A missing player shows 0 for every count.
    count->SetText(StrFormatW(L"%i", n));
    // Resets any red or green left by ShowActionTip.
    SetCountColor(count, Color::White);
  }
}

void TownMenu::RefreshActionButtons() {
  const Player* player = Player::instance();
  for (int32_t i = 0; i < kSlots; ++i) {
    ButtonExWidget* action = slots[i].action;
    if (action == nullptr) continue;
    TownBuilding* building = town != nullptr ? town->GetBuilding(i) : nullptr;
    const TownLevel* next = building != nullptr ? building->NextLevel() : nullptr;
    if (next != nullptr) {
      // A level of 0 means the slot is still empty, so the button offers to build rather than
      // upgrade.
      action->SetTextKey(building->level != 0 ? "IDS_COMMON_UPGRADE" : "IDS_COMMON_BUILD");
      const bool covered = player != nullptr && ItemMapCovers(next->cost, player->items);
      // Frozen when the next level's cost is not covered by the player's items, or while the slot
      // is animating or delivering.
      action->SetFrozen(!covered || slots[i].busy);
    } else {
      // Nothing more to build: the button says nothing and takes no clicks.
      action->SetText(std::wstring());
      action->SetFrozen(true);
    }
    action->Invalidate();
  }
}

void TownMenu::RefreshBuildingButtons() {
  for (int32_t i = 0; i < kSlots; ++i) {
    ButtonExWidget* button = slots[i].building;
    if (button == nullptr) continue;
    TownBuilding* building = town != nullptr ? town->GetBuilding(i) : nullptr;
    const int32_t level = building != nullptr ? building->level : 0;
    // An unbuilt slot (level 0) still shows the LevelImage1 picture but stays frozen. For example,
    // level 3 takes the button's "LevelImage3" user attribute.
    button->SetAttribute("Image", button->GetUserAttr(StrFormat("LevelImage%i", level == 0 ? 1 : level), ""));
    button->SetFrozen(level == 0 || slots[i].busy);
    button->RefreshState();
  }
  // All flags are hidden first, so a flag stays only for a slot that some open objective still
  // names.
  for (SlotButtons& slot : slots)
    if (slot.flag != nullptr) slot.flag->SetVisible(false);
  const Objective* objective = Objective::instance();
  if (objective == nullptr) return;
  for (const auto& [id, item] : objective->items) {
    // Only objectives that are unfinished, name buildings and have unmet requirements raise flags.
    if (item.completed || item.buildings.empty() || item.RequirementsMet()) continue;
    for (const auto& [slot, level] : item.buildings) {
      // Entries with level 0 or a slot outside 0..kSlots-1 never index slots.
      if (level == 0 || slot < 0 || slot >= kSlots) continue;
      if (slots[slot].flag != nullptr) slots[slot].flag->SetVisible(true);
    }
  }
}

void TownMenu::RefreshTownPicture() {
  if (townWidget == nullptr || town == nullptr) return;
  for (int32_t i = 0; i < kSlots; ++i) townWidget->ShowBuildingLevel(i, town->GetBuilding(i)->level);
}

void TownMenu::RefreshDecor() {
  if (townWidget == nullptr) return;
  // Decorations the scene has but the town's decor map lacks (value 0) are hidden.
  for (auto& [id, object] : townWidget->decor)
    townWidget->SetDecorVisible(id, town != nullptr && ItemMapGet(town->decor, id) != 0);
}

void TownMenu::RefreshMapButton() {
  if (mapButton == nullptr) return;
  // The map can't be left while an animation or a product flight is running.
  mapButton->SetFrozen(busyCount != 0);
  if (mapEffect == nullptr) return;
  mapEffect->SetDisabled(busyCount != 0);
  const Objective* objective = Objective::instance();
  // Glows only when the screen is idle and every objective requirement is met; it starts only if
  // it is not already running, so the animation is not restarted on each refresh.
  if (busyCount == 0 && objective != nullptr && objective->AllRequirementsMet()) {
    if (!mapEffect->IsRunning()) mapEffect->Start();
  } else {
    mapEffect->Stop();
  }
}

// ---------------------------------------------------------------- buttons

void TownMenu::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  MenuExWidget::OnButtonEvent(button, event, arg, point);
  const std::string& n = button->name;
  int32_t slot = 0;
  // The prefix is 17 characters long, and names such as "btnBuilding3" do not start with it, so
  // they fall through to the next branch.
  if (n.compare(0, 17, "btnActionBuilding") == 0) {
    if (!SlotFromName(n, "btnActionBuilding", &slot)) return;
    if (event == BUTTON_EVENT_CLICKED) {
      TownBuilding* building = town != nullptr ? town->GetBuilding(slot) : nullptr;
      if (building == nullptr) return;
      // A slot 2 building at level 0 asks "YesNoDialog?text=IDS_BUILD_CONFIRM_2"; at a higher
      // level it asks IDS_UPGRADE_CONFIRM_2.
      const std::string request = StrFormat("YesNoDialog?text=%s%i",
                                            building->level != 0 ? "IDS_UPGRADE_CONFIRM_" : "IDS_BUILD_CONFIRM_", slot);
      DialogSwitcher* dialogs = DialogSwitcher::instance();
      if (MenuWidget* dialog = dialogs != nullptr ? dialogs->SwitchOn(request) : nullptr) {
        dialog->listener = this;
        if (auto* described = dynamic_cast<WidgetEx*>(dialog))
          described->SetUserAttr("building_id", StrFormat("%i", slot));
      }
    } else if (event == BUTTON_EVENT_LEFT) {
      // Leaving the button undoes the price colouring that ShowActionTip put on the counts.
      RefreshCounts();
      // Tips are shown and hidden through posted events, which OnEvent handles later, rather than
      // right here.
      if (EventManager* events = EventManager::instance()) events->Post(this, this, HIDE_ACTION_TIP, 0, 0);
    } else if (event == BUTTON_EVENT_ENTERED) {
      ShowActionTip(slot, button);
    }
    return;
  }
  if (n.compare(0, 11, "btnBuilding") == 0) {
    if (!SlotFromName(n, "btnBuilding", &slot)) return;
    if (event == BUTTON_EVENT_CLICKED) {
      OpenBuildingDialog(slot);
    } else if (event == BUTTON_EVENT_LEFT) {
      if (EventManager* events = EventManager::instance()) events->Post(this, this, HIDE_BUILDING_TIP, 0, 0);
    } else if (event == BUTTON_EVENT_ENTERED) {
      if (buildingTip == nullptr || town == nullptr || town->GetBuilding(slot) == nullptr) return;
      buildingTip->SetTextKey(StrFormat("IDS_BUILDING_INFO_%i", slot));
      buildingTip->FitToText();
      buildingTip->PlaceAt(CentreOf(button));
      if (EventManager* events = EventManager::instance()) events->Post(this, this, SHOW_BUILDING_TIP, 0, 0);
    }
    return;
  }
  // Any other button may carry an "InfoText" key, which becomes the item tip.
  if (event == BUTTON_EVENT_LEFT) {
    if (EventManager* events = EventManager::instance()) events->Post(this, this, HIDE_ITEM_TIP, 0, 0);
  } else if (event == BUTTON_EVENT_ENTERED && itemTip != nullptr) {
    itemTip->SetTextKey(button->GetUserAttr("InfoText", ""));
    itemTip->FitToText();
    itemTip->PlaceAt(CentreOf(button));
    if (EventManager* events = EventManager::instance()) events->Post(this, this, SHOW_ITEM_TIP, 0, 0);
  }
}

void TownMenu::ShowActionTip(int32_t slot, ButtonExWidget* button) {
  TownBuilding* building = town != nullptr ? town->GetBuilding(slot) : nullptr;
  if (actionTip == nullptr || priceList == nullptr || building == nullptr) return;
  // The price list is emptied before the check for a next level, so a fully upgraded building
  // leaves an empty list and the tip is not shown.
  priceList->Clear();
  const TownLevel* next = building->NextLevel();
  if (next == nullptr) return;
  const Player* player = Player::instance();
  for (const auto& [item, n] : next->cost) {
    ListViewItemWidget* entry = priceList->AddItem(StrFormatW(L"x%i", n), false);
    if (entry == nullptr) continue;
    entry->SetIcon(GetItemImage(item));
    // With no player, every price counts as short.
    const Color c = player == nullptr || player->GetItem(item) < n ? kShortColor : kCoveredColor;
    entry->SetStateTextColor(-1, c);
    auto count = counts.find(item);
    // Counts for the priced items take the same red or green, which RefreshCounts undoes when the
    // pointer leaves.
    if (count != counts.end()) SetCountColor(count->second, c);
  }
  // The list is laid out at a width of 999, then shrunk to the rightmost item edge plus spacingX.
  priceList->width = 999;
  priceList->Layout();
  int32_t contentWidth = 0;
  for (Widget* child : priceList->children)
    if (priceList->IsItem(child))
      contentWidth = static_cast<int32_t>(std::min<int64_t>(
          INT32_MAX, std::max<int64_t>(contentWidth, int64_t{child->x} + child->width + priceList->spacingX)));
  priceList->width = contentWidth;
  actionTip->SetTextKey(StrFormat("IDS_BUILDING_%i", slot));
  const int32_t keptHeight = actionTip->height;
  actionTip->FitToText();
  // The tip keeps its laid-out height, and only its width follows the text.
  actionTip->height = keptHeight;
  // The tip is widened, if needed, so the price list fits between its fixed borders.
  const int32_t tipWidth = std::max(actionTip->fixLeft + actionTip->fixRight + priceList->width, actionTip->width);
  actionTip->width = tipWidth;
  // Centres the list: a tip width of 200 and a list width of 74 put the list at x 63.
  priceList->x = (tipWidth - priceList->width) / 2;
  actionTip->PlaceAt(CentreOf(button));
  if (EventManager* events = EventManager::instance()) events->Post(this, this, SHOW_ACTION_TIP, 0, 0);
}

void TownMenu::OpenBuildingDialog(int32_t slot) {
  if (slot < 0 || slot >= kSlots) return;
  DialogSwitcher* dialogs = DialogSwitcher::instance();
  // Slot 3 opens "Building3Menu", and its close comes back through OnMenuEvent.
  if (MenuWidget* dialog = dialogs != nullptr ? dialogs->SwitchOn(StrFormat("Building%iMenu", slot)) : nullptr)
    dialog->listener = this;
}

void TownMenu::OnEvent(void* sender, int32_t type, intptr_t, intptr_t) {
  if (sender != this) return;
  WidgetEx* tip = nullptr;
  switch (type) {
    case SHOW_ACTION_TIP:
    case HIDE_ACTION_TIP: tip = actionTip; break;
    case SHOW_BUILDING_TIP:
    case HIDE_BUILDING_TIP: tip = buildingTip; break;
    case SHOW_ITEM_TIP:
    case HIDE_ITEM_TIP: tip = itemTip; break;
    // Types outside the six tip events are ignored.
    default: return;
  }
  // Show events have even values and hide events odd ones: SHOW_ITEM_TIP (4) shows itemTip, and
  // HIDE_ITEM_TIP (5) hides it.
  if (tip != nullptr) tip->SetVisible(type % 2 == 0);
}

// ---------------------------------------------------------------- dialogs

void TownMenu::OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t, intptr_t) {
  if (event != MENU_EVENT_DEACTIVATED || menu == nullptr) return;
  auto* dialog = dynamic_cast<WidgetEx*>(menu);
  if (dialog == nullptr) return;
  if (IsProductionDialogName(dialog->name)) {
    int32_t slot = -1;
    // Production dialogs name their slot in a "BuildingId" user attribute; the yes/no dialog uses
    // "building_id".
    if (!ParseInt(dialog->GetUserAttr("BuildingId", ""), &slot)) return;
    TownBuilding* building = town != nullptr ? town->GetBuilding(slot) : nullptr;
    // An empty stock means the dialog closed without an order.
    if (building == nullptr || building->stock.empty()) return;
    building->PayForStock();
    TownBuildingState* state = townWidget != nullptr ? townWidget->FindBuilding(slot) : nullptr;
    // When the picture starts a production animation, the product comes later: OnTownEvent's end
    // event leads to FlyProduct or DeliverProduct.
    if (state != nullptr) townWidget->PlayProduce(slot);
    // Without a production to watch (no such building or level in the
    // picture) the product is delivered at once, so the slot never waits.
    if (state == nullptr || !state->busy || state->animationKind != TOWN_ANIMATION_PRODUCE) {
      building->CollectStock();
      RefreshCounts();
      RefreshActionButtons();
      RefreshBuildingButtons();
    }
    return;
  }
  if (dialog->name != "YesNoDialog") return;
  auto* question = dynamic_cast<YesNoDialog*>(menu);
  // Only a yes answer builds; any other result leaves the building unchanged.
  if (question == nullptr || question->result != YesNoDialog::kYes) return;
  int32_t slot = -1;
  if (!ParseInt(dialog->GetUserAttr("building_id", ""), &slot)) return;
  TownBuilding* building = town != nullptr ? town->GetBuilding(slot) : nullptr;
  // A building already at its top level is not upgraded, even after a yes.
  if (building == nullptr || building->NextLevel() == nullptr) return;
  // The picture is asked to animate the next level, and the building data is then raised to it.
  const int32_t next = building->level + 1;
  if (townWidget != nullptr) townWidget->PlayBuild(slot, next);
  building->Upgrade(next);
  RefreshCounts();
  RefreshActionButtons();
  RefreshBuildingButtons();
}

// ---------------------------------------------------------------- the picture

void TownMenu::SetSlotBusy(int32_t slot, bool busy) {
  if (slot < 0 || slot >= kSlots) return;
  slots[slot].busy = busy;
  // Only marking a slot busy freezes buttons here; clearing it leaves the unfreezing to the
  // refreshes that callers run next.
  if (slots[slot].building != nullptr && busy) slots[slot].building->SetFrozen(true);
  if (slots[slot].action != nullptr && busy) slots[slot].action->SetFrozen(true);
}

void TownMenu::OnTownEvent(int32_t event, TownBuildingState* state) {
  if (state == nullptr) return;
  const int32_t slot = state->buildingId;
  if (event == TOWN_EVENT_PRESSED) {
    OpenBuildingDialog(slot);
    return;
  }
  if (event == TOWN_EVENT_BEGIN) {
    if (state->animationKind == TOWN_ANIMATION_BUILD) {
      // Build and production animations each add one to busyCount, and their ends or deliveries
      // take it off again.
      ++busyCount;
      PlaySound("SOUND_TOWN_BUILD");
    } else if (state->animationKind == TOWN_ANIMATION_PRODUCE) {
      ++busyCount;
      static const char* const kProduceSounds[] = {nullptr, "SOUND_TOWN_SAWMILL", "SOUND_TOWN_BRICKYARD",
                                                   "SOUND_TOWN_SMELTERY", "SOUND_TOWN_SMITHY", "SOUND_TOWN_MILL",
                                                   "SOUND_TOWN_BAKERY"};
      // The table is indexed by slot, so slots 1 to 6 each have their own sound while slots 0, 7
      // and 8 play none.
      if (slot >= 1 && slot <= 6) PlaySound(kProduceSounds[slot]);
    }
    SetSlotBusy(slot, true);
    RefreshActionButtons();
    RefreshBuildingButtons();
    RefreshCounts();
    RefreshMapButton();
    return;
  }
  if (event != TOWN_EVENT_END) return;
  if (state->animationKind == TOWN_ANIMATION_BUILD) {
    DecreaseBusy();
    SetSlotBusy(slot, false);
    RefreshActionButtons();
    RefreshBuildingButtons();
    RefreshCounts();
    RefreshMapButton();
  } else if (state->animationKind == TOWN_ANIMATION_PRODUCE) {
    // The picture cleared busy before this event; setting it again keeps the building from being
    // hovered, pressed or re-animated until DeliverProduct clears it.
    state->busy = true;
    if (!FlyProduct(slot, state)) DeliverProduct(slot);
  }
}

bool TownMenu::FlyProduct(int32_t slot, TownBuildingState* state) {
  TownBuilding* building = town != nullptr ? town->GetBuilding(slot) : nullptr;
  const TownLevelObjects* shown = state->Shown();
  if (building == nullptr || building->stock.empty() || carrier == nullptr || shown == nullptr) return false;
  // Only the first stock entry's item flies; CollectStock later takes the whole stock.
  const int32_t item = building->stock.begin()->first;
  auto count = counts.find(item);
  // An item with no count widget has nowhere to fly to, so it is delivered at once.
  if (count == counts.end()) return false;
  // From the building (scene coordinates are the picture's) to the centre
  // of the count, both in the carrier's coordinates.
  const Matrix3& world = shown->produce->mMatrix;
  // The produce object's translation, which is in the picture's coordinates, is shifted by the
  // picture's offset from the carrier. For example, town x 100, carrier x 20 and translation 50
  // give a startX of 130.
  const float startX = static_cast<float>(townWidget->x - carrier->x) + world.m[0][2];
  const float startY = static_cast<float>(townWidget->y - carrier->y) + world.m[1][2];
  const Widget* target = count->second;
  // Computed in 64 bits before the conversion, so large coordinates do not overflow int32_t.
  const float targetX = static_cast<float>(int64_t{target->x} + target->width / 2 - carrier->x);
  const float targetY = static_cast<float>(int64_t{target->y} + target->height / 2 - carrier->y);
  CarrierElement* element = carrier->Launch("", startX, startY, targetX, targetY, 0.05f, 0.0005f);
  if (element == nullptr) return false;
  element->image = GetItemImage(item);
  element->StartScale(0.5f, 1.0f);
  // The slot rides with the element, so that OnCarrierEvent knows which building to pay out.
  element->payloadKey = slot;
  return true;
}

void TownMenu::OnCarrierEvent(int32_t event, CarrierWidget* from, CarrierElement* element) {
  // Only finished flights of this screen's own carrier count; other events are ignored.
  if (from != carrier || carrier == nullptr || event != CARRIER_EVENT_FINISHED || element == nullptr) return;
  const int32_t slot = element->payloadKey;
  if (town == nullptr || town->GetBuilding(slot) == nullptr) return;
  // The delivery is made before the effect at the element's last position is created.
  DeliverProduct(slot);
  if (EffectManager* effects = EffectManager::instance()) {
    const MoverPoint at = element->GetPosition();
    effects->CreateEffect("find", carrier, at.x, at.y);
  }
}

void TownMenu::DeliverProduct(int32_t slot) {
  TownBuilding* building = town != nullptr ? town->GetBuilding(slot) : nullptr;
  if (building == nullptr) return;
  // DecreaseBusy never takes busyCount below 0, so a delivery without a matching begin does no
  // harm.
  DecreaseBusy();
  building->CollectStock();
  SetSlotBusy(slot, false);
  RefreshActionButtons();
  RefreshBuildingButtons();
  RefreshCounts();
  RefreshMapButton();
  if (townWidget != nullptr)
    if (TownBuildingState* state = townWidget->FindBuilding(slot)) state->busy = false;
}

void TownMenu::OnSwitcherEvent(MenuSwitcher*, int32_t event) {
  if (event != SWITCHER_OPENED) return;
  Player* player = Player::instance();
  // The tutorial shows once: the flag is set before the dialog opens, so later openings skip it.
  if (player == nullptr || ItemMapGet(player->tutorials, kTownTutorial) != 0) return;
  ItemMapSet(player->tutorials, kTownTutorial, 1);
  if (DialogSwitcher* dialogs = DialogSwitcher::instance())
    dialogs->SwitchOn(StrFormat("TownTutorialDialog?ani=tutorial_%i.xml", kTownTutorial));
}

}  // namespace Kite
