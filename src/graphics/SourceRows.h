// Source pixels of a row of a blit: the bits, or the palette colours of a
// palettised image expanded into a scratch row. Internal to the blit loops of
// memory and display images.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/MemoryImage.h"

namespace Kite {

class SourceRows {
 public:
  SourceRows(MemoryImage* src, const Rect& r) : mSrc(src), mRect(r) {
    if (src->IsPalettized()) mScratch.resize(r.width > 0 ? r.width : 1);
    else mBits = src->GetBits();
  }
  bool Valid() const { return mBits != nullptr || !mScratch.empty(); }
  // Pixels of source row (mRect.y + i) from column mRect.x on.
  const uint32_t* Row(int i) {
    size_t off = static_cast<size_t>(mRect.y + i) * mSrc->mWidth + mRect.x;
    if (mBits) return mBits + off;
    const uint8_t* idx = mSrc->mColorIndices + off;
    for (int x = 0; x < mRect.width; ++x) mScratch[x] = mSrc->mColorTable[idx[x]];
    return mScratch.data();
  }

 private:
  MemoryImage* mSrc;
  Rect mRect;
  const uint32_t* mBits = nullptr;
  std::vector<uint32_t> mScratch;
};

}  // namespace Kite
