// The sample screens in the running game, headless: the game opens on the
// studio logo, which goes on to the loading screen (it loads the shared group
// and the effect table) and that to the title; clicks travel from SDL events
// through the window procedure and the input queue to the buttons of the
// title screen, whose script opens and closes the options and quit dialogs
// and switches to another screen behind the fading curtain, and back behind
// the theatre curtain; the river screen plays an effect; the presented frames
// and the scripts' own records are checked on the way.
#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <thread>
#include <string>
#include <vector>
#include <algorithm>

#include "app/GameApp.h"
#include "screens/LoadingMenu.h"
#include "platform/Clock.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "resources/ResourceManager.h"
#include "scene/EffectContainer.h"
#include "scene/EffectWidget.h"
#include "script/LuaManager.h"
#include "ui/MenuController.h"
#include "ui/CheckboxExWidget.h"
#include "ui/EditExWidget.h"
#include "ui/ListViewItemWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuFactory.h"
#include "ui/MenuWidget.h"
#include "ui/ResourceLookup.h"
#include "ui/ScrollbarExWidget.h"
#include "ui/SliderExWidget.h"
#include "ui/StaticWidget.h"
#include "util/Common.h"
#include "widgets/WidgetManager.h"
#include "../GameTestSetup.h"
#include "../MouseEvents.h"
#include "../widgets/SdlInput.h"

namespace Kite {
namespace {

// The title's sky by its top left corner and under the greeting's ribbon
// at (220, 215), its buttons' face, the options dialog's parchment there (in
// the shade of the dialog's frame, 20 pixels in from its left edge), the
// face of a check box and the river's sky by its top left corner.
constexpr uint32_t kLogoBack = 0x101420, kSky = 0x1C2456, kSkyUnderRibbon = 0x4A3640, kPlate = 0xAA783C,
                   kPanel = 0xDECA94, kBoxFace = 0xECD296, kRiverSky = 0x4C709E;

class ScreensEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::SetManualClock(100000);
    ASSERT_FALSE(scratch.path().empty());
    app = new GameApp();
    app->mCmdLineParsed = true;
    // A player has played before: the main screen asks for no name.
    const std::string profiles = scratch.path() + "/" + app->mCompanyName + "/" + app->mProductName + "/profiles";
    std::filesystem::create_directories(profiles);
    std::ofstream(profiles + "/profile0.xml") << "<profile name=\"Tester\"/>";
    app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
    app->mMuteOnLostFocus = false;
    app->Init();
    ASSERT_NE(app->mHWnd, nullptr);
    ShowWindow(app->mHWnd, SW_SHOW);
    SetFocus(app->mHWnd);
    app->mLoopRunning = true;
    lua = LuaManager::instance();
    menus = MenuController::instance();
  }
  void TearDown() override {
    app->mLoopRunning = false;
    app->WaitForLoadingThread();  // a test that failed while it loaded
    delete app;
    workingFolder.Return();
    platform::ResetWindowSystem();
  }

