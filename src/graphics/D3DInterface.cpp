// The Direct3D device of the display and the textures of memory images:
// device creation and limits, the frame's scene, draw modes and filtering,
// the tile rule, texture formats, upload and read-back, and failure reports.
#include "graphics/D3DInterface.h"

#include <algorithm>
#include <cstring>

#include "app/KiteAppBase.h"
#include "graphics/DDInterface.h"
#include "graphics/DXError.h"
#include "graphics/MemoryImage.h"

namespace Kite {

// Process-wide texture limits: the constructor resets them, CreateDevice fills them from the
// device caps, and ChooseTileSize and Build read them. Build can also clear the P8 bit here, so
// one failed palette makes every later image skip P8.
TextureLimits gTextureLimits;
// Set by ReportD3DFailure, and emptied by Start and by Flush.
std::string D3DLastError;

namespace {

// This cache lets SelectTextureFilter skip redundant state calls. CreateDevice and PreDraw reset
// it to false because point filtering is set there directly.
bool gLinearFilter = false;  // the filter last set on texture stage 0

// v > 0 rejects zero and negatives. v & (v - 1) clears the lowest set bit, so 8 & 7 is 0 but 12 &
// 11 is 8.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Gives the smallest power of two that is at least v, or 1 for v <= 1, so 100 gives 128 and 128
// stays 128. The cap at 1 << 30 keeps the shift from overflowing int.
int NextPowerOfTwo(int v) {
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

// Good tile sizes for the dimensions 0 to 1023.
const int* GoodSizes() {
  // The table is filled once, by the lambda that initialises the function-local static below it.
  static int table[1024];
  static bool built = [] {
    for (int i = 0; i < 1024; ++i) {
      // A whole power of two is used when it wastes at most 64 texels, so 100 gives 128 and 200
      // gives 256.
      const int b = NextPowerOfTwo(i);
      if (b - i <= 64) {
        table[i] = b;
        continue;
      }
      // Otherwise it halves until the remainder is under 64 or a power of two. For 300, c = 256
      // leaves 44, so the answer is 256. For 400, 256 leaves 144, but 128 leaves 16, so the answer
      // is 128.
      int c = b / 2;
      while (c > 1 && !(i % c < 64 || IsPowerOfTwo(i % c))) c /= 2;
      table[i] = c;
    }
    return true;
  }();
  (void)built;
  return table;
}

// Callback for EnumTextureFormats: it ORs each enumerated format's code into the int behind
// context. Unmatched formats add TEXFMT_NONE, which is 0, and returning D3DENUMRET_OK continues
// the enumeration.
HRESULT EnumFormat(DDPIXELFORMAT* pf, void* context) {
  *static_cast<int*>(context) |= PixelFormatToTextureFormat(*pf);
  return D3DENUMRET_OK;
}

// 32-bit ARGB of one image pixel (palettised images through their palette).
inline uint32_t SourcePixel(const MemoryImage* image, size_t i) {
  // Palettised images without mBits are read through mColorIndices into mColorTable.
  return image->mBits ? image->mBits[i] : image->mColorTable[image->mColorIndices[i]];
}

// Locks the whole tile and writes the image region at (x, y), converted to format. On an edge
// tile, tileW or tileH can exceed the pixels left: with 44 columns left in a 64-wide tile, w is
// 44.
void UploadTile(MemoryImage* image, IDirectDrawSurface7* surface, int x, int y, int tileW, int tileH, int format) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  if (ReportD3DFailure("Lock Texture", surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) return;
  const int w = std::min(tileW, image->mWidth - x);
  const int h = std::min(tileH, image->mHeight - y);
  // Bytes per texel: 4 for A8R8G8B8, 1 for P8, and 2 for both 16-bit formats.
  const int bpp = format == TEXFMT_A8R8G8B8 ? 4 : format == TEXFMT_P8 ? 1 : 2;
  auto* base = static_cast<uint8_t*>(desc.lpSurface);
  const bool useIndices = format == TEXFMT_P8;
  for (int row = 0; row < h; ++row) {
    // Rows are stepped by lPitch, which can be larger than the row's texel bytes.
    uint8_t* out = base + static_cast<size_t>(row) * desc.lPitch;
    // Source index of this row's first pixel, with image stride mWidth.
    const size_t from = static_cast<size_t>(y + row) * image->mWidth + x;
    for (int col = 0; col < w; ++col) {
      if (useIndices) {
        // P8 texels are the image's own indices, resolved through the palette that Build attached
        // to the surface.
        out[col] = image->mColorIndices[from + col];
        continue;
      }
      const uint32_t c = SourcePixel(image, from + col);
      if (format == TEXFMT_A8R8G8B8) {
        std::memcpy(out + col * 4, &c, 4);
      } else {
        // A4R4G4B4 keeps the top nibble of each channel, so 0xFF8040C0 becomes 0xF84C. R5G6B5
        // keeps the top 5/6/5 bits and drops alpha, so 0x00FF8040 becomes 0xFC08.
        const uint16_t t = format == TEXFMT_A4R4G4B4
                               ? static_cast<uint16_t>((c >> 16 & 0xF000) | (c >> 12 & 0x0F00) | (c >> 8 & 0x00F0) |
                                                       (c >> 4 & 0x000F))
                               : static_cast<uint16_t>((c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x001F));
        std::memcpy(out + col * 2, &t, 2);
      }
    }
    // One more texel repeating the last, so that clamping and filtering do not bleed.
    if (w > 0 && w < tileW) std::memcpy(out + w * bpp, out + (w - 1) * bpp, bpp);
  }
  // Duplicates the last row into row h, and includes the extra right texel (w + 1, capped at
  // tileW), so the bottom-right padding is filled too.
  if (h > 0 && h < tileH) {
    const size_t rowBytes = static_cast<size_t>(std::min(tileW, w + 1)) * bpp;
    std::memcpy(base + static_cast<size_t>(h) * desc.lPitch, base + static_cast<size_t>(h - 1) * desc.lPitch, rowBytes);
  }
  // An unlock failure is recorded but not returned to the caller.
  ReportD3DFailure("Texture Unlock", surface->Unlock(nullptr));
}

// Texture stage 0 is unbound first; a failure there gives null. The surface is a managed texture
// (DDSCAPS2_D3DTEXTUREMANAGE), and a CreateSurface failure also gives null without a report.
IDirectDrawSurface7* MakeTileSurface(IDirect3DDevice7* device, IDirectDraw7* directDraw, int w, int h, int format) {
  if (ReportD3DFailure("SetTexture NULL", device->SetTexture(0, nullptr))) return nullptr;
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  desc.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE;
  desc.dwWidth = static_cast<DWORD>(w);
  desc.dwHeight = static_cast<DWORD>(h);
  desc.ddpfPixelFormat = TextureFormatToPixelFormat(format);
  IDirectDrawSurface7* surface = nullptr;
  if (directDraw->CreateSurface(&desc, &surface, nullptr) != DD_OK) return nullptr;
  return surface;
}

}  // namespace

// The initialiser order is size, flags, FourCC, bit count, then the R, G, B and alpha masks.
// Unknown codes return a zeroed format with only dwSize set.
DDPIXELFORMAT TextureFormatToPixelFormat(int format) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(DDPIXELFORMAT);
  switch (format) {
    case TEXFMT_A8R8G8B8: pf = {sizeof(pf), DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}; break;
    case TEXFMT_A4R4G4B4: pf = {sizeof(pf), DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}; break;
    case TEXFMT_R5G6B5: pf = {sizeof(pf), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0}; break;
    case TEXFMT_P8: pf = {sizeof(pf), DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0}; break;
    default: break;
  }
  return pf;
}

// Flags and bit count must match. P8 needs nothing more, and the others also need all four masks
// equal. Anything else maps to TEXFMT_NONE, so EnumFormat adds nothing for it.
int PixelFormatToTextureFormat(const DDPIXELFORMAT& pf) {
  for (int format : {TEXFMT_A8R8G8B8, TEXFMT_A4R4G4B4, TEXFMT_R5G6B5, TEXFMT_P8}) {
    const DDPIXELFORMAT t = TextureFormatToPixelFormat(format);
    if (pf.dwFlags != t.dwFlags || pf.dwRGBBitCount != t.dwRGBBitCount) continue;
    if (format == TEXFMT_P8) return format;
    if (pf.dwRBitMask == t.dwRBitMask && pf.dwGBitMask == t.dwGBitMask && pf.dwBBitMask == t.dwBBitMask &&
        pf.dwRGBAlphaBitMask == t.dwRGBAlphaBitMask)
      return format;
  }
  return TEXFMT_NONE;
}

void ChooseTileSize(int& w, int& h, bool powerOfTwo, int flags) {
  // FIXED64 overrides everything, including the device limits.
  if (flags & D3DIMAGEFLAG_FIXED64) {
    w = h = 64;
    return;
  }
  const TextureLimits& l = gTextureLimits;
  const int* good = GoodSizes();
  // Negatives become 0, and sizes at or above the maximum are cut to it so the image splits into
  // tiles. Otherwise the size is rounded to a power of two (when forced or MINSUBDIVIDE) or taken
  // from the good-size table.
  auto fit = [&](int v, int maxSize) {
    v = std::max(v, 0);
    if (v >= maxSize) return maxSize;
    if (powerOfTwo || (flags & D3DIMAGEFLAG_MINSUBDIVIDE)) return NextPowerOfTwo(v);
    return good[std::min(v, 1023)];
  };
  w = std::max(fit(w, l.maxTextureWidth), l.minTextureWidth);
  h = std::max(fit(h, l.maxTextureHeight), l.minTextureHeight);
  // The ratio is at least 1. int64_t keeps ratio * h from overflowing when the ratio is 65536.
  const int64_t ratio = std::max(l.maxTextureAspectRatio, 1);
  // The shorter side doubles until the aspect limit holds. With ratio 8, w = 1024 and h = 16, h
  // goes 32, 64, 128 and stops because 1024 > 8 * 128 is false.
  if (w > ratio * h) {
    while (w > ratio * h) h *= 2;
  } else {
    while (h > ratio * w) w *= 2;
  }
}

bool ReportD3DFailure(const char* step, HRESULT hr) {
  // Non-negative HRESULTs are successes.
  if (hr >= 0) return false;
  D3DLastError = std::string(step) + ": " + DXErrorToString(hr);
  // The same text is written to the Test3D\RuntimeError registry value when an application object
  // exists.
  if (gApp != nullptr) gApp->RegistryWriteString("Test3D\\RuntimeError", D3DLastError);
  return true;
}

void SelectTextureFilter(IDirect3DDevice7* device, bool linear) {
  // Nothing is sent when the filter is already the cached one.
  if (linear == gLinearFilter) return;
  gLinearFilter = linear;
  const char* step = linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
  ReportD3DFailure(step, device->SetTextureStageState(0, D3DTSS_MINFILTER, linear ? D3DTFN_LINEAR : D3DTFN_POINT));
  ReportD3DFailure(step, device->SetTextureStageState(0, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT));
  // Linear mode uses point mip filtering; point mode uses none.
  ReportD3DFailure(step, device->SetTextureStageState(0, D3DTSS_MIPFILTER, linear ? D3DTFP_POINT : D3DTFP_NONE));
}

// ---------------------------------------------------------------- ImageTexture
ImageTexture::~ImageTexture() {
  ReleaseTiles();
  if (palette) palette->Release();
}

// Emptying the vector makes Build's tiles.empty() test force a full relayout.
void ImageTexture::ReleaseTiles() {
  for (TextureTile& t : tiles)
    if (t.surface) t.surface->Release();
  tiles.clear();
}

// The main tile size comes from the whole image. The right column, bottom row and corner get
// power-of-two sizes from the remainders. With generous limits, 300 x 100 gives 256 x 128 tiles in
// 2 columns and 1 row, and a 64 x 128 right tile that is also the corner.
void ImageTexture::LayOutTiles(int w, int h, int flags) {
  tileWidth = w;
  tileHeight = h;
  ChooseTileSize(tileWidth, tileHeight, false, flags);
  int rightW = tileWidth, rightH = tileHeight;
  if (w % tileWidth > 0) {
    rightW = w % tileWidth;
    ChooseTileSize(rightW, rightH, true, flags);
  }
  int bottomW = tileWidth, bottomH = tileHeight;
  if (h % tileHeight > 0) {
    bottomH = h % tileHeight;
    ChooseTileSize(bottomW, bottomH, true, flags);
  }
  int cornerW = rightW, cornerH = bottomH;
  ChooseTileSize(cornerW, cornerH, true, flags);
  // Ceiling division, so a partial tile still gets a column or row.
  columns = (w + tileWidth - 1) / tileWidth;
  rows = (h + tileHeight - 1) / tileHeight;
  // Every tile starts at the main size with no surface. The right column, bottom row and corner
  // are then overwritten in that order, so the corner's size wins.
  tiles.assign(static_cast<size_t>(columns) * rows, TextureTile{nullptr, tileWidth, tileHeight});
  // The guard keeps tiles.back() off an empty vector for a zero-sized image.
  if (columns > 0 && rows > 0) {
    for (int r = 0; r < rows; ++r) {
      TextureTile& t = tiles[static_cast<size_t>(r) * columns + columns - 1];
      t.width = rightW;
      t.height = rightH;
    }
    for (int c = 0; c < columns; ++c) {
      TextureTile& t = tiles[static_cast<size_t>(rows - 1) * columns + c];
      t.width = bottomW;
      t.height = bottomH;
    }
    TextureTile& corner = tiles.back();
    corner.width = cornerW;
    corner.height = cornerH;
  }
  // These give the image extent in units of the main tile, for example 300 / 256 = 1.17.
  maxU = static_cast<float>(w) / static_cast<float>(tileWidth);
  maxV = static_cast<float>(h) / static_cast<float>(tileHeight);
}

void ImageTexture::Build(MemoryImage* image, IDirect3DDevice7* device, IDirectDraw7* directDraw) {
  // Alpha flags are recomputed before the format choice, which depends on mHasAlpha and mHasTrans.
  image->DeleteSWBuffers();
  image->RecomputeAlphaFlags();
  TextureLimits& l = gTextureLimits;
  // An empty image, or one with neither bits nor a palette, is marked unusable by TEXFMT_NONE.
  if (image->mWidth <= 0 || image->mHeight <= 0 || (!image->mBits && !image->IsPalettized())) {
    format = TEXFMT_NONE;
    return;
  }
  // The default is A8R8G8B8. It becomes R5G6B5 for opaque images when that is supported and the
  // image is not flagged A8R8G8B8.
  int newFormat = TEXFMT_A8R8G8B8;
  if (!image->mHasAlpha && !image->mHasTrans && (l.supportedTextureFormats & TEXFMT_R5G6B5) &&
      !(image->mD3DFlags & D3DIMAGEFLAG_A8R8G8B8))
    newFormat = TEXFMT_R5G6B5;
  IDirectDrawPalette* newPalette = nullptr;
  if (image->IsPalettized() && (l.supportedTextureFormats & TEXFMT_P8)) {
    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = image->mColorTable[i];
      // The colour table's alpha goes into peFlags, which DDPCAPS_ALPHA makes the entry's alpha;
      // ReadBackImage reads it from there.
      entries[i] = {static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c),
                    static_cast<BYTE>(c >> 24)};
    }
    if (directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries, &newPalette, nullptr) ==
        DD_OK)
      newFormat = TEXFMT_P8;
    else
      l.supportedTextureFormats &= ~TEXFMT_P8;
  }
  // A4R4G4B4 is used when the image asks for it and it is supported, or whenever A8R8G8B8 is
  // unsupported.
  if (newFormat == TEXFMT_A8R8G8B8 &&
      (((image->mD3DFlags & D3DIMAGEFLAG_A4R4G4B4) && (l.supportedTextureFormats & TEXFMT_A4R4G4B4)) ||
       !(l.supportedTextureFormats & TEXFMT_A8R8G8B8)))
    newFormat = TEXFMT_A4R4G4B4;
  // When size, format and flags are unchanged, existing surfaces are reused and only their texels
  // are re-uploaded.
  const bool fresh = image->mWidth != width || image->mHeight != height || newFormat != format ||
                     image->mD3DFlags != imageFlags || tiles.empty();
  if (fresh) {
    ReleaseTiles();
    format = newFormat;
    imageFlags = image->mD3DFlags;
    LayOutTiles(image->mWidth, image->mHeight, imageFlags);
  }
  // The palette is replaced on every build; the old one is released and the new one attached to
  // surfaces kept from before.
  if (palette) palette->Release();
  palette = newPalette;
  for (TextureTile& t : tiles)
    if (t.surface && palette) t.surface->SetPalette(palette);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      TextureTile& t = tiles[static_cast<size_t>(r) * columns + c];
      if (fresh || !t.surface) {
        if (t.surface) t.surface->Release();
        t.surface = MakeTileSurface(device, directDraw, t.width, t.height, format);
        // Width, height and changeCount stay unchanged on this return, and format is NONE, so the
        // next Refresh rebuilds.
        if (!t.surface) {
          format = TEXFMT_NONE;
          return;
        }
        if (palette) t.surface->SetPalette(palette);
      }
      // Every tile is uploaded on every build, including reused ones.
      UploadTile(image, t.surface, c * tileWidth, r * tileHeight, t.width, t.height, format);
    }
  }
  // These are recorded only after all tiles are uploaded; Refresh and ReadBackImage compare
  // against them.
  width = image->mWidth;
  height = image->mHeight;
  changeCount = image->mBitsChangedCount;
}

