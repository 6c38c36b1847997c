// The Direct3D 7 stand-in on the real OpenGL renderer (llvmpipe without a
// GPU): device creation, caps and formats, clears, primitives with the
// pixel-centre convention, blending, the four texture formats, the surface
// read-back and the injected failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <vector>

#include "platform/D3D.h"
#include "platform/DDraw.h"

namespace {

// Tests a Direct3D 7 device that renders through OpenGL into DirectDraw surfaces, checking results
// by reading pixels or surface memory back. Each test starts from SetUp, which resets the global
// ddraw and d3d configuration hooks, creates DirectDraw at the normal cooperative level, queries
// IDirect3D7 from it, and builds a 100x100 render target and a HAL device on it. The helpers must
// be called in order: Begin opens a scene, clears it and turns culling off; Draw submits V
// vertices; End closes the scene and captures a surface as a Frame. Tests that change the hooks
// either reset them themselves or rely on TearDown's reset.
struct V {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
// Vertex format code passed with every V array drawn here; FailuresAndBadInput expects a different
// code, 0x144, to be refused.
constexpr DWORD kFvf = 0x1C4;

// Builds a vertex at depth 0 with rhw 1 and no specular colour; c is 0xAARRGGBB and the texture
// coordinates default to 0.
V Vx(float x, float y, uint32_t c, float u = 0, float v = 0) { return V{x, y, 0, 1, c, 0, u, v}; }

// A quad covering pixels [x, x + w) x [y, y + h) as the program builds it.
std::vector<V> Quad(float x, float y, float w, float h, uint32_t c) {
  // Each edge is moved back half a pixel so it falls between pixel centres, which sit on integer
  // coordinates. For example, Quad(10, 20, 30, 5) spans x 9.5 to 39.5, enclosing the centres 10 to
  // 39, which are pixels [10, 40). The vertices are in strip order, and u and v run from 0 to 1
  // across the quad.
  return {Vx(x - 0.5f, y - 0.5f, c, 0, 0), Vx(x - 0.5f, y + h - 0.5f, c, 0, 1), Vx(x + w - 0.5f, y - 0.5f, c, 1, 0),
          Vx(x + w - 0.5f, y + h - 0.5f, c, 1, 1)};
}

// Shift 16, 8 and 0 select red, green and blue of an 0x..RRGGBB value.
int Channel(uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); }
// Only the three colour channels are compared and alpha is ignored, so Near(0x7F007F, 0x80007F, 1)
// is true.
bool Near(uint32_t a, uint32_t b, int tol) {
  for (int s : {0, 8, 16})
    if (std::abs(Channel(a, s) - Channel(b, s)) > tol) return false;
  return true;
}

class D3DTest : public ::testing::Test {
 protected:
  // The fixture owns these four references, and TearDown releases each one that is not null, so a
  // SetUp that stops partway still tears down cleanly.
  IDirectDraw7* dd = nullptr;
  IDirect3D7* d3d7 = nullptr;
  IDirectDrawSurface7* target = nullptr;
  IDirect3DDevice7* device = nullptr;

