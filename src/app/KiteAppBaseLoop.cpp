// Main loop and frame timing: pump steps, fixed-length updates with catch-up,
// refresh-locked steps with fractional updates, drawing and sleeping, the idle
// check before the system screen saver and recovery of a lost display.
#include <algorithm>
#include <cmath>

#include "app/KiteAppBase.h"
#include "app/Timer.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace Kite {

void KiteAppBase::RunLoop() {
  while (!mShuttingDown) {
    mLeaveLoop = false;
    PumpUntilUpdate();
  }
}

bool KiteAppBase::PumpUntilUpdate() {
  for (;;) {
    bool updated = false;
    if (!PumpStep(updated)) return false;
    if (updated) return true;
  }
}

bool KiteAppBase::PumpStep(bool& updated) {
  updated = false;
  if (mLeaveLoop) return false;
  if (mLoopState == 3) mLoopState = 0;
  ++mPumpDepth;

  if (mLoopState == 0) {
    MSG msg;
    while (!mShuttingDown && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    ReplayDemoEvents();
    // Input that comes after the program began to shut down (a replayed
    // close, the end of a timed run) is neither recorded nor handled.
    if (mShuttingDown || !ProcessDeferredMessages()) mLoopState = 1;
  } else if (mLoopState == 1 || mLoopState == 2) {
    int before = mUpdateCount;
    FrameStep(true);
    updated = mUpdateCount != before;
  }

  --mPumpDepth;
  return true;
}

void KiteAppBase::AccumulateElapsed() {
  uint32_t t = timeGetTime();
  if (mLastTimeSample != 0) {
    int32_t diff = static_cast<int32_t>(t - mLastTimeSample);
    mElapsed = std::min(mElapsed + diff, 200.0);
    mLastTimeSample = t;
    if (mNoCatchUpCountdown > 0) mNoCatchUpCountdown = std::max(0, mNoCatchUpCountdown - diff);
  } else {
    mLastTimeSample = t;
  }
}

void KiteAppBase::ResetElapsed() {
  mElapsed = 0.0;
  mLastTimeSample = timeGetTime();
}

KiteAppBase::StepLength KiteAppBase::LoopStepLength() const {
  if (mRefreshLocked) {
    int rate = mRefreshRate > 0 ? mRefreshRate : 60;
    return {static_cast<float>(1000.0 / (rate * mFrameTime)), 1000.0 / rate / mUpdateMultiplier};
  }
  return {1.0, mFrameTime / mUpdateMultiplier};
}

bool KiteAppBase::FrameStep(bool allowSleep) {
  if (mFastRun) return FastFrameStep();
  if (mShutdownRequested && !mShuttingDown) Shutdown();

  const bool refreshTimed = !mPlayingDemo && mRefreshLocked && !mLastDrawSkipped && !mRefreshBroken &&
                            (!mIsWindowed || mWaitForVSync);

  const StepLength length = LoopStepLength();
  const double updatesPerStep = length.updates;
  const double step = length.ms;

  // Demo fast-forward. Every way out of it leaves the loop state at 3, so the
  // next pump step reads the window messages (a key, a close) and replays the
  // events that are due before the jump goes on.
  if (mPlayingDemo && (mUpdateCount < mDemoJumpTarget || mDemoJumpToEnd)) {
    if (!mDemoJumpMuted && !mDemoDrawDuringJump) {
      mDemoJumpMuted = true;
      Mute(true);
    }
    if (!mJumpDrawTimeTaken) {
      mLastJumpDrawTime = GetTickCount();
      mJumpDrawTimeTaken = true;
    }
    const uint32_t batchStart = GetTickCount();
    while (mUpdateCount < mDemoJumpTarget || mDemoJumpToEnd) {
      ResetElapsed();
      int before = mUpdateCount;
      // A step held open by a refused update goes on with it; otherwise an
      // update opens the next.
      bool inStep = mOpenStepUpdates != 0.0;
      if (!inStep && TryUpdate()) {
        inStep = true;
        mOpenStepUpdates = updatesPerStep;
        OweRestOfStep(updatesPerStep);
        ProcessSafeDeletes();
      }
      if (inStep) {
        // A jump stops at its target: a single step (N) is one update, not
        // the one or two of a refresh-locked step.
        if (!RunOwedUpdates(true)) {
          WaitInOpenStep(allowSleep);
          return true;
        }
        if (!mDemoJumpToEnd && mUpdateCount >= mDemoJumpTarget) mUpdateOwed = std::min(mUpdateOwed, 0.0);
        UpdateFraction(static_cast<float>(mOpenStepUpdates));
        mOpenStepUpdates = 0.0;
        ProcessSafeDeletes();
      }
      if (mUpdateCount == before) {
        if (mShuttingDown || mUpdateCount < mDemoFinalUpdateCount) {
          // An event is due (replayed by the next pump step) or the loading
          // thread has not caught up with the recording yet.
          mLoopState = 3;
          if (!DemoEventDue() && !mShuttingDown && allowSleep) Sleep(1);
          return true;
        }
        // The recording ends here: nothing is left to jump over.
        mDemoJumpToEnd = false;
        mDemoJumpTarget = mUpdateCount;
        mDrawPending = true;
        break;
      }
      if (GetTickCount() - mLastJumpDrawTime >= 1000 || mDemoDrawDuringJump) {
        mDemoDrawDuringJump = false;
        mLastJumpDrawTime = GetTickCount();
        mLoopState = 3;
        DrawFrame();
        return true;
      }
      if (GetTickCount() - batchStart >= 50) {
        mLoopState = 3;
        return true;
      }
    }
  }
  if (mDemoJumpMuted) {
    mDemoJumpMuted = false;
    if (mSoundManager != nullptr) mSoundManager->StopAllInstances();
    Unmute(true);
  }

  // A playback that has reached the end of its recording (one that does not
  // end the program: its program was killed) waits there like a paused one.
  const bool playbackOver =
      mPlayingDemo && mUpdateCount >= mDemoFinalUpdateCount && !mShuttingDown && !DemoEventDue();
  if (playbackOver) PlaybackEnded();
  if (mPaused || !(mUpdateMultiplier > 0.0) || playbackOver) {
    // Nothing runs; the window messages are read again (a resume, a close)
    // and a frame still pending is drawn.
    ProcessSafeDeletes();
    mLoopState = 3;
    mCatchUpCount = 0;
    if (mDrawPending) {
      DrawFrame();
    } else if (allowSleep) {
      Sleep(static_cast<DWORD>(std::max(1, mFrameTime)));  // not a pacing sleep: not counted
    }
    return true;
  }

  uint32_t now = timeGetTime();
  uint32_t slept = 0;
  if (!refreshTimed) AccumulateElapsed();

  bool drawOrSleep = false;
  const bool stepOpen = mOpenStepUpdates != 0.0;
  if (mLoopState == 1 && !stepOpen) {
    ++mCatchUpCount;
    bool update = false;
    // The limit is lifted only while a loading thread runs. (Tied to a finished
    // hand-over alone, a program that never loaded in the background would
    // never reach a draw while updates are refused, as when idle, and would
    // stop pumping messages for good.)
    if (mCatchUpCount >= static_cast<int>(std::ceil(mUpdateMultiplier * 10.0)) && !LoadingRunning()) {
      drawOrSleep = true;
    } else if (refreshTimed && !mDrawPending) {
      update = true;
    } else if (refreshTimed) {
      update = mElapsed >= static_cast<int>(step * 0.75);
    } else {
      update = mElapsed >= step;
    }
    if (update) {
      if (!mPlayingDemo && mUpdateMultiplier == 1.0) {
        ++mRefreshCheckCounter;
        if (mRefreshCheckCounter >= (mFrameTime + 999) / mFrameTime) {
          if (now - mRefreshCheckTime > 800) {
            mRefreshCheckFailures = 0;
          } else if (++mRefreshCheckFailures >= 3) {
            mRefreshBroken = true;
          }
          mRefreshCheckTime = now;
          mRefreshCheckCounter = 0;
        }
      }
      if (TryUpdate()) mLoopState = 2;
      mDrawPending = true;
    } else {
      drawOrSleep = true;
    }
  } else if (mLoopState == 2 || stepOpen) {
    // The step's first update ran (state 2), or a playback's step held open
    // by a refused update goes on with it.
    mLoopState = 3;
    if (!stepOpen) {
      mOpenStepUpdates = updatesPerStep;
      OweRestOfStep(updatesPerStep);
      ProcessSafeDeletes();
    }
    if (RunOwedUpdates(false)) {
      UpdateFraction(static_cast<float>(mOpenStepUpdates));
      mOpenStepUpdates = 0.0;
      ProcessSafeDeletes();
      if (refreshTimed)
        mElapsed = std::max(0.0, mElapsed - step - 0.2);
      else
        mElapsed -= step;
      if (mNoCatchUpCountdown > 0) mElapsed = 0.0;
    } else {
      slept = WaitInOpenStep(allowSleep);
    }
  } else {
    drawOrSleep = true;
  }

  if (drawOrSleep) {
    mLoopState = 3;
    mCatchUpCount = 0;
    if (mDrawPending) {
      DrawFrame();
    } else {
      // The rest of the step to the next whole millisecond: the clock counts
      // whole milliseconds, and a step cut short to them would poll the
      // messages and the clock without a break for the fraction left over.
      int ms = static_cast<int>(std::ceil(step - mElapsed));
      if (ms >= 1) {
        if (!allowSleep) return false;
        ++mSleepCount;
        Sleep(static_cast<DWORD>(ms));
        slept = static_cast<uint32_t>(ms);
      }
    }
  }

  // Give the loading thread about twice the time this pass worked.
  if (mLoadingThrottle) {
    int64_t worked = static_cast<int64_t>(static_cast<uint32_t>(timeGetTime() - slept - now));
    int64_t extra = std::min<int64_t>(worked * 2 - slept, 250);
    if (extra >= 0) {
      if (!allowSleep) return false;
      Sleep(static_cast<DWORD>(extra));
    }
  }

  ProcessSafeDeletes();
  return true;
}

bool KiteAppBase::RunOwedUpdates(bool jumping) {
  while (StepOwesUpdate() && (!jumping || mDemoJumpToEnd || mUpdateCount < mDemoJumpTarget)) {
    ReplayDemoEvents();
    if (!jumping) ++mCatchUpCount;
    if (!TryUpdate()) {
      // The recording ran this update inside the step: a playback goes on
      // with it there once it runs. (A playback at the end of its
      // recording, or one shutting down, ends the step as its recording did.)
      if (!PlaybackWaitsForUpdate()) return true;
      if (!jumping) --mCatchUpCount;  // counted when it runs
      return false;
    }
    ProcessSafeDeletes();
    mUpdateOwed -= 1.0;
  }
  return true;
}

uint32_t KiteAppBase::WaitInOpenStep(bool allowSleep) {
  // The next pump step reads the window's messages and replays the records
  // due (one due is replayed at once, without a sleep).
  mLoopState = 3;
  // A playback gone idle while its step was open (the draw of a pause looked)
  // comes back on input as the draws would bring it back.
  if (gAppIsIdle) CheckIdleEachSecond(timeGetTime());
  if (!allowSleep || mShuttingDown || DemoEventDue()) return 0;
  Sleep(1);
  return 1;
}

void KiteAppBase::HandOverLoading() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  mLoadingHandedOver = true;
  mLoadingThrottle = false;
  LoadingThreadCompleted();
}

