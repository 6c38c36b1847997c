// The word game screen: puts the level's phrase into its field, scrambles
// it, counts the player's swaps, ends the level as won when the phrase
// stands restored and opens its result dialog.
#pragma once

#include <cstdint>
#include <string>

#include "game/base/GameBase.h"
#include "game/ispy/ISpyCompleteMenu.h"
#include "game/words/WordsField.h"
#include "game/words/WordsLevel.h"

namespace Kite {

class WordsGame : public GameBase, public WordsFieldListener {
 public:
  enum Result : int32_t { RESULT_TIME = 0, RESULT_SWAPS = 1, RESULT_LETTERS = 2 };
  static constexpr const char* kLevelFolder = "data/levels/words/";

  WordsGame();

  void OnChildLoaded(WidgetEx* child) override;
  void StartLevel(const std::string& levelName) override;
  void OnStartStopAnimationEnd(int32_t stop) override;
  void UseSlot(int32_t slot) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void OnFieldEvent(int32_t event, WordElement* a, WordElement* b) override;

  const WordsLevel& Level() const { return level; }

  WordsField* field = nullptr;  // "GameField"

 private:
  WordsLevel level;
};

// The result dialog of a word level: results 0 to 2, the play time as a time.
class WordsCompleteMenu : public ISpyCompleteMenu {
 public:
  WordsCompleteMenu() { lastParam = 2; }
};

}  // namespace Kite
