#include "widgets/Widget.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "util/IntRange.h"
#include "widgets/WidgetAppLink.h"
#include "widgets/WidgetManager.h"

namespace Kite {

namespace {
constexpr int kKeyTab = 9;
constexpr int kKeyShift = 16;
const Color kDefaultColor(0, 0, 0, 255);

// Forces the colour escapes on for one call and restores the switch after.
class ColoredStringScope {
 public:
  explicit ColoredStringScope(Graphics* g) : mG(g), mSaved(g->mWriteColoredString) { g->SetWriteColoredString(true); }
  ~ColoredStringScope() { mG->SetWriteColoredString(mSaved); }
  ColoredStringScope(const ColoredStringScope&) = delete;
  ColoredStringScope& operator=(const ColoredStringScope&) = delete;

 private:
  Graphics* mG;
  bool mSaved;
};
}  // namespace

Widget::Widget() { manager = nullptr; }

Widget::~Widget() {
  if (parent != nullptr) parent->RemoveWidget(this);
}

void Widget::Update() { ++updateCount; }

void Widget::OrderChanged() {}

void Widget::SetVisible(bool isVisible) {
  if (visible == isVisible) return;
  visible = isVisible;
  dirty = false;
  if (isVisible) {
    Invalidate();
  } else {
    // The old area and what overlaps it are redrawn; the hidden widget is not.
    InvalidateFull();
    dirty = false;
  }
  if (manager != nullptr) manager->RefreshMouseOver();
}

void Widget::SetColorsRGBA(const int (*rgba)[4], int count) {
  colors.clear();
  for (int i = 0; i < count; ++i) SetColor(i, Color(rgba[i][0], rgba[i][1], rgba[i][2], rgba[i][3]));
  Invalidate();
}

void Widget::SetColorsRGB(const int (*rgb)[3], int count) {
  colors.clear();
  for (int i = 0; i < count; ++i) SetColor(i, Color(rgb[i][0], rgb[i][1], rgb[i][2], 255));
  Invalidate();
}

void Widget::SetColor(int index, const Color& color) {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= colors.size()) colors.resize(static_cast<size_t>(index) + 1, kDefaultColor);
  colors[static_cast<size_t>(index)] = color;
  Invalidate();
}

Color Widget::GetColorOr(int index, const Color& defaultColor) const {
  if (index >= 0 && static_cast<size_t>(index) < colors.size()) return colors[static_cast<size_t>(index)];
  return defaultColor;
}

const Color& Widget::GetColor(int index) const {
  if (index >= 0 && static_cast<size_t>(index) < colors.size()) return colors[static_cast<size_t>(index)];
  return kDefaultColor;
}

void Widget::SetDisabled(bool isDisabled) {
  if (disabled == isDisabled) return;
  disabled = isDisabled;
  if (isDisabled && manager != nullptr) manager->ForgetWidget(this);
  Invalidate();
  if (!isDisabled && manager != nullptr) {
    // The last mouse position is in screen coordinates: compare with the
    // widget's place on the screen, worked out in 64 bits (a description may
    // place a widget and its parents so that its edges lie past the int range).
    int64_t left = 0, top = 0;
    GetAbsolutePos64(&left, &top);
    const int64_t mx = manager->lastMouseX, my = manager->lastMouseY;
    if (mx >= left && mx < left + width && my >= top && my < top + height)
      manager->MouseMove(manager->lastMouseX, manager->lastMouseY);
  }
}

void Widget::ShowFinger(bool on) {
  if (manager == nullptr) return;
  WidgetAppSetCursor(manager->app, on ? WIDGET_CURSOR_HAND : WIDGET_CURSOR_POINTER);
}

void Widget::ResizeRect(const Rect& rect) { Resize(rect.x, rect.y, rect.width, rect.height); }

void Widget::Resize(int newX, int newY, int newWidth, int newHeight) {
  if (x == newX && y == newY && width == newWidth && height == newHeight) return;
  InvalidateFull();  // the old area
  x = newX;
  y = newY;
  width = newWidth;
  height = newHeight;
  // The new area: the widget is dirty already, so let the marking run again
  // to reach the widgets in front of the new place as well.
  dirty = false;
  Invalidate();
  if (manager != nullptr) manager->RefreshMouseOver();
}

void Widget::Move(int newX, int newY) { Resize(newX, newY, width, height); }

bool Widget::WantsFocus() const { return wantsFocus; }

void Widget::DrawOverlayPriority(Graphics* g, int) { DrawOverlay(g); }
void Widget::DrawOverlay(Graphics*) {}

void Widget::GotFocus() { hasFocus = true; }
void Widget::LostFocus() { hasFocus = false; }

void Widget::KeyChar(wchar_t) {}

void Widget::KeyDown(int key) {
  if (key != kKeyTab || manager == nullptr) return;
  if (manager->IsKeyDown(kKeyShift)) {
    if (tabPrevious != nullptr) manager->SetFocus(tabPrevious);
  } else {
    if (tabNext != nullptr) manager->SetFocus(tabNext);
  }
}

void Widget::KeyUp(int) {}
void Widget::MouseEnter() {}
void Widget::MouseLeave() {}
void Widget::MouseMove(int, int) {}
void Widget::MouseDown(int, int, int, int) {}