  void SetUp() override {
    // Resetting first keeps hooks set by an earlier test from changing this one.
    ddraw::ResetConfig();
    d3d::ResetConfig();
    std::string why;
    // Without a usable renderer, the reason string is printed and the test stops here.
    ASSERT_TRUE(d3d::Available(&why)) << why;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d7)), DD_OK);
    // No pixel format is given, so the target takes the default format; the tests read it back as
    // 32-bit 0xRRGGBB.
    target = MakeTarget(100, 100, nullptr);
    ASSERT_EQ(d3d7->CreateDevice(IID_IDirect3DHALDevice, target, &device), D3D_OK);
  }
  void TearDown() override {
    // Releases run in the reverse order of creation, and the hooks are reset only after everything
    // has been released.
    if (device) device->Release();
    if (target) target->Release();
    if (d3d7) d3d7->Release();
    if (dd) dd->Release();
    d3d::ResetConfig();
    ddraw::ResetConfig();
  }

  // If pf is null, DDSD_PIXELFORMAT is left out so the surface uses its default format. The
  // DDSCAPS_3DDEVICE cap is what lets the surface be a render target; a surface without it gets
  // DDERR_INVALIDCAPS in FailuresAndBadInput.
  IDirectDrawSurface7* MakeTarget(int w, int h, const DDPIXELFORMAT* pf) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (pf ? DDSD_PIXELFORMAT : 0);
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    if (pf) desc.ddpfPixelFormat = *pf;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
    return s;
  }

  // The positional DDPIXELFORMAT fields are size, flags, FourCC (0), bit count, then the red,
  // green, blue and alpha masks.
  IDirectDrawSurface7* MakeTexture(int w, int h, DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE;
    desc.ddpfPixelFormat = DDPIXELFORMAT{sizeof(DDPIXELFORMAT), flags, 0, bits, r, g, b, a};
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
    return s;
  }

  // Writes texels (given as raw values of the format) row by row.
  template <typename T>
  void Fill(IDirectDrawSurface7* s, const std::vector<T>& texels, int w) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    // Texel i goes to row i / w and column i % w, and each row starts lPitch bytes after the last,
    // so row padding is skipped; with w = 2, texel 3 lands in row 1, column 1.
    for (size_t i = 0; i < texels.size(); ++i)
      std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + (i / w) * desc.lPitch + (i % w) * sizeof(T), &texels[i],
                  sizeof(T));
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  }

  // The default clear colour is opaque black. Culling is turned off so that quads draw whatever
  // their winding; Begin does not reset blending or texture state.
  void Begin(uint32_t clear = 0xFF000000) {
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Only the colour target is cleared; the depth value 1.0 and stencil value 0 are passed but
    // not used by this flag.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0), D3D_OK);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  }
  HRESULT Draw(D3DPRIMITIVETYPE type, std::vector<V> v) {
    // D3DDP_WAIT is passed, and the HRESULT is returned so tests can check injected and refused
    // calls.
    return device->DrawPrimitive(type, kFvf, v.data(), static_cast<DWORD>(v.size()), D3DDP_WAIT);
  }
  ddraw::Frame End(IDirectDrawSurface7* s = nullptr) {
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // The capture drops alpha: clearing to 0xFF336699 reads back as 0x336699.
    return ddraw::CaptureSurface(s ? s : target);
  }
  void Blend(D3DBLEND src, D3DBLEND dst) {
    // Blending stays enabled for the rest of the test, because Begin does not turn it off again.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, dst);
  }
};

