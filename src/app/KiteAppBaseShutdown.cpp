// Shutdown, deferred deletion of widgets, message boxes and fatal popups, the
// screen-saver error log, web addresses, version and program information, and
// the hardware-acceleration questions asked at exit.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/KiteAppBase.h"
#include "app/Timer.h"
#include "graphics/DDInterface.h"
#include "platform/Paths.h"
#include "graphics/ImageLib.h"
#include "sound/MusicInterface.h"
#include "resources/ResourceManager.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Kite {

void KiteAppBase::Shutdown() {
  // Only the main thread runs the shutdown steps, and a call from any other thread only sets
  // mShutdownRequested. While mMainThreadId is still 0, any thread goes on.
  if (mMainThreadId != 0 && GetCurrentThreadId() != mMainThreadId) {
    mShutdownRequested = true;
    return;
  }
  // A second call returns at once, so the steps below run at most once.
  if (mShuttingDown) return;
  mLeaveLoop = true;
  mShuttingDown = true;
  // This wakes the cursor thread from its wait, so that it sees mShuttingDown and leaves its loop.
  // Without the wake, the wait on mCursorThreadRunning below could last up to the thread's
  // one-second timeout.
  WakeCursorThread();

  PreShutdown();
  // The volumes are set to mDemoMusicVolume and mDemoSfxVolume before WriteSettings runs below, so
  // those are the values saved.
  if (mPlayingDemo) {
    SetMusicVolume(mDemoMusicVolume);
    SetSfxVolume(mDemoSfxVolume);
  }
  while (mCursorThreadRunning) Sleep(10);
  // The join comes only after the cursor thread has cleared mCursorThreadRunning on its way out.
  if (mCursorThread && mCursorThread->joinable()) mCursorThread->join();
  if (mMusicInterface != nullptr) mMusicInterface->StopAllMusic();
  // In full screen the display mode was changed, and it is restored before the window is hidden.
  if (!mIsWindowed && mDDInterface != nullptr) mDDInterface->RestoreDisplayMode();
  if (mHWnd != nullptr) ShowWindow(mHWnd, SW_HIDE);
  // Settings are written only if ReadSettings ran, so a run that never loaded them does not
  // replace the stored values with defaults.
  if (mSettingsRead) WriteSettings();
  ImageLib::FreeJ2KCodec();
}

// The pump depth at the time of the request is stored with the widget. ProcessSafeDeletes deletes
// it only once pumping is back at that depth or shallower.
void KiteAppBase::SafeDeleteWidget(Widget* widget) { mSafeDeleteList.push_back({widget, mPumpDepth}); }

void KiteAppBase::ProcessSafeDeletes() {
  // Marks the deferred deletions, however they end.
  NestingScope nesting;
  for (auto it = mSafeDeleteList.begin(); it != mSafeDeleteList.end();) {
    // For example, a widget queued at depth 2 is deleted when processing at depth 1. A widget
    // queued at depth 1 is kept while processing runs at depth 2, inside a nested loop.
    if (it->depth >= mPumpDepth) {
      Widget* widget = it->widget;
      // The entry is removed before the widget is deleted, so the list never holds a pointer to a
      // widget that has already been deleted.
      it = mSafeDeleteList.erase(it);
      delete widget;
    } else {
      ++it;
    }
  }
}

void KiteAppBase::BeginPopup() {
  // Only a full-screen DirectDraw display needs the GDI surface flipped to the front for a system
  // dialog to be seen. A windowed display shows the dialog as it is.
  if (!mIsWindowed && mDDInterface != nullptr && mDDInterface->HasDirectDraw()) {
    mDDInterface->FlipToGDISurface();
    mPopupActive = true;
  }
}

void KiteAppBase::EndPopup() {
  if (!mIsWindowed) mPopupActive = false;
  // The time spent in the modal box is not counted as elapsed game time, and no key stays marked
  // down from before the box opened.
  ResetElapsed();
  ClearKeys();
  // A widget that holds the mouse is released from capture, both in the widget manager and in
  // Windows.
  if (mWidgetManager != nullptr && mWidgetManager->lastDownWidget != nullptr) {
    mWidgetManager->ReleaseCapture();
    ::ReleaseCapture();
  }
}

int KiteAppBase::MsgBoxW(const std::wstring& text, const std::wstring& caption, UINT type) {
  // Screen-saver runs show no dialog. The text goes to ScrError.txt, and IDOK is returned as if
  // the box had been accepted.
  if (mScreenSaverMode) {
    LogScreenSaverError(WStringToString(text));
    return IDOK;
  }
  BeginPopup();
  int result = MessageBoxW(mHWnd, text.c_str(), caption.c_str(), type);
  EndPopup();
  return result;
}

