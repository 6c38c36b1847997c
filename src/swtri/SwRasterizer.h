// Software triangle rasterizer: fills textured or vertex-coloured triangles
// into 32-bit (ARGB8888, XRGB8888) and 16-bit (RGB565, RGB555) pixel buffers
// when no 3-D device draws them.
//
// SwRasterizePolygon is the entry point: it walks its vertices as a strip,
// clips every triangle to the clip rectangle, converts it to 16.16 fixed point
// and hands it, as a fan, to SwRasterizeTriangle, which picks one of the fill
// routines of SwTriangleFuncTable by destination format and features.
// SwRasterizerInit fills that table once at start-up, before any drawing.
//
// Not re-entrant: the clipper keeps one static pool of new vertices, so one
// thread at a time draws through it (the main thread in this program).
#pragma once

#include <cstdint>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "graphics/Rect.h"

namespace Kite {

class MemoryImage;

// Destination pixel-format codes. Any other code draws as ARGB8888.
enum : int {
  kSwFormatArgb8888 = 0x8888,
  kSwFormatXrgb8888 = 0x888,
  kSwFormatRgb565 = 0x565,
  kSwFormatRgb555 = 0x555,
};

// One triangle corner in fixed point. x and y are 16.16 destination pixels;
// a, r, g, b hold a channel 0..255 shifted left by 16 (set only when vertex
// colours are on); u and v are 16.16 texel coordinates (set only when
// textured).
struct SwTriangleSpanVertex {
  int32_t x = 0;
  int32_t y = 0;
  int32_t a = 0;
  int32_t r = 0;
  int32_t g = 0;
  int32_t b = 0;
  int32_t u = 0;
  int32_t v = 0;
};

// Columns [left, right) and rows [top, bottom) of a texture.
struct SwTexelBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// The texture of a textured triangle: 32-bit ARGB texels in rows of exactly
// width texels, top row first; texelCount = width * height bounds every read.
// Where hasShownBox is set, every texel outside shownBox has alpha 0, so the
// blended routines leave the pixels that read it as they are; their vector
// span loops may then pass over such pixels without reading them.
struct SwTextureInfo {
  SwTextureInfo() = default;
  SwTextureInfo(const uint32_t* t, int32_t w, int32_t n) : texels(t), width(w), texelCount(n) {}

  const uint32_t* texels = nullptr;
  int32_t width = 0;
  int32_t texelCount = 0;
  bool hasShownBox = false;
  SwTexelBox shownBox;
};

// The drawing colour, each channel 0..255.
struct SwConstantColor {
  int32_t alpha = 255;
  int32_t red = 255;
  int32_t green = 255;
  int32_t blue = 255;
};

// A fill routine: three vertices (never modified), pixel (0, 0) of the
// destination, the pitch in bytes, the texture (read only by textured
// routines) and the constant colour (read only by routines that use it).
using SwTriangleFunc = void (*)(const SwTriangleSpanVertex* vertices, uint8_t* dest, uint32_t pitch,
                                const SwTextureInfo* texture, const SwConstantColor* color);

// Feature bits of a table index within a block of 32.
enum : int {
  kSwBilinear = 1,
  kSwConstColor = 2,
  kSwVertexColor = 4,
  kSwBlended = 8,
  kSwTextured = 16,
};

// Four blocks of 32 entries: ARGB8888 at 0, XRGB8888 at 32, RGB565 at 64,
// RGB555 at 96. Empty until SwRasterizerInit runs.
extern SwTriangleFunc SwTriangleFuncTable[128];

void SwRasterizerInit();

// Table index of a format code and feature flags.
int SwTriangleFuncIndex(int format, bool textured, bool blended, bool vertexColor, bool constColor,
                        bool bilinear);

// Draws one triangle through the table entry of the format and flags; an
// empty entry draws nothing.
void SwRasterizeTriangle(const SwTriangleSpanVertex* vertices, uint8_t* dest, uint32_t pitch,
                         const SwTextureInfo* texture, const SwConstantColor* color, int format, bool textured,
                         bool blended, bool vertexColor, bool constColor, bool bilinear);

// The texture as the polygon driver sees it. SwRasterizePolygon adapts a
// MemoryImage to it; anything else holding 32-bit ARGB pixels can too.
class SwTextureSource {
 public:
  virtual ~SwTextureSource() = default;
  // Brings HasAlpha and HasTrans up to date.
  virtual void RecomputeAlphaFlags() = 0;
  // width * height ARGB texels, rows of exactly width texels.
  virtual const uint32_t* GetBits() = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool HasAlpha() const = 0;  // some texel has alpha 1..254
  virtual bool HasTrans() const = 0;  // some texel has alpha 0
  // A box holding every texel of GetBits whose alpha is above 0; false
  // where the source does not know one.
  virtual bool ShownTexels(SwTexelBox* box) {
    (void)box;
    return false;
  }
};

// The polygon driver over any texture source (null: untextured).
void SwRasterizePolygonFrom(const Color& color, const Rect& clip, const TriVertex* vertices, int count,
                            SwTextureSource* texture, void* dest, int pitch, int format, bool bilinear,
                            bool vertexColor);

// Draws count vertices as a triangle strip into dest (pixel (0, 0), pitch in
// bytes), clipped to clip, which the caller keeps inside the destination.
// The texture (null for untextured triangles) has its alpha flags brought
// up to date first. The colour modulates when it is not white, the vertex
// colours when vertexColor is set; textures with alpha or transparency, and
// every filtered texture, blend with the destination.
void SwRasterizePolygon(const Color& color, const Rect& clip, const TriVertex* vertices, int count,
                        MemoryImage* texture, void* dest, int pitch, int format, bool bilinear, bool vertexColor);

}  // namespace Kite
