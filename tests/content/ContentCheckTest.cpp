// The content check finds each kind of fault it looks for: a copy of the
// sample data with the fixtures of data/faults laid over it (new screens,
// scenes, levels, a script and texts, each with one fault; "*.append" files
// go on the end of the sample's file of that name) and one picture of the
// manifest damaged is checked once, and every fault is reported by its rule
// on its file, and nothing else on those files. (That the sample itself
// passes is the test test_kitecheck_gamedata, the tool run on gamedata/.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ContentCheck.h"
#include "resources/XMLParser.h"
#include "util/Common.h"
#include "../GameTestSetup.h"

namespace Kite {
namespace {

namespace fs = std::filesystem;
using content::Finding;

const fs::path kSample = fs::path(KITE_SOURCE_DIR) / "gamedata";
const fs::path kFaults = fs::path(KITE_TEST_DATA) / "faults";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first picture of the manifest outside the group "Init" (whose pictures
// the game cannot start without): its path and id.
bool FirstPicture(const fs::path& manifest, std::string* path, std::string* id) {
  XMLParser parser;
  if (!parser.OpenFile(manifest.string())) return false;
  XMLItem item;
  std::string group, folder, prefix;
  while (parser.NextItem(item)) {
    if (!item.IsStart()) continue;
    const std::string element = WStringToString(item.value);
    if (element == "Resources") group = WStringToString(item.GetAttribute(L"id"));
    if (element == "SetDefaults") {
      folder = WStringToString(item.GetAttribute(L"path"));
      prefix = WStringToString(item.GetAttribute(L"idprefix"));
    }
    if (element == "Image" && group != "Init" && item.HasAttribute(L"id")) {
      *path = folder + "/" + WStringToString(item.GetAttribute(L"path"));
      *id = prefix + WStringToString(item.GetAttribute(L"id"));
      return true;
    }
  }
  return false;
}

struct Expected {
  const char* rule;
  const char* file;
  // Every one of these is in the message.
  std::vector<std::string> says;
};

bool Matches(const Finding& finding, const Expected& expected) {
  if (finding.rule != expected.rule || finding.file != expected.file) return false;
  for (const std::string& part : expected.says)
    if (finding.message.find(part) == std::string::npos) return false;
  return true;
}

TEST(ContentCheckTest, EachFaultOfTheFixturesIsFoundByItsRule) {
  testsetup::WorkingFolder workingFolder;
  testsetup::ScratchFolder copy("kite-content-check");
  ASSERT_FALSE(copy.path().empty());
  const fs::path root = copy.path();
  fs::copy(kSample, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::vector<std::string> fixtureFiles;
  for (const auto& entry : fs::recursive_directory_iterator(kFaults)) {
    if (!entry.is_regular_file()) continue;
    fs::path relative = fs::relative(entry.path(), kFaults);
    if (relative.extension() == ".append") {
      relative.replace_extension();
      std::ofstream(root / relative, std::ios::binary | std::ios::app) << Slurp(entry.path());
      continue;
    }
    ASSERT_FALSE(fs::exists(root / relative)) << relative << ": a fixture adds files, it replaces none";
    fs::create_directories((root / relative).parent_path());
    fs::copy_file(entry.path(), root / relative);
    fixtureFiles.push_back(relative.generic_string());
  }
  std::string picture, pictureId;
  ASSERT_TRUE(FirstPicture(root / "properties/resources.xml", &picture, &pictureId));
  ASSERT_TRUE(fs::exists(root / picture)) << picture;
  std::ofstream(root / picture, std::ios::binary | std::ios::trunc) << "not a picture";

  const std::vector<Finding> findings = content::CheckContent(root.string());

  const std::vector<Expected> expected = {
      // A text a screen, a script's dialog, a scene or a level shows, with a
      // character its font lacks.
      {"glyphs", "data/screens/CheckGlyphs.xml", {"sttSnow", "FONT_MAIN", "'\xe2\x98\x83'"}},
      {"glyphs", "data/screens/CheckGlyphs.xml", {"the tip of btnSnow", "tipInfo", "FONT_SMALL", "'\xe2\x98\x83'"}},
      {"glyphs", "data/levels/words/check_cafe.xml", {"GameTaskMenu?text=IDS_CHECK_SNOW", "'\xe2\x98\x83'"}},
      {"glyphs", "data/scripts/check_dialog.lua", {"YesNoDialog?text=IDS_CHECK_SNOW", "sttText", "'\xe2\x98\x83'"}},
      {"glyphs", "data/scenes/check_texts.xml", {"accent", "FONT_TITLE", "'\xc3\xa8'", "'\xc3\xbb'"}},
      {"glyphs", "data/levels/words/check_cafe.xml", {"word field", "'\xc3\x89'"}},
      // A track that starts after frame 0.
      {"scene-keys", "data/scenes/check_keys.xml", {"\"late\"", "frame 5"}},
      // Texts that do not fit their box or the screen.
      {"text-fit", "data/screens/CheckFit.xml", {"sttWide", "\"Unbreakablewordhere\"", "only 60 px"}},
      {"text-fit", "data/screens/CheckFit.xml", {"sttTall", "only 20 px"}},
      {"text-fit", "data/screens/CheckFit.xml", {"sttOver", "over one another"}},
      {"text-fit", "data/screens/CheckFit.xml", {"sttLow", "down its box of 24 px"}},
      {"text-fit", "data/screens/CheckFit.xml", {"the list lvwLow", "down its box of 30 px"}},
      {"text-fit", "data/screens/CheckFit.xml", {"sttOff", "off the 800 x 600 screen"}},
      {"text-fit", "data/scenes/check_texts.xml", {"narrow", "only 40 px"}},
      // A phrase the word field lays out with a word split across lines.
      {"text-fit", "data/levels/words/check_split.xml", {"word field", "\"BUTTERMILK\"", "\"BUTTERM\" / \"ILK\""}},
      // Names of what is not there, does not load or is not loaded there.
      {"references", "data/screens/CheckReferences.xml", {"IMAGE_CHECK_NOTHING", "does not declare"}},
      {"references", "data/screens/CheckReferences.xml", {"data/scenes/check_nothing.xml"}},
      {"references", "data/screens/CheckReferences.xml", {"IDS_CHECK_NOTHING", "string table lacks"}},
      {"references", "data/scenes/check_texts.xml", {"IMAGE_UI_PANEL", "not loaded where it shows", "Story"}},
      {"references", "data/scenes/check_texts.xml", {"data/music/check_broken.ogg", "does not load"}},
      {"references", "data/levels/puzzle/check_broken.xml", {"data/images/check/broken.png", "does not load"}},
      {"references", "properties/resources.xml", {pictureId, "does not load"}},
      // A level the game cannot play says so.
      {"levels", "data/levels/puzzle/check_broken.xml", {"check_broken.xml"}},
      // A match-3 task the screen shows no progress toward, by its item; the
      // resource counted otherwise than the level bar counts it; a map with
      // nothing under its cells.
      {"task", "data/levels/mach3/check_task.xml", {"item 31 (groups) x 10", "no progress toward"}},
      {"task", "data/levels/mach3/check_task.xml", {"item 33 (bonus items won) x 1", "no progress toward"}},
      {"task", "data/levels/mach3/check_task.xml", {"asks for 5 of the resource", "the 3 resource layers of its map"}},
      {"task", "data/levels/mach3/check_bare.xml", {"check_bare.map holds no resource layer"}},
      // A match-3 map whose starting pieces stand in a run, named by its
      // cells, or leave a full board without a move; a map that leaves
      // cells to be refilled is judged by its runs alone (check_rain.map).
      {"start-pieces", "data/levels/mach3/check_run.map",
       {"run at the cells (column,row) (0,0) (1,0) (2,0)", "swap rules on square cells", "check_run.xml"}},
      {"start-pieces", "data/levels/mach3/check_stuck.map", {"leave the player no move", "check_stuck.xml"}},
  };
  for (const Expected& e : expected) {
    bool found = false;
    for (const Finding& f : findings) found = found || Matches(f, e);
    std::string said;
    for (const Finding& f : findings)
      if (f.file == e.file) said += "\n  " + content::FormatFinding(f);
    EXPECT_TRUE(found) << e.rule << " on " << e.file << " not found; said of the file:" << said;
  }
  // What is said of the fixtures is what they were made for.
  for (const Finding& f : findings) {
    if (std::find(fixtureFiles.begin(), fixtureFiles.end(), f.file) == fixtureFiles.end()) continue;
    bool known = false;
    for (const Expected& e : expected) known = known || Matches(f, e);
    EXPECT_TRUE(known) << "unexpected: " << content::FormatFinding(f);
  }
}

TEST(ContentCheckTest, AFolderTheGameCannotStartOnIsSaid) {
  testsetup::WorkingFolder workingFolder;
  testsetup::ScratchFolder empty("kite-content-empty");
  ASSERT_FALSE(empty.path().empty());
  for (const std::string& folder : {empty.path(), empty.path() + "/none"}) {
    const std::vector<Finding> findings = content::CheckContent(folder);
    ASSERT_EQ(findings.size(), 1u) << folder;
    EXPECT_EQ(findings[0].rule, "start");
  }
}

}  // namespace
}  // namespace Kite
