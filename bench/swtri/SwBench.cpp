// Fill rate of the software rasterizer on an 800 x 600 ARGB destination,
// beside pixman's transformed composite with a bilinear filter doing the
// same work: a rotated, filtered, alpha-blended textured quad that covers
// the whole destination. Also an untextured Gouraud quad.
//
//   bench_swtri [--benchmark_min_time=...]
// prints Google Benchmark's table (Mpix/s per case) and a summary with the
// ratio to pixman.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "swtri/SwRasterizer.h"

#ifdef KITE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace Kite;

// kTex is the side of the square texture in texels; MakeTexture, Texture and the pixman transform
// all size themselves from it.
constexpr int kWidth = 800, kHeight = 600, kTex = 256;
// Pixels written per frame, 800 × 600 = 480,000; Report multiplies it by the iteration count to
// get the fill rate.
constexpr double kPixels = double(kWidth) * kHeight;
// A 1100-pixel square centred on (400, 300) reaches at least 550 pixels from the centre in every
// direction, and the destination's corners are only 500 away, so the quad covers every destination
// pixel at any rotation, 20 degrees included.
constexpr double kAngle = 20 * 3.14159265358979 / 180, kSide = 1100, kCx = 400, kCy = 300;

std::map<std::string, double> gRates;  // Mpix/s of the last run of each case

