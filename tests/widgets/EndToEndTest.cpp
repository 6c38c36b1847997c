// The whole path of input and drawing in the running program, headless: SDL
// events are translated into window messages, queued by the window procedure,
// handed by the main loop to the widget manager and routed to a small widget
// tree, whose drawing reaches the frame the display presents.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/KiteAppBase.h"
#include "graphics/Graphics.h"
#include "platform/Clock.h"
#include "platform/DDraw.h"
#include "platform/Modules.h"
#include "platform/Present.h"
#include "platform/Window.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"
#include "SdlInput.h"

namespace Kite {
namespace {

using namespace sdlinput;

using Strings = std::vector<std::string>;

// A filled rectangle that logs the input it receives.
class Box : public Widget {
 public:
  Box(Strings* log, std::string boxName, int bx, int by, int w, int h, const Color& c)
      : name(std::move(boxName)), mLog(log) {
    Resize(bx, by, w, h);
    SetColor(0, c);
  }
  void Draw(Graphics* g) override {
    g->SetColor(GetColor(0));
    g->FillRect(0, 0, width, height);
  }
  void MouseDown(int mx, int my, int button, int count) override {
    Log("down " + Pt(mx, my) + " b" + std::to_string(button) + " c" + std::to_string(count));
    if (onDown) onDown(mx, my);
  }
  void MouseUp(int mx, int my, int button, int count) override {
    Log("up " + Pt(mx, my) + " b" + std::to_string(button) + " c" + std::to_string(count));
  }
  void MouseDrag(int mx, int my) override {
    Log("drag " + Pt(mx, my));
    if (onDrag) onDrag(mx, my);
  }
  void MouseWheel(int delta) override { Log("wheel " + std::to_string(delta)); }
  void KeyDown(int key) override {
    Log("keydown " + std::to_string(key));
    Widget::KeyDown(key);
  }
  void KeyUp(int key) override { Log("keyup " + std::to_string(key)); }
  void KeyChar(wchar_t c) override { Log("char " + std::to_string(static_cast<int>(c))); }
  void GotFocus() override {
    Widget::GotFocus();
    if (focusColor.alpha != 0) SetColor(0, focusColor);
  }
  Color focusColor{0, 0, 0, 0};

  ~Box() override {
    if (deleted != nullptr) *deleted = true;
  }
  void Update() override {
    Widget::Update();
    if (onUpdate) onUpdate();
  }

  std::string name;
  bool* deleted = nullptr;
  std::function<void()> onUpdate;
  std::function<void(int, int)> onDown;
  std::function<void(int, int)> onDrag;

 private:
  static std::string Pt(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
  void Log(const std::string& e) { mLog->push_back(name + ":" + e); }
  Strings* mLog;
};

class WidgetApp : public KiteAppBase {
 public:
  WidgetApp() {
    mProductName = "WidgetEndToEnd";
    mRegKey = "SOFTWARE\\Ostrel\\WidgetEndToEnd";
    mWidth = 320;
    mHeight = 240;
    mMuteOnLostFocus = false;
  }
};

const Color kGray(64, 64, 64), kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255),
    kYellow(255, 255, 0);

// An opaque fill as the 32-bit screen surface holds it: each channel c
// packed as (c * 0xFF) >> 8 (255 shows as 254).
uint32_t Rgb(const Color& c) {
  auto pack = [](int v) { return static_cast<uint32_t>(v) * 0xFF >> 8; };
  return pack(c.red) << 16 | pack(c.green) << 8 | pack(c.blue);
}

int NoSound() { return 0; }

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::UseManualClock(true);
    platform::SetManualClock(100000);
    gAppIsIdle = false;
    gDisplayLost = false;
    // The program runs silent without a sound device; a build without the
    // sound module still lets the application start.
    if (HMODULE sound = LoadLibraryA("dsound.dll"))
      FreeLibrary(sound);
    else
      platform::RegisterBuiltinModule("dsound.dll", {platform::Export("WidgetTestPlaceholder", &NoSound)});
    app = new WidgetApp();
    app->Init();
    ASSERT_NE(app->mHWnd, nullptr);
    ASSERT_NE(app->mWidgetManager->screenImage, nullptr);
    ShowWindow(app->mHWnd, SW_SHOW);
    SetFocus(app->mHWnd);
    app->mLoopRunning = true;

    WidgetManager* mgr = app->mWidgetManager;
    panel = new Box(&log, "panel", 0, 0, 320, 240, kGray);
    button = new Box(&log, "button", 20, 20, 80, 40, kRed);
    knob = new Box(&log, "knob", 150, 20, 20, 20, kBlue);
    field = new Box(&log, "field", 20, 100, 200, 30, kWhite);
    field->wantsFocus = true;
    field->focusColor = kYellow;
    mgr->AddWidget(panel);
    panel->AddWidget(button);
    panel->AddWidget(knob);
    panel->AddWidget(field);

