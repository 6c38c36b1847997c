/*
 * Converts text between UTF-8 bytes and wide strings without the C locale. Utf8ToWide walks the
 * bytes with DecodeUtf8Char, which decodes one sequence and reports its length or 0. WideToUtf8
 * encodes each wide character on its own.
 */
#include "platform/Text.h"

namespace platform {

int32_t DecodeUtf8Char(const unsigned char* p, size_t n, wchar_t* out) {
  if (n == 0 || p == nullptr) return 0;
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    if (out) *out = static_cast<wchar_t>(lead);
    return 1;
  }
  // k counts the continuation bytes the lead announces, and value starts with the lead's payload
  // bits; for example, lead 0xE2 gives k 2 and value 0x02.
  int k;
  uint32_t value;
  if ((lead & 0xE0) == 0xC0) {
    k = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    k = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    k = 3;
    value = lead & 0x07;
  } else if ((lead & 0xFC) == 0xF8) {
    k = 4;
    value = lead & 0x03;
  } else {
    return 0;  // a continuation byte or an unused lead
  }
  // Too few bytes: lead 0xE2 with n 2 returns 0 and writes nothing.
  if (n < static_cast<size_t>(k) + 1) return 0;
  for (int i = 1; i <= k; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds 6 bits: E2 82 AC builds 0x02, then 0x82, then 0x20AC.
    value = (value << 6) | (p[i] & 0x3F);
  }
  // Overlong forms.
  if (k == 1 && (lead == 0xC0 || lead == 0xC1)) return 0;
  if (lead == 0xE0 && p[1] < 0xA0) return 0;
  if (lead == 0xF0 && p[1] < 0x90) return 0;
  if (lead == 0xF8 && p[1] < 0x88) return 0;
  if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) return 0;
  // Wide characters are 32 bits here, so every Unicode character is kept whole;
  // values beyond Unicode keep their low 16 bits.
  if (value > 0x10FFFF) value &= 0xFFFF;
  if (out) *out = static_cast<wchar_t>(value);
  return k + 1;
}


std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    // Replacing before choosing a length means the last branch only sees 0x10000..0x10FFFF, which
    // fits four bytes.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t pos = 0;
  while (pos < text.size()) {
    wchar_t c = 0;
    const int32_t used = DecodeUtf8Char(p + pos, text.size() - pos, &c);
    if (used == 0) {
      out += static_cast<wchar_t>(0xFFFD);
      // Skipping one byte per failure turns each bad byte into its own U+FFFD and retries decoding
      // at the next byte.
      ++pos;
    } else {
      out += c;
      pos += static_cast<size_t>(used);
    }
  }
  return out;
}

}  // namespace platform
