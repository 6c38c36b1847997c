// Drives a window procedure with synthesised SDL events (headless) and checks the
// Win32 messages it receives.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "platform/Win32.h"

namespace {

// Registered as a gtest global environment, so InitProcess runs once with a one-argument argv
// before any test in the binary.
class Utf8Process : public ::testing::Environment {
 public:
  void SetUp() override {
    char arg0[] = "test_platform";
    char* argv[] = {arg0, nullptr};
    platform::InitProcess(1, argv);
  }
};
// Keeping the result at namespace scope makes the registration run during static initialisation,
// which is before RUN_ALL_TESTS.
const auto* const kProcess = ::testing::AddGlobalTestEnvironment(new Utf8Process);

// Received is one call into TestProc. gLog keeps these calls in the order they were dispatched.
struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

// TestProc appends to gLog and the tests read it. SetUp clears it after the initial show, so each
// test starts from an empty log.
std::vector<Received> gLog;
bool gLogAll = false;

// Interesting lists the messages that are always logged. Any other message is logged only while
// gLogAll is true, which tests set when they look for WM_USER or registered ids.
bool Interesting(UINT msg) {
  switch (msg) {
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_SYSCHAR:
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MOUSEWHEEL:
    case WM_ACTIVATEAPP: case WM_SIZE: case WM_CLOSE: case WM_SYSCOMMAND: case WM_TIMER: case WM_PAINT:
    case WM_MOVE: case WM_SETCURSOR: case WM_DESTROY:
      return true;
    default:
      return gLogAll;
  }
}

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (Interesting(msg)) gLog.push_back({hwnd, msg, wparam, lparam});
  // Like the game's procedure: closing is handled by the program itself.
  if (msg == WM_CLOSE) return 0;
  // Alt combinations other than Alt+F4 stop here. Only Alt+F4 reaches DefWindowProcW, which turns
  // it into SC_CLOSE and then WM_CLOSE. Because WM_CLOSE returns 0, the window survives.
  if (msg == WM_SYSKEYDOWN && wparam != VK_F4) return 0;
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

class WindowTest : public ::testing::Test {
 protected:
  // Each test runs headless on a fresh window system with the manual clock, so timers and waits
  // move only through AdvanceClock or a wait.
  void SetUp() override {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::UseManualClock(true);
    WNDCLASSW wc{};
    // Only MainWindow has CS_DBLCLKS; InvisWindow lacks it so double-click translation can be
    // compared.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &TestProc;
    wc.lpszClassName = L"MainWindow";
    ASSERT_NE(RegisterClassW(&wc), 0);
    WNDCLASSW plain{};
    plain.lpfnWndProc = &TestProc;
    plain.lpszClassName = L"InvisWindow";
    ASSERT_NE(RegisterClassW(&plain), 0);
    mHwnd = CreateWindowExW(0, L"MainWindow", L"Test", WS_POPUPWINDOW | WS_DLGFRAME, 10, 20, 800, 600, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(mHwnd, nullptr);
    // Showing the window produces activation and size messages. They are pumped and the log is
    // cleared, so each test sees only its own messages.
    ShowWindow(mHwnd, SW_SHOW);
    Pump();
    gLog.clear();
    gLogAll = false;
  }
  void TearDown() override {
    platform::ResetWindowSystem();
    // TearDown returns to the real clock so the manual clock does not leak into other tests.
    platform::UseManualClock(false);
  }

  // Pump drains the queue and translates each message, which is what produces WM_CHAR after key
  // downs. The guard stops after 999 dispatches, so a message that keeps reposting cannot hang a
  // test.
  static void Pump() {
    MSG m;
    int guard = 0;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && ++guard < 1000) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }

