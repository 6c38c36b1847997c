/*
 * A curtain screen whose Open and Close set the phase and call the begin hooks. The hooks and the
 * focus changes each pass one event to the listener. Focus changes also set flagsAdd and
 * flagsRemove.
 */
#include "ui/CurtainMenu.h"

#include "widgets/WidgetFlags.h"

namespace Kite {

CurtainMenu::CurtainMenu() {
  kind = WIDGETKIND_CURTAIN;
  translucent = true;
}

void CurtainMenu::Tell(int32_t event) {
  if (curtainListener != nullptr) curtainListener->OnCurtainEvent(this, event);
}

bool CurtainMenu::Close() {
  phase = PHASE_CLOSING;
  OnCloseBegin();
  return true;
}

bool CurtainMenu::Open() {
  phase = PHASE_OPENING;
  OnOpenBegin();
  return true;
}

void CurtainMenu::OnOpenBegin() { Tell(CURTAIN_OPEN_BEGIN); }
void CurtainMenu::OnOpened() { Tell(CURTAIN_OPENED); }
void CurtainMenu::OnCloseBegin() { Tell(CURTAIN_CLOSE_BEGIN); }
void CurtainMenu::OnClosed() { Tell(CURTAIN_CLOSED); }

void CurtainMenu::GotFocus() {
  MenuWidget::GotFocus();
  // Gaining focus clears both, so the curtain's own flags apply unchanged.
  flagsAdd = 0;
  flagsRemove = 0;
  Tell(CURTAIN_GOT_FOCUS);
}

void CurtainMenu::LostFocus() {
  MenuWidget::LostFocus();
  // Losing focus adds WIDGETFLAGS_MARK_DIRTY and removes WIDGETFLAGS_UPDATE.
  flagsAdd = WIDGETFLAGS_MARK_DIRTY;
  flagsRemove = WIDGETFLAGS_UPDATE;
  Tell(CURTAIN_LOST_FOCUS);
}

}  // namespace Kite
