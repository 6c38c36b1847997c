#include "graphics/DrawHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"
#include "graphics/TextWriter.h"

namespace Kite {

namespace {

// A channel of a surface pixel as 0-255: the masked bits shifted down, and
// widened when the channel has fewer than 8 bits (5-bit 31 gives 255).
int32_t SurfaceChannel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  int bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
  uint32_t value = (pixel & mask) >> shift;
  if (bits > 8) return static_cast<int32_t>(value >> (bits - 8));
  uint32_t wide = 0;
  int filled = 0;
  for (; filled < 8; filled += bits) wide = wide << bits | value;
  return static_cast<int32_t>(wide >> (filled - 8));
}

bool SurfacePixelColor(DDImage* image, Color& color, int x, int y) {
  IDirectDrawSurface7* surface = image->GetSurface();
  if (surface == nullptr) return false;
  // A surface the drawing holds locked (the screen while it is drawn) is
  // read through that lock: a second lock would be refused. Otherwise only
  // the one pixel is locked, for reading: a surface that Direct3D draws is
  // then copied back for that pixel alone and not sent up again.
  const bool held = image->mLockCount > 0 && image->mLockedSurfaceDesc.lpSurface != nullptr;
  DDSURFACEDESC2 desc;
  const uint8_t* row = nullptr;
  if (held) {
    desc = image->mLockedSurfaceDesc;
    row = static_cast<const uint8_t*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
  } else {
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    RECT pixelRect{x, y, x + 1, y + 1};
    if (surface->Lock(&pixelRect, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) return false;
    row = static_cast<const uint8_t*>(desc.lpSurface) - static_cast<size_t>(x) * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
  }
  const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  uint32_t pixel = 0;
  bool known = true;
  if (pf.dwRGBBitCount == 32) {
    std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, 4);
  } else if (pf.dwRGBBitCount == 16) {
    uint16_t p16 = 0;
    std::memcpy(&p16, row + static_cast<size_t>(x) * 2, 2);
    pixel = p16;
  } else {
    known = false;  // other depths leave the colour as it was
  }
  if (known) {
    color.red = SurfaceChannel(pixel, pf.dwRBitMask);
    color.green = SurfaceChannel(pixel, pf.dwGBitMask);
    color.blue = SurfaceChannel(pixel, pf.dwBBitMask);
  }
  if (!held) surface->Unlock(nullptr);
  return true;
}

// The Direct3D path drawing the context's image; null when it draws otherwise.
D3DInterface* D3DPathOf(Graphics* g) {
  auto* image = dynamic_cast<DDImage*>(g->GetDestImage());
  if (image == nullptr || !image->UsesD3D() || image->mDDInterface == nullptr) return nullptr;
  return image->mDDInterface->d3dInterface;
}

// The quad through the matrix with its corners on pixel centres; false when
// a corner is not a finite number.
bool PlaceQuad(const Matrix3& matrix, const Quad& quad, KiteVector2 (&out)[4]) {
  const Quad q = TransformQuad(matrix, quad);
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(q[i].x) || !std::isfinite(q[i].y)) return false;
    out[i] = KiteVector2(q[i].x - 0.5f, q[i].y - 0.5f);
  }
  return true;
}

// The colour packed ARGB for triangle vertices. A fully transparent colour
// gives 0, which the triangle path reads as "no colour of its own": callers
// then draw nothing.
uint32_t VertexColor(const Color& c) {
  if (c.alpha <= 0) return 0;
  auto channel = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return channel(c.alpha) << 24 | channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue);
}

// Two triangles (top-left, top-right, bottom-left) and (top-right,
// bottom-right, bottom-left) of the corners, drawn with the vertices' own
// colour: the context's colour must not tint them a second time.
void DrawQuadTriangles(Graphics* g, Image* image, const KiteVector2 (&p)[4], const float (&u)[4],
                       const float (&v)[4], uint32_t color) {
  TriVertex t[4];
  for (int i = 0; i < 4; ++i) {
    t[i].x = p[i].x;
    t[i].y = p[i].y;
    t[i].u = u[i];
    t[i].v = v[i];
    t[i].color = color;
  }
  const TriVertex triangles[2][3] = {{t[0], t[1], t[3]}, {t[1], t[2], t[3]}};
  const bool colorize = g->GetColorizeImages();
  g->SetColorizeImages(false);
  g->DrawTrianglesTex(image, triangles);
  g->SetColorizeImages(colorize);
}

}  // namespace