void ImageTexture::Refresh(MemoryImage* image, IDirect3DDevice7* device, IDirectDraw7* directDraw) {
  // A rebuild happens unless the texture is usable and size, change count and flags all still
  // match.
  if (format != TEXFMT_NONE && image->mWidth == width && image->mHeight == height &&
      image->mBitsChangedCount == changeCount && image->mD3DFlags == imageFlags)
    return;
  Build(image, device, directDraw);
}

IDirectDrawSurface7* ImageTexture::TileAt(int x, int y, int& w, int& h, float& uLeft, float& vTop, float& uRight,
                                          float& vBottom) const {
  // x and y must lie inside the image for this index to be in range. The tile is found by the main
  // tile size, but u and v are normalised to this tile's own size. For example, x = 270 with
  // 256-wide main tiles and a 64-wide right tile gives lx = 14 and uLeft = 14 / 64.
  const TextureTile& t = tiles[static_cast<size_t>(y / tileHeight) * columns + x / tileWidth];
  const int lx = x % tileWidth, ly = y % tileHeight;
  w = std::min(w, t.width - lx);
  h = std::min(h, t.height - ly);
  uLeft = static_cast<float>(lx) / static_cast<float>(t.width);
  vTop = static_cast<float>(ly) / static_cast<float>(t.height);
  uRight = static_cast<float>(lx + w) / static_cast<float>(t.width);
  vBottom = static_cast<float>(ly + h) / static_cast<float>(t.height);
  return t.surface;
}

