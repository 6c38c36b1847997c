// The DirectDraw display: set-up of the surfaces for a window or a full-screen
// mode, the pixel format, the saturation tables and the screen image.
#include "graphics/DDInterface.h"

#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"

#include <algorithm>
#include <cstring>

#include "app/KiteAppBase.h"
#include "graphics/DXError.h"
#include "graphics/ImageHost.h"
#include "platform/D3D.h"
#include "util/Debug.h"

namespace Kite {

namespace {

// Registered by the constructor. It gives no layout until SetFormat has stored a bit count.
bool ReadDisplayLayout(const DDInterface* display, PixelLayout* out) {
  if (display == nullptr || display->rgbBits == 0) return false;
  *out = PixelLayout::FromMasks(display->redMask, display->greenMask, display->blueMask);
  return true;
}

// DirectDraw reads dwSize to know the structure's version, so every description starts zeroed with
// it set.
DDSURFACEDESC2 NewDesc() {
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  return desc;
}

}  // namespace

// Set when the display format has blue below green below red; read by the
// software loops of the 16-bit formats.
bool gStandardRGBLayout = true;

// shift is the lowest set bit, and bits spans from there to the highest; 0x7E0 gives shift 5, high
// 10, bits 6. A zero mask gives 0 and 0, and skips the loops, which would never end on it.
void MaskShiftAndBits(uint32_t mask, int32_t* shift, int32_t* bits) {
  int32_t s = 0, b = 0;
  if (mask != 0) {
    while (!((mask >> s) & 1u)) ++s;
    int32_t high = 31;
    while (!((mask >> high) & 1u)) --high;
    b = high - s + 1;
  }
  if (shift) *shift = s;
  if (bits) *bits = b;
}

void NativeDisplay::SetFormat(int32_t bits, uint32_t red, uint32_t green, uint32_t blue) {
  rgbBits = bits;
  redMask = red;
  greenMask = green;
  blueMask = blue;
  MaskShiftAndBits(red, &redShift, &redBits);
  MaskShiftAndBits(green, &greenShift, &greenBits);
  MaskShiftAndBits(blue, &blueShift, &blueBits);
}

// Compares p/q with r/s by cross-multiplying in 64 bits, rounding down in two ways. It is true
// when a is wider than b: for a = 16:9 and b = 4:3, 4 * 9 / 3 = 12 < 16. A zero denominator gives
// false.
bool AspectIsNarrower(Ratio a, Ratio b) {
  const int64_t p = a.numerator, q = a.denominator, r = b.numerator, s = b.denominator;
  if (q == 0 || s == 0) return false;
  return r * q / s < p || r < p * s / q;
}

// With an application, the entry points come from its loaded DirectDraw module, and neither is set
// here if it has none. Without an application, the linked functions are used.
DDInterface::DDInterface(KiteAppBase* owner) : app(owner) {
  d3dInterface = new D3DInterface(this);
  SetDisplayLayoutReader(&ReadDisplayLayout);
  // The entry points of the DirectDraw module the application loaded.
  HMODULE module = app != nullptr ? app->mDDrawDLL : nullptr;
  if (module != nullptr) {
    directDrawCreate = reinterpret_cast<DirectDrawCreateFunc>(GetProcAddress(module, "DirectDrawCreate"));
    directDrawCreateEx = reinterpret_cast<DirectDrawCreateExFunc>(GetProcAddress(module, "DirectDrawCreateEx"));
  } else if (app == nullptr) {
    directDrawCreate = &::DirectDrawCreate;
    directDrawCreateEx = &::DirectDrawCreateEx;
  }
}

// The d3d interface is deleted only after Cleanup, because Cleanup calls its Shutdown.
DDInterface::~DDInterface() {
  delete[] redAddTable;
  delete[] greenAddTable;
  delete[] blueAddTable;
  redAddTable = greenAddTable = blueAddTable = nullptr;
  Cleanup();
  delete d3dInterface;
  d3dInterface = nullptr;
  delete d3dTester;
  d3dTester = nullptr;
}

// Reads the settings from the application when there is one, and otherwise returns the stored
// standalone copy.
DisplayAppSettings DDInterface::Settings() const {
  if (app == nullptr) return standalone;
  DisplayAppSettings s;
  s.width = app->mWidth;
  s.height = app->mHeight;
  s.colorDepth = app->mColorDepth;
  s.autoEnable3D = app->mAutoEnable3D;
  s.want3D = app->mWant3D;
  s.minVidMemory3D = app->mMinVidMemory3D;
  s.recVidMemory3D = app->mRecVidMemory3D;
  s.aspectCheck = app->mAspectCheck;
  s.aspectRatio = app->mAspect;
  s.stretchToAspect = app->mStretchToAspect;
  s.allowWideScreen = app->mAllowWideScreen;
  s.searchWideMode = app->mSearchWideMode;
  s.allowPageFlipping = app->mAllowPageFlipping;
  s.popupActive = app->mPopupActive;
  s.refreshBroken = app->mRefreshBroken;
  s.screenRect = app->mScreenRect;
  return s;
}

// refreshBroken is only ever set here, never cleared; the screen rectangle is always overwritten.
void DDInterface::WriteBackSettings(bool refreshBroken, const Rect& screenRect) {
  if (app != nullptr) {
    if (refreshBroken) app->mRefreshBroken = true;
    app->mScreenRect = screenRect;
  } else {
    if (refreshBroken) standalone.refreshBroken = true;
    standalone.screenRect = screenRect;
  }
}

std::string DDInterface::ResultToString(int result) {
  switch (result) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
  }
}

