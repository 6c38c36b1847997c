/*
 * Parses attribute text into numbers, rectangles, points and colours. Strict integer and float
 * checks wrap the common string converters and also require at least one real digit. SplitTokens
 * breaks text on a set of separator characters, and the multi-value parsers read a fixed number of
 * tokens from it.
 */
#include "ui/AttributeValues.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "util/Common.h"
#include "util/Random.h"

namespace Kite {

namespace {

// Doubles beyond the float range become infinities instead of an undefined
// conversion.
float ToFloat(double d) {
  if (d > FLT_MAX) return HUGE_VALF;
  if (d < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(d);
}

// The NUL check is needed because strchr would otherwise match the terminator, which would make
// NUL a separator.
bool IsSeparator(char c, const char* separators) { return c != '\0' && std::strchr(separators, c) != nullptr; }

// The common parsers take a lone sign, a lone "0x" prefix or a lone point
// for 0; attribute values must hold at least one digit of their number.
template <typename C>
bool HasDigits(const std::basic_string<C>& text) {
  // Skips an optional "-" and then an "x" or "0x" prefix, and requires something after them. "-0x"
  // and "x" fail, while "-5" passes.
  size_t i = 0;
  if (i < text.size() && text[i] == C('-')) ++i;
  if (i < text.size() && (text[i] == C('x') || text[i] == C('X')))
    ++i;
  else if (i + 1 < text.size() && text[i] == C('0') && (text[i + 1] == C('x') || text[i + 1] == C('X')))
    i += 2;
  return i < text.size();  // the common parser has checked what the digits are
}

template <typename C>
bool StrictInt(const std::basic_string<C>& text, int32_t* value) {
  int32_t v = 0;
  bool ok = false;
  if constexpr (sizeof(C) == 1)
    ok = StringToInt(text, &v);
  else
    ok = WStringToInt(text, &v);
  ok = ok && HasDigits(text);
  // On failure the output is set to 0, not left as it was.
  if (value != nullptr) *value = ok ? v : 0;
  return ok;
}

template <typename C>
bool StrictDouble(const std::basic_string<C>& text, double* value) {
  double d = 0;
  bool ok = false;
  if constexpr (sizeof(C) == 1)
    ok = StringToDouble(text, &d);
  else
    ok = WStringToDouble(text, &d);
  // Requires an ASCII digit somewhere, so "." or "-" alone is rejected.
  ok = ok && std::any_of(text.begin(), text.end(), [](C c) { return c >= C('0') && c <= C('9'); });
  if (value != nullptr) *value = ok ? d : 0;
  return ok;
}

}  // namespace

void SplitTokens(const std::string& text, const char* separators, std::string* tokens, int maxTokens, int* count,
                 size_t maxLength) {
  // maxLength 0 means no limit, and maxTokens 0 means any number of tokens. tokens must have room
  // for maxTokens entries, and when it is null the tokens are only counted.
  const size_t end = (maxLength != 0 && text.size() > maxLength) ? maxLength : text.size();
  int n = 0;
  size_t i = 0;
  // A NUL in the text ends it, as it ends the C string the value is copied to.
  const size_t nul = text.find('\0');
  const size_t stop = nul < end ? nul : end;
  // Runs of separators count as one, so "1, 2,,3" with ", " gives three tokens.
  while (i < stop && (maxTokens == 0 || n < maxTokens)) {
    while (i < stop && IsSeparator(text[i], separators)) ++i;
    if (i >= stop) break;
    size_t j = i;
    while (j < stop && !IsSeparator(text[j], separators)) ++j;
    if (tokens != nullptr) tokens[n] = text.substr(i, j - i);
    ++n;
    i = j;
  }
  *count = n;
}

float RandomInRange(float a, float b) { return a + RandFloat(b - a); }

// Unlike StrictInt, this leaves *value untouched when parsing fails.
bool ParseInt(const std::string& text, int32_t* value) {
  int32_t v = 0;
  if (!StrictInt(text, &v)) return false;
  if (value != nullptr) *value = v;
  return true;
}

bool ParseIntW(const std::wstring& text, int32_t* value) {
  int32_t v = 0;
  if (!StrictInt(text, &v)) return false;
  if (value != nullptr) *value = v;
  return true;
}

bool ParseFloat(const std::string& text, float* value) {
  double d = 0;
  if (!StrictDouble(text, &d)) return false;
  if (value != nullptr) *value = ToFloat(d);
  return true;
}

bool ParseFloatW(const std::wstring& text, float* value) {
  double d = 0;
  if (!StrictDouble(text, &d)) return false;
  if (value != nullptr) *value = ToFloat(d);
  return true;
}

namespace {

template <int N>
bool ParseInts(const std::string& text, const char* separators, int32_t* targets) {
  std::string tokens[N];
  int count = 0;
  SplitTokens(text, separators, tokens, N, &count);
  // Splitting stops at N tokens, so extra text is ignored. "1 2 3" parses as the pair 1, 2.
  if (count < N) return false;
  for (int i = 0; i < N; ++i)
    if (!StrictInt(tokens[i], &targets[i])) return false;
  return true;
}

}  // namespace

bool ParseIntPair(const std::string& text, const char* separators, int32_t* pair) {
  return ParseInts<2>(text, separators, pair);
}

bool ParseRect(const std::string& text, const char* separators, Rect& rect) {
  // Starts from the current fields, so on failure the earlier fields are parsed, the failing one
  // is 0, and later fields keep their old values. "5 6 x 8" gives x 5, y 6, width 0 and the old
  // height.
  int32_t v[4] = {rect.x, rect.y, rect.width, rect.height};
  const bool ok = ParseInts<4>(text, separators, v);
  rect.x = v[0];
  rect.y = v[1];
  rect.width = v[2];
  rect.height = v[3];
  return ok;
}

bool ParseFloatPair(const std::string& text, const char* separators, float* pair) {
  std::string tokens[2];
  int count = 0;
  SplitTokens(text, separators, tokens, 2, &count);
  if (count < 2) return false;
  for (int i = 0; i < 2; ++i)
    if (!ParseFloat(tokens[i], &pair[i])) return false;
  return true;
}

bool ParseQuad(const std::string& text, const char* separators, KiteVector2* points) {
  std::string tokens[8];
  int count = 0;
  // The text is read only up to its first 127 characters. The eight tokens alternate x and y for
  // four points.
  SplitTokens(text, separators, tokens, 8, &count, 127);
  if (count < 8) return false;
  for (int i = 0; i < 8; ++i) {
    float v = 0;
    if (!ParseFloat(tokens[i], &v)) return false;
    if (i % 2 == 0)
      points[i / 2].x = v;
    else
      points[i / 2].y = v;
  }
  return true;
}

bool ParseHexColor(const std::string& text, Color& color) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // A "0x" prefix is skipped only if a hex digit follows it.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
      std::isxdigit(static_cast<unsigned char>(text[i + 2])))
    i += 2;
  uint32_t v = 0;
  // Reading stops at the first character that is not a hex digit. Digits beyond eight push the
  // oldest ones out of the 32-bit value.
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = text[i];
    const uint32_t digit = std::isdigit(static_cast<unsigned char>(c)) ? static_cast<uint32_t>(c - '0')
                                                                         : static_cast<uint32_t>(std::tolower(c) - 'a' + 10);
    v = (v << 4) | digit;
  }
  // The value is laid out as AARRGGBB, so "FF8000" gives red 255, green 128, blue 0 and alpha 0.
  // Empty text gives all zero, and the function always returns true.
  color.red = static_cast<int32_t>((v >> 16) & 0xFF);
  color.green = static_cast<int32_t>((v >> 8) & 0xFF);
  color.blue = static_cast<int32_t>(v & 0xFF);
  color.alpha = static_cast<int32_t>((v >> 24) & 0xFF);
  return true;
}

std::string StripQuery(const std::string& text) {
  // Keeps only the part before the first '?'.
  const size_t q = text.find('?');
  return q == std::string::npos ? text : text.substr(0, q);
}

}  // namespace Kite
