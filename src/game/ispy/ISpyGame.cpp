/*
 * Runs the hidden-object screen around an ISpyField. It finds its counter, list and field among
 * the loaded children, starts each level by loading it and activating the first groups, and
 * answers the field's events. A found object flies from its centre to the counter, and a found
 * bonus flies to its slot. When a flight lands, or at once when none could start, the delivery
 * lowers RESULT_LEFT and the group's remaining, updates or burns the group's list entry, and
 * checks for the level's end. A group whose entry has finished burning is retired, which activates
 * the next groups.
 */
#include "game/ispy/ISpyGame.h"

#include "campaign/Player.h"
#include "game/base/GameCompleteMenu.h"
#include "game/base/GameSound.h"
#include "scene/EffectManager.h"
#include "ui/ButtonExWidget.h"
#include "ui/DialogSwitcher.h"
#include "ui/ListViewItemWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/ResourceLookup.h"
#include "ui/StaticWidget.h"

namespace Kite {

namespace {

constexpr const char* kFireWord = "fire_word";

// A count is added only from suffixFrom on: with suffixFrom 2, "Key" with count 1 stays "Key", and
// with count 3 it becomes "Key [3]".
std::wstring EntryText(const std::wstring& groupName, int32_t count, int32_t suffixFrom) {
  if (count < suffixFrom) return groupName;
  return groupName + L" [" + std::to_wstring(count) + L"]";
}

}  // namespace

ISpyGame::ISpyGame() { tutorialIndex = TUTORIAL_ISPY; }

// Each named child is cast to its expected type, so a child of another type leaves the pointer
// null. The field gets this screen as its listener, so its events come back here.
void ISpyGame::OnChildLoaded(WidgetEx* child) {
  GameBase::OnChildLoaded(child);
  if (child->name == "StatStatic") {
    counter = dynamic_cast<StaticWidget*>(child);
  } else if (child->name == "ObjectList") {
    objectList = dynamic_cast<ListViewWidget*>(child);
  } else if (child->name == "GameField") {
    field = dynamic_cast<ISpyField*>(child);
    if (field != nullptr) field->listener = this;
  }
}

void ISpyGame::OnDeactivate(MenuWidget* next) {
  GameBase::OnDeactivate(next);
  if (field != nullptr) field->UnloadResources();
}

void ISpyGame::StartLevel(const std::string& name) {
  GameBase::StartLevel(name);
  if (field == nullptr) return;
  const std::string path = kLevelFolder + name;
  // LoadLevel returns false only when the file cannot be opened; content faults are reported
  // inside it and the level still starts. After a failed open the field is empty, so both results
  // start at 0.
  const bool loaded = field->LoadLevel(path);
  if (!loaded) ReportContentFault("hidden-object level", path, "cannot be opened");
  // Nothing of an earlier level stays listed or counted, loaded or not.
  ItemMapSet(results, RESULT_OBJECTS, field->CountRemaining());
  ItemMapSet(results, RESULT_LEFT, ItemMapGet(results, RESULT_OBJECTS));
  ShowCounter();
  RefreshTime();
  if (objectList != nullptr) objectList->Clear();
  // The list is cleared before activation, because each activated group adds its own entry through
  // OnGroupEvent; Layout then arranges the new entries.
  if (loaded) field->ActivateGroups();
  if (objectList != nullptr) objectList->Layout();
}

void ISpyGame::ShowCounter() {
  if (counter != nullptr) counter->SetText(std::to_wstring(ItemMapGet(results, RESULT_LEFT)));
}

// When stop is 0 the tutorial is offered once; when it is 1 the completion dialog is switched on
// and filled from results. Other values get only the base handling.
void ISpyGame::OnStartStopAnimationEnd(int32_t stop) {
  GameBase::OnStartStopAnimationEnd(stop);
  if (stop == 0) {
    ShowTutorialOnce();
  } else if (stop == 1) {
    DialogSwitcher* dialogs = DialogSwitcher::instance();
    if (dialogs != nullptr) GameCompleteMenu::FillParams(dialogs->SwitchOn("ISpyCompleteMenu"), results);
  }
}

// Only slot 0 acts, as the hint. Its item is spent only when the field actually shook an element.
void ISpyGame::UseSlot(int32_t slot) {
  if (slot != 0 || field == nullptr) return;
  if (field->ShowHint()) slotBar.UseItem(0);
}

// Left empty: presses are handled by the field, which reports hits and misses through the
// listener.
void ISpyGame::MouseDown(int, int, int, int) {}

// Everything is ignored while the timer is stopped, base handling included. The task button opens
// the task dialog with the field's TaskText appended to the dialog name.
void ISpyGame::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  if (!timerRunning) return;
  if (button != nullptr && event == BUTTON_EVENT_CLICKED && button->name == "btnTask") {
    const std::string task = field != nullptr ? field->GetUserAttr("TaskText", "") : std::string();
    if (DialogSwitcher* dialogs = DialogSwitcher::instance()) dialogs->SwitchOn("GameTaskMenu?text=" + task);
  }
  GameBase::OnButtonEvent(button, event, arg, point);
}

