// The Direct3D 7 device of the stand-in: render targets as OpenGL
// framebuffers kept in step with their DirectDraw surfaces, managed textures,
// the fixed-function states the program sets, and pre-transformed primitives.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/D3D.h"
#include "platform/D3DContext.h"
#include "platform/DDrawState.h"

const GUID IID_IDirect3D7 = {0xF5049E77, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
// CreateDevice accepts only this device type, and GetCaps reports it as the device's GUID.
const GUID IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};

using ddraw::State;
using ddraw::SurfaceAccess;
using ddraw::SurfaceData;
using Guard = std::lock_guard<std::recursive_mutex>;

namespace d3d {

namespace {

// The only vertex layout DrawPrimitive accepts. Of its fields only x, y, the diffuse colour and u,
// v reach OpenGL.
constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
// GetCaps clamps GL_MAX_TEXTURE_SIZE into 64..kMaxTextureSide.
constexpr int kMaxTextureSide = 2048;  // what the device reports; the program caps it further

// Must match kVertexFormat byte for byte, since DrawPrimitive reads the caller's vertex memory
// through this struct.
struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
static_assert(sizeof(Vertex) == 32, "pre-transformed vertex of 32 bytes");

// Allocated once and never destroyed, so references returned by GetConfig stay valid.
Config& ConfigRef() {
  static Config* c = new Config();
  return *c;
}

// These counters are read under State().mutex by their getters below.
uint64_t gDrawCount = 0;
uint64_t gPixelsReadBack = 0;  // render-target pixels copied from the device
uint64_t gPixelsUploaded = 0;  // and to it

// 0xAARRGGBB of a surface pixel (formats without alpha: opaque).
uint32_t ToArgb(const ddraw::Format& f, uint32_t v) {
  // The alpha mask is expanded to 8 bits; formats without one read as fully opaque.
  uint32_t a = f.alpha ? ddraw::ExpandChannel(v, f.alpha) : 0xFF;
  return a << 24 | ddraw::ToXrgb(f, v);
}

// Finds the mask's lowest set bit (shift) and the run of set bits above it, then rescales the
// 8-bit value. Example: mask 0xF800 gives shift 11, bits 5, so 0xFF becomes 0x1F << 11 = 0xF800;
// mask 0x07E0 gives shift 5, bits 6, so 0xFF becomes 0x3F << 5.
uint32_t PackChannel(uint32_t c8, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  int bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
  uint32_t c = bits >= 8 ? c8 << (bits - 8) : c8 >> (8 - bits);
  return (c << shift) & mask;
}

uint32_t FromArgb(const ddraw::Format& f, uint32_t argb) {
  // Fast path for 32-bit 0xRRGGBB layouts; alpha is kept only when the format has an alpha mask.
  if (f.bits == 32 && f.red == 0xFF0000 && f.green == 0xFF00 && f.blue == 0xFF)
    return f.alpha ? argb : (argb & 0xFFFFFF);
  // Without an alpha mask PackChannel returns 0, so no alpha bits are set.
  return PackChannel(argb >> 16 & 0xFF, f.red) | PackChannel(argb >> 8 & 0xFF, f.green) |
         PackChannel(argb & 0xFF, f.blue) | PackChannel(argb >> 24, f.alpha);
}

// A render target: the surface's picture in an OpenGL framebuffer.
// Counts the objects holding names of the context while they live.
std::atomic<int> gLiveObjects{0};
// Embedded in each object that owns OpenGL names, so LiveDeviceObjects counts them while they
// exist.
struct LiveObject {
  LiveObject() { ++gLiveObjects; }
  ~LiveObject() { --gLiveObjects; }
  LiveObject(const LiveObject&) = delete;
  LiveObject& operator=(const LiveObject&) = delete;
};

// Installed as a surface's gpu link by BindTarget. gpuNewer and memoryNewer record which side
// holds the newer picture, so data is copied only in the direction needed: uploads happen before
// drawing, reads when the surface's memory is pulled.
struct RenderTarget : ddraw::GpuLink {
  LiveObject live;
  SurfaceData* data = nullptr;
  GLuint framebuffer = 0, texture = 0;
  bool gpuNewer = false;     // the framebuffer holds drawing not yet in the memory
  bool memoryNewer = true;   // the memory was written since the last upload
  std::vector<uint32_t> scratch;

