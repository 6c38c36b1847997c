// The real program, started headless as a child process: it starts, runs a
// bounded stretch of game time, shuts down, writes its settings and exits 0;
// fatal start-up errors show their box text and end with their exit code.
// A few runs have a display: an X server that never answers (the program
// waits in its display's start-up), or Xvfb where it is installed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <linux/securebits.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#if KITE_TEST_X11
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/ImageLib.h"
#include "../ChildProcess.h"
#include "../MissingTool.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace testsetup = Kite::testsetup;

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() / ("kite_program_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home / "config");
    fs::create_directories(home / "data");
    fs::create_directories(home / "runtime");
    env = {
        {"KITE_HEADLESS", "1"},
        {"SDL_VIDEODRIVER", "dummy"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_RUNTIME_DIR", (home / "runtime").string()},
        {"KITE_REGISTRY_FILE", (home / "config" / "registry.txt").string()},
        {"KITE_RUN_MS", "300"},
    };
  }
  void TearDown() override { fs::remove_all(home); }

  // Starts the program with the environment above, its output going to files
  // (by default OutFile and ErrFile); Finish waits for it (a run that does not
  // end is a failure, not a hung suite) and reads them.
  pid_t Spawn(const std::vector<std::string>& args, const fs::path& cwd) {
    return Spawn(args, cwd, OutFile(), ErrFile());
  }
  pid_t Spawn(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& outFile,
              const fs::path& errFile) {
    testsetup::Child program;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      std::string name = entry.substr(0, entry.find('='));
      if (!env.count(name)) program.env.push_back(entry);
    }
    for (const auto& [name, value] : env) program.env.push_back(name + "=" + value);
    program.argv = {TAMBERLOW_EXE};
    program.argv.insert(program.argv.end(), args.begin(), args.end());
    program.cwd = cwd.string();
    program.out = outFile.string();
    program.err = errFile.string();
    program.beforeExec = beforeExec;
    const pid_t pid = testsetup::StartChild(program);
    if (pid < 0) {
      ADD_FAILURE() << "cannot start " << TAMBERLOW_EXE << ": " << std::strerror(errno);
      return 0;
    }
    return pid;
  }
  RunResult Finish(pid_t pid, int backstopMs = 60000) { return Finish(pid, OutFile(), ErrFile(), backstopMs); }
  RunResult Finish(pid_t pid, const fs::path& outFile, const fs::path& errFile, int backstopMs = 60000) {
    RunResult result;
    if (pid <= 0) return result;
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
      if (waited >= backstopMs) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end within " << backstopMs / 1000 << " s";
        break;
      }
      usleep(10000);
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
  }
  RunResult Run(const std::vector<std::string>& args, const fs::path& cwd) { return Finish(Spawn(args, cwd)); }
  fs::path OutFile() const { return home / "stdout.txt"; }
  fs::path ErrFile() const { return home / "stderr.txt"; }

  fs::path GameData() const { return fs::path(KITE_SOURCE_DIR) / "gamedata"; }
  void RecordThenPlay(const fs::path& gameData, std::string* recordedOut);

  fs::path home;
  std::map<std::string, std::string> env;
  testsetup::AdoptedOrphans orphans;  // the box process of a program ended by a signal
  std::function<void()> beforeExec;  // run in the program's process before it starts: system calls only
};

TEST_F(ProgramTest, RunsHeadlessShutsDownAndWritesSettings) {
  env["KITE_SCREENSHOT"] = (home / "shot.png").string();
  RunResult r = Run({}, GameData());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 300 ms of game time at 10 ms per update.
  EXPECT_NE(r.out.find("tamberlow: 30 updates (300 ms of game time)"), std::string::npos) << r.out;
  std::string registry = ReadFile(home / "config" / "registry.txt");
  EXPECT_NE(registry.find("Tamberlow"), std::string::npos) << registry;
  EXPECT_NE(registry.find("InProgress"), std::string::npos) << registry;
  EXPECT_NE(registry.find("MusicVolume"), std::string::npos) << registry;
  // The saved frame is a PNG.
  std::string png = ReadFile(home / "shot.png");
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");

  // A second run reads what the first wrote: it ended cleanly.
  RunResult again = Run({}, GameData());
  EXPECT_EQ(again.exitCode, 0) << again.err;
}

// The distance of two 0x00RRGGBB pixels: the sum of the squared channel differences.
int DistanceSq(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

TEST_F(ProgramTest, ForcedThreeDDrawsTheGameThroughOpenGLAsTheSoftwarePathDoes) {
  // The game starts on its title here, which stands still, rather than on the
  // studio's logo, whose emblem turns: the two paths sample a turned picture
  // differently (the software loops take the nearest texel).
  const fs::path game = home / "game";
  fs::copy(GameData(), game, fs::copy_options::recursive);
  const fs::path script = game / "data" / "scripts" / "GameApp.lua";
  const std::string text = ReadFile(script);
  std::ofstream(script, std::ios::trunc) << "GameApp = {FirstMenu = 'MainMenu'}\n" + text;
  env["KITE_RUN_MS"] = "1000";
  env["KITE_SCREENSHOT"] = (home / "software.png").string();
  // The first start tests the renderer; Mesa's software renderer is on the
  // refused list, so the game draws by the software loops.
  RunResult software = Run({}, game);
  ASSERT_EQ(software.exitCode, 0) << software.err;
  EXPECT_EQ(software.out.find("Direct3D"), std::string::npos) << software.out;
  // The settings force 3-D.
  const fs::path registryFile = home / "config" / "registry.txt";
  std::string registry = ReadFile(registryFile);
  const std::string key = "key HKEY_CURRENT_USER\\SOFTWARE\\Ostrel\\Tamberlow\n";
  const size_t at = registry.find(key);
  ASSERT_NE(at, std::string::npos) << registry;
  registry.insert(at + key.size(), "value Is3D 4 01000000\n");
  std::ofstream(registryFile, std::ios::binary | std::ios::trunc) << registry;
  env["KITE_SCREENSHOT"] = (home / "gl.png").string();
  RunResult gl = Run({}, game);
  ASSERT_EQ(gl.exitCode, 0) << gl.err;
  EXPECT_NE(gl.out.find("tamberlow: drawn through Direct3D on "), std::string::npos) << gl.out;
  EXPECT_EQ(ReadFile(registryFile).find("RuntimeError"), std::string::npos);

  std::unique_ptr<ImageLib::Image> a(ImageLib::ReadPNG((home / "software.png").string()));
  std::unique_ptr<ImageLib::Image> b(ImageLib::ReadPNG((home / "gl.png").string()));
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->width, b->width);
  ASSERT_EQ(a->height, b->height);
  // The same frame within the 3-D tolerance, in all but a few edge pixels.
  const size_t n = static_cast<size_t>(a->width) * a->height;
  size_t off = 0, lit = 0;
  for (size_t i = 0; i < n; ++i) {
    off += DistanceSq(a->bits[i], b->bits[i]) > 3 * 12 * 12;
    lit += (b->bits[i] & 0xFFFFFF) != 0;
  }
  EXPECT_GT(lit, n / 4);  // the screen shows the game, not an empty frame
  EXPECT_LE(off, n / 500) << off << " of " << n << " pixels differ";
}

