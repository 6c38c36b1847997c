// Windows, classes, the message queue and the translation of SDL events into
// Win32 messages.
#include "platform/Window.h"

#include <SDL.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/D3DContext.h"
#include "platform/Mixer.h"
#include "platform/Paths.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/WindowInternal.h"

namespace platform {

namespace {

// Case-insensitive ordering through wcscasecmp, so names that differ only in letter case share one
// entry in the class and registered-message maps.
struct WideLessNoCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return wcscasecmp(a.c_str(), b.c_str()) < 0; }
};

// Data that a registered class keeps. CreateWindowExW copies it into each window, so unregistering
// or re-registering a class leaves existing windows with the copy they were made with.
struct WindowClassRec {
  std::wstring name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HCURSOR cursor = nullptr;
};

// due is an absolute NowMs tick compared with wrapping 32-bit arithmetic. With a null proc the
// WM_TIMER goes to the window procedure; otherwise DispatchMessageW calls proc directly.
struct TimerRec {
  UINT_PTR id;
  UINT interval;
  uint32_t due;
  TIMERPROC proc;
};

// One record per window handle, owned by State::windows. The outer rectangle runs from (x, y)
// across x + frameL + clientW + frameR and down y + frameT + clientH + frameB. invalid means a
// WM_PAINT is owed. sdl, renderer and texture exist only for top-level windows that have been
// shown with a display.
struct WindowRec {
  WindowClassRec cls;
  WNDPROC proc = nullptr;
  std::wstring title;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  int x = 0, y = 0;              // outer rectangle, screen coordinates
  int clientW = 0, clientH = 0;  // client size
  // Border widths from the system metrics when the window was made with a border style, otherwise
  // zero; they are the difference between the outer and the client rectangle.
  int frameL = 0, frameT = 0, frameR = 0, frameB = 0;
  LONG_PTR userData = 0;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool invalid = false;
  std::vector<TimerRec> timers;
  SDL_Window* sdl = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // Size of the texture, which is also set as the renderer's logical size, so SDL reports mouse
  // positions in frame pixels.
  int texW = 0, texH = 0;
  const void* textureFrom = nullptr;  // the pixels the texture was last filled from
  uint32_t sdlId = 0;
};

struct CursorRec {
  int systemId = 0;  // 0: made by CreateCursor
  SDL_Cursor* sdl = nullptr;
  int hotX = 0, hotY = 0, width = 0, height = 0;
  // One bit per pixel, width / 8 bytes a row, in the AND/XOR convention; empty for system cursors.
  std::vector<uint8_t> andMask, xorMask;
};

// A registered window message shared with other processes of the same user over a datagram socket
// in the abstract namespace. The first process to bind the address listens, and any later one only
// sends to it.
struct NotifyChannel {
  UINT message;
  std::string address;  // abstract socket name (without the leading zero byte)
  int fd = -1;          // bound (we listen) or -1
};

// All window-system state, one instance per process. The mutex is recursive, so a function holding
// it may call another that locks again on the same thread. CallProc releases it before calling a
// window procedure, so procedures may call back into these functions.
struct State {
  std::recursive_mutex mutex;
  std::map<std::wstring, std::shared_ptr<WindowClassRec>, WideLessNoCase> classes;
  std::map<HWND, std::unique_ptr<WindowRec>> windows;
  // Paint, timers, TopLevelWindows, FirstVisibleWindow and WindowFromPoint walk this list, so
  // earlier windows come first, except in WindowFromPoint, which walks it backwards.
  std::vector<HWND> order;  // creation order
  // Posted messages, oldest first; sent messages bypass this queue.
  std::deque<MSG> queue;
  // SDL events already taken by PollSdl but not yet translated.
  std::deque<SDL_Event> pending;
  std::map<std::wstring, UINT, WideLessNoCase> registered;
  // Next id for RegisterWindowMessageW. Ids count up from 0xC000 and are not reused, even across
  // ResetWindowSystem, which leaves this counter alone.
  UINT nextRegistered = 0xC000;
  std::vector<NotifyChannel> channels;
  HWND active = nullptr;
  HWND capture = nullptr;
  HWND mouseWindow = nullptr;  // window under the mouse (SDL enter/leave)
  uint8_t keys[256] = {};      // 0x80 down, 0x01 toggled
  uint8_t mouseButtons = 0;    // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON
  POINT cursor = {0, 0};       // screen position
  // NowMs tick of the last key, mouse or wheel input, returned by GetLastInputInfo.
  DWORD lastInput = 0;
  // ShowCursor counter: the cursor shows while it is 0 or more.
  int showCount = 0;
  HCURSOR currentCursor = nullptr;
  std::map<int, std::unique_ptr<CursorRec>> systemCursors;
  std::vector<std::unique_ptr<CursorRec>> customCursors;
  // Set when an SDL close event has been routed as SC_CLOSE, so a later SDL_QUIT does not send
  // SC_CLOSE a second time.
  bool closeSent = false;
  // True while right Alt is held and SDL reports it as SDLK_MODE.
  bool altGr = false;
  // lParam of the last key press with bit 31 cleared; the characters of SDL text input are posted
  // with it. It starts as a repeat count of 1.
  LPARAM lastKeyLParam = 1;
  // Set by PostQuitMessage. Peek hands out WM_QUIT only when no posted message and no pending
  // event matches.
  bool quit = false;
  int quitCode = 0;
  // NewHandle adds 0x10 before handing a value out, so handles run 0x10010, 0x10020 and so on, and
  // are not reused.
  uintptr_t nextHandle = 0x10000;
  // When the display's connection was last read (PollSdl).
  bool pumped = false;
  uint64_t pumpedAtUs = 0;
  uint64_t pumpedAfterSleeps = 0;
  // Written by a post from another thread: wakes a wait for messages.
  int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

// Created on first call; the initialization of a function-local static is thread-safe in C++.
State& S() {
  static State* state = new State;  // lives to the very end of the process
  return *state;
}

// Captured during static initialization, so the main thread is the one that initializes this
// file's statics. SDL is pumped and events are translated only on that thread, and posts from
// other threads signal wakeFd.
const std::thread::id gMainThread = std::this_thread::get_id();
bool OnMainThread() { return std::this_thread::get_id() == gMainThread; }

// The caller holds the mutex. Unknown or destroyed handles give null.
WindowRec* Find(HWND hwnd) {
  State& s = S();
  auto it = s.windows.find(hwnd);
  return it == s.windows.end() ? nullptr : it->second.get();
}

// Sends a message synchronously. The procedure is read under the lock and called after the lock is
// released, so it can re-enter the window functions or destroy its own window. An unknown handle
// returns 0 without any call, and a null procedure falls back to DefWindowProcW.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    WindowRec* w = Find(hwnd);
    if (w == nullptr) return 0;
    proc = w->proc;
  }
  return proc != nullptr ? proc(hwnd, msg, wparam, lparam) : DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Appends to the shared queue, stamped with the current tick and the stored cursor position. The
// main thread checks the queue itself before it waits, so only posts from other threads write to
// wakeFd to end a poll in MsgWaitForMultipleObjects.
void Post(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wparam;
  m.lParam = lparam;
  m.time = NowMs();
  m.pt = s.cursor;
  s.queue.push_back(m);
  if (!OnMainThread() && s.wakeFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(s.wakeFd, &one, sizeof one);
  }
}

// The list is copied under the lock, so callers can send to each window afterwards without holding
// the lock and without the list changing under them.
std::vector<HWND> TopLevelWindows() {
  State& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  std::vector<HWND> result;
  for (HWND h : s.order) {
    WindowRec* w = Find(h);
    if (w != nullptr && w->parent == nullptr) result.push_back(h);
  }
  return result;
}

// Each coordinate is cut to a signed 16-bit value and stored as the low and high word: (-1, 2)
// gives 0x0002FFFF, and an x of 70000 wraps to 4464.
LPARAM PackPoint(int x, int y) {
  return static_cast<LPARAM>(static_cast<DWORD>(static_cast<uint16_t>(static_cast<int16_t>(x))) |
                             (static_cast<DWORD>(static_cast<uint16_t>(static_cast<int16_t>(y))) << 16));
}

// ---------------------------------------------------------------- activation

