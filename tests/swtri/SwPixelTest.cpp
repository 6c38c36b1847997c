// Pixel values of the fill routines: packing, blending, modulation and
// texel sampling in each destination format, as tables of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include "SwTestSupport.h"
#include "swtri/SwPixel.h"
#include "swtri/SwVariants.h"

namespace Kite::SwTest {
namespace {

constexpr SwConstantColor kWhite{255, 255, 255, 255};
constexpr SwConstantColor Const(int a, int r = 255, int g = 255, int b = 255) { return {a, r, g, b}; }

// Paints a 4 x 4 destination of pixels `dest` with routine f, every vertex
// sampling texel coordinates (u, v) of the texture with the vertex colour
// vcolor, so every pixel gets the same value; returns it.
template <class P>
P Paint(SwTriangleFunc f, P dest, const std::vector<uint32_t>& texels, int texWidth, double u, double v,
        uint32_t vcolor, SwConstantColor cc) {
  Canvas<P> c(4, 4, dest);
  const SwTextureInfo tex{texels.data(), texWidth, static_cast<int32_t>(texels.size())};
  const SwTriangleSpanVertex tl = SpanVertex(0, 0, u, v, vcolor), tr = SpanVertex(4, 0, u, v, vcolor);
  const SwTriangleSpanVertex bl = SpanVertex(0, 4, u, v, vcolor), br = SpanVertex(4, 4, u, v, vcolor);
  const SwTriangleSpanVertex t1[3] = {tl, tr, bl}, t2[3] = {tr, br, bl};
  f(t1, c.Bits(), c.pitch, &tex, &cc);
  f(t2, c.Bits(), c.pitch, &tex, &cc);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(c.At(x, y), c.At(0, 0)) << "pixel (" << x << ", " << y << ")";
  return c.At(0, 0);
}

// One texel under the centre of a 1 x 1 texture (both fetches), or the
// point halfway between an opaque white texel and a transparent one.
enum class Sample { Centre, HalfTransparent, Outside };

template <class P>
P PaintSample(SwTriangleFunc f, P dest, uint32_t texel, Sample s, uint32_t vcolor, SwConstantColor cc) {
  switch (s) {
    case Sample::Centre: return Paint<P>(f, dest, {texel}, 1, 0.5, 0.5, vcolor, cc);
    case Sample::HalfTransparent: return Paint<P>(f, dest, {0xFFFFFFFF, 0x00FFFFFF}, 2, 1.0, 0.5, vcolor, cc);
    case Sample::Outside: return Paint<P>(f, dest, {texel}, 1, 3.5, 0.5, vcolor, cc);
  }
  return dest;
}

template <class P>
struct PixelCase {
  const char* what;
  const SwTriangleFunc* routine;
  uint32_t texel;
  P dest;
  P expected;
  SwConstantColor cc = kWhite;
  uint32_t vcolor = 0xFFFFFFFF;
  Sample sample = Sample::Centre;
};

using Case32 = PixelCase<uint32_t>;
using Case16 = PixelCase<uint16_t>;

template <class P>
void RunCases(const std::vector<PixelCase<P>>& cases) {
  SwRasterizerInit();
  for (const PixelCase<P>& c : cases) {
    const P got = PaintSample<P>(*c.routine, c.dest, c.texel, c.sample, c.vcolor, c.cc);
    EXPECT_EQ(got, c.expected) << c.what << std::hex << ": got 0x" << uint32_t{got} << ", expected 0x"
                               << uint32_t{c.expected};
  }
}

TEST(Pixels32, TexturedWithoutBlending) {
  RunCases<uint32_t>({
      {"texel alpha ignored", &SwArgb8888Tex, 0x00123456, 0x11111111, 0xFF123456},
      {"texel outside gives opaque black", &SwArgb8888Tex, 0xFFFFFFFF, 0x11111111, 0xFF000000, kWhite, 0xFFFFFFFF,
       Sample::Outside},
      {"filtered opaque white", &SwArgb8888TexBilinear, 0xFFFFFFFF, 0, 0xFFFDFDFD},
      {"constant alpha 255 modulates", &SwArgb8888TexColor, 0xFFFFFFFF, 0x11111111, 0xFF7F3FFE,
       Const(255, 128, 64, 255)},
      {"constant alpha 240 blends", &SwArgb8888TexColor, 0xFFFFFFFF, 0xFF000000, 0xFFEDEDED, Const(240)},
      {"constant alpha 241 is opaque", &SwArgb8888TexColor, 0xFFFFFFFF, 0xFF000000, 0xFFFEFEFE, Const(241)},
      {"composite over transparent", &SwArgb8888TexColor, 0xFFFFFFFF, 0, 0x7EFDFDFD, Const(128)},
      {"constant alpha 0 leaves the pixel", &SwArgb8888TexColor, 0xFFFFFFFF, 0xFF000000, 0xFF000000, Const(0)},
      {"coverage 1 leaves the pixel", &SwXrgb8888TexColor, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, Const(2)},
      {"coverage 2 blends", &SwXrgb8888TexColor, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFDFDFD, Const(3)},
      {"xrgb mix ignores the destination alpha", &SwXrgb8888TexColor, 0xFFFFFFFF, 0x00000000, 0xFF7E7E7E,
       Const(128)},
      {"vertex colour modulates", &SwArgb8888TexVColor, 0xFFFFFFFF, 0, 0xFF7F7F7F, kWhite, 0xFF808080},
      {"constant and vertex alpha multiply once", &SwArgb8888TexVColorColor, 0xFFFFFFFF, 0xFF000000, 0xFF616161,
       Const(128), 0xC8FFFFFF},
      {"bilinear with colour: premultiplied by ka", &SwArgb8888TexColorBilinear, 0xFFFFFFFF, 0, 0xFFFBFBFB},
      {"xrgb bilinear with colour blends", &SwXrgb8888TexColorBilinear, 0xFFFFFFFF, 0xFF000000, 0xFF7E7E7E,
       Const(128)},
  });
}

TEST(Pixels32, TexturedBlended) {
  RunCases<uint32_t>({
      {"alpha 8 is skipped", &SwArgb8888TexBlend, 0x08FFFFFF, 0xFF000000, 0xFF000000},
      {"alpha 9 blends", &SwArgb8888TexBlend, 0x09FFFFFF, 0xFF000000, 0xFF080808},
      {"alpha 128 over black", &SwArgb8888TexBlend, 0x80FFFFFF, 0xFF000000, 0xFF7F7F7F},
      {"alpha 239 over black", &SwArgb8888TexBlend, 0xEFFFFFFF, 0xFF000000, 0xFFEEEEEE},
      {"alpha 240 is opaque", &SwArgb8888TexBlend, 0xF0FFFFFF, 0xFF000000, 0xFFFFFFFF},
      {"over transparent", &SwArgb8888TexBlend, 0x80FFFFFF, 0x00000000, 0x7FFEFEFE},
      {"over opaque white", &SwArgb8888TexBlend, 0x80FFFFFF, 0xFFFFFFFF, 0xFFFEFEFE},
      {"over half-transparent black", &SwArgb8888TexBlend, 0x80FFFFFF, 0x80000000, 0xBFA9A9A9},
      {"alpha 9 over transparent", &SwArgb8888TexBlend, 0x09FFFFFF, 0x00000000, 0x08E3E3E3},
      {"outside leaves the pixel", &SwArgb8888TexBlend, 0xFFFFFFFF, 0x12345678, 0x12345678, kWhite, 0xFFFFFFFF,
       Sample::Outside},
      {"xrgb over black", &SwXrgb8888TexBlend, 0x80FFFFFF, 0xFF000000, 0xFF7F7F7F},
      {"xrgb over alpha 0 white", &SwXrgb8888TexBlend, 0x80FFFFFF, 0x00FFFFFF, 0xFFFDFDFD},
      {"xrgb red over blue", &SwXrgb8888TexBlend, 0x80FF0000, 0xFF0000FF, 0xFF7F007E},
      {"white constant is not the identity", &SwArgb8888TexBlendColor, 0xFFFFFFFF, 0, 0xFFFEFEFE},
      {"constant alpha 128 over black", &SwArgb8888TexBlendColor, 0xFFFFFFFF, 0xFF000000, 0xFF7E7E7E, Const(128)},
      {"constant alpha 128 over transparent", &SwArgb8888TexBlendColor, 0xFFFFFFFF, 0, 0x7EFDFDFD, Const(128)},
      {"xrgb constant alpha 128", &SwXrgb8888TexBlendColor, 0xFFFFFFFF, 0xFF000000, 0xFF7E7E7E, Const(128)},
      {"constant alpha 0 leaves black", &SwArgb8888TexBlendColor, 0xFFFFFFFF, 0xFF000000, 0xFF000000, Const(0)},
      {"constant alpha 0 leaves white", &SwArgb8888TexBlendColor, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, Const(0)},
      {"constant alpha 0 leaves half grey", &SwArgb8888TexBlendColor, 0xFFFFFFFF, 0x80808080, 0x80808080, Const(0)},
      {"constant alpha 0 over nothing", &SwArgb8888TexBlendColor, 0xFFFFFFFF, 0x00000000, 0x00000000, Const(0)},
      {"coverage 0 of a faint texel leaves the pixel", &SwArgb8888TexBlendColor, 0x1FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
       Const(8)},
      {"coverage 1 leaves white", &SwArgb8888TexBlendColor, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, Const(2)},
      {"coverage 2 blends over white", &SwArgb8888TexBlendColor, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFDFDFD, Const(3)},
      {"xrgb constant alpha 0 leaves black", &SwXrgb8888TexBlendColor, 0xFFFFFFFF, 0xFF000000, 0xFF000000, Const(0)},
      {"xrgb constant alpha 0 leaves white", &SwXrgb8888TexBlendColor, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, Const(0)},
      {"bilinear opaque white", &SwArgb8888TexBlendBilinear, 0xFFFFFFFF, 0, 0xFFFDFDFD},
      {"xrgb bilinear opaque white", &SwXrgb8888TexBlendBilinear, 0xFFFFFFFF, 0, 0xFFFDFDFD},
      {"bilinear half transparent over black", &SwArgb8888TexBlendBilinear, 0, 0xFF000000, 0xFF7E7E7E, kWhite,
       0xFFFFFFFF, Sample::HalfTransparent},
      {"xrgb bilinear half transparent", &SwXrgb8888TexBlendBilinear, 0, 0xFF000000, 0xFF7E7E7E, kWhite,
       0xFFFFFFFF, Sample::HalfTransparent},
      {"bilinear half transparent over nothing", &SwArgb8888TexBlendBilinear, 0, 0, 0x7EFDFDFD, kWhite,
       0xFFFFFFFF, Sample::HalfTransparent},
      {"bilinear white constant", &SwArgb8888TexBlendColorBilinear, 0xFFFFFFFF, 0, 0xFFFBFBFB},
      {"both colours over black", &SwArgb8888TexBlendVColorColor, 0xFFFFFFFF, 0xFF000000, 0xFF616161, Const(128),
       0xC8FFFFFF},
      {"both colours over nothing", &SwArgb8888TexBlendVColorColor, 0xFFFFFFFF, 0, 0x62FAFAFA, Const(128),
       0xC8FFFFFF},
      {"xrgb both colours", &SwXrgb8888TexBlendVColorColor, 0xFFFFFFFF, 0xFF000000, 0xFF616161, Const(128),
       0xC8FFFFFF},
  });
}

TEST(Pixels32, Gouraud) {
  RunCases<uint32_t>({
      {"opaque colour", &SwArgb8888GouraudVColor, 0, 0, 0xFF123456, kWhite, 0xFF123456},
      {"alpha 241 is opaque", &SwArgb8888GouraudVColor, 0, 0, 0xFF123456, kWhite, 0xF1123456},
      {"alpha 240 blends", &SwArgb8888GouraudVColor, 0, 0xFF000000, 0xFFEFEFEF, kWhite, 0xF0FFFFFF},
      {"alpha 8 writes nothing", &SwArgb8888GouraudVColor, 0, 0x12345678, 0x12345678, kWhite, 0x08FFFFFF},
      {"alpha 9 blends", &SwArgb8888GouraudVColor, 0, 0xFF000000, 0xFF080808, kWhite, 0x09FFFFFF},
      {"white 128 over black", &SwArgb8888GouraudVColor, 0, 0xFF000000, 0xFF7F7F7F, kWhite, 0x80FFFFFF},
      {"white 128 over nothing", &SwArgb8888GouraudVColor, 0, 0, 0x7FFEFEFE, kWhite, 0x80FFFFFF},
      {"red 128 over blue", &SwArgb8888GouraudVColor, 0, 0xFF0000FF, 0xFF7F007F, kWhite, 0x80FF0000},
      {"xrgb white 128 over black", &SwXrgb8888GouraudVColor, 0, 0xFF000000, 0xFF7F7F7F, kWhite, 0x80FFFFFF},
      {"xrgb ignores the destination alpha", &SwXrgb8888GouraudVColor, 0, 0, 0xFF7F7F7F, kWhite, 0x80FFFFFF},
      {"constant alpha 128 halves the vertex alpha", &SwArgb8888GouraudVColorColor, 0, 0xFF000000, 0xFF7E7E7E,
       Const(128), 0xFFFFFFFF},
      {"xrgb constant colour modulates", &SwXrgb8888GouraudVColorColor, 0, 0, 0xFF7F3FFE, Const(255, 128, 64, 255),
       0xFFFFFFFF},
  });
}

TEST(Pixels16, PackingWithoutBlending) {
  RunCases<uint16_t>({
      {"565 white", &SwRgb565Tex, 0x00FFFFFF, 0, 0xFFFF},
      {"555 white", &SwRgb555Tex, 0x00FFFFFF, 0, 0x7FFF},
      {"565 grey", &SwRgb565Tex, 0x00808080, 0, 0x8410},
      {"555 grey", &SwRgb555Tex, 0x00808080, 0, 0x4210},
      {"565 truncates", &SwRgb565Tex, 0x00F7FBF7, 0, 0xF7DE},
      {"texel alpha ignored", &SwRgb565Tex, 0xFFFFFFFF, 0, 0xFFFF},
      {"outside gives black", &SwRgb565Tex, 0xFFFFFFFF, 0x1234, 0x0000, kWhite, 0xFFFFFFFF, Sample::Outside},
      {"565 filtered white", &SwRgb565TexBilinear, 0xFFFFFFFF, 0, 0xFFFF},
      {"555 filtered half transparent", &SwRgb555TexBilinear, 0, 0x7FFF, 0x3DEF, kWhite, 0xFFFFFFFF,
       Sample::HalfTransparent},
      {"constant alpha 255 stores", &SwRgb565TexColor, 0xFFFFFFFF, 0, 0xFFFF},
      {"constant alpha 241 stores", &SwRgb565TexColor, 0xFFFFFFFF, 0, 0xFFFF, Const(241)},
      {"constant alpha 240 blends", &SwRgb565TexColor, 0xFFFFFFFF, 0, 0xEF7D, Const(240)},
      {"constant alpha 128 white on white", &SwRgb565TexColor, 0xFFFFFFFF, 0xFFFF, 0xF7DE, Const(128)},
      {"constant alpha 0 leaves 565 white", &SwRgb565TexColor, 0xFFFFFFFF, 0xFFFF, 0xFFFF, Const(0)},
      {"constant alpha 0 leaves 555 white", &SwRgb555TexColor, 0xFFFFFFFF, 0x7FFF, 0x7FFF, Const(0)},
      {"constant alpha 0, black stays", &SwRgb565TexColor, 0xFFFFFFFF, 0, 0, Const(0)},
      {"coverage 8 leaves the pixel", &SwRgb565TexColor, 0xFFFFFFFF, 0xFFFF, 0xFFFF, Const(9)},
      {"coverage 9 blends", &SwRgb565TexColor, 0xFFFFFFFF, 0xFFFF, 0xF7BE, Const(10)},
      {"555 never sets bit 15", &SwRgb555TexColor, 0xFFFFFFFF, 0xFFFF, 0x7BDE, Const(128)},
      {"constant alpha 250, nearest", &SwRgb565TexColor, 0xFFFFFFFF, 0, 0xFFFF, Const(250)},
      {"constant alpha 250, bilinear", &SwRgb565TexColorBilinear, 0xFFFFFFFF, 0, 0xF7BE, Const(250)},
      {"both colours", &SwRgb565TexVColorColor, 0xFFFFFFFF, 0, 0x7BEF, Const(128), 0xFFFFFFFF},
  });
}

TEST(Pixels16, Blended) {
  RunCases<uint16_t>({
      {"alpha 8 over white", &SwRgb565TexBlend, 0x08FFFFFF, 0xFFFF, 0xFFFF},
      {"alpha 9 over white", &SwRgb565TexBlend, 0x09FFFFFF, 0xFFFF, 0xF7BE},
      {"alpha 128 over white", &SwRgb565TexBlend, 0x80FFFFFF, 0xFFFF, 0xEF9D},
      {"alpha 239 over white", &SwRgb565TexBlend, 0xEFFFFFFF, 0xFFFF, 0xF7DE},
      {"alpha 240 over white", &SwRgb565TexBlend, 0xF0FFFFFF, 0xFFFF, 0xFFFF},
      {"alpha 8 over black", &SwRgb565TexBlend, 0x08FFFFFF, 0, 0x0000},
      {"alpha 9 over black", &SwRgb565TexBlend, 0x09FFFFFF, 0, 0x0841},
      {"alpha 128 over black", &SwRgb565TexBlend, 0x80FFFFFF, 0, 0x7BEF},
      {"alpha 239 over black", &SwRgb565TexBlend, 0xEFFFFFFF, 0, 0xEF7D},
      {"alpha 240 over black", &SwRgb565TexBlend, 0xF0FFFFFF, 0, 0xFFFF},
      {"555 alpha 128 over white", &SwRgb555TexBlend, 0x80FFFFFF, 0x7FFF, 0x77BD},
      {"555 alpha 128 over black", &SwRgb555TexBlend, 0x80FFFFFF, 0, 0x3DEF},
      {"555 skipped keeps bit 15", &SwRgb555TexBlend, 0x08FFFFFF, 0xFFFF, 0xFFFF},
      {"555 blended clears bit 15", &SwRgb555TexBlend, 0x80FFFFFF, 0xFFFF, 0x77BD},
      {"red over black", &SwRgb565TexBlend, 0x80FF0000, 0, 0x7800},
      {"red over blue", &SwRgb565TexBlend, 0x80FF0000, 0x001F, 0x780E},
      {"outside leaves the pixel", &SwRgb565TexBlend, 0xFFFFFFFF, 0x1234, 0x1234, kWhite, 0xFFFFFFFF,
       Sample::Outside},
      {"white constant lowers the coverage", &SwRgb565TexBlendColor, 0xF0FFFFFF, 0, 0xEF7D},
      {"constant alpha 0 leaves 565 white", &SwRgb565TexBlendColor, 0xFFFFFFFF, 0xFFFF, 0xFFFF, Const(0)},
      {"constant alpha 0 leaves 555 white", &SwRgb555TexBlendColor, 0xFFFFFFFF, 0x7FFF, 0x7FFF, Const(0)},
      {"constant alpha 0, black stays", &SwRgb555TexBlendColor, 0xFFFFFFFF, 0, 0, Const(0)},
      {"555 coverage 8 keeps bit 15", &SwRgb555TexBlendColor, 0xFFFFFFFF, 0xFFFF, 0xFFFF, Const(9)},
      {"555 coverage 9 blends", &SwRgb555TexBlendColor, 0xFFFFFFFF, 0xFFFF, 0x7BDE, Const(10)},
      {"565 filtered white", &SwRgb565TexBlendBilinear, 0xFFFFFFFF, 0, 0xFFFF},
      {"555 filtered white", &SwRgb555TexBlendBilinear, 0xFFFFFFFF, 0, 0x7FFF},
      {"565 half transparent over black", &SwRgb565TexBlendBilinear, 0, 0, 0x7BEF, kWhite, 0xFFFFFFFF,
       Sample::HalfTransparent},
      {"555 half transparent over black", &SwRgb555TexBlendBilinear, 0, 0, 0x3DEF, kWhite, 0xFFFFFFFF,
       Sample::HalfTransparent},
      {"565 half transparent over white", &SwRgb565TexBlendBilinear, 0, 0xFFFF, 0xF7DE, kWhite, 0xFFFFFFFF,
       Sample::HalfTransparent},
      {"555 half transparent over white", &SwRgb555TexBlendBilinear, 0, 0x7FFF, 0x7BDE, kWhite, 0xFFFFFFFF,
       Sample::HalfTransparent},
      {"nearest texel of alpha 128 over black", &SwRgb565TexBlend, 0x80FFFFFF, 0, 0x7BEF},
      {"both colours", &SwRgb565TexBlendVColorColor, 0xFFFFFFFF, 0, 0x7BEF, Const(128), 0xFFFFFFFF},
  });
}

TEST(Pixels16, Gouraud) {
  RunCases<uint16_t>({
      {"565 black 128 over white", &SwRgb565GouraudVColor, 0, 0xFFFF, 0x73AE, kWhite, 0x80000000},
      {"555 black 128 over white", &SwRgb555GouraudVColor, 0, 0x7FFF, 0x39CE, kWhite, 0x80000000},
      {"565 opaque", &SwRgb565GouraudVColor, 0, 0, 0xFC1F, kWhite, 0xF1FF80FF},
      {"555 opaque", &SwRgb555GouraudVColor, 0, 0, 0x7E1F, kWhite, 0xF1FF80FF},
      {"555 alpha 8 keeps bit 15", &SwRgb555GouraudVColor, 0, 0xFFFF, 0xFFFF, kWhite, 0x08000000},
      {"565 constant alpha 128", &SwRgb565GouraudVColorColor, 0, 0xFFFF, 0x7BEF, Const(128), 0xFF000000},
  });
}

// The bilinear fetch near texel centres and outside the texture's edges.
TEST(TexelFetch, BilinearWeightsAndEdges) {
  std::vector<uint32_t> texels(8 * 4, 0xFF000000);
  texels[2 * 8 + 3] = 0xFFFFFFFF;  // texel (3, 2)
  const SwPixel::TexView tex{texels.data(), 8, 32};
  // At the centre of texel (3, 2) nearly all the weight is that texel's.
  EXPECT_EQ(SwPixel::BilinearFetch::Fetch(tex, 0x38000, 0x28000), 0xFEFDFDFDu);
  // Halfway to its right neighbour, half of it.
  EXPECT_EQ(SwPixel::BilinearFetch::Fetch(tex, 0x40000, 0x28000), 0xFE7E7E7Eu);

  // In the left half-texel band the cell starts at column -1: for row 1 its
  // left texels are the last ones of row 0 and row 1.
  std::vector<uint32_t> edge(4 * 4, 0x00000000);
  edge[3] = 0xFFFFFFFF;  // last texel of row 0 = column -1 of row 1
  const SwPixel::TexView e{edge.data(), 4, 16};
  EXPECT_EQ(SwPixel::BilinearFetch::Fetch(e, 0x4000, 0x18000) >> 24, 63u);  // 1/4 of the weight
  // Above the top row the cell's upper texels read nothing.
  std::vector<uint32_t> white(4 * 4, 0xFFFFFFFF);
  const SwPixel::TexView w{white.data(), 4, 16};
  EXPECT_EQ(SwPixel::BilinearFetch::Fetch(w, 0x18000, 0x0000) >> 24, 127u);
  // Past the last texel everything reads 0.
  EXPECT_EQ(SwPixel::BilinearFetch::Fetch(w, 0x48000, 0x48000), 0u);
}

TEST(TexelFetch, NearestTreatsNegativeCoordinatesAsHuge) {
  std::vector<uint32_t> white(4 * 4, 0xFFFFFFFF);
  const SwPixel::TexView w{white.data(), 4, 16};
  EXPECT_EQ(SwPixel::NearestFetch::Fetch(w, 0x38000, 0x38000), 0xFFFFFFFFu);
  EXPECT_EQ(SwPixel::NearestFetch::Fetch(w, static_cast<uint32_t>(-1), 0), 0u);  // column 65535
  EXPECT_EQ(SwPixel::NearestFetch::Fetch(w, 0, static_cast<uint32_t>(-1)), 0u);
  EXPECT_EQ(SwPixel::NearestFetch::Fetch(w, 0x40000, 0x38000), 0u);  // index 16
}

}  // namespace
}  // namespace Kite::SwTest

