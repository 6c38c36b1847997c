// DirectDraw 7 as the display code uses it, over one virtual display.
//
// The interfaces, records, flags and result codes carry their DirectDraw names
// and values, but only the calls the display code makes exist. Surfaces live
// in main memory in 16-bit 5-6-5 or 5-5-5, 24-bit or 32-bit 8-8-8 layout with
// a row pitch that may exceed width x bytes per pixel. Failures follow
// DirectDraw: a rectangle that leaves a surface fails with DDERR_INVALIDRECT
// unless the destination has a clipper, a mode change loses the video-memory
// surfaces, a surface that is lost stays lost until Restore, and so on.
//
// What the primary surface shows reaches the window through
// platform::PresentFrame, from the thread that created the DirectDraw object
// only; changes made by other threads wait for ddraw::PresentPending, which
// that thread runs as it next sleeps (the clock's sleep hook).
// The ddraw namespace at the end holds the virtual display's configuration,
// the fault hooks of the tests and the read-back of the presented picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Win32.h"

// ---------------------------------------------------------------- COM basics
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef const GUID& REFIID;
typedef const GUID& REFGUID;
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

struct IUnknown;

extern const GUID IID_IDirectDraw;
extern const GUID IID_IDirectDraw7;
extern const GUID IID_IDirectDrawSurface7;

#ifndef E_NOTIMPL
#define E_NOTIMPL ((HRESULT)0x80004001)
#endif
#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057)
#endif

// ---------------------------------------------------------------- results
#define MAKE_DDHRESULT(code) ((HRESULT)(0x88760000u + (uint32_t)(code)))
#define DD_OK ((HRESULT)0)
#define DDERR_GENERIC E_FAIL
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_INVALIDCAPS MAKE_DDHRESULT(100)
#define DDERR_INVALIDMODE MAKE_DDHRESULT(120)
#define DDERR_INVALIDOBJECT MAKE_DDHRESULT(130)
#define DDERR_INVALIDPIXELFORMAT MAKE_DDHRESULT(145)
#define DDERR_INVALIDRECT MAKE_DDHRESULT(150)
#define DDERR_NOCOOPERATIVELEVELSET MAKE_DDHRESULT(212)
#define DDERR_NOCOLORKEY MAKE_DDHRESULT(215)
#define DDERR_NOEXCLUSIVEMODE MAKE_DDHRESULT(225)
#define DDERR_NOTFOUND MAKE_DDHRESULT(255)
#define DDERR_OUTOFVIDEOMEMORY MAKE_DDHRESULT(380)
#define DDERR_SURFACEBUSY MAKE_DDHRESULT(430)
#define DDERR_SURFACELOST MAKE_DDHRESULT(450)
#define DDERR_SURFACENOTATTACHED MAKE_DDHRESULT(460)
#define DDERR_TOOBIGSIZE MAKE_DDHRESULT(480)
#define DDERR_UNSUPPORTEDFORMAT MAKE_DDHRESULT(510)
#define DDERR_VERTICALBLANKINPROGRESS MAKE_DDHRESULT(537)
#define DDERR_WASSTILLDRAWING MAKE_DDHRESULT(540)
#define DDERR_PRIMARYSURFACEALREADYEXISTS MAKE_DDHRESULT(564)
#define DDERR_NOCLIPPERATTACHED MAKE_DDHRESULT(568)
#define DDERR_NOHWND MAKE_DDHRESULT(569)
#define DDERR_EXCLUSIVEMODEALREADYSET MAKE_DDHRESULT(581)
#define DDERR_NOTFLIPPABLE MAKE_DDHRESULT(582)
#define DDERR_NOPALETTEATTACHED MAKE_DDHRESULT(572)
#define DDERR_NOTLOCKED MAKE_DDHRESULT(584)
#define DDERR_NOTPALETTIZED MAKE_DDHRESULT(589)
#define DDERR_WRONGMODE MAKE_DDHRESULT(587)

