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

class HeadlessDisplay {
 public:
  HeadlessDisplay(const ddraw::Format& format, int width, int height, int x = 0, int y = 0) {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::ResetSystemSettings();
    platform::System().desktopWidth = 1024;
    platform::System().desktopHeight = 768;
    platform::System().desktopSet = true;
    ddraw::ResetConfig();
    ddraw::GetConfig().desktopFormat = format;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = L"HeadlessDisplayWindow";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, L"HeadlessDisplayWindow", L"display", WS_POPUP, x, y, width, height, nullptr, nullptr,
                             nullptr, nullptr);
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

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
};

}  // namespace Kite::testsetup