  // Key builds one SDL key event; repeat sets SDL's repeat flag, and mod carries the modifiers.
  // Injected events are pending input and become window messages when the queue is read.
  static void Key(SDL_Scancode sc, SDL_Keycode sym, bool down, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    platform::InjectSdlEvent(e);
  }
  static void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // At most one byte less than the text field is copied, so the zeroed last byte keeps the
    // string terminated.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    platform::InjectSdlEvent(e);
  }
  // clicks is SDL's click count: 1 for a single click, 2 for the second press of a double click.
  static void Button(Uint8 button, bool down, int x, int y, Uint8 clicks = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    platform::InjectSdlEvent(e);
  }
  static void Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    platform::InjectSdlEvent(e);
  }
  static void WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    platform::InjectSdlEvent(e);
  }

  // The logged messages of the given kinds, in order.
  static std::vector<Received> Only(std::initializer_list<UINT> kinds) {
    std::vector<Received> out;
    for (const Received& r : gLog)
      for (UINT k : kinds)
        if (r.msg == k) out.push_back(r);
    return out;
  }

  HWND mHwnd = nullptr;
};

TEST_F(WindowTest, KeysGiveVirtualKeyCodesAndLParamBits) {
  struct Case {
    SDL_Scancode sc;
    SDL_Keycode sym;
    WPARAM vk;
  };
  // Left and right Shift both map to VK_SHIFT and right Ctrl to VK_CONTROL, not to side-specific
  // codes. Keypad keys get their own codes, and semicolon and slash map to VK_OEM_1 and VK_OEM_2.
  // Page Down is VK_NEXT.
  const Case cases[] = {
      {SDL_SCANCODE_A, SDLK_a, 'A'},          {SDL_SCANCODE_Z, SDLK_z, 'Z'},
      {SDL_SCANCODE_7, SDLK_7, '7'},          {SDL_SCANCODE_F1, SDLK_F1, VK_F1},
      {SDL_SCANCODE_F12, SDLK_F12, VK_F12},   {SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT},
      {SDL_SCANCODE_UP, SDLK_UP, VK_UP},      {SDL_SCANCODE_HOME, SDLK_HOME, VK_HOME},
      {SDL_SCANCODE_END, SDLK_END, VK_END},   {SDL_SCANCODE_DELETE, SDLK_DELETE, VK_DELETE},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, VK_SHIFT}, {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VK_SHIFT},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, VK_CONTROL}, {SDL_SCANCODE_KP_5, SDLK_KP_5, VK_NUMPAD5},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, VK_ADD}, {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, VK_OEM_1},
      {SDL_SCANCODE_SLASH, SDLK_SLASH, VK_OEM_2},   {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, VK_NEXT},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE},
  };
  for (const Case& c : cases) {
    gLog.clear();
    Key(c.sc, c.sym, true);
    Key(c.sc, c.sym, false);
    Pump();
    const auto keys = Only({WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(keys.size(), 2u) << c.vk;
    EXPECT_EQ(keys[0].msg, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(keys[0].wparam, c.vk);
    EXPECT_EQ(keys[1].msg, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(keys[1].wparam, c.vk);
    // In Win32 key lParam, bits 0-15 are the repeat count, 16-23 the scan code, 24 the extended
    // flag, 29 Alt context, 30 the previous state and 31 the transition. So a first press has top
    // bits 00 and a release has 11.
    const DWORD down = static_cast<DWORD>(keys[0].lparam), up = static_cast<DWORD>(keys[1].lparam);
    EXPECT_EQ(down & 0xFFFF, 1u);            // repeat count
    EXPECT_EQ(down >> 30, 0u);               // was up, pressed
    EXPECT_EQ(up >> 30, 3u);                 // was down, released
    EXPECT_EQ((down >> 16) & 0xFF, (up >> 16) & 0xFF);
  }
  // Letters follow the layout: an 'a' key code on the Q position is 'A'.
  gLog.clear();
  Key(SDL_SCANCODE_Q, SDLK_a, true);
  Pump();
  ASSERT_FALSE(Only({WM_KEYDOWN}).empty());
  EXPECT_EQ(Only({WM_KEYDOWN})[0].wparam, static_cast<WPARAM>('A'));
  EXPECT_EQ((static_cast<DWORD>(Only({WM_KEYDOWN})[0].lparam) >> 16) & 0xFF, 0x10u);  // the Q scan code
  // Arrow keys carry the extended bit.
  gLog.clear();
  Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
  Pump();
  EXPECT_NE(static_cast<DWORD>(Only({WM_KEYDOWN})[0].lparam) & (1u << 24), 0u);
}

TEST_F(WindowTest, RepeatsAndKeyState) {
  // The second down carries SDL's repeat flag. It becomes a second WM_KEYDOWN whose bit 30 says
  // the key was already down.
  Key(SDL_SCANCODE_X, SDLK_x, true);
  Key(SDL_SCANCODE_X, SDLK_x, true, 0, true);
  Pump();
  // GetKeyState's high bit follows the delivered messages: set while X is held, clear after the
  // up.
  EXPECT_NE(GetKeyState('X') & 0x8000, 0);
  Key(SDL_SCANCODE_X, SDLK_x, false);
  Pump();
  EXPECT_EQ(GetKeyState('X') & 0x8000, 0);
  const auto downs = Only({WM_KEYDOWN});
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(static_cast<DWORD>(downs[0].lparam) >> 30, 0u);
  EXPECT_EQ(static_cast<DWORD>(downs[1].lparam) >> 30, 1u);  // repeat: previous state down
}

TEST_F(WindowTest, CharactersFollowTheirKeys) {
  struct Case {
    SDL_Scancode sc;
    SDL_Keycode sym;
    Uint16 mod;
    std::vector<WPARAM> chars;
  };
  // These keys produce their control character from the key alone, with no text event: Backspace
  // 8, Tab 9, both Enter keys 13, Escape 27. Arrows and function keys produce none.
  const Case cases[] = {
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, {8}},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0, {9}},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, {13}},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, {13}},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, {27}},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, {}},
      {SDL_SCANCODE_F5, SDLK_F5, 0, {}},
  };
  for (const Case& c : cases) {
    gLog.clear();
    Key(c.sc, c.sym, true, c.mod);
    Key(c.sc, c.sym, false, c.mod);
    Pump();
    const auto msgs = Only({WM_KEYDOWN, WM_CHAR, WM_KEYUP});
    ASSERT_EQ(msgs.size(), 2 + c.chars.size());
    EXPECT_EQ(msgs[0].msg, static_cast<UINT>(WM_KEYDOWN));
    for (size_t i = 0; i < c.chars.size(); ++i) {
      EXPECT_EQ(msgs[1 + i].msg, static_cast<UINT>(WM_CHAR));
      EXPECT_EQ(msgs[1 + i].wparam, c.chars[i]);
    }
    EXPECT_EQ(msgs.back().msg, static_cast<UINT>(WM_KEYUP));
  }

  // Text arrives as UTF-16 units after the key down; characters outside the basic
  // plane as a surrogate pair.
  gLog.clear();
  Key(SDL_SCANCODE_E, SDLK_e, true);
  // é is U+00E9, a single unit. U+1F600 minus 0x10000 is 0xF600, which gives high 0xD800 + 0x3D =
  // 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
  Text("é😀");
  Pump();
  auto msgs = Only({WM_KEYDOWN, WM_CHAR});
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[0].msg, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(msgs[1].wparam, 0xE9u);
  EXPECT_EQ(msgs[2].wparam, 0xD83Du);
  EXPECT_EQ(msgs[3].wparam, 0xDE00u);
  Key(SDL_SCANCODE_E, SDLK_e, false);
  Pump();

  // Ctrl+letter gives the control character, and no text input is taken for it.
  gLog.clear();
  Key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true, KMOD_LCTRL);
  // Ctrl+C gives 'C' - 'A' + 1 = 3. The "c" text event is dropped, leaving five messages: Ctrl
  // down, C down, char 3, C up, Ctrl up.
  Key(SDL_SCANCODE_C, SDLK_c, true, KMOD_LCTRL);
  Text("c");
  Key(SDL_SCANCODE_C, SDLK_c, false, KMOD_LCTRL);
  Key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, false);
  Pump();
  msgs = Only({WM_KEYDOWN, WM_CHAR, WM_KEYUP});
  ASSERT_EQ(msgs.size(), 5u);
  EXPECT_EQ(msgs[0].wparam, static_cast<WPARAM>(VK_CONTROL));
  EXPECT_EQ(msgs[1].wparam, static_cast<WPARAM>('C'));
  EXPECT_EQ(msgs[2].msg, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(msgs[2].wparam, 3u);
  EXPECT_EQ(msgs[4].wparam, static_cast<WPARAM>(VK_CONTROL));
}

