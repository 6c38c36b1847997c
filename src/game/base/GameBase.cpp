/*
 * Implements the shared game screen. Children bound by name as they load are kept in pointer
 * fields, and activation starts the game controller's level. Each update adds the frame time to
 * the play time and rewrites the time result when its whole seconds change. StartLevel resets the
 * level state, and EndGame closes the level once, guarded by the ended flag. The start animation's
 * end and a gain of focus let the timer run unless the level has ended. Slot buttons and renewal
 * bars are matched to slot bar slots by the number after their name stem, and the hover text is
 * shown and hidden through events the screen posts to itself.
 */
#include "game/base/GameBase.h"

#include <cstdio>
#include <iterator>

#include "campaign/CheatManager.h"
#include "campaign/GameController.h"
#include "campaign/GameHelpers.h"
#include "campaign/Player.h"
#include "scene/EffectManager.h"
#include "ui/ButtonExWidget.h"
#include "ui/DialogSwitcher.h"
#include "ui/FadeCurtainMenu.h"
#include "ui/ProgressExWidget.h"
#include "ui/ResourceLookup.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"
#include "util/Common.h"
#include "widgets/WidgetFlags.h"

namespace Kite {

// Only the first stem-length characters are compared, so "SlotRenewal2" also begins with "Slot";
// this is why OnChildLoaded tries "SlotRenewal" before "Slot". The rest, for example "3" from
// "Slot3", goes to StringToInt, whose result is returned.
bool NumberAfterStem(const std::string& name, const char* stem, int32_t* number) {
  const std::string prefix(stem);
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  return StringToInt(name.substr(prefix.size()), number);
}

GameBase::GameBase() = default;
GameBase::~GameBase() = default;

// In 64 bits, clamped to the int range: a description may place the screen
// and its children anywhere in it.
Point GameBase::PositionOf(const Widget* widget) const { return PointOf(widget, 0, 0); }

// The halves are integer divisions, so a widget 5 wide is offset by 2.
Point GameBase::CentreOf(const Widget* widget) const { return PointOf(widget, widget->width / 2, widget->height / 2); }

// ---- binding

void GameBase::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  // Every progress bar reports to this screen; OnProgressEvent then keeps only the bars named
  // "SlotRenewal…".
  if (child->kind == WIDGETKIND_PROGRESSEX) {
    if (auto* bar = dynamic_cast<ProgressExWidget*>(child)) bar->listener = this;
  }
  const std::string& n = child->name;
  // Names must match exactly. A child with a known name but another type leaves its field null,
  // and every later use checks for that.
  if (n == "Time") {
    timeLabel = dynamic_cast<StaticWidget*>(child);
  } else if (n == "StartAnimation") {
    startAnimation = dynamic_cast<AnimationWidget*>(child);
    if (startAnimation != nullptr) startAnimation->listener = this;
  } else if (n == "StopAnimation") {
    stopAnimation = dynamic_cast<AnimationWidget*>(child);
    if (stopAnimation != nullptr) stopAnimation->listener = this;
  } else if (n == "InventoryInfo") {
    inventoryInfo = dynamic_cast<TipWidget*>(child);
  } else if (n == "Carrier") {
    carrier = dynamic_cast<CarrierWidget*>(child);
    if (carrier != nullptr) {
      // The pool is filled when the carrier is bound, so launches during play find free elements;
      // this screen hears every flight.
      carrier->ReservePool(kCarrierPool);
      carrier->listener = this;
    }
  } else {
    // A number with no slot (GetSlot returns null) drops the child.
    int32_t i = -1;
    if (NumberAfterStem(n, "SlotRenewal", &i)) {
      if (BonusSlotBar::Slot* slot = slotBar.GetSlot(i)) slot->renewal = dynamic_cast<ProgressExWidget*>(child);
    } else if (NumberAfterStem(n, "Slot", &i)) {
      if (BonusSlotBar::Slot* slot = slotBar.GetSlot(i)) slot->button = dynamic_cast<ButtonExWidget*>(child);
    }
  }
}

// ---- activation and the frame of a level

void GameBase::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  const GameController* controller = GameController::instance();
  // Without a controller, the level starts with an empty name.
  StartLevel(controller != nullptr ? controller->GetLevelName() : std::string());
}

void GameBase::OnDeactivate(MenuWidget* next) {
  MenuExWidget::OnDeactivate(next);
  // EndGame is ignored once the level has ended, so leaving after a win keeps that state;
  // otherwise the level ends as not won, and no stop animation plays.
  EndGame(false);
  // Nothing still in the air may arrive in a later level.
  ReleaseFlights();
}

void GameBase::ReleaseFlights() {
  if (carrier != nullptr) carrier->ReleaseAll();
}