// ---------------------------------------------------------------- flags
// DDSURFACEDESC2::dwFlags
#define DDSD_CAPS 0x00000001
#define DDSD_HEIGHT 0x00000002
#define DDSD_WIDTH 0x00000004
#define DDSD_PITCH 0x00000008
#define DDSD_BACKBUFFERCOUNT 0x00000020
#define DDSD_LPSURFACE 0x00000800
#define DDSD_PIXELFORMAT 0x00001000
#define DDSD_CKSRCBLT 0x00010000
// DDPIXELFORMAT::dwFlags
#define DDPF_ALPHAPIXELS 0x00000001
#define DDPF_PALETTEINDEXED8 0x00000020
#define DDPF_RGB 0x00000040
// CreatePalette
#define DDPCAPS_8BIT 0x00000004
#define DDPCAPS_ALLOW256 0x00000040
#define DDPCAPS_ALPHA 0x00080000
// DDSCAPS2::dwCaps
#define DDSCAPS_BACKBUFFER 0x00000004
#define DDSCAPS_COMPLEX 0x00000008
#define DDSCAPS_FLIP 0x00000010
#define DDSCAPS_FRONTBUFFER 0x00000020
#define DDSCAPS_OFFSCREENPLAIN 0x00000040
#define DDSCAPS_PRIMARYSURFACE 0x00000200
#define DDSCAPS_SYSTEMMEMORY 0x00000800
#define DDSCAPS_TEXTURE 0x00001000
#define DDSCAPS_3DDEVICE 0x00002000
#define DDSCAPS_VIDEOMEMORY 0x00004000
#define DDSCAPS_LOCALVIDMEM 0x10000000
// DDSCAPS2::dwCaps2
#define DDSCAPS2_TEXTUREMANAGE 0x00000010
#define DDSCAPS2_D3DTEXTUREMANAGE 0x00020000
// SetCooperativeLevel
#define DDSCL_FULLSCREEN 0x00000001
#define DDSCL_ALLOWREBOOT 0x00000002
#define DDSCL_NOWINDOWCHANGES 0x00000004
#define DDSCL_NORMAL 0x00000008
#define DDSCL_EXCLUSIVE 0x00000010
// Lock
#define DDLOCK_SURFACEMEMORYPTR 0x00000000
#define DDLOCK_WAIT 0x00000001
#define DDLOCK_READONLY 0x00000010
#define DDLOCK_WRITEONLY 0x00000020
#define DDLOCK_NOSYSLOCK 0x00000800
// Blt
#define DDBLT_KEYSRC 0x00008000
#define DDBLT_WAIT 0x01000000
// Flip
#define DDFLIP_WAIT 0x00000001
// SetColorKey
#define DDCKEY_SRCBLT 0x00000008
// EnumDisplaySettings
#define ENUM_CURRENT_SETTINGS ((DWORD)-1)
#define ENUM_REGISTRY_SETTINGS ((DWORD)-2)
#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000
#define DM_DISPLAYFREQUENCY 0x00400000

// ---------------------------------------------------------------- records
struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDSURFACEDESC2 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  void* lpSurface;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
};
typedef DDSURFACEDESC2* LPDDSURFACEDESC2;

struct DDBLTFX {
  DWORD dwSize;
  DWORD dwFillColor;
};

struct DDDEVICEIDENTIFIER2 {
  char szDriver[512];
  char szDescription[512];
  GUID guidDeviceIdentifier;
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;  // the entry's alpha with DDPCAPS_ALPHA
};

// The display-mode record of EnumDisplaySettings (the fields read here).
struct DEVMODEA {
  WORD dmSize;
  DWORD dmFields;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFrequency;
};

// ---------------------------------------------------------------- interfaces
class IDirectDrawSurface7;
class IDirectDrawClipper;
class IDirectDrawPalette;
namespace ddraw {
struct DisplayState;
struct SurfaceData;
struct SurfaceAccess;
}  // namespace ddraw

class IDirectDrawClipper {
 public:
  HRESULT QueryInterface(REFIID iid, void** out);
  ULONG AddRef();
  ULONG Release();
  HRESULT SetHWnd(DWORD flags, HWND hwnd);
  HRESULT GetHWnd(HWND* hwnd);

 private:
  friend class IDirectDraw;
  IDirectDrawClipper() = default;
  ~IDirectDrawClipper() = default;
  ULONG mRefs = 1;
  HWND mHwnd = nullptr;
};