TEST_F(ProgramTest, UnknownOptionEndsWithItsMessageAndCodeOne) {
  RunResult r = Run({"-nonsense"}, GameData());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Invalid command line parameter: -nonsense"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("FATAL ERROR"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("updates"), std::string::npos) << r.out;
}

TEST_F(ProgramTest, DemoThatCannotBePlayedEndsWithCodeOne) {
  RunResult r = Run({"-play", "-demofile=/nonexistent/x.dmo"}, GameData());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("/nonexistent/x.dmo"), std::string::npos) << r.err;
}

// While another instance holds the lock a headless run says so and ends as a
// failure, before it has written a frame listing or a screenshot.
TEST_F(ProgramTest, SecondInstanceSaysSoAndFails) {
  const fs::path lock = home / "runtime" / ("kite-" + std::to_string(getuid()) + "-TamberlowMutex.lock");
  const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  env["KITE_FRAME_HASHES"] = (home / "hashes.txt").string();
  env["KITE_SCREENSHOT"] = (home / "shot.png").string();
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"-play"}}) {
    RunResult r = Run(args, GameData());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("Tamberlow: another instance holds the lock TamberlowMutex"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(home / "hashes.txt"));
    EXPECT_FALSE(fs::exists(home / "shot.png"));
  }
  close(fd);
  RunResult alone = Run({}, GameData());
  EXPECT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_TRUE(fs::exists(home / "hashes.txt"));
  EXPECT_TRUE(fs::exists(home / "shot.png"));
}

TEST_F(ProgramTest, SdlsInvisibleVideoDriversCountAsHeadless) {
  // What SDL picks on a machine without a display: a window nobody sees.
  env.erase("KITE_HEADLESS");
  env.erase("KITE_REGISTRY_FILE");
  env["SDL_VIDEODRIVER"] = "offscreen";
  env["DISPLAY"] = "";
  env["WAYLAND_DISPLAY"] = "";
  RunResult r = Run({}, GameData());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("tamberlow: 30 updates"), std::string::npos) << r.out;
  // Headless settings stay in memory: the user's settings keep their screen mode.
  EXPECT_FALSE(fs::exists(home / "config" / "tamberlow" / "registry.txt"));
}

TEST_F(ProgramTest, StartUpMessagesNameTheFolderAndCutLongArguments) {
  env["KITE_RUN_MS"] = "50";
  // Started from another folder: the folder taken is named.
  RunResult elsewhere = Run({}, home);
  EXPECT_EQ(elsewhere.exitCode, 1) << elsewhere.err;  // nothing to start with: a fatal error
  EXPECT_NE(elsewhere.err.find("the data folder " + home.string() + " has no properties/ folder"), std::string::npos)
      << elsewhere.err;
  EXPECT_NE(elsewhere.err.find("-changedir=<folder>"), std::string::npos) << elsewhere.err;

  // -changedir names the data folder; one that does not exist is reported.
  RunResult moved = Run({"-changedir=" + GameData().string()}, home);
  EXPECT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_EQ(moved.err.find("properties/"), std::string::npos) << moved.err;
  RunResult missing = Run({"-changedir=/nonexistent/kite"}, GameData());
  EXPECT_NE(missing.err.find("cannot change to the folder /nonexistent/kite (No such file or directory)"),
            std::string::npos) << missing.err;

  // A huge argument is echoed cut.
  RunResult huge = Run({"-" + std::string(100000, 'x')}, GameData());
  EXPECT_NE(huge.err.find("Invalid command line parameter: -" + std::string(199, 'x') + "..."), std::string::npos);
  EXPECT_LT(huge.err.size(), 2000u);
}

// Damage done to a copy of a data file: its bytes in, the damaged bytes out.
std::string Emptied(const std::string&) { return std::string(); }
std::string CutToHalf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }
// The middle overwritten with bytes that end quotes, tags and lists and are no text.
std::string Garbled(const std::string& bytes) {
  const std::string noise = "\"<&(\x01\xff>/=\"";
  std::string damaged = bytes;
  damaged.replace(bytes.size() / 2, std::min(noise.size(), bytes.size() / 2), noise);
  return damaged;
}
// The main script cut, and garbled, inside GameApp:Init (its middle is a comment).
std::string ScriptCut(const std::string& bytes) {
  return bytes.substr(0, bytes.find("ActivateMenu(self.FirstMenu)") + 13);
}
std::string ScriptGarbled(const std::string& bytes) {
  std::string damaged = bytes;
  damaged.replace(bytes.find("function GameApp:Init()"), 5, "\"<&(\xff");
  return damaged;
}
// The string table cut inside its 25th line, before the logo's text.
std::string TableCut(const std::string& bytes) { return bytes.substr(0, 1000); }
// A level whose second <item> is cut in its middle.
std::string SecondItemCut(const std::string& bytes) {
  return bytes.substr(0, bytes.find("<item ", bytes.find("<item ") + 1) + 20);
}
// A file whose last element lost its closing "/>".
std::string LastCloseLost(const std::string& bytes) {
  std::string damaged = bytes;
  return damaged.erase(bytes.rfind("/>"), 2);
}
// The font descriptor cut just before the ';' of a statement that creates a
// layer: what is left ends in a whole statement, without its ';'.
std::string FontCutBeforeSemicolon(const std::string& bytes) {
  const std::string last = "CreateLayerFrom main shadow";
  return bytes.substr(0, bytes.find(last + ";") + last.size());
}
// The font descriptor without the ';' of its last statement, and cut inside
// that statement, which then lacks its value.
std::string FontLastSemicolonRemoved(const std::string& bytes) {
  std::string damaged = bytes;
  return damaged.erase(bytes.rfind(';'), 1);
}
std::string FontCutInLastParameters(const std::string& bytes) { return bytes.substr(0, bytes.rfind(" 10;")); }
// The title's description cut inside the element of the button btnScores
// (the fifth of its six), and inside its first widget's element.
std::string TitleCutInItsButtons(const std::string& bytes) { return bytes.substr(0, bytes.find("btnScores") + 40); }
std::string TitleCutBeforeItsFirstWidget(const std::string& bytes) {
  return bytes.substr(0, bytes.find("imgTitle") + 20);
}
// The logo's description cut after its backdrop, before its animation.
std::string LogoCutAfterItsBackdrop(const std::string& bytes) { return bytes.substr(0, bytes.find("<Animation")); }
std::string Unchanged(const std::string& bytes) { return bytes; }

// A rectangle of a frame, and the pixels in it of two frames that differ.
struct Area {
  int x, y, w, h;
};
int Differing(const ImageLib::Image& a, const ImageLib::Image& b, Area r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x)
      n += (a.bits[y * a.width + x] & 0xFFFFFF) != (b.bits[y * b.width + x] & 0xFFFFFF);
  return n;
}
// The pixels of a rectangle of a frame that are not of a colour.
int NotOfColour(const ImageLib::Image& a, Area r, uint32_t rgb) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) n += (a.bits[y * a.width + x] & 0xFFFFFF) != rgb;
  return n;
}
// The title at the first start, 800 x 600: the sign with the game's name
// above the name dialog, the evening behind it left of the dialog, and the
// buttons below it (Scores, Players, Help) under the three beside each other.
constexpr Area kTitleSign{140, 80, 520, 100};
constexpr Area kTitleLeft{0, 0, 200, 430};
constexpr Area kTitleScores{100, 440, 160, 44};
constexpr Area kTitlePlayers{300, 440, 200, 44};
constexpr Area kTitleHelp{540, 440, 160, 44};
constexpr Area kWhole{0, 0, 800, 600};

