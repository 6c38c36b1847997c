// With a display (SDL's offscreen driver, which offers OpenGL through EGL) the
// Direct3D devices draw with an OpenGL context of SDL, and the frames of the
// 3-D mode are shown on the game window through it; the DirectDraw mode keeps
// presenting through SDL's renderer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ThreadNames.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"
#include "platform/D3D.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "../MissingTool.h"

namespace {

using namespace Kite;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) { return DefWindowProcW(hwnd, msg, wparam, lparam); }

// Before the tests below, which start OpenGL in this process: a game whose
// capability test chose drawing in software shows a plain window
// and keeps none of what the test started: the OpenGL driver and its threads
// (a software renderer's one per processor and its shader cache's) went with
// the test's context, and a window of OpenGL would start them again.
TEST(GlWindowTest, AWindowDrawnInSoftwareStartsNoOpenGL) {
  unsetenv("KITE_HEADLESS");
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  platform::SetHeadless(false);
  if (platform::IsHeadless()) {
    platform::SetHeadless(true);
    KITE_TOOL_MISSING() << "SDL's offscreen video driver is not available";
  }
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        platform::UseMemoryRegistry();
        platform::ResetWindowSystem();
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = L"PlainWindow";
        RegisterClassW(&wc);
        HWND window =
            CreateWindowExW(0, L"PlainWindow", L"plain", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        const std::vector<std::string> before = ThreadNames();
        auto display = std::make_unique<DDInterface>(nullptr);
        display->standalone.width = 320;
        display->standalone.height = 240;
        display->standalone.autoEnable3D = true;
        // The test passes on a card and warns on a software renderer: either
        // way the display is asked to draw in software here.
        d3d::GetConfig().faults.createDevice = D3DERR_INITFAILED;
        if (display->Init(window, true) != DDInterface::RESULT_OK) _exit(10);
        if (!display->test3DRan || display->is3D) _exit(11);
        ShowWindow(window, SW_SHOW);
        SDL_Window* sdl = platform::GetSdlWindow(window);
        if (sdl == nullptr) _exit(12);
        if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL) != 0) _exit(13);
        if (d3d::ContextStarted()) _exit(14);
        const uint64_t presented = platform::PresentedFrameCount();
        if (!display->Redraw(nullptr) || platform::PresentedFrameCount() == presented) _exit(15);
        // SDL's own threads aside (its video driver may start some), none is
        // the driver's.
        for (const std::string& name : ThreadNames())
          if (std::count(before.begin(), before.end(), name) == 0 &&
              (name.rfind("llvmpipe", 0) == 0 || name.find("disk$") != std::string::npos))
            _exit(16);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  platform::SetHeadless(true);
}

class GlPresentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("KITE_HEADLESS");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::SetHeadless(false);
  }
  static void TearDownTestSuite() { platform::SetHeadless(true); }
  void SetUp() override {
    if (platform::IsHeadless()) KITE_TOOL_MISSING() << "SDL's offscreen video driver is not available";
    platform::ResetWindowSystem();
    ddraw::ResetConfig();
    d3d::ResetConfig();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = L"GlWindow";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, L"GlWindow", L"gl", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    // The game asks for it when its display draws in 3-D (before its window shows).
    d3d::UseWindowContext();
    ShowWindow(window, SW_SHOW);
  }
  void TearDown() override {
    display.reset();
    if (window) DestroyWindow(window);
    d3d::ResetConfig();
    ddraw::ResetConfig();
    platform::ResetWindowSystem();
  }
  void StartDisplay(bool threeD) {
    display = std::make_unique<DDInterface>(nullptr);
    display->standalone.width = 320;
    display->standalone.height = 240;
    display->standalone.autoEnable3D = threeD;
    ASSERT_EQ(display->Init(window, true), DDInterface::RESULT_OK) << display->errorText;
    ASSERT_EQ(display->is3D, threeD) << display->test3DFailure << " / " << display->test3DWarning;
  }

  HWND window = nullptr;
  std::unique_ptr<DDInterface> display;
};

