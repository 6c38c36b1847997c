// The game application object: the fixed settings of its constructor, the
// start-up sequence on the sample data, the script hooks, and a whole run
// (Init, Start, the loop, shutdown, settings written) under the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "app/GameApp.h"
#include "campaign/CheatManager.h"
#include "campaign/GameController.h"
#include "campaign/GameHelpers.h"
#include "campaign/GlobalMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"
#include "scene/EffectContainer.h"
#include "sound/BassMusicInterface.h"
#include "ui/MenuWidget.h"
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
#include "scene/AnimationWidget.h"
#include "scene/SceneEmitter.h"
#include "scene/SceneSound.h"
#include "scene/SceneSprite.h"
#include "scene/SceneText.h"
#include "screens/YesNoDialog.h"
#include "script/LuaManager.h"

namespace Kite {
namespace {

// Every test runs on an in-memory registry and the manual clock. The working directory is saved
// and restored around each test, so a change made during one test does not reach the next.
class GameAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    // The zeroed buffer leaves savedCwd empty if GetCurrentDirectoryA fails.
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
    // Points the program folder at the sample game data in the source tree, so the data paths used
    // by Init and by the scenes resolve there.
    app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
    return app;
  }

  std::string savedCwd;
};

TEST_F(GameAppTest, ConstructorSettings) {
  // The table is emptied first, so the checks below show that the constructor filled it, not an
  // earlier test.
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
  // The campaign's managers; the town hears the days.
  ASSERT_NE(GameController::instance(), nullptr);
  EXPECT_NE(GlobalMap::instance(), nullptr);
  EXPECT_NE(Market::instance(), nullptr);
  EXPECT_NE(Prices::instance(), nullptr);
  EXPECT_NE(Objective::instance(), nullptr);
  EXPECT_NE(Player::instance(), nullptr);
  EXPECT_NE(CheatManager::instance(), nullptr);
  ASSERT_NE(Town::instance(), nullptr);
  // The town is the controller's only listener. A day change walks the enabled town: building 0 at
  // level 1 uses levels[0], whose gain of 3 for item 7 ends up as the player's count of item 7.
  EXPECT_EQ(GameController::instance()->listener_count(), 1);
  Town::instance()->enabled = true;
  Town::instance()->buildings[0].levels.resize(1);
  Town::instance()->buildings[0].levels[0].gain[7] = 3;
  Town::instance()->buildings[0].level = 1;
  EXPECT_EQ(GameController::instance()->ChangeDay(), 1);
  EXPECT_EQ(Player::instance()->GetItem(7), 3);
  // Deleting the application also tears down every singleton its constructor created, which the
  // checks below confirm one by one.
  delete app;
  EXPECT_EQ(gApp, nullptr);
  EXPECT_EQ(StringManager::instance(), nullptr);
  EXPECT_EQ(LuaManager::instance(), nullptr);
  EXPECT_EQ(GameController::instance(), nullptr);
  EXPECT_EQ(GlobalMap::instance(), nullptr);
  EXPECT_EQ(Town::instance(), nullptr);
  EXPECT_EQ(Market::instance(), nullptr);
  EXPECT_EQ(Prices::instance(), nullptr);
  EXPECT_EQ(Objective::instance(), nullptr);
  EXPECT_EQ(Player::instance(), nullptr);
  EXPECT_EQ(CheatManager::instance(), nullptr);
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
  // The type letter picks how the Lua field is read: 'b' for a bool, 'i' for an integer. InitCount
  // of 1 shows the script's init hook ran exactly once.
  EXPECT_TRUE(lua->GetTableField("GameApp", "Initialized", 'b', &initialized));
  EXPECT_TRUE(initialized);
  int32_t count = 0;
  EXPECT_TRUE(lua->GetTableField("GameApp", "InitCount", 'i', &count));
  EXPECT_EQ(count, 1);

  // The script decides whether the window may close; without an answer it may.
  EXPECT_TRUE(app->CloseRequest());
  // The hook is looked up on each call. A script override that returns false blocks the close,
  // clearing it restores the default, and a hook that raises an error is treated as allowing the
  // close.
  lua->DoString("function GameApp:CloseRequest(top) return false end");
  EXPECT_FALSE(app->CloseRequest());
  lua->DoString("GameApp.CloseRequest = nil");
  EXPECT_TRUE(app->CloseRequest());
  lua->DoString("function GameApp:CloseRequest(top) error('broken') end");
  EXPECT_TRUE(app->CloseRequest());

  // PreTerminate runs the script's termination hook, which sets GameApp.Terminated.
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
  // The cursor value indexes ids directly, so this relies on CURSOR_POINTER..CURSOR_TEXT being
  // 0..3 and in the same order as ids.
  for (int cursor = CURSOR_POINTER; cursor <= CURSOR_TEXT; ++cursor) {
    Image* image = resources->GetImage(ids[cursor]);
    ASSERT_NE(image, nullptr) << ids[cursor];
    EXPECT_EQ(app->mCursorImages[cursor], image);
    EXPECT_EQ(image->GetWidth(), 64) << "as large as the display's cursor area, the hot spot in the middle";
  }
  // The fonts of "Init": bitmap, width-table, system and a copy.
  for (const char* id : {"FONT_MAIN", "FONT_TITLE", "FONT_TITLE_GLOW", "FONT_TEXT_BIG", "FONT_SMALL", "FONT_SYS",
                         "FONT_BUTTON"}) {
    Font* font = resources->GetFont(id);
    ASSERT_NE(font, nullptr) << id;
    EXPECT_GT(font->StringWidth(L"Tamberlow"), 0) << id;
  }
  // The copied font is a separate object, not the same pointer as the font it was copied from.
  EXPECT_NE(resources->GetFont("FONT_BUTTON"), resources->GetFont("FONT_MAIN"));
  delete app;
}

