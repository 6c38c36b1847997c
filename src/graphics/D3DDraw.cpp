// The 3-D drawing operations of the display: textured quads tile by tile,
// transformed and triangle blits, untextured lines, rectangles and polygons,
// and the polygon clipper over vertex attributes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/D3DInterface.h"
#include "graphics/MemoryImage.h"

namespace Kite {

namespace {

// Caps the triangles per DrawPrimitive call in the single-texture path. The batch buffer holds
// three vertices for each.
constexpr int kBatchTriangles = 100;

D3DTLVertex Vertex(float x, float y, uint32_t color, float u = 0, float v = 0) {
  D3DTLVertex t;
  t.x = x;
  t.y = y;
  t.diffuse = color;
  t.u = u;
  t.v = v;
  return t;
}

// count is a vertex count. A failure is reported under the step label and not returned.
void DrawStrip(IDirect3DDevice7* device, D3DTLVertex* v, int count, D3DPRIMITIVETYPE type, const char* step) {
  ReportD3DFailure(step, device->DrawPrimitive(type, kTLVertexFormat, v, static_cast<DWORD>(count), 0));
}

// Returns true only if the device accepted the texture. Callers skip drawing otherwise.
bool SetTexture(IDirect3DDevice7* device, IDirectDrawSurface7* surface) {
  return !ReportD3DFailure(surface ? "SetTexture gTexture" : "SetTexture NULL", device->SetTexture(0, surface));
}

}  // namespace

// The clipper uses axes 0 and 1 for the screen and 3 and 4 for the texture. Any index other than 0
// to 3 reads v.
float D3DTLVertex::Axis(int axis) const {
  switch (axis) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return u;
    default: return v;
  }
}

// ---------------------------------------------------------------- ClipVertexList
ClipVertexList::~ClipVertexList() { std::free(mHeap); }

// When full, the list doubles its capacity, copies the vertices over and frees the previous heap
// block.
void ClipVertexList::Add(const D3DTLVertex& v) {
  if (mCount == mCapacity) {
    const int capacity = mCapacity * 2;
    auto* grown = static_cast<D3DTLVertex*>(std::malloc(sizeof(D3DTLVertex) * capacity));
    if (!grown) return;  // the vertex is dropped rather than written out of bounds
    std::memcpy(grown, mData, sizeof(D3DTLVertex) * mCount);
    std::free(mHeap);
    mHeap = grown;
    mData = grown;
    mCapacity = capacity;
  }
  mData[mCount++] = v;
}

// ---------------------------------------------------------------- clipping
D3DTLVertex InterpolateVertex(const D3DTLVertex& p, const D3DTLVertex& c, float t) {
  D3DTLVertex r = p;
  r.x = p.x + (c.x - p.x) * t;
  r.y = p.y + (c.y - p.y) * t;
  r.u = p.u + (c.u - p.u) * t;
  r.v = p.v + (c.v - p.v) * t;
  if (p.diffuse != c.diffuse) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = static_cast<int>(p.diffuse >> shift & 0xFF), b = static_cast<int>(c.diffuse >> shift & 0xFF);
      const float v = static_cast<float>(a) + static_cast<float>(b - a) * t;
      const int channel = std::isfinite(v) ? std::clamp(static_cast<int>(v), 0, 255) : a;
      out |= static_cast<uint32_t>(channel) << shift;
    }
    r.diffuse = out;
  }
  return r;
}

namespace {

// One polygon clipping pass against a single boundary on one axis. For each edge p to c, it emits
// c when both ends are inside, the crossing point when the edge crosses (and then c too if c is
// inside), and nothing when both are outside. Input of fewer than two vertices gives an empty
// list.
template <typename Inside>
void ClipPass(const ClipVertexList& in, int axis, float value, ClipVertexList& out, Inside inside) {
  out.Clear();
  const int n = in.Count();
  if (n < 2) return;
  for (int i = 0; i < n; ++i) {
    const D3DTLVertex& p = in[i == 0 ? n - 1 : i - 1];
    const D3DTLVertex& c = in[i];
    const float pc = p.Axis(axis), cc = c.Axis(axis);
    const bool pIn = inside(pc), cIn = inside(cc);
    if (pIn && cIn) {
      out.Add(c);
    } else if (pIn != cIn) {
      // The ends differ in insideness here, so cc never equals pc. For example, pc -10, cc 10 and
      // value 0 give t 0.5.
      out.Add(InterpolateVertex(p, c, (value - pc) / (cc - pc)));
      if (cIn) out.Add(c);
    }
  }
}

}  // namespace