void SetActive(HWND hwnd) {
  // The new state is recorded under the lock, and then messages go out without it. The old window
  // is deactivated first. WM_ACTIVATEAPP goes to every top-level window only when the application
  // as a whole gains or loses activation, that is, from or to no active window. The new window is
  // activated last. A handle that is not a window, or the window already active, changes nothing.
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    old = S().active;
    if (old == hwnd) return;
    if (hwnd != nullptr && Find(hwnd) == nullptr) return;
    S().active = hwnd;
  }
  if (old != nullptr) {
    CallProc(old, WM_NCACTIVATE, FALSE, 0);
    CallProc(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  }
  if (old == nullptr || hwnd == nullptr) {
    const WPARAM activeApp = hwnd != nullptr ? TRUE : FALSE;
    // The platform mixer learns whether the application has focus at the same moment as the
    // windows.
    Mixer::SetApplicationFocus(hwnd != nullptr);
    for (HWND h : TopLevelWindows()) CallProc(h, WM_ACTIVATEAPP, activeApp, 0);
  }
  if (hwnd != nullptr) {
    CallProc(hwnd, WM_NCACTIVATE, TRUE, 0);
    CallProc(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    CallProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  } else {
    // The keys held when the application loses the keyboard are let go.
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    // Only the 0x80 down bit is cleared, so toggle states survive; no key-up messages are posted
    // for these keys.
    for (uint8_t& k : S().keys) k &= 0x01;
    S().mouseButtons = 0;
  }
}

// ---------------------------------------------------------------- SDL windows

void CreateSdlWindow(HWND hwnd, WindowRec* w) {
  // Only top-level windows get an SDL window, at most one each, and none without a display; child
  // windows exist only as records.
  if (w->sdl != nullptr || w->parent != nullptr || !EnsureSdlVideo() || IsHeadless()) return;
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  // A window without WS_DLGFRAME is borderless, a borderless topmost one fills the desktop, and
  // WS_MAXIMIZEBOX makes it resizable. The SDL window stands for the client area: it is placed at
  // the client origin with the client size, at least 1 by 1.
  const bool caption = (w->style & WS_DLGFRAME) != 0;
  if (!caption) flags |= SDL_WINDOW_BORDERLESS;
  if ((w->exStyle & WS_EX_TOPMOST) != 0 && !caption) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if ((w->style & WS_MAXIMIZEBOX) != 0) flags |= SDL_WINDOW_RESIZABLE;
  const std::string title = platform::WideToUtf8(w->title);
  // While the 3-D mode draws, an OpenGL window, so that it can show its
  // frames through the OpenGL context of the Direct3D devices (a plain one
  // where SDL has none). Otherwise a plain one: an OpenGL window starts the
  // driver, and a software renderer's threads with it, for nothing.
  if (d3d::WindowContextWanted())
    w->sdl = SDL_CreateWindow(title.c_str(), w->x + w->frameL, w->y + w->frameT, std::max(1, w->clientW),
                              std::max(1, w->clientH), flags | SDL_WINDOW_OPENGL);
  // Reached when no OpenGL window was wanted or its creation failed.
  if (w->sdl == nullptr)
    w->sdl = SDL_CreateWindow(title.c_str(), w->x + w->frameL, w->y + w->frameT, std::max(1, w->clientW),
                              std::max(1, w->clientH), flags);
  if (w->sdl == nullptr) {
    std::fprintf(stderr, "platform: cannot create a window: %s\n", SDL_GetError());
    return;
  }
  // Kept so that SDL events, which name their window by this id, can be routed back to the handle
  // through FindBySdlId.
  w->sdlId = SDL_GetWindowID(w->sdl);
  // The frames are drawn in software: they are copied into the window's own
  // surface (a shared-memory image on X11), not passed through OpenGL, which
  // without a graphics card is itself a software renderer that costs a
  // quarter of a core in its own threads to show a still picture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A software renderer comes first, then any renderer if that fails; a window left without a
  // renderer shows nothing through PresentFrame.
  w->renderer = SDL_CreateRenderer(w->sdl, -1, SDL_RENDERER_SOFTWARE);
  if (w->renderer == nullptr) w->renderer = SDL_CreateRenderer(w->sdl, -1, 0);
  (void)hwnd;
}

// The texture goes first, then the renderer, then the window, since each depends on the one after
// it. The fields are cleared so that a later ShowWindow can build a new SDL window and no SDL id
// maps to this record any more.
void DestroySdlWindow(WindowRec* w) {
  if (w->texture != nullptr) SDL_DestroyTexture(w->texture);
  if (w->renderer != nullptr) SDL_DestroyRenderer(w->renderer);
  if (w->sdl != nullptr) SDL_DestroyWindow(w->sdl);
  w->texture = nullptr;
  w->textureFrom = nullptr;
  w->renderer = nullptr;
  w->sdl = nullptr;
  w->sdlId = 0;
}

// Linear search over all windows; id 0 stands for an event with no window and matches nothing.
HWND FindBySdlId(uint32_t id) {
  if (id == 0) return nullptr;
  State& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  for (auto& [h, w] : s.windows)
    if (w->sdlId == id) return h;
  return nullptr;
}

// Returns the first visible top-level window in creation order; failing that, the first window
// created, whether visible or not; null when there are no windows.
HWND FirstVisibleWindow() {
  State& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  for (HWND h : s.order) {
    WindowRec* w = Find(h);
    if (w != nullptr && w->visible && w->parent == nullptr) return h;
  }
  return s.order.empty() ? nullptr : s.order.front();
}

// Keyboard and wheel events go to the window SDL names, else to the active window, else to
// FirstVisibleWindow.
HWND KeyTarget(uint32_t sdlId) {
  HWND h = FindBySdlId(sdlId);
  if (h != nullptr) return h;
  if (S().active != nullptr) return S().active;
  return FirstVisibleWindow();
}

// A window with the capture takes every mouse event, whichever SDL window the event came from.
// Otherwise the event goes to the window SDL names, then to the last window the mouse entered,
// then to the keyboard target.
HWND MouseTarget(uint32_t sdlId) {
  if (S().capture != nullptr && Find(S().capture) != nullptr) return S().capture;
  HWND h = FindBySdlId(sdlId);
  if (h != nullptr) return h;
  if (S().mouseWindow != nullptr && Find(S().mouseWindow) != nullptr) return S().mouseWindow;
  return KeyTarget(0);
}

// ---------------------------------------------------------------- keys

struct ScanInfo {
  // The set-1 scan code and extended flag that TranslateKey puts into bits 16-23 and bit 24 of a
  // key message's lParam.
  int scan;
  bool extended;
};

// Keys not listed give scan 0, not extended.
ScanInfo Set1Scan(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return {0x01, false};
    case SDL_SCANCODE_1: return {0x02, false};
    case SDL_SCANCODE_2: return {0x03, false};
    case SDL_SCANCODE_3: return {0x04, false};
    case SDL_SCANCODE_4: return {0x05, false};
    case SDL_SCANCODE_5: return {0x06, false};
    case SDL_SCANCODE_6: return {0x07, false};
    case SDL_SCANCODE_7: return {0x08, false};
    case SDL_SCANCODE_8: return {0x09, false};
    case SDL_SCANCODE_9: return {0x0A, false};
    case SDL_SCANCODE_0: return {0x0B, false};
    case SDL_SCANCODE_MINUS: return {0x0C, false};
    case SDL_SCANCODE_EQUALS: return {0x0D, false};
    case SDL_SCANCODE_BACKSPACE: return {0x0E, false};
    case SDL_SCANCODE_TAB: return {0x0F, false};
    case SDL_SCANCODE_Q: return {0x10, false};
    case SDL_SCANCODE_W: return {0x11, false};
    case SDL_SCANCODE_E: return {0x12, false};
    case SDL_SCANCODE_R: return {0x13, false};
    case SDL_SCANCODE_T: return {0x14, false};
    case SDL_SCANCODE_Y: return {0x15, false};
    case SDL_SCANCODE_U: return {0x16, false};
    case SDL_SCANCODE_I: return {0x17, false};
    case SDL_SCANCODE_O: return {0x18, false};
    case SDL_SCANCODE_P: return {0x19, false};
    case SDL_SCANCODE_LEFTBRACKET: return {0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {0x1B, false};
    case SDL_SCANCODE_RETURN: return {0x1C, false};
    case SDL_SCANCODE_KP_ENTER: return {0x1C, true};
    case SDL_SCANCODE_LCTRL: return {0x1D, false};
    case SDL_SCANCODE_RCTRL: return {0x1D, true};
    case SDL_SCANCODE_A: return {0x1E, false};
    case SDL_SCANCODE_S: return {0x1F, false};
    case SDL_SCANCODE_D: return {0x20, false};
    case SDL_SCANCODE_F: return {0x21, false};
    case SDL_SCANCODE_G: return {0x22, false};
    case SDL_SCANCODE_H: return {0x23, false};
    case SDL_SCANCODE_J: return {0x24, false};
    case SDL_SCANCODE_K: return {0x25, false};
    case SDL_SCANCODE_L: return {0x26, false};
    case SDL_SCANCODE_SEMICOLON: return {0x27, false};
    case SDL_SCANCODE_APOSTROPHE: return {0x28, false};
    case SDL_SCANCODE_GRAVE: return {0x29, false};
    case SDL_SCANCODE_LSHIFT: return {0x2A, false};
    case SDL_SCANCODE_BACKSLASH: return {0x2B, false};
    case SDL_SCANCODE_Z: return {0x2C, false};
    case SDL_SCANCODE_X: return {0x2D, false};
    case SDL_SCANCODE_C: return {0x2E, false};
    case SDL_SCANCODE_V: return {0x2F, false};
    case SDL_SCANCODE_B: return {0x30, false};
    case SDL_SCANCODE_N: return {0x31, false};
    case SDL_SCANCODE_M: return {0x32, false};
    case SDL_SCANCODE_COMMA: return {0x33, false};
    case SDL_SCANCODE_PERIOD: return {0x34, false};
    case SDL_SCANCODE_SLASH: return {0x35, false};
    case SDL_SCANCODE_KP_DIVIDE: return {0x35, true};
    case SDL_SCANCODE_RSHIFT: return {0x36, false};
    case SDL_SCANCODE_KP_MULTIPLY: return {0x37, false};
    case SDL_SCANCODE_LALT: return {0x38, false};
    case SDL_SCANCODE_RALT: return {0x38, true};
    case SDL_SCANCODE_SPACE: return {0x39, false};
    case SDL_SCANCODE_CAPSLOCK: return {0x3A, false};
    case SDL_SCANCODE_F1: return {0x3B, false};
    case SDL_SCANCODE_F2: return {0x3C, false};
    case SDL_SCANCODE_F3: return {0x3D, false};
    case SDL_SCANCODE_F4: return {0x3E, false};
    case SDL_SCANCODE_F5: return {0x3F, false};
    case SDL_SCANCODE_F6: return {0x40, false};
    case SDL_SCANCODE_F7: return {0x41, false};
    case SDL_SCANCODE_F8: return {0x42, false};
    case SDL_SCANCODE_F9: return {0x43, false};
    case SDL_SCANCODE_F10: return {0x44, false};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {0x45, true};
    case SDL_SCANCODE_SCROLLLOCK: return {0x46, false};
    case SDL_SCANCODE_KP_7: return {0x47, false};
    case SDL_SCANCODE_HOME: return {0x47, true};
    case SDL_SCANCODE_KP_8: return {0x48, false};
    case SDL_SCANCODE_UP: return {0x48, true};
    case SDL_SCANCODE_KP_9: return {0x49, false};
    case SDL_SCANCODE_PAGEUP: return {0x49, true};
    case SDL_SCANCODE_KP_MINUS: return {0x4A, false};
    case SDL_SCANCODE_KP_4: return {0x4B, false};
    case SDL_SCANCODE_LEFT: return {0x4B, true};
    case SDL_SCANCODE_KP_5: return {0x4C, false};
    case SDL_SCANCODE_KP_6: return {0x4D, false};
    case SDL_SCANCODE_RIGHT: return {0x4D, true};
    case SDL_SCANCODE_KP_PLUS: return {0x4E, false};
    case SDL_SCANCODE_KP_1: return {0x4F, false};
    case SDL_SCANCODE_END: return {0x4F, true};
    case SDL_SCANCODE_KP_2: return {0x50, false};
    case SDL_SCANCODE_DOWN: return {0x50, true};
    case SDL_SCANCODE_KP_3: return {0x51, false};
    case SDL_SCANCODE_PAGEDOWN: return {0x51, true};
    case SDL_SCANCODE_KP_0: return {0x52, false};
    case SDL_SCANCODE_INSERT: return {0x52, true};
    case SDL_SCANCODE_KP_PERIOD: return {0x53, false};
    case SDL_SCANCODE_DELETE: return {0x53, true};
    case SDL_SCANCODE_NONUSBACKSLASH: return {0x56, false};
    case SDL_SCANCODE_F11: return {0x57, false};
    case SDL_SCANCODE_F12: return {0x58, false};
    case SDL_SCANCODE_LGUI: return {0x5B, true};
    case SDL_SCANCODE_RGUI: return {0x5C, true};
    case SDL_SCANCODE_APPLICATION: return {0x5D, true};
    default: return {0, false};
  }
}

}  // namespace