bool KiteAppBase::TryUpdate() {
  if (gAppIsIdle) return false;
  if (RunLimitReached()) return false;  // the run ends at the next replay point
  if (mPlayingDemo) {
    // The recording handed the running load over here: so does the playback,
    // once its own loader has finished (the updates wait for it); a loader
    // that finished earlier waits for the record. The record is taken by the
    // hand-over. It may come before the load has begun: a load that starts
    // in the event dispatch of an update gate, with a loader quick enough to
    // end before that gate looked, was handed over in the same gate, after
    // the records of that update had been replayed. The record waits for it.
    if (mDemoLoadingComplete && LoadingRunning()) {
      if (!mLoadingFinished) return false;
      mDemoLoadingComplete = false;
      HandOverLoading();
    }
    if (mUpdateCount == mDemoFinalUpdateCount) {
      PlaybackEnded();
      return false;
    }
    if (DemoEventDue()) return false;  // replayed first
  } else if (mLoadingFinished && !mLoadingHandedOver) {
    HandOverLoading();
    if (mRecordingDemo) WriteDemoEvent(9);
  }
  if (mRecordingDemo) KeepDemoFile();
  UpdateFrame();
  return true;
}

void KiteAppBase::PlaybackEnded() {
  if (DemoEventDue()) return;  // replayed first
  if (mDemoCutShort)
    DemoEndedCutShort();
  else if (mEndWithDemo)
    Shutdown();
}