// A main script of the test's own in place of the file.
std::function<std::string(const std::string&)> Script(const char* text) {
  return [text](const std::string&) { return std::string(text); };
}

// A file the start needs, damaged as a copy of the data may be (empty, cut
// short, missing, garbled), or a main script that fails: the program says so
// naming the file, and a game that cannot show its first screen ends with its
// message and exit code 1 instead of running on a black window (a first
// screen built without a widget shows nothing either). A screen whose
// description is cut or garbled shows the widgets read before the fault, the
// first screen too, with the message. A damaged level or table is said as the
// game goes on. All start at once, each in a copy of its own; a row that looks
// at its frame is looked at beside the intact data's, run the same way.
TEST_F(ProgramTest, DamagedStartFilesAreSaidWithTheirFileAndNoFirstScreenEndsTheGame) {
  struct Case {
    const char* file;
    const char* damage;
    std::function<std::string(const std::string&)> apply;  // null: the file is removed
    const char* firstMenu;                                  // null: the data's own
    const char* runMs;
    int exitCode;
    std::vector<std::string> said;
    // What the last presented frame shows (in place of a drawn screen),
    // beside the frame of the intact data, and what was said.
    using Look =
        std::function<void(const ImageLib::Image& shot, const ImageLib::Image& intact, const std::string& err)>;
    Look look = nullptr;
  };
  const std::string noFirst = "[FATAL ERROR] Tamberlow cannot show its first screen:";
  const std::string script = "data/scripts/GameApp.lua";
  const std::string font = "data/fonts/main16.txt";
  const std::string table = "properties/strings.csv";
  const std::string scene = "scene 'data/scenes/loading.xml': ";
  const std::string title = "screen description 'data/screens/MainMenu.xml': ";
  const std::string logo = "screen description 'data/screens/AnimateMenu.xml': ";
  const std::string balance = "balance level 'data/levels/balance/market.xml': ";
  const std::string words = "word level 'data/levels/words/words1.xml': ";
  const std::string jigsaw = "jigsaw level 'data/levels/puzzle/meadow.xml': ";
  const std::string effects = "effect table 'data/xml/effects.xml': ";
  const std::string fontWarning = "font descriptor '" + font + "': warning: the last statement has no ';' on line ";
  const std::string keeps = "; the screen keeps the widgets read before it";
  // The title cut in its buttons: the sign, the evening and the buttons read
  // before the cut are drawn as in the intact title; the buttons after it
  // are not.
  auto titleBefore = [](std::vector<Area> shown, std::vector<Area> lost) {
    return [shown, lost](const ImageLib::Image& shot, const ImageLib::Image& intact, const std::string&) {
      for (const Area& a : shown) EXPECT_EQ(Differing(shot, intact, a), 0) << a.x << "," << a.y;
      for (const Area& a : lost) EXPECT_GT(Differing(shot, intact, a), a.w * a.h / 4) << a.x << "," << a.y;
    };
  };
  const std::vector<Case> cases = {
      {"data/scripts/GameApp.lua", "empty", Emptied, nullptr, "300", 1,
       {noFirst, "the script " + script + " defines no function GameApp:Init"}},
      {"data/scripts/GameApp.lua", "cut", ScriptCut, nullptr, "300", 1,
       {"script: error do file '" + script + "': " + script + ":", noFirst}},
      {"data/scripts/GameApp.lua", "missing", nullptr, nullptr, "300", 1, {noFirst, "cannot open the script " + script}},
      {"data/scripts/GameApp.lua", "garbled", ScriptGarbled, nullptr, "300", 1,
       {noFirst, "error do file '" + script + "': " + script + ":"}},
      {"data/scripts/GameApp.lua", "a syntax error", Script("GameApp = {}\nx = = 1\n"),
       nullptr, "300", 1, {"script: error do file '" + script + "': " + script + ":2:", noFirst}},
      {"data/scripts/GameApp.lua", "an error before GameApp:Init",
       Script("GameApp = {}\nlocal t = nil\nprint(t.x)\n"), nullptr, "300", 1,
       {noFirst, script + ":3: attempt to index"}},
      {"data/scripts/GameApp.lua", "an error in GameApp:Init",
       Script("GameApp = {}\nfunction GameApp:Init()\n  error('no screen')\nend\n"),
       nullptr, "300", 1, {"script: error function call: " + script + ":3: no screen", noFirst}},
      {"data/scripts/GameApp.lua", "a GameApp:Init that never returns",
       Script("GameApp = {}\nfunction GameApp:Init()\n  while true do end\nend\n"),
       nullptr, "300", 1, {noFirst, script + ":3: the script ran for more than 5 s without returning and was stopped"}},
      {"data/scripts/GameApp.lua", "a GameApp:Init that shows nothing",
       Script("GameApp = {}\nfunction GameApp:Init() end\n"), nullptr, "300", 1,
       {noFirst + "\r\nthe script " + script + " showed no screen"}},
      // Cut or garbled in its second button, the title shows its picture,
      // its sign and its first button (under the name dialog), without the
      // buttons after the fault.
      {"data/screens/MainMenu.xml", "cut, as the first screen", CutToHalf, "MainMenu", "300", 0,
       {title + "Unexpected End of File on line ", keeps},
       titleBefore({kTitleSign, kTitleLeft}, {kTitleScores, kTitlePlayers, kTitleHelp})},
      {"data/screens/MainMenu.xml", "garbled, as the first screen", Garbled, "MainMenu", "300", 0,
       {title + "Unexpected '<' on line ", keeps},
       titleBefore({kTitleSign, kTitleLeft}, {kTitleScores, kTitlePlayers, kTitleHelp})},
      {"data/screens/MainMenu.xml", "cut, after the logo", CutToHalf, "AnimateMenu?ani=logo.xml&menu=MainMenu", "6000", 0,
       {title + "Unexpected End of File on line ", keeps},
       titleBefore({kTitleSign, kTitleLeft}, {kTitleScores, kTitlePlayers, kTitleHelp})},
      {"data/screens/MainMenu.xml", "cut in its fifth button, as the first screen", TitleCutInItsButtons, "MainMenu",
       "300", 0, {title + "Unexpected End of File on line ", keeps},
       titleBefore({kTitleSign, kTitleLeft, kTitlePlayers}, {kTitleScores, kTitleHelp})},
      {"data/screens/MainMenu.xml", "cut before its first widget, as the first screen", TitleCutBeforeItsFirstWidget,
       "MainMenu", "300", 1,
       {title + "Unexpected End of File on line ", "; the screen is built empty", noFirst,
        title + "Unexpected End of File on line "}},
      // The logo without its animation shows its backdrop alone, and waits
      // for a press.
      {"data/screens/AnimateMenu.xml", "cut after its backdrop, as the first screen", LogoCutAfterItsBackdrop, nullptr,
       "300", 0, {logo + "Unexpected End of File: 'Menu' Not Closed on line ", keeps},
       [](const ImageLib::Image& shot, const ImageLib::Image& intact, const std::string&) {
         const uint32_t backdrop = intact.bits[0] & 0xFFFFFF;
         EXPECT_NE(backdrop, 0u);
         EXPECT_EQ(NotOfColour(shot, kWhole, backdrop), 0);
         EXPECT_GT(NotOfColour(intact, kWhole, backdrop), 1000);  // the logo's emblem
       }},
      // A later screen built empty is shown as it is: nothing of the title,
      // only the name dialog its screen opens.
      {"data/screens/MainMenu.xml", "empty, after the logo", Emptied, "AnimateMenu?ani=logo.xml&menu=MainMenu", "6000",
       0, {title + "Unexpected End of File: No Element on line 1; the screen is built empty"},
       [](const ImageLib::Image& shot, const ImageLib::Image& intact, const std::string&) {
         EXPECT_EQ(NotOfColour(shot, kTitleLeft, 0), 0);
         EXPECT_GT(NotOfColour(intact, kTitleLeft, 0), kTitleLeft.w * kTitleLeft.h / 2);
       }},
      {"data/screens/AnimateMenu.xml", "empty, as the first screen (the logo)", Emptied, nullptr, "300", 1,
       {noFirst, logo + "Unexpected End of File: No Element on line 1"}},
      {"data/screens/AnimateMenu.xml", "missing, as the first screen (the logo)", nullptr, nullptr, "300", 1,
       {noFirst, logo + "cannot be opened"}},
      {"data/screens/MainMenu.xml", "empty, as the first screen", Emptied, "MainMenu", "300", 1,
       {noFirst, title + "Unexpected End of File: No Element on line 1"}},
      {"data/screens/MainMenu.xml", "missing, as the first screen", nullptr, "MainMenu", "300", 1,
       {noFirst, title + "cannot be opened"}},
      // A level's damage is said before what comes of it; the game plays
      // what was read.
      {"data/levels/balance/market.xml", "cut in its second item", SecondItemCut, "BalanceGame", "300", 0,
       {balance + "is not well-formed XML: ", " on line 7"}},
      {"data/levels/words/words1.xml", "without the end of its last element", LastCloseLost, "WordsGame", "300", 0,
       {words + "is not well-formed XML: ", " on line 5", words + "the phrase key '' is not in the string table"}},
      {"data/levels/puzzle/meadow.xml", "without the end of its last element", LastCloseLost, "PuzzleGame", "300", 0,
       {jigsaw + "is not well-formed XML: ", " on line 5", jigsaw + "its picture '' cannot be loaded"}},
      // The tables load with the loading screen, after the logo.
      {"data/xml/effects.xml", "empty", Emptied, nullptr, "6000", 0,
       {effects + "Unexpected End of File: No Element on line 1"}},
      // A last statement without its ';' runs as it stands, and is said
      // once: the title's texts are drawn in the font as with the intact file.
      {"data/fonts/main16.txt", "without its last ';'", FontLastSemicolonRemoved, "MainMenu", "300", 0,
       {fontWarning + "17\n"},
       [](const ImageLib::Image& shot, const ImageLib::Image& intact, const std::string& err) {
         EXPECT_EQ(Differing(shot, intact, kWhole), 0);
         EXPECT_EQ(err.find("the last statement has no"), err.rfind("the last statement has no")) << err;
       }},
      {"data/fonts/main16.txt", "cut before its last ';'", FontCutBeforeSemicolon, nullptr, "300", 0,
       {fontWarning + "14\n"}},
      {"data/fonts/main16.txt", "cut in its last statement's parameters", FontCutInLastParameters, nullptr, "300", 1,
       {"[FATAL ERROR] Font Descriptor Error in " + font + "\r\nInvalid Number of Parameters on Line 17:\r\n\r\n"
        "LayerSetBaseOrder main",
        "Failed to load font: " + font}},
      {"data/fonts/main16.txt", "empty", Emptied, nullptr, "300", 1,
       {"[FATAL ERROR] Font Descriptor Error in " + font + "\r\nNo Layers Defined", "Failed to load font: " + font}},
      {"data/fonts/main16.txt", "cut", CutToHalf, nullptr, "300", 1,
       {"[FATAL ERROR] Font Descriptor Error in " + font, "Failed to load font: " + font}},
      {"data/fonts/main16.txt", "missing", nullptr, nullptr, "300", 1, {"[FATAL ERROR] Failed to load font: " + font}},
      {"data/fonts/main16.txt", "garbled", Garbled, nullptr, "300", 1,
       {"[FATAL ERROR] Font Descriptor Error in " + font, "Failed to load font: " + font}},
      {"properties/strings.csv", "empty", Emptied, nullptr, "300", 0,
       {table + ": the string table holds no texts; every text is blank",
        table + ": the string table has no text for IDS_LOGO_TITLE"}},
      {"properties/strings.csv", "cut", TableCut, nullptr, "300", 0,
       {table + ": the string table has no text for IDS_LOGO_TITLE"}},
      {"properties/strings.csv", "missing", nullptr, nullptr, "300", 0,
       {table + ": the string table cannot be opened; every text is blank",
        table + ": the string table has no text for IDS_LOGO_TITLE"}},
      {"properties/strings.csv", "garbled", Garbled, nullptr, "300", 0,
       {table + ": line ", " holds bytes that are not UTF-8 (read as U+FFFD)"}},
      {"data/scenes/loading.xml", "empty", Emptied, "LoadingMenu", "300", 0,
       {scene + "Unexpected End of File: No Element on line 1"}},
      {"data/scenes/loading.xml", "cut", CutToHalf, "LoadingMenu", "300", 0, {scene + "Unexpected End of File", " on line "}},
      {"data/scenes/loading.xml", "missing", nullptr, "LoadingMenu", "300", 0, {scene + "cannot be opened"}},
      {"data/scenes/loading.xml", "garbled", Garbled, "LoadingMenu", "300", 0, {scene, " on line "}},
  };
  struct Run {
    const Case* c;
    fs::path folder;
    pid_t pid = 0;
    int waited = 0;
    int status = 0;
    bool done = false;
  };
  // The intact data, run as each row that looks at its frame is (the same
  // first screen for the same time), after the damaged ones.
  std::vector<Case> intact;
  const auto intactOf = [&intact](const Case& c) {
    return static_cast<size_t>(std::find_if(intact.begin(), intact.end(), [&c](const Case& i) {
             return std::string(i.runMs) == c.runMs && (i.firstMenu == nullptr) == (c.firstMenu == nullptr) &&
                    (c.firstMenu == nullptr || std::string(i.firstMenu) == c.firstMenu);
           }) - intact.begin());
  };
  for (const Case& c : cases) {
    if (c.look && intactOf(c) == intact.size())
      intact.push_back({"data/scripts/GameApp.lua", "intact", Unchanged, c.firstMenu, c.runMs, 0, {}});
  }
  std::vector<const Case*> all;
  for (const Case& c : cases) all.push_back(&c);
  for (const Case& c : intact) all.push_back(&c);
  std::vector<Run> runs;
  for (const Case* one : all) {
    const Case& c = *one;
    Run run{&c, home / ("run" + std::to_string(runs.size()))};
    const fs::path game = run.folder / "game";
    fs::create_directories(run.folder);
    fs::copy(GameData(), game, fs::copy_options::recursive);
    const fs::path file = game / c.file;
    if (c.apply == nullptr) {
      fs::remove(file);
    } else {
      const std::string bytes = ReadFile(file);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << c.apply(bytes);
    }
    if (c.firstMenu != nullptr) {
      const fs::path main = game / "data" / "scripts" / "GameApp.lua";
      const std::string text = ReadFile(main);
      // A game screen plays the damaged level.
      const std::string level = fs::path(c.file).parent_path().parent_path() == "data/levels"
                                    ? "Game:SetLevelName('" + fs::path(c.file).filename().string() + "')\n"
                                    : std::string();
      std::ofstream(main, std::ios::trunc) << level + "GameApp = {FirstMenu = '" + std::string(c.firstMenu) + "'}\n" + text;
    }
    runs.push_back(run);
  }
  // Under the leak checker: a game that ends during its start leaves one
  // record of the font library's own behind (FcFini does not take it), which
  // no code of ours holds.
  const fs::path suppressions = home / "lsan.supp";
  std::ofstream(suppressions) << "leak:libfontconfig.so\n";
  env["LSAN_OPTIONS"] = "suppressions=" + suppressions.string();
  // Four at a time; each is waited for two minutes at most.
  const size_t atOnce = 4;
  size_t started = 0, running = 0;
  while (started < runs.size() || running > 0) {
    while (running < atOnce && started < runs.size()) {
      Run& run = runs[started++];
      env["KITE_RUN_MS"] = run.c->runMs;
      env["XDG_CONFIG_HOME"] = env["XDG_DATA_HOME"] = env["XDG_RUNTIME_DIR"] = run.folder.string();
      env["KITE_REGISTRY_FILE"] = (run.folder / "registry.txt").string();
      env["KITE_SCREENSHOT"] = (run.folder / "shot.png").string();
      run.pid = Spawn({}, run.folder / "game", run.folder / "out.txt", run.folder / "err.txt");
      run.done = run.pid == 0;
      running += run.done ? 0 : 1;
    }
    usleep(10000);
    for (size_t i = 0; i < started; ++i) {
      Run& run = runs[i];
      if (run.done) continue;
      if (waitpid(run.pid, &run.status, WNOHANG) == 0 && (run.waited += 10) < 120000) continue;
      if (run.waited >= 120000) {
        kill(run.pid, SIGKILL);
        waitpid(run.pid, &run.status, 0);
        ADD_FAILURE() << run.c->file << ", " << run.c->damage << ": the program did not end within 120 s";
      }
      run.done = true;
      --running;
    }
  }
  for (const Run& run : runs) {
    const Case& c = *run.c;
    SCOPED_TRACE(std::string(c.file) + ", " + c.damage);
    const std::string err = ReadFile(run.folder / "err.txt");
    EXPECT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status) << "\n" << err;
    if (!WIFEXITED(run.status)) continue;
    EXPECT_EQ(WEXITSTATUS(run.status), c.exitCode) << err;
    // What is said comes in this order.
    size_t at = 0;
    for (const std::string& said : c.said) {
      const size_t found = err.find(said, at);
      EXPECT_NE(found, std::string::npos) << said << "\n" << err;
      if (found != std::string::npos) at = found + said.size();
    }
    const std::string out = ReadFile(run.folder / "out.txt");
    if (c.exitCode != 0) {
      EXPECT_EQ(out.find("updates"), std::string::npos) << out;  // ended during the start
      continue;
    }
    // A game that goes on draws its screen.
    std::unique_ptr<ImageLib::Image> shot(ImageLib::ReadPNG((run.folder / "shot.png").string()));
    EXPECT_NE(shot, nullptr);
    if (shot == nullptr) continue;
    if (c.look) {
      const fs::path intactShot = runs[cases.size() + intactOf(c)].folder / "shot.png";
      std::unique_ptr<ImageLib::Image> other(ImageLib::ReadPNG(intactShot.string()));
      ASSERT_NE(other, nullptr) << intactShot;
      ASSERT_EQ(shot->width, 800);
      ASSERT_EQ(shot->height, 600);
      ASSERT_EQ(other->width, 800);
      ASSERT_EQ(other->height, 600);
      c.look(*shot, *other, err);
      continue;
    }
    const size_t n = static_cast<size_t>(shot->width) * static_cast<size_t>(shot->height);
    EXPECT_GT(std::count_if(shot->bits, shot->bits + n, [](uint32_t pixel) { return (pixel & 0xFFFFFF) != 0; }),
              static_cast<std::ptrdiff_t>(n / 4));
  }
}

