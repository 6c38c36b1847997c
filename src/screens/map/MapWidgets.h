// The world map's widgets: the map picture that holds everything else
// ("Map"), a region's picture that fades to its completed look with a
// particle effect ("MapRegion"), the alpha-tested button of a level point or
// a region centre with an under-layer and an animated over-layer shown once
// the point is visited ("MapPoint"), and the player's walking marker, an
// eight-direction sprite sheet driven by its own 2-D mover ("Hero").
#pragma once

#include <cstdint>
#include <string>

#include "campaign/GlobalMap.h"
#include "graphics/Rect.h"
#include "scene/EffectWidget.h"
#include "ui/AlphaButtonWidget.h"
#include "ui/ImageWidget.h"
#include "util/Movers.h"
#include "util/TimeProcess.h"

namespace Kite {

class HeroWidget;

class MapWidget : public ImageWidget, public ButtonExListener {
 public:
  MapWidget();

  void OnChildLoaded(WidgetEx* child) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;

  HeroWidget* hero = nullptr;  // the child "imgHero"
};

class MapPointWidget : public AlphaButtonWidget, public MapPointView {
 public:
  struct Decoration {
    Image* image = nullptr;  // owned by the resource manager
    int32_t x = 0;
    int32_t y = 0;
  };
  static constexpr float kCycleMs = 500.0f;

  MapPointWidget();

  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  void OnLoaded() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  void ShowSpecial() override;
  void HideSpecial() override;
  void SetSpecialImage(int32_t n, Image* specialImage);
  void SetSpecialOffset(int32_t n, int32_t ox, int32_t oy);

  Decoration decorations[2];  // 0 under the button, 1 over it
  bool specialShown = false;
  ravk::frame_animation<float> cycle;
};

class MapRegionWidget : public WidgetEx, public MapRegionView, public ravk::time_process_listener<float> {
 public:
  struct Picture {
    Image* image = nullptr;  // owned by the resource manager
    Rect rect;
  };
  static constexpr float kFadeMs = 1000.0f;

  MapRegionWidget();
  ~MapRegionWidget() override;

  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;
  void on_event(int32_t code, ravk::time_process<float>* process) override;
  void SetRegionCompleted(bool isCompleted) override { completed = isCompleted; }

  // The completed picture fades in over the plain one and the effect plays;
  // nothing for a region completed already.
  void PlayComplete();
  void SetRegionImage(int32_t n, Image* regionImage);

  Picture pictures[3];  // 0 before completion, 1 completed, 2 kept only
  bool completed = false;
  int32_t completing = 0;
  ravk::frame_animation<float> fade;
  EffectWidget* effect = nullptr;  // a child, owned through the child list
};

class HeroWidget : public ImageWidget, public Mover2d {
 public:
  static constexpr float kCycleMs = 400.0f;

  HeroWidget();

  void UpdateF(float fraction) override;
  void OnLoaded() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // The widget's bottom middle on the mover's position.
  void PlaceAtMover();
  // The sheet row for a velocity: eight sectors of 45 degrees counter-
  // clockwise on the screen from 0 (right); -1 for no direction at all.
  static int32_t DirectionOf(float vx, float vy);
  // Advances the walk cycle and the move by dt milliseconds.
  void Advance(float dt);

  ravk::frame_animation<float> cycle;
  int32_t direction = 0;

 protected:
  void step(float dt) override;
  void on_restart() override;
  void on_end() override;
  void on_stop() override;
};

}  // namespace Kite