// Letters and digits come from the key code, so they follow the layout: SDLK_b gives 'B' whichever
// physical key was pressed. Letter and digit scan codes are used only when the key code is
// unknown. The remaining keys map by scan code: F5 gives VK_F1 + 4, and keypad 3 gives VK_NUMPAD1
// + 2 in any num-lock state. A result of 0 means no virtual key, and TranslateKey drops such
// events.
int VirtualKeyFromSdl(int keycode, int scancodeValue) {
  // Letters and digits follow the layout (the key code), as Windows' keys do.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
  const SDL_Scancode sc = static_cast<SDL_Scancode>(scancodeValue);
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z && keycode == SDLK_UNKNOWN) return 'A' + (sc - SDL_SCANCODE_A);
  // SDL numbers the 0 scan code after 9, so digit 0 is handled by the switch below.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9 && keycode == SDLK_UNKNOWN) return '1' + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F16) return VK_F13 + (sc - SDL_SCANCODE_F13);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_NONUSHASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_SLEEP: return VK_SLEEP;
    default: return 0;
  }
}

namespace {

// vk is masked to 0..255, so any int stays inside the table.
bool KeyDown(int vk) { return (S().keys[vk & 0xFF] & 0x80) != 0; }

// The toggle bit flips only on a press of a key that was up, so auto-repeat does not toggle, and a
// release keeps only the toggle bit. For example, for Caps Lock the byte goes from 0x00 to 0x81 on
// a press, 0x01 on release, 0x80 on the next press and 0x00 on the next release.
void SetKey(int vk, bool down) {
  uint8_t& k = S().keys[vk & 0xFF];
  if (down) {
    if ((k & 0x80) == 0) k ^= 0x01;  // toggles on each press
    k |= 0x80;
  } else {
    k &= 0x01;
  }
}

// wParam flags of mouse messages: held buttons come from mouseButtons, and MK_SHIFT and MK_CONTROL
// come from the key table.
WPARAM MouseKeyFlags() {
  WPARAM flags = S().mouseButtons;
  if (KeyDown(VK_SHIFT)) flags |= MK_SHIFT;
  if (KeyDown(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

// Builds the key message and, for keys that type no text, the character message; SDL text input
// supplies the other characters through TranslateText. The key table is set before the press is
// posted but cleared only after the release is posted.
void TranslateKey(const SDL_KeyboardEvent& e, bool down) {
  const int vk = VirtualKeyFromSdl(e.keysym.sym, e.keysym.scancode);
  if (vk == 0) return;
  const HWND hwnd = KeyTarget(e.windowID);
  if (hwnd == nullptr) return;
  State& s = S();
  // Read before the table is updated, so bit 30 of lParam can mark a press of a key that was
  // already down.
  const bool wasDown = KeyDown(vk);
  // The side-specific codes follow the generic ones.
  int sideVk = 0;
  switch (e.keysym.scancode) {
    case SDL_SCANCODE_LSHIFT: sideVk = VK_LSHIFT; break;
    case SDL_SCANCODE_RSHIFT: sideVk = VK_RSHIFT; break;
    case SDL_SCANCODE_LCTRL: sideVk = VK_LCONTROL; break;
    case SDL_SCANCODE_RCTRL: sideVk = VK_RCONTROL; break;
    case SDL_SCANCODE_LALT: sideVk = VK_LMENU; break;
    case SDL_SCANCODE_RALT: sideVk = VK_RMENU; break;
    default: break;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (down) {
      SetKey(vk, true);
      if (sideVk) SetKey(sideVk, true);
    }
    s.lastInput = NowMs();
  }
  // AltGr (right Alt as a shift level) counts as Ctrl+Alt, as on Windows, so the
  // characters it types stay ordinary characters.
  if (e.keysym.scancode == SDL_SCANCODE_RALT && e.keysym.sym == SDLK_MODE) s.altGr = down;
  // Modifiers combine SDL's modifier state with this table, so either source can set them; AltGr
  // sets both Alt and Ctrl.
  const bool altGr = s.altGr || (e.keysym.mod & KMOD_MODE) != 0;
  const bool alt = (e.keysym.mod & KMOD_ALT) != 0 || KeyDown(VK_MENU) || altGr;
  const bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0 || KeyDown(VK_CONTROL) || altGr;
  const bool shift = (e.keysym.mod & KMOD_SHIFT) != 0 || KeyDown(VK_SHIFT);
  // Alt without Ctrl, or F10, gives the WM_SYSKEY messages; since AltGr counts as both Alt and
  // Ctrl, its keys stay ordinary.
  const bool system = (alt && !ctrl) || vk == VK_F10;

  const ScanInfo scan = Set1Scan(e.keysym.scancode);
  // lParam layout: repeat count 1, scan code in bits 16-23, extended flag in bit 24, Alt in bit
  // 29, previous state in bit 30, release in bit 31. A plain press with scan 0x1C gives
  // 0x001C0001, and its release gives 0xC01C0001.
  DWORD lp = 1u | (static_cast<DWORD>(scan.scan & 0xFF) << 16);
  if (scan.extended) lp |= 1u << 24;
  if (alt) lp |= 1u << 29;
  if (!down || e.repeat || wasDown) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  // The value passes through int32_t, so with a 64-bit LPARAM bit 31 sign-extends and a release's
  // lParam is negative.
  const LPARAM lparam = static_cast<LPARAM>(static_cast<int32_t>(lp));

  // On release only the up message is posted; then the key and its left- or right-hand code leave
  // the table, and no character is made.
  if (!down) {
    Post(hwnd, system ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), lparam);
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    SetKey(vk, false);
    if (sideVk) SetKey(sideVk, false);
    return;
  }
  Post(hwnd, system ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), lparam);
  // Kept for TranslateText, which posts the characters of the SDL text event with this lParam.
  s.lastKeyLParam = lparam & ~(static_cast<LPARAM>(1) << 31);

  // The characters Windows makes of keys that produce no text input.
  int ch = 0;
  switch (vk) {
    // Ctrl turns Backspace into 127 and Enter into 10.
    case VK_BACK: ch = ctrl ? 127 : 8; break;
    case VK_TAB: ch = 9; break;
    case VK_RETURN: ch = ctrl ? 10 : 13; break;
    case VK_ESCAPE: ch = 27; break;
    default:
      // Ctrl+letter gives the control code 1..26 (Ctrl+C gives 3). Alt+letter gives the letter,
      // upper case with Shift and lower case without. Ctrl+Alt gives nothing, and Alt+digit gives
      // the digit.
      if (vk >= 'A' && vk <= 'Z') {
        if (ctrl && !alt)
          ch = vk - 'A' + 1;
        else if (alt && !ctrl)
          ch = shift ? vk : vk - 'A' + 'a';
      } else if (vk >= '0' && vk <= '9' && alt && !ctrl) {
        ch = vk;
      }
      break;
  }
  // Alt-only combinations become WM_SYSCHAR and all others WM_CHAR, posted with the key's own
  // lParam.
  if (ch != 0) Post(hwnd, (alt && !ctrl) ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), lparam);
}

// Posts the characters of an SDL text event to the keyboard target, each with the lParam of the
// last key press.
void TranslateText(const SDL_TextInputEvent& e) {
  const HWND hwnd = KeyTarget(e.windowID);
  if (hwnd == nullptr) return;
  const bool altGr = S().altGr || (SDL_GetModState() & KMOD_MODE) != 0;
  const bool alt = KeyDown(VK_MENU) || altGr;
  const bool ctrl = KeyDown(VK_CONTROL) || altGr;
  // Alt and Ctrl combinations were turned into characters with their key down.
  if (alt != ctrl) return;
  const std::wstring text = Utf8ToWide(std::string(e.text));
  for (wchar_t c : text) {
    const uint32_t cp = static_cast<uint32_t>(c);
    // Control characters are skipped, since TranslateKey made those from the keys.
    if (cp < 32 || cp == 127) continue;
    // On Linux wchar_t holds a whole code point, so a code point above 0xFFFF becomes a UTF-16
    // surrogate pair: U+1F600 gives v = 0xF600, then 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      const uint32_t v = cp - 0x10000;
      Post(hwnd, WM_CHAR, 0xD800 + (v >> 10), S().lastKeyLParam);
      Post(hwnd, WM_CHAR, 0xDC00 + (v & 0x3FF), S().lastKeyLParam);
    } else {
      Post(hwnd, WM_CHAR, cp, S().lastKeyLParam);
    }
  }
}

// ---------------------------------------------------------------- mouse

void ClientOrigin(WindowRec* w, int* x, int* y) {
  *x = w->x + w->frameL;
  *y = w->y + w->frameT;
}

// SDL gives the position in the window's client pixels, and adding the client origin turns it into
// screen coordinates. The window under the mouse is taken from the event only while nothing has
// the capture.
void MouseAt(HWND hwnd, int x, int y) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  WindowRec* w = Find(hwnd);
  if (w == nullptr) return;
  int ox, oy;
  ClientOrigin(w, &ox, &oy);
  s.cursor = POINT{ox + x, oy + y};
  s.lastInput = NowMs();
  if (s.capture == nullptr) s.mouseWindow = hwnd;
}

// Sent before the mouse message, with hit-test 1 in the low word and the mouse message in the high
// word; DefWindowProcW then sets the class cursor.
void SendSetCursor(HWND hwnd, UINT mouseMsg) {
  if (S().capture != nullptr) return;  // Windows sends none while the mouse is captured
  CallProc(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(1 /* HTCLIENT */, mouseMsg));
}

// The position is stored first, so WM_SETCURSOR and GetCursorPos see the new point before the
// posted WM_MOUSEMOVE is read.
void TranslateMotion(const SDL_MouseMotionEvent& e) {
  const HWND hwnd = MouseTarget(e.windowID);
  if (hwnd == nullptr) return;
  MouseAt(hwnd, e.x, e.y);
  SendSetCursor(hwnd, WM_MOUSEMOVE);
  Post(hwnd, WM_MOUSEMOVE, MouseKeyFlags(), PackPoint(e.x, e.y));
}