// As a user would: "-record" writes the demo into the application-data
// folder; "-play" replays it, here fast and headless with a hash of each frame,
// twice, to the same frames at the same updates as the recording. A playback
// always runs in a window, so the recording is made in a window too (full
// screen draws in the 16-bit mode, a window in the desktop's format).
TEST_F(ProgramTest, RecordThenPlayGivesTheSameFrames) {
  RecordThenPlay(GameData(), nullptr);
}

// A first screen that changes on every step of the loop: a frame is drawn
// after every step, the last one included, in the recording as in the
// playbacks. On a display of 100 Hz a step is an update; at 60 Hz five
// updates make three steps.
TEST_F(ProgramTest, RecordThenPlayGivesTheSameFramesOfAnAnimatedScreen) {
  const fs::path game = home / "game";
  fs::copy(GameData(), game, fs::copy_options::recursive);
  const fs::path script = game / "data" / "scripts" / "GameApp.lua";
  std::string text = ReadFile(script);
  text = "GameApp = {FirstMenu = 'AnimateMenu?ani=logo.xml&menu=MainMenu'}\n" + text;
  std::ofstream(script, std::ios::trunc) << text;
  struct Case {
    const char* rate;
    int frames;  // of the 200 updates
  };
  for (const Case& c : {Case{"100", 200}, Case{"60", 120}}) {
    SCOPED_TRACE(std::string(c.rate) + " Hz");
    fs::remove_all(home / "data");
    fs::create_directories(home / "data");
    env["KITE_REFRESH_RATE"] = c.rate;
    std::string recorded;
    RecordThenPlay(game, &recorded);
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), c.frames);
  }
}