// Straight-alpha ARGB texels: coloured cells under a radial alpha ramp that
// runs from opaque in the middle to transparent at the corners.
std::vector<uint32_t> MakeTexture() {
  std::vector<uint32_t> t(kTex * kTex);
  for (int y = 0; y < kTex; ++y)
    for (int x = 0; x < kTex; ++x) {
      // The distance from the texture centre, scaled by 181, which is a little more than the
      // half-diagonal of about 180.3. A corner texel gets d ≈ 0.996 and a = 1; a texel next to the
      // centre gets a = 254, so no texel is fully opaque or fully clear.
      const double d = std::hypot(x - 127.5, y - 127.5) / 181.0;
      const uint32_t a = static_cast<uint32_t>(255 * std::fmax(0.0, 1.0 - d * d));
      // Each channel is masked to 8 bits so the shifts below cannot run into the neighbouring
      // channel.
      const uint32_t r = (x * 7) & 0xFF, g = (y * 5) & 0xFF, b = ((x ^ y) * 3) & 0xFF;
      t[y * kTex + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  return t;
}

// Wraps the texel vector as the rasterizer's texture source, with the alpha flags worked out once
// when it is built.
class Texture final : public SwTextureSource {
 public:
  explicit Texture(std::vector<uint32_t> t) : mTexels(std::move(t)) { RecomputeAlphaFlags(); }
  // Any texel with alpha 0 sets mTrans, any alpha other than 0 or 255 sets mAlpha, and alpha 255
  // sets neither; with MakeTexture's texels this gives mAlpha true and mTrans false.
  void RecomputeAlphaFlags() override {
    mAlpha = mTrans = false;
    for (uint32_t p : mTexels) {
      if ((p >> 24) == 0) mTrans = true;
      else if ((p >> 24) != 255) mAlpha = true;
    }
  }
  // Points into the vector's storage, so it stays valid only while mTexels keeps its size.
  const uint32_t* GetBits() override { return mTexels.data(); }
  int Width() const override { return kTex; }
  int Height() const override { return kTex; }
  bool HasAlpha() const override { return mAlpha; }
  bool HasTrans() const override { return mTrans; }

 private:
  std::vector<uint32_t> mTexels;
  bool mAlpha = false, mTrans = false;
};

// Quad corners top-left, top-right, bottom-left, bottom-right.
void Quad(TriVertex v[4], const uint32_t colors[4]) {
  const double c = std::cos(kAngle), s = std::sin(kAngle);
  const double corners[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}};
  for (int i = 0; i < 4; ++i) {
    // Unit-square corners scaled to ±550 pixels about the quad's centre.
    const double x = corners[i][0] * kSide, y = corners[i][1] * kSide;
    // Rotates each corner about the centre and maps it to texture coordinates 0..1. The top-left
    // corner (-550, -550) lands near (71.3, -404.9) with UV (0, 0), off screen, as the other
    // corners also are.
    v[i] = TriVertex{static_cast<float>(kCx + x * c - y * s), static_cast<float>(kCy + x * s + y * c),
                     static_cast<float>(corners[i][0] + 0.5), static_cast<float>(corners[i][1] + 0.5), colors[i]};
  }
}

std::vector<uint32_t> Background() {
  std::vector<uint32_t> d(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) d[y * kWidth + x] = ((x / 16 + y / 16) & 1) ? 0xFF303850 : 0xFF605040;
  return d;
}

void Report(benchmark::State& state, const std::string& name) {
  const double frames = static_cast<double>(state.iterations());
  // kIsRate divides by the elapsed time. For example, 100 frames in one second gives 100 × 480,000
  // / 1e6 = 48 Mpix/s.
  state.counters["Mpix/s"] = benchmark::Counter(frames * kPixels / 1e6, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(static_cast<int64_t>(frames * kPixels));
  gRates[name] = 0;  // filled in from the reporter below
}

void RunRasterizer(benchmark::State& state, const char* name, bool textured, bool bilinear, int format,
                   uint32_t vertexAlpha) {
  SwRasterizerInit();
  Texture tex(MakeTexture());
  std::vector<uint32_t> dest32 = Background();
  std::vector<uint16_t> dest16(kWidth * kHeight, 0x4208);
  // The 16-bit formats draw into dest16 with a 1600-byte pitch; all others draw into dest32 with a
  // 3200-byte pitch.
  const bool is16 = format == kSwFormatRgb565 || format == kSwFormatRgb555;
  // vertexAlpha fills the top byte of each vertex colour. The Gouraud cases pass 0xFF or 0x80
  // there, and the textured cases pass 0.
  const uint32_t colors[4] = {vertexAlpha | 0xFF0000, vertexAlpha | 0x00FF00, vertexAlpha | 0x0000FF,
                              vertexAlpha | 0xFFFFFF};
  TriVertex v[4];
  Quad(v, colors);
  const Rect clip(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    // The last argument is true only for the untextured quads, and the texture pointer is null for
    // them.
    SwRasterizePolygonFrom(Color::White, clip, v, 4, textured ? &tex : nullptr,
                           is16 ? static_cast<void*>(dest16.data()) : dest32.data(),
                           is16 ? kWidth * 2 : kWidth * 4, format, bilinear, !textured);
    // Makes the compiler treat the destination as read, so the writes of each frame are kept.
    benchmark::ClobberMemory();
  }
  Report(state, name);
}

void BM_SwBilinearBlendQuad(benchmark::State& s) { RunRasterizer(s, "sw bilinear blend", true, true, 0x8888, 0); }
void BM_SwBilinearBlendQuadXrgb(benchmark::State& s) {
  RunRasterizer(s, "sw bilinear blend xrgb", true, true, 0x888, 0);
}
void BM_SwBilinearBlendQuad565(benchmark::State& s) {
  RunRasterizer(s, "sw bilinear blend 565", true, true, 0x565, 0);
}
void BM_SwNearestBlendQuad(benchmark::State& s) { RunRasterizer(s, "sw nearest blend", true, false, 0x8888, 0); }
void BM_SwGouraudOpaqueQuad(benchmark::State& s) {
  RunRasterizer(s, "sw gouraud opaque", false, false, 0x8888, 0xFF000000);
}
void BM_SwGouraudHalfQuad(benchmark::State& s) {
  RunRasterizer(s, "sw gouraud alpha 128", false, false, 0x8888, 0x80000000);
}

BENCHMARK(BM_SwBilinearBlendQuad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwBilinearBlendQuadXrgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwBilinearBlendQuad565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwNearestBlendQuad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwGouraudOpaqueQuad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwGouraudHalfQuad)->Unit(benchmark::kMillisecond);

#ifdef KITE_HAVE_PIXMAN
// The same quad through pixman: premultiplied source, the inverse of the
// quad's mapping as the transform, bilinear filter, OVER onto the whole
// destination.
void BM_PixmanBilinearOver(benchmark::State& state) {
  std::vector<uint32_t> texels = MakeTexture();
  // Premultiplies each texel, as pixman expects. pm rounds to nearest: a = 128 and c = 200 give
  // (25,600 + 127) / 255 = 100.
  for (uint32_t& p : texels) {
    const uint32_t a = p >> 24;
    auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
    p = (a << 24) | (pm((p >> 16) & 0xFF) << 16) | (pm((p >> 8) & 0xFF) << 8) | pm(p & 0xFF);
  }
  std::vector<uint32_t> dest = Background();
  // Both images wrap the vectors' storage, so texels and dest must outlive them; they are unreffed
  // before the function returns.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTex, kTex, texels.data(), kTex * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dest.data(), kWidth * 4);
  // Destination to source: undo the centring, the rotation and the scale.
  pixman_f_transform f;
  pixman_f_transform_init_translate(&f, -kCx, -kCy);
  pixman_f_transform_rotate(&f, nullptr, std::cos(-kAngle), std::sin(-kAngle));
  pixman_f_transform_scale(&f, nullptr, kTex / kSide, kTex / kSide);
  // Traced for the destination centre (400, 300): the translate gives (0, 0), the rotate and the
  // 256 / 1100 ≈ 0.233 scale keep it at 0, and the final translate gives the texture centre (128,
  // 128).
  pixman_f_transform_translate(&f, nullptr, kTex / 2.0, kTex / 2.0);
  pixman_transform t;
  // pixman_image_set_transform takes the fixed-point form, so the floating-point matrix is
  // converted first.
  pixman_transform_from_pixman_f_transform(&t, &f);
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // With no repeat, destination pixels that map outside the texture sample transparent and OVER
  // leaves them unchanged.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Report(state, "pixman bilinear over");
}
BENCHMARK(BM_PixmanBilinearOver)->Unit(benchmark::kMillisecond);
#endif

// Keeps each case's Mpix/s for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Lets the console print the table first, then stores the counter for the summary, including
    // the counters of aggregate runs.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("Mpix/s");
      if (it != r.counters.end()) mRates[r.benchmark_name()] = it->second.value;
    }
  }
  std::map<std::string, double> mRates;
};

}  // namespace

