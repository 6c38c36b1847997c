// The framework application: the application object together with the
// framework's managers (strings, events, screen switching, dialogs, effects,
// scripting, screen cache) and background loading of a named resource group
// with progress notices to listeners.
#pragma once

#include <string>

#include "app/KiteAppBase.h"
#include "util/Singleton.h"
#include "util/TimeProcess.h"

namespace Kite {

class SoundInstance;

class KiteAppBaseEx : public KiteAppBase, public tusm::singleton<KiteAppBaseEx> {
 public:
  // Codes of the loading notices sent to the listeners.
  enum LoadNotice {
    NOTICE_SCREEN_MODE_SWITCHED = 0,  // (windowed, 3-D on)
    NOTICE_LOAD_STARTED = 1,          // (0, total)
    NOTICE_LOAD_PROGRESS = 2,         // (loaded, total)
    NOTICE_LOAD_HANDED_OVER = 3       // (0, 0)
  };

  KiteAppBaseEx();
  ~KiteAppBaseEx() override;

  bool TryUpdate() override;
  void LoadingThreadCompleted() override;
  void LoadingThreadProc() override;
  void SwitchScreenMode(bool windowed, bool is3D, bool force) override;
  void SetWindowed(bool windowed) override;

  // Starts a background load of one resource group; false while a load runs,
  // for an empty name or a group already loaded.
  bool StartLoadingGroupThread(const std::string& group);
  void NotifyLoadProgress();
  // A new instance of the loaded sound of a resource id (the caller plays and
  // releases it), or null when the id names no loaded sound.
  SoundInstance* GetSoundByName(const std::string& id);
  // Plays the loaded sound of a resource id once; nothing for an empty or
  // unknown id.
  void PlaySoundByName(const std::string& id);
  void AddLoadListener(ravk::listener* listener);
  void RemoveLoadListener(ravk::listener* listener);

  // The loading messenger and the group being loaded.
  ravk::messenger mLoadMessenger;
  std::string mLoadingGroup;
};

}  // namespace Kite