  // Runs the main loop until it has made n more updates.
  void RunUpdates(int n) {
    const int target = app->mUpdateCount + n;
    for (int i = 0; i < 100 * n + 1000 && app->mUpdateCount < target; ++i) {
      bool updated = false;
      app->PumpStep(updated);
      platform::AdvanceClock(1);
    }
    ASSERT_GE(app->mUpdateCount, target);
  }
  // Runs updates until the screen is the top one and the switch has ended;
  // the loading thread runs in real time, so the loop gives it time.
  void RunUntilTop(const std::string& name, int maxUpdates = 1000) {
    RunWhile([&] { return Top() != name || menus->stack.size() != 1; }, maxUpdates);
    EXPECT_EQ(Top(), name);
  }
  // Runs updates while `waiting` holds: at least maxUpdates of them, with a
  // pause before each, and on a busy machine on past that until two minutes
  // of real time have gone, since the loading thread is not paced by updates.
  template <class Waiting>
  void RunWhile(Waiting waiting, int maxUpdates = 1000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int i = 0; waiting() && (i < maxUpdates || std::chrono::steady_clock::now() < deadline); ++i) {
      RunUpdates(1);
      std::this_thread::sleep_for(std::chrono::microseconds(i < maxUpdates ? 200 : 1000));
    }
  }
  static void Mouse(uint32_t type, int x, int y) { testsetup::SendMouse(type, x, y); }
  void Click(int x, int y) {
    Mouse(SDL_MOUSEMOTION, x, y);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    Mouse(SDL_MOUSEBUTTONUP, x, y);
    RunUpdates(2);
  }
  // A key pressed and let go.
  static void Key(SDL_Keycode sym, SDL_Scancode scan) {
    sdlinput::Key(true, sym, scan);
    sdlinput::Key(false, sym, scan);
  }
  // From the loading screen, once "Common" has loaded behind it, its
  // button on to the title.
  void PassTheLoadingScreen() {
    RunUntilTop("LoadingMenu");
    WidgetEx* button = menus->GetTop() != nullptr ? menus->GetTop()->FindChild("ClickButton") : nullptr;
    ASSERT_NE(button, nullptr);
    RunWhile([&] { return !button->visible; });
    ASSERT_TRUE(button->visible);
    RunUpdates(2);
    Click(400, 482);
    EXPECT_EQ(Top(), "FadeCurtainMenu");
    RunUntilTop("MainMenu");
  }
  // The game opens on the studio logo; a click skips it, and the loading
  // screen leads on to the title.
  void ToTheTitle() {
    ASSERT_EQ(Top(), "AnimateMenu");
    Click(400, 300);
    ASSERT_NO_FATAL_FAILURE(PassTheLoadingScreen());
    RunUpdates(3);
    ASSERT_EQ(Top(), "MainMenu");
  }
  static uint32_t PixelAt(int x, int y) {
    ddraw::Frame f = ddraw::LastPresentedFrame();
    if (x >= f.width || y >= f.height) return 0xFFFFFFFFu;
    return f.At(x, y) & 0xFFFFFF;
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }
  std::string Lua(const std::string& expr) {
    std::string out;
    lua->DoString("__probe = tostring(" + expr + ")");
    lua->GetGlobal("__probe", 's', &out);
    return out;
  }
  std::string Field(const char* table, const char* field) {
    std::string out;
    lua->GetTableField(table, field, 's', &out);
    return out;
  }
  // The display keeps 16 bits per pixel: colours compare within a step.
  static bool Near(uint32_t c, uint32_t e) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = (c >> shift) & 0xFF, b = (e >> shift) & 0xFF;
      if (a < b - 8 || a > b + 8) return false;
    }
    return true;
  }
  // The theatre curtain's velvet: deep red.
  static bool Velvet(uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > 40 && r > 3 * g && r > 2 * b;
  }
  static bool Between(uint32_t c, uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int x = (c >> shift) & 0xFF, lo = std::min((a >> shift) & 0xFF, (b >> shift) & 0xFF),
                hi = std::max((a >> shift) & 0xFF, (b >> shift) & 0xFF);
      if (x < static_cast<int>(lo) || x > static_cast<int>(hi)) return false;
    }
    return !Near(c, a) && !Near(c, b);
  }

  testsetup::TestClockAndSettings testSettings;
  testsetup::WorkingFolder workingFolder;
  testsetup::ScratchFolder scratch{"kite-e2e-data"};
  testsetup::DataHome dataHome{scratch.path()};
  GameApp* app = nullptr;
  LuaManager* lua = nullptr;
  MenuController* menus = nullptr;
};

// The game opens on the studio logo on the animated screen, shown at once
// (no curtain before the first screen): it plays to its end and goes on behind
// the curtain to the loading screen, and that to the title. Switched to again
// by a script, a click skips it.
TEST_F(ScreensEndToEndTest, TheGameOpensOnTheLogoWhichPlaysToItsEndOrUntilAClick) {
  ASSERT_EQ(Top(), "AnimateMenu");
  EXPECT_EQ(menus->stack.size(), 1u);
  RunUpdates(3);
  EXPECT_EQ(Field("AnimateMenu", "AniFileName"), "");  // the screen has no script table
  EXPECT_PRED2(Near, PixelAt(10, 10), kLogoBack);
  RunUpdates(100);  // the emblem has faded in
  const uint32_t emblem = PixelAt(400, 250);
  // The scene's pictures come with the group "Logo" of the manifest.
  if (LookupImage("IMAGE_SCENE_EMBLEM") != nullptr) {
    EXPECT_GT((emblem >> 16) & 0xFF, 0x80u) << std::hex << emblem;
  }
  EXPECT_EQ(Top(), "AnimateMenu");
  RunUpdates(190);
  EXPECT_EQ(Top(), "AnimateMenu");
  // Three seconds after its first update the scene ends and the curtain closes.
  for (int i = 0; i < 30 && Top() == "AnimateMenu"; ++i) RunUpdates(1);
  EXPECT_EQ(Top(), "FadeCurtainMenu");
  ASSERT_NO_FATAL_FAILURE(PassTheLoadingScreen());
  EXPECT_PRED2(Near, PixelAt(10, 10), kSky);

  const std::string logo = "SwitchMenu('AnimateMenu?ani=logo.xml&menu=MainMenu')";
  ASSERT_TRUE(lua->DoString(logo));
  RunUntilTop("AnimateMenu");
  Click(400, 300);
  EXPECT_EQ(Top(), "FadeCurtainMenu");
  RunUntilTop("MainMenu");
}

