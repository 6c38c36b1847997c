// The named fill routines of SwTriangleFuncTable. Each name stands for the
// routine of one table entry; the entries that share a routine (the four
// Gouraud entries of a kind, and XRGB8888 entries 48 and 49, which use the
// ARGB8888 ones) share the name.
#pragma once

#include "swtri/SwRasterizer.h"

namespace Kite {

// Draws nothing: untextured triangles without vertex colours.
void SwTriangleNoop(const SwTriangleSpanVertex* vertices, uint8_t* dest, uint32_t pitch,
                    const SwTextureInfo* texture, const SwConstantColor* color);

// Span loops that draw eight pixels at a time for the nearest-sampled
// routines without vertex colours: the blended ones, without and with the
// constant colour, of every block (entries 24 and 26 of a block: sprites,
// particles, the jigsaw's pieces), and the plain ones without a colour
// (entry 16 of a block: opaque pictures, such as a scene's ground). They
// write exactly the pixels of the portable loops; the blended ones pass over
// the pixels whose texels lie outside the texture's shown box, where it has
// one that leaves out enough of what a triangle reads (SwTextureInfo).
// SwRasterizerInit turns them on where the processor has AVX2; false turns
// them off. Returns whether they are on.
bool SwUseVectorSpans(bool on);

// The routines that have a vector span loop, by slot.
enum : int {
  kSwVectorArgb8888Blend,
  kSwVectorArgb8888BlendColor,
  kSwVectorXrgb8888Blend,
  kSwVectorXrgb8888BlendColor,
  kSwVectorRgb565Blend,
  kSwVectorRgb565BlendColor,
  kSwVectorRgb555Blend,
  kSwVectorRgb555BlendColor,
  kSwVectorArgb8888Tex,  // entry 16 of the ARGB8888 and XRGB8888 blocks alike
  kSwVectorRgb565Tex,
  kSwVectorRgb555Tex,
  kSwVectorSlots
};

// The vector routine of a slot; it returns false, drawing nothing, when it
// cannot draw the triangle exactly. Null where the processor lacks AVX2.
using SwVectorTriangleFunc = bool (*)(const SwTriangleSpanVertex* vertices, uint8_t* dest, uint32_t pitch,
                                      const SwTextureInfo* texture, const SwConstantColor* color);
SwVectorTriangleFunc SwVectorSpanRoutine(int slot);

// X(name, block, index within block) for every routine but SwTriangleNoop.
#define SW_TEXTURED_VARIANTS_OF(X, F, B)                                                          \
  X(Sw##F##TexColor, B, 18) X(Sw##F##TexColorBilinear, B, 19) X(Sw##F##TexVColor, B, 20)          \
  X(Sw##F##TexVColorBilinear, B, 21) X(Sw##F##TexVColorColor, B, 22)                              \
  X(Sw##F##TexVColorColorBilinear, B, 23) X(Sw##F##TexBlend, B, 24)                               \
  X(Sw##F##TexBlendBilinear, B, 25) X(Sw##F##TexBlendColor, B, 26)                                \
  X(Sw##F##TexBlendColorBilinear, B, 27) X(Sw##F##TexBlendVColor, B, 28)                          \
  X(Sw##F##TexBlendVColorBilinear, B, 29) X(Sw##F##TexBlendVColorColor, B, 30)                    \
  X(Sw##F##TexBlendVColorColorBilinear, B, 31)

#define SW_FORMAT_VARIANTS_OF(X, F, B)                                        \
  X(Sw##F##GouraudVColor, B, 4) X(Sw##F##GouraudVColorColor, B, 6)            \
  SW_TEXTURED_VARIANTS_OF(X, F, B)

#define SW_NAMED_VARIANTS(X)                                                          \
  SW_FORMAT_VARIANTS_OF(X, Argb8888, 0)                                               \
  X(SwArgb8888Tex, 0, 16) X(SwArgb8888TexBilinear, 0, 17)                             \
  SW_FORMAT_VARIANTS_OF(X, Xrgb8888, 1)                                               \
  SW_FORMAT_VARIANTS_OF(X, Rgb565, 2) X(SwRgb565Tex, 2, 16) X(SwRgb565TexBilinear, 2, 17) \
  SW_FORMAT_VARIANTS_OF(X, Rgb555, 3) X(SwRgb555Tex, 3, 16) X(SwRgb555TexBilinear, 3, 17)

#define SW_DECLARE_VARIANT(name, block, index) extern const SwTriangleFunc name;
SW_NAMED_VARIANTS(SW_DECLARE_VARIANT)
#undef SW_DECLARE_VARIANT

}  // namespace Kite