// Returns true on failure (a negative HRESULT) and records the step with the error text, so
// callers can return as soon as it is true.
bool DDInterface::CheckResult(HRESULT hr, const char* step) {
  if (hr >= 0) return false;
  errorText = std::string(step) + ": " + DXErrorToString(hr);
  return true;
}

// Makes a surface, keeps the interface queried from it and releases the first reference. It then
// checks the primary's format, updating gStandardRGBLayout each time, and releases the new
// surface, returning DDERR_INVALIDPIXELFORMAT, unless the primary has 16 or 32 bits.
HRESULT DDInterface::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out) {
  CritSectLock lock(critSect);
  if (directDraw7 == nullptr) return DDERR_INVALIDOBJECT;
  IDirectDrawSurface7* made = nullptr;
  HRESULT hr = directDraw7->CreateSurface(desc, &made, nullptr);
  if (FAILED(hr)) return hr;
  hr = made->QueryInterface(IID_IDirectDrawSurface7, reinterpret_cast<void**>(out));
  made->Release();
  if (FAILED(hr)) return hr;
  // The primary decides the format of everything; while the primary itself
  // is being made, the new surface is the primary.
  IDirectDrawSurface7* primary = primarySurface != nullptr ? primarySurface : *out;
  DDSURFACEDESC2 pd = NewDesc();
  if (primary->GetSurfaceDesc(&pd) == DD_OK) {
    const DDPIXELFORMAT& pf = pd.ddpfPixelFormat;
    gStandardRGBLayout = pf.dwBBitMask < pf.dwGBitMask && pf.dwGBitMask < pf.dwRBitMask;
    if (pf.dwRGBBitCount != 16 && pf.dwRGBBitCount != 32) {
      (*out)->Release();
      *out = nullptr;
      return DDERR_INVALIDPIXELFORMAT;
    }
  }
  return DD_OK;
}

// The surface is cleared row by row, because the pitch can exceed the visible bytes; an 800-wide
// 16-bit surface clears 1600 bytes of each row.
void DDInterface::ClearSurface(IDirectDrawSurface7* surface) {
  if (surface == nullptr) return;
  DDSURFACEDESC2 desc = NewDesc();
  if (surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) return;
  auto* row = static_cast<uint8_t*>(desc.lpSurface);
  const size_t bytes = static_cast<size_t>(desc.ddpfPixelFormat.dwRGBBitCount / 8) * desc.dwWidth;
  for (DWORD y = 0; y < desc.dwHeight; ++y, row += desc.lPitch) std::memset(row, 0, bytes);
  surface->Unlock(nullptr);
}

// Makes a video-memory secondary of the display's size if there is none yet, and falls back to the
// draw surface if that fails. The screen image is rebuilt on every call, so pointers to the old
// one do not outlive it.
void DDInterface::SetDrawToVideoMemory(bool flag) {
  CritSectLock lock(critSect);
  videoOnlyDraw = flag;
  if (secondarySurface == nullptr) {
    DDSURFACEDESC2 desc = NewDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_VIDEOMEMORY;
    if (FAILED(CreateSurface(&desc, &secondarySurface))) {
      secondarySurface = nullptr;
      videoOnlyDraw = false;
    }
  }
  delete screenImage;
  screenImage = new DDImage(this);
  screenImage->SetSurface(videoOnlyDraw ? secondarySurface : drawSurface);
  screenImage->mVideoOnly = videoOnlyDraw;
  screenImage->mWantsVideoMemory = videoOnlyDraw;
  screenImage->SetTransAlpha(false, false);
}