int main(int argc, char** argv) {
  // Consumes the benchmark flags, such as --benchmark_min_time, from argc and argv before the
  // runs.
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Plain runs report under their name; repeated runs under name_median.
  auto rate = [&](const std::string& name) {
    // With repetitions the median is preferred over the plain name. If neither key exists, 0 is
    // returned, which suppresses the ratio line.
    for (const std::string& key : {name + "_median", name}) {
      auto it = reporter.mRates.find(key);
      if (it != reporter.mRates.end()) return it->second;
    }
    return 0.0;
  };
  std::printf("\n%-44s %10s\n", "800x600 ARGB, whole destination covered", "Mpix/s");
  // Prints every stored rate except the mean, stddev and cv aggregates.
  for (const auto& [name, r] : reporter.mRates)
    if (name.find("_mean") == std::string::npos && name.find("_stddev") == std::string::npos &&
        name.find("_cv") == std::string::npos)
      std::printf("%-44s %10.1f\n", name.c_str(), r);
  const double sw = rate("BM_SwBilinearBlendQuad"), px = rate("BM_PixmanBilinearOver");
  // Printed only when both cases ran; without pixman px stays 0. For example, 150 and 100 Mpix/s
  // print 1.50x.
  if (px > 0 && sw > 0) std::printf("rotated bilinear alpha-blended quad: rasterizer / pixman = %.2fx\n", sw / px);
  return 0;
}
