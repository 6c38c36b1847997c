// Colour value passed to every drawing call: four int channels, 0..255 by
// convention (not clamped), alpha 255 opaque.
#pragma once

#include <cstdint>

namespace Kite {

class Color {
 public:
  int32_t red;
  int32_t green;
  int32_t blue;
  int32_t alpha;

  // The default colour is opaque black.
  constexpr Color() : red(0), green(0), blue(0), alpha(255) {}
  // Packed 0xAARRGGBB; an alpha byte of 0 reads as opaque.
  constexpr explicit Color(int argb)
      : red((argb >> 16) & 0xFF),
        green((argb >> 8) & 0xFF),
        blue(argb & 0xFF),
        alpha(((static_cast<uint32_t>(argb) >> 24) & 0xFF) == 0 ? 255
                                                                : static_cast<int32_t>((static_cast<uint32_t>(argb) >> 24) & 0xFF)) {}
  // The alpha is taken as given, without masking. For example, Color(0x102030, 128) gives 16, 32,
  // 48, 128.
  constexpr Color(int rgb, int a) : red((rgb >> 16) & 0xFF), green((rgb >> 8) & 0xFF), blue(rgb & 0xFF), alpha(a) {}
  constexpr Color(int r, int g, int b) : red(r), green(g), blue(b), alpha(255) {}
  constexpr Color(int r, int g, int b, int a) : red(r), green(g), blue(b), alpha(a) {}

  static const Color White;
  static const Color Black;

  // alpha << 24 | red << 16 | green << 8 | blue; channels are not masked.
  constexpr int ToInt() const {
    // For example, Color(255, 0, 0, 255) packs to 0xFFFF0000, which is negative as an int.
    return static_cast<int>((static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
                            (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue));
  }
  constexpr int GetRed() const { return red; }
  constexpr int GetGreen() const { return green; }
  constexpr int GetBlue() const { return blue; }
  constexpr int GetAlpha() const { return alpha; }

  // Only exactly opaque white matches. White with any other alpha does not.
  constexpr bool IsWhite() const { return red == 255 && green == 255 && blue == 255 && alpha == 255; }
  constexpr bool IsNotWhite() const { return !IsWhite(); }

  // Alpha takes part in the comparison, so colours that differ only in alpha are unequal.
  constexpr bool operator==(const Color& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
  constexpr bool operator!=(const Color& o) const { return !(*this == o); }
};

inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};

}  // namespace Kite