// Records 2 s headless in a window on the data folder, then plays it back
// twice: every playback gives the recording's frame hashes.
void ProgramTest::RecordThenPlay(const fs::path& gameData, std::string* recordedOut) {
  fs::create_directories(home / "config");
  std::ofstream(home / "config" / "registry.txt")
      << "kite-registry 1\nkey HKEY_CURRENT_USER\\SOFTWARE\nkey HKEY_CURRENT_USER\\SOFTWARE\\Ostrel\n"
         "key HKEY_CURRENT_USER\\SOFTWARE\\Ostrel\\Tamberlow\nvalue ScreenMode 4 00000000\n";
  env["KITE_DEMO_FAST"] = "1";
  env["KITE_RUN_MS"] = "2000";
  env["KITE_FRAME_HASHES"] = (home / "recorded.txt").string();
  RunResult rec = Run({"-record"}, gameData);
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  std::vector<fs::path> demos;
  for (const auto& entry : fs::recursive_directory_iterator(home / "data"))
    if (entry.path().filename() == "kiteapp.dmo") demos.push_back(entry.path());
  ASSERT_EQ(demos.size(), 1u) << "the demo lies in the application-data folder";
  const std::string recorded = ReadFile(home / "recorded.txt");
  EXPECT_FALSE(recorded.empty());
  if (recordedOut != nullptr) *recordedOut = recorded;

  env.erase("KITE_RUN_MS");  // a playback ends with its demo
  std::string first;
  for (int i = 0; i < 2; ++i) {
    const fs::path hashes = home / ("played" + std::to_string(i) + ".txt");
    env["KITE_FRAME_HASHES"] = hashes.string();
    RunResult play = Run({"-play"}, gameData);
    ASSERT_EQ(play.exitCode, 0) << play.err;
    EXPECT_NE(play.out.find("tamberlow: 200 updates"), std::string::npos) << play.out;
    const std::string played = ReadFile(hashes);
    EXPECT_EQ(std::count(played.begin(), played.end(), '\n'), std::count(recorded.begin(), recorded.end(), '\n'));
    if (i == 0) first = played;
    EXPECT_EQ(played, first) << "playback " << i;
    EXPECT_EQ(played, recorded) << "playback " << i;
  }
  // The registry holds the recording's settings; the playbacks wrote none.
  const std::string settings = ReadFile(home / "config" / "registry.txt");
  EXPECT_NE(settings.find("InProgress"), std::string::npos);
  EXPECT_NE(settings.find("value ScreenMode 4 00000000"), std::string::npos) << settings;
}

