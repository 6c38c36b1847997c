// Base class of every visible element: visibility, disabled state, keyboard
// focus and tab order, a table of colours, insets, the default mouse and key
// reactions the WidgetManager calls, and a few text and number helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "widgets/WidgetContainer.h"

namespace Kite {

class Font;
class Image;

// Mouse buttons as widgets receive them.
enum MouseButton : int32_t { MOUSE_BUTTON_LEFT = 0, MOUSE_BUTTON_RIGHT = 1, MOUSE_BUTTON_MIDDLE = 2 };

// Shrinks the hit rectangle (GetInsetRect).
struct Insets {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// A signed click count as the window delivers it (1 left, 2 left double,
// -1 right, -2 right double, 3 middle) turned into a button and a positive
// count.
struct ButtonClick {
  int32_t button;
  int32_t count;
};
constexpr ButtonClick ClickFromSignedCount(int32_t signedCount) {
  if (signedCount == 3) return ButtonClick{MOUSE_BUTTON_MIDDLE, 1};
  if (signedCount < 0) return ButtonClick{MOUSE_BUTTON_RIGHT, -signedCount};
  return ButtonClick{MOUSE_BUTTON_LEFT, signedCount};
}

class Widget : public WidgetContainer {
 public:
  Widget();
  // Frees the colours. A widget still in a parent's list is taken out of it
  // first (the owner normally removes it before deleting it).
  ~Widget() override;

  void Update() override;

  // ---- operations added by Widget, in this order
  // Called after the parent moved this widget in its list; empty.
  virtual void OrderChanged();
  virtual void SetVisible(bool isVisible);
  // Each entry is {r, g, b, a}.
  virtual void SetColorsRGBA(const int (*rgba)[4], int count);
  // Each entry is {r, g, b}; alpha 255.
  virtual void SetColorsRGB(const int (*rgb)[3], int count);
  virtual void SetColor(int index, const Color& color);
  virtual Color GetColorOr(int index, const Color& defaultColor) const;
  // The stored colour, or one shared (0, 0, 0, 255) when index is outside the table.
  virtual const Color& GetColor(int index) const;
  virtual void SetDisabled(bool isDisabled);
  // Hand cursor on or off (only while attached).
  virtual void ShowFinger(bool on);
  virtual void ResizeRect(const Rect& rect);
  virtual void Resize(int newX, int newY, int newWidth, int newHeight);
  virtual void Move(int newX, int newY);
  virtual bool WantsFocus() const;
  virtual void DrawOverlayPriority(Graphics* g, int priority);
  virtual void DrawOverlay(Graphics* g);
  virtual void GotFocus();
  virtual void LostFocus();
  virtual void KeyChar(wchar_t c);
  // Tab (9) moves the focus to tabNext, or to tabPrevious while Shift is down.
  virtual void KeyDown(int key);
  virtual void KeyUp(int key);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseMove(int mx, int my);
  // button: 0 left, 1 right, 2 middle; count: positive click count.
  virtual void MouseDown(int mx, int my, int button, int clickCount);
  // Signed click count (see ClickFromSignedCount) mapped to MouseDown.
  virtual void MouseDownCount(int mx, int my, int signedCount);
  virtual void MouseUp(int mx, int my, int button, int clickCount);
  // MouseUpAt, then MouseUp with the mapping of MouseDownCount.
  virtual void MouseUpCount(int mx, int my, int signedCount);
  virtual void MouseUpAt(int mx, int my);
  virtual void MouseDrag(int mx, int my);
  virtual void MouseWheel(int delta);
  // Whether the widget accepts the pointer at a point of its own; true.
  virtual bool IsPointVisible(int mx, int my) const;
  virtual Rect WriteCenteredLineShadow(Graphics* g, int lineY, const std::wstring& text, const Color& textColor,
                                       const Color& shadowColor, const Point& shadowOffset);
  virtual Rect WriteCenteredLine(Graphics* g, int lineY, const std::wstring& text);
  // Graphics::WriteString with colour escapes honoured for the call.
  virtual int WriteColoredString(Graphics* g, const std::wstring& text, int tx, int ty, int textWidth,
                                 int justification = -1, bool drawString = true, int offset = 0,
                                 int length = -1);
  virtual int WriteWordWrapped(Graphics* g, const Rect& rect, const std::wstring& text, int lineSpacing,
                               int justification);
  virtual int GetWordWrappedHeight(Graphics* g, int textWidth, const std::wstring& text, int lineSpacing);
  // 1 plus one for each power of ten <= number; 1 for 0 and negative numbers.
  virtual int GetNumDigits(int number) const;
  // Draws the number with the digits of a strip image holding 0..9 side by side.
  virtual void WriteNumberFromStrip(Graphics* g, int number, int sx, int sy, Image* digitStrip, int spacing);
  // In the parent's coordinates.
  virtual bool Contains(int px, int py) const;
  virtual Rect GetInsetRect() const;

  // Asks the manager to call DrawOverlayPriority later in the same screen
  // draw, after the overlays of lower priority. The widget must be attached.
  void DeferOverlay(int priority = 0);

  // ---- state
  bool visible = true;
  bool mouseVisible = true;         // the widget itself can be hit (its children regardless)
  bool disabled = false;            // ignored by the manager for mouse input
  bool hasFocus = false;
  bool isDown = false;              // a mouse button pressed on it is held
  bool isOver = false;              // the mouse is over it
  bool hasTransparentParts = false; // never hides what lies behind it
  std::vector<Color> colors;
  Insets insets;
  bool showsFinger = false;
  bool wantsFocus = false;
  Widget* tabPrevious = nullptr;    // not owned
  Widget* tabNext = nullptr;        // not owned
};

}  // namespace Kite