void KiteAppBase::UpdateFrame() {
  ++mUpdateCount;
  if (!mMinimized && mHasFocus && mWidgetManager != nullptr) {
    if (mWidgetManager->UpdateFrame()) ++mWidgetUpdateCount;
  }
  if (mMusicInterface != nullptr) mMusicInterface->Update();
  PurgeSharedImages();
}

bool KiteAppBase::RunLimitReached() const {
  return mRunLimitMs != 0 && !mPlayingDemo && static_cast<uint64_t>(mUpdateCount) * mFrameTime >= mRunLimitMs;
}

void KiteAppBase::UpdateFraction(float share) {
  if (mRefreshLocked && !mMinimized && mHasFocus && mWidgetManager != nullptr)
    mWidgetManager->UpdateFrameF(share);
}

bool KiteAppBase::DrawFrame() {
  // Marks the drawing of a frame, however it ends.
  NestingScope nesting;
  if (gDisplayLost) {
    Redraw(nullptr);
    mDrawPending = false;
    mLastDrawSkipped = true;
    return false;
  }
  uint32_t t = timeGetTime();
  CheckIdleEachSecond(t);
  if (gAppIsIdle) {
    mDrawPending = false;
    mLastDrawSkipped = true;
    return false;
  }

  mInDraw = true;
  bool drew = mWidgetManager != nullptr && mWidgetManager->DrawScreen();
  mInDraw = false;
  if (drew) mUnshownArea = mUnshownArea.Union(mWidgetManager->drawnArea);

  if ((!drew && t - mLastDrawTime < 1000 && !mCursorChanged) ||
      static_cast<int32_t>(t - mNextDrawTime.load()) < 0) {
    mDrawPending = false;
    mLastDrawSkipped = true;
    return false;
  }

  ++mDrawCount;
  mFrameDrawn = true;
  mLastDrawSkipped = false;
  uint32_t spent = timeGetTime() - t;
  mDrawTimeTotal += spent;
  mDrawTimeTotal2 += spent;
  ++mDrawCount2;

  if (mIsWindowed && mWaitForVSync && mDDInterface != nullptr) {
    uint32_t period = static_cast<uint32_t>(mDDInterface->millisecondsPerRefresh);
    uint32_t since = timeGetTime() - mLastDrawTime;
    if (since < period) Sleep(period - since);
  }

  mLastDrawTime = timeGetTime();
  // A window is handed what was drawn since it was last shown (the display
  // adds the cursor); a full screen flips between two pages, both whole.
  Rect area = mUnshownArea;
  const int shown = mShownCount;
  Redraw(mIsWindowed ? &area : nullptr);
  AccumulateElapsed();
  mLastPresentTime = timeGetTime() - mLastDrawTime;
  if (mFrameHashFile != nullptr && !mHashListedUpdates && mShownCount != shown) WriteFrameHash();

  MoveNextDrawTime(t, timeGetTime());

  mDrawPending = false;
  mCursorChanged = false;
  return true;
}

