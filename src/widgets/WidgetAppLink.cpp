/*
 * Passes cursor changes and the 3D query to the application object when one is given.
 */
#include "widgets/WidgetAppLink.h"

#include "app/KiteAppBase.h"

namespace Kite {

void WidgetAppSetCursor(KiteAppBase* app, int cursorId) {
  if (app != nullptr) app->SetCursor(cursorId);
}

// A null application counts as not 3D.
bool WidgetAppIs3D(KiteAppBase* app) { return app != nullptr && app->Is3DAccelerated(); }

}  // namespace Kite
