// A screen that covers the display while one screen is exchanged for
// another: it closes, waits, opens, and tells one CurtainListener of each
// moment. Without the keyboard focus it stands still but keeps being drawn.
#pragma once

#include <cstdint>

#include "ui/MenuWidget.h"

namespace Kite {

class CurtainMenu;

enum CurtainEvent : int32_t {
  CURTAIN_OPEN_BEGIN = 0,
  CURTAIN_OPENED = 1,
  CURTAIN_CLOSE_BEGIN = 2,
  CURTAIN_CLOSED = 3,
  CURTAIN_LOST_FOCUS = 4,
  CURTAIN_GOT_FOCUS = 5,
};

class CurtainListener {
 public:
  virtual void OnCurtainEvent(CurtainMenu* curtain, int32_t event) = 0;

 protected:
  ~CurtainListener() = default;
};

class CurtainMenu : public MenuWidget {
 public:
  enum Phase : int8_t { PHASE_IDLE = 0, PHASE_CLOSING = 1, PHASE_OPENING = 2 };

  CurtainMenu();

  // ---- operations added, in this order
  virtual bool Open();
  virtual bool Close();
  virtual void OnOpenBegin();
  virtual void OnOpened();
  virtual void OnCloseBegin();
  virtual void OnClosed();

  void GotFocus() override;
  void LostFocus() override;

  int8_t phase = PHASE_IDLE;
  CurtainListener* curtainListener = nullptr;

 protected:
  void Tell(int32_t event);
};

}  // namespace Kite
