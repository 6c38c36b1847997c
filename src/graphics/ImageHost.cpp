/*
 * Gives the graphics code one process-wide ImageHost through Global. It falls back to a built-in
 * host when none has been set, and a host that is destroyed clears itself from that slot. A host
 * keeps the set of live memory images under a recursive lock and releases an image's textures when
 * the image leaves the set. The display's pixel layout comes from an optional reader function;
 * without one, or when it fails, the standard 32-bit layout is used.
 */
#include "graphics/ImageHost.h"

#include <atomic>

#include "graphics/NativeDisplay.h"

namespace Kite {

namespace {
std::atomic<DisplayLayoutReader> gLayoutReader{nullptr};
std::atomic<ImageHost*> gHost{nullptr};
}  // namespace

PixelLayout PixelLayout::FromMasks(uint32_t r, uint32_t g, uint32_t b) {
  PixelLayout l;
  l.redMask = r, l.greenMask = g, l.blueMask = b;
  MaskShiftAndBits(r, &l.redShift, &l.redBits);
  MaskShiftAndBits(g, &l.greenShift, &l.greenBits);
  MaskShiftAndBits(b, &l.blueShift, &l.blueBits);
  return l;
}

const PixelLayout& PixelLayout::Standard32() {
  static const PixelLayout l;
  return l;
}

void SetDisplayLayoutReader(DisplayLayoutReader reader) { gLayoutReader.store(reader); }

PixelLayout GetDisplayLayout(const DDInterface* display) {
  PixelLayout l;
  DisplayLayoutReader reader = gLayoutReader.load();
  if (display && reader && reader(display, &l)) return l;
  return PixelLayout::Standard32();
}

ImageHost::ImageHost() {
  // Saturating-add table: a sum of two 8-bit values (at most 510) indexes it and reads back
  // min(sum, 255). For example, 200 + 100 gives index 300, which reads 255.
  for (int i = 0; i < 512; ++i) mAdd8BitMaxTable[i] = static_cast<uint8_t>(i < 256 ? i : 255);
}

ImageHost::~ImageHost() {
  ImageHost* self = this;
  // The global slot is cleared only if it still points at this host, so destroying a host that was
  // never made global leaves the current one in place.
  gHost.compare_exchange_strong(self, nullptr);
}

ImageHost* ImageHost::Global() {
  ImageHost* h = gHost.load();
  if (h) return h;
  static ImageHost builtIn;
  return &builtIn;
}

void ImageHost::SetGlobal(ImageHost* host) { gHost.store(host); }

void ImageHost::AddMemoryImage(MemoryImage* image) {
  std::lock_guard<std::recursive_mutex> lock(mImageSetLock);
  mMemoryImageSet.insert(image);
}

void ImageHost::RemoveMemoryImage(MemoryImage* image) {
  std::lock_guard<std::recursive_mutex> lock(mImageSetLock);
  // Textures are released only when the image was actually in the set, so removing an image twice
  // releases them once.
  if (mMemoryImageSet.erase(image)) ReleaseImageTextures(image);
}

void ImageHost::ReleaseImageTextures(MemoryImage*) {}
bool ImageHost::Is3DAccelerated() { return false; }
DDInterface* ImageHost::GetImageDisplay() { return nullptr; }
bool ImageHost::ReadTextureBits(MemoryImage*, uint32_t*) { return false; }

size_t ImageHost::GetMemoryImageCount() {
  std::lock_guard<std::recursive_mutex> lock(mImageSetLock);
  return mMemoryImageSet.size();
}

bool ImageHost::HasMemoryImage(MemoryImage* image) {
  std::lock_guard<std::recursive_mutex> lock(mImageSetLock);
  return mMemoryImageSet.count(image) != 0;
}

}  // namespace Kite
