// The polygon driver: strip walk, clipping, conversion to fixed point and
// the hand-over of each clipped polygon, as a fan, to the selector.
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "swtri/SwClip.h"
#include "swtri/SwRasterizer.h"

namespace Kite {

namespace {

// Truncation toward zero to 32 bits, saturated; a value that is not a number
// gives 0.
int32_t TruncToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// A clip edge in 16.16, held to what 32 bits can carry.
int32_t FixedEdge(int64_t pixels) {
  const int64_t f = pixels * 65536;
  if (f > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max() & ~0xFFFF;
  if (f < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(f);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Whether the texels may overlap the destination's rows up to endRow.
bool TexelsInDestination(const SwTextureInfo& texture, const void* dest, int pitch, int64_t endRow) {
  if (pitch <= 0) return true;
  const uintptr_t texLo = reinterpret_cast<uintptr_t>(texture.texels);
  const uintptr_t texHi = texLo + static_cast<uintptr_t>(static_cast<uint32_t>(texture.texelCount)) * 4;
  const uintptr_t destLo = reinterpret_cast<uintptr_t>(dest);
  const uintptr_t destHi =
      destLo + static_cast<uintptr_t>(pitch) * static_cast<uintptr_t>(endRow < 0 ? 0 : endRow);
  return texLo < destHi && destLo < texHi;
}

}  // namespace

void SwRasterizePolygonFrom(const Color& color, const Rect& clip, const TriVertex* vertices, int count,
                            SwTextureSource* texture, void* dest, int pitch, int format, bool bilinear,
                            bool vertexColor) {
  // The right and bottom edges of the clip rectangle: the first column and
  // row outside it. The scan conversion draws no pixel on a right or bottom
  // edge, so the polygon is cut there for its last column and row to be
  // drawn; cut one pixel further in, a picture clipped to its widget would
  // leave the widget's last row and column unpainted.
  const int64_t endCol = int64_t{clip.x} + clip.width;
  const int64_t endRow = int64_t{clip.y} + clip.height;
  const float left = static_cast<float>(clip.x);
  const float right = static_cast<float>(endCol);
  const float top = static_cast<float>(clip.y);
  const float bottom = static_cast<float>(endRow);

  SwConstantColor constColor{color.alpha, color.red, color.green, color.blue};
  const bool withConstColor = color.IsNotWhite();

  if (texture != nullptr) texture->RecomputeAlphaFlags();
  const bool textured = texture != nullptr;
  const bool blended = textured && (texture->HasAlpha() || texture->HasTrans() || bilinear);

  if (count < 3 || clip.width <= 0 || clip.height <= 0) return;

  // Clipped vertices are pulled onto the clip rectangle where float rounding
  // left them a hair outside it (or where they are not numbers), so that no
  // pixel outside it is ever reached.
  const int32_t minX = FixedEdge(clip.x), maxX = FixedEdge(endCol);
  const int32_t minY = FixedEdge(clip.y), maxY = FixedEdge(endRow);
  const double texWidth = textured ? static_cast<float>(texture->Width()) : 0.0;
  const double texHeight = textured ? static_cast<float>(texture->Height()) : 0.0;

  SwTextureInfo texInfo;
  bool texInfoSet = false;
  // Converts the clipped polygon into span and draws it.
  auto drawClipped = [&](const TriVertex* const* clipped, int n, SwTriangleSpanVertex* span) {
    for (int i = 0; i < n; ++i) {
      const TriVertex& v = *clipped[i];
      SwTriangleSpanVertex& s = *new (&span[i]) SwTriangleSpanVertex{};
      s.x = Clamp(TruncToInt32(static_cast<double>(v.x * 65536.0f)), minX, maxX);
      s.y = Clamp(TruncToInt32(static_cast<double>(v.y * 65536.0f)), minY, maxY);
      if (textured) {
        s.u = TruncToInt32(static_cast<double>(v.u) * texWidth * 65536.0);
        s.v = TruncToInt32(static_cast<double>(v.v) * texHeight * 65536.0);
      }
      if (vertexColor) {
        s.a = static_cast<int32_t>(((v.color >> 24) & 0xFF) << 16);
        s.r = static_cast<int32_t>(v.color & 0xFF0000);
        s.g = static_cast<int32_t>(((v.color >> 8) & 0xFF) << 16);
        s.b = static_cast<int32_t>((v.color & 0xFF) << 16);
      }
    }
    if (textured && !texInfoSet) {
      // Read from the texture once, by the first polygon that shows.
      texInfo.texels = texture->GetBits();
      if (texInfo.texels == nullptr) return;  // no pixels to sample
      texInfo.width = texture->Width();
      texInfo.texelCount = static_cast<int32_t>(static_cast<uint32_t>(texture->Width()) *
                                                static_cast<uint32_t>(texture->Height()));
      texInfoSet = true;
      // The box of the texels that can show, for a blended draw; not for a
      // texture that lies in the destination, whose texels the draw changes.
      if (blended && !TexelsInDestination(texInfo, dest, pitch, endRow))
        texInfo.hasShownBox = texture->ShownTexels(&texInfo.shownBox);
    }

    // The polygon as a fan around its first vertex.
    SwTriangleSpanVertex tri[3] = {span[0], span[1], span[2]};
    for (int j = 2; j < n; ++j) {
      tri[1] = span[j - 1];
      tri[2] = span[j];
      SwRasterizeTriangle(tri, static_cast<uint8_t*>(dest), static_cast<uint32_t>(pitch), &texInfo, &constColor,
                          format, textured, blended, vertexColor, withConstColor, bilinear);
    }
  };

  // A triangle clipped to the rectangle has at most seven corners; the
  // records for them are made small and left uncleared until a corner is
  // written (a full-size array, zeroed on every call, costs more than a small
  // sprite's pixels), and a full-size one only for the odd polygon with more
  // (corners that are not numbers).
  constexpr int kShortPolygon = 8;
  alignas(SwTriangleSpanVertex) unsigned char shortStore[sizeof(SwTriangleSpanVertex) * kShortPolygon];
  auto* const shortSpan = reinterpret_cast<SwTriangleSpanVertex*>(shortStore);
  const TriVertex* clipped[kSwClipMaxVertices];
  for (int k = 0; k + 2 < count; ++k) {
    // Odd triangles swap their last two vertices so the whole strip keeps
    // one winding.
    const TriVertex* b = &vertices[k + ((k & 1) ? 2 : 1)];
    const TriVertex* c = &vertices[k + ((k & 1) ? 1 : 2)];
    const int n = SwClipPolygon(&vertices[k], b, c, clipped, left, right, top, bottom);
    if (n == 0) continue;
    if (n <= kShortPolygon) {
      drawClipped(clipped, n, shortSpan);
    } else {
      SwTriangleSpanVertex longSpan[kSwClipMaxVertices];
      drawClipped(clipped, n, longSpan);
    }
  }
}

}  // namespace Kite
