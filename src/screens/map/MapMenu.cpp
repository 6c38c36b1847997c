/*
 * Runs the world map: a large map widget scrolled under the screen, a hero that walks between
 * point and region-centre buttons, and a camera that pans to the next region once one is
 * completed. GlobalMap holds the regions, points and progress that the screen reads and starts. A
 * walk follows walkState: a walk to a point ends by starting that point. When control comes back
 * (a switcher opens or a watched menu closes), Continue walks the hero back to the region centre,
 * where RegionCheck completes objective items and reacts to the result. Hover panels and tips are
 * shown and hidden through events the screen posts to itself.
 */
#include "screens/map/MapMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/KiteAppBase.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "campaign/Town.h"
#include "scene/EffectWidget.h"
#include "scene/SceneMath.h"
#include "screens/map/MapWidgets.h"
#include "sound/SoundManager.h"
#include "ui/AttributeValues.h"
#include "ui/DialogSwitcher.h"
#include "ui/FadeCurtainMenu.h"
#include "ui/MenuFactory.h"
#include "ui/ImageWidget.h"
#include "ui/ResourceLookup.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"
#include "util/Common.h"
#include "widgets/WidgetManager.h"

namespace Kite {

namespace {

const std::string kPointPrefix = "btnPoint";
const std::string kCentrePrefix = "btnCenter";
const std::string kArrowPrefix = "imgArrow";

// An empty prefix matches any name.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A new instance of a loaded sound (the caller plays and releases it); null
// for a name that gives none.
SoundInstance* SoundByName(const std::string& id) {
  // Empty names, a missing sound manager and names that LookupSoundId rejects (a negative id) all
  // give null.
  if (id.empty() || gApp == nullptr || gApp->mSoundManager == nullptr) return nullptr;
  const int32_t sound = LookupSoundId(id);
  return sound < 0 ? nullptr : gApp->mSoundManager->CreateInstance(static_cast<uint32_t>(sound));
}

void PlaySoundOnce(const std::string& id) {
  SoundInstance* instance = SoundByName(id);
  // An instance whose Play fails is released at once.
  if (instance != nullptr && !instance->Play(false, true)) instance->Release();
}

// A sum of widget coordinates held to the integer range: a description may
// place and size widgets anywhere.
int32_t Held(int64_t value) { return TruncToInt(static_cast<double>(value)); }

void Freeze(ButtonExWidget* button, bool frozen) {
  if (button != nullptr) button->SetFrozen(frozen);
}

}  // namespace

MapMenu::MapMenu() : globalMap(GlobalMap::instance()) {}

MapMenu::~MapMenu() {
  camera.set_listener(nullptr);
  // Listeners are detached so that neither mover calls back into a destroyed screen; the hero's
  // listener is detached only if it still points here.
  if (map != nullptr && map->hero != nullptr && map->hero->listener == this) map->hero->set_listener(nullptr);
  ReleaseHoverSounds(false);
  if (moveSound != nullptr) {
    moveSound->Release();
    moveSound = nullptr;
  }
}

// The walk target is 5 pixels below the widget's bottom centre: x 100, width 40, y 50 and height
// 30 give (120, 85).
MoverPoint MapMenu::WidgetBottomCentre(const WidgetEx* widget) {
  return MoverPoint{static_cast<float>(int64_t{widget->x} + widget->width / 2),
                    static_cast<float>(int64_t{widget->y} + widget->height + 5)};
}

Point MapMenu::WidgetCentre(const WidgetEx* widget) {
  return Point{Held(int64_t{widget->x} + widget->width / 2), Held(int64_t{widget->y} + widget->height / 2)};
}

void MapMenu::OnChildLoaded(WidgetEx* child) {
  MenuExWidget::OnChildLoaded(child);
  const std::string& n = child->name;
  if (n == "imgMap") {
    map = dynamic_cast<MapWidget*>(child);
    // Point and centre buttons on the map report to this screen.
    if (map != nullptr)
      for (Widget* grandChild : map->children)
        if (auto* described = dynamic_cast<WidgetEx*>(grandChild)) MenuExWidget::OnChildLoaded(described);
  } else if (StartsWith(n, kArrowPrefix)) {
    int32_t zone = -1;
    // "imgArrow2" binds zone 2; names that do not parse to a number from 0 to 3 bind nothing.
    if (ParseInt(n.substr(kArrowPrefix.size()), &zone) && zone >= 0 && zone <= 3) zones[zone].arrow = child;
  } else if (n == "infoMapPoint") {
    pointPanel = dynamic_cast<TipWidget*>(child);
    pointIcon = dynamic_cast<ImageWidget*>(child->FindChild("imgIcon"));
    pointText = dynamic_cast<StaticWidget*>(child->FindChild("sttText"));
  } else if (n == "ButtonInfo") {
    buttonTip = dynamic_cast<TipWidget*>(child);
  } else if (n == "btnMenu") {
    menuButton = dynamic_cast<ButtonExWidget*>(child);
  } else if (n == "btnPlay") {
    playButton = dynamic_cast<ButtonExWidget*>(child);
  } else if (n == "btnTown") {
    townButton = dynamic_cast<ButtonExWidget*>(child);
  } else if (n == "btnObjective") {
    objectiveButton = dynamic_cast<ButtonExWidget*>(child);
  } else if (n == "btnInventory") {
    inventoryButton = dynamic_cast<ButtonExWidget*>(child);
  } else if (n == "TownButtonEffect") {
    townGlow = dynamic_cast<EffectWidget*>(child);
  }
}

void MapMenu::OnLoaded() {
  MenuExWidget::OnLoaded();
  if (map == nullptr) {
    // A description that is missing, empty or names no map: the screen would
    // stand blank with nothing to play and nothing said.
    const MenuFactory* factory = MenuFactory::instance();
    ReportContentFault("map screen", (factory != nullptr ? factory->prefix : std::string()) + name + ".xml",
                       "it has no map (a \"Map\" element named \"imgMap\"); nothing on the screen can be played");
  }
  // The widgets are bound even when the map is null, right after the fault has been reported.
  if (globalMap != nullptr) globalMap->BindWidgets(map);
  if (map != nullptr && map->hero != nullptr) {
    map->hero->set_listener(this);
    // The hero's "SoundMove" instance is created once here; it is played at each walk start,
    // stopped on arrival and released in the destructor.
    moveSound = SoundByName(map->hero->GetUserAttr("SoundMove", std::string()));
  }
  Layout();
}

void MapMenu::Resize(int newX, int newY, int newWidth, int newHeight) {
  MenuExWidget::Resize(newX, newY, newWidth, newHeight);
  // A screen described without a size gets the application's only now.
  Layout();
}

void MapMenu::Layout() {
  const int32_t w = width, h = height;
  // The zones are strips along the edges: 0 left, 1 top, 2 right and 3 bottom (kBottomEdge high).
  // Each corner belongs to two zones, so the mouse in a corner scrolls both ways.
  zones[0].x = 0, zones[0].y = 0, zones[0].width = kEdge, zones[0].height = h;
  zones[1].x = 0, zones[1].y = 0, zones[1].width = w, zones[1].height = kEdge;
  zones[2].x = Held(int64_t{w} - kEdge), zones[2].y = 0, zones[2].width = kEdge, zones[2].height = h;
  zones[3].x = 0, zones[3].y = Held(int64_t{h} - kBottomEdge), zones[3].width = w, zones[3].height = kBottomEdge;
  viewLeft = 0;
  viewTop = 0;
  viewRight = static_cast<float>(w);
  // The view ends kBottomMargin above the screen's bottom, so the map is kept clear of that band.
  viewBottom = static_cast<float>(int64_t{h} - kBottomMargin);
}

void MapMenu::OnActivate(MenuWidget* previous, int32_t newDepth) {
  MenuExWidget::OnActivate(previous, newDepth);
  HeroWidget* hero = map != nullptr ? map->hero : nullptr;
  // A replace from GlobalMap puts the hero straight onto the current region's centre without a
  // walk, and takes the map's current region and point as selected.
  if (globalMap != nullptr && globalMap->replace) {
    selectedRegion = globalMap->currentRegion;
    selectedPoint = globalMap->currentPoint;
    if (camera.is_running()) camera.stop();
    const GlobalMapRegion* region = globalMap->FindRegion(selectedRegion);
    if (region != nullptr && region->centreWidget != nullptr && hero != nullptr) {
      const MoverPoint at = WidgetBottomCentre(region->centreWidget);
      hero->SetPosition(at.x, at.y);
      hero->PlaceAtMover();
      walkState = MAP_WALK_AT_REGION;
    }
    globalMap->replace = false;
  }
  // Region 1 is enabled on every activation.
  if (globalMap != nullptr && !globalMap->IsRegionEnabled(1)) globalMap->EnableRegion(1, true);
  const Town* town = Town::instance();
  const bool townEnabled = town != nullptr && town->enabled;
  if (townButton != nullptr) townButton->SetFrozen(!townEnabled);
  const Player* player = Player::instance();
  // The town button glows only when the town is enabled and player flag 1 is nonzero.
  const bool glow = townEnabled && player != nullptr && ItemMapGet(player->flags, 1) != 0;
  if (townGlow != nullptr) {
    townGlow->SetDisabled(!glow);
    if (glow)
      townGlow->Start();
    else
      townGlow->Stop();
  }
  if (globalMap != nullptr) globalMap->UpdateWidgets();
  // Centres on the hero unless the camera is still panning.
  if (!camera.is_running() && hero != nullptr) CentreOn(hero->position.x, hero->position.y);
  if (ProfileManager* profiles = ProfileManager::instance()) profiles->SaveCurrentProfile();
}

void MapMenu::OnDeactivate(MenuWidget* next) {
  MenuExWidget::OnDeactivate(next);
  ReleaseHoverSounds(false);
}

void MapMenu::ReleaseHoverSounds(bool onlyStopped) {
  for (auto it = hoverSounds.begin(); it != hoverSounds.end();) {
    SoundInstance* sound = it->second;
    // With onlyStopped, sounds that are still playing stay. erase returns the next iterator, so
    // removing an entry does not break the loop.
    if (onlyStopped && sound != nullptr && sound->IsPlaying()) {
      ++it;
      continue;
    }
    if (sound != nullptr) sound->Release();
    it = hoverSounds.erase(it);
  }
}

void MapMenu::CentreOn(float px, float py) {
  if (map == nullptr) return;
  // Finds the map offset that puts (px, py) in the middle of the view, limited so the map never
  // leaves a gap. With a view 800 wide and a map 2000 wide, px 100 gives 300, which is cut to 0;
  // px 1900 gives -1500, which is raised to 800 - 2000 = -1200.
  float ex = -px + (viewRight - viewLeft) / 2;
  float fy = -py + (viewBottom - viewTop) / 2;
  if (ex > viewLeft) ex = 0;
  if (fy > viewTop) fy = 0;
  const float mx = std::max(viewRight - static_cast<float>(map->width), ex);
  const float my = std::max(viewBottom - static_cast<float>(map->height), fy);
  map->Move(TruncToInt(mx), TruncToInt(my));
  Invalidate();
}

bool MapMenu::Scroll(int32_t direction) {
  if (map == nullptr) return false;
  const int32_t left = TruncToInt(viewLeft), top = TruncToInt(viewTop);
  const int32_t right = TruncToInt(viewRight), bottom = TruncToInt(viewBottom);
  // Direction 0 moves the map right to show more of its left side, 1 moves it down, 2 left and 3
  // up, each by scrollStep. A false result means the map already touches that edge and did not
  // move.
  int64_t mx = map->x, my = map->y;
  switch (direction) {
    case 0:
      if (mx >= left) return false;
      mx += scrollStep;
      break;
    case 1:
      if (my >= top) return false;
      my += scrollStep;
      break;
    case 2:
      if (mx <= static_cast<int64_t>(right) - map->width) return false;
      mx -= scrollStep;
      break;
    case 3:
      if (my <= static_cast<int64_t>(bottom) - map->height) return false;
      my -= scrollStep;
      break;
    default:
      return false;
  }
  map->Move(Held(mx), Held(my));
  return true;
}

void MapMenu::UpdateF(float fraction) {
  MenuExWidget::UpdateF(fraction);
  // Without focus the screen is only redrawn: the camera does not advance and the edges do not
  // scroll.
  if (!hasFocus) {
    Invalidate();
    return;
  }
  // The camera advances by the frame time scaled by fraction.
  camera.advance(static_cast<float>(AppFrameTime()) * fraction);
  const int32_t mouseX = manager != nullptr ? manager->lastMouseX : -1;
  const int32_t mouseY = manager != nullptr ? manager->lastMouseY : -1;
  for (int32_t i = 0; i < 4; ++i) {
    const EdgeZone& zone = zones[i];
    // Without a widget manager, no zone counts as hovered.
    const bool inside = manager != nullptr && zone.x <= mouseX && mouseX < zone.x + zone.width && zone.y <= mouseY &&
                        mouseY < zone.y + zone.height;
    // An arrow shows only while its zone actually scrolls, so it disappears once the map reaches
    // that edge.
    if (inside && Scroll(i)) {
      SetShown(zone.arrow, true);
      Invalidate();
    } else {
      SetShown(zone.arrow, false);
    }
  }
}

void MapMenu::SetShown(WidgetEx* widget, bool shown) {
  if (widget == nullptr) return;
  widget->SetVisible(shown);
  widget->Invalidate();
}

void MapMenu::KeyDown(int key) {
  MenuExWidget::KeyDown(key);
  // Keys 37 to 40 become scroll directions 0 to 3, in order; other keys reach only the base
  // handler.
  if (key < 37 || key > 40) return;
  if (Scroll(key - 37) && map != nullptr) map->Invalidate();
}

void MapMenu::GotFocus() {
  MenuExWidget::GotFocus();
  RefreshItemCounts();
  // Clears the modifiers LostFocus set, so updates resume.
  flagsAdd = 0;
  flagsRemove = 0;
}

void MapMenu::LostFocus() {
  MenuExWidget::LostFocus();
  // Covered by a dialog: still drawn, no longer updated.
  flagsAdd = WIDGETFLAGS_MARK_DIRTY;
  flagsRemove = WIDGETFLAGS_UPDATE;
}

void MapMenu::RefreshItemCounts() {
  const Player* player = Player::instance();
  // The counts for item ids 0 to 20 go to "sttItem00" through "sttItem20". Absent labels are
  // skipped, and without a player every count reads 0.
  for (int32_t i = 0; i <= 20; ++i) {
    auto* count = dynamic_cast<StaticWidget*>(FindChild(StrFormat("sttItem%02i", i)));
    if (count == nullptr) continue;
    count->SetText(StringToWString(StrFormat("%i", player != nullptr ? ItemMapGet(player->items, i) : 0)));
    count->Invalidate();
  }
}

void MapMenu::FreezeButtons(bool freeze) {
  Freeze(menuButton, freeze);
  Freeze(playButton, freeze);
  Freeze(objectiveButton, freeze);
  Freeze(inventoryButton, freeze);
  const Town* town = Town::instance();
  // On unfreeze, the town button stays frozen while the town is missing or disabled.
  Freeze(townButton, freeze || town == nullptr || !town->enabled);
}

bool MapMenu::IsHeroWalking() const { return map != nullptr && map->hero != nullptr && map->hero->is_running(); }

void MapMenu::Walk(const MoverPoint& target, int32_t state) {
  // Both callers have already checked map and hero for null.
  HeroWidget* hero = map->hero;
  const float dx = target.x - hero->position.x, dy = target.y - hero->position.y;
  if (dx == 0 && dy == 0) {
    // Nowhere to go: a standing move of one millisecond, so the arrival
    // comes as after any walk and the hero keeps its direction.
    hero->target = target;
    hero->start = hero->position;
    hero->velocity = MoverPoint{0, 0};
    hero->ravk::time_process<float>::start(1.0f);
  } else {
    // Otherwise the hero walks in a straight line at kWalkSpeed.
    hero->MoveToLinearAtSpeed(target.x, target.y, kWalkSpeed);
  }
  walkState = state;
}

void MapMenu::WalkToPoint() {
  if (globalMap == nullptr || map == nullptr || map->hero == nullptr) return;
  const GlobalMapPoint* point = globalMap->FindPoint(selectedRegion, selectedPoint);
  if (point == nullptr || point->widget == nullptr) return;
  Walk(WidgetBottomCentre(point->widget), MAP_WALK_TO_POINT);
}

void MapMenu::WalkToRegion() {
  if (globalMap == nullptr || map == nullptr || map->hero == nullptr) return;
  const GlobalMapRegion* region = globalMap->FindRegion(selectedRegion);
  if (region == nullptr || region->centreWidget == nullptr) return;
  Walk(WidgetBottomCentre(region->centreWidget), MAP_WALK_TO_REGION);
}

void MapMenu::on_event(int32_t code, ravk::time_process<float>* process) {
  HeroWidget* hero = map != nullptr ? map->hero : nullptr;
  if (process == &camera) {
    // The camera matters only on its steps, each of which keeps the view on it.
    if (code != ravk::time_process<float>::EVENT_STEP) return;
    CentreOn(camera.position.x, camera.position.y);
    // Recomputes what lies under the pointer, since the map has moved beneath it.
    if (manager != nullptr) manager->RefreshMouseOver();
    return;
  }
  if (hero == nullptr || process != static_cast<ravk::time_process<float>*>(hero)) return;
  switch (code) {
    case ravk::time_process<float>::EVENT_START:
      // The bar waits for the hero, on every walk: a click meanwhile
      // reaches only the script (see OnButtonEvent).
      FreezeButtons(true);
      if (camera.is_running()) camera.stop();
      Post(HIDE_POINT_PANEL);
      if (moveSound != nullptr) moveSound->Play(true, false);
      break;
    case ravk::time_process<float>::EVENT_STEP:
      CentreOn(hero->position.x, hero->position.y);
      if (manager != nullptr) manager->RefreshMouseOver();
      break;
    case ravk::time_process<float>::EVENT_STOP:
      FreezeButtons(false);
      if (walkState == MAP_WALK_TO_REGION) {
        walkState = MAP_WALK_AT_REGION;
        // Arriving in a different region starts that region; arriving in the current one checks
        // it.
        if (globalMap != nullptr && selectedRegion != globalMap->currentRegion)
          globalMap->StartRegion(selectedRegion);
        else
          RegionCheck();
      }
      if (walkState == MAP_WALK_TO_POINT) {
        walkState = MAP_WALK_POINT_STARTED;
        // Starting the point is left to GlobalMap; the screen resumes through Continue when
        // control comes back.
        if (globalMap != nullptr) globalMap->StartPoint(selectedRegion, selectedPoint);
      }
      if (moveSound != nullptr) moveSound->Stop();
      break;
    default:
      break;
  }
}

void MapMenu::Continue() {
  // Called each time control returns; does nothing while the hero is walking.
  if (IsHeroWalking()) return;
  if (walkState == MAP_WALK_AT_REGION)
    RegionCheck();
  else if (walkState == MAP_WALK_POINT_STARTED)
    WalkToRegion();  // back from a level: the region is checked on arrival
}

void MapMenu::RegionCheck() {
  Objective* objective = Objective::instance();
  // The check runs first, even without a map, so completable items are completed on every call.
  const bool done = objective != nullptr && objective->CheckAndCompleteItems();
  if (globalMap == nullptr) return;
  GlobalMapRegion* region = globalMap->FindRegion(globalMap->currentRegion);
  if (region == nullptr) return;
  if (region->completed) {
    // The completion plays once: justCompleted is cleared whether or not it played.
    if (region->backWidget != nullptr && region->justCompleted) PlayCompletion(region);
    region->justCompleted = false;
  } else if (done) {
    // When the check reports true for a region that is not completed, the region is stopped and
    // the change flag is cleared.
    globalMap->StopRegion(globalMap->currentRegion);
    objective->changed = false;
  } else if (objective != nullptr && objective->changed) {
    // Otherwise a changed objective opens the objective screen, plays its sound and clears the
    // flag.
    if (DialogSwitcher* dialogs = DialogSwitcher::instance()) dialogs->SwitchOn("ObjectiveMenu");
    PlaySoundOnce("SOUND_OBJECTIVE_COMPLETE");
    objective->changed = false;
  }
}

void MapMenu::PlayCompletion(GlobalMapRegion* region) {
  if (auto* back = dynamic_cast<MapRegionWidget*>(region->backWidget)) back->PlayComplete();
  PlaySoundOnce("SOUND_REGION_COMPLETE");
  MoveCameraToNextRegion();
}

void MapMenu::MoveCameraToNextRegion() {
  if (globalMap == nullptr) return;
  const int32_t from = globalMap->currentRegion;
  const GlobalMapRegion* start = globalMap->FindRegion(from);
  // The next region is the current id plus one; the guard keeps that sum in range.
  const GlobalMapRegion* to = from < INT32_MAX ? globalMap->FindRegion(from + 1) : nullptr;
  if (start == nullptr || to == nullptr || start->centreWidget == nullptr || to->centreWidget == nullptr) return;
  const Point a = WidgetCentre(start->centreWidget), b = WidgetCentre(to->centreWidget);
  camera.set_listener(this);
  // The camera starts at the current region's centre and pans to the next one at kCameraSpeed;
  // through on_event, each step centres the view on it.
  camera.SetPosition(static_cast<float>(a.x), static_cast<float>(a.y));
  if (a.x == b.x && a.y == b.y) {
    CentreOn(camera.position.x, camera.position.y);  // no way to go
    return;
  }
  camera.MoveToLinearAtSpeed(static_cast<float>(b.x), static_cast<float>(b.y), kCameraSpeed);
}

void MapMenu::Post(int32_t type) {
  // Posted rather than applied directly, so the panel and tip change only when the event manager
  // delivers the event.
  if (EventManager* events = EventManager::instance()) events->Post(this, this, type, 0, 0);
}

void MapMenu::OnEvent(void* sender, int32_t type, intptr_t /*arg1*/, intptr_t /*arg2*/) {
  if (sender != this) return;
  switch (type) {
    case SHOW_POINT_PANEL:
      if (pointPanel != nullptr) pointPanel->SetVisible(true);
      break;
    case HIDE_POINT_PANEL:
      if (pointPanel != nullptr) pointPanel->SetVisible(false);
      break;
    case SHOW_BUTTON_TIP:
      if (buttonTip != nullptr) buttonTip->SetVisible(true);
      break;
    case HIDE_BUTTON_TIP:
      if (buttonTip != nullptr) buttonTip->SetVisible(false);
      break;
    default:
      break;
  }
}

void MapMenu::OnSwitcherEvent(MenuSwitcher* /*switcher*/, int32_t event) {
  if (event == SWITCHER_OPENED) Continue();
}

void MapMenu::OnMenuEvent(MenuWidget* /*menu*/, int32_t event, intptr_t /*arg1*/, intptr_t /*arg2*/) {
  if (event == MENU_EVENT_DEACTIVATED) Continue();
}

void MapMenu::Hover(ButtonExWidget* button) {
  if (pointPanel != nullptr && map != nullptr) {
    const Point c = WidgetCentre(button);
    // Button centres are in map coordinates; adding the map's offset places the panel on screen.
    pointPanel->PlaceAt(Point{Held(int64_t{c.x} + map->x), Held(int64_t{c.y} + map->y)});
  }
  if (pointIcon != nullptr) pointIcon->SetAttribute("Image", button->GetUserAttr("InfoIcon", std::string()));
  if (pointText != nullptr) pointText->SetAttribute("Text", button->GetUserAttr("InfoText", std::string()));
  Post(SHOW_POINT_PANEL);
}

void MapMenu::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  if (button == nullptr) return;
  const std::string& n = button->name;
  const bool mapButton = StartsWith(n, kPointPrefix) || StartsWith(n, kCentrePrefix);
  // A click while the hero walks (the bar is frozen then, the map's own
  // buttons are not) moves nothing: it goes to the script alone.
  if (event == BUTTON_EVENT_CLICKED && !IsHeroWalking()) {
    if (pointPanel != nullptr) pointPanel->SetVisible(false);
    if (n == "btnPlay") {
      if (globalMap != nullptr && map != nullptr) {
        const int32_t current = globalMap->currentRegion;
        // Play walks to the next region's centre when the current region is completed and the next
        // is enabled. Otherwise it walks to the point GlobalMap names as next. Either way the
        // click skips the base handler.
        if (globalMap->IsRegionCompleted(current) && current < INT32_MAX && globalMap->IsRegionEnabled(current + 1) &&
            selectedRegion < INT32_MAX) {
          selectedRegion = selectedRegion + 1;
          WalkToRegion();
        } else {
          selectedPoint = globalMap->NextPointToPlay();
          WalkToPoint();
        }
      }
      return;
    }
    if (StartsWith(n, kPointPrefix)) {
      // The numbers as a 32-character buffer holds them: "<region>-<point>".
      const std::string rest = n.substr(kPointPrefix.size(), 31);
      const size_t dash = rest.find('-');
      int32_t r = 0, p = 0;
      if (dash != std::string::npos && ParseInt(rest.substr(0, dash), &r) && ParseInt(rest.substr(dash + 1), &p)) {
        selectedRegion = r;
        selectedPoint = p;
        WalkToPoint();
      }
    } else if (StartsWith(n, kCentrePrefix)) {
      int32_t r = 0;
      // A centre click on the region already selected does nothing.
      if (ParseInt(n.substr(kCentrePrefix.size()), &r) && r != selectedRegion) {
        selectedRegion = r;
        WalkToRegion();
      }
    }
  } else if (event == BUTTON_EVENT_LEFT) {
    if (mapButton)
      Post(HIDE_POINT_PANEL);
    else if (button->IsUserAttr("InfoText"))
      Post(HIDE_BUTTON_TIP);
  } else if (event == BUTTON_EVENT_ENTERED) {
    if (mapButton) {
      // While the hero walks, hovering a map button shows nothing and skips the base handler.
      if (IsHeroWalking()) return;
      Hover(button);
      const std::string sound = button->GetUserAttr("SoundOver", std::string());
      if (!sound.empty()) {
        ReleaseHoverSounds(true);
        // After stopped instances are dropped, a sound still playing under the same name is not
        // started again. The hover-sound path returns before the base handler.
        if (hoverSounds.count(sound) != 0) return;
        if (SoundInstance* instance = SoundByName(sound)) {
          hoverSounds[sound] = instance;
          instance->Play(false, false);
        }
        return;
      }
    } else if (buttonTip != nullptr && button->IsUserAttr("InfoText")) {
      buttonTip->SetTextKey(button->GetUserAttr("InfoText", std::string()));
      buttonTip->FitToText();
      buttonTip->PlaceAt(PointOf(button, button->width / 2, button->height / 2));
      Post(SHOW_BUTTON_TIP);
    }
  }
  MenuExWidget::OnButtonEvent(button, event, arg, point);
}

}  // namespace Kite
