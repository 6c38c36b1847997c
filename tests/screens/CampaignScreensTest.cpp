// The loading, story and tutorial screens on a game application that is not
// started (no window): screens come from tests/screens/data/screens through the
// game's factory, updates run as the main loop runs them (events, the hand-
// over of a finished load, the fixed and the fractional update), and the
// loading thread loads "Common" in steps the test releases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "app/GameApp.h"
#include "game/balance/BalanceField.h"
#include "game/balance/BalanceGame.h"
#include "game/base/CarrierWidget.h"
#include "game/ispy/ISpyCompleteMenu.h"
#include "game/ispy/ISpyElementWidget.h"
#include "game/ispy/ISpyField.h"
#include "game/ispy/ISpyGame.h"
#include "game/mach3/LightningWidget.h"
#include "game/mach3/Mach3CompleteMenu.h"
#include "game/mach3/Mach3Game.h"
#include "game/puzzle/PuzzleField.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/words/WordsField.h"
#include "game/words/WordsGame.h"
#include "screens/MyMenuFactory.h"
#include "screens/ConsoleMenu.h"
#include "screens/EditTextDialog.h"
#include "screens/HelpMenu.h"
#include "screens/InGameMenu.h"
#include "screens/InventoryMenu.h"
#include "screens/ListExWidget.h"
#include "screens/LoadingMenu.h"
#include "screens/MainMenu.h"
#include "screens/ObjectiveMenu.h"
#include "screens/OptionsMenu.h"
#include "screens/ProfilesMenu.h"
#include "screens/StoryMenu.h"
#include "screens/TutorialDialog.h"
#include "screens/YesNoDialog.h"
#include "screens/map/MapMenu.h"
#include "screens/map/MapWidgets.h"
#include "screens/town/TownDialogs.h"
#include "screens/town/TownMenu.h"
#include "screens/town/TownWidget.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "resources/ResourceManager.h"
#include "resources/XMLParser.h"
#include "script/LuaManager.h"
#include "sound/MusicInterface.h"
#include "ui/AnimateCurtainMenu.h"
#include "ui/AnimateMenu.h"
#include "ui/ButtonExWidget.h"
#include "ui/FadeCurtainMenu.h"
#include "ui/MenuController.h"
#include "ui/MenuSwitcher.h"
#include "ui/StampMenu.h"
#include "ui/StaticWidget.h"
#include "util/Common.h"
#include "widgets/WidgetManager.h"