bool GetPixelColor(Graphics* g, Color& color, int x, int y) {
  Image* image = g->GetDestImage();
  if (image == nullptr || x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight()) return false;
  if (auto* display = dynamic_cast<DDImage*>(image)) return SurfacePixelColor(display, color, x, y);
  auto* memory = dynamic_cast<MemoryImage*>(image);
  if (memory == nullptr) return false;
  const uint32_t* bits = memory->GetBits();
  if (bits == nullptr) return false;
  const uint32_t p = bits[static_cast<size_t>(y) * memory->GetWidth() + x];
  color.red = (p >> 16) & 0xFF;
  color.green = (p >> 8) & 0xFF;
  color.blue = p & 0xFF;
  return true;
}

void FillQuadD3D(Graphics* g, const KiteVector2 (&corners)[4]) {
  D3DInterface* d3d = D3DPathOf(g);
  if (d3d == nullptr) return;
  KiteVector2 moved[4];
  for (int i = 0; i < 4; ++i) moved[i] = KiteVector2(corners[i].x + g->mTransX, corners[i].y + g->mTransY);
  d3d->FillQuad(moved, g->GetColor(), g->GetDrawMode());
}

void FillQuadMatrix(Graphics* g, const Matrix3& matrix, const Quad& quad) {
  KiteVector2 p[4];
  if (!PlaceQuad(matrix, quad, p)) return;
  if (D3DPathOf(g) != nullptr) {
    FillQuadD3D(g, p);
    return;
  }
  // Without 3-D the software triangles fill it, so that the shape shows on
  // every drawing path.
  const uint32_t color = VertexColor(g->GetColor());
  if (color == 0) return;
  const float none[4] = {0, 0, 0, 0};
  DrawQuadTriangles(g, nullptr, p, none, none, color);
}

void DrawImageQuad(Graphics* g, Image* image, const Matrix3& matrix, const Quad& quad, const Rect& src) {
  KiteVector2 p[4];
  if (image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0 || !PlaceQuad(matrix, quad, p)) return;
  const float w = static_cast<float>(image->GetWidth()), h = static_cast<float>(image->GetHeight());
  const float uLeft = static_cast<float>(src.x) / w, uRight = uLeft + static_cast<float>(src.width) / w;
  const float vTop = static_cast<float>(src.y) / h, vBottom = vTop + static_cast<float>(src.height) / h;
  uint32_t color = VertexColor(g->GetColor());
  if (color == 0) return;
  // Plain white needs no modulation (which would darken the texels by a step).
  if (color == 0xFFFFFFFFu) color = 0;
  DrawQuadTriangles(g, image, p, {uLeft, uRight, uRight, uLeft}, {vTop, vTop, vBottom, vBottom}, color);
}

void DrawStringMatrix(Graphics* g, const std::wstring& text, const Matrix3& matrix, float x, float y) {
  if (text.empty() || g->GetFont() == nullptr || !std::isfinite(x) || !std::isfinite(y)) return;
  for (const auto& row : matrix.m)
    for (float v : row)
      if (!std::isfinite(v)) return;
  // Only a bitmap font with its data writes through a matrix.
  auto* font = dynamic_cast<ImageFont*>(g->GetFont());
  if (font == nullptr || !font->IsLoaded()) return;
  font->Prepare();
  const bool colorize = g->GetColorizeImages();
  g->SetColorizeImages(true);
  const Color color = g->GetColor();
  double pen = x;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = font->mFontData->MapChar(text[i]);
    const wchar_t next = i + 1 < text.size() ? font->mFontData->MapChar(text[i + 1]) : 0;
    double charEnd = pen;
    for (const ActiveFontLayer& active : font->mActiveLayers) {
      const GlyphPlacement place = font->PlaceGlyph(active, c, next, color);
      charEnd = std::max(charEnd, pen + static_cast<double>(place.advance + place.kerning));
      if (active.mImage == nullptr) continue;
      // The glyph is placed first (centred on its pixels), then the matrix applies.
      const float cx = static_cast<float>(pen + place.offsetX) + (place.source.width - 1) * 0.5f;
      const float cy = static_cast<float>(y + place.offsetY) + (place.source.height - 1) * 0.5f;
      Matrix3 at;
      at.Translate(cx, cy);
      const Matrix3 glyph = matrix * at;
      const int mode = g->GetDrawMode();
      if (active.mBaseLayer->mDrawMode != -1) g->SetDrawMode(active.mBaseLayer->mDrawMode);
      g->SetColor(place.color);
      g->DrawImageMatrix(active.mImage, glyph, place.source, 0, 0);
      g->SetDrawMode(mode);
      g->SetColor(color);
    }
    pen = charEnd;
  }
  g->SetColorizeImages(colorize);
}