namespace Kite::SwTest {
namespace {

// The vector filter gives exactly the scalar one's results.
TEST(TexelFetch, VectorFilterEqualsScalarFilter) {
#if defined(__SSE2__)
  std::mt19937 rng(11);
  const uint32_t fractions[] = {1, 3, 0x7FFF, 0x8001, 0xFFFD, 0xFFFF};
  for (int n = 0; n < 200000; ++n) {
    uint32_t t[4];
    for (uint32_t& x : t) {
      x = rng();
      if (n % 3 == 0) x |= 0xFF000000;  // opaque texels: the largest sums
    }
    const uint32_t fu = n < 36 ? fractions[n % 6] : ((rng() & 0xFFFE) | 1);
    const uint32_t fv = n < 36 ? fractions[n / 6] : ((rng() & 0xFFFE) | 1);
    const __m128i texels = _mm_setr_epi32(static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2]),
                                          static_cast<int>(t[3]));
    ASSERT_EQ(SwPixel::BilinearFetch::FilterSse2(texels, fu, fv),
              SwPixel::BilinearFetch::FilterScalar(t[0], t[1], t[2], t[3], fu, fv))
        << std::hex << t[0] << " " << t[1] << " " << t[2] << " " << t[3] << " " << fu << " " << fv;
  }
#else
  GTEST_SKIP() << "no vector filter on this machine";
#endif
}

