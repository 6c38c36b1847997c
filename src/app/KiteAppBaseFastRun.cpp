// Headless runs without frame pacing: each frame step runs one update and one
// draw and moves the manual clock on by one frame time, so that a run gives the
// same frames at the same updates every time; and the per-frame hash lines
// ("update count, hash of the presented picture") that demo tests compare.
#include <chrono>
#include <thread>

#include "app/KiteAppBase.h"
#include "graphics/DDInterface.h"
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
    UpdateFraction(1.0f);
    ProcessSafeDeletes();
  }
  if (mUpdateCount == before || mShuttingDown) {
    // Waiting for the loading thread (or for the replay to catch up with it).
    if (!mShuttingDown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  if (mDDInterface != nullptr) mDDInterface->SetPendingCursorPos(mDemoMouseX, mDemoMouseY);
  mDrawPending = true;
  const uint32_t drawStart = timeGetTime();
  DrawFrame();
  // A full-screen flip waits for the display's refresh on the clock; a
  // playback draws into a window, which does not. Every fast run takes the
  // frame as instant, so that the draws fall on the same updates.
  if (platform::IsManualClock() && timeGetTime() != drawStart) {
    platform::SetManualClock(drawStart);
    mLastTimeSample = drawStart;
    if (!LoadingPacesDraws()) mNextDrawTime = drawStart;
  }
  platform::AdvanceClock(static_cast<uint32_t>(mFrameTime));
  return true;
}

void KiteAppBase::WriteFrameHash() {
  const uint64_t presents = ddraw::PresentCount();
  if (presents == mLastHashedPresent) return;
  mLastHashedPresent = presents;
  // Hashed where it lies: a copy of every frame cost more than drawing it.
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  ddraw::ReadLastPresentedFrame([&hash](const ddraw::Frame& frame) {
    uint64_t h = hash;
    auto mix = [&h](uint32_t word) {
      for (int i = 0; i < 4; ++i) {
        h ^= (word >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
      }
    };
    mix(static_cast<uint32_t>(frame.width));
    mix(static_cast<uint32_t>(frame.height));
    for (uint32_t pixel : frame.pixels) mix(pixel);
    hash = h;
  });
  std::fprintf(mFrameHashFile, "%d %016llx\n", mUpdateCount, static_cast<unsigned long long>(hash));
  std::fflush(mFrameHashFile);
}

}  // namespace Kite