namespace Kite {
namespace {

// Loads "Common" in four progress steps once released; other groups at once.
class LoaderApp : public GameApp {
 public:
  static constexpr int kSteps = 4;
  std::atomic<bool> release{false};
  std::atomic<int> commonLoads{0};
  bool HasLoadingThread() const { return mLoadingThread != nullptr; }
  void LoadingThreadProc() override {
    if (mLoadingGroup != "Common") return;
    ++commonLoads;
    mLoadingTotal = kSteps;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < kSteps; ++i) NotifyLoadProgress();
  }
};

// Every call the screens make on the music player, in order.
class MusicLog : public MusicInterface {
 public:
  std::vector<std::string> calls;
  bool LoadMusic(int id, const std::string& file) override {
    calls.push_back("Load " + std::to_string(id) + " " + file);
    return true;
  }
  void UnloadMusic(int id) override { calls.push_back("Unload " + std::to_string(id)); }
  void FadeIn(int id, int offset, double speed, bool noLoop) override {
    calls.push_back("FadeIn " + std::to_string(id) + " " + std::to_string(offset) + " " + Speed(speed) +
                    (noLoop ? " once" : " loop"));
  }
  void FadeOut(int id, bool stop, double speed) override {
    calls.push_back("FadeOut " + std::to_string(id) + (stop ? " stop " : " keep ") + Speed(speed));
  }
  void FadeOutAll(bool stop, double speed) override {
    calls.push_back(std::string("FadeOutAll") + (stop ? " stop " : " keep ") + Speed(speed));
  }
  static std::string Speed(double s) { return std::to_string(static_cast<int>(s * 10000 + 0.5)); }
};

class CampaignScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldDir = buffer;
    // The data lie under "data/" as the game's do.
    ASSERT_EQ(chdir(KITE_TEST_DATA "/.."), 0);
    app = new LoaderApp();
    app->mCmdLineParsed = true;
    music = new MusicLog();
    app->mMusicInterface = music;  // the application deletes it
    lua = LuaManager::instance();
    menus = MenuController::instance();
    lua->DoString("AnimationPath = 'data/scenes/'");
  }
  void TearDown() override {
    app->release = true;
    if (!app->HasLoadingThread()) app->mLoadingStarted = false;  // a load the test only pretended
    app->WaitForLoadingThread();
    delete app;
    platform::UseManualClock(false);
    ASSERT_EQ(chdir(oldDir.c_str()), 0);
  }

  // One update as the main loop makes it.
  void Update(int count = 1) {
    for (int i = 0; i < count; ++i) {
      app->TryUpdate();
      app->mWidgetManager->UpdateFrameF(1.0f);
    }
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }
  std::vector<std::string> ScriptLog(const std::string& table) {
    std::vector<std::string> log;
    int32_t n = 0;
    lua->DoString("__n = #" + table + ".log");
    lua->GetGlobal("__n", 'i', &n);
    for (int i = 1; i <= n; ++i) {
      std::string entry;
      lua->DoString("__e = tostring(" + table + ".log[" + std::to_string(i) + "])");
      lua->GetGlobal("__e", 's', &entry);
      log.push_back(entry);
    }
    return log;
  }
  std::string Field(const char* table, const char* field) {
    std::string out;
    lua->GetTableField(table, field, 's', &out);
    return out;
  }
  // Another screen takes the place of the top one, which is told it is left.
  void Leave() { menus->Activate("Backdrop", false, false); }
  LoadingMenu* ActivateLoading() {
    menus->Activate("LoadingMenu", false, false);
    return dynamic_cast<LoadingMenu*>(menus->FindMenu("LoadingMenu"));
  }
  // The application in the middle of loading a group, without a thread.
  void Loading(const std::string& group, int loaded) {
    app->mLoadingGroup = group;
    app->mLoadingStarted = true;
    app->mLoadingHandedOver = false;
    app->mLoadingTotal = 4;
    app->mLoadingCount = loaded;
  }
  static bool Playing(AnimationWidget* a, const char* id) {
    SceneObject* o = a->FindObject(id);
    return o != nullptr && o->mPlayer.IsPlaying();
  }

  std::string oldDir;
  LoaderApp* app = nullptr;
  MusicLog* music = nullptr;
  LuaManager* lua = nullptr;
  MenuController* menus = nullptr;
};

// ---- the game's screen table

