#include "graphics/DrawHelpers.h"

#include <algorithm>

#include "graphics/Graphics.h"

namespace Kite {

void DrawImageTiled(Graphics* g, Image* image, const Rect& dest, const Rect& src) {
  if (image == nullptr || src.width <= 0 || src.height <= 0) return;
  for (int ty = dest.y; ty < dest.y + dest.height; ty += src.height) {
    const int leftH = dest.y + dest.height - ty;
    for (int tx = dest.x; tx < dest.x + dest.width; tx += src.width) {
      const int leftW = dest.x + dest.width - tx;
      if (src.width <= leftW && src.height <= leftH)
        g->DrawImage(image, tx, ty, src);
      else
        g->DrawImage(image, tx, ty, Rect(src.x, src.y, std::min(src.width, leftW), std::min(src.height, leftH)));
    }
  }
}

void DrawImageBox(Graphics* g, Image* image, const Rect& src, const Rect& dest, int left, int right, int top,
                  int bottom) {
  if (image == nullptr) return;
  if (left == 0 && right == 0 && top == 0 && bottom == 0) {
    g->DrawImage(image, dest, src);
    return;
  }
  const int sx = src.x, sy = src.y, sw = src.width, sh = src.height;
  const int dx = dest.x, dy = dest.y, dw = dest.width, dh = dest.height;
  // One column of pieces (left or right): corners and the edge between them.
  auto column = [&](int edge, int srcX, int destX) {
    if (edge == 0) return;
    if (top != 0) g->DrawImage(image, destX, dy, Rect(srcX, sy, edge, top));
    if (bottom != 0) g->DrawImage(image, destX, dy + dh - bottom, Rect(srcX, sy + sh - bottom, edge, bottom));
    g->DrawImage(image, Rect(destX, dy + top, edge, dh - top - bottom), Rect(srcX, sy + top, edge, sh - top - bottom));
  };
  column(left, sx, dx);
  column(right, sx + sw - right, dx + dw - right);
  if (top != 0)
    g->DrawImage(image, Rect(dx + left, dy, dw - left - right, top), Rect(sx + left, sy, sw - left - right, top));
  if (bottom != 0)
    g->DrawImage(image, Rect(dx + left, dy + dh - bottom, dw - left - right, bottom),
                 Rect(sx + left, sy + sh - bottom, sw - left - right, bottom));
  g->DrawImage(image, Rect(dx + left, dy + top, dw - left - right, dh - top - bottom),
               Rect(sx + left, sy + top, sw - left - right, sh - top - bottom));
}

void DrawImageAligned(Graphics* g, Image* image, const Rect& src, const Rect& dest, const Point& offset,
                      int alignH, int alignV) {
  if (image == nullptr) return;
  auto place = [](int destSize, int srcSize, int align) {
    if (align == 0) return (destSize - srcSize) >> 1;
    return align > 0 ? destSize - srcSize : 0;
  };
  g->DrawImage(image, dest.x + place(dest.width, src.width, alignH) + offset.x,
               dest.y + place(dest.height, src.height, alignV) + offset.y, src);
}

}  // namespace Kite
