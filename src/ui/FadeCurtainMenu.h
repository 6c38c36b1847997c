// The curtain that covers the display with black fading in over 800 ms and
// out again over 800 ms; the end of each fade is reported one update later.
#pragma once

#include <cstdint>

#include "graphics/Color.h"
#include "ui/CurtainMenu.h"
#include "ui/EventManager.h"

namespace Kite {

class FadeCurtainMenu : public CurtainMenu, public EventListener {
 public:
  FadeCurtainMenu();

  bool Open() override;
  bool Close() override;
  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) override;

  bool running = false;
  Color color{0, 0, 0, 0};
  uint32_t duration = 800;
  uint32_t elapsed = 0;

 private:
  void ComputeAlpha();
};

// The application's milliseconds per update (10 without an application).
int32_t AppFrameTime();

}  // namespace Kite
