/*
 * Implements a button whose pointer area is only the nearly opaque pixels of its picture's current
 * cell. Each pointer move runs HitTestAlpha, which places the cell by the widget's alignment and
 * reads that pixel's alpha from the memory image. The results drive alphaOver and alphaDown, and
 * GetState and IsPressed read those two flags.
 */
#include "ui/AlphaButtonWidget.h"

#include "graphics/MemoryImage.h"

namespace Kite {

namespace {
// Compared against the top byte of each pixel, so alpha 240 and up counts as part of the shape.
constexpr uint32_t kOpaqueAlpha = 0xF0;

// Offset of a cell within a span: 0 centres it, a positive value puts it at the far end and a
// negative value at the start. For size 100 and cell 40 this gives 30, 60 and 0.
int AlignedStart(int size, int cell, int align) {
  if (align == 0) return (size - cell) >> 1;
  return align > 0 ? size - cell : 0;
}
}  // namespace

AlphaButtonWidget::AlphaButtonWidget() { kind = WIDGETKIND_ALPHABUTTON; }

bool AlphaButtonWidget::HitTestAlpha(int mx, int my) const {
  auto* pixels = dynamic_cast<MemoryImage*>(image);
  // Only a MemoryImage exposes its pixels, so any other image has no shape to hit.
  if (pixels == nullptr) return false;
  const int lx = mx - AlignedStart(width, srcRect.width, alignH);
  const int ly = my - AlignedStart(height, srcRect.height, alignV);
  if (lx < 0 || lx >= srcRect.width || ly < 0 || ly >= srcRect.height) return false;
  const int px = srcRect.x + lx, py = srcRect.y + ly;
  // A source rectangle reaching outside the image has no pixels there.
  if (px < 0 || py < 0 || px >= pixels->GetWidth() || py >= pixels->GetHeight()) return false;
  const uint32_t* bits = pixels->GetBits();
  if (bits == nullptr) return false;
  // Pixels are stored row by row, and alpha is the top byte of each 32-bit value.
  return (bits[static_cast<size_t>(py) * pixels->GetWidth() + px] >> 24) >= kOpaqueAlpha;
}

int32_t AlphaButtonWidget::GetState() const {
  // Disabled takes precedence over frozen, and frozen over any pointer state.
  if (disabled) return BUTTON_STATE_DISABLED;
  if (frozen) return BUTTON_STATE_FROZEN;
  if (alphaDown && alphaOver) return BUTTON_STATE_DOWN;
  if (alphaOver) return BUTTON_STATE_OVER;
  return BUTTON_STATE_NORMAL;
}

bool AlphaButtonWidget::IsPressed() const { return alphaDown && alphaOver && !disabled; }

// Entering the widget's rectangle does not count as entering: only MouseMove onto an opaque pixel
// sets alphaOver.
void AlphaButtonWidget::MouseEnter() {}

void AlphaButtonWidget::MouseMove(int mx, int my) {
  const bool hit = HitTestAlpha(mx, my);
  // Left and Entered are sent once per crossing of the shape's edge, not on every move.
  if (alphaOver && !hit) {
    alphaOver = false;
    SendNoPoint(BUTTON_EVENT_LEFT);
  } else if (!alphaOver && hit) {
    alphaOver = true;
    SendNoPoint(BUTTON_EVENT_ENTERED);
  }
  RefreshState();
  if (alphaOver) Send(BUTTON_EVENT_MOVED, 0, mx, my);
}

void AlphaButtonWidget::MouseLeave() {
  if (!alphaOver) return;
  alphaOver = false;
  SendNoPoint(BUTTON_EVENT_LEFT);
  RefreshState();
}

void AlphaButtonWidget::MouseDrag(int mx, int my) {
  if (alphaOver) Send(BUTTON_EVENT_DRAGGED, 0, mx, my);
}

void AlphaButtonWidget::MouseDown(int mx, int my, int /*button*/, int clickCount) {
  // A press on a transparent pixel, or on a frozen button, is ignored entirely.
  if (!HitTestAlpha(mx, my) || frozen) return;
  alphaDown = true;
  RefreshState();
  Send(BUTTON_EVENT_PRESSED, clickCount, mx, my);
}

void AlphaButtonWidget::MouseUp(int mx, int my, int /*button*/, int clickCount) {
  // Clicked depends only on the press having started on the shape, not on where the release
  // happens.
  if (!alphaDown || frozen) return;
  alphaDown = false;
  RefreshState();
  Send(BUTTON_EVENT_CLICKED, clickCount, mx, my);
}

void AlphaButtonWidget::Update() {
  StaticWidget::Update();
  // Held is sent on every update while the press stays over the shape.
  if (GetState() == BUTTON_STATE_DOWN) SendNoPoint(BUTTON_EVENT_HELD);
}

bool AlphaButtonWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  return ButtonExWidget::SetAttribute(attrName, value);
}

}  // namespace Kite