// Only the left, right and middle buttons are translated; other buttons are dropped.
void TranslateButton(const SDL_MouseButtonEvent& e, bool down) {
  int index;
  switch (e.button) {
    case SDL_BUTTON_LEFT: index = 0; break;
    case SDL_BUTTON_RIGHT: index = 1; break;
    case SDL_BUTTON_MIDDLE: index = 2; break;
    default: return;
  }
  const HWND hwnd = MouseTarget(e.windowID);
  if (hwnd == nullptr) return;
  MouseAt(hwnd, e.x, e.y);
  static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  // The middle button has no double-click message here, so its double clicks post plain downs.
  static const UINT kDouble[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, 0};
  static const uint8_t kFlag[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  UINT msg;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (down) {
      S().mouseButtons |= kFlag[index];
      bool dbl = false;
      // SDL counts successive clicks, and even counts become double clicks when the class has
      // CS_DBLCLKS: clicks 1, 2, 3 and 4 give down, double, down, double.
      if (kDouble[index] != 0 && e.clicks >= 2 && e.clicks % 2 == 0) {
        WindowRec* w = Find(hwnd);
        dbl = w != nullptr && (w->cls.style & CS_DBLCLKS) != 0;
      }
      msg = dbl ? kDouble[index] : kDown[index];
    } else {
      S().mouseButtons &= static_cast<uint8_t>(~kFlag[index]);
      msg = kUp[index];
    }
    // The buttons also live in the key table, so GetKeyState and GetAsyncKeyState report them; a
    // press toggles their low bit like any key.
    SetKey(index == 0 ? VK_LBUTTON : index == 1 ? VK_RBUTTON : VK_MBUTTON, down);
  }
  // WM_SETCURSOR goes out only on presses, carrying the press's message.
  if (down) SendSetCursor(hwnd, msg);
  Post(hwnd, msg, MouseKeyFlags(), PackPoint(e.x, e.y));
}

// The wheel goes to the keyboard target, not the mouse target, and lParam carries the stored
// screen position. Each notch counts WHEEL_DELTA, with the sign inverted for flipped wheels,
// clamped to 16 bits: e.y = -1 puts -120, that is 0xFF88, in the high word.
void TranslateWheel(const SDL_MouseWheelEvent& e) {
  const HWND hwnd = KeyTarget(e.windowID);
  if (hwnd == nullptr || e.y == 0) return;
  int notches = e.y;
  if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  const int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
  S().lastInput = NowMs();
  const WPARAM wparam = (MouseKeyFlags() & 0xFFFF) | (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16);
  Post(hwnd, WM_MOUSEWHEEL, wparam, PackPoint(S().cursor.x, S().cursor.y));
}

// ---------------------------------------------------------------- window events

void SendSize(HWND hwnd, WPARAM kind) {
  // A minimized window reports a size of 0 by 0, and the others report their client size.
  int w = 0, h = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    WindowRec* r = Find(hwnd);
    if (r == nullptr) return;
    if (kind != SIZE_MINIMIZED) {
      w = r->clientW;
      h = r->clientH;
    }
  }
  CallProc(hwnd, WM_SIZE, kind, PackPoint(w, h));
}

// Nothing is sent when neither flag changes, so SDL's later event for a state that ShowWindow
// already set sends no second WM_SIZE. Leaving the minimized state marks the window for repaint.
void SetShowState(HWND hwnd, bool minimized, bool maximized) {
  WPARAM kind;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    WindowRec* w = Find(hwnd);
    if (w == nullptr || (w->minimized == minimized && w->maximized == maximized)) return;
    w->minimized = minimized;
    w->maximized = maximized;
    kind = minimized ? SIZE_MINIMIZED : maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    if (!minimized) w->invalid = true;
  }
  SendSize(hwnd, kind);
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
  // Events for an unknown SDL window go to the keyboard target.
  HWND hwnd = FindBySdlId(e.windowID);
  if (hwnd == nullptr) hwnd = KeyTarget(0);
  if (hwnd == nullptr) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      SetActive(hwnd);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // A focus loss for a window that is no longer active is ignored, so it cannot undo a gain
      // that already moved activation to another window.
      if (S().active == hwnd) SetActive(nullptr);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      SetShowState(hwnd, true, false);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      SetShowState(hwnd, false, true);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      SetShowState(hwnd, false, false);
      break;
    case SDL_WINDOWEVENT_MOVED: {
      int cx, cy;
      {
        std::lock_guard<std::recursive_mutex> lock(S().mutex);
        WindowRec* w = Find(hwnd);
        if (w == nullptr) return;
        // SDL reports the client origin, and the outer position is that origin minus the frame. An
        // unchanged position, such as the event that follows SetWindowPos's own move, sends
        // nothing. WM_MOVE carries the client origin.
        const int nx = e.data1 - w->frameL, ny = e.data2 - w->frameT;
        if (nx == w->x && ny == w->y) return;
        w->x = nx;
        w->y = ny;
        cx = e.data1;
        cy = e.data2;
      }
      CallProc(hwnd, WM_MOVE, 0, PackPoint(cx, cy));
      break;
    }
    case SDL_WINDOWEVENT_EXPOSED: {
      std::lock_guard<std::recursive_mutex> lock(S().mutex);
      // Exposure only marks the window; Peek produces the WM_PAINT later.
      if (WindowRec* w = Find(hwnd)) w->invalid = true;
      break;
    }
    case SDL_WINDOWEVENT_ENTER: {
      std::lock_guard<std::recursive_mutex> lock(S().mutex);  // the cursor thread reads it
      S().mouseWindow = hwnd;
      break;
    }
    case SDL_WINDOWEVENT_LEAVE: {
      std::lock_guard<std::recursive_mutex> lock(S().mutex);
      if (S().mouseWindow == hwnd) S().mouseWindow = nullptr;
      break;
    }
    case SDL_WINDOWEVENT_CLOSE:
      // Set before the send, so a later SDL_QUIT finds the close already done. DefWindowProcW
      // turns SC_CLOSE into WM_CLOSE and then into DestroyWindow.
      S().closeSent = true;
      CallProc(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    default:
      break;
  }
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: TranslateKey(e.key, true); break;
    case SDL_KEYUP: TranslateKey(e.key, false); break;
    case SDL_TEXTINPUT: TranslateText(e.text); break;
    case SDL_MOUSEMOTION: TranslateMotion(e.motion); break;
    case SDL_MOUSEBUTTONDOWN: TranslateButton(e.button, true); break;
    case SDL_MOUSEBUTTONUP: TranslateButton(e.button, false); break;
    case SDL_MOUSEWHEEL: TranslateWheel(e.wheel); break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
    case SDL_DISPLAYEVENT:
      // Posted to each top-level window with 32 as the bits per pixel and no resolution in lParam.
      for (HWND h : TopLevelWindows()) Post(h, WM_DISPLAYCHANGE, 32, 0);
      break;
    case SDL_QUIT: {
      // A close of the window already reached it; otherwise (a signal) close now.
      if (!S().closeSent) {
        const HWND h = FirstVisibleWindow();
        if (h != nullptr) CallProc(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      // Cleared so that the next quit request is judged afresh.
      S().closeSent = false;
      break;
    }
    case SDL_APP_TERMINATING:
      // Sent, not posted, to each top-level window, so the procedures run at once.
      for (HWND h : TopLevelWindows()) CallProc(h, WM_ENDSESSION, TRUE, 0);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- notification channel

void PollChannels() {
  // Drains every listening channel under the lock, then posts each message to every top-level
  // window. Only datagrams of exactly 16 bytes become messages. A datagram of any other size is
  // read and dropped, and it ends the reading of that channel until the next poll.
  std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> received;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    for (NotifyChannel& c : S().channels) {
      if (c.fd < 0) continue;
      int64_t payload[2];
      while (::recv(c.fd, payload, sizeof payload, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof payload))
        received.push_back({c.message, {static_cast<WPARAM>(payload[0]), static_cast<LPARAM>(payload[1])}});
    }
  }
  for (auto& [msg, params] : received)
    for (HWND h : TopLevelWindows()) Post(h, msg, params.first, params.second);
}

sockaddr_un ChannelAddress(const std::string& name, socklen_t* length) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The name is cut to leave room for the leading zero byte, which allows at most 106 name bytes
  // on Linux. The address length counts only the bytes used, with no terminator, since an abstract
  // name takes the whole given length.
  const size_t n = std::min(name.size(), sizeof addr.sun_path - 2);
  addr.sun_path[0] = '\0';  // abstract name: gone with the process
  std::memcpy(addr.sun_path + 1, name.data(), n);
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return addr;
}

// The address is built from the runtime directory, the user id and the message name, with every
// byte that isalnum rejects replaced by '_', so "My-Msg!" becomes "My_Msg_". As an abstract name
// it names no file, and processes of the same user that register the same name meet at the same
// address.
void OpenChannel(UINT message, const std::wstring& name) {
  NotifyChannel c;
  c.message = message;
  std::string safe;
  for (char ch : platform::WideToUtf8(name)) safe += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  c.address = GetRuntimeDir() + "/kite-" + std::to_string(::getuid()) + "-msg-" + safe;
  // The socket is non-blocking, so PollChannels does not stall on an empty socket. A failed bind
  // leaves fd at -1 and this process a sender only; the channel is recorded either way, so
  // Broadcast knows the address.
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd >= 0) {
    socklen_t length;
    sockaddr_un addr = ChannelAddress(c.address, &length);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0)
      c.fd = fd;
    else
      ::close(fd);  // another instance listens already
  }
  S().channels.push_back(c);
}

// Sends wParam and lParam as one 16-byte datagram to the process that listens on the message's
// channel. The listening process sends nothing, since PostMessageW already posted to its own
// windows. Send failures, for example when no process listens, are ignored.
void Broadcast(UINT message, WPARAM wparam, LPARAM lparam) {
  std::string address;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    for (NotifyChannel& c : S().channels)
      if (c.message == message) {
        if (c.fd >= 0) return;  // we are the listening instance: nothing to tell others
        address = c.address;
      }
  }
  // The message was not registered in this process, so there is no channel to send to.
  if (address.empty()) return;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  socklen_t length;
  sockaddr_un addr = ChannelAddress(address, &length);
  const int64_t payload[2] = {static_cast<int64_t>(wparam), static_cast<int64_t>(lparam)};
  ::sendto(fd, payload, sizeof payload, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), length);
  ::close(fd);
}

// ---------------------------------------------------------------- the pump

std::atomic<void (*)()> gPumpHook{nullptr};

// Moves SDL's events into the pending list (main thread only). Reading the
// display's connection (and the instance channel) takes system calls, and the
// main loop looks for messages several times between two of its sleeps: the
// connection is read once the main thread has slept since, or a millisecond
// of real time on; what waits in SDL's own queue is taken every time.
void PollSdl(bool readDisplay = false) {
  if (!OnMainThread()) return;
  // The hook runs on every poll, before any reading.
  if (void (*hook)() = gPumpHook.load()) hook();
  State& s = S();
  const bool sdl = !IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
  const uint64_t sleeps = MainThreadSleeps();
  const uint64_t nowUs = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  // The display is read when the caller asks, on the first poll, after the main thread has slept,
  // or once 1000 µs have passed since the last read. Three polls 200 µs apart with no sleep
  // between them read it once, while SDL's own queue is still drained every time.
  if (readDisplay || !s.pumped || sleeps != s.pumpedAfterSleeps || nowUs - s.pumpedAtUs >= 1000) {
    s.pumped = true;
    s.pumpedAfterSleeps = sleeps;
    s.pumpedAtUs = nowUs;
    if (sdl) SDL_PumpEvents();
    PollChannels();
  }
  if (!sdl) return;
  SDL_Event e;
  // Everything in SDL's queue moves to pending untranslated; Peek translates it one event at a
  // time.
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.pending.push_back(e);
  }
}

