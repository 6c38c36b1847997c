// Inside of the Direct3D stand-in: the one OpenGL context that every device
// draws with. Only the platform layer includes this.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace d3d {

// Starts the context on first use and makes it current on this thread; false
// when there is none or it belongs to another thread.
bool UseContext();
// Whether the context is to be SDL's (UseWindowContext was called): windows
// shown from then on are OpenGL windows.
bool WindowContextWanted();
// A texture name to delete; deleted now when the context is current here,
// else at the next UseContext on its thread.
void DeleteTextureLater(unsigned texture);
// Framebuffers and texture copies of surfaces that hold names of the context.
int LiveDeviceObjects();
void DeleteFramebufferLater(unsigned framebuffer);
// Shows a frame of 0x00RRGGBB rows (pitch in bytes) on an OpenGL window of
// SDL through the context, scaled with its aspect kept (black bars); false
// when the context is not one of SDL's (headless) or the window takes none.
bool PresentOnWindow(SDL_Window* window, const uint32_t* pixels, int width, int height, int pitchBytes);

}  // namespace d3d
