// Showing frames in a window, and the headless switch.
#pragma once

#include <cstdint>

#include "platform/Win32.h"

namespace platform {

// True when no window, display or audio device may be opened: the environment
// variable KITE_HEADLESS=1, SetHeadless(true), no video device available, or
// (unless SetHeadless(false) asked for windows) only SDL's invisible
// "offscreen" or "dummy" video driver.
// Windows, classes and the message queue still work headless. The answer is
// found once, and again after each SetHeadless.
bool IsHeadless();
bool IsInvisibleVideoDriver(const char* name);
void SetHeadless(bool headless);

// Shows one frame of 32-bit 0x00RRGGBB pixels (pitch in bytes) in the window,
// scaled to its client area with the aspect kept (black bars). `changed`, when
// given, is the part of the frame that differs from the one shown before in
// the window (the rest is taken as it was). Main thread only.
// Headless: keeps nothing, does nothing.
void PresentFrame(HWND hwnd, const uint32_t* pixels, int width, int height, int pitchBytes,
                  const RECT* changed = nullptr);

// The same through the OpenGL context of the Direct3D devices, which draws on
// the window; false (nothing shown, nothing counted) when that context is not
// on a window (headless) or the window takes no OpenGL.
bool PresentFrameThroughGL(HWND hwnd, const uint32_t* pixels, int width, int height, int pitchBytes);

// The number of frames PresentFrame was asked to show (also counted headless).
uint64_t PresentedFrameCount();

}  // namespace platform