void GameBase::StartLevel(const std::string& name) {
  levelName = name;
  playTime = 0;
  results.clear();
  ReleaseFlights();
  slotBar.DisableAll();
  slotBar.RefreshAll();
  // The label shows the just-cleared time result.
  RefreshTime();
  // The timer is not started here; it runs from the start animation's end or from a gain of focus.
  ended = false;
  // A stop scene of the level before, left while it played, goes; its end,
  // heard now that this level runs, opens no result dialog. It goes back to
  // its first frame, which the next win draws before its first step.
  if (stopAnimation != nullptr && (stopAnimation->visible || stopAnimation->IsPlaying())) {
    // The scene is rewound before it is hidden, so its next play starts from the first frame.
    stopAnimation->GetRoot().Rewind();
    stopAnimation->SetVisible(false);
  }
}

void GameBase::EndGame(bool won) {
  // Every later call, won or not, is ignored until StartLevel clears the flag.
  if (ended) return;
  ended = true;
  timerRunning = false;
  slotBar.DisableAll();
  if (inventoryInfo != nullptr) inventoryInfo->SetVisible(false);
  // An abandoned level plays no stop animation.
  if (won && stopAnimation != nullptr) {
    stopAnimation->SetVisible(true);
    stopAnimation->ResolveResources();
    stopAnimation->GetRoot().Play();
  }
}

void GameBase::OnStartStopAnimationEnd(int32_t stop) {
  // A level won before its start scene ended keeps the time it was won in.
  if (stop == 0) timerRunning = !ended;
}

void GameBase::UseSlot(int32_t /*slot*/) {}

void GameBase::ShowTutorial() {
  // The tutorial is marked as seen before the dialog opens, so ShowTutorialOnce will not open it
  // again.
  if (Player* player = Player::instance()) ItemMapSet(player->tutorials, tutorialIndex, 1);
  if (DialogSwitcher* dialogs = DialogSwitcher::instance()) {
    char request[64];
    // For example, index 2 requests "TutorialDialog?ani=tutorial_2.xml".
    std::snprintf(request, sizeof request, "TutorialDialog?ani=tutorial_%i.xml", static_cast<int>(tutorialIndex));
    dialogs->SwitchOn(request);
  }
}

bool GameBase::ShowTutorialOnce() {
  const Player* player = Player::instance();
  // Returns false without opening anything when there is no player, the tutorial was already seen,
  // or the screen has no focus.
  if (player == nullptr || ItemMapGet(player->tutorials, tutorialIndex) != 0 || !hasFocus) return false;
  ShowTutorial();
  return true;
}

void GameBase::RefreshTime() {
  // The label shows the stored whole seconds, not playTime, so it changes only when Update writes
  // a new second.
  if (timeLabel != nullptr) timeLabel->SetText(FormatPlayTime(ItemMapGet(results, timeResultIndex)));
}

void GameBase::ShowSlotInfo(ButtonExWidget* button, int32_t slot) {
  if (inventoryInfo == nullptr || button == nullptr) return;
  char key[32];
  // The key is "IDS_ITEM" followed by the slot number plus kFirstItem.
  std::snprintf(key, sizeof key, "IDS_ITEM%i", static_cast<int>(BonusSlotBar::kFirstItem + slot));
  inventoryInfo->SetTextKey(key);
  inventoryInfo->PlaceAt(CentreOf(button));
  // The showing is posted, not done here: OnEvent makes the text visible when the event comes back
  // with this screen as sender.
  if (EventManager* events = EventManager::instance())
    events->Post(this, this, EVENT_SHOW_INFO, reinterpret_cast<intptr_t>(button), slot);
}

Image* GameBase::GetBonusIcon(int32_t index) {
  static const char* const kIcons[] = {"IMAGE_HINT_ICON",      "IMAGE_PICK_ICON",       "IMAGE_BOMB_ICON",
                                       "IMAGE_LIGHTNING_ICON", "IMAGE_NAPALM_ICON",     "IMAGE_COLOR_BOMB_ICON",
                                       "IMAGE_CHAIN_LIGHTNING_ICON"};
  // There are seven names, indices 0 to 6; any other index gives null.
  if (index < 0 || index >= static_cast<int32_t>(std::size(kIcons))) return nullptr;
  return LookupImage(kIcons[index]);
}

// ---- per update, focus, keys

void GameBase::Update() {
  MenuExWidget::Update();
  // playTime keeps counting while the timer is stopped. The time result follows it only while
  // timerRunning holds, so it catches up to the full count when the timer resumes. For example,
  // 61500 ms gives 61 seconds.
  playTime += static_cast<uint32_t>(AppFrameTime());
  const int32_t seconds = static_cast<int32_t>(playTime / 1000);
  if (timerRunning && ItemMapGet(results, timeResultIndex) != seconds) {
    ItemMapSet(results, timeResultIndex, seconds);
    RefreshTime();
  }
  // The screen is invalidated on every update, whether or not the time changed.
  Invalidate();
}

