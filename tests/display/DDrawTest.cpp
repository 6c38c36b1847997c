// The DirectDraw stand-in: formats, locks, blits, flips, clippers, lost
// surfaces, modes and what reaches the screen.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#include <thread>

#include "../HeadlessDisplay.h"
#include "platform/Clock.h"
#include "platform/DDraw.h"
#include "platform/Present.h"
#include "platform/Process.h"

namespace {

struct Formats {
  const char* name;
  ddraw::Format format;
  DWORD bits;
};

// Fixture shared by the DirectDraw tests. SetUp gives each test a 32-bit XRGB desktop and three
// offered sizes. Surfaces made through Make, MakeOk or FlipPrimary are recorded in surfaces, and
// TearDown releases them before the two DirectDraw interfaces. A test that releases surfaces
// itself must clear the vector as well, or TearDown would release them a second time.
class DDrawTest : public ::testing::Test {
 protected:
  // Starts from a fresh headless desktop and then fixes the desktop format and mode list. A test
  // that needs another format or list overwrites GetConfig before calling Create, because the
  // objects read the configuration when they are used.
  void SetUp() override {
    Kite::testsetup::ResetHeadlessDesktop();
    ddraw::GetConfig().desktopFormat = ddraw::Format::Xrgb8888();
    ddraw::GetConfig().modes = {{640, 480}, {800, 600}, {1024, 768}};
  }
  // Surfaces are released before the DirectDraw objects that made them. The IsExclusive check then
  // confirms that giving up the last object also gave up the exclusive full-screen level. The
  // configuration and system settings are reset last, so that fault hooks and modes do not leak
  // into the next test.
  void TearDown() override {
    for (auto* s : surfaces) s->Release();
    if (dd7) dd7->Release();
    if (dd) dd->Release();
    EXPECT_FALSE(ddraw::IsExclusive());
    ddraw::ResetConfig();
    platform::ResetSystemSettings();
  }

  // Gets IDirectDraw7 through DirectDrawCreateEx and the older IDirectDraw interface from it
  // through QueryInterface. Both references are held and released on their own. Cooperative levels
  // and display modes go through dd and surface creation through dd7. An ASSERT failing here
  // returns only from this helper, not from the calling test.
  void Create() {
    void* out = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DD_OK);
    dd7 = static_cast<IDirectDraw7*>(out);
    ASSERT_EQ(dd7->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&dd)), DD_OK);
  }
  // Returns the HRESULT so that failure cases can be compared. Only a successful surface is
  // recorded, so a failed creation leaves nothing for TearDown to release.
  HRESULT Make(DWORD caps, int w, int h, IDirectDrawSurface7** out) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    // With w of 0 the size flags are left out. This is how a primary is requested, since it takes
    // the display's size. For an offscreen surface the same request fails with
    // DDERR_INVALIDPARAMS, as CreateSurfaceFailures shows.
    desc.dwFlags = DDSD_CAPS | (w ? DDSD_WIDTH | DDSD_HEIGHT : 0);
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = caps;
    HRESULT hr = dd7->CreateSurface(&desc, out, nullptr);
    if (hr == DD_OK) surfaces.push_back(*out);
    return hr;
  }
  // Expects success without aborting the test, so the result is nullptr when creation fails.
  IDirectDrawSurface7* MakeOk(DWORD caps, int w, int h) {
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(Make(caps, w, h, &s), DD_OK);
    return s;
  }
  // Needs Create first, since it goes through dd. The defaults of 800 by 600 are the size the flip
  // tests check their presented frames against.
  void FullScreen(DWORD bits, int w = 800, int h = 600) {
    ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(w, h, bits), DD_OK);
  }
  // Creates a complex flipping primary with one back buffer and fetches that buffer by its
  // DDSCAPS_BACKBUFFER capability. Both surfaces are recorded, because GetAttachedSurface hands
  // out a reference of its own that TearDown must release. This needs the exclusive full-screen
  // level that FullScreen sets.
  IDirectDrawSurface7* FlipPrimary(IDirectDrawSurface7** back) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface7* primary = nullptr;
    EXPECT_EQ(dd7->CreateSurface(&desc, &primary, nullptr), DD_OK);
    surfaces.push_back(primary);
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    EXPECT_EQ(primary->GetAttachedSurface(&caps, back), DD_OK);
    surfaces.push_back(*back);
    return primary;
  }
  // dwSize must be filled in before GetSurfaceDesc, as for every DirectDraw description passed in.
  static DDSURFACEDESC2 Desc(IDirectDrawSurface7* s) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    EXPECT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    return d;
  }
  // Writes one pixel value through a lock.
  static void Poke(IDirectDrawSurface7* s, int x, int y, uint32_t v) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    // Rows are stepped by lPitch, not by width times bytes per pixel, because rows may be padded.
    // The pixel's offset is x times the byte count of the format. Only that many bytes are copied
    // from the start of v, which holds its low bytes on a little-endian machine. For example, at
    // 16 bits x = 32 lands at byte 64 and two bytes are written.
    auto* row = static_cast<uint8_t*>(d.lpSurface) + static_cast<size_t>(y) * d.lPitch;
    std::memcpy(row + x * (d.ddpfPixelFormat.dwRGBBitCount / 8), &v, d.ddpfPixelFormat.dwRGBBitCount / 8);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  }
  // Mirrors Poke under a read-only lock. v starts at zero, so the unused high bytes stay zero for
  // 8-, 16- and 24-bit pixels.
  static uint32_t Peek(IDirectDrawSurface7* s, int x, int y) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    uint32_t v = 0;
    auto* row = static_cast<uint8_t*>(d.lpSurface) + static_cast<size_t>(y) * d.lPitch;
    std::memcpy(&v, row + x * (d.ddpfPixelFormat.dwRGBBitCount / 8), d.ddpfPixelFormat.dwRGBBitCount / 8);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    return v;
  }

  // Non-null window handle, used only as the argument to SetCooperativeLevel. The exclusive
  // full-screen level rejects a null window.
  HWND kWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(0x5151));
  IDirectDraw7* dd7 = nullptr;
  IDirectDraw* dd = nullptr;
  std::vector<IDirectDrawSurface7*> surfaces;
};

