// The window procedure and the deferred input queue: what is queued, what is
// coalesced, and what each queued message does to the application and the
// widgets. Driven by window messages and by synthesised SDL events.
#include <gtest/gtest.h>
#include <SDL.h>

#include <string>
#include <vector>

#include "app/KiteAppBase.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Kite {
namespace {

// Records what reaches it.
class RecordingWidget : public Widget {
 public:
  std::vector<std::string> events;
  // Each entry names the callback and its argument, such as "down 2" or "char 233"; the tests
  // compare the last entry or search for one.
  RecordingWidget() { wantsFocus = true; }
  // Records the press, then passes the count on to the base handler with 0,0 in place of the
  // coordinates, so the base class still handles the press.
  void MouseDownCount(int, int, int count) override {
    events.push_back("down " + std::to_string(count));
    Widget::MouseDownCount(0, 0, count);
  }
  void MouseUpCount(int, int, int count) override { events.push_back("up " + std::to_string(count)); }
  void MouseWheel(int delta) override { events.push_back("wheel " + std::to_string(delta)); }
  void KeyDown(int key) override { events.push_back("key " + std::to_string(key)); }
  void KeyUp(int key) override { events.push_back("keyup " + std::to_string(key)); }
  // The wchar_t is cast to int so a whole UTF-16 unit such as 0x00E9 is recorded as 233.
  void KeyChar(wchar_t c) override { events.push_back("char " + std::to_string(static_cast<int>(c))); }
  // Together with wantsFocus set in the constructor, this lets SetFocus give the widget the keys.
  bool WantsFocus() const override { return true; }
};

// The application hooks only record or decide: SetWindowed counts calls and keeps the last
// request, CloseRequest answers with allowClose, Shutdown counts calls before running the base,
// and Redraw draws nothing.
class InputApp : public KiteAppBase {
 public:
  using KiteAppBase::RegisterWindowClasses;
  int windowedSwitches = 0;
  bool lastWindowedRequest = false;
  bool allowClose = true;
  int shutdowns = 0;
  void SetWindowed(bool windowed) override {
    ++windowedSwitches;
    lastWindowedRequest = windowed;
  }
  bool CloseRequest() override { return allowClose; }
  void Shutdown() override {
    ++shutdowns;
    KiteAppBase::Shutdown();
  }
  void Redraw(const Rect*) override {}
};

class InputQueueTest : public ::testing::Test {
 protected:
  // Resets the window system and switches to the manual clock before the app exists. Both mHWnd
  // and the window's user data then link the window and the app, so calls that get only the handle
  // can reach this app.
  void SetUp() override {
    platform::ResetWindowSystem();
    platform::UseManualClock(true);
    app = new InputApp();
    app->RegisterWindowClasses();
    hwnd = CreateWindowExW(0, L"MainWindow", L"test", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    app->mHWnd = hwnd;
    SetWindowLongW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(app));
    // The same rectangle on both sides maps window coordinates unchanged, so MAKELPARAM(40, 30)
    // arrives at the widget as 40,30.
    Rect all(0, 0, 800, 600);
    app->mWidgetManager->SetMouseMapping(all, all);
    widget = new RecordingWidget();
    // The widget covers the whole 800x600 area, so every mouse position used in the tests lands on
    // it.
    widget->Resize(0, 0, 800, 600);
    app->mWidgetManager->AddWidget(widget);
  }
  // The widget is removed from the manager before it is deleted, so the manager never holds a
  // freed pointer. The window system is reset after the app is gone.
  void TearDown() override {
    app->mWidgetManager->RemoveWidget(widget);
    delete widget;
    delete app;
    platform::ResetWindowSystem();
    platform::UseManualClock(false);
  }

  // Calls the window procedure directly, bypassing the message queue, so the result is what the
  // procedure itself returns.
  LRESULT Send(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0) {
    return KiteAppBase::WindowProc(hwnd, msg, wparam, lparam);
  }
  // Only the ids, in queue order, so the list can be compared with a table row.
  std::vector<UINT> Queued() const {
    std::vector<UINT> ids;
    for (const DeferredMessage& m : app->mDeferredMessages) ids.push_back(m.message);
    return ids;
  }
  // Calls ProcessDeferredMessages until it returns false.
  void Drain() {
    while (app->ProcessDeferredMessages()) {
    }
  }

