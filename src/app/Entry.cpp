// The game's entry function.
//
// Without a display (KITE_HEADLESS=1, or no video device) the game runs for a
// bounded stretch of game time, KITE_RUN_MS milliseconds (3000 by default; 0
// runs until closed), then prints what it did. KITE_SCREENSHOT=<file.png>
// saves the last presented frame. A run that drew through Direct3D says so.
//
// KITE_DEMO_FAST=1 runs without frame pacing on the manual clock (one update
// and one draw per step, as fast as the machine allows, the same frames every
// run); KITE_FRAME_HASHES=<file> writes "update-count hash" for each presented
// frame, or with KITE_HASH_UPDATES=<n,n,...> one line after each listed update
// (a fast playback then draws only what those lines need, and its last frame).
// A headless demo playback ends with the demo.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/GameApp.h"
#include "platform/Clock.h"
#include "platform/D3D.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
  platform::InitProcess(argc, argv);
  Kite::gHInstance = GetModuleHandleA(nullptr);

  // A fast run's clock is the manual one from the start, so that every run
  // sees the same times.
  const char* fastEnv = std::getenv("KITE_DEMO_FAST");
  const bool fast = fastEnv != nullptr && std::string(fastEnv) == "1";
  if (fast) platform::UseManualClock(true);
  auto* app = new Kite::GameApp();
  const char* runMs = std::getenv("KITE_RUN_MS");
  const bool runMsGiven = runMs != nullptr && *runMs != '\0';
  if (runMsGiven) {
    int32_t ms = 0;
    if (Kite::StringToInt(runMs, &ms) && ms >= 0) app->mRunLimitMs = static_cast<uint32_t>(ms);
  }
  if (fast) app->mFastRun = true;

  app->Init();
  if (app->mNoFirstScreen) {
    // Said in its error box: the game ends as after a fatal start-up error.
    delete app;
    return 1;
  }
  // Whether there is a display is asked only now: finding out starts the
  // display, which the program does after it knows it is the only instance
  // (and has emptied the file of a recording).
  if (!runMsGiven && platform::IsHeadless()) app->mRunLimitMs = 3000;
  app->mEndWithDemo = app->mFastRun || platform::IsHeadless();
  // Made only by a program that started: one that ended during start-up (a
  // second instance, a fatal error) leaves no empty listing to compare.
  const char* hashes = std::getenv("KITE_FRAME_HASHES");
  std::FILE* hashFile = nullptr;
  if (hashes != nullptr && *hashes != '\0') {
    hashFile = std::fopen(hashes, "w");
    if (hashFile == nullptr) std::fprintf(stderr, "tamberlow: could not write the frame hashes %s\n", hashes);
    app->mFrameHashFile = hashFile;
    // KITE_HASH_UPDATES=120,4000: only the frames after those updates are
    // hashed, one line each, and a fast playback leaves out the draws no hash
    // looks at.
    const char* listed = std::getenv("KITE_HASH_UPDATES");
    if (listed != nullptr && *listed != '\0') {
      app->mHashListedUpdates = true;
      std::string all(listed);
      size_t at = 0;
      while (at <= all.size()) {
        const size_t comma = std::min(all.find(',', at), all.size());
        int32_t update = 0;
        if (Kite::StringToInt(all.substr(at, comma - at), &update)) app->mHashUpdates.push_back(update);
        at = comma + 1;
      }
      std::sort(app->mHashUpdates.begin(), app->mHashUpdates.end());
    }
  }
  app->Start();

  const char* shot = std::getenv("KITE_SCREENSHOT");
  if (shot != nullptr && *shot != '\0') {
    ddraw::Frame frame = ddraw::LastPresentedFrame();
    if (frame.width == 0) frame = ddraw::CaptureFrontBuffer();
    if (frame.width == 0 || !ddraw::SavePng(frame, shot))
      std::fprintf(stderr, "tamberlow: could not save the screenshot %s\n", shot);
  }
  if (platform::IsHeadless() || app->mRunLimitMs != 0) {
    std::printf("tamberlow: %d updates (%u ms of game time), %d draws, %llu frames presented, %d sleeps\n",
                app->mUpdateCount, static_cast<unsigned>(app->mUpdateCount * app->mFrameTime), app->mDrawCount,
                static_cast<unsigned long long>(ddraw::PresentCount()), app->mSleepCount);
    if (app->Is3DAccelerated())
      std::printf("tamberlow: drawn through Direct3D on %s, %llu primitives\n", d3d::RendererName().c_str(),
                  static_cast<unsigned long long>(d3d::DrawCount()));
    std::fflush(stdout);
  }

  const bool failed = app->mDemoDivergedFlag || app->mNoFirstScreen;
  delete app;
  if (hashFile != nullptr) std::fclose(hashFile);
  return failed ? 1 : 0;
}
