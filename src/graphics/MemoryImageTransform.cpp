// MemoryImage: sub-pixel and rotated blits with bilinear filtering, stretched
// blits (area-averaging and nearest-pixel), and blits through a matrix or of
// textured triangles handed to the software rasterizer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/Blend.h"
#include "graphics/MemoryImage.h"
#include "graphics/RotatedSampler.h"
#include "swtri/SwRasterizer.h"

namespace Kite {

using namespace Blend;

// Bounding box of a w by h box with its top-left corner at the origin, turned by angle about
// (centerX, centerY) and moved by (x, y), then cut to the clip rectangle. It returns true only
// when the cut box has positive width and height. srcRect's own position is not used, only its
// size. With angle 0, c is 1 and s is 0, so every corner maps to itself plus (x, y) and the box is
// (x, y, w, h).
bool RotatedBltBounds(const Rect& srcRect, float x, float y, const Rect& clipRect, double angle, float centerX,
                      float centerY, FRect* bounds) {
  float c = static_cast<float>(std::cos(angle));
  float s = static_cast<float>(std::sin(angle));
  float w = static_cast<float>(srcRect.width), h = static_cast<float>(srcRect.height);
  const float px[4] = {0, w, w, 0};
  const float py[4] = {0, 0, h, h};
  // Start values far outside any real coordinate, so the first corner sets all four extremes.
  float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
  for (int i = 0; i < 4; ++i) {
    // With angle pi/2 (c about 0, s 1) the corner (w, 0) goes to X = centerX - centerY + x and Y =
    // centerY - w + centerX + y.
    float X = centerX + c * (px[i] - centerX) + s * (py[i] - centerY) + x;
    float Y = centerY + c * (py[i] - centerY) - s * (px[i] - centerX) + y;
    minX = std::min(minX, X), maxX = std::max(maxX, X);
    minY = std::min(minY, Y), maxY = std::max(maxY, Y);
  }
  FRect box(minX, minY, maxX - minX, maxY - minY);
  FRect clip(clipRect.x, clipRect.y, clipRect.width, clipRect.height);
  *bounds = FRect::Intersection(box, clip);
  return bounds->width > 0 && bounds->height > 0;
}

// Unrotated blit at a fractional position: BltRotated with angle 0 and centre (0, 0), so it goes
// through the same span walk, bilinear sums and compositing as a turned blit.
void MemoryImage::BltF(Image* image, float x, float y, const Rect& srcRect, const Rect& clipRect,
                       const Color& color, int drawMode) {
  BltRotated(image, x, y, srcRect, clipRect, color, drawMode, 0.0, 0.0f, 0.0f);
}

// Finds the covered box and walks the rotated spans of source samples inside it. The summed
// channels of each run are composited into the destination through the pixel lambda. BitsChanged
// is called only when the walk reports that something was drawn.
void MemoryImage::BltRotated(Image* image, float x, float y, const Rect& srcRect, const Rect& clipRect,
                             const Color& color, int drawMode, double angle, float centerX, float centerY) {
  MemoryImage* src = dynamic_cast<MemoryImage*>(image);
  if (!src) return;
  FRect b;
  if (!RotatedBltBounds(srcRect, x, y, clipRect, angle, centerX, centerY, &b)) return;
  uint32_t* bits = GetBits();
  if (!bits) return;
  const bool white = color.IsWhite();
  const uint32_t ca = color.alpha & 0xFF;
  const uint32_t cc[3] = {static_cast<uint32_t>(color.red & 0xFF), static_cast<uint32_t>(color.green & 0xFF),
                          static_cast<uint32_t>(color.blue & 0xFF)};
  const uint8_t* sat = SatTable();
  // The samples are read inside the source rectangle, which must therefore
  // lie inside the source image; one reaching beyond it draws nothing.
  const uint32_t scale = !white && drawMode == DRAWMODE_NORMAL ? ca : 256;
  // T is a pixel's total sample weight, and sums holds its red, green and blue sums, each shifted
  // right by 8 before use. A T of 0 leaves the destination pixel as it is.
  auto pixel = [&](uint32_t& dp, uint32_t T, const uint32_t (&sums)[3]) {
    if (T == 0) return;
    uint32_t S[3] = {sums[0] >> 8, sums[1] >> 8, sums[2] >> 8};
    if (drawMode == DRAWMODE_NORMAL) {
      if (!white)
        for (int ch = 0; ch < 3; ++ch) S[ch] = (S[ch] * (cc[ch] + 1)) >> 8;
      // A total of 251 or more counts as full cover: the clamped sums are written with alpha 255,
      // and the destination is not read.
      if (T >= 251) {
        dp = Pack(255, std::min<uint32_t>(S[0], 255), std::min<uint32_t>(S[1], 255), std::min<uint32_t>(S[2], 255));
      } else {
        uint32_t dA = A(dp);
        // kk is the product of the two transparencies in 1/256 units and becomes the new
        // transparency; den rescales the result by the new coverage. Over an opaque destination
        // (dA 255), kk = ((1 * (256 - T)) >> 8) = 0 and den = 256. Over an empty one (dA 0) with T
        // = 128, kk = 128 and den = 128, so out = 256 * S / 128 = 2 * S and the alpha is 127.
        uint32_t kk = ((256 - dA) * (256 - T)) >> 8;
        uint32_t den = 256 - kk;
        uint32_t out[3];
        for (int ch = 0; ch < 3; ++ch) {
          // Shifts of 16, 8 and 0 for ch 0, 1 and 2 read bits 16 to 23, 8 to 15 and 0 to 7. This
          // is the order of cc (red, green, blue) and of Pack's colour arguments.
          uint32_t dc = (dp >> (16 - 8 * ch)) & 0xFF;
          out[ch] = std::min<uint32_t>(((((dc * dA) >> 8) * (256 - T)) + 256 * S[ch]) / den, 255);
        }
        dp = Pack(255 - kk, out[0], out[1], out[2]);
      }
    } else {
      uint32_t out[3];
      for (int ch = 0; ch < 3; ++ch) {
        uint32_t add = white ? S[ch] : (S[ch] * (cc[ch] * ca / 255)) >> 8;
        out[ch] = sat[((dp >> (16 - 8 * ch)) & 0xFF) + std::min<uint32_t>(add, 255)];
      }
      dp = Pack(A(dp), out[0], out[1], out[2]);
    }
  };
  // Each span brings its destination row, first column, pixel count, source and fixed-point source
  // position and step. Rows outside the image are skipped, and ClipRotatedSpan, given the image
  // width, can adjust the span or reject it. ForEachRotatedRun then hands back runs starting at
  // col, scaled by scale.
  const bool drawn = WalkRotatedSpans(src, srcRect, b, x, y, angle, centerX, centerY,
                                      [&](int row, int64_t column, int64_t count, const RotatedSource& source,
                                          int64_t u, int64_t v, int64_t du, int64_t dv) {
    if (row < 0 || row >= mHeight || !ClipRotatedSpan(mWidth, column, count, u, v, du, dv)) return;
    uint32_t* line = bits + static_cast<size_t>(row) * mWidth;
    ForEachRotatedRun(source, column, count, u, v, du, dv, scale, [&](int col, int n, const RotatedSums& s) {
      for (int i = 0; i < n; ++i) pixel(line[col + i], s.total[i], {s.red[i], s.green[i], s.blue[i]});
    });
  });
  if (drawn) BitsChanged();
}

// Cuts the destination to clipRect and maps the cut back into source coordinates at the stretch
// ratio. clippedDest is set even when false is returned, and a zero destination size returns
// before the divide. Example: dest (0, 0, 100, 100), source (0, 0, 50, 50) and clip (25, 0, 50,
// 100) give dest (25, 0, 50, 100) and sx = 0.5. The source x is then 12.5 and its width 50 + 0.5 *
// (50 - 100) = 25.
bool StretchBltClipRects(const Rect& destRect, const Rect& srcRect, const Rect& clipRect, Rect* clippedDest,
                         FRect* clippedSrc) {
  Rect c = destRect.Intersection(clipRect);
  *clippedDest = c;
  if (destRect.width == 0 || destRect.height == 0) return false;
  double sx = static_cast<double>(srcRect.width) / destRect.width;
  double sy = static_cast<double>(srcRect.height) / destRect.height;
  clippedSrc->x = sx * (c.x - destRect.x) + srcRect.x;
  clippedSrc->y = sy * (c.y - destRect.y) + srcRect.y;
  clippedSrc->width = srcRect.width + sx * (c.width - destRect.width);
  clippedSrc->height = srcRect.height + sy * (c.height - destRect.height);
  return clippedSrc->width > 0 && clippedSrc->height > 0;
}

// The same cut for a horizontally mirrored draw: source x is measured from the destination's right
// edge, because the left part shows the source's right end. Example: dest (0, 0, 100, 100), source
// (0, 0, 50, 50) and clip (0, 0, 30, 100) give width 15 and x = 0.5 * (100 - 0 - 30) = 35, so
// source columns 35 to 50.
bool StretchBltMirrorClipRects(const Rect& destRect, const Rect& srcRect, const Rect& clipRect, Rect* clippedDest,
                               FRect* clippedSrc) {
  if (!StretchBltClipRects(destRect, srcRect, clipRect, clippedDest, clippedSrc)) return false;
  const Rect& c = *clippedDest;
  double sx = static_cast<double>(srcRect.width) / destRect.width;
  clippedSrc->x = sx * (destRect.x + destRect.width - c.x - c.width) + srcRect.x;
  return true;
}

// fastStretch picks nearest-pixel sampling, which draws only with a white colour. Otherwise area
// averaging is used, and it is not given the colour at all.
void MemoryImage::StretchBlt(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                             const Color& color, int, bool fastStretch) {
  MemoryImage* src = dynamic_cast<MemoryImage*>(image);
  if (!src) return;
  Rect d;
  FRect s;
  if (!StretchBltClipRects(destRect, srcRect, clipRect, &d, &s)) return;
  // The mapped source can have positive size while the cut destination is empty, so the
  // destination is checked on its own.
  if (d.width <= 0 || d.height <= 0) return;
  if (fastStretch)
    StretchBltFast(src, d, s, color);
  else
    StretchBltSlow(src, d, s);
}

namespace {

// Rows of a stretch source: its bits, or its palette colours through the
// indices when palettised (the source stays palettised).
class StretchSource {
 public:
  // A palettised source gets a one-row buffer of at least one entry, so Valid holds even at width
  // 0; any other source is read through its bits directly.
  explicit StretchSource(MemoryImage* src) : mSrc(src) {
    if (src->IsPalettized())
      mRow.resize(src->mWidth > 0 ? src->mWidth : 1);
    else
      mBits = src->GetBits();
  }
  bool Valid() const { return mBits || !mRow.empty(); }
  // For a palettised source the one buffer is refilled on every call, so a returned pointer is
  // good only until the next Row call.
  const uint32_t* Row(int y) {
    size_t off = static_cast<size_t>(y) * mSrc->mWidth;
    if (mBits) return mBits + off;
    for (int x = 0; x < mSrc->mWidth; ++x) mRow[x] = mSrc->mColorTable[mSrc->mColorIndices[off + x]];
    return mRow.data();
  }

