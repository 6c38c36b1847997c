// The display: Init results and texts, pixel formats, geometry, refresh rate,
// presentation read back pixel-exact, lost surfaces and recovery, and the
// software cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ThreadNames.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/D3D.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Process.h"
#include "platform/Window.h"

namespace {

using Kite::DDInterface;
using Kite::Rect;

// Window procedure for the test window class; it passes every message to the default handler, so
// the window acts as a plain popup with no behaviour of its own.
LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Creation entry points that ignore their arguments and fail at once with the given result. Init's
// handling of a failed DirectDraw creation is checked through them, including the error name it
// writes into errorText.
HRESULT FailingCreateEx(GUID*, void**, REFIID, IUnknown*) { return MAKE_DDHRESULT(563); }  // DDERR_NODIRECTDRAWHW
HRESULT FailingCreate(GUID*, IDirectDraw**, IUnknown*) { return MAKE_DDHRESULT(561); }  // DDERR_INVALIDDIRECTDRAWGUID

// Colour that most tests paint over the whole draw buffer. Any pixel that differs from it marks
// what a test changed. Frames are compared without alpha, so alpha is added only when writing into
// the bits.
constexpr uint32_t kBackground = 0x203040;

// Fixture for the display tests. Each test gets a headless window system, a 1024 x 768 desktop in
// 32-bit XRGB with three modes and a 60 Hz monitor, an 800 x 600 popup at (100, 50), and a fresh
// DDInterface asked for an 800 x 600 draw size.
class DisplayTest : public ::testing::Test {
 protected:
  // The platform and window system are reset before the desktop size is written, and the ddraw
  // config is reset before the format, modes and frequency are set, so nothing from an earlier
  // test carries over.
  void SetUp() override {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::ResetSystemSettings();
    SetDesktop(1024, 768);
    ddraw::ResetConfig();
    ddraw::GetConfig().desktopFormat = ddraw::Format::Xrgb8888();
    ddraw::GetConfig().modes = {{640, 480}, {800, 600}, {1024, 768}};
    ddraw::GetConfig().monitorFrequency = 60;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TestProc;
    wc.lpszClassName = L"DisplayTestWindow";
    // The class is registered again in every test because ResetWindowSystem runs just before it.
    RegisterClassW(&wc);
    window = CreateWindowExW(0, L"DisplayTestWindow", L"display", WS_POPUP, 100, 50, 800, 600, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The standalone width and height are the draw size Init uses; later tests expect an 800 x 600
    // screen image from them.
    display = std::make_unique<DDInterface>(nullptr);
    display->standalone.width = 800;
    display->standalone.height = 600;
  }
  // The display is destroyed first, so its destructor runs while the ddraw config is still set up.
  // Every test, full-screen ones included, must end with exclusive mode given up once the
  // DDInterface is gone.
  void TearDown() override {
    display.reset();
    EXPECT_FALSE(ddraw::IsExclusive());
    if (window) DestroyWindow(window);
    ddraw::ResetConfig();
    platform::ResetSystemSettings();
    platform::ResetWindowSystem();
  }
  // Full-screen windows cover the display from its origin.
  int InitDisplay(bool windowed) {
    // A full-screen Init moves the window to the origin, so a windowed Init puts it back at (100,
    // 50) first. This matters when one test runs both kinds of Init in turn. The return value is
    // Init's result code, where 0 is RESULT_OK.
    if (!windowed) MoveWindow(window, 0, 0, 800, 600, FALSE);
    else MoveWindow(window, 100, 50, 800, 600, FALSE);
    return display->Init(window, windowed);
  }
  // Static because it touches only the global system settings; desktopSet marks the size as given.
  // The wide-desktop test calls it again with 1280 x 800.
  static void SetDesktop(int w, int h) {
    platform::System().desktopWidth = w;
    platform::System().desktopHeight = h;
    platform::System().desktopSet = true;
  }
  // Paints the whole screen image through its bits, as a memory drawing does.
  void PaintScreen(uint32_t argb) {
    Kite::DDImage* image = display->GetScreenImage();
    ASSERT_NE(image, nullptr);
    uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    // The pixel count is multiplied as size_t, not as int.
    std::fill(bits, bits + static_cast<size_t>(image->mWidth) * image->mHeight, 0xFF000000u | argb);
    image->BitsChanged();
  }
  // Builds a w x h image of a single ARGB colour. The cursor tests use it as a solid square whose
  // pixels are easy to count.
  std::unique_ptr<Kite::MemoryImage> MakeCursor(int w, int h, uint32_t argb) {
    auto image = std::make_unique<Kite::MemoryImage>();
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, argb);
    image->SetBits(px.data(), w, h);
    return image;
  }
  // Counts the pixels of a colour in a rectangle of a frame.
  static int Count(const ddraw::Frame& f, Rect r, uint32_t color) {
    int n = 0;
    for (int y = std::max(0, r.y); y < std::min(f.height, r.y + r.height); ++y)
      for (int x = std::max(0, r.x); x < std::min(f.width, r.x + r.width); ++x) n += f.At(x, y) == color;
    return n;
  }

