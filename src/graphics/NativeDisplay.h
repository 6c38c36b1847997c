// The pixel format of the display, as the software drawing code reads it.
#pragma once

#include <cstdint>

namespace Kite {

class NativeDisplay {
 public:
  int32_t rgbBits = 0;  // bits per pixel of the display: 16 or 32 once initialised
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  int32_t redBits = 0;  // width of each mask from its lowest to its highest set bit
  int32_t greenBits = 0;
  int32_t blueBits = 0;
  int32_t redShift = 0;  // position of the lowest set bit of each mask
  int32_t greenShift = 0;
  int32_t blueShift = 0;

  NativeDisplay() = default;
  virtual ~NativeDisplay() = default;

  // Stores the masks with their shifts and widths.
  void SetFormat(int32_t bits, uint32_t red, uint32_t green, uint32_t blue);
};

// Position of the lowest set bit and width up to the highest set bit of a mask
// (both 0 for an empty mask).
void MaskShiftAndBits(uint32_t mask, int32_t* shift, int32_t* bits);

}  // namespace Kite
