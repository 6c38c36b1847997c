// The locked surface of a display image as its software loops see it: memory,
// pitch, size, bit count, channel masks and the display's shifts, widths and
// saturation tables. Internal to the display-image loops.
#pragma once

#include <cstdint>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"

namespace Kite {

struct SurfaceView {
  uint8_t* memory = nullptr;
  int32_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
  uint32_t R = 0, G = 0, B = 0;
  int32_t rs = 0, gs = 0, bs = 0;  // display shifts
  int32_t rb = 0, gb = 0, bb = 0;  // display channel widths
  const int32_t* addR = nullptr;
  const int32_t* addG = nullptr;
  const int32_t* addB = nullptr;

  // From the image's lock description; false when it has no memory or the
  // bit count is neither 16 nor 32.
  static bool Of(const DDImage& image, SurfaceView* out) {
    const DDSURFACEDESC2& d = image.mLockedSurfaceDesc;
    const DDInterface* display = image.mDDInterface;
    const DDPIXELFORMAT& pf = d.ddpfPixelFormat;
    if (display == nullptr || d.lpSurface == nullptr || (pf.dwRGBBitCount != 16 && pf.dwRGBBitCount != 32))
      return false;
    out->memory = static_cast<uint8_t*>(d.lpSurface);
    out->pitch = d.lPitch;
    out->width = static_cast<int32_t>(d.dwWidth);
    out->height = static_cast<int32_t>(d.dwHeight);
    out->bits = static_cast<int32_t>(pf.dwRGBBitCount);
    out->R = pf.dwRBitMask;
    out->G = pf.dwGBitMask;
    out->B = pf.dwBBitMask;
    out->rs = display->redShift;
    out->gs = display->greenShift;
    out->bs = display->blueShift;
    out->rb = display->redBits;
    out->gb = display->greenBits;
    out->bb = display->blueBits;
    out->addR = display->redAddTable;
    out->addG = display->greenAddTable;
    out->addB = display->blueAddTable;
    return true;
  }

  bool Is565() const { return bits == 16 && G == 0x7E0; }
  bool Is555() const { return bits == 16 && G == 0x3E0; }
  bool HasAddTables() const { return addR != nullptr && addG != nullptr && addB != nullptr; }
  uint8_t* Row(int y) const { return memory + static_cast<ptrdiff_t>(y) * pitch; }
  uint32_t Get(int x, int y) const {
    const uint8_t* p = Row(y);
    return bits == 16 ? reinterpret_cast<const uint16_t*>(p)[x] : reinterpret_cast<const uint32_t*>(p)[x];
  }
  void Put(int x, int y, uint32_t v) const {
    uint8_t* p = Row(y);
    if (bits == 16)
      reinterpret_cast<uint16_t*>(p)[x] = static_cast<uint16_t>(v);
    else
      reinterpret_cast<uint32_t*>(p)[x] = v;
  }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  // Saturated addition per channel: table[(d & M) >> shift + source value],
  // shifted back; sources are given per channel.
  uint32_t Add(uint32_t d, uint32_t sr, uint32_t sg, uint32_t sb) const {
    return (static_cast<uint32_t>(addR[((d & R) >> rs) + sr]) << rs) |
           (static_cast<uint32_t>(addG[((d & G) >> gs) + sg]) << gs) |
           (static_cast<uint32_t>(addB[((d & B) >> bs) + sb]) << bs);
  }
};

// 5-6-5 and 5-5-5 pixels spread so that their channels have room to multiply.
inline uint32_t SpreadMask(bool is565) { return is565 ? 0x07E0F81Fu : 0x03E07C1Fu; }
inline uint32_t Spread(uint32_t v, uint32_t k) { return (v | v << 16) & k; }
inline uint32_t Fold(uint32_t x) { return (x | x >> 16) & 0xFFFF; }

inline uint32_t Clamp255(int32_t c) { return c < 0 ? 0u : (c > 255 ? 255u : static_cast<uint32_t>(c)); }

}  // namespace Kite