// A script that unloads the group of the dialog on show: the dialog keeps
// drawing its pictures until it is closed; then the group goes, and the next
// opening builds the dialog again on a fresh load.
TEST_F(ScreensEndToEndTest, UnloadingTheGroupOfAShownScreenWaitsUntilItIsHidden) {
  ASSERT_NO_FATAL_FAILURE(ToTheTitle());
  Click(400, 332);
  RunUpdates(32);
  ASSERT_EQ(Top(), "OptionsMenu");
  ASSERT_TRUE(IsResourceGroupLoaded("OptionsMenu"));
  ASSERT_TRUE(lua->DoString("UploadResourceGroup('OptionsMenu')"));
  RunUpdates(5);  // drawn on
  EXPECT_TRUE(IsResourceGroupLoaded("OptionsMenu"));
  EXPECT_PRED2(Near, PixelAt(220, 215), kPanel);
  Click(400, 402);
  RunUpdates(35);
  ASSERT_EQ(Top(), "MainMenu");
  EXPECT_FALSE(IsResourceGroupLoaded("OptionsMenu"));
  EXPECT_EQ(menus->FindMenu("OptionsMenu"), nullptr);
  Click(400, 332);
  RunUpdates(32);
  ASSERT_EQ(Top(), "OptionsMenu");
  EXPECT_TRUE(IsResourceGroupLoaded("OptionsMenu"));
  EXPECT_PRED2(Near, PixelAt(220, 215), kPanel);
  EXPECT_EQ(Field("OptionsMenu", "Opened"), "2");  // the script's table lives on
  EXPECT_EQ(Lua("OptionsMenu.Handle == ActivateMenu('OptionsMenu')"), "true");
}

