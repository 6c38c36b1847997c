// What images need of the application that owns them: the set of live memory
// images, the saturation table of additive blending, the display's pixel
// layout, Direct3D texture release and read-back, and the flag that asks for
// a purge of shared images. The application object (KiteAppBase) derives
// from ImageHost and publishes itself with ImageHost::SetGlobal; until one
// exists a built-in host with the same defaults serves (tests, tools).
#pragma once

#include <cstdint>
#include <mutex>
#include <set>

namespace Kite {

class MemoryImage;
class DDInterface;

// Channel layout of a pixel format: masks, bit counts and shifts.
struct PixelLayout {
  uint32_t redMask = 0xFF0000, greenMask = 0xFF00, blueMask = 0xFF;
  int32_t redBits = 8, greenBits = 8, blueBits = 8;
  int32_t redShift = 16, greenShift = 8, blueShift = 0;

  static PixelLayout FromMasks(uint32_t r, uint32_t g, uint32_t b);
  static const PixelLayout& Standard32();  // 0xFF0000 / 0xFF00 / 0xFF
};

// The display code installs a reader of its pixel layout here. Without one
// (or with a null display) the standard 32-bit layout is used.
using DisplayLayoutReader = bool (*)(const DDInterface* display, PixelLayout* out);
void SetDisplayLayoutReader(DisplayLayoutReader reader);
PixelLayout GetDisplayLayout(const DDInterface* display);

class ImageHost {
 public:
  ImageHost();
  virtual ~ImageHost();

  // The global application, or the built-in host when none is published.
  static ImageHost* Global();
  static void SetGlobal(ImageHost* host);

  // Live memory images; the application takes the display lock here.
  virtual void AddMemoryImage(MemoryImage* image);
  virtual void RemoveMemoryImage(MemoryImage* image);
  // Releases the image's Direct3D texture (nothing without a display).
  virtual void ReleaseImageTextures(MemoryImage* image);
  // True when drawing goes through Direct3D.
  virtual bool Is3DAccelerated();
  // The display whose pixel layout the native form uses (null: none).
  virtual DDInterface* GetImageDisplay();
  // Reads an image's texture back into bits (width * height words);
  // false when there is no texture or the read fails.
  virtual bool ReadTextureBits(MemoryImage* image, uint32_t* bits);

  // Saturation table: entry i = min(i, 255), indexed by the sum of two channels.
  uint8_t mAdd8BitMaxTable[512];
  // Set when the last handle of a shared image let go.
  bool mSharedImagesChanged = false;

  size_t GetMemoryImageCount();
  bool HasMemoryImage(MemoryImage* image);

 protected:
  std::recursive_mutex mImageSetLock;
  std::set<MemoryImage*> mMemoryImageSet;
};

}  // namespace Kite
