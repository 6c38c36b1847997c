// SwRasterizePolygon over a MemoryImage texture.
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"

namespace Kite {

namespace {

class MemoryImageTexture final : public SwTextureSource {
 public:
  explicit MemoryImageTexture(MemoryImage* image) : mImage(image) {}
  void RecomputeAlphaFlags() override { mImage->RecomputeAlphaFlags(); }
  const uint32_t* GetBits() override { return mImage->GetBits(); }
  int Width() const override { return mImage->GetWidth(); }
  int Height() const override { return mImage->GetHeight(); }
  bool HasAlpha() const override { return mImage->mHasAlpha; }
  bool HasTrans() const override { return mImage->mHasTrans; }

 private:
  MemoryImage* mImage;
};

}  // namespace

void SwRasterizePolygon(const Color& color, const Rect& clip, const TriVertex* vertices, int count,
                        MemoryImage* texture, void* dest, int pitch, int format, bool bilinear, bool vertexColor) {
  if (texture == nullptr) {
    SwRasterizePolygonFrom(color, clip, vertices, count, nullptr, dest, pitch, format, bilinear, vertexColor);
    return;
  }
  MemoryImageTexture source(texture);
  SwRasterizePolygonFrom(color, clip, vertices, count, &source, dest, pitch, format, bilinear, vertexColor);
}

}  // namespace Kite
