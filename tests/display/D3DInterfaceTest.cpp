// The display's Direct3D path on the real OpenGL renderer: the capability
// test and its cache, the tile rule and texture formats, the quads and fans
// the drawing operations build, failure reports, and every drawing operation
// compared with the software drawing of the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

#include "../HeadlessDisplay.h"
#include "app/KiteAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/DrawHelpers.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "platform/D3D.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "swtri/SwRasterizer.h"

namespace {

using namespace Kite;

struct Recorded {
  D3DPRIMITIVETYPE type;
  std::vector<D3DTLVertex> vertices;
};

class D3DDisplayTest : public ::testing::Test {
 protected:
  HWND window = nullptr;
  std::unique_ptr<DDInterface> display;
  std::vector<Recorded> recorded;

  // The software side of the comparisons draws matrix blits and triangles
  // through the triangle rasterizer, whose routines are set up at start-up.
  static void SetUpTestSuite() { SwRasterizerInit(); }
  void SetUp() override {
    testsetup::ResetHeadlessDesktop();
    d3d::ResetConfig();
    D3DLastError.clear();
    window = testsetup::MakeHeadlessWindow(320, 240);
    display = std::make_unique<DDInterface>(nullptr);
    display->standalone.width = 320;
    display->standalone.height = 240;
    display->standalone.autoEnable3D = true;
  }
  void TearDown() override {
    display.reset();
    if (window) DestroyWindow(window);
    d3d::ResetConfig();
    ddraw::ResetConfig();
    platform::ResetSystemSettings();
    platform::ResetWindowSystem();
  }
  void Start3D() {
    ASSERT_EQ(display->Init(window, true), DDInterface::RESULT_OK) << display->errorText;
    ASSERT_TRUE(display->is3D) << display->test3DFailure << " / " << display->test3DWarning;
  }
  void Record() {
    d3d::GetConfig().onDrawPrimitive = [this](D3DPRIMITIVETYPE type, const void* v, DWORD count,
                                              IDirectDrawSurface7*) {
      const auto* p = static_cast<const D3DTLVertex*>(v);
      recorded.push_back({type, std::vector<D3DTLVertex>(p, p + count)});
    };
  }
  D3DInterface& D3D() { return *display->d3dInterface; }
  // The draw surface after the frame's scene ended.
  ddraw::Frame Picture() {
    D3D().Flush();
    return ddraw::CaptureSurface(display->drawSurface);
  }
};

MemoryImage* MakeImage(int w, int h, uint32_t (*pixel)(int, int)) {
  auto* image = new MemoryImage();
  std::vector<uint32_t> bits(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bits[static_cast<size_t>(y) * w + x] = pixel(x, y);
  image->SetBits(bits.data(), w, h);
  return image;
}

uint32_t Gradient(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 7 & 0xFF) << 16 | static_cast<uint32_t>(y * 5 & 0xFF) << 8 |
         static_cast<uint32_t>((x + y) * 3 & 0xFF);
}
uint32_t Translucent(int x, int y) { return (Gradient(x, y) & 0xFFFFFF) | static_cast<uint32_t>(40 + (x * 4) % 200) << 24; }
uint32_t Opaque(int, int) { return 0xFF336699; }

TEST(TileRule, ChooseTileSizeFollowsTheTable) {
  gTextureLimits = TextureLimits{1, 1, 1024, 1024, 65536, 0};
  const int cases[][2] = {{100, 128}, {129, 128}, {191, 128}, {192, 256}, {300, 256}, {400, 128}, {1000, 1024}, {5000, 1024}};
  for (const auto& c : cases) {
    int w = c[0], h = 1;
    ChooseTileSize(w, h, false, 0);
    EXPECT_EQ(w, c[1]) << c[0];
  }
  int w = 100, h = 3;
  ChooseTileSize(w, h, true, 0);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 4);
  ChooseTileSize(w = 300, h = 300, false, D3DIMAGEFLAG_FIXED64);
  EXPECT_EQ(w, 64);
  // The aspect limit grows the short side.
  gTextureLimits.maxTextureAspectRatio = 2;
  ChooseTileSize(w = 256, h = 1, false, 0);
  EXPECT_EQ(h, 128);

  ImageTexture t;
  gTextureLimits = TextureLimits{1, 1, 1024, 1024, 65536, 0};
  t.LayOutTiles(300, 200, 0);
  ASSERT_EQ(t.tiles.size(), 2u);
  EXPECT_EQ(t.tiles[0].width, 256);
  EXPECT_EQ(t.tiles[0].height, 256);
  EXPECT_EQ(t.tiles[1].width, 64);
  EXPECT_EQ(t.tiles[1].height, 256);
  EXPECT_FLOAT_EQ(t.maxU, 1.171875f);
  EXPECT_FLOAT_EQ(t.maxV, 0.78125f);
  // A device without limits (maximum 0) makes every tile 64 x 64.
  gTextureLimits = TextureLimits();
  t.LayOutTiles(10, 10, 0);
  EXPECT_EQ(t.tiles.size(), 1u);
  EXPECT_EQ(t.tiles[0].width, 64);
  t.LayOutTiles(100, 100, 0);
  EXPECT_EQ(t.tiles.size(), 4u);
  gTextureLimits = TextureLimits();
}

