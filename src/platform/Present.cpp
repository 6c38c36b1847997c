#include "platform/Present.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Process.h"
#include "platform/WindowInternal.h"

namespace platform {

namespace {
std::atomic<int> gHeadlessOverride{-1};  // -1: not set
// The answer of IsHeadless, once found (again after SetHeadless): the main
// loop asks several times on every pass. -1: not yet.
std::atomic<int> gHeadlessAnswer{-1};

bool EnvHeadless() {
  const char* env = std::getenv("KITE_HEADLESS");
  return env != nullptr && std::strcmp(env, "1") == 0;
}
std::atomic<uint64_t> gPresented{0};
std::once_flag gVideoOnce;
bool gVideoOk = false;
}  // namespace

bool EnsureSdlVideo() {
  if (gHeadlessOverride.load() == 1) return false;
  if (EnvHeadless()) return false;
  std::call_once(gVideoOnce, [] {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      gVideoOk = SDL_GetNumVideoDisplays() > 0;
    }
  });
  return gVideoOk;
}

// SDL's stand-in video drivers: they report a display, but nobody sees it.
bool IsInvisibleVideoDriver(const char* name) {
  return name != nullptr && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

namespace {
bool FindHeadless() {
  const int forced = gHeadlessOverride.load();
  if (forced >= 0) return forced == 1 || !EnsureSdlVideo();
  if (EnvHeadless()) return true;
  // Without a display SDL falls back to its offscreen driver: a window there
  // would run unseen for ever.
  return !EnsureSdlVideo() || IsInvisibleVideoDriver(SDL_GetCurrentVideoDriver());
}
}  // namespace

bool IsHeadless() {
  int answer = gHeadlessAnswer.load();
  if (answer < 0) {
    answer = FindHeadless() ? 1 : 0;
    gHeadlessAnswer = answer;
  }
  return answer == 1;
}

void SetHeadless(bool headless) {
  gHeadlessOverride = headless ? 1 : 0;
  gHeadlessAnswer = -1;
}

void QueryDesktop(int* width, int* height, RECT* workArea) {
  const SystemSettings& s = System();
  if (IsHeadless()) return;
  if (!s.desktopSet && (width != nullptr || height != nullptr)) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      if (width) *width = mode.w;
      if (height) *height = mode.h;
    }
  }
  if (!s.workAreaSet && workArea != nullptr) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) == 0) *workArea = RECT{r.x, r.y, r.x + r.w, r.y + r.h};
  }
}

uint64_t PresentedFrameCount() { return gPresented.load(); }
void NotePresentedFrame() { ++gPresented; }

}  // namespace platform
