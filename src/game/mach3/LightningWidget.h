// The chain-lightning spell's bolts: the first point is the centre, the
// others are sorted into four quadrants around it and, within a quadrant, by
// distance, so that each quadrant's bolt hops outward from point to point.
// Each bolt is a band cut from an animated picture and stretched between two
// points; the picture's frames play once over 500 ms and the bolts vanish.
#pragma once

#include <cstdint>
#include <map>

#include "graphics/Image.h"
#include "ui/WidgetEx.h"
#include "util/TimeProcess.h"

namespace Kite {

class Graphics;

class LightningWidget : public WidgetEx, public ravk::time_process_listener<float> {
 public:
  static constexpr const char* kImageId = "IMAGE_LIGHTNING2";

  LightningWidget();

  void OnLoaded() override;
  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  void on_event(int32_t code, ravk::time_process<float>* process) override;

  // The first point of a cycle is the centre and starts the bolts' frames.
  void AddPoint(const Point& point);
  void Clear();
  bool IsEmpty() const { return empty; }
  // Quadrant 0 up-right, 1 down-right, 2 down-left, 3 up-left of the centre.
  static int32_t QuadrantOf(const Point& centre, const Point& point);
  // Advances the frames by dt ms.
  void Advance(float dt);

  std::multimap<int32_t, Point> quadrants[4];
  Point centre;
  ravk::frame_animation<float> animation;
  float duration = 500.0f;
  bool empty = true;
  Image* image = nullptr;  // owned by its resource group

 private:
  void DrawBand(Graphics* g, const Point& a, const Point& b, const Rect& cell);
};

}  // namespace Kite
