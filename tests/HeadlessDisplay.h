// A display of one format on a headless window, with a screen image of the
// given size, for the tests and benchmarks that draw into display images.
#pragma once

#include <memory>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Window.h"

namespace Kite::testsetup {

// A fresh headless desktop of 1024 x 768 with no windows and the display's
// default configuration.
inline void ResetHeadlessDesktop() {
  platform::SetHeadless(true);
  platform::ResetWindowSystem();
  platform::ResetSystemSettings();
  platform::System().desktopWidth = 1024;
  platform::System().desktopHeight = 768;
  platform::System().desktopSet = true;
  ddraw::ResetConfig();
}

inline LRESULT HeadlessWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// A popup window of the given size at (x, y) on the headless desktop.
inline HWND MakeHeadlessWindow(int width, int height, int x = 0, int y = 0) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &HeadlessWindowProc;
  wc.lpszClassName = L"HeadlessDisplayWindow";
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"HeadlessDisplayWindow", L"display", WS_POPUP, x, y, width, height, nullptr, nullptr,
                         nullptr, nullptr);
}

class HeadlessDisplay {
 public:
  HeadlessDisplay(const ddraw::Format& format, int width, int height, int x = 0, int y = 0) {
    ResetHeadlessDesktop();
    ddraw::GetConfig().desktopFormat = format;
    window = MakeHeadlessWindow(width, height, x, y);
    display = std::make_unique<DDInterface>(nullptr);
    display->standalone.width = width;
    display->standalone.height = height;
    result = display->Init(window, true);
  }
  ~HeadlessDisplay() {
    display.reset();
    if (window) DestroyWindow(window);
    ddraw::ResetConfig();
    platform::ResetSystemSettings();
    platform::ResetWindowSystem();
  }
  HeadlessDisplay(const HeadlessDisplay&) = delete;
  HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

  DDImage* Screen() { return display->GetScreenImage(); }
  bool Is16() const { return display->rgbBits == 16; }

  HWND window = nullptr;
  std::unique_ptr<DDInterface> display;
  int result = -1;
};

}  // namespace Kite::testsetup