int KiteAppBase::MsgBoxA(const std::string& text, const std::string& caption, UINT type) {
  if (mScreenSaverMode) {
    LogScreenSaverError(text);
    return IDOK;
  }
  BeginPopup();
  int result = MessageBoxA(mHWnd, text.c_str(), caption.c_str(), type);
  EndPopup();
  return result;
}

void KiteAppBase::PopupW(const std::wstring& text) {
  if (mScreenSaverMode) {
    LogScreenSaverError(WStringToString(text));
    return;
  }
  BeginPopup();
  // While shutting down, the box is skipped, but BeginPopup and EndPopup still run as a pair.
  if (!mShuttingDown)
    MessageBoxW(mHWnd, text.c_str(), GetString("FATAL_ERROR", L"FATAL ERROR").c_str(), MB_ICONERROR);
  EndPopup();
}

void KiteAppBase::PopupA(const std::string& text) {
  if (mScreenSaverMode) {
    LogScreenSaverError(text);
    return;
  }
  BeginPopup();
  if (!mShuttingDown)
    MessageBoxA(mHWnd, text.c_str(), WStringToString(GetString("FATAL_ERROR", L"FATAL ERROR")).c_str(),
                MB_ICONERROR);
  EndPopup();
}

void KiteAppBase::LogScreenSaverError(const std::string& text) {
  // The first call in a process truncates the file and later calls append to it, so the log holds
  // only the current run.
  static bool firstCall = true;
  FILE* file = platform::OpenFile("ScrError.txt", firstCall ? "w" : "a+");
  firstCall = false;
  if (file == nullptr) return;
  char timeText[16] = {};
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(timeText, sizeof(timeText), "%H:%M:%S", &local);
  // Each line holds the text, the local time as HH:MM:SS, and the millisecond tick count.
  fprintf(file, "%s %s %u\n", text.c_str(), timeText, static_cast<unsigned>(GetTickCount()));
  fclose(file);
}

bool KiteAppBase::OpenUrl(const std::string& url, bool shutdownAfter) {
  // Asking again for the address that is already pending opens nothing and reports success.
  if (mUrlPending && url == mLastUrl) return true;
  mShutdownAfterUrl = shutdownAfter;
  mUrlPending = true;
  mLastUrl = url;
  mLastUrlTime = GetTickCount();
  HINSTANCE result = ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteA returns a value above 32 on success. On failure, UrlOpened clears the pending
  // state at once and false is returned.
  if (reinterpret_cast<intptr_t>(result) > 32) return true;
  UrlOpened(url);
  return false;
}

void KiteAppBase::UrlOpened(const std::string& /*url*/) { mUrlPending = false; }

void KiteAppBase::UrlOpenDone(int /*ignored*/) {
  mUrlPending = false;
  // The shutdown happens only if the OpenUrl call asked for it.
  if (mShutdownAfterUrl) Shutdown();
}

