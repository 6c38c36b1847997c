#include "widgets/WidgetManager.h"

#include <algorithm>

#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "widgets/WidgetAppLink.h"

namespace Kite {

namespace {
constexpr int kKeyTab = 9;
constexpr int kKeyControl = 17;

// Widgets that outlive the manager must not keep a pointer to it.
void ForgetManagerQuietly(WidgetContainer* container) {
  for (Widget* child : container->children) {
    child->manager = nullptr;
    ForgetManagerQuietly(child);
  }
}

// currentGraphics lives only as long as one screen draw.
class CurrentGraphicsScope {
 public:
  CurrentGraphicsScope(Graphics*& slot, Graphics* g) : mSlot(slot) { mSlot = g; }
  ~CurrentGraphicsScope() { mSlot = nullptr; }
  CurrentGraphicsScope(const CurrentGraphicsScope&) = delete;
  CurrentGraphicsScope& operator=(const CurrentGraphicsScope&) = delete;

 private:
  Graphics*& mSlot;
};

class ScreenLockScope {
 public:
  explicit ScreenLockScope(DDImage* image) : mImage(image), mLocked(image != nullptr && image->LockSurface()) {}
  ~ScreenLockScope() {
    if (mLocked) mImage->UnlockSurface();
  }
  ScreenLockScope(const ScreenLockScope&) = delete;
  ScreenLockScope& operator=(const ScreenLockScope&) = delete;

