// The Direct3D path of the display: one HAL device rendering straight into
// the display's draw surface, the texture limits taken from it, the textures
// of memory images (grids of tiles uploaded in one of four formats) and the
// 3-D versions of the image drawing operations.
//
// Every failed Direct3D call is recorded by ReportD3DFailure in D3DLastError
// (and the registry); the display turns 3-D off when a frame ends with one.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "graphics/Image.h"
#include "graphics/Rect.h"
#include "platform/D3D.h"

namespace Kite {

class DDInterface;
class D3DInterface;
class MemoryImage;
class Image;

// Texture format codes (bits of supportedTextureFormats).
enum TextureFormat { TEXFMT_NONE = 0, TEXFMT_A8R8G8B8 = 1, TEXFMT_A4R4G4B4 = 2, TEXFMT_R5G6B5 = 4, TEXFMT_P8 = 8 };

// The 3-D flags of a memory image.
enum D3DImageFlags {
  D3DIMAGEFLAG_MINSUBDIVIDE = 1,  // power-of-two tiles: few, large ones
  D3DIMAGEFLAG_FIXED64 = 2,       // 64 x 64 tiles
  D3DIMAGEFLAG_A4R4G4B4 = 4,      // prefer A4R4G4B4
  D3DIMAGEFLAG_A8R8G8B8 = 8,      // never R5G6B5
};

// Texture limits of the device (one set per process).
struct TextureLimits {
  int minTextureWidth = 64;
  int minTextureHeight = 64;
  int maxTextureWidth = 64;
  int maxTextureHeight = 64;
  int maxTextureAspectRatio = 1;
  int supportedTextureFormats = 0;
};
extern TextureLimits gTextureLimits;

// The text of the last failed Direct3D call ("<step>: <DirectX name>"),
// emptied when the device starts and when each scene ends.
extern std::string D3DLastError;

DDPIXELFORMAT TextureFormatToPixelFormat(int format);
int PixelFormatToTextureFormat(const DDPIXELFORMAT& pf);
// The tile size for an image part of w x h.
void ChooseTileSize(int& w, int& h, bool powerOfTwo, int flags);
// false for a success; otherwise records the failure and returns true.
bool ReportD3DFailure(const char* step, HRESULT hr);
void SelectTextureFilter(IDirect3DDevice7* device, bool linear);

// A pre-transformed vertex (D3DFVF_XYZRHW | DIFFUSE | SPECULAR | TEX1).
struct D3DTLVertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  uint32_t diffuse = 0, specular = 0;
  float u = 0, v = 0;
  float Axis(int axis) const;  // 0 x, 1 y, 2 z, 3 u, 4 v
};
constexpr DWORD kTLVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Vertices with room for 100 in place, on the heap beyond.
class ClipVertexList {
 public:
  ClipVertexList() = default;
  ClipVertexList(const ClipVertexList&) = delete;
  ClipVertexList& operator=(const ClipVertexList&) = delete;
  ~ClipVertexList();
  void Add(const D3DTLVertex& v);
  void Clear() { mCount = 0; }
  int Count() const { return mCount; }
  D3DTLVertex& operator[](int i) { return mData[i]; }
  const D3DTLVertex& operator[](int i) const { return mData[i]; }
  D3DTLVertex* Data() { return mData; }

 private:
  D3DTLVertex mLocal[100];
  D3DTLVertex* mData = mLocal;
  D3DTLVertex* mHeap = nullptr;
  int mCount = 0;
  int mCapacity = 100;
};

D3DTLVertex InterpolateVertex(const D3DTLVertex& p, const D3DTLVertex& c, float t);
void ClipPolygonMin(const ClipVertexList& in, int axis, float value, ClipVertexList& out);
void ClipPolygonMax(const ClipVertexList& in, int axis, float value, ClipVertexList& out);
void ClipToTextureSquare(ClipVertexList& list);
void DrawPolygonClipped(const Rect& clip, ClipVertexList& list, IDirect3DDevice7* device);

struct TextureTile {
  IDirectDrawSurface7* surface = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

// The texture of one memory image: a grid of tiles.
struct ImageTexture {
  std::vector<TextureTile> tiles;
  IDirectDrawPalette* palette = nullptr;
  int32_t width = 0, height = 0;
  int32_t columns = 0, rows = 0;
  int32_t tileWidth = 64, tileHeight = 64;
  int32_t changeCount = 0;
  float maxU = 0, maxV = 0;
  int32_t format = TEXFMT_NONE;
  int32_t imageFlags = 0;
  D3DInterface* owner = nullptr;  // the Direct3D path that made it