// 256 colours of a palettised (P8) texture.
class IDirectDrawPalette {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries);
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries);
  // The entries as 0xAARRGGBB (alpha from peFlags with DDPCAPS_ALPHA, else 255).
  void ToArgb(uint32_t out[256]);
  // Changes with every SetEntries.
  uint64_t Version();

 private:
  friend class IDirectDraw7;
  IDirectDrawPalette() = default;
  ~IDirectDrawPalette() = default;
  ULONG mRefs = 1;
  DWORD mCaps = 0;
  uint64_t mVersion = 1;
  PALETTEENTRY mEntries[256] = {};
};

// The DirectDraw object in its first interface. IDirectDraw7 is the same
// object; QueryInterface moves between the two.
class IDirectDraw {
 public:
  HRESULT QueryInterface(REFIID iid, void** out);
  ULONG AddRef();
  ULONG Release();
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags);
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel);
  HRESULT RestoreDisplayMode();
  HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer);
  HRESULT FlipToGDISurface();
  HRESULT GetMonitorFrequency(DWORD* hz);

 protected:
  IDirectDraw() = default;
  virtual ~IDirectDraw();
  ULONG mRefs = 1;
  HWND mCooperativeWindow = nullptr;
  DWORD mCooperativeFlags = 0;  // 0 until SetCooperativeLevel succeeded
  bool mExclusive = false;
  bool mModeSet = false;
  friend class IDirectDrawSurface7;
  friend HRESULT DirectDrawCreate(GUID*, IDirectDraw**, IUnknown*);
  friend HRESULT DirectDrawCreateEx(GUID*, void**, REFIID, IUnknown*);
};

class IDirectDraw7 : public IDirectDraw {
 public:
  HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown* outer);
  HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free);
  // The adapter of the Direct3D device (the OpenGL renderer) unless the
  // configuration names one.
  HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* id, DWORD flags);
  HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** out, IUnknown* outer);

 private:
  IDirectDraw7() = default;
  ~IDirectDraw7() override = default;
  friend HRESULT DirectDrawCreate(GUID*, IDirectDraw**, IUnknown*);
  friend HRESULT DirectDrawCreateEx(GUID*, void**, REFIID, IUnknown*);
};

class IDirectDrawSurface7 {
 public:
  HRESULT QueryInterface(REFIID iid, void** out);
  ULONG AddRef();
  ULONG Release();
  // rect may be null (the whole surface); desc receives the memory pointer,
  // pitch, size and pixel format.
  HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event);
  HRESULT Unlock(RECT* rect);
  HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc);
  // Copies srcRect of src (null: whole) into destRect (null: whole), scaling
  // nearest-pixel when the sizes differ; DDBLT_KEYSRC skips source pixels
  // equal to the source's colour key.
  HRESULT Blt(RECT* destRect, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags, DDBLTFX* fx);
  HRESULT Flip(IDirectDrawSurface7* target, DWORD flags);
  HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** out);
  HRESULT SetClipper(IDirectDrawClipper* clipper);
  HRESULT GetClipper(IDirectDrawClipper** out);
  HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key);
  HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key);
  HRESULT IsLost();
  HRESULT Restore();
  // P8 surfaces only.
  HRESULT SetPalette(IDirectDrawPalette* palette);
  HRESULT GetPalette(IDirectDrawPalette** out);

 private:
  friend class IDirectDraw7;
  friend class IDirectDraw;
  friend struct ddraw::DisplayState;
  friend struct ddraw::SurfaceAccess;
  IDirectDrawSurface7() = default;
  ~IDirectDrawSurface7();
  ULONG mRefs = 1;
  ddraw::SurfaceData* mData = nullptr;
};

typedef IDirectDraw* LPDIRECTDRAW;
typedef IDirectDraw7* LPDIRECTDRAW7;
typedef IDirectDrawSurface7* LPDIRECTDRAWSURFACE7;
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;

