// The widget flags handed down the tree on every update and draw walk, the
// change a container applies to them, and the layer record that switches
// between the flags behind and in front of the base-modal widget.
#pragma once

#include <cstdint>

namespace Kite {

enum WidgetFlags : int32_t {
  WIDGETFLAGS_UPDATE = 1,          // Update runs (once per manager frame)
  WIDGETFLAGS_MARK_DIRTY = 2,      // redraw always: invalidated on every update walk
  WIDGETFLAGS_DRAW = 4,            // the container's own Draw runs
  WIDGETFLAGS_CLIP = 8,            // drawing is clipped to the container's rectangle
  WIDGETFLAGS_ALLOW_MOUSE = 16,    // can be hit by the mouse
  WIDGETFLAGS_ALLOW_FOCUS = 32,    // may keep the keyboard focus
};

// (f | add) & ~remove.
struct WidgetFlagsChange {
  int32_t add = 0;
  int32_t remove = 0;

  constexpr WidgetFlagsChange() = default;
  constexpr WidgetFlagsChange(int32_t a, int32_t r) : add(a), remove(r) {}
  constexpr int32_t Apply(int32_t flags) const { return (flags | add) & ~remove; }
  constexpr bool operator==(const WidgetFlagsChange& o) const { return add == o.add && remove == o.remove; }
};

constexpr int32_t ApplyFlagsChange(int32_t flags, int32_t add, int32_t remove) { return (flags | add) & ~remove; }

// Passed by pointer down every update and draw walk.
struct LayerFlags {
  int32_t overFlags = 0;   // widgets at or in front of the base-modal widget
  int32_t underFlags = 0;  // widgets behind it
  bool isOver = false;

  constexpr int32_t Effective() const { return isOver ? overFlags : underFlags; }
};

}  // namespace Kite