TEST_F(GameAppTest, SampleCommonGroupHoldsTheEffectsImages) {
  GameApp* app = MakeApp();
  app->Init();
  ASSERT_TRUE(app->mInitialized);
  ResourceManager* resources = app->mResourceManager;
  EffectContainer* effects = EffectContainer::instance();
  ASSERT_NE(effects, nullptr);
  EXPECT_EQ(effects->Find("glow"), nullptr);  // read only with "Common"
  ASSERT_TRUE(app->StartLoadingGroupThread("Common"));
  app->WaitForLoadingThread();
  // Elsewhere a failed resource load sets mShutdownRequested, so false here means the whole group
  // loaded.
  EXPECT_FALSE(app->mShutdownRequested);
  ASSERT_NE(resources->GetImage("IMAGE_EFFECT_GLOW"), nullptr);
  for (const char* name : {"sparkle", "coin_action", "heart", "ring_wave", "glow"})
    EXPECT_NE(effects->Find(name), nullptr) << name;
  // The glow's halo names its picture by id: found now that "Common" is in.
  effects->LoadImages("glow");
  EXPECT_EQ(effects->Find("glow")->emitters[0].image, static_cast<Image*>(resources->GetImage("IMAGE_EFFECT_GLOW")));
  delete app;
}

TEST_F(GameAppTest, SampleScenesFindTheirGroupsResources) {
  GameApp* app = MakeApp();
  app->Init();
  ASSERT_TRUE(app->mInitialized);
  ResourceManager* resources = app->mResourceManager;
  struct Case {
    const char* file;
    const char* group;
    const char* object;
  };
  for (const Case& c : {Case{"data/scenes/logo.xml", "Logo", "emblem"}, Case{"data/scenes/curtain.xml", "Curtain", "left"},
                        Case{"data/scenes/title_sparkle.xml", "TitleScene", "shimmer"}}) {
    AnimationWidget widget;
    ASSERT_TRUE(widget.LoadAnimation(c.file)) << c.file;
    EXPECT_EQ(widget.resourceGroup, c.group);
    // Loading the group named in the scene comes before ResolveResources, which binds each object
    // to its image, font or sound.
    ASSERT_TRUE(widget.LoadResourceGroup()) << c.group;
    widget.ResolveResources();
    SceneObject* object = widget.FindObject(c.object);
    ASSERT_NE(object, nullptr) << c.object;
    // Only sprites and emitters carry an image to check; other object kinds are skipped.
    if (auto* sprite = dynamic_cast<SceneSprite*>(object)) {
      EXPECT_NE(sprite->mImage, nullptr) << c.file;
    }
    if (auto* emitter = dynamic_cast<SceneEmitter*>(object)) {
      EXPECT_NE(emitter->mImage, nullptr) << c.file;
    }
  }
  // The logo's text and chime.
  AnimationWidget logo;
  ASSERT_TRUE(logo.LoadAnimation("data/scenes/logo.xml"));
  auto* title = dynamic_cast<SceneText*>(logo.FindObject("title"));
  ASSERT_NE(title, nullptr);
  EXPECT_NE(title->mFont, nullptr);
  EXPECT_EQ(title->mFullText, L"Ostrel Works");
  auto* chime = dynamic_cast<SceneSound*>(logo.FindObject("chime"));
  ASSERT_NE(chime, nullptr);
  EXPECT_GE(chime->mSoundId, 0);
  EXPECT_EQ(resources->GetSoundId("SOUND_CHIME"), chime->mSoundId);
  delete app;
}

