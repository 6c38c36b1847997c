// The framework application: framework managers in their fixed order, and
// background loading of a resource group with progress notices.
#include "app/KiteAppBaseEx.h"

#include "platform/Shell.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"
#include "scene/EffectContainer.h"
#include "scene/EffectManager.h"
#include "script/LuaManager.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "ui/DialogSwitcher.h"
#include "ui/EventManager.h"
#include "ui/MenuController.h"
#include "ui/MenuSwitcher.h"
#include "ui/ScriptFunctions.h"
#include "widgets/WidgetManager.h"

namespace Kite {

KiteAppBaseEx::KiteAppBaseEx() {
  mLoadMessenger.clear();
  mLoadingGroup.clear();
  // The framework managers in their fixed order; each publishes itself.
  new StringManager();
  new EventManager();
  MenuSwitcher* switcher = new MenuSwitcher();
  // The switcher hears the loading notices and loads a screen's group on
  // the loading thread while its curtain is closed.
  AddLoadListener(switcher);
  switcher->startGroupLoad = [this](const std::string& group) { return StartLoadingGroupThread(group); };
  new DialogSwitcher();
  new EffectContainer();
  (new EffectManager())->GrowPool(100);
  LuaManager* lua = new LuaManager();
  ScriptSoundServices& sound = GetScriptSoundServices();
  sound.playSoundByName = [this](const std::string& id) { PlaySoundByName(id); };
  sound.shellExecute = [](const std::string& path) {
    ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  };
  // The music functions reach the player the application makes in Init.
  sound.loadMusic = [this](int id, const std::string& path) {
    return mMusicInterface != nullptr && mMusicInterface->LoadMusic(id, path);
  };
  sound.musicHasOutput = [this] { return mMusicInterface != nullptr && mMusicInterface->HasOutput(); };
  sound.unloadMusic = [this](int id) {
    if (mMusicInterface != nullptr) mMusicInterface->UnloadMusic(id);
  };
  sound.fadeInMusic = [this](int id, int offset, double speed, bool noLoop) {
    if (mMusicInterface != nullptr) mMusicInterface->FadeIn(id, offset, speed, noLoop);
  };
  sound.fadeOutMusic = [this](int id, bool stop, double speed) {
    if (mMusicInterface != nullptr) mMusicInterface->FadeOut(id, stop, speed);
  };
  sound.fadeOutAllMusic = [this](bool stop, double speed) {
    if (mMusicInterface != nullptr) mMusicInterface->FadeOutAll(stop, speed);
  };
  RegisterUiScriptFunctions(lua);
  RegisterResourceScriptFunctions(lua);
  new MenuController(mWidgetManager);
}

KiteAppBaseEx::~KiteAppBaseEx() {
  // The framework managers in the reverse order of their creation, each
  // global pointer cleared.
  delete MenuController::instance();
  MenuController::reset_instance();
  GetScriptSoundServices() = ScriptSoundServices();
  delete LuaManager::instance();
  LuaManager::reset_instance();
  delete EffectManager::instance();
  delete EffectContainer::instance();
  delete DialogSwitcher::instance();
  DialogSwitcher::reset_instance();
  RemoveLoadListener(MenuSwitcher::instance());
  delete MenuSwitcher::instance();
  MenuSwitcher::reset_instance();
  delete EventManager::instance();
  EventManager::reset_instance();
  delete StringManager::instance();
  StringManager::reset_instance();
  mLoadingGroup.clear();
  mLoadMessenger.clear();
}

bool KiteAppBaseEx::TryUpdate() {
  // Deferred events are delivered before any widget updates.
  if (EventManager* events = EventManager::instance()) events->Dispatch();
  return KiteAppBase::TryUpdate();
}

void KiteAppBaseEx::LoadingThreadCompleted() {
  if (!mShutdownRequested) mLoadMessenger.send(this, NOTICE_LOAD_HANDED_OVER, 0, 0);
}

void KiteAppBaseEx::LoadingThreadProc() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  if (mResourceManager == nullptr) return;
  mResourceManager->BeginGroupLoad(mLoadingGroup);
  while (mResourceManager->LoadNextInGroup()) {
    if (mShuttingDown) return;  // no more notices, no error box
    NotifyLoadProgress();
    Sleep(0);
  }
  if (mResourceManager->HadError()) {
    // Shown from this thread; the main loop then shuts the program down.
    ShowResourceError(false);
    mShutdownRequested = true;
  }
}

void KiteAppBaseEx::SwitchScreenMode(bool windowed, bool is3D, bool force) {
  KiteAppBase::SwitchScreenMode(windowed, is3D, force);
  mLoadMessenger.send(this, NOTICE_SCREEN_MODE_SWITCHED, mIsWindowed ? 1 : 0, Is3DAccelerated() ? 1 : 0);
}

void KiteAppBaseEx::SetWindowed(bool windowed) { SwitchScreenMode(windowed, Is3DAccelerated(), false); }

bool KiteAppBaseEx::StartLoadingGroupThread(const std::string& group) {
  if (LoadingRunning()) return false;
  if (group.empty()) return false;
  if (mResourceManager != nullptr && mResourceManager->IsGroupLoaded(group)) return false;
  if (mLoadingThread && mLoadingThread->joinable()) mLoadingThread->join();
  mStartTick = GetTickCount();
  mLoadingGroup = group;
  mLoadingTotal = mResourceManager != nullptr ? mResourceManager->GetGroupResourceCount(group) : 0;
  mLoadingCount = 0;
  mLoadingHandedOver = false;
  mLoadingFinished = false;
  mLoadingThrottle = true;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  mLoadingStarted = true;
  mLoadMessenger.send(this, NOTICE_LOAD_STARTED, 0, mLoadingTotal);
  mLoadingThread = std::make_unique<std::thread>([this] { LoadingThreadEntry(); });
  return true;
}

void KiteAppBaseEx::NotifyLoadProgress() {
  ++mLoadingCount;
  mLoadMessenger.send(this, NOTICE_LOAD_PROGRESS, mLoadingCount, mLoadingTotal);
}

SoundInstance* KiteAppBaseEx::GetSoundByName(const std::string& id) {
  if (mResourceManager == nullptr || mSoundManager == nullptr) return nullptr;
  const int32_t sound = mResourceManager->GetSoundId(id);
  return sound < 0 ? nullptr : mSoundManager->CreateInstance(static_cast<uint32_t>(sound));
}

void KiteAppBaseEx::PlaySoundByName(const std::string& id) {
  SoundInstance* instance = GetSoundByName(id);
  // Played once and released when it ends; one that cannot play is released now.
  if (instance != nullptr && !instance->Play(false, true)) instance->Release();
}

void KiteAppBaseEx::AddLoadListener(ravk::listener* listener) { mLoadMessenger.add_listener(listener); }

void KiteAppBaseEx::RemoveLoadListener(ravk::listener* listener) { mLoadMessenger.remove_listener(listener); }

}  // namespace Kite
