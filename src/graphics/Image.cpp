#include "graphics/Image.h"

namespace Kite {

void AnimInfo::SetPerFrameDelay(int frame, int delay) {
  if (frame < 0) return;
  if (static_cast<int>(mPerFrameDelay.size()) < frame + 1) mPerFrameDelay.resize(frame + 1, 0);
  mPerFrameDelay[frame] = delay;
}

void AnimInfo::Compute(int numCels, int beginFrameTime, int endFrameTime) {
  mFrameCount = numCels > 0 ? numCels : 1;
  if (mFrameDelay <= 0) mFrameDelay = 1;

  if (mAnimType == AnimType_PingPong && mFrameCount > 1) {
    int n = mFrameCount;
    mFrameMap.resize(2 * n - 2);
    int i = 0;
    for (int f = 0; f < n; ++f) mFrameMap[i++] = f;
    for (int f = n - 2; f >= 1; --f) mFrameMap[i++] = f;
  }
  if (!mFrameMap.empty()) mFrameCount = static_cast<int>(mFrameMap.size());

  if (beginFrameTime > 0) SetPerFrameDelay(0, beginFrameTime);
  if (endFrameTime > 0) SetPerFrameDelay(mFrameCount - 1, endFrameTime);

  if (mPerFrameDelay.empty()) {
    mTotalAnimTime = mFrameCount * mFrameDelay;
  } else {
    mPerFrameDelay.resize(mFrameCount, 0);
    mTotalAnimTime = 0;
    for (auto& d : mPerFrameDelay) {
      if (d < 1) d = mFrameDelay;
      mTotalAnimTime += d;
    }
  }
  if (!mFrameMap.empty()) mFrameMap.resize(mFrameCount);
}

Image::Image() = default;

Image::~Image() { delete mAnimInfo; }

bool Image::PolyFill(const Point*, int, const Rect*, const Color&, int, int, int) { return false; }

void Image::FillRect(const Rect&, const Color&, int) {}

void Image::DrawRect(const Rect& r, const Color& color, int drawMode) {
  FillRect(Rect(r.x, r.y, r.width + 1, 1), color, drawMode);
  FillRect(Rect(r.x, r.y + r.height, r.width + 1, 1), color, drawMode);
  FillRect(Rect(r.x, r.y + 1, 1, r.height - 1), color, drawMode);
  FillRect(Rect(r.x + r.width, r.y + 1, 1, r.height - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}
void Image::DrawLine(double, double, double, double, const Color&, int) {}
void Image::DrawLineAA(double, double, double, double, const Color&, int) {}

void Image::FillScanLines(const Span* spans, int count, const Color& color, int drawMode) {
  for (int i = 0; i < count; ++i) FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, drawMode);
}

void Image::FillScanLinesWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int, int, int) {}
void Image::Blt(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void Image::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float, float) {}
void Image::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BltMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, int, const Rect&, bool) {}
void Image::BltTrianglesTex(Image*, const TriVertex (*)[3], int, const Rect&, const Color&, int, float, float, bool) {}
void Image::BltMirror(Image*, int, int, const Rect&, const Color&, int) {}
void Image::StretchBltMirror(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}

Rect Image::GetCelRect(int cel) const {
  int w = GetCelWidth(), h = GetCelHeight();
  int c = mNumCols > 0 ? mNumCols : 1;
  return Rect(w * (cel % c), h * (cel / c), w, h);
}

Rect Image::GetCelRect(int col, int row) const {
  int w = GetCelWidth(), h = GetCelHeight();
  return Rect(col * w, row * h, w, h);
}

void Image::CopyAttributes(const Image* from, Image* to) {
  to->mNumRows = from->mNumRows;
  to->mNumCols = from->mNumCols;
  delete to->mAnimInfo;
  to->mAnimInfo = from->mAnimInfo ? new AnimInfo(*from->mAnimInfo) : nullptr;
}

}  // namespace Kite
