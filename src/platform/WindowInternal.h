// Shared between the files of the platform layer; not for the rest of the program.
#pragma once

#include "platform/Win32.h"

namespace platform {

// Fills in what a display reports (desktop size, work area) when SDL video runs
// and no test fixed them; leaves the arguments unchanged otherwise. Any may be null.
void QueryDesktop(int* width, int* height, RECT* workArea);

// Starts the SDL video subsystem once (not headless); false when it cannot.
bool EnsureSdlVideo();

// Counts a frame handed to PresentFrame.
void NotePresentedFrame();

}  // namespace platform
