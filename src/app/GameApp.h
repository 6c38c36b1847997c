// The game: the framework application configured for Tamberlow and joined to
// its scripts.
#pragma once

#include <string>
#include <vector>

#include "app/KiteAppBaseEx.h"
#include "ui/MenuWidget.h"

namespace Kite {

class GameApp : public KiteAppBaseEx, public MenuListener {
 public:
  GameApp();
  ~GameApp() override;

  void Init() override;
  void PreTerminate() override;
  void LoadingThreadProc() override;
  bool DebugKeyDown(int key) override;
  void KeyChar(wchar_t c) override;
  bool CloseRequest() override;
  // The quit dialog ("YesNoDialog") closed with the answer yes ends the game.
  void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t arg1, intptr_t arg2) override;

  // The groups "Init" (with the four custom cursors) and "Sounds"; false on
  // the first failure, the resource manager keeping its text.
  bool LoadStartupResources();
  bool LoadCustomCursors();
  // A game whose scripts show no first screen: the error box with the
  // faults that kept it (script errors, a screen description that could not
  // be read), then the shutdown, mNoFirstScreen set (the program's exit code
  // is then 1).
  void EndWithoutAFirstScreen(const std::vector<std::string>& faults);
  bool mNoFirstScreen = false;

  // Custom cursor images by cursor id (pointer, hand, dragging, text).
  Image* mCustomCursors[4] = {};
};

}  // namespace Kite