// For each desktop format, the primary and a system-memory offscreen surface both report the
// display's bit count and channel masks. The fifth case keeps a 32-bit desktop but switches to a
// 16-bit full-screen mode, and then expects 565 masks.
TEST_F(DDrawTest, SurfacesTakeTheDisplayFormatWithItsMasksAndAPaddedPitch) {
  struct Case {
    ddraw::Format desktop;
    bool fullScreen16;
    DWORD bits, r, g, b;
    uint32_t white;    // the format's white
    uint32_t redOnly;  // full red
  } cases[] = {
      {ddraw::Format::Xrgb8888(), false, 32, 0xFF0000, 0xFF00, 0xFF, 0xFFFFFF, 0xFF0000},
      {ddraw::Format::Rgb565(), false, 16, 0xF800, 0x7E0, 0x1F, 0xFFFF, 0xF800},
      {ddraw::Format::Rgb555(), false, 16, 0x7C00, 0x3E0, 0x1F, 0x7FFF, 0x7C00},
      {ddraw::Format::Rgb888(), false, 24, 0xFF0000, 0xFF00, 0xFF, 0xFFFFFF, 0xFF0000},
      {ddraw::Format::Xrgb8888(), true, 16, 0xF800, 0x7E0, 0x1F, 0xFFFF, 0xF800},  // 16-bit full-screen mode
  };
  // Each case creates and then fully releases its own objects, and nulls the pointers. The next
  // case's Create then starts from the new desktop format, and TearDown does not release anything
  // twice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    ddraw::GetConfig().desktopFormat = c.desktop;
    Create();
    IDirectDrawSurface7* primary;
    if (c.fullScreen16) {
      FullScreen(16);
      IDirectDrawSurface7* back = nullptr;
      primary = FlipPrimary(&back);
      // A green mask of 0x7E0 distinguishes 565 from 555, whose green mask is 0x3E0.
      EXPECT_EQ(Desc(back).ddpfPixelFormat.dwGBitMask, 0x7E0u);
    } else {
      ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
      primary = MakeOk(DDSCAPS_PRIMARYSURFACE, 0, 0);
    }
    // The odd width of 33 and height of 7 make pitch padding and the last column and row
    // meaningful.
    IDirectDrawSurface7* plain = MakeOk(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 33, 7);
    for (IDirectDrawSurface7* s : {primary, plain}) {
      DDSURFACEDESC2 d = Desc(s);
      EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, c.bits);
      EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, c.r);
      EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.g);
      EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, c.b);
    }
    DDSURFACEDESC2 lock{};
    lock.dwSize = sizeof(lock);
    ASSERT_EQ(plain->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(lock.dwWidth, 33u);
    EXPECT_EQ(lock.dwHeight, 7u);
    // Worked values: 33 pixels are 132 bytes at 32 bits, 99 at 24 bits and 66 at 16 bits. The
    // pitch must exceed each of these.
    EXPECT_GT(lock.lPitch, static_cast<LONG>(33 * c.bits / 8));  // rows must be stepped by the pitch
    EXPECT_NE(lock.lpSurface, nullptr);
    EXPECT_EQ(lock.ddpfPixelFormat.dwGBitMask, c.g);
    ASSERT_EQ(plain->Unlock(nullptr), DD_OK);
    // The read-back widens each channel: full channels become 255.
    Poke(plain, 32, 6, c.white);
    Poke(plain, 0, 1, c.redOnly);
    // CaptureSurface turns each format into 0xRRGGBB. For example, 565 white 0xFFFF and 555 white
    // 0x7FFF both come back as 0xFFFFFF. Pixel (1,1) was never written and reads 0, so a new
    // surface starts zeroed.
    ddraw::Frame f = ddraw::CaptureSurface(plain);
    EXPECT_EQ(f.At(32, 6), 0xFFFFFFu);
    EXPECT_EQ(f.At(0, 1), 0xFF0000u);
    EXPECT_EQ(f.At(1, 1), 0u);
    for (auto* s : surfaces) s->Release();
    surfaces.clear();
    dd7->Release();
    dd->Release();
    dd7 = nullptr;
    dd = nullptr;
  }
}

// With the padding set to 0 the pitch is exactly width times 4 on the 32-bit desktop: 8 pixels
// give 32 bytes and 3 pixels give 12.
TEST_F(DDrawTest, PitchPaddingCanBeTurnedOff) {
  ddraw::GetConfig().pitchPadding = 0;
  Create();
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(Desc(MakeOk(DDSCAPS_OFFSCREENPLAIN, 8, 2)).lPitch, 32);
  EXPECT_EQ(Desc(MakeOk(DDSCAPS_OFFSCREENPLAIN, 3, 2)).lPitch, 12);
}

