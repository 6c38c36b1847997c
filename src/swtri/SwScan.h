// Scan conversion shared by every fill routine: sorts the three vertices by
// y, walks the long edge (top to bottom) against the two short edges in 16.16
// fixed point, and hands each pixel whose integer point lies inside the
// triangle to a pixel step together with the interpolated attributes.
//
// A pixel (X, Y) is drawn when ceil(top) <= Y < ceil(bottom) and
// ceil(left edge at Y) <= X < ceil(right edge at Y): points on a left or top
// edge belong to the triangle, points on a right or bottom edge do not, so
// triangles that share an edge draw its pixels once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "swtri/SwRasterizer.h"

#if defined(__GNUC__)
#define SW_INLINE_LAMBDA __attribute__((always_inline))
#else
#define SW_INLINE_LAMBDA
#endif

namespace Kite::SwScan {

// Stepping wraps in 32 bits like the hardware it was written for: values
// are kept as uint32_t and read back as signed where the sign matters.
inline int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }
inline int32_t Add(int32_t a, int32_t b) { return Signed(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return Signed(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// (p + 0xFFFF) >> 16: the first integer at or after p.
inline int32_t PixelCeil(int32_t p) { return Add(p, 0xFFFF) >> 16; }
// The same as a 16.16 value.
inline int32_t SnapCeil(int32_t p) { return Signed(static_cast<uint32_t>(Add(p, 0xFFFF)) & 0xFFFF0000u); }
// 2^48 / d: the reciprocal of a non-zero 16.16 length, as a 32.32 value.
inline int64_t Reciprocal(int32_t d) { return (int64_t{1} << 48) / d; }
// e * r >> 32, low 32 bits: a 16.16 difference over a length.
inline int32_t Slope(int64_t e, int64_t r) {
  return static_cast<int32_t>(static_cast<int64_t>(static_cast<uint64_t>(e) * static_cast<uint64_t>(r)) >> 32);
}
// a * b >> 16 of two 16.16 values, low 32 bits.
inline int32_t Mul16(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b) >> 16); }

inline int32_t Field(const SwTriangleSpanVertex& v, int i) {
  switch (i) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.a;
    case 3: return v.r;
    case 4: return v.g;
    case 5: return v.b;
    case 6: return v.u;
    default: return v.v;
  }
}

// Top, middle and bottom; vertices of equal y keep their input order.
struct Sorted {
  const SwTriangleSpanVertex* top;
  const SwTriangleSpanVertex* mid;
  const SwTriangleSpanVertex* bot;
};

inline Sorted SortByY(const SwTriangleSpanVertex* v) {
  const SwTriangleSpanVertex* upper = &v[0];
  const SwTriangleSpanVertex* lower = &v[1];
  if (lower->y < upper->y) std::swap(upper, lower);
  Sorted s{upper, lower, &v[2]};
  if (v[2].y < lower->y) {
    s.mid = &v[2];
    s.bot = lower;
  }
  if (s.mid->y < s.top->y) std::swap(s.mid, s.top);
  return s;
}

// The edges and attributes of one triangle, walked down a row at a time:
// the long edge (top to bottom) against the upper short edge, then against
// the lower one. kFirst and kCount are the run of vertex fields to
// interpolate.
template <int kFirst, int kCount>
struct TriangleRows {
  int32_t row = 0;      // the current row
  int32_t firstRow = 0;
  int32_t midRow = 0;
  int32_t endRow = 0;   // the first row below the triangle
  bool longOnLeft = false;
  // The columns a triangle can cover lie within its vertices' bounds. Rounding
  // moves a well-formed edge by far less than a pixel, so bounds widened by
  // one column never cut a pixel; they keep an edge whose slope overflows
  // (nearly horizontal over a row crossing) from reaching past the vertices,
  // which the polygon driver has clipped into the clip rectangle.
  int32_t colLo = 0;
  int32_t colHi = 0;
  // Attributes: their slopes down the long edge, their values on it at the
  // current row and their change per pixel along a row.
  int32_t attrSlope[kCount] = {};
  uint32_t attrLong[kCount] = {};
  int32_t attrGrad[kCount] = {};

