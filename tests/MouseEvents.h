// Mouse events as SDL reports them, sent into the game window's message
// queue, for tests that play the game through its window procedure.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "platform/Window.h"

namespace Kite::testsetup {

// A mouse event at (x, y): a press or release of `button`, or, for a motion,
// a move with the buttons of the mask `held` down.
inline void SendMouse(uint32_t type, int x, int y, uint8_t button = SDL_BUTTON_LEFT, uint32_t held = 0) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = held;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.clicks = 1;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  }
  platform::InjectSdlEvent(e);
}

}  // namespace Kite::testsetup
