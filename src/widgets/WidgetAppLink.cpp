#include "widgets/WidgetAppLink.h"

#include "app/KiteAppBase.h"
#include "graphics/ImageHost.h"

namespace Kite {

void WidgetAppSetCursor(KiteAppBase* app, int cursorId) {
  if (app != nullptr) app->SetCursor(cursorId);
}

bool WidgetAppIs3D(KiteAppBase*) {
  // The application publishes itself as the image host; its answer is the
  // display's use of Direct3D.
  return ImageHost::Global()->Is3DAccelerated();
}

}  // namespace Kite
