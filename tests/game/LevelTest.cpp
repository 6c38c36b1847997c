// Level files: the shared reader (attribute order, nested sections, encoding,
// bad XML) and the match-3 level's fields, sections and defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game/board/Mach3Level.h"
#include "game/board/WeightedList.h"
#include "game/level/GameLevel.h"
#include "platform/Process.h"
#include "resources/XMLParser.h"

namespace {

using namespace Kite;

// Runs platform::InitProcess once, with argc 1, before any test in this binary.
class Utf8Locale : public ::testing::Environment {
 public:
  void SetUp() override {
    // argv needs writable char*, so the name is a local array, and the list ends with nullptr as C
    // convention requires.
    char arg0[] = "test_rules_level";
    char* argv[] = {arg0, nullptr};
    platform::InitProcess(1, argv);
  }
};
// The pointer is kept only so the registration runs during static initialization; gtest owns the
// environment object.
const auto* const kLocale = ::testing::AddGlobalTestEnvironment(new Utf8Locale);

// Records what the shared reader hands to a derived class.
class RecordingLevel : public GameLevel {
 public:
  // Counts resets so a test can check how many loads reached the reset step; each reset also
  // empties what was recorded.
  void Reset() override {
    ++resets;
    params.clear();
    children.clear();
  }
  // Keeps duplicates and keeps the order in which the reader supplies the pairs.
  void SetParam(const std::string& name, const std::string& value) override { params.emplace_back(name, value); }
  // Records the element name. The first test shows that after this returns false, nested start
  // elements are still offered one by one.
  bool ReadChild(XMLParser&, XMLItem& item) override {
    children.push_back(WStringToStringForTest(item.value));
    return false;
  }
  // Narrows each wide character by truncation, which is enough for the ASCII names used here.
  static std::string WStringToStringForTest(const std::wstring& w) { return std::string(w.begin(), w.end()); }

