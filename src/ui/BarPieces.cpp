/*
 * Draws a source picture along a bar as up to three pieces (a low cap, a high cap and a stretched
 * middle), and reads "a,b" integer pairs. DrawBarPieces clamps the cap lengths to the source,
 * finds the offset across the bar, cuts each piece's strip from the source and hands it to a local
 * helper that skips empty pieces before drawing.
 */
#include "ui/BarPieces.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "util/Common.h"

namespace Kite {

namespace {

// The along/cross coordinates become x/y or y/x by orientation. A zero cap, or a middle squeezed
// to zero or less because the span is shorter than both caps, is skipped here.
void Piece(Graphics* g, Image* image, bool horizontal, const Rect& src, int along, int length, int cross,
           int thickness) {
  if (length <= 0 || thickness <= 0 || src.width <= 0 || src.height <= 0) return;
  const Rect dest = horizontal ? Rect(along, cross, length, thickness) : Rect(cross, along, thickness, length);
  g->DrawImage(image, dest, src);
}

}  // namespace

void DrawBarPieces(Graphics* g, Image* image, const Rect& src, bool horizontal, int from, int to, int across,
                   int lowCap, int highCap) {
  if (image == nullptr) return;
  const int sl = horizontal ? src.width : src.height;    // the source's length along the bar
  const int th = horizontal ? src.height : src.width;    // and its thickness
  // With across 20 and th 8, cross is 6. A source thicker than the box gives a negative offset
  // rounded down: across 5, th 8 gives -2.
  const int cross = HalfDown(across - th);
  // Caps are cut from the source, so they never reach beyond it.
  lowCap = std::clamp(lowCap, 0, std::max(sl, 0));
  // highCap is held to what lowCap leaves, so the middle's source length is never negative. With
  // sl 10, lowCap 6 and highCap 7, highCap becomes 4 and the middle is skipped.
  highCap = std::clamp(highCap, 0, std::max(sl - lowCap, 0));
  auto cut = [&](int start, int length) {
    return horizontal ? Rect(src.x + start, src.y, length, src.height) : Rect(src.x, src.y + start, src.width, length);
  };
  Piece(g, image, horizontal, cut(0, lowCap), from, lowCap, cross, th);
  Piece(g, image, horizontal, cut(sl - highCap, highCap), to - highCap, highCap, cross, th);
  // The middle's destination length goes to zero or below when to - from is shorter than both
  // caps, and Piece then drops it.
  Piece(g, image, horizontal, cut(lowCap, sl - lowCap - highCap), from + lowCap, to - from - lowCap - highCap, cross,
        th);
}

bool ParseCommaPair(const std::string& value, size_t maxLength, int32_t* pair) {
  const std::string copy = value.substr(0, maxLength);
  // Only the first comma splits, so "1,2,3" gives 1 and, since "2,3" does not parse, 0.
  const size_t comma = copy.find(',');
  if (comma == std::string::npos) return false;
  StringToInt(copy.substr(0, comma), &pair[0]);  // stores 0 when it does not parse
  StringToInt(copy.substr(comma + 1), &pair[1]);
  return true;
}

}  // namespace Kite
