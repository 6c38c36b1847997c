// Readers of attribute texts shared by every data reader: integers, numbers,
// pairs, rectangles, hexadecimal colours and point lists. Each reports success
// and writes its targets only as its comment says; none throws.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "graphics/Rect.h"

namespace Kite {

// a + RandFloat(b - a): between a and b inclusive, also when b < a.
float RandomInRange(float a, float b);

// Strict integer text (optional '-', decimal digits, or hex after 0x); the
// target (when not null) is written only on success.
bool ParseInt(const std::string& text, int32_t* value);
bool ParseIntW(const std::wstring& text, int32_t* value);
// Strict number text (optional '-', digits, optional '.' and digits).
bool ParseFloat(const std::string& text, float* value);
bool ParseFloatW(const std::wstring& text, float* value);

// The text is cut into tokens at any character of separators (runs count as
// one, leading ones are skipped). Fewer tokens than needed: false, nothing
// written. Otherwise the tokens are parsed in order up to the first invalid
// one: the integer readers write each token through StringToInt (an invalid
// one becomes 0), the number readers leave an invalid token's target alone.
bool ParseIntPair(const std::string& text, const char* separators, int32_t* pair);
bool ParseFloatPair(const std::string& text, const char* separators, float* pair);
bool ParseRect(const std::string& text, const char* separators, Rect& rect);
// Eight numbers, four points; the text is read up to its first 127 characters.
bool ParseQuad(const std::string& text, const char* separators, KiteVector2* points);

// A hexadecimal AARRGGBB value (leading blanks and an 0x prefix allowed, read
// up to the first character that is no hex digit); always true. A text
// without hex digits gives (0, 0, 0, 0).
bool ParseHexColor(const std::string& text, Color& color);

// The text before the first '?', or the whole text.
std::string StripQuery(const std::string& text);

// strtok-style split at any character of separators; at most maxTokens
// tokens (0: all) of the text's first maxLength characters (0: all).
void SplitTokens(const std::string& text, const char* separators, std::string* tokens, int maxTokens, int* count,
                 size_t maxLength = 0);

}  // namespace Kite