    button->onDown = [this](int, int) { button->SetColor(0, kGreen); };
    knob->onDown = [this](int mx, int my) {
      grabX = mx;
      grabY = my;
    };
    knob->onDrag = [this](int mx, int my) { knob->Move(knob->x + mx - grabX, knob->y + my - grabY); };
  }

  void TearDown() override {
    if (app != nullptr) {
      app->mWidgetManager->RemoveWidget(panel);
      panel->RemoveAllWidgets(true, true);
      delete panel;
      app->mLoopRunning = false;
      delete app;
    }
    platform::ResetWindowSystem();
    platform::UseManualClock(false);
  }

  // Runs passes of the main loop until the input is handled and every change
  // it made was drawn and presented (the manual clock moves with the loop's
  // own sleeps).
  void Settle() {
    bool pumped = false;  // a pass has taken the window messages since the events were made
    bool drained = false;
    for (int i = 0; i < 400; ++i) {
      bool updated = false;
      if (app->mLoopState == 0 || app->mLoopState == 3) pumped = true;
      app->PumpStep(updated);
      if (!drained) {
        drained = pumped && app->mDeferredMessages.empty();
      } else if (app->mLoopState == 3 && !AnythingDirty()) {
        return;
      }
      platform::AdvanceClock(1);
    }
    ADD_FAILURE() << "the loop did not settle";
  }
  bool AnythingDirty() const {
    for (const Widget* w : app->mWidgetManager->children)
      if (w->dirty) return true;
    return false;
  }

  // Runs passes of the main loop until it has run n more updates.
  void RunUpdates(int n) {
    const int target = app->mUpdateCount + n;
    for (int i = 0; i < 2000 && app->mUpdateCount < target; ++i) {
      bool updated = false;
      app->PumpStep(updated);
      platform::AdvanceClock(1);
    }
    EXPECT_GE(app->mUpdateCount, target) << "the loop did not update";
  }

  // Runs passes of the main loop until every queued input event was handled.
  void Drain() {
    bool pumped = false;  // a pass has taken the window messages since the events were made
    for (int i = 0; i < 400; ++i) {
      bool updated = false;
      if (app->mLoopState == 0 || app->mLoopState == 3) pumped = true;
      app->PumpStep(updated);
      if (pumped && app->mDeferredMessages.empty() && app->mLoopState != 0) return;
      platform::AdvanceClock(1);
    }
    ADD_FAILURE() << "the input queue did not drain";
  }

  static void Motion(int x, int y, uint32_t state = 0) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = state;
    platform::InjectSdlEvent(e);
  }
  static void Button(bool down, int x, int y, uint8_t which, uint8_t clicks) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.x = x;
    e.button.y = y;
    e.button.button = which;
    e.button.clicks = clicks;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    platform::InjectSdlEvent(e);
  }
  static void Click(int x, int y, uint8_t which, uint8_t clicks) {
    Motion(x, y);
    Button(true, x, y, which, clicks);
    Button(false, x, y, which, clicks);
  }

  Strings Of(const std::string& who) const {
    Strings out;
    for (const std::string& e : log)
      if (e.compare(0, who.size() + 1, who + ":") == 0) out.push_back(e);
    return out;
  }
  static uint32_t PixelAt(int x, int y) {
    ddraw::Frame f = ddraw::LastPresentedFrame();
    if (x >= f.width || y >= f.height) return 0xFFFFFFFFu;
    return f.At(x, y) & 0xFFFFFF;
  }

  WidgetApp* app = nullptr;
  Strings log;
  Box *panel = nullptr, *button = nullptr, *knob = nullptr, *field = nullptr;
  int grabX = 0, grabY = 0;
};

TEST_F(EndToEndTest, TreeIsDrawnIntoThePresentedFrame) {
  Settle();
  EXPECT_EQ(PixelAt(5, 5), Rgb(kGray));
  EXPECT_EQ(PixelAt(30, 30), Rgb(kRed));
  EXPECT_EQ(PixelAt(155, 25), Rgb(kBlue));
  EXPECT_EQ(PixelAt(30, 110), Rgb(kWhite));
}