  // Names go to the Delete…Later functions rather than being deleted here.
  ~RenderTarget() override {
    DeleteFramebufferLater(framebuffer);
    DeleteTextureLater(texture);
  }

  // Allocates a texture of the surface's size with no initial pixels and nearest filtering, then
  // attaches it as the colour buffer. The framebuffer is left bound. Returns false when the
  // framebuffer is not complete.
  bool Make() {
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, data->width, data->height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // Brings the processor's writes into the framebuffer (bound by the caller).
  void Upload() {
    // Nothing to do when the processor has not written since the last upload; otherwise the whole
    // surface is converted, however little changed.
    if (!memoryNewer) return;
    const size_t n = static_cast<size_t>(data->width) * data->height;
    scratch.resize(n);
    for (int y = 0; y < data->height; ++y) {
      uint32_t* out = scratch.data() + static_cast<size_t>(y) * data->width;
      // Each pixel becomes 0xAARRGGBB. With GL_BGRA and 8_8_8_8_REV, such a uint32 is taken as one
      // texel without reordering.
      for (int x = 0; x < data->width; ++x) out[x] = ToArgb(data->format, data->Read(x, y));
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, data->width, data->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    scratch.data());
    gPixelsUploaded += n;
    memoryNewer = false;
  }

  // Copies the framebuffer's area (x, y, w, h) into the surface's memory.
  void Read(int x0, int y0, int w, int h) {
    const size_t n = static_cast<size_t>(w) * h;
    scratch.resize(n);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x0, y0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, scratch.data());
    gPixelsReadBack += n;
    // Plain 32-bit surfaces without alpha get whole rows copied with the alpha byte masked off;
    // every other format is packed pixel by pixel through FromArgb.
    const bool plain32 = data->format.bits == 32 && data->format.red == 0xFF0000 && data->format.green == 0xFF00 &&
                         data->format.blue == 0xFF && !data->format.alpha;
    for (int y = 0; y < h; ++y) {
      const uint32_t* in = scratch.data() + static_cast<size_t>(y) * w;
      if (plain32) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data->Row(y0 + y)) + x0;
        for (int x = 0; x < w; ++x) row[x] = in[x] & 0xFFFFFF;
      } else {
        for (int x = 0; x < w; ++x) data->Write(x0 + x, y0 + y, FromArgb(data->format, in[x]));
      }
    }
  }

  void PullToMemory() override {
    // Does nothing when the framebuffer holds nothing newer or no context can be made current. A
    // full read makes memory and framebuffer equal again.
    if (!gpuNewer || !UseContext()) return;
    Read(0, 0, data->width, data->height);
    gpuNewer = false;
  }

  // The rest of the memory stays behind the framebuffer (gpuNewer stays).
  void PullAreaToMemory(int x, int y, int w, int h) override {
    // Empty areas are skipped before the context is touched.
    if (!gpuNewer || w <= 0 || h <= 0 || !UseContext()) return;
    Read(x, y, w, h);
  }

  // The next BindTarget re-uploads the whole surface.
  void MemoryWritten() override { memoryNewer = true; }
};

// A managed texture's copy in the device.
struct TextureCopy : ddraw::GpuLink {
  LiveObject live;
  GLuint texture = 0;
  uint64_t uploadedWrite = ~0ull;
  uint64_t uploadedPalette = 0;
  GLint minFilter = -1, magFilter = -1, wrapS = -1, wrapT = -1;
  ~TextureCopy() override { DeleteTextureLater(texture); }
};

// Blend values not listed fall back to GL_ONE.
GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// Only D3DTA_TEXTURE selects the texture; every other argument, D3DTA_CURRENT included, uses the
// primary colour, which for the single stage is the vertex's diffuse colour.
GLint ArgSource(DWORD arg) { return (arg & 0xF) == D3DTA_TEXTURE ? GL_TEXTURE : GL_PRIMARY_COLOR; }