std::string KiteAppBase::GetProductVersion(const std::string& programPath) {
  using SizeFn = DWORD (*)(LPCSTR, LPDWORD);
  using InfoFn = BOOL (*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL (*)(LPCVOID, LPCSTR, LPVOID*, UINT*);
  // The three entry points are looked up once per process. If mVersionDLL is null on a call,
  // looked stays false and the lookup is tried again on the next call.
  static SizeFn getSize = nullptr;
  static InfoFn getInfo = nullptr;
  static QueryFn query = nullptr;
  static bool looked = false;
  if (!looked && mVersionDLL != nullptr) {
    looked = true;
    getSize = reinterpret_cast<SizeFn>(GetProcAddress(mVersionDLL, "GetFileVersionInfoSizeA"));
    getInfo = reinterpret_cast<InfoFn>(GetProcAddress(mVersionDLL, "GetFileVersionInfoA"));
    query = reinterpret_cast<QueryFn>(GetProcAddress(mVersionDLL, "VerQueryValueA"));
  }
  if (getSize == nullptr || getInfo == nullptr || query == nullptr) return std::string();
  DWORD handle = 0;
  DWORD size = getSize(programPath.c_str(), &handle);
  if (size == 0) return std::string();
  std::string buffer(size, '\0');
  if (!getInfo(programPath.c_str(), 0, size, buffer.data())) return std::string();
  // The two ProductVersion keys are tried in order, and the first that yields a value wins. If
  // neither does, the result is empty.
  for (const char* key : {"\\StringFileInfo\\040904B0\\ProductVersion", "\\StringFileInfo\\040904E4\\ProductVersion"}) {
    void* value = nullptr;
    UINT length = 0;
    if (query(buffer.data(), key, &value, &length) && value != nullptr)
      return std::string(static_cast<const char*>(value));
  }
  return std::string();
}

void KiteAppBase::HideWindow() {
  SetMusicVolume(0);
  if (mHWnd != nullptr) ShowWindow(mHWnd, SW_HIDE);
  mWindowHidden = true;
  EnforceCursor();
}

std::string KiteAppBase::GetProgramInfo() {
  // Uptime is in whole seconds: 3725 seconds shows as "01:02:05".
  int seconds = static_cast<int>((GetTickCount() - mStartTick) / 1000);
  // The "Fullscreen" line reports the requested mode (mWantWindowed), not mIsWindowed.
  return "Product: " + mProductName + "\r\n" + "Version: " + mProductVersion + "\r\n" + "Time Loaded: " +
         StrFormat("%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60) +
         "\r\nFullscreen: " + (mWantWindowed ? "No" : "Yes") +
         "\r\nPrimary ThreadId: " + StrFormat("%X", static_cast<unsigned>(mMainThreadId.load())) + "\r\n";
}

void KiteAppBase::LoadResourceManifest(const std::string& path) {
  // A missing resource manager and a failed parse both show the error text and end the program
  // with code 1.
  if (mResourceManager == nullptr || !mResourceManager->ParseResourcesFile(path)) ShowResourceError(true);
}

void KiteAppBase::ShowResourceError(bool endProgram) {
  PopupA(mResourceManager != nullptr ? mResourceManager->GetErrorText() : std::string());
  if (endProgram) TerminateProgram(1);
}

void KiteAppBase::TerminateProgram(int exitCode) {
  // Let the helper threads see the end before the process tears down.
  if (gApp != nullptr) {
    gApp->mShuttingDown = true;
    gApp->WakeCursorThread();
    if (gApp->mCursorThread && gApp->mCursorThread->joinable() &&
        gApp->mCursorThread->get_id() != std::this_thread::get_id())
      gApp->mCursorThread->join();
  }
  // fflush(nullptr) flushes every open output stream before exit runs.
  fflush(nullptr);
  exit(exitCode);
}

bool KiteAppBase::D3DTestPassed() {
  return mDDInterface != nullptr && mDDInterface->D3DTestPassed();
}

void KiteAppBase::AskHardwareAccelQuestions() {
  if (mDDInterface == nullptr) return;
  std::wstring caption =
      StringToWString(mDialogTitlePrefix) + L" " +
      GetString("HARDWARE_ACCEL_CONFIRMATION", L"Hardware Acceleration Confirmation");
  // The first question is asked only when the 3D setting changed during this run.
  if (m3DChangedThisRun) {
    int32_t stored = 0;
    bool haveStored = RegistryReadInteger("Is3D", &stored);
    bool asked = false;
    bool skipToSceneCheck = false;
    // With no stored Is3D and no passed D3D test, the user is asked only if 3D is on now. If 3D is
    // off, nothing is stored and only the scene check below runs.
    if (!haveStored && !D3DTestPassed()) {
      if (!mDDInterface->is3D) {
        skipToSceneCheck = true;
      } else {
        asked = true;
        int answer = MessageBoxW(
            nullptr,
            GetString("HARDWARE_ACCEL_SWITCHED_ON",
                      L"Hardware Acceleration was switched on during this session.\r\nIf this resulted in slower "
                      L"performance, it should be switched off.\r\nWould you like to keep Hardware Acceleration "
                      L"switched on?")
                .c_str(),
            caption.c_str(), MB_YESNO | MB_ICONQUESTION);
        mDDInterface->is3D = answer == IDYES;
        // On No, is3D turns off and the method returns before Is3D is written or the scene
        // question is asked.
        if (answer != IDYES) return;
      }
    }
    if (!skipToSceneCheck) {
      // Otherwise the current is3D is stored. After a Yes from the user, the scene question is
      // skipped.
      RegistryWriteBoolean("Is3D", mDDInterface->is3D);
      if (asked) return;
    }
  }
  // A failed 3D scene brings a separate question. Only a No answer writes Is3D as false.
  if (g3DSceneFailed && !mScreenSaverMode) {
    int answer = MessageBoxW(
        nullptr,
        GetString("HARDWARE_ACCEL_NOT_WORKING",
                  L"Hardware Acceleration may not have been working correctly during this session.\r\nIf you "
                  L"noticed graphics problems, you may want to turn off Hardware Acceleration.\r\nWould you like "
                  L"to keep Hardware Acceleration switched on?")
            .c_str(),
        caption.c_str(), MB_YESNO | MB_ICONQUESTION);
    if (answer == IDNO) RegistryWriteBoolean("Is3D", false);
  }
}

}  // namespace Kite