TEST(Clipper, InterpolationAndPasses) {
  D3DTLVertex p, c;
  p.x = 0;
  c.x = 10;
  p.diffuse = 0xFFFFFFFF;
  c.diffuse = 0x00FFFFFF;
  D3DTLVertex m = InterpolateVertex(p, c, 0.5f);
  EXPECT_FLOAT_EQ(m.x, 5);
  EXPECT_EQ(m.diffuse >> 24, 127u);
  EXPECT_EQ(m.diffuse & 0xFFFFFF, 0xFFFFFFu);

  // A triangle half across x >= 5 becomes a quadrilateral.
  ClipVertexList in, out;
  D3DTLVertex a, b, d;
  a.x = 0, a.y = 0;
  b.x = 10, b.y = 0;
  d.x = 10, d.y = 10;
  in.Add(a);
  in.Add(b);
  in.Add(d);
  ClipPolygonMin(in, 0, 5, out);
  EXPECT_EQ(out.Count(), 4);
  for (int i = 0; i < out.Count(); ++i) EXPECT_GE(out[i].x, 5);
  ClipPolygonMax(in, 0, -1, out);
  EXPECT_EQ(out.Count(), 0);
  // Lists grow beyond their room in place.
  ClipVertexList big;
  for (int i = 0; i < 250; ++i) big.Add(a);
  EXPECT_EQ(big.Count(), 250);
}

TEST_F(D3DDisplayTest, CapabilityTestPassesOnTheRendererAndCachesItsOutcome) {
  display->standalone.autoEnable3D = true;
  Start3D();
  D3DTester* tester = display->d3dTester;
  ASSERT_NE(tester, nullptr);
  EXPECT_EQ(tester->failureReason, "");
  EXPECT_EQ(tester->warning, "");
  EXPECT_TRUE(tester->freshResult);
  EXPECT_TRUE(gTestUsesA8R8G8B8);
  EXPECT_EQ(display->d3dTester->description, d3d::RendererName());
  EXPECT_GE(display->d3dTester->driverYear, 2002);
  // The capture of the last scene (the clip test) shows the stripes.
  EXPECT_EQ(tester->capture.CountStripeMismatches(62, 62), 0);
  // The texture limits came from the device.
  EXPECT_EQ(gTextureLimits.maxTextureWidth, 1024);
  EXPECT_EQ(gTextureLimits.supportedTextureFormats, TEXFMT_A8R8G8B8 | TEXFMT_A4R4G4B4 | TEXFMT_R5G6B5 | TEXFMT_P8);
}

TEST(Tester, CardListsDecideWithTheDriverYear) {
  // The lists are read from the working folder: use a folder of our own.
  char folder[] = "/tmp/kite-cards-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(folder), 0);
  D3DTester t;
  struct Case {
    const char* refused;
    const char* accepted;
    int year;
    const char* description;
    bool supported;
  };
  const Case cases[] = {
      {"  llvmpipe \n\n", nullptr, 2023, "llvmpipe (LLVM 15)", false},
      {"Voodoo\n", "NVIDIA\n", 2023, "NVIDIA GeForce", true},
      {"nvidia\n", "NVIDIA\n", 2023, "NVIDIA GeForce", false},
      {nullptr, "Radeon\n", 2023, "Intel HD", false},
      {nullptr, nullptr, 2001, "Some ATI rage", true},
      {nullptr, nullptr, 2001, "Intel HD", false},
      {nullptr, nullptr, 0, "GeForce nVidia", true},
      {nullptr, nullptr, 2002, "Intel HD", true},
  };
  for (const Case& c : cases) {
    std::remove("vhwb.dat");
    std::remove("vhw.dat");
    if (c.refused) {
      FILE* f = std::fopen("vhwb.dat", "w");
      std::fputs(c.refused, f);
      std::fclose(f);
    }
    if (c.accepted) {
      FILE* f = std::fopen("vhw.dat", "w");
      std::fputs(c.accepted, f);
      std::fclose(f);
    }
    t.driverYear = c.year;
    EXPECT_EQ(t.IsVideoCardSupported(c.description), c.supported) << c.description;
  }
  std::remove("vhwb.dat");
  std::remove("vhw.dat");
  EXPECT_EQ(chdir(previous), 0);
  rmdir(folder);
}

