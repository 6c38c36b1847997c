// The 3-D capability test: identity, video memory, card lists, driver age,
// texture formats, the registry cache and the five render scenes.
#include "graphics/D3DTester.h"

#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "app/KiteAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/DXError.h"
#include "util/Common.h"

namespace Kite {

// Chosen by Init from the texture formats the device enumerates. DrawTile reads it to decide
// whether texels are written as 4-byte A8R8G8B8 or as 2-byte A4R4G4B4.
bool gTestUsesA8R8G8B8 = false;

namespace {

// Side of each test texture and the step DrawImage uses to cut an image into tiles.
constexpr int kTile = 64;
// Side of the square offscreen render target and of the capture image that CaptureRenderSurface
// fills from it.
constexpr int kTarget = 100;
// Written as the "Version" value. ReadCache ignores a stored result whose version differs, so the
// test runs again.
constexpr DWORD kCacheVersion = 2;

// A pretransformed vertex: screen position, reciprocal w, diffuse and specular colours, and one
// texture coordinate pair. DrawTile passes four of these to DrawPrimitive with kTLVertexFormat.
struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

// Index of the highest set bit, or -1 for zero. For example, 0xF800 gives 15.
int HighestBitIndex(uint32_t mask) {
  int i = -1;
  while (mask) {
    mask >>= 1;
    ++i;
  }
  return i;
}

// The bits of a channel mask moved so that its top bit lands on bit top.
uint32_t Place(uint32_t value, uint32_t mask, int top) {
  // For the 5-6-5 red mask 0xF800, high is 15, so with top 23 the bits shift left by 8 to
  // 0xF80000. The low bits stay zero, so 5-bit full red becomes 0xF8, not 0xFF.
  const int high = HighestBitIndex(mask);
  // A channel with no mask contributes nothing, so that byte of the result is zero.
  if (high < 0) return 0;
  const uint32_t bits = value & mask;
  return high >= top ? bits >> (high - top) : bits << (top - high);
}

std::string ReadString(HKEY key, const char* name, bool* ok) {
  // One byte more than the size passed to the call, and zeroed, so the buffer stays terminated
  // even when the stored string has no terminator.
  char buffer[4097] = {};
  DWORD size = 4096;
  DWORD type = 0;
  // Any query error, including a value longer than 4096 bytes, or a type other than REG_SZ counts
  // as a failed read.
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    *ok = false;
    return std::string();
  }
  *ok = true;
  // The returned size may include the terminator; strnlen trims the string at the first zero
  // within that size.
  return std::string(buffer, strnlen(buffer, std::min<DWORD>(size, 4096)));
}

// Succeeds only for a REG_DWORD of exactly four bytes; other types or sizes fail the read.
bool ReadDword(HKEY key, const char* name, DWORD* value) {
  DWORD size = 4, type = 0;
  return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == 4;
}

}  // namespace

// Alpha in the top byte is ignored. The threshold of 768 used by the checks allows, for example,
// an error of 16 in each channel (3 × 256). 0x7F007F against 0x800080 gives 1 + 0 + 1 = 2.
int ColorDistanceSq(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    sum += d * d;
  }
  return sum;
}

// Old pixels are always discarded. A non-positive size leaves an empty image with null bits and 0
// × 0, and a valid size gives zero-filled pixels.
void D3DTestImage::Resize(int w, int h) {
  Free();
  if (w > 0 && h > 0) {
    bits = new uint32_t[static_cast<size_t>(w) * h]();
    width = w;
    height = h;
  }
}

void D3DTestImage::Free() {
  delete[] bits;
  bits = nullptr;
  width = height = 0;
}

// The region is clamped to the image. The two results are independent: a region can be uniform yet
// wrong, or right within tolerance yet not uniform. Uniformity is judged against the first pixel,
// bits[0].
int D3DTestImage::CheckUniform(uint32_t expected, int w, int h, bool* uniform) const {
  int mismatches = 0;
  *uniform = true;
  w = std::min(w, width);
  h = std::min(h, height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = bits[static_cast<size_t>(y) * width + x];
      if (ColorDistanceSq(p, expected) > 768) ++mismatches;
      if (p != bits[0]) *uniform = false;
    }
  return mismatches;
}

