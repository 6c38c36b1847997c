/*
 * Runs the balance game screen: StartLevel loads the level file, empties the field and the list,
 * and fills the list with randomly picked unused items, and the end of the start animation sends
 * the front entry's object towards the left pan. PutOnThePan places it and retargets the beam, and
 * each settling of the field leads to SettleOnPan, which checks that the object is on the left pan
 * and the beam is balanced. If it is, FlySpecialAway sends the object to the counter, where
 * CountWeighed lowers RESULT_LEFT and either launches the next entry or ends the game. When the
 * carrier cannot start a flight, each step runs at once, so the chain goes on without it. The
 * entries vector (front is the current object), specialItem and the results map are the state
 * these steps share.
 */
#include "game/balance/BalanceGame.h"

#include <algorithm>

#include "campaign/GameHelpers.h"
#include "game/base/GameSound.h"
#include "graphics/DDImage.h"
#include "scene/EffectManager.h"
#include "ui/ButtonExWidget.h"
#include "ui/DialogSwitcher.h"
#include "ui/ListViewWidget.h"
#include "ui/ResourceLookup.h"
#include "ui/StaticWidget.h"
#include "util/Common.h"
#include "util/Random.h"

namespace Kite {

// The level starts empty rather than null, so FillItemList and the task button can read it before
// any StartLevel.
BalanceGame::BalanceGame() : level(std::make_unique<BalanceLevel>()) { tutorialIndex = TUTORIAL_BALANCE; }

BalanceGame::~BalanceGame() = default;

void BalanceGame::OnChildLoaded(WidgetEx* child) {
  GameBase::OnChildLoaded(child);
  const std::string& n = child->name;
  if (n == "GameField") {
    // A child named GameField that is not a BalanceField leaves field null, and each method here
    // that uses field checks it first.
    field = dynamic_cast<BalanceField*>(child);
    if (field != nullptr) field->SetListener(this);
  } else if (n == "ItemList") {
    itemList = dynamic_cast<ListViewWidget*>(child);
  } else if (n == "Stat") {
    counter = dynamic_cast<StaticWidget*>(child);
  }
}

void BalanceGame::OnActivate(MenuWidget* previous, int32_t newDepth) {
  GameBase::OnActivate(previous, newDepth);
  if (field != nullptr) field->GetRoot().RefreshRecursive();
}

void BalanceGame::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  // While the timer is stopped no button is handled, not even by the base class.
  if (!timerRunning) return;
  if (button != nullptr && event == BUTTON_EVENT_CLICKED && button->name == "btnTask") {
    if (DialogSwitcher* dialogs = DialogSwitcher::instance()) dialogs->SwitchOn("GameTaskMenu?text=" + level->task);
  }
  GameBase::OnButtonEvent(button, event, arg, point);
}

void BalanceGame::RefreshCounter() {
  // The counter shows RESULT_LEFT, the number of objects still to weigh, not the number already
  // weighed.
  if (counter != nullptr) counter->SetText(StrFormatW(L"%i", ItemMapGet(results, RESULT_LEFT)));
}

void BalanceGame::StartLevel(const std::string& name) {
  GameBase::StartLevel(name);
  const std::string path = kLevelFolder + name;
  auto next = std::make_unique<BalanceLevel>();
  bool usable = false;
  const bool opened = next->Load(path);
  // A damaged file plays what was read of it, said first.
  if (opened && !next->GetReadFault().empty()) ReportContentFault("balance level", path, next->GetReadFault());
  if (!opened) {
    ReportContentFault("balance level", path, "cannot be opened");
  } else if (next->items.empty()) {
    ReportContentFault("balance level", path, "has no item with a weight, a picture that loads and a text");
  } else {
    usable = true;
    // Only a level that is otherwise usable gets this correction: for example, list_item_count 0
    // or -3 is reported with its value and then replaced by 1.
    if (next->listItemCount < 1) {
      // A list of no rows would never bring an object to the scales.
      ReportContentFault("balance level", path,
                         StrFormat("list_item_count %d lists nothing; one object at a time is listed",
                                   static_cast<int>(next->listItemCount)));
      next->listItemCount = 1;
    }
  }
  // Nothing of the level played before stays on the scales or in the list
  // (its flights went with the start of this one): a level that cannot be
  // played leaves nothing to weigh.
  if (field != nullptr) field->Reset();
  specialItem.reset();
  if (itemList != nullptr) itemList->Clear();
  entries.clear();
  // A level that cannot be played is replaced by an empty one, so the list stays empty and the
  // counter shows 0.
  level = usable ? std::move(next) : std::make_unique<BalanceLevel>();
  FillItemList();
  // Both results start at the number of items read; for example, 7 items with listItemCount 5 list
  // 5 now, and the other 2 are listed as rows leave.
  const int32_t count = static_cast<int32_t>(level->items.size());
  ItemMapSet(results, RESULT_ITEMS, count);
  ItemMapSet(results, RESULT_LEFT, count);
  RefreshCounter();
}