// The two entry points of the DirectDraw module.
HRESULT DirectDrawCreate(GUID* device, IDirectDraw** out, IUnknown* outer);
HRESULT DirectDrawCreateEx(GUID* device, void** out, REFIID iid, IUnknown* outer);
typedef HRESULT (*DirectDrawCreateFunc)(GUID*, IDirectDraw**, IUnknown*);
typedef HRESULT (*DirectDrawCreateExFunc)(GUID*, void**, REFIID, IUnknown*);

// The display modes of the virtual display: ENUM_CURRENT_SETTINGS, then 0, 1,
// 2, ... until FALSE. Every size is offered at 16 and then at 32 bits.
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD modeNumber, DEVMODEA* mode);

// ---------------------------------------------------------------- the virtual display
namespace ddraw {

// Channel masks of a pixel format; bits 16, 24 or 32, or 8 for colour
// indices into a palette (P8 textures).
struct Format {
  int bits = 32;
  uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF, alpha = 0;
  bool indexed = false;
  static Format Rgb565() { return {16, 0xF800, 0x07E0, 0x001F, 0}; }
  static Format Rgb555() { return {16, 0x7C00, 0x03E0, 0x001F, 0}; }
  static Format Rgb888() { return {24, 0xFF0000, 0xFF00, 0xFF, 0}; }
  static Format Xrgb8888() { return {32, 0xFF0000, 0xFF00, 0xFF, 0}; }
  bool operator==(const Format&) const = default;
};

struct Mode {
  int width = 0;
  int height = 0;
  bool operator==(const Mode&) const = default;
};

// Test hooks: each, when set, decides the result of its call (DD_OK lets the
// call run). Kinds of CreateSurface: the description as given.
struct Faults {
  HRESULT fullScreenCooperativeLevel = DD_OK;  // SetCooperativeLevel with DDSCL_EXCLUSIVE
  HRESULT setDisplayMode = DD_OK;
  std::function<HRESULT(const DDSURFACEDESC2&)> createSurface;  // null: no fault
  HRESULT presentToPrimary = DD_OK;  // Blt to and Flip of the primary
};

// What the display offers beyond the desktop size, which is the system's
// (GetSystemMetrics). Read by every call; change it before the DirectDraw
// object is made.
struct Config {
  Format desktopFormat = Format::Xrgb8888();
  Format fullScreen16 = Format::Rgb565();  // the format of a 16-bit mode
  std::vector<Mode> modes;                 // full-screen sizes; the desktop's is always offered
  int monitorFrequency = 60;               // 0: GetMonitorFrequency fails
  int pitchPadding = 64;                   // extra bytes at the end of each row
  DWORD videoMemory = 64u << 20;           // bytes for video-memory surfaces
  // Empty: the identity of the OpenGL renderer behind the Direct3D device.
  std::string adapterDescription;
  std::string adapterDriver;
  Faults faults;
};

// The live configuration. ResetConfig restores the defaults: headless, a
// 32-bit desktop at KITE_REFRESH_RATE Hz (60 when unset) with the usual mode
// sizes; otherwise the format, modes and refresh rate of the SDL desktop.
Config& GetConfig();
void ResetConfig();

// Every live surface becomes lost (as when another program takes the display).
void LoseAllSurfaces();

// The current display mode (the desktop's while no full-screen mode is set).
Mode CurrentMode();
Format CurrentFormat();
bool IsExclusive();

// A picture as 0x00RRGGBB words, rows top down.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// What the display shows now: in a window the client area of the window over
// the desktop, in full screen the whole primary. Empty without a primary.
Frame CaptureFrontBuffer();
// The picture last handed to the window, and how many were handed.
Frame LastPresentedFrame();
// Hands that picture to look where it lies (no copy), under the display's lock.
void ReadLastPresentedFrame(const std::function<void(const Frame&)>& look);
uint64_t PresentCount();
// Shows changes of the primary made on other threads; the presenting thread
// calls it, as the sleep hook of the clock (so the main loop's sleeps between
// its updates show them). Does nothing elsewhere.
void PresentPending();
bool IsPresentPending();

// Any surface as 0x00RRGGBB words (16-bit channels widened by replicating
// their high bits).
Frame CaptureSurface(IDirectDrawSurface7* surface);

// Writes the frame as an 8-bit RGB PNG; false on failure.
bool SavePng(const Frame& frame, const std::string& path);

}  // namespace ddraw