// The expected pattern matches TestClipping's texture drawn at an even offset, which keeps each
// column's parity.
int D3DTestImage::CountStripeMismatches(int w, int h) const {
  int mismatches = 0;
  w = std::min(w, width);
  h = std::min(h, height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ColorDistanceSq(bits[static_cast<size_t>(y) * width + x], (x & 1) ? 0xFFFFFF : 0) > 768) ++mismatches;
  return mismatches;
}

// Reads from the file's current position to its end. Each trimmed, non-empty line is searched for
// inside the description without regard to case, so a line "radeon" matches "ATI Radeon 9700".
// Lines longer than 4000 characters arrive in pieces.
bool FileHasMatchingLine(FILE* file, const std::string& description) {
  char line[4001];
  while (std::fgets(line, sizeof(line), file)) {
    const std::string entry = Trim(line);
    if (!entry.empty() && StrFindNoCase(description.c_str(), entry.c_str()) >= 0) return true;
  }
  return false;
}

// Every path returns false and fills nothing, so Init always takes the identity from DirectDraw's
// GetDeviceIdentifier.
bool ProbeAdapter(std::string& /*description*/, std::string& /*driver*/, GUID& /*guid*/) {
  HMODULE module = LoadLibraryA("d3d8.dll");
  if (!module) return false;
  // This program carries no Direct3D 8; a module of that name offers nothing it could call.
  FreeLibrary(module);
  return false;
}

// Without an application, regKey stays empty, Init opens no registry key, and ReadCache and
// WriteCache do nothing.
D3DTester::D3DTester(KiteAppBase* app) : mApp(app) {
  if (app) regKey = app->mRegKey;
}

D3DTester::~D3DTester() { Release(); }

void D3DTester::SetVideoMemory(uint32_t min, uint32_t rec) {
  minVidMemory = min;
  recVidMemory = rec;
}

// Returning false lets callers write `return SetFailureReason(...)` to fail and stop in one step.
bool D3DTester::SetFailureReason(const std::string& text) {
  failureReason = text;
  return false;
}

// Returns true so a warning never stops a test. Each call replaces the previous text, so only the
// last warning survives.
bool D3DTester::SetWarning(const std::string& text) {
  warning = text;
  return true;
}

// A negative HRESULT is a failure. The exception is caught in Init, BlendTest and TestClipping and
// becomes the failure reason.
void D3DTester::CheckDX(const char* step, HRESULT hr) {
  if (hr >= 0) return;
  throw TestException(std::string("DXError - ") + step + ": " + DXErrorToString(hr));
}

// Opened under HKEY_CURRENT_USER by Init; the result values of ReadCache and WriteCache live in
// this key.
std::string D3DTester::RegistryPath() const { return "SOFTWARE\\" + RemoveTrailingSlash(regKey) + "\\Test3D"; }

// Each pointer is nulled after release, so the calls at the start of Init, at the end of Run and
// in the destructor do not release anything twice. The device goes before the Direct3D interface
// it came from.
void D3DTester::Release() {
  if (directDraw7Ref) directDraw7Ref->Release();
  if (device) device->Release();
  if (direct3D) direct3D->Release();
  if (renderSurface) renderSurface->Release();
  if (textureSurface1) textureSurface1->Release();
  if (textureSurface2) textureSurface2->Release();
  if (registryKey) RegCloseKey(registryKey);
  directDraw7Ref = nullptr;
  device = nullptr;
  direct3D = nullptr;
  renderSurface = textureSurface1 = textureSurface2 = nullptr;
  registryKey = nullptr;
}

void D3DTester::Run(HWND window, IDirectDraw7* directDraw7) {
  // During demo playback no test runs at all; the outcome comes only from the demo sync below.
  const bool playingDemo = mApp && mApp->mPlayingDemo;
  if (!playingDemo) {
    cacheWritePending = false;
    // When Init succeeds it has already passed a cache miss, so cacheWritePending is set and the
    // result is stored after RunTests.
    if (Init(window, directDraw7)) {
      RunTests();
    } else if (!cacheWritePending) {
      DWORD size = 0;
      // Init stopped before or at the cache step. freshResult is true only when the key holds no
      // FailureReason value from an earlier run.
      freshResult = !(registryKey && RegQueryValueExA(registryKey, "FailureReason", nullptr, nullptr, nullptr,
                                                      &size) == ERROR_SUCCESS);
      cacheWritePending = true;
    }
    if (cacheWritePending) WriteCache();
    Release();
  }
  // A demo carries the outcome, so that its playback draws the same way.
  if (mApp) {
    // The three values are synced in this fixed order after the test or in its place.
    mApp->DemoSyncString(failureReason);
    mApp->DemoSyncString(warning);
    mApp->DemoSyncBool(freshResult);
  }
}