// The element's field-local position, plus the field's position, plus integer halves of its size.
// A field at (100,50) and an element at (20,30) sized 41 by 10 give (140,85).
Point ISpyGame::ElementCentre(const ISpyElementWidget* element) const {
  const Point at = field != nullptr ? PositionOf(field) : Point{};
  return Point{at.x + element->x + element->width / 2, at.y + element->y + element->height / 2};
}

// A failed effect creation is ignored. data goes to the effect so that its finish event can find
// it again.
void ISpyGame::Effect(const std::string& effectName, Widget* owner, float x, float y, void* data) {
  EffectManager* effects = EffectManager::instance();
  EffectWidget* effect = effects != nullptr ? effects->CreateEffect(effectName, owner, x, y) : nullptr;
  if (effect != nullptr) effect->ownerData = data;
}

// The entry shows the number of elements still on the field at activation. The group and its entry
// point at each other, so UpdateEntry and OnEffectEvent can go from either one to the other.
void ISpyGame::OnGroupEvent(int32_t event, ISpyField*, ISpyGroup* group) {
  if (event != ISPY_GROUP_ACTIVATED || objectList == nullptr) return;
  ListViewItemWidget* entry =
      objectList->AddItem(EntryText(group->name, static_cast<int32_t>(group->elements.size()), 2), false);
  if (entry == nullptr) return;
  entry->ownerData = group;
  group->entry = entry;
}

void ISpyGame::OnElementEvent(int32_t event, ISpyField*, ISpyElementWidget* element) {
  const Point centre = ElementCentre(element);
  const float cx = static_cast<float>(centre.x), cy = static_cast<float>(centre.y);
  if (event == ISPY_ELEMENT_HINTED) {
    Effect("help", this, cx, cy);
    return;
  }
  if (event != ISPY_ELEMENT_FOUND) return;
  if (element->elementType == ISPY_ELEMENT_OBJECT) {
    // An object flies to the counter carrying its group pointer. Without a carrier, a counter or a
    // started flight, it is delivered at once.
    CarrierElement* flight = nullptr;
    if (carrier != nullptr && counter != nullptr) {
      const Point target = CentreOf(counter);
      flight = carrier->Launch("", cx, cy, static_cast<float>(target.x), static_cast<float>(target.y), kFlightSpeed,
                               kFlightAcceleration);
    }
    if (flight != nullptr) {
      flight->image = element->image;
      flight->payloadKey = PAYLOAD_OBJECT;
      flight->payloadRecord = element->group;
    } else {
      // Nothing can carry it: it arrives at once, or the level could never end.
      DeliverObject(element->group);
      // The active count is used as it stands, because this object never flew.
      FinishDelivery(carrier != nullptr ? carrier->GetActiveCount() : 0, GetUserAttr("InventorySound", ""));
    }
  } else if (element->elementType == ISPY_ELEMENT_BONUS) {
    // Slots are indexed from Player::kHint, so the item id kHint maps to slot 0. A bonus with no
    // matching slot or slot button is neither flown nor delivered.
    const BonusSlotBar::Slot* slot = slotBar.GetSlot(element->elementData - Player::kHint);
    if (slot != nullptr && slot->button != nullptr) {
      const Point target = CentreOf(slot->button);
      CarrierElement* flight =
          carrier != nullptr ? carrier->Launch("", cx, cy, static_cast<float>(target.x),
                                               static_cast<float>(target.y), kFlightSpeed, kFlightAcceleration)
                             : nullptr;
      if (flight != nullptr) {
        flight->image = element->image;
        flight->payloadKey = PAYLOAD_BONUS;
        flight->payloadAmount = element->elementData;
        flight->StartScale(1.5f, 1.0f);
      } else {
        DeliverBonus(element->elementData, static_cast<float>(target.x), static_cast<float>(target.y));
        FinishDelivery(carrier != nullptr ? carrier->GetActiveCount() : 0, GetUserAttr("InventorySound", ""));
      }
    }
  }
  // The find effect and hit sound play for every found element, objects and bonuses alike.
  Effect("find", this, cx, cy);
  PlayGameSound(GetUserAttr("ObjectHitSound", ""));
}

// The miss position is field-local, so the field's position is added before the effect is placed.
void ISpyGame::OnMiss(int32_t event, ISpyField*, int32_t x, int32_t y) {
  if (event != ISPY_MISS) return;
  ItemMapAdd(results, RESULT_MISSES, 1);
  const Point at = field != nullptr ? PositionOf(field) : Point{};
  Effect("mistake", this, static_cast<float>(at.x + x), static_cast<float>(at.y + y));
  PlayGameSound(GetUserAttr("MissSound", ""));
}