 private:
  MemoryImage* mSrc;
  const uint32_t* mBits = nullptr;
  std::vector<uint32_t> mRow;
};

}  // namespace

// Nearest-pixel stretch: each destination pixel takes the source pixel at the truncated position
// and composites it as a white source. Positions step by source size over destination size and are
// clamped to the image. Any colour other than white draws nothing.
void MemoryImage::StretchBltFast(MemoryImage* src, const Rect& destRect, const FRect& srcRect, const Color& color) {
  if (!color.IsWhite()) return;
  uint32_t* bits = GetBits();
  const bool palettized = src->IsPalettized();
  const uint32_t* from = palettized ? nullptr : src->GetBits();
  if (!bits || (!palettized && !from) || src->mWidth <= 0 || src->mHeight <= 0) return;
  // Example: 50 source columns stretched to 100 give stepX 0.5, so the columns read are 0, 0, 1, 1
  // and so on.
  double stepY = srcRect.height / destRect.height, stepX = srcRect.width / destRect.width;
  // Every row reads the same source columns: step through them once.
  std::vector<int> columns(static_cast<size_t>(destRect.width));
  double sx = srcRect.x;
  for (int j = 0; j < destRect.width; ++j, sx += stepX) columns[j] = std::clamp(static_cast<int>(sx), 0, src->mWidth - 1);
  // The source pixels of a row, taken once for the rows that read the same
  // source row (the palette's colours of a palettised source, which stays
  // palettised), then composited over the destination row.
  std::vector<uint32_t> row(static_cast<size_t>(destRect.width));
  // A picture drawn at its own width reads its columns side by side: the
  // rows of its bits are composited as they are.
  const bool sideBySide = columns.back() - columns.front() == destRect.width - 1;
  std::vector<uint32_t> colours(palettized ? static_cast<size_t>(src->mWidth) : 0);
  const uint32_t* rowPixels = row.data();
  int lastRow = -1;
  double sy = srcRect.y;
  for (int i = 0; i < destRect.height; ++i, sy += stepY) {
    const int r = std::clamp(static_cast<int>(sy), 0, src->mHeight - 1);
    uint32_t* d = bits + static_cast<size_t>(destRect.y + i) * mWidth + destRect.x;
    // Source and destination share bits, so writing a row can change rows still to be read. No row
    // is cached, and each pixel is composited alone right after it is read.
    if (from == bits) {
      // Stretched within itself: each pixel read as the row is written.
      const uint32_t* s = from + static_cast<size_t>(r) * src->mWidth;
      for (int j = 0; j < destRect.width; ++j) {
        const uint32_t p = s[columns[j]];
        CompositeWhite<false>(d + j, &p, 1);
      }
      continue;
    }
    // Consecutive destination rows that map to the same source row reuse row or rowPixels.
    // Stretching 10 rows to 20 builds each source row once for two destination rows.
    if (r != lastRow) {
      const size_t off = static_cast<size_t>(r) * src->mWidth;
      const uint32_t* pixels = colours.data();
      if (palettized) {
        // The colours of the columns the row reads, then gathered from them.
        const uint8_t* idx = src->mColorIndices + off;
        // Only the columns from the first to the last one read are looked up. colours is indexed
        // by source column, so GatherPixels reads it like a row of bits.
        for (int x = columns.front(); x <= columns.back(); ++x) colours[x] = src->mColorTable[idx[x]];
      } else {
        pixels = from + off;
      }
      if (sideBySide)
        rowPixels = pixels + columns.front();
      else
        GatherPixels(row.data(), pixels, src->mWidth, columns.data(), destRect.width);
      lastRow = r;
    }
    // Compositing here uses splitBlue false, whereas NormalBlt's white path uses true.
    CompositeWhite<false>(d, rowPixels, destRect.width);
  }
  BitsChanged();
}

namespace {

// Weighted channel sums of one stretch cell. A channel of 255 at full weight reaches 255 * 257 *
// 256 = 16,776,960 after both passes, well inside int32.
struct Acc {
  int32_t c[4];  // a, r, g, b
};

// Adds each channel of p, times w, to the cell.
inline void AddPixel(Acc& cell, uint32_t p, int32_t w) {
  cell.c[0] += static_cast<int32_t>(A(p)) * w;
  cell.c[1] += static_cast<int32_t>(R(p)) * w;
  cell.c[2] += static_cast<int32_t>(G(p)) * w;
  cell.c[3] += static_cast<int32_t>(B(p)) * w;
}

// Adds another cell's sums, times w, to this one; the vertical pass uses it to combine rows of
// horizontal results.
inline void AddAcc(Acc& cell, const Acc& in, int32_t w) {
  for (int k = 0; k < 4; ++k) cell.c[k] += in.c[k] * w;
}

// The placement of an area-averaging stretch: the source FRect, the source
// window it reads (cols x rows pixels from x0, y0) and the destination size.
struct StretchShape {
  // x, y, w, h are the source rectangle; x0, y0 are the window's first pixel; W, H are the
  // destination size. operator== compares every field, the doubles exactly.
  double x, y, w, h;
  int x0, y0, cols, rows, W, H;
  bool operator==(const StretchShape& o) const {
    return x == o.x && y == o.y && w == o.w && h == o.h && x0 == o.x0 && y0 == o.y0 && cols == o.cols &&
           rows == o.rows && W == o.W && H == o.H;
  }
};

// Working buffers of the two passes, kept per thread between calls.
struct StretchBuffers {
  // h holds rows lines of horizontal results, each cells wide; v holds H + 4 lines of the same
  // width.
  std::vector<Acc> h, v;
};

// The stretch of a window (rows lines of cols pixels) into W x H pixels, each
// packed as its four channel values.
void AreaAverage(const StretchShape& k, const uint32_t* window, uint32_t* out, StretchBuffers& buf) {
  const double x = k.x, y = k.y, w = k.w, h = k.h;
  const int W = k.W, H = k.H, x0 = k.x0, y0 = k.y0, cols = k.cols, rows = k.rows;
  // Results are read from cells 1 to W. The cells outside that range take the edge spill of the
  // weights and, when widening, the samples W + 1 and W + 2.
  const int cells = W + 4;
  buf.h.assign(static_cast<size_t>(rows) * cells, Acc{{0, 0, 0, 0}});
  std::vector<Acc>& hbuf = buf.h;
  // Returning null outside the row drops edge weights instead of writing past the buffer.
  auto cellAt = [cells, &hbuf](int line, int i) -> Acc* {
    if (i < 0 || i >= cells) return nullptr;
    return &hbuf[static_cast<size_t>(line) * cells + i];
  };

  // Horizontal pass (window columns are numbered from x0).
  for (int r = 0; r < rows; ++r) {
    const uint32_t* line = window + static_cast<size_t>(r) * cols;
    auto s = [line, x0](int column) { return line[column - x0]; };
    // Narrowing: each source column covers q = W / w destination cells, starting at l, which is
    // shifted by 1 for the margin cell and by the fraction of x. A column lying in one cell goes
    // into it whole; otherwise it is split by overlap, with weights scaled by 257. Example: w = 4,
    // W = 2, x = 0: column 0 at l = 1 gives cell 1 weight 128. Column 1 at l = 1.5 gives cell 1
    // weight 128 and cell 2 weight 0.
    if (W <= w) {
      double q = W / w;
      for (int i = 0; i < cols; ++i) {
        uint32_t p = s(x0 + i);
        double l = q * (x0 - x) + 1 + q * i;
        int il = static_cast<int>(l), ir = static_cast<int>(l + q);
        if (il == ir) {
          if (Acc* c = cellAt(r, il)) AddPixel(*c, p, static_cast<int32_t>(q * 257));
        } else {
          double v = ir;
          if (Acc* c = cellAt(r, il)) AddPixel(*c, p, static_cast<int32_t>((v - l) * 257));
          if (Acc* c = cellAt(r, il + 1)) AddPixel(*c, p, static_cast<int32_t>((l + q - v) * 257));
        }
      }
    } else {
      // Widening: cell i samples the position f * (i - 1) + x between two neighbouring columns,
      // clamped into the window, with 257 split by the fraction. Example: w = 2, W = 3, x = 0
      // gives f = 0.5, and cells 1 to 3 sample 0, 0.5 and 1. Cell 2 gets 128 of column 0 and 129
      // of column 1.
      double f = W == 1 ? w / W : (w - 1) / (W - 1);
      for (int i = 1; i <= W + 2; ++i) {
        double t = f * (i - 1) + x;
        int it = static_cast<int>(t);
        int32_t a = static_cast<int32_t>((1 - (t - std::floor(t))) * 257);
        int c0 = std::clamp(it, x0, x0 + cols - 1), c1 = std::clamp(it + 1, x0, x0 + cols - 1);
        Acc* c = cellAt(r, i);
        *c = Acc{{0, 0, 0, 0}};
        AddPixel(*c, s(c0), a);
        AddPixel(*c, s(c1), 257 - a);
      }
    }
  }

  // Vertical pass.
  buf.v.assign(static_cast<size_t>(H + 4) * cells, Acc{{0, 0, 0, 0}});
  std::vector<Acc>& vbuf = buf.v;
  // Adds a whole row of horizontal results, times wgt, into output line o, dropping any line
  // outside 0 to H + 3.
  auto addLine = [&](int o, int in, int32_t wgt) {
    if (o < 0 || o >= H + 4) return;
    Acc* dst = &vbuf[static_cast<size_t>(o) * cells];
    const Acc* n = &hbuf[static_cast<size_t>(in) * cells];
    for (int i = 0; i < cells; ++i) AddAcc(dst[i], n[i], wgt);
  };
  if (H <= h) {
    double q = H / h;
    for (int r = 0; r < rows; ++r) {
      double top = q * (y0 - y) + 1 + q * r;
      int it = static_cast<int>(std::floor(top)), ib = static_cast<int>(std::floor(top + q));
      if (it == ib) {
        addLine(it, r, static_cast<int32_t>(q * 256));
      } else {
        double v = ib;
        addLine(it, r, static_cast<int32_t>((v - top) * 256));
        addLine(it + 1, r, static_cast<int32_t>((top + q - v) * 256));
      }
    }
  } else {
    double f = H == 1 ? h / H : (h - 1) / (H - 1);
    for (int i = 1; i <= H; ++i) {
      double pos = f * (i - 1) + y;
      int o = static_cast<int>(pos);
      int32_t a = static_cast<int32_t>((1 - (pos - std::floor(pos))) * 256);
      int l0 = std::clamp(o - y0, 0, rows - 1), l1 = std::clamp(o + 1 - y0, 0, rows - 1);
      addLine(i, l0, a);
      addLine(i, l1, 256 - a);
    }
  }

  // Each accumulator's upper 16 bits are the channel value.
  auto ch = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v >> 16, 0, 255)); };
  // Output pixel (i, j) is cell i + 1 of line j + 1, past the margins. The scales give 257 * 256 =
  // 65,792 per unit weight, so a full-weight 255 gives 16,776,960 >> 16 = 255.
  for (int j = 0; j < H; ++j) {
    const Acc* line = &vbuf[static_cast<size_t>(j + 1) * cells];
    for (int i = 0; i < W; ++i) {
      const Acc& c = line[i + 1];
      out[static_cast<size_t>(j) * W + i] = Pack(ch(c.c[0]), ch(c.c[1]), ch(c.c[2]), ch(c.c[3]));
    }
  }
}