// The minimum bound is inclusive; the maximum bound is strict, so a vertex exactly on it counts as
// outside.
void ClipPolygonMin(const ClipVertexList& in, int axis, float value, ClipVertexList& out) {
  ClipPass(in, axis, value, out, [value](float v) { return v >= value; });
}

void ClipPolygonMax(const ClipVertexList& in, int axis, float value, ClipVertexList& out) {
  ClipPass(in, axis, value, out, [value](float v) { return v < value; });
}

// Clips u and v to [0, 1), alternating between the two lists so the result ends back in list.
void ClipToTextureSquare(ClipVertexList& list) {
  ClipVertexList tmp;
  ClipPolygonMin(list, 3, 0.0f, tmp);
  ClipPolygonMin(tmp, 4, 0.0f, list);
  ClipPolygonMax(list, 3, 1.0f, tmp);
  ClipPolygonMax(tmp, 4, 1.0f, list);
}

// The four passes alternate between a and b, leaving the result in b. Fewer than three vertices
// mean nothing is left to fill.
void DrawPolygonClipped(const Rect& clip, ClipVertexList& list, IDirect3DDevice7* device) {
  ClipVertexList a, b;
  ClipPolygonMin(list, 0, static_cast<float>(clip.x), a);
  ClipPolygonMin(a, 1, static_cast<float>(clip.y), b);
  ClipPolygonMax(b, 0, static_cast<float>(clip.x + clip.width), a);
  ClipPolygonMax(a, 1, static_cast<float>(clip.y + clip.height), b);
  if (b.Count() > 2) DrawStrip(device, b.Data(), b.Count(), D3DPT_TRIANGLEFAN, "DrawPrimitive (Tri) 2");
}

// ---------------------------------------------------------------- textured drawing
void ImageTexture::DrawAxisAligned(IDirect3DDevice7* device, float x, float y, const Rect& srcRect, uint32_t color) {
  Rect s;
  // Nothing is drawn when the source rectangle does not overlap the image.
  if (!CutToImage(srcRect, s)) return;
  // w and h start as the rest of the rectangle. After TileAt they are the step taken across and
  // down, and uL to vB are that piece's texture coordinates.
  for (int cy = s.y; cy < s.y + s.height;) {
    int stepH = 0;
    for (int cx = s.x; cx < s.x + s.width;) {
      int w = s.x + s.width - cx, h = s.y + s.height - cy;
      float uL, vT, uR, vB;
      IDirectDrawSurface7* tile = TileAt(cx, cy, w, h, uL, vT, uR, vB);
      // A zero step would never advance, so drawing stops.
      if (w <= 0 || h <= 0) return;
      // The half-pixel shift lines texel centres up with pixel centres. Positions count from
      // srcRect, not the trimmed s, so a trimmed edge does not move the part that is drawn.
      const float left = x - 0.5f + static_cast<float>(cx - srcRect.x);
      const float top = y - 0.5f + static_cast<float>(cy - srcRect.y);
      // In strip order top-left, bottom-left, top-right, bottom-right, the four vertices make two
      // triangles.
      D3DTLVertex v[4] = {Vertex(left, top, color, uL, vT), Vertex(left, top + h, color, uL, vB),
                          Vertex(left + w, top, color, uR, vT), Vertex(left + w, top + h, color, uR, vB)};
      if (SetTexture(device, tile)) DrawStrip(device, v, 4, D3DPT_TRIANGLESTRIP, "DrawPrimitive (Tri) 1");
      cx += w;
      stepH = h;
    }
    if (stepH <= 0) return;
    cy += stepH;
  }
}