TEST_F(ProgramTest, DamagedDemoFilesAreRefusedByName) {
  const fs::path file = home / "broken.dmo";
  std::string bytes = {'\x78', '\xEF', '\xBE', '\x42', 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bytes += std::string("\xFF\xFF\xFF\x7F", 4);  // a marker block far longer than the file
  bytes += std::string(8, '\0');
  std::ofstream(file, std::ios::binary) << bytes;
  RunResult r = Run({"-play", "-demofile=" + file.string()}, GameData());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Invalid demo file."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("updates"), std::string::npos) << r.out;
}

// The sample data copied, with the manifest replaced (none when empty).
fs::path StartupData(const fs::path& home, const fs::path& gameData, const std::string& manifest) {
  fs::path game = home / "game";
  fs::create_directories(game);
  fs::copy(gameData, game, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::remove(game / "properties" / "resources.xml");
  if (!manifest.empty()) std::ofstream(game / "properties" / "resources.xml", std::ios::binary) << manifest;
  return game;
}

TEST_F(ProgramTest, ResourceFailuresAtStartEndWithTheirTextAndCodeOne) {
  const std::string cursors =
      "<SetDefaults path=\"data/images/cursors\" idprefix=\"IMAGE_CUSTOM_\"/>\n"
      "<Image id=\"POINTER\" path=\"pointer.tga\"/>\n<Image id=\"HAND\" path=\"hand.tga\"/>\n"
      "<Image id=\"DRAGGING\" path=\"drag.tga\"/>\n";
  struct Case {
    std::string manifest;
    std::string text;
  };
  const Case cases[] = {
      {"", "Resource file not found: properties/resources.xml"},
      {"<ResourceManifest>\n<Resources id=\"Init\">\n<Image path=\"a.png\"/>\n<Image path=\"b/a.png\"/>\n",
       "Resource already defined. on Line 4 in File 'properties/resources.xml'"},
      // "Init" loads, but the text cursor is missing.
      {"<ResourceManifest><Resources id=\"Init\">" + cursors + "</Resources></ResourceManifest>",
       "Image resource not found: IMAGE_CUSTOM_TEXT"},
      {"<ResourceManifest><Resources id=\"Init\">" + cursors +
           "<Image id=\"TEXT\" path=\"text.tga\"/></Resources><Resources id=\"Sounds\">"
           "<Image id=\"X\" path=\"hand.tga\" variant=\"v\" alphaimage=\"nothing.png\"/>"
           "</Resources></ResourceManifest>",
       "Failed to load image: data/images/cursors/nothing.png"},
  };
  for (const Case& c : cases) {
    fs::remove_all(home / "game");
    RunResult r = Run({}, StartupData(home, GameData(), c.manifest));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("FATAL ERROR"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("updates"), std::string::npos) << r.out;
  }
}

// "-recnum" records numbered files in the application-data folder, keeps as
// many as asked (deleting the oldest) and "-playnum" plays them from there,
// the newest first, whatever the working folder holds.
TEST_F(ProgramTest, NumberedRecordingsAreKeptAndPlayedInTheDataFolder) {
  env["KITE_DEMO_FAST"] = "1";
  const fs::path game = home / "game";
  fs::copy(GameData(), game, fs::copy_options::recursive);
  std::ofstream(game / "kiteapp9.dmo") << "not a recording";  // the working folder's: no part of the count
  for (int run = 1; run <= 4; ++run) {
    env["KITE_RUN_MS"] = std::to_string(100 * run);
    RunResult r = Run({"-recnum=3"}, game);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  std::vector<std::string> numbered;
  for (const auto& entry : fs::recursive_directory_iterator(home / "data"))
    if (entry.path().extension() == ".dmo") numbered.push_back(entry.path().filename().string());
  std::sort(numbered.begin(), numbered.end());
  EXPECT_EQ(numbered, (std::vector<std::string>{"kiteapp2.dmo", "kiteapp3.dmo", "kiteapp4.dmo"}));

  env.erase("KITE_RUN_MS");
  struct Case {
    const char* option;
    const char* updates;  // of the recording it plays
  } cases[] = {{"-playnum=1", "40 updates"}, {"-playnum", "40 updates"}, {"-playnum=3", "20 updates"}};
  for (const Case& c : cases) {
    RunResult r = Run({c.option}, game);
    EXPECT_EQ(r.exitCode, 0) << c.option << ": " << r.err;
    EXPECT_NE(r.out.find(std::string("tamberlow: ") + c.updates), std::string::npos) << c.option << ": " << r.out;
  }
  // The fourth newest was deleted: refused by its name in the data folder.
  RunResult gone = Run({"-playnum=4"}, game);
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.err.find("Demo file not found: " + (home / "data").string()), std::string::npos) << gone.err;
  EXPECT_NE(gone.err.find("Tamberlow/kiteapp1.dmo"), std::string::npos) << gone.err;
}

// In the program's process, before it starts: flock fails as it does on a
// file system without locks (ENOLCK), every other call goes through. The
// filter of system calls stays with the program.
void LocksFail() {
#if defined(__x86_64__)
  constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    _exit(126);
}

// In the program's process, before it starts: root's power to pass over
// permissions goes (a process of user 0 that gains no capabilities when it
// starts a program), so that a folder refuses root as it refuses any user.
void WithoutRootsPowers() {
  if (geteuid() != 0) return;
  if (prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED, 0, 0, 0) != 0 ||
      prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0)
    _exit(125);
}

// Where the runtime folder cannot hold the single-instance lock the program
// still runs, as the only instance, and says on standard error why and that
// another one could run beside it: the lock file cannot be made, or it is
// made and the lock on it is refused (a file system without locks).
TEST_F(ProgramTest, ASingleInstanceLockThatCannotBeHeldIsSaid) {
  std::ofstream(home / "a-file") << "x";
  fs::create_directories(home / "read-only");
  chmod((home / "read-only").c_str(), 0500);
  struct Case {
    std::string what;
    std::string folder;
    void (*beforeExec)();
    std::string why;  // the reason told, when the case has one of its own
  };
  const Case cases[] = {
      {"a folder that does not exist", (home / "missing").string(), nullptr, ""},
      {"a file", (home / "a-file").string(), nullptr, ""},
      {"a read-only folder", (home / "read-only").string(), WithoutRootsPowers, std::strerror(EACCES)},
      {"a read-only file system", "/proc", nullptr, ""},
      {"a file system without locks", (home / "runtime").string(), LocksFail, std::strerror(ENOLCK)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    env["XDG_RUNTIME_DIR"] = c.folder;
    beforeExec = c.beforeExec;
    const RunResult r = Run({}, GameData());
    beforeExec = nullptr;
    ASSERT_NE(r.exitCode, 125) << "root's powers could not be given up";
    ASSERT_NE(r.exitCode, 126) << "the filter of system calls could not be set";
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("tamberlow: 30 updates"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("cannot hold the single-instance lock " + c.folder + "/kite-"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(" + c.why), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("another instance may run beside this one"), std::string::npos) << r.err;
  }
  chmod((home / "read-only").c_str(), 0700);
}

// An X server that takes the connection and never answers: a program that
// starts its display there waits in that start-up for ever.
class SilentXServer {
 public:
  SilentXServer() {
    for (int n = 150; n < 250 && listener_ < 0; ++n) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);  // the abstract name Xlib tries first
      std::memcpy(addr.sun_path + 1, name.data(), name.size());
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0 && listen(fd, 4) == 0) {
        listener_ = fd;
        display_ = ":" + std::to_string(n);
      } else {
        close(fd);
      }
    }
  }
  ~SilentXServer() {
    for (int fd : clients_) close(fd);
    if (listener_ >= 0) close(listener_);
  }
  const std::string& display() const { return display_; }
  // Waits (up to the backstop) for a program to connect.
  bool AwaitConnection(int backstopMs) {
    pollfd p{listener_, POLLIN, 0};
    if (listener_ < 0 || poll(&p, 1, backstopMs) != 1) return false;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd >= 0) clients_.push_back(fd);
    return fd >= 0;
  }

 private:
  int listener_ = -1;
  std::string display_;
  std::vector<int> clients_;
};

// A recording killed during its start-up never leaves the older recording of
// its name for a playback to take as the new one: the file is emptied as soon
// as the program knows it is the only instance, before it starts its display
// (which can take a tenth of a second, a session bus included) or writes its
// settings. Here the display never answers, so the program is killed while it
// starts it; what it leaves is refused by name.
TEST_F(ProgramTest, ARecordingKilledWhileItsDisplayStartsLeavesNoOlderRecording) {
  env["KITE_DEMO_FAST"] = "1";
  ASSERT_EQ(Run({"-record"}, GameData()).exitCode, 0);
  const fs::path demo = home / "data" / "Tamberlow" / "kiteapp.dmo";
  ASSERT_GT(fs::file_size(demo), 0u);

  SilentXServer x;
  ASSERT_FALSE(x.display().empty()) << "no display number free";
  std::map<std::string, std::string> headless = env;
  env["KITE_HEADLESS"] = "0";  // not the test's own
  env.erase("KITE_DEMO_FAST");
  env["SDL_VIDEODRIVER"] = "x11";
  env["DISPLAY"] = x.display();
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (home / "no-bus").string();
  const pid_t pid = Spawn({"-record"}, GameData());
  const bool waiting = x.AwaitConnection(60000);
  const uintmax_t left = fs::file_size(demo);
  kill(pid, SIGKILL);
  const RunResult killed = Finish(pid);
  ASSERT_TRUE(waiting) << "the program never started its display: " << killed.err;
  EXPECT_EQ(left, 0u) << "the older recording was still there while the display started";

  env = headless;
  const RunResult play = Run({"-play"}, GameData());
  EXPECT_EQ(play.exitCode, 1);
  EXPECT_NE(play.err.find("Invalid demo file."), std::string::npos) << play.err;
  EXPECT_NE(play.err.find((home / "data").string()), std::string::npos) << play.err;
  EXPECT_NE(play.err.find("Tamberlow/kiteapp.dmo: the file is empty"), std::string::npos) << play.err;
  EXPECT_EQ(play.out.find("updates"), std::string::npos) << play.out;
}

#if KITE_TEST_X11
// The errors of the test's own X requests. A window that vanished between two
// requests (the box of a program that just ended) is none of the test's: the
// request that names it fails and the look goes on. Any other error is kept
// for the test to report. Xlib's own handler would end the test's process at
// the first error, leaving its X server behind.
struct XErrors {
  int vanishedWindows = 0;
  std::string others;
};
XErrors gXErrors;
int KeepXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) {
    ++gXErrors.vanishedWindows;
    return 0;
  }
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  gXErrors.others += std::string(text) + " (request " + std::to_string(error->request_code) + ")\n";
  return 0;
}