  // The popup created in SetUp; TearDown destroys it if it exists.
  HWND window = nullptr;
  // Owned by the fixture. Several tests replace it with a fresh instance so that each case starts
  // with no earlier Init.
  std::unique_ptr<DDInterface> display;
};

// Codes 0 to 6 map in order to their names. Code 7, and the out-of-range values 9 and -1, all give
// "RESULT_UNKNOWN".
TEST_F(DisplayTest, ResultNames) {
  const char* names[] = {"RESULT_OK",           "RESULT_FAIL",           "RESULT_DD_CREATE_FAIL",
                         "RESULT_SURFACE_FAIL", "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL",
                         "RESULT_INVALID_COLORDEPTH", "RESULT_UNKNOWN"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(DDInterface::ResultToString(i), names[i]);
  EXPECT_EQ(DDInterface::ResultToString(9), "RESULT_UNKNOWN");
  EXPECT_EQ(DDInterface::ResultToString(-1), "RESULT_UNKNOWN");
}

// Each desktop format decides the depth, the channel widths and the shifts. For 5-6-5, red has 5
// bits at shift 11 and green has 6 bits at shift 5, so the green mask is 63 << 5 = 0x7E0. For
// 5-5-5 it is 31 << 5 = 0x3E0.
TEST_F(DisplayTest, WindowedInitTakesTheDesktopFormat) {
  struct Case {
    ddraw::Format format;
    int bits, rBits, gBits, bBits, rShift, gShift, bShift;
    uint32_t green;
  } cases[] = {
      {ddraw::Format::Xrgb8888(), 32, 8, 8, 8, 16, 8, 0, 0xFF00},
      {ddraw::Format::Rgb565(), 16, 5, 6, 5, 11, 5, 0, 0x7E0},
      {ddraw::Format::Rgb555(), 16, 5, 5, 5, 10, 5, 0, 0x3E0},
  };
  for (const Case& c : cases) {
    // The trace label joins the depth and the green width (3208, 1606, 1605), so each case is
    // named uniquely.
    SCOPED_TRACE(c.bits * 100 + c.gBits);
    ddraw::GetConfig().desktopFormat = c.format;
    // Init runs three times on the same display with no Cleanup in between. The initCount of 3 at
    // the end shows that each run counts.
    ASSERT_EQ(InitDisplay(true), DDInterface::RESULT_OK) << display->errorText;
    EXPECT_TRUE(display->initialized);
    EXPECT_EQ(display->rgbBits, c.bits);
    EXPECT_EQ(display->greenMask, c.green);
    EXPECT_EQ(display->redBits, c.rBits);
    EXPECT_EQ(display->greenBits, c.gBits);
    EXPECT_EQ(display->blueBits, c.bBits);
    EXPECT_EQ(display->redShift, c.rShift);
    EXPECT_EQ(display->greenShift, c.gShift);
    EXPECT_EQ(display->blueShift, c.bShift);
    // Saturation tables: 2 x 2^n - 1 entries, min(i, 2^n - 1).
    EXPECT_EQ(display->greenAddTable[(1 << c.gBits) - 2], (1 << c.gBits) - 2);
    EXPECT_EQ(display->greenAddTable[2 * (1 << c.gBits) - 2], (1 << c.gBits) - 1);
    EXPECT_EQ(display->redAddTable[(1 << c.rBits)], (1 << c.rBits) - 1);
    // Windowed, the presentation and screen rectangles start at the client origin, even though the
    // window itself is at (100, 50) on the desktop.
    EXPECT_EQ(display->presentationRect, Rect(0, 0, 800, 600));
    EXPECT_EQ(display->standalone.screenRect, Rect(0, 0, 800, 600));
    ASSERT_NE(display->GetScreenImage(), nullptr);
    EXPECT_EQ(display->GetScreenImage()->mWidth, 800);
    EXPECT_EQ(display->GetScreenImage()->mHeight, 600);
    // The screen image adopts the draw surface, so drawing into it reaches that surface directly.
    EXPECT_EQ(display->GetScreenImage()->GetSurface(), display->drawSurface);
    // Taken from the system settings written in SetUp.
    EXPECT_EQ(display->desktopWidth, 1024);
  }
  // Three successful Inits on one display, one per format case.
  EXPECT_EQ(display->initCount, 3);
}

// A full-screen Init with a depth of 16 takes exclusive mode, switches to the 800 x 600 mode and
// creates a back buffer (secondarySurface). A later windowed Init on the same object releases
// exclusivity, and Cleanup clears the surfaces and the screen image.
TEST_F(DisplayTest, FullScreenSetsTheModeWithABackBuffer) {
  display->standalone.colorDepth = 16;
  ASSERT_EQ(InitDisplay(false), DDInterface::RESULT_OK) << display->errorText;
  EXPECT_TRUE(ddraw::IsExclusive());
  EXPECT_EQ(ddraw::CurrentMode(), (ddraw::Mode{800, 600}));
  EXPECT_EQ(display->rgbBits, 16);
  EXPECT_EQ(display->greenMask, 0x7E0u);
  EXPECT_NE(display->secondarySurface, nullptr);
  EXPECT_EQ(display->displayWidth, 800);
  EXPECT_FALSE(display->isWidescreen);  // never without 3-D
  // A second Init re-creates everything.
  IDirectDrawSurface7* oldPrimary = display->primarySurface;
  // The window is moved back to (100, 50) by InitDisplay before this Init, which runs on the
  // still-initialised display.
  ASSERT_EQ(InitDisplay(true), DDInterface::RESULT_OK);
  EXPECT_FALSE(ddraw::IsExclusive());
  EXPECT_EQ(display->initCount, 2);
  EXPECT_NE(display->primarySurface, nullptr);
  (void)oldPrimary;
  // After Cleanup, Init must be called again before the display can be used.
  display->Cleanup();
  EXPECT_FALSE(display->initialized);
  EXPECT_EQ(display->primarySurface, nullptr);
  EXPECT_EQ(display->GetScreenImage(), nullptr);
}

// Each case builds the failure it needs and checks the result code and the text that names the
// failing step. Codes follow the ResultNames order: 2 creation, 3 surface, 4 exclusive mode, 5
// mode change, 6 colour depth. Code 7 is the Direct3D failure.
TEST_F(DisplayTest, InitFailuresGiveTheirResultAndStepText) {
  struct Case {
    const char* what;
    bool windowed;
    // Runs after the shared config has been reset, so the changes it makes win over the defaults.
    std::function<void(DDInterface&)> arrange;
    int result;
    // The 24-bit desktop case returns 6 without writing any text.
    const char* text;  // null: errorText unchanged
  } cases[] = {
      {"create ex fails", true, [](DDInterface& d) { d.directDrawCreateEx = &FailingCreateEx; }, 2,
       "DirectDrawCreateEx: DDERR_NODIRECTDRAWHW"},
      {"old entry point fails", true,
       [](DDInterface& d) {
         // With no CreateEx entry point, Init uses the older DirectDrawCreate entry and names it
         // in the error text.
         d.directDrawCreateEx = nullptr;
         d.directDrawCreate = &FailingCreate;
       },
       2, "DirectDrawCreate: DDERR_INVALIDDIRECTDRAWGUID"},
      {"no DirectDraw 7", true, [](DDInterface& d) { d.directDrawCreateEx = nullptr; }, 3,
       "CreateSurface Windowed Primary: DDERR_INVALIDOBJECT"},
      {"24-bit desktop", true, [](DDInterface&) { ddraw::GetConfig().desktopFormat = ddraw::Format::Rgb888(); }, 6,
       nullptr},
      {"draw surface", true,
       [](DDInterface&) {
         ddraw::GetConfig().faults.createSurface = [](const DDSURFACEDESC2& d) {
           return d.dwWidth == 800 ? DDERR_OUTOFMEMORY : DD_OK;
         };
       },
       3, "CreateSurface Windowed DrawSurface: E_OUTOFMEMORY"},
      {"cursor area", true,
       [](DDInterface&) {
         ddraw::GetConfig().faults.createSurface = [](const DDSURFACEDESC2& d) {
           return d.dwWidth == 64 ? DDERR_OUTOFMEMORY : DD_OK;
         };
       },
       3, "CreateSurface OldCursorArea: E_OUTOFMEMORY"},
      {"exclusive refused", false,
       [](DDInterface&) { ddraw::GetConfig().faults.fullScreenCooperativeLevel = DDERR_NOEXCLUSIVEMODE; }, 4,
       "SetCooperativeLevel FullScreen: DDERR_NOEXCLUSIVEMODE"},
      {"mode refused", false, [](DDInterface&) { ddraw::GetConfig().faults.setDisplayMode = DDERR_UNSUPPORTED; }, 5,
       "SetDisplayMode FullScreen: DDERR_UNSUPPORTED"},
      {"24-bit mode", false, [](DDInterface& d) { d.standalone.colorDepth = 24; }, 5,
       "SetDisplayMode FullScreen: DDERR_INVALIDMODE"},
      {"no video memory", false, [](DDInterface&) { ddraw::GetConfig().videoMemory = 1024; }, 3,
       "CreateSurface FullScreen Primary: DDERR_OUTOFVIDEOMEMORY"},
      {"3-D cannot start", true,
       [](DDInterface& d) {
         // Setting is3D makes Init go on to start Direct3D. The device fault then gives code 7,
         // with the Direct3D text prefixed by "3D init error: ".
         d.is3D = true;
         d3d::GetConfig().faults.createDevice = D3DERR_INITFAILED;
       },
       7, "3D init error: CreateDevice IID_IDirect3DHALDevice: D3DERR_INITFAILED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case changes the shared ddraw config, so the display, format, faults and video memory
    // are all reset before each arrange.
    display = std::make_unique<DDInterface>(nullptr);
    display->standalone.width = 800;
    display->standalone.height = 600;
    ddraw::GetConfig().desktopFormat = ddraw::Format::Xrgb8888();
    ddraw::GetConfig().faults = ddraw::Faults();
    ddraw::GetConfig().videoMemory = 64u << 20;
    c.arrange(*display);
    // A marker value. Cases with a null text prove that Init left errorText untouched.
    display->errorText = "before";
    EXPECT_EQ(InitDisplay(c.windowed), c.result);
    EXPECT_EQ(display->errorText, c.text ? c.text : "before");
    EXPECT_FALSE(display->initialized);
    // Redraw refuses to run on a display whose Init failed.
    EXPECT_FALSE(display->Redraw(nullptr));  // nothing is touched before a good Init
    // Only one case sets a Direct3D fault, and it must not leak into later cases.
    d3d::ResetConfig();
  }
}

// A reported rate is clamped to the range 60..100, and the time per refresh is 1000 / rate,
// truncated: 1000 / 60 = 16, 1000 / 75 = 13, 1000 / 100 = 10. Any rate outside the range, or a
// failed query (reported 0), marks the refresh as broken.
TEST_F(DisplayTest, RefreshRateIsKeptWithin60And100) {
  struct Case {
    int reported;  // 0: the call fails
    int rate, ms;
    bool broken;
  } cases[] = {{59, 60, 16, true}, {120, 100, 10, true}, {75, 75, 13, false}, {60, 60, 16, false}, {0, 60, 16, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    ddraw::GetConfig().monitorFrequency = c.reported;
    // Cleared before each Init so that a true left by an earlier case cannot pass for this one.
    display->standalone.refreshBroken = false;
    // A bad or missing rate does not make Init fail.
    ASSERT_EQ(InitDisplay(true), 0);
    EXPECT_EQ(display->refreshRate, c.rate);
    EXPECT_EQ(display->millisecondsPerRefresh, c.ms);
    EXPECT_EQ(display->standalone.refreshBroken, c.broken);
  }
}

// The function returns true when the first ratio is wider than the second. It is true for 16:10
// against 4:3 and for 16:9 against 16:10. It is false for equal ratios and when the first is
// narrower (4:3 against 16:9, 5:4 against 4:3).
TEST_F(DisplayTest, AspectIsNarrowerUnderEitherRounding) {
  using Kite::Ratio;
  EXPECT_TRUE(Kite::AspectIsNarrower(Ratio(16, 10), Ratio(4, 3)));
  EXPECT_FALSE(Kite::AspectIsNarrower(Ratio(4, 3), Ratio(4, 3)));
  EXPECT_FALSE(Kite::AspectIsNarrower(Ratio(4, 3), Ratio(16, 9)));
  EXPECT_TRUE(Kite::AspectIsNarrower(Ratio(16, 9), Ratio(16, 10)));
  EXPECT_FALSE(Kite::AspectIsNarrower(Ratio(5, 4), Ratio(4, 3)));
}

// On a 1280 x 800 desktop with 3-D, a wide mode with the draw height is preferred. With 960 x 600
// available, the 800-wide picture is centred at (960 - 800) / 2 = 80. Without such a mode, the
// desktop mode is used: the picture is scaled to 800 x 4 / 3 = 1066 wide and placed at (1280 -
// 1066) / 2 = 107.
TEST_F(DisplayTest, WideDesktopPicksAWideModeOfTheDrawHeight) {
  // The geometry is settled before Direct3D starts (which this build lacks: result 7).
  struct Case {
    std::vector<ddraw::Mode> modes;
    ddraw::Mode mode;
    Rect presentation;
  } cases[] = {
      {{{800, 600}, {960, 600}}, {960, 600}, Rect(80, 0, 800, 600)},
      {{{800, 600}}, {1280, 800}, Rect(107, 0, 1066, 800)},
  };
  // 16:10 desktop, wider than the 4:3 draw size.
  SetDesktop(1280, 800);
  for (const Case& c : cases) {
    display = std::make_unique<DDInterface>(nullptr);
    display->standalone.width = 800;
    display->standalone.height = 600;
    display->standalone.searchWideMode = true;
    display->standalone.colorDepth = 32;
    display->is3D = true;
    ddraw::GetConfig().modes = c.modes;
    d3d::GetConfig().faults.createDevice = D3DERR_INITFAILED;  // stop after the geometry
    EXPECT_EQ(InitDisplay(false), DDInterface::RESULT_3D_FAIL);
    d3d::ResetConfig();
    // In both cases the display counts as widescreen, because the chosen mode is wider than the
    // draw buffer.
    EXPECT_TRUE(display->isWidescreen);
    EXPECT_EQ(ddraw::CurrentMode(), c.mode);
    EXPECT_EQ(display->displayWidth, c.mode.width);
    EXPECT_EQ(display->presentationRect, c.presentation);
  }
  // Without 3-D the mode is the draw size.
  display = std::make_unique<DDInterface>(nullptr);
  display->standalone.width = 800;
  display->standalone.height = 600;
  display->standalone.searchWideMode = true;
  ASSERT_EQ(InitDisplay(false), 0);
  EXPECT_EQ(ddraw::CurrentMode(), (ddraw::Mode{800, 600}));
  EXPECT_EQ(display->presentationRect, Rect(0, 0, 800, 600));
}

// With a 16:10 aspect check, an 800 x 600 window is too narrow. The display width becomes 600 x 16
// / 10 = 960, and the client area grows by 160 pixels, 80 on each side. The draw buffer stays 800
// wide and is shown from x 80.
TEST_F(DisplayTest, AWindowNarrowerThanTheAspectCheckGrowsAroundItsCentre) {
  display->standalone.aspectCheck = true;
  display->standalone.aspectRatio = Kite::Ratio(16, 10);
  ASSERT_EQ(InitDisplay(true), 0) << display->errorText;
  EXPECT_TRUE(display->isWidescreen);
  // Display size after widening, not the draw size.
  EXPECT_EQ(display->displayWidth, 960);
  EXPECT_EQ(display->displayHeight, 600);
  EXPECT_EQ(display->presentationRect, Rect(80, 0, 800, 600));
  EXPECT_EQ(display->width, 800);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right - client.left, 960);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  EXPECT_EQ(origin.x, 20);  // 100 - (960 - 800) / 2
  EXPECT_EQ(origin.y, 50);
  // The picture is shown in the middle of the wider client area.
  PaintScreen(kBackground);
  // Columns 0..79 and 880..959 of the 960-wide frame stay black; only the middle 800 hold the
  // picture.
  ASSERT_TRUE(display->Redraw(nullptr));
  ddraw::Frame f = ddraw::LastPresentedFrame();
  ASSERT_EQ(f.width, 960);
  EXPECT_EQ(f.At(79, 10), 0u);
  EXPECT_EQ(f.At(80, 10), kBackground);
  EXPECT_EQ(f.At(879, 599), kBackground);
  EXPECT_EQ(f.At(880, 10), 0u);
  // The cursor shows where it is in the window, over the picture.
  auto cursor = MakeCursor(8, 8, 0xFFFF0000);
  display->SetCursorImage(cursor.get());
  display->SetPendingCursorPos(300, 200);
  ASSERT_TRUE(display->Redraw(nullptr));
  f = ddraw::LastPresentedFrame();
  EXPECT_EQ(Count(f, Rect(296, 196, 8, 8), 0xFF0000), 64);
  // Exactly one copy of the cursor exists anywhere in the frame.
  EXPECT_EQ(Count(f, Rect(0, 0, 960, 600), 0xFF0000), 64);
  // SetCursorPos draws onto the front buffer at once, with no Redraw. The checks show that the old
  // place is restored, because the background inside the picture is short by only the 64 cursor
  // pixels.
  display->SetCursorPos(310, 205);
  f = ddraw::CaptureFrontBuffer();
  EXPECT_EQ(Count(f, Rect(306, 201, 8, 8), 0xFF0000), 64);
  EXPECT_EQ(Count(f, Rect(0, 0, 960, 600), 0xFF0000), 64);
  EXPECT_EQ(Count(f, Rect(80, 0, 800, 600), kBackground), 800 * 600 - 64);
  display->SetCursorImage(nullptr);
  // Stretched to the aspect, the draw buffer takes the display size.
  display->standalone.stretchToAspect = true;
  // The window is put back to 800 x 600 at (100, 50), so the second Init widens it from the same
  // starting size.
  MoveWindow(window, 100, 50, 800, 600, FALSE);
  // With stretchToAspect, the draw buffer itself becomes 960 wide, so the presentation fills the
  // whole client area from x 0.
  ASSERT_EQ(display->Init(window, true), 0);
  EXPECT_EQ(display->width, 960);
  EXPECT_EQ(display->presentationRect, Rect(0, 0, 960, 600));
  EXPECT_EQ(display->GetScreenImage()->mWidth, 960);
}

// autoEnable3D runs a Direct3D capability test during Init. A failing device makes the test fail
// and records the text, but Init still returns 0 and leaves 3-D off, so drawing stays in software.
TEST_F(DisplayTest, TheCapabilityTestRunsOncePerDisplay) {
  display->standalone.autoEnable3D = true;
  d3d::GetConfig().faults.createDevice = D3DERR_INITFAILED;  // a card whose device cannot be made
  ASSERT_EQ(InitDisplay(true), 0);
  d3d::ResetConfig();
  EXPECT_TRUE(display->test3DRan);
  EXPECT_TRUE(display->Test3DFailed());
  EXPECT_EQ(display->test3DFailure, "DXError - CreateDevice: D3DERR_INITFAILED");
  EXPECT_FALSE(display->D3DTestPassed());
  EXPECT_FALSE(display->is3D);
  // The text is cleared so that a second run would be visible. It stays empty because the test is
  // not run again.
  display->test3DFailure.clear();
  ASSERT_EQ(InitDisplay(true), 0);
  EXPECT_FALSE(display->Test3DFailed());  // not run again
}

TEST_F(DisplayTest, DrawingInSoftwareEndsTheContextOfTheCapabilityTest) {
  // In a process of its own: the context and its driver's threads are the
  // process's.
  GTEST_FLAG_SET(death_test_style, "fast");
  // Exit codes name the check that failed: 10 the context could not be released before Init, 16
  // the threads changed through that release, 11 Init failed, 12 the capability test did not run
  // or left 3-D on, 13 a context is still started, 14 the thread list differs from before, 15 a
  // later use did not start a context again. The thread names go to stderr to show which threads
  // remained.
  EXPECT_EXIT(
      {
        platform::UseMemoryRegistry();
        const std::vector<std::string> before = ThreadNames();
        if (!d3d::Available()) _exit(0);  // no OpenGL here: nothing to end
        if (!d3d::ReleaseContext() || d3d::ContextStarted()) _exit(10);
        if (ThreadNames() != before) _exit(16);
        display->standalone.autoEnable3D = true;
        // The test passes on a card but warns on a software renderer; either
        // way the display is asked to draw in software here.
        d3d::GetConfig().faults.createDevice = D3DERR_INITFAILED;
        if (InitDisplay(true) != 0) _exit(11);
        if (!display->test3DRan || display->is3D) _exit(12);
        if (d3d::ContextStarted()) _exit(13);
        const std::vector<std::string> after = ThreadNames();
        for (const std::string& name : after) std::fprintf(stderr, "thread %s\n", name.c_str());
        if (after != before) _exit(14);
        // A later use starts a context again.
        if (!d3d::Available() || !d3d::ContextStarted()) _exit(15);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DisplayTest, DrawingInSoftwareKeepsAContextThatSurfacesStillUse) {
  // Exit codes: 9 Init failed, 10 no IDirect3D7, 11 no 64 x 64 offscreen 3-D surface, 12 no device
  // on it. 13 means ReleaseContext succeeded, or the context stopped, while the device still held
  // a framebuffer. 14 means it could not be released once the device, the surface and the Direct3D
  // object were released.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        platform::UseMemoryRegistry();
        if (!d3d::Available()) _exit(0);
        if (InitDisplay(true) != 0) _exit(9);
        // A device on a surface of its own holds a framebuffer of the context.
        IDirect3D7* direct3D = nullptr;
        if (display->directDraw7->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)) != DD_OK)
          _exit(10);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = desc.dwHeight = 64;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        IDirectDrawSurface7* target = nullptr;
        if (display->directDraw7->CreateSurface(&desc, &target, nullptr) != DD_OK) _exit(11);
        IDirect3DDevice7* device = nullptr;
        if (direct3D->CreateDevice(IID_IDirect3DHALDevice, target, &device) != D3D_OK) _exit(12);
        if (d3d::ReleaseContext() || !d3d::ContextStarted()) _exit(13);
        device->Release();
        target->Release();
        direct3D->Release();
        if (!d3d::ReleaseContext() || d3d::ContextStarted()) _exit(14);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Three marked pixels are set at the first pixel, the last pixel and one in the middle; index y x
// 800 + x addresses (x, y). Presented frames drop alpha, so 0xFF112233 is read back as 0x112233,
// and every other pixel keeps the background.
TEST_F(DisplayTest, WindowedPresentationShowsTheDrawBufferPixelExact) {
  ASSERT_EQ(InitDisplay(true), 0);
  PaintScreen(kBackground);
  // A few distinct pixels through the bits.
  uint32_t* bits = display->GetScreenImage()->GetBits();
  bits[0] = 0xFF112233;
  bits[599 * 800 + 799] = 0xFFABCDEF;
  bits[300 * 800 + 123] = 0xFF00FF00;
  display->GetScreenImage()->BitsChanged();
  uint64_t before = ddraw::PresentCount();
  ASSERT_TRUE(display->Redraw(nullptr)) << display->errorText;
  EXPECT_GT(ddraw::PresentCount(), before);
  ddraw::Frame f = ddraw::LastPresentedFrame();
  ASSERT_EQ(f.width, 800);
  ASSERT_EQ(f.height, 600);
  EXPECT_EQ(f.At(0, 0), 0x112233u);
  EXPECT_EQ(f.At(799, 599), 0xABCDEFu);
  EXPECT_EQ(f.At(123, 300), 0x00FF00u);
  EXPECT_EQ(Count(f, Rect(0, 0, 800, 600), kBackground), 800 * 600 - 3);
  // The picture went to the window's place on the desktop.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // The windowed primary surface is the whole desktop. The picture's first pixel sits at the
  // client origin in screen coordinates, which is (100, 50) here.
  ddraw::Frame desktop = ddraw::CaptureSurface(display->primarySurface);
  EXPECT_EQ(desktop.At(origin.x, origin.y), 0x112233u);
}

// LastPresentedFrame keeps the frame as it was presented, whatever later happens to the window.
// With the window at x -10, client columns 0..9 lie left of the desktop and are presented black;
// column 10 is desktop column 0. This shows the frame is read from the desktop under the window.
TEST_F(DisplayTest, AWindowMovedOrResizedAfterAPresentKeepsThePresentedPicture) {
  ASSERT_EQ(InitDisplay(true), 0);
  PaintScreen(kBackground);
  uint32_t* bits = display->GetScreenImage()->GetBits();
  bits[0] = 0xFF112233;
  display->GetScreenImage()->BitsChanged();
  ASSERT_TRUE(display->Redraw(nullptr)) << display->errorText;
  // The desktop under the window's new place and size shows something else.
  MoveWindow(window, 40, 30, 640, 480, FALSE);
  ddraw::Frame f = ddraw::LastPresentedFrame();
  ASSERT_EQ(f.width, 800);
  ASSERT_EQ(f.height, 600);
  EXPECT_EQ(f.At(0, 0), 0x112233u);
  EXPECT_EQ(Count(f, Rect(0, 0, 800, 600), kBackground), 800 * 600 - 1);
  // A window partly off the desktop shows black where the desktop ends.
  MoveWindow(window, -10, 50, 800, 600, FALSE);
  PaintScreen(kBackground);
  ASSERT_TRUE(display->Redraw(nullptr)) << display->errorText;
  f = ddraw::LastPresentedFrame();
  ASSERT_EQ(f.width, 800);
  EXPECT_EQ(f.At(9, 10), 0u);
  EXPECT_EQ(f.At(10, 10), kBackground);
}

// In a 16-bit mode the presented channels are widened back to 8 bits so that full values stay
// full: white shows as 0xFFFFFF and pure red as 0xFF0000. The draw buffer itself holds 5-6-5
// values: red 31 reads back as 31 << 3 = 0xF8, and green 63 as 63 << 2 = 0xFC.
TEST_F(DisplayTest, FullScreen16BitPresentationWidensTheChannels) {
  display->standalone.colorDepth = 16;
  ASSERT_EQ(InitDisplay(false), 0);
  PaintScreen(0xFFFFFF);
  uint32_t* bits = display->GetScreenImage()->GetBits();
  bits[10 * 800 + 10] = 0xFFFF0000;
  bits[10 * 800 + 11] = 0xFF0000FF;
  display->GetScreenImage()->BitsChanged();
  ASSERT_TRUE(display->Redraw(nullptr)) << display->errorText;
  ddraw::Frame f = ddraw::LastPresentedFrame();
  ASSERT_EQ(f.width, 800);
  EXPECT_EQ(f.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(f.At(10, 10), 0xFF0000u);
  EXPECT_EQ(f.At(11, 10), 0x0000FFu);
  // The draw buffer itself holds 5-6-5 values; reading it back gives 248 for 31.
  Kite::DDImage* screen = display->GetScreenImage();
  // A lock followed by an unlock brings the surface's 5-6-5 contents back into the bits, as the
  // next checks expect.
  ASSERT_TRUE(screen->LockSurface());
  screen->UnlockSurface();
  EXPECT_EQ(screen->GetBits()[10 * 800 + 10], 0xFFF80000u);
  EXPECT_EQ(screen->GetBits()[0], 0xFFF8FCF8u);
  // The slot just past the last of the 480000 pixels holds the memory-image guard value.
  EXPECT_EQ(screen->GetBits()[800 * 600], Kite::kMemoryImageGuard);
}

// Once every surface is lost, Redraw fails and names its path: windowed, or the full-screen flip.
// A fresh Init is the way back, after which a new picture is presented again.
TEST_F(DisplayTest, LostSurfacesFailTheRedrawUntilInitRunsAgain) {
  for (bool windowed : {true, false}) {
    SCOPED_TRACE(windowed);
    ASSERT_EQ(InitDisplay(windowed), 0);
    PaintScreen(kBackground);
    ASSERT_TRUE(display->Redraw(nullptr));
    ddraw::LoseAllSurfaces();
    EXPECT_FALSE(display->Redraw(nullptr));
    EXPECT_EQ(display->errorText,
              windowed ? "Redraw Windowed: DDERR_SURFACELOST" : "Redraw FullScreen Flip: DDERR_SURFACELOST");
    // Recovery: the application initialises the display again.
    ASSERT_EQ(InitDisplay(windowed), 0);
    PaintScreen(0x00FF00);
    EXPECT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(ddraw::LastPresentedFrame().At(400, 300), 0x00FF00u);
  }
}

// With a popup active, full-screen presentation copies the back buffer with a blit instead of
// flipping, as the "Blt" in the error text shows. A fault on that copy makes Redraw fail.
TEST_F(DisplayTest, PopupOrNoPageFlippingCopiesTheBackBuffer) {
  ASSERT_EQ(InitDisplay(false), 0);
  display->standalone.popupActive = true;
  PaintScreen(0x0000FF);
  ASSERT_TRUE(display->Redraw(nullptr));
  EXPECT_EQ(ddraw::LastPresentedFrame().At(5, 5), 0x0000FFu);
  ddraw::GetConfig().faults.presentToPrimary = DDERR_SURFACELOST;
  EXPECT_FALSE(display->Redraw(nullptr));
  EXPECT_EQ(display->errorText, "Redraw FullScreen Blt: DDERR_SURFACELOST");
}

TEST_F(DisplayTest, ClearSurfaceZeroesTheRowsOnly) {
  // Adds 16 bytes to each row's pitch, so each row is longer than its 800 x 4 bytes of pixels.
  ddraw::GetConfig().pitchPadding = 16;
  ASSERT_EQ(InitDisplay(true), 0);
  IDirectDrawSurface7* s = display->drawSurface;
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof(d);
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  ASSERT_GT(d.lPitch, 800 * 4);
  // Fills every row to its full pitch, padding included, so that any byte ClearSurface leaves
  // alone still reads 0x7F.
  for (DWORD y = 0; y < d.dwHeight; ++y) std::memset(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch, 0x7F, d.lPitch);
  s->Unlock(nullptr);
  display->ClearSurface(s);
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // Last row, 599: bytes 0..3199 are pixels and must be zero, while byte 3200 is padding and keeps
  // 0x7F.
  auto* row = static_cast<uint8_t*>(d.lpSurface) + 599 * d.lPitch;
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[800 * 4 - 1], 0);
  EXPECT_EQ(row[800 * 4], 0x7F);  // beyond the row's pixels
  s->Unlock(nullptr);
  // The test goes on only if ClearSurface returns normally when given a null surface.
  display->ClearSurface(nullptr);
}

// After PaintScreen, the screen image keeps no separate bits (mBits is null), so its writes went
// straight into the surface. Locks nest by count, and the surface stays locked until the count
// drops to zero: an outside Lock fails with DDERR_SURFACEBUSY after one unlock and succeeds after
// the second.
TEST_F(DisplayTest, ScreenImageLocksNestAndADrawIntoItsBitsReachesTheSurfaceAtOnce) {
  ASSERT_EQ(InitDisplay(true), 0);
  Kite::DDImage* screen = display->GetScreenImage();
  PaintScreen(0x445566);
  EXPECT_EQ(screen->mBits, nullptr);  // the surface alone holds the picture
  ASSERT_TRUE(screen->LockSurface());
  ASSERT_TRUE(screen->LockSurface());
  EXPECT_EQ(screen->mLockCount, 2);
  EXPECT_EQ(screen->mBits, nullptr);  // the surface alone holds the picture
  auto* p = static_cast<uint32_t*>(screen->mLockedSurfaceDesc.lpSurface);
  // The top byte is masked off because only the colour is compared.
  EXPECT_EQ(p[0] & 0xFFFFFF, 0x445566u);
  screen->UnlockSurface();
  // Still locked once: the surface refuses a second lock from outside.
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof(d);
  EXPECT_EQ(display->drawSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  screen->UnlockSurface();
  EXPECT_EQ(display->drawSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  display->drawSurface->Unlock(nullptr);
  // Purging an adopted surface's image changes nothing.
  screen->PurgeBits();
  EXPECT_EQ(screen->GetSurface(), display->drawSurface);
}

// Fixture for the cursor tests. Start initialises the display, paints the background and sets a
// red 8 x 8 cursor. SetCursorImage returns true for a new image and false when the same image is
// set again.
class CursorTest : public DisplayTest {
 protected:
  void Start(bool windowed) {
    ASSERT_EQ(InitDisplay(windowed), 0) << display->errorText;
    PaintScreen(kBackground);
    cursor = MakeCursor(8, 8, 0xFFFF0000);
    EXPECT_TRUE(display->SetCursorImage(cursor.get()));
    EXPECT_FALSE(display->SetCursorImage(cursor.get()));
  }
  // The background as the display shows it: 16-bit full screen keeps 5-6-5 of it.
  uint32_t Shown(uint32_t c) const {
    if (display->rgbBits != 16) return c;
    auto widen = [](uint32_t v, int bits) {
      v >>= 8 - bits;
      return (v << (8 - bits)) | (v >> (2 * bits - 8));
    };
    return widen((c >> 16) & 0xFF, 5) << 16 | widen((c >> 8) & 0xFF, 6) << 8 | widen(c & 0xFF, 5);
  }
  // The 8 x 8 image sits centred in the 64 x 64 cursor: from (x - 4, y - 4).
  static Rect Spot(int x, int y) { return Rect(x - 4, y - 4, 8, 8); }
  // The display is given only a raw pointer, so the fixture keeps the image alive for the whole
  // test.
  std::unique_ptr<Kite::MemoryImage> cursor;
};

// Redraw puts the cursor on the front buffer only; the draw surface holds no red pixel. The loop
// runs windowed and then full screen, and Start initialises the display again for each pass.
TEST_F(CursorTest, RedrawShowsTheCursorButKeepsItOutOfTheDrawBuffer) {
  for (bool windowed : {true, false}) {
    SCOPED_TRACE(windowed);
    Start(windowed);
    display->SetPendingCursorPos(200, 150);
    ASSERT_TRUE(display->Redraw(nullptr));
    ddraw::Frame f = ddraw::CaptureFrontBuffer();
    EXPECT_EQ(Count(f, Spot(200, 150), 0xFF0000), 64);
    EXPECT_EQ(Count(f, Rect(0, 0, 800, 600), 0xFF0000), 64);
    EXPECT_TRUE(display->cursorDrawn);
    ddraw::Frame drawn = ddraw::CaptureSurface(display->drawSurface);
    EXPECT_EQ(Count(drawn, Rect(0, 0, 800, 600), 0xFF0000), 0);
  }
}

// Each move restores the old place and draws the cursor in the new one. Near an edge the count is
// the clipped area. At (2, 3) the spot is Rect(-2, -1, 8, 8), which clips to 6 x 7 = 42 pixels. At
// (797, 598) it is Rect(793, 594, 8, 8), which clips to 7 x 6 = 42.
TEST_F(CursorTest, MovesBetweenFramesRestoreTheOldPlace) {
  for (bool windowed : {true, false}) {
    SCOPED_TRACE(windowed);
    Start(windowed);
    display->SetPendingCursorPos(200, 150);
    ASSERT_TRUE(display->Redraw(nullptr));
    struct Move {
      int x, y;
    } moves[] = {{203, 152}, {400, 300}, {20, 580}, {2, 3}, {797, 598}, {100, 100}};
    for (const Move& m : moves) {
      // Label x x 1000 + y, for example 203152 for (203, 152).
      SCOPED_TRACE(m.x * 1000 + m.y);
      display->SetCursorPos(m.x, m.y);
      ddraw::Frame f = ddraw::CaptureFrontBuffer();
      Rect spot = Spot(m.x, m.y).Intersection(Rect(0, 0, 800, 600));
      EXPECT_EQ(Count(f, spot, 0xFF0000), spot.width * spot.height);
      EXPECT_EQ(Count(f, Rect(0, 0, 800, 600), 0xFF0000), spot.width * spot.height);
      EXPECT_EQ(Count(f, Rect(0, 0, 800, 600), Shown(kBackground)), 800 * 600 - spot.width * spot.height);
    }
    // The next frame draws it where it is.
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(Count(ddraw::CaptureFrontBuffer(), Spot(100, 100), 0xFF0000), 64);
  }
}

// In a window the first present shows everything whatever the dirty rectangle says. After that,
// only the dirty part and the cursor's old and new places are presented. A present with nothing
// changed does not happen at all, and moving the window makes the next present show everything
// again.
TEST_F(CursorTest, AWindowShownWholeTakesOnlyTheDirtyPartAndTheCursorsPlaces) {
  Start(true);
  display->SetPendingCursorPos(200, 150);
  // A default Rect, passed as a dirty rectangle that marks nothing.
  const Rect none;
  // The first present of a window shows all of it, whatever the rectangle says.
  ASSERT_TRUE(display->Redraw(&none));
  ddraw::Frame f = ddraw::LastPresentedFrame();
  EXPECT_EQ(Count(f, Rect(0, 0, 800, 600), kBackground), 800 * 600 - 64);
  EXPECT_EQ(Count(f, Spot(200, 150), 0xFF0000), 64);

  // Nothing drawn and the cursor where it was: nothing is presented.
  uint64_t before = ddraw::PresentCount();
  ASSERT_TRUE(display->Redraw(&none));
  EXPECT_EQ(ddraw::PresentCount(), before);

  // A dirty part and a cursor moved far from it.
  uint32_t* bits = display->GetScreenImage()->GetBits();
  for (int y = 500; y < 520; ++y)
    for (int x = 40; x < 70; ++x) bits[y * 800 + x] = 0xFF00FF00;
  display->GetScreenImage()->BitsChanged();
  display->SetPendingCursorPos(700, 100);
  const Rect dirty(40, 500, 30, 20);
  ASSERT_TRUE(display->Redraw(&dirty));
  EXPECT_GT(ddraw::PresentCount(), before);
  f = ddraw::LastPresentedFrame();
  EXPECT_EQ(Count(f, dirty, 0x00FF00), 30 * 20);
  EXPECT_EQ(Count(f, Spot(700, 100), 0xFF0000), 64);
  EXPECT_EQ(Count(f, Spot(200, 150), 0xFF0000), 0);
  // 480000 pixels less the 64 cursor pixels and the 30 x 20 = 600 green ones.
  EXPECT_EQ(Count(f, Rect(0, 0, 800, 600), kBackground), 800 * 600 - 64 - 30 * 20);
  // The presented frame is the desktop under the window.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const ddraw::Frame desktop = ddraw::CaptureSurface(display->primarySurface);
  // Every 5th column of every 7th row is compared against the desktop at the window's screen
  // position.
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; x += 5) ASSERT_EQ(f.At(x, y), desktop.At(origin.x + x, origin.y + y)) << x << "," << y;

  // Only the cursor moved: it is shown in its new place.
  before = ddraw::PresentCount();
  display->SetPendingCursorPos(710, 104);
  ASSERT_TRUE(display->Redraw(&none));
  EXPECT_GT(ddraw::PresentCount(), before);
  f = ddraw::LastPresentedFrame();
  EXPECT_EQ(Count(f, Spot(710, 104), 0xFF0000), 64);
  EXPECT_EQ(Count(f, Rect(0, 0, 800, 600), 0xFF0000), 64);

  // The window moved: the next present shows all of it again.
  MoveWindow(window, 60, 40, 800, 600, FALSE);
  PaintScreen(0x405060);
  ASSERT_TRUE(display->Redraw(&none));
  f = ddraw::LastPresentedFrame();
  EXPECT_EQ(Count(f, Rect(0, 0, 800, 600), 0x405060), 800 * 600 - 64);
}

// A move from another thread only records the position: nothing is presented, and the last frame
// still shows the cursor at (200, 150). PresentPending, called here from the test thread in place
// of the main thread, then shows it at (500, 400) and removes the old place.
TEST_F(CursorTest, MovesFromTheCursorThreadShowAtTheNextPresentOfTheMainThread) {
  Start(true);
  display->SetPendingCursorPos(200, 150);
  ASSERT_TRUE(display->Redraw(nullptr));
  uint64_t before = ddraw::PresentCount();
  std::thread cursorThread([&] { display->SetCursorPos(500, 400); });
  cursorThread.join();
  EXPECT_EQ(ddraw::PresentCount(), before);
  EXPECT_EQ(Count(ddraw::LastPresentedFrame(), Spot(200, 150), 0xFF0000), 64);
  ddraw::PresentPending();
  ddraw::Frame f = ddraw::LastPresentedFrame();
  EXPECT_EQ(Count(f, Spot(500, 400), 0xFF0000), 64);
  EXPECT_EQ(Count(f, Spot(200, 150), 0xFF0000), 0);
}

// The 64 x 64 area around the cursor at client x 30 starts at client x -2, which is desktop x -22,
// so 22 of its columns lie off screen. Client columns 0..19 are off the desktop, so the background
// is counted only from column 20: 780 x 600 pixels, less the 64 red ones.
TEST_F(CursorTest, AtTheDesktopEdgeTheSaveUnderIsCutToTheScreen) {
  // The window hangs 20 pixels off the desktop's left edge: reading the
  // screen there fails, and the cursor code retries with the part on screen.
  ASSERT_EQ(InitDisplay(true), 0);
  MoveWindow(window, -20, 50, 800, 600, FALSE);
  PaintScreen(kBackground);
  ASSERT_TRUE(display->Redraw(nullptr));
  cursor = MakeCursor(8, 8, 0xFFFF0000);
  display->SetCursorImage(cursor.get());
  display->SetCursorPos(30, 100);  // drawn afresh on the screen
  EXPECT_TRUE(display->cursorDrawn);
  ddraw::Frame f = ddraw::CaptureFrontBuffer();
  EXPECT_EQ(Count(f, Spot(30, 100), 0xFF0000), 64);
  display->SetCursorPos(34, 104);  // moved on the screen
  EXPECT_TRUE(display->cursorDrawn);
  f = ddraw::CaptureFrontBuffer();
  EXPECT_EQ(Count(f, Spot(34, 104), 0xFF0000), 64);
  EXPECT_EQ(Count(f, Rect(0, 0, 800, 600), 0xFF0000), 64);
  EXPECT_EQ(Count(f, Rect(20, 0, 780, 600), kBackground), 780 * 600 - 64);
}

TEST_F(CursorTest, APositionDuringRedrawIsOnlyStored) {
  Start(true);
  // Set by hand to act as though a Redraw were running.
  display->inRedraw = true;
  uint64_t before = ddraw::PresentCount();
  // During a redraw the position is only stored in cursorX and nothing is presented. The next
  // Redraw draws the cursor at the stored place.
  display->SetCursorPos(300, 300);
  EXPECT_EQ(ddraw::PresentCount(), before);
  EXPECT_EQ(display->cursorX, 300);
  display->inRedraw = false;
  ASSERT_TRUE(display->Redraw(nullptr));
  EXPECT_EQ(Count(ddraw::CaptureFrontBuffer(), Spot(300, 300), 0xFF0000), 64);
}

// The 2 x 1 image is centred in the 64 x 64 area whose corner is at 100 - 32 = 68. Its pixels land
// at 68 + (64 - 2) / 2 = 99 across and 68 + (64 - 1) / 2 = 99 down. A white pixel at alpha 0x80
// over black gives 128 in each channel, and a pixel at alpha 0 leaves the black.
TEST_F(CursorTest, TranslucentCursorPixelsBlendOverThePicture) {
  ASSERT_EQ(InitDisplay(true), 0);
  PaintScreen(0x000000);
  cursor = MakeCursor(2, 1, 0x80FFFFFF);
  uint32_t* bits = cursor->GetBits();
  bits[1] = 0x00FFFFFF;  // fully transparent
  display->SetCursorImage(cursor.get());
  display->SetPendingCursorPos(100, 100);
  ASSERT_TRUE(display->Redraw(nullptr));
  ddraw::Frame f = ddraw::CaptureFrontBuffer();
  // The image is centred: 31 from the cursor's corner at (68, 68).
  EXPECT_EQ(f.At(99, 99), 0x808080u);  // 255 x 128 / 255
  EXPECT_EQ(f.At(100, 99), 0u);
}

// The cursor's pixels are those a drawing context gives its picture on the
// same background: drawn by Redraw into the draw buffer, and composed in the
// cursor areas when the cursor thread moves it, in 32 and in 16 bits.
TEST_F(CursorTest, TheCursorIsDrawnAsAnyPictureIsDrawn) {
  // Every alpha from 0 to 255 over every shade of a varied background.
  cursor = std::make_unique<Kite::MemoryImage>();
  std::vector<uint32_t> px(32 * 32);
  // Since 7 is odd, (i x 7) & 0xFF runs through all 256 alphas in any 256 consecutive indices, and
  // the other channels vary with i.
  for (uint32_t i = 0; i < px.size(); ++i)
    px[i] = ((i * 7) & 0xFF) << 24 | ((i * 37) & 0xFF) << 16 | ((255 - i) & 0xFF) << 8 | ((i * 11) & 0xFF);
  cursor->SetBits(px.data(), 32, 32);
  // Fills the screen image with a colour that varies from pixel to pixel, computed from the pixel
  // index.
  auto paint = [&] {
    Kite::DDImage* image = display->GetScreenImage();
    uint32_t* bits = image->GetBits();
    for (int i = 0; i < image->mWidth * image->mHeight; ++i)
      bits[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) >> 8 & 0xFFFFFF);
    image->BitsChanged();
  };
  // (x, y) of the cursor's middle: its 32 x 32 picture from (x - 16, y - 16).
  auto expected = [&](int x, int y) {
    paint();
    display->SetCursorImage(nullptr);
    {
      Kite::Graphics g(display->GetScreenImage());
      g.DrawImage(cursor.get(), x - 16, y - 16);
    }
    EXPECT_TRUE(display->Redraw(nullptr));
    return ddraw::CaptureFrontBuffer();
  };
  // Returns how many pixels of the 32 x 32 square around (x, y) differ between the two frames.
  auto same = [](const ddraw::Frame& a, const ddraw::Frame& b, int x, int y) {
    int differ = 0;
    for (int j = y - 16; j < y + 16; ++j)
      for (int i = x - 16; i < x + 16; ++i) differ += a.At(i, j) != b.At(i, j);
    return differ;
  };
  for (bool windowed : {true, false}) {
    SCOPED_TRACE(windowed);
    ASSERT_EQ(InitDisplay(windowed), 0) << display->errorText;
    // Both reference frames are made before the cursor is set, each from a freshly painted
    // background.
    const ddraw::Frame atRedraw = expected(200, 150);
    const ddraw::Frame afterMove = expected(230, 170);
    // The same background again, so the cursor is compared against the same pixels it covered in
    // the references.
    paint();
    display->SetCursorImage(cursor.get());
    display->SetPendingCursorPos(200, 150);
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(same(ddraw::CaptureFrontBuffer(), atRedraw, 200, 150), 0);
    // The move of (30, 20) is less than the image's 32 pixels, so the new place overlaps the old
    // one.
    display->SetCursorPos(230, 170);  // composed in the cursor areas, overlapping the old place
    EXPECT_EQ(same(ddraw::CaptureFrontBuffer(), afterMove, 230, 170), 0);
    display->SetCursorImage(nullptr);
  }
}

// Without a cursor image, SetCursorPos draws nothing and leaves cursorDrawn false. Redraw then
// shows the background on all 480000 pixels.
TEST_F(CursorTest, WithoutACursorImageNothingIsDrawn) {
  ASSERT_EQ(InitDisplay(true), 0);
  PaintScreen(kBackground);
  display->SetCursorPos(50, 50);
  EXPECT_FALSE(display->cursorDrawn);
  ASSERT_TRUE(display->Redraw(nullptr));
  EXPECT_EQ(Count(ddraw::CaptureFrontBuffer(), Rect(0, 0, 800, 600), kBackground), 800 * 600);
}

}  // namespace
