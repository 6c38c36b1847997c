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
  // Pictures up to 512 x 512 pixels: the bounds cost a look at every pixel
  // each time the picture changes, and a larger one seldom has a margin
  // worth it.
  bool ShownTexels(SwTexelBox* box) override {
    Rect bounds;
    if (static_cast<int64_t>(mImage->GetWidth()) * mImage->GetHeight() > 512 * 512 ||
        !mImage->GetVisibleBounds(&bounds))
      return false;
    *box = SwTexelBox{bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height};
    return true;
  }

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