TEST_F(D3DTest, CapsAndTextureFormatsAsTheProgramReadsThem) {
  D3DDEVICEDESC7 caps;
  ASSERT_EQ(device->GetCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.dwMinTextureWidth, 1u);
  EXPECT_GE(caps.dwMaxTextureWidth, 1024u);
  EXPECT_EQ(caps.dwMaxTextureAspectRatio, 0u);
  // The fixture starts from reset hooks, so the palette-alpha cap is reported by default.
  EXPECT_TRUE(caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE);

  std::vector<DDPIXELFORMAT> seen;
  // A lambda without captures converts to the plain callback pointer, and ctx carries the vector
  // that collects a copy of each format.
  auto collect = [](DDPIXELFORMAT* pf, void* ctx) -> HRESULT {
    static_cast<std::vector<DDPIXELFORMAT>*>(ctx)->push_back(*pf);
    return D3DENUMRET_OK;
  };
  ASSERT_EQ(device->EnumTextureFormats(collect, &seen), D3D_OK);
  // The formats come in a fixed order that the masks identify: 8888 with alpha, 4444, 565, then
  // 8-bit palette.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].dwFlags, DDPF_RGB | DDPF_ALPHAPIXELS);
  EXPECT_EQ(seen[0].dwRGBAlphaBitMask, 0xFF000000u);
  EXPECT_EQ(seen[1].dwRBitMask, 0x0F00u);
  EXPECT_EQ(seen[2].dwGBitMask, 0x07E0u);
  EXPECT_EQ(seen[3].dwFlags, DDPF_RGB | DDPF_PALETTEINDEXED8);
  EXPECT_EQ(seen[3].dwRGBBitCount, 8u);

  // The test hooks take formats and the palette cap away; a callback can stop early.
  d3d::GetConfig().textureFormats = d3d::kA4R4G4B4;
  d3d::GetConfig().alphaPalette = false;
  seen.clear();
  device->EnumTextureFormats(collect, &seen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].dwRGBAlphaBitMask, 0xF000u);
  device->GetCaps(&caps);
  EXPECT_FALSE(caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE);
  d3d::ResetConfig();
  // After the reset all four formats are available again, yet D3DENUMRET_CANCEL from the first
  // callback stops the enumeration after one call.
  int calls = 0;
  device->EnumTextureFormats(
      [](DDPIXELFORMAT*, void* ctx) -> HRESULT {
        ++*static_cast<int*>(ctx);
        return D3DENUMRET_CANCEL;
      },
      &calls);
  EXPECT_EQ(calls, 1);
}

TEST_F(D3DTest, AdapterIdentityIsTheOpenGLRenderer) {
  DDDEVICEIDENTIFIER2 id;
  ASSERT_EQ(dd->GetDeviceIdentifier(&id, 0), DD_OK);
  EXPECT_EQ(std::string(id.szDescription), d3d::RendererName());
  EXPECT_FALSE(std::string(id.szDescription).empty());
  struct stat st;
  EXPECT_EQ(stat(id.szDriver, &st), 0) << id.szDriver;  // the driver file exists, so its date can be read
  const GUID zero{};
  // The device GUID must not be all zero, and two calls must return the same GUID.
  EXPECT_NE(id.guidDeviceIdentifier, zero);
  DDDEVICEIDENTIFIER2 again;
  dd->GetDeviceIdentifier(&again, 0);
  EXPECT_EQ(again.guidDeviceIdentifier, id.guidDeviceIdentifier);
  // A configured identity wins (tests of the card lists).
  ddraw::GetConfig().adapterDescription = "NVIDIA Test";
  ddraw::GetConfig().adapterDriver = "nv.dll";
  dd->GetDeviceIdentifier(&again, 0);
  EXPECT_STREQ(again.szDescription, "NVIDIA Test");
}

TEST_F(D3DTest, ClearReachesTheSurfaceMemoryIn32And16Bits) {
  Begin(0xFF336699);
  ddraw::Frame f = End();
  EXPECT_EQ(f.At(0, 0), 0x336699u);
  EXPECT_EQ(f.At(99, 99), 0x336699u);

  DDPIXELFORMAT rgb565{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
  // A 20x10 RGB565 target checks that drawing converts into 16-bit surface memory.
  IDirectDrawSurface7* s16 = MakeTarget(20, 10, &rgb565);
  ASSERT_EQ(device->SetRenderTarget(s16, 0), D3D_OK);
  Begin(0xFFFFFFFF);
  ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 10, 10, 0xFF0000FF)), D3D_OK);
  // The scene is ended directly rather than through End, because End captures the fixture target,
  // not s16.
  EXPECT_EQ(device->EndScene(), D3D_OK);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  ASSERT_EQ(s16->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
  const auto* row = static_cast<const uint16_t*>(desc.lpSurface);
  // The blue quad covers pixels [0, 10), so row[0] is pure 565 blue 0x001F, while row[15] lies
  // outside the quad and keeps the white clear 0xFFFF.
  EXPECT_EQ(row[0], 0x001F);
  EXPECT_EQ(row[15], 0xFFFF);
  s16->Unlock(nullptr);
  s16->Release();
}