TEST_F(GameAppTest, WholeRunWritesSettingsAndEndsCleanly) {
  // The real clock: a frame step may wait a fraction of a millisecond, which
  // the manual clock would never let pass.
  platform::UseManualClock(false);
  GameApp* app = MakeApp();
  // A 500 ms run limit with 50 expected updates means one update every 10 ms.
  app->mRunLimitMs = 500;
  app->Init();
  int32_t inProgress = 0;
  // InProgress is 1 while the game runs and is set back to 0 by a clean shutdown.
  EXPECT_TRUE(app->RegistryReadInteger("InProgress", &inProgress));
  EXPECT_EQ(inProgress, 1);
  app->Start();
  EXPECT_TRUE(app->mShuttingDown);
  EXPECT_EQ(app->mUpdateCount, 50);
  EXPECT_FALSE(app->mLoopRunning);
  EXPECT_FALSE(app->mCursorThreadRunning);
  // Zero means every timer period requested during the run was released again.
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
  // Writing 7 here exposes any settings write by the second Shutdown, which would overwrite the
  // value.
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
  // Elapsed time, the Ctrl flag and a held key are set beforehand, so the test can see the popup
  // clear each of them; otherwise keys held before the box would stay down after it.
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
  // Popups shown by the running game get an owner window, unlike the boxes asked at exit in the
  // other tests.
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

// Loading notices as (code, value, extra), from whichever thread sends them.
class NoticeRecorder : public ravk::listener {
 public:
  // The loading thread may call receive while the main thread calls Take, so both take the same
  // lock.
  void receive(void*, int32_t code, int32_t value, int32_t extra) override {
    std::lock_guard<std::mutex> lock(mutex);
    notices.push_back({code, value, extra});
  }
  std::vector<std::vector<int>> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    // exchange hands back what was collected and leaves the list empty, so each Take returns only
    // new notices.
    return std::exchange(notices, {});
  }
  std::mutex mutex;
  std::vector<std::vector<int>> notices;
};