TEST_F(ScreensEndToEndTest, TitleScreenDialogsAndTheCurtain) {
  ASSERT_NO_FATAL_FAILURE(ToTheTitle());
  EXPECT_PRED2(Near, PixelAt(10, 10), kSky);
  EXPECT_PRED2(Near, PixelAt(310, 260), kPlate);
  // Labels take their fonts from the resource manager.
  auto* play = dynamic_cast<StaticWidget*>(menus->GetTop()->FindChild("btnPlay"));
  ASSERT_NE(play, nullptr);
  EXPECT_NE(play->font, nullptr);
  EXPECT_FALSE(play->text.empty());

  // Options: the dialog fades in behind the stamp, then is the top screen.
  Click(400, 332);
  EXPECT_EQ(Field("MainMenu", "LastClicked"), "btnOptions");
  EXPECT_EQ(Top(), "StampMenu");
  RunUpdates(12);
  EXPECT_TRUE(Between(PixelAt(220, 215), kSkyUnderRibbon, kPanel)) << std::hex << PixelAt(220, 215);
  RunUpdates(20);
  EXPECT_EQ(Top(), "OptionsMenu");
  EXPECT_EQ(Field("OptionsMenu", "Opened"), "1");
  EXPECT_PRED2(Near, PixelAt(220, 215), kPanel);
  // Under the dialog the title screen takes no clicks.
  Click(400, 392);
  EXPECT_EQ(Field("MainMenu", "LastClicked"), "btnOptions");
  // Close.
  Click(400, 402);
  RunUpdates(35);
  EXPECT_EQ(Top(), "MainMenu");
  EXPECT_PRED2(Near, PixelAt(220, 215), kSkyUnderRibbon);

  // Quit, answered no: the game goes on.
  Click(400, 392);
  RunUpdates(35);
  EXPECT_EQ(Top(), "YesNoDialog");
  Click(480, 352);
  RunUpdates(35);
  EXPECT_EQ(Top(), "MainMenu");
  EXPECT_EQ(Field("YesNoDialog", "Result"), "2");
  EXPECT_FALSE(app->mShutdownRequested);

  // Play: the curtain closes over the title, and opens on the river screen.
  Click(400, 272);
  EXPECT_EQ(Top(), "FadeCurtainMenu");
  RunUpdates(40);
  EXPECT_TRUE(Between(PixelAt(10, 10), kSky, 0x000000)) << std::hex << PixelAt(10, 10);
  RunUpdates(45);
  EXPECT_PRED2(Near, PixelAt(10, 10), 0x000000u);
  RunUntilTop("RiverMenu");
  EXPECT_PRED2(Near, PixelAt(10, 10), kRiverSky);
  EXPECT_EQ(Field("RiverMenu", "From"), "MainMenu");
  EXPECT_EQ(menus->stack.size(), 1u);
  // And back, behind the theatre curtain: its panels meet in half a second.
  Click(140, 522);
  EXPECT_EQ(Top(), "AniCurtainMenu");
  const bool velvet = LookupImage("IMAGE_SCENE_CURTAIN") != nullptr;  // the group "Curtain"
  RunUpdates(20);
  EXPECT_FALSE(Velvet(PixelAt(395, 300))) << std::hex << PixelAt(395, 300);
  RunUpdates(26);  // nearly closed: the panels cover the sides
  if (velvet) {
    EXPECT_PRED1(Velvet, PixelAt(10, 300));
    EXPECT_PRED1(Velvet, PixelAt(790, 300));
  }
  EXPECT_EQ(Field("RiverMenu", "From"), "MainMenu");
  // Ten frames each way, against 80 updates each way of the fading curtain.
  for (int i = 0; i < 80 && (Top() != "MainMenu" || menus->stack.size() != 1); ++i) RunUpdates(1);
  EXPECT_EQ(Top(), "MainMenu");
  EXPECT_EQ(menus->stack.size(), 1u);
  EXPECT_PRED2(Near, PixelAt(10, 10), kSky);
  EXPECT_EQ(Field("MainMenu", "Shown"), "2");

  // Quit, answered yes: the application ends once the dialog has closed.
  Click(400, 392);
  RunUpdates(35);
  Click(100 + 220, 352);
  for (int i = 0; i < 5000 && !app->mShuttingDown; ++i) {
    bool updated = false;
    app->PumpStep(updated);
    platform::AdvanceClock(1);
  }
  EXPECT_EQ(Field("YesNoDialog", "Result"), "1");
  EXPECT_TRUE(app->mShuttingDown);
}

