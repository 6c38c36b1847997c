// The sample data as the game reads it: every file is read once by the reader
// the game reads it with and reads without a fault; and a copy of the sample
// whose screen descriptions, levels, tables and scenes are damaged (cut to
// half, or garbled in the middle) still starts and goes through every one of
// them without a crash or a fatal error, naming each description, scene and
// table it cannot read; and the program itself, started on copies of the
// sample with one file of each kind damaged (scripts, the manifest, the
// strings, pictures, sounds, fonts and music too), either draws its screens or
// says which file it could not use, and never dies of a signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "campaign/GameController.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"
#include "game/balance/BalanceLevel.h"
#include "game/base/GameBase.h"
#include "game/board/Mach3Level.h"
#include "game/ispy/ISpyField.h"
#include "game/puzzle/PuzzleLevel.h"
#include "game/words/WordsLevel.h"
#include "graphics/Image.h"
#include "graphics/ImageLib.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Present.h"
#include "platform/Window.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"
#include "resources/XMLParser.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectContainer.h"
#include "scene/SceneObject.h"
#include "ui/MenuController.h"
#include "ui/MenuFactory.h"
#include "ui/MenuWidget.h"
#include "util/Common.h"
#include "widgets/WidgetManager.h"
#include "../ChildProcess.h"
#include "../GameTestSetup.h"

namespace Kite {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(KITE_SOURCE_DIR) / "gamedata";

// The files below root/folder (and its sub-folders) with the extension, as
// paths relative to root, in order.
std::vector<std::string> Files(const fs::path& root, const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    if (entry.is_regular_file() && entry.path().extension() == extension)
      files.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Whether the XML file reads to its end without a syntax error.
bool ReadsAsXml(const std::string& path) {
  XMLParser parser;
  if (!parser.OpenFile(path)) return false;
  XMLItem item;
  while (parser.NextItem(item)) {
  }
  return !parser.HasError();
}

std::vector<std::string> ManifestGroups(const std::string& path) {
  std::vector<std::string> groups;
  XMLParser parser;
  parser.OpenFile(path);
  XMLItem item;
  while (parser.NextItem(item)) {
    if (item.IsStart() && item.value == L"Resources") groups.push_back(WStringToString(item.GetAttribute(L"id")));
  }
  return groups;
}

// What the program writes to standard error while it lives.
class ErrorOutput {
 public:
  ErrorOutput() {
    std::fflush(stderr);
    mFile = std::tmpfile();
    mSaved = dup(2);
    if (mFile != nullptr) dup2(fileno(mFile), 2);
  }
  ~ErrorOutput() { Stop(); }
  std::string Stop() {
    if (mSaved >= 0) {
      std::fflush(stderr);
      dup2(mSaved, 2);
      close(mSaved);
      mSaved = -1;
      if (mFile != nullptr) {
        std::rewind(mFile);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, mFile)) > 0;) mText.append(buffer, n);
        std::fclose(mFile);
        mFile = nullptr;
      }
    }
    return mText;
  }

 private:
  std::FILE* mFile = nullptr;
  int mSaved = -1;
  std::string mText;
};

// A game started headless on a data folder, with the profile of a player who
// has played before (so no name is asked).
class SampleDataTest : public ::testing::Test {
 protected:
  void StartGame(const fs::path& data) {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::SetManualClock(100000);
    platform::InterceptMessageBoxes(true);
    ASSERT_FALSE(home.path().empty());
    app = new GameApp();
    app->mCmdLineParsed = true;
    const std::string profiles = home.path() + "/" + app->mCompanyName + "/" + app->mProductName + "/profiles";
    fs::create_directories(profiles);
    std::ofstream(profiles + "/profile0.xml") << "<profile name=\"Tester\"/>";
    app->mProgramFolder = data.string();
    app->mMuteOnLostFocus = false;
    app->Init();
    ASSERT_TRUE(app->mInitialized);
    app->mLoopRunning = true;
    resources = app->mResourceManager;
    menus = MenuController::instance();
  }
  void TearDown() override {
    if (app != nullptr) {
      app->mLoopRunning = false;
      delete app;
    }
    workingFolder.Return();
    platform::InterceptMessageBoxes(false);
    platform::ResetWindowSystem();
  }