// Quads built with the half-pixel offset cover exactly their pixels; the
// other primitive types draw as Direct3D draws them.
TEST_F(D3DTest, PrimitivesCoverThePixelsOfDirect3DsPixelCentres) {
  struct Case {
    const char* name;
    D3DPRIMITIVETYPE type;
    std::vector<V> vertices;
    int x0, y0, x1, y1;  // the lit rectangle, exclusive end
  };
  const uint32_t c = 0xFFFFFFFF;
  // Fan: the edges at 9.5/19.5 and 9.5/29.5 enclose pixels [10, 20) x [10, 30). List: two
  // triangles from -0.5 to 3.5 enclose [0, 4) on both axes. Clipped: x -2.5 to 7.5 and y 94.5 to
  // 104.5 are cut by the 100x100 target to [0, 8) x [95, 100). Line: the expected rectangle
  // includes x 15, which the short third segment reaches.
  const std::vector<Case> cases = {
      {"strip quad", D3DPT_TRIANGLESTRIP, Quad(10, 20, 30, 5, c), 10, 20, 40, 25},
      {"fan quad", D3DPT_TRIANGLEFAN,
       {Vx(9.5f, 9.5f, c), Vx(19.5f, 9.5f, c), Vx(19.5f, 29.5f, c), Vx(9.5f, 29.5f, c)},
       10, 10, 20, 30},
      {"list quad", D3DPT_TRIANGLELIST,
       {Vx(-0.5f, -0.5f, c), Vx(3.5f, -0.5f, c), Vx(-0.5f, 3.5f, c), Vx(3.5f, -0.5f, c), Vx(3.5f, 3.5f, c),
        Vx(-0.5f, 3.5f, c)},
       0, 0, 4, 4},
      {"clipped at the edges", D3DPT_TRIANGLESTRIP, Quad(-2, 95, 10, 10, c), 0, 95, 8, 100},
      {"horizontal line with its end lit", D3DPT_LINESTRIP,
       {Vx(5, 50, c), Vx(15, 50, c), Vx(15.5f, 50.5f, c)},
       5, 50, 16, 51},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Begin();
    ASSERT_EQ(Draw(k.type, k.vertices), D3D_OK);
    ddraw::Frame f = End();
    int wrong = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const bool inside = x >= k.x0 && x < k.x1 && y >= k.y0 && y < k.y1;
        // Every pixel of the target is checked: white is required inside the rectangle and
        // forbidden outside it, and each mismatch adds one to wrong.
        if ((f.At(x, y) == 0xFFFFFF) != inside) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(D3DTest, BlendStatesAndCulling) {
  struct Case {
    const char* name;
    D3DBLEND src, dst;
    uint32_t first, second, expected;
  };
  // The first quad is blended too, over the black clear, which leaves it unchanged because it is
  // opaque or additive. Alpha: red at 0x80/255 over blue gives about 0x80 red plus 0x7F blue.
  // Additive: 0x40 + 0x40 = 0x80. Alpha add: 0x40 + 0x80 * 0x80 / 255, about 0x80. Saturating:
  // 0xC0 + 0xC0 clamps to 0xFF.
  const Case cases[] = {
      {"alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF0000FF, 0x80FF0000, 0x7F007F},
      {"additive", D3DBLEND_ONE, D3DBLEND_ONE, 0xFF404040, 0xFF404040, 0x808080},
      {"alpha add", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFF404040, 0x80808080, 0x808080},
      {"additive saturates", D3DBLEND_ONE, D3DBLEND_ONE, 0xFFC0C0C0, 0xFFC0C0C0, 0xFFFFFF},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Begin();
    Blend(k.src, k.dst);
    Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 8, 8, k.first));
    Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 8, 8, k.second));
    ddraw::Frame f = End();
    EXPECT_TRUE(Near(f.At(3, 3), k.expected, 1)) << std::hex << f.At(3, 3);
  }
  // The default cull mode drops triangles counter-clockwise on the screen.
  Begin();
  // With y pointing down, the first triangle runs down the left side and so is counter-clockwise,
  // and it is dropped; the second runs right along the top, is clockwise and is drawn. The
  // additive blend left on from the loop does not change white drawn over black.
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  Draw(D3DPT_TRIANGLELIST, {Vx(0, 0, 0xFFFFFFFF), Vx(0, 20, 0xFFFFFFFF), Vx(20, 0, 0xFFFFFFFF)});
  Draw(D3DPT_TRIANGLELIST, {Vx(40, 0, 0xFFFFFFFF), Vx(60, 0, 0xFFFFFFFF), Vx(40, 20, 0xFFFFFFFF)});
  ddraw::Frame f = End();
  EXPECT_EQ(f.At(3, 3), 0u);
  EXPECT_EQ(f.At(43, 3), 0xFFFFFFu);
}

