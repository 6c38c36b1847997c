// Fuzz entry point of the GIF reader: any bytes must decode or fail cleanly,
// without a crash or an unbounded allocation.
#include <cstddef>
#include <cstdint>

#include "graphics/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = (ImageLib::SetMaxPixels(int64_t{1} << 22), true);
  (void)limited;
  delete ImageLib::DecodeGIF(data, size);
  return 0;
}
