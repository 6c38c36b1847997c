// The DirectDraw display of the program: the surfaces the game is drawn into
// and shown on, the screen image every widget draws into, the pixel format
// the software drawing converts colours with, presentation and the software
// cursor.
//
// The application creates one DDInterface when it makes its window and calls
// Init at start and at every change of screen mode; the draw step calls
// Redraw, the cursor thread SetCursorPos. Init results 0..7 are the RESULT_*
// values below; after a failure errorText holds "<step>: <DirectX name>".
#pragma once

#include <atomic>
#include <set>
#include <string>

#include "util/Common.h"
#include "graphics/DDImage.h"
#include "graphics/NativeDisplay.h"
#include "graphics/Rect.h"
#include "platform/CriticalSection.h"
#include "platform/DDraw.h"

namespace Kite {

class KiteAppBase;
class Image;
class MemoryImage;
class D3DInterface;
class D3DTester;

// The application's display settings as Init and Redraw read them. With an
// application they are its members; a display made without one (tools,
// tests) uses DDInterface::standalone.
struct DisplayAppSettings {
  int32_t width = 640;
  int32_t height = 480;
  int32_t colorDepth = 16;
  bool autoEnable3D = false;
  bool want3D = false;
  int32_t minVidMemory3D = 6;
  int32_t recVidMemory3D = 14;
  bool aspectCheck = false;
  Ratio aspectRatio{4, 3};
  bool stretchToAspect = false;
  bool allowWideScreen = true;
  bool searchWideMode = false;
  bool allowPageFlipping = true;
  bool popupActive = false;
  // Written by Init.
  bool refreshBroken = false;
  Rect screenRect;
};

// Set when the display format has blue below green below red (checked at
// every surface creation); the 16-bit software loops read it.
extern bool gStandardRGBLayout;

// True when b is narrower than a under either rounding: with a = p:q and
// b = r:s, r*q/s < p or r < p*s/q (integer division).
bool AspectIsNarrower(Ratio a, Ratio b);

class DDInterface : public NativeDisplay {
 public:
  enum Result {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7,
  };

  KiteAppBase* app = nullptr;
  D3DInterface* d3dInterface = nullptr;  // the Direct3D path (owned)
  D3DTester* d3dTester = nullptr;
  bool is3D = false;
  CriticalSection critSect;
  std::atomic<bool> inRedraw{false};  // read by the cursor thread without the lock
  IDirectDraw* directDraw = nullptr;
  IDirectDraw7* directDraw7 = nullptr;
  IDirectDrawSurface7* primarySurface = nullptr;
  IDirectDrawSurface7* secondarySurface = nullptr;  // full screen: the back buffer
  IDirectDrawSurface7* drawSurface = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  Ratio aspect;
  int32_t desktopWidth = 0;
  int32_t desktopHeight = 0;
  Ratio desktopAspect;
  bool isWidescreen = false;
  int32_t displayWidth = 0;
  int32_t displayHeight = 0;
  Ratio displayAspect;
  bool widescreenAllowed = true;
  bool searchWideMode = false;
  Rect presentationRect;
  int32_t colorDepth = 0;
  int32_t refreshRate = 60;
  int32_t millisecondsPerRefresh = 16;
  int32_t* redAddTable = nullptr;
  int32_t* greenAddTable = nullptr;
  int32_t* blueAddTable = nullptr;
  bool initialized = false;
  HWND hwnd = nullptr;
  bool isWindowed = false;
  DDImage* screenImage = nullptr;
  std::set<DDImage*> ddImageSet;
  bool videoOnlyDraw = false;
  int32_t initCount = 0;
  int32_t cursorWidth = 64;
  int32_t cursorHeight = 64;
  std::atomic<int32_t> cursorX{0};  // stored by the cursor thread without the lock
  std::atomic<int32_t> cursorY{0};
  // Where the cursor was drawn last: written under the lock, read by the
  // cursor thread without it.
  std::atomic<int32_t> cursorDrawnX{0};
  std::atomic<int32_t> cursorDrawnY{0};
  Image* cursorImage = nullptr;
  bool cursorDrawn = false;
  // A window shows the whole draw buffer since the last Init: a Redraw with a
  // dirty rectangle then copies that (and the cursor's places) only.
  bool shownWhole = false;
  POINT shownOrigin{0, 0};  // the client area's place on the screen then
  Image* shownCursorImage = nullptr;  // the cursor the window shows (cursorDrawn)
  IDirectDrawSurface7* oldCursorAreaSurface = nullptr;
  IDirectDrawSurface7* newCursorAreaSurface = nullptr;
  DDImage* oldCursorArea = nullptr;
  DDImage* newCursorArea = nullptr;
  std::string errorText;