TEST_F(GameAppTest, CommonLoadsTheTablesAndTunesOnTheLoadingThreadFirst) {
  GameApp* app = MakeApp();
  app->Init();
  ASSERT_TRUE(app->mInitialized);
  // The manifest adds two resources to "Common" and a "Broken" group whose single sound file does
  // not exist.
  const std::string manifest =
      "<ResourceManifest><Resources id=\"Common\">"
      "<SetDefaults path=\"data/sounds\" idprefix=\"SOUND_COMMON_\"/><Sound id=\"CHIME\" path=\"chime\"/>"
      "<SetDefaults path=\"data/images/cursors\" idprefix=\"IMAGE_COMMON_\"/><Image id=\"ARROW\" path=\"pointer.tga\"/>"
      "</Resources><Resources id=\"Broken\">"
      "<SetDefaults path=\"data/sounds\" idprefix=\"SOUND_\"/><Sound id=\"GONE\" path=\"no-such-sound\"/>"
      "</Resources></ResourceManifest>";
  // The sample manifest's own "Common" resources come first; these two are appended.
  const int sample = app->mResourceManager->GetGroupResourceCount("Common");
  ASSERT_TRUE(app->mResourceManager->ParseResourcesData(manifest.data(), manifest.size(), "common.xml"))
      << app->mResourceManager->GetErrorText();
  auto* music = dynamic_cast<BassMusicInterface*>(app->mMusicInterface);
  ASSERT_NE(music, nullptr);
  // Unloading every song first means the songs found later must have been loaded by the "Common"
  // load.
  music->UnloadAllMusic();
  NoticeRecorder recorder;
  app->AddLoadListener(&recorder);

  EXPECT_FALSE(app->StartLoadingGroupThread("Init"));  // already loaded
  EXPECT_TRUE(recorder.Take().empty());
  EXPECT_TRUE(Prices::instance()->bundles.empty());
  EXPECT_EQ(Town::instance()->buildings[1].LevelCount(), 0);
  ASSERT_TRUE(app->StartLoadingGroupThread("Common"));
  app->WaitForLoadingThread();
  // The sample price and town tables, the town's costs resolved from the prices.
  EXPECT_EQ(Prices::instance()->GetPrice(2), 6);
  EXPECT_EQ(Prices::instance()->GetBundle("recipe_beams"), (ItemMap{{0, 3}, {1, 1}}));
  TownBuilding* woodshop = Town::instance()->GetBuilding(1);
  EXPECT_EQ(woodshop->name, "Woodshop");
  ASSERT_EQ(woodshop->LevelCount(), 2);
  EXPECT_EQ(woodshop->GetLevel(1)->cost, Prices::instance()->GetBundle("cost_woodshop_1"));
  EXPECT_FALSE(woodshop->GetLevel(1)->cost.empty());
  ASSERT_NE(woodshop->GetLevel(2)->FindProduct(3), nullptr);
  EXPECT_EQ(woodshop->GetLevel(2)->FindProduct(3)->cost, (ItemMap{{0, 3}, {1, 1}}));
  EXPECT_EQ(Town::instance()->GetBuilding(8)->name, "Trading post");
  // Two more resources, five more steps for the tables and the tunes.
  std::vector<std::vector<int>> expected = {{1, 0, sample + 2}};
  for (int i = 1; i <= sample + 7; ++i) expected.push_back({2, i, sample + 7});
  EXPECT_EQ(recorder.Take(), expected);
  EXPECT_NE(app->mResourceManager->GetImage("IMAGE_COMMON_ARROW").GetImage(), nullptr);
  EXPECT_GE(app->mResourceManager->GetSoundId("SOUND_COMMON_CHIME"), 0);
  EXPECT_GT(EffectContainer::instance()->GetEffectCount(), 0u);
  BassSong song;
  // Songs 0, 2 and 3 come from the "Common" load; song 1 is expected to stay missing.
  for (int id : {0, 2, 3}) EXPECT_TRUE(music->GetSong(id, &song)) << "song " << id;
  EXPECT_FALSE(music->GetSong(1, &song));
  // The hand-over notice {3,0,0} is sent only when the main thread's TryUpdate picks up the
  // finished load.
  EXPECT_TRUE(app->TryUpdate());
  EXPECT_EQ(recorder.Take(), (std::vector<std::vector<int>>{{3, 0, 0}}));
  EXPECT_DOUBLE_EQ(app->GetLoadingThreadProgress(), 1.0);

  // Another group: no game steps; a resource that fails is shown from the
  // loading thread and ends the program through the main loop.
  platform::InterceptMessageBoxes(true);
  ASSERT_TRUE(app->StartLoadingGroupThread("Broken"));
  app->WaitForLoadingThread();
  // "Broken" has one resource and no game steps, so its notices are just {1,0,1} and {2,1,1}.
  EXPECT_EQ(recorder.Take(), (std::vector<std::vector<int>>{{1, 0, 1}, {2, 1, 1}}));
  auto boxes = platform::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Failed to load sound: data/sounds/no-such-sound"), std::string::npos) << boxes[0].text;
  EXPECT_TRUE(app->mShutdownRequested);
  app->TryUpdate();
  EXPECT_TRUE(recorder.Take().empty()) << "no hand-over notice on the way out";
  platform::InterceptMessageBoxes(false);
  app->RemoveLoadListener(&recorder);
  delete app;
}

