// Demo playback controls (speed, pause, single step, fast forward, jumps,
// markers, sound toggle) read from the user's character keys during playback,
// the marker list and jump-to-time dialogs, and the screen-saver message
// handler that ends the program on user activity.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/KiteAppBase.h"
#include "graphics/DDInterface.h"
#include "platform/Dialog.h"
#include "platform/Gdi.h"

namespace Kite {

// ---------------------------------------------------------------- playback keys

void KiteAppBase::DemoPlaybackKey(WPARAM c) {
  // Jumps before the end of the recording, in ms: keys 4 to 9.
  static const int kBeforeEnd[] = {120000, 90000, 60000, 30000, 10000, 5000};
  // A frame time of zero or less falls back to 10 ms, so the divisions below never divide by zero.
  // For example, with 10 ms frames key '7' picks kBeforeEnd[3] = 30000 ms, which is 3000 updates
  // before the final one.
  const int frameTime = mFrameTime > 0 ? mFrameTime : 10;
  switch (c) {
    // '+' followed by '-' returns to about the same multiplier, since both use the factor 1.5; '='
    // restores exactly 1.0.
    case '+': mUpdateMultiplier *= 1.5; break;
    case '-': mUpdateMultiplier /= 1.5; break;
    case '=': mUpdateMultiplier = 1.0; break;
    case '0': mDemoJumpTarget = mDemoFinalUpdateCount; break;
    case '4': case '5': case '6': case '7': case '8': case '9':
      // The offset c - '4' maps keys '4' to '9' onto indexes 0 to 5. For example, '4' with 10 ms
      // frames gives mDemoFinalUpdateCount - 12000.
      mDemoJumpTarget = mDemoFinalUpdateCount - kBeforeEnd[c - '4'] / frameTime;
      break;
    case 'J': case 'j': ShowJumpToTime(); break;
    case 'L': case 'l': ShowMarkerList(); break;
    case 'M': case 'm': mDemoJumpToEnd = true; break;
    case 'N': case 'n':
      // Single step: the target is the next update, and drawing stays on during the jump so the
      // stepped frame is shown.
      mDemoJumpTarget = mUpdateCount + 1;
      mDemoDrawDuringJump = true;
      break;
    case 'P': case 'p':
      mPaused = !mPaused;
      // The accumulated time is cleared and a fresh sample is taken, so time from before the
      // toggle is not carried into the next timing step.
      mElapsed = 0.0;
      mLastTimeSample = timeGetTime();
      break;
    case 'S': case 's': ToggleMute(); break;
    default: break;  // 1, 2 and 3 do nothing
  }
}

namespace {

// Seconds beyond which a typed time only says "before the recording began".
constexpr int64_t kJumpTimeLimit = INT32_MAX;

// A part as atoi reads it (blanks, a sign, digits up to the first other
// character), held within the limit however many digits it has.
int64_t JumpTimePart(const std::string& part) {
  // Leading blanks are skipped and only one sign is read; a part with no digits, such as an empty
  // part, gives 0.
  size_t i = 0;
  while (i < part.size() && std::isspace(static_cast<unsigned char>(part[i]))) ++i;
  const bool negative = i < part.size() && part[i] == '-';
  if (i < part.size() && (part[i] == '-' || part[i] == '+')) ++i;
  int64_t value = 0;
  for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i)
    value = std::min<int64_t>(value * 10 + (part[i] - '0'), kJumpTimeLimit);
  // The sign is applied after the clamp, so the result stays within plus or minus kJumpTimeLimit.
  return negative ? -value : value;
}

}  // namespace

// Each colon moves the total so far up one unit of 60 before the next part is added. For example,
// "1:30" gives 1, then 1*60+30 = 90 seconds, and "2:3:4" gives 2, 123, then 7384. Empty text gives
// 0.
int64_t KiteAppBase::ParseJumpTime(const std::string& text) {
  int64_t seconds = 0;
  size_t start = 0;
  for (;;) {
    size_t colon = text.find(':', start);
    // Clamping after every step keeps the next multiplication by 60 far from int64 overflow.
    // Negative parts subtract, so "1:-30" gives 30.
    seconds = std::clamp(
        JumpTimePart(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start)) + seconds * 60,
        -kJumpTimeLimit, kJumpTimeLimit);
    if (colon == std::string::npos) return seconds;
    start = colon + 1;
  }
}