bool ImageTexture::CutToImage(const Rect& srcRect, Rect& cut) const {
  // The cut uses the size the texture was built at, not the image's current size.
  cut = srcRect.Intersection(Rect(0, 0, width, height));
  return cut.width > 0 && cut.height > 0 && !tiles.empty();
}

// ---------------------------------------------------------------- D3DInterface
D3DInterface::D3DInterface(DDInterface* owner) : display(owner) { gTextureLimits = TextureLimits(); }

// Shutdown leaves every pointer null, so calling it again here after an explicit Shutdown releases
// nothing twice.
D3DInterface::~D3DInterface() { Shutdown(); }

bool D3DInterface::Start(DDInterface* owner) {
  D3DLastError.clear();
  display = owner;
  directDraw = owner->directDraw7;
  window = owner->hwnd;
  if (drawSurface) drawSurface->Release();
  drawSurface = nullptr;
  // The call is given a failure code, so this always records the error and returns false.
  if (!owner->drawSurface) return !ReportD3DFailure("Query DrawSurface", DDERR_INVALIDOBJECT);
  // QueryInterface adds the one reference that drawSurface holds.
  if (ReportD3DFailure("Query DrawSurface",
                       owner->drawSurface->QueryInterface(IID_IDirectDrawSurface7, reinterpret_cast<void**>(&drawSurface))))
    return false;
  return CreateDevice();
}