// Xvfb on a display number it picks itself; none where it is not installed.
// The server dies with the test's process, however that ends, and holds none
// of its output.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    testsetup::Child server;
    server.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    server.passFd = fds[1];
    pid_ = testsetup::StartChild(server);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&p, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
    if (!display_.empty()) x_ = XOpenDisplay(display_.c_str());
    if (x_ != nullptr) previous_ = XSetErrorHandler(&KeepXError);
  }
  ~Xvfb() {
    if (x_ != nullptr) {
      XCloseDisplay(x_);
      XSetErrorHandler(previous_);
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return x_ != nullptr; }
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }
  // Whether a top-level window of that name is on the screen.
  bool HasWindow(const std::string& name) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count) != 0) {
      if (betweenCalls) betweenCalls(children, count);
      // The title as SDL sets it: the UTF-8 _NET_WM_NAME.
      const Atom netName = XInternAtom(x_, "_NET_WM_NAME", False);
      const Atom utf8 = XInternAtom(x_, "UTF8_STRING", False);
      for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* title = nullptr;
        if (XGetWindowProperty(x_, children[i], netName, 0, 256, False, utf8, &type, &format, &items, &after,
                               &title) == Success &&
            title != nullptr) {
          found = name == std::string(reinterpret_cast<char*>(title), items);
          XFree(title);
        }
      }
      if (children != nullptr) XFree(children);
    }
    EXPECT_EQ(gXErrors.others, "") << "X errors while looking for " << name;
    gXErrors.others.clear();
    return found;
  }
  // Called by HasWindow with the windows listed, before their titles are read.
  std::function<void(const Window* windows, unsigned count)> betweenCalls;

 private:
  pid_t pid_ = 0;
  std::string display_;
  Display* x_ = nullptr;
  XErrorHandler previous_ = nullptr;
};