// Lists only markers still ahead of the current update, each paired with its update count. Each
// label shows the time from that marker to the end of the recording.
std::vector<std::pair<std::string, int>> KiteAppBase::MarkerListEntries() const {
  std::vector<std::pair<std::string, int>> entries;
  for (const auto& marker : mDemoMarkers) {
    if (marker.second <= mUpdateCount) continue;
    // The time to the end is in ms. For example, with a final count of 10000, a marker at 4000 and
    // 10 ms frames, t = 60000, shown as 00:01:00.
    const int64_t t = static_cast<int64_t>(mDemoFinalUpdateCount - marker.second) * mFrameTime;
    const int64_t minutes = t / 60000;
    // Hours, minutes mod 60, and seconds left after whole minutes. For example, t = 3723000 gives
    // 1, 62 % 60 = 2 and 3723 - 3720 = 3, so the label ends in (01:02:03).
    entries.emplace_back(StrFormat("%s (%02d:%02d:%02d)", marker.first.c_str(), static_cast<int>(t / 3600000),
                                   static_cast<int>(minutes % 60), static_cast<int>(t / 1000 - minutes * 60)),
                         marker.second);
  }
  return entries;
}

// ---------------------------------------------------------------- dialogs

namespace {

// Both dialogs give their single input control this id: the list box of the marker list and the
// edit box of the jump dialog. Their procs find the control through it.
constexpr int kDialogItemId = 100;
// The size of the block that RunTemplateDialog allocates for each template. Writing does not check
// the block's end, so a template must fit within this size.
constexpr size_t kTemplateBytes = 1024;

// Writes a dialog template into a zeroed block: the header, no menu, the
// standard class, the caption and the 8-point "Tahoma" font; then the items,
// each on a 4-byte boundary, as a predefined class with a text.
class TemplateWriter {
 public:
  explicit TemplateWriter(uint8_t* block) : start_(block), p_(block) {}
  // The items argument must equal the number of Item calls that follow. DS_SETFONT requires the
  // point size and face name after the caption, so both are written.
  void Dialog(const char* caption, short x, short y, short cx, short cy, WORD items) {
    DLGTEMPLATE t{};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cdit = items;
    t.x = x;
    t.y = y;
    t.cx = cx;
    t.cy = cy;
    Put(&t, sizeof(t));
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    Text(caption);
    Word(8);
    Text("Tahoma");
  }
  void Item(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, WORD id, WORD atom, const char* text) {
    while ((p_ - start_) % 4 != 0) Word(0);
    DLGITEMTEMPLATE item{};
    item.style = style;
    item.dwExtendedStyle = exStyle;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    Put(&item, sizeof(item));
    // The 0xFFFF marker means the next word is a predefined class atom rather than a class name.
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);  // no creation data
  }

 private:
  void Put(const void* data, size_t n) {
    std::memcpy(p_, data, n);
    p_ += n;
  }
  void Word(WORD w) { Put(&w, sizeof(w)); }
  void Text(const char* text) {
    // Each byte becomes one UTF-16 unit, so a byte above 127 maps to the code point with the same
    // value.
    for (const char* c = text; *c != '\0'; ++c) Word(static_cast<WORD>(static_cast<unsigned char>(*c)));
    Word(0);
  }
  uint8_t* start_;
  uint8_t* p_;
};

// Reads back the application pointer stored at WM_INITDIALOG; messages that arrive before that get
// null.
KiteAppBase* DialogApp(HWND dialog) { return reinterpret_cast<KiteAppBase*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)); }