// The loading screen after the logo: the shared group and the effect table
// load behind it while its bar fills, then its water wheel turns and its
// button leads on to the title, which goes straight to the river. On the
// river screen the effect "glow" of the table breathes at the mill's window,
// drawn into the presented frames.
TEST_F(ScreensEndToEndTest, TheLoadingScreenLeadsToTheTitleAndOnToTheRiverWhereTheMillGlows) {
  // The silent mill's wall and its window's pane.
  // The night sky in the loading screen's picture, lit by the moon.
  constexpr uint32_t kLoadingBack = 0x31384A, kMill = 0x8E7E6A, kWindow = 0xD6B074;
  EXPECT_EQ(EffectContainer::instance()->Find("glow"), nullptr);  // not read yet
  Click(400, 300);  // on the logo
  RunUntilTop("LoadingMenu");
  auto* loading = dynamic_cast<LoadingMenu*>(menus->GetTop());
  ASSERT_NE(loading, nullptr);
  ASSERT_NE(loading->animation, nullptr);
  ASSERT_NE(loading->progress, nullptr);
  SceneObject* wheel = loading->animation->FindObject("wheel");
  ASSERT_NE(wheel, nullptr);
  EXPECT_PRED2(Near, PixelAt(10, 10), kLoadingBack);
  RunWhile([&] {
    if (loading->clickButton->visible) return false;
    EXPECT_FALSE(wheel->mPlayer.IsPlaying());  // the wheel stands until everything is in
    return true;
  });
  ASSERT_TRUE(loading->clickButton->visible);
  EXPECT_EQ(loading->progress->GetValue(), 1.0f);
  bool loaded = false;
  lua->GetTableField("LoadingMenu", "Loaded", 'b', &loaded);
  EXPECT_TRUE(loaded);
  EXPECT_NE(LookupImage("IMAGE_EFFECT_GLOW"), nullptr);  // of the group "Common"
  EXPECT_NE(EffectContainer::instance()->Find("glow"), nullptr);
  EXPECT_TRUE(wheel->mPlayer.IsPlaying());
  const float angle = wheel->mAngle;
  RunUpdates(10);
  EXPECT_NE(wheel->mAngle, angle);
  EXPECT_PRED2(Near, PixelAt(310, 482), kPlate);  // the button's face
  // The full bar (at (250, 520)) reads on the dark board it lies on: its pale
  // rim (row 6 of the bar) above its gold, the board above the bar.
  auto brightness = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
  const uint32_t board = PixelAt(400, 516), rim = PixelAt(400, 526), gold = PixelAt(400, 532);
  EXPECT_LT(brightness(board), 260u) << std::hex << board;
  EXPECT_GT(brightness(rim), brightness(board) + 200) << std::hex << rim;
  EXPECT_PRED2(Near, gold, 0xDCAA3Cu);

  Click(400, 482);
  RunUntilTop("MainMenu");
  Click(400, 272);
  bool passedLoading = false;
  RunWhile([&] {
    passedLoading = passedLoading || Top() == "LoadingMenu";
    return Top() != "RiverMenu" || menus->stack.size() != 1;
  });
  ASSERT_EQ(Top(), "RiverMenu");
  EXPECT_FALSE(passedLoading);
  EXPECT_EQ(Field("RiverMenu", "From"), "MainMenu");
  auto* glow = dynamic_cast<EffectWidget*>(menus->GetTop()->FindChild("effGlow"));
  ASSERT_NE(glow, nullptr);
  EXPECT_TRUE(glow->IsRunning());
  RunUpdates(50);
  EXPECT_GE(glow->GetLiveParticleCount(), 2u);  // the halo and some motes
  // The halo at the mill's window lights the pane, (626, 377); far from it,
  // by the foot of the wall, the wall is plain.
  auto sum = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
  const uint32_t lit = PixelAt(626, 377);
  EXPECT_PRED2(Near, PixelAt(535, 470), kMill);
  // The same frame without the effect shows the plain pane there.
  glow->SetVisible(false);
  RunUpdates(2);
  const uint32_t pane = PixelAt(626, 377);
  EXPECT_PRED2(Near, pane, kWindow);
  EXPECT_GT(sum(lit), sum(pane) + 60) << std::hex << lit;
  glow->SetVisible(true);
  RunUpdates(2);
  EXPECT_GT(sum(PixelAt(626, 377)), sum(pane) + 60);
}

