// The window procedure and the deferred input queue; focus, keys and the
// single-instance notice; window classes, built-in cursors and the main window.
#include <algorithm>
#include <cstdio>

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "widgets/WidgetManager.h"

namespace Kite {

// ---------------------------------------------------------------- window procedure

LRESULT CALLBACK KiteAppBase::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // RegisterWindowClasses and MakeWindow store the application pointer in the window's user data.
  // Messages that arrive before that, such as those sent during CreateWindowEx, find null here.
  auto* app = reinterpret_cast<KiteAppBase*>(GetWindowLongW(hwnd, GWL_USERDATA));
  if (app == nullptr) {
    // Messages before the application is attached (and without one): the
    // system commands are allowed, everything else is default processing.
    return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
  return app->HandleWindowMessage(hwnd, msg, wparam, lparam);
}

LRESULT KiteAppBase::DefaultProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // The A or W default handler is chosen to match the classes that RegisterWindowClasses
  // registered.
  return mWideWindows ? DefWindowProcW(hwnd, msg, wparam, lparam) : DefWindowProcA(hwnd, msg, wparam, lparam);
}

LRESULT KiteAppBase::HandleWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // In screen-saver mode the screen-saver handler sees each message first.
  if (mScreenSaverMode) {
    LRESULT result = 0;
    // When ScreenSaverProc returns true it has handled the message, and its result is returned
    // unchanged.
    if (ScreenSaverProc(&result, wparam, lparam, hwnd, msg)) return result;
  }

  switch (msg) {
    case WM_DESTROY:
      OutputDebugStringA(StrFormat("DESTROYED HWND: %d\r\n", static_cast<int>(reinterpret_cast<intptr_t>(hwnd))).c_str());
      return DefaultProc(hwnd, msg, wparam, lparam);
    case WM_ENABLE:
      // A wparam of 0 means the window was disabled, for example while a modal box is open.
      mWindowDisabled = wparam == 0;
      return DefaultProc(hwnd, msg, wparam, lparam);
    case WM_PAINT: {
      if (!mInitialized || mWindowHidden) return DefaultProc(hwnd, msg, wparam, lparam);
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      // When the presentation is placed with a horizontal offset, the bars at each side are
      // painted black. Example: with a display width of 800, x 80 and width 640, the left bar
      // covers 0 to 80 and the right bar covers 720 to 800.
      if (mDDInterface != nullptr && mDDInterface->presentationRect.x > 0) {
        int offset = mDDInterface->presentationRect.x;
        RECT left = {0, 0, offset, mDDInterface->displayHeight};
        RECT right = {offset + mDDInterface->presentationRect.width, 0, mDDInterface->displayWidth,
                      mDDInterface->displayHeight};
        FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
      // Redraw runs only once the main loop is running. Before that, the paint only validates the
      // region.
      if (mLoopRunning) Redraw(nullptr);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_QUERYOPEN:
      // Returning 0 to WM_QUERYOPEN keeps a minimised window iconic while AllowScreenSaver says
      // no.
      if (!AllowScreenSaver()) return 0;
      return DefaultProc(hwnd, msg, wparam, lparam);
    case WM_ENDSESSION:
      Shutdown();
      return DefaultProc(hwnd, msg, wparam, lparam);
    case WM_ACTIVATEAPP:
      // The activity changes when the queue takes the message, where a
      // playback replays it: a message queued before it (a restore of the
      // window) is handled with the activity it came with.
      break;
    // These messages, and the mouse messages from the default branch, leave the switch and go to
    // the deferred queue below.
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
      break;
    case WM_SETCURSOR:
      // Returning 1 tells Windows the cursor has been set, so it does not put in a class cursor of
      // its own.
      if (!mWindowHidden) EnforceCursor();
      return 1;
    case WM_ERASEBKGND:
      // The background is never erased, since WM_PAINT draws the whole area.
      return 1;
    case WM_NCLBUTTONDOWN: {
      // A title-bar drag runs inside the default handling. Afterwards, elapsed time is reset so
      // the game does not jump ahead by the length of the drag.
      LRESULT result = DefaultProc(hwnd, msg, wparam, lparam);
      mElapsed = 0;
      mLastTimeSample = timeGetTime();
      return result;
    }
    case WM_SYSCHAR:
      // The Alt combinations the game uses are swallowed instead of being passed to default
      // processing.
      if (IsAltKeyUsed(wparam)) return 0;
      return DefaultProc(hwnd, msg, wparam, lparam);
    case WM_SYSCOMMAND: {
      // The system uses the low four bits of wparam, so they are masked off before the command is
      // compared.
      UINT command = static_cast<UINT>(wparam & 0xFFF0);
      if (command == SC_MONITORPOWER) {
        mLastMonitorPowerTime = GetTickCount();
        // Monitor power-off is refused until loading is handed over, and then only if
        // mAllowMonitorPowerOff is set. The screen saver is refused until loading is handed over,
        // and then still in full screen.
        if (!(mAllowMonitorPowerOff && mLoadingHandedOver)) return 0;
      } else if (command == SC_SCREENSAVE) {
        if (!(mLoadingHandedOver && mIsWindowed)) return 0;
      }
      return DefaultProc(hwnd, msg, wparam, lparam);
    }
    default:
      if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONUP) break;
      // The registered notify message, when sent to the main window, goes to HandleNotifyMessage,
      // which acts only on a wparam of 0.
      if (mNotifyMessage != 0 && msg == mNotifyMessage && hwnd == mHWnd) {
        HandleNotifyMessage(wparam, lparam);
        return 0;
      }
      return DefaultProc(hwnd, msg, wparam, lparam);
  }

  // The message is one the deferred queue takes.
  if (mPopupActive) return DefaultProc(hwnd, msg, wparam, lparam);

  if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) {
    bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    if (wparam == VK_CONTROL) mCtrlDown = down;
    if (wparam == VK_MENU) mAltDown = down;
    // Ctrl and Alt are tracked here, ahead of the queue, so the debug hook sees them at once. A
    // key press that the hook takes is neither queued nor passed on.
    if (down && DebugKeyHook(static_cast<int>(wparam), mCtrlDown, mAltDown)) return 0;
  }
  // In playback the game's input comes from the recording, and ProcessDeferredMessages skips
  // dispatch. Live WM_CHAR and WM_KEYDOWN go only to the playback and debug key handlers.
  if (mPlayingDemo) {
    if (msg == WM_CHAR) DemoPlaybackKey(wparam);
    if (msg == WM_KEYDOWN) DebugKeyDown(static_cast<int>(wparam));
  }

  QueueDeferredMessage(hwnd, msg, wparam, lparam);

  // mProcMinimized follows WM_SIZE as it arrives, whereas mMinimized changes only when the queue
  // handles the message.
  if (msg == WM_SIZE) mProcMinimized = wparam == SIZE_MINIMIZED;
  // System key presses other than Alt+F4 are swallowed. Alt+F4 goes to default handling, which
  // sends WM_CLOSE.
  if (msg == WM_SYSKEYDOWN && wparam != VK_F4) return 0;
  // WM_CLOSE never reaches default handling, which would destroy the window. The close is acted on
  // when the queue processes the message.
  if (msg == WM_CLOSE) return ConsumeCloseMessage() ? 0 : -1;
  return DefaultProc(hwnd, msg, wparam, lparam);
}