// Walks the creation errors in order. No cooperative level gives NOCOOPERATIVELEVELSET. Both
// memory kinds at once give INVALIDCAPS, no size gives INVALIDPARAMS, and a width of 20000 gives
// TOOBIGSIZE. A second primary gives PRIMARYSURFACEALREADYEXISTS.
TEST_F(DDrawTest, CreateSurfaceFailures) {
  Create();
  IDirectDrawSurface7* s = nullptr;
  EXPECT_EQ(Make(DDSCAPS_OFFSCREENPLAIN, 4, 4, &s), DDERR_NOCOOPERATIVELEVELSET);
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY, 4, 4, &s), DDERR_INVALIDCAPS);
  EXPECT_EQ(Make(DDSCAPS_OFFSCREENPLAIN, 0, 0, &s), DDERR_INVALIDPARAMS);
  EXPECT_EQ(Make(DDSCAPS_OFFSCREENPLAIN, 20000, 4, &s), DDERR_TOOBIGSIZE);
  MakeOk(DDSCAPS_PRIMARYSURFACE, 0, 0);
  EXPECT_EQ(Make(DDSCAPS_PRIMARYSURFACE, 0, 0, &s), DDERR_PRIMARYSURFACEALREADYEXISTS);
  // A flipping primary needs the exclusive mode.
  surfaces.back()->Release();
  // The pop matches the Release, so TearDown does not release the first primary again.
  surfaces.pop_back();
  EXPECT_EQ(Make(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX, 0, 0, &s), DDERR_NOEXCLUSIVEMODE);
  // Video memory runs out; system memory does not.
  ddraw::GetConfig().videoMemory = 100 * 1024;
  EXPECT_EQ(Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 200, 200, &s), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(Make(DDSCAPS_PRIMARYSURFACE, 0, 0, &s), DDERR_OUTOFVIDEOMEMORY);
  IDirectDrawSurface7* sys = MakeOk(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 200, 200);
  EXPECT_TRUE(Desc(sys).ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
  // Without a memory choice a surface goes to system memory once video memory is full.
  IDirectDrawSurface7* either = MakeOk(DDSCAPS_OFFSCREENPLAIN, 200, 200);
  EXPECT_TRUE(Desc(either).ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
  // The fault hook decides by description.
  ddraw::GetConfig().videoMemory = 64u << 20;
  ddraw::GetConfig().faults.createSurface = [](const DDSURFACEDESC2& d) {
    return (d.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) ? DDERR_OUTOFVIDEOMEMORY : DD_OK;
  };
  EXPECT_EQ(Make(DDSCAPS_PRIMARYSURFACE, 0, 0, &s), DDERR_OUTOFVIDEOMEMORY);
  MakeOk(DDSCAPS_OFFSCREENPLAIN, 4, 4);
}

// Full-screen without exclusive is invalid, and exclusive needs a window. A mode change needs the
// exclusive level first. The fault fields make the next call fail with the given code until they
// are set back to DD_OK.
TEST_F(DDrawTest, CooperativeLevelsAndDisplayModes) {
  Create();
  EXPECT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd->SetDisplayMode(800, 600, 16), DDERR_NOEXCLUSIVEMODE);
  ddraw::GetConfig().faults.fullScreenCooperativeLevel = DDERR_NOEXCLUSIVEMODE;
  EXPECT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_NOEXCLUSIVEMODE);
  ddraw::GetConfig().faults.fullScreenCooperativeLevel = DD_OK;
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  EXPECT_TRUE(ddraw::IsExclusive());
  // A second object cannot take the display.
  void* other = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, &other, IID_IDirectDraw7, nullptr), DD_OK);
  auto* dd2 = static_cast<IDirectDraw7*>(other);
  // Exclusive ownership is held across DirectDraw objects, so a second object fails even with the
  // same window.
  EXPECT_EQ(dd2->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_EXCLUSIVEMODEALREADYSET);
  dd2->Release();

  // The SetUp list offers 16 and 32 bits at listed sizes only, so 24 bits and a width of 801 are
  // rejected as INVALIDMODE.
  EXPECT_EQ(dd->SetDisplayMode(800, 600, 24), DDERR_INVALIDMODE);
  EXPECT_EQ(dd->SetDisplayMode(801, 600, 16), DDERR_INVALIDMODE);
  ddraw::GetConfig().faults.setDisplayMode = DDERR_UNSUPPORTED;
  EXPECT_EQ(dd->SetDisplayMode(800, 600, 16), DDERR_UNSUPPORTED);
  ddraw::GetConfig().faults.setDisplayMode = DD_OK;
  ASSERT_EQ(dd->SetDisplayMode(800, 600, 16), DD_OK);
  // After a 16-bit mode both the DirectDraw view and EnumDisplaySettings report 800 wide at 16
  // bits, with 565 as the current format.
  EXPECT_EQ(ddraw::CurrentMode(), (ddraw::Mode{800, 600}));
  EXPECT_EQ(ddraw::CurrentFormat(), ddraw::Format::Rgb565());
  DEVMODEA mode{};
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 800u);
  EXPECT_EQ(mode.dmBitsPerPel, 16u);
  // The desktop size is always offered.
  ASSERT_EQ(dd->SetDisplayMode(1024, 768, 32), DD_OK);
  // Back to the desktop with the normal level.
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
  // Returning to DDSCL_NORMAL drops the exclusive level and puts back the desktop's 1024 by 768
  // XRGB mode, not the last mode that was set.
  EXPECT_FALSE(ddraw::IsExclusive());
  EXPECT_EQ(ddraw::CurrentMode(), (ddraw::Mode{1024, 768}));
  EXPECT_EQ(ddraw::CurrentFormat(), ddraw::Format::Xrgb8888());
}

// Only width and depth are compared, not height. The configured 800 and 960 come first, then the
// 1024-wide desktop size. Each size is listed at 16 and then 32 bits before enumeration returns
// false.
TEST_F(DDrawTest, EnumDisplaySettingsListsEachSizeAtBothDepthsThenEnds) {
  ddraw::GetConfig().modes = {{800, 600}, {960, 600}};
  std::vector<std::pair<int, int>> seen;
  DEVMODEA mode{};
  for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
    seen.push_back({static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmBitsPerPel)});
    // Stops a runaway enumeration that never returns false.
    ASSERT_LT(i, 100u);
  }
  std::vector<std::pair<int, int>> expected = {{800, 16}, {800, 32}, {960, 16}, {960, 32}, {1024, 16}, {1024, 32}};
  EXPECT_EQ(seen, expected);
}

// The frequency comes from the configuration, and 0 makes the call fail rather than report 0.
TEST_F(DDrawTest, MonitorFrequencyComesFromTheConfigurationAndMayFail) {
  Create();
  DWORD hz = 0;
  ddraw::GetConfig().monitorFrequency = 75;
  EXPECT_EQ(dd->GetMonitorFrequency(&hz), DD_OK);
  EXPECT_EQ(hz, 75u);
  ddraw::GetConfig().monitorFrequency = 0;
  EXPECT_TRUE(FAILED(dd->GetMonitorFrequency(&hz)));
}