// One stage of the texture combiner: op on arg1 and arg2.
void Combine(GLenum combine, GLenum src0, GLenum src1, DWORD op, DWORD arg1, DWORD arg2) {
  // Operations other than the two selects and disable are all drawn as modulate.
  switch (op) {
    case D3DTOP_SELECTARG1:
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, src0, ArgSource(arg1));
      break;
    case D3DTOP_SELECTARG2:
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, src0, ArgSource(arg2));
      break;
    case D3DTOP_DISABLE:
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, src0, GL_PRIMARY_COLOR);
      break;
    default:  // D3DTOP_MODULATE
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
      glTexEnvi(GL_TEXTURE_ENV, src0, ArgSource(arg1));
      glTexEnvi(GL_TEXTURE_ENV, src1, ArgSource(arg2));
      break;
  }
}

// z and rhw are not checked because they are never passed to OpenGL.
bool Finite(const Vertex& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v); }

}  // namespace

// Per-device state. renderStates and stageStates are indexed by state number; the Set and Get
// methods keep indices in 1..255 and 1..31.
struct DeviceState {
  IDirectDrawSurface7* target = nullptr;  // one reference held
  IDirectDrawSurface7* texture = nullptr;  // one reference held
  D3DVIEWPORT7 viewport{};
  bool inScene = false;
  DWORD renderStates[256] = {};
  DWORD stageStates[32] = {};