TEST_F(D3DDisplayTest, TheCacheSkipsTheRenderTestsUntilItNoLongerFits) {
  auto run = [](uint32_t minMb, uint32_t recMb) {
    auto t = std::make_unique<D3DTester>(nullptr);
    t->regKey = "KiteTests\\D3DCache";
    t->SetVideoMemory(minMb, recMb);
    t->Run(nullptr, nullptr);
    return t;
  };
  HKEY key = nullptr;
  auto first = run(6, 14);
  EXPECT_TRUE(first->freshResult);
  EXPECT_EQ(first->failureReason, "");
  uint64_t draws = d3d::DrawCount();
  auto second = run(6, 14);
  EXPECT_FALSE(second->freshResult);
  EXPECT_EQ(second->failureReason, "");
  EXPECT_EQ(d3d::DrawCount(), draws);  // no scene was rendered
  auto changed = run(6, 15);
  EXPECT_TRUE(changed->freshResult);
  EXPECT_GT(d3d::DrawCount(), draws);
  // A damaged cache is tested again.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\KiteTests\\D3DCache\\Test3D", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  const BYTE junk[3] = {1, 2, 3};
  RegSetValueExA(key, "DisplayGUID", 0, REG_BINARY, junk, 3);
  RegCloseKey(key);
  draws = d3d::DrawCount();
  auto damaged = run(6, 15);
  EXPECT_TRUE(damaged->freshResult);
  EXPECT_GT(d3d::DrawCount(), draws);
  // Too little memory fails before the cache; a cached failure is tested anew.
  auto poor = run(1u << 20, 1u << 20);
  EXPECT_EQ(poor->failureReason, "Not enough video memory.");
  auto again = run(1u << 20, 1u << 20);
  EXPECT_EQ(again->failureReason, "Not enough video memory.");
  RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\KiteTests\\D3DCache\\Test3D");
}

TEST(Tester, ColourChecks) {
  D3DTestImage image;
  image.Resize(10, 10);
  std::fill(image.bits, image.bits + 100, 0xFF7F007Fu);
  bool uniform = false;
  EXPECT_EQ(image.CheckUniform(0x7F007F, 10, 10, &uniform), 0);
  EXPECT_TRUE(uniform);
  image.bits[5] = 0xFF78007F;  // off by 7 in red: 49, within 768
  EXPECT_EQ(image.CheckUniform(0x7F007F, 10, 10, &uniform), 0);
  EXPECT_FALSE(uniform);
  image.bits[6] = 0xFF60007F;  // off by 31: 961
  EXPECT_EQ(image.CheckUniform(0x7F007F, 10, 10, &uniform), 1);
  EXPECT_EQ(ColorDistanceSq(0xFFFFFF, 0), 3 * 255 * 255);
}

TEST_F(D3DDisplayTest, TheDeviceReportsFailuresAndTurnsThreeDOffAtPresent) {
  Start3D();
  std::unique_ptr<MemoryImage> image(MakeImage(16, 16, Opaque));
  d3d::GetConfig().faults.drawPrimitive = [](D3DPRIMITIVETYPE, DWORD) { return HRESULT(DDERR_SURFACELOST); };
  D3D().Blt(image.get(), 0, 0, Rect(0, 0, 16, 16), Color::White, 0, false);
  EXPECT_EQ(D3DLastError, "DrawPrimitive (Tri) 1: DDERR_SURFACELOST");
  d3d::GetConfig().faults.drawPrimitive = nullptr;
  EXPECT_FALSE(display->Redraw(nullptr));
  EXPECT_FALSE(display->is3D);

  // A refused render target: no scene, nothing drawn, the draw-failed flag.
  D3DLastError.clear();
  display->is3D = true;
  D3D().Flush();
  d3d::GetConfig().faults.setRenderTarget = DDERR_SURFACELOST;
  g3DSceneFailed = false;
  EXPECT_FALSE(D3D().PreDraw());
  EXPECT_TRUE(g3DSceneFailed);
  d3d::ResetConfig();
  EXPECT_TRUE(D3D().PreDraw());
  EXPECT_FALSE(g3DSceneFailed);

  // Bad input: no crash and nothing drawn.
  Record();
  Point two[2] = {{0, 0}, {5, 5}};
  D3D().PolyFill(two, 2, nullptr, Color::White, 0, 0, 0);
  std::unique_ptr<MemoryImage> empty(new MemoryImage());
  D3D().Blt(empty.get(), 0, 0, Rect(0, 0, 10, 10), Color::White, 0, false);
  D3D().Blt(image.get(), 0, 0, Rect(100, 100, 10, 10), Color::White, 0, false);  // outside the image
  TriVertex nan[1][3] = {{{NAN, 0, 0, 0, 0}, {1, INFINITY, 1, 0, 0}, {0, 1, NAN, 1, 0}}};
  D3D().BltTrianglesTex(image.get(), nan, 1, Color::White, 0, 0, 0, false);
  for (const Recorded& r : recorded) EXPECT_EQ(r.type, D3DPT_TRIANGLELIST);
  EXPECT_LE(recorded.size(), 1u);
}