  // Sets the walk up at the first row; false when the triangle covers no
  // pixel row or is flat (nothing to draw).
  bool Start(const SwTriangleSpanVertex* vertices) {
    const Sorted s = SortByY(vertices);
    const SwTriangleSpanVertex& top = *s.top;
    mid = s.mid;
    bot = s.bot;
    firstRow = PixelCeil(top.y);
    midRow = PixelCeil(mid->y);
    endRow = PixelCeil(bot->y);
    if (firstRow == endRow) return false;

    // Long edge, and where it passes the middle vertex's height.
    const int64_t longRecip = Reciprocal(Sub(bot->y, top.y));
    longSlope = Slope(Sub(bot->x, top.x), longRecip);
    const int32_t midDy = Sub(mid->y, top.y);
    const int32_t longXAtMid = Add(top.x, Mul16(longSlope, midDy));
    if (mid->x == longXAtMid) return false;
    longOnLeft = longXAtMid < mid->x;

    const int32_t pre = Sub(Signed(static_cast<uint32_t>(firstRow) << 16), top.y);
    longX = Add(top.x, Mul16(longSlope, pre));

    const int64_t widthRecip = Reciprocal(Sub(mid->x, longXAtMid));
    for (int i = 0; i < kCount; ++i) {
      const int32_t t = Field(top, kFirst + i);
      attrSlope[i] = Slope(Sub(Field(*bot, kFirst + i), t), longRecip);
      attrLong[i] = static_cast<uint32_t>(Add(t, Mul16(attrSlope[i], pre)));
      const int64_t onLongAtMid = int64_t{t} + ((int64_t{attrSlope[i]} * midDy) >> 16);
      attrGrad[i] = Slope(static_cast<int64_t>(static_cast<uint64_t>(int64_t{Field(*mid, kFirst + i)}) -
                                               static_cast<uint64_t>(onLongAtMid)),
                          widthRecip);
    }

    const int32_t minX = std::min({top.x, mid->x, bot->x});
    const int32_t maxX = std::max({top.x, mid->x, bot->x});
    colLo = minX >> 16;
    colHi = static_cast<int32_t>((int64_t{maxX} + 0xFFFF) >> 16) + 1;

    row = firstRow;
    if (midRow != firstRow) {
      shortSlope = Slope(Sub(mid->x, top.x), Reciprocal(midDy));
      shortX = Add(top.x, Mul16(shortSlope, pre));
      rowsLeft = midRow - firstRow;
      if (rowsLeft > 0) return true;
    }
    LowerHalf();
    return true;
  }

  // Whether the current row belongs to the triangle.
  bool Has() const { return rowsLeft > 0; }

  // The span of the current row: its columns [start, end) and the attributes
  // at start, started afresh from the long edge; false when it is empty.
  bool RowSpan(int32_t& start, int32_t& end, uint32_t* at) const {
    const int32_t left = longOnLeft ? longX : shortX;
    const int32_t right = longOnLeft ? shortX : longX;
    start = SnapCeil(left) >> 16;
    end = PixelCeil(right);
    if (start < colLo) start = colLo;
    if (end > colHi) end = colHi;
    if (end <= start) return false;
    const int32_t d = Sub(Signed(static_cast<uint32_t>(start) << 16), longX);
    for (int i = 0; i < kCount; ++i) at[i] = attrLong[i] + static_cast<uint32_t>(Mul16(attrGrad[i], d));
    return true;
  }

  // The edges at the current row, for a walker that works out many rows at
  // once: the long and short edges' x and their change per row, and the
  // rows left before the short edge changes or the triangle ends. Row k of
  // those has the edges' x and the attributes on the long edge after k
  // steps (the same wrapping sums as k calls of Next).
  struct Edges {
    int32_t longX, longSlope, shortX, shortSlope, rowsLeft;
  };
  Edges CurrentEdges() const { return {longX, longSlope, shortX, shortSlope, rowsLeft}; }

