// The game application object: the fixed settings of its constructor, the
// start-up sequence on the sample data, the script hooks, and a whole run
// (Init, Start, the loop, shutdown, settings written) under the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "app/GameApp.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "swtri/SwRasterizer.h"
#include "graphics/Font.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"
#include "script/LuaManager.h"

namespace Kite {
namespace {

class GameAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    savedCwd = cwd;
  }
  void TearDown() override {
    SetCurrentDirectoryA(savedCwd.c_str());
    platform::UseManualClock(false);
  }

  GameApp* MakeApp() {
    auto* app = new GameApp();
    app->mCmdLineParsed = true;  // the test runner's arguments are not the game's
    app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
    return app;
  }

  std::string savedCwd;
};

TEST_F(GameAppTest, ConstructorSettings) {
  std::fill(std::begin(SwTriangleFuncTable), std::end(SwTriangleFuncTable), nullptr);
  GameApp* app = MakeApp();
  // The software rasterizer's table is filled before anything can draw.
  EXPECT_NE(SwTriangleFuncTable[SwTriangleFuncIndex(0x8888, true, true, false, false, true)], nullptr);
  EXPECT_NE(SwTriangleFuncTable[SwTriangleFuncIndex(0x565, false, false, true, false, false)], nullptr);
  EXPECT_EQ(app->mProductName, "Tamberlow");
  EXPECT_EQ(app->mRegKey, "Ostrel\\Tamberlow");
  EXPECT_EQ(app->mWidth, 800);
  EXPECT_EQ(app->mHeight, 600);
  EXPECT_TRUE(app->mRefreshLocked);
  EXPECT_TRUE(app->mAutoEnable3D);
  EXPECT_FALSE(app->mWantWindowed);
  EXPECT_TRUE(app->mSearchWideMode);
  EXPECT_FALSE(app->mStartLoadingThreadInStart);
  EXPECT_TRUE(app->mTitle.empty());
  EXPECT_EQ(gApp, app);
  EXPECT_EQ(KiteAppBaseEx::instance(), app);
  EXPECT_NE(StringManager::instance(), nullptr);
  EXPECT_NE(LuaManager::instance(), nullptr);
  delete app;
  EXPECT_EQ(gApp, nullptr);
  EXPECT_EQ(StringManager::instance(), nullptr);
  EXPECT_EQ(LuaManager::instance(), nullptr);
}

TEST_F(GameAppTest, InitReadsStringsRunsTheScriptAndItsHooks) {
  GameApp* app = MakeApp();
  app->Init();
  ASSERT_TRUE(app->mInitialized);
  EXPECT_EQ(app->mTitle, L"Tamberlow");
  EXPECT_EQ(app->mProductVersion, "1.0");
  // The shared data folder with this system's separators, usable by any call.
  EXPECT_EQ(GetAppDataFolder(), platform::GetDataHome() + "/" + app->mCompanyName + "/Tamberlow/");
  ASSERT_NE(app->mHWnd, nullptr);
  ASSERT_NE(app->mDDInterface, nullptr);
  EXPECT_EQ(app->mWidgetManager->GetImage(), static_cast<Image*>(app->mDDInterface->GetScreenImage()));

  LuaManager* lua = LuaManager::instance();
  bool initialized = false;
  EXPECT_TRUE(lua->GetTableField("GameApp", "Initialized", 'b', &initialized));
  EXPECT_TRUE(initialized);
  int32_t count = 0;
  EXPECT_TRUE(lua->GetTableField("GameApp", "InitCount", 'i', &count));
  EXPECT_EQ(count, 1);

  // The script decides whether the window may close; without an answer it may.
  EXPECT_TRUE(app->CloseRequest());
  lua->DoString("function GameApp:CloseRequest(top) return false end");
  EXPECT_FALSE(app->CloseRequest());
  lua->DoString("GameApp.CloseRequest = nil");
  EXPECT_TRUE(app->CloseRequest());
  lua->DoString("function GameApp:CloseRequest(top) error('broken') end");
  EXPECT_TRUE(app->CloseRequest());

  app->PreTerminate();
  bool terminated = false;
  EXPECT_TRUE(lua->GetTableField("GameApp", "Terminated", 'b', &terminated));
  EXPECT_TRUE(terminated);
  delete app;
}

TEST_F(GameAppTest, InitLoadsTheStartupGroupsAndInstallsTheCursors) {
  GameApp* app = MakeApp();
  app->Init();
  ASSERT_TRUE(app->mInitialized);
  ResourceManager* resources = app->mResourceManager;
  ASSERT_NE(resources, nullptr);
  EXPECT_TRUE(resources->IsGroupLoaded("Init"));
  EXPECT_TRUE(resources->IsGroupLoaded("Sounds"));
  const char* ids[] = {"IMAGE_CUSTOM_POINTER", "IMAGE_CUSTOM_HAND", "IMAGE_CUSTOM_DRAGGING", "IMAGE_CUSTOM_TEXT"};
  for (int cursor = CURSOR_POINTER; cursor <= CURSOR_TEXT; ++cursor) {
    Image* image = resources->GetImage(ids[cursor]);
    ASSERT_NE(image, nullptr) << ids[cursor];
    EXPECT_EQ(app->mCursorImages[cursor], image);
    EXPECT_EQ(image->GetWidth(), 32);
  }
  // The fonts of "Init": bitmap, width-table, system and a copy.
  for (const char* id : {"FONT_MAIN", "FONT_TITLE", "FONT_TITLE_GLOW", "FONT_TEXT_BIG", "FONT_SMALL", "FONT_SYS",
                         "FONT_BUTTON"}) {
    Font* font = resources->GetFont(id);
    ASSERT_NE(font, nullptr) << id;
    EXPECT_GT(font->StringWidth(L"Tamberlow"), 0) << id;
  }
  EXPECT_NE(resources->GetFont("FONT_BUTTON"), resources->GetFont("FONT_MAIN"));
  delete app;
}

