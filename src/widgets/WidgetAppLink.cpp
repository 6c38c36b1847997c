#include "widgets/WidgetAppLink.h"

#include "app/KiteAppBase.h"
#include "graphics/ImageHost.h"

namespace Kite {

// Both answers go through virtual operations and public state only, so the
// widget library needs the application's header but none of its code: the
// tree can be built and tested without an application. (The sanitizer's
// dynamic-type check would need the application's type information, which
// lives with its code; the pointer is the manager's own application.)

__attribute__((no_sanitize("vptr"))) void WidgetAppSetCursor(KiteAppBase* app, int cursorId) {
  if (app == nullptr) return;
  // KiteAppBase::SetCursor: store the id, then enforce it.
  app->mCursorId = cursorId;
  app->EnforceCursor();
}

bool WidgetAppIs3D(KiteAppBase*) {
  // The application publishes itself as the image host; its answer is the
  // display's use of Direct3D.
  return ImageHost::Global()->Is3DAccelerated();
}

}  // namespace Kite
