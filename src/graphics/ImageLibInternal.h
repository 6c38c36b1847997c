// Pieces shared by the image decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/ImageLib.h"
#include "resources/PakInterface.h"

namespace ImageLib {
namespace detail {

// A byte stream: a file of the file layer or a buffer in memory.
class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to n bytes; returns how many arrived.
  virtual size_t Read(void* dst, size_t n) = 0;
  // Absolute position; false when it cannot be reached.
  virtual bool Seek(int64_t pos) = 0;
  virtual int64_t Tell() = 0;
};

class MemoryReader : public Reader {
 public:
  MemoryReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  size_t Read(void* dst, size_t n) override;
  bool Seek(int64_t pos) override;
  int64_t Tell() override { return static_cast<int64_t>(mPos); }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

// A file opened through the file layer.
class PakReader : public Reader {
 public:
  explicit PakReader(Kite::PakFileHandle* h) : mHandle(h) {}
  size_t Read(void* dst, size_t n) override {
    int32_t got = Kite::PakFileRead(dst, 1, static_cast<int32_t>(n), mHandle);
    return got < 0 ? 0 : static_cast<size_t>(got);
  }
  bool Seek(int64_t pos) override { return Kite::PakFileSeek(mHandle, static_cast<int32_t>(pos), 0) == 0; }
  int64_t Tell() override { return Kite::PakFileTell(mHandle); }

 private:
  Kite::PakFileHandle* mHandle;
};

// A picture of w x h zeroed pixels, or null when the size is not positive,
// above the pixel limit, or the memory cannot be had.
Image* NewImage(int64_t width, int64_t height);
bool SizeAllowed(int64_t width, int64_t height);

Image* DecodePNGFrom(Reader& r);
Image* DecodeJPEGFrom(Reader& r);

// Reads a whole file through the file layer.
bool ReadFileBytes(const std::string& fileName, std::string& out);

}  // namespace detail
}  // namespace ImageLib