void ImageTexture::DrawTransformed(IDirect3DDevice7* device, const Matrix3& matrix, const Rect& srcRect,
                                   const Rect* clip, uint32_t color, float offsetX, float offsetY, bool centred) {
  Rect s;
  if (!CutToImage(srcRect, s)) return;
  // When centred, the origin is the rectangle's centre, so the matrix pivots around it, and no
  // half-pixel adjustment is applied.
  const float originX = centred ? -static_cast<float>(srcRect.width) * 0.5f : 0.0f;
  const float originY = centred ? -static_cast<float>(srcRect.height) * 0.5f : 0.0f;
  const float adjust = centred ? 0.0f : 0.5f;
  for (int cy = s.y; cy < s.y + s.height;) {
    int stepH = 0;
    for (int cx = s.x; cx < s.x + s.width;) {
      int w = s.x + s.width - cx, h = s.y + s.height - cy;
      float uL, vT, uR, vB;
      IDirectDrawSurface7* tile = TileAt(cx, cy, w, h, uL, vT, uR, vB);
      if (w <= 0 || h <= 0) return;
      const float left = originX + static_cast<float>(cx - srcRect.x);
      const float top = originY + static_cast<float>(cy - srcRect.y);
      const KiteVector2 corners[4] = {{left, top}, {left, top + h}, {left + w, top}, {left + w, top + h}};
      const float uv[4][2] = {{uL, vT}, {uL, vB}, {uR, vT}, {uR, vB}};
      D3DTLVertex v[4];
      bool outside = false;
      for (int i = 0; i < 4; ++i) {
        KiteVector2 p = matrix.TransformPoint(corners[i]);
        v[i] = Vertex(p.x + offsetX - adjust, p.y + offsetY - adjust, color, uv[i][0], uv[i][1]);
        // If any corner leaves the clip rectangle, the whole piece goes through the polygon
        // clipper; otherwise it is drawn as a plain strip.
        if (clip && (v[i].x < clip->x || v[i].x >= clip->x + clip->width || v[i].y < clip->y ||
                     v[i].y >= clip->y + clip->height))
          outside = true;
      }
      if (SetTexture(device, tile)) {
        if (outside) {
          // Reordering to 0, 1, 3, 2 turns strip order into a walk around the edge, which the
          // clipper and the fan need.
          ClipVertexList poly;
          poly.Add(v[0]);
          poly.Add(v[1]);
          poly.Add(v[3]);
          poly.Add(v[2]);
          DrawPolygonClipped(*clip, poly, device);
        } else {
          DrawStrip(device, v, 4, D3DPT_TRIANGLESTRIP, "DrawPrimitive (Tri) 3");
        }
      }
      cx += w;
      stepH = h;
    }
    if (stepH <= 0) return;
    cy += stepH;
  }
}

// Texture coordinates in 0..1 are scaled by maxU and maxV into tile units. When both are at most 1
// the image is one texture, so triangles are batched. Otherwise each triangle is cut against every
// tile that its u, v box covers.
void ImageTexture::DrawTriangles(IDirect3DDevice7* device, const TriVertex (*triangles)[3], int count,
                                 uint32_t color, float tx, float ty) {
  if (tiles.empty() || count <= 0) return;
  auto toVertex = [&](const TriVertex& t) {
    // A vertex colour of 0 falls back to the call's colour.
    return Vertex(t.x + tx, t.y + ty, t.color != 0 ? t.color : color, t.u * maxU, t.v * maxV);
  };
  if (maxU <= 1.0f && maxV <= 1.0f) {
    if (!SetTexture(device, tiles[0].surface)) return;
    D3DTLVertex batch[kBatchTriangles * 3];
    for (int first = 0; first < count; first += kBatchTriangles) {
      const int n = std::min(kBatchTriangles, count - first);
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) batch[i * 3 + k] = toVertex(triangles[first + i][k]);
      DrawStrip(device, batch, n * 3, D3DPT_TRIANGLELIST, "DrawPrimitive (TriList)");
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    D3DTLVertex tri[3];
    float minU = maxU, minV = maxV, hiU = 0, hiV = 0;
    for (int k = 0; k < 3; ++k) {
      tri[k] = toVertex(triangles[i][k]);
      minU = std::min(minU, tri[k].u);
      minV = std::min(minV, tri[k].v);
      hiU = std::max(hiU, tri[k].u);
      hiV = std::max(hiV, tri[k].v);
    }
    // A triangle with a non-finite coordinate is skipped.
    if (!std::isfinite(minU) || !std::isfinite(minV) || !std::isfinite(hiU) || !std::isfinite(hiV)) continue;
    // For example, u running from 1.2 to 2.7 gives c0 1 and c1 3, so tiles 1 and 2 are visited.
    // The range is clamped to the grid.
    const int c0 = std::clamp(static_cast<int>(std::floor(minU)), 0, columns);
    const int c1 = std::clamp(static_cast<int>(std::ceil(hiU)), 0, columns);
    const int r0 = std::clamp(static_cast<int>(std::floor(minV)), 0, rows);
    const int r1 = std::clamp(static_cast<int>(std::ceil(hiV)), 0, rows);
    for (int r = r0; r < r1; ++r) {
      for (int c = c0; c < c1; ++c) {
        const TextureTile& tile = tiles[static_cast<size_t>(r) * columns + c];
        ClipVertexList poly;
        for (int k = 0; k < 3; ++k) {
          D3DTLVertex v = tri[k];
          // Shifts u and v into the visited tile's own square.
          v.u -= static_cast<float>(c);
          v.v -= static_cast<float>(r);
          // A last row or column may hold a smaller tile, so its coordinates are scaled by the
          // full tile size over its own. For example, tiles 256 tall with a last tile 64 tall
          // scale v by 4.
          if (r == rows - 1) v.v *= static_cast<float>(tiles[0].height) / static_cast<float>(tile.height);
          if (c == columns - 1) v.u *= static_cast<float>(tiles[0].width) / static_cast<float>(tile.width);
          poly.Add(v);
        }
        ClipToTextureSquare(poly);
        if (poly.Count() >= 3 && SetTexture(device, tile.surface))
          DrawStrip(device, poly.Data(), poly.Count(), D3DPT_TRIANGLEFAN, "DrawPrimitive (Tri) 4");
      }
    }
  }
}