bool D3DInterface::CreateDevice() {
  if (!directDraw) return !ReportD3DFailure("QueryInterface IID_IDirect3D7", DDERR_INVALIDOBJECT);
  if (ReportD3DFailure("QueryInterface IID_IDirect3D7",
                       directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D))))
    return false;
  if (ReportD3DFailure("CreateDevice IID_IDirect3DHALDevice",
                       direct3D->CreateDevice(IID_IDirect3DHALDevice, drawSurface, &device)))
    return false;
  D3DDEVICEDESC7 caps{};
  // An empty step name gives the error text ": <name>".
  if (ReportD3DFailure("", device->GetCaps(&caps))) return false;
  TextureLimits& l = gTextureLimits;
  // A zero maximum width falls back to fixed 64 x 64 tiles with ratio 1. Otherwise the sizes are
  // clamped to 1..1024, and a zero aspect ratio counts as 65536.
  if (caps.dwMaxTextureWidth == 0) {
    l.minTextureWidth = l.minTextureHeight = l.maxTextureWidth = l.maxTextureHeight = 64;
    l.maxTextureAspectRatio = 1;
  } else {
    l.minTextureWidth = std::max<int>(1, static_cast<int>(std::min<DWORD>(caps.dwMinTextureWidth, 1024)));
    l.minTextureHeight = std::max<int>(1, static_cast<int>(std::min<DWORD>(caps.dwMinTextureHeight, 1024)));
    l.maxTextureWidth = static_cast<int>(std::min<DWORD>(caps.dwMaxTextureWidth, 1024));
    l.maxTextureHeight = static_cast<int>(std::min<DWORD>(std::max<DWORD>(caps.dwMaxTextureHeight, 1), 1024));
    l.maxTextureAspectRatio =
        caps.dwMaxTextureAspectRatio == 0 ? 65536 : static_cast<int>(std::min<DWORD>(caps.dwMaxTextureAspectRatio, 65536));
  }
  // The mask is rebuilt from enumeration. P8 is dropped unless the device supports alpha palettes,
  // which Build's palettes rely on.
  l.supportedTextureFormats = 0;
  device->EnumTextureFormats(EnumFormat, &l.supportedTextureFormats);
  if (!(caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE)) l.supportedTextureFormats &= ~TEXFMT_P8;
  gLinearFilter = false;
  FitViewport();
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  return true;
}

