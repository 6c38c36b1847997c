// Keys, typed text and wheel notches put into the SDL event queue, as a
// player makes them, for tests that drive the window procedure headless.
#pragma once

#include <SDL.h>

#include <cstring>

#include "platform/Window.h"

namespace Kite::sdlinput {

inline void Key(bool down, SDL_Keycode sym, SDL_Scancode scan) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  platform::InjectSdlEvent(e);
}

// UTF-8 text, cut to what one event holds.
inline void Text(const char* utf8) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  platform::InjectSdlEvent(e);
}

inline void Wheel(int notches) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  platform::InjectSdlEvent(e);
}

}  // namespace Kite::sdlinput