// Particles and animated sprites stretch the same few cells to the same few
// sizes frame after frame, so recent results are kept per thread. An entry
// holds a copy of the window it was made from and serves only a stretch of
// the same shape over the same pixels, so it can never be stale, whatever
// happened to the source image since.
struct StretchMemo {
  StretchShape shape{};
  std::vector<uint32_t> window;
  std::vector<uint32_t> pixels;
  bool used = false;
};
// Each slot holds one entry, so a stretch that lands in a slot holding another shape or window
// replaces it.
constexpr size_t kStretchMemoSlots = 256;
// The window and the destination must each be at most 4096 pixels for a result to be kept.
constexpr int64_t kStretchMemoMaxArea = 64 * 64;  // larger stretches are computed each time

// One per thread, made in StretchBltSlow; its vectors keep their storage from call to call.
struct StretchCache {
  StretchBuffers buffers;
  std::vector<uint32_t> window, pixels;
  StretchMemo memo[kStretchMemoSlots];
};

// Picks a slot from the bit patterns of x, y, w and h, the destination size and the source's
// address, mixed by xor and multiply, keeping the top eight bits. A hit still needs equal shape
// and window, so the address only spreads entries. x0, y0, cols and rows are not hashed, but they
// are compared on lookup.
size_t MemoSlot(const StretchShape& k, const MemoryImage* src) {
  uint64_t bits[4];
  std::memcpy(&bits[0], &k.x, 8);
  std::memcpy(&bits[1], &k.y, 8);
  std::memcpy(&bits[2], &k.w, 8);
  std::memcpy(&bits[3], &k.h, 8);
  uint64_t hash = reinterpret_cast<uintptr_t>(src) ^ (static_cast<uint64_t>(k.W) << 32 | static_cast<uint32_t>(k.H));
  for (uint64_t b : bits) hash = (hash ^ b) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(hash >> 56) % kStretchMemoSlots;
}

