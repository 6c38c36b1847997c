// Pictures shared by the image and display benchmarks: an opaque background of
// noise, memory images made from pixel arrays, and the premultiplied copies
// pixman's a8r8g8b8 works on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/MemoryImage.h"

namespace benchpixels {

inline std::vector<uint32_t> Background(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  return px;
}

inline std::unique_ptr<Kite::MemoryImage> MakeImage(const std::vector<uint32_t>& px, int w, int h) {
  auto img = std::make_unique<Kite::MemoryImage>();
  img->SetBits(px.data(), w, h, true);
  return img;
}

inline std::vector<uint32_t> Premultiply(const std::vector<uint32_t>& px) {
  std::vector<uint32_t> out(px.size());
  for (size_t i = 0; i < px.size(); ++i) {
    uint32_t a = px[i] >> 24;
    auto ch = [&](int s) { return (((px[i] >> s) & 0xFF) * a + 127) / 255; };
    out[i] = a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
  }
  return out;
}

}  // namespace benchpixels