bool KiteAppBase::QueueDeferredMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // A message is dropped, and false returned, after a queued WM_CLOSE, as a second WM_TIMER in a
  // row, or as a colour or display change while one is already queued.
  if (!mDeferredMessages.empty()) {
    UINT last = mDeferredMessages.back().message;
    if (last == WM_CLOSE) return false;
    if (msg == WM_TIMER && last == WM_TIMER) return false;
    if (msg == WM_SYSCOLORCHANGE || msg == WM_DISPLAYCHANGE) {
      for (const DeferredMessage& m : mDeferredMessages)
        if (m.message == WM_SYSCOLORCHANGE || m.message == WM_DISPLAYCHANGE) return false;
    }
  }
  DeferredMessage entry;
  entry.hwnd = hwnd;
  entry.message = msg;
  // wparam and lparam are narrowed to 32 bits, the form the queue entries and the demo records
  // hold.
  entry.wparam = static_cast<uint32_t>(wparam);
  entry.lparam = static_cast<int32_t>(lparam);
  mDeferredMessages.push_back(entry);
  return true;
}

// ---------------------------------------------------------------- deferred queue

bool KiteAppBase::ProcessDeferredMessages() {
  if (mDeferredMessages.empty()) return false;
  // Each call handles one message. The return value tells the caller whether more remain.
  DeferredMessage m = mDeferredMessages.front();
  mDeferredMessages.pop_front();

  // Each message is recorded before it is handled, so a recording holds every message the queue
  // handles, in order.
  if (mRecordingDemo && !mShuttingDown) RecordDemoMessage(m);

  // In playback, the game-side effects come from the recording, so dispatch is skipped. Only the
  // WM_CLOSE check at the end still runs.
  if (!mPlayingDemo) {
    switch (m.message) {
      case WM_MOVE:
        if (m.hwnd == mHWnd && mIsWindowed) {
          WINDOWPLACEMENT placement{};
          placement.length = sizeof(placement);
          // Only a window shown normally updates the saved position, so moves while minimised or
          // maximised are not kept.
          if (GetWindowPlacement(mHWnd, &placement) &&
              (placement.showCmd == SW_SHOW || placement.showCmd == SW_SHOWNORMAL)) {
            mPreferredX = placement.rcNormalPosition.left;
            mPreferredY = placement.rcNormalPosition.top;
          }
        }
        break;
      case WM_SIZE: {
        bool minimized = m.wparam == SIZE_MINIMIZED;
        // Muting and unmuting happen only when the minimised state changes, so repeated WM_SIZE
        // messages do not unbalance the mute count.
        if (m.hwnd == mHWnd && !mShuttingDown && minimized != mMinimized) {
          mMinimized = minimized;
          if (minimized) {
            if (mMuteOnLostFocus) Mute(true);
          } else {
            if (mMuteOnLostFocus) Unmute(true);
            if (mWidgetManager != nullptr) mWidgetManager->InvalidateAll();
          }
        }
        RefreshFocus();
        // Maximising a window switches to full screen.
        if (m.wparam == SIZE_MAXIMIZED) SetWindowed(false);
        break;
      }
      case WM_SYSCOLORCHANGE:
      case WM_DISPLAYCHANGE:
        if (mWidgetManager != nullptr) {
          mWidgetManager->SysColorsChangedAll();
          mWidgetManager->InvalidateAll();
        }
        break;
      case WM_ACTIVATEAPP:
        if (m.hwnd == mHWnd) mActive = m.wparam != 0;
        if (m.hwnd == mHWnd && !mWindowHidden && !mShuttingDown) {
          RefreshFocus();
          if (mActive && !mIsWindowed && mWidgetManager != nullptr) mWidgetManager->InvalidateAll();
          // A loss of activation while a URL is pending is taken to mean the address has opened.
          // UrlOpenDone ends the wait, and shuts down if that was asked for.
          if (mUrlPending && !mActive) UrlOpenDone(0);
        }
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        mLastInputTime = mLastTimerTick;
        // Alt+Enter switches the mode instead of reaching the game as a key. The key state is
        // cleared, and when recording, event 10 marks the clear so playback does the same.
        if (IsScreenModeKey(m)) {
          SetWindowed(!mIsWindowed);
          ClearKeys();
          if (mRecordingDemo && !mShuttingDown) WriteDemoEvent(10);  // the keys cleared
          break;
        }
        KeyDown(static_cast<int>(m.wparam));
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        mLastInputTime = mLastTimerTick;
        KeyUp(static_cast<int>(m.wparam));
        break;
      case WM_CHAR:
        mLastInputTime = mLastTimerTick;
        KeyChar(static_cast<wchar_t>(m.wparam & 0xFFFF));
        break;
      case WM_TIMER: {
        if (!mLoopRunning || mWindowHidden) break;
        uint32_t now = GetTickCount();
        // A gap of more than 500 ms between ticks starts a new period. The URL fallbacks below
        // wait 5 seconds into a period, so after a pause neither fires before the tick time plus
        // 5000 ms.
        if (now - mLastTimerTick > 500) mTimerPeriodStart = now;
        mLastTimerTick = now;
        // For a pending URL, UrlOpenDone runs after 8 seconds while the window is inactive, which
        // may shut down. UrlOpened runs after 12 seconds while the window is still active, which
        // only clears the pending state.
        if (mUrlPending && now - mTimerPeriodStart > 5000) {
          if (now - mLastUrlTime > 8000 && !mActive)
            UrlOpenDone(0);
          else if (now - mLastUrlTime > 12000 && mActive)
            UrlOpened(mLastUrl);
        }
        POINT cursor{};
        bool inside = false;
        // The cursor counts as inside only when the window under it is the main window and it lies
        // within the display area. That area is the display size when one is known, otherwise
        // mWidth by mHeight.
        if (mHWnd != nullptr && GetCursorPos(&cursor) && WindowFromPoint(cursor) == mHWnd) {
          POINT topLeft{0, 0};
          int w = mWidth;
          int h = mHeight;
          if (mDDInterface != nullptr && mDDInterface->displayWidth > 0) {
            w = mDDInterface->displayWidth;
            h = mDDInterface->displayHeight;
          }
          POINT bottomRight{w, h};
          ClientToScreen(mHWnd, &topLeft);
          ClientToScreen(mHWnd, &bottomRight);
          inside = cursor.x >= topLeft.x && cursor.y >= topLeft.y && cursor.x < bottomRight.x &&
                   cursor.y < bottomRight.y;
        }
        // Entering and leaving are acted on only when the state changes. On leaving, the widget
        // manager gets the remapped client position before MouseExit. When recording, event 7 or 8
        // marks the change.
        if (inside != mMouseIn) {
          if (!inside && mWidgetManager != nullptr) {
            POINT client = cursor;
            if (mHWnd != nullptr) ScreenToClient(mHWnd, &client);
            int x = client.x;
            int y = client.y;
            mWidgetManager->RemapMouse(x, y);
            mWidgetManager->MouseExit();
          }
          if (mRecordingDemo) WriteDemoEvent(inside ? 7 : 8);
          mMouseIn = inside;
          EnforceCursor();
        }
        break;
      }
      case WM_MOUSEWHEEL: {
        // The signed wheel delta is divided by WHEEL_DELTA (120): 240 gives 2 notches and -120
        // gives -1.
        int notches = static_cast<int8_t>(static_cast<short>(HIWORD(m.wparam)) / WHEEL_DELTA);
        if (mWidgetManager != nullptr) mWidgetManager->MouseWheel(notches);
        break;
      }
      default:
        if (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONUP && !mWindowHidden && mWidgetManager != nullptr) {
          // The coordinates are read as signed 16-bit values, so a captured mouse left of or above
          // the window gives negative x or y.
          int x = static_cast<short>(LOWORD(static_cast<uint32_t>(m.lparam)));
          int y = static_cast<short>(HIWORD(static_cast<uint32_t>(m.lparam)));
          mWidgetManager->RemapMouse(x, y);
          mLastInputTime = mLastTimerTick;
          mWidgetManager->MouseDrag(x, y);
          if (!mMouseIn) {
            mMouseIn = true;
            EnforceCursor();
          }
          int downCount = 0;
          int upCount = 0;
          switch (m.message) {
            // The count passed on encodes the button and the clicks: left is positive, right is
            // negative, and middle is 3. A double click gives 2 or -2.
            case WM_LBUTTONDOWN: downCount = 1; break;
            case WM_LBUTTONDBLCLK: downCount = 2; break;
            case WM_RBUTTONDOWN: downCount = -1; break;
            case WM_RBUTTONDBLCLK: downCount = -2; break;
            case WM_MBUTTONDOWN: downCount = 3; break;
            case WM_LBUTTONUP: upCount = 1; break;
            case WM_RBUTTONUP: upCount = -1; break;
            case WM_MBUTTONUP: upCount = 3; break;
            default: break;
          }
          if (downCount != 0) {
            SetCapture(m.hwnd);
            mWidgetManager->MouseDown(x, y, downCount);
          } else if (upCount != 0) {
            // The released button maps to a bit: left 1, right 2, middle 4. Capture ends only when
            // no other button stays down. Example: with left and right down (3), releasing left
            // gives 3 & ~1 = 2, so capture is kept.
            int bit = upCount < 0 ? 2 : (upCount == 3 ? 4 : 1);
            if ((mWidgetManager->downButtons & ~bit) == 0) ::ReleaseCapture();
            mWidgetManager->MouseUp(x, y, upCount);
          }
        }
        break;
    }
  }

  // The close is checked after dispatch and also in playback, and for both the main window and the
  // invisible one. CloseRequest decides whether it leads to shutdown.
  if (m.message == WM_CLOSE && (m.hwnd == mHWnd || m.hwnd == mInvisHWnd)) {
    if (CloseRequest()) {
      mCloseRequested = true;
      Shutdown();
    }
  }
  return !mDeferredMessages.empty();
}

