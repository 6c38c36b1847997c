// The vector span loops write exactly the pixels of the portable ones:
// every coverage over every destination alpha, and random triangles over
// random destinations, textures and colours.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "SwTestSupport.h"
#include "swtri/SwVariants.h"

namespace Kite::SwTest {
namespace {

struct Entry {
  const char* name;
  const SwTriangleFunc* routine;
};

const Entry kEntries[] = {
    {"SwArgb8888TexBlend", &SwArgb8888TexBlend},
    {"SwArgb8888TexBlendColor", &SwArgb8888TexBlendColor},
    {"SwXrgb8888TexBlend", &SwXrgb8888TexBlend},
    {"SwXrgb8888TexBlendColor", &SwXrgb8888TexBlendColor},
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

// One call of a routine: triangles and the constant colour.
struct Draw {
  std::vector<SwTriangleSpanVertex> triangles;
  SwConstantColor color;
};

// Makes the draws with the vector loops and with the portable ones on
// copies of one destination and expects the same pixels.
void ExpectSamePixels(const Entry& e, Canvas32& start, const std::vector<Draw>& draws, const SwTextureInfo& tex,
                      const char* what) {
  Canvas32 vector = start, portable = start;
  for (Canvas32* c : {&vector, &portable}) {
    SwUseVectorSpans(c == &vector);
    for (const Draw& d : draws)
      for (size_t t = 0; t + 2 < d.triangles.size(); t += 3)
        (*e.routine)(&d.triangles[t], c->Bits(), c->pitch, &tex, &d.color);
  }
  SwUseVectorSpans(true);
  for (int y = 0; y < start.height; ++y)
    for (int x = 0; x < start.width; ++x)
      ASSERT_EQ(vector.At(x, y), portable.At(x, y))
          << e.name << ", " << what << ": pixel (" << x << ", " << y << ") of 0x" << std::hex << start.At(x, y);
}

class VectorVariants : public ::testing::TestWithParam<Entry> {
 protected:
  void SetUp() override {
    SwRasterizerInit();
    if (!SwUseVectorSpans(true)) GTEST_SKIP() << "no vector span loops on this machine";
  }
};

// Row r of a 256 x 256 destination has destination alpha x at column x and
// is drawn with the constant alpha r over an opaque texel, so every coverage
// 0..254 meets every destination alpha; the channels vary by row and column.
TEST_P(VectorVariants, EveryCoverageOverEveryDestinationAlpha) {
  const Entry& e = GetParam();
  for (uint32_t texel : {0xFFFFFFFFu, 0xFF80FF01u, 0x09FFFFFFu, 0xF0123456u}) {
    Canvas32 start(256, 256, 0);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        start.Set(x, y, static_cast<uint32_t>(x) << 24 | static_cast<uint32_t>(x * 7 + y) % 256 << 16 |
                            static_cast<uint32_t>(255 - y) << 8 | static_cast<uint32_t>(x ^ y));
    const std::vector<uint32_t> texels{texel};
    const SwTextureInfo tex{texels.data(), 1, 1};
    std::vector<Draw> draws;
    for (int row = 0; row < 256; ++row) {
      // One row-high rectangle sampling the texel's centre.
      const SwTriangleSpanVertex tl = SpanVertex(0, row, 0.5, 0.5), tr = SpanVertex(256, row, 0.5, 0.5);
      const SwTriangleSpanVertex bl = SpanVertex(0, row + 1, 0.5, 0.5), br = SpanVertex(256, row + 1, 0.5, 0.5);
      draws.push_back({{tl, tr, bl, tr, br, bl}, SwConstantColor{row, 255 - row, row / 2 + 100, 255}});
    }
    ExpectSamePixels(e, start, draws, tex, "coverage rows");
    if (HasFatalFailure()) return;
  }
}

// Random triangles, partly sampling outside the texture, over a destination
// with a wider pitch than its rows, with colours inside and outside 0..255.
TEST_P(VectorVariants, RandomTrianglesDrawTheSamePixels) {
  const Entry& e = GetParam();
  std::mt19937 rng(17);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    Canvas32 start(37, 29, 0, 37 * 4 + 12);
    const uint32_t alphas[] = {0, 0xFE, 0xFF, 0x80};
    for (int y = 0; y < start.height; ++y)
      for (int x = 0; x < start.width; ++x) {
        const uint32_t pick = rng();
        start.Set(x, y, (pick & 3) == 3 ? pick : (alphas[pick & 3] << 24 | (rng() & 0xFFFFFF)));
      }
    const int tw = 1 + static_cast<int>(rng() % 9), th = 1 + static_cast<int>(rng() % 7);
    std::vector<uint32_t> texels(static_cast<size_t>(tw) * th);
    for (uint32_t& t : texels) t = rng() % 3 == 0 ? (rng() | 0xFF000000) : rng();
    const SwTextureInfo tex{texels.data(), tw, tw * th};
    std::vector<SwTriangleSpanVertex> tris;
    for (int t = 0; t < 4; ++t)
      for (int k = 0; k < 3; ++k)
        tris.push_back(SpanVertex(uniform(0, 36.99), uniform(0, 28.99), uniform(-2, tw + 2), uniform(-2, th + 2)));
    auto channel = [&] {
      return rng() % 16 == 0 ? static_cast<int>(rng() % 600) - 100 : static_cast<int>(rng() % 256);
    };
    ExpectSamePixels(e, start, {{tris, SwConstantColor{channel(), channel(), channel(), channel()}}}, tex,
                     "random triangles");
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, VectorVariants, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<Entry>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kite::SwTest
