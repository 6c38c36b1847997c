// Fuzz entry point of the JPEG 2000 reader (the codec module over OpenJPEG),
// codestreams and JP2 files alike: any bytes must decode or fail cleanly,
// without a crash or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (ImageLib::SetMaxPixels(int64_t{1} << 22), ImageLib::LoadJ2KCodec());
  if (!ready) std::abort();
  delete ImageLib::DecodeJ2K(data, size);
  return 0;
}
