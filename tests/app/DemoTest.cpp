// Demos: the bit-packed records written while recording, the file and its
// refusals, the replay of each record at its update, registry results and
// synchronised values read back from the stream, divergence and damaged
// streams, the playback keys, the mute toggle and the screen-saver handler;
// and a whole session recorded headless and replayed to the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "app/KiteAppBase.h"
#include "graphics/D3DTester.h"
#include "graphics/DDInterface.h"
#include "util/Random.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/DDraw.h"
#include "platform/Dialog.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"
#include "../DemoFormats.h"

namespace Kite {
namespace {

namespace fs = std::filesystem;

// Probes change on every update while this is set.
bool gProbesAnimate = false;

// Notes what reaches it, and draws what it saw: a square at the mouse whose
// colour follows the clicks, keys and random numbers, a bar as long as the
// moves and drags it was given (one to where the mouse already is too), and,
// animated, a bar that moves on every update.
class ProbeWidget : public Widget {
 public:
  int ticks = 0;
  void Update() override {
    Widget::Update();
    if (!gProbesAnimate) return;
    ++ticks;
    Invalidate();
  }
  std::vector<std::string> events;
  int mouseX = 0, mouseY = 0;
  uint32_t colour = 0x336699;
  KiteAppBase* app = nullptr;

  void MouseDownCount(int, int, int count) override {
    events.push_back("down " + std::to_string(count));
    colour = colour * 31 + static_cast<uint32_t>(RandInt(1000));
    if (app != nullptr) {
      int32_t stored = 0;
      if (app->RegistryReadInteger("Probe", &stored)) colour += static_cast<uint32_t>(stored);
    }
    Widget::MouseDownCount(0, 0, count);
    Invalidate();
  }
  void MouseUpCount(int, int, int count) override { events.push_back("up " + std::to_string(count)); }
  int drags = 0;
  void MouseDrag(int x, int y) override {
    events.push_back("drag " + std::to_string(x) + "," + std::to_string(y));
    mouseX = x;
    mouseY = y;
    ++drags;
    Invalidate();
  }
  void MouseMove(int x, int y) override { MouseDrag(x, y); }
  void MouseWheel(int delta) override { events.push_back("wheel " + std::to_string(delta)); }
  void KeyDown(int key) override {
    events.push_back("key " + std::to_string(key));
    if (key == 'V' && app != nullptr) {
      app->SetMusicVolume(0.25);
      app->RegistryWriteInteger("Probe", 7);
    }
  }
  void KeyUp(int key) override { events.push_back("keyup " + std::to_string(key)); }
  void GotFocus() override { events.push_back("focus"); }
  void LostFocus() override { events.push_back("blur"); }
  void KeyChar(wchar_t c) override {
    events.push_back("char " + std::to_string(static_cast<int>(c)));
    colour ^= static_cast<uint32_t>(c) << 8;
    Invalidate();
  }
  bool WantsFocus() const override { return true; }
  void Draw(Graphics* g) override {
    g->SetColor(Color(0x10, 0x20, 0x30));
    g->FillRect(0, 0, width, height);
    g->SetColor(Color(static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                      static_cast<int>(colour & 0xFF)));
    g->FillRect(mouseX - 8, mouseY - 8, 16, 16);
    g->FillRect(0, 0, 4 * (drags % 200), 4);
    if (gProbesAnimate) g->FillRect(ticks % 780, 580, 20, 20);
  }
};

class DemoApp : public KiteAppBase {
 public:
  using KiteAppBase::RegisterWindowClasses;
  // Input given through the window procedure at chosen updates while recording.
  std::vector<std::pair<int, MSG>> script;
  // What the command line selects (read where the program reads its command line).
  bool record = false;
  bool play = false;
  // The settings as the program is about to save them.
  std::string settingsAtShutdown;
  void PreShutdown() override {
    settingsAtShutdown = StrFormat("music %g sfx %g muted %d windowed %d cursors %d x %d y %d", mMusicVolume,
                                   mSfxVolume, mMuteCount, mWantWindowed ? 1 : 0, mCustomCursorsEnabled ? 1 : 0,
                                   mPreferredX, mPreferredY);
  }
  void ParseCommandLine() override {
    mRecordingDemo = record;
    mPlayingDemo = play;
    mCmdLineParsed = true;
  }
  // Called after each update.
  std::function<void(DemoApp*)> onUpdate;
  // Called during the start-up, before the window is made, and before the
  // settings are read (and written: a write of the settings file waits for
  // the disk).
  std::function<void(DemoApp*)> beforeWindow;
  std::function<void(DemoApp*)> beforeSettings;
  void PreDisplayInit() override {
    if (beforeWindow) beforeWindow(this);
  }
  void ReadSettings() override {
    if (beforeSettings) beforeSettings(this);
    KiteAppBase::ReadSettings();
  }
  // Background loads started at these updates; slow ones last at least seven
  // updates. Those that end in their update are over before the next update;
  // held ones go on until loadHeld is cleared. The updates at which each
  // load was handed over.
  std::vector<int> loadsAt;
  bool slowLoads = false;
  bool loadsEndInTheirUpdate = false;
  bool holdLoads = false;
  std::atomic<bool> loadHeld{false};
  std::vector<int> handOvers;
  std::atomic<int> updates{0};
  std::atomic<int> loadStartedAt{0};
  void LoadingThreadProc() override {
    while (loadHeld && !mShuttingDown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!slowLoads) return;
    while (updates < loadStartedAt + 7 && !mShuttingDown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void LoadingThreadCompleted() override { handOvers.push_back(mUpdateCount); }
  void UpdateFrame() override {
    KiteAppBase::UpdateFrame();
    updates = mUpdateCount;
    for (int at : loadsAt)
      if (at == mUpdateCount) {
        loadStartedAt = mUpdateCount;
        loadHeld = holdLoads;
        StartLoadingThread();
        while (loadsEndInTheirUpdate && !mLoadingFinished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    if (onUpdate) onUpdate(this);
    if (!mRecordingDemo) return;
    for (const auto& [update, m] : script)
      if (update == mUpdateCount) WindowProc(mHWnd, m.message, m.wParam, m.lParam);
  }
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian demo file pieces.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
// The format that the program writes and plays.
constexpr int32_t kFormat = 5;
std::vector<uint8_t> DemoHeader(int32_t version, const std::string& productVersion) {
  std::vector<uint8_t> v;
  Put32(v, 0x42BEEF78);
  Put32(v, static_cast<uint32_t>(version));
  Put32(v, 1234);
  v.push_back(static_cast<uint8_t>(productVersion.size()));
  v.push_back(static_cast<uint8_t>(productVersion.size() >> 8));
  v.insert(v.end(), productVersion.begin(), productVersion.end());
  return v;
}

// A whole file after a DemoHeader: the marker block (its length, then its
// bytes), the check sum of everything before, the final update count and its
// check sum, then each block of events: its bit count and the update count at
// its end, the check sum of those two, its bytes, the check sum of the head
// and the bytes. Format 3 and 4 files (the header's version) had no check sum
// of the final count nor of a block's head.
struct EventBlock {
  Buffer events;
  int32_t endUpdate = 0;
};
std::vector<uint8_t> DemoBody(std::vector<uint8_t> v, int32_t markerLength, const std::vector<uint8_t>& markers,
                              int32_t finalCount, const std::vector<const EventBlock*>& blocks) {
  const bool headSums = v[4] >= 5;
  auto crcOf = [&](size_t from) {
    return static_cast<uint32_t>(crc32(0L, v.data() + from, static_cast<uInt>(v.size() - from)));
  };
  Put32(v, static_cast<uint32_t>(markerLength));
  v.insert(v.end(), markers.begin(), markers.end());
  Put32(v, crcOf(0));
  const size_t finalAt = v.size();
  Put32(v, static_cast<uint32_t>(finalCount));
  if (headSums) Put32(v, crcOf(finalAt));
  for (const EventBlock* b : blocks) {
    const size_t from = v.size();
    Put32(v, static_cast<uint32_t>(b->events.GetBitSize()));
    Put32(v, static_cast<uint32_t>(b->endUpdate));
    const uint8_t* data = b->events.GetData();
    const auto length = static_cast<uInt>(b->events.GetDataLength());
    uLong all = crc32(0L, v.data() + from, 8);
    if (length > 0) all = crc32(all, data, length);
    if (headSums) Put32(v, crcOf(from));
    if (length > 0) v.insert(v.end(), data, data + length);
    Put32(v, static_cast<uint32_t>(all));
  }
  return v;
}
std::vector<uint8_t> NoMarkers() { return {0, 0, 0, 0}; }

// Input given at an update through the window procedure.
MSG At(UINT message, WPARAM w, LPARAM l) {
  MSG m{};
  m.message = message;
  m.wParam = w;
  m.lParam = l;
  return m;
}

// What a headless session shows: its frame hashes, what reached the probe, the
// settings at shutdown.
struct Outcome {
  std::string hashes;
  std::vector<std::string> events;
  std::string lastDrag;
  std::string settings;
  int updates = 0;
  uint32_t colour = 0;
  bool diverged = false;
  std::vector<int> handOvers;
  int cursorX = 0;  // where the display was told to draw its cursor last
  int cursorY = 0;
};

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowSystem();
    // The dialogs an earlier test showed, and answers it left unused, are not
    // this test's.
    platform::TakeDialogRecords();
    platform::ScriptDialogActions({});
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    dir = fs::temp_directory_path() / ("kite_demo_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    gProbesAnimate = false;
    fs::remove_all(dir);
    platform::UseManualClock(false);
    platform::ResetWindowSystem();
  }

  // An application with a probe widget, not initialised (no window, no display).
  KiteAppBase* MakeApp(ProbeWidget** probe) {
    auto* app = new DemoApp();
    app->mCmdLineParsed = true;
    app->mRegKey = "KiteTest\\Demo";
    *probe = new ProbeWidget();
    (*probe)->app = app;
    (*probe)->Resize(0, 0, 800, 600);
    Rect all(0, 0, 800, 600);
    app->mWidgetManager->SetMouseMapping(all, all);
    app->mWidgetManager->AddWidget(*probe);
    app->mWidgetManager->SetFocus(*probe);
    (*probe)->events.clear();
    return app;
  }
  // A playback at update 100 of a 30000-update recording of 10 ms frames.
  KiteAppBase* MakePlaybackApp(ProbeWidget** probe) {
    KiteAppBase* app = MakeApp(probe);
    app->mPlayingDemo = true;
    app->mFrameTime = 10;
    app->mDemoFinalUpdateCount = 30000;
    app->mUpdateCount = 100;
    return app;
  }
  void DeleteApp(KiteAppBase* app, ProbeWidget* probe) {
    app->mWidgetManager->RemoveWidget(probe);
    delete probe;
    delete app;
  }

  // Replays the whole stream of a playback app update by update.
  void ReplayAll(KiteAppBase* app, int updates) {
    for (int i = 0; i <= updates && !app->mShuttingDown; ++i) {
      app->mUpdateCount = i;
      app->ReplayDemoEvents();
    }
  }

  // Records (with the scripted input and a time limit) or plays back the demo
  // file fast and headless.
  Outcome RunSession(bool record, const fs::path& hashPath, uint32_t runLimitMs,
                     const std::vector<std::pair<int, MSG>>& script, const std::string& file = "session.dmo",
                     const std::function<void(DemoApp*)>& afterInit = {},
                     const std::function<void(DemoApp*)>& onUpdate = {}) {
    ProbeWidget* probe = nullptr;
    auto* app = static_cast<DemoApp*>(MakeApp(&probe));
    app->mWidgetManager->RemoveWidget(probe);
    app->mDemoFileName = (dir / file).string();
    app->onUpdate = onUpdate;
    app->record = record;
    app->play = !record;
    app->mCmdLineParsed = false;
    app->mFastRun = true;
    app->mEndWithDemo = true;
    app->mRunLimitMs = runLimitMs;
    std::FILE* hashes = std::fopen(hashPath.c_str(), "w");
    app->mFrameHashFile = hashes;
    app->script = script;
    app->Init();
    EXPECT_NE(app->mDDInterface, nullptr);
    if (afterInit) afterInit(app);
    app->mWidgetManager->AddWidget(probe);
    app->mWidgetManager->SetFocus(probe);
    probe->events.clear();
    app->Start();
    Outcome out;
    std::fclose(hashes);
    out.hashes = Slurp(hashPath);
    out.events = probe->events;
    for (const std::string& e : probe->events)
      if (e.rfind("drag", 0) == 0) out.lastDrag = e;
    out.settings = app->settingsAtShutdown;
    out.updates = app->mUpdateCount;
    out.colour = probe->colour;
    out.diverged = app->mDemoDivergedFlag;
    out.handOvers = app->handOvers;
    out.cursorX = app->mDDInterface->cursorX;
    out.cursorY = app->mDDInterface->cursorY;
    DeleteApp(app, probe);
    return out;
  }

  fs::path dir;
};

DeferredMessage Msg(UINT message, uint32_t wparam = 0, int32_t lparam = 0) {
  DeferredMessage m;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  return m;
}

TEST_F(DemoTest, BothRandomSourcesStartFromTheDemoSeed) {
  // Our generator and the C library's rand (weighted picks of the match-3
  // board draw from it) start from the seed the demo records, so a playback
  // draws the numbers the recording drew.
  auto firstDraws = [] {
    std::vector<int> v;
    for (int i = 0; i < 4; ++i) v.push_back(std::rand());
    v.push_back(static_cast<int>(RandInt(1000000)));
    return v;
  };
  platform::SetManualClock(5000);
  ProbeWidget* probe = nullptr;
  auto* rec = static_cast<DemoApp*>(MakeApp(&probe));
  rec->mDemoFileName = (dir / "seed.dmo").string();
  rec->record = true;
  rec->mCmdLineParsed = false;
  rec->Init();
  const uint32_t seed = rec->mRandomSeed;
  const std::vector<int> recorded = firstDraws();
  DeleteApp(rec, probe);

  platform::SetManualClock(987654);  // the playback starts at another time
  auto* play = static_cast<DemoApp*>(MakeApp(&probe));
  play->mDemoFileName = (dir / "seed.dmo").string();
  play->play = true;
  play->mCmdLineParsed = false;
  play->Init();
  ASSERT_TRUE(play->mPlayingDemo);
  EXPECT_EQ(play->mRandomSeed, seed);
  EXPECT_EQ(firstDraws(), recorded);
  std::srand(seed);
  SeedRandom(seed);
  EXPECT_EQ(firstDraws(), recorded);
  DeleteApp(play, probe);
}

TEST_F(DemoTest, HeaderWritesFillersForLongGaps) {
  ProbeWidget* probe = nullptr;
  KiteAppBase* app = MakeApp(&probe);
  app->mRecordingDemo = true;
  app->mUpdateCount = 40;
  app->WriteDemoEvent(6);
  Buffer& b = app->mDemoBuffer;
  b.RewindRead();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(b.ReadBits(4, false), 15);
    EXPECT_EQ(b.ReadBits(1, false), 0);
    EXPECT_EQ(b.ReadBits(5, false), 31);
  }
  EXPECT_EQ(b.ReadBits(4, false), 10);
  EXPECT_EQ(b.ReadBits(1, false), 0);
  EXPECT_EQ(b.ReadBits(5, false), 6);
  EXPECT_EQ(app->mDemoEventCount, 3);
  EXPECT_EQ(app->mDemoLastEventUpdate, 40);
  DeleteApp(app, probe);
}

TEST_F(DemoTest, MouseMovesAreRelativeOnlyWithinThirtyOne) {
  struct Case {
    int x, y;       // move from (100, 100)
    UINT message;
    std::vector<int> bits;  // expected fields after the 4-bit delta, as (width, value) pairs
  };
  const std::vector<Case> cases = {
      {131, 68, WM_MOUSEMOVE, {1, 0, 5, 0, 16, 131, 16, 68}},     // (31, -32): absolute
      {131, 69, WM_MOUSEMOVE, {1, 1, 1, 0, 6, 31, 6, 0x21}},      // (31, -31): relative
      // A button where the mouse is: a move of (0, 0), then the button.
      {100, 100, WM_LBUTTONDOWN, {1, 1, 1, 0, 6, 0, 6, 0, 4, 0, 1, 1, 1, 1, 1, 1, 3, 1}},
      {100, 100, WM_RBUTTONDBLCLK, {1, 1, 1, 0, 6, 0, 6, 0, 4, 0, 1, 1, 1, 1, 1, 1, 3, 6}},  // -2 in 3 bits
      {100, 100, WM_MBUTTONUP, {1, 1, 1, 0, 6, 0, 6, 0, 4, 0, 1, 1, 1, 1, 1, 0, 3, 3}},
      {100, 100, WM_MOUSEMOVE, {1, 1, 1, 0, 6, 0, 6, 0}},  // a move to where it is
      // Left of and above the window (a button held outside it): 16 signed bits.
      {-60, 300, WM_MOUSEMOVE, {1, 0, 5, 0, 16, 0x10000 - 60, 16, 300}},
      {2000, -3000, WM_LBUTTONUP, {1, 0, 5, 0, 16, 2000, 16, 0x10000 - 3000, 4, 0, 1, 1, 1, 1, 1, 0, 3, 1}},
  };
  for (const Case& c : cases) {
    ProbeWidget* probe = nullptr;
    KiteAppBase* app = MakeApp(&probe);
    app->mRecordingDemo = true;
    app->mDemoMouseX = 100;
    app->mDemoMouseY = 100;
    app->mMouseIn = true;
    app->RecordDemoMessage(Msg(c.message, 0, static_cast<int32_t>(MAKELPARAM(c.x, c.y))));
    Buffer& b = app->mDemoBuffer;
    b.RewindRead();
    EXPECT_EQ(b.ReadBits(4, false), 0);
    for (size_t i = 0; i < c.bits.size(); i += 2)
      EXPECT_EQ(b.ReadBits(c.bits[i], false), c.bits[i + 1]) << c.x << "," << c.y << " field " << i / 2;
    EXPECT_TRUE(b.AtEnd() || b.GetBitSize() - b.GetReadPosition() < 8);
    EXPECT_EQ(app->mDemoMouseX, c.x);
    EXPECT_EQ(app->mDemoMouseY, c.y);
    DeleteApp(app, probe);
  }
}

// Every kind of input recorded at its update and replayed to the widgets.
TEST_F(DemoTest, RecordedInputReplaysAtItsUpdate) {
  const fs::path file = dir / "input.dmo";
  ProbeWidget* probe = nullptr;
  KiteAppBase* rec = MakeApp(&probe);
  probe->app = nullptr;  // no registry reads of its own here
  rec->mRecordingDemo = true;
  rec->mDemoFileName = file.string();
  rec->mRandomSeed = 99;
  const std::vector<std::pair<int, DeferredMessage>> script = {
      {3, Msg(WM_MOUSEMOVE, 0, MAKELPARAM(10, 20))},
      {3, Msg(WM_MOUSEMOVE, 0, MAKELPARAM(15, 18))},
      {5, Msg(WM_LBUTTONDOWN, 0, MAKELPARAM(15, 18))},
      {6, Msg(WM_LBUTTONUP, 0, MAKELPARAM(15, 18))},
      {40, Msg(WM_KEYDOWN, 'A')},
      {40, Msg(WM_CHAR, 0x263A)},
      {41, Msg(WM_KEYUP, 'A')},
      {60, Msg(WM_MOUSEWHEEL, static_cast<uint32_t>(-240) << 16)},
      {61, Msg(WM_MOUSEMOVE, 0, MAKELPARAM(700, 500))},
      {61, Msg(WM_RBUTTONDOWN, 0, MAKELPARAM(700, 500))},
  };
  for (const auto& [update, m] : script) {
    rec->mUpdateCount = update;
    rec->RecordDemoMessage(m);
  }
  rec->mUpdateCount = 70;
  rec->WriteDemoEvent(9);  // loading complete
  rec->mUpdateCount = 80;
  rec->mInitialized = true;
  DeleteApp(rec, probe);  // writes the file
  ASSERT_TRUE(fs::exists(file));

  KiteAppBase* play = MakeApp(&probe);
  probe->app = nullptr;
  play->mPlayingDemo = true;
  play->mDemoFileName = file.string();
  std::string error;
  ASSERT_TRUE(play->ReadDemoFile(error)) << error;
  EXPECT_EQ(play->mRandomSeed, 99u);
  EXPECT_EQ(play->mDemoFinalUpdateCount, 80);
  play->mUpdateCount = 0;
  play->ReplayDemoEvents();
  EXPECT_TRUE(probe->events.empty());
  play->mUpdateCount = 3;
  play->ReplayDemoEvents();
  EXPECT_EQ(probe->events, (std::vector<std::string>{"drag 10,20", "drag 15,18"}));
  ReplayAll(play, 80);
  // The release drags where the button is held, as the live release did.
  const std::vector<std::string> expected = {
      "drag 10,20", "drag 15,18", "down 1", "drag 15,18", "up 1", "key 65", "char 9786", "keyup 65", "wheel -2",
      "drag 700,500", "down -1"};
  EXPECT_EQ(probe->events, expected);
  EXPECT_TRUE(play->mDemoLoadingComplete);
  EXPECT_FALSE(play->mDemoDivergedFlag);
  DeleteApp(play, probe);
}

TEST_F(DemoTest, FileRefusals) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* errorStart;
    const char* errorHas;
  };
  EventBlock close;
  close.events.WriteBits(0, 4); close.events.WriteBits(0, 1); close.events.WriteBits(6, 5);
  close.endUpdate = 100;
  auto withMarkers = [&](int32_t version, int32_t blockLength, std::vector<uint8_t> block, bool events) {
    return DemoBody(DemoHeader(version, "1.0"), blockLength, block, 100,
                    events ? std::vector<const EventBlock*>{&close} : std::vector<const EventBlock*>{});
  };
  std::vector<uint8_t> badMagic = withMarkers(kFormat, 4, NoMarkers(), true);
  badMagic[0] = 0x79;
  std::vector<uint8_t> badSeed = withMarkers(kFormat, 4, NoMarkers(), true);
  badSeed[9] ^= 0x10;  // another game would be played
  std::vector<uint8_t> tooManyMarkers = {0xFF, 0xFF, 0xFF, 0x7F};
  std::vector<uint8_t> cutBlockHead = withMarkers(kFormat, 4, NoMarkers(), false);
  cutBlockHead.insert(cutBlockHead.end(), {1, 0, 0});
  const std::vector<Case> cases = {
      {"no demo file", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 0},
       "Invalid demo file.", "no demo file"},
      {"bad magic", badMagic, "Invalid demo file.", "the header is damaged"},
      {"damaged header", badSeed, "Invalid demo file.", "the header is damaged"},
      {"other product", withMarkers(kFormat, 4, NoMarkers(), true), "This demo file appears to be for '1.0'", ""},
      {"marker block longer than the file", withMarkers(kFormat, 400, NoMarkers(), true), "Invalid demo file.", ""},
      {"negative marker block", withMarkers(kFormat, -8, {}, true), "Invalid demo file.", ""},
      {"huge marker count", withMarkers(kFormat, 4, tooManyMarkers, true), "Invalid demo file.", "markers"},
      {"nothing after the final count", withMarkers(kFormat, 4, NoMarkers(), false), "Invalid demo file.", "no events"},
      {"the first block cut short", cutBlockHead, "Invalid demo file.", "cut short"},
      {"cut in the header", {0x78, 0xEF, 0xBE, 0x42, kFormat, 0, 0, 0, 1}, "Invalid demo file.", ""},
  };
  for (const Case& c : cases) {
    ProbeWidget* probe = nullptr;
    KiteAppBase* app = MakeApp(&probe);
    app->mProductVersion = std::string(c.name) == "other product" ? "2.0" : "1.0";
    app->mDemoFileName = (dir / "bad.dmo").string();
    WriteBytes(dir / "bad.dmo", c.bytes);
    std::string error;
    EXPECT_FALSE(app->ReadDemoFile(error)) << c.name;
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(c.errorHas), std::string::npos) << c.name << ": " << error;
    if (std::string(c.errorStart) == "Invalid demo file.") {
      EXPECT_NE(error.find("bad.dmo"), std::string::npos) << error;
    }
    DeleteApp(app, probe);
  }
  ProbeWidget* probe = nullptr;
  KiteAppBase* app = MakeApp(&probe);
  app->mDemoFileName = (dir / "missing.dmo").string();
  std::string error;
  EXPECT_FALSE(app->ReadDemoFile(error));
  EXPECT_EQ(error, "Demo file not found: " + app->mDemoFileName);
  // A name of 100 KB is echoed cut short; a folder is no demo file.
  app->mDemoFileName = (dir / std::string(100000, 'x')).string();
  EXPECT_FALSE(app->ReadDemoFile(error));
  EXPECT_LT(error.size(), 300u) << error.size();
  EXPECT_EQ(error.substr(error.size() - 3), "...");
  app->mDemoFileName = dir.string();
  EXPECT_FALSE(app->ReadDemoFile(error));
  EXPECT_EQ(error.rfind("Demo file not found: ", 0), 0u) << error;
  DeleteApp(app, probe);
}

// Files of the formats 3 (without the moves of buttons that did not move) and
// 4 (without the check sums of the final count and of each block's head) were
// written by older versions of the program: refused as such, naming the file
// and its format. The markers of a file of this format are read, and the list
// shows those still ahead as the time from the marker to the end.
TEST_F(DemoTest, OlderFormatsAreRefusedAndMarkersRead) {
  EventBlock close;
  close.events.WriteBits(0, 4); close.events.WriteBits(0, 1); close.events.WriteBits(6, 5);
  close.endUpdate = 50;
  for (int32_t version : {3, 4}) {
    const std::vector<uint8_t> old = DemoBody(DemoHeader(version, "1.0"), 4, NoMarkers(), 50, {&close});
    WriteBytes(dir / "old.dmo", old);
    ProbeWidget* probe = nullptr;
    KiteAppBase* app = MakeApp(&probe);
    app->mProductVersion = "1.0";
    app->mDemoFileName = (dir / "old.dmo").string();
    std::string error;
    EXPECT_FALSE(app->ReadDemoFile(error)) << version;
    EXPECT_EQ(error.rfind("This demo file appears to be for '1.0'", 0), 0u) << error;
    EXPECT_NE(error.find("old.dmo"), std::string::npos) << error;
    EXPECT_NE(error.find(StrFormat("format %d", version)), std::string::npos) << error;
    DeleteApp(app, probe);
  }

  Buffer markers;
  markers.WriteLong(2);
  markers.WriteString("Start");
  markers.WriteLong(10);
  markers.WriteString("Boss");
  markers.WriteLong(1000);
  EventBlock block;
  block.events.WriteBits(0, 1);
  block.endUpdate = 3600000 / 10 + 1000 + 6100;
  const std::vector<uint8_t> markerBytes(markers.GetData(), markers.GetData() + markers.GetDataLength());
  WriteBytes(dir / "markers.dmo", DemoBody(DemoHeader(kFormat, "1.0"), markers.GetDataLength(), markerBytes,
                                           block.endUpdate, {&block}));
  ProbeWidget* probe = nullptr;
  KiteAppBase* app = MakeApp(&probe);
  app->mProductVersion = "1.0";
  app->mDemoFileName = (dir / "markers.dmo").string();
  std::string error;
  ASSERT_TRUE(app->ReadDemoFile(error)) << error;
  EXPECT_EQ(app->mRandomSeed, 1234u);
  EXPECT_EQ(app->mDemoFinalUpdateCount, block.endUpdate);
  ASSERT_EQ(app->mDemoMarkers.size(), 2u);
  EXPECT_EQ(app->mDemoMarkers[1].first, "Boss");
  app->mUpdateCount = 10;
  auto entries = app->MarkerListEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "Boss (01:01:01)");
  EXPECT_EQ(entries[0].second, 1000);
  DeleteApp(app, probe);
}