TEST_F(GameAppTest, WholeRunWritesSettingsAndEndsCleanly) {
  // The real clock: a frame step may wait a fraction of a millisecond, which
  // the manual clock would never let pass.
  platform::UseManualClock(false);
  GameApp* app = MakeApp();
  app->mRunLimitMs = 500;
  app->Init();
  int32_t inProgress = 0;
  EXPECT_TRUE(app->RegistryReadInteger("InProgress", &inProgress));
  EXPECT_EQ(inProgress, 1);
  app->Start();
  EXPECT_TRUE(app->mShuttingDown);
  EXPECT_EQ(app->mUpdateCount, 50);
  EXPECT_FALSE(app->mLoopRunning);
  EXPECT_FALSE(app->mCursorThreadRunning);
  EXPECT_EQ(platform::ActiveTimerPeriods(), 0);
  EXPECT_TRUE(app->RegistryReadInteger("InProgress", &inProgress));
  EXPECT_EQ(inProgress, 0);
  int32_t screenMode = -1;
  EXPECT_TRUE(app->RegistryReadInteger("ScreenMode", &screenMode));
  EXPECT_EQ(screenMode, 1);  // the game starts full screen
  bool terminated = false;
  LuaManager::instance()->GetTableField("GameApp", "Terminated", 'b', &terminated);
  EXPECT_TRUE(terminated);
  delete app;
}

TEST_F(GameAppTest, ShutdownRunsOnceAndOnlyOnTheMainThread) {
  GameApp* app = MakeApp();
  app->Init();
  // From another thread only the request is noted.
  std::thread other([app] { app->Shutdown(); });
  other.join();
  EXPECT_TRUE(app->mShutdownRequested);
  EXPECT_FALSE(app->mShuttingDown);
  // The next frame step performs it on the main thread.
  app->FrameStep(false);
  EXPECT_TRUE(app->mShuttingDown);
  EXPECT_TRUE(app->mLeaveLoop);
  EXPECT_FALSE(IsWindowVisible(app->mHWnd));
  app->RegistryWriteInteger("InProgress", 7);
  app->Shutdown();  // a second call does nothing (the settings are not written again)
  int32_t inProgress = 0;
  app->RegistryReadInteger("InProgress", &inProgress);
  EXPECT_EQ(inProgress, 7);
  delete app;
}

TEST_F(GameAppTest, PopupsFlipToTheDesktopAndResetTheClock) {
  GameApp* app = MakeApp();
  app->Init();
  ASSERT_FALSE(app->mIsWindowed);
  platform::InterceptMessageBoxes(true);
  platform::ScriptMessageBoxAnswers({IDNO});
  app->mElapsed = 150;
  app->mCtrlDown = true;
  app->mWidgetManager->keyDown[65] = true;
  EXPECT_EQ(app->MsgBoxA("Sure?", "Question", MB_YESNO), IDNO);
  EXPECT_FALSE(app->mPopupActive);
  EXPECT_EQ(app->mElapsed, 0.0);
  EXPECT_FALSE(app->mCtrlDown);
  EXPECT_FALSE(app->mWidgetManager->keyDown[65]);
  app->PopupW(L"Something broke");
  auto boxes = platform::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Question");
  EXPECT_EQ(boxes[0].text, "Sure?");
  EXPECT_TRUE(boxes[0].hasOwner);
  EXPECT_EQ(boxes[1].caption, "FATAL ERROR");
  EXPECT_EQ(boxes[1].text, "Something broke");
  EXPECT_EQ(boxes[1].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  // While shutting down a popup shows nothing.
  app->Shutdown();
  app->PopupA("late");
  EXPECT_TRUE(platform::TakeMessageBoxRecords().empty());
  platform::InterceptMessageBoxes(false);
  delete app;
}

TEST_F(GameAppTest, ProgramInfoText) {
  GameApp* app = MakeApp();
  app->mProductVersion = "1.0";
  app->mStartTick = GetTickCount() - 3723000;  // 1 h 2 min 3 s ago
  app->mMainThreadId = 0xBEEF;
  EXPECT_EQ(app->GetProgramInfo(),
            "Product: Tamberlow\r\nVersion: 1.0\r\nTime Loaded: 01:02:03\r\nFullscreen: Yes\r\n"
            "Primary ThreadId: BEEF\r\n");
  delete app;
}

}  // namespace
}  // namespace Kite