// ---------------------------------------------------------------- operations
ImageTexture* D3DInterface::Texture(Image* image) {
  // Only memory images can be drawn. Their texture is prepared on demand, and null means skip.
  auto* memoryImage = dynamic_cast<MemoryImage*>(image);
  if (!memoryImage || !PrepareImageTexture(memoryImage)) return nullptr;
  return memoryImage->mD3DData;
}

void D3DInterface::Blt(Image* image, float x, float y, const Rect& srcRect, const Color& color, int drawMode,
                       bool linear) {
  if (!PreDraw()) return;
  ImageTexture* t = Texture(image);
  if (!t) return;
  SetDrawMode(drawMode);
  SelectTextureFilter(device, linear);
  t->DrawAxisAligned(device, x, y, srcRect, PackColor(color));
}

void D3DInterface::BltF(Image* image, float x, float y, const Rect& srcRect, const Rect& clipRect,
                        const Color& color, int drawMode) {
  Matrix3 m;
  m.Translate(x, y);
  // Uses the clipped transform path with linear filtering and a translation only.
  BltTransformed(image, &clipRect, color, drawMode, srcRect, m, true, 0, 0, false);
}

void D3DInterface::BltMirror(Image* image, float x, float y, const Rect& srcRect, const Color& color, int drawMode) {
  Matrix3 m;
  // Flips within the same span. For example, with width 50, x 0 maps to 0 - 50 = -50, then to 50,
  // then to x + 50, while x 50 maps to x. No clip rectangle is applied.
  m.Translate(-static_cast<float>(srcRect.width), 0);
  m.Scale(-1, 1);
  m.Translate(x, y);
  BltTransformed(image, nullptr, color, drawMode, srcRect, m, false, 0, 0, false);
}

void D3DInterface::StretchBlt(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                              const Color& color, int drawMode, bool fastStretch, bool mirror) {
  // Rejecting an empty source keeps the scale factors free of a division by zero.
  if (srcRect.width <= 0 || srcRect.height <= 0) return;
  // For example, a destination of 200 and a source of 100 give sx 2. fastStretch turns off linear
  // filtering.
  const float sx = static_cast<float>(destRect.width) / static_cast<float>(srcRect.width);
  const float sy = static_cast<float>(destRect.height) / static_cast<float>(srcRect.height);
  Matrix3 m;
  if (mirror) {
    m.Translate(-static_cast<float>(srcRect.width), 0);
    m.Scale(-sx, sy);
  } else {
    m.Scale(sx, sy);
  }
  m.Translate(static_cast<float>(destRect.x), static_cast<float>(destRect.y));
  BltTransformed(image, &clipRect, color, drawMode, srcRect, m, !fastStretch, 0, 0, false);
}