// The options dialog's sliders and check boxes, through the window procedure:
// its thumb dragged and its bar pressed, its boxes clicked; the dialog shows
// and changes the application's settings (its script hears nothing of them)
// and the frames show them.
TEST_F(ScreensEndToEndTest, OptionsDialogSlidersAndCheckBoxes) {
  constexpr uint32_t kFrameEdge = 0x3C2814, kGroove = 0x5A3C1E, kGold = 0xDCAA3C, kTick = 0x287832;
  ASSERT_NO_FATAL_FAILURE(ToTheTitle());
  app->SetSfxVolume(0.8);
  app->SetMusicVolume(0.6);
  Click(400, 332);
  RunUpdates(35);
  ASSERT_EQ(Top(), "OptionsMenu");
  MenuWidget* dialog = menus->GetTop();
  auto* sound = dynamic_cast<SliderExWidget*>(dialog->FindChild("sldSound"));
  auto* music = dynamic_cast<SliderExWidget*>(dialog->FindChild("sldMusic"));
  auto* windowed = dynamic_cast<CheckboxExWidget*>(dialog->FindChild("btnWindowed"));
  auto* cursor = dynamic_cast<CheckboxExWidget*>(dialog->FindChild("btnCursor"));
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(music, nullptr);
  ASSERT_NE(windowed, nullptr);
  // The frame's dark edge (left, half way down) and the parchment; the sound slider at 0.8: a 16-pixel
  // knob with 204 pixels of travel, at 163 in the slider (150, 68), the dialog at (200, 150).
  EXPECT_PRED2(Near, PixelAt(201, 250), kFrameEdge);
  EXPECT_PRED2(Near, PixelAt(220, 215), kPanel);
  EXPECT_EQ(sound->thumb.width, 16);
  EXPECT_EQ(sound->thumb.x, 163);
  EXPECT_PRED2(Near, PixelAt(350 + 100, 218 + 12), kGold);  // the full part, left of the knob
  EXPECT_PRED2(Near, PixelAt(350 + 200, 218 + 12), kGroove);

  // Drag the knob to the left end: the value and the sound volume follow.
  const int knobX = 350 + 163 + 8, knobY = 218 + 12;
  Mouse(SDL_MOUSEMOTION, knobX, knobY);
  Mouse(SDL_MOUSEBUTTONDOWN, knobX, knobY);
  for (int x = knobX; x >= 300; x -= 40) {
    Mouse(SDL_MOUSEMOTION, x, knobY);
    RunUpdates(1);
  }
  Mouse(SDL_MOUSEBUTTONUP, 300, knobY);
  RunUpdates(2);
  EXPECT_EQ(sound->GetValue(), 0.0f);
  EXPECT_EQ(sound->thumb.x, 0);
  EXPECT_EQ(app->GetSfxVolume(), 0.0);
  EXPECT_EQ(Field("OptionsMenu", "sldSoundMoves"), "");
  EXPECT_PRED2(Near, PixelAt(350 + 100, 218 + 12), kGroove);
  // A press on the music bar right of its knob moves the value there at once.
  const float before = music->GetValue();
  Click(350 + 200, 256 + 12);
  EXPECT_GT(music->GetValue(), before);
  EXPECT_DOUBLE_EQ(app->GetMusicVolume(), music->GetValue());

  // The window box shows the display's mode; a click switches it (or, when the
  // display refuses, the box stays and a message says so), the tick drawn
  // when checked. The cursor box, checked, asks for the system cursor.
  EXPECT_EQ(windowed->IsChecked(), app->mIsWindowed);
  const bool wasWindowed = windowed->IsChecked();
  Click(232 + 12, 300 + 12);
  RunUpdates(35);
  if (Top() == "MessageDialog") {
    EXPECT_EQ(windowed->IsChecked(), wasWindowed);
    Click(400, 352);
    RunUpdates(35);
  } else {
    EXPECT_EQ(windowed->IsChecked(), !wasWindowed);
  }
  ASSERT_EQ(Top(), "OptionsMenu");
  EXPECT_EQ(windowed->IsChecked(), app->mIsWindowed);
  RunUpdates(1);
  EXPECT_PRED2(Near, PixelAt(232 + 14, 300 + 11), windowed->IsChecked() ? kTick : kBoxFace);
  const bool wasSystemCursor = cursor->IsChecked();
  Click(232 + 12, 336 + 12);
  EXPECT_EQ(cursor->IsChecked(), !wasSystemCursor);
  EXPECT_EQ(app->mCustomCursorsEnabled, !cursor->IsChecked());
  EXPECT_EQ(Field("OptionsMenu", "btnCursor"), "");

  // Closed, and opened again: the same dialog keeps its settings.
  Click(400, 402);
  RunUpdates(35);
  EXPECT_EQ(Top(), "MainMenu");
  Click(400, 332);
  RunUpdates(35);
  ASSERT_EQ(Top(), "OptionsMenu");
  EXPECT_EQ(Field("OptionsMenu", "Opened"), "2");
  auto* again = dynamic_cast<SliderExWidget*>(menus->GetTop()->FindChild("sldSound"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetValue(), 0.0f);
}

// What a profile screen's code hears of its list and its name field.
struct ProfileRecorder : ListViewListener, EditExListener {
  void OnListViewEvent(ListViewWidget*, ListViewItemWidget* item, int32_t event, intptr_t) override {
    if (event == LIST_EVENT_SELECTION || event == LIST_EVENT_PRESSED || event == LIST_EVENT_RELEASED ||
        event == LIST_EVENT_DRAGGED)
      list.push_back(std::to_string(event) + " " + WStringToString(item->text));
  }
  bool OnEditEvent(EditExWidget*, int32_t event, int32_t arg) override {
    if (event == EDIT_EVENT_CHAR) chars += static_cast<wchar_t>(arg);
    if (event == EDIT_EVENT_CHANGED) ++changes;
    return true;
  }
  std::vector<std::string> list;
  std::wstring chars;
  int changes = 0;
};

// Takes the focus and adds up the wheel notches it is given.
struct WheelProbe : WidgetEx {
  void MouseWheel(int delta) override { total += delta; }
  int total = 0;
};

// A profile chooser from the test data, in the sample game's pictures: a name
// typed into its field, profiles pressed, selected and marked in its list,
// the list scrolled by its bar's arrow held down and by its thumb dragged,
// and the wheel; all through SDL events and the window procedure.
TEST_F(ScreensEndToEndTest, ProfileListNameFieldAndScrollBar) {
  constexpr uint32_t kItem = 0xAA783C, kItemOver = 0xCCA464, kItemSelected = 0x835C2E, kItemMarked = 0xA0835F;
  constexpr uint32_t kParchment = 0xECD296, kInk = 0x502814, kBackdrop = 0x18344C;  // the test screen's
  RunUpdates(3);
  ASSERT_TRUE(app->mResourceManager->LoadGroup("OptionsMenu"));
  MenuFactory* factory = MenuFactory::instance();
  const std::string gamePrefix = factory->prefix;
  factory->prefix = std::string(KITE_TEST_DATA) + "/screens/";
  menus->Activate("ProfileList", false, false);
  factory->prefix = gamePrefix;
  RunUpdates(3);
  ASSERT_EQ(Top(), "ProfileList");
  EXPECT_EQ(Field("ProfileList", "Opened"), "1");
  MenuWidget* screen = menus->GetTop();
  auto* edit = dynamic_cast<EditExWidget*>(screen->FindChild("edtName"));
  auto* list = dynamic_cast<ListViewWidget*>(screen->FindChild("lvwProfiles"));
  auto* bar = dynamic_cast<ScrollbarExWidget*>(screen->FindChild("scbProfiles"));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(bar, nullptr);
  ProfileRecorder heard;
  list->listener = &heard;
  edit->listener = &heard;
  // Eight profiles of 40 pixels with 5 between: 365 pixels shown 200 at a time.
  std::vector<ListViewItemWidget*> items;
  for (const wchar_t* n : {L"Ann", L"Ben", L"Cleo", L"Dan", L"Eve", L"Finn", L"Gus", L"Hal"})
    items.push_back(list->AddItem(n, true));
  list->SetVScrollbar(bar);
  EXPECT_EQ(bar->maximum, 165);
  RunUpdates(2);
  // An item's face left of its text, half way down: the list at (100, 120),
  // items from (5, 5 + 45 i), the picture stretched over them.
  auto itemPixel = [&](int i) { return PixelAt(100 + 5 + 60, 120 + items[static_cast<size_t>(i)]->y + 20); };
  EXPECT_PRED2(Near, PixelAt(10, 10), kBackdrop);
  EXPECT_PRED2(Near, itemPixel(0), kItem);
  EXPECT_PRED2(Near, itemPixel(3), kItem);
  auto inkInField = [&] {
    const ddraw::Frame f = ddraw::LastPresentedFrame();
    int n = 0;
    for (int y = 64; y < 88; ++y)
      for (int x = 114; x < 300; ++x) n += Near(f.At(x, y) & 0xFFFFFF, kInk) ? 1 : 0;
    return n;
  };
  EXPECT_PRED2(Near, PixelAt(300, 76), kParchment);
  EXPECT_EQ(inkInField(), 0);

  // Typing: a click gives the field the focus; text input becomes WM_CHAR;
  // Backspace deletes as a key, its character 8 is not inserted.
  Click(150, 76);
  sdlinput::Text("Zoe");
  RunUpdates(1);
  Key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  RunUpdates(1);
  sdlinput::Text("\xC3\xAB");  // e with diaeresis
  RunUpdates(2);
  EXPECT_EQ(edit->GetText(), L"Zo\u00EB");
  EXPECT_EQ(heard.chars, L"Zoe\u00EB");
  EXPECT_EQ(heard.changes, 5);
  EXPECT_EQ(edit->caretIndex, 3);
  EXPECT_GT(inkInField(), 20);

  // A profile pressed: pressed, selected, released; its face goes dark, the
  // one under the pointer light.
  heard.list.clear();
  Click(200, 120 + 50 + 20);
  EXPECT_EQ(list->selected, items[1]);
  ASSERT_GE(heard.list.size(), 3u);
  EXPECT_EQ(heard.list[0], "3 Ben");
  EXPECT_EQ(heard.list[1], "0 Ben");
  EXPECT_EQ(heard.list.back(), "4 Ben");
  Mouse(SDL_MOUSEMOTION, 200, 120 + 5 + 20);
  RunUpdates(2);
  EXPECT_PRED2(Near, itemPixel(0), kItemOver);
  EXPECT_PRED2(Near, itemPixel(1), kItemSelected);
  // Another one: the first loses the selection. Dragging over it is heard too.
  heard.list.clear();
  Mouse(SDL_MOUSEMOTION, 200, 120 + 95 + 20);
  Mouse(SDL_MOUSEBUTTONDOWN, 200, 120 + 95 + 20);
  RunUpdates(1);
  Mouse(SDL_MOUSEMOTION, 210, 120 + 95 + 22);
  RunUpdates(1);
  Mouse(SDL_MOUSEBUTTONUP, 210, 120 + 95 + 22);
  RunUpdates(2);
  EXPECT_EQ(list->selected, items[2]);
  ASSERT_GE(heard.list.size(), 4u);
  EXPECT_EQ(heard.list[0], "3 Cleo");
  EXPECT_EQ(heard.list[1], "0 Ben");
  EXPECT_EQ(heard.list[2], "0 Cleo");
  EXPECT_NE(std::find(heard.list.begin(), heard.list.end(), "6 Cleo"), heard.list.end());
  EXPECT_EQ(heard.list.back(), "4 Cleo");
  // Marked by the screen's code: the selection is dropped and said.
  heard.list.clear();
  items[2]->SetMarked(true);
  EXPECT_EQ(heard.list, (std::vector<std::string>{"0 Cleo"}));
  Mouse(SDL_MOUSEMOTION, 700, 500);
  RunUpdates(2);
  EXPECT_PRED2(Near, itemPixel(1), kItem);
  EXPECT_PRED2(Near, itemPixel(2), kItemMarked);

  // The lower arrow held: one step at once, then a step an update after the delay.
  EXPECT_EQ(bar->GetValue(), 0);
  const int arrowX = 410 + 12, arrowY = 320 - 12;
  Mouse(SDL_MOUSEMOTION, arrowX, arrowY);
  Mouse(SDL_MOUSEBUTTONDOWN, arrowX, arrowY);
  RunUpdates(1);
  EXPECT_EQ(bar->GetValue(), 1);
  RunUpdates(bar->repeatDelay);
  EXPECT_LE(bar->GetValue(), 2);
  RunUpdates(10);
  Mouse(SDL_MOUSEBUTTONUP, arrowX, arrowY);
  RunUpdates(2);
  const int held = bar->GetValue();
  EXPECT_GE(held, 10);
  EXPECT_LE(held, 13);
  EXPECT_EQ(list->scrollY, -held);
  EXPECT_EQ(items[0]->y, 5 - held);
  EXPECT_PRED2(Near, itemPixel(1), kItem);

  // The thumb dragged to the bottom: the list shows its last profile.
  const int thumbX = 410 + bar->thumb.x + bar->thumb.width / 2, thumbY = 120 + bar->thumb.y + bar->thumb.height / 2;
  Mouse(SDL_MOUSEMOTION, thumbX, thumbY);
  Mouse(SDL_MOUSEBUTTONDOWN, thumbX, thumbY);
  RunUpdates(1);
  for (int y = thumbY; y <= 340; y += 30) {
    Mouse(SDL_MOUSEMOTION, thumbX, y);
    RunUpdates(1);
  }
  Mouse(SDL_MOUSEBUTTONUP, thumbX, 340);
  RunUpdates(2);
  EXPECT_EQ(bar->GetValue(), 165);
  EXPECT_EQ(list->scrollY, -165);
  EXPECT_EQ(items[7]->y, 5 + 7 * 45 - 165);
  EXPECT_PRED2(Near, itemPixel(7), kItem);

  // The wheel goes to the widget with the focus; the list and its bar keep
  // their places under it.
  auto* probe = new WheelProbe();
  probe->Resize(600, 400, 50, 50);
  screen->AddWidget(probe);
  app->mWidgetManager->SetFocus(probe);
  Mouse(SDL_MOUSEMOTION, 200, 200);
  sdlinput::Wheel(-2);
  sdlinput::Wheel(1);
  RunUpdates(2);
  EXPECT_EQ(probe->total, -1);  // in notches
  EXPECT_EQ(bar->GetValue(), 165);

  // Key presses and clicks on the screen itself reach its script.
  app->mWidgetManager->SetFocus(screen);
  Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  RunUpdates(2);
  EXPECT_EQ(Field("ProfileList", "Keys"), std::to_string(VK_RETURN) + " ");
  EXPECT_EQ(edit->GetText(), L"Zo\u00EB");
  Click(600, 500);
  EXPECT_EQ(Field("ProfileList", "Presses"), "1");
  EXPECT_EQ(Field("ProfileList", "LastPress"), "600,500");
}

}  // namespace
}  // namespace Kite