  InputApp* app = nullptr;
  HWND hwnd = nullptr;
  RecordingWidget* widget = nullptr;
};

// A row gives the messages sent, in order, and the ids expected in the queue afterwards.
struct CoalesceCase {
  const char* name;
  std::vector<UINT> sent;
  std::vector<UINT> queued;
};

// In the colour row, WM_SYSCOLORCHANGE and WM_KEYDOWN are queued. WM_DISPLAYCHANGE and the second
// WM_SYSCOLORCHANGE are dropped while a change is still waiting.
TEST_F(InputQueueTest, QueueingAndCoalescingTable) {
  const CoalesceCase cases[] = {
      {"two timers in a row leave one", {WM_TIMER, WM_TIMER}, {WM_TIMER}},
      {"timers apart are kept", {WM_TIMER, WM_KEYDOWN, WM_TIMER}, {WM_TIMER, WM_KEYDOWN, WM_TIMER}},
      {"nothing after a close", {WM_CLOSE, WM_KEYDOWN, WM_MOUSEMOVE}, {WM_CLOSE}},
      {"one colour or display change at a time",
       {WM_SYSCOLORCHANGE, WM_KEYDOWN, WM_DISPLAYCHANGE, WM_SYSCOLORCHANGE},
       {WM_SYSCOLORCHANGE, WM_KEYDOWN}},
      {"input kinds all queue",
       {WM_MOVE, WM_SIZE, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_MOUSEMOVE, WM_LBUTTONDOWN,
        WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
        WM_MBUTTONUP, WM_MOUSEWHEEL, WM_ACTIVATEAPP},
       {WM_MOVE, WM_SIZE, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_MOUSEMOVE, WM_LBUTTONDOWN,
        WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
        WM_MBUTTONUP, WM_MOUSEWHEEL, WM_ACTIVATEAPP}},
      {"painting and cursor messages are not queued", {WM_PAINT, WM_SETCURSOR, WM_ERASEBKGND}, {}},
  };
  for (const CoalesceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the queue keeps the rows independent; a leftover WM_CLOSE would otherwise block
    // every later row.
    app->mDeferredMessages.clear();
    // WM_ACTIVATEAPP goes with wparam 1, an activation; the others go with zero parameters.
    for (UINT msg : c.sent) Send(msg, msg == WM_ACTIVATEAPP ? 1 : 0, 0);
    EXPECT_EQ(Queued(), c.queued);
  }
}

TEST_F(InputQueueTest, WindowProcedureResults) {
  EXPECT_EQ(Send(WM_CLOSE), 0);  // never destroyed by the system
  EXPECT_TRUE(IsWindow(hwnd));
  // The close just queued would block what follows, as the table shows, so it is cleared.
  app->mDeferredMessages.clear();
  EXPECT_EQ(Send(WM_SYSKEYDOWN, 'X'), 0);  // Alt combinations are swallowed
  EXPECT_EQ(Send(WM_SETCURSOR), 1);
  EXPECT_EQ(Send(WM_ERASEBKGND), 1);
  // Alt with Enter and Alt with a letter both return 0 rather than going to the default handling.
  EXPECT_EQ(Send(WM_SYSCHAR, '\r'), 0);
  EXPECT_EQ(Send(WM_SYSCHAR, 'r'), 0);
  Send(WM_KEYDOWN, VK_CONTROL);
  EXPECT_TRUE(app->mCtrlDown);
  Send(WM_SYSKEYDOWN, VK_MENU);
  EXPECT_TRUE(app->mAltDown);
  Send(WM_KEYUP, VK_CONTROL);
  EXPECT_FALSE(app->mCtrlDown);
  // A disabled window also withholds permission for the screen saver.
  Send(WM_ENABLE, 0);
  EXPECT_TRUE(app->mWindowDisabled);
  EXPECT_FALSE(app->AllowScreenSaver());
  Send(WM_ENABLE, 1);
  EXPECT_FALSE(app->mWindowDisabled);
  // While a popup shows, nothing is queued.
  app->mDeferredMessages.clear();
  // With a popup up, even a plain key press leaves the queue empty.
  app->mPopupActive = true;
  Send(WM_KEYDOWN, 'A');
  EXPECT_TRUE(Queued().empty());
}

// The left button gives positive counts, the right button negative ones and the middle button 3.
// The wheel reports its delta in steps of 120, cut toward zero: -240 gives -2, 120 gives 1 and 100
// gives 0.
TEST_F(InputQueueTest, MouseMessagesReachWidgetsWithSignedCounts) {
  struct Step {
    UINT msg;
    WPARAM wparam;
    const char* expect;  // last recorded event, or "" for none
  };
  const Step steps[] = {
      {WM_LBUTTONDOWN, 0, "down 1"},  {WM_LBUTTONUP, 0, "up 1"},     {WM_LBUTTONDBLCLK, 0, "down 2"},
      {WM_LBUTTONUP, 0, "up 1"},      {WM_RBUTTONDOWN, 0, "down -1"}, {WM_RBUTTONUP, 0, "up -1"},
      {WM_RBUTTONDBLCLK, 0, "down -2"}, {WM_RBUTTONUP, 0, "up -1"},   {WM_MBUTTONDOWN, 0, "down 3"},
      {WM_MBUTTONUP, 0, "up 3"},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), "wheel -2"},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), "wheel 1"},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, 100), "wheel 0"},
  };
  app->mWidgetManager->SetFocus(widget);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.expect);
    widget->events.clear();
    // Each step is queued by Send, then handled by Drain before its last event is checked.
    Send(s.msg, s.wparam, MAKELPARAM(40, 30));
    Drain();
    // ASSERT ends the test at once, so back() is never called on an empty list.
    ASSERT_FALSE(widget->events.empty());
    EXPECT_EQ(widget->events.back(), s.expect);
  }
  EXPECT_TRUE(app->mMouseIn);
}

