#include "widgets/WidgetContainer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "graphics/Graphics.h"
#include "util/IntRange.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Kite {

namespace {

// Saves the two flag values of a layer record, applies a change to both and
// puts them back on every exit, including an exception.
class LayerFlagsScope {
 public:
  LayerFlagsScope(LayerFlags* layer, int32_t add, int32_t remove)
      : mLayer(layer), mOver(layer->overFlags), mUnder(layer->underFlags) {
    layer->overFlags = ApplyFlagsChange(layer->overFlags, add, remove);
    layer->underFlags = ApplyFlagsChange(layer->underFlags, add, remove);
  }
  ~LayerFlagsScope() {
    mLayer->overFlags = mOver;
    mLayer->underFlags = mUnder;
  }
  LayerFlagsScope(const LayerFlagsScope&) = delete;
  LayerFlagsScope& operator=(const LayerFlagsScope&) = delete;

 private:
  LayerFlags* mLayer;
  int32_t mOver;
  int32_t mUnder;
};

// Leaves a walk cursor at the end of the list however the walk ends.
class CursorScope {
 public:
  CursorScope(WidgetContainer::WidgetList& list, WidgetContainer::WidgetList::iterator& cursor, bool& moved)
      : mList(list), mCursor(cursor), mMoved(moved) {}
  ~CursorScope() {
    mCursor = mList.end();
    mMoved = true;
  }
  CursorScope(const CursorScope&) = delete;
  CursorScope& operator=(const CursorScope&) = delete;

 private:
  WidgetContainer::WidgetList& mList;
  WidgetContainer::WidgetList::iterator& mCursor;
  bool& mMoved;
};

enum ReorderHow { kToFront, kToBack, kBehind, kInFront };

}  // namespace

WidgetContainer::WidgetContainer() : updateCursor(children.end()), drawCursor(children.end()) {}

WidgetContainer::~WidgetContainer() {
  // Children left in the list must not point back at a container that is gone.
  for (Widget* child : children)
    if (child->parent == this) child->parent = nullptr;
  children.clear();
  ++childListChanges;
}

Rect WidgetContainer::GetRect() const { return Rect(x, y, width, height); }

bool WidgetContainer::Intersects(const WidgetContainer* other) const {
  // In 64 bits: a widget may lie at the end of the int range.
  const Rect a = GetRect();
  const Rect b = other->GetRect();
  const int64_t ax = a.x, ay = a.y, bx = b.x, by = b.y;
  return bx + b.width > ax && by + b.height > ay && bx < ax + a.width && by < ay + a.height;
}

std::vector<Widget*> WidgetContainer::SnapshotChildren() const {
  return std::vector<Widget*>(children.begin(), children.end());
}

WidgetContainer::WidgetList::iterator WidgetContainer::FindChild(const Widget* widget) {
  return std::find(children.begin(), children.end(), widget);
}

void WidgetContainer::StepCursorsPast(WidgetList::iterator it) {
  if (updateCursor == it) {
    ++updateCursor;
    updateCursorMoved = true;
  }
  if (drawCursor == it) {
    ++drawCursor;
    drawCursorMoved = true;
  }
}

// From `where` walk towards the end past every shallower child. A child that
// is not shallower and is either the first child or of equal depth gets the
// widget right before it. Otherwise walk back past every deeper child and
// insert after the first one that is not deeper (or first of all).
void WidgetContainer::InsertWidgetByDepth(WidgetList::iterator where, Widget* widget) {
  ++childListChanges;
  const int32_t d = widget->depth;
  auto it = where;
  while (it != children.end() && (*it)->depth < d) ++it;
  if (it != children.end() && (it == children.begin() || (*it)->depth == d)) {
    children.insert(it, widget);
    return;
  }
  while (it != children.begin()) {
    auto prev = std::prev(it);
    if ((*prev)->depth <= d) {
      children.insert(it, widget);
      return;
    }
    it = prev;
  }
  children.insert(children.begin(), widget);
}

