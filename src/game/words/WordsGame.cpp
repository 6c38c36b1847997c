/*
 * Plays a word level. When the field child is loaded, the game makes itself the field's listener.
 * Each level start loads the level file, looks up its phrase in the string table, lays the phrase
 * out, scrambles it and records the letter count. Swap events add to the swap result, and the end
 * of the last flight wins the level once the phrase is solved. The end of the start animation
 * shows the tutorial, and the end of the stop animation opens the result dialog.
 */
#include "game/words/WordsGame.h"

#include "game/base/GameCompleteMenu.h"
#include "resources/StringManager.h"
#include "ui/ButtonExWidget.h"
#include "ui/DialogSwitcher.h"
#include "ui/ResourceLookup.h"

namespace Kite {

WordsGame::WordsGame() { tutorialIndex = TUTORIAL_WORDS; }

void WordsGame::OnChildLoaded(WidgetEx* child) {
  GameBase::OnChildLoaded(child);
  if (child->name != "GameField") return;
  field = dynamic_cast<WordsField*>(child);
  // A child of another type leaves field null, and every later use checks for that.
  if (field != nullptr) field->listener = this;
}

void WordsGame::StartLevel(const std::string& name) {
  GameBase::StartLevel(name);
  const std::string path = kLevelFolder + name;
  if (!level.Load(path)) {
    ReportContentFault("word level", path, "cannot be opened");
    // The phrase of the level before must not stay playable.
    if (field != nullptr) field->ClearAll();
    return;
  }
  // A damaged file plays what was read of it, said first.
  if (!level.GetReadFault().empty()) ReportContentFault("word level", path, level.GetReadFault());
  if (field == nullptr) return;
  const StringManager* strings = StringManager::instance();
  if (strings == nullptr || !strings->HasString(level.GetText()))
    ReportContentFault("word level", path, "the phrase key '" + level.GetText() + "' is not in the string table");
  // Without a string manager the phrase is empty, so Layout clears the field.
  field->text = strings != nullptr ? strings->GetString(level.GetText()) : std::wstring();
  field->Layout();
  field->Shuffle();
  field->RefreshTiles();
  // The letter result counts tiles, that is, non-blank characters.
  ItemMapSet(results, RESULT_LETTERS, static_cast<int32_t>(field->tiles.size()));
}

void WordsGame::OnFieldEvent(int32_t event, WordElement*, WordElement*) {
  if (event == WORDS_SWAPPED) {
    ItemMapAdd(results, RESULT_SWAPS, 1);
  } else if (event == WORDS_FLIGHTS_ENDED) {
    // Only the end of all flights is checked, so a tile still in the air cannot end the level
    // early.
    if (field != nullptr && field->IsSolved()) EndGame(true);
  }
}

void WordsGame::OnStartStopAnimationEnd(int32_t stop) {
  GameBase::OnStartStopAnimationEnd(stop);
  if (stop == 0) {
    ShowTutorialOnce();
    // A phrase the shuffle could not scramble (one-letter words, words of
    // one repeated letter) is won as soon as play begins: no swap would
    // ever end with it solved.
    if (field != nullptr && !field->cells.empty() && field->moving == 0 && field->IsSolved()) EndGame(true);
  } else if (stop == 1) {
    DialogSwitcher* dialogs = DialogSwitcher::instance();
    if (dialogs != nullptr) GameCompleteMenu::FillParams(dialogs->SwitchOn("WordsCompleteMenu"), results);
  }
}

void WordsGame::UseSlot(int32_t slot) {
  if (slot != 0 || field == nullptr) return;
  // The hint item is spent only when a hint was actually found.
  if (field->FindHint()) slotBar.UseItem(0);
}

void WordsGame::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  // Button clicks are ignored while the level timer is not running.
  if (!timerRunning) return;
  if (button != nullptr && event == BUTTON_EVENT_CLICKED && button->name == "btnTask") {
    if (DialogSwitcher* dialogs = DialogSwitcher::instance()) dialogs->SwitchOn("GameTaskMenu?text=" + level.GetTask());
  }
  GameBase::OnButtonEvent(button, event, arg, point);
}

}  // namespace Kite