// One destination row of an area-averaging stretch: each colour channel
// becomes ((d * (256 - A)) >> 8) + ((s * A) >> 8), at most 255, and the alpha
// dA + (255 - dA) * A / 255; a pixel of A = 0 thus stays as it was.
void BlendStretchRow(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
#if defined(__SSE2__)
  // Four pixels at a time in 16-bit lanes, where every product stays below
  // 2^16 and x / 255 is (x + 1 + (x >> 8)) >> 8 for every x up to 255 * 255.
  const __m128i zero = _mm_setzero_si128();
  // Lanes 3 and 7 hold the two pixels' alpha bytes, byte 3 of each little-endian pixel, and only
  // they take the alpha formula.
  const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  const __m128i k256 = _mm_set1_epi16(256), k255 = _mm_set1_epi16(255), k1 = _mm_set1_epi16(1);
  auto two = [&](__m128i s16, __m128i d16) {
    // The shuffles copy each pixel's alpha into all four of its lanes.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
    const __m128i c = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(k256, a)), 8),
                                    _mm_srli_epi16(_mm_mullo_epi16(s16, a), 8));
    const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(k255, d16), a);
    // For x = 255 * 255 = 65025, (65025 + 1 + 254) >> 8 = 255. This loop does not skip alpha-0
    // pixels, but with a = 0 every lane yields d, the same as the scalar skip.
    const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, k1), _mm_srli_epi16(x, 8)), 8);
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, c), _mm_and_si128(alphaLanes, _mm_add_epi16(d16, q)));
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i lo = two(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
    const __m128i hi = two(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
#endif
  // Remaining pixels, or every pixel when SSE2 is absent.
  for (; i < n; ++i) {
    const uint32_t c = s[i];
    const uint32_t a = A(c);
    if (!a) continue;
    const uint32_t dp = d[i], dA = A(dp);
    const uint32_t r = ((R(dp) * (256 - a)) >> 8) + ((R(c) * a) >> 8);
    const uint32_t g = ((G(dp) * (256 - a)) >> 8) + ((G(c) * a) >> 8);
    const uint32_t b = ((B(dp) * (256 - a)) >> 8) + ((B(c) * a) >> 8);
    d[i] = Pack(dA + (255 - dA) * a / 255, std::min<uint32_t>(r, 255), std::min<uint32_t>(g, 255),
                std::min<uint32_t>(b, 255));
  }
}

}  // namespace