// Tops the list up to listItemCount rows with items not used yet, chosen at random. Each chosen
// item is marked used, so no item is listed twice within one level.
void BalanceGame::FillItemList() {
  if (itemList == nullptr) return;
  std::vector<std::shared_ptr<BalanceLevelItem>> unused;
  for (const auto& item : level->items)
    if (!item->used) unused.push_back(item);
  // room is 0 or less when the list is already full, and then no row is added. For example,
  // listItemCount 5 with 4 entries and 3 unused items gives room 1 and n 1.
  const int32_t room = level->listItemCount - static_cast<int32_t>(entries.size());
  const int32_t n = std::min(room, static_cast<int32_t>(unused.size()));
  for (int32_t k = 0; k < n; ++k) {
    const int32_t pick = RandInt(static_cast<uint32_t>(unused.size()));
    std::shared_ptr<BalanceLevelItem> item = unused[static_cast<size_t>(pick)];
    // The picked item is removed from unused, so a later pick in the same call cannot choose it
    // again.
    unused.erase(unused.begin() + pick);
    item->used = true;
    ListViewItemWidget* entry = itemList->AddItem(item->text, false);
    // New rows are grey, and LaunchNextSpecial turns the front row white when its object is sent
    // to the pan.
    entry->SetStateTextColor(-1, Color(128, 128, 128));
    entries.emplace_back(entry, std::move(item));
  }
  itemList->Layout();
}

void BalanceGame::LaunchNextSpecial() {
  if (field == nullptr || itemList == nullptr || entries.empty()) return;
  // A copy of the front pair is taken on purpose: with no carrier, PutOnThePan can lead on to
  // FlySpecialAway, which erases this front entry, while item is still needed here.
  const auto [entry, item] = entries.front();
  entry->SetStateTextColor(-1, Color::White);
  CarrierElement* flight = nullptr;
  if (carrier != nullptr) {
    const Point from = CentreOf(entry);
    const Point fieldAt = PositionOf(field);
    const KiteVector2 pan = field->GetPanItemPoint(0);
    // The target is lifted by half the cel height; for example, a cel 60 pixels tall arrives with
    // its centre 30 pixels above the pan's item point.
    const float lift = item->image != nullptr ? static_cast<float>(item->image->GetCelHeight()) / 2.0f : 0.0f;
    const MoverPoint start{static_cast<float>(from.x), static_cast<float>(from.y)};
    // The pan point is local to the field, so the field's position is added to it.
    const MoverPoint target{pan.x + static_cast<float>(fieldAt.x), pan.y + static_cast<float>(fieldAt.y) - lift};
    // The flight starts at speed 0 and speeds up, since StartFlight refuses only when speed and
    // acceleration are both 0.
    flight = carrier->Launch("", start, target, 0.0f, 0.0005f);
  }
  if (flight == nullptr) {
    // Nothing can carry it: it is on the pan at once, or no object would
    // ever be weighed.
    PutOnThePan(item);
    return;
  }
  flight->image = item->image.get();
  flight->payloadKey = PAYLOAD_TO_PAN;
  // Only a raw pointer travels with the flight. OnCarrierEvent matches it against the current
  // level's items, so a flight left over from an earlier level does nothing on arrival.
  flight->payloadRecord = item.get();
  flight->StartScale(0.1f, 1.0f);
}

void BalanceGame::PutOnThePan(const std::shared_ptr<BalanceLevelItem>& item) {
  if (field == nullptr) return;
  specialItem = item;
  field->PlaceSpecial(specialItem->image.get(), specialItem->weight);
  // An object that leaves the beam as it was (one weighing nothing on
  // empty pans) starts no move, so no settling would ever be heard.
  if (!field->RetargetBeam()) SettleOnPan();
}

// Takes the weighed object off the pan, sends it to the counter, drops the front entry and tops
// the list up again.
void BalanceGame::FlySpecialAway() {
  if (field == nullptr) return;
  const Point fieldAt = PositionOf(field);
  const KiteVector2 pan = field->GetPanItemPoint(0);
  MoverPoint start{pan.x + static_cast<float>(fieldAt.x), pan.y + static_cast<float>(fieldAt.y)};
  Image* image = field->RemoveSpecial();
  // The same half-cel lift used on the way in, so the flight starts where the picture was drawn.
  if (image != nullptr) start.y -= static_cast<float>(image->GetCelHeight()) / 2.0f;
  CarrierElement* flight = nullptr;
  // The counter is needed as well, because its centre is the flight's target.
  if (carrier != nullptr && counter != nullptr) {
    const Point to = CentreOf(counter);
    const MoverPoint target{static_cast<float>(to.x), static_cast<float>(to.y)};
    flight = carrier->Launch("", start, target, -0.01f, 0.0005f);
    if (flight != nullptr) {
      flight->image = image;
      flight->payloadKey = PAYLOAD_TO_COUNTER;
      // specialItem is reset just below, but level->items still holds the item, so this record
      // still matches when the flight arrives.
      flight->payloadRecord = specialItem.get();
      flight->StartScale(1.0f, 0.1f);
    }
  }
  specialItem.reset();
  if (!entries.empty()) {
    if (itemList != nullptr) itemList->RemoveItem(entries.front().first, false);
    // The front entry is the object just weighed, and erasing it makes room for FillItemList to
    // add one more item.
    entries.erase(entries.begin());
  }
  FillItemList();
  // Nothing can carry it to the counter: it counts as weighed at once.
  if (flight == nullptr) CountWeighed(nullptr, start);
}