  // Starting values for the states the draw path reads: blending ONE/ZERO, counter-clockwise
  // culling, and a stage that modulates texture with colour, takes alpha from the texture, wraps
  // and uses point filtering.
  DeviceState() {
    renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    renderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRENDERSTATE_LIGHTING] = 1;
    stageStates[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    stageStates[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    stageStates[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    stageStates[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    stageStates[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    stageStates[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    stageStates[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    stageStates[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    stageStates[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    stageStates[D3DTSS_MINFILTER] = D3DTFN_POINT;
    stageStates[D3DTSS_MIPFILTER] = D3DTFP_NONE;
  }

  // Null when the device has no render target.
  SurfaceData* Target() { return target ? SurfaceAccess::Data(target) : nullptr; }

  // The render target's framebuffer, made on first use and brought up to
  // date with the surface's memory; bound for drawing.
  RenderTarget* BindTarget() {
    SurfaceData* d = Target();
    if (!d) return nullptr;
    // A gpu link of any other kind, such as a texture copy, is deleted and replaced, so a surface
    // holds one kind of device copy at a time.
    auto* rt = dynamic_cast<RenderTarget*>(d->gpu);
    if (!rt) {
      delete d->gpu;
      rt = new RenderTarget();
      rt->data = d;
      d->gpu = rt;
      if (!rt->Make()) return nullptr;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, rt->framebuffer);
    // The processor's writes are uploaded before drawing, so new drawing lands on top of them.
    rt->Upload();
    glViewport(0, 0, d->width, d->height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Surface row y is framebuffer row y; Direct3D samples pixel centres at
    // whole coordinates, OpenGL half a pixel further on.
    glOrtho(0, d->width, 0, d->height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The half-pixel shift maps a vertex at x = 3 to 3.5, the centre of OpenGL pixel 3, which is
    // where Direct3D places pixel 3's centre.
    glTranslatef(0.5f, 0.5f, 0.0f);
    glEnable(GL_SCISSOR_TEST);
    // The viewport's coordinates are used directly as framebuffer coordinates, since surface and
    // framebuffer rows match.
    glScissor(static_cast<GLint>(viewport.dwX), static_cast<GLint>(viewport.dwY),
              static_cast<GLsizei>(viewport.dwWidth), static_cast<GLsizei>(viewport.dwHeight));
    return rt;
  }

  // Uploads the texture when its memory changed and binds it with the
  // stage's sampler states.
  bool BindTexture() {
    // The caller checks that a texture is set; this dereferences its surface data without a check.
    SurfaceData* t = SurfaceAccess::Data(texture);
    auto* copy = dynamic_cast<TextureCopy*>(t->gpu);
    if (!copy) {
      delete t->gpu;
      copy = new TextureCopy();
      t->gpu = copy;
      glGenTextures(1, &copy->texture);
    }
    glBindTexture(GL_TEXTURE_2D, copy->texture);
    const uint64_t paletteVersion = t->palette ? t->palette->Version() : 0;
    // A new upload happens only when the surface's write count or its palette's version differs
    // from those of the last upload.
    if (copy->uploadedWrite != t->writeCount || copy->uploadedPalette != paletteVersion) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      const ddraw::Format& f = t->format;
      // 32-bit ARGB surfaces upload straight from surface memory, with the row length taken from
      // pitch / 4 so row padding is skipped.
      if (f.bits == 32 && f.red == 0xFF0000 && f.green == 0xFF00 && f.blue == 0xFF && f.alpha == 0xFF000000u) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, t->pitch / 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     t->memory.data());
      } else {
        std::vector<uint32_t> argb(static_cast<size_t>(t->width) * t->height);
        uint32_t palette[256] = {};
        // Indexed surfaces map through the palette using the low 8 bits of each index; without a
        // palette every entry stays 0.
        if (f.indexed && t->palette) t->palette->ToArgb(palette);
        for (int y = 0; y < t->height; ++y)
          for (int x = 0; x < t->width; ++x) {
            const uint32_t v = t->Read(x, y);
            argb[static_cast<size_t>(y) * t->width + x] = f.indexed ? palette[v & 0xFF] : ToArgb(f, v);
          }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     argb.data());
      }
      copy->uploadedWrite = t->writeCount;
      copy->uploadedPalette = paletteVersion;
      // Forces every sampler parameter to be sent again on this bind.
      copy->minFilter = copy->magFilter = copy->wrapS = copy->wrapT = -1;
    }
    // Only LINEAR filters map to GL_LINEAR; anything else is nearest, and the mip filter is not
    // used.
    const GLint minF = stageStates[D3DTSS_MINFILTER] == D3DTFN_LINEAR ? GL_LINEAR : GL_NEAREST;
    const GLint magF = stageStates[D3DTSS_MAGFILTER] == D3DTFG_LINEAR ? GL_LINEAR : GL_NEAREST;
    auto wrap = [](DWORD a) {
      // Clamp becomes clamp-to-edge and mirror becomes mirrored repeat; every other mode repeats.
      return a == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : a == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT;
    };
    const GLint ws = wrap(stageStates[D3DTSS_ADDRESSU]), wt = wrap(stageStates[D3DTSS_ADDRESSV]);
    // Only parameters that differ from those last sent are passed to OpenGL.
    if (copy->minFilter != minF) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, copy->minFilter = minF);
    if (copy->magFilter != magF) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, copy->magFilter = magF);
    if (copy->wrapS != ws) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, copy->wrapS = ws);
    if (copy->wrapT != wt) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, copy->wrapT = wt);
    return true;
  }

  // Runs before every draw, turning the stored Direct3D states into OpenGL state from scratch, so
  // state changes need no tracking between draws.
  void ApplyStates() {
    if (renderStates[D3DRENDERSTATE_ALPHABLENDENABLE]) {
      glEnable(GL_BLEND);
      glBlendFunc(BlendFactor(renderStates[D3DRENDERSTATE_SRCBLEND]),
                  BlendFactor(renderStates[D3DRENDERSTATE_DESTBLEND]));
    } else {
      glDisable(GL_BLEND);
    }
    // Vertex positions keep screen orientation: a triangle clockwise on the
    // screen has a positive area here, which OpenGL calls counter-clockwise.
    switch (renderStates[D3DRENDERSTATE_CULLMODE]) {
      case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
      // D3DCULL_CW removes triangles clockwise on the screen, which are front faces in OpenGL
      // terms.
      case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_FRONT);
        break;
      // D3DCULL_CCW and any other value remove screen counter-clockwise triangles, which are back
      // faces here.
      default:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    }
    if (renderStates[D3DRENDERSTATE_DITHERENABLE])
      glEnable(GL_DITHER);
    else
      glDisable(GL_DITHER);
    // There is no depth buffer, and vertices arrive pre-transformed and pre-lit.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // Texturing is on only while a texture is set; the combiner then follows the stage's colour
    // and alpha operations.
    if (texture && BindTexture()) {
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      Combine(GL_COMBINE_RGB, GL_SRC0_RGB, GL_SRC1_RGB, stageStates[D3DTSS_COLOROP], stageStates[D3DTSS_COLORARG1],
              stageStates[D3DTSS_COLORARG2]);
      Combine(GL_COMBINE_ALPHA, GL_SRC0_ALPHA, GL_SRC1_ALPHA, stageStates[D3DTSS_ALPHAOP],
              stageStates[D3DTSS_ALPHAARG1], stageStates[D3DTSS_ALPHAARG2]);
      // Operands are fixed to the colour and alpha of each source; argument modifier flags are not
      // applied.
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    } else {
      // Without a texture a stage passes the diffuse colour on.
      glDisable(GL_TEXTURE_2D);
    }
  }
};

// The lock covers only the lookup; the returned reference is used afterwards without it.
Config& GetConfig() {
  Guard lock(State().mutex);
  return ConfigRef();
}

void ResetConfig() {
  Guard lock(State().mutex);
  ConfigRef() = Config();
}

uint64_t PixelsReadBack() {
  Guard lock(State().mutex);
  return gPixelsReadBack;
}

uint64_t PixelsUploaded() {
  Guard lock(State().mutex);
  return gPixelsUploaded;
}

uint64_t DrawCount() {
  Guard lock(State().mutex);
  return gDrawCount;
}

// Atomic, so no lock is taken.
int LiveDeviceObjects() { return gLiveObjects.load(); }

}  // namespace d3d