struct FactoryCase {
  const char* name;
  std::type_index made;
};
const std::vector<FactoryCase> kScreens = {
    {"DayCurtainMenu", typeid(AnimateCurtainMenu)},
    {"AniCurtainMenu", typeid(AnimateCurtainMenu)},
    {"WaitCurtainMenu", typeid(AnimateCurtainMenu)},
    {"LoadingMenu", typeid(LoadingMenu)},
    {"Mach3Game", typeid(Mach3Game)},
    {"ISpyGame", typeid(ISpyGame)},
    {"WordsGame", typeid(WordsGame)},
    {"PuzzleGame", typeid(PuzzleGame)},
    {"BalanceGame", typeid(BalanceGame)},
    {"MainMenu", typeid(MainMenu)},
    {"InGameMenu", typeid(InGameMenu)},
    {"OptionsMenu", typeid(OptionsMenu)},
    {"HelpMenu", typeid(HelpMenu)},
    {"ScoresMenu", typeid(ScoresMenu)},
    {"MapMenu", typeid(MapMenu)},
    {"Mach3CompleteMenu", typeid(Mach3CompleteMenu)},
    {"ISpyCompleteMenu", typeid(ISpyCompleteMenu)},
    {"WordsCompleteMenu", typeid(WordsCompleteMenu)},
    {"PuzzleCompleteMenu", typeid(PuzzleCompleteMenu)},
    {"BalanceCompleteMenu", typeid(BalanceCompleteMenu)},
    {"TownMenu", typeid(TownMenu)},
    {"ItemNumberMenu", typeid(ItemNumberMenu)},
    {"Building8Menu", typeid(Building8Menu)},
    {"Building0Menu", typeid(BuildingMenu)},
    {"Building1Menu", typeid(BuildingMenu)},
    {"Building2Menu", typeid(BuildingMenu)},
    {"Building3Menu", typeid(BuildingMenu)},
    {"Building1MenuX", typeid(BuildingMenu)},  // nothing after "Menu" is looked at
    {"BuildingXMenu", typeid(BuildingMenu)},
    {"InventoryMenu", typeid(InventoryMenu)},
    {"StoryMenu", typeid(StoryMenu)},
    {"StoryExMenu", typeid(StoryMenu)},
    {"ObjectiveMenu", typeid(ObjectiveMenu)},
    {"ConsoleMenu", typeid(ConsoleMenu)},
    {"ProfilesMenu", typeid(ProfilesMenu)},
    {"YesNoDialog", typeid(YesNoDialog)},
    {"EditTextDialog", typeid(EditTextDialog)},
    {"PlayerDialog", typeid(EditTextDialog)},
    {"TutorialDialog", typeid(TutorialDialog)},
    {"TownTutorialDialog", typeid(TutorialDialog)},
    {"AnimateMenu", typeid(AnimateMenu)},
    {"AnimateExMenu", typeid(AnimateMenu)},
    {"SplashCurtainMenu", typeid(FadeCurtainMenu)},
    // The framework's own names and everything else.
    {"FadeCurtainMenu", typeid(FadeCurtainMenu)},
    {"StampMenu", typeid(StampMenu)},
    {"BuildingMenu", typeid(MenuExWidget)},  // 12 characters
    {"Building1Men", typeid(MenuExWidget)},
    {"Building", typeid(MenuExWidget)},
    {"mainmenu", typeid(MenuExWidget)},
    {"loadingmenu", typeid(MenuExWidget)},
    {"StoryMenuX", typeid(MenuExWidget)},
    {"Tutorial", typeid(MenuExWidget)},
    {"HelpDialog", typeid(MenuExWidget)},
    {"", typeid(MenuExWidget)},
};
const std::vector<FactoryCase> kWidgets = {
    {"ISpyElement", typeid(ISpyElementWidget)},
    {"SoughtObject", typeid(ISpyElementWidget)},
    {"Hero", typeid(HeroWidget)},
    {"Map", typeid(MapWidget)},
    {"Town", typeid(TownWidget)},
    {"ChainLightning", typeid(LightningWidget)},
    {"MapRegion", typeid(MapRegionWidget)},
    {"MapPoint", typeid(MapPointWidget)},
    {"List", typeid(ListExWidget)},
    {"Carrier", typeid(CarrierWidget)},
    {"PuzzleField", typeid(PuzzleField)},
    {"WordsField", typeid(WordsField)},
    {"BalanceField", typeid(BalanceField)},
    {"ISpyField", typeid(ISpyField)},
    {"Button", typeid(ButtonExWidget)},  // the framework's, also in a game screen
    {"Static", typeid(StaticWidget)},
};

// Every screen name and element name of the game gives its own class
// (exactly that class, not one derived from it); names compare exactly and
// case-sensitively, and every other name is the framework's.
TEST_F(CampaignScreensTest, TheGameFactoryBuildsEveryScreenAndWidgetOfTheGameByName) {
  auto* factory = dynamic_cast<MyMenuFactory*>(MenuFactory::instance());
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->prefix, "data/screens/");
  for (const FactoryCase& c : kScreens) {
    std::unique_ptr<MenuWidget> menu(factory->NewMenu(c.name));
    ASSERT_NE(menu, nullptr) << c.name;
    EXPECT_EQ(std::type_index(typeid(*menu)), c.made) << c.name;
  }
  for (const FactoryCase& c : kWidgets) {
    std::unique_ptr<WidgetEx> widget(factory->NewWidget(c.name));
    ASSERT_NE(widget, nullptr) << c.name;
    EXPECT_EQ(std::type_index(typeid(*widget)), c.made) << c.name;
  }
  for (const char* unknown : {"map", "Heroes", "Nothing"}) EXPECT_EQ(factory->NewWidget(unknown), nullptr) << unknown;
}