 private:
  DDImage* mImage;
  bool mLocked;
};
}  // namespace

WidgetManager::WidgetManager(KiteAppBase* application) : app(application) { manager = this; }

WidgetManager::~WidgetManager() {
  ForgetManagerQuietly(this);
  for (Widget* child : children)
    if (child->parent == this) child->parent = nullptr;
  children.clear();
  modalStack.clear();
  deferredOverlays.clear();
}

bool WidgetManager::Owns(const Widget* widget) const { return widget != nullptr && widget->manager == this; }

// ---------------------------------------------------------------- flags

int32_t WidgetManager::GetWidgetFlags() const {
  return appHasFocus ? widgetFlags : lostFocusChange.Apply(widgetFlags);
}

void WidgetManager::InitLayerFlags(LayerFlags* layer) const {
  layer->isOver = baseModalWidget == nullptr;
  layer->overFlags = GetWidgetFlags();
  layer->underFlags = belowModalChange.Apply(layer->overFlags);
}

// ---------------------------------------------------------------- hit test

Widget* WidgetManager::GetAnyWidgetAt(int px, int py, int* localX, int* localY) {
  bool found = false;
  return FindWidgetAt(px, py, GetWidgetFlags(), &found, localX, localY);
}

Widget* WidgetManager::GetWidgetAt(int px, int py, int* localX, int* localY) {
  Widget* widget = GetAnyWidgetAt(px, py, localX, localY);
  if (widget != nullptr && widget->disabled) return nullptr;
  return widget;
}

// ---------------------------------------------------------------- enter / leave

void WidgetManager::EnterWidget(Widget* widget) {
  widget->isOver = true;
  widget->MouseEnter();
  // The enter may have taken the widget out of the tree, even deleted it:
  // then it is no longer the widget under the mouse.
  if (overWidget == widget && widget->showsFinger) widget->ShowFinger(true);
}

void WidgetManager::LeaveWidget(Widget* widget) {
  widget->isOver = false;
  if (widget->showsFinger) widget->ShowFinger(false);
  widget->MouseLeave();  // last: it may delete the widget
}

void WidgetManager::SendButtonsUp(Widget* widget, int32_t buttons) {
  static const int32_t kBits[3] = {MOUSE_BIT_LEFT, MOUSE_BIT_RIGHT, MOUSE_BIT_MIDDLE};
  static const int32_t kCounts[3] = {1, -1, 3};
  for (int i = 0; i < 3; ++i) {
    if (!(buttons & kBits[i])) continue;
    widget->isDown = false;
    // The widget's own coordinates, as every other mouse call gives them.
    const Point local = widget->ScreenToLocal(lastMouseX, lastMouseY);
    widget->MouseUpCount(local.x, local.y, kCounts[i]);
  }
}

// ---------------------------------------------------------------- forgetting, focus

void WidgetManager::ForgetWidget(Widget* widget) {
  if (widget == nullptr) return;
  if (widget == overWidget) {
    overWidget = nullptr;
    LeaveWidget(widget);
  }
  if (widget == lastDownWidget) {
    int32_t buttons = downButtons;
    lastDownWidget = nullptr;
    SendButtonsUp(widget, buttons);
    downButtons = 0;
  }
  if (widget == focusWidget) {
    focusWidget = nullptr;
    widget->LostFocus();
  }
  if (widget == baseModalWidget) baseModalWidget = nullptr;
}

void WidgetManager::SetFocus(Widget* widget) {
  if (widget == focusWidget) return;
  Widget* old = focusWidget;
  if (old != nullptr) old->LostFocus();
  if (widget != nullptr && widget->manager == this) {
    focusWidget = widget;
    if (appHasFocus) widget->GotFocus();
  } else {
    focusWidget = nullptr;
  }
}

void WidgetManager::GotFocus() {
  if (appHasFocus) return;
  appHasFocus = true;
  if (focusWidget != nullptr) focusWidget->GotFocus();
}

void WidgetManager::LostFocus() {
  if (!appHasFocus) return;
  actualDownButtons = 0;
  for (int key = 0; key < kNumKeys; ++key)
    if (keyDown[key]) KeyUp(key);
  appHasFocus = false;
  if (focusWidget != nullptr) focusWidget->LostFocus();
}

void WidgetManager::ReleaseCapture() {
  if (lastDownWidget == nullptr || downButtons == 0) return;
  Widget* widget = lastDownWidget;
  int32_t buttons = downButtons;
  lastDownWidget = nullptr;
  downButtons = 0;
  SendButtonsUp(widget, buttons);
}

void WidgetManager::RemovePopupCommandWidget() {
  Widget* popup = popupCommandWidget;
  if (popup == nullptr) return;
  popupCommandWidget = nullptr;
  RemoveWidget(popup);
}

// ---------------------------------------------------------------- modal layers

void WidgetManager::SetBaseModal(Widget* widget, const WidgetFlagsChange& belowChange) {
  baseModalWidget = widget;
  belowModalChange = belowChange;
  // A null widget (the layer beneath left the tree) has everything of the
  // tree below it, so the change applies to the whole tree.
  if (belowChange.remove & WIDGETFLAGS_ALLOW_MOUSE) {
    if (overWidget != nullptr && IsBelow(overWidget, widget)) {
      Widget* old = overWidget;
      overWidget = nullptr;
      LeaveWidget(old);
    }
    if (lastDownWidget != nullptr && IsBelow(lastDownWidget, widget)) {
      Widget* old = lastDownWidget;
      int32_t buttons = downButtons;
      downButtons = 0;
      lastDownWidget = nullptr;
      SendButtonsUp(old, buttons);
    }
  }
  if ((belowChange.remove & WIDGETFLAGS_ALLOW_FOCUS) && focusWidget != nullptr && IsBelow(focusWidget, widget)) {
    Widget* old = focusWidget;
    focusWidget = nullptr;
    old->LostFocus();
  }
}

void WidgetManager::AddBaseModal(Widget* widget) { AddBaseModal(widget, defaultBelowModalChange); }

void WidgetManager::AddBaseModal(Widget* widget, const WidgetFlagsChange& belowChange) {
  modalStack.push_back(ModalLayerRecord{widget, baseModalWidget, focusWidget, belowModalChange});
  SetBaseModal(widget, belowChange);
}

void WidgetManager::RemoveBaseModal(Widget* widget) {
  if (modalStack.empty() || modalStack.back().baseModalWidget != widget) return;
  for (;;) {
    if (modalStack.empty()) return;
    const size_t depthBefore = modalStack.size();
    ModalLayerRecord rec = modalStack.back();
    // A layer whose predecessor has left the tree is unwound together with it.
    const bool last = rec.prevBaseModalWidget != nullptr || depthBefore == 1;
    SetBaseModal(rec.prevBaseModalWidget, rec.prevBelowModalChange);
    if (focusWidget == nullptr) {
      focusWidget = rec.prevFocusWidget;
      if (focusWidget != nullptr) focusWidget->GotFocus();
    }
    // Pop this record (widget code run above may have pushed layers of its own).
    if (modalStack.size() >= depthBefore) modalStack.erase(modalStack.begin() + static_cast<long>(depthBefore - 1));
    if (last) return;
  }
}

// ---------------------------------------------------------------- frame

bool WidgetManager::UpdateFrame() {
  LayerFlags layer;
  InitLayerFlags(&layer);
  ++updateCount;
  lastManagerUpdateCount = updateCount;  // the root's own Update does not run
  UpdateAll(&layer);
  return dirty;
}

bool WidgetManager::UpdateFrameF(float fraction) {
  LayerFlags layer;
  InitLayerFlags(&layer);
  UpdateAllF(&layer, fraction);
  return dirty;
}

namespace {

// The part of a rectangle (worked out in 64 bits: a screen description may
// place a widget anywhere in the int range) that lies on the screen.
Rect OnScreen(int64_t x, int64_t y, int64_t width, int64_t height, const Rect& screen) {
  const int64_t left = std::max<int64_t>(x, screen.x), top = std::max<int64_t>(y, screen.y);
  const int64_t right = std::min<int64_t>(x + std::max<int64_t>(width, 0), int64_t{screen.x} + screen.width);
  const int64_t bottom = std::min<int64_t>(y + std::max<int64_t>(height, 0), int64_t{screen.y} + screen.height);
  if (right <= left || bottom <= top) return Rect();
  return Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
              static_cast<int32_t>(bottom - top));
}

}  // namespace