// Both buttons take the capture. Releasing the right button keeps it while the left is still down,
// and only the last release frees it.
TEST_F(InputQueueTest, RightReleaseWhileLeftHeldKeepsCapture) {
  Send(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
  Send(WM_RBUTTONDOWN, 0, MAKELPARAM(10, 10));
  Drain();
  EXPECT_EQ(GetCapture(), hwnd);
  Send(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
  Drain();
  EXPECT_EQ(GetCapture(), hwnd);
  Send(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  Drain();
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputQueueTest, KeysCharsAndAltEnter) {
  app->mWidgetManager->SetFocus(widget);
  Send(WM_KEYDOWN, 'A');
  // 0x00E9 must arrive as 233.
  Send(WM_CHAR, 0x00E9);  // a whole UTF-16 unit, not cut to a byte
  Send(WM_KEYUP, 'A');
  Drain();
  EXPECT_EQ(widget->events, (std::vector<std::string>{"key 65", "char 233", "keyup 65"}));

  // Alt+Enter in a window asks for full screen: one SetWindowed call with false.
  app->mIsWindowed = true;
  Send(WM_SYSKEYDOWN, VK_RETURN);
  Drain();
  EXPECT_EQ(app->windowedSwitches, 1);
  EXPECT_FALSE(app->lastWindowedRequest);
  // After a fall-back, Alt+Enter does nothing.
  app->mFellBackToWindowed = true;
  Send(WM_SYSKEYDOWN, VK_RETURN);
  Drain();
  EXPECT_EQ(app->windowedSwitches, 1);
}

TEST_F(InputQueueTest, MinimiseMutesAndRestoreUnmutes) {
  app->mMuteOnLostFocus = true;
  Send(WM_SIZE, SIZE_MINIMIZED);
  Drain();
  EXPECT_TRUE(app->mMinimized);
  EXPECT_FALSE(app->mHasFocus);
  EXPECT_TRUE(app->IsMuted());
  // Cleared first, so the check below shows that restoring marks the widget for drawing again.
  widget->dirty = false;
  Send(WM_SIZE, SIZE_RESTORED);
  Drain();
  EXPECT_FALSE(app->mMinimized);
  EXPECT_TRUE(app->mHasFocus);
  EXPECT_FALSE(app->IsMuted());
  EXPECT_TRUE(widget->dirty);
  // Maximising asks for full screen, the same SetWindowed(false) as Alt+Enter.
  Send(WM_SIZE, SIZE_MAXIMIZED);
  Drain();
  EXPECT_EQ(app->windowedSwitches, 1);
  EXPECT_FALSE(app->lastWindowedRequest);
}

TEST_F(InputQueueTest, CloseAsksTheApplication) {
  // A refused close runs no Shutdown and leaves mShuttingDown false; an accepted one runs Shutdown
  // exactly once.
  app->allowClose = false;
  Send(WM_CLOSE);
  Drain();
  EXPECT_EQ(app->shutdowns, 0);
  EXPECT_FALSE(app->mShuttingDown);
  app->allowClose = true;
  Send(WM_CLOSE);
  Drain();
  EXPECT_EQ(app->shutdowns, 1);
  EXPECT_TRUE(app->mShuttingDown);
  EXPECT_TRUE(app->mCloseRequested);
}

TEST_F(InputQueueTest, FocusLossReleasesKeysAndCapture) {
  app->mWidgetManager->SetFocus(widget);
  // Holds Q and the left button, then deactivates the app.
  Send(WM_KEYDOWN, 'Q');
  Send(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  Drain();
  widget->events.clear();
  Send(WM_ACTIVATEAPP, 0);
  Drain();
  EXPECT_FALSE(app->mActive);
  EXPECT_FALSE(app->mHasFocus);
  // The held key goes up and the held button is released on the widget.
  EXPECT_NE(std::find(widget->events.begin(), widget->events.end(), "keyup 81"), widget->events.end());
  EXPECT_NE(std::find(widget->events.begin(), widget->events.end(), "up 1"), widget->events.end());
  // The widget that took the press is forgotten along with the button.
  EXPECT_EQ(app->mWidgetManager->lastDownWidget, nullptr);
  Send(WM_ACTIVATEAPP, 1);
  Drain();
  EXPECT_TRUE(app->mHasFocus);
}

// The real path: SDL events through the platform's message pump, the window
// procedure and the queue.
TEST_F(InputQueueTest, SynthesisedSdlEventsReachTheQueue) {
  SetActiveWindow(hwnd);
  SetFocus(hwnd);
  app->mWidgetManager->SetFocus(widget);
  // Zero-initialised, so every field not set below is zero; for the text event that also ends the
  // string after 'b'.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_b;
  key.key.keysym.scancode = SDL_SCANCODE_B;
  platform::InjectSdlEvent(key);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.text[0] = 'b';
  platform::InjectSdlEvent(text);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_RIGHT;
  // A right press with two clicks must become WM_RBUTTONDBLCLK, which the widget sees as "down
  // -2".
  button.button.clicks = 2;
  button.button.x = 20;
  button.button.y = 30;
  platform::InjectSdlEvent(button);
  MSG msg;
  // The platform pump turns the injected events into window messages; TranslateMessage and
  // DispatchMessageA carry them to the window procedure, which queues them.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  std::vector<UINT> queued = Queued();
  EXPECT_NE(std::find(queued.begin(), queued.end(), WM_KEYDOWN), queued.end());
  EXPECT_NE(std::find(queued.begin(), queued.end(), WM_CHAR), queued.end());
  EXPECT_NE(std::find(queued.begin(), queued.end(), WM_RBUTTONDBLCLK), queued.end());
  Drain();
  // The key arrives as the virtual key 66 ('B'), the text as the character 98 ('b').
  EXPECT_NE(std::find(widget->events.begin(), widget->events.end(), "key 66"), widget->events.end());
  EXPECT_NE(std::find(widget->events.begin(), widget->events.end(), "char 98"), widget->events.end());
  EXPECT_NE(std::find(widget->events.begin(), widget->events.end(), "down -2"), widget->events.end());
}

// The window timer decides when an opened web address counts as done: after
// 8 s away from the program, once the timer has run 5 s without a break.
TEST_F(InputQueueTest, TimerEndsAPendingWebAddress) {
  // The clock starts at 50000 ms with the timer period just begun. 90 ticks of 100 ms cover 9 s.
  app->mLoopRunning = true;
  platform::SetManualClock(50000);
  app->mLastTimerTick = GetTickCount();
  app->mTimerPeriodStart = app->mLastTimerTick;
  app->OpenUrl("https://example.org/", true);
  ASSERT_TRUE(app->mUrlPending);
  app->mActive = false;
  // Timer ticks every 100 ms for 9 s.
  for (int i = 0; i < 90; ++i) {
    platform::AdvanceClock(100);
    Send(WM_TIMER, 100);
    Drain();
    // Stops as soon as the address is done, so the 8000 ms check measures the moment it ended.
    if (!app->mUrlPending) break;
  }
  EXPECT_FALSE(app->mUrlPending);
  EXPECT_TRUE(app->mShuttingDown);  // it asked to shut down after the address
  EXPECT_GE(GetTickCount() - app->mLastUrlTime, 8000u);
}

// Traced: 100 ticks reach 10 s, the gap 11 s, and 20 more ticks 13 s, only 2 s unbroken, so the
// address is still pending. After 40 more ticks the clock is at 17 s, 6 s unbroken, and it is
// done.
TEST_F(InputQueueTest, TimerGapRestartsTheUninterruptedPeriod) {
  app->mLoopRunning = true;
  platform::SetManualClock(80000);
  app->mLastTimerTick = GetTickCount();
  app->mTimerPeriodStart = app->mLastTimerTick;
  app->OpenUrl("https://example.org/x", false);
  app->mActive = true;
  // 13 s of ticks, but with a 1 s gap after 10 s: the 5 s of uninterrupted
  // timer are not reached again before the end.
  for (int i = 0; i < 100; ++i) {
    platform::AdvanceClock(100);
    Send(WM_TIMER, 100);
    Drain();
  }
  // The clock moves with no WM_TIMER sent, which is the break in the timer.
  platform::AdvanceClock(1000);
  for (int i = 0; i < 20; ++i) {
    platform::AdvanceClock(100);
    Send(WM_TIMER, 100);
    Drain();
  }
  EXPECT_TRUE(app->mUrlPending);
  for (int i = 0; i < 40; ++i) {
    platform::AdvanceClock(100);
    Send(WM_TIMER, 100);
    Drain();
  }
  EXPECT_FALSE(app->mUrlPending);  // active after 12 s: opened
  EXPECT_FALSE(app->mShuttingDown);
}

TEST_F(InputQueueTest, WindowMovesAreRemembered) {
  app->mIsWindowed = true;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  MoveWindow(hwnd, 123, 45, 800, 600, FALSE);
  // Cleared so that only the WM_MOVE sent next is processed.
  app->mDeferredMessages.clear();
  Send(WM_MOVE);
  Drain();
  // WM_MOVE was sent with lparam 0, yet 123,45 are expected: the position comes from the window
  // itself.
  EXPECT_EQ(app->mPreferredX, 123);
  EXPECT_EQ(app->mPreferredY, 45);
}

TEST_F(InputQueueTest, NotificationFromASecondInstanceRestoresTheWindow) {
  app->mNotifyMessage = RegisterWindowMessageW(L"NotifyTest");
  ShowWindow(hwnd, SW_SHOW);
  ShowWindow(hwnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(hwnd));
  // The registered message returns 0 and brings the minimised window back, so IsIconic turns
  // false.
  EXPECT_EQ(Send(app->mNotifyMessage, 0, 0), 0);
  EXPECT_FALSE(IsIconic(hwnd));
}

}  // namespace
}  // namespace Kite