// Files of the versions 1 and 2: the header (magic, version, seed, product
// version, cut to 255 bytes), for version 2 the marker block, the final update
// count and the events to the end of the file, with no check sum. Read when
// whole, and refused naming the file when their marker block leaves no room
// for the final update count and the events, or ends before the markers its
// count promises begin, when nothing follows the final count, when they are
// cut in their header, come from another product version or end before
// update 0. A last marker the end of its block cuts short is read with the
// bytes it lacks as 0. A file of this format whose version was flipped to 2 is
// damage, not a file of version 2.
TEST_F(DemoTest, FilesOfVersionsOneAndTwoAreReadOrRefused) {
  Buffer key;  // a key pressed at update 5
  key.WriteBits(5, 4); key.WriteBits(0, 1); key.WriteBits(3, 5); key.WriteBits('K', 8);
  const std::vector<uint8_t> events(key.GetData(), key.GetData() + key.GetDataLength());
  Buffer markerBlock;
  markerBlock.WriteLong(2);
  markerBlock.WriteString("Start");
  markerBlock.WriteLong(10);
  markerBlock.WriteString("Boss");
  markerBlock.WriteLong(40);
  const std::vector<uint8_t> markers(markerBlock.GetData(), markerBlock.GetData() + markerBlock.GetDataLength());
  auto u32 = [](uint32_t x) {
    std::vector<uint8_t> v;
    Put32(v, x);
    return v;
  };
  // The header of a version with the product version "1.0", then the parts.
  auto file = [](int32_t version, std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> v = DemoHeader(version, "1.0");
    for (const auto& part : parts) v.insert(v.end(), part.begin(), part.end());
    return v;
  };
  // The rest of the file from the marker block's length on, less 4: the
  // block, the final count and the events.
  const auto rest = static_cast<uint32_t>(markers.size() + 4 + events.size());
  std::vector<uint8_t> cutText = DemoHeader(1, "1.0");
  cutText.pop_back();
  std::vector<uint8_t> longText = DemoHeader(1, std::string(255, 'v'));
  longText[12] = 300 & 0xFF;  // a length of 300: its first 255 bytes are the text, the fields follow them
  longText[13] = 300 >> 8;
  for (const auto& part : {u32(50), events}) longText.insert(longText.end(), part.begin(), part.end());
  std::vector<uint8_t> flipped = DemoBody(DemoHeader(kFormat, "1.0"), 4, NoMarkers(), 50, {});
  flipped[4] = 2;
  // The last marker cut short by the end of its block: in its name, and in
  // its update count (0x0102 cut after its low byte).
  Buffer cutMarker;
  cutMarker.WriteLong(1);
  cutMarker.WriteShort(10);
  cutMarker.WriteBytes("abc", 3);
  const std::vector<uint8_t> cutMarkerBytes(cutMarker.GetData(), cutMarker.GetData() + cutMarker.GetDataLength());
  Buffer cutUpdate;
  cutUpdate.WriteLong(2);
  cutUpdate.WriteString("Start");
  cutUpdate.WriteLong(10);
  cutUpdate.WriteString("Boss");
  cutUpdate.WriteByte(2);
  const std::vector<uint8_t> cutUpdateBytes(cutUpdate.GetData(), cutUpdate.GetData() + cutUpdate.GetDataLength());
  std::vector<uint8_t> threeMarkers = markers;
  threeMarkers[0] = 3;
  using Markers = std::vector<std::pair<std::string, int32_t>>;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* errorStart;  // "" when the file is read
    const char* errorHas;
    std::string programVersion = "1.0";
    Markers markers = {};
  };
  const std::vector<Case> cases = {
      {"version 1", file(1, {u32(50), events}), "", ""},
      {"version 2", file(2, {u32(static_cast<uint32_t>(markers.size())), markers, u32(50), events}), "", "", "1.0",
       {{"Start", 10}, {"Boss", 40}}},
      {"version 2 without markers", file(2, {u32(4), u32(0), u32(50), events}), "", ""},
      {"a product version of 300 bytes", longText, "", "", ""},
      {"marker block as long as the rest of the file less 4", file(2, {u32(rest), markers, u32(50), events}),
       "Invalid demo file.", "marker block"},
      {"marker block one byte shorter", file(2, {u32(rest - 1), markers, u32(50), events}), "Invalid demo file.",
       "final update count"},
      {"marker block longer than the file", file(2, {u32(rest + 100), markers, u32(50), events}),
       "Invalid demo file.", "marker block"},
      {"marker block of 4 GB", file(2, {u32(0xFFFFFFFF), markers, u32(50), events}), "Invalid demo file.",
       "marker block"},
      {"marker block of a negative length", file(2, {u32(0x80000000), markers, u32(50), events}),
       "Invalid demo file.", "marker block"},
      {"fewer markers than its count", file(2, {u32(static_cast<uint32_t>(markers.size())), threeMarkers, u32(50),
                                                events}),
       "Invalid demo file.", "2 of 3 markers"},
      {"the last marker cut short in its name",
       file(2, {u32(static_cast<uint32_t>(cutMarkerBytes.size())), cutMarkerBytes, u32(50), events}), "", "", "1.0",
       {{std::string("abc") + std::string(7, '\0'), 0}}},
      {"the last marker cut short in its update count",
       file(2, {u32(static_cast<uint32_t>(cutUpdateBytes.size())), cutUpdateBytes, u32(50), events}), "", "", "1.0",
       {{"Start", 10}, {"Boss", 2}}},
      {"a marker count alone", file(2, {u32(4), u32(1), u32(50), events}), "Invalid demo file.", "0 of 1 markers"},
      {"version 1 ending after the final count", file(1, {u32(50)}), "Invalid demo file.", "no events"},
      {"version 2 ending after the final count", file(2, {u32(4), u32(0), u32(50)}), "Invalid demo file.",
       "no events"},
      {"version 1 of another product", file(1, {u32(50), events}), "This demo file appears to be for '1.0'", "",
       "2.0"},
      {"version 2 of another product", file(2, {u32(4), u32(0), u32(50), events}),
       "This demo file appears to be for '1.0'", "", "2.0"},
      {"cut in the seed", {0x78, 0xEF, 0xBE, 0x42, 1, 0, 0, 0, 0xD2, 0x04}, "Invalid demo file.", "header"},
      {"cut in the product version", cutText, "Invalid demo file.", "product version"},
      {"cut in the marker block's length", file(2, {{4, 0}}), "Invalid demo file.", "marker block"},
      {"cut in the final count", file(1, {{50, 0}}), "Invalid demo file.", "final update count"},
      {"a negative final count", file(1, {u32(static_cast<uint32_t>(-7)), events}), "Invalid demo file.",
       "negative"},
      {"this format with its version flipped to 2", flipped, "Invalid demo file.", "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeWidget* probe = nullptr;
    KiteAppBase* app = MakeApp(&probe);
    app->mProductVersion = c.programVersion;
    app->mPlayingDemo = true;
    app->mDemoFileName = (dir / "bad.dmo").string();
    WriteBytes(dir / "bad.dmo", c.bytes);
    std::string error;
    const bool read = app->ReadDemoFile(error);
    if (*c.errorStart == '\0') {
      ASSERT_TRUE(read) << error;
      EXPECT_EQ(app->mRandomSeed, 1234u);
      EXPECT_EQ(app->mDemoFinalUpdateCount, 50);
      EXPECT_FALSE(app->mDemoCutShort);
      EXPECT_EQ(app->mDemoMarkers, c.markers);
      if (c.markers.size() == 2 && c.markers[1].second > 10) {  // a marker ahead of update 10
        app->mUpdateCount = 10;
        const auto entries = app->MarkerListEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].second, c.markers[1].second);
      }
      EXPECT_EQ(app->mDemoProductVersion.size(), c.programVersion.empty() ? 255u : 3u);
      ReplayAll(app, 50);
      EXPECT_EQ(probe->events, std::vector<std::string>{"key 75"});
      EXPECT_FALSE(app->mDemoDivergedFlag);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
      EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
      EXPECT_NE(error.find("bad.dmo"), std::string::npos) << error;
    }
    DeleteApp(app, probe);
  }
}

