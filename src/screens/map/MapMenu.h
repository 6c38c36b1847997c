// The world-map screen: walks the hero (the map widget's "imgHero") between
// region centres and points, starts a point when the hero arrives at it and a
// new region when it arrives at that region's centre, walks it back to the
// centre when the player returns from a level and then checks objectives and
// region completion (completion effect, camera move to the next region).
// While the hero walks the bar's buttons are frozen and a click on the map
// reaches only the script. It scrolls the map by edge strips and arrow keys,
// shows the point panel and button tips, plays hover sounds, shows the
// player's item counts, drives the town button and its glow, and saves the
// current profile whenever it is shown. Every child is optional.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "campaign/GlobalMap.h"
#include "graphics/Image.h"
#include "ui/EventManager.h"
#include "ui/MenuExWidget.h"
#include "ui/MenuSwitcher.h"
#include "util/Movers.h"
#include "util/TimeProcess.h"

namespace Kite {

class EffectWidget;
class HeroWidget;
class ImageWidget;
class MapWidget;
class SoundInstance;
class StaticWidget;
class TipWidget;

enum MapWalkState : int32_t {
  MAP_WALK_IDLE = 0,
  MAP_WALK_TO_REGION = 1,
  MAP_WALK_TO_POINT = 2,
  MAP_WALK_AT_REGION = 3,
  MAP_WALK_POINT_STARTED = 4,
};

class MapMenu : public MenuExWidget,
                public SwitcherListener,
                public MenuListener,
                public EventListener,
                public ravk::time_process_listener<float> {
 public:
  struct EdgeZone {
    WidgetEx* arrow = nullptr;  // "imgArrow<n>"
    int32_t x = 0, y = 0, width = 0, height = 0;
  };
  enum TipEvent : int32_t { SHOW_POINT_PANEL = 0, HIDE_POINT_PANEL = 1, SHOW_BUTTON_TIP = 2, HIDE_BUTTON_TIP = 3 };
  static constexpr float kWalkSpeed = 0.1f;    // pixels per millisecond
  static constexpr float kCameraSpeed = 0.05f;
  static constexpr int32_t kEdge = 40;
  static constexpr int32_t kBottomEdge = 10;
  static constexpr int32_t kBottomMargin = 30;

  MapMenu();
  ~MapMenu() override;

  void OnChildLoaded(WidgetEx* child) override;
  void OnLoaded() override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnDeactivate(MenuWidget* next) override;
  void UpdateF(float fraction) override;
  void KeyDown(int key) override;
  void GotFocus() override;
  void LostFocus() override;
  void Resize(int newX, int newY, int newWidth, int newHeight) override;

  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void on_event(int32_t code, ravk::time_process<float>* process) override;
  void OnSwitcherEvent(MenuSwitcher* switcher, int32_t event) override;
  void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t arg1, intptr_t arg2) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;

  // The walks; nothing (state unchanged) without the record, its widget or a hero.
  void WalkToPoint();
  void WalkToRegion();
  // Algorithms of the screen, public for the tests.
  void Continue();
  // Pays for the goals met; then, for the region the hero stands in only:
  // plays its completion not shown yet when it is done, stops it when the
  // goals are all met, or shows the goals when they changed.
  void RegionCheck();
  // The view moves from the current region's centre to the next region's.
  void MoveCameraToNextRegion();
  void CentreOn(float px, float py);
  bool Scroll(int32_t direction);
  void RefreshItemCounts();
  void FreezeButtons(bool freeze);
  bool IsHeroWalking() const;

  // The hero's standing point at a widget (the middle of its bottom edge, 5 below).
  static MoverPoint WidgetBottomCentre(const WidgetEx* widget);
  static Point WidgetCentre(const WidgetEx* widget);

  GlobalMap* globalMap = nullptr;
  MapWidget* map = nullptr;           // "imgMap"
  TipWidget* pointPanel = nullptr;    // "infoMapPoint"
  ImageWidget* pointIcon = nullptr;   // its "imgIcon"
  StaticWidget* pointText = nullptr;  // its "sttText"
  TipWidget* buttonTip = nullptr;     // "ButtonInfo"
  ButtonExWidget* menuButton = nullptr;
  ButtonExWidget* playButton = nullptr;
  ButtonExWidget* townButton = nullptr;
  ButtonExWidget* objectiveButton = nullptr;
  ButtonExWidget* inventoryButton = nullptr;
  EffectWidget* townGlow = nullptr;  // "TownButtonEffect"
  EdgeZone zones[4];
  float viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
  int32_t scrollStep = 4;
  int32_t selectedRegion = 1;
  int32_t selectedPoint = 0;
  int32_t walkState = MAP_WALK_IDLE;
  SoundInstance* moveSound = nullptr;
  std::map<std::string, SoundInstance*> hoverSounds;
  Mover2d camera;

 private:
  void Layout();
  // Starts the hero's walk; a walk of no length still starts and arrives.
  void Walk(const MoverPoint& target, int32_t state);
  void Hover(ButtonExWidget* button);
  void ReleaseHoverSounds(bool onlyStopped);
  void Post(int32_t type);
  void PlayCompletion(GlobalMapRegion* region);
  void SetShown(WidgetEx* widget, bool shown);
};

}  // namespace Kite
