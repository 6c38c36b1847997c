// Image file loading: reader choice by extension, the alpha-file merge, and
// the TGA and GIF readers.
#include "graphics/ImageLib.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "util/Common.h"
#include "graphics/ImageLibInternal.h"
#include "platform/Paths.h"
#include "resources/PakInterface.h"

namespace ImageLib {

// Colour used for the RGB of a picture built from an alpha file alone; only its value at load time
// matters, since each merge reads it once.
int gAlphaComposeColor = 0xFFFFFF;

namespace {
// Default limit is 2^26 = 67,108,864 pixels; it is atomic so SetMaxPixels may run while decoders
// on other threads read it.
std::atomic<int64_t> gMaxPixels{int64_t{1} << 26};
}

void SetMaxPixels(int64_t maxPixels) { gMaxPixels.store(maxPixels); }
int64_t GetMaxPixels() { return gMaxPixels.load(); }

Image::~Image() { delete[] bits; }

namespace detail {

size_t MemoryReader::Read(void* dst, size_t n) {
  // mPos never passes mSize, because Seek refuses any position beyond it, so the subtraction
  // cannot wrap; at the end k is 0 and Read returns 0.
  size_t k = std::min(n, mSize - mPos);
  if (k) std::memcpy(dst, mData + mPos, k);
  mPos += k;
  return k;
}

bool MemoryReader::Seek(int64_t pos) {
  // Seeking exactly to mSize is allowed and leaves the reader at its end.
  if (pos < 0 || static_cast<uint64_t>(pos) > mSize) return false;
  mPos = static_cast<size_t>(pos);
  return true;
}

bool SizeAllowed(int64_t width, int64_t height) {
  // Capping each side at 2^24 keeps width * height at or below 2^48, so the product cannot
  // overflow int64 before it is compared with the pixel limit.
  return width > 0 && height > 0 && width <= (int64_t{1} << 24) && height <= (int64_t{1} << 24) &&
         width * height <= gMaxPixels.load();
}

Image* NewImage(int64_t width, int64_t height) {
  if (!SizeAllowed(width, height)) return nullptr;
  // One word more than the pixels: a display image takes the buffer over as
  // its bits, which end in a guard word.
  uint32_t* bits = new (std::nothrow) uint32_t[static_cast<size_t>(width * height) + 1]();
  if (!bits) return nullptr;
  // The Image destructor frees bits with delete[], matching the new[] above.
  Image* img = new Image();
  img->width = static_cast<int32_t>(width);
  img->height = static_cast<int32_t>(height);
  img->bits = bits;
  return img;
}

bool ReadFileBytes(const std::string& fileName, std::string& out) {
  return Kite::PakReadWholeFile(fileName, "rb", out);
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------- TGA

Image* DecodeTGA(const uint8_t* data, size_t size) {
  if (size < 18) return nullptr;
  // Little-endian 16-bit field at offset o.
  auto u16 = [&](size_t o) { return static_cast<uint32_t>(data[o] | data[o + 1] << 8); };
  uint8_t imageType = data[2];
  // Width and height sit at header offsets 12 and 14, so each is at most 65535.
  int64_t width = u16(12), height = u16(14);
  uint8_t depth = data[16], descriptor = data[17];
  // Only 32-bit pixels are accepted; descriptor 0x28 means 8 alpha bits with the top row first,
  // which matches Image's row order without flipping.
  if (depth != 32 || descriptor != 0x28) return nullptr;
  // An image ID field or a colour map would sit between the header and the
  // pixels: files with either are outside what this reader handles.
  if (data[0] != 0 || data[1] != 0) return nullptr;
  if (!SizeAllowed(width, height)) return nullptr;
  const uint8_t* p = data + 18;
  size_t left = size - 18;
  uint64_t count = static_cast<uint64_t>(width * height);
  // Type 10 is run-length packets; every other type reaches the uncompressed path below.
  if (imageType == 10) {
    // Run-length packets: at most 128 pixels from 5 bytes, so a short file
    // is refused before its pixels are allocated.
    if (count > static_cast<uint64_t>(left / 5 + 1) * 128) return nullptr;
    Image* img = NewImage(width, height);
    if (!img) return nullptr;
    uint64_t done = 0;
    while (done < count) {
      if (left < 1) break;
      uint8_t head = *p++;
      --left;
      // The low seven bits encode a count of 1 to 128; it is clipped to the pixels still owed so
      // the last packet cannot write past the buffer.
      uint64_t n = std::min<uint64_t>((head & 0x7F) + 1, count - done);
      // Run packet: one 4-byte pixel repeated n times.
      if (head & 0x80) {
        if (left < 4) break;
        uint32_t px;
        std::memcpy(&px, p, 4);
        p += 4, left -= 4;
        std::fill(img->bits + done, img->bits + done + n, px);
      } else {
        // Raw packet: n literal pixels follow.
        if (left < n * 4) break;
        std::memcpy(img->bits + done, p, n * 4);
        p += n * 4, left -= n * 4;
      }
      done += n;
    }
    // A packet stream that ends early discards the whole picture.
    if (done < count) {
      delete img;
      return nullptr;
    }
    return img;
  }
  // Uncompressed: the pixels follow the header, BGRA = little-endian ARGB.
  if (left < count * 4) return nullptr;
  Image* img = NewImage(width, height);
  if (!img) return nullptr;
  std::memcpy(img->bits, p, count * 4);
  return img;
}

Image* ReadTGA(const std::string& fileName) {
  std::string bytes;
  if (!ReadFileBytes(fileName, bytes)) return nullptr;
  return DecodeTGA(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// ---------------------------------------------------------------- GIF

namespace {

class GifDecoder {
 public:
  GifDecoder(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  Image* Decode();

 private:
  // Returns -1 at the end of the data so callers can tell end from a byte value.
  int Byte() { return mPos < mSize ? mData[mPos++] : -1; }
  bool Bytes(uint8_t* dst, size_t n) {
    // mPos never exceeds mSize, so this subtraction is the exact bytes left.
    if (mSize - mPos < n) return false;
    std::memcpy(dst, mData + mPos, n);
    mPos += n;
    return true;
  }
  int U16() {
    int lo = Byte(), hi = Byte();
    if (lo < 0 || hi < 0) return -1;
    return lo | hi << 8;
  }
  bool ReadTable(int entries, uint32_t* table) {
    for (int i = 0; i < entries; ++i) {
      uint8_t rgb[3];
      if (!Bytes(rgb, 3)) return false;
      // Table entries are stored as R, G, B bytes and become opaque 0xFFRRGGBB.
      table[i] = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    }
    return true;
  }
  // Next LZW data byte, crossing sub-blocks; -1 at the end of the data.
  int DataByte() {
    if (mBlockLeft == 0) {
      int n = Byte();
      // A zero-length sub-block ends the image data, just as the end of the file does.
      if (n <= 0) return -1;
      mBlockLeft = n;
    }
    int b = Byte();
    if (b < 0) return -1;
    --mBlockLeft;
    return b;
  }

  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
  int mBlockLeft = 0;
};

Image* GifDecoder::Decode() {
  uint8_t sig[6];
  if (!Bytes(sig, 6)) return nullptr;
  if (std::memcmp(sig, "GIF87", 5) != 0 && std::memcmp(sig, "GIF89", 5) != 0) return nullptr;
  // Skips the logical screen width and height.
  if (U16() < 0 || U16() < 0) return nullptr;
  int packed = Byte();
  // Skips the background index and aspect byte after the flags.
  if (packed < 0 || Byte() < 0 || Byte() < 0) return nullptr;

  // Indices outside the table in use read as opaque black.
  std::vector<uint32_t> globalTable(256, 0xFF000000u);
  if (packed & 0x80) {
    // The low three bits encode the size: for example 7 gives 1 << 8 = 256 entries, and 0 gives 2.
    if (!ReadTable(1 << ((packed & 7) + 1), globalTable.data())) return nullptr;
  }

  int transparent = -1;
  for (;;) {
    int b = Byte();
    // Reaching the trailer or the end before any image descriptor means there is no picture.
    if (b < 0 || b == 0x3B) return nullptr;
    if (b == 0x21) {
      int label = Byte();
      if (label < 0) return nullptr;
      bool first = true;
      for (;;) {
        int n = Byte();
        if (n < 0) return nullptr;
        if (n == 0) break;
        uint8_t block[255];
        if (!Bytes(block, static_cast<size_t>(n))) return nullptr;
        // Only the first sub-block of a graphic control extension counts: bit 0 of its byte 0
        // enables transparency and byte 3 is the index; a later one replaces the earlier value.
        if (label == 0xF9 && first) {
          if (n >= 4) transparent = (block[0] & 1) ? block[3] : -1;
        }
        first = false;
      }
      continue;
    }
    if (b == 0x2C) break;
  }

  // Skips the frame's left and top position; only the first frame is decoded.
  if (U16() < 0 || U16() < 0) return nullptr;
  int w = U16(), h = U16();
  int ipacked = Byte();
  if (w < 0 || h < 0 || ipacked < 0) return nullptr;
  // Sizes above 32767 turn negative here and are refused on the next line.
  int16_t width = static_cast<int16_t>(w), height = static_cast<int16_t>(h);
  if (width <= 0 || height <= 0) return nullptr;
  std::vector<uint32_t> localTable;
  // A local table, when present, replaces the global one for this frame.
  const uint32_t* table = globalTable.data();
  if (ipacked & 0x80) {
    localTable.assign(256, 0xFF000000u);
    if (!ReadTable(1 << ((ipacked & 7) + 1), localTable.data())) return nullptr;
    table = localTable.data();
  }
  bool interlaced = (ipacked & 0x40) != 0;

  int minCodeSize = Byte();
  // Above 11 the clear code plus 2 would leave no room for codes below 4096.
  if (minCodeSize < 0 || minCodeSize > 11) return nullptr;
  Image* img = NewImage(width, height);
  if (!img) return nullptr;

  // Example: minimum code size 8 gives clear 256, end 257, first free code 258 and 9-bit codes.
  const int clear = 1 << minCodeSize, end = clear + 1;
  int nextFree = clear + 2, codeSize = minCodeSize + 1, mask = (1 << codeSize) - 1;
  int previous = -1, firstByte = 0;
  std::vector<uint16_t> prefix(4096, 0);
  // The stack holds one decoded string in reverse; push drops anything past its end rather than
  // overflow.
  std::vector<uint8_t> suffix(4096, 0), stack(4097 + 1);
  // Codes below clear are single-byte literals whose suffix is the code itself.
  for (int c = 0; c < clear; ++c) suffix[c] = static_cast<uint8_t>(c);
  size_t sp = 0;
  uint32_t bitBuf = 0;
  int bits = 0;
  bool ended = false;
  auto push = [&](uint8_t v) {
    if (sp < stack.size()) stack[sp++] = v;
  };

  // Decodes codes until the stack holds a pixel; false when the data ends.
  auto fill = [&]() -> bool {
    while (sp == 0) {
      while (bits < codeSize) {
        int d = DataByte();
        if (d < 0) return false;
        // Codes are packed least significant bit first across bytes.
        bitBuf |= static_cast<uint32_t>(d) << bits;
        bits += 8;
      }
      int code = static_cast<int>(bitBuf & static_cast<uint32_t>(mask));
      bitBuf >>= codeSize;
      bits -= codeSize;
      // A code beyond the next free entry cannot be decoded, and the end code stops decoding.
      if (code > nextFree || code == end) return false;
      if (code == clear) {
        codeSize = minCodeSize + 1;
        mask = (1 << codeSize) - 1;
        nextFree = clear + 2;
        previous = -1;
        continue;
      }
      if (previous < 0) {
        // The first code after a clear must be a literal: a table code here
        // would become its own prefix and the chain walk below would never end.
        if (code >= clear) return false;
        push(suffix[code]);
        previous = code;
        firstByte = code;
        continue;
      }
      int c = code;
      // The code being defined right now stands for the previous string plus that string's first
      // byte; that byte is pushed first because the stack is read back in reverse.
      if (code == nextFree) {
        push(static_cast<uint8_t>(firstByte));
        code = previous;
      }
      // Walks the prefix chain from the last byte back to the literal, so popping yields bytes in
      // order.
      while (code >= clear) {
        push(suffix[code]);
        code = prefix[code];
      }
      firstByte = suffix[code];
      // A full 4096-entry table ends decoding here.
      if (nextFree >= 4096) return false;
      push(static_cast<uint8_t>(firstByte));
      prefix[nextFree] = static_cast<uint16_t>(previous);
      suffix[nextFree] = static_cast<uint8_t>(firstByte);
      ++nextFree;
      // Example: with 9-bit codes the width grows when nextFree reaches 512, because 512 & 511 is
      // 0; width stays at 12 bits once 4096 is reached.
      if ((nextFree & mask) == 0 && nextFree < 4096) {
        ++codeSize;
        mask = 2 * mask + 1;
      }
      previous = c;
    }
    return true;
  };

  auto decodeRow = [&](int y) {
    uint32_t* row = img->bits + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // When the data ends, the remaining rows keep NewImage's zeroed pixels and the partial
      // picture is still returned.
      if (sp == 0 && !fill()) {
        ended = true;
        return;
      }
      int index = stack[--sp];
      // Indices are bytes, so they always fall inside the 256-entry tables; the transparent index
      // becomes fully transparent black 0.
      row[x] = index == transparent ? 0u : table[index];
    }
  };
  if (interlaced) {
    // The four interlace passes start at rows 0, 4, 2 and 1 with steps of 8, 8, 4 and 2.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4 && !ended; ++pass)
      for (int y = kStart[pass]; y < height && !ended; y += kStep[pass]) decodeRow(y);
  } else {
    for (int y = 0; y < height && !ended; ++y) decodeRow(y);
  }
  return img;
}

}  // namespace

Image* DecodeGIF(const uint8_t* data, size_t size) {
  GifDecoder d(data, size);
  return d.Decode();
}

Image* ReadGIF(const std::string& fileName) {
  std::string bytes;
  if (!ReadFileBytes(fileName, bytes)) return nullptr;
  return DecodeGIF(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// ---------------------------------------------------------------- choice and alpha merge

Image* LoadImageFile(const std::string& path, bool lookForAlpha) {
  // The picture and its alpha-file names are looked up against one view of
  // each folder on the disk.
  platform::FolderScope folders;
  // Returns -1 when the character is absent, so comparisons with the other positions still order
  // correctly.
  auto lastOf = [&](char c) {
    size_t p = path.rfind(c);
    return p == std::string::npos ? -1 : static_cast<long>(p);
  };
  long dot = lastOf('.');
  long back = lastOf('\\'), fwd = lastOf('/');
  long sep = back > fwd ? back : fwd;
  std::string ext, base = path;
  // A dot counts only after the last separator: "img/a.PNG" gives ext ".PNG" and base "img/a", but
  // "dir.v/file" has no extension.
  if (dot > sep) {
    ext = path.substr(static_cast<size_t>(dot));
    base = path.substr(0, static_cast<size_t>(dot));
  }

  struct Kind {
    const char* ext;
    Image* (*read)(const std::string&);
  };
  static const Kind kKinds[] = {{".tga", ReadTGA}, {".jpg", ReadJPEG}, {".png", ReadPNG},
                                {".gif", ReadGIF}, {".j2k", ReadJ2K},  {".jp2", ReadJ2K}};
  const std::string lowerExt = Kite::StringToLower(ext);
  Image* color = nullptr;
  for (const Kind& k : kKinds) {
    // With no extension every reader is tried in table order and the first that succeeds wins;
    // otherwise only the matching reader runs, on base plus the table's lowercase extension, so
    // "a.PNG" opens "a.png".
    if (ext.empty() || lowerExt == k.ext) {
      color = k.read(base + k.ext);
      if (color) break;
    }
  }
  // Alpha files are loaded with lookForAlpha false, so the lookup goes only one level deep.
  if (!lookForAlpha) return color;

  // The "_" goes before the file name: "img/a.png" becomes "img/_a.png", and with no folder
  // "a.png" becomes "_a.png".
  std::string alphaPath = path.substr(0, static_cast<size_t>(sep + 1)) + "_" + path.substr(static_cast<size_t>(sep + 1));
  Image* alpha = LoadImageFile(alphaPath, false);
  // Without a folder part both alpha names are the same file: look once.
  if (!alpha && sep >= 0) alpha = LoadImageFile("_" + path, false);
  if (!alpha) return color;

  size_t n = static_cast<size_t>(alpha->width) * alpha->height;
  if (color) {
    // When the sizes differ the alpha picture is ignored and the colour picture is returned
    // unchanged.
    if (color->width == alpha->width && color->height == alpha->height) {
      // The alpha picture's low byte, its blue channel, becomes the colour picture's alpha.
      for (size_t i = 0; i < n; ++i) color->bits[i] = (color->bits[i] & 0x00FFFFFFu) | (alpha->bits[i] & 0xFF) << 24;
    }
    delete alpha;
    return color;
  }
  const uint32_t compose = static_cast<uint32_t>(gAlphaComposeColor);
  // Alpha-only picture: the low byte becomes alpha and every pixel takes the compose colour.
  for (size_t i = 0; i < n; ++i) alpha->bits[i] = (alpha->bits[i] & 0xFF) << 24 | compose;
  return alpha;
}

}  // namespace ImageLib