TEST_F(WindowTest, AltGrTypesOrdinaryCharacters) {
  // SDL reports AltGr as SDLK_MODE with KMOD_MODE. Unlike Alt, it gives no system-key messages,
  // and the "@" text arrives as one ordinary WM_CHAR.
  Key(SDL_SCANCODE_RALT, SDLK_MODE, true, KMOD_MODE);
  Key(SDL_SCANCODE_Q, SDLK_q, true, KMOD_MODE);
  Text("@");
  Key(SDL_SCANCODE_Q, SDLK_q, false, KMOD_MODE);
  Key(SDL_SCANCODE_RALT, SDLK_MODE, false);
  Pump();
  EXPECT_TRUE(Only({WM_SYSKEYDOWN, WM_SYSCHAR}).empty());
  const auto chars = Only({WM_CHAR});
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wparam, static_cast<WPARAM>('@'));
}

TEST_F(WindowTest, AltMakesSystemKeysAndAltF4Closes) {
  // With Alt held, Alt itself and every key after it come as SYS messages: Alt down, then Return
  // down, char 13, up, then R down, char 'r' taken from the text, up. That is seven in all, since
  // Alt is not released here.
  Key(SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_LALT);
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_LALT);
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN, false, KMOD_LALT);
  Key(SDL_SCANCODE_R, SDLK_r, true, KMOD_LALT);
  Text("r");
  Key(SDL_SCANCODE_R, SDLK_r, false, KMOD_LALT);
  Pump();
  auto msgs = Only({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR, WM_SYSCHAR});
  ASSERT_EQ(msgs.size(), 7u);
  EXPECT_EQ(msgs[0].msg, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(msgs[0].wparam, static_cast<WPARAM>(VK_MENU));
  EXPECT_EQ(msgs[1].msg, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(msgs[1].wparam, static_cast<WPARAM>(VK_RETURN));
  EXPECT_NE(static_cast<DWORD>(msgs[1].lparam) & (1u << 29), 0u);  // context: Alt held
  EXPECT_EQ(msgs[2].msg, static_cast<UINT>(WM_SYSCHAR));
  EXPECT_EQ(msgs[2].wparam, 13u);
  EXPECT_EQ(msgs[3].msg, static_cast<UINT>(WM_SYSKEYUP));
  EXPECT_EQ(msgs[4].msg, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(msgs[5].msg, static_cast<UINT>(WM_SYSCHAR));
  EXPECT_EQ(msgs[5].wparam, static_cast<WPARAM>('r'));
  EXPECT_EQ(msgs[6].msg, static_cast<UINT>(WM_SYSKEYUP));

  // Alt+F4: default processing turns it into SC_CLOSE and then WM_CLOSE.
  gLog.clear();
  // Alt is still held from the keys above, so F4 comes as a system key and TestProc passes it to
  // default processing.
  Key(SDL_SCANCODE_F4, SDLK_F4, true, KMOD_LALT);
  Pump();
  msgs = Only({WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE});
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].wparam, static_cast<WPARAM>(VK_F4));
  EXPECT_EQ(msgs[1].wparam, static_cast<WPARAM>(SC_CLOSE));
  EXPECT_EQ(msgs[2].msg, static_cast<UINT>(WM_CLOSE));
  EXPECT_TRUE(IsWindow(mHwnd));  // the procedure kept the window

  // F10 alone is a system key too.
  Key(SDL_SCANCODE_LALT, SDLK_LALT, false);
  gLog.clear();
  Key(SDL_SCANCODE_F10, SDLK_F10, true);
  Pump();
  EXPECT_EQ(Only({WM_SYSKEYDOWN}).size(), 1u);
}

