// The profile file: what it holds and how it reads back, how tolerant the
// reading is of unknown and malformed parts, and what it refuses (a file that
// is not a whole profile, numbers beyond 32 bits).
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>

#include "ProfileFixture.h"
#include "resources/XMLParser.h"
#include "ui/WidgetEx.h"
#include "util/Common.h"

namespace Kite {
namespace {

using ProfileFileTest = ProfileFixture;

TEST_F(ProfileFileTest, ASavedProfileLoadsBackExactly) {
  // Seed 0 gives the reference state; the saved file must equal ProfileText() byte for byte.
  FillCampaign();
  const std::string path = Path("profile0.xml");
  ASSERT_TRUE(SaveProfile(path));
  const std::string saved = Read(path);
  EXPECT_EQ(saved, ProfileText());

  // Everything changes, then the file brings it back.
  FillCampaign(5);
  app->mMusicVolume = 0.1;
  app->mSfxVolume = 0.9;
  app->mCustomCursorsEnabled = false;
  app->mIsWindowed = true;
  ASSERT_TRUE(LoadProfile(path));
  EXPECT_EQ(player->name, L"Ann \"&<>\" 0");
  EXPECT_EQ(player->items, (ItemMap{{0, 12}, {7, 40}, {14, 2}, {-3, -5}}));
  EXPECT_EQ(player->tutorials, (ItemMap{{0, 1}, {7, 1}}));
  // The flag pair holds the largest id and the smallest value of 32 bits, checking both ends of
  // the range.
  EXPECT_EQ(player->flags, (ItemMap{{1, 1}, {2147483647, -2147483647 - 1}}));
  EXPECT_EQ(map->currentRegion, 2);
  EXPECT_EQ(map->currentPoint, 3);
  ASSERT_NE(map->FindPoint(2, 1), nullptr);
  EXPECT_EQ(map->FindPoint(2, 1)->visits, 2);
  EXPECT_FALSE(map->FindPoint(1, 2)->enabled);
  EXPECT_TRUE(map->FindRegion(1)->completed);
  EXPECT_EQ(map->FindRegion(2)->visits, 2);
  EXPECT_EQ(town->decor, (ItemMap{{1, 1}, {4, 3}}));
  // FillCampaign sets each slot to its index mod 3, so slot 5 reads back 2.
  EXPECT_EQ(town->buildings[5].level, 2);
  EXPECT_EQ(market->stock, (ItemMap{{0, 20}, {7, 100}, {9, -6}}));
  EXPECT_EQ(objective->textId, "IDS_OBJ_REGION1");
  ASSERT_NE(objective->FindItem("obj_woodshop"), nullptr);
  EXPECT_EQ(objective->FindItem("obj_woodshop")->price, (ItemMap{{2, 5}}));
  EXPECT_FALSE(objective->FindItem("obj_woodshop")->payPrice);
  EXPECT_TRUE(objective->FindItem("obj_bridge")->completed);
  EXPECT_FALSE(objective->changed);
  // The application settings come from the profile's root attributes too.
  EXPECT_DOUBLE_EQ(app->mMusicVolume, 0.85);
  EXPECT_DOUBLE_EQ(app->mSfxVolume, 0.25);
  EXPECT_FALSE(app->mIsWindowed);
  EXPECT_TRUE(app->mCustomCursorsEnabled);
  // Written again, the file is the same byte for byte.
  EXPECT_EQ(ProfileText(), saved);
}

TEST_F(ProfileFileTest, TheFileIsIndentedXmlWithEveryPartInItsPlace) {
  FillCampaign();
  // With the stock empty, the market is written as a self-closing element, which the list below
  // checks.
  market->stock.clear();
  const std::string text = ProfileText();
  // rfind from position 0 matches only at the start. The file must begin with this root tag: the
  // name's quote, ampersand and angle brackets escaped, volumes with six decimals, and screen_mode
  // 1 for the non-windowed app.
  EXPECT_EQ(text.rfind("<profile name=\"Ann &quot;&amp;&lt;&gt;&quot; 0\" music_volume=\"0.850000\" "
                       "sfx_volume=\"0.250000\" screen_mode=\"1\" custom_cursor=\"1\">\r\n",
                       0),
            0u)
      << text;
  // Each line is indented one tab per depth and ends in CR LF. Item keys are written in numeric
  // order (-3 before 0). Region 1's point 2 has enabled 0 and visits 2 * 2 = 4, and building 8 has
  // level 8 mod 3 = 2.
  for (const char* line : {"\t<flags f1=\"1\" f2147483647=\"-2147483648\"/>\r\n",
                           "\t<items i-3=\"-5\" i0=\"12\" i7=\"40\" i14=\"2\"/>\r\n",
                           "\t<map region=\"2\" point=\"3\">\r\n",
                           "\t\t<region id=\"1\" enabled=\"1\" completed=\"1\" visits=\"1\">\r\n",
                           "\t\t\t<point id=\"2\" enabled=\"0\" visits=\"4\"/>\r\n",
                           "\t<town enabled=\"1\" d1=\"1\" d4=\"3\">\r\n",
                           "\t\t<building id=\"8\" level=\"2\"/>\r\n", "\t<market/>\r\n",
                           "\t\t<item id=\"obj_bridge\" text_id=\"IDS_OBJ_BRIDGE\" completed=\"1\" price_flag=\"1\">\r\n",
                           "\t\t\t<buildings b1=\"1\"/>\r\n", "</profile>\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // The trailing space keeps buildings elements out of the count. Every one of the nine slots is
  // written, those at level 0 included.
  size_t buildings = 0;
  for (size_t at = text.find("<building "); at != std::string::npos; at = text.find("<building ", at + 1)) ++buildings;
  EXPECT_EQ(buildings, 9u);
  // 'b' sorts before 'w', so obj_bridge comes first.
  EXPECT_LT(text.find("obj_bridge"), text.find("obj_woodshop"));  // items in byte order
}

TEST_F(ProfileFileTest, ReadingSkipsWhatItCannotUse) {
  struct Case {
    const char* what;
    const char* body;  // inside <profile name="P">
    // Runs after the load and takes the fixture, so it can read the campaign singletons.
    std::function<void(ProfileFileTest*)> check;
  };
  // In the items case, i7="0" drops for its zero value; ix, i8="abc", i and j1 drop for a bad id,
  // prefix or value; and i0x10 reads as hex 16. In the 32-bit case only -2147483648 fits, and a
  // later items element overwrites i1 with 5.
  const Case cases[] = {
      {"flags inside another element", "<extra><flags f3=\"4\"/></extra>",
       [](ProfileFileTest* t) { EXPECT_EQ(t->player->flags, (ItemMap{{3, 4}})); }},
      {"a zero, a bad id, a bad value, a hex id", "<items i7=\"0\" ix=\"1\" i8=\"abc\" i0x10=\"3\" i=\"2\" j1=\"1\"/>",
       [](ProfileFileTest* t) { EXPECT_EQ(t->player->items, (ItemMap{{16, 3}})); }},
      {"numbers beyond 32 bits", "<items i2147483648=\"1\" i1=\"4294967297\" i2=\"-2147483649\" i3=\"-2147483648\"/>",
       [](ProfileFileTest* t) { EXPECT_EQ(t->player->items, (ItemMap{{3, -2147483647 - 1}})); }},
      {"each occurrence applies", "<items i1=\"1\"/><items i2=\"2\" i1=\"5\"/>",
       [](ProfileFileTest* t) { EXPECT_EQ(t->player->items, (ItemMap{{1, 5}, {2, 2}})); }},
      {"buildings outside the nine slots", "<town enabled=\"1\"><building id=\"9\" level=\"4\"/>"
                                           "<building id=\"-1\" level=\"4\"/><building id=\"3\" level=\"7\"/>"
                                           "<building level=\"5\"/></town>",
       [](ProfileFileTest* t) {
         // Ids 9 and -1 fall outside the slots and the building without an id is skipped, so only
         // slot 3 takes its level. Every other slot reads 0 rather than FillCampaign's i mod 3.
         EXPECT_TRUE(t->town->enabled);
         for (int i = 0; i < Town::kBuildingCount; ++i)
           EXPECT_EQ(t->town->buildings[static_cast<size_t>(i)].level, i == 3 ? 7 : 0) << i;
       }},
      {"regions and points", "<map region=\"x\" point=\"4\"><region enabled=\"1\"><point id=\"1\" visits=\"3\"/></region>"
                             "<region id=\"5\" enabled=\"1\" visits=\"lots\"><point id=\"2\" enabled=\"1\" visits=\"99999999999\"/>"
                             "<point visits=\"1\"/></region><point id=\"7\" visits=\"1\"/></map>",
       [](ProfileFileTest* t) {
         // region="x" is not a number, so the current region keeps that value while point 4 is
         // read.
         EXPECT_EQ(t->map->currentRegion, 1);  // the reset's
         EXPECT_EQ(t->map->currentPoint, 4);
         ASSERT_NE(t->map->FindRegion(5), nullptr);
         EXPECT_TRUE(t->map->FindRegion(5)->enabled);
         // visits="lots" is not a number and 99999999999 overflows 32 bits; both leave 0.
         EXPECT_EQ(t->map->FindRegion(5)->visits, 0);
         ASSERT_NE(t->map->FindPoint(5, 2), nullptr);
         EXPECT_TRUE(t->map->FindPoint(5, 2)->enabled);
         EXPECT_EQ(t->map->FindPoint(5, 2)->visits, 0);
         // The point without an id under region 5 is skipped.
         EXPECT_EQ(t->map->FindRegion(5)->points.size(), 1u);
         // The records the profile before made are gone, and the region
         // without an id made none.
         EXPECT_EQ(t->map->FindRegion(1), nullptr);
         EXPECT_EQ(t->map->FindPoint(1, 7), nullptr);  // outside any region
       }},
      {"objective items", "<objective text_id=\"T\"><item text_id=\"lost\"><price i1=\"1\"/></item>"
                          "<item id=\"a\" completed=\"yes\" price_flag=\"0\"><price i1=\"2\" i2=\"x\"/>"
                          "<buildings b0=\"1\"/></item><price i9=\"9\"/></objective>",
       [](ProfileFileTest* t) {
         EXPECT_EQ(t->objective->textId, "T");
         // The item without an id is dropped with its price, and the price directly under the
         // objective belongs to no item.
         ASSERT_EQ(t->objective->items.size(), 1u);
         const ObjectiveItem* a = t->objective->FindItem("a");
         ASSERT_NE(a, nullptr);
         EXPECT_EQ(a->textId, "");
         // completed="yes" is not a number, so it stays false, and i2="x" is left out of the
         // price.
         EXPECT_FALSE(a->completed);
         EXPECT_FALSE(a->payPrice);
         EXPECT_EQ(a->price, (ItemMap{{1, 2}}));
         EXPECT_EQ(a->buildings, (ItemMap{{0, 1}}));
         EXPECT_FALSE(t->objective->changed);
       }},
      {"market stock may be negative", "<market i4=\"-3\"/>",
       [](ProfileFileTest* t) { EXPECT_EQ(t->market->stock, (ItemMap{{4, -3}})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a filled campaign, so an expected map holding only the file's entries
    // shows that loading clears a part before reading it.
    FillCampaign();
    const std::string path = Write("case.xml", std::string("<profile name=\"P\">") + c.body + "</profile>");
    ASSERT_TRUE(LoadProfile(path));
    EXPECT_EQ(player->name, L"P");
    c.check(this);
  }
}

// A change of player within one run: whatever the profile before held, the
// next one loads as into a fresh game and writes the same text. The map's
// records that a map screen binds stay (reset); those only a profile made go.
TEST_F(ProfileFileTest, AProfileLoadsTheSameWhateverWasLoadedBefore) {
  // The application's settings are the stub's own.
  const std::string stub = Write("stub.xml",
                                 "<profile name=\"B\" music_volume=\"0.5\" sfx_volume=\"0.5\" screen_mode=\"0\" "
                                 "custom_cursor=\"0\"><map><region id=\"4\"/></map></profile>");
  // The stub loaded first gives the text a fresh game renders for it.
  ASSERT_TRUE(LoadProfile(stub));
  const std::string fresh = ProfileText();
  FillCampaign();
  // operator[] creates region 9 and its point 1, records only a profile holds.
  map->regions[9].points[1].visits = 3;
  const std::string before = Path("before.xml");
  ASSERT_TRUE(SaveProfile(before));
  ASSERT_TRUE(LoadProfile(before));
  // Loading the stub after the fuller profile must clear everything the fuller one brought, so the
  // text matches fresh.
  ASSERT_TRUE(LoadProfile(stub));
  EXPECT_EQ(ProfileText(), fresh);
  EXPECT_EQ(map->FindRegion(2), nullptr);

  // Bound records stay, reset: a region's centre, a point's button, a
  // special point.
  WidgetEx centre, button;
  ASSERT_TRUE(LoadProfile(before));
  // The widgets are locals; binding them makes region 2 and points (1,1) and (1,2) records a
  // screen holds.
  map->FindRegion(2)->centreWidget = &centre;
  map->FindPoint(1, 1)->widget = &button;
  map->FindPoint(1, 2)->special = true;
  ASSERT_TRUE(LoadProfile(stub));
  ASSERT_NE(map->FindRegion(2), nullptr);
  EXPECT_FALSE(map->FindRegion(2)->enabled);
  // Region 2 stays but reset: disabled and without its three points, none of which was bound.
  EXPECT_TRUE(map->FindRegion(2)->points.empty());
  ASSERT_NE(map->FindPoint(1, 1), nullptr);
  EXPECT_EQ(map->FindPoint(1, 1)->visits, 0);
  ASSERT_NE(map->FindPoint(1, 2), nullptr);
  // Of region 1's three points, the unbound point 0 went and the two bound ones stay.
  EXPECT_EQ(map->FindRegion(1)->points.size(), 2u);
  EXPECT_EQ(map->FindRegion(9), nullptr);
  // The map is a singleton shared with later tests, and centre and button die with this scope, so
  // the records pointing to them are cleared here.
  map->regions.clear();
}

// Objective texts are narrow and end where a NUL stands; a text ending in
// '/' would close its start tag in place ("<a b="x/">"), so it is written
// where that does no harm. Each text reads back as it was written.
TEST_F(ProfileFileTest, ObjectiveTextsRoundTripWhateverTheyEndIn) {
  // Each text is tried alone and with an item whose text also ends in '/', so both the objective's
  // tag and the item's tag are covered.
  for (const std::string text : {"IDS_GOAL/", "/", "a//", "IDS_GOAL"}) {
    for (const bool withItems : {false, true}) {
      SCOPED_TRACE(text + (withItems ? " with items" : ""));
      // Clearing first leaves only this round's text and item in the file.
      objective->Clear();
      objective->textId = text;
      if (withItems) objective->AddItem("gate", "IDS_GATE/", "");
      const std::string path = Path("objective.xml");
      ASSERT_TRUE(SaveProfile(path));
      ASSERT_TRUE(LoadProfile(path));
      EXPECT_EQ(objective->textId, text);
      EXPECT_EQ(objective->items.size(), withItems ? 1u : 0u);
      if (withItems) {
        EXPECT_EQ(objective->FindItem("gate")->textId, "IDS_GATE/");
      }
      // The reloaded state must render to the very bytes that were saved.
      EXPECT_EQ(ProfileText(), Read(path));
    }
  }
  // The text of a file holding a NUL ends there, and may end in '/'.
  using namespace std::string_literals;
  // The s suffix keeps the embedded NUL inside the string, so the written file truly holds it.
  const std::string nul = "<profile name=\"N\"><objective text_id=\"a/\0b\"><item id=\"x\"><buildingszb1/></item>"
                          "</objective></profile>"s;
  ASSERT_TRUE(LoadProfile(Write("nul.xml", nul)));
  // Reading stops at the NUL, leaving a/ with its trailing slash.
  EXPECT_EQ(objective->textId, "a/");
  const std::string saved = ProfileText();
  // Saving a/ and loading it again must keep the slash and item x.
  ASSERT_TRUE(LoadProfile(Write("saved.xml", saved)));
  EXPECT_EQ(objective->textId, "a/");
  EXPECT_NE(objective->FindItem("x"), nullptr);
  EXPECT_EQ(ProfileText(), saved);
}

TEST_F(ProfileFileTest, VolumesStayInsideTheirRangeAndModesChangeOnlyWhenTheyDiffer) {
  struct Case {
    const char* attributes;
    double music, sfx;
    bool windowed, cursors;
    // The windowed values passed to SwitchScreenMode, one for each switch the load asked for.
    std::vector<bool> switches;
  };
  // Music 7 clamps to 1.0 and sfx -2 to 0.0, while abc and 1e999 leave the volume as it was.
  // screen_mode 0 on an already windowed app asks for no switch, and 2 asks for one to full
  // screen. custom_cursor 3 enables cursors, and x or an empty value changes nothing.
  const Case cases[] = {
      {"music_volume=\"7\" sfx_volume=\"-2\"", 1.0, 0.0, true, false, {}},
      {"music_volume=\"abc\" sfx_volume=\"0.5\" screen_mode=\"0\" custom_cursor=\"0\"", 0.6, 0.5, true, false, {}},
      {"music_volume=\"1e999\" screen_mode=\"2\" custom_cursor=\"3\"", 0.6, 0.7, false, true, {false}},
      {"screen_mode=\"x\" custom_cursor=\"\"", 0.6, 0.7, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    // Each case starts from the same settings and an empty switch list.
    app->mMusicVolume = 0.6;
    app->mSfxVolume = 0.7;
    app->mIsWindowed = true;
    app->mCustomCursorsEnabled = false;
    app->switches.clear();
    ASSERT_TRUE(LoadProfile(Write("v.xml", std::string("<profile name=\"V\" ") + c.attributes + "/>")));
    EXPECT_DOUBLE_EQ(app->mMusicVolume, c.music);
    EXPECT_DOUBLE_EQ(app->mSfxVolume, c.sfx);
    EXPECT_EQ(app->mIsWindowed, c.windowed);
    EXPECT_EQ(app->mCustomCursorsEnabled, c.cursors);
    EXPECT_EQ(app->switches, c.switches);
  }
}

// A file that is not a whole profile fails to load, whatever byte it ends
// at; a wrong root, an empty file and a parser error fail too.
TEST_F(ProfileFileTest, OnlyAWholeProfileLoads) {
  FillCampaign();
  const std::string whole = ProfileText();
  const std::string tail = "</profile>\r\n";
  // Cuts the file at every length from 0 to one byte short of the whole.
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::string path = Write("cut.xml", whole.substr(0, n));
    std::string why;
    const bool loaded = LoadProfile(path, &why);
    // whole ends in </profile> followed by CR LF, so at size - 2 and size - 1 only the CR LF or
    // the LF is lost. Every shorter cut must fail with a reason.
    if (n >= whole.size() - 2) {
      EXPECT_TRUE(loaded) << n;  // only the last line end is missing
    } else {
      ASSERT_FALSE(loaded) << "cut at " << n << " of " << whole.size();
      EXPECT_FALSE(why.empty());
    }
  }
  struct Case {
    const char* what;
    const char* text;
  };
  // A profile root nested in another root, an empty or text-only file, a mismatched end tag and a
  // byte the parser cannot decode each fail with a reason.
  const Case cases[] = {{"a wrong root", "<settings name=\"x\"><profile name=\"y\"/></settings>"},
                        {"nothing", ""},
                        {"text only", "profile"},
                        {"mismatched end", "<profile name=\"x\"><items i1=\"1\"></flags></profile>"},
                        {"an unknown encoding byte", "<profile name=\"\xff\"/>"}};
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(LoadProfile(Write("bad.xml", c.text), &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  EXPECT_FALSE(LoadProfile(Path("missing.xml")));
  // A whole stub loads (the name only).
  ASSERT_TRUE(LoadProfile(Write("stub.xml", "<profile name=\"S\"/>")));
  EXPECT_EQ(player->name, L"S");
  // The stub's load cleared the items FillCampaign set.
  EXPECT_TRUE(player->items.empty());
}

TEST_F(ProfileFileTest, LargeProfilesAndExtremeNumbersRoundTrip) {
  FillCampaign();
  // Ids run from -30000 in steps of 7, and values alternate i + 1 and -i. None is 0 (i = 0 gives
  // 1), since a zero value is dropped on reading.
  for (int i = 0; i < 10000; ++i) player->items[i * 7 - 30000] = i % 2 == 0 ? i + 1 : -i;
  // The region and point ids are the largest and smallest 32-bit values, each written in full and
  // read back.
  map->regions[2147483647].points[-2147483647 - 1].visits = 2147483647;
  const std::string path = Path("big.xml");
  ASSERT_TRUE(SaveProfile(path));
  const ItemMap items = player->items;
  player->items.clear();
  ASSERT_TRUE(LoadProfile(path));
  EXPECT_EQ(player->items, items);
  ASSERT_NE(map->FindPoint(2147483647, -2147483647 - 1), nullptr);
  EXPECT_EQ(map->FindPoint(2147483647, -2147483647 - 1)->visits, 2147483647);
  EXPECT_EQ(Read(path), ProfileText());
}

// A full disk: a file-size limit in a child process makes the save fail; the
// old file stays whole and the reason is told.
TEST_F(ProfileFileTest, ASaveThatCannotBeCompletedKeepsTheOldFile) {
  FillCampaign();
  const std::string path = Path("profile0.xml");
  ASSERT_TRUE(SaveProfile(path));
  const std::string before = Read(path);
  // The limit is set in a child, so the test process keeps its own file-size limit.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    // Half the old file's size, so a rewrite of the whole profile passes the limit.
    rlimit limit{static_cast<rlim_t>(before.size() / 2), static_cast<rlim_t>(before.size() / 2)};
    setrlimit(RLIMIT_FSIZE, &limit);
    // 300 more items make the new text larger than the old.
    for (int i = 0; i < 300; ++i) player->items[1000 + i] = i + 1;
    // Exit 0 means the save reported failure, as the parent expects; _exit skips the test
    // framework's exit handlers in the child.
    _exit(SaveProfile(path) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(path), before);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
  // A single regular file means the failed save left no temporary behind.
  EXPECT_EQ(files, 1u);
  // A folder that is not one fails at once.
  testing::internal::CaptureStderr();
  // A path under a regular file cannot be created, and the failure is reported on standard error.
  EXPECT_FALSE(SaveProfile(Path("profile0.xml/inside.xml")));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot save the profile"), std::string::npos);
}

TEST(ProfileIntTest, IntegersParseAsTheGameWritesThemAndRefuseOverflow) {
  struct Case {
    const wchar_t* text;
    bool ok;
    int32_t value;
  };
  // A minus may precede the digits, and 0x makes them hex (0x1F is 31), while -x10 reads as -16
  // and 0x alone as 0. A leading plus, a trailing space, a decimal point, an empty text, x1 and
  // anything beyond 32 bits fail. -2147483648 fits, while 0x80000000 (2147483648) does not.
  const Case cases[] = {{L"0", true, 0},           {L"-17", true, -17},        {L"0x1F", true, 31},
                        {L"-x10", true, -16},      {L"2147483647", true, 2147483647},
                        {L"-2147483648", true, -2147483647 - 1},           {L"2147483648", false, 0},
                        {L"-2147483649", false, 0}, {L"0x80000000", false, 0}, {L"99999999999999999999", false, 0},
                        {L"", false, 0},           {L"1 ", false, 0},          {L"+1", false, 0},
                        {L"1.5", false, 0},        {L"0x", true, 0},           {L"x1", false, 0}};
  for (const Case& c : cases) {
    // Starting at 99 shows that a failed parse sets the value to 0 instead of leaving it.
    int32_t value = 99;
    EXPECT_EQ(ParseProfileInt(c.text, value), c.ok) << WStringToString(c.text);
    EXPECT_EQ(value, c.value) << WStringToString(c.text);
  }
}

}  // namespace
}  // namespace Kite
