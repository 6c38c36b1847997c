// Demo playback controls (speed, pause, single step, fast forward, jumps,
// markers, sound toggle) read from the user's character keys during playback,
// and the screen-saver message handler that ends the program on user activity.
#include <cstdlib>

#include "app/KiteAppBase.h"
#include "graphics/DDInterface.h"

namespace Kite {

// ---------------------------------------------------------------- playback keys

void KiteAppBase::DemoPlaybackKey(WPARAM c) {
  // Jumps before the end of the recording, in ms: keys 4 to 9.
  static const int kBeforeEnd[] = {120000, 90000, 60000, 30000, 10000, 5000};
  const int frameTime = mFrameTime > 0 ? mFrameTime : 10;
  switch (c) {
    case '+': mUpdateMultiplier *= 1.5; break;
    case '-': mUpdateMultiplier /= 1.5; break;
    case '=': mUpdateMultiplier = 1.0; break;
    case '0': mDemoJumpTarget = mDemoFinalUpdateCount; break;
    case '4': case '5': case '6': case '7': case '8': case '9':
      mDemoJumpTarget = mDemoFinalUpdateCount - kBeforeEnd[c - '4'] / frameTime;
      break;
    case 'M': case 'm': mDemoJumpToEnd = true; break;
    case 'N': case 'n':
      mDemoJumpTarget = mUpdateCount + 1;
      mDemoDrawDuringJump = true;
      break;
    case 'P': case 'p':
      mPaused = !mPaused;
      mElapsed = 0.0;
      mLastTimeSample = timeGetTime();
      break;
    case 'S': case 's': ToggleMute(); break;
    default: break;  // 1, 2 and 3 do nothing
  }
}

int KiteAppBase::ParseJumpTime(const std::string& text) {
  int seconds = 0;
  size_t start = 0;
  for (;;) {
    size_t colon = text.find(':', start);
    seconds = std::atoi(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start).c_str()) +
              seconds * 60;
    if (colon == std::string::npos) return seconds;
    start = colon + 1;
  }
}

std::vector<std::pair<std::string, int>> KiteAppBase::MarkerListEntries() const {
  std::vector<std::pair<std::string, int>> entries;
  for (const auto& marker : mDemoMarkers) {
    if (marker.second <= mUpdateCount) continue;
    const int64_t t = static_cast<int64_t>(mDemoFinalUpdateCount - marker.second) * mFrameTime;
    const int64_t minutes = t / 60000;
    entries.emplace_back(StrFormat("%s (%02d:%02d:%02d)", marker.first.c_str(), static_cast<int>(t / 3600000),
                                   static_cast<int>(minutes % 60), static_cast<int>(t / 1000 - minutes * 60)),
                         marker.second);
  }
  return entries;
}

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
  if (mSaverChecking) return false;
  bool end = false;
  switch (msg) {
    case WM_CREATE: {
      if (mSaverCreated) return false;
      mSaverCreated = true;
      POINT p{};
      GetCursorPos(&p);
      mSaverLastPos = static_cast<int32_t>(MAKELPARAM(p.x, p.y));
      OSVERSIONINFOA version{};
      version.dwOSVersionInfoSize = sizeof(version);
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
      const WPARAM command = wparam & 0xFFF0;
      if (command == SC_NEXTWINDOW || command == SC_PREVWINDOW || command == SC_CLOSE || command == SC_SCREENSAVE) {
        *result = 0;
        return true;
      }
      return false;
    }
    case WM_MOUSEMOVE:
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
      if (wparam != 0) return false;
      end = true;
      break;
    default:
      return false;
  }
  if (!end || hwnd != mHWnd) return false;

  const bool quietMessage = msg == WM_ACTIVATE || msg == WM_ACTIVATEAPP || msg == WM_NCACTIVATE ||
                            msg == WM_CLOSE || msg == WM_MOUSEMOVE;
  if (quietMessage && GetTickCount() - mLastMonitorPowerTime < 1000) return false;

  if (mSaverVerify != nullptr && mInitialized) {
    if (mDDInterface != nullptr) {
      mDDInterface->FlipToGDISurface();
      mPopupActive = true;
    }
    mSaverChecking = true;
    const BOOL passed = mSaverVerify(hwnd);
    mSaverChecking = false;
    mPopupActive = false;
    mElapsed = 0.0;
    mLastTimeSample = timeGetTime();
    if (!passed) {
      POINT p{};
      GetCursorPos(&p);
      mSaverLastPos = static_cast<int32_t>(MAKELPARAM(p.x, p.y));
      mSaverMoves = 0;
      return false;
    }
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 0, nullptr, 0);
    FreeLibrary(mSaverLibrary);
    mSaverLibrary = nullptr;
    mSaverVerify = nullptr;
  }
  mSaverChecking = true;
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  return false;
}

}  // namespace Kite