  ImageTexture() = default;
  ImageTexture(const ImageTexture&) = delete;
  ImageTexture& operator=(const ImageTexture&) = delete;
  ~ImageTexture();

  void Refresh(MemoryImage* image, IDirect3DDevice7* device, IDirectDraw7* directDraw);
  void Build(MemoryImage* image, IDirect3DDevice7* device, IDirectDraw7* directDraw);
  void LayOutTiles(int w, int h, int flags);
  void ReleaseTiles();
  // The tile under (x, y) of the image; w and h come back cut at the tile.
  IDirectDrawSurface7* TileAt(int x, int y, int& w, int& h, float& uLeft, float& vTop, float& uRight,
                              float& vBottom) const;

  void DrawAxisAligned(IDirect3DDevice7* device, float x, float y, const Rect& srcRect, uint32_t color);
  void DrawTransformed(IDirect3DDevice7* device, const Matrix3& matrix, const Rect& srcRect, const Rect* clip,
                       uint32_t color, float offsetX, float offsetY, bool centred);
  void DrawTriangles(IDirect3DDevice7* device, const TriVertex (*triangles)[3], int count, uint32_t color, float tx,
                     float ty);

 private:
  // The source rect cut to the image; false when nothing is left.
  bool CutToImage(const Rect& srcRect, Rect& cut) const;
};

class D3DInterface {
 public:
  DDInterface* display = nullptr;
  HWND window = nullptr;
  IDirectDraw7* directDraw = nullptr;        // borrowed
  IDirectDrawSurface7* drawSurface = nullptr;  // one reference held
  IDirect3D7* direct3D = nullptr;
  IDirect3DDevice7* device = nullptr;
  D3DVIEWPORT7 viewport{};
  bool sceneBegun = false;
  std::set<MemoryImage*> texturedImages;

  explicit D3DInterface(DDInterface* display);
  virtual ~D3DInterface();
  D3DInterface(const D3DInterface&) = delete;
  D3DInterface& operator=(const D3DInterface&) = delete;

  bool Start(DDInterface* display);
  bool CreateDevice();
  void FitViewport();
  bool PreDraw();
  void Flush();
  void SetDrawMode(int drawMode);
  bool PrepareImageTexture(MemoryImage* image);
  void ReleaseTexture(MemoryImage* image);
  // Writes the image's pixels, read from its texture, into bits (width x
  // height words); false when the texture is missing or older than the image.
  bool ReadBackImage(MemoryImage* image, uint32_t* bits);
  void Shutdown();

  // Drawing (Direct3D versions of the display image's operations).
  void Blt(Image* image, float x, float y, const Rect& srcRect, const Color& color, int drawMode, bool linear);
  void BltF(Image* image, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
            int drawMode);
  void BltMirror(Image* image, float x, float y, const Rect& srcRect, const Color& color, int drawMode);
  void StretchBlt(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clipRect, const Color& color,
                  int drawMode, bool fastStretch, bool mirror);
  void BltRotated(Image* image, float x, float y, const Rect& clipRect, const Color& color, int drawMode, float cx,
                  float cy, const Rect& srcRect, double angle);
  void BltTransformed(Image* image, const Rect* clipRect, const Color& color, int drawMode, const Rect& srcRect,
                      const Matrix3& matrix, bool linear, float offsetX, float offsetY, bool centred);
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
  void FillRect(const Rect& rect, const Color& color, int drawMode);
  void PolyFill(const Point* points, int count, const Rect* clipRect, const Color& color, int drawMode, int tx,
                int ty);
  // Four corners as one fan, unclipped; nothing when a corner is not finite.
  void FillQuad(const KiteVector2 (&corners)[4], const Color& color, int drawMode);
  void BltTrianglesTex(Image* image, const TriVertex (*triangles)[3], int count, const Color& color, int drawMode,
                       float tx, float ty, bool linear);

 private:
  // The texture of a drawable source image, prepared; null when none.
  ImageTexture* Texture(Image* image);
};

// For memory images: releases the image's texture with the path that made it
// (the image is going away), and reads the image's pixels back from it.
void ReleaseImageTextureOf(MemoryImage* image);
bool ReadBackImageTexture(MemoryImage* image, uint32_t* bits);

// Packed ARGB of a colour.
inline uint32_t PackColor(const Color& c) {
  return static_cast<uint32_t>(c.alpha & 0xFF) << 24 | static_cast<uint32_t>(c.red & 0xFF) << 16 |
         static_cast<uint32_t>(c.green & 0xFF) << 8 | static_cast<uint32_t>(c.blue & 0xFF);
}

}  // namespace Kite