// A file of any format cut inside its format version (4 to 7 bytes, the
// magic whole) is refused as cut in its header, naming the file.
TEST_F(DemoTest, AFileCutInsideItsFormatVersionIsCutInItsHeader) {
  for (int32_t version : {1, 2, kFormat}) {
    const std::vector<uint8_t> whole = DemoBody(DemoHeader(version, "1.0"), 4, NoMarkers(), 50, {});
    for (size_t size = 4; size < 8; ++size) {
      SCOPED_TRACE("version " + std::to_string(version) + ", " + std::to_string(size) + " bytes");
      WriteBytes(dir / "cut.dmo", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
      ProbeWidget* probe = nullptr;
      KiteAppBase* app = MakeApp(&probe);
      app->mProductVersion = "1.0";
      app->mPlayingDemo = true;
      app->mDemoFileName = (dir / "cut.dmo").string();
      std::string error;
      EXPECT_FALSE(app->ReadDemoFile(error));
      EXPECT_EQ(error, "Invalid demo file.\n" + app->mDemoFileName +
                           ": the header is cut short: the file ends inside its format version");
      DeleteApp(app, probe);
    }
  }
}

// A stream of version 1 or 2 that ends on a record's end before its final
// update count (as one cut there does) plays on to that count as it is, and
// standard error says once where its events end: after a record that ends in
// the last byte's padding, on a byte's end, or with a value an operation read
// itself. One whose last record is at its final count says nothing.
TEST_F(DemoTest, APlainStreamEndingBeforeItsFinalCountSaysWhereItEnds) {
  struct Case {
    const char* name;
    int32_t finalCount;
    Buffer events;
    int endsAt;  // -1: nothing to say
  };
  std::vector<Case> cases(4);
  auto key = [](Buffer& b, int delta) {
    b.WriteBits(delta, 4); b.WriteBits(0, 1); b.WriteBits(3, 5); b.WriteBits('K', 8);
  };
  cases[0].name = "a key at update 5, the padding after it";
  cases[0].finalCount = 50;
  key(cases[0].events, 5);
  cases[0].endsAt = 5;
  cases[1].name = "a key at update 5 and three fillers of no update, to the byte's end";
  cases[1].finalCount = 50;
  key(cases[1].events, 5);
  for (int i = 0; i < 3; ++i) {
    cases[1].events.WriteBits(0, 4); cases[1].events.WriteBits(0, 1); cases[1].events.WriteBits(31, 5);
  }
  cases[1].endsAt = 5;
  cases[2].name = "a key at update 5, a flag read by its operation at update 7";
  cases[2].finalCount = 50;
  key(cases[2].events, 5);
  cases[2].events.WriteBits(2, 4); cases[2].events.WriteBits(0, 1); cases[2].events.WriteBits(18, 5);
  cases[2].events.WriteLong(1);
  cases[2].events.WriteBool(true);
  cases[2].endsAt = 7;
  cases[3].name = "a key at update 5, the final count";
  cases[3].finalCount = 5;
  key(cases[3].events, 5);
  cases[3].endsAt = -1;
  ASSERT_EQ(cases[1].events.GetBitSize() % 8, 0);
  for (int32_t version : {1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("version " + std::to_string(version) + ": " + c.name);
      std::vector<uint8_t> bytes = DemoHeader(version, "");
      if (version == 2) Put32(bytes, 4), Put32(bytes, 0);
      Put32(bytes, static_cast<uint32_t>(c.finalCount));
      bytes.insert(bytes.end(), c.events.GetData(), c.events.GetData() + c.events.GetDataLength());
      WriteBytes(dir / "ends.dmo", bytes);
      ProbeWidget* probe = nullptr;
      KiteAppBase* app = MakeApp(&probe);
      app->mPlayingDemo = true;
      app->mDemoFileName = (dir / "ends.dmo").string();
      std::string error;
      ASSERT_TRUE(app->ReadDemoFile(error)) << error;
      testing::internal::CaptureStderr();
      bool flag = false;
      for (int update = 0; update <= c.finalCount + 10 && !app->mShuttingDown; ++update) {
        app->mUpdateCount = update;
        app->ReplayDemoEvents();
        // The flag is synchronised in the update that follows update 6,
        // which carries the count 7.
        if (update == 6 && c.endsAt == 7) {
          app->mUpdateCount = 7;
          app->DemoSyncBool(flag);
        }
      }
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(probe->events, std::vector<std::string>{"key 75"});
      EXPECT_EQ(flag, c.endsAt == 7);
      EXPECT_FALSE(app->mDemoDivergedFlag);
      EXPECT_FALSE(app->mShuttingDown);
      EXPECT_EQ(err, c.endsAt < 0 ? std::string()
                                  : "The demo " + app->mDemoFileName + " (version " + std::to_string(version) +
                                        "): its events end at update " + std::to_string(c.endsAt) +
                                        " before its final update count " + std::to_string(c.finalCount) + "\n");
      DeleteApp(app, probe);
    }
  }
}

// The records of versions 1 and 2 as they write them: an absolute move in two
// 12-bit fields, a type never written (13, which this program writes with a
// bit of its own) with no payload, a character with the wide bit 0 in 8 bits,
// and a synchronised text in the form of Buffer::WriteString. Each is read
// where its operation reads it or replayed at its update, in either version.
TEST_F(DemoTest, RecordsOfVersionsOneAndTwoReplayAsThoseVersionsWriteThem) {
  Buffer events;
  auto header = [&](int delta, int type) {
    events.WriteBits(delta, 4);
    events.WriteBits(0, 1);
    events.WriteBits(type, 5);
  };
  auto mouse = [&](int delta, int subtype) {
    events.WriteBits(delta, 4);
    events.WriteBits(1, 1);
    events.WriteBits(subtype, 1);
  };
  // Read at update 0 by the operations that wrote them: a registry read, a
  // text and a flag.
  header(0, 11);
  events.WriteBits(1, 1);
  events.WriteLong(REG_DWORD);
  events.WriteLong(4);
  events.WriteLong(7);
  Buffer text;
  text.WriteString("the recorded text");
  header(0, 18);
  events.WriteLong(text.GetDataLength());
  events.WriteBytes(text.GetData(), text.GetDataLength());
  header(0, 18);
  events.WriteLong(1);
  events.WriteBool(true);
  // Replayed at updates 2 to 4.
  header(2, 0);
  events.WriteBits(700, 12);
  events.WriteBits(500, 12);
  mouse(0, 0);
  events.WriteBits(-5, 6);
  events.WriteBits(3, 6);
  mouse(0, 1);
  events.WriteBits(1, 1);
  events.WriteBits(1, 3);
  header(1, 13);  // no payload: the key's record follows the header
  header(0, 3);
  events.WriteBits('K', 8);
  header(1, 5);
  events.WriteBits(0, 1);
  events.WriteBits('x', 8);
  header(0, 5);
  events.WriteBits(1, 1);
  events.WriteBits(0x263A, 16);
  const std::vector<uint8_t> stream(events.GetData(), events.GetData() + events.GetDataLength());

  for (int32_t version : {1, 2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    std::vector<uint8_t> bytes = DemoHeader(version, "");
    if (version == 2) Put32(bytes, 4), Put32(bytes, 0);
    Put32(bytes, 10);
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    WriteBytes(dir / "records.dmo", bytes);
    ProbeWidget* probe = nullptr;
    KiteAppBase* app = MakeApp(&probe);
    probe->app = nullptr;  // no registry reads of its own here
    app->mPlayingDemo = true;
    app->mDemoFileName = (dir / "records.dmo").string();
    std::string error;
    ASSERT_TRUE(app->ReadDemoFile(error)) << error;
    int32_t value = 0;
    EXPECT_TRUE(app->RegistryReadInteger("Probe", &value));
    EXPECT_EQ(value, 7);
    std::string synced = "the live text";
    app->DemoSyncString(synced);
    EXPECT_EQ(synced, "the recorded text");
    bool flag = false;
    app->DemoSyncBool(flag);
    EXPECT_TRUE(flag);
    // The positions are the recording window's: they reach the widgets as
    // they are, whatever this display's mapping, and the cursor stands there.
    app->mWidgetManager->SetMouseMapping(Rect(100, 50, 1000, 750), Rect(0, 0, 800, 600));
    ReplayAll(app, 10);
    const std::vector<std::string> expected = {"drag 700,500", "drag 695,503", "down 1",
                                               "key 75",       "char 120",     "char 9786"};
    EXPECT_EQ(probe->events, expected);
    EXPECT_EQ(std::make_pair(app->mDemoCursorX.load(), app->mDemoCursorY.load()), std::make_pair(695, 503));
    EXPECT_FALSE(app->mDemoDivergedFlag);
    DeleteApp(app, probe);
  }
}

TEST_F(DemoTest, RegistryResultsAndSyncedValuesComeFromTheRecording) {
  const fs::path file = dir / "registry.dmo";
  ProbeWidget* probe = nullptr;
  KiteAppBase* rec = MakeApp(&probe);
  rec->mRecordingDemo = true;
  rec->mDemoFileName = file.string();
  ASSERT_TRUE(rec->RegistryWriteString("Name", "recorded"));
  char text[64] = {};
  DWORD size = sizeof(text);
  DWORD type = 0;
  ASSERT_TRUE(rec->RegistryRead("Name", &type, text, &size));
  int32_t missing = 5;
  EXPECT_FALSE(rec->RegistryReadInteger("Missing", &missing));
  std::string synced = "live text";
  bool flag = true;
  rec->DemoSyncString(synced);
  rec->DemoSyncBool(flag);
  rec->mUpdateCount = 3;
  rec->mInitialized = true;
  DeleteApp(rec, probe);

  // The registry changes; the playback still sees the recorded results and
  // writes nothing.
  KiteAppBase* other = MakeApp(&probe);
  other->RegistryWriteString("Name", "changed");
  DeleteApp(other, probe);
  KiteAppBase* play = MakeApp(&probe);
  play->mPlayingDemo = true;
  play->mDemoFileName = file.string();
  std::string error;
  ASSERT_TRUE(play->ReadDemoFile(error)) << error;
  EXPECT_TRUE(play->RegistryWriteString("Name", "from the playback"));
  char small[4] = {};
  size = sizeof(small);
  ASSERT_TRUE(play->RegistryRead("Name", &type, small, &size));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 8u);  // the recorded size; the bytes beyond the buffer were skipped
  EXPECT_EQ(std::string(small, 4), "reco");
  missing = 5;
  EXPECT_FALSE(play->RegistryReadInteger("Missing", &missing));
  EXPECT_EQ(missing, 5);
  std::string value = "other";
  bool b = false;
  play->DemoSyncString(value);
  play->DemoSyncBool(b);
  EXPECT_EQ(value, "live text");
  EXPECT_TRUE(b);
  EXPECT_FALSE(play->mDemoDivergedFlag);
  DeleteApp(play, probe);

  KiteAppBase* check = MakeApp(&probe);
  size = sizeof(text);
  ASSERT_TRUE(check->RegistryRead("Name", &type, text, &size));
  EXPECT_EQ(std::string(text, size), "changed");
  DeleteApp(check, probe);
}

// The 3-D capability test's outcome is part of the recording: a playback
// takes it from there without testing the card again.
TEST_F(DemoTest, TheThreeDTestOutcomeComesFromTheRecording) {
  const fs::path file = dir / "test3d.dmo";
  ProbeWidget* probe = nullptr;
  KiteAppBase* rec = MakeApp(&probe);
  rec->mRecordingDemo = true;
  rec->mDemoFileName = file.string();
  D3DTester live(rec);
  live.useRegistry = false;
  live.Run(nullptr, nullptr);
  // Whatever this machine answered is what the playback must see.
  const std::string failure = live.failureReason;
  const std::string warning = live.warning;
  const bool fresh = live.freshResult;
  rec->mUpdateCount = 1;
  rec->mInitialized = true;
  DeleteApp(rec, probe);

  KiteAppBase* play = MakeApp(&probe);
  play->mPlayingDemo = true;
  play->mDemoFileName = file.string();
  std::string error;
  ASSERT_TRUE(play->ReadDemoFile(error)) << error;
  D3DTester replayed(play);
  replayed.failureReason = "stale reason";
  replayed.warning = "stale warning";
  replayed.freshResult = !fresh;
  replayed.Run(nullptr, nullptr);
  EXPECT_EQ(replayed.failureReason, failure);
  EXPECT_EQ(replayed.warning, warning);
  EXPECT_EQ(replayed.freshResult, fresh);
  EXPECT_TRUE(replayed.description.empty()) << "the card was not asked again";
  EXPECT_FALSE(play->mDemoDivergedFlag);
  // A playback whose recording holds no outcome here says so.
  platform::InterceptMessageBoxes(true);
  replayed.Run(nullptr, nullptr);
  EXPECT_TRUE(play->mDemoDivergedFlag);
  EXPECT_EQ(platform::TakeMessageBoxRecords().size(), 1u);
  platform::InterceptMessageBoxes(false);
  DeleteApp(play, probe);
}

TEST_F(DemoTest, ReplayThatNoLongerMatchesIsReportedAndStops) {
  const fs::path file = dir / "diverge.dmo";
  ProbeWidget* probe = nullptr;
  KiteAppBase* rec = MakeApp(&probe);
  rec->mRecordingDemo = true;
  rec->mDemoFileName = file.string();
  rec->RegistryWriteInteger("A", 1);
  rec->mUpdateCount = 5;
  rec->RecordDemoMessage(Msg(WM_KEYDOWN, 'Q'));
  rec->mUpdateCount = 9;
  rec->mInitialized = true;
  DeleteApp(rec, probe);

  platform::InterceptMessageBoxes(true);
  // A read where the recording wrote.
  KiteAppBase* play = MakeApp(&probe);
  play->mPlayingDemo = true;
  play->mDemoFileName = file.string();
  std::string error;
  ASSERT_TRUE(play->ReadDemoFile(error));
  int32_t v = 0;
  EXPECT_FALSE(play->RegistryReadInteger("A", &v));
  EXPECT_TRUE(play->mDemoDivergedFlag);
  EXPECT_TRUE(play->mShuttingDown);
  auto boxes = platform::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("diverge.dmo"), std::string::npos);
  EXPECT_NE(boxes[0].text.find("record 1"), std::string::npos);
  DeleteApp(play, probe);

  // The recorded write is never performed: the key arrives where the replay
  // expects the write's record to have been consumed.
  play = MakeApp(&probe);
  play->mPlayingDemo = true;
  play->mDemoFileName = file.string();
  ASSERT_TRUE(play->ReadDemoFile(error));
  ReplayAll(play, 9);
  EXPECT_TRUE(play->mDemoDivergedFlag);
  EXPECT_TRUE(probe->events.empty());
  platform::TakeMessageBoxRecords();
  platform::InterceptMessageBoxes(false);
  DeleteApp(play, probe);
}