using d3d::DeviceState;

// ---------------------------------------------------------------- IDirect3D7
ULONG IDirect3D7::AddRef() {
  Guard lock(State().mutex);
  return ++mRefs;
}

ULONG IDirect3D7::Release() {
  Guard lock(State().mutex);
  ULONG left = --mRefs;
  if (left == 0) delete this;
  return left;
}

// The checks run in a fixed order: the output is cleared, then the injected fault, device type,
// surface caps, lost and indexed surfaces, and the context are checked. The device holds one
// reference on the target. If BindTarget fails, Release deletes the device, and its destructor
// drops that reference.
HRESULT IDirect3D7::CreateDevice(REFIID type, IDirectDrawSurface7* target, IDirect3DDevice7** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!target) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  // A fault configured for tests is returned before any real check.
  if (HRESULT fault = d3d::ConfigRef().faults.createDevice; fault != D3D_OK) return fault;
  if (type != IID_IDirect3DHALDevice) return D3DERR_INVALID_DEVICE;
  SurfaceData* d = SurfaceAccess::Data(target);
  if (!(d->caps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
  if (d->lost) return DDERR_SURFACELOST;
  if (d->format.indexed) return DDERR_INVALIDPIXELFORMAT;
  if (!d3d::UseContext()) return D3DERR_INITFAILED;
  auto* device = new IDirect3DDevice7();
  device->mState = new DeviceState();
  target->AddRef();
  device->mState->target = target;
  // The viewport starts as the whole surface with depth range 0..1.
  device->mState->viewport = {0, 0, static_cast<DWORD>(d->width), static_cast<DWORD>(d->height), 0.0f, 1.0f};
  if (!device->mState->BindTarget()) {
    device->Release();
    return D3DERR_INITFAILED;
  }
  *out = device;
  return D3D_OK;
}

// ---------------------------------------------------------------- IDirect3DDevice7
IDirect3DDevice7::~IDirect3DDevice7() {
  // Drops the references taken by CreateDevice, SetRenderTarget and SetTexture.
  if (mState->target) mState->target->Release();
  if (mState->texture) mState->texture->Release();
  delete mState;
}

ULONG IDirect3DDevice7::AddRef() {
  Guard lock(State().mutex);
  return ++mRefs;
}

ULONG IDirect3DDevice7::Release() {
  Guard lock(State().mutex);
  ULONG left = --mRefs;
  if (left == 0) delete this;
  return left;
}

// The description is zeroed and then filled. adjustCaps, when set, runs last and can override any
// field.
HRESULT IDirect3DDevice7::GetCaps(D3DDEVICEDESC7* desc) {
  if (!desc) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  if (!d3d::UseContext()) return D3DERR_INVALID_DEVICE;
  std::memset(desc, 0, sizeof(*desc));
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // Example: a GL limit of 16384 gives 2048, and a limit of 32 gives 64.
  const DWORD side = static_cast<DWORD>(std::clamp<GLint>(maxSize, 64, d3d::kMaxTextureSide));
  desc->dwMinTextureWidth = desc->dwMinTextureHeight = 1;
  desc->dwMaxTextureWidth = desc->dwMaxTextureHeight = side;
  desc->dwMaxTextureRepeat = side;
  desc->dwMaxTextureAspectRatio = 0;  // no limit
  desc->dwDeviceRenderBitDepth = 0x400 | 0x100;  // 16 and 32 bits
  desc->dpcTriCaps.dwSize = desc->dpcLineCaps.dwSize = sizeof(D3DPRIMCAPS);
  if (d3d::ConfigRef().alphaPalette) desc->dpcTriCaps.dwTextureCaps |= D3DPTEXTURECAPS_ALPHAPALETTE;
  desc->deviceGUID = IID_IDirect3DHALDevice;
  if (d3d::ConfigRef().adjustCaps) d3d::ConfigRef().adjustCaps(*desc);
  return D3D_OK;
}

HRESULT IDirect3DDevice7::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  // Formats are collected under the lock and the callback runs after the lock is released. They
  // are offered in the order A8R8G8B8, A4R4G4B4, R5G6B5, P8, filtered by the config's bitmask, and
  // a CANCEL return stops the list.
  std::vector<DDPIXELFORMAT> formats;
  {
    Guard lock(State().mutex);
    const int offered = d3d::ConfigRef().textureFormats;
    auto add = [&](int bit, DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
      if (!(offered & bit)) return;
      DDPIXELFORMAT pf{};
      pf.dwSize = sizeof(pf);
      pf.dwFlags = flags;
      pf.dwRGBBitCount = bits;
      pf.dwRBitMask = r;
      pf.dwGBitMask = g;
      pf.dwBBitMask = b;
      pf.dwRGBAlphaBitMask = a;
      formats.push_back(pf);
    };
    add(d3d::kA8R8G8B8, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    add(d3d::kA4R4G4B4, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    add(d3d::kR5G6B5, DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0);
    add(d3d::kP8, DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0);
  }
  for (DDPIXELFORMAT& pf : formats)
    if (callback(&pf, context) == D3DENUMRET_CANCEL) break;
  return D3D_OK;
}

HRESULT IDirect3DDevice7::SetViewport(D3DVIEWPORT7* viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  SurfaceData* d = mState->Target();
  if (!d) return D3DERR_INVALID_DEVICE;
  // Example: on a 640×480 target, dwX 600 with width 100 ends at 700 and is refused.
  if (viewport->dwWidth == 0 || viewport->dwHeight == 0 || viewport->dwX + viewport->dwWidth > static_cast<DWORD>(d->width) ||
      viewport->dwY + viewport->dwHeight > static_cast<DWORD>(d->height))
    return DDERR_INVALIDPARAMS;
  mState->viewport = *viewport;
  return D3D_OK;
}

HRESULT IDirect3DDevice7::GetViewport(D3DVIEWPORT7* viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  *viewport = mState->viewport;
  return D3D_OK;
}

HRESULT IDirect3DDevice7::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE /*z*/,
                                DWORD /*stencil*/) {
  Guard lock(State().mutex);
  SurfaceData* d = mState->Target();
  if (!d) return D3DERR_INVALID_DEVICE;
  if (d->lost) return DDERR_SURFACELOST;
  // Without the target flag nothing is cleared, and the call still succeeds.
  if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;  // there is no depth or stencil buffer
  if (!d3d::UseContext()) return D3DERR_INVALID_DEVICE;
  const D3DVIEWPORT7& vp = mState->viewport;
  // The clear covers the whole surface only when no rectangles are given and the viewport is the
  // full surface. A partial clear keeps memoryNewer, so the processor's writes are still uploaded.
  const bool whole = (count == 0 || !rects) && vp.dwX == 0 && vp.dwY == 0 &&
                     vp.dwWidth == static_cast<DWORD>(d->width) && vp.dwHeight == static_cast<DWORD>(d->height);
  // A clear of everything makes the processor's writes moot.
  if (auto* old = dynamic_cast<d3d::RenderTarget*>(d->gpu); old && whole) old->memoryNewer = false;
  d3d::RenderTarget* rt = mState->BindTarget();
  if (!rt) return D3DERR_INVALID_DEVICE;
  glClearColor(static_cast<float>(color >> 16 & 0xFF) / 255.0f, static_cast<float>(color >> 8 & 0xFF) / 255.0f,
               static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
  // With no rectangles the clear is bounded by the viewport scissor set in BindTarget.
  if (count == 0 || !rects) {
    glClear(GL_COLOR_BUFFER_BIT);
  } else {
    for (DWORD i = 0; i < count; ++i) {
      // Each rectangle is clipped to the viewport, and empty results are skipped. The scissor is
      // left at the last rectangle until the next BindTarget resets it.
      const LONG x1 = std::max<LONG>(rects[i].x1, static_cast<LONG>(vp.dwX));
      const LONG y1 = std::max<LONG>(rects[i].y1, static_cast<LONG>(vp.dwY));
      const LONG x2 = std::min<LONG>(rects[i].x2, static_cast<LONG>(vp.dwX + vp.dwWidth));
      const LONG y2 = std::min<LONG>(rects[i].y2, static_cast<LONG>(vp.dwY + vp.dwHeight));
      if (x1 >= x2 || y1 >= y2) continue;
      glScissor(x1, y1, x2 - x1, y2 - y1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  }
  // Memory is now behind the framebuffer until a pull reads it back.
  rt->gpuNewer = true;
  return D3D_OK;
}

HRESULT IDirect3DDevice7::SetRenderTarget(IDirectDrawSurface7* surface, DWORD /*flags*/) {
  if (!surface) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  if (HRESULT fault = d3d::ConfigRef().faults.setRenderTarget; fault != D3D_OK) return fault;
  SurfaceData* d = SurfaceAccess::Data(surface);
  if (!(d->caps & DDSCAPS_3DDEVICE) || d->format.indexed) return DDERR_INVALIDCAPS;
  if (d->lost) return DDERR_SURFACELOST;
  // AddRef comes before Release, so setting the current target again never frees it in between. No
  // framebuffer is made here; the next Clear or DrawPrimitive makes it.
  surface->AddRef();
  if (mState->target) mState->target->Release();
  mState->target = surface;
  // Changing target resets the viewport to the new surface's full size.
  mState->viewport = {0, 0, static_cast<DWORD>(d->width), static_cast<DWORD>(d->height), 0.0f, 1.0f};
  return D3D_OK;
}

HRESULT IDirect3DDevice7::GetRenderTarget(IDirectDrawSurface7** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  *out = mState->target;
  // The caller receives its own reference, or null when there is no target.
  if (mState->target) mState->target->AddRef();
  return D3D_OK;
}

HRESULT IDirect3DDevice7::BeginScene() {
  Guard lock(State().mutex);
  if (mState->inScene) return D3DERR_SCENE_IN_SCENE;
  SurfaceData* d = mState->Target();
  if (!d) return D3DERR_INVALID_DEVICE;
  if (d->lost) return DDERR_SURFACELOST;
  mState->inScene = true;
  return D3D_OK;
}

HRESULT IDirect3DDevice7::EndScene() {
  Guard lock(State().mutex);
  if (!mState->inScene) return D3DERR_SCENE_NOT_IN_SCENE;
  mState->inScene = false;
  // Drawing is flushed when a scene ends; no read-back happens here.
  if (d3d::UseContext()) glFlush();
  return D3D_OK;
}

HRESULT IDirect3DDevice7::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // State 0 and values of 256 or more are refused, which keeps the index inside renderStates.
  if (state <= 0 || state >= 256) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  mState->renderStates[state] = value;
  return D3D_OK;
}

HRESULT IDirect3DDevice7::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state <= 0 || state >= 256 || !value) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  *value = mState->renderStates[state];
  return D3D_OK;
}

HRESULT IDirect3DDevice7::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  // Only stage 0 exists, and type must fit stageStates.
  if (stage != 0 || type <= 0 || type >= 32) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  mState->stageStates[type] = value;
  return D3D_OK;
}