TEST_F(D3DDisplayTest, BltOfAWideImageDrawsOneQuadPerTile) {
  Start3D();
  Record();
  std::unique_ptr<MemoryImage> image(MakeImage(300, 200, Gradient));
  D3D().Blt(image.get(), 10, 20, Rect(0, 0, 300, 200), Color::White, 0, false);
  ASSERT_EQ(recorded.size(), 2u);
  const std::vector<D3DTLVertex>& a = recorded[0].vertices;
  const std::vector<D3DTLVertex>& b = recorded[1].vertices;
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(recorded[0].type, D3DPT_TRIANGLESTRIP);
  EXPECT_FLOAT_EQ(a[0].x, 9.5f);
  EXPECT_FLOAT_EQ(a[0].y, 19.5f);
  EXPECT_FLOAT_EQ(a[3].x, 265.5f);
  EXPECT_FLOAT_EQ(a[3].y, 219.5f);
  EXPECT_FLOAT_EQ(a[3].u, 1.0f);
  EXPECT_FLOAT_EQ(a[3].v, 200.0f / 256.0f);
  EXPECT_FLOAT_EQ(b[0].x, 265.5f);
  EXPECT_FLOAT_EQ(b[3].x, 309.5f);
  EXPECT_FLOAT_EQ(b[3].u, 44.0f / 64.0f);
  EXPECT_EQ(a[0].diffuse, 0xFFFFFFFFu);

  // The texture repeats its last column and row past the image.
  ImageTexture* t = image->mD3DData;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->format, TEXFMT_R5G6B5);  // opaque
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  ASSERT_EQ(t->tiles[1].surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
  auto texel = [&](int x, int y) {
    return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch)[x];
  };
  EXPECT_EQ(texel(44, 10), texel(43, 10));
  EXPECT_EQ(texel(10, 200), texel(10, 199));
  t->tiles[1].surface->Unlock(nullptr);

  // Rotated with every corner inside the clip: one strip per tile; one
  // corner outside: that tile through the clipper as a fan.
  recorded.clear();
  D3D().BltRotated(image.get(), 10, 10, Rect(0, 0, 320, 240), Color::White, 0, 150, 100, Rect(0, 0, 200, 100), 0.1);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].type, D3DPT_TRIANGLESTRIP);
  recorded.clear();
  D3D().BltRotated(image.get(), 10, 10, Rect(0, 0, 100, 240), Color::White, 0, 150, 100, Rect(0, 0, 200, 100), 0.1);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].type, D3DPT_TRIANGLEFAN);
}