// Translates one pending event; false when none waits. Events are translated one
// at a time as the queue runs empty, so sent messages (WM_SETCURSOR, activation)
// reach the procedure in order with the posted ones, as on Windows.
bool TranslateNextEvent() {
  if (!OnMainThread()) return false;
  SDL_Event e;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (S().pending.empty()) return false;
    e = S().pending.front();
    S().pending.pop_front();
  }
  // Translated without the lock, since translation sends messages to procedures.
  Translate(e);
  return true;
}

// A null hwnd matches messages of every window as well as thread messages. lo and hi both 0 mean
// no filter; otherwise the range is inclusive.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd != nullptr && m.hwnd != hwnd) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// Searches in this order: the oldest matching posted message; if none matches, one pending SDL
// event is translated and the queue searched again, until no event remains; then WM_QUIT; then
// WM_PAINT; then timers that are due.
BOOL Peek(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT flags) {
  PollSdl();
  State& s = S();
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> lock(s.mutex);
      for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!Matches(*it, hwnd, lo, hi)) continue;
        if (msg != nullptr) *msg = *it;
        if (flags & PM_REMOVE) s.queue.erase(it);
        return TRUE;
      }
    }
    if (!TranslateNextEvent()) break;
  }
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // WM_QUIT ignores the window filter. It matches when there is no filter or when the range
  // contains it, and a lo of 0 with any hi counts as containing it.
  if (s.quit && (lo == 0 || (WM_QUIT >= lo && WM_QUIT <= hi))) {
    if (msg != nullptr) *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, NowMs(), s.cursor};
    // Without PM_REMOVE the quit stays pending and is seen again.
    if (flags & PM_REMOVE) s.quit = false;
    return TRUE;
  }
  const uint32_t now = NowMs();
  // Paint before timers, as Windows does, both only when nothing else waits.
  for (HWND h : s.order) {
    WindowRec* w = Find(h);
    // The paint message is not removed even with PM_REMOVE; it comes back until BeginPaint clears
    // the window's invalid flag.
    if (w == nullptr || !w->invalid || !w->visible || w->minimized) continue;
    MSG m{h, WM_PAINT, 0, 0, now, s.cursor};
    if (!Matches(m, hwnd, lo, hi)) continue;
    if (msg != nullptr) *msg = m;
    return TRUE;
  }
  for (HWND h : s.order) {
    WindowRec* w = Find(h);
    if (w == nullptr) continue;
    for (TimerRec& t : w->timers) {
      // Wrap-safe test: a timer due 5 ms after the 32-bit tick wraps still reads as not yet due.
      if (static_cast<int32_t>(now - t.due) < 0) continue;
      MSG m{h, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, s.cursor};
      if (!Matches(m, hwnd, lo, hi)) continue;
      // Only a removed timer is rescheduled, and from now rather than from its due time, so late
      // timers do not fire in bursts; a timer that is peeked without removal stays due.
      if (flags & PM_REMOVE) t.due = now + t.interval;
      if (msg != nullptr) *msg = m;
      return TRUE;
    }
  }
  return FALSE;
}

// Milliseconds to the next timer that falls due (lock held), or -1 for none.
int64_t NextTimerMs(State& s, uint32_t now) {
  int64_t next = -1;
  for (HWND h : s.order) {
    WindowRec* w = Find(h);
    if (w == nullptr) continue;
    for (const TimerRec& t : w->timers) {
      // An overdue timer counts as 0: a timer due 5 ms ago gives 0, and one due in 30 ms gives 30.
      const int64_t in = std::max<int32_t>(0, static_cast<int32_t>(t.due - now));
      if (next < 0 || in < next) next = in;
    }
  }
  return next;
}

// Whether a message of a kind in the wake mask waits (lock held). SDL's
// events not yet translated count as input.
bool MessageWaits(State& s, DWORD mask) {
  // Pending SDL events count for both the input and the posted masks, since translating them may
  // produce either. Queued messages are classed by range: keyboard, mouse move, other mouse
  // messages as buttons, and anything else as posted. A quit counts as posted. Paint needs a
  // visible, non-minimized, invalid window. A timer counts only when one is due now.
  if (!s.pending.empty() && (mask & (QS_INPUT | QS_POSTMESSAGE)) != 0) return true;
  for (const MSG& m : s.queue) {
    DWORD kind = QS_POSTMESSAGE;
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
      kind = QS_KEY;
    else if (m.message == WM_MOUSEMOVE)
      kind = QS_MOUSEMOVE;
    else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
      kind = QS_MOUSEBUTTON;
    if ((mask & kind) != 0) return true;
  }
  if (s.quit && (mask & QS_POSTMESSAGE) != 0) return true;
  for (HWND h : s.order) {
    WindowRec* w = Find(h);
    if (w != nullptr && (mask & QS_PAINT) != 0 && w->invalid && w->visible && !w->minimized) return true;
  }
  return (mask & QS_TIMER) != 0 && NextTimerMs(s, NowMs()) == 0;
}

// The connection of the first SDL window to its display, or -1.
int DisplayFd(State& s) {
  // The first window in creation order that has an SDL window decides.
  for (HWND h : s.order) {
    WindowRec* w = Find(h);
    if (w != nullptr && w->sdl != nullptr) return DisplayConnectionFd(w->sdl);
  }
  return -1;
}

// Called with the mutex held.
HWND NewHandle() {
  State& s = S();
  s.nextHandle += 0x10;
  return reinterpret_cast<HWND>(s.nextHandle);
}

// A cursor handle is its record's address. The search confirms that the handle is one of these
// records and gives null otherwise, including for a destroyed custom cursor.
CursorRec* FindCursor(HCURSOR cursor) {
  State& s = S();
  for (auto& [id, c] : s.systemCursors)
    if (reinterpret_cast<HCURSOR>(c.get()) == cursor) return c.get();
  for (auto& c : s.customCursors)
    if (reinterpret_cast<HCURSOR>(c.get()) == cursor) return c.get();
  return nullptr;
}

// Hides the cursor when the current handle is not a known cursor (null included) or the show count
// is below 0. Otherwise the SDL cursor is made on first use, kept in the record and set.
void ApplyCursor() {
  State& s = S();
  if (IsHeadless() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  CursorRec* c = FindCursor(s.currentCursor);
  if (c == nullptr || s.showCount < 0) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  if (c->sdl == nullptr) {
    if (c->systemId != 0) {
      SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
      // System ids not listed show SDL's arrow.
      switch (c->systemId) {
        case 32513: id = SDL_SYSTEM_CURSOR_IBEAM; break;
        case 32514: id = SDL_SYSTEM_CURSOR_WAIT; break;
        case 32515: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case 32642: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
        case 32643: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
        case 32644: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
        case 32645: id = SDL_SYSTEM_CURSOR_SIZENS; break;
        case 32646: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case 32648: id = SDL_SYSTEM_CURSOR_NO; break;
        case 32649: id = SDL_SYSTEM_CURSOR_HAND; break;
        case 32650: id = SDL_SYSTEM_CURSOR_WAITARROW; break;
        default: break;
      }
      c->sdl = SDL_CreateSystemCursor(id);
    } else {
      // Windows masks (AND 1 = transparent, XOR 1 = white/invert) to SDL's.
      const size_t n = c->andMask.size();
      std::vector<Uint8> data(n), mask(n);
      for (size_t i = 0; i < n; ++i) {
        // Per bit: AND 0 with XOR 0 gives mask 1 and data 1, SDL's black; AND 0 with XOR 1 gives
        // mask 1 and data 0, white; AND 1 with XOR 0 gives mask 0 and data 0, transparent; AND 1
        // with XOR 1 gives mask 0 and data 1, SDL's inverted.
        mask[i] = static_cast<Uint8>(~c->andMask[i]);
        data[i] = static_cast<Uint8>(~(c->andMask[i] ^ c->xorMask[i]));
      }
      c->sdl = SDL_CreateCursor(data.data(), mask.data(), c->width, c->height, c->hotX, c->hotY);
    }
  }
  // If the SDL cursor could not be made, the cursor still shows, in its previous shape.
  if (c->sdl != nullptr) SDL_SetCursor(c->sdl);
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace

// ---------------------------------------------------------------- platform API

void InjectSdlEvent(const SDL_Event& event) {
  // Queued as if SDL had delivered it, and translated on the main thread by Peek; it does not
  // write to wakeFd.
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  S().pending.push_back(event);
}

SDL_Window* GetSdlWindow(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  WindowRec* w = Find(hwnd);
  return w != nullptr ? w->sdl : nullptr;
}

// Forgets every window, class, queued message, piece of input state and channel without sending
// any message. Cursors, the last input time and the handle and registered-message counters
// survive, so handles and ids stay unique across resets. Closing the listening sockets frees their
// abstract names.
void ResetWindowSystem() {
  State& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  for (auto& [h, w] : s.windows) DestroySdlWindow(w.get());
  s.windows.clear();
  s.order.clear();
  s.classes.clear();
  s.queue.clear();
  s.pending.clear();
  s.active = s.capture = s.mouseWindow = nullptr;
  std::memset(s.keys, 0, sizeof s.keys);
  s.mouseButtons = 0;
  s.cursor = POINT{0, 0};
  s.showCount = 0;
  s.currentCursor = nullptr;
  s.closeSent = false;
  s.altGr = false;
  s.quit = false;
  s.pumped = false;
  for (NotifyChannel& c : s.channels)
    if (c.fd >= 0) ::close(c.fd);
  s.channels.clear();
  s.registered.clear();
}

// A null hook turns the hook off.
void SetPumpHook(void (*hook)()) { gPumpHook = hook; }

// GetLastInputInfo returns this tick until the next input replaces it.
void SetLastInputTime(DWORD tick) { S().lastInput = tick; }
HCURSOR GetCurrentCursor() { return S().currentCursor; }
// Gives -1 for an unknown handle and 0 for a cursor made by CreateCursor.
int GetCursorSystemId(HCURSOR cursor) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  CursorRec* c = FindCursor(cursor);
  return c != nullptr ? c->systemId : -1;
}
int GetShowCursorCount() { return S().showCount; }

}  // namespace platform

using platform::Find;
using platform::S;

// ---------------------------------------------------------------- classes and windows