  // A level played in its game screen, as the map starts one.
  GameBase* PlayLevel(const std::string& screen, const std::string& level) {
    GameController::instance()->SetLevelName(level);
    menus->Activate(screen, false, false);
    auto* game = dynamic_cast<GameBase*>(menus->FindMenu(screen));
    if (game != nullptr) {
      for (int i = 0; i < 3; ++i) {
        app->TryUpdate();
        app->mWidgetManager->UpdateFrameF(1.0f);
      }
    }
    return game;
  }

  testsetup::WorkingFolder workingFolder;
  testsetup::ScratchFolder home{"kite-sample-home"};
  testsetup::DataHome dataHome{home.path()};
  testsetup::TestClockAndSettings clockAndSettings;
  GameApp* app = nullptr;
  ResourceManager* resources = nullptr;
  MenuController* menus = nullptr;
};

// The game screen that plays the levels of each folder.
struct LevelKind {
  const char* folder;
  const char* screen;
};
const LevelKind kLevelKinds[] = {{"mach3", "Mach3Game"},   {"ispy", "ISpyGame"},
                                 {"words", "WordsGame"},   {"puzzle", "PuzzleGame"},
                                 {"balance", "BalanceGame"}};

TEST_F(SampleDataTest, EveryFileReadsWithTheReaderTheGameUses) {
  StartGame(kSample);
  // The manifest's every group, and then every record in it loaded.
  for (const std::string& group : ManifestGroups("properties/resources.xml")) {
    EXPECT_TRUE(resources->LoadGroup(group)) << group << ": " << resources->GetErrorText();
  }
  for (const auto* map : {&resources->GetImageMap(), &resources->GetSoundMap(), &resources->GetFontMap()}) {
    for (const auto& [id, record] : *map) {
      if (!record->mFromProgram) {
        EXPECT_TRUE(record->IsLoaded()) << id;
      }
    }
  }
  // Every picture, the fonts' included, also when the code loads it by its path.
  std::vector<std::string> pictures = Files(".", "data/images", ".png");
  for (const char* extension : {".tga", ".jpg", ".gif"}) {
    for (const std::string& file : Files(".", "data/images", extension)) pictures.push_back(file);
  }
  for (const std::string& file : Files(".", "data/fonts", ".png")) pictures.push_back(file);
  for (const std::string& file : pictures) {
    ImageLib::Image* image = ImageLib::LoadImageFile(file);
    EXPECT_NE(image, nullptr) << file;
    if (image != nullptr) {
      EXPECT_GT(image->GetWidth(), 0) << file;
    }
    delete image;
  }
  // Screens: the description through the game's factory, the script compiles.
  MenuFactory* factory = MenuFactory::instance();
  for (const std::string& file : Files(".", "data/screens", ".xml")) {
    EXPECT_TRUE(ReadsAsXml(file)) << file;
    const std::string name = fs::path(file).stem().string();
    ErrorOutput errors;
    MenuWidget* menu = factory->CreateMenu(name);
    EXPECT_NE(menu, nullptr) << name;
    if (menu != nullptr) factory->DestroyMenu(menu);
    EXPECT_EQ(errors.Stop(), "") << name;
  }
  std::vector<std::string> scripts = Files(".", "data/screens", ".lua");
  scripts.push_back("data/scripts/GameApp.lua");
  for (const std::string& file : scripts) {
    lua_State* state = luaL_newstate();
    EXPECT_EQ(luaL_loadfile(state, file.c_str()), 0) << file << ": " << lua_tostring(state, -1);
    lua_close(state);
  }
  // Scenes, with the pictures, fonts and sounds of their groups.
  for (const std::string& file : Files(".", "data/scenes", ".xml")) {
    AnimationWidget scene;
    EXPECT_TRUE(scene.LoadAnimation(file)) << file;
    EXPECT_TRUE(scene.LoadResourceGroup()) << file << " (" << scene.resourceGroup << ")";
    scene.ResolveResources();
    EXPECT_NE(scene.GetRoot().GetFirstChild(), nullptr) << file;
  }
  // The tables.
  EXPECT_TRUE(ReadsAsXml("data/xml/prices.xml"));
  ASSERT_TRUE(Prices::instance()->Load("data/xml/prices.xml"));
  EXPECT_FALSE(Prices::instance()->bundles.empty());
  EXPECT_TRUE(ReadsAsXml("data/xml/town.xml"));
  ASSERT_TRUE(Town::instance()->Load());
  EXPECT_GT(Town::instance()->GetBuilding(1)->LevelCount(), 0);
  EXPECT_TRUE(ReadsAsXml("data/xml/effects.xml"));
  ASSERT_TRUE(EffectContainer::instance()->Load("data/xml/effects.xml", ""));
  EXPECT_GT(EffectContainer::instance()->GetEffectCount(), 0u);
  StringManager* strings = StringManager::instance();
  ASSERT_NE(strings, nullptr);
  EXPECT_TRUE(strings->LoadFile("properties/strings.csv"));
  EXPECT_EQ(strings->GetString("IDS_TITLE", L""), L"Tamberlow");
  // Levels: by their readers, and each played in its game screen.
  for (const LevelKind& kind : kLevelKinds) {
    for (const std::string& file : Files(".", std::string("data/levels/") + kind.folder, ".xml")) {
      EXPECT_TRUE(ReadsAsXml(file)) << file;
      const std::string folder = kind.folder;
      if (folder == "mach3") {
        Mach3Level level;
        EXPECT_TRUE(level.Load(file)) << file;
      } else if (folder == "ispy") {
        ISpyField field;
        EXPECT_TRUE(field.LoadLevel(file)) << file;
      } else if (folder == "words") {
        WordsLevel level;
        EXPECT_TRUE(level.Load(file)) << file;
      } else if (folder == "puzzle") {
        PuzzleLevel level;
        EXPECT_TRUE(level.Load(file)) << file;
      } else {
        BalanceLevel level;
        EXPECT_TRUE(level.Load(file)) << file;
      }
      ErrorOutput errors;
      EXPECT_NE(PlayLevel(kind.screen, fs::path(file).filename().string()), nullptr) << file;
      EXPECT_EQ(errors.Stop(), "") << file;
    }
  }
  EXPECT_TRUE(platform::TakeMessageBoxRecords().empty());
}