// The variable is read when ResetConfig runs. Unsetting it before the read clears any inherited
// value. Reading the field after unsetting it again shows that 85 was kept. The second reset,
// without the variable, falls back to 60.
TEST_F(DDrawTest, MonitorFrequencyDefaultsToTheConfiguredHeadlessRate) {
  unsetenv("KITE_REFRESH_RATE");
  setenv("KITE_REFRESH_RATE", "85", 1);
  ddraw::ResetConfig();
  unsetenv("KITE_REFRESH_RATE");
  EXPECT_EQ(ddraw::GetConfig().monitorFrequency, 85);
  ddraw::ResetConfig();
  EXPECT_EQ(ddraw::GetConfig().monitorFrequency, 60);
}

// Unlock without a lock gives NOTLOCKED, and a second Lock gives SURFACEBUSY. A locked surface
// also cannot be the source of a blit.
TEST_F(DDrawTest, LocksNestNeverAndUnlockNeedsALock) {
  Create();
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface7* s = MakeOk(DDSCAPS_OFFSCREENPLAIN, 10, 10);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof(d);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  IDirectDrawSurface7* other = MakeOk(DDSCAPS_OFFSCREENPLAIN, 10, 10);
  EXPECT_EQ(other->Blt(nullptr, s, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  RECT part{2, 3, 5, 6};
  // For a rectangle lock, lpSurface points at the rectangle's top-left pixel, so the 32-bit write
  // lands at (2,3). Right and bottom are exclusive, so {5,5,11,6} reaches past the 10-pixel width.
  ASSERT_EQ(s->Lock(&part, &d, DDLOCK_WAIT, nullptr), DD_OK);
  *static_cast<uint32_t*>(d.lpSurface) = 0x123456;
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  EXPECT_EQ(Peek(s, 2, 3), 0x123456u);
  RECT outside{5, 5, 11, 6};
  EXPECT_EQ(s->Lock(&outside, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
}

// RECT right and bottom are exclusive. Without a clipper, any destination outside the surface is
// an error. With a clipper it is trimmed, and a destination wholly outside the surface is accepted
// with nothing drawn. The source rectangle is checked either way, so a crossing source fails even
// with a clipper.
TEST_F(DDrawTest, BltSucceedsOrFailsAsDirectDrawDoes) {
  Create();
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface7* src = MakeOk(DDSCAPS_OFFSCREENPLAIN, 16, 16);
  IDirectDrawSurface7* dst = MakeOk(DDSCAPS_OFFSCREENPLAIN, 32, 32);
  IDirectDrawSurface7* clipped = MakeOk(DDSCAPS_OFFSCREENPLAIN, 32, 32);
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(clipped->SetClipper(clipper), DD_OK);
  clipper->Release();  // the surface keeps it
  struct Case {
    const char* what;
    bool toClipped;
    RECT dest, source;
    HRESULT expected;
  } cases[] = {
      {"inside", false, {0, 0, 16, 16}, {0, 0, 16, 16}, DD_OK},
      {"dest crosses right edge", false, {20, 0, 36, 16}, {0, 0, 16, 16}, DDERR_INVALIDRECT},
      {"dest above top", false, {0, -1, 16, 15}, {0, 0, 16, 16}, DDERR_INVALIDRECT},
      {"dest crosses, clipper", true, {20, 0, 36, 16}, {0, 0, 16, 16}, DD_OK},
      {"dest wholly off, clipper", true, {40, 40, 56, 56}, {0, 0, 16, 16}, DD_OK},
      {"source crosses", false, {0, 0, 16, 16}, {8, 8, 24, 24}, DDERR_INVALIDRECT},
      {"source crosses, clipper", true, {0, 0, 16, 16}, {8, 8, 24, 24}, DDERR_INVALIDRECT},
      {"empty dest", false, {4, 4, 4, 8}, {0, 0, 16, 16}, DDERR_INVALIDRECT},
      {"inverted source", false, {0, 0, 16, 16}, {16, 0, 0, 16}, DDERR_INVALIDRECT},
      {"stretch", false, {0, 0, 32, 32}, {0, 0, 16, 16}, DD_OK},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    IDirectDrawSurface7* target = c.toClipped ? clipped : dst;
    EXPECT_EQ(target->Blt(&c.dest, src, &c.source, DDBLT_WAIT, nullptr), c.expected);
  }
  // A null source without any fill flag is INVALIDPARAMS, and DDBLT_KEYSRC on a source with no key
  // set is NOCOLORKEY.
  EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
  // Surfaces of different formats do not mix.
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = desc.dwHeight = 16;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  // Aggregate in member order: size, flags, FourCC, bit count, then the red, green, blue and alpha
  // masks. A 16-bit 565 source against a 32-bit destination is refused with INVALIDPIXELFORMAT.
  desc.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
  IDirectDrawSurface7* s565 = nullptr;
  ASSERT_EQ(dd7->CreateSurface(&desc, &s565, nullptr), DD_OK);
  surfaces.push_back(s565);
  EXPECT_EQ(dst->Blt(nullptr, s565, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
}

TEST_F(DDrawTest, BltCopiesClipsStretchesAndSkipsTheColourKey) {
  Create();
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface7* src = MakeOk(DDSCAPS_OFFSCREENPLAIN, 2, 2);
  Poke(src, 0, 0, 0x111111);
  Poke(src, 1, 0, 0x222222);
  Poke(src, 0, 1, 0x333333);
  Poke(src, 1, 1, 0x444444);
  IDirectDrawSurface7* dst = MakeOk(DDSCAPS_OFFSCREENPLAIN, 8, 8);
  // The 2 by 2 source is stretched into 4 by 4 at (2,2). Destination x maps to (x - 2) * 2 / 4, so
  // x = 4 reads source column 1 (0x222222), and (5,5) reads source (1,1) (0x444444). (6,6) lies
  // past the exclusive right edge and stays 0.
  RECT d{2, 2, 6, 6};
  ASSERT_EQ(dst->Blt(&d, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  ddraw::Frame f = ddraw::CaptureSurface(dst);
  EXPECT_EQ(f.At(2, 2), 0x111111u);
  EXPECT_EQ(f.At(3, 3), 0x111111u);
  EXPECT_EQ(f.At(4, 2), 0x222222u);
  EXPECT_EQ(f.At(5, 5), 0x444444u);
  EXPECT_EQ(f.At(6, 6), 0u);
  EXPECT_EQ(f.At(1, 2), 0u);

  // Keyed copy: the key colour leaves the destination as it was.
  DDCOLORKEY key{0x222222, 0x222222};
  // Source pixel (1,0) equals the key, so the destination keeps the 0xABCDEF written there
  // beforehand.
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  IDirectDrawSurface7* keyed = MakeOk(DDSCAPS_OFFSCREENPLAIN, 2, 2);
  Poke(keyed, 1, 0, 0xABCDEF);
  ASSERT_EQ(keyed->Blt(nullptr, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  f = ddraw::CaptureSurface(keyed);
  EXPECT_EQ(f.At(0, 0), 0x111111u);
  EXPECT_EQ(f.At(1, 0), 0xABCDEFu);
  EXPECT_EQ(f.At(1, 1), 0x444444u);

  // A clipper trims what leaves the surface and keeps the source aligned.
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  IDirectDrawSurface7* small = MakeOk(DDSCAPS_OFFSCREENPLAIN, 3, 3);
  small->SetClipper(clipper);
  clipper->Release();
  // Column -1 is clipped away, but the mapping still starts from the unclipped left edge.
  // Destination x = 0 reads source x 0 + (0 - (-1)) * 2 / 2 = 1, the right column, at source row
  // 0.
  RECT crossing{-1, 2, 1, 4};
  ASSERT_EQ(small->Blt(&crossing, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  f = ddraw::CaptureSurface(small);
  EXPECT_EQ(f.At(0, 2), 0x222222u);  // the source's right column
  EXPECT_EQ(f.At(1, 2), 0u);

  // A blit within one surface reads the source before writing.
  RECT from{2, 2, 6, 6}, to{3, 2, 7, 6};
  ASSERT_EQ(dst->Blt(&to, dst, &from, DDBLT_WAIT, nullptr), DD_OK);
  f = ddraw::CaptureSurface(dst);
  EXPECT_EQ(f.At(3, 2), 0x111111u);
  EXPECT_EQ(f.At(5, 2), 0x222222u);
  EXPECT_EQ(f.At(6, 2), 0x222222u);
}

// Every blit against the rule worked out here, pixel for pixel over the whole
// destination: destination pixel (x, y) of D takes the source pixel
// (S.left + (x - D.left) * sw / dw, S.top + (y - D.top) * sh / dh), a pixel
// of the key's value leaves it as it was, and nothing outside the clipped
// rectangle changes. Each pixel size, odd sizes and offsets, copies,
// stretches up and down by uneven ratios, keys, clipped edges and a blit
// within one surface.
TEST_F(DDrawTest, BltTakesEachPixelFromWhereItsOffsetScalesTo) {
  // P8 is built as a texture with zero masks. The other kinds are plain surfaces with explicit
  // 16-, 24- and 32-bit masks.
  Create();
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  struct Kind {
    const char* name;
    DWORD flags, bits, r, g, b, caps;
  } kinds[] = {
      {"P8", DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, DDSCAPS_TEXTURE},
      {"565", DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, DDSCAPS_OFFSCREENPLAIN},
      {"888", DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, DDSCAPS_OFFSCREENPLAIN},
      {"X888", DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, DDSCAPS_OFFSCREENPLAIN},
  };
  struct Case {
    const char* what;
    RECT dest, source;
    bool keyed, clipped, self;
  } cases[] = {
      {"copy", {3, 2, 10, 9}, {1, 1, 8, 8}, false, false, false},
      {"copy of a whole row", {0, 4, 23, 5}, {0, 3, 23, 4}, false, false, false},
      {"stretch up unevenly", {1, 1, 22, 16}, {2, 1, 9, 7}, false, false, false},
      {"stretch up four times", {0, 0, 20, 16}, {3, 2, 8, 6}, false, false, false},
      {"stretch down", {2, 3, 7, 7}, {0, 0, 23, 17}, false, false, false},
      {"wider and shorter", {0, 5, 23, 8}, {4, 2, 11, 13}, false, false, false},
      {"keyed copy", {3, 2, 10, 9}, {1, 1, 8, 8}, true, false, false},
      {"keyed stretch", {1, 1, 22, 16}, {2, 1, 9, 7}, true, false, false},
      {"copy clipped on the left and below", {-4, 9, 15, 21}, {2, 1, 21, 13}, false, true, false},
      {"clipped on every side", {-5, -3, 27, 20}, {1, 1, 20, 15}, false, true, false},
      {"clipped and keyed", {-7, 4, 13, 23}, {0, 0, 9, 9}, true, true, false},
      {"within one surface", {5, 3, 19, 13}, {2, 1, 16, 11}, false, false, true},
      {"within one surface, stretched", {0, 0, 23, 17}, {4, 4, 11, 9}, false, false, true},
  };
  // Every surface gets an explicit pixel format rather than the desktop's, so source and
  // destination always match. Only created surfaces are recorded.
  auto makeOf = [&](const Kind& k, int w, int h) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = k.caps;
    desc.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), k.flags, 0, k.bits, k.r, k.g, k.b, 0};
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd7->CreateSurface(&desc, &s, nullptr), DD_OK);
    if (s != nullptr) surfaces.push_back(s);
    return s;
  };
  // Odd sizes of 23 by 17, and a fixed seed so the content, and any failing pixel, repeats from
  // run to run.
  const int W = 23, H = 17;
  std::mt19937 rng(23);
  for (const Kind& k : kinds) {
    auto make = [&](int w, int h) { return makeOf(k, w, h); };
    const int bpp = static_cast<int>(k.bits / 8);
    // A surface's pixels as bytes, rows without their padding.
    auto read = [&](IDirectDrawSurface7* s, int w, int h) {
      std::vector<uint8_t> out(static_cast<size_t>(w) * h * bpp);
      DDSURFACEDESC2 d{};
      d.dwSize = sizeof(d);
      EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
      for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<size_t>(y) * w * bpp,
                    static_cast<const uint8_t*>(d.lpSurface) + static_cast<size_t>(y) * d.lPitch,
                    static_cast<size_t>(w) * bpp);
      EXPECT_EQ(s->Unlock(nullptr), DD_OK);
      return out;
    };
    // Few values, so that the key is met often; 0x12 in every byte of it.
    auto fill = [&](IDirectDrawSurface7* s, int w, int h) {
      DDSURFACEDESC2 d{};
      d.dwSize = sizeof(d);
      ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
      for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(d.lpSurface) + static_cast<size_t>(y) * d.lPitch;
        for (int x = 0; x < w; ++x) {
          const uint8_t v = rng() % 3 == 0 ? 0x12 : static_cast<uint8_t>(rng());
          for (int i = 0; i < bpp; ++i) row[x * bpp + i] = v == 0x12 ? 0x12 : static_cast<uint8_t>(v + i * 7);
        }
      }
      ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    };
    // The key repeats 0x12 in each pixel byte, for example 0x1212 at 16 bits and 0x12121212 at 32
    // bits.
    uint32_t key = 0;
    for (int i = 0; i < bpp; ++i) key |= 0x12u << (8 * i);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.name) + ": " + c.what);
      IDirectDrawSurface7* src = make(W, H);
      IDirectDrawSurface7* dst = c.self ? src : make(W, H);
      ASSERT_TRUE(src != nullptr && dst != nullptr);
      fill(src, W, H);
      if (!c.self) fill(dst, W, H);
      if (c.clipped) {
        IDirectDrawClipper* clipper = nullptr;
        ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
        ASSERT_EQ(dst->SetClipper(clipper), DD_OK);
        clipper->Release();
      }
      DDCOLORKEY ck{key, key};
      // The key is set on every source but takes effect only in keyed cases, through DDBLT_KEYSRC.
      ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &ck), DD_OK);
      // For a blit within one surface both reads come from the same surface before the blit, so
      // the expectation is the read-before-write result.
      const std::vector<uint8_t> from = read(src, W, H);
      std::vector<uint8_t> want = read(dst, W, H);
      const RECT D = c.dest, S = c.source;
      const int dw = D.right - D.left, dh = D.bottom - D.top, sw = S.right - S.left, sh = S.bottom - S.top;
      // The loops run only over the destination rectangle trimmed to the surface, so pixels
      // outside it keep the values in want.
      for (int y = std::max<int>(D.top, 0); y < std::min<int>(D.bottom, H); ++y)
        for (int x = std::max<int>(D.left, 0); x < std::min<int>(D.right, W); ++x) {
          // Worked example from "stretch up unevenly": dw = 21 and sw = 7, so x = 4 gives sx = 2 +
          // 3 * 7 / 21 = 3. Also dh = 15 and sh = 6, so y = 9 gives sy = 1 + 8 * 6 / 15 = 4.
          // Integer division truncates, and the clipped cases start the offset at the unclipped
          // D.left.
          const int sx = S.left + (x - D.left) * sw / dw, sy = S.top + (y - D.top) * sh / dh;
          const uint8_t* p = from.data() + (static_cast<size_t>(sy) * W + sx) * bpp;
          uint32_t value = 0;
          // Assembles the pixel little-endian from its bytes, the same way the key was built, so
          // the two compare directly.
          for (int i = 0; i < bpp; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
          if (c.keyed && value == key) continue;
          std::memcpy(want.data() + (static_cast<size_t>(y) * W + x) * bpp, p, bpp);
        }
      RECT d = c.dest, s = c.source;
      ASSERT_EQ(dst->Blt(&d, src, &s, DDBLT_WAIT | (c.keyed ? DDBLT_KEYSRC : 0), nullptr), DD_OK);
      const std::vector<uint8_t> got = read(dst, W, H);
      ASSERT_EQ(got.size(), want.size());
      // Compares pixel by pixel. The index becomes coordinates as i / bpp % W and i / bpp / W.
      for (size_t i = 0; i < got.size(); i += bpp)
        ASSERT_EQ(std::memcmp(got.data() + i, want.data() + i, bpp), 0)
            << "pixel (" << i / bpp % W << ", " << i / bpp / W << ")";
    }
  }
  // A key wider than the pixels matches none of them: a keyed blit copies all.
  IDirectDrawSurface7* src = makeOf(kinds[1], 3, 3);
  IDirectDrawSurface7* dst = makeOf(kinds[1], 3, 3);
  ASSERT_TRUE(src != nullptr && dst != nullptr);
  Poke(src, 1, 1, 0x2345);
  Poke(dst, 1, 1, 0x7777);
  // The pixel 0x2345 is the low 16 bits of the 0x12345 key. A key cut down to the pixel width
  // would match and skip it, but the destination must end up with 0x2345.
  DDCOLORKEY wide{0x12345, 0x12345};
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &wide), DD_OK);
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  EXPECT_EQ(Peek(dst, 1, 1), 0x2345u);
}

