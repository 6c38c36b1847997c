/*
 * Runs table cases through the string, number, UTF-8, formatting, path, disk and system helpers of
 * util/Common.h. Where a helper has a narrow and a wide form, both are fed the same cases and must
 * give the same result. A global environment calls platform::InitProcess once before the first
 * test. Disk tests each work in a fresh temporary folder that is removed afterwards.
 */
#include "util/Common.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Process.h"

namespace {

using namespace Kite;

// Registered through kLocale during static initialisation; gtest runs its SetUp before the first
// test.
class Utf8Locale : public ::testing::Environment {
 public:
  void SetUp() override {
    // arg0 is a writable array because argv holds char*, and argv ends in nullptr as main's does.
    char arg0[] = "test_common";
    char* argv[] = {arg0, nullptr};
    platform::InitProcess(1, argv);
  }
};
const auto* const kLocale = ::testing::AddGlobalTestEnvironment(new Utf8Locale);

struct IntCase {
  const char* text;
  bool ok;
  int32_t value;
};

// The accepted grammar is an optional '-', then decimal digits or hex digits after "0x", "0X" or
// "x". A lone "-" or "0x" reads as 0 and succeeds. A sign before "0x", a '+', spaces and trailing
// text are refused. Values past the int32 range wrap: 4294967295 gives -1 and 2147483648 gives
// INT32_MIN.
TEST(CommonNumbers, StringToIntAcceptsOnlyItsGrammar) {
  const IntCase cases[] = {
      {"123", true, 123},      {"-45", true, -45},     {"0x1F", true, 31},   {"0X1f", true, 31},
      {"-x1F", true, -31},     {"0", true, 0},         {"-", true, 0},       {"0x", true, 0},
      {"12a", false, 0},       {"1x2", false, 0},      {"-0x10", false, 0},  {"+5", false, 0},
      {" 5", false, 0},        {"5 ", false, 0},       {"", false, 0},       {"x1", false, 0},
      {"0xG", false, 0},       {"1.5", false, 0},      {"0x0x1", false, 0},  {"4294967295", true, -1},
      {"0xFFFFFFFF", true, -1}, {"2147483648", true, INT32_MIN},
  };
  for (const IntCase& c : cases) {
    // 77 is overwritten in every case, and with 0 when the text is refused.
    int32_t value = 77;
    EXPECT_EQ(StringToInt(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    int32_t wide = 77;
    EXPECT_EQ(WStringToInt(StringToWString(c.text), &wide), c.ok) << c.text;
    EXPECT_EQ(wide, c.value) << c.text;
  }
}

struct DoubleCase {
  const char* text;
  bool ok;
  double value;
};

// The accepted grammar is an optional '-' and digits with at most one '.', where either side may
// be empty, so ".5", "1." and "-" pass. Exponents, '+', commas, spaces and a second '-' are
// refused, and a refused text stores 0.0.
TEST(CommonNumbers, StringToDoubleAcceptsOnlyItsGrammar) {
  const DoubleCase cases[] = {
      {"3.25", true, 3.25}, {"-0.5", true, -0.5}, {".5", true, 0.5},    {"1.", true, 1.0},  {"-", true, 0.0},
      {"42", true, 42.0},   {"1e3", false, 0.0},  {"1.2.3", false, 0.0}, {"", false, 0.0},  {"+1", false, 0.0},
      {" 1", false, 0.0},   {"1,5", false, 0.0},  {"--1", false, 0.0},  {"0.125", true, 0.125},
  };
  for (const DoubleCase& c : cases) {
    double value = 9.0;
    EXPECT_EQ(StringToDouble(c.text, &value), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    double wide = 9.0;
    // The wide form takes its result by reference, not through a pointer.
    EXPECT_EQ(WStringToDouble(StringToWString(c.text), wide), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(wide, c.value) << c.text;
  }
}

TEST(CommonConversions, NarrowAndWideKeepNonAsciiText) {
  const std::string narrow = "Grüße, 東京 😀";
  const std::wstring wide = StringToWString(narrow);
  ASSERT_EQ(wide, std::wstring(L"Grüße, 東京 \U0001F600"));
  EXPECT_EQ(WStringToString(wide), narrow);
  // Bytes that are no UTF-8 give an empty text, not a crash.
  EXPECT_EQ(StringToWString(std::string("ab\xff\xfe")), L"");
  // A lone surrogate cannot be written as UTF-8.
  EXPECT_EQ(WStringToString(std::wstring(1, static_cast<wchar_t>(0xD800))), "");
  // Texts beyond the stack buffer size go through the heap.
  const std::string big(40000, 'a');
  // Each 'é' becomes two UTF-8 bytes, so 40000 wide characters give 80000 bytes.
  EXPECT_EQ(StringToWString(big).size(), 40000u);
  EXPECT_EQ(WStringToString(std::wstring(40000, L'é')).size(), 80000u);
}

// Up to 200 bytes are kept whole. A longer text is cut to 200 bytes with "..." added, and the cut
// moves back so that no multi-byte character is split.
TEST(CommonConversions, EchoTextCutsLongTextsOnACharacterBoundary) {
  EXPECT_EQ(EchoText("short"), "short");
  EXPECT_EQ(EchoText(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(EchoText(std::string(201, 'a')), std::string(200, 'a') + "...");
  // "é" is two bytes; the cut at 200 would fall inside the one at 199..200.
  const std::string text = std::string(199, 'a') + "\xC3\xA9" + std::string(50, 'b');
  EXPECT_EQ(EchoText(text), std::string(199, 'a') + "...");
}

// Bytes that are no UTF-8 are shown by their value, so that such a text is
// still seen in a message (and the rest of it with it).
TEST(CommonConversions, EchoTextShowsBytesThatAreNoUtf8) {
  // Bytes that are no UTF-8 are written as \xHH escapes and valid sequences are copied through, so
  // the echo always converts to a non-empty wide text.
  const struct {
    std::string text, echo;
  } cases[] = {
      {"-\xFF\xFEx", "-\\xFF\\xFEx"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"end\xC3", "end\\xC3"},                        // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\x80z", "\\x80z"},                            // a lone continuation byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EchoText(c.text), c.echo) << c.echo;
    EXPECT_FALSE(StringToWString(EchoText(c.text)).empty()) << c.echo;
  }
  // Long texts of such bytes are cut near the limit too (the cut looks back at
  // most three bytes for the start of a sequence).
  EXPECT_EQ(EchoText(std::string(300, '\x80')), [] {
    std::string s;
    for (int i = 0; i < 197; ++i) s += "\\x80";
    return s + "...";
  }());
}

// The wide StringToUpper also raises 'é'. Trim strips spaces, tabs and newlines from both ends, so
// a text of only those becomes empty.
TEST(CommonConversions, CaseAndTrim) {
  EXPECT_EQ(StringToUpper(std::wstring(L"abc é")), L"ABC É");
  EXPECT_EQ(StringToLower(std::string("AbC-1")), "abc-1");
  EXPECT_EQ(StringToUpperCopy("data\\Img.png"), "DATA\\IMG.PNG");
  EXPECT_EQ(Trim("  a b \t"), "a b");
  EXPECT_EQ(Trim(" \t\n "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim(std::wstring(L"\t x ")), L"x");
}

// StrFindNoCase returns the byte index of the first match or -1. An empty needle gives 0 in a
// non-empty text but -1 in an empty one. Texts that differ only in case are not less than each
// other.
TEST(CommonConversions, FindAndCompareWithoutCase) {
  EXPECT_EQ(StrFindNoCase("Hello World", "WORLD"), 6);
  EXPECT_EQ(StrFindNoCase("Hello", "lo"), 3);
  EXPECT_EQ(StrFindNoCase("Hello", "xyz"), -1);
  EXPECT_EQ(StrFindNoCase("Hello", ""), 0);
  EXPECT_EQ(StrFindNoCase("", ""), -1);
  EXPECT_EQ(StrFindNoCase("ab", "abc"), -1);
  EXPECT_TRUE(StringLessNoCase("apple", "BANANA"));
  EXPECT_FALSE(StringLessNoCase("Apple", "aPPLE"));
  EXPECT_FALSE(StringLessNoCase("b", "A"));
}

struct Utf8Case {
  std::string bytes;
  int used;
  uint32_t value;
};

// DecodeUtf8Char returns the number of bytes used, or 0 for a bad lead, a bad continuation, an
// overlong form, a surrogate, U+FFFE, U+FFFF or a short input. out is checked only when something
// was decoded.
TEST(CommonUtf8, DecodeOneCharacter) {
  const Utf8Case cases[] = {
      {"A", 1, 'A'},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\x80", 0, 0},              // continuation byte first
      {"\xFF", 0, 0},              // no such lead
      {"\xC0\x80", 0, 0},          // overlong
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x9F\xBF", 0, 0},      // overlong 3-byte form
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong 4-byte form
      {"\xED\xA0\x80", 0, 0},      // surrogate D800
      {"\xEF\xBF\xBE", 0, 0},      // FFFE
      {"\xEF\xBF\xBF", 0, 0},      // FFFF
      {"\xE2\x82", 0, 0},          // incomplete
      {"\xC3\x41", 0, 0},          // bad continuation
  };
  for (const Utf8Case& c : cases) {
    wchar_t out = 0;
    const int used = DecodeUtf8Char(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), &out);
    EXPECT_EQ(used, c.used) << testing::PrintToString(c.bytes);
    if (c.used > 0) {
      EXPECT_EQ(static_cast<uint32_t>(out), c.value);
    }
  }
  wchar_t out = 0;
  EXPECT_EQ(DecodeUtf8Char(reinterpret_cast<const unsigned char*>("A"), 0, &out), 0);
}

// Utf8ToWString drops a leading BOM and reads each bad byte as U+FFFD before going on, while
// DecodeUtf8 keeps a BOM found inside the text as U+FEFF.
TEST(CommonUtf8, BadBytesReadAsReplacementAndDecodingGoesOn) {
  const std::string text = "\xEF\xBB\xBFh\xC3\xA9llo\xFFrest";
  EXPECT_EQ(Utf8ToWString(text.data(), text.size()), L"h\u00e9llo\uFFFDrest");
  const std::string bomInside = "a\xEF\xBB\xBF";
  EXPECT_EQ(DecodeUtf8(bomInside.data(), bomInside.size()), std::wstring(L"a\uFEFF"));
  EXPECT_EQ(Utf8ToWString(std::string()), L"");

  struct Case {
    std::string bytes;
    std::wstring text;
    int32_t badLine, badLines;
  } cases[] = {
      {"caf\xE9\nnext", L"caf\uFFFD\nnext", 1, 1},                 // one Latin-1 e-acute
      {"a\nb\n\xE9\xE8\nc\xFF", L"a\nb\n\uFFFD\uFFFD\nc\uFFFD", 3, 2},  // two bad lines
      {"\xE2\x82z", L"\uFFFD\uFFFDz", 1, 1},                        // cut sequence: each byte
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD", 1, 1},              // an encoded surrogate
      {"ok\n\xC3\xA9", L"ok\n\u00e9", 0, 0},
  };
  // DecodeUtf8 reports the first line with bad bytes, counted from 1, and how many lines hold
  // them, or 0 and 0 when none do. A cut or surrogate sequence gives one U+FFFD per byte.
  for (const Case& c : cases) {
    int32_t line = -1, lines = -1;
    EXPECT_EQ(DecodeUtf8(c.bytes.data(), c.bytes.size(), &line, &lines), c.text) << testing::PrintToString(c.bytes);
    EXPECT_EQ(line, c.badLine) << testing::PrintToString(c.bytes);
    EXPECT_EQ(lines, c.badLines) << testing::PrintToString(c.bytes);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(DecodeUtf8File("a\nb\n\xE9\n\xE9", "data/x.txt"), L"a\nb\n\uFFFD\n\uFFFD");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "data/x.txt: line 3 holds bytes that are not UTF-8 (read as U+FFFD), as do 1 more lines\n");
  testing::internal::CaptureStderr();
  DecodeUtf8File("fine", "data/y.txt");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// 160 and 161 characters fall on either side of the stack buffer limit that the test's name refers
// to, and 300000 checks a result far past it.
TEST(CommonFormat, NarrowFormatAroundTheStackBufferLimit) {
  EXPECT_EQ(StrFormat("%d-%s", 12, "ab"), "12-ab");
  const std::string s160(160, 'x');
  const std::string s161(161, 'y');
  EXPECT_EQ(StrFormat("%s", s160.c_str()), s160);
  EXPECT_EQ(StrFormat("%s", s161.c_str()), s161);
  const std::string big(300000, 'z');
  EXPECT_EQ(StrFormat("<%s>", big.c_str()), "<" + big + ">");
  EXPECT_EQ(StrFormat("%s", ""), "");
}

// As in standard wide printf, %ls takes a wide text while %hs and %s take narrow ones.
TEST(CommonFormat, WideFormatUsesStandardConversions) {
  EXPECT_EQ(StrFormatW(L"%ls=%d", L"Größe", 5), L"Größe=5");
  EXPECT_EQ(StrFormatW(L"%hs|%s", "narrow", "also narrow"), L"narrow|also narrow");
  const std::wstring s160(160, L'é');
  const std::wstring s161(161, L'é');
  EXPECT_EQ(StrFormatW(L"%ls", s160.c_str()), s160);
  EXPECT_EQ(StrFormatW(L"%ls", s161.c_str()), s161);
  const std::wstring big(100000, L'q');
  EXPECT_EQ(StrFormatW(L"%ls!", big.c_str()), big + L"!");
}

struct PathCase {
  const char* in;
  const char* out;
};

// GetFileBaseName keeps what follows the last '/' or '\\' and drops the text from that part's last
// '.', so a dot in a folder name is ignored and a trailing separator gives "". GetFileDir keeps
// the text before the last separator, which is "" when there is none or only a leading one.
TEST(CommonPaths, BaseNameAndFolder) {
  const PathCase baseNames[] = {
      {"images/Button.png", "Button"}, {"c:\\data.old\\readme", "readme"}, {"archive.tar.gz", "archive.tar"},
      {"noext", "noext"},              {"a\\b/c.d", "c"},                   {"dir/", ""},
      {"a/b\\c.x/y", "y"},
  };
  for (const PathCase& c : baseNames) EXPECT_EQ(GetFileBaseName(c.in), c.out) << c.in;
  const PathCase dirs[] = {
      {"a/b/c.txt", "a/b"}, {"c.txt", ""}, {"c:\\x\\y.z", "c:\\x"}, {"a/b\\c", "a/b"}, {"/top", ""},
  };
  for (const PathCase& c : dirs) EXPECT_EQ(GetFileDir(c.in), c.out) << c.in;
  // RemoveTrailingSlash strips a single separator. AddTrailingSlash appends '\\' unless the text
  // already ends in either separator, and leaves an empty text empty.
  EXPECT_EQ(RemoveTrailingSlash("a/b/"), "a/b");
  EXPECT_EQ(RemoveTrailingSlash("a\\b\\"), "a\\b");
  EXPECT_EQ(RemoveTrailingSlash("a/b//"), "a/b/");
  EXPECT_EQ(RemoveTrailingSlash(""), "");
  EXPECT_EQ(AddTrailingSlash("a/b"), "a/b\\");
  EXPECT_EQ(AddTrailingSlash("a/b/"), "a/b/");
  EXPECT_EQ(AddTrailingSlash("a\\"), "a\\");
  EXPECT_EQ(AddTrailingSlash(""), "");
}

// Each leading "../" of rel removes the last folder of base; once base runs out the ".." is kept,
// and "/" is never climbed above. Only a leading "./" is dropped, and inner ".." stays as it is. A
// rel with a drive or a leading '/' is returned unchanged. A backslash in rel turns the joined
// path's separators to backslashes, as "a/b" + "x\\y" shows.
TEST(CommonPaths, ResolvePath) {
  struct Case {
    const char* base;
    const char* rel;
    const char* out;
  };
  const Case cases[] = {
      {"fonts/", "../images/x.png", "images/x.png"},
      {"c:\\game\\fonts", "..\\img\\x.png", "c:\\game\\img\\x.png"},
      {"a/b", "./c/../d", "a/b/c/../d"},
      {"", "x/y", "x/y"},
      {"", "x\\y", "x\\y"},
      {"a/b", "d:\\abs\\x", "d:\\abs\\x"},
      {"a/b", "x\\y", "a\\b\\x\\y"},
      {"../", "../x/y", "../../x/y"},
      {"a/b/c", "../../x", "a/x"},
      {"a", "../../x", "../x"},
      {"a/b", "/abs/x", "/abs/x"},
      {"a/b", ".//x", "a/b//x"},
      {"/", "../x/y", "/x/y"},
      {"a/b", "name", "a/b/name"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.base, c.rel), c.out) << c.base << " + " << c.rel;
}

// mkdtemp rewrites the pattern in place with a new directory's name, and TearDown removes that
// directory with everything in it.
class CommonDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kite-common-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mRoot = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(mRoot); }
  std::string mRoot;
};

// CreateDirectories accepts both separators, and DoesFileExist matches each part of the path
// without regard to case.
TEST_F(CommonDiskTest, CreateDirectoriesAndExistence) {
  CreateDirectories(mRoot + "\\one/Two\\three");
  EXPECT_TRUE(std::filesystem::is_directory(mRoot + "/one/Two/three"));
  std::ofstream(mRoot + "/one/Two/File.TXT") << "x";
  EXPECT_TRUE(DoesFileExist(mRoot + "/one/Two/File.TXT"));
  EXPECT_TRUE(DoesFileExist(mRoot + "\\ONE\\two\\file.txt"));
  EXPECT_FALSE(DoesFileExist(mRoot + "/one/Two/missing.txt"));
  EXPECT_FALSE(DoesFileExist(""));
  // An existing folder of another case is reused, not duplicated.
  CreateDirectories(mRoot + "/ONE/two/four");
  EXPECT_TRUE(std::filesystem::is_directory(mRoot + "/one/Two/four"));
  EXPECT_FALSE(std::filesystem::exists(mRoot + "/ONE"));
}

TEST(CommonSystem, VersionAndAppDataFolder) {
  EXPECT_FALSE(IsWindows9x());
  EXPECT_TRUE(IsWindowsVistaOrLater());
  // A backslash is added when the folder does not end in a separator, the doubled backslashes
  // inside are kept, and an empty folder stays empty.
  SetAppDataFolder("/home/u/.local/share\\\\Tamberlow");
  EXPECT_EQ(GetAppDataFolder(), "/home/u/.local/share\\\\Tamberlow\\");
  SetAppDataFolder("x/");
  EXPECT_EQ(GetAppDataFolder(), "x/");
  SetAppDataFolder("");
  EXPECT_EQ(GetAppDataFolder(), "");
}

TEST(CommonSystem, VectorAngleAndRatio) {
  const float pi = 3.14159265f;
  // The angle grows as y decreases, so (0, -1) gives π/2 and (0, 1) gives 3π/2. The overload takes
  // any struct with x and y.
  EXPECT_FLOAT_EQ(VectorAngle(1.0f, 0.0f), 0.0f);
  EXPECT_NEAR(VectorAngle(0.0f, 1.0f), 3 * pi / 2, 1e-5);
  EXPECT_NEAR(VectorAngle(0.0f, -1.0f), pi / 2, 1e-5);
  EXPECT_NEAR(VectorAngle(-1.0f, 0.0f), pi, 1e-5);
  struct V {
    float x, y;
  };
  EXPECT_NEAR(VectorAngle(V{1.0f, -1.0f}), pi / 4, 1e-5);

  // Ratio reduces by the greatest common divisor: 1280 and 720 share 80, which gives 16:9, and 0:5
  // becomes 0:1. Comparisons act on the reduced values.
  const int cases[][4] = {{800, 600, 4, 3}, {1024, 768, 4, 3}, {1280, 720, 16, 9}, {7, 5, 7, 5}, {0, 5, 0, 1}};
  for (const auto& c : cases) {
    const Ratio r(c[0], c[1]);
    EXPECT_EQ(r.numerator, c[2]);
    EXPECT_EQ(r.denominator, c[3]);
  }
  EXPECT_EQ(Ratio().numerator, 1);
  EXPECT_EQ(Ratio().denominator, 1);
  EXPECT_TRUE(Ratio(4, 3) == Ratio(8, 6));
  EXPECT_TRUE(Ratio(4, 3) < Ratio(16, 9));
}

// The pointer is nulled after the array is freed, so the second call gets nullptr and the pointer
// stays null.
TEST(CommonSystem, SafeDeleteArrayNullsThePointer) {
  int* p = new int[4];
  SafeDeleteArray(p);
  EXPECT_EQ(p, nullptr);
  SafeDeleteArray(p);
  EXPECT_EQ(p, nullptr);
}

// FormatWithOneText puts the text in place of the first %s, %ls or %S only. Later text conversions
// and every other conversion stay as written, "%%" becomes "%", and a lone trailing '%' is kept.
TEST(FormatWithOneTextTest, OnlyTheTextArgumentIsEverRead) {
  struct Case {
    const wchar_t* format;
    const wchar_t* out;
  };
  const Case cases[] = {{L"Welcome, %s!", L"Welcome, Ann!"}, {L"%ls and %s", L"Ann and %s"},
                        {L"%S", L"Ann"},                    {L"100%% %d %n %x %", L"100% %d %n %x %"},
                        {L"no argument", L"no argument"},   {L"", L""}};
  for (const Case& c : cases) EXPECT_EQ(FormatWithOneText(c.format, L"Ann"), c.out);
}

}  // namespace