TEST_F(WindowTest, MouseButtonsDoubleClicksAndCoordinates) {
  // The pointer is left of the client area, and the negative x is still reported as a signed
  // value.
  Motion(-5, 300);
  Button(SDL_BUTTON_LEFT, true, 100, 200, 1);
  Button(SDL_BUTTON_LEFT, false, 100, 200, 1);
  // A second press with CS_DBLCLKS becomes WM_LBUTTONDBLCLK instead of a down. The right button's
  // count of 2 also gives a double click with no single down before it, while the middle press
  // still comes as WM_MBUTTONDOWN.
  Button(SDL_BUTTON_LEFT, true, 100, 200, 2);
  Button(SDL_BUTTON_LEFT, false, 100, 200, 2);
  Button(SDL_BUTTON_RIGHT, true, 5, 6, 2);
  Button(SDL_BUTTON_RIGHT, false, 5, 6, 2);
  Button(SDL_BUTTON_MIDDLE, true, 7, 8, 2);
  Button(SDL_BUTTON_MIDDLE, false, 7, 8, 2);
  Pump();
  const auto msgs = Only({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                          WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP});
  const UINT expected[] = {WM_MOUSEMOVE,     WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                           WM_RBUTTONDBLCLK, WM_RBUTTONUP,   WM_MBUTTONDOWN, WM_MBUTTONUP};
  ASSERT_EQ(msgs.size(), std::size(expected));
  for (size_t i = 0; i < msgs.size(); ++i) EXPECT_EQ(msgs[i].msg, expected[i]) << i;
  // Signed client coordinates in the low and high words.
  EXPECT_EQ(GET_X_LPARAM(msgs[0].lparam), -5);
  EXPECT_EQ(GET_Y_LPARAM(msgs[0].lparam), 300);
  EXPECT_EQ(GET_X_LPARAM(msgs[1].lparam), 100);
  EXPECT_EQ(GET_Y_LPARAM(msgs[1].lparam), 200);
  // Button flags: the button pressed is held during its own down message.
  EXPECT_EQ(msgs[1].wparam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(msgs[2].wparam & MK_LBUTTON, 0u);
  // The right-button double click also has its own button held in wParam.
  EXPECT_EQ(msgs[5].wparam & MK_RBUTTON, static_cast<WPARAM>(MK_RBUTTON));
  // Screen position of the cursor: client origin + client position (no frame configured).
  POINT p;
  GetCursorPos(&p);
  // The last button event was at (7, 8) in the client area of the window at (10, 20), so the
  // cursor is at (17, 28).
  EXPECT_EQ(p.x, 10 + 7);
  EXPECT_EQ(p.y, 20 + 8);
  // Every mouse move asks for the cursor first.
  ASSERT_GE(gLog.size(), 2u);
  EXPECT_EQ(gLog[0].msg, static_cast<UINT>(WM_SETCURSOR));
  EXPECT_EQ(gLog[1].msg, static_cast<UINT>(WM_MOUSEMOVE));
}

TEST_F(WindowTest, NoDoubleClicksWithoutTheClassStyle) {
  // This zero-sized window has no CS_DBLCLKS. Capture routes the click to it anyway, and a click
  // count of 2 stays a plain down.
  HWND plain = CreateWindowExW(0, L"InvisWindow", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  SetCapture(plain);  // mouse messages go to the capturing window
  gLog.clear();
  Button(SDL_BUTTON_LEFT, true, 1, 1, 2);
  Pump();
  const auto msgs = Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(msgs[0].hwnd, plain);
  ReleaseCapture();
}

TEST_F(WindowTest, WheelNotches) {
  for (int y : {1, -2}) {
    gLog.clear();
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    platform::InjectSdlEvent(e);
    Pump();
    const auto msgs = Only({WM_MOUSEWHEEL});
    ASSERT_EQ(msgs.size(), 1u);
    // Each notch is WHEEL_DELTA, so y = 1 gives 120 and y = -2 gives -240.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(msgs[0].wparam), y * WHEEL_DELTA);
  }
  // A flipped wheel turns the other way.
  gLog.clear();
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 1;
  // A flipped direction negates the delta, so y = 1 gives -120.
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  platform::InjectSdlEvent(e);
  Pump();
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Only({WM_MOUSEWHEEL}).at(0).wparam), -WHEEL_DELTA);
}