// A flip presents exactly once and shows the full 800 by 600 frame with the back buffer's pixel.
// The back buffer then reads 0 at (5,5), since the buffers have swapped. Only the primary can
// flip. The presentToPrimary fault makes a flip or blit into the primary fail with SURFACELOST,
// while reading from the primary still works.
TEST_F(DDrawTest, FlipSwapsFrontAndBackAndNeedsTheExclusiveMode) {
  Create();
  FullScreen(32);
  IDirectDrawSurface7* back = nullptr;
  IDirectDrawSurface7* primary = FlipPrimary(&back);
  Poke(back, 5, 5, 0x00FF00);
  uint64_t before = ddraw::PresentCount();
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(ddraw::PresentCount(), before + 1);
  ddraw::Frame shown = ddraw::LastPresentedFrame();
  ASSERT_EQ(shown.width, 800);
  ASSERT_EQ(shown.height, 600);
  EXPECT_EQ(shown.At(5, 5), 0x00FF00u);
  EXPECT_EQ(Peek(back, 5, 5), 0u);
  EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
  ASSERT_EQ(dd->FlipToGDISurface(), DD_OK);
  EXPECT_EQ(Peek(primary, 5, 5), 0u);
  ddraw::GetConfig().faults.presentToPrimary = DDERR_SURFACELOST;
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(back->Blt(nullptr, primary, nullptr, DDBLT_WAIT, nullptr), DD_OK);  // only the primary fails
}