// The activity of a window just made; it is no longer minimised.
void KiteAppBase::TakeNewWindowActivity(bool active) {
  // Leaving the minimised state always unmutes (when muting on focus loss is on) and refreshes
  // focus. Otherwise focus is refreshed only when activity changed.
  const bool wasActive = mActive;
  mActive = active;
  if (mMinimized) {
    if (mMuteOnLostFocus) Unmute(true);
    mMinimized = false;
    RefreshFocus();
  } else if (wasActive != mActive) {
    RefreshFocus();
  }
}

// Alt+Enter switches between a window and full screen, unless the display
// could not do one of them.
bool KiteAppBase::IsScreenModeKey(const DeferredMessage& m) const {
  return m.message == WM_SYSKEYDOWN && m.wparam == VK_RETURN && !mForceFullscreen && !mFellBackToWindowed;
}

void KiteAppBase::RefreshFocus() {
  // Focus means active and not minimised. The handlers below run only when that changes, so the
  // Mute and Unmute calls stay paired.
  bool focus = mActive && !mMinimized;
  if (focus == mHasFocus) return;
  mHasFocus = focus;
  if (focus) {
    if (mMuteOnLostFocus) Unmute(true);
    if (mWidgetManager != nullptr) mWidgetManager->GotFocus();
    AppGotFocus();
  } else {
    if (mMuteOnLostFocus) Mute(true);
    if (mWidgetManager != nullptr) mWidgetManager->LostFocus();
    AppLostFocus();
    ::ReleaseCapture();
    if (mWidgetManager != nullptr) mWidgetManager->ReleaseCapture();
  }
}