void D3DInterface::BltRotated(Image* image, float x, float y, const Rect& clipRect, const Color& color, int drawMode,
                              float cx, float cy, const Rect& srcRect, double angle) {
  // Rotates about (cx, cy) in image coordinates and then places the image at x, y.
  Matrix3 m;
  m.Translate(-cx, -cy);
  m.RotateRad(static_cast<float>(angle));
  m.Translate(cx + x, cy + y);
  BltTransformed(image, &clipRect, color, drawMode, srcRect, m, true, 0, 0, false);
}

void D3DInterface::BltTransformed(Image* image, const Rect* clipRect, const Color& color, int drawMode,
                                  const Rect& srcRect, const Matrix3& matrix, bool linear, float offsetX,
                                  float offsetY, bool centred) {
  if (!PreDraw()) return;
  ImageTexture* t = Texture(image);
  if (!t) return;
  SetDrawMode(drawMode);
  SelectTextureFilter(device, linear);
  t->DrawTransformed(device, matrix, srcRect, clipRect, PackColor(color), offsetX, offsetY, centred);
}

void D3DInterface::BltTrianglesTex(Image* image, const TriVertex (*triangles)[3], int count, const Color& color,
                                   int drawMode, float tx, float ty, bool linear) {
  if (!PreDraw()) return;
  ImageTexture* t = Texture(image);
  if (!t) return;
  SetDrawMode(drawMode);
  SelectTextureFilter(device, linear);
  t->DrawTriangles(device, triangles, count, PackColor(color), tx, ty);
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
  if (!PreDraw()) return;
  SetDrawMode(drawMode);
  if (!SetTexture(device, nullptr)) return;
  const uint32_t c = PackColor(color);
  const float ex = static_cast<float>(x2), ey = static_cast<float>(y2);
  D3DTLVertex v[3] = {Vertex(static_cast<float>(x1), static_cast<float>(y1), c), Vertex(ex, ey, c),
                      Vertex(ex + 0.5f, ey + 0.5f, c)};
  DrawStrip(device, v, 3, D3DPT_LINESTRIP, "DrawPrimitive (Line)");
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode) {
  if (!PreDraw()) return;
  SetDrawMode(drawMode);
  if (!SetTexture(device, nullptr)) return;
  const uint32_t c = PackColor(color);
  // The same half-pixel shift as the blits keeps the fill on the rectangle's pixels.
  const float x = static_cast<float>(rect.x) - 0.5f, y = static_cast<float>(rect.y) - 0.5f;
  const float w = static_cast<float>(rect.width), h = static_cast<float>(rect.height);
  D3DTLVertex v[4] = {Vertex(x, y, c), Vertex(x, y + h, c), Vertex(x + w, y, c), Vertex(x + w, y + h, c)};
  DrawStrip(device, v, 4, D3DPT_TRIANGLESTRIP, "DrawPrimitive (Rect)");
}

void D3DInterface::PolyFill(const Point* points, int count, const Rect* clipRect, const Color& color, int drawMode,
                            int tx, int ty) {
  if (count < 3 || !points) return;
  if (!PreDraw()) return;
  SetDrawMode(drawMode);
  if (!SetTexture(device, nullptr)) return;
  const uint32_t c = PackColor(color);
  ClipVertexList list;
  for (int i = 0; i < count; ++i)
    list.Add(Vertex(static_cast<float>(points[i].x + tx), static_cast<float>(points[i].y + ty), c));
  // The points are offset by tx, ty and drawn as a fan, through the rectangle clipper when one is
  // given.
  if (clipRect)
    DrawPolygonClipped(*clipRect, list, device);
  else
    DrawStrip(device, list.Data(), list.Count(), D3DPT_TRIANGLEFAN, "DrawPrimitive (FillPoly)");
}

void D3DInterface::FillQuad(const KiteVector2 (&corners)[4], const Color& color, int drawMode) {
  // A quad with any non-finite corner is not drawn at all. Otherwise its corners form a fan in the
  // given order, without clipping.
  for (const KiteVector2& p : corners)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  if (!PreDraw()) return;
  SetDrawMode(drawMode);
  if (!SetTexture(device, nullptr)) return;
  const uint32_t c = PackColor(color);
  D3DTLVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = Vertex(corners[i].x, corners[i].y, c);
  DrawStrip(device, v, 4, D3DPT_TRIANGLEFAN, "DrawPrimitive (FillPoly)");
}

}  // namespace Kite
