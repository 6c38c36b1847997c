// The "Town" element: the town picture, an animation scene that names for
// every building ("building<N>", N the town slot) one group of objects per
// level: "build<N>-<L>" (the building animation), "produce<N>-<L>" (the
// production animation, whose first frame is the building's resting look)
// and "base<N>-<L>", a sprite whose image strip has the normal look in
// column 1 and the highlighted look in column 2 and serves as the click and
// hover area (alpha 128 and more). Top-level objects "decor<D>" are the
// town's decorations. The widget shows buildings at a level, plays their
// animations and tells one TownListener when they begin and end and when a
// building is pressed.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "scene/AnimationWidget.h"

namespace Kite {

class SceneSprite;

struct TownLevelObjects {
  SceneObject* build = nullptr;
  SceneObject* produce = nullptr;
  SceneSprite* base = nullptr;
};

enum TownAnimationKind : int32_t { TOWN_ANIMATION_NONE = 0, TOWN_ANIMATION_BUILD = 1, TOWN_ANIMATION_PRODUCE = 2 };

struct TownBuildingState {
  int32_t buildingId = -1;
  std::deque<TownLevelObjects> levels;  // index = level - 1
  bool busy = false;
  int32_t shownLevel = 0;  // 1-based; 0 shows nothing
  int32_t animationKind = TOWN_ANIMATION_NONE;

  // Each does nothing and answers false while the building has no levels or
  // is busy.
  bool ShowLevel(int32_t level);
  bool PlayBuildLevel(int32_t level);
  bool PlayProduceLevel();
  void Highlight();
  void Unhighlight();

  // The objects of the shown level, or null.
  const TownLevelObjects* Shown() const;

 private:
  // Shows one object of the level's pair (rewound) and hides everything else.
  void ShowOnly(int32_t level, bool build);
};

enum TownEvent : int32_t { TOWN_EVENT_BEGIN = 0, TOWN_EVENT_END = 1, TOWN_EVENT_PRESSED = 2 };

class TownListener {
 public:
  virtual void OnTownEvent(int32_t event, TownBuildingState* state) = 0;

 protected:
  ~TownListener() = default;
};

class TownWidget : public AnimationWidget {
 public:
  TownWidget() = default;

  void OnLoaded() override;
  void MouseMove(int mx, int my) override;
  void MouseLeave() override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void OnSceneObjectEvent(SceneObject* object, int32_t code) override;

  // Finds the buildings and decorations of the scene now loaded.
  void BindScene();
  TownBuildingState* FindBuilding(int32_t id);
  bool ShowBuildingLevel(int32_t id, int32_t level);
  bool PlayBuild(int32_t id, int32_t level);
  bool PlayProduce(int32_t id);
  bool SetDecorVisible(int32_t number, bool visible);
  // The first building, in scene order, that is not busy and whose base
  // sprite of the shown level has an opaque pixel (column 1) under the point
  // (widget coordinates); null when none.
  TownBuildingState* HitTest(int x, int y);

  const std::vector<std::unique_ptr<TownBuildingState>>& GetStates() const { return states; }

  TownListener* townListener = nullptr;
  TownBuildingState* hovered = nullptr;
  std::map<int32_t, SceneObject*> decor;  // not owned

 private:
  void AddBuilding(int32_t id, SceneObject* building);

  std::vector<std::unique_ptr<TownBuildingState>> states;  // scene order
};

}  // namespace Kite
