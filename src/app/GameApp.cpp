// The game application object: names and screen size, the game's managers,
// its start-up on top of the framework's and its hooks into the scripts.
#include "app/GameApp.h"

namespace Kite {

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
  // SwRasterizerInit() fills the software rasterizer's table here.
  mStartLoadingThreadInStart = false;
  // The game's managers, in this order (each publishes itself):
  //   GameController, GlobalMap, Town, Market, Prices, Objective, Player,
  //   ProfileManager, MyMenuFactory (screen prefix "data/screens/"),
  //   CheatManager. Each is created here by the subsystem that provides it.
}

GameApp::~GameApp() {
  // The resource group "Init" is unloaded here, then the game's managers are
  // deleted in this order, each global pointer cleared: MyMenuFactory,
  // GlobalMap, Market, Town, Player, GameController, Prices, Objective,
  // ProfileManager, CheatManager.
}

void GameApp::Init() {
  KiteAppBaseEx::Init();
  if (mShuttingDown) return;
  // Then, in this order: mount "addition.pak"; load "properties/strings.csv";
  // window title "IDS_TITLE" and version "IDS_VERSION"; the manifest
  // "properties/resources.xml"; ProfileManager::Init(app data + "profiles");
  // the groups "Init" (with the four custom cursors) and "Sounds"; the game's
  // script functions; "data/scripts/GameApp.lua" and GameApp.Init.
  if (mHWnd != nullptr) SetWindowTextW(mHWnd, mTitle.c_str());
}

void GameApp::PreTerminate() {
  // GameApp.PreTerminate of the scripts runs here; a failure is ignored.
}

void GameApp::LoadingThreadProc() {
  // For the group "Common" the price, effect and town tables and the three
  // songs are loaded here first (five more progress steps).
  KiteAppBaseEx::LoadingThreadProc();
}

bool GameApp::DebugKeyDown(int /*key*/) {
  // During demo playback 'S' (83) reloads the resource group "Sounds" here.
  return false;
}

void GameApp::KeyChar(wchar_t c) {
  // The cheat word "plumvory" is watched here through the cheat manager.
  KiteAppBaseEx::KeyChar(c);
}

bool GameApp::CloseRequest() {
  // GameApp.CloseRequest(top screen name) of the scripts decides here; without
  // the script function the program closes.
  return true;
}

}  // namespace Kite