void KiteAppBase::MoveNextDrawTime(uint32_t drawStart, uint32_t now) {
  if (LoadingPacesDraws()) {
    uint32_t next = mNextDrawTime + std::max<uint32_t>(now - drawStart, 15) + 35;
    mNextDrawTime = static_cast<int32_t>(next - now) > 0 ? next : now;
  } else {
    mNextDrawTime = now;
  }
}

void KiteAppBase::Redraw(const Rect* area) {
  if (mInDraw || mShuttingDown || gAppIsIdle) return;
  if (mDDInterface == nullptr) return;  // no display yet: nothing to present
  if (mDDInterface->Redraw(area)) {
    mUnshownArea = Rect();
    ++mShownCount;
    if (gDisplayLost) {
      gDisplayLost = false;
      mRecoveryAttempted = false;
    }
    ++mRedrawCount;
    return;
  }

  g3DSceneFailed = false;
  gDisplayLost = true;

  uint32_t now = timeGetTime();
  bool mayTry = mActive || ((!mRecoveryAttempted || now - mLastRecoveryAttempt > 1000) && mIsWindowed);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  bool shownMinimized = mHWnd != nullptr && GetWindowPlacement(mHWnd, &placement) &&
                        placement.showCmd == SW_SHOWMINIMIZED;
  if (!mayTry || shownMinimized || mMinimized) {
    ++mRedrawCount;
    return;
  }

  mLastRecoveryAttempt = now;
  mRecoveryAttempted = true;
  if (mWidgetManager != nullptr) mWidgetManager->SetImage(nullptr);

  if (mWantWindowed &&
      (mWidth >= GetSystemMetrics(SM_CXFULLSCREEN) || mHeight >= GetSystemMetrics(SM_CYFULLSCREEN))) {
    if (mFellBackToWindowed) {
      PopupW(GetString("PLEASE_SET_COLOR_DEPTH", L"Please set your desktop color depth to 16 bit."));
      Shutdown();
    } else {
      mForceFullscreen = true;
      SetWindowed(false);
    }
    return;
  }

  int result = InitDisplay();
  if (result == 6 && mWantWindowed) {
    if (!mActive) return;
    SetWindowed(false);
    mForceFullscreen = true;
  } else if (result == 7) {
    Set3DMode(false, true);
  } else if (result == 0) {
    ReinitImages();
    if (mWidgetManager != nullptr) {
      mWidgetManager->SetImage(mDDInterface->GetScreenImage());
      mWidgetManager->InvalidateAll();
    }
    mLastScreenModeSwitchTime = timeGetTime();
    ++mRedrawCount;
  }
}