// The ARGB composite, written out per channel as the over operator in
// 256ths, against the writer's (which skips the division over opaque
// pixels and works on two channels at once).
uint32_t ReferenceComposite(uint32_t d, uint32_t sa, uint32_t p) {
  const uint32_t da = d >> 24, inv = 256 - sa, aout = 256 - (((256 - da) * inv) >> 8);
  if (aout == 0) return d;
  uint32_t out = (aout - 1) << 24;
  for (int shift : {0, 8, 16}) {
    const uint32_t dc = (d >> shift) & 0xFF, pc = (p >> shift) & 0xFF;
    out |= (((((dc * da) >> 8) * inv + pc * 256) / aout) & 0xFF) << shift;
  }
  return out;
}

TEST(Writers, ArgbCompositeMatchesTheOverOperator) {
  const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x80FF01, 0x13579B};
  for (uint32_t da = 0; da < 256; ++da)
    for (uint32_t sa = 0; sa < 240; ++sa)
      for (uint32_t dc : colours)
        for (uint32_t mc : {0xFFFFFFu, 0x2468ACu}) {
          const uint32_t d = (da << 24) | dc;
          const uint32_t p = SwPixel::Modulate(mc, sa);  // a source term never exceeds sa
          uint32_t got = d;
          SwPixel::Argb8888::Blend(&got, sa, p);
          ASSERT_EQ(got, ReferenceComposite(d, sa, p)) << std::hex << d << " " << sa << " " << p;
        }
}

