/*
 * Holds the framework's text, number, path and system helpers. Narrow text becomes wide text
 * either through the C locale (mbstowcs) or through the UTF-8 decoder, which replaces bad bytes
 * instead of failing. EchoText uses its own UTF-8 check to escape bad bytes in messages. The
 * number parsers accept only a strict syntax and store 0 on failure. The cached Windows version
 * answers and the application data folder are the shared state, each read and written under its
 * own mutex.
 */
#include "util/Common.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <vector>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Win32.h"

namespace Kite {

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

std::mutex gAppDataMutex;
std::string gAppDataFolder;

}  // namespace

// ---------------------------------------------------------------- conversions

std::wstring StringToWString(const std::string& text) {
  // A null destination makes mbstowcs only count the wide characters. A result of (size_t)-1 means
  // the text does not convert in the current locale.
  const size_t n = std::mbstowcs(nullptr, text.c_str(), 0);
  if (n == static_cast<size_t>(-1)) return std::wstring();
  std::wstring result(n, L'\0');
  // n + 1 lets the terminating null land on the string's own terminator slot, so the result holds
  // exactly n characters.
  std::mbstowcs(result.data(), text.c_str(), n + 1);
  return result;
}

std::string WStringToString(const std::wstring& text) {
  const size_t n = std::wcstombs(nullptr, text.c_str(), 0);
  if (n == static_cast<size_t>(-1)) return std::string();
  std::string result(n, '\0');
  std::wcstombs(result.data(), text.c_str(), n + 1);
  return result;
}

std::wstring StringToUpper(const std::wstring& text) {
  std::wstring result(text);
  for (wchar_t& c : result) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return result;
}