HRESULT IDirect3DDevice7::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (stage != 0 || type <= 0 || type >= 32 || !value) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  *value = mState->stageStates[type];
  return D3D_OK;
}

HRESULT IDirect3DDevice7::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
  if (stage != 0) return DDERR_INVALIDPARAMS;
  Guard lock(State().mutex);
  // Null is accepted and clears the texture; a surface without texture caps is refused.
  if (texture && !(SurfaceAccess::Data(texture)->caps & DDSCAPS_TEXTURE)) return DDERR_INVALIDCAPS;
  if (texture) texture->AddRef();
  if (mState->texture) mState->texture->Release();
  mState->texture = texture;
  return D3D_OK;
}

HRESULT IDirect3DDevice7::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count,
                                        DWORD /*flags*/) {
  Guard lock(State().mutex);
  d3d::Config& config = d3d::ConfigRef();
  // A test hook may refuse the draw before any other check.
  if (config.faults.drawPrimitive) {
    HRESULT fault = config.faults.drawPrimitive(type, count);
    if (fault != D3D_OK) return fault;
  }
  if (vertexFormat != d3d::kVertexFormat) return D3DERR_INVALIDVERTEXTYPE;
  if (!vertices && count) return DDERR_INVALIDPARAMS;
  GLenum mode;
  switch (type) {
    case D3DPT_POINTLIST: mode = GL_POINTS; break;
    case D3DPT_LINELIST: mode = GL_LINES; break;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; break;
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; break;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; break;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; break;
    default: return D3DERR_INVALIDPRIMITIVETYPE;
  }
  // Parameter checks come before the scene check, so a bad format or type is reported even outside
  // a scene.
  if (!mState->inScene) return D3DERR_SCENE_NOT_IN_SCENE;
  SurfaceData* d = mState->Target();
  if (!d) return D3DERR_INVALID_DEVICE;
  if (d->lost) return DDERR_SURFACELOST;
  // The observer hook and the draw count run before the empty-draw return, so zero-vertex draws
  // are still counted.
  if (config.onDrawPrimitive) config.onDrawPrimitive(type, vertices, count, mState->texture);
  ++d3d::gDrawCount;
  if (count == 0) return D3D_OK;
  const auto* v = static_cast<const d3d::Vertex*>(vertices);
  // Vertices off every number line draw nothing.
  for (DWORD i = 0; i < count; ++i)
    if (!d3d::Finite(v[i])) return D3D_OK;
  if (!d3d::UseContext()) return D3DERR_INVALID_DEVICE;
  d3d::RenderTarget* rt = mState->BindTarget();
  if (!rt) return D3DERR_INVALID_DEVICE;
  mState->ApplyStates();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // Only x and y are passed to OpenGL; z, rhw and the specular colour are not used.
  glVertexPointer(2, GL_FLOAT, sizeof(d3d::Vertex), &v->x);
  // A size of GL_BGRA reads each D3DCOLOR 0xAARRGGBB in its in-memory byte order as blue, green,
  // red, alpha.
  glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(d3d::Vertex), &v->diffuse);
  if (mState->texture) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(d3d::Vertex), &v->u);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDrawArrays(mode, 0, static_cast<GLsizei>(count));
  rt->gpuNewer = true;
  return D3D_OK;
}