TEST_F(D3DTest, TextureFormatsSampleTheirTexels) {
  struct Case {
    const char* name;
    IDirectDrawSurface7* texture;
    uint32_t expected[4];  // 0xRRGGBB of the four texels over black
  };
  IDirectDrawSurface7* argb = MakeTexture(2, 2, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
  // The fourth texel is white at alpha 0x80, which reads as 0x808080 when blended over black.
  Fill<uint32_t>(argb, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF}, 2);
  IDirectDrawSurface7* a4 = MakeTexture(2, 2, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
  // In 4444 the top nibble is alpha, so 0x0FFF is white with alpha 0 and leaves the black
  // background.
  Fill<uint16_t>(a4, {0xFF00, 0xF0F0, 0xF00F, 0x0FFF}, 2);
  IDirectDrawSurface7* r5 = MakeTexture(2, 2, DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0);
  // 565 has no alpha, so the white texel 0xFFFF stays fully visible.
  Fill<uint16_t>(r5, {0xF800, 0x07E0, 0x001F, 0xFFFF}, 2);
  IDirectDrawSurface7* p8 = MakeTexture(2, 2, DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0);
  Fill<uint8_t>(p8, {1, 2, 3, 0}, 2);
  PALETTEENTRY entries[256] = {};
  // With DDPCAPS_ALPHA the fourth PALETTEENTRY field is alpha, so index 0 is white but invisible
  // and reads back as black.
  entries[1] = {255, 0, 0, 255};
  entries[2] = {0, 255, 0, 255};
  entries[3] = {0, 0, 255, 255};
  entries[0] = {255, 255, 255, 0};  // fully transparent
  IDirectDrawPalette* palette = nullptr;
  ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries, &palette, nullptr), DD_OK);
  ASSERT_EQ(p8->SetPalette(palette), DD_OK);
  PALETTEENTRY back[256];
  ASSERT_EQ(palette->GetEntries(0, 0, 256, back), DD_OK);
  EXPECT_EQ(back[1].peRed, 255);
  // The P8 case below still expects this palette's colours after this Release.
  palette->Release();

  const Case cases[] = {
      {"A8R8G8B8", argb, {0xFF0000, 0x00FF00, 0x0000FF, 0x808080}},
      {"A4R4G4B4", a4, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000}},
      {"R5G6B5", r5, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
      {"P8", p8, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Begin();
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(device->SetTexture(0, k.texture), D3D_OK);
    // A 2x2 quad gives one pixel per texel: pixel centres fall at u 0.25 and 0.75, which are the
    // texel centres, so no neighbours are mixed in.
    Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 2, 2, 0xFFFFFFFF));
    device->SetTexture(0, nullptr);
    ddraw::Frame f = End();
    // i % 2 and i / 2 give column and row, the same order in which Fill wrote the texels.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(f.At(i % 2, i / 2), k.expected[i], 1)) << i << std::hex << " " << f.At(i % 2, i / 2);
  }

  // A write into the texture's memory is uploaded before the next draw;
  // ALPHAOP MODULATE takes the vertex alpha in, the default does not.
  Fill<uint32_t>(argb, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 2);
  // The texture is now opaque white and the vertex alpha is 0x80. SELECTARG1 keeps the texture's
  // alpha 0xFF and gives white, while MODULATE multiplies in 0x80 and gives 0x808080 over black.
  // Either result needs the new texels, which were written after the earlier draws.
  for (DWORD op : {DWORD(D3DTOP_SELECTARG1), DWORD(D3DTOP_MODULATE)}) {
    Begin();
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
    device->SetTexture(0, argb);
    Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 2, 2, 0x80FFFFFF));
    device->SetTexture(0, nullptr);
    ddraw::Frame f = End();
    EXPECT_TRUE(Near(f.At(1, 1), op == D3DTOP_MODULATE ? 0x808080 : 0xFFFFFF, 1)) << std::hex << f.At(1, 1);
  }
  argb->Release();
  a4->Release();
  r5->Release();
  p8->Release();
}

