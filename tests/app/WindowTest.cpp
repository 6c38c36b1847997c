// The main window and the display: placement, windowed and full-screen
// creation with their fall-backs, recovery of a lost display, and the fatal
// start-up paths (each in a child process: box text and exit code).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/Clock.h"
#include "platform/DDraw.h"
#include "platform/MessageBox.h"
#include "platform/Modules.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

namespace Kite {
namespace {

class WindowApp : public KiteAppBase {
 public:
  using KiteAppBase::RegisterWindowClasses;
  WindowApp() {
    mWidth = 800;
    mHeight = 600;
    mCmdLineParsed = true;  // the test runner's arguments are not the program's
    mSingleInstance = false;
    mRegKey = "Ostrel\\WindowTest";
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowSystem();
    platform::ResetSystemSettings();
    platform::ResetModuleHiding();
    platform::UseMemoryRegistry();
    ddraw::ResetConfig();
    auto& sys = platform::System();
    sys.desktopWidth = 1280;
    sys.desktopHeight = 1024;
    sys.desktopSet = true;
    sys.workArea = {0, 0, 1280, 1024};
    sys.workAreaSet = true;
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    savedCwd = cwd;
  }
  void TearDown() override {
    delete app;
    app = nullptr;
    gDisplayLost = false;
    SetCurrentDirectoryA(savedCwd.c_str());
    platform::ResetSystemSettings();
    ddraw::ResetConfig();
    platform::ResetWindowSystem();
  }

