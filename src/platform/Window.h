// Windows, the message queue and input over SDL2: what the rest of the program
// and the tests reach beyond the Win32 calls of Win32.h.
//
// Windows are created with RegisterClassW + CreateWindowExW as on Windows; the
// first time a top-level window is shown (and not headless) it gets an SDL window.
// PeekMessageA on the main thread polls SDL, turns each SDL event into the Win32
// messages a window procedure expects (sent ones are delivered at once, posted
// ones are queued), then hands out the queued messages, WM_TIMER and WM_PAINT.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Win32.h"

union SDL_Event;
struct SDL_Window;

namespace platform {

// Queues an SDL event as if SDL had reported it; it is translated at the next
// PeekMessage, exactly like a real one. Events whose window id is unknown (0 for
// a headless test) go to the active window (keys, wheel), the capture window or
// the window under the mouse / the active window (mouse).
void InjectSdlEvent(const SDL_Event& event);

// The SDL window of a window (null headless or while it was never shown).
SDL_Window* GetSdlWindow(HWND hwnd);

// Destroys every window (without messages), class, queued message, timer, key
// state and capture: a clean start for a test.
void ResetWindowSystem();

// The time GetLastInputInfo reports (updated by every key and mouse event).
void SetLastInputTime(DWORD tick);

// Cursor state: the cursor last given to SetCursor, its system id (32512 for
// IDC_ARROW ...; 0 for one made by CreateCursor) and the ShowCursor counter.
HCURSOR GetCurrentCursor();
int GetCursorSystemId(HCURSOR cursor);
int GetShowCursorCount();

// Called at the start of every PeekMessage on the main thread (the display
// presents frames drawn by other threads there); null to remove.
void SetPumpHook(void (*hook)());

// Virtual-key code for an SDL key (keycode for letters and digits, scan code for
// the rest); 0 when the key has none. Shift, Ctrl and Alt give 16, 17, 18.
int VirtualKeyFromSdl(int sdlKeycode, int sdlScancode);

}  // namespace platform