TEST_F(WindowTest, ActivationMinimiseRestoreAndClose) {
  EXPECT_EQ(GetActiveWindow(), mHwnd);
  // The repeated focus loss adds nothing. The five messages are: deactivate (0), minimised,
  // restored with 800 in the low word and 600 in the high word, activate (1), and close.
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // no second notice for the same state
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  WindowEvent(SDL_WINDOWEVENT_RESTORED);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  WindowEvent(SDL_WINDOWEVENT_CLOSE);
  Pump();
  const auto msgs = Only({WM_ACTIVATEAPP, WM_SIZE, WM_CLOSE});
  ASSERT_EQ(msgs.size(), 5u);
  EXPECT_EQ(msgs[0].msg, static_cast<UINT>(WM_ACTIVATEAPP));
  EXPECT_EQ(msgs[0].wparam, 0u);
  EXPECT_EQ(msgs[1].msg, static_cast<UINT>(WM_SIZE));
  EXPECT_EQ(msgs[1].wparam, static_cast<WPARAM>(SIZE_MINIMIZED));
  EXPECT_EQ(msgs[2].msg, static_cast<UINT>(WM_SIZE));
  EXPECT_EQ(msgs[2].wparam, static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_EQ(LOWORD(msgs[2].lparam), 800);
  EXPECT_EQ(HIWORD(msgs[2].lparam), 600);
  EXPECT_EQ(msgs[3].msg, static_cast<UINT>(WM_ACTIVATEAPP));
  EXPECT_EQ(msgs[3].wparam, 1u);
  EXPECT_EQ(msgs[4].msg, static_cast<UINT>(WM_CLOSE));
  // The window is still active after WM_CLOSE, because the procedure returned 0 and nothing
  // destroyed it.
  EXPECT_EQ(GetActiveWindow(), mHwnd);

  // The window's own ShowWindow reports the same way, once per change.
  gLog.clear();
  // ShowWindow minimising, followed by SDL's own minimised event, gives one WM_SIZE: only the
  // change is reported.
  ShowWindow(mHwnd, SW_MINIMIZE);
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Pump();
  EXPECT_EQ(Only({WM_SIZE}).size(), 1u);
  EXPECT_TRUE(IsIconic(mHwnd));
  ShowWindow(mHwnd, SW_RESTORE);
  EXPECT_FALSE(IsIconic(mHwnd));
}

TEST_F(WindowTest, TimersPaintAndPostedMessagesUseTheManualClock) {
  // SetTimer returns the requested id 100. Nothing fires until the manual clock reaches 10 ms.
  ASSERT_EQ(SetTimer(mHwnd, 100, 10, nullptr), 100u);
  Pump();
  EXPECT_TRUE(Only({WM_TIMER}).empty());
  platform::AdvanceClock(10);
  Pump();
  ASSERT_EQ(Only({WM_TIMER}).size(), 1u);
  EXPECT_EQ(Only({WM_TIMER})[0].wparam, 100u);
  // A long stall gives one timer message, not a backlog.
  platform::AdvanceClock(1000);
  Pump();
  EXPECT_EQ(Only({WM_TIMER}).size(), 2u);
  KillTimer(mHwnd, 100);

  // Posted messages come before WM_PAINT; painting validates.
  gLog.clear();
  // The window is invalidated before the post, yet the posted message is still dispatched first.
  // gLogAll is needed because WM_USER + 1 is not in Interesting.
  InvalidateRect(mHwnd, nullptr, FALSE);
  PostMessageA(mHwnd, WM_USER + 1, 7, 8);
  gLogAll = true;
  Pump();
  std::vector<UINT> order;
  for (const Received& r : gLog)
    if (r.msg == WM_USER + 1 || r.msg == WM_PAINT) order.push_back(r.msg);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(order[1], static_cast<UINT>(WM_PAINT));
}

TEST_F(WindowTest, UserDataRegisteredMessagesAndDestroy) {
  int app = 0;
  // SetWindowLongW returns the previous value, 0 for a new window, and GetWindowLongW returns the
  // stored pointer.
  EXPECT_EQ(SetWindowLongW(mHwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&app)), 0);
  EXPECT_EQ(GetWindowLongW(mHwnd, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&app));
  const UINT a = RegisterWindowMessageW(L"NotifyWindowTest");
  // Registered ids start at 0xC000, and names match without case, so the A and W forms share an
  // id.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("notifywindowtest"), a);
  EXPECT_NE(RegisterWindowMessageW(L"Other"), a);
  PostMessageA(HWND_BROADCAST, a, 0, 0);
  gLogAll = true;
  Pump();
  bool seen = false;
  for (const Received& r : gLog) seen |= r.msg == a && r.hwnd == mHwnd;
  EXPECT_TRUE(seen);
  // A message still queued for the window is discarded when it is destroyed. Posting to the dead
  // handle then fails.
  PostMessageA(mHwnd, WM_USER, 0, 0);
  EXPECT_TRUE(DestroyWindow(mHwnd));
  EXPECT_FALSE(IsWindow(mHwnd));
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // its queued messages went with it
  EXPECT_FALSE(PostMessageA(mHwnd, WM_USER, 0, 0));
}

