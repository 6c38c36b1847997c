// The display's connection as a file descriptor, for waits that wake when the
// display has something to say. Kept apart from the window code: the X11
// headers define names (None, Bool, Status...) that clash with the Windows
// ones the rest of the platform layer uses.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/WindowInternal.h"

namespace platform {

int DisplayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (window == nullptr) return -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return -1;
  if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr)
    return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

}  // namespace platform
