// What the bars and the other widget kinds share: a picture drawn along a bar in three pieces (two
// unscaled end caps and a stretched middle), and the "a,b" integer pairs of
// their attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/Rect.h"

namespace Kite {

class Graphics;
class Image;

// Draws the source along the span [from, to) of one axis (x when horizontal,
// else y), centred across it in a box of `across` pixels at the source's own
// thickness. lowCap is cut from the source's left or top end and drawn at
// `from`, highCap from its other end drawn just before `to`; the middle
// stretches between them. Caps are cut to what the source holds (negative
// ones count as 0); pieces of no size are skipped.
void DrawBarPieces(Graphics* g, Image* image, const Rect& src, bool horizontal, int from, int to, int across,
                   int lowCap, int highCap);

// "a,b": split at the first comma of the value's first maxLength characters,
// each half read strictly (a half that does not parse gives 0). False, with
// the pair untouched, when there is no comma.
bool ParseCommaPair(const std::string& value, size_t maxLength, int32_t* pair);

// A 64-bit intermediate brought back into 32 bits, saturating.
constexpr int32_t Narrow(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
}

// Half of a length rounded toward minus infinity.
constexpr int32_t HalfDown(int32_t v) { return v >> 1; }

}  // namespace Kite
