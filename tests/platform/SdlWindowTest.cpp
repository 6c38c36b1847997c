// The SDL path (not headless) over SDL's dummy video driver: a real SDL window,
// frames presented through its renderer, and events taken from SDL's own queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Window.h"
#include "platform/Win32.h"
#include "../MissingTool.h"

namespace {

std::vector<MSG> gSeen;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  MSG m{hwnd, msg, wparam, lparam, 0, {0, 0}};
  gSeen.push_back(m);
  if (msg == WM_CLOSE) return 0;
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

class SdlWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("KITE_HEADLESS");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::SetHeadless(false);
  }
  static void TearDownTestSuite() { platform::SetHeadless(true); }
  void SetUp() override {
    if (platform::IsHeadless()) KITE_TOOL_MISSING() << "SDL's dummy video driver is not available";
    platform::ResetWindowSystem();
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = L"MainWindow";
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  void TearDown() override { platform::ResetWindowSystem(); }

  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
};

TEST_F(SdlWindowTest, ShownWindowGetsAnSdlWindowAndPresents) {
  HWND hwnd = CreateWindowExW(0, L"MainWindow", L"Tamberlow", WS_POPUPWINDOW | WS_DLGFRAME, 64, 64, 320, 200,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(platform::GetSdlWindow(hwnd), nullptr);  // not before it is shown
  ShowWindow(hwnd, SW_SHOW);
  SDL_Window* window = platform::GetSdlWindow(hwnd);
  ASSERT_NE(window, nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);

  std::vector<uint32_t> frame(160 * 100, 0x0000FF00u);
  const uint64_t before = platform::PresentedFrameCount();
  platform::PresentFrame(hwnd, frame.data(), 160, 100, 160 * 4);
  platform::PresentFrame(hwnd, frame.data(), 160, 100, 160 * 4);
  EXPECT_EQ(platform::PresentedFrameCount(), before + 2);

  // Events from SDL's own queue reach the procedure as Win32 messages.
  Pump();
  gSeen.clear();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(window);
  e.key.keysym.scancode = SDL_SCANCODE_TAB;
  e.key.keysym.sym = SDLK_TAB;
  SDL_PushEvent(&e);
  Pump();
  std::vector<UINT> keys;
  for (const MSG& m : gSeen)
    if (m.message == WM_KEYDOWN || m.message == WM_CHAR) keys.push_back(static_cast<UINT>(m.wParam));
  EXPECT_EQ(keys, (std::vector<UINT>{VK_TAB, 9}));

  SetWindowTextW(hwnd, L"Titel ä");
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Titel ä");
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(platform::GetSdlWindow(hwnd), nullptr);
}

// Over the window the mouse is where SDL's last move over it put it, also
// while SDL's global position stays behind (on X11 it is read afresh only
// after a press; the cursor thread asks from another thread, between the
// moves). Once the mouse has left, the global position counts again.
TEST_F(SdlWindowTest, TheCursorPositionFollowsTheMovesOverTheWindow) {
  HWND hwnd = CreateWindowExW(0, L"MainWindow", L"Tamberlow", WS_POPUPWINDOW | WS_DLGFRAME, 64, 64, 320, 200,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  SDL_Window* window = platform::GetSdlWindow(hwnd);
  ASSERT_NE(window, nullptr);
  int globalX = 0, globalY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  auto move = [&](int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    Pump();
  };
  for (const POINT to : {POINT{100, 50}, POINT{250, 180}, POINT{3, 4}}) {
    move(to.x, to.y);
    POINT expected = to;
    ClientToScreen(hwnd, &expected);
    POINT p{};
    std::thread([&] { GetCursorPos(&p); }).join();
    EXPECT_EQ(p.x, expected.x) << to.x << "," << to.y;
    EXPECT_EQ(p.y, expected.y) << to.x << "," << to.y;
  }
  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  leave.window.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&leave);
  Pump();
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, globalX);
  EXPECT_EQ(p.y, globalY);
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST_F(SdlWindowTest, HiddenWindowsStayWithoutSdlWindow) {
  HWND invisible = CreateWindowExW(0, L"MainWindow", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(invisible, nullptr);
  EXPECT_EQ(platform::GetSdlWindow(invisible), nullptr);
  // Message boxes are answered by the script without opening anything.
  EXPECT_TRUE(IsWindow(invisible));
}

}  // namespace