ATOM RegisterClassW(const WNDCLASSW* wc) {
  // A class needs a name and a window procedure; RegisterClassA reaches this check too.
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  if (S().classes.count(wc->lpszClassName) != 0) {
    SetLastError(1410 /* ERROR_CLASS_ALREADY_EXISTS */);
    return 0;
  }
  auto rec = std::make_shared<platform::WindowClassRec>();
  rec->name = wc->lpszClassName;
  rec->style = wc->style;
  rec->proc = wc->lpfnWndProc;
  rec->cursor = wc->hCursor;
  S().classes[rec->name] = rec;
  // The atom is 0xC000 plus the number of classes after insertion, so the first class gets 0xC001.
  return static_cast<ATOM>(0xC000 + S().classes.size());
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring name = platform::Utf8ToWide(wc->lpszClassName);
  // The menu name is dropped.
  WNDCLASSW w{wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
              wc->hCursor, wc->hbrBackground, nullptr, name.c_str()};
  return RegisterClassW(&w);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (className == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  // Windows already made keep their copy of the class.
  return S().classes.erase(className) != 0 ? TRUE : FALSE;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  if (className == nullptr) return FALSE;
  return UnregisterClassW(platform::Utf8ToWide(className).c_str(), instance);
}

// The record is built and stored under the lock, and then WM_NCCREATE and WM_CREATE are sent
// without it, with lParam 0 rather than a creation structure. WM_NCCREATE's result is ignored, and
// WM_CREATE returning -1 destroys the window and gives null. WS_VISIBLE is kept out of the stored
// style and applied by ShowWindow at the end, so the SDL window appears only then.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
  if (className == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND hwnd;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    auto it = S().classes.find(className);
    if (it == S().classes.end()) {
      SetLastError(1407 /* ERROR_CANNOT_FIND_WND_CLASS */);
      return nullptr;
    }
    auto w = std::make_unique<platform::WindowRec>();
    w->cls = *it->second;
    w->proc = w->cls.proc;
    w->title = windowName != nullptr ? windowName : L"";
    w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    w->exStyle = exStyle;
    w->parent = parent;
    // Any border style takes the frame from the system metrics, and the given width and height are
    // then outer sizes.
    if (style & (WS_DLGFRAME | WS_BORDER | WS_THICKFRAME)) {
      const auto& sys = platform::System();
      w->frameL = sys.frameLeft;
      w->frameT = sys.frameTop;
      w->frameR = sys.frameRight;
      w->frameB = sys.frameBottom;
    }
    // CW_USEDEFAULT in x places the window at (64, 64), and CW_USEDEFAULT in width sizes it 640 by
    // 640.
    if (x == CW_USEDEFAULT) x = y = 64;
    if (width == CW_USEDEFAULT) width = height = 640;
    w->x = x;
    w->y = y;
    // The client area is the outer size minus the frame, never below 0: with frames of 4, 24, 4
    // and 4, an outer size of 640 by 480 leaves a client area of 632 by 452.
    w->clientW = std::max(0, width - w->frameL - w->frameR);
    w->clientH = std::max(0, height - w->frameT - w->frameB);
    hwnd = platform::NewHandle();
    S().windows[hwnd] = std::move(w);
    S().order.push_back(hwnd);
  }
  platform::CallProc(hwnd, WM_NCCREATE, 0, 0);
  if (platform::CallProc(hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (className == nullptr) return nullptr;
  const std::wstring cls = platform::Utf8ToWide(className);
  const std::wstring title = windowName != nullptr ? platform::Utf8ToWide(windowName) : std::wstring();
  return CreateWindowExW(exStyle, cls.c_str(), title.c_str(), style, x, y, width, height, parent, menu, instance,
                         param);
}

// Deactivation comes first, while the window still exists, then WM_DESTROY and WM_NCDESTROY are
// sent. Only after that do the record, its timers and its queued messages go. Child windows are
// not destroyed with it.
BOOL DestroyWindow(HWND hwnd) {
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (Find(hwnd) == nullptr) return FALSE;
  }
  if (S().active == hwnd) platform::SetActive(nullptr);
  platform::CallProc(hwnd, WM_DESTROY, 0, 0);
  platform::CallProc(hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  auto& s = S();
  auto it = s.windows.find(hwnd);
  // A procedure that destroyed the window itself during WM_DESTROY has already removed it, and
  // that still counts as success.
  if (it == s.windows.end()) return TRUE;
  platform::DestroySdlWindow(it->second.get());
  s.windows.erase(it);
  s.order.erase(std::remove(s.order.begin(), s.order.end(), hwnd), s.order.end());
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                s.queue.end());
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.mouseWindow == hwnd) s.mouseWindow = nullptr;
  if (s.active == hwnd) s.active = nullptr;
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  return Find(hwnd) != nullptr ? TRUE : FALSE;
}

// Returns the previous visibility. The record and the SDL window change under the lock, and the
// size and activation messages follow without it.
BOOL ShowWindow(HWND hwnd, int cmd) {
  bool wasVisible;
  bool minimized, maximized;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    platform::WindowRec* w = Find(hwnd);
    if (w == nullptr) return FALSE;
    wasVisible = w->visible;
    minimized = w->minimized;
    maximized = w->maximized;
    if (cmd == SW_HIDE) {
      w->visible = false;
      // Hiding keeps the SDL window for the next show.
      if (w->sdl) SDL_HideWindow(w->sdl);
    } else {
      w->visible = true;
      w->invalid = true;
      // The SDL window is made on the first show.
      platform::CreateSdlWindow(hwnd, w);
      if (w->sdl) {
        SDL_ShowWindow(w->sdl);
        // SDL reports its own minimize, maximize and restore events later; SetShowState ignores
        // them, since the state has already been set below.
        if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE)
          SDL_MinimizeWindow(w->sdl);
        else if (cmd == SW_MAXIMIZE)
          SDL_MaximizeWindow(w->sdl);
        else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)
          SDL_RestoreWindow(w->sdl);
      }
    }
  }
  switch (cmd) {
    case SW_HIDE:
      if (S().active == hwnd) platform::SetActive(nullptr);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      platform::SetShowState(hwnd, true, false);
      break;
    case SW_MAXIMIZE:
      platform::SetShowState(hwnd, false, true);
      platform::SetActive(hwnd);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (minimized || maximized) platform::SetShowState(hwnd, false, false);
      platform::SetActive(hwnd);
      break;
    // These commands show without activating; every command not listed activates.
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      break;
    default:
      platform::SetActive(hwnd);
      break;
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  return w != nullptr && w->minimized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  return w != nullptr && w->visible ? TRUE : FALSE;
}

// Sends WM_PAINT straight to the procedure, past the queue, when the window is invalid and
// visible; unlike Peek, it does not skip a minimized window.
BOOL UpdateWindow(HWND hwnd) {
  bool paint;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    platform::WindowRec* w = Find(hwnd);
    if (w == nullptr) return FALSE;
    paint = w->invalid && w->visible;
  }
  if (paint) platform::CallProc(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  w->title = text != nullptr ? text : L"";
  if (w->sdl) SDL_SetWindowTitle(w->sdl, platform::WideToUtf8(w->title).c_str());
  return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  return SetWindowTextW(hwnd, text != nullptr ? platform::Utf8ToWide(text).c_str() : L"");
}

// Only user data, style, extended style and procedure are supported; other indexes set
// ERROR_INVALID_PARAMETER and return 0. A new style changes neither the SDL window nor the frame.
// A new procedure takes effect with the next message, since CallProc reads it each time.
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWL_USERDATA: old = w->userData; w->userData = value; break;
    case GWL_STYLE: old = w->style; w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: old = w->exStyle; w->exStyle = static_cast<DWORD>(value); break;
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  return old;
}

LONG_PTR GetWindowLongW(HWND hwnd, int index) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_USERDATA: return w->userData;
    // WS_VISIBLE comes from the visibility flag, since CreateWindowExW keeps it out of the stored
    // style.
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    default: return 0;
  }
}

LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongW(hwnd, index, value); }
LONG_PTR GetWindowLongA(HWND hwnd, int index) { return GetWindowLongW(hwnd, index); }
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongW(hwnd, index, value); }
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetWindowLongW(hwnd, index); }

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr || p == nullptr) return FALSE;
  p->flags = 0;
  // The minimized and maximized positions are reported as -1, and the normal rectangle is the
  // current outer rectangle, even while the window is minimized or maximized.
  p->showCmd = !w->visible ? SW_HIDE : w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  p->rcNormalPosition = RECT{w->x, w->y, w->x + w->frameL + w->clientW + w->frameR,
                             w->y + w->frameT + w->clientH + w->frameB};
  return TRUE;
}

// Grows a client rectangle by the system frame under the same border test as CreateWindowExW, so
// the two round-trip: a client rectangle of 640 by 480 adjusted here yields a window whose client
// area is 640 by 480 again. The menu and extended style are ignored.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD) {
  if (rect == nullptr) return FALSE;
  if (style & (WS_DLGFRAME | WS_BORDER | WS_THICKFRAME)) {
    const auto& sys = platform::System();
    rect->left -= sys.frameLeft;
    rect->top -= sys.frameTop;
    rect->right += sys.frameRight;
    rect->bottom += sys.frameBottom;
  }
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// x, y, cx and cy describe the outer rectangle, and the SDL window is moved to the client origin.
// Z order is ignored. WM_MOVE, carrying the client origin, and WM_SIZE, always as SIZE_RESTORED,
// are sent after the lock is released, followed by the optional show.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  bool moved = false, sized = false;
  int clientX = 0, clientY = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    platform::WindowRec* w = Find(hwnd);
    if (w == nullptr) return FALSE;
    if (!(flags & SWP_NOMOVE) && (x != w->x || y != w->y)) {
      w->x = x;
      w->y = y;
      moved = true;
      if (w->sdl) SDL_SetWindowPosition(w->sdl, x + w->frameL, y + w->frameT);
    }
    if (!(flags & SWP_NOSIZE)) {
      const int nw = std::max(0, cx - w->frameL - w->frameR);
      const int nh = std::max(0, cy - w->frameT - w->frameB);
      if (nw != w->clientW || nh != w->clientH) {
        w->clientW = nw;
        w->clientH = nh;
        sized = true;
        w->invalid = true;
        // The SDL window is not sized below 1 by 1.
        if (w->sdl) SDL_SetWindowSize(w->sdl, std::max(1, nw), std::max(1, nh));
      }
    }
    clientX = w->x + w->frameL;
    clientY = w->y + w->frameT;
  }
  if (moved) platform::CallProc(hwnd, WM_MOVE, 0, platform::PackPoint(clientX, clientY));
  if (sized) platform::SendSize(hwnd, SIZE_RESTORED);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  return TRUE;
}

// The repaint flag is ignored, and the window is moved and sized in one call.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  *rect = RECT{0, 0, w->clientW, w->clientH};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  *rect = RECT{w->x, w->y, w->x + w->frameL + w->clientW + w->frameR, w->y + w->frameT + w->clientH + w->frameB};
  return TRUE;
}