void D3DInterface::FitViewport() {
  RECT client{0, 0, 0, 0};
  // The draw surface's size is used when there is no window, GetClientRect fails or the client
  // area is empty. If that also fails, the viewport is 0 x 0.
  if (!window || !GetClientRect(window, &client) || client.right <= client.left || client.bottom <= client.top) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    if (drawSurface && drawSurface->GetSurfaceDesc(&desc) == DD_OK) client = {0, 0, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight)};
  }
  viewport = {0, 0, static_cast<DWORD>(client.right - client.left), static_cast<DWORD>(client.bottom - client.top), 0.0f,
              1.0f};
  if (device) device->SetViewport(&viewport);
}

bool D3DInterface::PreDraw() {
  // A minimised window draws nothing. Once a scene is begun, later calls return true without
  // resetting state.
  if (window && IsIconic(window)) return false;
  if (sceneBegun) return true;
  if (!device) return false;
  if (device->SetRenderTarget(drawSurface, 0) != D3D_OK) {
    g3DSceneFailed = true;  // the Direct3D draw-failed flag of the application
    return false;
  }
  g3DSceneFailed = false;
  // Each scene starts cleared to opaque black and with the state below, so draws cannot rely on
  // state left from an earlier frame.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device->BeginScene();
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
  // Texel alpha is multiplied by the vertex diffuse alpha, so a colour's alpha fades the image.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // Clamping repeats edge texels, which pairs with the padding texel UploadTile writes past each
  // edge.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  sceneBegun = true;
  // Matches the point filters set above, so SelectTextureFilter's cache agrees with the device.
  gLinearFilter = false;
  return true;
}