TEST_F(D3DTest, LinearFilterAndClampAtTheEdges) {
  // A black texel and a white texel are stretched over four pixels; both address modes are clamped
  // and both filters are linear.
  IDirectDrawSurface7* t = MakeTexture(2, 1, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
  Fill<uint32_t>(t, {0xFF000000, 0xFFFFFFFF}, 2);
  Begin();
  device->SetTexture(0, t);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 4, 1, 0xFFFFFFFF));
  device->SetTexture(0, nullptr);
  ddraw::Frame f = End();
  t->Release();
  // Texel centres at pixels 0.5 and 2.5 of the stretched row: the ends clamp.
  EXPECT_EQ(f.At(0, 0), 0u);
  EXPECT_EQ(f.At(3, 0), 0xFFFFFFu);
  // Pixel 1's centre lies half a pixel past the first texel centre, and the centres are two pixels
  // apart, so its weight is 0.25 and 0xFF * 0.25 gives about 0x40. Pixel 2 has weight 0.75, giving
  // about 0xBF.
  EXPECT_TRUE(Near(f.At(1, 0), 0x404040, 2)) << std::hex << f.At(1, 0);
  EXPECT_TRUE(Near(f.At(2, 0), 0xBFBFBF, 2)) << std::hex << f.At(2, 0);
}

