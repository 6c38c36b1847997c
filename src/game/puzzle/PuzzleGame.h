// The jigsaw game screen: reads the level, has the field cut its picture and
// scatter the pieces, counts the drops, wins when every piece is fixed and
// opens its result dialog.
#pragma once

#include <cstdint>
#include <string>

#include "game/base/GameBase.h"
#include "game/base/GameCompleteMenu.h"
#include "game/puzzle/PuzzleField.h"
#include "game/puzzle/PuzzleLevel.h"

namespace Kite {

class PuzzleGame : public GameBase, public PuzzleFieldListener {
 public:
  enum Result : int32_t { RESULT_TIME = 0, RESULT_PIECES = 1, RESULT_DROPS = 2 };
  static constexpr const char* kLevelFolder = "data/levels/puzzle/";

  PuzzleGame();

  void OnChildLoaded(WidgetEx* child) override;
  void OnDeactivate(MenuWidget* next) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void StartLevel(const std::string& levelName) override;
  void OnStartStopAnimationEnd(int32_t stop) override;
  void UseSlot(int32_t slot) override;
  void OnFieldEvent(int32_t event, PuzzleElement* piece) override;

  PuzzleField* field = nullptr;  // "GameField"
  PuzzleLevel level;
};

// The result dialog of a jigsaw level: results 0 to 2, the play time written as a time.
class PuzzleCompleteMenu : public GameCompleteMenu {
 public:
  PuzzleCompleteMenu();
  std::wstring GetParamText(int32_t index, int32_t value) override;
};

}  // namespace Kite