void DDInterface::AddDDImage(DDImage* image) {
  CritSectLock lock(critSect);
  ddImageSet.insert(image);
}

void DDInterface::RemoveDDImage(DDImage* image) {
  CritSectLock lock(critSect);
  ddImageSet.erase(image);
}

void DDInterface::ReleaseImageTexture(MemoryImage* image) {
  if (d3dInterface != nullptr) d3dInterface->ReleaseTexture(image);
}

// Runs the tester at most once per interface, and only when 3-D is wanted or auto-enabled. A clean
// result under auto-enable turns 3-D on. A failure, or a warning from a fresh result, turns it
// off; anything else leaves is3D as it was. Returns true only when the test ran on this call.
bool DDInterface::Test3D(HWND window) {
  if (d3dTester != nullptr || test3DRan) return false;
  const DisplayAppSettings s = Settings();
  if (!s.want3D && !s.autoEnable3D) return false;
  d3dTester = new D3DTester(app);
  d3dTester->SetVideoMemory(static_cast<uint32_t>(s.minVidMemory3D), static_cast<uint32_t>(s.recVidMemory3D));
  d3dTester->Run(window, directDraw7);
  test3DRan = true;
  test3DFailure = d3dTester->failureReason;
  test3DWarning = d3dTester->warning;
  if (s.autoEnable3D && test3DFailure.empty() && test3DWarning.empty())
    is3D = true;
  else if (!test3DFailure.empty())
    is3D = false;
  else if (d3dTester->freshResult && !test3DWarning.empty())
    is3D = false;
  return true;
}

bool DDInterface::Test3DFresh() const { return d3dTester != nullptr && d3dTester->freshResult; }

// Each cursor area is a system-memory surface of the cursor's size, wrapped in a DDImage without
// transparency or alpha.
bool DDInterface::CreateCursorArea(IDirectDrawSurface7** surface, DDImage** image, const char* step) {
  DDSURFACEDESC2 desc = NewDesc();
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<DWORD>(cursorWidth);
  desc.dwHeight = static_cast<DWORD>(cursorHeight);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  if (CheckResult(CreateSurface(&desc, surface), step)) return false;
  *image = new DDImage(this);
  (*image)->SetSurface(*surface);
  (*image)->SetTransAlpha(false, false);
  return true;
}

// Each table is indexed by the sum of two channel values, from 0 up to 2 * max, and saturates at
// max. For a 5-bit channel, max is 31 and the table holds 63 entries; entry 40 holds 31. The bit
// counts must come from SetFormat first.
void DDInterface::BuildAddTables() {
  int32_t** tables[3] = {&redAddTable, &greenAddTable, &blueAddTable};
  const int32_t bits[3] = {redBits, greenBits, blueBits};
  for (int t = 0; t < 3; ++t) {
    delete[] *tables[t];
    const int32_t max = (1 << bits[t]) - 1;
    const int32_t count = 2 * (max + 1) - 1;
    *tables[t] = new int32_t[count];
    for (int32_t i = 0; i < count; ++i) (*tables[t])[i] = std::min(i, max);
  }
}

