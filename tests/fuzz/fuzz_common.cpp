// Parsing, UTF-8 decoding and path functions on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/Common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int32_t i = 0;
  double d = 0;
  // A failed parse must leave the output at its start value of 0.
  if (!Kite::StringToInt(text, &i) && i != 0) std::abort();
  if (!Kite::StringToDouble(text, &d) && d != 0.0) std::abort();
  const std::wstring wide = Kite::DecodeUtf8(text.data(), text.size());
  // Each decoded character takes at least one input byte, so the wide text is never longer than
  // the input.
  if (wide.size() > text.size()) std::abort();
  // For size 5 the base holds the first 2 bytes and rel the last 3.
  const size_t half = size / 2;
  const std::string base = text.substr(0, half), rel = text.substr(half);
  const std::string resolved = Kite::ResolvePath(base, rel);
  (void)resolved;
  (void)Kite::GetFileBaseName(text);
  (void)Kite::GetFileDir(text);
  (void)Kite::StrFindNoCase(base.c_str(), rel.c_str());
  (void)Kite::Trim(text);
  return 0;
}
