// The fill routines, composed from the scan conversion and the pixel steps,
// the table that holds them and the selector that picks one per triangle.
#include "swtri/SwVariants.h"

#include <type_traits>
#include <utility>

#include "swtri/SwPixel.h"
#include "swtri/SwScan.h"

namespace Kite {

SwTriangleFunc SwTriangleFuncTable[128] = {};

void SwTriangleNoop(const SwTriangleSpanVertex*, uint8_t*, uint32_t, const SwTextureInfo*, const SwConstantColor*) {}

namespace {

using namespace SwPixel;

template <class Dest, class Fetch, class Colors, bool Blended>
void TexturedTriangle(const SwTriangleSpanVertex* v, uint8_t* dest, uint32_t pitch, const SwTextureInfo* texture,
                      const SwConstantColor* color) {
  TexturedPixel<Dest, Fetch, Colors, Blended> op{
      TexView{texture->texels, static_cast<uint32_t>(texture->width), static_cast<uint32_t>(texture->texelCount)},
      Colors::kConst ? *color : SwConstantColor{}};
  SwScan::ScanTriangle(v, dest, pitch, op);
}

// The vector span loops in use, by slot (SwUseVectorSpans).
SwVectorTriangleFunc gVectorRoutines[kSwVectorSlots] = {};

// A nearest-sampled routine without vertex colours: its vector loop when one
// is on and can draw the triangle, else the portable loop.
template <int Slot, class Dest, class Colors, bool Blended>
void TexturedTriangleWithVectorSpans(const SwTriangleSpanVertex* v, uint8_t* dest, uint32_t pitch,
                                     const SwTextureInfo* texture, const SwConstantColor* color) {
  const SwVectorTriangleFunc vector = gVectorRoutines[Slot];
  if (vector != nullptr && vector(v, dest, pitch, texture, color)) return;
  TexturedTriangle<Dest, NearestFetch, Colors, Blended>(v, dest, pitch, texture, color);
}

// With the constant colour, each vertex's a, r, g, b is first multiplied by
// the constant channel / 256, on working copies of the vertices.
template <class Dest, bool WithConstColor>
void GouraudTriangle(const SwTriangleSpanVertex* v, uint8_t* dest, uint32_t pitch, const SwTextureInfo*,
                     const SwConstantColor* color) {
  if constexpr (WithConstColor) {
    SwTriangleSpanVertex m[3] = {v[0], v[1], v[2]};
    auto scale = [](int32_t& channel, int32_t k) {
      channel = static_cast<int32_t>((static_cast<uint32_t>(channel) * static_cast<uint32_t>(k)) >> 8);
    };
    for (SwTriangleSpanVertex& c : m) {
      scale(c.a, color->alpha);
      scale(c.r, color->red);
      scale(c.g, color->green);
      scale(c.b, color->blue);
    }
    SwScan::ScanTriangle(m, dest, pitch, GouraudPixel<Dest>{});
  } else {
    SwScan::ScanTriangle(v, dest, pitch, GouraudPixel<Dest>{});
  }
}

template <int Block>
using DestOf = std::conditional_t<
    Block == 0, Argb8888, std::conditional_t<Block == 1, Xrgb8888, std::conditional_t<Block == 2, Rgb565, Rgb555>>>;

template <bool Vertex, bool Const>
using ColorsOf = std::conditional_t<Vertex, std::conditional_t<Const, ConstVertexColor, VertexColor>,
                                    std::conditional_t<Const, ConstColor, NoColor>>;

// The routine of entry Index of block Block. Untextured entries ignore the
// blended and bilinear bits; the two 32-bit formats share the plain textured
// routines, which never read the destination.
template <int Block, int Index>
constexpr SwTriangleFunc VariantOf() {
  constexpr bool textured = Index & kSwTextured;
  constexpr bool blended = Index & kSwBlended;
  constexpr bool vertex = Index & kSwVertexColor;
  constexpr bool constColor = Index & kSwConstColor;
  constexpr bool bilinear = Index & kSwBilinear;
  if constexpr (!textured) {
    if constexpr (!vertex)
      return &SwTriangleNoop;
    else
      return &GouraudTriangle<DestOf<Block>, constColor>;
  } else {
    constexpr bool shared = Block == 1 && !blended && !vertex && !constColor;
    using Fetch = std::conditional_t<bilinear, BilinearFetch, NearestFetch>;
    if constexpr (blended && !vertex && !bilinear)
      return &TexturedTriangleWithVectorSpans<kSwVectorArgb8888Blend + Block * 2 + (constColor ? 1 : 0),
                                              DestOf<Block>, ColorsOf<false, constColor>, true>;
    else if constexpr (!blended && !vertex && !constColor && !bilinear)
      return &TexturedTriangleWithVectorSpans<Block <= 1 ? kSwVectorArgb8888Tex : kSwVectorRgb565Tex + Block - 2,
                                              DestOf<shared ? 0 : Block>, NoColor, false>;
    else
      return &TexturedTriangle<DestOf<shared ? 0 : Block>, Fetch, ColorsOf<vertex, constColor>, blended>;
  }
}

template <std::size_t... I>
void FillTable(std::index_sequence<I...>) {
  ((SwTriangleFuncTable[I] = VariantOf<static_cast<int>(I / 32), static_cast<int>(I % 32)>()), ...);
}

}  // namespace

#define SW_DEFINE_VARIANT(name, block, index) const SwTriangleFunc name = VariantOf<block, index>();
SW_NAMED_VARIANTS(SW_DEFINE_VARIANT)
#undef SW_DEFINE_VARIANT

void SwRasterizerInit() {
  FillTable(std::make_index_sequence<128>{});
  SwUseVectorSpans(true);
}

bool SwUseVectorSpans(bool on) {
  bool any = false;
  for (int slot = 0; slot < kSwVectorSlots; ++slot) {
    gVectorRoutines[slot] = on ? SwVectorSpanRoutine(slot) : nullptr;
    any = any || gVectorRoutines[slot] != nullptr;
  }
  return any;
}

int SwTriangleFuncIndex(int format, bool textured, bool blended, bool vertexColor, bool constColor,
                        bool bilinear) {
  int index = (textured ? kSwTextured : 0) + (blended ? kSwBlended : 0) + (vertexColor ? kSwVertexColor : 0) +
              (constColor ? kSwConstColor : 0) + (bilinear ? kSwBilinear : 0);
  switch (format) {
    case kSwFormatXrgb8888: return index + 32;
    case kSwFormatRgb565: return index + 64;
    case kSwFormatRgb555: return index + 96;
    default: return index;
  }
}

void SwRasterizeTriangle(const SwTriangleSpanVertex* vertices, uint8_t* dest, uint32_t pitch,
                         const SwTextureInfo* texture, const SwConstantColor* color, int format, bool textured,
                         bool blended, bool vertexColor, bool constColor, bool bilinear) {
  const SwTriangleFunc f =
      SwTriangleFuncTable[SwTriangleFuncIndex(format, textured, blended, vertexColor, constColor, bilinear)];
  if (f != nullptr) f(vertices, dest, pitch, texture, color);
}

}  // namespace Kite