TEST_F(DDrawTest, EachPresentShowsOnlyItsOwnFrame) {
  // Presents reuse one frame buffer: a later present, also of another size,
  // must leave nothing of the earlier picture behind.
  Create();
  FullScreen(32);
  IDirectDrawSurface7* back = nullptr;
  IDirectDrawSurface7* primary = FlipPrimary(&back);
  Poke(back, 5, 5, 0x00FF00);
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(ddraw::LastPresentedFrame().At(5, 5), 0x00FF00u);
  // The back buffer now holds the blank buffer that was front before the first flip, so the second
  // frame has only the blue pixel.
  Poke(back, 7, 7, 0x0000FF);
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  ddraw::Frame second = ddraw::LastPresentedFrame();
  EXPECT_EQ(second.At(5, 5), 0u);
  EXPECT_EQ(second.At(7, 7), 0x0000FFu);

  // The old chain is released and cleared before the mode change, then rebuilt at 640 by 480 under
  // the exclusive level that is still held.
  for (auto* s : surfaces) s->Release();
  surfaces.clear();
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 32), DD_OK);
  primary = FlipPrimary(&back);
  Poke(back, 639, 479, 0xABCDEF);
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  ddraw::Frame smaller = ddraw::LastPresentedFrame();
  ASSERT_EQ(smaller.width, 640);
  ASSERT_EQ(smaller.height, 480);
  // (639,479) is the last pixel of the smaller frame. The exact vector size and the 0 at (7,7)
  // show that no part of the 800 by 600 frame remains.
  ASSERT_EQ(smaller.pixels.size(), 640u * 480u);
  EXPECT_EQ(smaller.At(639, 479), 0xABCDEFu);
  EXPECT_EQ(smaller.At(7, 7), 0u);
}

