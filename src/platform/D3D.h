// Direct3D 7 as the display code uses it, drawn by OpenGL.
//
// IDirect3D7 comes from the DirectDraw object (QueryInterface IID_IDirect3D7)
// and makes one kind of device, the HAL device, on a DirectDraw surface with
// the 3-D device capability. The device draws into an OpenGL framebuffer of
// the surface's size; the picture reaches the surface's memory whenever the
// surface is locked, blitted or captured, and memory written by the processor
// goes back to the device before its next drawing. Textures are DirectDraw
// texture surfaces (managed): their memory is the master copy, uploaded to the
// device after each write. Only pre-transformed vertices (D3DFVF_XYZRHW |
// DIFFUSE | SPECULAR | TEX1) are drawn, with Direct3D's pixel centres at
// integer coordinates.
//
// The OpenGL context is an offscreen EGL context (Mesa's llvmpipe where there
// is no GPU); it belongs to the thread that first starts it, and a device used
// from another thread fails its calls. The d3d namespace holds the test hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DDraw.h"

extern const GUID IID_IDirect3D7;
extern const GUID IID_IDirect3DHALDevice;

// ---------------------------------------------------------------- results
#define D3D_OK DD_OK
#define D3DERR_INVALID_DEVICE MAKE_DDHRESULT(705)
#define D3DERR_INITFAILED MAKE_DDHRESULT(706)
#define D3DERR_INVALIDPRIMITIVETYPE MAKE_DDHRESULT(736)
#define D3DERR_INVALIDVERTEXTYPE MAKE_DDHRESULT(737)
#define D3DERR_SCENE_IN_SCENE MAKE_DDHRESULT(760)
#define D3DERR_SCENE_NOT_IN_SCENE MAKE_DDHRESULT(761)
#define D3DERR_WRONGTEXTUREFORMAT MAKE_DDHRESULT(2072)

// ---------------------------------------------------------------- values
typedef DWORD D3DCOLOR;
typedef float D3DVALUE;

enum D3DPRIMITIVETYPE {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
  // Any 32-bit value is one of the type's values, so that a caller's wrong
  // number reaches the device's check (and its D3DERR_INVALIDPRIMITIVETYPE)
  // as a value the type can hold.
  D3DPT_FORCE_DWORD = 0x7FFFFFFF,
};

#define D3DFVF_XYZRHW 0x004
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_SPECULAR 0x080
#define D3DFVF_TEX1 0x100
#define D3DDP_WAIT 0x00000001
#define D3DCLEAR_TARGET 0x00000001
#define D3DCLEAR_ZBUFFER 0x00000002
#define D3DCLEAR_STENCIL 0x00000004
#define D3DENUMRET_CANCEL 0
#define D3DENUMRET_OK 1
#define D3DPTEXTURECAPS_ALPHAPALETTE 0x00000080

enum D3DRENDERSTATETYPE {
  D3DRENDERSTATE_ZENABLE = 7,
  D3DRENDERSTATE_ZWRITEENABLE = 14,
  D3DRENDERSTATE_SRCBLEND = 19,
  D3DRENDERSTATE_DESTBLEND = 20,
  D3DRENDERSTATE_CULLMODE = 22,
  D3DRENDERSTATE_DITHERENABLE = 26,
  D3DRENDERSTATE_ALPHABLENDENABLE = 27,
  D3DRENDERSTATE_SPECULARENABLE = 29,
  D3DRENDERSTATE_LIGHTING = 137,
  // As with the primitive types: any 32-bit value is a value of the type, so
  // the device's range check sees a caller's wrong number as it is.
  D3DRENDERSTATE_FORCE_DWORD = 0x7FFFFFFF,
};

enum D3DBLEND {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
};

enum D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

enum D3DTEXTURESTAGESTATETYPE {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_ADDRESSU = 13,
  D3DTSS_ADDRESSV = 14,
  D3DTSS_MAGFILTER = 16,
  D3DTSS_MINFILTER = 17,
  D3DTSS_MIPFILTER = 18,
  D3DTSS_FORCE_DWORD = 0x7FFFFFFF,
};

enum D3DTEXTUREOP { D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4 };
#define D3DTA_DIFFUSE 0x00000000
#define D3DTA_CURRENT 0x00000001
#define D3DTA_TEXTURE 0x00000002
enum D3DTEXTUREADDRESS { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3 };
enum D3DTEXTUREMAGFILTER { D3DTFG_POINT = 1, D3DTFG_LINEAR = 2 };
enum D3DTEXTUREMINFILTER { D3DTFN_POINT = 1, D3DTFN_LINEAR = 2 };
enum D3DTEXTUREMIPFILTER { D3DTFP_NONE = 1, D3DTFP_POINT = 2, D3DTFP_LINEAR = 3 };

// ---------------------------------------------------------------- records
struct D3DPRIMCAPS {
  DWORD dwSize;
  DWORD dwMiscCaps;
  DWORD dwRasterCaps;
  DWORD dwZCmpCaps;
  DWORD dwSrcBlendCaps;
  DWORD dwDestBlendCaps;
  DWORD dwAlphaCmpCaps;
  DWORD dwShadeCaps;
  DWORD dwTextureCaps;
  DWORD dwTextureFilterCaps;
  DWORD dwTextureBlendCaps;
  DWORD dwTextureAddressCaps;
  DWORD dwStippleWidth;
  DWORD dwStippleHeight;
};