TEST_F(GameAppTest, TheCheatWordSwitchesCheatsOnForGood) {
  struct Case {
    const wchar_t* typed;
    bool enabled;
  };
  const Case cases[] = {
      {L"plumvory", true},     {L"xxplumvoryyy", true},  // inside other words, then more typing
      {L"plumvor", false},     {L"Plumvory", false},     // cut short; compared with case
      {L"plum vory", false},
  };
  for (const Case& c : cases) {
    GameApp* app = MakeApp();
    CheatManager* cheats = CheatManager::instance();
    ASSERT_NE(cheats, nullptr);
    // Each character is fed in through the application's key handler, as typing would.
    for (const wchar_t* p = c.typed; *p != 0; ++p) app->KeyChar(*p);
    EXPECT_EQ(cheats->enabled, c.enabled) << std::string(c.typed, c.typed + std::wcslen(c.typed));
    EXPECT_LE(cheats->recent.size(), 10u);
    // CheckWord(L"y") is true only when cheats are on and the last character typed was 'y'. For
    // example, "plumvory" gives true, while "plumvor" gives false because cheats stay off.
    EXPECT_EQ(cheats->CheckWord(L"y"), c.enabled && c.typed[std::wcslen(c.typed) - 1] == L'y');
    delete app;
    EXPECT_EQ(CheatManager::instance(), nullptr);
  }
  // A local manager tests the buffer on its own; reset_instance at the end clears the singleton
  // state before the next test.
  CheatManager words;
  for (wchar_t c : std::wstring(L"abcdefghijkl")) words.AddChar(c);
  EXPECT_TRUE(words.EndsWith(L"cdefghijkl"));
  EXPECT_FALSE(words.EndsWith(L"bcdefghijkl")) << "only the last 10 are kept";
  // The empty suffix always matches.
  EXPECT_TRUE(words.EndsWith(L""));
  CheatManager::reset_instance();
}

TEST_F(GameAppTest, ItemImagesAreTheResourcesTheScriptNames) {
  GameApp* app = MakeApp();
  app->Init();
  ASSERT_TRUE(app->mInitialized);
  // The script maps an item id to a resource id. GetItemImage returns the loaded image, or nullptr
  // when the id is not loaded (item 8) or is empty (item 3).
  ASSERT_TRUE(LuaManager::instance()->DoString(
      "function GetItemImageId(id)\n"
      "  if id == 7 then return 'IMAGE_CUSTOM_HAND' end\n"
      "  if id == 8 then return 'IMAGE_NOT_LOADED' end\n"
      "  return ''\n"
      "end"));
  ASSERT_NE(app->mCustomCursors[CURSOR_HAND], nullptr);
  EXPECT_EQ(GetItemImage(7), app->mCustomCursors[CURSOR_HAND]);
  EXPECT_EQ(GetItemImage(8), nullptr);
  EXPECT_EQ(GetItemImage(3), nullptr);
  delete app;
}

