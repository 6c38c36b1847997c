// Common string, number and path functions of the framework.
//
// Narrow strings are UTF-8 (the program runs in a UTF-8 C locale, see
// platform::InitProcess), wide strings are std::wstring.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kite {

// ---------------------------------------------------------------- conversions
// mbstowcs / wcstombs in the current C locale; an unconvertible text gives "".
std::wstring StringToWString(const std::string& text);
std::string WStringToString(const std::wstring& text);

std::wstring StringToUpper(const std::wstring& text);     // towupper on each character
std::string StringToUpperCopy(const std::string& text);   // toupper on each byte
std::string StringToLower(const std::string& text);       // tolower on each byte
std::wstring StringToLower(const std::wstring& text);     // towlower on each character
std::string Trim(const std::string& text);                // isspace at both ends
std::wstring Trim(const std::wstring& text);              // iswspace at both ends

// Index of the first match of needle in haystack ignoring case, else -1.
// An empty needle matches at 0 unless the haystack is empty.
int32_t StrFindNoCase(const char* haystack, const char* needle);

// strcasecmp(a, b) < 0. StringLessNoCaseCmp orders maps the same way.
bool StringLessNoCase(const std::string& a, const std::string& b);
struct StringLessNoCaseCmp {
  bool operator()(const std::string& a, const std::string& b) const { return StringLessNoCase(a, b); }
};

// Decodes one UTF-8 sequence from bytes (count bytes available): returns the
// number of bytes used, or 0 for an invalid, overlong or incomplete sequence.
int32_t DecodeUtf8Char(const unsigned char* bytes, size_t count, wchar_t* out);
// Decodes sequence after sequence; a byte that starts no valid sequence reads
// as U+FFFD and decoding goes on after it, so one stray Latin-1 byte costs one
// character, not the rest of the text. A leading byte-order mark is dropped.
// When given, badLine receives the line (from 1) of the first invalid byte, 0
// when there is none, and badLines the number of lines holding one.
std::wstring DecodeUtf8(const char* bytes, size_t length, int32_t* badLine = nullptr, int32_t* badLines = nullptr);
// DecodeUtf8 of a file's bytes that says on standard error which file and
// line held invalid bytes.
std::wstring DecodeUtf8File(const std::string& bytes, const std::string& fileName);
std::wstring Utf8ToWString(const char* bytes, size_t length);
std::wstring Utf8ToWString(const std::string& text);

// A text from outside (a command-line argument, a file name) as messages echo
// it: at most 200 bytes, cut before a UTF-8 sequence (never inside one), then
// "..."; a byte that is not part of a well-formed UTF-8 sequence shows as
// "\xNN" (its hexadecimal value).
std::string EchoText(const std::string& text);

// ---------------------------------------------------------------- numbers
// On success store the value and return true; on failure store 0 and return false.
// Integers: optional '-', decimal digits, or hexadecimal after an 'x' as second character
// ("0x1F", "-x1F"). Doubles: optional '-', digits, optional '.' and digits. Nothing else.
bool StringToInt(const std::string& text, int32_t* value);
bool StringToInt(const std::string& text, int32_t& value);
bool WStringToInt(const std::wstring& text, int32_t* value);
bool WStringToInt(const std::wstring& text, int32_t& value);
bool StringToDouble(const std::string& text, double* value);
bool StringToDouble(const std::string& text, double& value);
bool WStringToDouble(const std::wstring& text, double* value);
bool WStringToDouble(const std::wstring& text, double& value);

// ---------------------------------------------------------------- formatting
// printf formatting into a std::string. For wide formats the standard meanings
// hold: %ls is a wide string, %s (or %hs) a narrow one.
std::string VFormat(const char* format, va_list args);
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::wstring VFormatW(const wchar_t* format, va_list args);
std::wstring StrFormatW(const wchar_t* format, ...);
// The text of a localised format with the one argument put in place of its
// "%s" ("%ls", "%S"); "%%" gives "%", anything else stands as written, so a
// text from the string table never reads arguments that are not there.
std::wstring FormatWithOneText(const std::wstring& format, const std::wstring& argument);

// ---------------------------------------------------------------- paths
// '\' and '/' both separate components.
std::string GetFileBaseName(const std::string& path);  // "a/b/c.txt" -> "c"
std::string GetFileDir(const std::string& path);       // "a/b/c.txt" -> "a/b"
std::string RemoveTrailingSlash(const std::string& path);
std::string AddTrailingSlash(const std::string& path);  // adds '\' (empty stays empty)
// Resolves the leading "." and ".." segments of relative against base.
std::string ResolvePath(const std::string& base, const std::string& relative);
// Whether a file or folder exists on disk (letter case of the name is ignored
// where the exact name does not exist). Never looks into pak archives.
bool DoesFileExist(const std::string& path);
// Creates every folder of the path in turn; failures are ignored.
void CreateDirectories(const std::string& path);

// ---------------------------------------------------------------- system
bool IsWindows9x();
bool IsWindowsVistaOrLater();
std::string GetAppDataFolder();
void SetAppDataFolder(const std::string& path);

template <typename T>
void SafeDeleteArray(T*& pointer) {
  if (pointer != nullptr) {
    delete[] pointer;
    pointer = nullptr;
  }
}

// Angle of the vector (x, y) in radians, 0 .. 2*pi, growing counter-clockwise
// on screen (y down): 0 for (1, 0), 3*pi/2 for (0, 1), pi/2 for (0, -1).
float VectorAngle(float x, float y);
template <typename V>
float VectorAngle(const V& v) {
  return VectorAngle(static_cast<float>(v.x), static_cast<float>(v.y));
}

// A fraction kept reduced; 1/1 by default.
struct Ratio {
  int32_t numerator = 1;
  int32_t denominator = 1;

  Ratio() = default;
  Ratio(int32_t n, int32_t d) { Set(n, d); }
  void Set(int32_t n, int32_t d);

  bool operator==(const Ratio& other) const {
    return numerator == other.numerator && denominator == other.denominator;
  }
  bool operator!=(const Ratio& other) const { return !(*this == other); }
  bool operator<(const Ratio& other) const {
    return static_cast<int64_t>(numerator) * other.denominator <
           static_cast<int64_t>(other.numerator) * denominator;
  }
};

}  // namespace Kite