TEST_F(DemoTest, DamagedStreamsPlayWhatTheyCan) {
  ProbeWidget* probe = nullptr;
  // Types never written are skipped; an 8-bit character (wide bit 0) is read.
  // A record cut short at the end of a whole stream says so.
  EventBlock block;
  Buffer& events = block.events;
  events.WriteBits(0, 4); events.WriteBits(0, 1); events.WriteBits(14, 5);  // skipped, no payload
  events.WriteBits(0, 4); events.WriteBits(0, 1); events.WriteBits(5, 5);
  events.WriteBits(0, 1); events.WriteBits('x', 8);
  events.WriteBits(2, 4); events.WriteBits(0, 1); events.WriteBits(0, 5);  // a move at update 2...
  events.WriteBits(0x41, 8);                                              // ...cut short
  block.endUpdate = 100;
  WriteBytes(dir / "damaged.dmo", DemoBody(DemoHeader(kFormat, ""), 4, NoMarkers(), 100, {&block}));
  platform::InterceptMessageBoxes(true);
  KiteAppBase* app = MakeApp(&probe);
  app->mPlayingDemo = true;
  app->mDemoFileName = (dir / "damaged.dmo").string();
  std::string error;
  ASSERT_TRUE(app->ReadDemoFile(error)) << error;
  ReplayAll(app, 10);
  EXPECT_EQ(probe->events, (std::vector<std::string>{"char 120"}));
  EXPECT_TRUE(app->mDemoDivergedFlag);
  auto boxes = platform::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("past the end"), std::string::npos);
  platform::InterceptMessageBoxes(false);
  DeleteApp(app, probe);
}

TEST_F(DemoTest, PlaybackKeys) {
  struct Case {
    WPARAM key;
    int jumpTarget;
    double multiplier;
    bool jumpToEnd;
    bool paused;
  };
  const std::vector<Case> cases = {
      {'4', 18000, 1.0, false, false}, {'5', 21000, 1.0, false, false}, {'9', 29500, 1.0, false, false},
      {'0', 30000, 1.0, false, false}, {'+', 0, 1.5, false, false},     {'-', 0, 1.0 / 1.5, false, false},
      {'m', 0, 1.0, true, false},      {'P', 0, 1.0, false, true},      {'1', 0, 1.0, false, false},
      {'n', 101, 1.0, false, false},
  };
  for (const Case& c : cases) {
    ProbeWidget* probe = nullptr;
    KiteAppBase* app = MakePlaybackApp(&probe);
    app->mElapsed = 40;
    app->DemoPlaybackKey(c.key);
    EXPECT_EQ(app->mDemoJumpTarget, c.jumpTarget) << static_cast<char>(c.key);
    EXPECT_DOUBLE_EQ(app->mUpdateMultiplier, c.multiplier) << static_cast<char>(c.key);
    EXPECT_EQ(app->mDemoJumpToEnd, c.jumpToEnd) << static_cast<char>(c.key);
    EXPECT_EQ(app->mPaused, c.paused) << static_cast<char>(c.key);
    if (c.key == 'n') {
      EXPECT_TRUE(app->mDemoDrawDuringJump);
    }
    if (c.key == 'P') {
      EXPECT_EQ(app->mElapsed, 0.0);
    }
    app->DemoPlaybackKey('=');
    EXPECT_DOUBLE_EQ(app->mUpdateMultiplier, 1.0);
    DeleteApp(app, probe);
  }
}

TEST_F(DemoTest, JumpTimeTextAndMuteToggle) {
  EXPECT_EQ(KiteAppBase::ParseJumpTime("1:30"), 90);
  EXPECT_EQ(KiteAppBase::ParseJumpTime("2:00:05"), 7205);
  EXPECT_EQ(KiteAppBase::ParseJumpTime("0:30"), 30);
  EXPECT_EQ(KiteAppBase::ParseJumpTime("45"), 45);
  EXPECT_EQ(KiteAppBase::ParseJumpTime(""), 0);
  // Times typed far too long stay at their limit instead of overflowing.
  EXPECT_EQ(KiteAppBase::ParseJumpTime("99999999999999999999"), INT32_MAX);
  EXPECT_EQ(KiteAppBase::ParseJumpTime("1:0:0:0:0:0:0:0"), INT32_MAX);
  EXPECT_EQ(KiteAppBase::ParseJumpTime("-99999999999:30"), -INT32_MAX);
  EXPECT_EQ(KiteAppBase::ParseJumpTime(" 2x:+3"), 123);

  ProbeWidget* probe = nullptr;
  KiteAppBase* app = MakeApp(&probe);
  // Both already 0: the remembered values (0 at first) come back.
  app->SetMusicVolume(0.0);
  app->SetSfxVolume(0.0);
  app->ToggleMute();
  EXPECT_EQ(app->GetMusicVolume(), 0.0);
  app->SetMusicVolume(0.6);
  app->SetSfxVolume(0.3);
  app->ToggleMute();
  EXPECT_EQ(app->GetMusicVolume(), 0.0);
  EXPECT_EQ(app->GetSfxVolume(), 0.0);
  app->ToggleMute();
  EXPECT_EQ(app->GetMusicVolume(), 0.6);
  EXPECT_EQ(app->GetSfxVolume(), 0.3);
  DeleteApp(app, probe);
}

TEST_F(DemoTest, MarkerListDialogJumpsToAMarkerAhead) {
  ProbeWidget* probe = nullptr;
  KiteAppBase* app = MakePlaybackApp(&probe);
  app->mDemoMarkers = {{"Start", 50}, {"Boss", 200}, {"Here", 100}, {"End", 9000}};
  platform::ScriptDialogActions({{platform::DialogAction::DOUBLE_CLICK_ENTRY, 100, "", 1}});
  platform::SetManualClock(777);
  EXPECT_EQ(app->ShowMarkerList(), 0);
  EXPECT_EQ(app->mDemoJumpTarget, 9000);
  EXPECT_EQ(app->mLastScreenModeSwitchTime, 777u);
  auto dialogs = platform::TakeDialogRecords();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].caption, "Marker List");
  EXPECT_EQ(dialogs[0].fontName, "Tahoma");
  EXPECT_EQ(dialogs[0].pointSize, 8);
  ASSERT_EQ(dialogs[0].controls.size(), 1u);
  const platform::DialogControlRecord& list = dialogs[0].controls[0];
  EXPECT_EQ(list.classAtom, DLG_CLASS_LISTBOX);
  // Only markers ahead, with their time before the end of the recording.
  EXPECT_EQ(list.entries, (std::vector<std::string>{"Boss (00:04:58)", "End (00:03:30)"}));
  // Moved to (10, 10) and 20 pixels smaller than the dialog's client area.
  const RECT client = dialogs[0].rect;
  EXPECT_EQ(list.rect.left, 10);
  EXPECT_EQ(list.rect.top, 10);
  EXPECT_EQ(list.rect.right - list.rect.left, client.right - client.left - 20);
  EXPECT_EQ(list.rect.bottom - list.rect.top, client.bottom - client.top - 20);
  EXPECT_GT(list.horizontalExtent, 80);

  // Closed without a choice (as the headless program does with no script):
  // no jump.
  app->mDemoJumpTarget = 0;
  app->DemoPlaybackKey('l');
  EXPECT_EQ(app->mDemoJumpTarget, 0);
  ASSERT_EQ(platform::TakeDialogRecords().size(), 1u);
  DeleteApp(app, probe);
}

TEST_F(DemoTest, JumpToTimeDialogRemembersTheTextOutsideTheRecording) {
  struct Case {
    std::vector<platform::DialogAction> actions;
    intptr_t result;
    int target;
    std::string stored;
  };
  using A = platform::DialogAction;
  const std::vector<Case> cases = {
      // The shown text is the remembered one; 0:30 is 31 s before the end.
      {{{A::SET_TEXT, 100, "0:30", 0}, {A::CLICK, IDOK, "", 0}}, IDOK, 30000 - 3100, "0:30"},
      {{{A::SET_TEXT, 100, "2:00:05", 0}, {A::CLICK, IDOK, "", 0}}, IDOK, 30000 - 720600, "2:00:05"},
      {{{A::SET_TEXT, 100, "5", 0}, {A::CLICK, IDCANCEL, "", 0}}, IDCANCEL, -1, "1:30"},
      // Before the recording began, however long the text.
      {{{A::SET_TEXT, 100, "99999999999:00", 0}, {A::CLICK, IDOK, "", 0}}, IDOK, INT32_MIN, "99999999999:00"},
      {{{A::SET_TEXT, 100, "5", 0}, {A::CLOSE, 0, "", 0}}, IDCANCEL, -1, "1:30"},
  };
  for (const Case& c : cases) {
    ProbeWidget* probe = nullptr;
    KiteAppBase* app = MakeApp(&probe);
    app->mFrameTime = 10;
    app->mDemoFinalUpdateCount = 30000;
    app->mDemoJumpTarget = -1;
    app->RegistryWriteString("DemoJumpTime", "1:30");
    platform::ScriptDialogActions(c.actions);
    EXPECT_EQ(app->ShowJumpToTime(), c.result);
    EXPECT_EQ(app->mDemoJumpTarget, c.target) << c.stored;
    auto dialogs = platform::TakeDialogRecords();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].caption, "Jump To Time");
    ASSERT_EQ(dialogs[0].controls.size(), 3u);
    EXPECT_EQ(dialogs[0].controls[0].text, "1:30");
    EXPECT_EQ(dialogs[0].controls[1].text, "Ok");
    EXPECT_EQ(dialogs[0].controls[2].text, "Cancel");
    char text[32] = {};
    DWORD size = sizeof(text);
    DWORD type = 0;
    ASSERT_TRUE(app->RegistryRead("DemoJumpTime", &type, text, &size));
    EXPECT_EQ(std::string(text), c.stored);
    DeleteApp(app, probe);
  }

  // Without the settings key the field starts empty and nothing is stored,
  // but the jump happens.
  ProbeWidget* probe = nullptr;
  KiteAppBase* app = MakeApp(&probe);
  app->mRegKey = "KiteTest\\NoSuchKey";
  app->mFrameTime = 10;
  app->mDemoFinalUpdateCount = 30000;
  platform::ScriptDialogActions({{A::SET_TEXT, 100, "10", 0}, {A::CLICK, IDOK, "", 0}});
  EXPECT_EQ(app->ShowJumpToTime(), IDOK);
  EXPECT_EQ(app->mDemoJumpTarget, 30000 - 1100);
  auto dialogs = platform::TakeDialogRecords();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].controls[0].text, "");
  int32_t missing = 0;
  EXPECT_FALSE(app->RegistryReadInteger("DemoJumpTime", &missing));
  DeleteApp(app, probe);
}

TEST_F(DemoTest, ScreenSaverEndsOnActivity) {
  ProbeWidget* probe = nullptr;
  KiteAppBase* app = MakeApp(&probe);
  static_cast<DemoApp*>(app)->RegisterWindowClasses();
  HWND hwnd = CreateWindowExW(0, L"MainWindow", L"saver", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  app->mHWnd = hwnd;
  app->mScreenSaverMode = true;
  app->mInitialized = true;
  LRESULT result = 1;
  EXPECT_FALSE(app->ScreenSaverProc(&result, 0, 0, hwnd, WM_CREATE));
  EXPECT_EQ(app->mSaverVerify, nullptr);  // no system password check here
  EXPECT_TRUE(app->ScreenSaverProc(&result, SC_SCREENSAVE, 0, hwnd, WM_SYSCOMMAND));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(app->ScreenSaverProc(&result, SC_MINIMIZE, 0, hwnd, WM_SYSCOMMAND));
  app->mLastMonitorPowerTime = GetTickCount() - 5000;
  // Three small moves are swallowed; the fourth ends the saver.
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(app->ScreenSaverProc(&result, 0, MAKELPARAM(300 + i, 300), hwnd, WM_MOUSEMOVE)) << i;
  EXPECT_TRUE(app->ScreenSaverProc(&result, 0, MAKELPARAM(303, 300), hwnd, WM_MOUSEMOVE));  // same place
  EXPECT_FALSE(app->ScreenSaverProc(&result, 0, MAKELPARAM(310, 300), hwnd, WM_MOUSEMOVE));
  EXPECT_TRUE(app->mSaverChecking);
  MSG msg;
  bool closePosted = false;
  while (PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE))
    if (msg.message == WM_CLOSE) closePosted = true;
  EXPECT_TRUE(closePosted);
  // From now on everything passes.
  EXPECT_FALSE(app->ScreenSaverProc(&result, 0, MAKELPARAM(1, 1), hwnd, WM_MOUSEMOVE));

  // A key ends it at once, unless a monitor-power request just came (then
  // only activation, close and moves are ignored).
  app->mSaverChecking = false;
  app->mLastMonitorPowerTime = GetTickCount();
  EXPECT_FALSE(app->ScreenSaverProc(&result, 0, 0, hwnd, WM_CLOSE));
  EXPECT_FALSE(app->mSaverChecking);
  EXPECT_FALSE(app->ScreenSaverProc(&result, 'A', 0, hwnd, WM_KEYDOWN));
  EXPECT_TRUE(app->mSaverChecking);
  // Another window's activity is not the saver's business.
  app->mSaverChecking = false;
  app->mLastMonitorPowerTime = GetTickCount() - 5000;
  EXPECT_FALSE(app->ScreenSaverProc(&result, 'A', 0, reinterpret_cast<HWND>(0x1234), WM_KEYDOWN));
  EXPECT_FALSE(app->mSaverChecking);
  app->mHWnd = nullptr;
  DestroyWindow(hwnd);
  DeleteApp(app, probe);
}