void KiteAppBase::CheckIdleEachSecond(uint32_t now) {
  if (now - mLastIdleCheck > 1000) {
    mLastIdleCheck = now;
    CheckIdleForScreenSaver(now);
  }
}

void KiteAppBase::CheckIdleForScreenSaver(uint32_t now) {
  if (!mIsWindowed || mScreenSaverMode) return;

  if (!mSaverSettingsReadOnce || now - mLastSaverSettingsRead > 10000) {
    mSaverSettingsReadOnce = true;
    mLastSaverSettingsRead = now;
    UINT timeout = 0;
    BOOL active = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0);
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    mIdleThreshold = static_cast<uint32_t>(std::max<int>(static_cast<int>(timeout) - 2, 1)) * 1000;
    mScreenSaverEnabled = active != FALSE;
    if (!mScreenSaverEnabled) gAppIsIdle = false;
  }

  if (mGetLastInputInfo != nullptr) {
    LASTINPUTINFO info{};
    info.cbSize = sizeof(info);
    if (mGetLastInputInfo(&info)) {
      uint32_t t = info.dwTime;
      if (static_cast<int32_t>(t - now) > 0) t = now;
      mLastInputTime = t;
    }
  }

  if (!mScreenSaverEnabled) return;
  uint32_t idleTime = now - mLastInputTime;
  if (gAppIsIdle) {
    BOOL running = FALSE;
    if (SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0) && running) return;
    if (idleTime < mIdleThreshold) {
      gAppIsIdle = false;
      if (mWidgetManager != nullptr) mWidgetManager->InvalidateAll();
    }
  } else if (idleTime > mIdleThreshold) {
    gAppIsIdle = true;
  }
}

}  // namespace Kite