INT_PTR MarkerListProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Stores the application pointer that DialogBoxIndirectParamA passed as lparam, so later
      // messages can reach it through DialogApp.
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lparam);
      auto* app = reinterpret_cast<KiteAppBase*>(lparam);
      HWND list = GetDlgItem(dialog, kDialogItemId);
      RECT client{};
      GetClientRect(dialog, &client);
      // Stretches the list to the client area with a 10-pixel margin, overriding the position in
      // the template.
      MoveWindow(list, 10, 10, client.right - 20, client.bottom - 20, TRUE);
      // The entries' widest text (in the list's font) sets how far it scrolls.
      HDC dc = CreateCompatibleDC(nullptr);
      // Measures with the list's own font, so the widths match what the list draws.
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
      int widest = 0;
      for (const auto& [text, update] : app->MarkerListEntries()) {
        const LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The item data keeps the marker's update count, so a double-click reads back the jump
        // target without parsing the text.
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), update);
        const std::wstring wide = StringToWString(text);
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        widest = std::max<int>(widest, size.cx);
      }
      TEXTMETRICA metrics{};
      GetTextMetricsA(dc, &metrics);
      SelectObject(dc, old);
      DeleteDC(dc);
      // Without a horizontal extent, the list's horizontal scroll bar does not scroll. One average
      // character width is added as a margin.
      SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + metrics.tmAveCharWidth), 0);
      return TRUE;
    }
    case WM_COMMAND:
      // The list sends LBN_DBLCLK only because ShowMarkerList gives it LBS_NOTIFY.
      if (LOWORD(wparam) == kDialogItemId && HIWORD(wparam) == LBN_DBLCLK) {
        KiteAppBase* app = DialogApp(dialog);
        const LRESULT index = SendDlgItemMessageA(dialog, kDialogItemId, LB_GETCURSEL, 0, 0);
        if (app == nullptr || index == LB_ERR) return TRUE;
        const auto update = static_cast<int>(SendDlgItemMessageA(dialog, kDialogItemId, LB_GETITEMDATA,
                                                                 static_cast<WPARAM>(index), 0));
        // A marker at or before the current update is ignored, and the dialog stays open.
        if (update > app->mUpdateCount) {
          app->mDemoJumpTarget = update;
          EndDialog(dialog, 0);
        }
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// The remembered jump time lives beside the settings, outside the recording.
HKEY OpenJumpTimeKey(const KiteAppBase* app) {
  HKEY key = nullptr;
  const std::string path = "SOFTWARE\\" + RemoveTrailingSlash(app->mRegKey);
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS)
    return nullptr;
  return key;
}