TEST_F(GlPresentTest, ThreeDFramesAreShownThroughTheDevicesContext) {
  ASSERT_NE(platform::GetSdlWindow(window), nullptr);
  EXPECT_NE(SDL_GetWindowFlags(platform::GetSdlWindow(window)) & SDL_WINDOW_OPENGL, 0u);
  ASSERT_TRUE(d3d::OnWindow());
  EXPECT_FALSE(d3d::RendererName().empty());

  // DirectDraw mode: SDL's renderer shows the frame.
  StartDisplay(false);
  uint64_t shown = d3d::WindowFrameCount(), presented = platform::PresentedFrameCount();
  display->Redraw(nullptr);
  EXPECT_EQ(d3d::WindowFrameCount(), shown);
  EXPECT_GT(platform::PresentedFrameCount(), presented);
  display.reset();

  // 3-D mode: the device draws, the frame is shown through its context.
  StartDisplay(true);
  d3d::KeepShownPictures(true);
  ASSERT_TRUE(display->d3dInterface->PreDraw());
  display->d3dInterface->FillRect(Rect(40, 30, 100, 50), Color(255, 0, 0, 255), 0);
  shown = d3d::WindowFrameCount();
  presented = platform::PresentedFrameCount();
  EXPECT_TRUE(display->Redraw(nullptr));
  EXPECT_TRUE(display->is3D);
  EXPECT_EQ(d3d::WindowFrameCount(), shown + 1);
  EXPECT_EQ(platform::PresentedFrameCount(), presented + 1);  // counted once
  int w = 0, h = 0;
  const std::vector<uint32_t> picture = d3d::LastShownPicture(&w, &h);
  d3d::KeepShownPictures(false);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  auto at = [&](int x, int y) { return picture[static_cast<size_t>(y) * w + x] & 0xFFFFFF; };
  EXPECT_EQ(at(41, 31), 0xFF0000u);
  EXPECT_EQ(at(138, 78), 0xFF0000u);
  EXPECT_EQ(at(39, 31), 0u);
  EXPECT_EQ(at(41, 81), 0u);
}

TEST_F(GlPresentTest, FramesAreLetterboxedAndBadFramesRefused) {
  ASSERT_TRUE(d3d::OnWindow());
  d3d::KeepShownPictures(true);
  // A 160 x 60 frame on the 320 x 240 window: scaled to 320 x 120, bars above and below.
  std::vector<uint32_t> frame(160 * 60, 0x0000FF00u);
  ASSERT_TRUE(platform::PresentFrameThroughGL(window, frame.data(), 160, 60, 160 * 4));
  int w = 0, h = 0;
  std::vector<uint32_t> picture = d3d::LastShownPicture(&w, &h);
  ASSERT_EQ(w, 320);
  EXPECT_EQ(picture[static_cast<size_t>(10) * w + 160] & 0xFFFFFF, 0u);
  EXPECT_EQ(picture[static_cast<size_t>(120) * w + 160] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(picture[static_cast<size_t>(230) * w + 160] & 0xFFFFFF, 0u);
  d3d::KeepShownPictures(false);
  const uint64_t shown = d3d::WindowFrameCount();
  EXPECT_FALSE(platform::PresentFrameThroughGL(window, nullptr, 160, 60, 640));
  EXPECT_FALSE(platform::PresentFrameThroughGL(window, frame.data(), 0, 60, 640));
  EXPECT_FALSE(platform::PresentFrameThroughGL(window, frame.data(), 160, 60, 100));  // pitch shorter than a row
  EXPECT_FALSE(platform::PresentFrameThroughGL(nullptr, frame.data(), 160, 60, 640));
  EXPECT_EQ(d3d::WindowFrameCount(), shown);
}

}  // namespace
