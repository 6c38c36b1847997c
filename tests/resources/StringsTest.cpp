/*
 * Tests for StringManager, which loads tab-separated key and value lines from memory or from files
 * and looks them up by key. The lookups cover fallbacks, repeated keys, line breaks, byte-order
 * marks and bytes that are not UTF-8. A manager becomes the shared instance, as the first test
 * checks, so each test resets that instance before its managers go away.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "resources/StringManager.h"

using namespace Kite;

namespace {

TEST(StringManager, LinesKeysAndBreaks) {
    StringManager s;
    // Only lowercase "<br>" becomes a newline, so CAPS keeps "<BR>". A later repeated key wins, a
    // line with no tab stores nothing, only the first tab splits the line, and a leading tab gives
    // the empty key.
    s.LoadText(L"TITLE\tLine one<br>Line two\nDUP\tfirst\nNAME\nTABS\ta\tb\nCAPS\tx<BR>y<b>\n\tempty key\nDUP\tlast");
    EXPECT_EQ(s.GetString("TITLE"), L"Line one\nLine two");
    EXPECT_EQ(s.GetString("DUP"), L"last");
    const std::wstring fallback = L"default";
    // Comparing addresses shows that a missing key returns a reference to the caller's own
    // fallback, not a copy of it.
    EXPECT_EQ(&s.GetString("NAME", fallback), &fallback);
    EXPECT_EQ(s.GetString("TABS"), L"a\tb");
    EXPECT_EQ(s.GetString("CAPS"), L"x<BR>y<b>");
    EXPECT_EQ(s.GetString(""), L"empty key");
    EXPECT_EQ(StringManager::instance(), &s);
    StringManager::reset_instance();
}

TEST(StringManager, FileWithBomAndCrLfMatchesPlainFile) {
    TempDir dir;
    // The same table with a UTF-8 byte-order mark and CR LF line ends must give the same values
    // and count as the plain file.
    dir.Write("a.csv", "\xEF\xBB\xBFK1\tv\xC3\xA9\r\nK2\tw\r\n");
    dir.Write("b.csv", "K1\tv\xC3\xA9\nK2\tw");
    StringManager a, b;
    ASSERT_TRUE(a.LoadFile(dir / "a.csv"));
    ASSERT_TRUE(b.LoadFile(dir / "b.csv"));
    EXPECT_EQ(a.GetString("K1"), L"v\u00e9");
    EXPECT_EQ(a.GetString("K1"), b.GetString("K1"));
    EXPECT_EQ(a.GetString("K2"), b.GetString("K2"));
    EXPECT_EQ(a.GetCount(), 2u);
    StringManager missing;
    EXPECT_FALSE(missing.LoadFile(dir / "none.csv"));
    EXPECT_EQ(missing.GetCount(), 0u);
    StringManager::reset_instance();
}

TEST(StringManager, ALatin1ByteCostsOneCharacterNotTheRestOfTheTable) {
    TempDir dir;
    dir.Write("s.csv", "K1\tone\nK2\tcaf\xE9\nK3\tthree\n");
    StringManager s;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s.LoadFile(dir / "s.csv"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.GetString("K2"), L"caf\uFFFD");
    EXPECT_EQ(s.GetString("K3"), L"three");
    EXPECT_EQ(err, dir / "s.csv" + ": line 2 holds bytes that are not UTF-8 (read as U+FFFD)\n");
    StringManager::reset_instance();
}

TEST(StringManager, ShippedTableHasTheTitle) {
    StringManager s;
    ASSERT_TRUE(s.LoadFile(std::string(KITE_SOURCE_DIR) + "/gamedata/properties/strings.csv"));
    EXPECT_FALSE(s.GetString("IDS_TITLE").empty());
    StringManager::reset_instance();
}

} // namespace