// Damage: the first half of the file, or its middle overwritten with bytes
// that end quotes, tags and entities and are no text.
std::string CutToHalf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }
std::string Garble(const std::string& bytes) {
  const std::string noise = "\"<&\x01\xff>/=\"";
  std::string damaged = bytes;
  const size_t at = damaged.size() / 2;
  damaged.replace(at, std::min(noise.size(), damaged.size() - at), noise);
  return damaged;
}

TEST_F(SampleDataTest, ADamagedCopyRunsAndNamesEveryFileItCannotRead) {
  struct Damage {
    const char* name;
    std::string (*apply)(const std::string&);
  };
  for (const Damage& damage : {Damage{"cut to half", CutToHalf}, Damage{"garbled", Garble}}) {
    SCOPED_TRACE(damage.name);
    testsetup::ScratchFolder copy("kite-damaged-sample");
    ASSERT_FALSE(copy.path().empty());
    const fs::path root = copy.path();
    fs::copy(kSample, root, fs::copy_options::recursive);
    std::vector<std::string> damaged = Files(root, "data/screens", ".xml");
    for (const char* folder : {"data/scenes", "data/xml", "data/levels"}) {
      for (const std::string& file : Files(root, folder, ".xml")) damaged.push_back(file);
    }
    for (const std::string& file : Files(root, "data/levels", ".map")) damaged.push_back(file);
    for (const std::string& file : damaged) {
      // The first screen stays whole: a game that cannot show one ends at
      // its start (the program's own tests show it).
      if (file == "data/screens/AnimateMenu.xml") continue;
      std::ifstream in(root / file, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      in.close();
      std::ofstream(root / file, std::ios::binary | std::ios::trunc) << damage.apply(bytes);
    }
    StartGame(root);
    // A file the parser cannot read to its end is named by what read it.
    auto expectNamed = [](const std::string& file, const std::string& said) {
      if (fs::path(file).extension() == ".xml" && ReadsAsXml(file)) return;
      EXPECT_NE(said.find(fs::path(file).filename().string()), std::string::npos)
          << file << " was not named; the game said: " << said;
    };
    MenuFactory* factory = MenuFactory::instance();
    for (const std::string& file : Files(".", "data/screens", ".xml")) {
      ErrorOutput errors;
      MenuWidget* menu = factory->CreateMenu(fs::path(file).stem().string());
      if (menu != nullptr) factory->DestroyMenu(menu);
      expectNamed(file, errors.Stop());
    }
    for (const std::string& file : Files(".", "data/scenes", ".xml")) {
      ErrorOutput errors;
      AnimationWidget scene;
      scene.LoadAnimation(file);
      scene.LoadResourceGroup();
      scene.ResolveResources();
      scene.Advance(0.5f);
      expectNamed(file, errors.Stop());
    }
    {
      ErrorOutput errors;
      Prices::instance()->Load("data/xml/prices.xml");
      expectNamed("data/xml/prices.xml", errors.Stop());
    }
    {
      ErrorOutput errors;
      Town::instance()->Load();
      expectNamed("data/xml/town.xml", errors.Stop());
    }
    {
      ErrorOutput errors;
      EffectContainer::instance()->Load("data/xml/effects.xml", "");
      expectNamed("data/xml/effects.xml", errors.Stop());
    }
    // A level keeps what could be read of it (the match-3 screen shows no
    // board for one it cannot use): its game screen, whose own description
    // is whole again here (a screen cut short shows only the widgets read
    // before the cut), comes up and runs.
    for (const LevelKind& kind : kLevelKinds) {
      const fs::path description = fs::path("data/screens") / (std::string(kind.screen) + ".xml");
      fs::copy_file(kSample / description, root / description, fs::copy_options::overwrite_existing);
    }
    for (const LevelKind& kind : kLevelKinds) {
      for (const std::string& file : Files(".", std::string("data/levels/") + kind.folder, ".xml")) {
        ErrorOutput errors;
        EXPECT_NE(PlayLevel(kind.screen, fs::path(file).filename().string()), nullptr) << file;
        EXPECT_EQ(menus->GetTop(), menus->FindMenu(kind.screen)) << file;
        errors.Stop();
      }
    }
    // Nothing needed ending the game.
    for (const auto& box : platform::TakeMessageBoxRecords()) ADD_FAILURE() << box.text;
    EXPECT_FALSE(app->mShutdownRequested);
    TearDown();
    app = nullptr;
  }
}

#ifdef TAMBERLOW_EXE
// The head of the file overwritten with bytes that end quotes, tags and
// entities and are no text: no reader gets past its first line.
std::string GarbleHead(const std::string& bytes) {
  const std::string noise = "\"<&\x01\xff>/=\"";
  std::string damaged = bytes;
  damaged.replace(0, std::min(noise.size(), damaged.size()), noise);
  return damaged;
}

// The program started headless on a copy of the sample with one file
// damaged, for 7 s of game time (past the logo, the curtain and the loading
// of the shared group and the tables): it ends by itself, not by a signal,
// and its last frame shows something other than black, or what it wrote to
// standard error (where the headless error box goes too) names the file.
TEST(DamagedSampleProgramTest, EachKindOfFileDamagedRunsOrIsNamed) {
  struct Case {
    const char* file;
    std::string (*damage)(const std::string&);
  };
  const Case cases[] = {
      {"properties/resources.xml", GarbleHead},      // the manifest: fatal
      {"properties/strings.csv", GarbleHead},        // texts: runs with what it reads
      {"data/scripts/GameApp.lua", GarbleHead},      // the main script: no first screen
      {"data/screens/LoadingMenu.lua", GarbleHead},  // a screen's script
      {"data/screens/AnimateMenu.xml", CutToHalf},   // the first screen's description
      {"data/screens/LoadingMenu.xml", Garble},
      {"data/scenes/logo.xml", GarbleHead},          // the first screen's scene
      {"data/xml/prices.xml", CutToHalf},            // the tables the loading screen reads
      {"data/xml/effects.xml", Garble},
      {"data/images/cursors/pointer.tga", GarbleHead},  // a picture of "Init": fatal
      {"data/images/scenes/emblem.png", GarbleHead},    // the logo's picture
      {"data/sounds/btn_down.wav", GarbleHead},         // a sound of "Sounds"
      {"data/fonts/main16.txt", GarbleHead},            // a font descriptor
      {"data/fonts/title32.png", GarbleHead},           // a font's picture
      {"data/music/music1.ogg", GarbleHead},            // the title's tune
  };
  testsetup::ScratchFolder scratch("kite-damaged-program");
  ASSERT_FALSE(scratch.path().empty());
  struct Run {
    const Case* c;
    fs::path folder;
    pid_t pid = 0;
  };
  std::vector<Run> runs;
  // All at once: each runs for its seconds of game time in real time.
  for (const Case& c : cases) {
    Run run{&c, fs::path(scratch.path()) / std::to_string(runs.size())};
    const fs::path data = run.folder / "data";
    fs::create_directories(run.folder / "home");
    fs::copy(kSample, data, fs::copy_options::recursive);
    ASSERT_TRUE(fs::exists(data / c.file)) << c.file;
    std::ifstream in(data / c.file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::ofstream(data / c.file, std::ios::binary | std::ios::trunc) << c.damage(bytes);

    const std::string home = (run.folder / "home").string();
    testsetup::Child program;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name.rfind("KITE_", 0) != 0 && name.rfind("XDG_", 0) != 0 && name.rfind("SDL_", 0) != 0)
        program.env.push_back(entry);
    }
    for (const std::string& e : std::vector<std::string>{"KITE_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KITE_RUN_MS=7000",
          "XDG_CONFIG_HOME=" + home, "XDG_DATA_HOME=" + home, "XDG_RUNTIME_DIR=" + home,
          "KITE_SCREENSHOT=" + (run.folder / "shot.png").string()})
      program.env.push_back(e);
    program.argv = {TAMBERLOW_EXE};
    program.cwd = data.string();
    program.out = (run.folder / "out.txt").string();
    program.err = (run.folder / "err.txt").string();
    run.pid = testsetup::StartChild(program);
    ASSERT_GT(run.pid, 0) << "cannot start " << TAMBERLOW_EXE << ": " << std::strerror(errno);
    runs.push_back(run);
  }
  for (Run& run : runs) {
    SCOPED_TRACE(run.c->file);
    // A run that does not end is a failure, not a hung suite.
    int status = 0;
    for (int waited = 0; waitpid(run.pid, &status, WNOHANG) == 0; waited += 10) {
      if (waited >= 120000) {
        kill(run.pid, SIGKILL);
        waitpid(run.pid, &status, 0);
        ADD_FAILURE() << "the program did not end within 120 s";
        break;
      }
      usleep(10000);
    }
    std::ifstream errIn(run.folder / "err.txt", std::ios::binary);
    const std::string err((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << err;
    bool drawn = false;
    std::unique_ptr<ImageLib::Image> shot(ImageLib::ReadPNG((run.folder / "shot.png").string()));
    if (shot != nullptr) {
      const size_t n = static_cast<size_t>(shot->width) * static_cast<size_t>(shot->height);
      drawn = std::any_of(shot->bits, shot->bits + n, [](uint32_t pixel) { return (pixel & 0xFFFFFF) != 0; });
    }
    // The manifest names sounds without their extension.
    const fs::path file(run.c->file);
    const std::string named = (file.parent_path() / file.stem()).generic_string();
    EXPECT_TRUE(drawn || err.find(named) != std::string::npos)
        << "neither drawn nor named; the program said:\n" << err;
  }
}
#endif

}  // namespace
}  // namespace Kite
