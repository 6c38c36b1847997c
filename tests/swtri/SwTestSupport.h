// Shared fixtures of the rasterizer tests: pixel buffers, fixed-point
// vertices, a plain texture, and PNG reading and writing for golden images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "swtri/SwRasterizer.h"

namespace Kite::SwTest {

// A destination of w x h pixels of type P, rows pitch bytes apart.
template <class P>
struct Canvas {
  int width;
  int height;
  uint32_t pitch;  // bytes
  std::vector<uint8_t> bytes;

  Canvas(int w, int h, P fill, uint32_t pitchBytes = 0)
      : width(w), height(h), pitch(pitchBytes ? pitchBytes : static_cast<uint32_t>(w * sizeof(P))),
        bytes(static_cast<size_t>(pitch) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Set(x, y, fill);
  }
  uint8_t* Bits() { return bytes.data(); }
  P* Row(int y) { return reinterpret_cast<P*>(bytes.data() + static_cast<size_t>(y) * (pitch / sizeof(P)) * sizeof(P)); }
  P At(int x, int y) { return Row(y)[x]; }
  void Set(int x, int y, P v) { Row(y)[x] = v; }
};

using Canvas32 = Canvas<uint32_t>;
using Canvas16 = Canvas<uint16_t>;

// The smallest box holding every texel whose alpha is above 0 (empty at
// (0, 0) when there is none).
SwTexelBox ShownBox(int width, int height, const uint32_t* texels);

// A fixed-point vertex from pixel, texel and 0..255 colour values.
SwTriangleSpanVertex SpanVertex(double x, double y, double u = 0, double v = 0, uint32_t argb = 0);

// A texture of 32-bit ARGB texels whose alpha flags are worked out on
// request, counting the driver's calls.
class PlainTexture final : public SwTextureSource {
 public:
  PlainTexture(int w, int h, std::vector<uint32_t> texels);
  PlainTexture(int w, int h, uint32_t fill) : PlainTexture(w, h, std::vector<uint32_t>(size_t(w) * h, fill)) {}
  void RecomputeAlphaFlags() override;
  const uint32_t* GetBits() override {
    ++getBitsCalls;
    return texels.data();
  }
  int Width() const override { return width; }
  int Height() const override { return height; }
  bool HasAlpha() const override { return hasAlpha; }
  bool HasTrans() const override { return hasTrans; }
  // The box of the texels whose alpha is above 0, as an image knows it.
  bool ShownTexels(SwTexelBox* box) override {
    *box = ShownBox(width, height, texels.data());
    return true;
  }
  SwTextureInfo Info() const {
    return SwTextureInfo{texels.data(), width, width * height};
  }

  int width, height;
  std::vector<uint32_t> texels;
  bool hasAlpha = false, hasTrans = false;
  int recomputeCalls = 0, getBitsCalls = 0;
};

// RGBA rows, top first, 4 bytes a pixel.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

bool WritePng(const std::string& path, const RgbaImage& image);
bool ReadPng(const std::string& path, RgbaImage* image);

// Compares image with the golden PNG of that name under the test data
// folder. With KITE_SWTRI_REGENERATE=1 in the environment the golden is
// (re)written instead; on a mismatch the image is written beside it as
// <name>.actual.png. Returns an empty string on success, else what differs.
std::string CompareWithGolden(const std::string& name, const RgbaImage& image);

}  // namespace Kite::SwTest