  int resets = 0;
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::string> children;
};

// The text is passed with an explicit size and no terminator, under a default name.
bool LoadText(GameLevel& level, const std::string& text, const std::string& name = "test.xml") {
  return level.LoadFromMemory(text.data(), text.size(), name);
}

// Attributes come back sorted by byte value, so the uppercase C comes before a and b. Every start
// element below level is offered in document order, depth-first.
TEST(GameLevelTest, AttributesArriveInNameOrderAndEveryNestedStartIsOffered) {
  RecordingLevel level;
  ASSERT_TRUE(LoadText(level, "<?xml version=\"1.0\"?>\n<level b=\"1\" a=\"2\" C=\"3\">"
                              "<task><item id=\"1\"/></task><other><deep/></other></level>"));
  const std::vector<std::pair<std::string, std::string>> expected = {{"C", "3"}, {"a", "2"}, {"b", "1"}};
  EXPECT_EQ(level.params, expected);
  EXPECT_EQ(level.children, (std::vector<std::string>{"task", "item", "other", "deep"}));
  EXPECT_EQ(level.resets, 1);
}

TEST(GameLevelTest, SecondLevelElementIsReadIntoTheSameObject) {
  RecordingLevel level;
  // Both level elements add to the same list without clearing it in between, so the two pairs
  // named a both stay.
  ASSERT_TRUE(LoadText(level, "<root><level a=\"1\"/><level a=\"2\" b=\"x\"/></root>"));
  const std::vector<std::pair<std::string, std::string>> expected = {{"a", "1"}, {"a", "2"}, {"b", "x"}};
  EXPECT_EQ(level.params, expected);
}

TEST(GameLevelTest, BytesAboveAsciiAreSingleByteCharacters) {
  // 0xC3 0xA9 is "é" in UTF-8; read as single bytes it is two characters.
  RecordingLevel level;
  // The leading EF BB BF is the UTF-8 byte order mark and does not appear in the value. Each of
  // the three bytes after name= becomes a character of its own.
  ASSERT_TRUE(LoadText(level, "\xEF\xBB\xBF<level name=\"\xC3\xA9\xE9\"/>"));
  ASSERT_EQ(level.params.size(), 1u);
  EXPECT_EQ(level.params[0].second, "\xC3\x83\xC2\xA9\xC3\xA9");  // U+00C3 U+00A9 U+00E9 as narrow UTF-8
}

TEST(GameLevelTest, MissingFileFailsAndBrokenXmlKeepsWhatWasRead) {
  RecordingLevel level;
  // Even a file that cannot be opened goes through the reset first, so what the previous load read
  // is cleared.
  EXPECT_FALSE(level.Load("/nonexistent/folder/level.xml"));
  EXPECT_EQ(level.resets, 1);

  // The load still returns true. Reading stops at the mismatched </y>, so x is the only child and
  // <z/> is never offered.
  ASSERT_TRUE(LoadText(level, "<level a=\"1\"><x></y><z/></level>"));
  EXPECT_EQ(level.params.size(), 1u);
  EXPECT_EQ(level.children, (std::vector<std::string>{"x"}));

  // Text with no XML in it returns true as well; the reset empties the params.
  ASSERT_TRUE(LoadText(level, "no xml at all"));
  EXPECT_TRUE(level.params.empty());
}

// What was wrong with the file read last: the reader keeps what it read
// either way, and says why a game should not play it.
TEST(GameLevelTest, TheReadFaultSaysWhatWasWrongWithTheFile) {
  // One level object is reused for every case, so each check also shows that the fault from the
  // case before has been replaced.
  struct Case {
    const char* name;
    std::string text;
    const char* fault;  // "" for none
  } cases[] = {
      {"whole", "<level a=\"1\"><x/></level>", ""},
      {"whole after a bad one", "<level/>", ""},
      {"cut inside a tag", "<level a=\"1\">\n<task>\n<item id=\"2", "is not well-formed XML: Unexpected End of File on line 3"},
      {"cut between elements", "<level a=\"1\">\n  <task>\n    <item id=\"2\"/>\n",
       "is not well-formed XML: Unexpected End of File: 'task' Not Closed on line 4"},
      {"mismatched end", "<level><x></y></level>", "is not well-formed XML: End 'y' Doesn't Match Start 'x' on line 1"},
      {"no level element", "<board a=\"1\"/>", "has no <level> element"},
      {"plain text", "no xml at all", "is not well-formed XML: Unexpected End of File on line 1"},
      {"empty", "", "has no <level> element"},
  };
  RecordingLevel level;
  for (const Case& c : cases) {
    // Loading from memory returns true for every case here; what went wrong is read separately
    // through GetReadFault.
    ASSERT_TRUE(LoadText(level, c.text)) << c.name;
    EXPECT_EQ(level.GetReadFault(), c.fault) << c.name;
  }
  // A file that cannot be opened is the only case here where loading returns false.
  EXPECT_FALSE(level.Load("/nonexistent/folder/level.xml"));
  EXPECT_EQ(level.GetReadFault(), "cannot be opened");
}

TEST(GameLevelTest, LoadReadsAFileOnDisk) {
  char pattern[] = "/tmp/kite-level-XXXXXX";
  // mkstemp creates and opens a file with a unique name, replacing XXXXXX in the pattern.
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  const std::string text = "<level q=\"7\"/>";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  RecordingLevel level;
  EXPECT_TRUE(level.Load(pattern));
  // The file is removed right after loading, before the checks on what was read.
  std::remove(pattern);
  ASSERT_EQ(level.params.size(), 1u);
  EXPECT_EQ(level.params[0].second, "7");
}

// ---------------------------------------------------------------- match-3 level

const char* const kFullLevel =
    "<level game_type=\"1\" cell_type=\"2\" map_name=\"hex.map\" color_count=\"5\" resource=\"3\" extra=\"9\">"
    "  <task><item id=\"27\" count=\"40\"/><item id=\"28\" count=\"0\"/><item id=\"x\" count=\"1\"/>"
    "        <note/><item id=\"5\" count=\"2\"/><item id=\"5\" count=\"7\"/></task>"
    "  <elements><element id=\"0\" image=\"IMAGE_A\"/><element id=\"5\" image=\"IMAGE_B\"/>"
    "            <element id=\"5\" image=\"IMAGE_C\"/><element id=\"q\" image=\"IMAGE_D\"/></elements>"
    "  <emitter period=\"15000\"><element id=\"18\" prob=\"2\"/><element id=\"21\" prob=\"1\"/>"
    "           <element id=\"22\" prob=\"z\"/></emitter>"
    "  <activity_bar up_speed=\"0.02\" down_speed=\"0.5\"><element id=\"21\" prob=\"4\"/></activity_bar>"
    "</level>";

// Values that are not numbers are dropped: item id x, element id q and prob z. For element id 5,
// the first image (IMAGE_B) is kept. The unknown attribute extra and the <note/> are ignored.
TEST(Mach3LevelTest, ReadsEveryField) {
  Mach3Level level;
  ASSERT_TRUE(LoadText(level, kFullLevel));
  EXPECT_EQ(level.GetGameType(), 1);
  EXPECT_EQ(level.GetCellType(), 2);
  EXPECT_EQ(level.GetMapName(), "hex.map");
  EXPECT_EQ(level.GetColorCount(), 5);
  EXPECT_EQ(level.GetResource(), 3);
  EXPECT_EQ(level.GetTask(), (ItemMap{{27, 40}, {5, 7}}));  // a count of 0 stores nothing; the later 5 wins
  EXPECT_EQ(level.GetElements(), (std::map<int32_t, std::string>{{0, "IMAGE_A"}, {5, "IMAGE_B"}}));
  EXPECT_EQ(level.GetEmitterPeriod(), 15000);
  // Ranges are cumulative: 18 with weight 2 covers [0, 2) and 21 with weight 1 covers [2, 3), so
  // the total is 3.
  const WeightedList& e = level.GetEmitterList();
  EXPECT_EQ(e.total, 3);
  ASSERT_EQ(e.entries.size(), 2u);
  EXPECT_EQ(e.entries[0].id, 18);
  EXPECT_EQ(e.entries[0].from, 0);
  EXPECT_EQ(e.entries[0].to, 2);
  EXPECT_EQ(e.entries[1].id, 21);
  EXPECT_EQ(e.entries[1].from, 2);
  EXPECT_EQ(e.entries[1].to, 3);
  EXPECT_FLOAT_EQ(level.GetUpSpeed(), 0.02f);
  EXPECT_FLOAT_EQ(level.GetDownSpeed(), 0.5f);
  EXPECT_EQ(level.GetActivityList().total, 4);
}

TEST(Mach3LevelTest, ResetClearsAllButCellTypeResourceAndSpeeds) {
  Mach3Level level;
  ASSERT_TRUE(LoadText(level, kFullLevel));
  // A second load with no attributes shows the values the reset restores.
  ASSERT_TRUE(LoadText(level, "<level/>"));
  EXPECT_EQ(level.GetGameType(), -1);
  EXPECT_EQ(level.GetMapName(), "");
  EXPECT_EQ(level.GetColorCount(), 1);
  EXPECT_TRUE(level.GetTask().empty());
  EXPECT_TRUE(level.GetElements().empty());
  EXPECT_EQ(level.GetEmitterList().total, 0);
  EXPECT_TRUE(level.GetEmitterList().entries.empty());
  EXPECT_EQ(level.GetEmitterPeriod(), 0);
  EXPECT_TRUE(level.GetActivityList().entries.empty());
  // Carried over from the level before.
  EXPECT_EQ(level.GetCellType(), 2);
  EXPECT_EQ(level.GetResource(), 3);
  EXPECT_FLOAT_EQ(level.GetUpSpeed(), 0.02f);
  EXPECT_FLOAT_EQ(level.GetDownSpeed(), 0.5f);
}

TEST(Mach3LevelTest, CarriedFieldsStartFromDefinedValues) {
  // Before any load, the fields that a reset keeps already hold defined defaults.
  Mach3Level level;
  EXPECT_EQ(level.GetCellType(), 0);
  EXPECT_EQ(level.GetResource(), 0);
  EXPECT_FLOAT_EQ(level.GetUpSpeed(), 0.01f);
  EXPECT_FLOAT_EQ(level.GetDownSpeed(), 0.01f);
  ASSERT_TRUE(LoadText(level, "<level game_type=\"0\"/>"));
  EXPECT_EQ(level.GetCellType(), 0);
  EXPECT_EQ(level.GetResource(), 0);
}

TEST(Mach3LevelTest, BadNumbersTakeTheirFallbacks) {
  Mach3Level level;
  ASSERT_TRUE(LoadText(level,
                       "<level game_type=\"one\" cell_type=\"1.5\" resource=\"\" map_name=\" a b \">"
                       "<emitter><element id=\"18\" prob=\"1\"/></emitter>"
                       "<activity_bar up_speed=\"fast\"/></level>"));
  // A value that is not a number gives 0, not the -1 of the reset. A partial number such as 1.5
  // also gives 0.
  EXPECT_EQ(level.GetGameType(), 0);
  EXPECT_EQ(level.GetCellType(), 0);
  EXPECT_EQ(level.GetResource(), 0);
  // The map name is stored exactly as written, spaces included.
  EXPECT_EQ(level.GetMapName(), " a b ");
  // An emitter with no period attribute gets kNoPeriod, yet its elements are still added.
  EXPECT_EQ(level.GetEmitterPeriod(), Mach3Level::kNoPeriod);
  EXPECT_EQ(level.GetEmitterList().total, 1);
  // A speed that is not a number leaves the constructed 0.01, and the speed that is not given
  // keeps it too.
  EXPECT_FLOAT_EQ(level.GetUpSpeed(), 0.01f);
  EXPECT_FLOAT_EQ(level.GetDownSpeed(), 0.01f);
}

TEST(Mach3LevelTest, ColorCountIsClampedWithAMessageNamingTheFile) {
  struct Case {
    const char* value;
    int32_t expected;
    bool message;
  };
  // Values from 1 to 15 pass without a message. Below 1, or not a number, becomes 1 with a
  // message; above 15 becomes 15 with a message.
  const Case cases[] = {{"5", 5, false}, {"1", 1, false}, {"15", 15, false}, {"0", 1, true},
                        {"-3", 1, true},  {"abc", 1, true}, {"16", 15, true}, {"99999", 15, true}};
  for (const Case& c : cases) {
    Mach3Level level;
    const std::string text = std::string("<level color_count=\"") + c.value + "\"/>";
    // Stderr is captured around the load only, and each case uses a fresh level.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadText(level, text, "data/levels/mach3/odd.xml"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(level.GetColorCount(), c.expected) << c.value;
    if (c.message) {
      EXPECT_NE(err.find("data/levels/mach3/odd.xml"), std::string::npos) << err;
      EXPECT_NE(err.find("color_count"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "") << c.value;
    }
  }
}

TEST(Mach3LevelTest, AForeignElementEndsAListSectionEarly) {
  // The <x/> ends the elements reader; the following element is then only
  // offered on its own and not read as part of the section. A task nested in
  // the broken section is still read by its own reader.
  Mach3Level level;
  ASSERT_TRUE(LoadText(level,
                       "<level><elements><element id=\"1\" image=\"A\"/><x/><element id=\"2\" image=\"B\"/>"
                       "<task><item id=\"3\" count=\"4\"/></task></elements>"
                       "<emitter period=\"5\"><element id=\"17\" prob=\"1\"/><activity_bar up_speed=\"0.3\">"
                       "<element id=\"19\" prob=\"2\"/></activity_bar></emitter>"
                       "<emitter period=\"9\"><element id=\"18\" prob=\"2\"/></emitter></level>"));
  // The element with id 2, which comes after <x/>, is not added.
  EXPECT_EQ(level.GetElements(), (std::map<int32_t, std::string>{{1, "A"}}));
  EXPECT_EQ(level.GetTask(), (ItemMap{{3, 4}}));
  // The activity bar that interrupted the emitter is read by its own reader
  // on the same item; the second emitter accumulates and sets the period.
  EXPECT_FLOAT_EQ(level.GetUpSpeed(), 0.3f);
  EXPECT_EQ(level.GetActivityList().total, 2);
  EXPECT_EQ(level.GetEmitterPeriod(), 9);
  // The first emitter's 17 with weight 1 covers [0, 1), and the second emitter's 18 with weight 2
  // covers [1, 3).
  EXPECT_EQ(level.GetEmitterList().total, 3);
  ASSERT_EQ(level.GetEmitterList().entries.size(), 2u);
  EXPECT_EQ(level.GetEmitterList().entries[1].from, 1);
}

// ---------------------------------------------------------------- weighted lists

TEST(WeightedListTest, RecordsTileTheTotalAndPickFindsThem) {
  // Append takes the weight first and then the id.
  WeightedList list;
  list.Append(50, 17);
  list.Append(0, 99);  // never drawn
  list.Append(50, 18);
  EXPECT_EQ(list.total, 100);
  // Draws from 0 to 49 fall on 17 and draws from 50 to 99 on 18; the zero-weight entry covers an
  // empty range.
  for (int32_t r = 0; r < 100; ++r) EXPECT_EQ(PickWeightedAt(list, r), r < 50 ? 17 : 18) << r;
  list.entries[0].disabled = 1;
  // A disabled entry yields 0. A draw equal to the total lies outside every range and also yields
  // 0.
  EXPECT_EQ(PickWeightedAt(list, 10), 0);
  EXPECT_EQ(PickWeightedAt(list, 100), 0);
}

TEST(WeightedListTest, PickWeightedDrawsFromTheCLibraryGenerator) {
  WeightedList empty;
  std::srand(7);
  const int first = std::rand();
  std::srand(7);
  EXPECT_EQ(PickWeighted(empty), 0);
  // Reseeding to 7 and getting the same first value shows that no rand call happened.
  EXPECT_EQ(std::rand(), first);  // a total of 0 draws nothing

  WeightedList list;
  list.Append(3, 20);
  list.Append(4, 21);
  std::srand(11);
  std::vector<int> draws;
  // With weights 3 and 4 the total is 7. The test rebuilds the same rand() % 7 sequence from seed
  // 11, so draws from 0 to 2 give 20 and the rest give 21.
  for (int i = 0; i < 50; ++i) draws.push_back(std::rand() % 7);
  std::srand(11);
  for (int r : draws) EXPECT_EQ(PickWeighted(list), r < 3 ? 20 : 21);
}

TEST(WeightedListTest, TotalsStopAtTheEndOfTheRange) {
  WeightedList list;
  list.Append(2147483000, 1);
  list.Append(2147483000, 2);
  // 2147483000 twice exceeds the int32 maximum 2147483647, so the total and the second entry's end
  // both stop at that maximum.
  EXPECT_EQ(list.total, 2147483647);
  EXPECT_EQ(list.entries[1].to, 2147483647);
  // The first entry ends at 2147483000, so 2147483646 falls in the second.
  EXPECT_EQ(PickWeightedAt(list, 2147483646), 2);
}

}  // namespace