bool D3DTester::Init(HWND window, IDirectDraw7* directDraw7) {
  // Starts from a clean state, so a repeated call creates fresh objects. The driver year is reset
  // so a failed stat leaves it at 0.
  Release();
  driverYear = 0;
  if (useRegistry && !regKey.empty()) {
    char keyClass[] = "";
    DWORD disposition = 0;
    // Creates the key if it is absent. On failure registryKey stays null, and the cache steps then
    // do nothing.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, RegistryPath().c_str(), 0, keyClass, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &registryKey, &disposition) != ERROR_SUCCESS)
      registryKey = nullptr;
  }
  try {
    // 1. DirectDraw.
    if (directDraw7) {
      // The extra reference balances the Release that Release() later calls on directDraw7Ref.
      directDraw7->AddRef();
      directDraw7Ref = directDraw7;
    } else {
      HMODULE module = LoadLibraryA("ddraw.dll");
      auto create = module ? reinterpret_cast<DirectDrawCreateExFunc>(GetProcAddress(module, "DirectDrawCreateEx"))
                           : nullptr;
      if (module) FreeLibrary(module);
      // This failure comes before the cache step, so Run records it with cacheWritePending still
      // false.
      if (!create) return SetFailureReason("No DirectDrawCreateEx");
      CheckDX("DirectDrawCreateEx",
              create(nullptr, reinterpret_cast<void**>(&directDraw7Ref), IID_IDirectDraw7, nullptr));
    }
    // 2. Identity.
    if (!ProbeAdapter(description, driverName, deviceGuid)) {
      // Zero-initialised so fields the call leaves untouched read as empty strings and a zero
      // GUID.
      DDDEVICEIDENTIFIER2 id{};
      CheckDX("GetDeviceIdentifier", directDraw7Ref->GetDeviceIdentifier(&id, 0));
      driverName = id.szDriver;
      description = id.szDescription;
      deviceGuid = id.guidDeviceIdentifier;
    }
    // 3. Video memory: the desktop's picture and the memory for surfaces.
    {
      // The primary screen's pixel size, used to add the desktop's own picture to the reported
      // memory.
      const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
      const int bits = ddraw::CurrentFormat().bits;
      DDSCAPS2 caps{};
      caps.dwCaps = DDSCAPS_VIDEOMEMORY;
      DWORD total = 0, free = 0;
      HRESULT hr = directDraw7Ref->GetAvailableVidMem(&caps, &total, &free);
      if (hr < 0) {
        SetWarning("GetAvailableVidMem failed: " + DXErrorToString(hr));
      } else {
        // For 1024 × 768 at 32 bits, 4 × 786432 = 3145728 bytes (3 MB) are added to total before
        // shifting to megabytes. With 61 MB reported, mb is 64.
        const uint64_t mb = (static_cast<uint64_t>(bits / 8) * w * h + total) >> 20;
        // A minimum of 0 never fails, and a recommendation of 0 never warns.
        if (mb < minVidMemory) return SetFailureReason("Not enough video memory.");
        if (mb < recVidMemory) SetWarning("Low video memory.");
      }
    }
    // 4. Cache.
    if (useRegistry) {
      // True only for a stored pass with the same version, memory figures and adapter GUID. Init
      // then returns false so Run skips the scenes and keeps the cached strings. A stored failure
      // or a miss returns false here, and the test runs again.
      if (ReadCache()) return false;
      cacheWritePending = true;
    }
    // 5.
    failureReason.clear();
    // Drops whatever ReadCache loaded, together with any earlier warning, so the outcome comes
    // only from the steps below.
    warning.clear();
    // 6. Driver date.
    if (!driverName.empty()) {
      // The identity names the driver file with its folder; a bare name is
      // looked for in the working folder.
      const std::string& path = driverName;
      struct stat st;
      // The file's modification time gives the year. If stat fails, driverYear stays 0 and counts
      // as an old driver in IsVideoCardSupported.
      if (stat(path.c_str(), &st) == 0) {
        std::tm t{};
        const time_t when = st.st_mtime;
        // tm_year counts from 1900, so 102 becomes 2002.
        if (gmtime_r(&when, &t)) driverYear = t.tm_year + 1900;
      }
    }
    // 7. Card.
    if (!IsVideoCardSupported(description)) {
      char text[700];
      // Descriptions too long for the buffer are truncated by snprintf.
      std::snprintf(text, sizeof(text), "Unsupported video card: %s", description.c_str());
      SetWarning(text);
    }
    // 8.
    CheckDX("QueryInterface IID_IDirect3D7",
            directDraw7Ref->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)));
    // DDSCL_NORMAL keeps the window's normal, non-exclusive mode.
    CheckDX("SetCooperativeLevel", directDraw7Ref->SetCooperativeLevel(window, DDSCL_NORMAL));
    // 9. Render target.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    // A 100 × 100 offscreen surface usable by the 3-D device; every scene is drawn into it and
    // read back.
    desc.dwWidth = desc.dwHeight = kTarget;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    CheckDX("CreateSurface (Primary)", directDraw7Ref->CreateSurface(&desc, &renderSurface, nullptr));
    capture.Resize(kTarget, kTarget);
    // 10.
    CheckDX("CreateDevice", direct3D->CreateDevice(IID_IDirect3DHALDevice, renderSurface, &device));
    // 11. Texture formats.
    int formats = 0;
    CheckDX("EnumTextureFormats", device->EnumTextureFormats(
                                      [](DDPIXELFORMAT* pf, void* ctx) -> HRESULT {
                                        // The TEXFMT values are used as bit flags, so both formats
                                        // can be recorded in one int.
                                        const int f = PixelFormatToTextureFormat(*pf);
                                        if (f == TEXFMT_A8R8G8B8 || f == TEXFMT_A4R4G4B4) *static_cast<int*>(ctx) |= f;
                                        return D3DENUMRET_OK;
                                      },
                                      &formats));
    // A8R8G8B8 missing only warns when A4R4G4B4 is available. Neither format is a failure.
    if (!(formats & TEXFMT_A8R8G8B8)) {
      SetWarning("A8R8G8B8 texture format not supported.");
      if (!(formats & TEXFMT_A4R4G4B4)) return SetFailureReason("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
    }
    gTestUsesA8R8G8B8 = (formats & TEXFMT_A8R8G8B8) != 0;
    // 12. Two textures.
    DDSURFACEDESC2 tex{};
    tex.dwSize = sizeof(tex);
    tex.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // 64 × 64 textures in the chosen format, managed by Direct3D via DDSCAPS2_D3DTEXTUREMANAGE.
    tex.dwWidth = tex.dwHeight = kTile;
    tex.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    tex.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE;
    tex.ddpfPixelFormat = TextureFormatToPixelFormat(gTestUsesA8R8G8B8 ? TEXFMT_A8R8G8B8 : TEXFMT_A4R4G4B4);
    CheckDX("CreateSurface (TextureSurface1)", directDraw7Ref->CreateSurface(&tex, &textureSurface1, nullptr));
    CheckDX("CreateSurface (TextureSurfacd2)", directDraw7Ref->CreateSurface(&tex, &textureSurface2, nullptr));
    return true;
  } catch (const TestException& e) {
    return SetFailureReason(e.mMessage);
  }
}

