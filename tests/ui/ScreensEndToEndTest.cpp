// The sample screens in the running game, headless: clicks travel from SDL
// events through the window procedure and the input queue to the buttons of
// the title screen, whose script opens and closes the options and quit
// dialogs and switches to another screen behind the fading curtain; the
// presented frames and the scripts' own records are checked on the way.
#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>

#include "app/GameApp.h"
#include "platform/Clock.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "script/LuaManager.h"
#include "ui/MenuController.h"
#include "ui/CheckboxExWidget.h"
#include "ui/MenuWidget.h"
#include "ui/SliderExWidget.h"
#include "ui/StaticWidget.h"

namespace Kite {
namespace {

constexpr uint32_t kSky = 0x18344C, kPlate = 0xAA783C, kPanel = 0xECD296, kRiverSky = 0x78AAC8;

class ScreensEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    platform::SetManualClock(100000);
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    savedCwd = cwd;
    app = new GameApp();
    app->mCmdLineParsed = true;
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
    delete app;
    SetCurrentDirectoryA(savedCwd.c_str());
    platform::ResetWindowSystem();
    platform::UseManualClock(false);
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
    for (int i = 0; i < maxUpdates && (Top() != name || menus->stack.size() != 1); ++i) {
      RunUpdates(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(Top(), name);
  }
  static void Mouse(uint32_t type, int x, int y) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.clicks = 1;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    platform::InjectSdlEvent(e);
  }
  void Click(int x, int y) {
    Mouse(SDL_MOUSEMOTION, x, y);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    Mouse(SDL_MOUSEBUTTONUP, x, y);
    RunUpdates(2);
  }
  static uint32_t PixelAt(int x, int y) {
    ddraw::Frame f = ddraw::LastPresentedFrame();
    if (x >= f.width || y >= f.height) return 0xFFFFFFFFu;
    return f.At(x, y) & 0xFFFFFF;
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }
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
  static bool Between(uint32_t c, uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int x = (c >> shift) & 0xFF, lo = std::min((a >> shift) & 0xFF, (b >> shift) & 0xFF),
                hi = std::max((a >> shift) & 0xFF, (b >> shift) & 0xFF);
      if (x < static_cast<int>(lo) || x > static_cast<int>(hi)) return false;
    }
    return !Near(c, a) && !Near(c, b);
  }

  std::string savedCwd;
  GameApp* app = nullptr;
  LuaManager* lua = nullptr;
  MenuController* menus = nullptr;
};

TEST_F(ScreensEndToEndTest, TitleScreenDialogsAndTheCurtain) {
  RunUpdates(3);
  EXPECT_EQ(Top(), "MainMenu");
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
  EXPECT_TRUE(Between(PixelAt(220, 215), kSky, kPanel)) << std::hex << PixelAt(220, 215);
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
  EXPECT_PRED2(Near, PixelAt(220, 215), kSky);

  // Quit, answered no: the game goes on.
  Click(400, 392);
  RunUpdates(35);
  EXPECT_EQ(Top(), "YesNoDialog");
  Click(480, 352);
  RunUpdates(35);
  EXPECT_EQ(Top(), "MainMenu");
  EXPECT_EQ(Field("YesNoDialog", "Result"), "0");
  EXPECT_FALSE(app->mShutdownRequested);

  // Play: the curtain closes over the title, the river screen appears under it.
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
  // And back.
  Click(140, 522);
  RunUntilTop("MainMenu");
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

// The options dialog's sliders and check boxes, through the window procedure:
// its thumb dragged and its bar pressed, its boxes clicked; the dialog's
// script hears them and the frames show them.
TEST_F(ScreensEndToEndTest, OptionsDialogSlidersAndCheckBoxes) {
  constexpr uint32_t kFrameEdge = 0x3C2814, kGroove = 0x5A3C1E, kGold = 0xDCAA3C, kTick = 0x287832;
  RunUpdates(3);
  Click(400, 332);
  RunUpdates(35);
  ASSERT_EQ(Top(), "OptionsMenu");
  MenuWidget* dialog = menus->GetTop();
  auto* sound = dynamic_cast<SliderExWidget*>(dialog->FindChild("sldSound"));
  auto* music = dynamic_cast<SliderExWidget*>(dialog->FindChild("sldMusic"));
  auto* windowed = dynamic_cast<CheckboxExWidget*>(dialog->FindChild("btnWindowed"));
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(music, nullptr);
  ASSERT_NE(windowed, nullptr);
  // The frame's edge and the parchment; the sound slider at 0.8: a 16-pixel
  // knob with 204 pixels of travel, at 163 in the slider (150, 68), the dialog at (200, 150).
  EXPECT_PRED2(Near, PixelAt(201, 151), kFrameEdge);
  EXPECT_PRED2(Near, PixelAt(220, 215), kPanel);
  EXPECT_EQ(sound->thumb.width, 16);
  EXPECT_EQ(sound->thumb.x, 163);
  EXPECT_PRED2(Near, PixelAt(350 + 100, 218 + 12), kGold);  // the full part, left of the knob
  EXPECT_PRED2(Near, PixelAt(350 + 200, 218 + 12), kGroove);

  // Drag the knob to the left end: the value follows, the script counts the moves.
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
  EXPECT_GE(std::stoi(Field("OptionsMenu", "sldSoundMoves")), 2);
  EXPECT_PRED2(Near, PixelAt(350 + 100, 218 + 12), kGroove);
  // A press on the music bar right of its knob moves the value there at once.
  const float before = music->GetValue();
  Click(350 + 200, 256 + 12);
  EXPECT_GT(music->GetValue(), before);
  EXPECT_EQ(Field("OptionsMenu", "sldMusicMoves"), "1");

  // The window box: checked by a click, the tick drawn; a second click clears it.
  EXPECT_PRED2(Near, PixelAt(232 + 14, 300 + 11), kPanel);
  Click(232 + 12, 300 + 12);
  EXPECT_TRUE(windowed->IsChecked());
  EXPECT_EQ(Field("OptionsMenu", "btnWindowed"), "1");
  RunUpdates(1);
  EXPECT_PRED2(Near, PixelAt(232 + 14, 300 + 11), kTick);
  Click(232 + 12, 300 + 12);
  EXPECT_FALSE(windowed->IsChecked());
  EXPECT_EQ(Field("OptionsMenu", "btnWindowed"), "0");
  Click(232 + 12, 336 + 12);
  EXPECT_EQ(Field("OptionsMenu", "btnCursor"), "1");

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

}  // namespace
}  // namespace Kite