TEST_F(EndToEndTest, ClicksReachTheWidgetAndChangeTheFrame) {
  Settle();
  Click(30, 30, SDL_BUTTON_LEFT, 1);
  Settle();
  Click(30, 30, SDL_BUTTON_RIGHT, 2);   // right double click
  Click(40, 35, SDL_BUTTON_MIDDLE, 1);
  Settle();
  // Every mouse message moves the mouse first: a release while a button is
  // held reaches the capturing widget as a drag, then as the release.
  EXPECT_EQ(Of("button"),
            (Strings{"button:down 10,10 b0 c1", "button:drag 10,10", "button:up 10,10 b0 c1", "button:down 10,10 b1 c2",
                     "button:drag 10,10", "button:up 10,10 b1 c1", "button:down 20,15 b2 c1", "button:drag 20,15",
                     "button:up 20,15 b2 c1"}));
  EXPECT_EQ(PixelAt(30, 30), Rgb(kGreen));
  EXPECT_EQ(PixelAt(5, 5), Rgb(kGray));
}

TEST_F(EndToEndTest, HoverShowsTheHandCursorOverAWidgetThatAsksForIt) {
  button->showsFinger = true;
  Settle();
  Motion(30, 30);
  Drain();
  EXPECT_TRUE(button->isOver);
  EXPECT_EQ(app->mCursorId, CURSOR_HAND);
  Motion(5, 5);
  Drain();
  EXPECT_FALSE(button->isOver);
  EXPECT_EQ(app->mCursorId, CURSOR_POINTER);
}

TEST_F(EndToEndTest, WidgetsDeleteThemselvesThroughTheApplicationQueue) {
  bool closeDeleted = false, flashDeleted = false;
  Box* close = new Box(&log, "close", 250, 200, 40, 20, kRed);
  close->deleted = &closeDeleted;
  close->onDown = [this, close](int, int) {
    panel->RemoveWidget(close);
    app->SafeDeleteWidget(close);  // still running its own handler
  };
  Box* flash = new Box(&log, "flash", 250, 150, 40, 20, kGreen);
  flash->deleted = &flashDeleted;
  flash->onUpdate = [this, flash]() {
    if (flash->updateCount == 2) {
      panel->RemoveWidget(flash);
      app->SafeDeleteWidget(flash);  // in the middle of the update walk
    }
  };
  panel->AddWidget(close);
  panel->AddWidget(flash);
  Settle();
  Click(260, 205, SDL_BUTTON_LEFT, 1);
  RunUpdates(3);
  Settle();
  EXPECT_TRUE(closeDeleted);
  EXPECT_TRUE(flashDeleted);
  EXPECT_TRUE(app->mSafeDeleteList.empty());
  EXPECT_EQ(panel->children.size(), 3u);
  EXPECT_EQ(PixelAt(260, 205), Rgb(kGray));
  EXPECT_EQ(PixelAt(260, 155), Rgb(kGray));
  // Leaving the tree while it held the mouse, it got its button back at once;
  // the release itself found nobody.
  EXPECT_EQ(Of("close"), (Strings{"close:down 10,5 b0 c1", "close:up 10,5 b0 c1"}));
}

TEST_F(EndToEndTest, DragMovesTheCapturingWidget) {
  Settle();
  Motion(155, 25);
  Button(true, 155, 25, SDL_BUTTON_LEFT, 1);
  Motion(180, 50, SDL_BUTTON_LMASK);
  Motion(205, 75, SDL_BUTTON_LMASK);
  Button(false, 205, 75, SDL_BUTTON_LEFT, 1);
  Settle();
  EXPECT_EQ(Of("knob").front(), "knob:down 5,5 b0 c1");
  EXPECT_EQ(Of("knob").back(), "knob:up 5,5 b0 c1");
  EXPECT_EQ(knob->x, 200);
  EXPECT_EQ(knob->y, 70);
  EXPECT_EQ(PixelAt(205, 75), Rgb(kBlue));
  EXPECT_EQ(PixelAt(155, 25), Rgb(kGray));  // the old place was repainted
}

TEST_F(EndToEndTest, KeysAndWheelReachTheFocusWidget) {
  Settle();
  Click(30, 110, SDL_BUTTON_LEFT, 1);  // the field takes the focus
  Key(true, SDLK_a, SDL_SCANCODE_A);
  Text("a");
  Key(false, SDLK_a, SDL_SCANCODE_A);
  Wheel(-2);
  Settle();
  EXPECT_EQ(app->mWidgetManager->focusWidget, field);
  EXPECT_EQ(Of("field"), (Strings{"field:down 10,10 b0 c1", "field:drag 10,10", "field:up 10,10 b0 c1",
                                  "field:keydown 65", "field:char 97", "field:keyup 65", "field:wheel -2"}));
  EXPECT_EQ(PixelAt(30, 110), Rgb(kYellow));  // the focus shows in the frame
}

}  // namespace
}  // namespace Kite
