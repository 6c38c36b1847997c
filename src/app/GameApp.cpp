// The game application object: names and screen size, the game's managers,
// its start-up on top of the framework's and its hooks into the scripts.
#include "app/GameApp.h"

#include <cstdio>
#include <string>
#include <vector>

#include "screens/MyMenuFactory.h"
#include "campaign/CheatManager.h"
#include "campaign/GameController.h"
#include "campaign/GameScriptBindings.h"
#include "campaign/GlobalMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/ProfileManager.h"
#include "campaign/Town.h"
#include "screens/LoadingMenu.h"
#include "screens/YesNoDialog.h"
#include "graphics/DDImage.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"
#include "scene/EffectContainer.h"
#include "script/LuaManager.h"
#include "sound/MusicInterface.h"
#include "swtri/SwRasterizer.h"
#include "ui/AttributeValues.h"
#include "ui/MenuController.h"
#include "ui/MenuFactory.h"
#include "ui/MenuSwitcher.h"
#include "ui/MenuWidget.h"
#include "widgets/WidgetManager.h"

namespace Kite {

namespace {

// The framework application alive now, or null.
KiteAppBaseEx* CurrentApp() { return dynamic_cast<KiteAppBaseEx*>(gApp); }

}  // namespace

GameApp::GameApp() {
  mProductName = "Tamberlow";
  mProductVersion.clear();
  mTitle.clear();
  mRegKey = "Ostrel\\" + mProductName;
  mWidth = 800;
  mHeight = 600;
  mRefreshLocked = true;
  mAutoEnable3D = true;
  mWantWindowed = false;  // full screen unless the settings say otherwise
  mSearchWideMode = true;
  SwRasterizerInit();
  mStartLoadingThreadInStart = false;
  // The game's managers, in this order (each publishes itself):
  //   GameController, GlobalMap, Town, Market, Prices, Objective, Player,
  //   ProfileManager, MyMenuFactory (screen prefix "data/screens/"),
  //   CheatManager. The town listens to the controller for the days.
  new GameController();
  new GlobalMap();
  new Town();
  new Market();
  new Prices();
  new Objective();
  new Player();
  new ProfileManager();
  // The loading screen loads its group through the application alive at
  // each call, so a screen that outlives its application finds none.
  GroupLoadServices& loading = GetGroupLoadServices();
  loading.startGroupLoad = [](const std::string& group) {
    KiteAppBaseEx* app = CurrentApp();
    return app != nullptr && app->StartLoadingGroupThread(group);
  };
  loading.addLoadListener = [](ravk::listener* l) {
    if (KiteAppBaseEx* app = CurrentApp()) app->AddLoadListener(l);
  };
  loading.removeLoadListener = [](ravk::listener* l) {
    if (KiteAppBaseEx* app = CurrentApp()) app->RemoveLoadListener(l);
  };
  loading.loadingGroup = [] {
    KiteAppBaseEx* app = CurrentApp();
    return app != nullptr ? app->mLoadingGroup : std::string();
  };
  loading.application = []() -> const void* { return CurrentApp(); };
  MenuFactory* factory = new MyMenuFactory();
  factory->prefix = "data/screens/";
  new CheatManager();
}

GameApp::~GameApp() {
  // The screens go later, with the framework's managers, but the fonts of
  // "Init" go now: the focused widget (a name field, say) loses the focus
  // while its font is still there.
  if (mWidgetManager != nullptr) mWidgetManager->SetFocus(nullptr);
  if (mResourceManager != nullptr) mResourceManager->UnloadGroup("Init");
  // The game's managers are deleted in this order, each global pointer
  // cleared: MyMenuFactory, GlobalMap, Market, Town, Player, GameController,
  // Prices, Objective, ProfileManager, CheatManager.
  delete MenuFactory::instance();
  MenuFactory::reset_instance();
  delete GlobalMap::instance();
  GlobalMap::reset_instance();
  delete Market::instance();
  Market::reset_instance();
  delete Town::instance();
  Town::reset_instance();
  delete Player::instance();
  Player::reset_instance();
  delete GameController::instance();
  GameController::reset_instance();
  delete Prices::instance();
  Prices::reset_instance();
  delete Objective::instance();
  Objective::reset_instance();
  delete ProfileManager::instance();
  ProfileManager::reset_instance();
  delete CheatManager::instance();
  CheatManager::reset_instance();
}

void GameApp::Init() {
  KiteAppBaseEx::Init();
  if (mShuttingDown) return;

  // Entries of "addition.pak" replace those of "main.pak"; both may be missing.
  if (gPakInterface != nullptr) gPakInterface->MountPak("addition.pak");

  StringManager* strings = StringManager::instance();
  // Every text on the screens comes from the table: a table that cannot be
  // read, or holds nothing, or lacks a text asked for, leaves the texts
  // blank, and says so.
  const char* table = "properties/strings.csv";
  if (!strings->LoadFile(table))
    std::fprintf(stderr, "%s: the string table cannot be opened; every text is blank\n", table);
  else if (strings->GetCount() == 0)
    std::fprintf(stderr, "%s: the string table holds no texts; every text is blank\n", table);
  strings->SayMissingKeys(table);
  mTitle = strings->GetString("IDS_TITLE", std::wstring());
  mProductVersion = WStringToString(strings->GetString("IDS_VERSION", std::wstring()));
  // A demo's version is known now that the game's own is.
  std::string demoError;
  if (!CheckDemoProductVersion(demoError)) {
    mPlayingDemo = false;
    PopupA(demoError);
    TerminateProgram(1);
  }
  if (mHWnd != nullptr) SetWindowTextW(mHWnd, mTitle.c_str());

  LoadResourceManifest("properties/resources.xml");
  if (ProfileManager* profiles = ProfileManager::instance()) profiles->Init(GetAppDataFolder() + "profiles");
  if (!LoadStartupResources()) {
    mShutdownRequested = true;
    ShowResourceError(true);
    return;
  }
  RegisterGameScriptBindings(LuaManager::instance());
  for (int id = CURSOR_POINTER; id <= CURSOR_TEXT; ++id) SetCustomCursorImage(mCustomCursors[id], id);

  LuaManager* lua = LuaManager::instance();
  MenuFactory* factory = MenuFactory::instance();
  if (factory != nullptr) factory->lastFault.clear();
  // Script errors reach standard error through the host; what it records no
  // error for (no script, no Init) is said here. Whatever kept the scripts
  // from showing a first screen is kept for the message that ends the game.
  const char* script = "data/scripts/GameApp.lua";
  std::vector<std::string> faults;
  std::string before = lua->GetLastError();
  if (!lua->DoFile(script)) {
    if (lua->GetLastError() == before) {
      faults.push_back(StrFormat("cannot open the script %s", script));
      std::fprintf(stderr, "%s: %s\n", mProductName.c_str(), faults.back().c_str());
    } else {
      faults.push_back(lua->GetLastError());
    }
  }
  // Screens the scripts create report to the application through this.
  lua->SetTableField("GameApp", "MenuListener", 'p', static_cast<void*>(static_cast<MenuListener*>(this)));
  before = lua->GetLastError();
  if (!lua->CallTableMethod("GameApp", "Init", "")) {
    if (lua->GetLastError() == before) {
      faults.push_back(StrFormat("the script %s defines no function GameApp:Init", script));
      std::fprintf(stderr, "%s: %s\n", mProductName.c_str(), faults.back().c_str());
    } else {
      faults.push_back(lua->GetLastError());
    }
  }
  // The first screen is shown by now, or asked for at the next update, or
  // behind a curtain that closes first; a game that has none to show ends
  // here rather than on a black window. A first screen built without a
  // widget (its description missing, holding no element, or cut or garbled
  // before its first widget) has nothing to show either; one cut after some
  // of its widgets shows them.
  MenuController* menus = MenuController::instance();
  if (menus != nullptr && menus->GetTop() == nullptr && !menus->HasPendingActivation()) {
    if (factory != nullptr && !factory->lastFault.empty()) faults.push_back(factory->lastFault);
    if (faults.empty()) faults.push_back(StrFormat("the script %s showed no screen", script));
    EndWithoutAFirstScreen(faults);
    return;
  }
  if (menus != nullptr && menus->GetTop() != nullptr && factory != nullptr &&
      !factory->EmptyFault(menus->GetTop()->name).empty()) {
    faults.push_back(factory->EmptyFault(menus->GetTop()->name));
    EndWithoutAFirstScreen(faults);
    return;
  }
  if (MenuSwitcher* switcher = MenuSwitcher::instance()) {
    switcher->nothingToShow = [this, factory, switcher] {
      std::string fault = factory != nullptr ? factory->EmptyFault(StripQuery(switcher->request)) : std::string();
      if (fault.empty() && factory != nullptr) fault = factory->lastFault;
      if (fault.empty()) fault = "the first screen could not be built";
      EndWithoutAFirstScreen({fault});
    };
  }
}

void GameApp::EndWithoutAFirstScreen(const std::vector<std::string>& faults) {
  std::string text = mProductName + " cannot show its first screen:";
  for (const std::string& fault : faults) text += "\r\n" + fault;
  PopupA(text);
  // The game ends in order (what it made so far is taken down), as a failure.
  mNoFirstScreen = true;
  Shutdown();
}

bool GameApp::LoadStartupResources() {
  if (!mResourceManager->LoadGroup("Init")) return false;
  if (!LoadCustomCursors()) return false;
  return mResourceManager->LoadGroup("Sounds");
}

bool GameApp::LoadCustomCursors() {
  // The resource manager keeps its own reference; a plain pointer is enough.
  static const char* const kCursorIds[] = {"IMAGE_CUSTOM_DRAGGING", "IMAGE_CUSTOM_HAND", "IMAGE_CUSTOM_POINTER",
                                           "IMAGE_CUSTOM_TEXT"};
  static const int kCursorSlots[] = {CURSOR_DRAGGING, CURSOR_HAND, CURSOR_POINTER, CURSOR_TEXT};
  try {
    for (int i = 0; i < 4; ++i) mCustomCursors[kCursorSlots[i]] = mResourceManager->GetImageOrThrow(kCursorIds[i]);
  } catch (const ResourceManagerException&) {
    return false;
  }
  return true;
}

void GameApp::PreTerminate() {
  // A missing table or function, or a script error, is ignored.
  if (LuaManager* lua = LuaManager::instance()) lua->CallTableMethod("GameApp", "PreTerminate", "");
}

void GameApp::LoadingThreadProc() {
  if (mLoadingGroup == "Common") {
    // The game's tables and tunes come first, as five more steps.
    mLoadingTotal += 5;
    // The main thread uses the tables only once loading has ended.
    if (Prices* prices = Prices::instance()) prices->Load("data/xml/prices.xml");
    NotifyLoadProgress();
    NotifyLoadProgress();
    if (EffectContainer* effects = EffectContainer::instance()) effects->Load("data/xml/effects.xml", "");
    NotifyLoadProgress();
    if (Town* town = Town::instance()) town->Load();
    NotifyLoadProgress();
    if (mMusicInterface != nullptr) {
      // Song 1 is not one of these.
      mMusicInterface->LoadMusic(0, "data/music/music1.ogg");
      mMusicInterface->LoadMusic(2, "data/music/music2.ogg");
      mMusicInterface->LoadMusic(3, "data/music/music3.ogg");
    }
    NotifyLoadProgress();
  }
  KiteAppBaseEx::LoadingThreadProc();
}

bool GameApp::DebugKeyDown(int key) {
  // During a playback 'S' reloads every sound (the key is not consumed).
  if (key == 'S' && mResourceManager != nullptr) {
    mResourceManager->UnloadGroup("Sounds");
    mResourceManager->LoadGroup("Sounds");
  }
  return false;
}

void GameApp::KeyChar(wchar_t c) {
  if (CheatManager* cheats = CheatManager::instance()) {
    cheats->AddChar(c);
    if (cheats->EndsWith(L"plumvory")) cheats->enabled = true;
  }
  KiteAppBaseEx::KeyChar(c);
}

void GameApp::OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t /*arg1*/, intptr_t /*arg2*/) {
  if (menu == nullptr || menu->name != "YesNoDialog" || event != MENU_EVENT_DEACTIVATED) return;
  // The dialog's own answer: its script table's "Result" is only a copy,
  // which a script may change.
  auto* dialog = dynamic_cast<YesNoDialog*>(menu);
  if (dialog != nullptr && dialog->result == YesNoDialog::kYes) Shutdown();
}

bool GameApp::CloseRequest() {
  // The name of the top screen of the stack; empty with no screen.
  std::string topScreen;
  if (MenuController* menus = MenuController::instance())
    if (MenuWidget* top = menus->GetTop()) topScreen = top->name;
  bool result = true;
  LuaManager* lua = LuaManager::instance();
  if (lua == nullptr || !lua->CallTableMethod("GameApp", "CloseRequest", "s>b", topScreen.c_str(), &result))
    return true;  // no script answer: the program may close
  return result;
}

}  // namespace Kite
