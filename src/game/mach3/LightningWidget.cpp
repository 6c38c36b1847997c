/*
 * Draws lightning from a centre point to the points added after it, as bands stretched from one
 * frame of an animated strip. The first AddPoint sets the centre and starts the non-looping
 * animation over the image's frames. Each later point goes into one of four quadrant maps keyed by
 * squared distance from the centre, so each quadrant is drawn as a chain from the centre outward.
 * The animation's stop event clears all points, and UpdateF advances the animation by the frame
 * time on each update.
 */
#include "game/mach3/LightningWidget.h"

#include <cmath>

#include "graphics/DrawHelpers.h"
#include "graphics/Graphics.h"
#include "ui/FadeCurtainMenu.h"
#include "ui/ResourceLookup.h"

namespace Kite {

LightningWidget::LightningWidget() { animation.set_listener(this); }

void LightningWidget::OnLoaded() {
  WidgetEx::OnLoaded();
  image = LookupImage(kImageId);
}

// The index follows the signs of the offset: 0 when dy is negative and dx is not, 3 when both are
// negative, 1 and 2 likewise when dy is not negative. Centre (10,10) and point (5,20) give dx -5,
// dy 10, so quadrant 2. The differences are 64-bit so they cannot overflow.
int32_t LightningWidget::QuadrantOf(const Point& c, const Point& p) {
  const int64_t dx = static_cast<int64_t>(p.x) - c.x;
  const int64_t dy = static_cast<int64_t>(p.y) - c.y;
  if (dy < 0) return dx >= 0 ? 0 : 3;
  return dx >= 0 ? 1 : 2;
}

void LightningWidget::AddPoint(const Point& point) {
  if (empty) {
    centre = point;
    empty = false;
    // frameCount comes from the image only when it has cels; otherwise the earlier value is kept,
    // and with no frames the animation does not start.
    if (image != nullptr && image->GetCelCount() > 0) animation.frameCount = static_cast<uint32_t>(image->GetCelCount());
    if (animation.frameCount > 0) {
      animation.set_loop(false);
      animation.start(duration);
    }
    Invalidate();
    return;
  }
  const int64_t dx = static_cast<int64_t>(centre.x) - point.x;
  const int64_t dy = static_cast<int64_t>(centre.y) - point.y;
  // A point 3 right and 4 below the centre gets key 25.
  const int64_t key = dx * dx + dy * dy;
  // Keys are 32-bit: points that far apart count as the farthest.
  const int32_t clamped = key > INT32_MAX ? INT32_MAX : static_cast<int32_t>(key);
  quadrants[QuadrantOf(centre, point)].emplace(clamped, point);
  Invalidate();
}

void LightningWidget::Clear() {
  for (auto& q : quadrants) q.clear();
  empty = true;
  Invalidate();
}

void LightningWidget::Advance(float dt) { animation.advance(dt); }

void LightningWidget::UpdateF(float fraction) {
  WidgetEx::UpdateF(fraction);
  Advance(static_cast<float>(AppFrameTime()) * fraction);
  if (!empty) Invalidate();
}

void LightningWidget::on_event(int32_t code, ravk::time_process<float>* process) {
  if (process != &animation) return;
  if (code == ravk::time_process<float>::EVENT_STOP) Clear();
  if (code == ravk::time_process<float>::EVENT_STEP) Invalidate();
}

// The band is the segment from a to b widened by half the cel height on each side, along the unit
// normal (-dy, dx)/len. For a=(0,0), b=(10,0) and cel height 8, the corners are (0,4), (10,4),
// (10,-4) and (0,-4).
void LightningWidget::DrawBand(Graphics* g, const Point& a, const Point& b, const Rect& cell) {
  const float half = static_cast<float>(image->GetCelHeight() / 2);
  const float dx = static_cast<float>(b.x - a.x);
  const float dy = static_cast<float>(b.y - a.y);
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0)) return;  // no direction between equal points: nothing to stretch
  const float nx = -dy / len * half;
  const float ny = dx / len * half;
  Quad quad;
  quad.corners[0] = KiteVector2(a.x + nx, a.y + ny);
  quad.corners[1] = KiteVector2(b.x + nx, b.y + ny);
  quad.corners[2] = KiteVector2(b.x - nx, b.y - ny);
  quad.corners[3] = KiteVector2(a.x - nx, a.y - ny);
  DrawImageQuad(g, image, Matrix3(), quad, cell);
}

void LightningWidget::Draw(Graphics* g) {
  if (empty) return;
  g->SetColor(Color(255, 255, 255, 255));
  Rect cell;
  if (image != nullptr) {
    const int32_t cels = image->GetCelCount();
    int32_t frame = animation.currentFrame;
    // A frame outside the image's cels is clamped to the first or last cel.
    if (cels > 0 && (frame < 0 || frame >= cels)) frame = frame < 0 ? 0 : cels - 1;
    cell = image->GetCelRect(frame);
  }
  for (const auto& quadrant : quadrants) {
    // Each quadrant's chain starts again at the centre.
    Point previous = centre;
    for (const auto& [key, point] : quadrant) {
      if (image != nullptr) DrawBand(g, previous, point, cell);
      previous = point;
    }
  }
}

}  // namespace Kite