// The cursor's place at the saver's start is taken in the window's own
// coordinates, as its moves come: with the window away from the screen's
// origin the first report of that same place is no move either.
TEST_F(DemoTest, ScreenSaverCountsMovesInTheWindowsCoordinates) {
  ProbeWidget* probe = nullptr;
  KiteAppBase* app = MakeApp(&probe);
  static_cast<DemoApp*>(app)->RegisterWindowClasses();
  HWND hwnd = CreateWindowExW(0, L"MainWindow", L"saver", WS_POPUP, 100, 50, 800, 600, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  app->mHWnd = hwnd;
  app->mScreenSaverMode = true;
  app->mInitialized = true;
  app->mLastMonitorPowerTime = GetTickCount() - 5000;
  SetCursorPos(400, 300);
  LRESULT result = 1;
  EXPECT_FALSE(app->ScreenSaverProc(&result, 0, 0, hwnd, WM_CREATE));
  EXPECT_TRUE(app->ScreenSaverProc(&result, 0, MAKELPARAM(300, 250), hwnd, WM_MOUSEMOVE));  // where it was
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(app->ScreenSaverProc(&result, 0, MAKELPARAM(300 + i, 250), hwnd, WM_MOUSEMOVE)) << i;
  EXPECT_FALSE(app->mSaverChecking);
  EXPECT_FALSE(app->ScreenSaverProc(&result, 0, MAKELPARAM(310, 250), hwnd, WM_MOUSEMOVE));
  EXPECT_TRUE(app->mSaverChecking);
  app->mHWnd = nullptr;
  DestroyWindow(hwnd);
  DeleteApp(app, probe);
}

// A short session recorded headless with input through the window procedure,
// then replayed twice: the same frames at the same updates, the same settings.
std::vector<std::pair<int, MSG>> SessionScript() {
  return {
      {10, At(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100))}, {12, At(WM_MOUSEMOVE, 0, MAKELPARAM(110, 95))},
      {20, At(WM_LBUTTONDOWN, 0, MAKELPARAM(110, 95))}, {22, At(WM_LBUTTONUP, 0, MAKELPARAM(110, 95))},
      {40, At(WM_MOUSEMOVE, 0, MAKELPARAM(400, 300))},  {50, At(WM_KEYDOWN, 'V', 0)},
      {50, At(WM_CHAR, 'v', 0)},                        {51, At(WM_KEYUP, 'V', 0)},
      {60, At(WM_MOUSEWHEEL, 120u << 16, 0)},           {90, At(WM_RBUTTONDOWN, 0, MAKELPARAM(400, 300))},
      {91, At(WM_RBUTTONUP, 0, MAKELPARAM(400, 300))},  {120, At(WM_LBUTTONDOWN, 0, MAKELPARAM(400, 300))},
  };
}
TEST_F(DemoTest, RecordedSessionReplaysToTheSameFrames) {
  const fs::path file = dir / "session.dmo";
  const Outcome recorded = RunSession(true, dir / "recorded.txt", 1500, SessionScript());
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(recorded.diverged);
  EXPECT_EQ(recorded.updates, 150);
  EXPECT_EQ(recorded.settings.rfind("music 0.25 ", 0), 0u) << recorded.settings;
  EXPECT_GE(std::count(recorded.hashes.begin(), recorded.hashes.end(), '\n'), 5);
  // What the registry holds now differs from what the recording read.
  ProbeWidget* probe = nullptr;
  KiteAppBase* other = MakeApp(&probe);
  other->RegistryWriteInteger("Probe", 12345);
  other->RegistryWriteInteger("MusicVolume", 85);
  DeleteApp(other, probe);

  for (int i = 0; i < 2; ++i) {
    const Outcome replayed = RunSession(false, dir / ("replayed" + std::to_string(i) + ".txt"), 0, {});
    EXPECT_FALSE(replayed.diverged);
    EXPECT_EQ(replayed.hashes, recorded.hashes) << "replay " << i;
    EXPECT_EQ(replayed.events, recorded.events) << "replay " << i;
    EXPECT_EQ(replayed.colour, recorded.colour);
    EXPECT_EQ(replayed.settings, recorded.settings);
    EXPECT_EQ(replayed.updates, recorded.updates);
  }
}

// The session above, with a text synchronised at update 30, made into files
// of the versions 1 and 2 (its records as those versions write them, the
// absolute moves in 12-bit fields, the text in the form of
// Buffer::WriteString): each plays to the very frames, input, random numbers,
// registry results, text and settings of the recording.
TEST_F(DemoTest, ASessionInVersionsOneAndTwoPlaysToTheSameFrames) {
  std::vector<std::string> synced;
  auto syncText = [&](DemoApp* app) {
    if (app->mUpdateCount != 30) return;
    std::string text = app->mRecordingDemo ? "typed in the recording" : "not the recording's";
    app->DemoSyncString(text);
    synced.push_back(text);
  };
  const Outcome recorded = RunSession(true, dir / "recorded.txt", 1500, SessionScript(), "session.dmo", {}, syncText);
  EXPECT_FALSE(recorded.diverged);
  EXPECT_EQ(recorded.updates, 150);
  ASSERT_EQ(synced, std::vector<std::string>{"typed in the recording"});
  EXPECT_GE(std::count(recorded.hashes.begin(), recorded.hashes.end(), '\n'), 5);

  testsetup::RecordedDemo demo;
  ASSERT_TRUE(testsetup::TakeApartRecording(Slurp(dir / "session.dmo"), &demo));
  // The program synchronises whether its new window is the active one, then the test's text.
  const testsetup::PlainEvents plain =
      testsetup::ToPlainEvents(demo.events, {testsetup::SyncedValue::Flag, testsetup::SyncedValue::Text});
  ASSERT_EQ(plain.problem, "");
  EXPECT_GE(plain.absoluteMoves, 2);
  EXPECT_EQ(plain.texts, 1);
  EXPECT_GT(plain.registryReads, 0);

  for (int32_t version : {1, 2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::string name = "session-v" + std::to_string(version) + ".dmo";
    WriteBytes(dir / name, testsetup::PlainDemoFile(version, demo, plain.events, {{"Half way", 75}}));
    synced.clear();
    testing::internal::CaptureStderr();
    const Outcome replayed = RunSession(false, dir / ("replayed-v" + std::to_string(version) + ".txt"), 0, {}, name,
                                        {}, syncText);
    // Its events run to its final update count (the close there).
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("its events end"), std::string::npos) << err;
    EXPECT_FALSE(replayed.diverged);
    EXPECT_EQ(replayed.hashes, recorded.hashes);
    EXPECT_EQ(replayed.events, recorded.events);
    EXPECT_EQ(replayed.colour, recorded.colour);
    EXPECT_EQ(replayed.settings, recorded.settings);
    EXPECT_EQ(replayed.updates, recorded.updates);
    EXPECT_EQ(synced, std::vector<std::string>{"typed in the recording"});
  }
}

// A button pressed and let go where the mouse already is, and a move to where
// it is while a button is held: every message of the mouse moves it first, so
// that the held button's drag reaches the widget holding it (whose bar grows
// with each). The playback gives the widget the same drags, so the very frames.
TEST_F(DemoTest, ButtonsWhereTheMouseIsReplayTheirMoves) {
  const std::vector<std::pair<int, MSG>> script = {
      {10, At(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100))},          {20, At(WM_LBUTTONDOWN, 0, MAKELPARAM(100, 100))},
      {25, At(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 100))}, {30, At(WM_LBUTTONUP, 0, MAKELPARAM(100, 100))},
      {40, At(WM_RBUTTONDOWN, 0, MAKELPARAM(100, 100))},        {41, At(WM_RBUTTONUP, 0, MAKELPARAM(100, 100))},
      {50, At(WM_LBUTTONDBLCLK, 0, MAKELPARAM(100, 100))},      {50, At(WM_LBUTTONUP, 0, MAKELPARAM(100, 100))},
  };
  const Outcome recorded = RunSession(true, dir / "recorded.txt", 800, script);
  // The window's timer finds the system's pointer outside the window (the
  // test moves none): each press brings the mouse back in, over the widget.
  const std::vector<std::string> live = {
      "focus", "drag 100,100", "drag 100,100", "down 1",       "drag 100,100", "drag 100,100", "up 1",        "drag 100,100",
      "down -1", "drag 100,100", "up -1",      "drag 100,100", "down 2",       "drag 100,100", "up 1"};
  EXPECT_EQ(recorded.events, live);
  const Outcome replayed = RunSession(false, dir / "replayed.txt", 0, {});
  EXPECT_FALSE(replayed.diverged);
  EXPECT_EQ(replayed.events, recorded.events);
  EXPECT_EQ(replayed.updates, recorded.updates);
  EXPECT_EQ(replayed.hashes, recorded.hashes);
}

// The widgets of a playback are given the positions that the recording's
// widgets were given: after the recording's mouse mapping (its display showed
// the game in part of the window, the playback's shows it whole), and left of,
// above or far beyond the window, where a held button drags the mouse.
TEST_F(DemoTest, ReplayedMousePositionsAreThoseTheWidgetsWereGiven) {
  struct Case {
    const char* name;
    Rect source;  // the recording's mapping onto (0, 0, 800, 600)
    std::vector<std::pair<int, MSG>> script;
    std::vector<std::string> live;
  };
  const std::vector<Case> cases = {
      {"mapped",
       Rect(100, 50, 1000, 750),
       {{10, At(WM_MOUSEMOVE, 0, MAKELPARAM(600, 450))},
        {20, At(WM_LBUTTONDOWN, 0, MAKELPARAM(600, 450))},
        {25, At(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(610, 460))},
        {30, At(WM_LBUTTONUP, 0, MAKELPARAM(610, 460))}},
       {"focus", "drag 400,320", "drag 400,320", "down 1", "drag 408,328", "drag 408,328", "up 1"}},
      {"outside",
       Rect(0, 0, 800, 600),
       {{10, At(WM_MOUSEMOVE, 0, MAKELPARAM(20, 300))},
        {20, At(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 300))},
        {22, At(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-60, 300))},
        {24, At(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-2000, -100))},
        {26, At(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(4500, 5000))},
        {30, At(WM_LBUTTONUP, 0, MAKELPARAM(4500, 5000))}},
       {"focus", "drag 20,300", "drag 20,300", "down 1", "drag -60,300", "drag -2000,-100", "drag 4500,5000",
        "drag 4500,5000", "up 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome recorded = RunSession(true, dir / "recorded.txt", 500, c.script, "session.dmo", [&](DemoApp* app) {
      app->mWidgetManager->SetMouseMapping(c.source, Rect(0, 0, 800, 600));
    });
    EXPECT_EQ(recorded.events, c.live);
    const Outcome replayed = RunSession(false, dir / "replayed.txt", 0, {});
    EXPECT_FALSE(replayed.diverged);
    EXPECT_EQ(replayed.events, recorded.events);
    EXPECT_EQ(replayed.hashes, recorded.hashes);
    // The cursor stands where the mouse is in each one's window: in the
    // recording's at the position the system gave, in a playback's where its
    // own mapping takes the widgets' position (the recording's, there too).
    const int rawX = static_cast<short>(LOWORD(c.script.back().second.lParam));
    const int rawY = static_cast<short>(HIWORD(c.script.back().second.lParam));
    EXPECT_EQ(std::make_pair(recorded.cursorX, recorded.cursorY), std::make_pair(rawX, rawY));
    const std::string& last = recorded.lastDrag;
    EXPECT_EQ("drag " + std::to_string(replayed.cursorX) + "," + std::to_string(replayed.cursorY), last);
    const Outcome mapped = RunSession(false, dir / "mapped.txt", 0, {}, "session.dmo", [&](DemoApp* app) {
      app->mWidgetManager->SetMouseMapping(c.source, Rect(0, 0, 800, 600));
    });
    EXPECT_FALSE(mapped.diverged);
    EXPECT_EQ(mapped.events, recorded.events);
    EXPECT_EQ(std::make_pair(mapped.cursorX, mapped.cursorY), std::make_pair(rawX, rawY));
  }
}

// The focus follows the activations and the window's state in the order the
// queue takes them, in the recording as in its playback: a window restored
// and left for another in one go has the focus back as the restore is taken
// and loses it again with the switch away (which lets go of the button held).
TEST_F(DemoTest, FocusChangesReplayInTheOrderTheQueueTookThem) {
  const std::vector<std::pair<int, MSG>> script = {
      {5, At(WM_ACTIVATEAPP, 1, 0)},
      {10, At(WM_SIZE, SIZE_MINIMIZED, 0)},
      {15, At(WM_LBUTTONDOWN, 0, MAKELPARAM(100, 100))},
      {20, At(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600))},
      {20, At(WM_ACTIVATEAPP, 0, 0)},
      {25, At(WM_LBUTTONUP, 0, MAKELPARAM(100, 100))},
      {30, At(WM_ACTIVATEAPP, 1, 0)},
  };
  const Outcome recorded = RunSession(true, dir / "recorded.txt", 500, script);
  const std::vector<std::string> live = {"focus", "blur", "drag 100,100", "down 1", "focus",
                                         "blur",  "up 1", "drag 100,100", "focus"};
  EXPECT_EQ(recorded.events, live);
  const Outcome replayed = RunSession(false, dir / "replayed.txt", 0, {});
  EXPECT_FALSE(replayed.diverged);
  EXPECT_EQ(replayed.events, recorded.events);
  EXPECT_EQ(replayed.hashes, recorded.hashes);
}

// Alt+Enter switches the screen mode and clears the keys: it reaches no
// widget as a key, in the recording as in its playback (and the Alt key, its
// key cleared, does not go up when the focus goes). From full screen, the new
// window is not the active one until the system makes it so: the focus goes
// (and the Alt key with it) and comes back, in the playback too.
TEST_F(DemoTest, AltEnterReplaysAsTheSwitchItWas) {
  const std::vector<std::pair<int, MSG>> script = {
      {5, At(WM_ACTIVATEAPP, 1, 0)},      {10, At(WM_SYSKEYDOWN, VK_MENU, 0)}, {12, At(WM_SYSKEYDOWN, VK_RETURN, 0)},
      {14, At(WM_SYSKEYUP, VK_RETURN, 0)}, {20, At(WM_ACTIVATEAPP, 0, 0)},      {30, At(WM_ACTIVATEAPP, 1, 0)},
      {35, At(WM_KEYDOWN, 'A', 0)},
  };
  struct Case {
    int screenMode;
    std::vector<std::string> live;
  };
  const std::vector<Case> cases = {
      {0, {"focus", "key 18", "keyup 13", "blur", "focus", "key 65"}},
      {1, {"key 18", "keyup 18", "blur", "focus", "keyup 13", "blur", "focus", "key 65"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenMode == 1 ? "from full screen" : "from a window");
    ProbeWidget* probe = nullptr;
    KiteAppBase* settings = MakeApp(&probe);
    settings->RegistryWriteInteger("ScreenMode", c.screenMode);
    DeleteApp(settings, probe);
    const Outcome recorded = RunSession(true, dir / "recorded.txt", 500, script);
    EXPECT_NE(recorded.settings.find(c.screenMode == 1 ? "windowed 1" : "windowed 0"), std::string::npos)
        << recorded.settings;
    EXPECT_EQ(recorded.events, c.live);
    const Outcome replayed = RunSession(false, dir / "replayed.txt", 0, {});
    EXPECT_FALSE(replayed.diverged);
    EXPECT_EQ(replayed.events, recorded.events);
    EXPECT_EQ(replayed.updates, recorded.updates);
  }
}

// A session ended by its time limit: the frame of the last update is drawn,
// as in the playback; input that arrives in that update comes after the close
// and is neither recorded nor handled (here a key that would change and save
// a setting), so the playback reads the shutdown's records where it expects
// them.
TEST_F(DemoTest, InputAfterTheTimeLimitIsNotPartOfTheSession) {
  const std::vector<std::pair<int, MSG>> script = {
      {10, At(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100))},
      {29, At(WM_MOUSEMOVE, 0, MAKELPARAM(120, 110))},  // handled before the last update
      {30, At(WM_MOUSEMOVE, 0, MAKELPARAM(300, 200))},
      {30, At(WM_KEYDOWN, 'V', 0)},
  };
  const Outcome recorded = RunSession(true, dir / "recorded.txt", 300, script);
  EXPECT_FALSE(recorded.diverged);
  EXPECT_EQ(recorded.updates, 30);
  EXPECT_EQ(recorded.lastDrag, "drag 120,110");
  EXPECT_EQ(std::find(recorded.events.begin(), recorded.events.end(), "key 86"), recorded.events.end());
  EXPECT_EQ(recorded.settings.rfind("music 0.85 ", 0), 0u) << recorded.settings;
  // The last line is the frame of the last update.
  const size_t last = recorded.hashes.rfind('\n', recorded.hashes.size() - 2);
  EXPECT_EQ(recorded.hashes.substr(last == std::string::npos ? 0 : last + 1, 3), "30 ") << recorded.hashes;

  const Outcome replayed = RunSession(false, dir / "replayed.txt", 0, {});
  EXPECT_FALSE(replayed.diverged);
  EXPECT_EQ(replayed.hashes, recorded.hashes);
  EXPECT_EQ(replayed.events, recorded.events);
  EXPECT_EQ(replayed.settings, recorded.settings);
  EXPECT_EQ(replayed.updates, 30);
}

}  // namespace
}  // namespace Kite

namespace Kite {
namespace {

// The lines of a frame hash listing up to an update.
std::string HashesUpTo(const std::string& hashes, int update) {
  std::istringstream in(hashes);
  std::string line, out;
  while (std::getline(in, line))
    if (std::stoi(line) <= update) out += line + "\n";
  return out;
}

// The recording is in its file as it goes: what a program killed at any
// moment leaves (a copy of the file taken then) plays up to that moment on the
// very frames of the recording, or, killed before its first update, is
// refused by name; an older recording under that name is gone from the start.
TEST_F(DemoTest, ARecordingCutShortPlaysUpToWhereItWasCut) {
  const Outcome older = RunSession(true, dir / "older.txt", 500, {{20, At(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5))}});
  ASSERT_EQ(older.updates, 50);

