// UTF-8 <-> wide text conversions of the platform layer itself, independent of
// the C locale (the layer may be used before the program sets its locale).
#pragma once

#include <string>

namespace platform {

// Characters that cannot be encoded (lone surrogates, values beyond Unicode)
// become U+FFFD.
std::string WideToUtf8(const std::wstring& text);
// Invalid bytes become U+FFFD.
std::wstring Utf8ToWide(const std::string& text);

}  // namespace platform