TEST_F(D3DDisplayTest, TexturesChooseFormatsReuploadAndReadBack) {
  Start3D();
  struct Case {
    const char* name;
    uint32_t (*pixel)(int, int);
    int flags;
    bool palettise;
    int format;
  };
  const Case cases[] = {
      {"opaque", Opaque, 0, false, TEXFMT_R5G6B5},
      {"opaque, keep 32 bits", Opaque, D3DIMAGEFLAG_A8R8G8B8, false, TEXFMT_A8R8G8B8},
      {"alpha", Translucent, 0, false, TEXFMT_A8R8G8B8},
      {"alpha, prefer 4 bits", Translucent, D3DIMAGEFLAG_A4R4G4B4, false, TEXFMT_A4R4G4B4},
      {"palettised", Opaque, 0, true, TEXFMT_P8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MemoryImage> image(MakeImage(40, 30, c.pixel));
    image->mD3DFlags = c.flags;
    std::vector<uint32_t> original(image->GetBits(), image->GetBits() + 1200);
    if (c.palettise) {
      ASSERT_TRUE(image->Palletize());
    }
    ASSERT_TRUE(D3D().PrepareImageTexture(image.get()));
    EXPECT_EQ(image->mD3DData->format, c.format);
    std::vector<uint32_t> back(1200);
    ASSERT_TRUE(D3D().ReadBackImage(image.get(), back.data()));
    for (size_t i = 0; i < back.size(); i += 37) {
      const uint32_t o = original[i], r = back[i];
      const int tol = c.format == TEXFMT_A4R4G4B4 ? 16 : c.format == TEXFMT_R5G6B5 ? 8 : 0;
      // Alpha comes back too (4-bit alpha within a step of its nibble), so a
      // picture read back from its texture keeps its transparency.
      for (int s : {0, 8, 16, 24}) EXPECT_LE(std::abs(int(o >> s & 0xFF) - int(r >> s & 0xFF)), tol) << i << " " << s;
    }
  }
  // Changed pixels re-upload into the same surfaces; a new size re-creates them.
  std::unique_ptr<MemoryImage> image(MakeImage(40, 30, Gradient));
  ASSERT_TRUE(D3D().PrepareImageTexture(image.get()));
  IDirectDrawSurface7* first = image->mD3DData->tiles[0].surface;
  image->GetBits()[0] = 0xFF00FF00;
  image->BitsChanged();
  std::vector<uint32_t> back(1200);
  EXPECT_FALSE(D3D().ReadBackImage(image.get(), back.data()));  // the texture is older than the pixels
  ASSERT_TRUE(D3D().PrepareImageTexture(image.get()));
  EXPECT_EQ(image->mD3DData->tiles[0].surface, first);
  ASSERT_TRUE(D3D().ReadBackImage(image.get(), back.data()));
  EXPECT_EQ(back[0] & 0xFCF8FC, 0x00FC00u & 0xFCF8FC);
  image->Create(50, 30);
  ASSERT_TRUE(D3D().PrepareImageTexture(image.get()));
  EXPECT_EQ(image->mD3DData->width, 50);
  // Releasing forgets the texture; shutting the display down drops all.
  D3D().ReleaseTexture(image.get());
  EXPECT_EQ(image->mD3DData, nullptr);
  EXPECT_EQ(D3D().texturedImages.count(image.get()), 0u);
}

TEST_F(D3DDisplayTest, TrianglesSplitOverTilesAndTakeTheDrawColour) {
  Start3D();
  Record();
  std::unique_ptr<MemoryImage> wide(MakeImage(300, 20, Gradient));  // tiles 256 and 64 wide
  // u from 0.5 to 0.95 of the image crosses the tile border at 256 / 300.
  TriVertex tri[1][3] = {{{10, 10, 0.5f, 0, 0}, {100, 10, 0.95f, 0, 0xFF00FF00}, {10, 15, 0.5f, 1, 0}}};
  D3D().BltTrianglesTex(wide.get(), tri, 1, Color(255, 0, 0, 255), 0, 0, 0, false);
  ASSERT_EQ(recorded.size(), 2u);
  for (const Recorded& r : recorded) {
    EXPECT_EQ(r.type, D3DPT_TRIANGLEFAN);
    for (const D3DTLVertex& v : r.vertices) {
      EXPECT_GE(v.u, 0.0f);
      EXPECT_LE(v.u, 1.0f);
    }
  }
  EXPECT_EQ(recorded[0].vertices[0].diffuse, 0xFFFF0000u);  // no colour of its own: the draw colour

  // One tile: a triangle list, vertex colours kept.
  recorded.clear();
  std::unique_ptr<MemoryImage> small(MakeImage(32, 32, Gradient));
  TriVertex one[1][3] = {{{0, 0, 0, 0, 0}, {10, 0, 1, 0, 0xFF00FF00}, {0, 10, 0, 1, 0}}};
  D3D().BltTrianglesTex(small.get(), one, 1, Color(255, 0, 0, 255), 0, 5, 6, false);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(recorded[0].vertices[1].diffuse, 0xFF00FF00u);
  EXPECT_EQ(recorded[0].vertices[0].diffuse, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(recorded[0].vertices[0].x, 5);
  EXPECT_FLOAT_EQ(recorded[0].vertices[1].u, 32.0f / 32.0f);
}

TEST_F(D3DDisplayTest, HelpersFillQuadsAndReadPixelsThroughTheDevice) {
  Start3D();
  Record();
  Graphics g(display->GetScreenImage());
  g.Translate(10, 20);
  g.SetColor(Color(255, 128, 0, 255));
  const KiteVector2 corners[4] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
  FillQuadD3D(&g, corners);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].type, D3DPT_TRIANGLEFAN);
  ASSERT_EQ(recorded[0].vertices.size(), 4u);
  EXPECT_FLOAT_EQ(recorded[0].vertices[2].x, 50);  // translated, not clipped
  EXPECT_FLOAT_EQ(recorded[0].vertices[2].y, 50);
  EXPECT_EQ(recorded[0].vertices[0].diffuse, 0xFFFF8000u);
  // The pixel under a point comes from the draw surface the device drew.
  Color c(0, 0, 0, 9);
  ASSERT_TRUE(GetPixelColor(&g, c, 30, 40));
  EXPECT_EQ(c, Color(255, 128, 0, 9));
  ASSERT_TRUE(GetPixelColor(&g, c, 5, 5));
  EXPECT_EQ(c, Color(0, 0, 0, 9));
  EXPECT_FALSE(GetPixelColor(&g, c, 320, 0));
  // A read copies back that pixel alone and sends nothing up again: the next
  // draw finds the device's picture current.
  const uint64_t readBack = d3d::PixelsReadBack(), uploaded = d3d::PixelsUploaded();
  FillQuadD3D(&g, corners);
  ASSERT_TRUE(GetPixelColor(&g, c, 31, 41));
  EXPECT_EQ(c, Color(255, 128, 0, 9));
  FillQuadD3D(&g, corners);
  EXPECT_EQ(d3d::PixelsReadBack() - readBack, 1u);
  EXPECT_EQ(d3d::PixelsUploaded() - uploaded, 0u);
  recorded.resize(1);
  // A corner that is not a number, or a failing draw: nothing drawn, no crash,
  // the failure reported.
  const KiteVector2 bad[4] = {{0, 0}, {NAN, 0}, {40, 30}, {0, INFINITY}};
  FillQuadD3D(&g, bad);
  EXPECT_EQ(recorded.size(), 1u);
  d3d::GetConfig().faults.drawPrimitive = [](D3DPRIMITIVETYPE, DWORD) { return HRESULT(DDERR_SURFACELOST); };
  FillQuadD3D(&g, corners);
  EXPECT_EQ(D3DLastError, "DrawPrimitive (FillPoly): DDERR_SURFACELOST");
  d3d::GetConfig().faults.drawPrimitive = nullptr;
  // With 3-D off the screen image draws by the software loops: no fan.
  recorded.clear();
  D3D().Flush();
  display->is3D = false;
  FillQuadD3D(&g, corners);
  EXPECT_TRUE(recorded.empty());
}

