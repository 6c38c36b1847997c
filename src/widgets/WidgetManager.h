// Root of the widget tree. Routes mouse and keyboard input to the widget
// under the cursor, the widget holding the mouse capture or the focus widget;
// keeps the stack of modal layers; runs the per-frame update walk and draws
// the dirty top-level widgets into the screen image, then the deferred
// overlays. One exists per application.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "widgets/Widget.h"
#include "widgets/WidgetContainer.h"
#include "widgets/WidgetFlags.h"

namespace Kite {

class KiteAppBase;
class Image;
class Graphics;

// One record per AddBaseModal.
struct ModalLayerRecord {
  Widget* baseModalWidget = nullptr;
  Widget* prevBaseModalWidget = nullptr;  // cleared when that widget leaves the tree
  Widget* prevFocusWidget = nullptr;      // cleared when that widget leaves the tree
  WidgetFlagsChange prevBelowModalChange;
};

// Bits of downButtons / actualDownButtons.
enum MouseButtonBit : int32_t { MOUSE_BIT_LEFT = 1, MOUSE_BIT_RIGHT = 2, MOUSE_BIT_MIDDLE = 4 };

// The button bit of a signed click count: 2 for a negative count, 4 for 3, else 1.
constexpr int32_t ButtonBitFromSignedCount(int32_t signedCount) {
  if (signedCount < 0) return MOUSE_BIT_RIGHT;
  if (signedCount == 3) return MOUSE_BIT_MIDDLE;
  return MOUSE_BIT_LEFT;
}

class WidgetManager : public WidgetContainer {
 public:
  static constexpr int kNumKeys = 255;
  static constexpr int32_t kNoOverlay = INT32_MAX;

  explicit WidgetManager(KiteAppBase* application);
  ~WidgetManager() override;

  // ---- container overrides
  void SetFocus(Widget* widget) override;
  void ForgetWidget(Widget* widget) override;

  // ---- flags
  int32_t GetWidgetFlags() const;
  void InitLayerFlags(LayerFlags* layer) const;

  // ---- hit test (screen coordinates)
  Widget* GetAnyWidgetAt(int px, int py, int* localX, int* localY);
  // As GetAnyWidgetAt, but null when the widget found is disabled.
  Widget* GetWidgetAt(int px, int py, int* localX, int* localY);

  // ---- frame
  // One update walk; true when something is dirty.
  bool UpdateFrame();
  bool UpdateFrameF(float fraction);
  // Draws the dirty top-level widgets and the overlays; true when anything was drawn.
  bool DrawScreen();
  // Marks every shown top-level widget changed, so that the next draw paints
  // the whole tree instead of only what changed since the screen image was
  // drawn.
  void ChangeAll();
  // Whether DrawScreen would draw anything now: a shown top-level widget
  // changed since it was last drawn.
  bool HasChangesToDraw() const;
  // A draw left out: the marks of what changed are cleared as DrawScreen
  // clears them, every shown widget it would have drawn taken as drawn, and
  // nothing painted; true when DrawScreen would have drawn. The marks then
  // tell the next draws what changed after this one, as if it had been made.
  bool ForgetChanges();
  // During a draw, a widget that paints part of the screen image outside its
  // own rectangle names that part (in the Graphics' destination coordinates,
  // Graphics::GetClipRect), so that it is shown with the widget.
  void AddDrawnArea(const Rect& area) { drawnArea = drawnArea.Union(area); }
  void SetImage(Image* image) { screenImage = image; }
  Image* GetImage() const { return screenImage; }

  // ---- overlays
  void DeferOverlay(Widget* widget, int priority);
  void FlushDeferredOverlays(int maxPriority);

  // ---- modal layers
  void AddBaseModal(Widget* widget);
  void AddBaseModal(Widget* widget, const WidgetFlagsChange& belowChange);
  void RemoveBaseModal(Widget* widget);
  void SetBaseModal(Widget* widget, const WidgetFlagsChange& belowChange);

  // ---- application focus
  void GotFocus();
  void LostFocus();

  // ---- mouse (positions in screen coordinates after RemapMouse)
  bool MouseMove(int px, int py);
  bool MouseDown(int px, int py, int signedCount);
  bool MouseUp(int px, int py, int signedCount);
  bool MouseDrag(int px, int py);
  bool MouseExit();
  bool MouseWheel(int delta);
  void RefreshMouseOver();
  void RemapMouse(int& px, int& py) const;
  // The way back: a position the widgets were given, in the window.
  void UnmapMouse(int& px, int& py) const;
  void SetMouseMapping(const Rect& source, const Rect& dest);
  void ReleaseCapture();
  void RemovePopupCommandWidget();

  // ---- keys
  bool KeyChar(wchar_t c);
  bool KeyDown(int key);
  bool KeyUp(int key);

  bool IsKeyDown(int key) const { return key >= 0 && key < kNumKeys && keyDown[key]; }

  // ---- state
  Widget* defaultTabWidget = nullptr;     // receives Tab while Ctrl is held
  Graphics* currentGraphics = nullptr;    // the screen Graphics during DrawScreen
  KiteAppBase* app = nullptr;
  Image* screenImage = nullptr;
  Widget* popupCommandWidget = nullptr;   // removed when a press falls outside it
  std::vector<std::pair<Widget*, int32_t>> deferredOverlays;
  int32_t minOverlayPriority = kNoOverlay;
  bool appHasFocus = true;
  Widget* focusWidget = nullptr;
  Widget* lastDownWidget = nullptr;       // holds the capture while a button is held
  Widget* overWidget = nullptr;
  Widget* baseModalWidget = nullptr;
  WidgetFlagsChange lostFocusChange{0, 0};
  WidgetFlagsChange belowModalChange{0, 0};
  WidgetFlagsChange defaultBelowModalChange{0, WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS};
  std::vector<ModalLayerRecord> modalStack;  // back() is the top
  Rect mouseDestRect;
  Rect mouseSourceRect;
  bool mouseInWindow = false;
  int32_t lastMouseX = 0;
  int32_t lastMouseY = 0;
  int32_t downButtons = 0;          // buttons pressed on lastDownWidget
  int32_t actualDownButtons = 0;    // buttons physically held
  int32_t lastInputUpdateCount = 0;
  std::array<bool, kNumKeys> keyDown{};
  int32_t lastDownButtonId = 0;     // 1 left, -1 right, 2 middle
  int32_t widgetFlags = WIDGETFLAGS_UPDATE | WIDGETFLAGS_DRAW | WIDGETFLAGS_CLIP | WIDGETFLAGS_ALLOW_MOUSE |
                        WIDGETFLAGS_ALLOW_FOCUS;
  // The part of the screen image the last DrawScreen drew into (empty when it
  // drew nothing).
  Rect drawnArea;
  // While set, the dirty marking comes from a repaint (changed stays as it is).
  bool markingRepaint = false;
  // Update and UpdateF calls of the walks so far; a container that repaints
  // without updating compares it around its subtree's walk.
  uint32_t updatesRun = 0;

 private:
  void EnterWidget(Widget* widget);
  void LeaveWidget(Widget* widget);
  // Releases the held buttons of `buttons` on the widget (1, 2, 4 in that order).
  void SendButtonsUp(Widget* widget, int32_t buttons);
  // Is the widget still attached to this manager?
  bool Owns(const Widget* widget) const;
};

}  // namespace Kite