bool D3DTester::IsVideoCardSupported(const std::string& desc) {
  // A match in the refusal list always refuses, even when the acceptance list would match.
  if (FILE* refused = std::fopen("vhwb.dat", "r")) {
    const bool match = FileHasMatchingLine(refused, desc);
    std::fclose(refused);
    if (match) return false;
  }
  // When the acceptance list exists, it alone decides: a card not listed is refused.
  if (FILE* accepted = std::fopen("vhw.dat", "r")) {
    const bool match = FileHasMatchingLine(accepted, desc);
    std::fclose(accepted);
    return match;
  }
  // Without lists, an old or undated driver passes only for these names. "NVIDIA GeForce2" with
  // year 2001 passes, "S3 Savage" with year 2001 does not, and any card with year 2002 or later
  // passes.
  if (driverYear < 2002)
    return StrFindNoCase(desc.c_str(), "nvidia") >= 0 || StrFindNoCase(desc.c_str(), "radeon") >= 0 ||
           StrFindNoCase(desc.c_str(), "ati ") >= 0;
  return true;
}

bool D3DTester::ReadCache() {
  // Stays true on every miss; only a complete hit clears it.
  freshResult = true;
  if (!registryKey) return false;
  DWORD value = 0;
  if (!ReadDword(registryKey, "Version", &value) || value != kCacheVersion) return false;
  if (!ReadDword(registryKey, "MinVidMemory", &value) || value != minVidMemory) return false;
  if (!ReadDword(registryKey, "RecVidMemory", &value) || value != recVidMemory) return false;
  GUID stored{};
  DWORD size = sizeof(stored), type = 0;
  // The GUID must be exactly 16 bytes and equal to the adapter found in Init; another card
  // invalidates the stored result.
  if (RegQueryValueExA(registryKey, "DisplayGUID", nullptr, &type, reinterpret_cast<LPBYTE>(&stored), &size) !=
          ERROR_SUCCESS ||
      size != 16 || !(stored == deviceGuid))
    return false;
  bool ok = false;
  std::string failure = ReadString(registryKey, "FailureReason", &ok);
  if (!ok) return false;
  std::string warn = ReadString(registryKey, "Warning", &ok);
  if (!ok) return false;
  failureReason = failure;
  warning = warn;
  freshResult = false;
  // The cached strings are kept either way, but only a cached pass returns true.
  return failureReason.empty();
}