struct D3DDEVICEDESC7 {
  DWORD dwDevCaps;
  D3DPRIMCAPS dpcLineCaps;
  D3DPRIMCAPS dpcTriCaps;
  DWORD dwDeviceRenderBitDepth;
  DWORD dwDeviceZBufferBitDepth;
  DWORD dwMinTextureWidth;
  DWORD dwMinTextureHeight;
  DWORD dwMaxTextureWidth;
  DWORD dwMaxTextureHeight;
  DWORD dwMaxTextureRepeat;
  DWORD dwMaxTextureAspectRatio;
  DWORD dwMaxAnisotropy;
  GUID deviceGUID;
};

struct D3DVIEWPORT7 {
  DWORD dwX;
  DWORD dwY;
  DWORD dwWidth;
  DWORD dwHeight;
  D3DVALUE dvMinZ;
  D3DVALUE dvMaxZ;
};

struct D3DRECT {
  LONG x1, y1, x2, y2;
};

typedef HRESULT (*LPD3DENUMPIXELFORMATSCALLBACK)(DDPIXELFORMAT* format, void* context);

// ---------------------------------------------------------------- interfaces
class IDirect3DDevice7;
namespace d3d {
struct DeviceState;
}

class IDirect3D7 {
 public:
  ULONG AddRef();
  ULONG Release();
  // Only IID_IDirect3DHALDevice; the surface needs DDSCAPS_3DDEVICE.
  HRESULT CreateDevice(REFIID type, IDirectDrawSurface7* target, IDirect3DDevice7** out);

 private:
  friend class IDirectDraw;
  IDirect3D7() = default;
  ~IDirect3D7() = default;
  ULONG mRefs = 1;
};

class IDirect3DDevice7 {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT GetCaps(D3DDEVICEDESC7* desc);
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
  HRESULT SetViewport(D3DVIEWPORT7* viewport);
  HRESULT GetViewport(D3DVIEWPORT7* viewport);
  HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil);
  HRESULT SetRenderTarget(IDirectDrawSurface7* surface, DWORD flags);
  HRESULT GetRenderTarget(IDirectDrawSurface7** out);
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
  // Stage 0 only; null removes the texture.
  HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture);
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count, DWORD flags);

 private:
  friend class IDirect3D7;
  IDirect3DDevice7() = default;
  ~IDirect3DDevice7();
  ULONG mRefs = 1;
  d3d::DeviceState* mState = nullptr;
};

typedef IDirect3D7* LPDIRECT3D7;
typedef IDirect3DDevice7* LPDIRECT3DDEVICE7;

// ---------------------------------------------------------------- test hooks
namespace d3d {

// The texture formats a device offers, as bits of this set.
enum FormatBit { kA8R8G8B8 = 1, kA4R4G4B4 = 2, kR5G6B5 = 4, kP8 = 8 };

// Each fault, when not D3D_OK, is the result of its call (which then does nothing).
struct Faults {
  HRESULT createDevice = D3D_OK;
  HRESULT setRenderTarget = D3D_OK;
  // Asked before every DrawPrimitive; null: no fault.
  std::function<HRESULT(D3DPRIMITIVETYPE type, DWORD count)> drawPrimitive;
};

struct Config {
  Faults faults;
  int textureFormats = kA8R8G8B8 | kA4R4G4B4 | kR5G6B5 | kP8;
  bool alphaPalette = true;  // D3DPTEXTURECAPS_ALPHAPALETTE
  // Changes the capabilities a device reports (after the renderer's own).
  std::function<void(D3DDEVICEDESC7&)> adjustCaps;
  // Sees every primitive that is drawn: the 32-byte vertices and the texture.
  std::function<void(D3DPRIMITIVETYPE type, const void* vertices, DWORD count, IDirectDrawSurface7* texture)>
      onDrawPrimitive;
};

Config& GetConfig();
void ResetConfig();

// Whether an OpenGL context can be had, and the renderer's name ("llvmpipe
// (...)" on the Mesa software renderer); the reason when it cannot.
bool Available(std::string* why = nullptr);
std::string RendererName();
// Ends the OpenGL context, with the threads its driver runs for it, when no
// device's target or texture holds anything of it and it is this thread's; a
// later use starts it again. False when it was kept (or there was none).
bool ReleaseContext();
// Whether a context is started now.
bool ContextStarted();
// With a display the devices that draw the game use an OpenGL context of
// SDL, through which the 3-D mode's frames are shown; headless, and for the
// capability test, an offscreen EGL context. UseWindowContext asks for SDL's
// from now on (the offscreen one ends when nothing holds anything of it).
void UseWindowContext();
// Whether the context is SDL's (after UseWindowContext).
bool OnWindow();
// Frames shown on a window through that context.
uint64_t WindowFrameCount();
// Tests: keep each picture shown on a window (0xAARRGGBB rows from the top).
void KeepShownPictures(bool keep);
std::vector<uint32_t> LastShownPicture(int* width, int* height);
// Primitives drawn since the start.
uint64_t DrawCount();
// Render-target pixels copied back from the device into surface memory, and
// up from the memory to the device, since the start.
uint64_t PixelsReadBack();
uint64_t PixelsUploaded();

}  // namespace d3d