  std::vector<std::pair<int, MSG>> script;
  for (int u = 10; u < 800; u += 37) {
    script.push_back({u, At(WM_MOUSEMOVE, 0, MAKELPARAM(u % 600, (u * 3) % 400))});
    script.push_back({u + 2, At(u % 2 ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, 0, MAKELPARAM(u % 600, (u * 3) % 400))});
    script.push_back({u + 5, At(WM_CHAR, 'a' + u % 26, 0)});
  }
  const std::vector<int> cuts = {150, 333, 700};
  const Outcome recorded = RunSession(
      true, dir / "recorded.txt", 8000, script, "session.dmo",
      [&](DemoApp*) { fs::copy_file(dir / "session.dmo", dir / "cut0.dmo"); },
      [&](DemoApp* app) {
        for (int cut : cuts)
          if (app->mUpdateCount == cut)
            fs::copy_file(dir / "session.dmo", dir / ("cut" + std::to_string(cut) + ".dmo"));
      });
  ASSERT_EQ(recorded.updates, 800);

  // Cut during start-up: nothing to play, and no other recording in its place.
  ProbeWidget* probe = nullptr;
  KiteAppBase* app = MakeApp(&probe);
  app->mDemoFileName = (dir / "cut0.dmo").string();
  std::string error;
  EXPECT_FALSE(app->ReadDemoFile(error));
  EXPECT_NE(error.find("cut0.dmo"), std::string::npos) << error;
  DeleteApp(app, probe);

  for (int cut : cuts) {
    SCOPED_TRACE("cut at update " + std::to_string(cut));
    const std::string name = "cut" + std::to_string(cut) + ".dmo";
    const Outcome replayed = RunSession(false, dir / ("replayed" + std::to_string(cut) + ".txt"), 0, {}, name);
    EXPECT_FALSE(replayed.diverged);
    // It ends within the last second before the cut.
    EXPECT_LE(replayed.updates, cut);
    EXPECT_GE(replayed.updates, cut - 100);
    EXPECT_EQ(replayed.hashes, HashesUpTo(recorded.hashes, replayed.updates));
  }
  const Outcome whole = RunSession(false, dir / "whole.txt", 0, {});
  EXPECT_FALSE(whole.diverged);
  EXPECT_EQ(whole.hashes, recorded.hashes);
  EXPECT_EQ(whole.events, recorded.events);
}

// Where the fields of a demo file lie: the header's, and where each block begins.
struct FileLayout {
  size_t versionText = 14;  // the product version's text
  size_t markerLength = 0;  // the marker block's length, then the block
  size_t headerSum = 0;     // the header's check sum
  size_t finalCount = 0;    // the final update count, then its check sum
  std::vector<size_t> blocks;
};
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}
FileLayout Layout(const std::string& bytes) {
  FileLayout l;
  l.markerLength = 14 + (static_cast<uint8_t>(bytes[12]) | static_cast<uint8_t>(bytes[13]) << 8);
  l.headerSum = l.markerLength + 4 + U32At(bytes, l.markerLength);
  l.finalCount = l.headerSum + 4;
  size_t at = l.finalCount + 8;
  // A block: its bit count, its update count, the check sum of the two, its
  // bytes and the check sum of all.
  while (at + 12 <= bytes.size()) {
    l.blocks.push_back(at);
    at += 12 + (U32At(bytes, at) + 7) / 8 + 4;
  }
  return l;
}

// Every field of a recording's header and of its blocks is under a check sum:
// any bit flipped in any of them is refused as damage before anything plays,
// with a message naming the file (never as a file cut short, which plays). A
// file cut short plays up to the end of its last whole block on the
// recording's very frames and then says it was cut (exit code 1 headless),
// naming the file; cut inside its first block it is refused.
TEST_F(DemoTest, DamagedOrCutRecordingsAreRefusedOrStopWhereTheyWereCut) {
  std::vector<std::pair<int, MSG>> script;
  for (int u = 10; u < 600; u += 23) {
    script.push_back({u, At(WM_MOUSEMOVE, 0, MAKELPARAM(u % 600, (u * 7) % 500))});
    script.push_back({u + 4, At(WM_LBUTTONDOWN, 0, MAKELPARAM(u % 600, (u * 7) % 500))});
    script.push_back({u + 9, At(WM_CHAR, 'a' + u % 26, 0)});
  }
  // A product version of its own, so that the header has that field too.
  const Outcome recorded = RunSession(true, dir / "recorded.txt", 6000, script, "session.dmo",
                                      [](DemoApp* app) { app->mProductVersion = "1.0"; });
  ASSERT_EQ(recorded.updates, 600);
  const std::string whole = Slurp(dir / "session.dmo");
  const FileLayout layout = Layout(whole);
  ASSERT_GE(layout.blocks.size(), 6u);  // about one a second
  const size_t first = layout.blocks[0];
  const size_t middle = layout.blocks[layout.blocks.size() / 2];
  const size_t last = layout.blocks.back();
  ASSERT_GT(U32At(whole, middle), 64u) << "a middle block with events";

  // Each field: where it begins and its length in bytes. Every bit of each is flipped.
  struct Field {
    std::string where;
    size_t at;
    size_t bytes;
  };
  std::vector<Field> fields = {
      {"the magic", 0, 4},
      {"the format version", 4, 4},
      {"the seed", 8, 4},
      {"the product version's length", 12, 2},
      {"the product version", layout.versionText, 3},
      {"the marker block's length", layout.markerLength, 4},
      {"the marker block", layout.markerLength + 4, 4},
      {"the header's check sum", layout.headerSum, 4},
      {"the final update count", layout.finalCount, 4},
      {"the final update count's check sum", layout.finalCount + 4, 4},
  };
  for (const auto& [name, block] : {std::pair<const char*, size_t>{"the first", first}, {"a middle", middle},
                                    {"the last", last}}) {
    const size_t data = (U32At(whole, block) + 7) / 8;
    fields.push_back({std::string(name) + " block's bit count", block, 4});
    fields.push_back({std::string(name) + " block's update count", block + 4, 4});
    fields.push_back({std::string(name) + " block's head check sum", block + 8, 4});
    fields.push_back({std::string(name) + " block's events", block + 12, data});
    fields.push_back({std::string(name) + " block's check sum", block + 12 + data, 4});
  }
  ASSERT_EQ(last + 16 + (U32At(whole, last) + 7) / 8, whole.size());
  ProbeWidget* readerProbe = nullptr;
  KiteAppBase* reader = MakeApp(&readerProbe);
  reader->mProductVersion = "1.0";
  reader->mDemoFileName = (dir / "flipped.dmo").string();
  std::string error;
  WriteBytes(dir / "flipped.dmo", std::vector<uint8_t>(whole.begin(), whole.end()));
  ASSERT_TRUE(reader->ReadDemoFile(error)) << error;
  for (const Field& f : fields) {
    int refused = 0;
    for (size_t byte = f.at; byte < f.at + f.bytes; ++byte) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string bytes = whole;
        bytes[byte] = static_cast<char>(bytes[byte] ^ (1 << bit));
        WriteBytes(dir / "flipped.dmo", std::vector<uint8_t>(bytes.begin(), bytes.end()));
        error.clear();
        const bool read = reader->ReadDemoFile(error);
        const bool told = !read && error.rfind("Invalid demo file.", 0) == 0 &&
                          error.find("flipped.dmo") != std::string::npos &&
                          error.find("damaged") != std::string::npos;
        EXPECT_TRUE(told) << f.where << ", byte " << byte << " bit " << bit << ": "
                          << (read ? (reader->mDemoCutShort ? "plays, then says it was cut" : "plays") : error);
        refused += told ? 1 : 0;
      }
    }
    EXPECT_EQ(refused, static_cast<int>(8 * f.bytes)) << f.where;
  }
  DeleteApp(reader, readerProbe);

  // The update count at the end of the block before each cut.
  auto endOfBlock = [&](size_t block) { return static_cast<int>(U32At(whole, block + 4)); };
  struct Cut {
    const char* where;
    size_t length;
    int playsTo;  // -1: refused
  };
  const size_t second = layout.blocks[1];
  const std::vector<Cut> cuts = {
      {"inside the first block", layout.blocks[0] + 6, -1},
      {"right after the first block", second, endOfBlock(layout.blocks[0])},
      {"inside a middle block's head", middle + 5, endOfBlock(layout.blocks[layout.blocks.size() / 2 - 1])},
      {"inside a middle block's head check sum", middle + 10, endOfBlock(layout.blocks[layout.blocks.size() / 2 - 1])},
      {"right after a middle block's head", middle + 12, endOfBlock(layout.blocks[layout.blocks.size() / 2 - 1])},
      {"inside a middle block's events", middle + 20, endOfBlock(layout.blocks[layout.blocks.size() / 2 - 1])},
      {"inside the last block's check sum", whole.size() - 2, endOfBlock(layout.blocks[layout.blocks.size() - 2])},
  };
  platform::InterceptMessageBoxes(true);
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.where);
    WriteBytes(dir / "cut.dmo", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.length)));
    if (c.playsTo < 0) {
      ProbeWidget* probe = nullptr;
      KiteAppBase* app = MakeApp(&probe);
      app->mDemoFileName = (dir / "cut.dmo").string();
      std::string error;
      EXPECT_FALSE(app->ReadDemoFile(error));
      EXPECT_NE(error.find("cut.dmo"), std::string::npos) << error;
      DeleteApp(app, probe);
      continue;
    }
    platform::TakeMessageBoxRecords();
    const Outcome replayed = RunSession(false, dir / "replayed.txt", 0, {}, "cut.dmo");
    EXPECT_TRUE(replayed.diverged);
    EXPECT_EQ(replayed.updates, c.playsTo);
    EXPECT_LT(replayed.updates, recorded.updates);
    EXPECT_EQ(replayed.hashes, HashesUpTo(recorded.hashes, c.playsTo));
    const auto boxes = platform::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("cut.dmo"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("cut short"), std::string::npos) << boxes[0].text;
  }
  platform::InterceptMessageBoxes(false);
  // The whole file still plays to its end.
  const Outcome replayed = RunSession(false, dir / "replayed.txt", 0, {});
  EXPECT_FALSE(replayed.diverged);
  EXPECT_EQ(replayed.hashes, recorded.hashes);
}

// A recording whose program ends during its start-up, before its settings
// are read and written or its window is made (here each moment is taken as a
// copy of the file), leaves no older recording under its name: the file is
// empty and refused by name.
TEST_F(DemoTest, ARecordingEndedDuringItsStartUpLeavesNoOlderRecording) {
  const Outcome older = RunSession(true, dir / "older.txt", 300, {{10, At(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5))}});
  ASSERT_EQ(older.updates, 30);
  ASSERT_GT(fs::file_size(dir / "session.dmo"), 0u);
  RunSession(true, dir / "newer.txt", 100, {}, "session.dmo", {}, {});
  ProbeWidget* probe = nullptr;
  auto* app = static_cast<DemoApp*>(MakeApp(&probe));
  app->mDemoFileName = (dir / "session.dmo").string();
  app->record = true;
  app->mCmdLineParsed = false;
  app->beforeSettings = [&](DemoApp*) { fs::copy_file(dir / "session.dmo", dir / "killed-at-settings.dmo"); };
  app->beforeWindow = [&](DemoApp*) { fs::copy_file(dir / "session.dmo", dir / "killed.dmo"); };
  app->Init();
  DeleteApp(app, probe);
  for (const char* killed : {"killed-at-settings.dmo", "killed.dmo"}) {
    SCOPED_TRACE(killed);
    EXPECT_EQ(fs::file_size(dir / killed), 0u);
    app = static_cast<DemoApp*>(MakeApp(&probe));
    app->mDemoFileName = (dir / killed).string();
    std::string error;
    EXPECT_FALSE(app->ReadDemoFile(error));
    EXPECT_NE(error.find(killed), std::string::npos) << error;
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
    DeleteApp(app, probe);
  }
}

// At the first start, on a display that refuses full screen, the game falls
// back to a window: the recording holds the screen mode that took effect, and
// its playback reads it and goes on to the very frames.
TEST_F(DemoTest, ARecordingWhoseFullScreenWasRefusedPlaysBack) {
  const std::vector<std::pair<int, MSG>> script = {{20, At(WM_MOUSEMOVE, 0, MAKELPARAM(200, 100))},
                                                   {40, At(WM_LBUTTONDOWN, 0, MAKELPARAM(200, 100))}};
  for (HRESULT refusal : {DDERR_INVALIDMODE, DDERR_EXCLUSIVEMODEALREADYSET}) {
    ProbeWidget* probe = nullptr;
    KiteAppBase* settings = MakeApp(&probe);
    settings->RegistryWriteInteger("ScreenMode", 1);
    DeleteApp(settings, probe);
    if (refusal == DDERR_INVALIDMODE)
      ddraw::GetConfig().faults.setDisplayMode = refusal;
    else
      ddraw::GetConfig().faults.fullScreenCooperativeLevel = refusal;
    const Outcome recorded = RunSession(true, dir / "recorded.txt", 600, script, "session.dmo", [](DemoApp* app) {
      EXPECT_TRUE(app->mIsWindowed);
      EXPECT_TRUE(app->mFellBackToWindowed);
    });
    ddraw::GetConfig().faults = ddraw::Faults();
    ASSERT_EQ(recorded.updates, 60);
    const Outcome replayed = RunSession(false, dir / "replayed.txt", 0, {});
    EXPECT_FALSE(replayed.diverged);
    EXPECT_EQ(replayed.updates, recorded.updates);
    EXPECT_EQ(replayed.hashes, recorded.hashes);
    EXPECT_EQ(replayed.events, recorded.events);
  }
}

// Texts of any length synchronise: the recording's text comes back whole, and
// the records after it are read where they lie.
TEST_F(DemoTest, LongSynchronisedTextsComeBackWhole) {
  const fs::path file = dir / "long.dmo";
  std::vector<std::string> texts;
  for (size_t length : {size_t{0}, size_t{32767}, size_t{32768}, size_t{40000}, size_t{65536}, size_t{70001}}) {
    std::string t(length, 'a');
    for (size_t i = 0; i < length; ++i) t[i] = static_cast<char>('a' + (i * 7 + length) % 26);
    texts.push_back(t);
  }
  ProbeWidget* probe = nullptr;
  KiteAppBase* rec = MakeApp(&probe);
  rec->mRecordingDemo = true;
  rec->mDemoFileName = file.string();
  for (std::string t : texts) {
    rec->DemoSyncString(t);
    bool b = t.size() % 2 == 0;
    rec->DemoSyncBool(b);
  }
  rec->mUpdateCount = 3;
  rec->mInitialized = true;
  DeleteApp(rec, probe);

  KiteAppBase* play = MakeApp(&probe);
  play->mPlayingDemo = true;
  play->mDemoFileName = file.string();
  std::string error;
  ASSERT_TRUE(play->ReadDemoFile(error)) << error;
  for (const std::string& t : texts) {
    std::string value = "something else";
    play->DemoSyncString(value);
    EXPECT_EQ(value.size(), t.size());
    EXPECT_TRUE(value == t) << t.size();
    bool b = t.size() % 2 != 0;
    play->DemoSyncBool(b);
    EXPECT_EQ(b, t.size() % 2 == 0) << t.size();
  }
  EXPECT_FALSE(play->mDemoDivergedFlag);
  DeleteApp(play, probe);
}

// The updates at which a hash listing's frames were drawn.
std::string DrawnUpdates(const std::string& hashes) {
  std::istringstream in(hashes);
  std::string line, out;
  while (std::getline(in, line)) out += line.substr(0, line.find(' ')) + " ";
  return out;
}