// Adds the client origin; ScreenToClient subtracts it.
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr || point == nullptr) return FALSE;
  point->x += w->x + w->frameL;
  point->y += w->y + w->frameT;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr || point == nullptr) return FALSE;
  point->x -= w->x + w->frameL;
  point->y -= w->y + w->frameT;
  return TRUE;
}

// The last created window counts as topmost: visible, non-minimized top-level windows are tested
// in reverse creation order against their whole outer rectangle.
HWND WindowFromPoint(POINT pt) {
  auto& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  const bool tracking = !platform::IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
  for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
    platform::WindowRec* w = Find(*it);
    if (w == nullptr || !w->visible || w->minimized || w->parent != nullptr) continue;
    const int right = w->x + w->frameL + w->clientW + w->frameR;
    const int bottom = w->y + w->frameT + w->clientH + w->frameB;
    if (pt.x < w->x || pt.y < w->y || pt.x >= right || pt.y >= bottom) continue;
    // With a real display, a point counts only while the mouse is over our window.
    if (tracking && s.mouseWindow != *it) return nullptr;
    return *it;
  }
  return nullptr;
}

// One active window serves as the active, foreground and focus window.
HWND GetActiveWindow() { return S().active; }
HWND GetForegroundWindow() { return S().active; }
HWND GetFocus() { return S().active; }

// Returns the previous window even when hwnd is not a window, and a null hwnd does not clear
// focus.
HWND SetFocus(HWND hwnd) {
  HWND old = S().active;
  if (hwnd != nullptr && IsWindow(hwnd)) platform::SetActive(hwnd);
  return old;
}

HWND SetActiveWindow(HWND hwnd) { return SetFocus(hwnd); }

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    platform::WindowRec* w = Find(hwnd);
    // The SDL window is raised before activation.
    if (w->sdl) SDL_RaiseWindow(w->sdl);
  }
  platform::SetActive(hwnd);
  return TRUE;
}

// An unknown handle leaves the capture as it was and returns it. SDL_CaptureMouse keeps mouse
// events coming while the pointer is outside the window.
HWND SetCapture(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  HWND old = S().capture;
  if (Find(hwnd) == nullptr) return old;
  S().capture = hwnd;
  if (!platform::IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_CaptureMouse(SDL_TRUE);
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    old = S().capture;
    S().capture = nullptr;
    if (!platform::IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_CaptureMouse(SDL_FALSE);
  }
  // WM_CAPTURECHANGED goes to the window that lost the capture after the lock is released, with
  // lParam 0.
  if (old != nullptr) platform::CallProc(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return S().capture; }

// Timers belong to a window, and a null or unknown window gives 0. Intervals below 10 ms become
// 10, and the first tick falls due one interval from now. An id already set on the window is
// rescheduled in place with the new interval and procedure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr) return 0;
  if (elapse < 10) elapse = 10;  // USER_TIMER_MINIMUM
  const uint32_t due = platform::NowMs() + elapse;
  for (platform::TimerRec& t : w->timers)
    if (t.id == id) {
      t.interval = elapse;
      t.due = due;
      t.proc = proc;
      return id;
    }
  w->timers.push_back(platform::TimerRec{id, elapse, due, proc});
  return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  const size_t before = w->timers.size();
  w->timers.erase(std::remove_if(w->timers.begin(), w->timers.end(),
                                 [id](const platform::TimerRec& t) { return t.id == id; }),
                  w->timers.end());
  // FALSE when no timer had that id.
  return w->timers.size() != before ? TRUE : FALSE;
}

// The rectangle and erase flag are ignored, and the whole window is marked. A null handle marks
// every window, hidden ones included.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  if (hwnd == nullptr) {
    for (auto& [h, w] : S().windows) w->invalid = true;
    return TRUE;
  }
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  w->invalid = true;
  return TRUE;
}

// Validates the whole window. The device context is the handle itself, and the paint rectangle
// covers the client area.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  platform::WindowRec* w = Find(hwnd);
  if (w == nullptr) return nullptr;
  w->invalid = false;
  HDC dc = reinterpret_cast<HDC>(hwnd);  // a window's device context stands for the window
  if (paint != nullptr) {
    paint->hdc = dc;
    paint->fErase = FALSE;
    paint->rcPaint = RECT{0, 0, w->clientW, w->clientH};
  }
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

// The bars beside the picture are drawn black by PresentFrame's letterboxing.
int FillRect(HDC, const RECT* rect, HBRUSH) { return rect != nullptr ? 1 : 0; }

// Distinct addresses in a static array for indexes 0..31, with no object behind them; any other
// index gives null.
HGDIOBJ GetStockObject(int object) {
  static int stock[32];
  if (object < 0 || object >= 32) return nullptr;
  return &stock[object];
}

// ---------------------------------------------------------------- messages

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT flags) { return platform::Peek(msg, hwnd, lo, hi, flags); }
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT flags) { return platform::Peek(msg, hwnd, lo, hi, flags); }

// Polls Peek with PM_REMOVE. Between tries it waits up to 10 ms for an SDL event, which
// SDL_WaitEventTimeout leaves in SDL's queue for the next poll, or sleeps 1 ms without a display.
// A manual clock advances 1 ms per round, so timers come due. msg must not be null. The result is
// FALSE only for WM_QUIT.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
  for (;;) {
    if (platform::Peek(msg, hwnd, lo, hi, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (!platform::IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0)
      SDL_WaitEventTimeout(nullptr, 10);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (platform::IsManualClock()) platform::AdvanceClock(1);
  }
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi) { return GetMessageA(msg, hwnd, lo, hi); }

// The display's connection, the posts of other threads and the instance
// channels are watched at once, so that a message ends the wait as soon as
// it comes. A display whose connection cannot be watched is read again every
// 10 ms instead.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD wakeMask) {
  (void)handles;
  (void)waitAll;
  // Only a wait without handles is supported.
  if (count != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  platform::State& s = platform::S();
  auto waits = [&] {
    // Each check forces a read of the display and of the channels.
    platform::PollSdl(true);
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return platform::MessageWaits(s, wakeMask);
  };
  const bool manual = platform::BeginSleep();
  if (waits()) return WAIT_OBJECT_0;
  // With a manual clock the wait takes no real time: the clock jumps ahead and the check runs once
  // more. A 100 ms wait with a timer due in 30 ms advances the clock by 30.
  if (manual) {
    // The clock goes on to the end of the wait, or to a timer waited for.
    DWORD advance = ms;
    if ((wakeMask & QS_TIMER) != 0) {
      std::lock_guard<std::recursive_mutex> lock(s.mutex);
      const int64_t timer = platform::NextTimerMs(s, platform::NowMs());
      if (timer >= 0 && timer < advance) advance = static_cast<DWORD>(timer);
    }
    platform::AdvanceClock(advance);
    return waits() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  const bool sdl = !platform::IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
  const uint64_t start = platform::NowUs();
  for (;;) {
    const uint64_t spent = (platform::NowUs() - start) / 1000u;
    if (ms != INFINITE && spent >= ms) return WAIT_TIMEOUT;
    // -1 makes poll wait without limit.
    int64_t slice = ms == INFINITE ? -1 : static_cast<int64_t>(ms - spent);
    std::vector<pollfd> fds;
    {
      std::lock_guard<std::recursive_mutex> lock(s.mutex);
      if (s.wakeFd >= 0) fds.push_back({s.wakeFd, POLLIN, 0});
      for (const platform::NotifyChannel& c : s.channels)
        if (c.fd >= 0) fds.push_back({c.fd, POLLIN, 0});
      const int display = platform::OnMainThread() && sdl ? platform::DisplayFd(s) : -1;
      // With no display descriptor to watch, poll returns at least every 10 ms so that the display
      // is read again.
      if (display >= 0)
        fds.push_back({display, POLLIN, 0});
      else if (sdl)
        slice = slice < 0 ? 10 : std::min<int64_t>(slice, 10);
      if ((wakeMask & QS_TIMER) != 0) {
        const int64_t timer = platform::NextTimerMs(s, platform::NowMs());
        // A timer bounds the slice; a timer already due gives 0, and poll returns at once.
        if (timer >= 0) slice = slice < 0 ? timer : std::min(slice, timer);
      }
    }
    ::poll(fds.data(), fds.size(), static_cast<int>(std::min<int64_t>(slice, 1 << 30)));
    // The eventfd is drained after every poll, so a post that has already been seen does not wake
    // the next wait at once.
    if (s.wakeFd >= 0) {
      uint64_t drained;
      [[maybe_unused]] const ssize_t got = ::read(s.wakeFd, &drained, sizeof drained);
    }
    // A wake with nothing matching, such as a post of another kind or a display event that
    // translates to nothing, starts another slice against the same deadline.
    if (waits()) return WAIT_OBJECT_0;
  }
}

// Does nothing itself; returns TRUE for key presses only.
BOOL TranslateMessage(const MSG* msg) {
  // Characters are made together with their key messages.
  return msg != nullptr && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

// Thread messages, which have no window, are not dispatched and give 0.
LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  // A timer with its own procedure gets the call directly, with the message time as its last
  // argument, and the window procedure sees nothing.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  return platform::CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DispatchMessageA(const MSG* msg) { return DispatchMessageW(msg); }

// Default handling, with chains: Alt+F4 sends SC_CLOSE, SC_CLOSE sends WM_CLOSE, and WM_CLOSE
// destroys the window. WM_PAINT validates the window through BeginPaint, so an unhandled paint
// does not come back.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SYSKEYDOWN:
      if (wparam == VK_F4) SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off before comparing.
      switch (wparam & 0xFFF0) {
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_NCACTIVATE:
      return TRUE;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SETCURSOR: {
      HCURSOR cursor = nullptr;
      {
        std::lock_guard<std::recursive_mutex> lock(S().mutex);
        platform::WindowRec* w = Find(hwnd);
        if (w != nullptr) cursor = w->cls.cursor;
      }
      // The class cursor is set only for hit-test 1, the client area that SendSetCursor reports; a
      // class without a cursor leaves the cursor as it is.
      if (cursor != nullptr && LOWORD(lparam) == 1) {
        SetCursor(cursor);
        return TRUE;
      }
      return FALSE;
    }
    case WM_NCCREATE:
      return TRUE;
    default:
      return 0;
  }
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // A broadcast posts to every top-level window in this process, and registered messages, ids
  // 0xC000 and up, also go to the channel for other processes. A null handle posts a thread
  // message.
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : platform::TopLevelWindows()) platform::Post(h, msg, wparam, lparam);
    if (msg >= 0xC000) platform::Broadcast(msg, wparam, lparam);
    return TRUE;
  }
  if (hwnd != nullptr && !IsWindow(hwnd)) {
    SetLastError(1400 /* ERROR_INVALID_WINDOW_HANDLE */);
    return FALSE;
  }
  platform::Post(hwnd, msg, wparam, lparam);
  return TRUE;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) { return PostMessageW(hwnd, msg, wparam, lparam); }

