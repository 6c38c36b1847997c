// Headless runs without frame pacing: each frame step runs one update and one
// draw and moves the manual clock on by one frame time, so that a run gives the
// same frames at the same updates every time; and the per-frame hash lines
// ("update count, hash of the presented picture") that demo tests compare. A
// playback draws only the frames something looks at: those hashed, the one
// before each (whole) and its last. The updates make the steps that the paced
// loop makes at the same refresh rate (one or two updates at 60 Hz, the last
// followed by the fractional update with the step's share), so that a
// recording made either way plays back either way. Unlike the paced loop, a
// fast run reads the window's messages and input after every update, inside
// a step too: a recording holds input at its update, where every playback
// replays it.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/KiteAppBase.h"
#include "graphics/DDInterface.h"
#include "graphics/Image.h"
#include "widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/DDraw.h"

namespace Kite {

bool KiteAppBase::FastFrameStep() {
  if (mShutdownRequested && !mShuttingDown) Shutdown();
  if (mShuttingDown) return true;
  mLoopState = 3;  // the next pump step takes the window messages again
  if (!mFastRunStarted) {
    // Start-up took different times in different runs (a window instead of
    // the full screen in playback): the frame times count from here.
    mFastRunStarted = true;
    mLastDrawTime = timeGetTime();
    mNextDrawTime = mLastDrawTime;
  }
  ReplayDemoEvents();
  const int before = mUpdateCount;
  if (TryUpdate()) {
    ProcessSafeDeletes();
    // The update opens a step or pays one owed by the open step; the last of
    // the step closes it with the fractional update.
    if (mOpenStepUpdates == 0.0) {
      mOpenStepUpdates = LoopStepLength().updates;
      OweRestOfStep(mOpenStepUpdates);
    } else {
      mUpdateOwed -= 1.0;
    }
    if (!StepOwesUpdate()) {
      UpdateFraction(static_cast<float>(mOpenStepUpdates));
      mOpenStepUpdates = 0.0;
      ProcessSafeDeletes();
    }
  }
  if (mUpdateCount == before || mShuttingDown) {
    // Waiting for the loading thread (or for the replay to catch up with it);
    // a step this comes in goes on once the update runs.
    if (!mShuttingDown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  if (mDDInterface != nullptr) mDDInterface->SetPendingCursorPos(mDemoCursorX, mDemoCursorY);
  const uint32_t drawStart = timeGetTime();
  if (!FastPlaybackDrawsAt(mUpdateCount)) {
    // Nothing looks at this frame: the draw is left out (it changes nothing
    // but the picture). The rest of what it does goes on: the screen saver's
    // look at the idle time, the marks of what changed, cleared as the draw
    // clears them, and the times of the last and next draws, moved as the
    // draw would have moved them had it shown what changed. A load that
    // starts later spaces its draws out from there, on the updates where a
    // playback of every frame shows them.
    CheckIdleEachSecond(drawStart);
    if (!gDisplayLost && !gAppIsIdle && mWidgetManager != nullptr)
      KeepDrawTimes(drawStart, mWidgetManager->ForgetChanges());
    mFastDrawsSkipped = true;
    platform::AdvanceClock(static_cast<uint32_t>(mFrameTime));
    return true;
  }
  mDrawPending = true;
  const uint32_t lastDraw = mLastDrawTime;
  const int drawsBefore = mDrawCount;
  bool timesKept = false;  // the times of the draws set as the draw would have moved them
  if (mFastDrawsSkipped && mWidgetManager != nullptr) {
    // The screen image holds an older frame: the draw paints everything and
    // the whole picture is shown (where a playback of every frame, which
    // drew what changed, showed a frame, or would have but for nothing
    // having changed: that frame is the one shown before). The times of the
    // draws move only as they would have for what changed since the update
    // before.
    mFastDrawsSkipped = false;
    const bool changed = mWidgetManager->HasChangesToDraw();
    const uint32_t nextDraw = mNextDrawTime;
    const bool cursorChanged = mCursorChanged;
    mWidgetManager->ChangeAll();
    if (Image* screen = mWidgetManager->GetImage(); screen != nullptr)
      mUnshownArea = Rect(0, 0, screen->mWidth, screen->mHeight);
    DrawFrame();
    if (!gDisplayLost && !gAppIsIdle) {
      mLastDrawTime = lastDraw;
      mNextDrawTime = nextDraw;
      mCursorChanged = cursorChanged;
      KeepDrawTimes(drawStart, changed);
      timesKept = true;
    }
  } else {
    DrawFrame();
  }
  if (mFrameHashFile != nullptr && mHashListedUpdates && FrameHashAskedAt(mUpdateCount)) WriteFrameHash();
  // A full-screen flip waits for the display's refresh on the clock; a
  // playback draws into a window, which does not. Every fast run takes the
  // frame as instant, so that the draws fall on the same updates.
  if (platform::IsManualClock() && timeGetTime() != drawStart) {
    platform::SetManualClock(drawStart);
    mLastTimeSample = drawStart;
    if (mDrawCount != drawsBefore && !timesKept) {
      mLastDrawTime = drawStart;
      if (!LoadingPacesDraws()) mNextDrawTime = drawStart;
    }
  }
  platform::AdvanceClock(static_cast<uint32_t>(mFrameTime));
  return true;
}

bool KiteAppBase::FrameHashAskedAt(int updateCount) const {
  if (mFrameHashFile == nullptr) return false;
  return !mHashListedUpdates || std::binary_search(mHashUpdates.begin(), mHashUpdates.end(), updateCount);
}

bool KiteAppBase::FastPlaybackDrawsAt(int updateCount) const {
  // A recording draws every frame, and so does a playback that hashes them
  // all; a loading screen paces its draws on the clock, which a left-out draw
  // would not keep.
  if (!mPlayingDemo || (mFrameHashFile != nullptr && !mHashListedUpdates) || LoadingPacesDraws()) return true;
  return updateCount >= mDemoFinalUpdateCount - 1 || FrameHashAskedAt(updateCount) || FrameHashAskedAt(updateCount + 1);
}

void KiteAppBase::KeepDrawTimes(uint32_t t, bool drew) {
  // As DrawFrame decides whether to show the frame, with the draw taken as
  // instant.
  if (!drew && t - mLastDrawTime < 1000 && !mCursorChanged) return;
  if (static_cast<int32_t>(t - mNextDrawTime.load()) < 0) return;
  mLastDrawTime = t;
  MoveNextDrawTime(t, t);
  mCursorChanged = false;
}

uint64_t FrameHash(int width, int height, const uint32_t* pixels, size_t count) {
  // Four lanes over two pixels at a time, each step a multiply and a fold of
  // the high half into the low: a byte at a time, hashing took longer than
  // drawing the frame. Every step is a bijection of the lane, so one changed
  // pixel always changes the hash.
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t lanes[4] = {1469598103934665603ull, 0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull};
  auto step = [](uint64_t h, uint64_t word) {
    h = (h ^ word) * kPrime;
    return h ^ (h >> 32);
  };
  // A pair is one eight-byte read where the host is little-endian.
  auto pair = [pixels](size_t at) {
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t two;
      std::memcpy(&two, pixels + at, 8);
      return two;
    } else {
      return static_cast<uint64_t>(pixels[at]) | static_cast<uint64_t>(pixels[at + 1]) << 32;
    }
  };
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    lanes[0] = step(lanes[0], pair(i));
    lanes[1] = step(lanes[1], pair(i + 2));
    lanes[2] = step(lanes[2], pair(i + 4));
    lanes[3] = step(lanes[3], pair(i + 6));
  }
  for (; i < count; ++i) lanes[0] = step(lanes[0], pixels[i]);
  uint64_t h = step(lanes[0], static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 | static_cast<uint32_t>(height));
  for (int lane = 1; lane < 4; ++lane) h = step(h, lanes[lane]);
  return step(h, count);
}

void KiteAppBase::WriteFrameHash() {
  // A frame shown again unchanged (the display had nothing new to copy) has
  // the hash of the one before.
  const uint64_t presents = ddraw::PresentCount();
  if (presents != mLastHashedPresent) {
    mLastHashedPresent = presents;
    // Hashed where it lies: a copy of every frame cost more than drawing it.
    ddraw::ReadLastPresentedFrame([this](const ddraw::Frame& frame) {
      mLastFrameHash = FrameHash(frame.width, frame.height, frame.pixels.data(), frame.pixels.size());
    });
  }
  std::fprintf(mFrameHashFile, "%d %016llx\n", mUpdateCount, static_cast<unsigned long long>(mLastFrameHash));
  std::fflush(mFrameHashFile);
}

}  // namespace Kite