void WidgetContainer::AddWidget(Widget* widget) {
  // Only a widget whose parent is this container can be in its list; the
  // search is skipped for new children, so filling long lists stays linear.
  if (widget == nullptr || (widget->parent == this && HasWidget(widget))) return;
  // A widget lives in one list only: take it away from a previous parent.
  if (widget->parent != nullptr && widget->parent != this) widget->parent->RemoveWidget(widget);
  InsertWidgetByDepth(children.end(), widget);
  widget->manager = manager;
  widget->parent = this;
  if (manager != nullptr) {
    widget->AddedToManager(manager);
    widget->InvalidateFull();
    manager->RefreshMouseOver();
  }
  Invalidate();
}

void WidgetContainer::RemoveWidget(Widget* widget) {
  auto it = FindChild(widget);
  if (it == children.end()) return;
  widget->DetachFromManager();
  widget->parent = nullptr;
  // The detach may have run code that changed the list; look again.
  it = FindChild(widget);
  if (it == children.end()) return;
  StepCursorsPast(it);
  children.erase(it);
  ++childListChanges;
}

bool WidgetContainer::HasWidget(const Widget* widget) const {
  return std::find(children.begin(), children.end(), widget) != children.end();
}

void WidgetContainer::ForgetWidget(Widget*) {}

void WidgetContainer::RemoveAllWidgets(bool doDelete, bool recursive) {
  while (!children.empty()) {
    Widget* child = children.front();
    RemoveWidget(child);
    if (!children.empty() && children.front() == child) {
      // A RemoveWidget that refused: unlink it anyway so the loop ends.
      StepCursorsPast(children.begin());
      children.pop_front();
      ++childListChanges;
      child->parent = nullptr;
    }
    if (recursive) child->RemoveAllWidgets(doDelete, recursive);
    if (doDelete) delete child;
  }
}

void WidgetContainer::SetFocus(Widget*) {}

bool WidgetContainer::IsBelowHelper(const Widget* a, const Widget* b, bool* found) const {
  for (const Widget* child : children) {
    if (child == a) {
      *found = true;
      return true;
    }
    if (child == b) {
      *found = true;
      return false;
    }
    bool below = child->IsBelowHelper(a, b, found);
    if (*found) return below;
  }
  return false;
}

bool WidgetContainer::IsBelow(const Widget* a, const Widget* b) const {
  bool found = false;
  return IsBelowHelper(a, b, &found);
}

void WidgetContainer::InvalidateAll() {
  Invalidate();
  ForEachChild([](Widget* child) {
    child->dirty = true;
    child->changed = true;
    child->InvalidateAll();
  });
}

void WidgetContainer::Reorder(Widget* widget, int how, Widget* ref) {
  auto it = FindChild(widget);
  if (it == children.end()) return;
  StepCursorsPast(it);
  children.erase(it);
  ++childListChanges;
  WidgetList::iterator start = children.end();
  switch (how) {
    case kToFront:
      start = children.end();
      break;
    case kToBack:
      start = children.begin();
      break;
    case kBehind:
      start = FindChild(ref);
      break;
    case kInFront: {
      auto r = FindChild(ref);
      start = (r == children.end()) ? children.end() : std::next(r);
      break;
    }
  }
  InsertWidgetByDepth(start, widget);
  widget->OrderChanged();
}

void WidgetContainer::BringToFront(Widget* widget) { Reorder(widget, kToFront, nullptr); }
void WidgetContainer::BringToBack(Widget* widget) { Reorder(widget, kToBack, nullptr); }
void WidgetContainer::PutBehind(Widget* widget, Widget* ref) { Reorder(widget, kBehind, ref); }
void WidgetContainer::PutInFront(Widget* widget, Widget* ref) { Reorder(widget, kInFront, ref); }

void WidgetContainer::GetAbsolutePos64(int64_t* absX, int64_t* absY) const {
  int64_t sx = 0, sy = 0;
  for (const WidgetContainer* w = this; w != nullptr; w = w->parent) {
    sx += w->x;
    sy += w->y;
  }
  *absX = sx;
  *absY = sy;
}