bool WidgetManager::DrawScreen() {
  LayerFlags layer;
  InitLayerFlags(&layer);
  // Dirty top-level widgets, and those of them to draw: shown, and not
  // merely asked to repaint.
  int dirtyCount = 0, toDraw = 0;
  for (Widget* child : children) {
    if (!child->dirty) continue;
    ++dirtyCount;
    if (child->visible && child->changed) ++toDraw;
  }

  minOverlayPriority = kNoOverlay;
  deferredOverlays.clear();
  drawnArea = Rect();

  Graphics screen(screenImage);
  CurrentGraphicsScope graphicsScope(currentGraphics, &screen);
  // The display image stays locked for the whole draw instead of once per
  // operation; a draw without anything to draw leaves it alone.
  ScreenLockScope lockScope(toDraw > 0 ? dynamic_cast<DDImage*>(screenImage) : nullptr);
  bool drew = false;
  const Rect wholeScreen = screenImage != nullptr ? Rect(0, 0, screenImage->mWidth, screenImage->mHeight) : Rect();

  if (dirtyCount > 0) {
    Graphics base(screen);
    base.Translate(-mouseDestRect.x, -mouseDestRect.y);
    const bool is3D = WidgetAppIs3D(app);
    struct DrawCursorScope {
      WidgetManager* m;
      ~DrawCursorScope() {
        m->drawCursor = m->children.end();
        m->drawCursorMoved = true;
      }
    } cursorScope{this};
    drawCursor = children.begin();
    while (drawCursor != children.end()) {
      drawCursorMoved = false;
      Widget* child = *drawCursor;
      if (child == baseModalWidget) layer.isOver = true;
      if (child->dirty && child->visible && !child->changed) {
        // Only asked to repaint what it painted: the screen shows that still
        // (anything drawn over it since, or taken away from over it, has
        // marked it changed).
        child->dirty = false;
      } else if (child->dirty && child->visible) {
        Graphics g(base);
        if (is3D)
          g.SetLinearBlend(true);
        else
          g.SetFastStretch(true);
        g.Translate(child->x, child->y);
        // Where it draws: its rectangle, or anywhere when it does not clip.
        const int32_t flags = ApplyFlagsChange(layer.Effective(), child->flagsAdd, child->flagsRemove);
        drawnArea = drawnArea.Union(child->clips && (flags & WIDGETFLAGS_CLIP)
                                        ? OnScreen(int64_t{child->x} - mouseDestRect.x,
                                                   int64_t{child->y} - mouseDestRect.y, child->width,
                                                   child->height, wholeScreen)
                                        : wholeScreen);
        child->DrawAll(&layer, &g);
        drew = true;
        if (!drawCursorMoved) {
          child->dirty = false;
          child->changed = false;
        }
      }
      if (!drawCursorMoved) ++drawCursor;
    }
  }

  FlushDeferredOverlays(kNoOverlay);
  drawnArea = drawnArea.Intersection(wholeScreen);
  return drew;
}

void WidgetManager::ChangeAll() {
  // A hidden widget keeps its marks, which no draw looks at or clears.
  for (Widget* child : children) {
    if (!child->visible) continue;
    child->dirty = true;
    child->changed = true;
  }
}

bool WidgetManager::HasChangesToDraw() const {
  return std::any_of(children.begin(), children.end(),
                     [](const Widget* child) { return child->dirty && child->visible && child->changed; });
}

bool WidgetManager::ForgetChanges() {
  bool drew = false;
  for (Widget* child : children) {
    if (!child->dirty || !child->visible) continue;
    if (child->changed) {
      child->ForgetChangesAll();
      drew = true;
    }
    child->dirty = false;
    child->changed = false;
  }
  return drew;
}

// ---------------------------------------------------------------- overlays

