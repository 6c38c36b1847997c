// Base of the game screens: binds the shared children by name, starts the
// level named by the game controller when activated, counts the play time,
// keeps the numbered results the result dialog shows, frames a level with
// its start and stop animations, ends it (won or abandoned), keeps the bonus
// slots in step with the player's items, shows the slot hover text, shows
// the game's tutorial once and hears the two cheat words. A derived game
// loads its level, feeds the results and decides when the level is won.
#pragma once

#include <cstdint>
#include <string>

#include "campaign/ItemMap.h"
#include "game/base/BonusSlotBar.h"
#include "game/base/CarrierWidget.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectWidget.h"
#include "ui/EventManager.h"
#include "ui/MenuExWidget.h"
#include "ui/MenuSwitcher.h"
#include "ui/ProgressExListener.h"

namespace Kite {

class Image;
class StaticWidget;
class TipWidget;

class GameBase : public MenuExWidget,
                 public AnimationListener,
                 public ProgressExListener,
                 public EffectListener,
                 public SwitcherListener,
                 public EventListener,
                 public CarrierListener {
 public:
  // Tutorial numbers of the games.
  enum Tutorial : int32_t {
    TUTORIAL_SWAP = 0,
    TUTORIAL_CHAIN = 1,
    TUTORIAL_ISPY = 2,
    TUTORIAL_WORDS = 3,
    TUTORIAL_PUZZLE = 4,
    TUTORIAL_BALANCE = 5,
  };
  // Types of the screen's own deferred events.
  enum : int32_t { EVENT_SHOW_INFO = 0, EVENT_HIDE_INFO = 1 };
  static constexpr int32_t kCarrierPool = 100;
  static constexpr const wchar_t* kWinCheat = L"torquel";
  static constexpr const wchar_t* kHintCheat = L"brisko";

  GameBase();
  ~GameBase() override;

  // ---- operations added, in this order
  // Stores the name, zeroes the play time, clears the results, switches the
  // slots' renewals off, refreshes the slots and the time label. Derived
  // games call it first and then load their level.
  virtual void StartLevel(const std::string& levelName);
  // Once per level: stops the timer and the renewals, hides the hover text
  // and, when won, plays the stop animation.
  virtual void EndGame(bool won);
  // 0: the start animation ended (the timer runs); 1: the stop animation.
  virtual void OnStartStopAnimationEnd(int32_t stop);
  // A slot button was clicked; nothing here.
  virtual void UseSlot(int32_t slot);
  // Marks the tutorial as seen and opens the tutorial dialog.
  virtual void ShowTutorial();

  bool ShowTutorialOnce();
  void RefreshTime();
  void ShowSlotInfo(ButtonExWidget* button, int32_t slot);
  static Image* GetBonusIcon(int32_t index);
  // Every flight in the air ends without arriving.
  void ReleaseFlights();

  // ---- overrides
  void Update() override;
  void GotFocus() override;
  void LostFocus() override;
  void KeyChar(wchar_t c) override;
  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnDeactivate(MenuWidget* next) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* object) override;
  void OnProgressEvent(ProgressExWidget* bar, int32_t event) override;
  void OnEffectEvent(EffectWidget* widget, int32_t code, void* argument) override;
  void OnSwitcherEvent(MenuSwitcher* switcher, int32_t event) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;
  void OnCarrierEvent(int32_t event, CarrierWidget* carrier, CarrierElement* element) override;

  // The centre of a widget in this screen's coordinates.
  Point CentreOf(const Widget* widget) const;
  // The widget's top-left corner in this screen's coordinates.
  Point PositionOf(const Widget* widget) const;

  uint32_t playTime = 0;  // ms
  bool timerRunning = false;
  ItemMap results;
  int32_t timeResultIndex = 0;
  bool ended = false;
  AnimationWidget* startAnimation = nullptr;  // "StartAnimation"
  AnimationWidget* stopAnimation = nullptr;   // "StopAnimation"
  CarrierWidget* carrier = nullptr;           // "Carrier"
  StaticWidget* timeLabel = nullptr;          // "Time"
  TipWidget* inventoryInfo = nullptr;         // "InventoryInfo"
  std::string levelName;
  BonusSlotBar slotBar;
  int32_t tutorialIndex = 0;
};

// The number after a fixed stem of a name ("Slot3" -> 3); false when the name
// does not begin with the stem or the rest is no number.
bool NumberAfterStem(const std::string& name, const char* stem, int32_t* number);

}  // namespace Kite