// The Gouraud blend into ARGB8888, as its channels are defined at their own
// bit positions (red and green keep the fraction of the interpolated value).
uint32_t ReferenceGouraud(uint32_t d, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  const uint32_t sa = a >> 16, da = d >> 24, t = 256 - sa, h = 256 - (((256 - da) * t) >> 8);
  const uint32_t blue = ((((d & 0xFF) * da) >> 8) * t + (((b >> 16) * sa) & 0xFF00)) / h;
  const uint32_t green = (((((d & 0xFF00) * da) >> 8) & 0xFF00) * t + (((g >> 8) * sa) & 0xFF0000)) / h;
  const uint32_t red = (((((d & 0xFF0000) * da) >> 8) & 0xFF0000) * t + ((r * sa) & 0xFF000000)) / h;
  return ((h - 1) << 24) | (red & 0xFF0000) | (green & 0xFF00) | (blue & 0xFF);
}

TEST(Writers, GouraudArgbBlendKeepsTheFractionsOfRedAndGreen) {
  std::mt19937 rng(5);
  const SwPixel::GouraudPixel<SwPixel::Argb8888> step;
  for (int n = 0; n < 300000; ++n) {
    const uint32_t a = 0x80001 + rng() % (0xF00000 - 0x80000);  // the blended range
    const uint32_t at[4] = {a, static_cast<uint32_t>(rng() & 0xFFFFFF), static_cast<uint32_t>(rng() & 0xFFFFFF), static_cast<uint32_t>(rng() & 0xFFFFFF)};
    const uint32_t d = rng();
    uint32_t got = d;
    step(&got, at);
    ASSERT_EQ(got, ReferenceGouraud(d, at[0], at[1], at[2], at[3])) << n;
  }
}

}  // namespace
}  // namespace Kite::SwTest