  WindowApp* app = nullptr;
  std::string savedCwd;
};

struct PlacementCase {
  const char* name;
  int preferredX, preferredY;
  int expectX, expectY;
};

TEST_F(WindowTest, WindowedPlacementTable) {
  const PlacementCase cases[] = {
      // centred; 38.2 % of the free height: (1024 - 600) * 0.382 = 161.97
      {"no stored position", -1, -1, 240, 161},
      {"stored position kept", 100, 200, 100, 200},
      {"pulled in at the left", -500, 20, 4, 20},
      {"pulled in at the top", 50, -30, 50, 4},
      {"pulled back from the right and bottom", 1000, 900, 476, 420},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    delete app;
    app = new WindowApp();
    app->mWantWindowed = true;
    app->mPreferredX = c.preferredX;
    app->mPreferredY = c.preferredY;
    app->RegisterWindowClasses();
    app->MakeWindow();
    ASSERT_NE(app->mHWnd, nullptr);
    EXPECT_TRUE(app->mIsWindowed);
    RECT r{};
    GetWindowRect(app->mHWnd, &r);
    EXPECT_EQ(r.left, c.expectX);
    EXPECT_EQ(r.top, c.expectY);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    EXPECT_EQ(app->mWidgetManager->GetImage(), static_cast<Image*>(app->mDDInterface->GetScreenImage()));
  }
}

TEST_F(WindowTest, FullScreenAt16Bits) {
  app = new WindowApp();
  app->mWantWindowed = false;
  app->RegisterWindowClasses();
  app->MakeWindow();
  EXPECT_FALSE(app->mIsWindowed);
  RECT r{};
  GetWindowRect(app->mHWnd, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(ddraw::CurrentMode(), (ddraw::Mode{800, 600}));
  EXPECT_EQ(ddraw::CurrentFormat().bits, 16);
  EXPECT_EQ(app->mRefreshRate, app->mDDInterface->refreshRate);
}

TEST_F(WindowTest, RefusedFullScreenFallsBackToAWindow) {
  ddraw::GetConfig().faults.fullScreenCooperativeLevel = DDERR_NOEXCLUSIVEMODE;
  app = new WindowApp();
  app->mWantWindowed = false;
  app->RegisterWindowClasses();
  app->MakeWindow();
  EXPECT_TRUE(app->mFellBackToWindowed);
  EXPECT_TRUE(app->mIsWindowed);
  EXPECT_TRUE(app->mWantWindowed);
  EXPECT_TRUE(app->mDDInterface->initialized);
}

TEST_F(WindowTest, UnusableDesktopDepthForcesFullScreen) {
  ddraw::GetConfig().desktopFormat = ddraw::Format::Rgb888();
  app = new WindowApp();
  app->mWantWindowed = true;
  app->RegisterWindowClasses();
  app->MakeWindow();
  EXPECT_TRUE(app->mForceFullscreen);
  EXPECT_FALSE(app->mIsWindowed);
  EXPECT_TRUE(app->mDDInterface->initialized);
  // From now on the program never goes windowed.
  app->SetWindowed(true);
  EXPECT_FALSE(app->mIsWindowed);
}

TEST_F(WindowTest, SmallDesktopStartsFullScreenForGood) {
  auto& sys = platform::System();
  sys.fullScreenWidth = 800;  // the work area of a maximised window is not larger than the game
  sys.fullScreenHeight = 560;
  app = new WindowApp();
  app->Init();
  EXPECT_TRUE(app->mForceFullscreen);
  EXPECT_FALSE(app->mWantWindowed);
  EXPECT_FALSE(app->mIsWindowed);
  app->SetWindowed(true);
  EXPECT_FALSE(app->mIsWindowed);
}

// What decides is the room a maximised window has on the desktop (its work
// area less the caption), not the desktop's size: a desktop larger than the
// game whose panels leave less room than the game starts full screen.
TEST_F(WindowTest, ADesktopWhosePanelsLeaveTooLittleRoomStartsFullScreen) {
  struct Case {
    const char* what;
    RECT work;
    int caption;
    bool forced;
  };
  const Case cases[] = {
      {"a tall panel", {0, 0, 1024, 610}, 24, true},
      {"a wide side panel", {300, 0, 1024, 768}, 24, true},
      {"room enough", {0, 0, 1024, 740}, 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sys = platform::System();
    sys.desktopWidth = 1024;
    sys.desktopHeight = 768;
    sys.workArea = c.work;
    sys.frameTop = c.caption;
    app = new WindowApp();
    app->mWantWindowed = true;
    app->Init();
    EXPECT_EQ(app->mForceFullscreen, c.forced);
    EXPECT_EQ(app->mIsWindowed, !c.forced);
    delete app;
    app = nullptr;
    platform::ResetWindowSystem();
    platform::UseMemoryRegistry();  // the next start does not read this one's screen mode
  }
}

TEST_F(WindowTest, AltEnterSwitchesModesAndKeepsTheWindowUsable) {
  app = new WindowApp();
  app->mWantWindowed = true;
  app->Init();
  ASSERT_TRUE(app->mIsWindowed);
  HWND first = app->mHWnd;
  KiteAppBase::WindowProc(first, WM_SYSKEYDOWN, VK_RETURN, 0);
  while (app->ProcessDeferredMessages()) {
  }
  EXPECT_FALSE(app->mIsWindowed);
  EXPECT_FALSE(IsWindow(first));  // a new window for the new mode
  EXPECT_TRUE(IsWindow(app->mHWnd));
  EXPECT_EQ(reinterpret_cast<KiteAppBase*>(GetWindowLongW(app->mHWnd, GWL_USERDATA)), app);
  app->SetWindowed(true);
  EXPECT_TRUE(app->mIsWindowed);
  EXPECT_EQ(ddraw::CurrentMode(), (ddraw::Mode{1280, 1024}));
}

TEST_F(WindowTest, LostDisplayIsRecoveredAtTheNextPresent) {
  platform::UseManualClock(true);
  app = new WindowApp();
  app->mWantWindowed = true;
  app->Init();
  app->mLoopRunning = true;
  app->mActive = false;  // another program has the focus
  app->Redraw(nullptr);
  EXPECT_FALSE(gDisplayLost);

  // The display is taken away: the present fails and the display is lost.
  ddraw::LoseAllSurfaces();
  app->Redraw(nullptr);  // the present fails
  EXPECT_TRUE(gDisplayLost);
  // One recovery attempt was made at once; the surfaces are new.
  app->Redraw(nullptr);
  EXPECT_FALSE(gDisplayLost);
  EXPECT_EQ(app->mWidgetManager->GetImage(), static_cast<Image*>(app->mDDInterface->GetScreenImage()));

  // Inactive, a windowed program tries again at most once a second.
  ddraw::GetConfig().faults.presentToPrimary = DDERR_SURFACELOST;
  app->Redraw(nullptr);
  EXPECT_TRUE(gDisplayLost);
  ddraw::GetConfig().faults.presentToPrimary = DD_OK;
  ddraw::LoseAllSurfaces();
  platform::AdvanceClock(500);
  app->Redraw(nullptr);  // too soon: no attempt, still lost
  EXPECT_TRUE(gDisplayLost);
  app->DrawFrame();
  EXPECT_TRUE(app->mLastDrawSkipped);
  EXPECT_TRUE(gDisplayLost);
  platform::AdvanceClock(600);
  app->Redraw(nullptr);  // the attempt re-creates the display
  app->Redraw(nullptr);  // and this present succeeds
  EXPECT_FALSE(gDisplayLost);
  platform::UseManualClock(false);
}

TEST_F(WindowTest, InitAndTheDeferredTimerFindTheMouse) {
  app = new WindowApp();
  app->mWantWindowed = true;
  app->Init();
  EXPECT_TRUE(app->mInitialized);
  EXPECT_NE(app->mInvisHWnd, nullptr);
  EXPECT_NE(app->mHandCursor, nullptr);
  EXPECT_NE(app->mDraggingCursor, nullptr);
  EXPECT_NE(app->mNotifyMessage, 0u);
  // The hand points at (11, 4); the custom cursors are off: system cursors.
  app->mMouseIn = true;
  app->SetCursor(CURSOR_HAND);
  EXPECT_EQ(platform::GetCurrentCursor(), app->mHandCursor);
  app->SetCursor(CURSOR_TEXT);
  EXPECT_EQ(platform::GetCursorSystemId(platform::GetCurrentCursor()), 32513);
  app->SetCursor(CURSOR_NONE);
  EXPECT_EQ(platform::GetCurrentCursor(), nullptr);
}

TEST_F(WindowTest, SharedImagesByNameAndVariant) {
  app = new WindowApp();
  app->mWantWindowed = true;
  app->Init();
  std::string file = testing::TempDir() + "kite_shared_" + std::to_string(getpid()) + ".png";
  ddraw::Frame frame;
  frame.width = 3;
  frame.height = 2;
  frame.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x808080};
  ASSERT_TRUE(ddraw::SavePng(frame, file));
  {
    SharedImageRef a, b, c, d;
    bool created = false;
    app->GetSharedImage(a, file, "v", &created);
    EXPECT_TRUE(created);
    ASSERT_NE(a.GetImage(), nullptr);
    EXPECT_EQ(a.GetImage()->GetWidth(), 3);
    EXPECT_EQ(a.GetImage()->GetHeight(), 2);
    // The same file name and variant in other letter case: the same record.
    std::string upper = file;
    for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    app->GetSharedImage(b, upper, "V", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(a.GetImage(), b.GetImage());
    // A name beginning with '!' is never read from a file.
    app->GetSharedImage(c, "!canvas", "", &created);
    EXPECT_TRUE(created);
    ASSERT_NE(c.GetImage(), nullptr);
    EXPECT_EQ(c.GetImage()->GetWidth(), 0);
    // A file that cannot be read gives a record without an image.
    app->GetSharedImage(d, "no/such/file.png", "", &created);
    EXPECT_EQ(d.GetImage(), nullptr);
    EXPECT_EQ(app->mSharedImageMap.size(), 3u);
    app->UpdateFrame();  // still held: nothing is purged
    EXPECT_EQ(app->mSharedImageMap.size(), 3u);
  }
  app->UpdateFrame();  // released: the next update purges them
  EXPECT_TRUE(app->mSharedImageMap.empty());
  remove(file.c_str());
}

// ---------------------------------------------------------------- fatal paths

TEST_F(WindowTest, MissingDirectXEndsWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* module : {"ddraw.dll", "dsound.dll"}) {
    SCOPED_TRACE(module);
    EXPECT_EXIT(
        {
          platform::HideModule(module);
          WindowApp a;
          a.Init();
        },
        ::testing::ExitedWithCode(1),
        "You need DirectX[^\n]*This application requires DirectX to run.  You can get DirectX at ");
  }
}

TEST_F(WindowTest, DisplayThatCannotStartEndsWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ddraw::GetConfig().faults.createSurface = [](const DDSURFACEDESC2&) { return DDERR_OUTOFVIDEOMEMORY; };
        WindowApp a;
        a.mWantWindowed = true;
        a.Init();
      },
      ::testing::ExitedWithCode(1), "FATAL ERROR[^\n]*Failed to initialize DirectDraw: RESULT_SURFACE_FAIL ");
}

TEST_F(WindowTest, NoUsableModeEndsWithTheColourDepthMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ddraw::GetConfig().desktopFormat = ddraw::Format::Rgb888();
        ddraw::GetConfig().faults.fullScreenCooperativeLevel = DDERR_NOEXCLUSIVEMODE;
        WindowApp a;
        a.mWantWindowed = true;
        a.Init();
      },
      ::testing::ExitedWithCode(1), "Please set your desktop color depth to 16 bit.");
}

// Headless (as here) the second instance ends as a failure, saying why.
TEST_F(WindowTest, SecondInstanceNotifiesTheFirstAndEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first instance: this process holds the named mutex.
  HANDLE first = CreateMutexW(nullptr, TRUE, L"KiteWindowTestMutex");
  EXPECT_EXIT(
      {
        WindowApp a;
        a.mProductName = "KiteWindowTest";
        a.mSingleInstance = true;
        a.Init();
        fprintf(stderr, "still running\n");
        exit(3);
      },
      ::testing::ExitedWithCode(1), "KiteWindowTest: another instance holds the lock KiteWindowTestMutex; this one ends");
  // In screen-saver mode a second instance runs.
  EXPECT_EXIT(
      {
        WindowApp a;
        a.mProductName = "KiteWindowTest";
        a.mSingleInstance = true;
        a.mScreenSaverMode = true;
        a.Init();
        exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  CloseHandle(first);
}

}  // namespace
}  // namespace Kite