// A window that goes while the windows are looked through (the box, as its
// program ends on a signal) ends no look: listed, then destroyed before its
// title is read, it is passed over and the look goes on to the next window.
TEST(XvfbTest, AWindowThatVanishesWhileTheWindowsAreLookedThroughEndsNoLook) {
  Xvfb x;
  if (!x.running()) KITE_TOOL_MISSING() << "Xvfb is not installed";
  Display* other = XOpenDisplay(x.display().c_str());
  ASSERT_NE(other, nullptr);
  const Atom netName = XInternAtom(other, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
  auto titled = [&](const std::string& title) {
    const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XChangeProperty(other, window, netName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    return window;
  };
  // Listed from the bottom: the vanishing window is looked at first.
  const Window vanishing = titled("FATAL ERROR");
  titled("FATAL ERROR");
  XSync(other, False);
  bool listed = false;
  x.betweenCalls = [&](const Window* windows, unsigned count) {
    listed = std::find(windows, windows + count, vanishing) != windows + count;
    XDestroyWindow(other, vanishing);
    XSync(other, False);
  };
  const int vanishedBefore = gXErrors.vanishedWindows;
  EXPECT_TRUE(x.HasWindow("FATAL ERROR")) << "the look ended at the window that vanished";
  EXPECT_TRUE(listed);
  EXPECT_EQ(gXErrors.vanishedWindows - vanishedBefore, 1) << "the vanished window's title was read";
  x.betweenCalls = nullptr;
  XCloseDisplay(other);
  EXPECT_FALSE(x.HasWindow("FATAL ERROR"));
}

// Run only as the child of the test below: starts its server, says so on
// standard output, and ends when a byte comes on standard input, as
// KITE_TEST_END says: "exit" through exit(), as Xlib's error handler ends a
// process, "crash" by abort(); else it waits to be killed.
TEST(XvfbTest, DISABLED_ATestThatEndsWithItsServerUp) {
  Xvfb x;
  ASSERT_TRUE(x.running());
  std::printf("server %d %s\n", static_cast<int>(x.pid()), x.display().c_str());
  std::fflush(stdout);
  char go = 0;
  const bool told = read(0, &go, 1) == 1;
  const std::string end = std::getenv("KITE_TEST_END") != nullptr ? std::getenv("KITE_TEST_END") : "";
  if (told && end == "exit") std::exit(1);
  if (told && end == "crash") std::abort();
  for (;;) pause();
}

// A test process that has its X server up and ends, killed, through exit()
// or by a crash, takes its server with it, and nothing it started holds its
// standard output or error: ctest, reading them, sees them close.
TEST(XvfbTest, AServerGoesWithTheTestThatStartedItAndHoldsNoneOfItsOutput) {
  if (testsetup::FindExecutable("Xvfb").empty()) KITE_TOOL_MISSING() << "Xvfb is not installed";
  testsetup::AdoptedOrphans orphans;  // the servers, once their test has ended
  std::string asan = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
  for (const std::string end : {"kill", "exit", "crash"}) {
    SCOPED_TRACE(end);
    int output[2], input[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    testsetup::Child helper;
    helper.argv = {fs::read_symlink("/proc/self/exe").string(),
                   "--gtest_filter=XvfbTest.DISABLED_ATestThatEndsWithItsServerUp", "--gtest_also_run_disabled_tests"};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) helper.env.push_back(*e);
    helper.env.push_back("KITE_TEST_END=" + end);
    helper.env.push_back("ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "detect_leaks=0");
    helper.inFd = input[0];
    helper.outFd = helper.errFd = output[1];
    const pid_t pid = testsetup::StartChild(helper);
    close(input[0]);
    close(output[1]);
    ASSERT_GT(pid, 0) << std::strerror(errno);
    // Reads what the helper writes until `done` says so or the output closes;
    // false at the backstop.
    std::string said;
    auto readUntil = [&](const std::function<bool()>& done, int backstopMs) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(backstopMs);
      while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{output[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
        char chunk[4096];
        const ssize_t n = read(output[0], chunk, sizeof chunk);
        if (n <= 0) return n == 0;
        said.append(chunk, static_cast<size_t>(n));
      }
      return true;
    };
    const size_t at = said.npos;
    readUntil([&] { return said.find("server ") != at && said.find('\n', said.find("server ")) != at; }, 60000);
    const size_t line = said.find("server ");
    int serverPid = 0;
    char display[32] = "";
    if (line == at || std::sscanf(said.c_str() + line, "server %d %31s", &serverPid, display) != 2) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(input[1]);
      close(output[0]);
      FAIL() << "the helper started no server:\n" << said;
    }
    const int server = static_cast<int>(syscall(SYS_pidfd_open, serverPid, 0));
    ASSERT_GE(server, 0) << std::strerror(errno);
    if (end == "kill") kill(pid, SIGKILL);
    else EXPECT_EQ(write(input[1], "g", 1), 1);
    close(input[1]);
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
      if (waited == 60000) kill(pid, SIGKILL);
      usleep(10000);
    }
    EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 1) << "ended with " << status << ":\n" << said;
    // Once the helper has ended, its output closes: nothing it started holds it.
    const auto ended = std::chrono::steady_clock::now();
    const bool closed = readUntil([] { return false; }, 20000);
    const auto closedAfter = std::chrono::steady_clock::now() - ended;
    EXPECT_TRUE(closed) << "the helper's output is still open 20 s after it ended:\n" << said;
    // And its server is gone.
    pollfd p{server, POLLIN, 0};
    const bool gone = poll(&p, 1, 20000) == 1;
    EXPECT_TRUE(gone) << "the server outlived the test that started it";
    if (!gone) syscall(SYS_pidfd_send_signal, server, SIGKILL, nullptr, 0);
    close(server);
    close(output[0]);
    if (closed)
      std::printf("%s: the output closed %.1f ms after the helper ended\n", end.c_str(),
                  std::chrono::duration<double, std::milli>(closedAfter).count());
    // A server killed leaves its lock and its socket; they go when the lock
    // still names it.
    const std::string number = std::string(display).substr(1);
    const fs::path lock = "/tmp/.X" + number + "-lock";
    std::ifstream lockFile(lock);
    int locker = 0;
    if (gone && lockFile >> locker && locker == serverPid) {
      fs::remove(lock);
      fs::remove("/tmp/.X11-unix/X" + number);
    }
  }
}

// A fatal error shown in a window says its text on standard error too, and
// while the box is up SIGTERM ends the program (and takes the box away), as
// it ends the program without one: before the display started and after.
TEST_F(ProgramTest, AFatalErrorBoxInAWindowTellsStandardErrorAndEndsOnSigterm) {
  Xvfb x;
  if (!x.running()) KITE_TOOL_MISSING() << "Xvfb is not installed";
  env["KITE_HEADLESS"] = "0";  // not the test's own
  env["SDL_VIDEODRIVER"] = "x11";
  env["DISPLAY"] = x.display();
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (home / "no-bus").string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-nonsense"}, "[FATAL ERROR] Invalid command line parameter: -nonsense"},
      {{"-play", "-demofile=/nonexistent/x.dmo"}, "[FATAL ERROR] Demo file not found: /nonexistent/x.dmo"},
  };
  for (const auto& [args, text] : cases) {
    SCOPED_TRACE(text);
    const pid_t pid = Spawn(args, GameData());
    int status = 0;
    bool up = false;
    bool ended = false;
    for (int waited = 0; waited < 60000 && !up && !ended; waited += 10) {
      usleep(10000);
      up = x.HasWindow("FATAL ERROR");
      ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (ended) {
      // SDL could not show the box (Xvfb without its fonts): nothing to test here.
      KITE_TOOL_MISSING() << "no box was shown: " << ReadFile(ErrFile());
    }
    if (!up) {
      kill(pid, SIGKILL);
      Finish(pid);
      FAIL() << "no box came up";
    }
    EXPECT_NE(ReadFile(ErrFile()).find(text), std::string::npos) << ReadFile(ErrFile());
    kill(pid, SIGTERM);
    const RunResult r = Finish(pid, 30000);
    EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.err;
    bool gone = false;
    for (int waited = 0; waited < 30000 && !gone; waited += 10) {
      gone = !x.HasWindow("FATAL ERROR");
      if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "the box outlived its program";
  }
}
#endif

}  // namespace