void D3DInterface::Flush() {
  if (!sceneBegun) return;
  if (device) device->EndScene();
  sceneBegun = false;
  // Any error text from this frame is gone after this call.
  D3DLastError.clear();
}

void D3DInterface::SetDrawMode(int drawMode) {
  if (!device) return;
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  // Mode 0 is normal alpha blending; any other mode adds source times its alpha onto the
  // destination.
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, drawMode != 0 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
}

bool D3DInterface::PrepareImageTexture(MemoryImage* image) {
  if (!image || !device) return false;
  bool created = false;
  // The texture is created on first use and registered in texturedImages, under the display's
  // critical section when there is a display.
  if (!image->mD3DData) {
    image->mD3DData = new ImageTexture();
    image->mD3DData->owner = this;
    created = true;
    if (display) {
      CritSectLock lock(display->critSect);
      texturedImages.insert(image);
    } else {
      texturedImages.insert(image);
    }
  }
  image->mD3DData->Refresh(image, device, directDraw);
  const bool usable = image->mD3DData->format != TEXFMT_NONE;
  // Bits are purged only when the texture was just created, is usable and the image asks for
  // purging.
  if (created && usable && image->mPurgeBits) image->PurgeBits();
  return usable;
}

void D3DInterface::ReleaseTexture(MemoryImage* image) {
  if (!image) return;
  // Deleting the texture releases its tile surfaces and palette before it is unregistered.
  auto release = [&] {
    delete image->mD3DData;
    image->mD3DData = nullptr;
    texturedImages.erase(image);
  };
  if (display) {
    CritSectLock lock(display->critSect);
    release();
  } else {
    release();
  }
}