void D3DTester::WriteCache() {
  // Return codes are not checked. The string sizes include the terminator, which ReadString's
  // strnlen relies on.
  if (!registryKey) return;
  const DWORD version = kCacheVersion;
  RegSetValueExA(registryKey, "Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), 4);
  RegSetValueExA(registryKey, "MinVidMemory", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&minVidMemory), 4);
  RegSetValueExA(registryKey, "RecVidMemory", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&recVidMemory), 4);
  RegSetValueExA(registryKey, "DisplayGUID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&deviceGuid), 16);
  RegSetValueExA(registryKey, "FailureReason", 0, REG_SZ, reinterpret_cast<const BYTE*>(failureReason.c_str()),
                 static_cast<DWORD>(failureReason.size() + 1));
  RegSetValueExA(registryKey, "Warning", 0, REG_SZ, reinterpret_cast<const BYTE*>(warning.c_str()),
                 static_cast<DWORD>(warning.size() + 1));
}

bool D3DTester::RunTests() {
  // The scenes run in this order and the first failure stops the rest; warnings from passing
  // scenes replace each other.
  return TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulatedBlend() &&
         TestClipping();
}

void D3DTester::BeginTest() {
  CheckDX("", device->BeginScene());
  // Each scene starts from opaque black, so the first tile is blended over black.
  CheckDX("Clear", device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0));
  CheckDX("D3DRENDERSTATE_ALPHABLENDENABLE, TRUE", device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE));
}

bool D3DTester::BlendTest(DWORD srcBlend, const char* srcStep, DWORD destBlend, const char* destStep, bool modulate,
                          uint32_t first, uint32_t firstColor, uint32_t second, uint32_t secondColor,
                          uint32_t expected, const char* failure, const char* nonUniform) {
  try {
    BeginTest();
    CheckDX(srcStep, device->SetRenderState(D3DRENDERSTATE_SRCBLEND, srcBlend));
    CheckDX(destStep, device->SetRenderState(D3DRENDERSTATE_DESTBLEND, destBlend));
    CheckDX("D3DRENDERSTATE_CULLMODE, D3DCULL_NONE", device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE));
    if (modulate)
      CheckDX("D3DTSS_ALPHAOP, D3DTOP_MODULATE", device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
    D3DTestImage image;
    image.Resize(kTile, kTile);
    // Both tiles fill the whole 64 × 64 texture, covering the top-left 64 × 64 of the target.
    std::fill(image.bits, image.bits + kTile * kTile, first);
    DrawImage(image, 0, 0, firstColor);
    std::fill(image.bits, image.bits + kTile * kTile, second);
    DrawImage(image, 0, 0, secondColor);
    device->EndScene();
    CaptureRenderSurface();
  } catch (const TestException& e) {
    device->EndScene();
    return SetFailureReason(e.mMessage);
  }
  bool uniform = true;
  // Any of the top-left 10 × 10 pixels off by more than 768 fails the scene; a non-uniform but
  // close result only warns.
  if (capture.CheckUniform(expected, 10, 10, &uniform) > 0) return SetFailureReason(failure);
  if (!uniform) SetWarning(nonUniform);
  return true;
}

