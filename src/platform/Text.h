// UTF-8 <-> wide text conversions of the platform layer itself, independent of
// the C locale (the layer may be used before the program sets its locale).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Decodes one UTF-8 sequence from bytes (n bytes available): returns the
// number of bytes used, or 0 for an invalid, overlong or incomplete sequence.
int32_t DecodeUtf8Char(const unsigned char* p, size_t n, wchar_t* out);

// Characters that cannot be encoded (lone surrogates, values beyond Unicode)
// become U+FFFD.
std::string WideToUtf8(const std::wstring& text);
// Invalid bytes become U+FFFD.
std::wstring Utf8ToWide(const std::string& text);

}  // namespace platform