bool D3DInterface::ReadBackImage(MemoryImage* image, uint32_t* bits) {
  ImageTexture* t = image ? image->mD3DData : nullptr;
  // A texture built from an older change count or size is refused.
  if (!t || !bits || t->format == TEXFMT_NONE || t->changeCount != image->mBitsChangedCount || t->width != image->mWidth ||
      t->height != image->mHeight)
    return false;
  PALETTEENTRY entries[256] = {};
  if (t->format == TEXFMT_P8 && t->palette) t->palette->GetEntries(0, 0, 256, entries);
  for (int r = 0; r < t->rows; ++r) {
    for (int c = 0; c < t->columns; ++c) {
      const TextureTile& tile = t->tiles[static_cast<size_t>(r) * t->columns + c];
      // A missing surface or failed lock returns false, and tiles already converted stay written
      // in bits.
      if (!tile.surface) return false;
      DDSURFACEDESC2 desc{};
      desc.dwSize = sizeof(desc);
      if (ReportD3DFailure("Lock Texture", tile.surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
        return false;
      const int x0 = c * t->tileWidth, y0 = r * t->tileHeight;
      // Padding texels beyond the image are never read.
      const int w = std::min(image->mWidth - x0, tile.width), h = std::min(image->mHeight - y0, tile.height);
      for (int y = 0; y < h; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
        uint32_t* out = bits + static_cast<size_t>(y0 + y) * image->mWidth + x0;
        for (int x = 0; x < w; ++x) {
          uint32_t v = 0;
          switch (t->format) {
            case TEXFMT_A8R8G8B8: std::memcpy(&v, in + x * 4, 4); break;
            case TEXFMT_A4R4G4B4: {
              uint16_t p;
              std::memcpy(&p, in + x * 2, 2);
              // The alpha nibble is kept: 15 reads back as opaque 255, 0 as clear.
              v = static_cast<uint32_t>(p >> 12 & 0xF) * 17 << 24 | static_cast<uint32_t>(p >> 8 & 0xF) * 16 << 16 |
                  static_cast<uint32_t>(p >> 4 & 0xF) * 16 << 8 | static_cast<uint32_t>(p & 0xF) * 16;
              break;
            }
            case TEXFMT_R5G6B5: {
              uint16_t p;
              std::memcpy(&p, in + x * 2, 2);
              // Red and blue are multiplied by 8 and green by 4, with alpha forced to 255, so
              // 0xFC08 reads back as 0xFFF88040.
              v = 0xFF000000u | static_cast<uint32_t>(p >> 11 & 0x1F) * 8 << 16 |
                  static_cast<uint32_t>(p >> 5 & 0x3F) * 4 << 8 | static_cast<uint32_t>(p & 0x1F) * 8;
              break;
            }
            default: {
              const PALETTEENTRY& e = entries[in[x]];
              v = static_cast<uint32_t>(e.peFlags) << 24 | static_cast<uint32_t>(e.peRed) << 16 |
                  static_cast<uint32_t>(e.peGreen) << 8 | e.peBlue;
              break;
            }
          }
          out[x] = v;
        }
      }
      // An unlock failure is recorded, but the remaining tiles are still read.
      ReportD3DFailure("Texture Unlock", tile.surface->Unlock(nullptr));
    }
  }
  return true;
}

void ReleaseImageTextureOf(MemoryImage* image) {
  // Nothing happens when the image has no texture or no owner.
  if (image->mD3DData && image->mD3DData->owner) image->mD3DData->owner->ReleaseTexture(image);
}

bool ReadBackImageTexture(MemoryImage* image, uint32_t* bits) {
  // False when the image has no texture or no owner.
  return image->mD3DData && image->mD3DData->owner && image->mD3DData->owner->ReadBackImage(image, bits);
}

void D3DInterface::Shutdown() {
  // Any open scene is ended before textures and the device go away.
  Flush();
  auto drop = [&] {
    for (MemoryImage* image : texturedImages) {
      delete image->mD3DData;
      image->mD3DData = nullptr;
    }
    texturedImages.clear();
  };
  if (display) {
    CritSectLock lock(display->critSect);
    drop();
  } else {
    drop();
  }
  // The device, Direct3D and the draw surface are released in that order. directDraw is not
  // released here.
  if (device) device->Release();
  if (direct3D) direct3D->Release();
  if (drawSurface) drawSurface->Release();
  device = nullptr;
  direct3D = nullptr;
  drawSurface = nullptr;
}

}  // namespace Kite
