// The few things the widget tree asks of the application object, kept in one
// place: the cursor shown while the mouse is over a widget, and whether the
// display draws through Direct3D.
#pragma once

namespace Kite {

class KiteAppBase;

enum WidgetCursorId { WIDGET_CURSOR_POINTER = 0, WIDGET_CURSOR_HAND = 1 };

// KiteAppBase::SetCursor; nothing without an application.
void WidgetAppSetCursor(KiteAppBase* app, int cursorId);
// Whether drawing goes through Direct3D (the application's answer).
bool WidgetAppIs3D(KiteAppBase* app);

}  // namespace Kite