void BalanceGame::CountWeighed(CarrierWidget* from, const MoverPoint& at) {
  ItemMapSet(results, RESULT_LEFT, ItemMapGet(results, RESULT_LEFT) - 1);
  // The find effect plays only for an arrival from the carrier, at the point where it arrived.
  if (EffectManager* effects = EffectManager::instance(); effects != nullptr && from != nullptr)
    effects->CreateEffect("find", from, at.x, at.y);
  RefreshCounter();
  // Each entry is erased only after its object has been weighed, so an empty list means every
  // listed object is done and the level is won.
  if (!entries.empty())
    LaunchNextSpecial();
  else
    EndGame(true);
}

bool BalanceGame::IsLevelItem(const void* record) const {
  // Only pointers are compared and record is never dereferenced.
  return std::any_of(level->items.begin(), level->items.end(),
                     [record](const std::shared_ptr<BalanceLevelItem>& item) { return item.get() == record; });
}

void BalanceGame::OnCarrierEvent(int32_t event, CarrierWidget* sender, CarrierElement* element) {
  GameBase::OnCarrierEvent(event, sender, element);
  // Only finished flights carrying an item of the level now played are handled here; all other
  // events stop after the base handling.
  if (event != CARRIER_EVENT_FINISHED || element == nullptr || !IsLevelItem(element->payloadRecord)) return;
  if (element->payloadKey == PAYLOAD_TO_PAN) {
    // The shared pointer is looked up again in level->items because the flight holds only a raw
    // pointer; IsLevelItem above guarantees a match, so it is never end().
    auto it = std::find_if(level->items.begin(), level->items.end(),
                           [element](const auto& item) { return item.get() == element->payloadRecord; });
    PutOnThePan(*it);
  } else if (element->payloadKey == PAYLOAD_TO_COUNTER) {
    CountWeighed(sender, element->GetPosition());
  }
}

// Called on each EVENT_SETTLED, and directly when placing the object starts no beam move.
void BalanceGame::SettleOnPan() {
  if (field == nullptr) return;
  // Success needs both conditions, the object on the left pan and the beam balanced; anything else
  // only shows the tutorial once.
  if (field->IsSpecialOnLeftPan() && field->IsBalanced()) {
    FlySpecialAway();
    field->ReturnWeightsHome();
    // The weights have gone home and the object is off, so the beam is sent towards the angle of
    // the now changed pans.
    field->RetargetBeam();
    if (EffectManager* effects = EffectManager::instance()) {
      for (int32_t pan = 0; pan < 2; ++pan) {
        const KiteVector2 at = field->GetPanItemPoint(pan);
        effects->CreateEffect("weight", field, at.x, at.y - 30.0f);
      }
    }
    PlayGameSound("SOUND_ISPY_HIT");
  } else {
    ShowTutorialOnce();
  }
}

void BalanceGame::OnFieldEvent(int32_t event, BalanceField* /*sender*/, BalanceWeight* /*weight*/) {
  if (event == EVENT_DROPPED) {
    PlayGameSound("SOUND_STAT02");
  } else if (event == EVENT_SETTLED) {
    SettleOnPan();
  }
}

void BalanceGame::UseSlot(int32_t slot) {
  // Only slot 0 is handled, and its item is spent only when the field actually showed a hint.
  if (slot != 0 || field == nullptr) return;
  if (field->ShowHint()) slotBar.UseItem(0);
}

void BalanceGame::OnStartStopAnimationEnd(int32_t stop) {
  GameBase::OnStartStopAnimationEnd(stop);
  // stop 0 launches the first object, and stop 1 opens BalanceCompleteMenu filled with the
  // results.
  if (stop == 0) {
    LaunchNextSpecial();
  } else if (stop == 1) {
    if (DialogSwitcher* dialogs = DialogSwitcher::instance())
      GameCompleteMenu::FillParams(dialogs->SwitchOn("BalanceCompleteMenu"), results);
  }
}

BalanceCompleteMenu::BalanceCompleteMenu() {
  firstParam = 0;
  lastParam = 2;
}

std::wstring BalanceCompleteMenu::GetParamText(int32_t index, int32_t value) {
  // Only RESULT_TIME is formatted as a time; the other results use the base text.
  if (index == BalanceGame::RESULT_TIME) return FormatPlayTime(value);
  return GameCompleteMenu::GetParamText(index, value);
}

}  // namespace Kite
