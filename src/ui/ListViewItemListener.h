// Told by a list item: 1 its marked flag changed (arg 0 or 1), 2 pressed and
// 3 released (arg the click count), 4 the pointer entered and 5 left (0),
// 6 the pointer moved and 7 dragged (arg points to x, y in the item).
#pragma once

#include <cstdint>

namespace Kite {

class ListViewItemWidget;

enum ListViewItemEvent : int32_t {
  ITEM_EVENT_MARKED = 1,
  ITEM_EVENT_PRESSED = 2,
  ITEM_EVENT_RELEASED = 3,
  ITEM_EVENT_ENTERED = 4,
  ITEM_EVENT_LEFT = 5,
  ITEM_EVENT_MOVED = 6,
  ITEM_EVENT_DRAGGED = 7,
};

class ListViewItemListener {
 public:
  virtual void OnItemEvent(ListViewItemWidget* item, int32_t event, intptr_t arg) = 0;

 protected:
  ~ListViewItemListener() = default;
};

}  // namespace Kite