int WriteStringMatrix(Graphics* g, const std::wstring& text, const Matrix3& matrix, float x, float y, int width,
                      int justification, bool draw, int offset, int length, int oldColor) {
  return WriteTextRuns(g, text, width, justification, draw, offset, length, oldColor,
                       [&](const std::wstring& run, int dx) {
                         DrawStringMatrix(g, run, matrix, x + static_cast<float>(dx), y);
                       });
}

int WriteWordWrappedSegmentMatrix(Graphics* g, const std::wstring& text, const Matrix3& matrix, float x, float y,
                                  int width, int justification, int oldColor, int start, int length) {
  if (ClampTextSegment(text, start, length) < 0) return -1;
  return WriteStringMatrix(g, text, matrix, x, y, width, justification, true, start, length, oldColor);
}

int WriteWordWrappedMatrix(Graphics* g, const std::wstring& text, const Matrix3& matrix, float x, float y, int width,
                           int lineSpacing, int justification) {
  return WriteTextWrapped(
      g, text, width, lineSpacing, nullptr,
      [&](int start, int length, int linePos, int oldColor, bool) {
        return WriteWordWrappedSegmentMatrix(g, text, matrix, x, y + static_cast<float>(linePos), width,
                                             justification, oldColor, start, length);
      },
      nullptr);
}

void DrawImageTiled(Graphics* g, Image* image, const Rect& dest, const Rect& src) {
  if (image == nullptr || src.width <= 0 || src.height <= 0) return;
  for (int ty = dest.y; ty < dest.y + dest.height; ty += src.height) {
    const int leftH = dest.y + dest.height - ty;
    for (int tx = dest.x; tx < dest.x + dest.width; tx += src.width) {
      const int leftW = dest.x + dest.width - tx;
      if (src.width <= leftW && src.height <= leftH)
        g->DrawImage(image, tx, ty, src);
      else
        g->DrawImage(image, tx, ty, Rect(src.x, src.y, std::min(src.width, leftW), std::min(src.height, leftH)));
    }
  }
}

void DrawImageBox(Graphics* g, Image* image, const Rect& src, const Rect& dest, int left, int right, int top,
                  int bottom) {
  if (image == nullptr) return;
  if (left == 0 && right == 0 && top == 0 && bottom == 0) {
    g->DrawImage(image, dest, src);
    return;
  }
  const int sx = src.x, sy = src.y, sw = src.width, sh = src.height;
  const int dx = dest.x, dy = dest.y, dw = dest.width, dh = dest.height;
  // One column of pieces (left or right): corners and the edge between them.
  auto column = [&](int edge, int srcX, int destX) {
    if (edge == 0) return;
    if (top != 0) g->DrawImage(image, destX, dy, Rect(srcX, sy, edge, top));
    if (bottom != 0) g->DrawImage(image, destX, dy + dh - bottom, Rect(srcX, sy + sh - bottom, edge, bottom));
    g->DrawImage(image, Rect(destX, dy + top, edge, dh - top - bottom), Rect(srcX, sy + top, edge, sh - top - bottom));
  };
  column(left, sx, dx);
  column(right, sx + sw - right, dx + dw - right);
  if (top != 0)
    g->DrawImage(image, Rect(dx + left, dy, dw - left - right, top), Rect(sx + left, sy, sw - left - right, top));
  if (bottom != 0)
    g->DrawImage(image, Rect(dx + left, dy + dh - bottom, dw - left - right, bottom),
                 Rect(sx + left, sy + sh - bottom, sw - left - right, bottom));
  g->DrawImage(image, Rect(dx + left, dy + top, dw - left - right, dh - top - bottom),
               Rect(sx + left, sy + top, sw - left - right, sh - top - bottom));
}

void DrawImageAligned(Graphics* g, Image* image, const Rect& src, const Rect& dest, const Point& offset,
                      int alignH, int alignV) {
  if (image == nullptr) return;
  auto place = [](int destSize, int srcSize, int align) {
    if (align == 0) return (destSize - srcSize) >> 1;
    return align > 0 ? destSize - srcSize : 0;
  };
  g->DrawImage(image, dest.x + place(dest.width, src.width, alignH) + offset.x,
               dest.y + place(dest.height, src.height, alignV) + offset.y, src);
}

}  // namespace Kite