TEST_F(D3DTest, ProcessorWritesAndDeviceDrawingMeetInTheSurface) {
  Begin(0xFF000000);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  // A blit into the target between scenes stays under the next drawing.
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  ASSERT_EQ(target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
  // A raw 32-bit write into pixel (0, 0) of the default-format target, made between scenes.
  static_cast<uint32_t*>(desc.lpSurface)[0] = 0x00123456;
  target->Unlock(nullptr);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // The drawing is away from pixel 0, so both results must appear: the device keeps the memory
  // write, and the write does not hide the draw.
  Draw(D3DPT_TRIANGLESTRIP, Quad(50, 50, 2, 2, 0xFFFFFFFF));
  ddraw::Frame f = End();
  EXPECT_EQ(f.At(0, 0), 0x123456u);
  EXPECT_EQ(f.At(50, 50), 0xFFFFFFu);
}

TEST_F(D3DTest, FailuresAndBadInput) {
  // Injected failures of the three calls the program checks.
  d3d::GetConfig().faults.drawPrimitive = [](D3DPRIMITIVETYPE, DWORD) { return HRESULT(DDERR_SURFACELOST); };
  Begin();
  EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 4, 4, 0xFFFFFFFF)), DDERR_SURFACELOST);
  d3d::GetConfig().faults.drawPrimitive = nullptr;
  // Vertices that are not numbers draw nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The call still succeeds but lights nothing; pixel (5, 5) inside this quad is checked as black
  // once the scene ends.
  EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, {Vx(nan, 0, ~0u), Vx(0, inf, ~0u), Vx(10, 0, ~0u), Vx(10, 10, ~0u)}), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x144, nullptr, 0, 0), D3DERR_INVALIDVERTEXTYPE);
  // The primitive type value 9 is refused before the null vertex pointer would be used.
  EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(9), kFvf, nullptr, 0, 0), D3DERR_INVALIDPRIMITIVETYPE);
  // Render and stage states outside the device's tables are refused, and the
  // tables keep what they held.
  DWORD value = 0;
  // Index 0 and indices past the table are refused by both Set and Get.
  for (const DWORD bad : {0u, 256u, 300u, 0x7FFFFFFEu}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(bad), 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(bad), &value), DDERR_INVALIDPARAMS);
  }
  for (const DWORD bad : {0u, 32u, 40u, 0x7FFFFFFEu}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(bad), 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(bad), &value), DDERR_INVALIDPARAMS);
  }
  // A valid state makes a round trip, so its value reads back as 0.
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0), D3D_OK);
  EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_LIGHTING, &value), D3D_OK);
  EXPECT_EQ(value, 0u);
  // The scene opened by Begin is still open, so a nested BeginScene is refused; End then closes
  // it.
  EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  ddraw::Frame f = End();
  EXPECT_EQ(f.At(5, 5), 0u);
  // After the scene is closed, a second EndScene and any drawing are both refused.
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 4, 4, 0xFFFFFFFF)), D3DERR_SCENE_NOT_IN_SCENE);

  // Unlike drawPrimitive, these two faults are plain HRESULT values rather than functions.
  d3d::GetConfig().faults.setRenderTarget = DDERR_SURFACELOST;
  EXPECT_EQ(device->SetRenderTarget(target, 0), DDERR_SURFACELOST);
  d3d::GetConfig().faults.createDevice = DDERR_OUTOFVIDEOMEMORY;
  IDirect3DDevice7* other = nullptr;
  EXPECT_EQ(d3d7->CreateDevice(IID_IDirect3DHALDevice, target, &other), DDERR_OUTOFVIDEOMEMORY);
  // A failed creation leaves the output pointer null.
  EXPECT_EQ(other, nullptr);
  d3d::ResetConfig();
  EXPECT_EQ(d3d7->CreateDevice(IID_IDirectDraw7, target, &other), D3DERR_INVALID_DEVICE);  // no software device

  // A surface without the 3-D capability is no render target.
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = desc.dwHeight = 8;
  // A system-memory surface without DDSCAPS_3DDEVICE is refused both as a new device's target and
  // as a replacement target.
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface7* plain = nullptr;
  ASSERT_EQ(dd->CreateSurface(&desc, &plain, nullptr), DD_OK);
  EXPECT_EQ(d3d7->CreateDevice(IID_IDirect3DHALDevice, plain, &other), DDERR_INVALIDCAPS);
  EXPECT_EQ(device->SetRenderTarget(plain, 0), DDERR_INVALIDCAPS);
  plain->Release();

  // A lost target (the display changed between frames) refuses scenes and drawing.
  DDSURFACEDESC2 vdesc{};
  vdesc.dwSize = sizeof(vdesc);
  vdesc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  vdesc.dwWidth = vdesc.dwHeight = 16;
  vdesc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
  IDirectDrawSurface7* video = nullptr;
  ASSERT_EQ(dd->CreateSurface(&vdesc, &video, nullptr), DD_OK);
  // The device now renders into this video-memory surface, which LoseAllSurfaces marks as lost.
  ASSERT_EQ(device->SetRenderTarget(video, 0), D3D_OK);
  ddraw::LoseAllSurfaces();
  // Once the target is lost, starting a scene, setting it again and clearing it all return
  // DDERR_SURFACELOST.
  EXPECT_EQ(device->BeginScene(), DDERR_SURFACELOST);
  EXPECT_EQ(device->SetRenderTarget(video, 0), DDERR_SURFACELOST);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), DDERR_SURFACELOST);
  video->Release();
}

}  // namespace