  // The 3-D capability test: whether it ran for this display and its outcome.
  bool test3DRan = false;
  std::string test3DFailure;  // empty: no failure reason
  std::string test3DWarning;

  // Settings used when there is no application.
  DisplayAppSettings standalone;
  // The DirectDraw entry points (either may be missing).
  DirectDrawCreateFunc directDrawCreate = nullptr;
  DirectDrawCreateExFunc directDrawCreateEx = nullptr;

  explicit DDInterface(KiteAppBase* app);
  ~DDInterface() override;
  DDInterface(const DDInterface&) = delete;
  DDInterface& operator=(const DDInterface&) = delete;

  int Init(HWND window, bool windowed);
  static std::string ResultToString(int result);
  // false for a success code; otherwise errorText = "<step>: <name>" and true.
  bool CheckResult(HRESULT hr, const char* step);
  DDImage* GetScreenImage() { return screenImage; }
  HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out);
  void ClearSurface(IDirectDrawSurface7* surface);
  void SetDrawToVideoMemory(bool flag);
  void AddDDImage(DDImage* image);
  void RemoveDDImage(DDImage* image);
  void ReleaseImageTexture(MemoryImage* image);
  bool Test3D(HWND window);
  void Cleanup();

  // Presentation and the software cursor.
  bool Redraw(const Rect* dirty);
  bool SetCursorImage(Image* image);
  void SetCursorPos(int x, int y);
  // Only stores the position; the next Redraw draws the cursor there.
  void SetPendingCursorPos(int x, int y);
  void WindowToDrawPoint(int& x, int& y);
  void DrawCursorTo(IDirectDrawSurface7* target, bool screenCoordinates);
  void RestoreCursorArea(IDirectDrawSurface7* target);
  void MoveCursorTo(IDirectDrawSurface7* target, int x, int y);

  // Display-mode services of the application (popups, exit, window changes).
  bool HasDirectDraw() const { return directDraw != nullptr; }
  void FlipToGDISurface();
  void RestoreDisplayMode();
  // The window goes away: leave its full-screen mode and exclusive level.
  void ReleaseWindow(HWND window);
  bool D3DTestPassed() const { return test3DRan && test3DFailure.empty() && test3DWarning.empty(); }
  bool Test3DFailed() const { return test3DRan && !test3DFailure.empty(); }
  // The capability test found no cached outcome for this adapter.
  bool Test3DFresh() const;

  // The settings Init and Redraw read (the application's or standalone).
  DisplayAppSettings Settings() const;

 private:
  void WriteBackSettings(bool refreshBroken, const Rect& screenRect);
  bool CreateCursorArea(IDirectDrawSurface7** surface, DDImage** image, const char* step);
  int CreateDrawSurfaceAndClipper(HWND window, bool is3D, const char* mode);
  void BuildAddTables();
  // Draws the cursor image with its top-left corner at (x, y) of the image.
  void DrawCursorImage(DDImage* target, int x, int y);
  bool ScreenSize(int* w, int* h);
  POINT ClientOrigin();
};

}  // namespace Kite
