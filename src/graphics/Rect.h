// Integer and double rectangles, and the scan-line span of the fills.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Kite {

// x, y, width, height; the right edge x + width and the bottom edge
// y + height are exclusive.
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  constexpr Rect() = default;
  constexpr Rect(int32_t ax, int32_t ay, int32_t w, int32_t h) : x(ax), y(ay), width(w), height(h) {}

  // Overlap of the two rectangles; (0, 0, 0, 0) when width or height would be
  // negative. Rectangles that only touch give a width or height of 0. Edges
  // are worked out in 64 bits, so a rectangle reaching past the int32 range
  // (a widget as wide as INT32_MAX placed at 400) still clips; a size beyond
  // INT32_MAX is held at INT32_MAX.
  constexpr Rect Intersection(const Rect& o) const {
    int64_t left = std::max(x, o.x);
    int64_t top = std::max(y, o.y);
    int64_t w = std::min(int64_t{x} + width, int64_t{o.x} + o.width) - left;
    int64_t h = std::min(int64_t{y} + height, int64_t{o.y} + o.height) - top;
    if (w < 0 || h < 0) return Rect();
    return Rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX)),
                static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX)));
  }

  constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }

  // The smallest rectangle that holds both; an empty rectangle adds nothing.
  constexpr Rect Union(const Rect& o) const {
    if (o.IsEmpty()) return *this;
    if (IsEmpty()) return o;
    const int64_t left = std::min(x, o.x), top = std::min(y, o.y);
    const int64_t right = std::max(int64_t{x} + width, int64_t{o.x} + o.width);
    const int64_t bottom = std::max(int64_t{y} + height, int64_t{o.y} + o.height);
    return Rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                static_cast<int32_t>(std::min<int64_t>(right - left, INT32_MAX)),
                static_cast<int32_t>(std::min<int64_t>(bottom - top, INT32_MAX)));
  }

  constexpr bool Contains(int32_t px, int32_t py) const {
    return px >= x && py >= y && int64_t{px} < int64_t{x} + width && int64_t{py} < int64_t{y} + height;
  }

  constexpr bool operator==(const Rect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
};

// The same rectangle in doubles.
struct FRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  constexpr FRect() = default;
  constexpr FRect(double ax, double ay, double w, double h) : x(ax), y(ay), width(w), height(h) {}

  // (0, 0, 0, 0) when the width or the height is negative; a width or
  // height of exactly 0 stays as computed.
  static constexpr FRect Intersection(const FRect& a, const FRect& b) {
    double nx = std::max(a.x, b.x);
    double w = std::min(a.x + a.width, b.x + b.width) - nx;
    double ny = std::max(a.y, b.y);
    double h = std::min(a.y + a.height, b.y + b.height) - ny;
    if (w < 0 || h < 0) return FRect();
    return FRect(nx, ny, w, h);
  }
  constexpr FRect Intersection(const FRect& o) const { return Intersection(*this, o); }

  constexpr bool operator==(const FRect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// One horizontal run of pixels: x .. x + width - 1 on row y.
struct Span {
  int32_t y = 0;
  int32_t x = 0;
  int32_t width = 0;
};

}  // namespace Kite