Point WidgetContainer::GetAbsolutePos() const {
  int64_t ax = 0, ay = 0;
  GetAbsolutePos64(&ax, &ay);
  return Point{ClampToInt32(ax), ClampToInt32(ay)};
}

Point WidgetContainer::ScreenToLocal(int px, int py) const {
  int64_t ax = 0, ay = 0;
  GetAbsolutePos64(&ax, &ay);
  return Point{ClampToInt32(px - ax), ClampToInt32(py - ay)};
}

Point WidgetContainer::PointOf(const WidgetContainer* widget, int32_t dx, int32_t dy) const {
  int64_t mineX = 0, mineY = 0, theirsX = 0, theirsY = 0;
  GetAbsolutePos64(&mineX, &mineY);
  widget->GetAbsolutePos64(&theirsX, &theirsY);
  return Point{ClampToInt32(theirsX - mineX + dx), ClampToInt32(theirsY - mineY + dy)};
}

bool WidgetContainer::IsManagerRoot() const {
  return parent == nullptr && manager != nullptr && static_cast<const WidgetContainer*>(manager) == this;
}

bool WidgetContainer::MarkingRepaint() const { return manager != nullptr && manager->markingRepaint; }

void WidgetContainer::InvalidateForRepaint() {
  if (manager == nullptr) {
    Invalidate();
    return;
  }
  struct Marking {
    bool& flag;
    bool before;
    ~Marking() { flag = before; }
  } marking{manager->markingRepaint, manager->markingRepaint};
  manager->markingRepaint = true;
  Invalidate();
}

void WidgetContainer::InvalidateChild(Widget* widget) {
  // A widget dirty for a repaint goes on to be marked changed, with what
  // overlaps it.
  const bool change = !MarkingRepaint();
  if (widget->dirty && (widget->changed || !change)) return;
  Invalidate();
  widget->dirty = true;
  if (change) widget->changed = true;
  // A dirty parent redraws all its children; only the root looks for
  // overlaps. A tree outside the manager (a screen being built) has no
  // overlaps to look for: it is redrawn whole when it is added.
  if (!IsManagerRoot()) return;
  if (widget->translucent) {
    InvalidateChildFull(widget);
    return;
  }
  bool passed = false;
  for (Widget* child : children) {
    if (passed) {
      if (child->visible && child->Intersects(widget)) InvalidateChild(child);
    } else if (child == widget) {
      passed = true;
    }
  }
}

void WidgetContainer::Invalidate() {
  if (parent != nullptr)
    parent->InvalidateChild(static_cast<Widget*>(this));
  else
    dirty = true;
}

void WidgetContainer::InvalidateChildFull(Widget* widget) {
  InvalidateFull();
  widget->dirty = true;
  if (!MarkingRepaint()) widget->changed = true;
  if (!IsManagerRoot()) return;
  auto it = FindChild(widget);
  if (it == children.end()) return;

  // Behind the widget: stop at the first opaque widget that covers all of its
  // visible area; nothing behind that one needs redrawing.
  Rect area = widget->GetRect().Intersection(Rect(0, 0, width, height));
  for (auto b = it; b != children.begin();) {
    --b;
    Widget* behind = *b;
    if (!behind->visible) continue;
    if (!behind->translucent && !behind->hasTransparentParts && behind->Contains(area.x, area.y) &&
        behind->Contains(area.x + area.width - 1, area.y + area.height - 1)) {
      behind->Invalidate();
      break;
    }
    if (behind->Intersects(widget)) InvalidateChild(behind);
  }
  // In front of it (the widget itself is already dirty).
  for (auto f = it; f != children.end(); ++f) {
    Widget* front = *f;
    if (front->visible && front->Intersects(widget)) InvalidateChild(front);
  }
}

void WidgetContainer::InvalidateFull() {
  if (parent != nullptr)
    parent->InvalidateChildFull(static_cast<Widget*>(this));
  else
    dirty = true;
}

