// Common base of Widget and WidgetManager: a rectangle with an ordered list of
// child widgets, kept in ascending depth (the first child is the back-most).
// It owns the rules by which children are ordered, found under a point, marked
// dirty (with the widgets that overlap them), updated once per frame and drawn.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_set>
#include <vector>

#include "graphics/Image.h"  // Point
#include "graphics/Rect.h"
#include "widgets/WidgetFlags.h"

namespace Kite {

class Widget;
class WidgetManager;
class Graphics;

class WidgetContainer {
 public:
  using WidgetList = std::list<Widget*>;

  WidgetContainer();
  WidgetContainer(const WidgetContainer&) = delete;
  WidgetContainer& operator=(const WidgetContainer&) = delete;

  // The virtual operations below keep their order: Widget appends its own
  // after them and every widget class overrides from this set.

  // Frees the child list; children are neither deleted nor detached (a child
  // left in the list only loses its parent pointer).
  virtual ~WidgetContainer();

  virtual Rect GetRect() const;
  // Strict overlap of the two rectangles.
  virtual bool Intersects(const WidgetContainer* other) const;
  virtual void AddWidget(Widget* widget);
  virtual void RemoveWidget(Widget* widget);
  virtual bool HasWidget(const Widget* widget) const;
  // The manager drops its references to the widget; empty here.
  virtual void ForgetWidget(Widget* widget);
  virtual void RemoveAllWidgets(bool doDelete = false, bool recursive = false);
  // The manager implements the focus; empty here.
  virtual void SetFocus(Widget* widget);
  // True when a is met before b in a depth-first walk of the subtree.
  virtual bool IsBelow(const Widget* a, const Widget* b) const;
  virtual void InvalidateAll();
  virtual void BringToFront(Widget* widget);
  virtual void BringToBack(Widget* widget);
  virtual void PutBehind(Widget* widget, Widget* ref);
  virtual void PutInFront(Widget* widget, Widget* ref);
  // Its place on the screen: its own and its parents' positions summed in
  // 64 bits, as a description may carry the sum past the int range.
  void GetAbsolutePos64(int64_t* absX, int64_t* absY) const;
  // The same place clamped to the int range.
  virtual Point GetAbsolutePos() const;
  // A point of the screen in its own coordinates (the point less its place
  // on the screen), clamped to the int range: a point that far from it lies
  // outside it either way.
  Point ScreenToLocal(int px, int py) const;
  // The point (dx, dy) from another widget's corner in its own coordinates,
  // worked out in 64 bits and clamped to the int range: a description may
  // place either of them anywhere in it.
  Point PointOf(const WidgetContainer* widget, int32_t dx, int32_t dy) const;
  virtual void InvalidateChild(Widget* widget);
  virtual void Invalidate();
  virtual void InvalidateChildFull(Widget* widget);
  virtual void InvalidateFull();
  // The manager itself: the root of the shown tree.
  bool IsManagerRoot() const;
  // Invalidate for a container that repaints on every pass while it does not
  // update: it is drawn again as it was, so what it shows has not changed.
  void InvalidateForRepaint();
  virtual void AddedToManager(WidgetManager* mgr);
  virtual void RemovedFromManager(WidgetManager* mgr);
  virtual void Update();
  virtual void UpdateAll(LayerFlags* layer);
  virtual void UpdateF(float fraction);
  virtual void UpdateAllF(LayerFlags* layer, float fraction);
  virtual void Draw(Graphics* g);
  virtual void DrawAll(LayerFlags* layer, Graphics* g);
  // Clears the marks of what changed where DrawAll clears them (every shown
  // child, all the way down), without drawing: a draw left out.
  void ForgetChangesAll();
  virtual void SysColorsChangedAll();
  virtual void SysColorsChanged();

  // Inserts by depth, searching from `where` (see the .cpp for the rule).
  void InsertWidgetByDepth(WidgetList::iterator where, Widget* widget);
  // Hit test in this container's coordinates; the local position of the hit
  // goes to localX/localY when they are not null. The point is in 64 bits:
  // on the way down it may lie past the int range from a container that a
  // description placed near its end, and a child placed back still be hit.
  Widget* FindWidgetAt(int64_t px, int64_t py, int32_t flags, bool* found, int* localX, int* localY);
  bool IsBelowHelper(const Widget* a, const Widget* b, bool* found) const;
  // Runs on a widget leaving the tree: detaches its subtree from the manager.
  void DetachFromManager();

  // Calls visit(child) for each child the list holds when the walk begins, in
  // list order, passing over those that are no longer children when their
  // turn comes (the code of one child may remove or delete its siblings; a
  // child gone is only compared, never followed). While the list stays as it
  // was a turn costs nothing more than the call: a walk over a screen of many
  // widgets stays linear.
  template <typename Visit>
  void ForEachChild(Visit&& visit);

  // ---- state
  WidgetList children;                  // ascending depth; not owned
  WidgetManager* manager = nullptr;     // the manager's own points to itself
  WidgetContainer* parent = nullptr;
  bool updateCursorMoved = false;       // a removal or move advanced updateCursor
  WidgetList::iterator updateCursor;    // child being updated; end() outside the walk
  int32_t lastManagerUpdateCount = 0;
  int32_t updateCount = 0;
  bool dirty = false;
  // Set with dirty when what the widget shows may have changed since it was
  // last drawn. A dirty widget without it has only been asked to repaint what
  // it painted before (InvalidateForRepaint): the screen still shows that.
  bool changed = false;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool translucent = false;             // what lies behind shows through
  bool clips = true;
  int32_t flagsAdd = 0;
  int32_t flagsRemove = 0;
  int32_t overlayPriority = 0;
  int32_t depth = 0;

  // The draw walk keeps its own cursor by the same rules as the update walk,
  // so a child removed while the children are drawn does not break the walk.
  bool drawCursorMoved = false;
  WidgetList::iterator drawCursor;

  // Counts the widgets put into and taken out of `children`, so that a walk
  // over a copy of the list sees whether its entries may have left.
  uint64_t childListChanges = 0;

 protected:
  // Advances the walk cursors past the child at `it` before it is unlinked.
  void StepCursorsPast(WidgetList::iterator it);
  WidgetList::iterator FindChild(const Widget* widget);
  // The children as they are now, for walks that call out to widget code
  // which may change the list.
  std::vector<Widget*> SnapshotChildren() const;
  // Unlinks a child for a move and re-inserts it from a start position.
  void Reorder(Widget* widget, int how, Widget* ref);
  int32_t ChangeFlags(int32_t flags) const { return ApplyFlagsChange(flags, flagsAdd, flagsRemove); }
  // The dirty marking under way comes from InvalidateForRepaint.
  bool MarkingRepaint() const;
};

template <typename Visit>
void WidgetContainer::ForEachChild(Visit&& visit) {
  const std::vector<Widget*> snapshot = SnapshotChildren();
  uint64_t seen = childListChanges;
  std::unordered_set<const Widget*> present;
  bool listChanged = false;
  for (Widget* child : snapshot) {
    if (childListChanges != seen) {
      // Take stock of the list once per change, not once per child.
      present.clear();
      present.insert(children.begin(), children.end());
      seen = childListChanges;
      listChanged = true;
    }
    if (listChanged && present.count(child) == 0) continue;
    visit(child);
  }
}

}  // namespace Kite
