// The loading thread (loads one resource group while the main thread keeps
// drawing) and the cursor thread (keeps the software cursor moving while the
// main loop draws seldom).
#include <chrono>
#include <mutex>

#include "app/KiteAppBase.h"
#include "graphics/DDInterface.h"

namespace Kite {

void KiteAppBase::StartLoadingThread() {
  if (LoadingRunning()) return;
  if (mLoadingThread && mLoadingThread->joinable()) mLoadingThread->join();
  mLoadingHandedOver = false;
  mLoadingFinished = false;
  mLoadingThrottle = true;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  mLoadingStarted = true;
  mLoadingThread = std::make_unique<std::thread>([this] { LoadingThreadEntry(); });
}

void KiteAppBase::LoadingThreadEntry() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  LoadingThreadProc();
  OutputDebugStringA(
      StrFormat("Resource Loading Time: %d\r\n", static_cast<int>(GetTickCount() - mStartTick)).c_str());
  mLoadingFinished = true;
}

void KiteAppBase::WaitForLoadingThread() {
  while (mLoadingStarted && !mLoadingFinished) Sleep(20);
  if (mLoadingThread && mLoadingThread->joinable() && mLoadingThread->get_id() != std::this_thread::get_id())
    mLoadingThread->join();
}

double KiteAppBase::GetLoadingThreadProgress() {
  if (mLoadingHandedOver) return 1.0;
  // The loading thread's pace is real time, which a demo does not hold: while
  // one is recorded or played the game sees no progress until the hand-over,
  // which the demo holds (a loading screen would otherwise fill its bar, and
  // go on, at other updates in the playback).
  if (mRecordingDemo || mPlayingDemo) return 0.0;
  if (!mLoadingStarted || mLoadingTotal == 0) return 0.0;
  double progress = static_cast<double>(mLoadingCount) / mLoadingTotal;
  return progress > 1.0 ? 1.0 : progress;
}

void KiteAppBase::StartCursorThread() {
  // A fast run places the cursor itself, at each frame (the same in every run).
  if (mCursorThreadRunning || mFastRun) return;
  mCursorThreadRunning = true;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  mCursorThread = std::make_unique<std::thread>([this] { CursorThreadProc(); });
  Sleep(10);
}

void KiteAppBase::WakeCursorThread() {
  // Taken once so that a thread between its look and its wait is waiting.
  { std::lock_guard<std::mutex> lock(mCursorWaitMutex); }
  mCursorWake.notify_all();
}

void KiteAppBase::CursorThreadProc() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  int knownX = 0;
  int knownY = 0;
  while (!mShuttingDown) {
    // With the system's cursor shown there is no cursor of the display to
    // move: the mouse is not asked (a round trip to the window system), and
    // the thread waits until the display's cursor comes back (EnforceCursor
    // wakes it) or the program ends.
    if (mSysCursorShown && !mPlayingDemo) {
      std::unique_lock<std::mutex> lock(mCursorWaitMutex);
      mCursorWake.wait_for(lock, std::chrono::seconds(1), [this] { return !mSysCursorShown || mShuttingDown; });
      continue;
    }
    POINT p{};
    if (mPlayingDemo) {
      p.x = mDemoCursorX;
      p.y = mDemoCursorY;
    } else {
      GetCursorPos(&p);
      if (HWND window = mCursorWindow.load()) ScreenToClient(window, &p);
    }
    DDInterface* display = mDDInterface;
    if (display != nullptr) {
      // Where the display's cursor stands: a position only stored while a
      // draw was due is moved here once the draw has not come in time.
      if (mFrameDrawn) {
        knownX = display->cursorDrawnX;
        knownY = display->cursorDrawnY;
      }
      if (p.x != knownX || p.y != knownY) {
        uint32_t late = timeGetTime() - mNextDrawTime.load();
        if (late > static_cast<uint32_t>(display->millisecondsPerRefresh + 5)) {
          display->SetCursorPos(p.x, p.y);
          knownX = p.x;
          knownY = p.y;
        } else {
          display->SetPendingCursorPos(p.x, p.y);
        }
      }
    }
    Sleep(10);
  }
  mCursorThreadRunning = false;
}

}  // namespace Kite
