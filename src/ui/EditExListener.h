// Asked and told by an edit field: 0 a key went down (false: the field
// ignores it), 1 a character was typed (false: it is not inserted), 2 the
// text changed (the result is ignored).
#pragma once

#include <cstdint>

namespace Kite {

class EditExWidget;

enum EditExEvent : int32_t { EDIT_EVENT_KEY = 0, EDIT_EVENT_CHAR = 1, EDIT_EVENT_CHANGED = 2 };

class EditExListener {
 public:
  virtual bool OnEditEvent(EditExWidget* edit, int32_t event, int32_t arg) = 0;

 protected:
  ~EditExListener() = default;
};

}  // namespace Kite