void GameBase::GotFocus() {
  MenuExWidget::GotFocus();
  // With focus, both flag masks are emptied; LostFocus sets them again.
  flagsAdd = 0;
  flagsRemove = 0;
  // The play time of a level that has ended stands still, whatever comes
  // and goes over its screen.
  timerRunning = !ended;
}

void GameBase::LostFocus() {
  MenuExWidget::LostFocus();
  flagsAdd = WIDGETFLAGS_MARK_DIRTY;
  flagsRemove = WIDGETFLAGS_UPDATE;
  // The timer pauses while another screen has focus; GotFocus restarts it unless the level has
  // ended.
  timerRunning = false;
}

void GameBase::KeyChar(wchar_t c) {
  MenuExWidget::KeyChar(c);
  const CheatManager* cheats = CheatManager::instance();
  if (cheats == nullptr) return;
  // The win word ends the level as won, which plays the stop animation unless the level had
  // already ended.
  if (cheats->CheckWord(kWinCheat)) EndGame(true);
  if (cheats->CheckWord(kHintCheat)) {
    if (Player* player = Player::instance()) player->AddItem(Player::kHint, 1);
    // Slot 0 is refreshed after one hint item is added.
    slotBar.RefreshSlot(0);
  }
}

// ---- listeners

void GameBase::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  MenuExWidget::OnButtonEvent(button, event, arg, point);
  if (button == nullptr) return;
  const std::string& n = button->name;
  // The 4-character prefix selects slot buttons; a name with no number after "Slot" returns
  // without acting.
  if (n.compare(0, 4, "Slot") == 0) {
    int32_t slot = 0;
    if (!NumberAfterStem(n, "Slot", &slot)) return;
    if (event == BUTTON_EVENT_CLICKED) {
      UseSlot(slot);
    } else if (event == BUTTON_EVENT_ENTERED) {
      ShowSlotInfo(button, slot);
    } else if (event == BUTTON_EVENT_LEFT) {
      if (EventManager* events = EventManager::instance()) events->Post(this, this, EVENT_HIDE_INFO, 0, 0);
    }
  } else if (n == "Tutorial" && event == BUTTON_EVENT_CLICKED) {
    ShowTutorial();
  }
}

void GameBase::OnEvent(void* sender, int32_t type, intptr_t /*arg1*/, intptr_t /*arg2*/) {
  // Only events this screen posted to itself are handled.
  if (sender != this || inventoryInfo == nullptr) return;
  if (type == EVENT_SHOW_INFO) inventoryInfo->SetVisible(true);
  if (type == EVENT_HIDE_INFO) inventoryInfo->SetVisible(false);
}

void GameBase::OnSwitcherEvent(MenuSwitcher* /*switcher*/, int32_t event) {
  // Only the switcher's opened event starts the start animation.
  if (event != SWITCHER_OPENED || startAnimation == nullptr) return;
  startAnimation->SetVisible(true);
  startAnimation->ResolveResources();
  startAnimation->GetRoot().Play();
}

void GameBase::OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* /*object*/) {
  // Only the end of a whole scene matters here.
  if (code != AnimationEvent_AllEnd || widget == nullptr) return;
  if (widget == startAnimation) {
    widget->SetVisible(false);
    OnStartStopAnimationEnd(0);
  } else if (widget == stopAnimation) {
    widget->SetVisible(false);
    // Only the level it was played for has ended; a new one may run by now.
    if (ended) OnStartStopAnimationEnd(1);
  }
}

void GameBase::OnProgressEvent(ProgressExWidget* bar, int32_t event) {
  // 11 is the length of "SlotRenewal".
  if (bar == nullptr || bar->name.compare(0, 11, "SlotRenewal") != 0) return;
  // The code acts only when a renewal bar arrives at the value 0. It then refreshes every slot and
  // creates a flare effect at the bar's centre, in this screen's coordinates.
  if (event != PROGRESS_EVENT_ARRIVED || bar->GetValue() != 0.0f) return;
  slotBar.RefreshAll();
  if (EffectManager* effects = EffectManager::instance()) {
    const Point c = CentreOf(bar);
    effects->CreateEffectAtPoint("flare_element", this, c.x, c.y);
  }
}

// Does nothing here.
void GameBase::OnEffectEvent(EffectWidget* /*widget*/, int32_t /*code*/, void* /*argument*/) {}

// Does nothing here; carrier events reach this screen because OnChildLoaded made it the carrier's
// listener.
void GameBase::OnCarrierEvent(int32_t /*event*/, CarrierWidget* /*carrier*/, CarrierElement* /*element*/) {}

}  // namespace Kite