bool D3DTester::TestAlphaBlend() {
  // Opaque blue over black stays blue. Red at alpha 0x80 (about 0.5) then gives red ≈ 128 and blue
  // ≈ 127, which is within 1 of 0x7F007F.
  return BlendTest(D3DBLEND_SRCALPHA, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", D3DBLEND_INVSRCALPHA,
                   "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA", false, 0xFF0000FF, 0xFFFFFFFF, 0x80FF0000,
                   0xFFFFFFFF, 0x7F007F, "Alpha blend Not Supported", "Alpha blend test not uniform.");
}

bool D3DTester::TestAdditiveBlend() {
  // Opaque 0x40 grey added to black, then 0x40 added again: 0x808080.
  return BlendTest(D3DBLEND_ONE, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE", D3DBLEND_ONE,
                   "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", false, 0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFFFFFFFF,
                   0x808080, "Additive blend not supported.", "Additive blend test not uniform.");
}

bool D3DTester::TestAlphaAddBlend() {
  // Opaque 0x40 grey added to black. Then 0x80 grey at half alpha adds about 0x40, giving about
  // 0x808080.
  return BlendTest(D3DBLEND_SRCALPHA, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", D3DBLEND_ONE,
                   "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", false, 0xFF404040, 0xFFFFFFFF, 0x80808080, 0xFFFFFFFF,
                   0x808080, "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform.");
}

bool D3DTester::TestAlphaModulatedBlend() {
  // Opaque red through a vertex alpha of 0x80 gives half alpha after modulation, so the expected
  // result equals the plain alpha-blend scene.
  return BlendTest(D3DBLEND_SRCALPHA, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", D3DBLEND_INVSRCALPHA,
                   "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA", true, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000,
                   0x80FFFFFF, 0x7F007F, "AlphaModulated blend not supported.",
                   "AlphaModulated blend test not uniform.");
}

bool D3DTester::TestClipping() {
  try {
    BeginTest();
    CheckDX("D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA",
            device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA));
    CheckDX("D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA",
            device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA));
    CheckDX("D3DRENDERSTATE_CULLMODE, D3DCULL_NONE", device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE));
    D3DTestImage image;
    image.Resize(kTile, kTile);
    // Black on even columns and white on odd ones.
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kTile; ++x) image.bits[y * kTile + x] = (x & 1) ? 0xFFFFFFFF : 0xFF000000;
    // Drawn two pixels up and left so the quad crosses the target's edge and must be clipped; the
    // even shift keeps the stripe parity on screen.
    DrawImage(image, -2, -2, 0xFFFFFFFF);
    device->EndScene();
    CaptureRenderSurface();
  } catch (const TestException& e) {
    device->EndScene();
    return SetFailureReason(e.mMessage);
  }
  // Only the 62 × 62 still covered by the texture are checked, and a clip error only warns.
  if (capture.CountStripeMismatches(kTile - 2, kTile - 2) > 0) SetWarning("Clip problem detected.");
  return true;
}

void D3DTester::DrawImage(const D3DTestImage& image, int x, int y, uint32_t vertexColor) {
  // Images larger than a tile are cut into 64-pixel tiles; the test images are exactly one tile.
  for (int ty = 0; ty < image.height; ty += kTile)
    for (int tx = 0; tx < image.width; tx += kTile) DrawTile(image, tx, ty, x + tx, y + ty, vertexColor);
}