// Only finished flights deliver, and the payload key decides between object and bonus. A flight
// with any other key plays no sound but still checks for the level's end.
void ISpyGame::OnCarrierEvent(int32_t event, CarrierWidget* from, CarrierElement* element) {
  GameBase::OnCarrierEvent(event, from, element);
  if (event != CARRIER_EVENT_FINISHED || element == nullptr) return;
  const MoverPoint at = element->GetPosition();
  std::string sound;
  if (element->payloadKey == PAYLOAD_OBJECT) {
    Effect("find", from, at.x, at.y);
    DeliverObject(static_cast<ISpyGroup*>(element->payloadRecord));
    sound = GetUserAttr("InventorySound", "");
  } else if (element->payloadKey == PAYLOAD_BONUS) {
    DeliverBonus(element->payloadAmount, at.x, at.y);
    sound = GetUserAttr("InventorySound", "");
  }
  // The arriving flight is still among the active ones.
  FinishDelivery(from != nullptr ? from->GetActiveCount() - 1 : 0, sound);
}

// RESULT_LEFT drops on every delivery. The group is touched only when HasGroup confirms it belongs
// to the current level, because a flight may carry the address of a group from a level since
// replaced.
void ISpyGame::DeliverObject(ISpyGroup* group) {
  ItemMapSet(results, RESULT_LEFT, ItemMapGet(results, RESULT_LEFT) - 1);
  ShowCounter();
  if (field != nullptr && group != nullptr && field->HasGroup(group)) {
    field->DecrementRemaining(group);
    UpdateEntry(group);
  }
}

// The flight's payload amount carries the item id. The player gets one of that item, and the slot
// bar is refreshed to show it.
void ISpyGame::DeliverBonus(int32_t itemId, float x, float y) {
  if (Player* player = Player::instance()) player->AddItem(itemId, 1);
  Effect("flare_element", this, x, y);
  slotBar.RefreshAll();
}

// flightsInAir must not include the delivery being finished. Both conditions are needed, so an
// object still flying keeps the level open until it lands.
void ISpyGame::FinishDelivery(int32_t flightsInAir, const std::string& sound) {
  if (flightsInAir == 0 && ItemMapGet(results, RESULT_LEFT) == 0) {
    EndGame(true);
    return;
  }
  PlayGameSound(sound);
}

// While objects remain, the entry shows the new count. At zero its text is made fully transparent
// and a burning-word effect is placed at the entry's centre, carrying the group so that the
// effect's finish retires it.
void ISpyGame::UpdateEntry(ISpyGroup* group) {
  ListViewItemWidget* entry = group->entry;
  if (objectList == nullptr || entry == nullptr || !objectList->IsItem(entry)) return;
  if (group->remaining > 0) {
    entry->SetText(EntryText(group->name, group->remaining, 2));
    return;
  }
  entry->SetStateTextColor(-1, Color(0, 0, 0, 0));
  const Point list = PositionOf(objectList);
  const float x = static_cast<float>(list.x + entry->x + entry->width / 2);
  const float y = static_cast<float>(list.y + entry->y + entry->height / 2);
  EffectManager* effects = EffectManager::instance();
  EffectWidget* burn = effects != nullptr ? effects->CreateEffect(kFireWord, this, x, y) : nullptr;
  PlayGameSound(GetUserAttr("RemoveItemSound", ""));
  if (burn != nullptr) {
    burn->ownerData = group;
  } else {
    // Without the burning word the group must still make room for the next.
    RetireGroup(group);
  }
}

// Only finished burning-word effects act. ownerData is cleared first so the group is retired at
// most once, and HasGroup skips groups of a level since replaced.
void ISpyGame::OnEffectEvent(EffectWidget* widget, int32_t code, void* argument) {
  GameBase::OnEffectEvent(widget, code, argument);
  if (widget == nullptr || code != EffectEvent_Finished || widget->description.name != kFireWord) return;
  auto* group = static_cast<ISpyGroup*>(widget->ownerData);
  widget->ownerData = nullptr;
  if (group != nullptr && field != nullptr && field->HasGroup(group)) RetireGroup(group);
}

void ISpyGame::RetireGroup(ISpyGroup* group) {
  ListViewItemWidget* entry = group->entry;
  // The group is gone once retired: its entry is taken first.
  if (field->RetireGroup(group) && objectList != nullptr && entry != nullptr && objectList->IsItem(entry))
    objectList->RemoveItem(entry, true);
  // Runs even when the field refused to retire the group, so the sought groups are still topped up
  // and the list laid out.
  field->ActivateGroups();
  if (objectList != nullptr) objectList->Layout();
}

}  // namespace Kite
