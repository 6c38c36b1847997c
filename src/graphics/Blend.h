// Integer blending rules shared by the software loops of the memory images.
#pragma once

#include <cstdint>

namespace Kite {
namespace Blend {

inline uint32_t A(uint32_t p) { return p >> 24; }
inline uint32_t R(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t G(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t B(uint32_t p) { return p & 0xFF; }
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Weighted composite of colour (sr, sg, sb) over the pixel with weight w
// (0..255): new alpha nA = dA + (255 - dA) * w / 255, f = w * 255 / nA, each
// channel (s * f + d * (256 - f)) >> 8. A weight of 0 over alpha 0 leaves the
// pixel alone. With splitBlue the blue channel shifts its two products
// separately (the blits do so).
template <bool splitBlue>
inline void Composite(uint32_t& px, uint32_t sr, uint32_t sg, uint32_t sb, uint32_t w) {
  uint32_t d = px;
  uint32_t dA = A(d);
  uint32_t nA = dA + ((255 - dA) * w) / 255;
  if (nA == 0) return;
  uint32_t f = (w * 255) / nA;
  uint32_t nf = 256 - f;
  uint32_t r = (sr * f + R(d) * nf) >> 8;
  uint32_t g = (sg * f + G(d) * nf) >> 8;
  uint32_t b = splitBlue ? ((sb * f) >> 8) + ((B(d) * nf) >> 8) : (sb * f + B(d) * nf) >> 8;
  px = Pack(nA, r & 0xFF, g & 0xFF, b & 0xFF);
}

}  // namespace Blend

// Limits the vector loops of the blits (2 AVX2 where present, 1 SSE2, 0 plain
// code) so that tests can check every loop against the same formula.
void SetBlitVectorLimit(int level);
int BlitVectorLimit();

// The n source pixels s composited white over the row d, each with its own
// alpha (Blend::Composite<splitBlue>; alpha 0 leaves the pixel alone), groups
// of pixels through the widest vector loop allowed.
template <bool splitBlue>
void CompositeWhite(uint32_t* d, const uint32_t* s, int n);

// out[j] = in[columns[j]] for the n columns, each below count, the number of
// pixels in.
void GatherPixels(uint32_t* out, const uint32_t* in, int count, const int* columns, int n);

}  // namespace Kite