void D3DTester::DrawTile(const D3DTestImage& image, int tileX, int tileY, int screenX, int screenY,
                         uint32_t vertexColor) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  // Only the first texture is used, relocked and refilled for every tile.
  CheckDX("Lock Texture", textureSurface1->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr));
  // Edge tiles of an image that isn't a multiple of 64 are narrower or shorter than the texture.
  const int w = std::min(kTile, image.width - tileX), h = std::min(kTile, image.height - tileY);
  auto* base = static_cast<uint8_t*>(desc.lpSurface);
  // A partial tile first clears the whole texture to zero, transparent black, so texels from the
  // previous tile cannot show at its edges.
  if (w < kTile || h < kTile)
    for (int row = 0; row < kTile; ++row)
      std::memset(base + static_cast<size_t>(row) * desc.lPitch, 0, kTile * (gTestUsesA8R8G8B8 ? 4 : 2));
  for (int row = 0; row < h; ++row) {
    const uint32_t* in = image.bits + static_cast<size_t>(tileY + row) * image.width + tileX;
    uint8_t* out = base + static_cast<size_t>(row) * desc.lPitch;
    if (gTestUsesA8R8G8B8) {
      // The image is already ARGB with 4 bytes per pixel, so a row copies unchanged.
      std::memcpy(out, in, static_cast<size_t>(w) * 4);
    } else {
      for (int col = 0; col < w; ++col) {
        const uint32_t c = in[col];
        // Keeps the top nibble of each byte. For example, 0x80FF0000 becomes 0x8F00.
        const uint16_t t = static_cast<uint16_t>((c >> 16 & 0xF000) | (c >> 12 & 0x0F00) | (c >> 8 & 0x00F0) |
                                                 (c >> 4 & 0x000F));
        std::memcpy(out + col * 2, &t, 2);
      }
    }
  }
  CheckDX("Texture Unlock", textureSurface1->Unlock(nullptr));
  CheckDX("SetTexture theTexture", device->SetTexture(0, textureSurface1));
  // Shifting by half a pixel puts texel centres on pixel centres, so each texel maps to exactly
  // one pixel.
  const float x0 = static_cast<float>(screenX) - 0.5f, y0 = static_cast<float>(screenY) - 0.5f;
  const float x1 = x0 + kTile, y1 = y0 + kTile;
  // Strip order top-left, bottom-left, top-right, bottom-right forms the quad from two triangles;
  // culling is off, so winding does not matter.
  Vertex v[4] = {{x0, y0, 0, 1, vertexColor, 0, 0, 0},
                 {x0, y1, 0, 1, vertexColor, 0, 0, 1},
                 {x1, y0, 0, 1, vertexColor, 0, 1, 0},
                 {x1, y1, 0, 1, vertexColor, 0, 1, 1}};
  CheckDX("DrawPrimitive", device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLVertexFormat, v, 4, D3DDP_WAIT));
  CheckDX("SetTexture NULL", device->SetTexture(0, nullptr));
}

void D3DTester::CaptureRenderSurface() {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  CheckDX("CopyPrimary Lock", renderSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr));
  const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  const int bits = static_cast<int>(pf.dwRGBBitCount);
  // The surface is unlocked before each throw so it is not left locked.
  if (bits == 24) {
    renderSurface->Unlock(nullptr);
    throw TestException("Can't test 24-bit mode.");
  }
  if (bits != 32 && bits != 16) {
    renderSurface->Unlock(nullptr);
    throw TestException("Invalid Color Depth");
  }
  // Clamped to both the capture image and the surface, so neither is read or written past its
  // size.
  const int w = std::min<int>(capture.width, static_cast<int>(desc.dwWidth));
  const int h = std::min<int>(capture.height, static_cast<int>(desc.dwHeight));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
    for (int x = 0; x < w; ++x) {
      uint32_t p = 0;
      if (bits == 32) {
        std::memcpy(&p, row + x * 4, 4);
      } else {
        uint16_t q;
        std::memcpy(&q, row + x * 2, 2);
        p = q;
      }
      // Each channel is moved into its ARGB byte, and alpha is forced opaque. 5-6-5 white 0xFFFF
      // becomes 0xFFF8FCF8, which is 107 from white and within the 768 tolerance.
      capture.bits[static_cast<size_t>(y) * capture.width + x] =
          0xFF000000u | Place(p, pf.dwRBitMask, 23) | Place(p, pf.dwGBitMask, 15) | Place(p, pf.dwBBitMask, 7);
    }
  }
  renderSurface->Unlock(nullptr);
}

}  // namespace Kite
