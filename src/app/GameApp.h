// The game: the framework application configured for Tamberlow and joined to
// its scripts.
#pragma once

#include "app/KiteAppBaseEx.h"

namespace Kite {

class GameApp : public KiteAppBaseEx {
 public:
  GameApp();
  ~GameApp() override;

  void Init() override;
  void PreTerminate() override;
  void LoadingThreadProc() override;
  bool DebugKeyDown(int key) override;
  void KeyChar(wchar_t c) override;
  bool CloseRequest() override;
};

}  // namespace Kite