// Each operation drawn through Direct3D and by the software loops into a
// memory image of the same size; the pictures agree within a small distance
// in all but a few edge pixels (rasterization rules differ along edges).
TEST_F(D3DDisplayTest, EveryOperationMatchesTheSoftwareDrawing) {
  Start3D();
  std::unique_ptr<MemoryImage> sprite(MakeImage(48, 40, Translucent));
  std::unique_ptr<MemoryImage> photo(MakeImage(64, 64, Gradient));
  // The software side draws from its own copies.
  std::unique_ptr<MemoryImage> sprite2(MakeImage(48, 40, Translucent));
  std::unique_ptr<MemoryImage> photo2(MakeImage(64, 64, Gradient));
  const Rect clip(0, 0, 320, 240);
  struct Op {
    const char* name;
    std::function<void(D3DInterface&)> d3d;
    std::function<void(MemoryImage&)> software;
    int edgeAllowance;  // pixels allowed off by more than the distance
  };
  Point poly[5] = {{20, 20}, {120, 30}, {140, 120}, {60, 150}, {10, 90}};
  const Color tint(255, 200, 100, 180);
  // Turned a little, enlarged and moved into the middle of the screen.
  Matrix3 turned;
  turned.Scale(1.5f, 1.25f);
  turned.RotateRad(0.3f);
  Matrix3 placed = turned;
  placed.Translate(150, 110);
  const TriVertex pair[2][3] = {{{10, 10, 0, 0, 0}, {130, 20, 1, 0, 0}, {20, 140, 0, 1, 0}},
                                {{130, 20, 1, 0, 0}, {140, 150, 1, 1, 0}, {20, 140, 0, 1, 0}}};
  const TriVertex shaded[1][3] = {{{200, 20, 0, 0, 0xFFFF0000u}, {300, 40, 1, 0, 0xFF00FF00u}, {220, 200, 0, 1, 0x800000FFu}}};
  // The helpers draw through a drawing context on the display's screen image.
  ASSERT_NE(display->GetScreenImage(), nullptr);
  ASSERT_TRUE(display->GetScreenImage()->UsesD3D());
  Graphics screen(display->GetScreenImage());
  screen.SetColor(Color(40, 220, 90, 200));
  const std::vector<Op> ops = {
      {"Blt", [&](D3DInterface& d) { d.Blt(sprite.get(), 30, 40, Rect(0, 0, 48, 40), Color::White, 0, false); },
       [&](MemoryImage& m) { m.Blt(sprite2.get(), 30, 40, Rect(0, 0, 48, 40), Color::White, 0); }, 0},
      {"Blt tinted", [&](D3DInterface& d) { d.Blt(sprite.get(), 30, 40, Rect(8, 4, 30, 30), tint, 0, false); },
       [&](MemoryImage& m) { m.Blt(sprite2.get(), 30, 40, Rect(8, 4, 30, 30), tint, 0); }, 0},
      {"Blt additive", [&](D3DInterface& d) {
         d.FillRect(Rect(0, 0, 320, 240), Color(40, 60, 80, 255), 0);
         d.Blt(sprite.get(), 30, 40, Rect(0, 0, 48, 40), Color::White, 1, false);
       },
       [&](MemoryImage& m) {
         m.FillRect(Rect(0, 0, 320, 240), Color(40, 60, 80, 255), 0);
         m.Blt(sprite.get(), 30, 40, Rect(0, 0, 48, 40), Color::White, 1);
       }, 0},
      {"StretchBlt", [&](D3DInterface& d) { d.StretchBlt(photo.get(), Rect(10, 10, 128, 128), Rect(0, 0, 64, 64), clip, Color::White, 0, true, false); },
       [&](MemoryImage& m) { m.StretchBlt(photo2.get(), Rect(10, 10, 128, 128), Rect(0, 0, 64, 64), clip, Color::White, 0, true); }, 0},
      {"BltF clipped", [&](D3DInterface& d) { d.BltF(sprite.get(), 30, 40, Rect(0, 0, 48, 40), Rect(0, 0, 60, 70), Color::White, 0); },
       [&](MemoryImage& m) { m.BltF(sprite2.get(), 30, 40, Rect(0, 0, 48, 40), Rect(0, 0, 60, 70), Color::White, 0); }, 20},
      // Between pixels both sides filter: the edge pixels differ.
      {"BltF between pixels", [&](D3DInterface& d) { d.BltF(photo.get(), 30.5f, 40.25f, Rect(0, 0, 64, 64), clip, tint, 0); },
       [&](MemoryImage& m) { m.BltF(photo2.get(), 30.5f, 40.25f, Rect(0, 0, 64, 64), clip, tint, 0); }, 260},
      // Area averaging against the device's linear filter: a few percent of
      // the 15,000 pixels differ a little more than the distance.
      {"StretchBlt smooth", [&](D3DInterface& d) { d.StretchBlt(photo.get(), Rect(10, 10, 150, 100), Rect(0, 0, 64, 64), clip, Color::White, 0, false, false); },
       [&](MemoryImage& m) { m.StretchBlt(photo2.get(), Rect(10, 10, 150, 100), Rect(0, 0, 64, 64), clip, Color::White, 0, false); }, 500},
      {"BltMirror", [&](D3DInterface& d) { d.BltMirror(photo.get(), 100, 50, Rect(0, 0, 64, 64), Color::White, 0); },
       [&](MemoryImage& m) {
         for (int y = 0; y < 64; ++y)
           for (int x = 0; x < 64; ++x) m.GetBits()[(50 + y) * 320 + 100 + 63 - x] = photo2->GetBits()[y * 64 + x];
         m.BitsChanged();
       }, 0},
      {"FillRect", [&](D3DInterface& d) { d.FillRect(Rect(5, 7, 100, 50), tint, 0); },
       [&](MemoryImage& m) { m.FillRect(Rect(5, 7, 100, 50), tint, 0); }, 0},
      {"PolyFill", [&](D3DInterface& d) { d.PolyFill(poly, 5, &clip, tint, 0, 0, 0); },
       [&](MemoryImage& m) {
         // Pixel centres inside the polygon, blended over black.
         for (int y = 0; y < 240; ++y)
           for (int x = 0; x < 320; ++x) {
             bool inside = false;
             for (int i = 0, j = 4; i < 5; j = i++)
               if ((poly[i].y > y) != (poly[j].y > y) &&
                   x < (poly[j].x - poly[i].x) * double(y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
                 inside = !inside;
             if (inside)
               m.GetBits()[y * 320 + x] = 0xFF000000u | uint32_t(255 * 180 / 255) << 16 | uint32_t(200 * 180 / 255) << 8 |
                                          uint32_t(100 * 180 / 255);
           }
         m.BitsChanged();
       }, 200},
      {"DrawLine", [&](D3DInterface& d) { d.DrawLine(10, 10, 200, 10, Color::White, 0); },
       [&](MemoryImage& m) { m.DrawLine(10, 10, 200, 10, Color::White, 0); }, 2},
      {"BltRotated", [&](D3DInterface& d) { d.BltRotated(photo.get(), 100, 60, clip, Color::White, 0, 32, 32, Rect(0, 0, 64, 64), 0.5); },
       [&](MemoryImage& m) { m.BltRotated(photo2.get(), 100, 60, Rect(0, 0, 64, 64), clip, Color::White, 0, 0.5, 32, 32); }, 512},
      {"BltMatrix", [&](D3DInterface& d) { d.BltTransformed(photo.get(), &clip, Color::White, 0, Rect(0, 0, 64, 64), turned, false, 160, 120, true); },
       [&](MemoryImage& m) { m.BltMatrix(photo2.get(), 160, 120, turned, clip, Color::White, 0, Rect(0, 0, 64, 64), false); }, 60},
      {"BltMatrix tinted, part", [&](D3DInterface& d) { d.BltTransformed(sprite.get(), &clip, tint, 0, Rect(8, 4, 32, 30), turned, false, 100, 80, true); },
       [&](MemoryImage& m) { m.BltMatrix(sprite2.get(), 100, 80, turned, clip, tint, 0, Rect(8, 4, 32, 30), false); }, 60},
      {"BltTrianglesTex", [&](D3DInterface& d) { d.BltTrianglesTex(photo.get(), pair, 2, Color::White, 0, 20, 30, false); },
       [&](MemoryImage& m) { m.BltTrianglesTex(photo2.get(), pair, 2, clip, Color::White, 0, 20, 30, false); }, 60},
      {"BltTrianglesTex, vertex colours", [&](D3DInterface& d) { d.BltTrianglesTex(sprite.get(), shaded, 1, Color::White, 0, 0, 0, false); },
       [&](MemoryImage& m) { m.BltTrianglesTex(sprite2.get(), shaded, 1, clip, Color::White, 0, 0, 0, false); }, 60},
      {"FillQuadMatrix", [&](D3DInterface&) { FillQuadMatrix(&screen, placed, Quad(Rect(-30, -20, 60, 40))); },
       [&](MemoryImage& m) {
         Graphics g(&m);
         g.SetColor(screen.GetColor());
         FillQuadMatrix(&g, placed, Quad(Rect(-30, -20, 60, 40)));
       }, 60},
      {"DrawImageQuad", [&](D3DInterface&) { DrawImageQuad(&screen, photo.get(), placed, Quad(Rect(-32, -32, 64, 64)), Rect(0, 0, 64, 64)); },
       [&](MemoryImage& m) {
         Graphics g(&m);
         g.SetColor(screen.GetColor());
         DrawImageQuad(&g, photo2.get(), placed, Quad(Rect(-32, -32, 64, 64)), Rect(0, 0, 64, 64));
       }, 60},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    D3D().Flush();
    ASSERT_TRUE(D3D().PreDraw());  // clears to black
    op.d3d(D3D());
    ddraw::Frame frame = Picture();
    ASSERT_TRUE(D3DLastError.empty()) << D3DLastError;
    MemoryImage soft;
    soft.Create(320, 240);
    soft.SetTransAlpha(false, false);  // an opaque screen, as the display's image
    std::fill(soft.GetBits(), soft.GetBits() + 320 * 240, 0xFF000000u);
    soft.BitsChanged();
    op.software(soft);
    const uint32_t* s = soft.GetBits();
    int off = 0, worst = 0, drawn = 0, shown = 0;
    for (int i = 0; i < 320 * 240; ++i) {
      const int d = ColorDistanceSq(frame.pixels[i], s[i]);
      worst = std::max(worst, d);
      if (d > 3 * 12 * 12) ++off;
      drawn += (s[i] & 0xFFFFFF) != 0;
      shown += (frame.pixels[i] & 0xFFFFFF) != 0;
    }
    EXPECT_LE(off, op.edgeAllowance) << "worst distance " << worst;
    // Both sides drew the operation (an empty picture on both would agree).
    EXPECT_GT(drawn, 100);
    EXPECT_GT(shown, 100);
  }
  // The matrix blit is centred on its offsets; triangles cover their area.
  Matrix3 matrix;
  matrix.Scale(1.5f, 1.5f);
  matrix.RotateRad(0.3f);
  D3D().Flush();
  ASSERT_TRUE(D3D().PreDraw());
  D3D().BltTransformed(photo.get(), &clip, Color::White, 0, Rect(0, 0, 64, 64), matrix, false, 160, 120, true);
  TriVertex tris[1][3] = {{{10, 150, 0, 0, 0}, {60, 150, 1, 0, 0}, {10, 200, 0, 1, 0}}};
  D3D().BltTrianglesTex(photo.get(), tris, 1, Color::White, 0, 0, 0, false);
  ddraw::Frame f = Picture();
  EXPECT_LE(ColorDistanceSq(f.At(160, 120), Gradient(32, 32)), 3 * 12 * 12) << std::hex << f.At(160, 120);
  EXPECT_LE(ColorDistanceSq(f.At(10, 150), Gradient(0, 0)), 3 * 12 * 12) << std::hex << f.At(10, 150);
  EXPECT_EQ(f.At(60, 199), 0u);  // outside the triangle
}

// Text in a system font on the screen that Direct3D draws: drawn in its place
// among the frame's draws, with what was drawn before it kept.
TEST_F(D3DDisplayTest, SystemFontTextDrawsOnTheThreeDScreen) {
  Start3D();
  Graphics g(display->GetScreenImage());
  g.SetColor(Color(0, 0, 255, 255));
  const KiteVector2 whole[4] = {{0, 0}, {320, 0}, {320, 240}, {0, 240}};
  FillQuadD3D(&g, whole);
  SysFont font("DejaVu Sans", 16, true, false, false);
  g.Translate(10, 10);
  font.DrawString(&g, 10, 30, L"Mill", Color(255, 255, 255), g.mClipRect);
  g.Translate(-10, -10);
  g.SetColor(Color(0, 255, 0, 255));
  const KiteVector2 corner[4] = {{200, 200}, {240, 200}, {240, 230}, {200, 230}};
  FillQuadD3D(&g, corner);
  ASSERT_TRUE(D3DLastError.empty()) << D3DLastError;
  ddraw::Frame f = Picture();
  int white = 0, blue = 0;
  const int textWidth = font.StringWidth(L"Mill");
  for (int y = 40 - font.GetAscent(); y < 40 - font.GetAscent() + font.GetHeight(); ++y)
    for (int x = 20; x < 20 + textWidth; ++x) {
      const uint32_t p = f.At(x, y) & 0xFFFFFF;
      white += ColorDistanceSq(p, 0xFFFFFF) <= 3 * 8 * 8;
      blue += p == 0x0000FF;
    }
  EXPECT_GT(white, 30);  // the stems of M, i, l, l
  EXPECT_GT(blue, 30);   // and the background between them
  EXPECT_EQ(f.At(300, 10) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(f.At(220, 215) & 0xFFFFFF, 0x00FF00u);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(f.At(x, 35) & 0xFFFFFF, 0x0000FFu) << x;  // left of the text
}

}  // namespace