  // As n calls of Next, for n up to the rows left in the current half.
  void Skip(int32_t n) {
    const uint32_t k = static_cast<uint32_t>(n);
    longX = Signed(static_cast<uint32_t>(longX) + k * static_cast<uint32_t>(longSlope));
    for (int i = 0; i < kCount; ++i) attrLong[i] += k * static_cast<uint32_t>(attrSlope[i]);
    shortX = Signed(static_cast<uint32_t>(shortX) + k * static_cast<uint32_t>(shortSlope));
    row += n;
    rowsLeft -= n;
    if (rowsLeft == 0 && upper) LowerHalf();
  }

  // Every edge steps down one row; past the middle vertex's row the lower
  // short edge takes over.
  void Next() {
    longX = Add(longX, longSlope);
    for (int i = 0; i < kCount; ++i) attrLong[i] += static_cast<uint32_t>(attrSlope[i]);
    shortX = Add(shortX, shortSlope);
    ++row;
    if (--rowsLeft == 0 && upper) LowerHalf();
  }

 private:
  void LowerHalf() {
    upper = false;
    rowsLeft = 0;
    if (endRow == midRow) return;
    shortSlope = Slope(Sub(bot->x, mid->x), Reciprocal(Sub(bot->y, mid->y)));
    shortX = Add(mid->x, Mul16(Sub(Signed(static_cast<uint32_t>(midRow) << 16), mid->y), shortSlope));
    rowsLeft = endRow - midRow;
  }

  const SwTriangleSpanVertex* mid = nullptr;
  const SwTriangleSpanVertex* bot = nullptr;
  int32_t longX = 0;
  int32_t longSlope = 0;
  int32_t shortX = 0;
  int32_t shortSlope = 0;
  int32_t rowsLeft = 0;  // in the current half, from the current row
  bool upper = true;
};

// Fills one triangle with the pixel step op. Op provides Pixel (the
// destination word), kFirstAttr and kAttrCount (the run of vertex fields to
// interpolate) and operator()(Pixel*, const uint32_t* attributes); an Op
// that also has Uniform(Pixel*, count, attributes) is handed the rows whole
// when the attributes do not change along a row.
template <class Op>
void ScanTriangle(const SwTriangleSpanVertex* vertices, uint8_t* dest, uint32_t pitch, const Op& op) {
  using Pixel = typename Op::Pixel;
  constexpr int kCount = Op::kAttrCount;

  TriangleRows<Op::kFirstAttr, kCount> t;
  if (!t.Start(vertices)) return;

  // A pixel step that can fill a run of equal attributes at once is handed
  // each row whole when nothing changes across the triangle.
  bool uniform = false;
  if constexpr (requires { op.Uniform(static_cast<Pixel*>(nullptr), int32_t{}, t.attrLong); }) {
    uniform = true;
    for (int i = 0; i < kCount; ++i) uniform = uniform && t.attrGrad[i] == 0;
  }

  const uint32_t pitchPixels = pitch / sizeof(Pixel);
  const intptr_t rowStep = static_cast<intptr_t>(pitchPixels) * static_cast<intptr_t>(sizeof(Pixel));
  uint8_t* row = dest + static_cast<intptr_t>(t.row) * rowStep;

  // One row: the span from the left to the right edge.
  for (; t.Has(); t.Next(), row += rowStep) {
    int32_t startCol, endCol;
    uint32_t at[kCount];
    if (!t.RowSpan(startCol, endCol, at)) continue;
    Pixel* p = reinterpret_cast<Pixel*>(row) + startCol;
    if (uniform) {
      if constexpr (requires { op.Uniform(p, int32_t{}, at); }) op.Uniform(p, endCol - startCol, at);
    } else {
      for (int32_t n = endCol - startCol; n > 0; --n, ++p) {
        op(p, at);
        for (int i = 0; i < kCount; ++i) at[i] += static_cast<uint32_t>(t.attrGrad[i]);
      }
    }
  }
}

}  // namespace Kite::SwScan