// Every description of the sample data: its screen name gives the class the
// game's table names for it (a few of the sample's screens are plain scripted
// screens by design), and each of its elements gives the game's widget class
// of that name or, for the framework's names, exactly the framework's class.
TEST_F(CampaignScreensTest, EverySampleDescriptionGetsItsClass) {
  auto* factory = dynamic_cast<MyMenuFactory*>(MenuFactory::instance());
  ASSERT_NE(factory, nullptr);
  const std::vector<std::string> plainScreens = {"GameTaskMenu", "HelpDialog",  "MessageDialog",
                                                 "Mach3LevelsMenu", "PastimesMenu", "RiverMenu"};
  auto expected = [](const std::vector<FactoryCase>& table, const std::string& name) -> const FactoryCase* {
    for (const FactoryCase& c : table)
      if (name == c.name) return &c;
    return nullptr;
  };
  const std::filesystem::path folder = std::filesystem::path(KITE_SOURCE_DIR) / "gamedata/data/screens";
  int descriptions = 0;
  std::set<std::string> elementNames;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".xml") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    ++descriptions;
    std::unique_ptr<MenuWidget> menu(factory->NewMenu(name));
    ASSERT_NE(menu, nullptr);
    if (const FactoryCase* row = expected(kScreens, name)) {
      EXPECT_EQ(std::type_index(typeid(*menu)), row->made);
    } else if (std::find(plainScreens.begin(), plainScreens.end(), name) != plainScreens.end()) {
      EXPECT_EQ(std::type_index(typeid(*menu)), std::type_index(typeid(MenuExWidget)));
    } else {
      ADD_FAILURE() << "a sample screen whose class the game's table does not decide";
    }
    XMLParser parser;
    parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
    ASSERT_TRUE(parser.OpenFile(entry.path().string()));
    XMLItem item;
    while (parser.NextItem(item))
      if (item.IsStart() && item.value != L"Menu") elementNames.insert(WStringToString(item.value));
    EXPECT_FALSE(parser.HasError());
  }
  EXPECT_GT(descriptions, 30);
  EXPECT_GT(elementNames.size(), 20u);
  for (const std::string& element : elementNames) {
    SCOPED_TRACE(element);
    std::unique_ptr<WidgetEx> widget(factory->NewWidget(element));
    ASSERT_NE(widget, nullptr) << "an element of the sample that no factory builds";
    std::unique_ptr<WidgetEx> framework(factory->MenuFactory::NewWidget(element));
    if (const FactoryCase* row = expected(kWidgets, element)) {
      EXPECT_EQ(std::type_index(typeid(*widget)), row->made);
    } else {
      ASSERT_NE(framework, nullptr) << "a game element missing from the game's table";
      EXPECT_EQ(std::type_index(typeid(*widget)), std::type_index(typeid(*framework)));
    }
  }
}

// ---- loading screen

TEST_F(CampaignScreensTest, LoadingScreenListensToTheApplicationWhileItLives) {
  const int32_t before = app->mLoadMessenger.listener_count();
  LoadingMenu* loading = ActivateLoading();
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(app->mLoadMessenger.listener_count(), before + 1);
  Leave();
  ASSERT_TRUE(menus->UnloadMenu("LoadingMenu"));
  Update();
  EXPECT_EQ(menus->FindMenu("LoadingMenu"), nullptr);
  EXPECT_EQ(app->mLoadMessenger.listener_count(), before);
}

TEST_F(CampaignScreensTest, LoadingScreenBindsItsChildrenAndActivatesWithoutItsScript) {
  LoadingMenu* loading = ActivateLoading();
  ASSERT_NE(loading, nullptr);
  ASSERT_NE(loading->animation, nullptr);
  ASSERT_NE(loading->clickButton, nullptr);
  ASSERT_NE(loading->progress, nullptr);
  EXPECT_EQ(loading->progress->listener, loading);
  EXPECT_FALSE(loading->clickButton->visible);
  EXPECT_EQ(loading->progress->target, 0.0f);
  EXPECT_FALSE(Playing(loading->animation, "wheel"));
  EXPECT_TRUE(ScriptLog("LoadingMenu").empty());  // no OnActivate for this screen
  EXPECT_FALSE(app->LoadingRunning());
}