// A playback runs in a window whatever the recording's screen mode, and shows
// the recorded session on the very updates: here a screen that changes on
// every update, recorded full screen (its 16-bit pictures differ a little)
// and in a window (the very pictures).
TEST_F(DemoTest, ARecordingMadeFullScreenPlaysOnTheSameUpdates) {
  gProbesAnimate = true;
  const std::vector<std::pair<int, MSG>> script = {{30, At(WM_MOUSEMOVE, 0, MAKELPARAM(200, 100))},
                                                   {60, At(WM_LBUTTONDOWN, 0, MAKELPARAM(200, 100))}};
  for (int screenMode : {1, 0}) {
    SCOPED_TRACE(screenMode == 1 ? "full screen" : "window");
    ProbeWidget* probe = nullptr;
    KiteAppBase* settings = MakeApp(&probe);
    settings->RegistryWriteInteger("ScreenMode", screenMode);
    DeleteApp(settings, probe);
    // The load of the start is over before the first update, so every update draws.
    const auto loadedBeforeStart = [](DemoApp* app) {
      app->mStartLoadingThreadInStart = false;
      app->StartLoadingThread();
      while (!app->mLoadingFinished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const Outcome recorded = RunSession(true, dir / "recorded.txt", 1000, script, "session.dmo", loadedBeforeStart);
    ASSERT_EQ(std::count(recorded.hashes.begin(), recorded.hashes.end(), '\n'), 100);
    const Outcome replayed = RunSession(false, dir / "replayed.txt", 0, {});
    EXPECT_FALSE(replayed.diverged);
    EXPECT_EQ(DrawnUpdates(replayed.hashes), DrawnUpdates(recorded.hashes));
    EXPECT_EQ(replayed.events, recorded.events);
    EXPECT_EQ(replayed.updates, recorded.updates);
    if (screenMode == 0) { EXPECT_EQ(replayed.hashes, recorded.hashes); }
  }
  gProbesAnimate = false;
}

// While recording with slow loads: a load whose seven updates have passed
// ends before the next update, however late its thread runs.
void SlowLoadEndsOnTime(DemoApp* app) {
  if (app->mUpdateCount < app->loadStartedAt + 7) return;
  while (app->mLoadingStarted && !app->mLoadingFinished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Each background load of a playback is handed over at the update where the
// recording's was, however long it takes in either: here the recording's loads
// take seven updates and more, the playback's none.
TEST_F(DemoTest, EveryBackgroundLoadIsHandedOverWhereTheRecordingWas) {
  const std::vector<std::pair<int, MSG>> script = {
      {15, At(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100))}, {33, At(WM_LBUTTONDOWN, 0, MAKELPARAM(100, 100))},
      {70, At(WM_CHAR, 'z', 0)}, {118, At(WM_MOUSEMOVE, 0, MAKELPARAM(300, 200))}};
  const std::vector<int> loads = {20, 60, 61, 100};
  const Outcome recorded = RunSession(
      true, dir / "recorded.txt", 1500, script, "session.dmo",
      [&](DemoApp* app) {
        app->loadsAt = loads;
        app->slowLoads = true;
      },
      SlowLoadEndsOnTime);
  ASSERT_EQ(recorded.handOvers.size(), 4u);  // the load at 61 is refused: one at a time
  const int earliest[] = {0, 27, 67, 107};  // the first load is the one of the start
  for (size_t i = 0; i < recorded.handOvers.size(); ++i) EXPECT_GE(recorded.handOvers[i], earliest[i]) << i;
  const Outcome replayed = RunSession(false, dir / "replayed.txt", 0, {}, "session.dmo",
                                      [&](DemoApp* app) { app->loadsAt = loads; });
  EXPECT_FALSE(replayed.diverged);
  EXPECT_EQ(replayed.handOvers, recorded.handOvers);
  EXPECT_EQ(replayed.hashes, recorded.hashes);
  EXPECT_EQ(replayed.events, recorded.events);
  EXPECT_EQ(replayed.updates, recorded.updates);
}

// Draws are spaced out while a load runs. A playback's loads end when its own
// thread is done, not when the recording's was, yet it draws on the recorded
// updates: here the recording's loads last seven updates and more, the
// playback's are over before the next draw.
TEST_F(DemoTest, DrawsDuringALoadFallOnTheRecordedUpdates) {
  gProbesAnimate = true;
  const std::vector<std::pair<int, MSG>> script = {{25, At(WM_MOUSEMOVE, 0, MAKELPARAM(300, 200))}};
  const std::vector<int> loads = {20, 50};
  const Outcome recorded = RunSession(
      true, dir / "recorded.txt", 800, script, "session.dmo",
      [&](DemoApp* app) {
        app->loadsAt = loads;
        app->slowLoads = true;
      },
      SlowLoadEndsOnTime);
  ASSERT_EQ(recorded.handOvers.size(), 3u);
  // Some updates of each load go undrawn.
  ASSERT_LT(std::count(recorded.hashes.begin(), recorded.hashes.end(), '\n'), 80);
  const auto loadOver = [](DemoApp* app) {
    while (app->mLoadingStarted && !app->mLoadingFinished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  const Outcome replayed = RunSession(
      false, dir / "replayed.txt", 0, {}, "session.dmo",
      [&](DemoApp* app) {
        app->loadsAt = loads;
        app->mStartLoadingThreadInStart = false;
        app->StartLoadingThread();
        loadOver(app);
      },
      loadOver);
  EXPECT_FALSE(replayed.diverged);
  EXPECT_EQ(replayed.handOvers, recorded.handOvers);
  EXPECT_EQ(DrawnUpdates(replayed.hashes), DrawnUpdates(recorded.hashes));
  EXPECT_EQ(replayed.hashes, recorded.hashes);
  EXPECT_EQ(replayed.updates, recorded.updates);
}

// A playback paced by the (manual) clock and driven through the real pump
// loop, as the program runs it in a window.
class PacedPlaybackTest : public DemoTest {
 protected:
  DemoApp* StartPlayback(ProbeWidget** probe, const std::string& file = "session.dmo") {
    auto* app = static_cast<DemoApp*>(MakeApp(probe));
    app->mWidgetManager->RemoveWidget(*probe);
    app->mDemoFileName = (dir / file).string();
    app->play = true;
    app->mCmdLineParsed = false;
    app->Init();
    EXPECT_NE(app->mHWnd, nullptr);
    app->mWidgetManager->AddWidget(*probe);
    app->mWidgetManager->SetFocus(*probe);
    app->StartLoadingThread();  // as the program's start does: it loads nothing here
    while (!app->mLoadingFinished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return app;
  }
  // Pump steps until until() holds or the clock has moved on by ms. A step
  // that found nothing to do and slept less than a millisecond spins on a real
  // clock; here it costs 1 ms. False when the time ran out.
  bool Pump(KiteAppBase* app, uint32_t ms, const std::function<bool()>& until) {
    const uint32_t end = timeGetTime() + ms;
    while (!until()) {
      if (static_cast<int32_t>(timeGetTime() - end) >= 0) return false;
      const uint32_t t = timeGetTime();
      const int u = app->mUpdateCount, d = app->mDrawCount;
      bool updated = false;
      app->PumpStep(updated);
      if (timeGetTime() == t && u == app->mUpdateCount && d == app->mDrawCount) platform::AdvanceClock(1);
    }
    return true;
  }
  static void Key(KiteAppBase* app, char key) { PostMessageA(app->mHWnd, WM_CHAR, static_cast<WPARAM>(key), 0); }
  static std::string State(KiteAppBase* app) {
    return StrFormat("update %d, loop state %d, jump to %d, diverged %d, loading %d%d%d, draws %d", app->mUpdateCount,
                     app->mLoopState, app->mDemoJumpTarget, app->mDemoDivergedFlag ? 1 : 0,
                     app->mLoadingFinished ? 1 : 0, app->mLoadingHandedOver ? 1 : 0, app->mDemoLoadingComplete ? 1 : 0,
                     app->mDrawCount) + StrFormat(", down %d leave %d, catch-up %d, elapsed %g, pending %d, idle %d, muted %d", app->mShuttingDown ? 1 : 0, app->mLeaveLoop ? 1 : 0, app->mCatchUpCount, app->mElapsed, app->mDrawPending ? 1 : 0, gAppIsIdle ? 1 : 0, app->mDemoJumpMuted ? 1 : 0);
  }
};

// Every jump key, the pause and the jump-to-time dialog leave the loop reading
// the window messages: the playback reaches its target, draws it and ends on a
// close.
TEST_F(PacedPlaybackTest, PlaybackKeysKeepTheLoopReadingMessages) {
  // A second of input: a mouse move every seven updates, so that events fall
  // due all through every jump.
  std::vector<std::pair<int, MSG>> script;
  for (int u = 5; u < 1000; u += 7) script.push_back({u, At(WM_MOUSEMOVE, 0, MAKELPARAM(u % 700, u % 500))});
  const Outcome recorded = RunSession(true, dir / "recorded.txt", 10000, script);
  ASSERT_EQ(recorded.updates, 1000);

  using A = platform::DialogAction;
  struct Case {
    char key;
    std::vector<platform::DialogAction> dialog;
    int target;  // the update the jump reaches without the clock moving on
  };
  const std::vector<Case> cases = {
      {'0', {}, 1000},
      {'m', {}, 1000},
      {'9', {}, 500},
      {'8', {}, 100},  // 10 s before a 10 s recording: behind the playback already
      {'n', {}, 101},
      {'j', {{A::SET_TEXT, 100, "0:02", 0}, {A::CLICK, IDOK, "", 0}}, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("key ") + c.key);
    ProbeWidget* probe = nullptr;
    DemoApp* app = StartPlayback(&probe);
    ASSERT_TRUE(Pump(app, 5000, [&] { return app->mUpdateCount >= 100; })) << State(app);
    platform::ScriptDialogActions(c.dialog);
    Key(app, c.key);
    const uint32_t pressed = timeGetTime();
    // Far faster than the playback's pace (the loop's idle passes cost the
    // test's clock a millisecond each).
    ASSERT_TRUE(Pump(app, 1000, [&] { return app->mUpdateCount >= c.target && app->mLoopState == 3; }))
        << State(app);
    EXPECT_LT(timeGetTime() - pressed, 1000u);
    // Only the time jump asks; its dialog was answered.
    const auto dialogs = platform::TakeDialogRecords();
    ASSERT_EQ(dialogs.size(), c.dialog.empty() ? 0u : 1u);
    if (!c.dialog.empty()) {
      EXPECT_EQ(dialogs[0].caption, "Jump To Time");
    }
    if (c.target == 1000) {
      // The end: the recording's close is replayed.
      EXPECT_TRUE(Pump(app, 500, [&] { return app->mShuttingDown.load(); })) << State(app);
    } else {
      // It goes on drawing and replaying what was recorded, and reads a close.
      const int draws = app->mDrawCount;
      EXPECT_TRUE(Pump(app, 2000, [&] { return app->mDrawCount > draws; })) << State(app);
      PostMessageA(app->mHWnd, WM_CLOSE, 0, 0);
      EXPECT_TRUE(Pump(app, 500, [&] { return app->mShuttingDown.load(); })) << "the close was never read";
      EXPECT_LT(app->mUpdateCount, 1000);
    }
    EXPECT_FALSE(app->mDemoDivergedFlag);
    DeleteApp(app, probe);
  }

  // A pause stops the updates but not the loop: the resume and the close are
  // read, and time passes in sleeps.
  ProbeWidget* probe = nullptr;
  DemoApp* app = StartPlayback(&probe);
  ASSERT_TRUE(Pump(app, 5000, [&] { return app->mUpdateCount >= 100; }));
  Key(app, 'p');
  ASSERT_TRUE(Pump(app, 100, [&] { return app->mPaused; }));
  const int pausedAt = app->mUpdateCount;
  EXPECT_FALSE(Pump(app, 1000, [] { return false; }));
  EXPECT_EQ(app->mUpdateCount, pausedAt);
  Key(app, 'p');
  EXPECT_TRUE(Pump(app, 1000, [&] { return app->mUpdateCount > pausedAt + 10; }));
  Key(app, 'p');
  PostMessageA(app->mHWnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Pump(app, 500, [&] { return app->mShuttingDown.load(); })) << "the close was never read";
  DeleteApp(app, probe);
}

// N runs exactly one update, also where the game's refresh-locked steps run
// one or two.
TEST_F(PacedPlaybackTest, SingleStepRunsOneUpdate) {
  gProbesAnimate = true;  // every update draws
  std::vector<std::pair<int, MSG>> script;
  for (int u = 5; u < 300; u += 7) script.push_back({u, At(WM_MOUSEMOVE, 0, MAKELPARAM(u % 700, u % 500))});
  ASSERT_EQ(RunSession(true, dir / "recorded.txt", 3000, script).updates, 300);
  ProbeWidget* probe = nullptr;
  DemoApp* app = StartPlayback(&probe);
  app->mRefreshLocked = true;  // as the game runs
  ASSERT_EQ(app->mRefreshRate, 60);
  ASSERT_TRUE(Pump(app, 5000, [&] { return app->mUpdateCount >= 100; })) << State(app);
  Key(app, 'p');
  ASSERT_TRUE(Pump(app, 100, [&] { return app->mPaused; }));
  for (int i = 0; i < 6; ++i) {
    const int before = app->mUpdateCount;
    const int draws = app->mDrawCount;
    Key(app, 'n');
    ASSERT_TRUE(Pump(app, 500, [&] { return app->mUpdateCount > before && app->mLoopState == 3; })) << State(app);
    Pump(app, 100, [] { return false; });
    EXPECT_EQ(app->mUpdateCount, before + 1) << "step " << i;
    EXPECT_GT(app->mDrawCount, draws) << "step " << i;
  }
  PostMessageA(app->mHWnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Pump(app, 500, [&] { return app->mShuttingDown.load(); }));
  DeleteApp(app, probe);
}

// Moves on only in the fractional updates, as a curtain does: each adds the
// whole milliseconds of its share of a frame, and every 250 ms the widget
// turns (its bar starts again, in the next turn's colour). A click notes the
// turn it met; the fractional update after it shows it (a square in that
// turn's colour). So what it shows changes only where a step of the loop
// ends. Each fractional update is logged with the update count and share,
// up to the program's shutdown: the paced loop closes a step that a close
// came inside of (in a fast recording) with one more, which nothing draws
// or keeps.
class StepProbe : public Widget {
 public:
  KiteAppBase* app = nullptr;
  std::vector<std::string> fractions;
  uint32_t ms = 0;
  int turns = 0;
  std::vector<int> met;
  size_t shownClicks = 0;
  uint64_t presentsBeforeFirstStep = 0;  // the frames presented before the first fractional update
  void UpdateF(float share) override {
    if (app->mShuttingDown) return;
    if (fractions.empty()) presentsBeforeFirstStep = ddraw::PresentCount();
    fractions.push_back(StrFormat("%d %.4f", app->mUpdateCount, share));
    ms += static_cast<uint32_t>(static_cast<float>(app->mFrameTime) * share);
    if (ms >= 250) {
      ms -= 250;
      ++turns;
    }
    shownClicks = met.size();
    Invalidate();
  }
  void MouseDownCount(int, int, int) override { met.push_back(turns); }
  static Color TurnColour(int turn) {
    static const Color colours[] = {Color(0x40, 0xA0, 0xE0), Color(0xE0, 0xA0, 0x40), Color(0x60, 0xE0, 0x60)};
    return colours[turn % 3];
  }
  void Draw(Graphics* g) override {
    g->SetColor(Color(0x10, 0x20, 0x30));
    g->FillRect(0, 0, width, height);
    g->SetColor(TurnColour(turns));
    g->FillRect(0, 10, static_cast<int>(ms), 10);
    for (size_t i = 0; i < shownClicks; ++i) {
      g->SetColor(TurnColour(met[i]));
      g->FillRect(static_cast<int>(i % 25) * 10, 30 + static_cast<int>(i / 25) * 10, 8, 8);
    }
  }
  // What a presented frame shows of it: the bar's length and colour, and the
  // colour of each click's square.
  static std::string Shown(const ddraw::Frame& frame) {
    const uint32_t kBack = frame.width >= 300 && frame.height >= 60 ? frame.At(295, 5) : 0;
    if (kBack == 0) return "";  // not drawn yet (the background, as the display shows it, is not black)
    int bar = 0;
    while (bar < 300 && frame.At(bar, 15) != kBack) ++bar;
    std::string shown = StrFormat("bar %d %06x, clicks", bar, bar > 0 ? frame.At(0, 15) : 0u);
    for (int i = 0; i < 50; ++i) {
      const uint32_t square = frame.At(i % 25 * 10 + 4, 34 + i / 25 * 10);
      if (square == kBack) break;
      shown += StrFormat(" %06x", square);
    }
    return shown;
  }
};

// The first place where two logs differ ("" where they do not).
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(none)";
    const std::string y = i < b.size() ? b[i] : "(none)";
    if (x != y) return StrFormat("entry %zu: \"%s\" against \"%s\"", i, x.c_str(), y.c_str());
  }
  return "";
}

// Games run refresh-locked, as the game runs: each step of the loop is a
// refresh of the display and runs the updates it stands for (1.6667 at
// 60 Hz: one or two), then the fractional update with that share. A run is
// made through the program's own loop paced by the manual clock (as in a
// window) or as a fast run (as the tests and the benchmarks run the game).
class RefreshStepsTest : public PacedPlaybackTest {
 protected:
  void TearDown() override {
    ddraw::ResetConfig();
    PacedPlaybackTest::TearDown();
  }
  struct Run {
    std::vector<std::string> fractions;  // "update share"
    std::vector<std::string> shown;      // "update: " the probe on the frame presented last as it began
    std::vector<std::string> drawn;      // those of shown presented since the update before
    std::vector<int> met;
    std::vector<int> handOvers;
    int updates = 0;
    bool diverged = false;
  };
  // Records steps.dmo with the script's input on a display of `rate` Hz, or
  // plays it back on a display of that rate. setUp is given the program
  // before it starts; eachPass, in real time, before each pass of its loop.
  Run RunSteps(bool record, bool fast, int rate, const std::vector<std::pair<int, MSG>>& script = {},
               const std::function<void(DemoApp*)>& setUp = {},
               const std::function<void(DemoApp*)>& eachPass = {}) {
    platform::ResetWindowSystem();
    ddraw::GetConfig().monitorFrequency = rate;
    auto* app = new DemoApp();
    app->mRegKey = "KiteTest\\Demo";
    app->mDemoFileName = (dir / "steps.dmo").string();
    app->record = record;
    app->play = !record;
    app->mFastRun = fast;
    app->mEndWithDemo = true;
    app->mRefreshLocked = true;
    app->script = script;
    Run run;
    uint64_t sampled = 0;
    std::string last;
    // A fast playback draws every frame only when they are all hashed.
    std::FILE* hashes = fast ? std::fopen((dir / "steps-hashes.txt").c_str(), "w") : nullptr;
    app->mFrameHashFile = hashes;
    auto* probe = new StepProbe();
    app->onUpdate = [&](DemoApp* a) {
      const bool presented = ddraw::PresentCount() != sampled;
      if (presented) {
        sampled = ddraw::PresentCount();
        ddraw::ReadLastPresentedFrame([&](const ddraw::Frame& frame) { last = StepProbe::Shown(frame); });
      }
      // From the first frame presented after a fractional update on: a run
      // in real time spaces its first draws out while the load of its start
      // is handed over.
      if (!probe->fractions.empty() && sampled > probe->presentsBeforeFirstStep) {
        run.shown.push_back(StrFormat("%d: ", a->mUpdateCount) + last);
        if (presented) run.drawn.push_back(run.shown.back());
      }
    };
    probe->app = app;
    probe->Resize(0, 0, 300, 60);
    if (setUp) setUp(app);
    app->Init();
    EXPECT_NE(app->mHWnd, nullptr);
    app->mWidgetManager->AddWidget(probe);
    if (fast) {
      app->Start();
    } else {
      // As the program's start and end do around its loop, with the load (of
      // nothing) over before the first update.
      app->StartLoadingThread();
      while (!app->mLoadingFinished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ShowWindow(app->mHWnd, SW_SHOW);
      SetFocus(app->mHWnd);
      app->mLoopRunning = true;
      EXPECT_TRUE(Pump(app, 60000, [&] {
        if (eachPass) eachPass(app);
        return app->mShuttingDown.load();
      }));
      app->ProcessSafeDeletes();
      app->mLoopRunning = false;
      app->WaitForLoadingThread();
      app->PreTerminate();
      if (app->mSettingsRead) app->WriteSettings();
    }
    run.fractions = probe->fractions;
    run.met = probe->met;
    run.handOvers = app->handOvers;
    run.updates = app->mUpdateCount;
    run.diverged = app->mDemoDivergedFlag;
    if (hashes != nullptr) std::fclose(hashes);
    app->mWidgetManager->RemoveWidget(probe);
    delete probe;
    delete app;
    return run;
  }
};

// A game recorded in real time on a display of 60 or 75 Hz and played back
// as a fast run, and one recorded as a fast run and played back in real
// time: the playback's steps are the recording's, whatever its own display
// (85 Hz here). Its fractional updates fall on the same updates with the same
// shares, the clicks meet the same turns, and as each update begins the
// frame shown last is the same. At 100 Hz each step is one update.
TEST_F(RefreshStepsTest, FastAndRealTimeRunsMakeTheSameSteps) {
  struct Case {
    int rate;
    bool fastRecording;
    const char* share;
  };
  const Case cases[] = {{60, false, "1.6667"}, {75, false, "1.3333"}, {100, false, "1.0000"},
                        {60, true, "1.6667"},  {75, true, "1.3333"},  {100, true, "1.0000"}};
  std::vector<std::pair<int, MSG>> script;
  for (int u = 11; u < 330; u += 11) {
    script.push_back({u, At(WM_LBUTTONDOWN, 0, MAKELPARAM(290, 50))});
    script.push_back({u, At(WM_LBUTTONUP, 0, MAKELPARAM(290, 50))});
  }
  script.push_back({340, At(WM_CLOSE, 0, 0)});
  for (const Case& c : cases) {
    SCOPED_TRACE(StrFormat("%d Hz, recorded %s", c.rate, c.fastRecording ? "fast" : "in real time"));
    const Run recorded = RunSteps(true, c.fastRecording, c.rate, script);
    ASSERT_GE(recorded.updates, 340);
    ASSERT_FALSE(recorded.fractions.empty());
    EXPECT_EQ(recorded.fractions[0].substr(recorded.fractions[0].find(' ') + 1), c.share);
    ASSERT_EQ(recorded.met.size(), 29u);
    const Run played = RunSteps(false, !c.fastRecording, 85);
    EXPECT_FALSE(played.diverged);
    EXPECT_EQ(played.updates, recorded.updates);
    EXPECT_EQ(FirstDifference(played.fractions, recorded.fractions), "");
    EXPECT_EQ(played.met, recorded.met);
    // Each from the update where both have drawn the probe with the load of
    // the start handed over. A fast recording hands it over on the update
    // that finds its loader done, the first or a later one as the threads
    // go, and until then spaces its draws out on the clock as the real-time
    // playback does on its own: the frames of those updates may differ.
    ASSERT_FALSE(played.handOvers.empty());
    EXPECT_EQ(played.handOvers, recorded.handOvers);
    const auto firstFreeDraw = [&](const Run& run) {
      for (const std::string& frame : run.drawn)
        if (std::stoi(frame) > recorded.handOvers[0] + 1) return std::stoi(frame);
      return std::numeric_limits<int>::max();
    };
    const int from = std::max(firstFreeDraw(played), firstFreeDraw(recorded));
    EXPECT_LT(from - recorded.handOvers[0], 12);
    const auto since = [from](std::vector<std::string> shown) {
      const int before = std::min<int>(from - std::stoi(shown[0]), static_cast<int>(shown.size()));
      shown.erase(shown.begin(), shown.begin() + before);
      return shown;
    };
    EXPECT_EQ(FirstDifference(since(played.shown), since(recorded.shown)), "");
  }
}

// A load that the recording started on the first update of a step of two
// and handed over on the second, where the playback's loader is still at
// work: the playback waits for it inside the step, reading the window's
// messages, and ends the step where the recording did, so that what moves
// only in fractional updates (a curtain, the probe) is where it was on every
// update. So does a jump to the end over it. Before, the step ended without
// its second update, which opened the next one.
TEST_F(RefreshStepsTest, APlaybackWaitingForItsLoaderInsideAStepEndsTheStepAsRecorded) {
  constexpr int kLoadAt = 42;  // steps of 1, 2 and 2 updates from the first: 42 and 43 are one
  std::vector<std::pair<int, MSG>> script;
  for (int u = 11; u < 150; u += 11) {
    script.push_back({u, At(WM_LBUTTONDOWN, 0, MAKELPARAM(290, 50))});
    script.push_back({u, At(WM_LBUTTONUP, 0, MAKELPARAM(290, 50))});
  }
  script.push_back({150, At(WM_CLOSE, 0, 0)});
  const Run recorded = RunSteps(true, false, 60, script, [](DemoApp* app) {
    app->loadsAt = {kLoadAt};
    app->loadsEndInTheirUpdate = true;
  });
  ASSERT_FALSE(recorded.diverged);
  // The load of the start, then this one, handed over as update 43 began.
  ASSERT_EQ(recorded.handOvers, (std::vector<int>{0, kLoadAt}));
  const auto endsStep = [](const Run& run, int update) {
    return std::any_of(run.fractions.begin(), run.fractions.end(),
                       [&](const std::string& f) { return std::stoi(f) == update; });
  };
  ASSERT_TRUE(endsStep(recorded, kLoadAt - 1));
  ASSERT_FALSE(endsStep(recorded, kLoadAt));
  ASSERT_TRUE(endsStep(recorded, kLoadAt + 1));

  struct Case {
    char key;            // pressed at update 20 ('\0': none)
    int framesNearLoad;  // at least so many frames presented around the load (a jump draws few)
  };
  for (const Case& c : {Case{'\0', 4}, Case{'0', 0}}) {
    SCOPED_TRACE(c.key == '\0' ? std::string("in real time") : std::string("key ") + c.key);
    // The playback's loader goes on until the loop has made 50 passes with
    // the recorded hand-over due. A message posted meanwhile is read while
    // it waits.
    constexpr UINT kPosted = WM_APP + 7;
    bool pressed = c.key == '\0';
    int passesWaited = 0;
    BOOL unread = TRUE;
    const Run played = RunSteps(
        false, false, 60, {},
        [](DemoApp* app) {
          app->loadsAt = {kLoadAt};
          app->holdLoads = true;
        },
        [&](DemoApp* app) {
          if (!pressed && app->mUpdateCount >= 20) {
            pressed = true;
            Key(app, c.key);
          }
          if (!app->loadHeld || !app->mDemoLoadingComplete) return;
          ++passesWaited;
          MSG m;
          if (passesWaited == 10) PostMessageA(app->mHWnd, kPosted, 0, 0);
          if (passesWaited == 40) unread = PeekMessageA(&m, nullptr, kPosted, kPosted, PM_NOREMOVE);
          if (passesWaited < 50) return;
          app->loadHeld = false;
          while (!app->mLoadingFinished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    EXPECT_EQ(passesWaited, 50);
    EXPECT_FALSE(unread) << "the loop stopped reading the window's messages while it waited";
    EXPECT_FALSE(played.diverged);
    EXPECT_EQ(played.handOvers, recorded.handOvers);
    EXPECT_EQ(played.updates, recorded.updates);
    EXPECT_EQ(FirstDifference(played.fractions, recorded.fractions), "");
    EXPECT_EQ(played.met, recorded.met);
    // Every frame the playback presented shows the probe as the recording's
    // frame did when the same update began.
    size_t compared = 0;
    int nearLoad = 0;
    for (const std::string& frame : played.drawn) {
      const int update = std::stoi(frame);
      const auto it = std::find_if(recorded.shown.begin(), recorded.shown.end(),
                                   [&](const std::string& s) { return std::stoi(s) == update; });
      if (it == recorded.shown.end()) continue;
      ++compared;
      if (update > kLoadAt - 5 && update <= kLoadAt + 20) ++nearLoad;
      EXPECT_EQ(frame, *it);
    }
    EXPECT_GT(compared, played.drawn.size() / 2);
    EXPECT_GE(nearLoad, c.framesNearLoad);
  }
}

// A playback whose recording does not end the program (its program was
// killed) waits at the end, reached by playing or by M, 0 or 9, in sleeps: it
// polls the messages once per sleep, not without a break.
TEST_F(PacedPlaybackTest, AtItsEndAPlaybackWaitsInSleeps) {
  std::vector<std::pair<int, MSG>> script;
  for (int u = 5; u < 1000; u += 7) script.push_back({u, At(WM_MOUSEMOVE, 0, MAKELPARAM(u % 700, u % 500))});
  const Outcome recorded =
      RunSession(true, dir / "recorded.txt", 10000, script, "session.dmo", {}, [&](DemoApp* app) {
        if (app->mUpdateCount == 801) fs::copy_file(dir / "session.dmo", dir / "killed.dmo");
      });
  ASSERT_EQ(recorded.updates, 1000);
  for (char key : {'\0', 'm', '0', '9'}) {
    SCOPED_TRACE(key == '\0' ? std::string("played to the end") : std::string("key ") + key);
    ProbeWidget* probe = nullptr;
    DemoApp* app = StartPlayback(&probe, "killed.dmo");
    const int last = app->mDemoFinalUpdateCount;
    ASSERT_GE(last, 700);
    if (key != '\0') {
      ASSERT_TRUE(Pump(app, 5000, [&] { return app->mUpdateCount >= 100; })) << State(app);
      Key(app, key);
    }
    ASSERT_TRUE(Pump(app, 20000, [&] { return app->mUpdateCount == last; })) << State(app);
    EXPECT_TRUE(Pump(app, 100, [&] { return app->mLoopState == 3; }));
    int sleeping = 0, other = 0;
    const uint32_t end = timeGetTime() + 2000;
    while (static_cast<int32_t>(timeGetTime() - end) < 0) {
      const uint32_t t = timeGetTime();
      bool updated = false;
      app->PumpStep(updated);
      if (timeGetTime() != t) {
        ++sleeping;
      } else {
        ++other;
        platform::AdvanceClock(1);
      }
    }
    EXPECT_EQ(app->mUpdateCount, last);
    EXPECT_FALSE(app->mShuttingDown);
    EXPECT_FALSE(app->mDemoDivergedFlag);
    EXPECT_GE(sleeping, 20);
    EXPECT_LE(other, sleeping + 2) << "passes that did not sleep";
    PostMessageA(app->mHWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Pump(app, 500, [&] { return app->mShuttingDown.load(); })) << "the close was never read";
    DeleteApp(app, probe);
  }
}

// During a playback the user's pointer shows "no" over the window's client
// area, whatever its size, and the arrow elsewhere.
TEST_F(PacedPlaybackTest, PlaybackCursorFollowsTheClientArea) {
  ASSERT_EQ(RunSession(true, dir / "recorded.txt", 200, {}).updates, 20);
  ProbeWidget* probe = nullptr;
  DemoApp* app = StartPlayback(&probe);
  auto pointer = std::make_unique<MemoryImage>();  // goes before the application
  pointer->Create(16, 16);
  app->SetCustomCursorImage(pointer.get(), CURSOR_POINTER);
  app->mCursorId = CURSOR_POINTER;
  app->mMouseIn = true;
  RECT window{};
  RECT client{};
  ASSERT_TRUE(GetWindowRect(app->mHWnd, &window));
  ASSERT_TRUE(GetClientRect(app->mHWnd, &client));
  const int frameW = (window.right - window.left) - (client.right - client.left);
  const int frameH = (window.bottom - window.top) - (client.bottom - client.top);
  // The client area grows to 1000 x 760.
  ASSERT_TRUE(SetWindowPos(app->mHWnd, nullptr, window.left, window.top, 1000 + frameW, 760 + frameH,
                           SWP_NOZORDER | SWP_NOMOVE));
  ASSERT_TRUE(GetClientRect(app->mHWnd, &client));
  ASSERT_EQ(client.right, 1000);
  ASSERT_EQ(client.bottom, 760);
  struct Case {
    int x, y;  // in the client area's coordinates
    int cursor;
  };
  const Case cases[] = {{10, 10, 32648}, {900, 700, 32648}, {999, 759, 32648}, {1000, 10, 32512},
                        {10, 760, 32512}, {-1, 10, 32512}};
  for (const Case& c : cases) {
    POINT p{c.x, c.y};
    ClientToScreen(app->mHWnd, &p);
    SetCursorPos(p.x, p.y);
    app->EnforceCursor();
    EXPECT_EQ(platform::GetCursorSystemId(platform::GetCurrentCursor()), c.cursor) << c.x << "," << c.y;
  }
  app->SetCustomCursorImage(nullptr, CURSOR_POINTER);
  pointer.reset();
  PostMessageA(app->mHWnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Pump(app, 500, [&] { return app->mShuttingDown.load(); }));
  DeleteApp(app, probe);
}

// The frame hash tells frames apart by any one pixel, wherever it lies (the
// lanes' pixels and the tail past them), and by the picture's size.
TEST(FrameHashTest, OnePixelOrTheSizeChangesIt) {
  std::vector<uint32_t> frame(13 * 7);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  const uint64_t base = FrameHash(13, 7, frame.data(), frame.size());
  EXPECT_EQ(FrameHash(13, 7, frame.data(), frame.size()), base);
  EXPECT_NE(FrameHash(7, 13, frame.data(), frame.size()), base);
  EXPECT_NE(FrameHash(13, 7, frame.data(), frame.size() - 1), base);
  std::vector<uint64_t> seen{base};
  for (size_t at : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{8}, size_t{45}, frame.size() - 1})
    for (uint32_t bit : {1u, 0x800000u}) {
      std::vector<uint32_t> changed = frame;
      changed[at] ^= bit;
      const uint64_t hash = FrameHash(13, 7, changed.data(), changed.size());
      EXPECT_EQ(std::count(seen.begin(), seen.end(), hash), 0) << "pixel " << at << " bit " << bit;
      seen.push_back(hash);
    }
  // Two pictures that hold the same pixels in other places differ.
  std::vector<uint32_t> swapped = frame;
  std::swap(swapped[0], swapped[1]);
  EXPECT_NE(FrameHash(13, 7, swapped.data(), swapped.size()), base);
}

}  // namespace
}  // namespace Kite