TEST_F(GameAppTest, SoundReloadKeyAndTheQuitDialog) {
  GameApp* app = MakeApp();
  app->Init();
  ASSERT_TRUE(app->mInitialized);
  ResourceManager* resources = app->mResourceManager;
  const int32_t chime = resources->GetSoundId("SOUND_BTN_DOWN");
  ASSERT_GE(chime, 0);
  resources->UnloadGroup("Sounds");
  // 'A' leaves the sounds unloaded; 'S' reloads the "Sounds" group yet still returns false.
  EXPECT_FALSE(app->DebugKeyDown('A'));
  EXPECT_FALSE(resources->IsGroupLoaded("Sounds"));
  EXPECT_FALSE(app->DebugKeyDown('S'));  // never consumed
  EXPECT_TRUE(resources->IsGroupLoaded("Sounds"));
  EXPECT_GE(resources->GetSoundId("SOUND_BTN_DOWN"), 0);

  // Only the quit dialog leaving the stack with the answer yes ends the game:
  // the dialog's own answer, whatever its script table's copy says (a script
  // may write the field).
  LuaManager* lua = LuaManager::instance();
  YesNoDialog dialog;
  MenuWidget other;
  dialog.name = "YesNoDialog";
  other.name = "OptionsMenu";
  struct Case {
    MenuWidget* menu;
    int32_t event;
    int32_t answer;      // the dialog's
    const char* copied;  // the script table's field
    bool ends;
  };
  // Only the quit dialog leaving the stack (DEACTIVATED) with the answer kYes ends the game.
  // Another menu, no menu, activation, or kNo with a script copy that disagrees all leave it
  // running.
  const Case cases[] = {
      {&dialog, MENU_EVENT_DEACTIVATED, 0, "0", false}, {&dialog, MENU_EVENT_ACTIVATED, 1, "1", false},
      {&other, MENU_EVENT_DEACTIVATED, 1, "1", false},  {nullptr, MENU_EVENT_DEACTIVATED, 1, "1", false},
      {&dialog, MENU_EVENT_DEACTIVATED, YesNoDialog::kNo, "1", false},
      {&dialog, MENU_EVENT_DEACTIVATED, YesNoDialog::kYes, "2", true},
  };
  for (const Case& c : cases) {
    dialog.result = c.answer;
    // The script table is rebuilt for each case, so its copied Result always disagrees with or
    // matches the dialog as the row says.
    lua->DoString(std::string("YesNoDialog = { Result = ") + c.copied + " }");
    app->OnMenuEvent(c.menu, c.event, 0, 0);
    EXPECT_EQ(app->mShuttingDown.load(), c.ends)
        << (c.menu ? c.menu->name : "none") << " " << c.event << " " << c.answer;
  }
  delete app;
}

TEST_F(GameAppTest, ProgramInfoText) {
  GameApp* app = MakeApp();
  app->mProductVersion = "1.0";
  // 3723000 ms is 3600000 + 120000 + 3000, which shows as 01:02:03.
  app->mStartTick = GetTickCount() - 3723000;  // 1 h 2 min 3 s ago
  app->mMainThreadId = 0xBEEF;
  // Each line ends in CRLF, and the thread id is printed in upper-case hex without a prefix, so
  // 0xBEEF becomes "BEEF".
  EXPECT_EQ(app->GetProgramInfo(),
            "Product: Tamberlow\r\nVersion: 1.0\r\nTime Loaded: 01:02:03\r\nFullscreen: Yes\r\n"
            "Primary ThreadId: BEEF\r\n");
  delete app;
}

}  // namespace
}  // namespace Kite