// Area-averaging stretch: copies the source window under srcRect and averages it down or up to the
// destination size, or takes a kept result. Each row is then blended over the destination.
void MemoryImage::StretchBltSlow(MemoryImage* src, const Rect& destRect, const FRect& srcRect) {
  StretchShape k;
  k.x = srcRect.x, k.y = srcRect.y, k.w = srcRect.width, k.h = srcRect.height;
  k.W = destRect.width, k.H = destRect.height;
  // Example: x = 2.5 and w = 3 give x0 = 2 and cols = ceil(0.5 + 3) = 4, so columns 2 to 5. cols
  // and rows are then cut at the image's edge.
  k.x0 = std::max(0, static_cast<int>(std::floor(k.x)));
  k.y0 = std::max(0, static_cast<int>(std::floor(k.y)));
  k.cols = static_cast<int>(std::ceil(k.x - std::floor(k.x) + k.w));
  k.rows = static_cast<int>(std::ceil(k.y - std::floor(k.y) + k.h));
  k.cols = std::min(k.cols, src->mWidth - k.x0);
  k.rows = std::min(k.rows, src->mHeight - k.y0);
  if (k.cols <= 0 || k.rows <= 0 || k.W <= 0 || k.H <= 0) return;
  StretchSource source(src);
  uint32_t* bits = GetBits();
  if (!source.Valid() || !bits) return;

  thread_local StretchCache cache;
  const size_t windowSize = static_cast<size_t>(k.cols) * k.rows;
  cache.window.resize(windowSize);
  // Each row is copied at once because a palettised StretchSource reuses one buffer for every Row
  // call.
  for (int r = 0; r < k.rows; ++r)
    std::memcpy(&cache.window[static_cast<size_t>(r) * k.cols], source.Row(k.y0 + r) + k.x0,
                static_cast<size_t>(k.cols) * 4);
  const uint32_t* pixels = nullptr;
  const bool memoable = static_cast<int64_t>(k.cols) * k.rows <= kStretchMemoMaxArea &&
                        static_cast<int64_t>(k.W) * k.H <= kStretchMemoMaxArea;
  if (memoable) {
    StretchMemo& m = cache.memo[MemoSlot(k, src)];
    // A hit needs a used slot, the same shape and the same window pixels, compared element by
    // element. Anything else recomputes the result and stores copies of the shape and window.
    if (!m.used || !(m.shape == k) || m.window != cache.window) {
      m.pixels.resize(static_cast<size_t>(k.W) * k.H);
      AreaAverage(k, cache.window.data(), m.pixels.data(), cache.buffers);
      m.shape = k;
      m.window = cache.window;
      m.used = true;
    }
    pixels = m.pixels.data();
  } else {
    cache.pixels.resize(static_cast<size_t>(k.W) * k.H);
    AreaAverage(k, cache.window.data(), cache.pixels.data(), cache.buffers);
    pixels = cache.pixels.data();
  }

  // Destination rows step by mWidth and result rows by W.
  for (int j = 0; j < k.H; ++j)
    BlendStretchRow(bits + static_cast<size_t>(destRect.y + j) * mWidth + destRect.x,
                    pixels + static_cast<size_t>(j) * k.W, k.W);
  BitsChanged();
}