namespace Kite::SwTest {
namespace {

// Interpolated channels that truncation pushes a hair below zero next to a
// corner of channel 0 read as 0, not as a huge unsigned value: a fade to
// transparent or to black never leaves stray opaque or bright pixels.
TEST(Gouraud, FadesToZeroLeaveNoStrayPixels) {
  std::mt19937 rng(21);
  std::uniform_int_distribution<int32_t> coord(0, 127 << 16);
  for (int n = 0; n < 200; ++n) {
    SwTriangleSpanVertex v[3];
    for (int i = 0; i < 3; ++i) {
      v[i].x = coord(rng);
      v[i].y = coord(rng);
    }
    const double area = double(v[1].x - v[0].x) * (v[2].y - v[0].y) - double(v[1].y - v[0].y) * (v[2].x - v[0].x);
    if (std::fabs(area) < 65536.0 * 65536.0 * 50) continue;
    // The exact channel of a corner-weighted fade at the integer point (x, y).
    auto exact = [&](int x, int y, int corner) {
      const int j = (corner + 1) % 3, k = (corner + 2) % 3;
      const double px = x * 65536.0, py = y * 65536.0;
      const double w = (double(v[j].x - px) * (v[k].y - py) - double(v[j].y - py) * (v[k].x - px)) / area;
      return 255 * w;
    };
    const int corner = n % 3;
    // Alpha fading from one corner, over black.
    for (int i = 0; i < 3; ++i) {
      v[i].a = i == corner ? 255 << 16 : 0;
      v[i].r = v[i].g = v[i].b = 255 << 16;
    }
    Canvas32 alphaFade(128, 128, 0xFF000000);
    SwArgb8888GouraudVColor(v, alphaFade.Bits(), alphaFade.pitch, nullptr, nullptr);
    // Red fading from one corner, opaque.
    for (int i = 0; i < 3; ++i) {
      v[i].a = 255 << 16;
      v[i].r = i == corner ? 255 << 16 : 0;
      v[i].g = v[i].b = 0;
    }
    Canvas32 redFade(128, 128, 0xFF000000);
    SwXrgb8888GouraudVColor(v, redFade.Bits(), redFade.pitch, nullptr, nullptr);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        const double e = std::max(0.0, exact(x, y, corner));
        // Above 240 the alpha fade is stored opaque.
        const double alphaBound = e + 3 > 240 ? 255 : e + 3;
        ASSERT_LE(static_cast<double>(alphaFade.At(x, y) & 0xFF), alphaBound) << "triangle " << n << " at " << x << "," << y;
        ASSERT_LE(static_cast<double>((redFade.At(x, y) >> 16) & 0xFF), e + 3)
            << "triangle " << n << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace Kite::SwTest

namespace Kite::SwTest {
namespace {

// The two ends of a fade, for every routine of the table in all four
// formats, through the vector span loops and the portable ones. A colour
// whose alpha is 0 (for a routine without colour, texels whose alpha is 0)
// leaves every destination pixel as it was: nothing is drawn, so nothing
// beneath darkens. So does a colour faint enough that its coverage would
// add nothing to the destination's channels: a coverage of 1 on 32-bit
// pixels, up to 8 on 16-bit ones (a 5-bit step is 8/256). Texels of alpha
// 8 or less draw nothing either. A colour of alpha 255 over an opaque
// texel writes the pixel whatever it held: the texel itself without colour,
// each channel times the colour's / 256 with one.

// Pixels of every kind a destination holds: opaque black, white and dark
// colours, and in ARGB8888 half and fully transparent ones.
const std::vector<uint32_t> kDestinations32 = {0xFF000000, 0xFFFFFFFF, 0xFF182838, 0x80808080,
                                              0x00FFFFFF, 0x00000000, 0x7F123456, 0xFFECD296};
const std::vector<uint16_t> kDestinations16 = {0x0000, 0xFFFF, 0x7FFF, 0x1946, 0x8421, 0x18C3, 0xF800, 0x07E0};

// Draws routine `index` of the table once over a row of destination pixels,
// every vertex sampling the centre of a 1 x 1 texture with one colour.
template <class P>
std::vector<P> DrawOverRow(int index, const std::vector<P>& row, uint32_t texel, uint32_t vcolor,
                           SwConstantColor cc, bool vector) {
  const int n = static_cast<int>(row.size());
  Canvas<P> c(n, 2, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < n; ++x) c.Set(x, y, row[static_cast<size_t>(x)]);
  const std::vector<uint32_t> texels{texel};
  const SwTextureInfo tex{texels.data(), 1, 1};
  const SwTriangleSpanVertex tl = SpanVertex(0, 0, 0.5, 0.5, vcolor), tr = SpanVertex(n, 0, 0.5, 0.5, vcolor);
  const SwTriangleSpanVertex bl = SpanVertex(0, 2, 0.5, 0.5, vcolor), br = SpanVertex(n, 2, 0.5, 0.5, vcolor);
  const SwTriangleSpanVertex t1[3] = {tl, tr, bl}, t2[3] = {tr, br, bl};
  SwUseVectorSpans(vector);
  SwTriangleFuncTable[index](t1, c.Bits(), c.pitch, &tex, &cc);
  SwTriangleFuncTable[index](t2, c.Bits(), c.pitch, &tex, &cc);
  SwUseVectorSpans(true);
  std::vector<P> out;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < n; ++x) out.push_back(c.At(x, y));
  return out;
}

// A colour of the routine, with the alpha `a` where the routine's colour
// comes from (the other source, if any, opaque).
struct Colouring {
  uint32_t vcolor;
  SwConstantColor cc;
};
std::vector<Colouring> ColouringsWithAlpha(int index, uint32_t a, uint32_t rgb) {
  const bool vertex = index & kSwVertexColor, constant = index & kSwConstColor;
  const SwConstantColor c{static_cast<int>(a), static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                          static_cast<int>(rgb & 0xFF)};
  const SwConstantColor opaque{255, c.red, c.green, c.blue};
  std::vector<Colouring> out;
  if (vertex && constant) {
    out.push_back({a << 24 | rgb, opaque});
    out.push_back({0xFF000000 | rgb, c});
  } else if (vertex) {
    out.push_back({a << 24 | rgb, kWhite});
  } else {
    out.push_back({0xFFFFFFFF, c});
  }
  return out;
}

template <class P>
void ExpectTransparentDrawsLeaveTheDestination(int block, const std::vector<P>& row) {
  for (int i = 0; i < 32; ++i) {
    const int index = block * 32 + i;
    if (SwTriangleFuncTable[index] == &SwTriangleNoop) continue;
    const bool textured = i & kSwTextured, blended = i & kSwBlended;
    const bool coloured = i & (kSwVertexColor | kSwConstColor);
    // Texels and colour alphas that draw nothing.
    std::vector<uint32_t> texels, alphas;
    if (coloured) {
      texels = {0xFFFFFFFF, 0xFFECD296, 0x80FFFFFF, 0x20FFFFFF};
      alphas = {0, 1, 2};  // coverage 0 or 1 adds nothing to an 8-bit channel
      if (sizeof(P) == 2) alphas.insert(alphas.end(), {5, 9});
    } else if (textured && blended) {
      texels = {0x00FFFFFF, 0x00000000, 0x08FFFFFF};
      alphas = {255};
    } else {
      continue;  // an unblended texture is taken as opaque
    }
    if (!textured) {
      texels = {0};
      alphas = {0, 8};  // a vertex alpha of 8 or less writes nothing
    }
    for (uint32_t texel : texels)
      for (uint32_t a : alphas)
        for (uint32_t rgb : {0xFFFFFFu, 0xECD296u})
          for (const Colouring& k : ColouringsWithAlpha(i, a, rgb))
            for (bool vector : {true, false}) {
              const std::vector<P> got = DrawOverRow<P>(index, row, texel, k.vcolor, k.cc, vector);
              for (size_t p = 0; p < got.size(); ++p)
                ASSERT_EQ(got[p], row[p % row.size()])
                    << "entry " << index << std::hex << ", texel 0x" << texel << ", colour alpha 0x" << a
                    << ", rgb 0x" << rgb << ", vertex 0x" << k.vcolor << ", constant alpha 0x" << k.cc.alpha
                    << (vector ? ", vector loop" : ", portable loop") << ": pixel 0x" << uint32_t{row[p % row.size()]}
                    << " became 0x" << uint32_t{got[p]};
            }
  }
}

TEST(FadeEnds, TransparentDrawsLeaveEveryDestinationPixel) {
  SwRasterizerInit();
  ExpectTransparentDrawsLeaveTheDestination<uint32_t>(0, kDestinations32);
  ExpectTransparentDrawsLeaveTheDestination<uint32_t>(1, kDestinations32);
  ExpectTransparentDrawsLeaveTheDestination<uint16_t>(2, kDestinations16);
  ExpectTransparentDrawsLeaveTheDestination<uint16_t>(3, kDestinations16);
}

// The colour factor of a channel as the routine forms it from the vertex
// colour and the constant colour (both: their product / 256).
uint32_t Factor(int index, uint32_t vertexChannel, int constChannel) {
  const bool vertex = index & kSwVertexColor, constant = index & kSwConstColor;
  if (vertex && constant) return (static_cast<uint32_t>(constChannel) * vertexChannel) >> 8;
  return vertex ? vertexChannel : constant ? static_cast<uint32_t>(constChannel) : 256;
}

template <class P>
void ExpectOpaqueDrawsWriteTheTexel(int block, const std::vector<P>& row) {
  for (int i = kSwTextured; i < 32; ++i) {
    const int index = block * 32 + i;
    const bool bilinear = i & kSwBilinear;
    for (uint32_t texel : {0xFFFFFFFFu, 0xFFECD296u, 0xFF123456u, 0xFF000000u})
      for (uint32_t rgb : {0xFFFFFFu, 0xFF8040u})
        for (const Colouring& k : ColouringsWithAlpha(i, 255, rgb))
          for (bool vector : {true, false}) {
            // At a texel's centre the bilinear weights come to 254/256 of it.
            uint32_t want = 0;
            for (int shift : {16, 8, 0}) {
              uint32_t c = (texel >> shift) & 0xFF;
              if (bilinear) c = (c * 254) >> 8;
              const uint32_t f = Factor(i, (k.vcolor >> shift) & 0xFF, shift == 16 ? k.cc.red : shift == 8 ? k.cc.green : k.cc.blue);
              if (f != 256) c = (c * f) >> 8;
              if (bilinear && f != 256) c = (c * Factor(i, k.vcolor >> 24, k.cc.alpha)) >> 8;
              want |= c << shift;
            }
            const P expected = sizeof(P) == 4 ? static_cast<P>(want | 0xFF000000u)
                               : block == 2  ? static_cast<P>(SwPixel::Rgb565::Pack(want))
                                             : static_cast<P>(SwPixel::Rgb555::Pack(want));
            const std::vector<P> got = DrawOverRow<P>(index, row, texel, k.vcolor, k.cc, vector);
            for (size_t p = 0; p < got.size(); ++p)
              ASSERT_EQ(got[p], expected) << "entry " << index << std::hex << ", texel 0x" << texel << ", vertex 0x"
                                          << k.vcolor << ", constant rgb 0x" << rgb
                                          << (vector ? ", vector loop" : ", portable loop") << ", over 0x"
                                          << uint32_t{row[p % row.size()]};
          }
  }
}

TEST(FadeEnds, OpaqueDrawsWriteTheTexelOverAnyPixel) {
  SwRasterizerInit();
  ExpectOpaqueDrawsWriteTheTexel<uint32_t>(0, kDestinations32);
  ExpectOpaqueDrawsWriteTheTexel<uint32_t>(1, kDestinations32);
  ExpectOpaqueDrawsWriteTheTexel<uint16_t>(2, kDestinations16);
  ExpectOpaqueDrawsWriteTheTexel<uint16_t>(3, kDestinations16);
}

}  // namespace
}  // namespace Kite::SwTest