INT_PTR JumpToTimeProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lparam);
      auto* app = reinterpret_cast<KiteAppBase*>(lparam);
      if (HKEY key = OpenJumpTimeKey(app)) {
        char text[1001] = {};
        // The size is one less than the buffer, so the zeroed last byte always ends the text.
        // SetDlgItemTextA stops at the first zero, so a stored terminator counted in size does no
        // harm.
        DWORD size = 1000;
        DWORD type = 0;
        if (RegQueryValueExA(key, "DemoJumpTime", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) ==
            ERROR_SUCCESS)
          SetDlgItemTextA(dialog, kDialogItemId, std::string(text, std::min<DWORD>(size, 1000)).c_str());
        RegCloseKey(key);
      }
      // Selecting all the remembered text lets typing replace it at once.
      SendDlgItemMessageA(dialog, kDialogItemId, EM_SETSEL, 0, -1);
      SetFocus(GetDlgItem(dialog, kDialogItemId));
      return FALSE;  // the focus was set here
    }
    case WM_COMMAND: {
      // Enter and Escape also arrive here: the dialog manager sends IDOK or IDCANCEL with
      // notification code 0, which is the value of BN_CLICKED.
      if (HIWORD(wparam) != BN_CLICKED) return FALSE;
      KiteAppBase* app = DialogApp(dialog);
      if (LOWORD(wparam) == IDOK && app != nullptr) {
        char text[501] = {};
        // Text longer than 500 characters is cut to fit the buffer.
        GetDlgItemTextA(dialog, kDialogItemId, text, sizeof(text));
        if (HKEY key = OpenJumpTimeKey(app)) {
          // The raw text is stored before it is parsed, so the next opening shows exactly what was
          // typed.
          RegSetValueExA(key, "DemoJumpTime", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(std::strlen(text) + 1));
          RegCloseKey(key);
        }
        const int frameTime = app->mFrameTime > 0 ? app->mFrameTime : 10;
        const int64_t seconds = KiteAppBase::ParseJumpTime(text);
        app->mDemoJumpTarget = static_cast<int>(std::clamp<int64_t>(
            app->mDemoFinalUpdateCount - (seconds + 1) * 1000 / frameTime, INT32_MIN, INT32_MAX));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

namespace {

// Runs a dialog whose template build() writes, with the application as its
// parameter; afterwards the frame timing counts from now.
template <class Build>
intptr_t RunTemplateDialog(KiteAppBase* app, Build build, DLGPROC proc) {
  // GPTR memory is fixed and zeroed, so fields and padding the writer skips stay zero.
  auto* block = static_cast<uint8_t*>(GlobalAlloc(GPTR, kTemplateBytes));
  // On allocation failure this returns -1, the value DialogBoxIndirectParamA itself returns on
  // failure.
  if (block == nullptr) return -1;
  TemplateWriter writer(block);
  build(writer);
  // Modal: the call returns the value passed to EndDialog. The application pointer reaches the
  // proc's WM_INITDIALOG as lparam.
  const INT_PTR result = DialogBoxIndirectParamA(gHInstance, reinterpret_cast<DLGTEMPLATE*>(block), app->mHWnd,
                                                 proc, reinterpret_cast<LPARAM>(app));
  GlobalFree(block);
  app->mLastScreenModeSwitchTime = timeGetTime();
  return result;
}

}  // namespace

intptr_t KiteAppBase::ShowMarkerList() {
  return RunTemplateDialog(
      this,
      [](TemplateWriter& writer) {
        // A count of 1 matches the single Item call below.
        writer.Dialog("Marker List", 10, 10, 200, 200, 1);
        // LBS_NOTIFY is what makes double-clicks reach MarkerListProc. The 5,5 placement is
        // replaced by the move in WM_INITDIALOG.
        writer.Item(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY, WS_EX_CLIENTEDGE, 5, 5, 190, 195,
                    kDialogItemId, DLG_CLASS_LISTBOX, "");
      },
      &MarkerListProc);
}

intptr_t KiteAppBase::ShowJumpToTime() {
  return RunTemplateDialog(
      this,
      [](TemplateWriter& writer) {
        writer.Dialog("Jump To Time", 10, 10, 200, 50, 3);
        writer.Item(WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, 5, 5, 190, 15, kDialogItemId, DLG_CLASS_EDIT, "");
        // BS_DEFPUSHBUTTON makes Enter in the edit box act as Ok.
        writer.Item(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 30, 25, 60, 15, IDOK, DLG_CLASS_BUTTON, "Ok");
        writer.Item(WS_CHILD | WS_VISIBLE, 0, 100, 25, 60, 15, IDCANCEL, DLG_CLASS_BUTTON, "Cancel");
      },
      &JumpToTimeProc);
}

// Each channel toggles on its own: a nonzero volume is remembered and set to zero, and a zero
// volume gets its remembered value back. For example, music at 0 and effects at 0.8 restores the
// music and silences the effects.
void KiteAppBase::ToggleMute() {
  if (GetMusicVolume() != 0.0) {
    mMutedMusicVolume = GetMusicVolume();
    SetMusicVolume(0.0);
  } else {
    SetMusicVolume(mMutedMusicVolume);
  }
  if (GetSfxVolume() != 0.0) {
    mMutedSfxVolume = GetSfxVolume();
    SetSfxVolume(0.0);
  } else {
    SetSfxVolume(mMutedSfxVolume);
  }
}

// ---------------------------------------------------------------- screen saver

bool KiteAppBase::ScreenSaverProc(LRESULT* result, WPARAM wparam, LPARAM lparam, HWND hwnd, UINT msg) {
  // While the password check runs, and after the closing WM_CLOSE is posted, every message passes
  // through untouched.
  if (mSaverChecking) return false;
  bool end = false;
  switch (msg) {
    case WM_CREATE: {
      // Only the first WM_CREATE takes the cursor baseline and loads the check.
      if (mSaverCreated) return false;
      mSaverCreated = true;
      // Moves arrive in the window's own coordinates: the cursor is taken in them.
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      // The position is packed the way WM_MOUSEMOVE packs lparam, so the two compare directly.
      mSaverLastPos = static_cast<int32_t>(MAKELPARAM(p.x, p.y));
      OSVERSIONINFOA version{};
      version.dwOSVersionInfoSize = sizeof(version);
      // The password check is set up only on the VER_PLATFORM_WIN32_WINDOWS platform family, and
      // only when the desktop setting asks for it.
      if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
          DWORD usePassword = 0;
          DWORD size = sizeof(usePassword);
          DWORD type = 0;
          if (RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, &type, reinterpret_cast<LPBYTE>(&usePassword),
                               &size) == ERROR_SUCCESS &&
              usePassword != 0) {
            mSaverLibrary = LoadLibraryA("PASSWORD.CPL");
            // If the library or its export is missing, mSaverVerify stays null and activity ends
            // the program without a check.
            if (mSaverLibrary != nullptr)
              mSaverVerify = reinterpret_cast<BOOL (*)(HWND)>(GetProcAddress(mSaverLibrary, "VerifyScreenSavePwd"));
            SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 1, nullptr, 0);
          }
          RegCloseKey(key);
        }
      }
      return false;
    }
    case WM_SYSCOMMAND: {
      // The low four bits of wparam are used by the system, so they are masked off before
      // comparing.
      const WPARAM command = wparam & 0xFFF0;
      // These commands are swallowed, with result 0: task switching, closing and starting another
      // screen saver.
      if (command == SC_NEXTWINDOW || command == SC_PREVWINDOW || command == SC_CLOSE || command == SC_SCREENSAVE) {
        *result = 0;
        return true;
      }
      return false;
    }
    case WM_MOUSEMOVE:
      // Only real position changes count. Up to 3 changes are swallowed; the fourth ends the
      // saver.
      if (static_cast<int32_t>(lparam) != mSaverLastPos) {
        ++mSaverMoves;
        mSaverLastPos = static_cast<int32_t>(lparam);
      }
      if (mSaverMoves <= 3) {
        *result = 0;
        return true;
      }
      end = true;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CLOSE:
      end = true;
      break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      // Gaining activation passes through; only losing it ends the saver.
      if (wparam != 0) return false;
      end = true;
      break;
    default:
      return false;
  }
  // Messages for other windows never end the program.
  if (!end || hwnd != mHWnd) return false;

  const bool quietMessage = msg == WM_ACTIVATE || msg == WM_ACTIVATEAPP || msg == WM_NCACTIVATE ||
                            msg == WM_CLOSE || msg == WM_MOUSEMOVE;
  // Passive messages within a second of the last monitor power change do not end the saver.
  if (quietMessage && GetTickCount() - mLastMonitorPowerTime < 1000) return false;

  if (mSaverVerify != nullptr && mInitialized) {
    if (mDDInterface != nullptr) {
      // Flipping to the GDI surface lets the password dialog show over the display.
      mDDInterface->FlipToGDISurface();
      mPopupActive = true;
    }
    mSaverChecking = true;
    const BOOL passed = mSaverVerify(hwnd);
    mSaverChecking = false;
    mPopupActive = false;
    mElapsed = 0.0;
    // The time spent in the dialog is dropped from the frame timing.
    mLastTimeSample = timeGetTime();
    if (!passed) {
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      // A failed check takes a new cursor baseline and clears the move count, so fresh activity is
      // needed before the next prompt.
      mSaverLastPos = static_cast<int32_t>(MAKELPARAM(p.x, p.y));
      mSaverMoves = 0;
      return false;
    }
    // After a passed check the screen-saver-running state is cleared and the library released, so
    // a later end skips the check.
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 0, nullptr, 0);
    FreeLibrary(mSaverLibrary);
    mSaverLibrary = nullptr;
    mSaverVerify = nullptr;
  }
  // Setting the flag makes the posted WM_CLOSE, and everything after it, pass straight through.
  mSaverChecking = true;
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  return false;
}

}  // namespace Kite
