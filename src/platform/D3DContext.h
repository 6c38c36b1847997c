// Inside of the Direct3D stand-in: the one offscreen OpenGL context that
// every device draws with. Only the D3D*.cpp files include this.
#pragma once

#include <string>

namespace d3d {

// Starts the context on first use and makes it current on this thread; false
// when there is none or it belongs to another thread.
bool UseContext();
// A texture name to delete; deleted now when the context is current here,
// else at the next UseContext on its thread.
void DeleteTextureLater(unsigned texture);
void DeleteFramebufferLater(unsigned framebuffer);

}  // namespace d3d