void WidgetManager::DeferOverlay(Widget* widget, int priority) {
  deferredOverlays.emplace_back(widget, priority);
  minOverlayPriority = std::min(minOverlayPriority, static_cast<int32_t>(priority));
}

void WidgetManager::FlushDeferredOverlays(int maxPriority) {
  // Overlays are drawn during a screen draw only; outside one they wait.
  if (currentGraphics == nullptr) return;
  const bool is3D = WidgetAppIs3D(app);
  for (;;) {
    int32_t lowest = kNoOverlay;
    // By index: an overlay may defer further overlays while it draws.
    for (size_t i = 0; i < deferredOverlays.size(); ++i) {
      Widget* widget = deferredOverlays[i].first;
      if (widget == nullptr) continue;
      const int32_t priority = deferredOverlays[i].second;
      if (priority == minOverlayPriority) {
        deferredOverlays[i].first = nullptr;
        Graphics g(*currentGraphics);
        g.Translate(-mouseDestRect.x, -mouseDestRect.y);
        g.Translate(widget->x, widget->y);
        if (is3D)
          g.SetLinearBlend(true);
        else
          g.SetFastStretch(true);
        widget->DrawOverlayPriority(&g, priority);
        // An overlay may draw anywhere.
        if (screenImage != nullptr) drawnArea = Rect(0, 0, screenImage->mWidth, screenImage->mHeight);
      } else {
        lowest = std::min(lowest, priority);
      }
    }
    minOverlayPriority = lowest;
    if (lowest == kNoOverlay) {
      deferredOverlays.clear();
      return;
    }
    if (lowest >= maxPriority) return;
  }
}

// ---------------------------------------------------------------- mouse

void WidgetManager::SetMouseMapping(const Rect& source, const Rect& dest) {
  mouseSourceRect = source;
  mouseDestRect = dest;
  width = dest.width;
  height = dest.height;
}

namespace {

// One coordinate from one rectangle's span onto another's, in 64 bits; without
// a source extent only the offset applies.
int MapAxis(int v, int fromOrigin, int fromExtent, int toOrigin, int toExtent) {
  const int64_t offset = int64_t{v} - fromOrigin;
  return static_cast<int>(fromExtent != 0 ? offset * toExtent / fromExtent + toOrigin : offset + toOrigin);
}

}  // namespace

void WidgetManager::RemapMouse(int& px, int& py) const {
  const Rect& s = mouseSourceRect;
  const Rect& d = mouseDestRect;
  px = MapAxis(px, s.x, s.width, d.x, d.width);
  py = MapAxis(py, s.y, s.height, d.y, d.height);
}

void WidgetManager::UnmapMouse(int& px, int& py) const {
  const Rect& s = mouseSourceRect;
  const Rect& d = mouseDestRect;
  px = MapAxis(px, d.x, d.width, s.x, s.width);
  py = MapAxis(py, d.y, d.height, s.y, s.height);
}

bool WidgetManager::MouseMove(int px, int py) {
  lastInputUpdateCount = updateCount;
  const int oldX = lastMouseX, oldY = lastMouseY;
  lastMouseX = px;
  lastMouseY = py;
  int lx = 0, ly = 0;
  Widget* widget = GetWidgetAt(px, py, &lx, &ly);
  if (widget != overWidget) {
    Widget* old = overWidget;
    overWidget = nullptr;
    if (old != nullptr) LeaveWidget(old);
    // The leave may have run a nested move that already settled the hover,
    // or taken the new widget out of the tree.
    if (overWidget != nullptr) return true;
    if (!Owns(widget)) widget = nullptr;
    overWidget = widget;
    if (widget != nullptr) {
      EnterWidget(widget);
      if (overWidget == widget) widget->MouseMove(lx, ly);
    }
  } else if (widget != nullptr && (px != oldX || py != oldY)) {
    widget->MouseMove(lx, ly);
  }
  return true;
}

void WidgetManager::RefreshMouseOver() {
  if (lastDownWidget != nullptr) {
    if (overWidget != nullptr && GetWidgetAt(lastMouseX, lastMouseY, nullptr, nullptr) != lastDownWidget) {
      Widget* old = overWidget;
      overWidget = nullptr;
      LeaveWidget(old);
    }
  } else if (mouseInWindow) {
    MouseMove(lastMouseX, lastMouseY);
  }
}