void KiteAppBase::ClearKeys() {
  // Every key is marked up and the tracked Ctrl and Alt states are cleared.
  if (mWidgetManager != nullptr) mWidgetManager->keyDown.fill(false);
  mCtrlDown = false;
  mAltDown = false;
}

void KiteAppBase::HandleNotifyMessage(WPARAM wparam, LPARAM /*lparam*/) {
  // Only a wparam of 0 is acted on: a minimised main window is restored and brought to the front.
  if (wparam != 0 || mHWnd == nullptr) return;
  if (IsIconic(mHWnd)) ShowWindow(mHWnd, SW_RESTORE);
  SetForegroundWindow(mHWnd);
}

// These are the Alt combinations the game handles, Alt+Enter and Alt+R, which WM_SYSCHAR swallows.
bool KiteAppBase::IsAltKeyUsed(WPARAM c) { return c == '\r' || c == 'r' || c == 'R'; }

void KiteAppBase::KeyDown(int key) {
  if (mWidgetManager != nullptr) mWidgetManager->KeyDown(key);
}

void KiteAppBase::KeyUp(int key) {
  if (mWidgetManager != nullptr) mWidgetManager->KeyUp(key);
}

void KiteAppBase::KeyChar(wchar_t c) {
  if (mWidgetManager != nullptr) mWidgetManager->KeyChar(c);
}