void WidgetContainer::AddedToManager(WidgetManager* mgr) {
  ForEachChild([mgr](Widget* child) {
    child->manager = mgr;
    child->AddedToManager(mgr);
  });
  Invalidate();
}

void WidgetContainer::RemovedFromManager(WidgetManager* mgr) {
  ForEachChild([mgr](Widget* child) {
    mgr->ForgetWidget(child);
    child->RemovedFromManager(mgr);
    child->manager = nullptr;
  });
  if (mgr->popupCommandWidget != nullptr && static_cast<WidgetContainer*>(mgr->popupCommandWidget) == this)
    mgr->popupCommandWidget = nullptr;
}

void WidgetContainer::DetachFromManager() {
  WidgetManager* mgr = manager;
  if (mgr == nullptr) return;
  ForEachChild([](Widget* child) { child->DetachFromManager(); });
  Widget* self = dynamic_cast<Widget*>(this);
  if (self != nullptr) {
    mgr->ForgetWidget(self);
    for (ModalLayerRecord& rec : mgr->modalStack) {
      if (rec.prevBaseModalWidget == self) rec.prevBaseModalWidget = nullptr;
      if (rec.prevFocusWidget == self) rec.prevFocusWidget = nullptr;
    }
    // An overlay asked for by a widget that left the tree is not drawn: the
    // widget may be deleted before the overlays are flushed.
    for (auto& entry : mgr->deferredOverlays)
      if (entry.first == self) entry.first = nullptr;
  }
  RemovedFromManager(mgr);
  if (self != nullptr) InvalidateChildFull(self);
  manager = nullptr;
}

Widget* WidgetContainer::FindWidgetAt(int64_t px, int64_t py, int32_t flags, bool* found, int* localX, int* localY) {
  bool foundLocal = false;
  if (found == nullptr) found = &foundLocal;
  flags = ChangeFlags(flags);
  WidgetManager* mgr = manager;
  bool belowModal = false;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Widget* child = *it;
    int32_t childFlags = ApplyFlagsChange(flags, child->flagsAdd, child->flagsRemove);
    if (belowModal && mgr != nullptr) childFlags = mgr->belowModalChange.Apply(childFlags);
    if ((childFlags & WIDGETFLAGS_ALLOW_MOUSE) && child->visible) {
      Widget* hit = child->FindWidgetAt(px - child->x, py - child->y, childFlags, found, localX, localY);
      if (hit != nullptr) return hit;
      const Rect inset = child->GetInsetRect();
      if (child->mouseVisible && px >= inset.x && py >= inset.y && px < int64_t{inset.x} + inset.width &&
          py < int64_t{inset.y} + inset.height) {
        *found = true;
        // Inside the child: its own coordinates are within its size.
        const int lx = static_cast<int>(px - child->x), ly = static_cast<int>(py - child->y);
        if (child->IsPointVisible(lx, ly)) {
          if (localX != nullptr) *localX = lx;
          if (localY != nullptr) *localY = ly;
          return child;
        }
      }
    }
    if (mgr != nullptr && child == mgr->baseModalWidget) belowModal = true;
  }
  *found = false;
  return nullptr;
}

void WidgetContainer::Update() { ++updateCount; }