TEST_F(DDrawTest, AWaitingFlipHappensAtTheNextVerticalBlank) {
  Create();
  FullScreen(32);
  IDirectDrawSurface7* back = nullptr;
  IDirectDrawSurface7* primary = FlipPrimary(&back);
  // With the manual clock, a waiting flip moves the time to the first vertical blank strictly
  // after the start, rounded up to whole milliseconds. At 60 Hz, blanks fall every 16.67 ms: 1000
  // leads to 1016.7 and so 1017, and 1017 leads to 1033.3 and so 1034. At 100 Hz, 1005 leads to
  // 1010.
  platform::UseManualClock(true);
  struct Case {
    int rate;
    uint32_t start;
    DWORD flags;
    uint32_t after;
  };
  const Case cases[] = {
      {60, 1000, DDFLIP_WAIT, 1017},  // blanks at 1000, 1016.7, ...: the next one
      {60, 1017, DDFLIP_WAIT, 1034},
      {100, 1005, DDFLIP_WAIT, 1010},
      {60, 1000, 0, 1000},            // no wait asked for
      {0, 1000, DDFLIP_WAIT, 1000},   // no known rate: nothing to wait for
  };
  for (const Case& c : cases) {
    ddraw::GetConfig().monitorFrequency = c.rate;
    platform::SetManualClock(c.start);
    ASSERT_EQ(primary->Flip(nullptr, c.flags), DD_OK);
    EXPECT_EQ(timeGetTime(), c.after) << c.rate << " Hz from " << c.start;
  }
  platform::UseManualClock(false);
}