// ---------------------------------------------------------------- classes, cursors

void KiteAppBase::RegisterWindowClasses() {
  // Windows 9x gets ANSI classes and windows, and other systems get Unicode ones. mWideWindows
  // makes DefaultProc use the matching default handler.
  if (IsWindows9x()) {
    mWideWindows = false;
    WNDCLASSA main{};
    main.style = CS_DBLCLKS;
    main.lpfnWndProc = WindowProc;
    main.hInstance = gHInstance;
    main.hIcon = LoadIconA(gHInstance, "IDI_MAIN_ICON");
    main.lpszClassName = "MainWindow";
    RegisterClassA(&main);
    WNDCLASSA invisible{};
    invisible.lpfnWndProc = WindowProc;
    invisible.hInstance = gHInstance;
    invisible.lpszClassName = "InvisWindow";
    RegisterClassA(&invisible);
    // A hidden window of zero size. Its WM_CLOSE also leads to CloseRequest in
    // ProcessDeferredMessages.
    mInvisHWnd = CreateWindowExA(0, "InvisWindow", WStringToString(mTitle).c_str(), 0, 0, 0, 0, 0, nullptr,
                                 nullptr, gHInstance, nullptr);
  } else {
    mWideWindows = true;
    WNDCLASSW main{};
    main.style = CS_DBLCLKS;
    main.lpfnWndProc = WindowProc;
    main.hInstance = gHInstance;
    main.hIcon = LoadIconW(gHInstance, L"IDI_MAIN_ICON");
    main.lpszClassName = L"MainWindow";
    RegisterClassW(&main);
    WNDCLASSW invisible{};
    invisible.lpfnWndProc = WindowProc;
    invisible.hInstance = gHInstance;
    invisible.lpszClassName = L"InvisWindow";
    RegisterClassW(&invisible);
    mInvisHWnd =
        CreateWindowExW(0, L"InvisWindow", mTitle.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, gHInstance, nullptr);
  }
  // Only after this does WindowProc route the invisible window's messages to this object.
  if (mInvisHWnd != nullptr) SetWindowLongW(mInvisHWnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

namespace {

// A 32 x 32 cursor from a picture: '#' black outline, '.' white fill, ' ' transparent.
HCURSOR MakeCursor(const char* const rows[32], int hotX, int hotY) {
  // A 32-by-32 monochrome cursor needs 4 bytes per row, so 128 bytes per mask. The AND mask starts
  // all ones and the XOR mask all zeros, which makes every pixel transparent.
  uint8_t andMask[128];
  uint8_t xorMask[128];
  std::fill(std::begin(andMask), std::end(andMask), 0xFF);
  std::fill(std::begin(xorMask), std::end(xorMask), 0x00);
  for (int y = 0; y < 32; ++y) {
    const char* row = rows[y];
    for (int x = 0; x < 32 && row[x] != '\0'; ++x) {
      // Example: pixel (11, 4) falls in byte 4 * 4 + 1 = 17, at bit 0x80 >> 3 = 0x10.
      int byte = y * 4 + x / 8;
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
      // '#' clears the AND bit and leaves XOR at 0, which gives black. '.' clears AND and sets
      // XOR, which gives white. Pixels after a row's end stay transparent, because the loop stops
      // at its terminating null.
      if (row[x] == '#') {
        andMask[byte] &= static_cast<uint8_t>(~bit);
      } else if (row[x] == '.') {
        andMask[byte] &= static_cast<uint8_t>(~bit);
        xorMask[byte] |= bit;
      }
    }
  }
  return CreateCursor(gHInstance, hotX, hotY, 32, 32, andMask, xorMask);
}

// A pointing hand, the finger tip at (11, 4).
const char* const kHandCursor[32] = {
    "",
    "",
    "",
    "          ##",
    "         #..#",
    "         #..#",
    "         #..#",
    "         #..#",
    "         #..###",
    "         #..#..###",
    "         #..#..#..##",
    "      ## #..#..#..#.#",
    "     #..##..#..#..#..#",
    "     #...#........#..#",
    "      #..#...........#",
    "      #..............#",
    "       #.............#",
    "       #.............#",
    "        #...........#",
    "        #...........#",
    "         #.........#",
    "         #.........#",
    "         ###########",
    "", "", "", "", "", "", "", "", ""};

// An open grabbing hand, the palm centre at (15, 10).
const char* const kDragCursor[32] = {
    "",
    "",
    "",
    "",
    "",
    "            ## ## ##",
    "           #..#..#..##",
    "           #..#..#..#.#",
    "         ###..#..#..#..#",
    "        #..#..#..#..#..#",
    "        #..............#",
    "         #.............#",
    "          #............#",
    "          #...........#",
    "           #..........#",
    "           #.........#",
    "            #........#",
    "            ##########",
    "", "", "", "", "", "", "", "", "", "", "", "", "", ""};

}  // namespace

void KiteAppBase::MakeBuiltInCursors() {
  mHandCursor = MakeCursor(kHandCursor, 11, 4);
  mDraggingCursor = MakeCursor(kDragCursor, 15, 10);
}

// ---------------------------------------------------------------- main window

void KiteAppBase::MakeWindow() {
  if (mHWnd != nullptr) {
    HWND old = mHWnd;
    // The user data is cleared first, so the messages the old window gets while it is destroyed go
    // to default handling instead of this object.
    SetWindowLongW(old, GWL_USERDATA, 0);
    mHWnd = nullptr;
    if (mDDInterface != nullptr) mDDInterface->ReleaseWindow(old);
    DestroyWindow(old);
    if (mWidgetManager != nullptr) mWidgetManager->SetImage(nullptr);
  }

  DWORD style;
  DWORD exStyle;
  int x, y, w, h;
  // Playback is always windowed. Otherwise the window is used only when wanted and the display
  // settings have not changed.
  if (mPlayingDemo || (mWantWindowed && !mDisplaySettingsChanged)) {
    style = WS_POPUPWINDOW | WS_CLIPCHILDREN | WS_DLGFRAME | WS_MINIMIZEBOX;
    if (mAllowMaximize) style |= WS_MAXIMIZEBOX;
    exStyle = 0;
    RECT rect = {0, 0, mWidth, mHeight};
    // The window is enlarged so that its client area is exactly mWidth by mHeight.
    AdjustWindowRect(&rect, style, FALSE);
    w = rect.right - rect.left;
    h = rect.bottom - rect.top;
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    if (mPreferredX != -1) {
      // The saved position is kept 4 pixels inside the work area. Example: with a work area from 0
      // to 1024, w 816 and a preferred x of 300, 300 + 816 >= 1020, so x becomes 1024 - 816 - 4 =
      // 204.
      x = std::max<int>(mPreferredX, work.left + 4);
      y = std::max<int>(mPreferredY, work.top + 4);
      if (x + w >= work.right - 4) x = work.right - w - 4;
      if (y + h >= work.bottom - 4) y = work.bottom - h - 4;
    } else {
      // Created at (64, 64), then moved: centred, 38.2 % down the free space.
      x = work.left + (work.right - work.left - w) / 2;
      // Example: with a work-area height of 768 and h 639, y is 0.382 of 129, which is 49.
      y = work.top + static_cast<int>((work.bottom - work.top - h) * 0.382);
    }
    mIsWindowed = true;
  } else {
    // Full screen is a topmost popup at the origin, mWidth by mHeight.
    exStyle = WS_EX_TOPMOST;
    style = WS_POPUP | WS_VISIBLE;
    x = 0;
    y = 0;
    w = mWidth;
    h = mHeight;
    mIsWindowed = false;
  }

  if (IsWindows9x())
    mHWnd = CreateWindowExA(exStyle, "MainWindow", WStringToString(mTitle).c_str(), style, x, y, w, h, nullptr,
                            nullptr, gHInstance, nullptr);
  else
    mHWnd = CreateWindowExW(exStyle, L"MainWindow", mTitle.c_str(), style, x, y, w, h, nullptr, nullptr,
                            gHInstance, nullptr);
  if (mHWnd != nullptr) SetWindowLongW(mHWnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  mCursorWindow = mHWnd;

  if (mDDInterface == nullptr) {
    mDDInterface = new DDInterface(this);
    bool is3D = false;
    // A stored Is3D is read only when the DDInterface is first created. Any stored value, even
    // false, turns a pending mAutoEnable3D into mWant3D.
    if (RegistryReadBoolean("Is3D", &is3D)) {
      if (mAutoEnable3D) {
        mAutoEnable3D = false;
        mWant3D = true;
      }
      if (is3D) mWant3D = true;
      mDDInterface->is3D = is3D;
    }
  }

  int result = InitDisplay();
  // When the 3D test failed, the stored choice is erased, so the next run starts without it.
  if (mDDInterface->Test3DFailed()) RegistryEraseValue(L"Is3D");

  if (result == 6 && mIsWindowed) {
    // The desktop's colour depth cannot be used windowed.
    if (mFellBackToWindowed) {
      PopupW(GetString("PLEASE_SET_COLOR_DEPTH", L"Please set your desktop color depth to 16 bit."));
      mDDInterface->RestoreDisplayMode();
      TerminateProgram(1);
    }
    mForceFullscreen = true;
    SetWindowed(false);
    return;
  }
  if ((result == DDInterface::RESULT_EXCLUSIVE_FAIL || result == DDInterface::RESULT_DISPCHANGE_FAIL) &&
      !mIsWindowed) {
    // Full screen refused: fall back to a window and carry on with it. A
    // window is the only mode left, even when full screen had been forced.
    // What refused it is said on standard error.
    std::fprintf(stderr, "%s: full screen refused (%s); playing in a window\n", mProductName.c_str(),
                 mDDInterface->errorText.c_str());
    mFellBackToWindowed = true;
    mForceFullscreen = false;
    SetWindowed(true);
  } else if (result == 7 || (result != 0 && Is3DAccelerated())) {
    Set3DMode(false, true);
    return;
  } else if (result != 0) {
    PopupW(GetString("FAILED_INIT_DIRECTDRAW", L"Failed to initialize DirectDraw: ") +
           StringToWString(DDInterface::ResultToString(result)) + L" " + StringToWString(mDDInterface->errorText));
    mDDInterface->RestoreDisplayMode();
    // Any other failure is fatal: a message is shown, the display mode is restored and the program
    // ends with code 1.
    TerminateProgram(1);
  }

  // A playback's activity is the recording's (synchronised at the start,
  // then replayed), not that of its own window: a recording writes that of
  // each window it makes later (a screen-mode switch).
  bool active = mActive;
  if (!mPlayingDemo) {
    // Activity is whether the new window is the active one. When recording after start-up, it goes
    // into a record 13, so that playback keeps mActive unchanged here.
    active = GetActiveWindow() == mHWnd;
    if (mRecordingDemo && mInitialized && !mShuttingDown) WriteDemoRecord(false, 13, active ? 1 : 0, 1);  // the new window
  }
  mProcMinimized = false;
  TakeNewWindowActivity(active);
  ReinitImages();
  if (mWidgetManager != nullptr) {
    mWidgetManager->SetImage(mDDInterface->GetScreenImage());
    mWidgetManager->InvalidateAll();
  }
  // Timer 100 fires every mFrameTime milliseconds. Its WM_TIMER drives the mouse in and out checks
  // and the URL fallbacks.
  SetTimer(mHWnd, 100, static_cast<UINT>(mFrameTime), nullptr);
}

void KiteAppBase::ReinitImages() {
  // The set lock is held for the whole pass, so code that takes the same lock cannot change the
  // set during the loop.
  std::lock_guard<std::recursive_mutex> lock(mImageSetLock);
  // ReinitImages runs after InitDisplay, so every memory image is committed once the display has
  // been set up.
  for (MemoryImage* image : mMemoryImageSet) image->Commit();
}

void KiteAppBase::DeleteNativeImageData() {
  std::lock_guard<std::recursive_mutex> lock(mImageSetLock);
  for (MemoryImage* image : mMemoryImageSet) image->DeleteNativeData();
}

void KiteAppBase::DeleteExtraImageData() {
  std::lock_guard<std::recursive_mutex> lock(mImageSetLock);
  for (MemoryImage* image : mMemoryImageSet) image->DeleteExtraBuffers();
}

}  // namespace Kite