void WidgetContainer::UpdateAll(LayerFlags* layer) {
  LayerFlagsScope flagsScope(layer, flagsAdd, flagsRemove);
  int32_t flags = layer->Effective();
  // A container that repaints on every pass without updating (a screen
  // covered by a dialog) paints what it painted before, unless something in
  // it updates after all.
  const bool repaintOnly = (flags & WIDGETFLAGS_MARK_DIRTY) && !(flags & WIDGETFLAGS_UPDATE);
  if (repaintOnly)
    InvalidateForRepaint();
  else if (flags & WIDGETFLAGS_MARK_DIRTY)
    Invalidate();
  // The manager outlives every walk; a container detached by a child's update
  // still finishes its walk with it.
  WidgetManager* mgr = manager;
  if (mgr == nullptr) return;
  const uint32_t updatesBefore = mgr->updatesRun;
  if ((flags & WIDGETFLAGS_UPDATE) && mgr->updateCount != lastManagerUpdateCount) {
    lastManagerUpdateCount = mgr->updateCount;
    ++mgr->updatesRun;
    Update();
  }
  CursorScope cursorScope(children, updateCursor, updateCursorMoved);
  updateCursor = children.begin();
  while (updateCursor != children.end()) {
    updateCursorMoved = false;
    Widget* child = *updateCursor;
    if (child == mgr->baseModalWidget) layer->isOver = true;
    child->UpdateAll(layer);
    if (!updateCursorMoved) ++updateCursor;
  }
  if (repaintOnly && mgr->updatesRun != updatesBefore) Invalidate();
}

void WidgetContainer::UpdateF(float) {}

void WidgetContainer::UpdateAllF(LayerFlags* layer, float fraction) {
  LayerFlagsScope flagsScope(layer, flagsAdd, flagsRemove);
  const int32_t flags = layer->Effective();
  WidgetManager* mgr = manager;
  const uint32_t updatesBefore = mgr != nullptr ? mgr->updatesRun : 0;
  if (flags & WIDGETFLAGS_UPDATE) {
    if (mgr != nullptr) ++mgr->updatesRun;
    UpdateF(fraction);
  }
  CursorScope cursorScope(children, updateCursor, updateCursorMoved);
  updateCursor = children.begin();
  while (updateCursor != children.end()) {
    updateCursorMoved = false;
    Widget* child = *updateCursor;
    if (mgr != nullptr && child == mgr->baseModalWidget) layer->isOver = true;
    child->UpdateAllF(layer, fraction);
    if (!updateCursorMoved) ++updateCursor;
  }
  // A repainting container whose subtree moved on after all has changed.
  if ((flags & WIDGETFLAGS_MARK_DIRTY) && !(flags & WIDGETFLAGS_UPDATE) && mgr != nullptr &&
      mgr->updatesRun != updatesBefore)
    Invalidate();
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawAll(LayerFlags* layer, Graphics* g) {
  WidgetManager* mgr = manager;
  if (mgr != nullptr && mgr->minOverlayPriority < overlayPriority) mgr->FlushDeferredOverlays(overlayPriority);

  LayerFlagsScope flagsScope(layer, flagsAdd, flagsRemove);
  int32_t flags = layer->Effective();
  if (clips && (flags & WIDGETFLAGS_CLIP)) g->ClipRect(0, 0, width, height);

  if (children.empty()) {
    if (flags & WIDGETFLAGS_DRAW) Draw(g);
    return;
  }
  if (flags & WIDGETFLAGS_DRAW) {
    g->PushState();
    Draw(g);
    g->PopState();
  }
  CursorScope cursorScope(children, drawCursor, drawCursorMoved);
  drawCursor = children.begin();
  while (drawCursor != children.end()) {
    drawCursorMoved = false;
    Widget* child = *drawCursor;
    if (child->visible) {
      if (mgr != nullptr && child == mgr->baseModalWidget) layer->isOver = true;
      Graphics childGraphics(*g);
      childGraphics.Translate(child->x, child->y);
      child->DrawAll(layer, &childGraphics);
      // A child taken out of the list while it drew is no longer ours to touch.
      if (!drawCursorMoved) {
        child->dirty = false;
        child->changed = false;
      }
    }
    if (!drawCursorMoved) ++drawCursor;
  }
}

void WidgetContainer::ForgetChangesAll() {
  for (Widget* child : children) {
    if (!child->visible) continue;
    child->ForgetChangesAll();
    child->dirty = false;
    child->changed = false;
  }
}

void WidgetContainer::SysColorsChangedAll() {
  SysColorsChanged();
  ForEachChild([](Widget* child) { child->SysColorsChangedAll(); });
}

void WidgetContainer::SysColorsChanged() {}

}  // namespace Kite