void MemoryImage::BltMatrixHelper(const Rect& srcRect, Image* image, float x, float y, const Matrix3& matrix,
                                  const Rect& clipRect, const Color& color, void* destBits, int destPitch,
                                  int pixelFormat, bool blend) {
  // The cast result is passed on as it is; the MemoryImage overload returns when it is null.
  BltMatrixHelper(srcRect, dynamic_cast<MemoryImage*>(image), x, y, matrix, clipRect, color, destBits, destPitch,
                  pixelFormat, blend);
}

// Builds the source rectangle's corners centred on the origin, in the order top-left, top-right,
// bottom-left, bottom-right. Each is transformed by matrix with a third coordinate of 1 and moved
// by (x, y). Texture coordinates are the rectangle divided by the image size, so 0 to 1 spans the
// whole image. All four go to SwRasterizePolygon in one call, with white vertex colours and vertex
// colouring off.
void MemoryImage::BltMatrixHelper(const Rect& srcRect, MemoryImage* src, float x, float y, const Matrix3& matrix,
                                  const Rect& clipRect, const Color& color, void* destBits, int destPitch,
                                  int pixelFormat, bool blend) {
  if (!src || src->mWidth <= 0 || src->mHeight <= 0) return;
  float w = static_cast<float>(srcRect.width), h = static_cast<float>(srcRect.height);
  float sx = static_cast<float>(srcRect.x), sy = static_cast<float>(srcRect.y);
  float TW = static_cast<float>(src->mWidth), TH = static_cast<float>(src->mHeight);
  TriVertex v[4];
  const float px[4] = {-w / 2, w / 2, -w / 2, w / 2};
  const float py[4] = {-h / 2, -h / 2, h / 2, h / 2};
  const float pu[4] = {sx / TW, (sx + w) / TW, sx / TW, (sx + w) / TW};
  const float pv[4] = {sy / TH, sy / TH, (sy + h) / TH, (sy + h) / TH};
  for (int i = 0; i < 4; ++i) {
    float ox, oy, oz;
    matrix.TransformVector3(px[i], py[i], 1.0f, ox, oy, oz);
    v[i].x = ox + x;
    v[i].y = oy + y;
    v[i].u = pu[i];
    v[i].v = pv[i];
    v[i].color = 0xFFFFFFFF;
  }
  SwRasterizePolygon(color, clipRect, v, 4, src, destBits, destPitch, pixelFormat, blend, false);
}