TEST_F(WindowTest, CursorsAndClientMapping) {
  // Loading the same system cursor twice returns one handle, whose system id is 32512, the
  // IDC_ARROW resource number. A cursor built from masks has id 0.
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
  EXPECT_EQ(platform::GetCursorSystemId(arrow), 32512);
  const uint8_t andMask[4 * 32] = {};
  const uint8_t xorMask[4 * 32] = {};
  HCURSOR hand = CreateCursor(nullptr, 11, 4, 32, 32, andMask, xorMask);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(platform::GetCursorSystemId(hand), 0);
  SetCursor(hand);
  // SetCursor returns the cursor it replaces, here the custom one.
  EXPECT_EQ(SetCursor(nullptr), hand);
  EXPECT_TRUE(DestroyCursor(hand));

  POINT p{0, 0};
  // With no frame configured, the client origin is the window position (10, 20), and
  // ScreenToClient undoes it.
  ClientToScreen(mHwnd, &p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  ScreenToClient(mHwnd, &p);
  EXPECT_EQ(p.x, 0);
  // The window covers x 10 to 810 and y 20 to 620, so (15, 25) hits it and (5, 25) lies left of
  // it.
  EXPECT_EQ(WindowFromPoint(POINT{15, 25}), mHwnd);
  EXPECT_EQ(WindowFromPoint(POINT{5, 25}), nullptr);
  RECT r{0, 0, 800, 600};
  // The width stays 800 after adjusting for WS_POPUPWINDOW.
  AdjustWindowRect(&r, WS_POPUPWINDOW, FALSE);
  EXPECT_EQ(r.right - r.left, 800);
}

TEST_F(WindowTest, PresentFrameHeadlessKeepsNothing) {
  const uint64_t before = platform::PresentedFrameCount();
  std::vector<uint32_t> pixels(4 * 3, 0x00FF0000u);
  // A headless present still counts the frame but creates no SDL window. The 4x3 pixel buffer has
  // 12 entries.
  platform::PresentFrame(mHwnd, pixels.data(), 4, 3, 16);
  EXPECT_EQ(platform::PresentedFrameCount(), before + 1);
  EXPECT_TRUE(platform::IsHeadless());
  EXPECT_EQ(platform::GetSdlWindow(mHwnd), nullptr);
}

// A wait for messages ends with the first message of a kind it was asked to
// wake on; otherwise the whole wait passes on the clock.
TEST_F(WindowTest, AWaitForMessagesEndsWithTheFirstOfTheKindsAskedFor) {
  // On the manual clock, timeGetTime shows exactly how far the wait moved the clock.
  auto wait = [](DWORD ms, DWORD mask, uint32_t* took) {
    const uint32_t start = timeGetTime();
    const DWORD result = MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, mask);
    *took = timeGetTime() - start;
    return result;
  };
  uint32_t took = 0;
  const uint64_t sleeps = platform::MainThreadSleeps();
  // With nothing pending, the full 100 ms is added to the clock and counted as one main-thread
  // sleep.
  EXPECT_EQ(wait(100, QS_ALLINPUT, &took), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(took, 100u);
  EXPECT_EQ(platform::MainThreadSleeps(), sleeps + 1);  // a sleep as Sleep is

  // Input, translated or not yet: at once.
  Motion(5, 5);
  EXPECT_EQ(wait(100, QS_INPUT, &took), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(took, 0u);
  Pump();
  EXPECT_EQ(Only({WM_MOUSEMOVE}).size(), 1u);
  // The key down is pumped straight away, so the queue is empty and the 50 ms wait times out.
  Key(SDL_SCANCODE_A, SDLK_a, true);
  Pump();  // nothing left
  EXPECT_EQ(wait(50, QS_INPUT, &took), static_cast<DWORD>(WAIT_TIMEOUT));

  // A posted message wakes a wait for posted messages only.
  PostMessageA(mHwnd, WM_USER + 1, 0, 0);
  EXPECT_EQ(wait(100, QS_INPUT, &took), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(wait(100, QS_POSTMESSAGE, &took), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(took, 0u);
  Pump();

  // A timer ends a wait for timers when it falls due, and no other wait.
  ASSERT_EQ(SetTimer(mHwnd, 5, 30, nullptr), 5u);
  EXPECT_EQ(wait(100, QS_INPUT | QS_TIMER, &took), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(took, 30u);
  Pump();
  // Without QS_TIMER, the same timer does not end the wait, and the whole 100 ms passes.
  EXPECT_EQ(wait(100, QS_INPUT, &took), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(took, 100u);
  KillTimer(mHwnd, 5);
  Pump();

  // A window to paint ends a wait for painting.
  InvalidateRect(mHwnd, nullptr, FALSE);
  EXPECT_EQ(wait(100, QS_INPUT, &took), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(wait(100, QS_PAINT, &took), static_cast<DWORD>(WAIT_OBJECT_0));
  Pump();

  // Only messages are waited for.
  HANDLE handle = nullptr;
  // Any nonzero handle count fails with ERROR_INVALID_PARAMETER. Last error is cleared first so
  // the check sees the value this call set.
  SetLastError(0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &handle, FALSE, 10, QS_ALLINPUT), static_cast<DWORD>(WAIT_FAILED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// On the real clock a message posted by another thread ends a long wait as
// soon as it comes; with nothing coming the wait lasts its time.
TEST_F(WindowTest, AMessagePostedFromAnotherThreadEndsARealWait) {
  // Switching to the real clock makes the wait block on wall time instead of advancing a counter.
  platform::UseManualClock(false);
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));

  // The thread posts after 50 ms. The two-minute wait must return WAIT_OBJECT_0 soon after, and
  // the check allows up to 60 s for slow machines.
  std::thread poster([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostMessageA(mHwnd, WM_USER + 2, 3, 4);
  });
  start = Clock::now();
  const DWORD result = MsgWaitForMultipleObjects(0, nullptr, FALSE, 120000, QS_ALLINPUT);
  const auto took = Clock::now() - start;
  poster.join();
  EXPECT_EQ(result, static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_LT(took, std::chrono::seconds(60));  // not the two minutes asked for
  MSG m;
  // The wait leaves the message in the queue, and the filtered PeekMessageA then removes it with
  // its wParam of 3.
  ASSERT_TRUE(PeekMessageA(&m, mHwnd, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
}

}  // namespace
