// Image file decoding into plain 32-bit ARGB pictures: PNG (libpng), JPEG
// (libjpeg), our own TGA and GIF readers, and JPEG 2000 through the codec
// module "j2k-codec.dll" loaded at run time. Files are read through the file
// layer, so archives and plain files work alike. A separate "_"-prefixed
// alpha picture is merged into the colour picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ImageLib {

// A decoded picture: width x height pixels 0xAARRGGBB, top row first.
class Image {
 public:
  int32_t width = 0;
  int32_t height = 0;
  uint32_t* bits = nullptr;  // owned (new[], one word beyond the pixels for a memory image's guard)

  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  uint32_t* GetBits() const { return bits; }
};

// Colour given to a picture made from an alpha file alone (0xFFFFFF at start).
extern int gAlphaComposeColor;

// The caller owns the result; null when nothing could be read.
Image* LoadImageFile(const std::string& path, bool lookForAlpha = true);

Image* ReadTGA(const std::string& fileName);
Image* ReadJPEG(const std::string& fileName);
Image* ReadPNG(const std::string& fileName);
Image* ReadGIF(const std::string& fileName);
Image* ReadJ2K(const std::string& fileName);

// The same decoders over bytes in memory (tests and fuzzing).
Image* DecodeTGA(const uint8_t* data, size_t size);
Image* DecodeJPEG(const uint8_t* data, size_t size);
Image* DecodePNG(const uint8_t* data, size_t size);
Image* DecodeGIF(const uint8_t* data, size_t size);
Image* DecodeJ2K(const uint8_t* data, size_t size);

// Loads the JPEG 2000 codec module (kept until FreeJ2KCodec); without it
// ".j2k" and ".jp2" files read nothing. True when the module is loaded.
bool LoadJ2KCodec();
void FreeJ2KCodec();
bool IsJ2KCodecLoaded();
// Makes our OpenJPEG-backed "j2k-codec.dll" known to the module loader
// (LoadJ2KCodec does this itself; idempotent).
void RegisterJ2KCodecModule();

// Largest picture a decoder accepts (width x height); larger declared sizes
// fail before any pixel memory is taken. Default 64 M pixels.
void SetMaxPixels(int64_t maxPixels);
int64_t GetMaxPixels();

}  // namespace ImageLib
