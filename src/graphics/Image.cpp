#include "graphics/Image.h"

#include <algorithm>
#include <cstdint>

namespace Kite {

namespace {

// No picture is read wider or taller than 2^24 pixels, so no grid has more
// cels a side; a larger count from a manifest is cut to it rather than
// growing the delay and frame vectors without bound.
constexpr int kMaxCels = 1 << 24;

int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

}  // namespace

void AnimInfo::SetPerFrameDelay(int frame, int delay) {
  if (frame < 0) return;
  if (mPerFrameDelay.size() < static_cast<size_t>(frame) + 1) mPerFrameDelay.resize(static_cast<size_t>(frame) + 1, 0);
  mPerFrameDelay[static_cast<size_t>(frame)] = delay;
}

void AnimInfo::Compute(int numCels, int beginFrameTime, int endFrameTime) {
  mFrameCount = numCels > 0 ? std::min(numCels, kMaxCels) : 1;
  if (mFrameDelay <= 0) mFrameDelay = 1;

  if (mAnimType == AnimType_PingPong && mFrameCount > 1) {
    const int n = mFrameCount;
    mFrameMap.resize(2 * static_cast<size_t>(n) - 2);
    size_t i = 0;
    for (int f = 0; f < n; ++f) mFrameMap[i++] = f;
    for (int f = n - 2; f >= 1; --f) mFrameMap[i++] = f;
  }
  if (!mFrameMap.empty()) mFrameCount = Saturate(static_cast<int64_t>(mFrameMap.size()));

  if (beginFrameTime > 0) SetPerFrameDelay(0, beginFrameTime);
  if (endFrameTime > 0) SetPerFrameDelay(mFrameCount - 1, endFrameTime);

  // Sums of many long delays stop at the largest time rather than wrapping.
  int64_t total = 0;
  if (mPerFrameDelay.empty()) {
    total = static_cast<int64_t>(mFrameCount) * mFrameDelay;
  } else {
    mPerFrameDelay.resize(static_cast<size_t>(mFrameCount), 0);
    for (auto& d : mPerFrameDelay) {
      if (d < 1) d = mFrameDelay;
      total += d;
    }
  }
  mTotalAnimTime = Saturate(total);
  if (!mFrameMap.empty()) mFrameMap.resize(static_cast<size_t>(mFrameCount));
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

namespace {

// Where a cel starts on one axis: index x cel size in 64 bits. A cel beyond
// the int range lies beyond every picture; it is placed at the far end, where
// its far edge (start + size) is still an int.
int32_t CelStart(int64_t index, int32_t size) {
  const int64_t start = index * size;
  return static_cast<int32_t>(std::clamp<int64_t>(start, INT32_MIN, int64_t{INT32_MAX} - std::max(size, 0)));
}

}  // namespace

int Image::GetCelCount() const {
  return Saturate(int64_t{mNumCols} * mNumRows);
}

Rect Image::GetCelRect(int cel) const {
  int w = GetCelWidth(), h = GetCelHeight();
  int c = mNumCols > 0 ? mNumCols : 1;
  if (c == 1) return Rect(0, CelStart(cel, h), w, h);  // one column: no division
  return Rect(CelStart(cel % c, w), CelStart(cel / c, h), w, h);
}

Rect Image::GetCelRect(int col, int row) const {
  int w = GetCelWidth(), h = GetCelHeight();
  return Rect(CelStart(col, w), CelStart(row, h), w, h);
}

void Image::CopyAttributes(const Image* from, Image* to) {
  to->mNumRows = from->mNumRows;
  to->mNumCols = from->mNumCols;
  delete to->mAnimInfo;
  to->mAnimInfo = from->mAnimInfo ? new AnimInfo(*from->mAnimInfo) : nullptr;
}

}  // namespace Kite
