// A bitmap font for tests of text written through a matrix, which only
// bitmap fonts write: an image strip and its width table whose every
// printable character ('!' to '~') is a solid white block `block` pixels
// wide (one transparent column before it) and the strip's height high, in
// an advance of `advance`, standing `ascent` pixels above the baseline; a
// space leaves its advance empty. With the defaults its glyphs lie where
// BlockFont's do: 6 x 10 in an advance of 8, 8 above the baseline.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <vector>

#include "graphics/DDImage.h"
#include "graphics/ImageFont.h"

namespace KiteTest {

// The width table is written to tablePath (the font reads it from there);
// null when it cannot be written.
inline std::unique_ptr<Kite::ImageFont> MakeBlockImageFont(const std::string& tablePath, int advance = 8,
                                                           int block = 6, int height = 10, int ascent = 8) {
  constexpr int kFirst = '!', kLast = '~', kCount = kLast - kFirst + 1;
  std::FILE* table = std::fopen(tablePath.c_str(), "w");
  if (table == nullptr) return nullptr;
  std::fprintf(table, "%d %d\n", advance, ascent);
  for (int c = kFirst; c <= kLast; ++c) std::fprintf(table, "%c%d\n", c, advance);
  std::fclose(table);
  const int width = advance * kCount;
  std::vector<uint32_t> bits(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int column = x % advance;
      bits[static_cast<size_t>(y) * width + x] = column >= 1 && column < 1 + block ? 0xFFFFFFFFu : 0x00000000u;
    }
  // A display picture without a display, as the resource manager makes one.
  auto* strip = new Kite::DDImage(nullptr);
  strip->SetBits(bits.data(), width, height);
  return std::make_unique<Kite::ImageFont>(strip, tablePath, true);
}

}  // namespace KiteTest
