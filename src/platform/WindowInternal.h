// Shared between the files of the platform layer; not for the rest of the program.
#pragma once

#include "platform/Win32.h"

struct SDL_Window;

namespace platform {

// Fills in what a display reports (desktop size, work area) when SDL video runs
// and no test fixed them; leaves the arguments unchanged otherwise. Any may be null.
void QueryDesktop(int* width, int* height, RECT* workArea);

// Starts the SDL video subsystem once (not headless); false when it cannot.
bool EnsureSdlVideo();

// The file descriptor of the connection to the display behind an SDL window,
// readable when the display sends something (input among it); -1 where the
// video driver gives none this layer knows how to read (only X11's is).
int DisplayConnectionFd(SDL_Window* window);

// Counts a frame handed to PresentFrame.
void NotePresentedFrame();

}  // namespace platform