void Widget::MouseDownCount(int mx, int my, int signedCount) {
  ButtonClick c = ClickFromSignedCount(signedCount);
  MouseDown(mx, my, c.button, c.count);
}

void Widget::MouseUp(int, int, int, int) {}

void Widget::MouseUpCount(int mx, int my, int signedCount) {
  MouseUpAt(mx, my);
  ButtonClick c = ClickFromSignedCount(signedCount);
  MouseUp(mx, my, c.button, c.count);
}

void Widget::MouseUpAt(int, int) {}
void Widget::MouseDrag(int, int) {}
void Widget::MouseWheel(int) {}

bool Widget::IsPointVisible(int, int) const { return true; }

Rect Widget::WriteCenteredLineShadow(Graphics* g, int lineY, const std::wstring& text, const Color& textColor,
                                     const Color& shadowColor, const Point& shadowOffset) {
  Font* font = g->GetFont();
  int w = font != nullptr ? font->StringWidth(text) : 0;
  int left = (width - w) / 2;
  g->SetColor(shadowColor);
  g->DrawString(text, left + shadowOffset.x, lineY + shadowOffset.y);
  g->SetColor(textColor);
  g->DrawString(text, left, lineY);
  int ascent = font != nullptr ? font->GetAscent() : 0;
  int fontHeight = font != nullptr ? font->GetHeight() : 0;
  return Rect(left + std::min(shadowOffset.x, 0), lineY + std::min(shadowOffset.y, 0) - ascent,
              w + std::abs(shadowOffset.x), fontHeight + std::abs(shadowOffset.y));
}

Rect Widget::WriteCenteredLine(Graphics* g, int lineY, const std::wstring& text) {
  Font* font = g->GetFont();
  int w = font != nullptr ? font->StringWidth(text) : 0;
  int left = (width - w) / 2;
  g->DrawString(text, left, lineY);
  if (font == nullptr) return Rect(left, lineY, 0, 0);
  return Rect(left, lineY - font->GetAscent(), w, font->GetHeight());
}

int Widget::WriteColoredString(Graphics* g, const std::wstring& text, int tx, int ty, int textWidth,
                               int justification, bool drawString, int offset, int length) {
  if (g->GetFont() == nullptr) return 0;
  ColoredStringScope scope(g);
  return g->WriteString(text, tx, ty, textWidth, justification, drawString, offset, length, -1);
}

int Widget::WriteWordWrapped(Graphics* g, const Rect& rect, const std::wstring& text, int lineSpacing,
                             int justification) {
  if (g->GetFont() == nullptr) return 0;
  ColoredStringScope scope(g);
  return g->WriteWordWrapped(rect, text, lineSpacing, justification, nullptr);
}

int Widget::GetWordWrappedHeight(Graphics* g, int textWidth, const std::wstring& text, int lineSpacing) {
  if (g->GetFont() == nullptr) return 0;
  return g->GetWordWrappedHeight(textWidth, text, lineSpacing);
}

int Widget::GetNumDigits(int number) const {
  int digits = 1;
  // 64-bit powers: 10^10 is still counted correctly for the largest ints.
  for (int64_t power = 10; power <= number; power *= 10) ++digits;
  return digits;
}

void Widget::WriteNumberFromStrip(Graphics* g, int number, int sx, int sy, Image* digitStrip, int spacing) {
  if (digitStrip == nullptr) return;
  const int digitWidth = digitStrip->GetWidth() / 10;
  const int stripHeight = digitStrip->GetHeight();
  const int n = GetNumDigits(number);
  int64_t divisor = 1;
  for (int i = 0; i < n; ++i) divisor *= 10;
  int offset = 0;
  for (int i = 0; i < n; ++i) {
    divisor /= 10;
    const int digit = static_cast<int>((static_cast<int64_t>(number) / divisor) % 10);
    std::unique_ptr<Graphics> dg(g->Create());
    dg->ClipRect(sx + offset, sy, digitWidth, stripHeight);
    dg->DrawImage(digitStrip, sx + offset - digitWidth * digit, sy);
    offset += digitWidth + spacing;
  }
}

// The far edges in 64 bits: a description may place and size a widget
// anywhere in the int range.
bool Widget::Contains(int px, int py) const { return Rect(x, y, width, height).Contains(px, py); }

namespace {

// One side of the inset rectangle, worked out in 64 bits as a description
// may place and size a widget anywhere in the int range: the near edge
// clamped to the range and the size reaching the far edge (a Rect's far
// edge may lie past the range). A near edge past the end leaves nothing in
// the range inside it, so the size is 0 there.
void InsetSpan(int32_t at, int32_t size, int32_t nearInset, int32_t farInset, int32_t* start, int32_t* length) {
  const int64_t nearEdge = int64_t{at} + nearInset, farEdge = int64_t{at} + size - farInset;
  *start = ClampToInt32(nearEdge);
  *length = nearEdge > INT32_MAX ? 0 : ClampToInt32(farEdge - *start);
}

}  // namespace

Rect Widget::GetInsetRect() const {
  Rect r;
  InsetSpan(x, width, insets.left, insets.right, &r.x, &r.width);
  InsetSpan(y, height, insets.top, insets.bottom, &r.y, &r.height);
  return r;
}

void Widget::DeferOverlay(int priority) {
  if (manager != nullptr) manager->DeferOverlay(this, priority);
}

}  // namespace Kite