bool WidgetManager::MouseDown(int px, int py, int signedCount) {
  lastInputUpdateCount = updateCount;
  const int32_t bit = ButtonBitFromSignedCount(signedCount);
  actualDownButtons |= bit;
  MouseMove(px, py);

  if (popupCommandWidget != nullptr && !popupCommandWidget->Contains(px, py)) RemovePopupCommandWidget();

  int lx = 0, ly = 0;
  Widget* widget = GetWidgetAt(px, py, &lx, &ly);
  if (lastDownWidget != nullptr) {
    if (widget == nullptr) {
      // Nothing under the mouse: the capturing widget gets the press in its
      // own coordinates.
      const Point local = lastDownWidget->ScreenToLocal(px, py);
      lx = local.x;
      ly = local.y;
    }
    widget = lastDownWidget;
  }

  downButtons |= bit;
  lastDownButtonId = signedCount < 0 ? -1 : (signedCount == 3 ? 2 : 1);
  lastDownWidget = widget;

  if (widget != nullptr) {
    if (widget->WantsFocus()) SetFocus(widget);
    // The focus change may have taken the widget out of the tree.
    if (!Owns(widget)) return true;
    widget->isDown = true;
    widget->MouseDownCount(lx, ly, signedCount);
  }
  return true;
}

bool WidgetManager::MouseUp(int px, int py, int signedCount) {
  lastInputUpdateCount = updateCount;
  const int32_t bit = ButtonBitFromSignedCount(signedCount);
  actualDownButtons &= ~bit;
  if (lastDownWidget != nullptr && (downButtons & bit)) {
    Widget* widget = lastDownWidget;
    downButtons &= ~bit;
    if (downButtons == 0) lastDownWidget = nullptr;
    widget->isDown = false;
    // The widget's own coordinates, as for drags.
    const Point local = widget->ScreenToLocal(px, py);
    widget->MouseUpCount(local.x, local.y, signedCount);
  } else {
    downButtons &= ~bit;
  }
  MouseMove(px, py);
  return true;
}

bool WidgetManager::MouseDrag(int px, int py) {
  lastInputUpdateCount = updateCount;
  if (downButtons == 0) {
    mouseInWindow = true;
    MouseMove(px, py);
    return true;
  }
  mouseInWindow = true;
  lastMouseX = px;
  lastMouseY = py;
  if (overWidget != nullptr && overWidget != lastDownWidget) {
    Widget* old = overWidget;
    overWidget = nullptr;
    LeaveWidget(old);
  }
  if (lastDownWidget != nullptr) {
    Widget* capture = lastDownWidget;
    const Point local = capture->ScreenToLocal(px, py);
    capture->MouseDrag(local.x, local.y);
  }
  // The drag may have ended the capture; look at the widget holding it now.
  Widget* capture = lastDownWidget;
  Widget* widget = GetWidgetAt(px, py, nullptr, nullptr);
  if (widget != nullptr && widget == capture) {
    const bool wasEmpty = overWidget == nullptr;
    overWidget = capture;
    if (wasEmpty) EnterWidget(capture);
  } else if (overWidget != nullptr) {
    Widget* old = overWidget;
    overWidget = nullptr;
    LeaveWidget(old);
  }
  return true;
}

bool WidgetManager::MouseExit() {
  lastInputUpdateCount = updateCount;
  mouseInWindow = false;
  if (overWidget != nullptr) {
    Widget* old = overWidget;
    overWidget = nullptr;
    LeaveWidget(old);
  }
  return true;
}

bool WidgetManager::MouseWheel(int delta) {
  lastInputUpdateCount = updateCount;
  if (focusWidget != nullptr) focusWidget->MouseWheel(delta);
  return true;
}

// ---------------------------------------------------------------- keys

bool WidgetManager::KeyChar(wchar_t c) {
  lastInputUpdateCount = updateCount;
  if (c == kKeyTab && keyDown[kKeyControl]) {
    if (defaultTabWidget != nullptr) defaultTabWidget->KeyChar(static_cast<wchar_t>(kKeyTab));
    return true;
  }
  if (focusWidget != nullptr) focusWidget->KeyChar(c);
  return true;
}

bool WidgetManager::KeyDown(int key) {
  lastInputUpdateCount = updateCount;
  if (key >= 0 && key < kNumKeys) keyDown[key] = true;
  if (focusWidget != nullptr) focusWidget->KeyDown(key);
  return true;
}

bool WidgetManager::KeyUp(int key) {
  lastInputUpdateCount = updateCount;
  if (key >= 0 && key < kNumKeys) keyDown[key] = false;
  if (key == kKeyTab && keyDown[kKeyControl]) return true;
  if (focusWidget != nullptr) focusWidget->KeyUp(key);
  return true;
}

}  // namespace Kite