TEST_F(CampaignScreensTest, LoadingStartsOnlyWhenTheCurtainHasOpened) {
  LoadingMenu* loading = ActivateLoading();
  ASSERT_NE(loading, nullptr);
  for (int32_t event : {SWITCHER_OPEN_BEGIN, SWITCHER_CLOSE_BEGIN, SWITCHER_CLOSED}) {
    loading->OnSwitcherEvent(MenuSwitcher::instance(), event);
    EXPECT_FALSE(app->mLoadingStarted) << event;
  }
  loading->OnSwitcherEvent(MenuSwitcher::instance(), SWITCHER_OPENED);
  EXPECT_TRUE(app->LoadingRunning());
  EXPECT_EQ(app->mLoadingGroup, "Common");
  // A second opening while it loads starts nothing more.
  loading->OnSwitcherEvent(MenuSwitcher::instance(), SWITCHER_OPENED);
  app->release = true;
  app->WaitForLoadingThread();
  EXPECT_EQ(app->commonLoads, 1);
}

TEST_F(CampaignScreensTest, ProgressFollowsOnlyTheApplicationsNoticesAboutCommon) {
  LoadingMenu* loading = ActivateLoading();
  ASSERT_NE(loading, nullptr);
  int other = 0;
  struct Case {
    const char* what;
    void* sender;
    const char* group;
    int32_t code;
    float target;  // after the next update
  };
  const Case cases[] = {
      {"progress of Common", app, "Common", 2, 0.25f},
      {"another sender", &other, "Common", 2, 0.0f},
      {"no sender", nullptr, "Common", 3, 0.0f},
      {"another group", app, "Level", 2, 0.0f},
      {"another group loaded", app, "Level", 3, 0.0f},
      {"load started", app, "Common", 1, 0.0f},
      {"screen mode", app, "Common", 0, 0.0f},
      {"Common loaded", app, "Common", 3, 1.0f},
  };
  for (const Case& c : cases) {
    loading->progress->target = 0.0f;
    Loading(c.group, 1);
    loading->receive(c.sender, c.code, 1, 4);
    Update();
    EXPECT_FLOAT_EQ(loading->progress->target, c.target) << c.what;
  }
  // Progress told on the loading thread waits for the screen's next update;
  // the group's hand-over (on the main thread) sets the target at once and
  // wins over progress told before it.
  loading->progress->target = 0.0f;
  Loading("Common", 3);
  loading->receive(app, 2, 3, 4);
  EXPECT_FLOAT_EQ(loading->progress->target, 0.0f);
  loading->receive(app, 3, 0, 0);
  EXPECT_FLOAT_EQ(loading->progress->target, 1.0f);
  Update();
  EXPECT_FLOAT_EQ(loading->progress->target, 1.0f);
}

TEST_F(CampaignScreensTest, AFullBarPlaysTheSceneShowsTheButtonAndTellsTheScriptOnce) {
  LoadingMenu* loading = ActivateLoading();
  ASSERT_NE(loading, nullptr);
  // Part-way: nothing happens when the bar stops there.
  Loading("Common", 2);
  loading->receive(app, 2, 2, 4);
  Update(6);
  EXPECT_FLOAT_EQ(loading->progress->GetValue(), 0.5f);
  EXPECT_FALSE(loading->clickButton->visible);
  EXPECT_FALSE(Playing(loading->animation, "wheel"));
  EXPECT_TRUE(ScriptLog("LoadingMenu").empty());

  Loading("Common", 4);
  app->mLoadingHandedOver = true;
  loading->receive(app, 3, 0, 0);
  Update(2);  // 0.5 -> 1 at 0.25 an update
  EXPECT_FLOAT_EQ(loading->progress->GetValue(), 1.0f);
  EXPECT_FALSE(loading->clickButton->visible);  // told as the bar comes to rest
  Update();
  EXPECT_TRUE(loading->clickButton->visible);
  EXPECT_TRUE(Playing(loading->animation, "wheel"));  // the root plays with its descendants
  EXPECT_EQ(ScriptLog("LoadingMenu"), std::vector<std::string>{"LoadCompleteEvent/0"});
  // Told once: later updates and a second notice change nothing.
  loading->receive(app, 3, 0, 0);
  Update(5);
  EXPECT_EQ(ScriptLog("LoadingMenu").size(), 1u);

  // Shown again, the bar glides back to 0 and the button hides; arriving at
  // 0 tells nobody.
  Leave();
  ActivateLoading();
  EXPECT_FALSE(loading->clickButton->visible);
  Update(6);
  EXPECT_FLOAT_EQ(loading->progress->GetValue(), 0.0f);
  EXPECT_EQ(ScriptLog("LoadingMenu").size(), 1u);
}