// The draw surface of the application's size and the primary's clipper on
// the window; mode names the steps ("Windowed" or "FullScreen").
int DDInterface::CreateDrawSurfaceAndClipper(HWND window, bool is3D, const char* mode) {
  DDSURFACEDESC2 desc = NewDesc();
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  // In 3-D, the draw surface lives in video memory as a render target; otherwise it is in system
  // memory for the software loops.
  desc.ddsCaps.dwCaps = is3D ? (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY)
                             : (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
  if (CheckResult(CreateSurface(&desc, &drawSurface), (std::string("CreateSurface ") + mode + " DrawSurface").c_str()))
    return RESULT_SURFACE_FAIL;
  IDirectDrawClipper* clipper = nullptr;
  if (CheckResult(directDraw->CreateClipper(0, &clipper, nullptr), (std::string("CreateClipper ") + mode).c_str()))
    return RESULT_FAIL;
  // The clipper is attached only when it could be bound to the window; the local reference is
  // dropped either way.
  if (clipper->SetHWnd(0, window) == DD_OK) primarySurface->SetClipper(clipper);
  clipper->Release();
  return RESULT_OK;
}

int DDInterface::Init(HWND window, bool windowed) {
  CritSectLock lock(critSect);
  // 1. Start from nothing.
  initialized = false;
  isWidescreen = false;
  // Everything from an earlier Init is released before anything is made again.
  Cleanup();

  // 2. DirectDraw.
  HRESULT createResult = DD_OK;
  // The newer entry point is preferred, and the older interface is queried from the object it
  // makes.
  if (directDrawCreateEx != nullptr) {
    void* dd7 = nullptr;
    if (CheckResult(directDrawCreateEx(nullptr, &dd7, IID_IDirectDraw7, nullptr), "DirectDrawCreateEx"))
      return RESULT_DD_CREATE_FAIL;
    directDraw7 = static_cast<IDirectDraw7*>(dd7);
    if (CheckResult(directDraw7->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&directDraw)),
                    "QueryrInterface IID_IDirectDraw"))
      return RESULT_DD_CREATE_FAIL;
  } else if (directDrawCreate != nullptr) {
    // Failures from the older entry point are only reported after the geometry is set.
    createResult = directDrawCreate(nullptr, &directDraw, nullptr);
  } else {
    createResult = DDERR_NOTFOUND;  // the module has neither entry point
  }

  // 3. The 3-D capability test (once per display).
  if (Test3D(window) && app != nullptr && Test3DFresh()) app->ReservedHook74();

  // 4. Geometry.
  const DisplayAppSettings s = Settings();
  hwnd = window;
  width = s.width;
  height = s.height;
  aspect = Ratio(width, height);
  desktopWidth = GetSystemMetrics(SM_CXSCREEN);
  desktopHeight = GetSystemMetrics(SM_CYSCREEN);
  desktopAspect = Ratio(desktopWidth, desktopHeight);
  displayWidth = width;
  displayHeight = height;
  displayAspect = aspect;
  presentationRect = Rect(0, 0, width, height);
  // The stored screen rectangle is reset to the application's size, and the refresh flag is left
  // alone.
  WriteBackSettings(false, Rect(0, 0, width, height));
  colorDepth = s.colorDepth;
  isWindowed = windowed;
  cursorDrawn = false;
  widescreenAllowed = s.allowWideScreen;
  searchWideMode = s.searchWideMode;
  OutputDebugFormat(L"Application requests %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(width),
                    static_cast<unsigned long>(height), aspect.numerator, aspect.denominator);

  // 5. The older entry point's failure.
  if (CheckResult(createResult, "DirectDrawCreate")) return RESULT_DD_CREATE_FAIL;
  if (directDraw == nullptr) return RESULT_DD_CREATE_FAIL;

  DDSURFACEDESC2 desc = NewDesc();
  if (windowed) {
    // 6. A window.
    OutputDebugFormat(L"Hack aspect is                   [%2d:%2d]\n", s.aspectRatio.numerator,
                      s.aspectRatio.denominator);
    if (s.aspectCheck && AspectIsNarrower(s.aspectRatio, aspect)) {
      isWidescreen = true;
      displayHeight = height;
      // The display widens to the configured aspect at the same height; a height of 600 at 16:9
      // gives 1066.
      displayWidth = s.aspectRatio.denominator != 0 ? height * s.aspectRatio.numerator / s.aspectRatio.denominator
                                                    : width;
      displayAspect = s.aspectRatio;
      // The client area grows to the display size around its old centre.
      POINT origin{0, 0};
      ClientToScreen(window, &origin);
      RECT r;
      // The client area is centred on the old one: going from 800 to 1066 wide moves the left edge
      // 133 pixels left.
      r.left = origin.x - (displayWidth - width) / 2;
      r.top = origin.y - (displayHeight - height) / 2;
      r.right = r.left + displayWidth;
      r.bottom = r.top + displayHeight;
      // The client rectangle is turned into a window rectangle for the window's current styles.
      AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
      // The window is clamped so that it is never placed above or left of the screen's origin.
      MoveWindow(window, std::max<LONG>(0, r.left), std::max<LONG>(0, r.top), r.right - r.left, r.bottom - r.top,
                 FALSE);
      if (s.stretchToAspect) {
        width = displayWidth;
        height = displayHeight;
        aspect = displayAspect;
        presentationRect = Rect(0, 0, displayWidth, displayHeight);
      } else {
        // Without stretching, the draw buffer keeps its size and is centred: (1066 - 800) / 2 =
        // 133.
        presentationRect = Rect((displayWidth - width) / 2, 0, width, height);
      }
    }
    OutputDebugFormat(L"Window is            %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(displayWidth),
                      static_cast<unsigned long>(displayHeight), displayAspect.numerator,
                      displayAspect.denominator);
    directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);  // result ignored

    desc = NewDesc();
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (is3D ? DDSCAPS_3DDEVICE : 0);
    HRESULT hr = CreateSurface(&desc, &primarySurface);
    // A primary with a pixel format other than 16 or 32 bits is reported as a colour-depth
    // failure.
    if (hr == DDERR_INVALIDPIXELFORMAT) return RESULT_INVALID_COLORDEPTH;
    if (CheckResult(hr, "CreateSurface Windowed Primary")) return RESULT_SURFACE_FAIL;

    if (const int r = CreateDrawSurfaceAndClipper(window, is3D, "Windowed"); r != RESULT_OK) return r;
  } else {
    // 7. Full screen.
    OutputDebugFormat(L"Desktop is           %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(desktopWidth),
                      static_cast<unsigned long>(desktopHeight), desktopAspect.numerator,
                      desktopAspect.denominator);
    // Full-screen widescreen applies only in 3-D, when the desktop is wider than the application
    // and widescreen is allowed.
    if (is3D && AspectIsNarrower(desktopAspect, aspect) && widescreenAllowed) {
      isWidescreen = true;
      if (desktopHeight != height && searchWideMode) {
        std::vector<std::pair<int, int>> modes;
        DEVMODEA mode;
        std::memset(&mode, 0, sizeof(mode));
        mode.dmSize = sizeof(mode);
        // Only modes of the application's height are kept, with immediate repeats dropped; the
        // current mode is listed first.
        auto collect = [&](const DEVMODEA& m) {
          if (static_cast<int>(m.dmPelsHeight) != height) return;
          std::pair<int, int> entry(static_cast<int>(m.dmPelsWidth), static_cast<int>(m.dmPelsHeight));
          if (!modes.empty() && modes.back() == entry) return;
          modes.push_back(entry);
        };
        if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) collect(mode);
        for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) collect(mode);
        for (const auto& m : modes) {
          Ratio modeAspect(m.first, m.second);
          // The first mode whose aspect equals the desktop's, or is wider than the application's,
          // replaces the desktop size.
          if (modeAspect == desktopAspect || AspectIsNarrower(modeAspect, aspect)) {
            desktopWidth = m.first;
            desktopHeight = m.second;
            break;
          }
        }
      }
      displayWidth = desktopWidth;
      displayHeight = desktopHeight;
      displayAspect = desktopAspect;
      if (s.stretchToAspect) {
        aspect = desktopAspect;
        // The draw buffer's width follows the desktop aspect at the same height; 600 at 16:10
        // gives 960.
        width = aspect.denominator != 0 ? aspect.numerator * height / aspect.denominator : width;
        presentationRect = Rect(0, 0, desktopWidth, desktopHeight);
      } else {
        // The application is scaled to the desktop height and centred. For 800x600 on 1920x1080,
        // the width is 1440 and it starts at 240.
        const int presentWidth = height != 0 ? width * desktopHeight / height : width;
        presentationRect = Rect((desktopWidth - presentWidth) / 2, 0, presentWidth, desktopHeight);
      }
    }
    OutputDebugFormat(L"Display is           %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(displayWidth),
                      static_cast<unsigned long>(displayHeight), displayAspect.numerator,
                      displayAspect.denominator);
    // Exclusive mode is taken before the display mode is changed.
    if (CheckResult(directDraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
                    "SetCooperativeLevel FullScreen"))
      return RESULT_EXCLUSIVE_FAIL;
    if (CheckResult(directDraw->SetDisplayMode(static_cast<DWORD>(displayWidth), static_cast<DWORD>(displayHeight),
                                               static_cast<DWORD>(colorDepth)),
                    "SetDisplayMode FullScreen"))
      return RESULT_DISPCHANGE_FAIL;

    desc = NewDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    // The primary gets one back buffer, which becomes the secondary surface.
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (is3D ? DDSCAPS_3DDEVICE : 0);
    if (CheckResult(CreateSurface(&desc, &primarySurface), "CreateSurface FullScreen Primary"))
      return RESULT_SURFACE_FAIL;
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    if (CheckResult(primarySurface->GetAttachedSurface(&caps, &secondarySurface), "GetAttachedSurface"))
      return RESULT_SURFACE_FAIL;
    // Both buffers are zeroed so that the bars beside the presentation rectangle start cleared.
    if (isWidescreen) {
      ClearSurface(primarySurface);
      ClearSurface(secondarySurface);
    }
    if (const int r = CreateDrawSurfaceAndClipper(window, is3D, "FullScreen"); r != RESULT_OK) return r;
    if (!s.allowPageFlipping) directDraw->FlipToGDISurface();
  }

  // 8.
  OutputDebugFormat(L"Draw buffer is       %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(width),
                    static_cast<unsigned long>(height), aspect.numerator, aspect.denominator);

  // 9. Refresh rate, kept within 60..100 Hz.
  DWORD hz = 0;
  bool broken = false;
  // A failed or low reading becomes 60 Hz (16 ms per refresh), and one above 100 becomes 100 (10
  // ms). In either case the broken flag is written back.
  if (FAILED(directDraw->GetMonitorFrequency(&hz)) || hz < 60) {
    refreshRate = 60;
    broken = true;
  } else if (hz > 100) {
    refreshRate = 100;
    broken = true;
  } else {
    refreshRate = static_cast<int32_t>(hz);
  }
  millisecondsPerRefresh = 1000 / refreshRate;
  if (broken) WriteBackSettings(true, Settings().screenRect);

  // 10. The software-cursor areas.
  if (!CreateCursorArea(&oldCursorAreaSurface, &oldCursorArea, "CreateSurface OldCursorArea"))
    return RESULT_SURFACE_FAIL;
  if (!CreateCursorArea(&newCursorAreaSurface, &newCursorArea, "CreateSurface NewCursorArea"))
    return RESULT_SURFACE_FAIL;

  // 11. The pixel format of the primary.
  desc = NewDesc();
  primarySurface->GetSurfaceDesc(&desc);
  const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  // The format is read again and stored, and the add tables are built from the new channel widths.
  if (pf.dwRGBBitCount != 16 && pf.dwRGBBitCount != 32) return RESULT_INVALID_COLORDEPTH;
  SetFormat(static_cast<int32_t>(pf.dwRGBBitCount), pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask);
  BuildAddTables();

  // 12. The screen image.
  SetDrawToVideoMemory(videoOnlyDraw);

  // 13. Direct3D, drawing with the context that can show its frames on the window.
  if (is3D) d3d::UseWindowContext();
  // If Direct3D fails to start, Init returns before marking itself initialized.
  if (is3D && !d3dInterface->Start(this)) {
    errorText = "3D init error: " + D3DLastError;
    return RESULT_3D_FAIL;
  }

  // 14.
  ++initCount;
  initialized = true;
  // Drawn in software, the display needs nothing of the OpenGL context that
  // the 3-D test may have started: it goes, with the threads of its driver
  // (a software renderer runs one per processor besides a cache's).
  if (!is3D) d3d::ReleaseContext();
  return RESULT_OK;
}