// Synchronous; an unknown handle gives 0. A broadcast sends to each top-level window and returns
// 0.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : platform::TopLevelWindows()) platform::CallProc(h, msg, wparam, lparam);
    return 0;
  }
  return platform::CallProc(hwnd, msg, wparam, lparam);
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) { return SendMessageW(hwnd, msg, wparam, lparam); }

// Sets a flag rather than queueing a message, so several calls leave one WM_QUIT carrying the last
// code.
void PostQuitMessage(int exitCode) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  S().quit = true;
  S().quitCode = exitCode;
}

// A name registered before, in any letter case, gives back its id; a new name takes the next id
// and opens its channel to other processes. An empty or null name gives 0.
UINT RegisterWindowMessageW(LPCWSTR name) {
  if (name == nullptr || *name == L'\0') return 0;
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  auto it = S().registered.find(name);
  if (it != S().registered.end()) return it->second;
  const UINT id = S().nextRegistered++;
  S().registered[name] = id;
  platform::OpenChannel(id, name);
  return id;
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (name == nullptr) return 0;
  return RegisterWindowMessageW(platform::Utf8ToWide(name).c_str());
}

// ---------------------------------------------------------------- input

BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr) return FALSE;
  auto& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!platform::IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    // Over one of our windows the last move SDL gave for it is where the mouse
    // is (MouseAt keeps it): SDL reads the global position afresh only after
    // some input (a press), so on X11 it stays where the last click was while
    // the mouse moves on.
    if (s.mouseWindow != nullptr) {
      platform::WindowRec* over = platform::Find(s.mouseWindow);
      if (over != nullptr && over->sdl != nullptr) {
        *point = s.cursor;
        return TRUE;
      }
    }
    int gx, gy;
    SDL_GetGlobalMouseState(&gx, &gy);
    // Over one of our windows the position is in its (logical) client pixels.
    for (auto& [h, w] : s.windows) {
      if (w->sdl == nullptr) continue;
      int wx, wy, ww, wh;
      SDL_GetWindowPosition(w->sdl, &wx, &wy);
      SDL_GetWindowSize(w->sdl, &ww, &wh);
      if (gx >= wx && gy >= wy && gx < wx + ww && gy < wy + wh) {
        int lx = gx - wx, ly = gy - wy;
        if (w->renderer != nullptr && w->texW > 0) {
          float fx, fy;
          // The renderer's logical size maps window pixels to frame pixels, letterboxing included,
          // so the point is in the frame's coordinates.
          SDL_RenderWindowToLogical(w->renderer, lx, ly, &fx, &fy);
          lx = static_cast<int>(fx);
          ly = static_cast<int>(fy);
        }
        s.cursor = POINT{w->x + w->frameL + lx, w->y + w->frameT + ly};
        *point = s.cursor;
        return TRUE;
      }
    }
    // Outside all windows the global position is taken as it is; without a display, the last
    // stored position is returned.
    s.cursor = POINT{gx, gy};
  }
  *point = s.cursor;
  return TRUE;
}

// The stored position changes in every case. With a display, the pointer is warped inside the
// first window, in handle order, whose client area holds the point, and otherwise globally.
BOOL SetCursorPos(int x, int y) {
  auto& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.cursor = POINT{x, y};
  if (platform::IsHeadless() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return TRUE;
  for (auto& [h, w] : s.windows) {
    if (w->sdl == nullptr) continue;
    const int cx = x - w->x - w->frameL, cy = y - w->y - w->frameT;
    if (cx >= 0 && cy >= 0 && cx < w->clientW && cy < w->clientH) {
      SDL_WarpMouseInWindow(w->sdl, cx, cy);
      return TRUE;
    }
  }
  SDL_WarpMouseGlobal(x, y);
  return TRUE;
}

// The counter starts at 0, and the cursor shows while the counter is 0 or more: two hides reach -2
// and need two shows to show it again. The count after the change is returned.
int ShowCursor(BOOL show) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  S().showCount += show ? 1 : -1;
  platform::ApplyCursor();
  return S().showCount;
}

// A null or unknown cursor hides the cursor, and setting the current cursor again does nothing.
HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  HCURSOR old = S().currentCursor;
  S().currentCursor = cursor;
  if (old != cursor) platform::ApplyCursor();
  return old;
}

// Loads only system cursors: a null instance and an integer id from the list. Each id gets one
// record, made on first load and shared by every later load, and the record is not freed.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (instance != nullptr || id == 0 || id > 0xFFFF) return nullptr;  // only the system cursors
  switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32516: case 32642: case 32643:
    case 32644: case 32645: case 32646: case 32648: case 32649: case 32650: break;
    default: return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  auto& slot = S().systemCursors[static_cast<int>(id)];
  if (!slot) {
    slot = std::make_unique<platform::CursorRec>();
    slot->systemId = static_cast<int>(id);
  }
  return reinterpret_cast<HCURSOR>(slot.get());
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return LoadCursorA(instance, reinterpret_cast<LPCSTR>(name));
}

HCURSOR CreateCursor(HINSTANCE, int hotX, int hotY, int width, int height, const void* andMask, const void* xorMask) {
  // Width must be a multiple of 8, and each mask is copied as width / 8 × height bytes, which is
  // 128 bytes for 32 by 32.
  if (width <= 0 || height <= 0 || width % 8 != 0 || andMask == nullptr || xorMask == nullptr) return nullptr;
  auto c = std::make_unique<platform::CursorRec>();
  c->hotX = hotX;
  c->hotY = hotY;
  c->width = width;
  c->height = height;
  const size_t bytes = static_cast<size_t>(width / 8) * static_cast<size_t>(height);
  c->andMask.assign(static_cast<const uint8_t*>(andMask), static_cast<const uint8_t*>(andMask) + bytes);
  c->xorMask.assign(static_cast<const uint8_t*>(xorMask), static_cast<const uint8_t*>(xorMask) + bytes);
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  S().customCursors.push_back(std::move(c));
  return reinterpret_cast<HCURSOR>(S().customCursors.back().get());
}

// System cursors are not in this list and give FALSE. A cursor that is current is switched off
// first, so SDL is no longer using it when it is freed.
BOOL DestroyCursor(HCURSOR cursor) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  auto& list = S().customCursors;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (reinterpret_cast<HCURSOR>(it->get()) != cursor) continue;
    if (S().currentCursor == cursor) {
      S().currentCursor = nullptr;
      platform::ApplyCursor();
    }
    if ((*it)->sdl != nullptr) SDL_FreeCursor((*it)->sdl);
    list.erase(it);
    return TRUE;
  }
  return FALSE;
}

// One shared handle serves for every icon.
HICON LoadIconA(HINSTANCE, LPCSTR) {
  static int icon;
  return reinterpret_cast<HICON>(&icon);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR) { return LoadIconA(instance, nullptr); }

// The high bit (a negative value) is set while the key is down, and the low bit is the toggle: a
// table byte of 0x81 gives 0x8001.
int16_t GetKeyState(int vk) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  const uint8_t k = S().keys[vk & 0xFF];
  return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Reads the table as of the last translated event rather than the live keyboard, and reports
// neither the toggle nor a pressed-since bit.
int16_t GetAsyncKeyState(int vk) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  return static_cast<int16_t>((S().keys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

BOOL GetLastInputInfo(LASTINPUTINFO* info) {
  if (info == nullptr) return FALSE;
  info->dwTime = S().lastInput;
  return TRUE;
}

// ---------------------------------------------------------------- presenting

namespace platform {

// Counts the frame as presented before any check, headless or windowless cases included. When the
// texture was last filled from this same buffer at this size and a changed rectangle is given,
// only that rectangle, clipped to the frame, is uploaded; otherwise the whole frame is. The
// picture is then drawn letterboxed on black.
void PresentFrame(HWND hwnd, const uint32_t* pixels, int width, int height, int pitchBytes, const RECT* changed) {
  NotePresentedFrame();
  if (IsHeadless() || pixels == nullptr || width <= 0 || height <= 0) return;
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  WindowRec* w = Find(hwnd);
  if (w == nullptr || w->renderer == nullptr) return;
  // The texture holds the frame shown before when it was filled from these
  // pixels (the display's last presented frame): only what changed goes up.
  const bool partial = changed != nullptr && w->texture != nullptr && w->texW == width && w->texH == height &&
                       w->textureFrom == pixels;
  if (partial) {
    // Clipping example: a changed rectangle of -5, 10, 50, 2000 on a 640 by 480 frame becomes 0,
    // 10, 50, 480, and 50 by 470 pixels are uploaded from row 10, column 0, at 4 bytes a pixel.
    const RECT r{std::max<LONG>(changed->left, 0), std::max<LONG>(changed->top, 0),
                 std::min<LONG>(changed->right, width), std::min<LONG>(changed->bottom, height)};
    if (r.left < r.right && r.top < r.bottom) {
      const SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
      SDL_UpdateTexture(w->texture, &area,
                        reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(r.top) * pitchBytes + r.left * 4,
                        pitchBytes);
    }
  } else {
    // A new size gets a new texture, and the logical size follows it.
    if (w->texture == nullptr || w->texW != width || w->texH != height) {
      if (w->texture != nullptr) SDL_DestroyTexture(w->texture);
      w->textureFrom = nullptr;
      w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
      if (w->texture == nullptr) return;
      w->texW = width;
      w->texH = height;
      // Letterboxed scaling; mouse positions come back in frame pixels.
      SDL_RenderSetLogicalSize(w->renderer, width, height);
    }
    SDL_UpdateTexture(w->texture, nullptr, pixels, pitchBytes);
    // Only the pointer is remembered, so a later partial update takes the buffer to have changed
    // only inside the rectangle given then.
    w->textureFrom = pixels;
  }
  SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
  SDL_RenderClear(w->renderer);
  SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
  SDL_RenderPresent(w->renderer);
}

// Returns false whenever the frame was not shown, so the caller can present it another way; only a
// frame that was shown is counted.
bool PresentFrameThroughGL(HWND hwnd, const uint32_t* pixels, int width, int height, int pitchBytes) {
  if (IsHeadless() || pixels == nullptr || width <= 0 || height <= 0) return false;
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  WindowRec* w = Find(hwnd);
  if (w == nullptr || w->sdl == nullptr) return false;
  // Mouse positions keep coming back in frame pixels, as with the renderer.
  if (w->renderer != nullptr) {
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(w->renderer, &lw, &lh);
    if (lw != width || lh != height) SDL_RenderSetLogicalSize(w->renderer, width, height);
  }
  if (!d3d::PresentOnWindow(w->sdl, pixels, width, height, pitchBytes)) return false;
  NotePresentedFrame();
  return true;
}

}  // namespace platform