// The whole way, with a real switch and the loading thread: the curtain
// closes over the backdrop and opens on the loading screen; only then does
// "Common" load, the bar follows the thread's notices and the script is told.
TEST_F(CampaignScreensTest, SwitchedToTheLoadingScreenLoadsCommonBehindTheOpenCurtain) {
  menus->Activate("Backdrop", false, false);
  MenuSwitcher::instance()->Switch("", "LoadingMenu");
  ASSERT_EQ(Top(), "FadeCurtainMenu");
  int updates = 0;
  for (; updates < 1000 && (Top() != "LoadingMenu" || menus->stack.size() != 1); ++updates) {
    EXPECT_NE(app->mLoadingGroup, "Common") << "loading began under the curtain, update " << updates;
    Update();
    if (app->mLoadingFinished && !app->mLoadingHandedOver) continue;  // handed over in the next update
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ASSERT_EQ(Top(), "LoadingMenu");
  auto* loading = dynamic_cast<LoadingMenu*>(menus->GetTop());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(app->mLoadingGroup, "Common");
  EXPECT_TRUE(app->LoadingRunning());
  Update(10);
  EXPECT_FLOAT_EQ(loading->progress->GetValue(), 0.0f);

  app->release = true;
  app->WaitForLoadingThread();
  Update();  // the progress told on the thread, then the hand-over of the next update
  Update(8);
  EXPECT_FLOAT_EQ(loading->progress->GetValue(), 1.0f);
  EXPECT_TRUE(loading->clickButton->visible);
  EXPECT_EQ(ScriptLog("LoadingMenu"), std::vector<std::string>{"LoadCompleteEvent/0"});
  EXPECT_EQ(app->commonLoads, 1);
}

// ---- story screen

TEST_F(CampaignScreensTest, StoryStopsAtEachKeyUntilAClickAndEnds) {
  menus->Activate("StoryMenu?ani=story.xml", false, false);
  auto* story = dynamic_cast<StoryMenu*>(menus->FindMenu("StoryMenu"));
  ASSERT_NE(story, nullptr);
  ASSERT_NE(story->story, nullptr);
  ASSERT_NE(story->storyObject, nullptr);
  EXPECT_EQ(story->story->listener, story);
  EXPECT_EQ(Field("StoryMenu", "AniFileName"), "story.xml");
  EXPECT_EQ(ScriptLog("StoryMenu"), std::vector<std::string>{"OnActivate"});
  SceneObject* object = story->storyObject;
  // The key at frame 0 does not stop it.
  EXPECT_TRUE(object->mPlayer.IsPlaying());
  EXPECT_FALSE(object->mPlayer.IsPaused());

  for (float x : {100.0f, 200.0f}) {
    Update(15);  // a key every 10 updates
    EXPECT_TRUE(object->mPlayer.IsPaused()) << x;
    EXPECT_FLOAT_EQ(object->mPosition.x, x);
    EXPECT_TRUE(story->story->FindObject("part")->mPlayer.IsPaused()) << "the descendants stop too";
    story->MouseDown(10, 10, 1, 1);
    EXPECT_FALSE(object->mPlayer.IsPaused()) << x;
  }
  EXPECT_EQ(ScriptLog("StoryMenu").back(), "MouseDown");
  Update(15);
  EXPECT_FALSE(object->mPlayer.IsPlaying());
  EXPECT_FLOAT_EQ(object->mPosition.x, 300.0f);
  EXPECT_EQ(ScriptLog("StoryMenu").back(), "OnStoryAnimationEnd/0");
}

TEST_F(CampaignScreensTest, AClickDuringATransitionJumpsToTheNextKeyAndPastTheLastEnds) {
  menus->Activate("StoryMenu?ani=story.xml", false, false);
  auto* story = dynamic_cast<StoryMenu*>(menus->FindMenu("StoryMenu"));
  ASSERT_NE(story, nullptr);
  SceneObject* object = story->storyObject;
  ASSERT_NE(object, nullptr);
  SceneObject* part = story->story->FindObject("part");
  for (float x : {100.0f, 200.0f}) {
    Update(3);
    ASSERT_FALSE(object->mPlayer.IsPaused());
    story->MouseDown(10, 10, 1, 1);
    EXPECT_TRUE(object->mPlayer.IsPaused()) << x;
    EXPECT_FLOAT_EQ(object->mPosition.x, x);
    EXPECT_FLOAT_EQ(part->mPosition.y, x * 0.1f) << "the descendants jump with it";
    Update(5);
    EXPECT_FLOAT_EQ(object->mPosition.x, x) << "it waits there";
    story->MouseDown(10, 10, 1, 1);  // and goes on
  }
  const std::vector<std::string> log = ScriptLog("StoryMenu");
  EXPECT_EQ(std::count(log.begin(), log.end(), "OnStoryAnimationEnd/0"), 0);
  // The jump to the last key ends the story at once.
  Update(3);
  story->MouseDown(10, 10, 1, 1);
  EXPECT_FALSE(object->mPlayer.IsPlaying());
  EXPECT_FLOAT_EQ(object->mPosition.x, 300.0f);
  EXPECT_EQ(ScriptLog("StoryMenu").back(), "OnStoryAnimationEnd/0");
  // A click on the ended story does nothing.
  story->MouseDown(10, 10, 1, 1);
  EXPECT_EQ(ScriptLog("StoryMenu").back(), "MouseDown");
}

TEST_F(CampaignScreensTest, StoryPlaysItsMusicAndFadesItOutWhenLeft) {
  struct Case {
    const char* request;
    std::vector<std::string> onActivate;
  };
  const Case cases[] = {
      {"StoryMenu?ani=story.xml",
       {"FadeOutAll stop 40", "Unload 1", "Load 1 data/music/story.ogg", "FadeIn 1 -1 20 loop"}},
      {"StoryMenu?ani=plain.xml", {"FadeOutAll stop 40"}},  // no music of its own
  };
  for (const Case& c : cases) {
    music->calls.clear();
    menus->Activate(c.request, false, false);
    EXPECT_EQ(music->calls, c.onActivate) << c.request;
    music->calls.clear();
    Leave();
    EXPECT_EQ(music->calls, std::vector<std::string>{"FadeOut 1 stop 40"}) << c.request;
  }
}

TEST_F(CampaignScreensTest, StoryLeftIsClearedAndUnloadsItsGroupWhenAsked) {
  ResourceManager* resources = app->mResourceManager;
  for (bool upload : {false, true}) {
    menus->Activate(upload ? "StoryMenu?ani=story.xml&upload=1" : "StoryMenu?ani=story.xml", false, false);
    auto* story = dynamic_cast<StoryMenu*>(menus->FindMenu("StoryMenu"));
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(resources->IsGroupLoaded("StoryGroup"));
    Leave();
    EXPECT_EQ(story->story->GetRoot().GetChildCount(), 0) << upload;
    EXPECT_EQ(story->storyObject, nullptr);
    EXPECT_EQ(resources->IsGroupLoaded("StoryGroup"), !upload) << upload;
    EXPECT_FALSE(story->IsUserAttr("upload"));
    story->MouseDown(1, 1, 1, 1);  // nothing left to click
  }
}

TEST_F(CampaignScreensTest, StoryWithoutPathSceneOrWidgetShowsNothingButTheScriptRuns) {
  struct Case {
    const char* what;
    const char* setup;
    const char* request;
  };
  const Case cases[] = {
      {"no AnimationPath", "AnimationPath = nil", "StoryMenu?ani=story.xml"},
      {"AnimationPath not text", "AnimationPath = {}", "StoryMenu?ani=story.xml"},
      {"missing file", "AnimationPath = 'data/scenes/'", "StoryMenu?ani=missing.xml"},
      {"no ani", "AnimationPath = 'data/scenes/'", "StoryMenu"},
  };
  for (const Case& c : cases) {
    lua->DoString(c.setup);
    lua->DoString("StoryMenu = StoryMenu or {}; StoryMenu.AniFileName = nil");
    music->calls.clear();
    menus->Activate(c.request, false, false);
    auto* story = dynamic_cast<StoryMenu*>(menus->FindMenu("StoryMenu"));
    ASSERT_NE(story, nullptr) << c.what;
    EXPECT_EQ(story->storyObject, nullptr) << c.what;
    EXPECT_EQ(ScriptLog("StoryMenu").back(), "OnActivate") << c.what;
    EXPECT_EQ(Field("StoryMenu", "AniFileName"), "") << c.what;
    EXPECT_TRUE(music->calls.empty()) << c.what;
    story->MouseDown(1, 1, 1, 1);
    Leave();
    story->ClearUserAttrs();
  }
  // A story widget that is no animation: no story at all.
  lua->DoString("AnimationPath = 'data/scenes/'");
  menus->Activate("StoryExMenu?ani=story.xml", false, false);
  auto* ex = dynamic_cast<StoryMenu*>(menus->FindMenu("StoryExMenu"));
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->story, nullptr);
  EXPECT_EQ(ScriptLog("StoryExMenu"), std::vector<std::string>{"OnActivate"});
}

