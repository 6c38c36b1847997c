// The weighted bilinear sums of the rotated blits, a run of pixels at a time:
// eight pixels per step in AVX2 lanes where the processor has it, the same
// integer formula pixel by pixel otherwise.
#include "graphics/RotatedSampler.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/Blend.h"

namespace Kite {

namespace {

inline void SamplePixel(const RotatedSource& src, int64_t u, int64_t v, uint32_t scale, RotatedSums* out, int i) {
  const uint32_t* p = src.pixels + static_cast<size_t>(v >> 16) * src.pitch + static_cast<size_t>(u >> 16);
  const uint32_t p00 = p[0], p10 = p[1], p01 = p[src.pitch], p11 = p[src.pitch + 1];
  const uint32_t fu = (static_cast<uint32_t>(u) & 0xFFFE) + 1, fv = (static_cast<uint32_t>(v) & 0xFFFE) + 1;
  uint32_t w00 = ((((65536 - fu) * (65536 - fv)) >> 16) * (p00 >> 24)) >> 16;
  uint32_t w10 = (((fu * (65536 - fv)) >> 16) * (p10 >> 24)) >> 16;
  uint32_t w01 = ((((65536 - fu) * fv) >> 16) * (p01 >> 24)) >> 16;
  uint32_t w11 = (((fu * fv) >> 16) * (p11 >> 24)) >> 16;
  w00 = (w00 * scale) >> 8, w10 = (w10 * scale) >> 8, w01 = (w01 * scale) >> 8, w11 = (w11 * scale) >> 8;
  auto sum = [&](int shift) {
    return ((p00 >> shift) & 0xFF) * w00 + ((p10 >> shift) & 0xFF) * w10 + ((p01 >> shift) & 0xFF) * w01 +
           ((p11 >> shift) & 0xFF) * w11;
  };
  out->total[i] = w00 + w10 + w01 + w11;
  out->red[i] = sum(16);
  out->green[i] = sum(8);
  out->blue[i] = sum(0);
  out->alpha[i] = (p00 | p10 | p01 | p11) >> 24;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KITE_HAVE_ROTATED_AVX2 1

bool UseAvx2() {
  static_assert(RotatedSums::kRun % 8 == 0);
  static const bool has = __builtin_cpu_supports("avx2");
  return has && BlitVectorLimit() >= 2;
}

#define KITE_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The weight of a sample: bilinear factor a * b >> 16, times its alpha >> 16,
// then scaled.
KITE_AVX2_INLINE __m256i Weight(__m256i a, __m256i b, __m256i p, __m256i scale) {
  const __m256i w = _mm256_mulhi_epu16(_mm256_mulhi_epu16(a, b), _mm256_srli_epi32(p, 24));
  return _mm256_srli_epi32(_mm256_mullo_epi16(w, scale), 8);
}

template <int shift>
KITE_AVX2_INLINE __m256i Channel(__m256i p) {
  return _mm256_and_si256(_mm256_srli_epi32(p, shift), _mm256_set1_epi32(0xFF));
}

// One channel's sum over the four samples.
template <int shift>
KITE_AVX2_INLINE __m256i ChannelSum(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i w00, __m256i w10,
                                    __m256i w01, __m256i w11) {
  return _mm256_add_epi32(
      _mm256_add_epi32(_mm256_mullo_epi16(Channel<shift>(p00), w00), _mm256_mullo_epi16(Channel<shift>(p10), w10)),
      _mm256_add_epi32(_mm256_mullo_epi16(Channel<shift>(p01), w01), _mm256_mullo_epi16(Channel<shift>(p11), w11)));
}

// Eight pixels per step. Positions and texel indices fit in 32-bit lanes
// (the source is small); every factor below is under 2^16 with a zero upper
// half in its lane, so the 16-bit multiplies give the exact products: the
// high half (mulhi) where the formula shifts by 16, the low half where the
// product stays under 2^16.
__attribute__((target("avx2"))) int SampleAvx2(const RotatedSource& src, int64_t u, int64_t v, int64_t du,
                                               int64_t dv, int n, uint32_t scale, RotatedSums* out) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i U = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(u)),
                               _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(du))));
  __m256i V = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v)),
                               _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(dv))));
  const __m256i stepU = _mm256_set1_epi32(static_cast<int32_t>(du * 8));
  const __m256i stepV = _mm256_set1_epi32(static_cast<int32_t>(dv * 8));
  const __m256i pitch = _mm256_set1_epi32(static_cast<int32_t>(src.pitch));
  const __m256i fracMask = _mm256_set1_epi32(0xFFFE), one = _mm256_set1_epi32(1);
  const __m256i full = _mm256_set1_epi32(65536);
  const __m256i scaleV = _mm256_set1_epi32(static_cast<int32_t>(scale));
  const int* p00s = reinterpret_cast<const int*>(src.pixels);
  const int* p10s = reinterpret_cast<const int*>(src.pixels + 1);
  const int* p01s = reinterpret_cast<const int*>(src.pixels + src.pitch);
  const int* p11s = reinterpret_cast<const int*>(src.pixels + src.pitch + 1);
  // The last step of a run shorter than a multiple of eight reads only the
  // lanes of its pixels (the others may lie outside the source) and writes
  // all eight, the spare ones into the spare room of the sums.
  for (int i = 0; i < n; i += 8) {
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
    const __m256i none = _mm256_setzero_si256();
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(V, 16), pitch), _mm256_srai_epi32(U, 16));
    const __m256i p00 = _mm256_mask_i32gather_epi32(none, p00s, index, live, 4);
    const __m256i p10 = _mm256_mask_i32gather_epi32(none, p10s, index, live, 4);
    const __m256i p01 = _mm256_mask_i32gather_epi32(none, p01s, index, live, 4);
    const __m256i p11 = _mm256_mask_i32gather_epi32(none, p11s, index, live, 4);
    const __m256i fu = _mm256_add_epi32(_mm256_and_si256(U, fracMask), one);
    const __m256i fv = _mm256_add_epi32(_mm256_and_si256(V, fracMask), one);
    const __m256i nfu = _mm256_sub_epi32(full, fu), nfv = _mm256_sub_epi32(full, fv);
    const __m256i w00 = Weight(nfu, nfv, p00, scaleV), w10 = Weight(fu, nfv, p10, scaleV);
    const __m256i w01 = Weight(nfu, fv, p01, scaleV), w11 = Weight(fu, fv, p11, scaleV);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out->total + i),
                        _mm256_add_epi32(_mm256_add_epi32(w00, w10), _mm256_add_epi32(w01, w11)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out->red + i), ChannelSum<16>(p00, p10, p01, p11, w00, w10, w01, w11));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out->green + i), ChannelSum<8>(p00, p10, p01, p11, w00, w10, w01, w11));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out->blue + i), ChannelSum<0>(p00, p10, p01, p11, w00, w10, w01, w11));
    const __m256i any = _mm256_or_si256(_mm256_or_si256(p00, p10), _mm256_or_si256(p01, p11));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out->alpha + i), _mm256_srli_epi32(any, 24));
    U = _mm256_add_epi32(U, stepU);
    V = _mm256_add_epi32(V, stepV);
  }
  return n;
}
#endif

}  // namespace

bool RotatedVectorLoops() {
#if defined(KITE_HAVE_ROTATED_AVX2)
  return UseAvx2();
#else
  return false;
#endif
}

void SampleRotatedRun(const RotatedSource& src, int64_t u, int64_t v, int64_t du, int64_t dv, int n, uint32_t scale,
                      RotatedSums* sums) {
  int i = 0;
#if defined(KITE_HAVE_ROTATED_AVX2)
  if (src.small && UseAvx2()) i = SampleAvx2(src, u, v, du, dv, n, scale, sums);
#endif
  for (u += i * du, v += i * dv; i < n; ++i, u += du, v += dv) SamplePixel(src, u, v, scale, sums, i);
}

}  // namespace Kite
