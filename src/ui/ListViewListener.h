// Told by a list view: 0 the selection of an item changed (arg the item),
// 1 the pointer entered an item and 2 left it (0), 3 pressed and 4 released
// (arg the click count), 5 moved and 6 dragged (arg points to x, y).
#pragma once

#include <cstdint>

namespace Kite {

class ListViewItemWidget;
class ListViewWidget;

enum ListViewEvent : int32_t {
  LIST_EVENT_SELECTION = 0,
  LIST_EVENT_ENTERED = 1,
  LIST_EVENT_LEFT = 2,
  LIST_EVENT_PRESSED = 3,
  LIST_EVENT_RELEASED = 4,
  LIST_EVENT_MOVED = 5,
  LIST_EVENT_DRAGGED = 6,
};

class ListViewListener {
 public:
  virtual void OnListViewEvent(ListViewWidget* list, ListViewItemWidget* item, int32_t event, intptr_t arg) = 0;

 protected:
  ~ListViewListener() = default;
};

}  // namespace Kite