// ---- tutorial dialog

TEST_F(CampaignScreensTest, TutorialPlaysFromItsOwnTablesPathAndIsClearedWhenClosed) {
  lua->DoString("AnimationPath = 'nowhere/'");  // the global is not its path
  Leave();
  menus->Activate("TutorialDialog?ani=tutorial_1.xml", false, true);
  auto* tutorial = dynamic_cast<TutorialDialog*>(menus->FindMenu("TutorialDialog"));
  ASSERT_NE(tutorial, nullptr);
  ASSERT_NE(tutorial->animation, nullptr);
  EXPECT_EQ(Field("TutorialDialog", "AniFileName"), "tutorial_1.xml");
  EXPECT_TRUE(Playing(tutorial->animation, "hand"));
  EXPECT_EQ(ScriptLog("TutorialDialog"), std::vector<std::string>{"OnActivate"});
  Update(10);
  EXPECT_FLOAT_EQ(tutorial->animation->FindObject("hand")->mPosition.x, 25.0f);
  menus->Deactivate("TutorialDialog", false);
  EXPECT_EQ(tutorial->animation->GetRoot().GetChildCount(), 0);
  EXPECT_EQ(ScriptLog("TutorialDialog").back(), "OnDeactivate");
  // Opened again, it starts from the beginning.
  menus->Activate("TutorialDialog?ani=tutorial_1.xml", false, true);
  ASSERT_NE(tutorial->animation->FindObject("hand"), nullptr);
  EXPECT_FLOAT_EQ(tutorial->animation->FindObject("hand")->mPosition.x, 0.0f);
  EXPECT_TRUE(Playing(tutorial->animation, "hand"));

  // The town's tutorial has no path of its own: the global one does not count.
  lua->DoString("AnimationPath = 'data/scenes/'");
  menus->Activate("TownTutorialDialog?ani=tutorial_1.xml", false, true);
  auto* town = dynamic_cast<TutorialDialog*>(menus->FindMenu("TownTutorialDialog"));
  ASSERT_NE(town, nullptr);
  EXPECT_EQ(town->animation->GetRoot().GetChildCount(), 0);
  EXPECT_EQ(Field("TownTutorialDialog", "AniFileName"), "");
  EXPECT_EQ(ScriptLog("TownTutorialDialog"), std::vector<std::string>{"OnActivate"});
}

}  // namespace
}  // namespace Kite