// Images are deleted before the surfaces they wrap. The surfaces are released before the
// DirectDraw objects, and the window gets the normal cooperative level back before the object
// goes.
void DDInterface::Cleanup() {
  CritSectLock lock(critSect);
  initialized = false;
  shownWhole = false;
  if (d3dInterface != nullptr) d3dInterface->Shutdown();
  delete oldCursorArea;
  delete newCursorArea;
  oldCursorArea = newCursorArea = nullptr;
  if (oldCursorAreaSurface) oldCursorAreaSurface->Release();
  if (newCursorAreaSurface) newCursorAreaSurface->Release();
  oldCursorAreaSurface = newCursorAreaSurface = nullptr;
  delete screenImage;
  screenImage = nullptr;
  if (drawSurface) drawSurface->Release();
  if (secondarySurface) secondarySurface->Release();
  if (primarySurface) primarySurface->Release();
  drawSurface = secondarySurface = primarySurface = nullptr;
  if (directDraw) {
    directDraw->SetCooperativeLevel(hwnd, DDSCL_NORMAL);
    directDraw->Release();
    directDraw = nullptr;
  }
  if (directDraw7) {
    directDraw7->Release();
    directDraw7 = nullptr;
  }
}

void DDInterface::FlipToGDISurface() {
  CritSectLock lock(critSect);
  if (directDraw) directDraw->FlipToGDISurface();
}

void DDInterface::RestoreDisplayMode() {
  CritSectLock lock(critSect);
  if (directDraw) directDraw->RestoreDisplayMode();
}

// The display mode is restored before the given window leaves exclusive mode.
void DDInterface::ReleaseWindow(HWND window) {
  CritSectLock lock(critSect);
  if (directDraw == nullptr) return;
  directDraw->RestoreDisplayMode();
  directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
}

}  // namespace Kite
