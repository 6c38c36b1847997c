// Triangles whose texture coordinates and colours do not change across them
// (a shade drawn from a single texel) are filled a row at a time from one
// texel read; they must give exactly the pixels of the same colour sampled
// texel by texel. Every nearest-sampled textured routine of the four
// formats, with the vector span loops on and off, over random destinations.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "SwTestSupport.h"
#include "swtri/SwVariants.h"

namespace Kite::SwTest {
namespace {

struct Triangle {
  double x[3], y[3];
  double u[3], v[3];  // within the 64 x 64 texture, away from its edges
  uint32_t argb;      // the vertex colour of all three corners
  SwConstantColor color;
};

template <class P>
void Fill(Canvas<P>& c, std::mt19937& rng) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) c.Set(x, y, static_cast<P>(rng()));
}

// Draws the triangles with entry `index` twice on copies of `start`: once
// from a single texel at one texture coordinate, once from a 64 x 64
// texture of that texel at coordinates that change across each triangle.
template <class P>
void ExpectSamePixels(int index, const Canvas<P>& start, const std::vector<Triangle>& triangles, uint32_t texel,
                      const std::string& what) {
  const std::vector<uint32_t> one{texel};
  const std::vector<uint32_t> many(64 * 64, texel);
  const SwTextureInfo single{one.data(), 1, 1};
  const SwTextureInfo spread{many.data(), 64, 64 * 64};
  Canvas<P> uniform = start, varying = start;
  for (const Triangle& t : triangles) {
    SwTriangleSpanVertex a[3], b[3];
    for (int k = 0; k < 3; ++k) {
      a[k] = SpanVertex(t.x[k], t.y[k], 0.5, 0.5, t.argb);
      b[k] = SpanVertex(t.x[k], t.y[k], t.u[k], t.v[k], t.argb);
    }
    SwTriangleFuncTable[index](a, uniform.Bits(), uniform.pitch, &single, &t.color);
    SwTriangleFuncTable[index](b, varying.Bits(), varying.pitch, &spread, &t.color);
  }
  for (int y = 0; y < start.height; ++y)
    for (int x = 0; x < start.width; ++x)
      ASSERT_EQ(uniform.At(x, y), varying.At(x, y)) << what << ": pixel (" << x << ", " << y << ")";
}

TEST(UniformTriangles, FillLikeTheSameColourSampledTexelByTexel) {
  SwRasterizerInit();
  std::mt19937 rng(4357);
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto channel = [&] { return static_cast<int32_t>(rng() % 256); };
  // Skipped, barely drawn, half covering, nearly and fully opaque texels.
  const uint32_t texels[] = {0x00FFFFFFu, 0x08A0B0C0u, 0x09FFFFFFu, 0x80FF8040u, 0xEF123456u, 0xF0FEDCBAu, 0xFF80FF01u};
  for (const bool vector : {true, false}) {
    SwUseVectorSpans(vector);
    for (int block = 0; block < 4; ++block)
      for (int entry = kSwTextured; entry < 32; ++entry) {
        if (entry & kSwBilinear) continue;
        const int index = block * 32 + entry;
        for (uint32_t texel : texels) {
          std::vector<Triangle> triangles(24);
          for (Triangle& t : triangles) {
            for (int k = 0; k < 3; ++k) {
              t.x[k] = real(-8, 72);
              t.y[k] = real(-4, 52);
              t.u[k] = real(8, 56);
              t.v[k] = real(8, 56);
            }
            t.argb = static_cast<uint32_t>(channel()) << 24 | static_cast<uint32_t>(channel()) << 16 |
                     static_cast<uint32_t>(channel()) << 8 | static_cast<uint32_t>(channel());
            t.color = SwConstantColor{channel(), channel(), channel(), channel()};
          }
          // Keep every corner on the canvas: the driver clips before this.
          for (Triangle& t : triangles)
            for (int k = 0; k < 3; ++k) {
              t.x[k] = std::min(std::max(t.x[k], 0.0), 63.0);
              t.y[k] = std::min(std::max(t.y[k], 0.0), 47.0);
            }
          const std::string what = std::string(vector ? "vector" : "portable") + " loops, entry " +
                                   std::to_string(index) + ", texel " + std::to_string(texel);
          if (block < 2) {
            Canvas32 start(64, 48, 0);
            Fill(start, rng);
            ExpectSamePixels(index, start, triangles, texel, what);
          } else {
            Canvas16 start(64, 48, 0);
            Fill(start, rng);
            ExpectSamePixels(index, start, triangles, texel, what);
          }
          if (HasFatalFailure()) {
            SwUseVectorSpans(true);
            return;
          }
        }
      }
  }
  SwUseVectorSpans(true);
}

}  // namespace
}  // namespace Kite::SwTest