std::string StringToUpperCopy(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string StringToLower(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::wstring StringToLower(const std::wstring& text) {
  std::wstring result(text);
  for (wchar_t& c : result) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return result;
}

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::wstring Trim(const std::wstring& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::iswspace(static_cast<wint_t>(text[begin]))) ++begin;
  while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

int32_t StrFindNoCase(const char* haystack, const char* needle) {
  if (haystack == nullptr || needle == nullptr) return -1;
  const size_t hayLen = std::strlen(haystack);
  const size_t needleLen = std::strlen(needle);
  if (needleLen > hayLen || hayLen == 0) return -1;
  // Every start from 0 to hayLen - needleLen is tried; for "Hello" and "LL" the compare first
  // succeeds at i = 2.
  for (size_t i = 0; i + needleLen <= hayLen; ++i) {
    size_t j = 0;
    while (j < needleLen && std::tolower(static_cast<unsigned char>(haystack[i + j])) ==
                                std::tolower(static_cast<unsigned char>(needle[j])))
      ++j;
    if (j == needleLen) return static_cast<int32_t>(i);
  }
  return -1;
}

bool StringLessNoCase(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

int32_t DecodeUtf8Char(const unsigned char* p, size_t n, wchar_t* out) {
  return platform::DecodeUtf8Char(p, n, out);
}

std::wstring DecodeUtf8(const char* bytes, size_t length, int32_t* badLine, int32_t* badLines) {
  std::wstring result;
  if (badLine != nullptr) *badLine = 0;
  if (badLines != nullptr) *badLines = 0;
  if (bytes == nullptr) return result;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t pos = 0;
  bool first = true;
  int32_t line = 1, lastBadLine = 0;
  while (pos < length) {
    wchar_t c = 0;
    int32_t used = DecodeUtf8Char(p + pos, length - pos, &c);
    // A return of 0 marks an invalid sequence. It becomes U+FFFD and only one byte is skipped, so
    // decoding restarts at the next byte.
    if (used == 0) {
      c = static_cast<wchar_t>(0xFFFD);
      used = 1;
      if (lastBadLine != line) {
        if (badLine != nullptr && *badLine == 0) *badLine = line;
        if (badLines != nullptr) ++*badLines;
        lastBadLine = line;
      }
    } else if (c == L'\n') {
      ++line;
    }
    pos += static_cast<size_t>(used);
    // A byte-order mark is dropped only as the very first character, so a later U+FEFF is kept. A
    // bad first byte also clears first.
    if (!(first && c == 0xFEFF)) result.push_back(c);
    first = false;
  }
  return result;
}

std::wstring DecodeUtf8File(const std::string& bytes, const std::string& fileName) {
  int32_t line = 0, lines = 0;
  std::wstring text = DecodeUtf8(bytes.data(), bytes.size(), &line, &lines);
  if (line > 0) {
    std::fprintf(stderr, "%s: line %d holds bytes that are not UTF-8 (read as U+FFFD)", fileName.c_str(), line);
    if (lines > 1) std::fprintf(stderr, ", as do %d more lines", lines - 1);
    std::fputc('\n', stderr);
  }
  return text;
}

std::wstring Utf8ToWString(const char* bytes, size_t length) { return DecodeUtf8(bytes, length); }
std::wstring Utf8ToWString(const std::string& text) { return DecodeUtf8(text.data(), text.size()); }

namespace {

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8SequenceAt(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  uint32_t code;
  // Leads C0 and C1 are refused outright because any two-byte sequence they start is overlong, so
  // only the three- and four-byte lengths need the overlong test below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  // Surrogate halves and values past U+10FFFF (an F4 lead with a high second byte) are refused
  // too. E0 80 80 is refused as overlong because its code, 0, is below 0x800.
  if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string EchoText(const std::string& text) {
  const size_t limit = 200;
  std::string kept = text;
  bool cut = false;
  if (text.size() > limit) {
    // When the limit falls inside a sequence, at steps back to the sequence's lead. For a
    // three-byte character on bytes 199 to 201, text[200] is a continuation byte, so 199 bytes are
    // kept.
    size_t at = limit;
    // Back to the start of the sequence the limit falls in (at most three bytes).
    while (at > limit - 3 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    kept = text.substr(0, at);
    cut = true;
  }
  // Bytes that are no UTF-8 would make the whole text unreadable: each shows as \xNN.
  std::string out;
  for (size_t i = 0; i < kept.size();) {
    const size_t n = Utf8SequenceAt(kept, i);
    if (n == 0) {
      // Each such byte is written as four characters, so the escaped output can be longer than the
      // 200-byte cut.
      out += StrFormat("\\x%02X", static_cast<unsigned char>(kept[i]));
      ++i;
    } else {
      out.append(kept, i, n);
      i += n;
    }
  }
  return cut ? out + "..." : out;
}

// ---------------------------------------------------------------- numbers

namespace {

template <typename C>
bool ParseInt(const std::basic_string<C>& text, int32_t* out) {
  // 0 is stored up front, which is the value callers see on every failure path.
  if (out) *out = 0;
  if (text.empty()) return false;
  uint32_t value = 0;
  bool negative = false;
  bool hex = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const C c = text[i];
    if (i == 0 && c == C('-')) {
      negative = true;
    } else if (i == 1 && value == 0 && !hex && (c == C('x') || c == C('X'))) {
      hex = true;
    } else if (c >= C('0') && c <= C('9')) {
      // Once hex is on, decimal digits also scale by 16: "0x1F" reads 1, then 1 * 16 + 15 = 31.
      value = value * (hex ? 16u : 10u) + static_cast<uint32_t>(c - C('0'));
    } else if (hex && c >= C('a') && c <= C('f')) {
      value = value * 16u + static_cast<uint32_t>(c - C('a') + 10);
    } else if (hex && c >= C('A') && c <= C('F')) {
      value = value * 16u + static_cast<uint32_t>(c - C('A') + 10);
    } else {
      return false;
    }
  }
  // Negation is done on the unsigned value and the cast brings it back: "-5" becomes 2^32 - 5,
  // which reads as -5.
  if (negative) value = 0u - value;
  if (out) *out = static_cast<int32_t>(value);
  return true;
}

template <typename C>
bool ParseDouble(const std::basic_string<C>& text, double* out) {
  if (out) *out = 0.0;
  if (text.empty()) return false;
  double value = 0.0;
  // Each fraction digit is weighted by factor, which shrinks tenfold per digit: "3.25" gives 3 +
  // 0.2 + 0.05.
  double factor = 0.1;
  bool negative = false;
  bool fraction = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const C c = text[i];
    if (i == 0 && c == C('-')) {
      negative = true;
    } else if (c == C('.') && !fraction) {
      fraction = true;
    } else if (c >= C('0') && c <= C('9')) {
      const int digit = static_cast<int>(c - C('0'));
      if (fraction) {
        value += digit * factor;
        factor /= 10.0;
      } else {
        value = value * 10.0 + digit;
      }
    } else {
      return false;
    }
  }
  if (out) *out = negative ? -value : value;
  return true;
}

}  // namespace

bool StringToInt(const std::string& text, int32_t* value) { return ParseInt(text, value); }
bool StringToInt(const std::string& text, int32_t& value) { return ParseInt(text, &value); }
bool WStringToInt(const std::wstring& text, int32_t* value) { return ParseInt(text, value); }
bool WStringToInt(const std::wstring& text, int32_t& value) { return ParseInt(text, &value); }
bool StringToDouble(const std::string& text, double* value) { return ParseDouble(text, value); }
bool StringToDouble(const std::string& text, double& value) { return ParseDouble(text, &value); }
bool WStringToDouble(const std::wstring& text, double* value) { return ParseDouble(text, value); }
bool WStringToDouble(const std::wstring& text, double& value) { return ParseDouble(text, &value); }

// ---------------------------------------------------------------- formatting

namespace {
// Output of up to 160 characters is formatted once on the stack. Longer output takes one more pass
// into a heap string.
constexpr int kStackLimit = 160;
constexpr int kHeapLimitStop = 1000000;
}  // namespace

std::string VFormat(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  char stackBuffer[kStackLimit + 1];
  va_list copy;
  // Each vsnprintf pass consumes its va_list, so every pass works on its own va_copy of args.
  va_copy(copy, args);
  const int n = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (n <= kStackLimit) return std::string(stackBuffer, static_cast<size_t>(n));
  // The C library tells the length, so one heap buffer of the right size does.
  std::string result(static_cast<size_t>(n), '\0');
  va_copy(copy, args);
  // size() + 1 counts the terminator slot, so vsnprintf writes all n characters.
  std::vsnprintf(result.data(), result.size() + 1, format, copy);
  va_end(copy);
  return result;
}

std::string StrFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = VFormat(format, args);
  va_end(args);
  return result;
}

std::wstring VFormatW(const wchar_t* format, va_list args) {
  if (format == nullptr) return std::wstring();
  wchar_t stackBuffer[kStackLimit + 1];
  va_list copy;
  va_copy(copy, args);
  int n = std::vswprintf(stackBuffer, kStackLimit + 1, format, copy);
  va_end(copy);
  if (n >= 0 && n <= kStackLimit) return std::wstring(stackBuffer, static_cast<size_t>(n));
  // vswprintf does not tell the needed length: double the limit until it fits.
  std::vector<wchar_t> heap;
  int limit = kStackLimit;
  do {
    // Limits run 320, 640 and so on up to 1,310,720, the first doubling at or past kHeapLimitStop,
    // so at most 13 heap passes are tried.
    limit *= 2;
    heap.assign(static_cast<size_t>(limit) + 1, L'\0');
    va_copy(copy, args);
    n = std::vswprintf(heap.data(), heap.size(), format, copy);
    va_end(copy);
    if (n >= 0 && n <= limit) return std::wstring(heap.data(), static_cast<size_t>(n));
  } while (limit < kHeapLimitStop);
  // When no pass fits, the last buffer is cut at its final slot and read up to its first null.
  heap.back() = L'\0';
  return std::wstring(heap.data());
}

std::wstring FormatWithOneText(const std::wstring& format, const std::wstring& argument) {
  std::wstring out;
  bool used = false;
  for (size_t i = 0; i < format.size(); ++i) {
    // A '%' at the very end has no next character and is copied as it is.
    if (format[i] != L'%' || i + 1 == format.size()) {
      out.push_back(format[i]);
      continue;
    }
    const wchar_t next = format[i + 1];
    if (next == L'%') {
      out.push_back(L'%');
      ++i;
    } else if (!used && (next == L's' || next == L'S')) {
      out += argument;
      used = true;
      ++i;
    } else if (!used && next == L'l' && i + 2 < format.size() && format[i + 2] == L's') {
      out += argument;
      used = true;
      i += 2;
    } else {
      // Any other '%' is copied, and the next character follows on the next turn. With the
      // argument "x", "%s and %s %d" gives "x and %s %d".
      out.push_back(L'%');
    }
  }
  return out;
}

std::wstring StrFormatW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring result = VFormatW(format, args);
  va_end(args);
  return result;
}

// ---------------------------------------------------------------- paths

std::string GetFileBaseName(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  // Only a dot after the last separator counts: "a.b/c" gives "c", and "c.tar.gz" gives "c.tar".
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetFileDir(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string RemoveTrailingSlash(const std::string& path) {
  if (!path.empty() && IsSep(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

std::string AddTrailingSlash(const std::string& path) {
  if (path.empty() || IsSep(path.back())) return path;
  return path + '\\';
}

std::string ResolvePath(const std::string& base, const std::string& relativeIn) {
  std::string rel = relativeIn;
  // A drive letter at the front marks an absolute path, which is returned unchanged.
  if (rel.size() >= 2 && rel[1] == ':') return rel;
  if (!rel.empty() && rel[0] == '/') return rel;  // rooted at the top folder: absolute already
  // The result uses '\' when either input holds one, else '/'. The other separator is rewritten at
  // the end.
  const char s = (base.find('\\') != std::string::npos || rel.find('\\') != std::string::npos) ? '\\' : '/';
  const char other = s == '\\' ? '/' : '\\';

  std::string drive;
  std::string d = base;
  if (d.size() >= 2 && d[1] == ':') {
    drive = d.substr(0, 2);
    d.erase(0, 2);
  }
  if (!d.empty() && !IsSep(d.back())) d += s;

  // Only leading segments are resolved. "." is dropped, ".." removes the last folder of d, and the
  // first ordinary segment is appended before the loop stops, leaving the rest of relative as
  // written. With an empty base nothing is resolved. For example, base "C:\games\data" with
  // relative "..\save\x.txt" gives "C:\games\save\x.txt".
  while (!d.empty()) {
    const size_t p = rel.find_first_of("\\/");
    if (p == std::string::npos) break;
    const std::string segment = rel.substr(0, p);
    rel.erase(0, p + 1);
    if (segment == ".") continue;
    if (segment == "..") {
      if (d.size() == 1) continue;  // the root folder has no parent: stay there
      // The search starts at size() - 2 to skip d's own trailing separator and find the one before
      // the last folder.
      const size_t q = d.find_last_of("\\/", d.size() - 2);
      const size_t start = q == std::string::npos ? 0 : q + 1;
      std::string last = d.substr(start);
      if (!last.empty() && IsSep(last.back())) last.pop_back();
      // When d already ends in "..", as for a base like "..\", another ".." is appended instead of
      // cancelling it.
      if (last == "..") {
        d += "..";
        d += s;
      } else {
        d.erase(start);
      }
      continue;
    }
    if (segment.empty()) {
      d += s;
      break;
    }
    d += segment;
    d += s;
    break;
  }

  std::string result = drive + d + rel;
  for (char& c : result)
    if (c == other) c = s;
  return result;
}

bool DoesFileExist(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  return ::stat(platform::FindFileNoCase(path).c_str(), &st) == 0;
}

void CreateDirectories(const std::string& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    // Each prefix that ends before a separator is created in turn, skipping the empty prefix of a
    // rooted path. A mkdir that fails because the folder exists is ignored like any other failure.
    if (IsSep(path[i]) && i > 0) ::mkdir(platform::FindFileNoCase(path.substr(0, i)).c_str(), 0777);
  }
  if (!path.empty()) ::mkdir(platform::FindFileNoCase(path).c_str(), 0777);
}

// ---------------------------------------------------------------- system

namespace {

// -1 unknown, else the cached answer.
int gIs9x = -1;
int gIsVista = -1;
std::mutex gVersionMutex;

// Asks first with the extended structure size and, when that is refused, again with the basic
// size.
bool QueryVersion(OSVERSIONINFOEXA* info) {
  std::memset(info, 0, sizeof *info);
  info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(info))) return true;
  std::memset(info, 0, sizeof *info);
  info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(info)) != 0;
}

}  // namespace

bool IsWindows9x() {
  std::lock_guard<std::mutex> lock(gVersionMutex);
  if (gIs9x < 0) {
    OSVERSIONINFOEXA info;
    // A failed query returns false without caching, so the next call asks again.
    if (!QueryVersion(&info)) return false;
    gIs9x = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
  }
  return gIs9x == 1;
}

bool IsWindowsVistaOrLater() {
  std::lock_guard<std::mutex> lock(gVersionMutex);
  if (gIsVista < 0) {
    OSVERSIONINFOEXA info;
    if (!QueryVersion(&info)) return false;
    gIsVista = info.dwMajorVersion > 5 ? 1 : 0;
  }
  return gIsVista == 1;
}

std::string GetAppDataFolder() {
  std::lock_guard<std::mutex> lock(gAppDataMutex);
  return gAppDataFolder;
}

void SetAppDataFolder(const std::string& path) {
  std::string value = path;
  // IsWindowsVistaOrLater takes and releases gVersionMutex before gAppDataMutex is locked, so the
  // two locks are never held together here. The trailing '\' is added only on Vista or later.
  if (IsWindowsVistaOrLater() && !value.empty() && !IsSep(value.back())) value += '\\';
  std::lock_guard<std::mutex> lock(gAppDataMutex);
  gAppDataFolder = value;
}

float VectorAngle(float x, float y) {
  const float length = std::sqrt(x * x + y * y);
  const float theta = std::acos(x / length);
  // acos gives 0 .. pi, and a positive y (downward on screen) is mirrored to 2*pi - theta. For (0,
  // 1), theta is pi/2 and the result is 3*pi/2.
  return y > 0.0f ? 6.2831855f - theta : theta;
}

void Ratio::Set(int32_t n, int32_t d) {
  int32_t a = n;
  int32_t b = d;
  // Euclid's algorithm leaves the greatest common divisor in a. Set(6, 4) runs 6 % 4 = 2, then 4 %
  // 2 = 0, so a is 2 and the ratio is 3/2. Set(0, 5) ends with a = 5 and gives 0/1.
  while (b != 0) {
    const int32_t t = a % b;
    a = b;
    b = t;
  }
  if (a == 0) {  // 0/0 has no reduced form; keep the numbers as given
    numerator = n;
    denominator = d;
    return;
  }
  numerator = n / a;
  denominator = d / a;
}

}  // namespace Kite