TEST_F(DDrawTest, LostSurfacesFailUntilRestored) {
  Create();
  FullScreen(16);
  IDirectDrawSurface7* back = nullptr;
  IDirectDrawSurface7* primary = FlipPrimary(&back);
  IDirectDrawSurface7* sys = MakeOk(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 800, 600);
  IDirectDrawSurface7* vid = MakeOk(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 64, 64);
  // Video-memory and display surfaces are lost, while the system-memory one is not. Lock, Blt and
  // Flip then fail with SURFACELOST.
  ddraw::LoseAllSurfaces();
  EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(vid->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(sys->IsLost(), DD_OK);  // system memory is never lost
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof(d);
  EXPECT_EQ(vid->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(back->Blt(nullptr, sys, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  // The back buffer cannot be restored by itself. Restoring the primary brings back its attached
  // back buffer, and blits and flips work again.
  EXPECT_EQ(back->Restore(), DDERR_INVALIDOBJECT);
  EXPECT_EQ(primary->Restore(), DD_OK);
  EXPECT_EQ(back->IsLost(), DD_OK);
  EXPECT_EQ(back->Blt(nullptr, sys, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);

  // A change of mode loses the display surfaces; they come back only in their mode.
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
  EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(sys->IsLost(), DD_OK);
  EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
  ASSERT_EQ(dd->SetDisplayMode(800, 600, 16), DD_OK);
  EXPECT_EQ(primary->Restore(), DD_OK);
}

TEST_F(DDrawTest, ChangesFromOtherThreadsWaitForTheCreatingThread) {
  Create();
  FullScreen(32);
  IDirectDrawSurface7* back = nullptr;
  IDirectDrawSurface7* primary = FlipPrimary(&back);
  IDirectDrawSurface7* dot = MakeOk(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 1, 1);
  Poke(dot, 0, 0, 0xFF00FF);
  uint64_t before = ddraw::PresentCount();
  // The worker's blit writes the primary's memory at once, as CaptureFrontBuffer shows. The
  // present stays pending because only the creating thread's PresentPending presents, which it
  // then does exactly once and clears the pending flag.
  std::thread worker([&] {
    RECT at{10, 20, 11, 21};
    EXPECT_EQ(primary->Blt(&at, dot, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ddraw::PresentPending();  // not the presenting thread: nothing happens
  });
  worker.join();
  EXPECT_EQ(ddraw::PresentCount(), before);
  EXPECT_TRUE(ddraw::IsPresentPending());
  EXPECT_EQ(ddraw::CaptureFrontBuffer().At(10, 20), 0xFF00FFu);
  ddraw::PresentPending();
  EXPECT_EQ(ddraw::PresentCount(), before + 1);
  EXPECT_FALSE(ddraw::IsPresentPending());
  EXPECT_EQ(ddraw::LastPresentedFrame().At(10, 20), 0xFF00FFu);
}

// Headless, a present takes its picture from the primary only when it is asked
// for; whatever changes or frees that memory first must not reach the frame.
TEST_F(DDrawTest, TheLastPresentedFrameKeepsItsPictureWhateverComesAfterThePresent) {
  Create();
  FullScreen(32);
  IDirectDrawSurface7* back = nullptr;
  IDirectDrawSurface7* primary = FlipPrimary(&back);
  // The ASSERT inside returns only from the lambda. Each flip swaps the buffers, but the pixel is
  // written into whichever buffer is back at the time.
  auto present = [&](uint32_t colour) {
    Poke(back, 5, 5, colour);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  };
  auto shown = [] { return ddraw::LastPresentedFrame().At(5, 5); };

  // A write lock of the primary, still open: its writes are not presented.
  present(0x00FF00);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof(d);
  ASSERT_EQ(primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  const uint32_t red = 0xFF0000;
  // Row 5 is reached by the pitch, and column 5 at 4 bytes per pixel, because the mode is 32-bit.
  std::memcpy(static_cast<uint8_t*>(d.lpSurface) + 5 * d.lPitch + 5 * 4, &red, 4);
  EXPECT_EQ(shown(), 0x00FF00u);
  ASSERT_EQ(primary->Unlock(nullptr), DD_OK);  // presents
  EXPECT_EQ(shown(), 0xFF0000u);

  // A blit from another thread writes the primary without presenting.
  present(0x123456);
  IDirectDrawSurface7* dot = MakeOk(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 1, 1);
  Poke(dot, 0, 0, 0xABCDEF);
  std::thread worker([&] {
    RECT at{5, 5, 6, 6};
    EXPECT_EQ(primary->Blt(&at, dot, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  });
  worker.join();
  EXPECT_EQ(shown(), 0x123456u);
  ddraw::PresentPending();
  EXPECT_EQ(shown(), 0xABCDEFu);

  // A lost primary restored black, then the primary released.
  present(0x654321);
  // Restore clears the primary to black, yet the last frame keeps 0x654321. After every surface is
  // released, the frame still has its size and its last pixel, so it owns its own copy.
  ddraw::LoseAllSurfaces();
  ASSERT_EQ(primary->Restore(), DD_OK);
  EXPECT_EQ(Peek(primary, 5, 5), 0u);
  EXPECT_EQ(shown(), 0x654321u);
  present(0x777777);
  for (auto* s : surfaces) s->Release();
  surfaces.clear();
  ddraw::Frame last = ddraw::LastPresentedFrame();
  ASSERT_EQ(last.width, 800);
  EXPECT_EQ(last.At(5, 5), 0x777777u);
}

TEST_F(DDrawTest, SavePngWritesTheFrame) {
  ddraw::Frame frame;
  frame.width = 3;
  frame.height = 2;
  // Pixels are 0xRRGGBB, row by row: three in the first row and three in the second.
  frame.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0};
  std::string path = (std::filesystem::temp_directory_path() / "kite_ddraw_test.png").string();
  ASSERT_TRUE(ddraw::SavePng(frame, path));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Reads the file back through libpng's simplified API as 8-bit RGB, three bytes per pixel.
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(image.width, 3u);
  ASSERT_EQ(image.height, 2u);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    // Shifts bind tighter than |, so each byte is shifted into place before the three are joined.
    uint32_t v = static_cast<uint32_t>(rgb[i * 3]) << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
    EXPECT_EQ(v, frame.pixels[i]) << i;
  }
  // The file is removed before the failure cases. An empty frame and a path in a missing folder
  // must both return false.
  std::remove(path.c_str());
  EXPECT_FALSE(ddraw::SavePng(ddraw::Frame(), path));
  EXPECT_FALSE(ddraw::SavePng(frame, "/nonexistent-folder/x.png"));
}

}  // namespace

namespace {

TEST(DDrawModuleTest, TheDirectDrawModuleOffersBothEntryPoints) {
  // The module must export both creation functions as the very functions linked into the program,
  // so the two pointers compare equal.
  HMODULE module = LoadLibraryA("DDRAW.DLL");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(reinterpret_cast<DirectDrawCreateFunc>(GetProcAddress(module, "DirectDrawCreate")), &DirectDrawCreate);
  EXPECT_EQ(reinterpret_cast<DirectDrawCreateExFunc>(GetProcAddress(module, "DirectDrawCreateEx")),
            &DirectDrawCreateEx);
  FreeLibrary(module);
}

}  // namespace