void MemoryImage::BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clipRect,
                            const Color& color, int, const Rect& srcRect, bool blend) {
  MemoryImage* src = dynamic_cast<MemoryImage*>(image);
  if (!src) return;
  uint32_t* bits = GetBits();
  if (!bits) return;
  // The pitch is in bytes, four per pixel of this image's width.
  BltMatrixHelper(srcRect, src, x, y, matrix, clipRect, color, bits, mWidth * 4, GetRasterizerFormat(), blend);
  BitsChanged();
}

// Each triangle is copied, moved by (tx, ty) and rasterised on its own. Vertex colouring is on for
// a triangle only when one of its vertices has a non-zero colour. A texture that is not a
// MemoryImage is passed on as null.
void MemoryImage::BltTrianglesTexHelper(Image* texture, const TriVertex (*vertices)[3], int numTriangles,
                                        const Rect& clipRect, const Color& color, void* destBits, int destPitch,
                                        int pixelFormat, float tx, float ty, bool blend) {
  MemoryImage* tex = dynamic_cast<MemoryImage*>(texture);
  for (int i = 0; i < numTriangles; ++i) {
    TriVertex v[3];
    bool vertexColor = false;
    for (int k = 0; k < 3; ++k) {
      v[k] = vertices[i][k];
      v[k].x += tx;
      v[k].y += ty;
      if (v[k].color != 0) vertexColor = true;
    }
    SwRasterizePolygon(color, clipRect, v, 3, tex, destBits, destPitch, pixelFormat, blend, vertexColor);
  }
}

// Hands this image's bits, byte pitch and rasterizer format to the helper, then calls BitsChanged.
void MemoryImage::BltTrianglesTex(Image* texture, const TriVertex (*vertices)[3], int numTriangles,
                                  const Rect& clipRect, const Color& color, int, float tx, float ty, bool blend) {
  uint32_t* bits = GetBits();
  if (!bits) return;
  BltTrianglesTexHelper(texture, vertices, numTriangles, clipRect, color, bits, mWidth * 4, GetRasterizerFormat(),
                        tx, ty, blend);
  BitsChanged();
}

}  // namespace Kite
