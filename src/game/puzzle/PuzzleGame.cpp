/*
 * Runs the jigsaw level: StartLevel clears the field, reads the level file, then has the field
 * take the picture, cut it and scatter the pieces, reporting each step that fails. Field events
 * arrive through OnFieldEvent and turn into sounds, effects, the drop count and the win, which
 * EndGame starts; the stop animation then opens the result dialog.
 */
#include "game/puzzle/PuzzleGame.h"

#include "app/KiteAppBase.h"
#include "campaign/GameHelpers.h"
#include "game/base/GameSound.h"
#include "scene/EffectManager.h"
#include "ui/ButtonExWidget.h"
#include "ui/DialogSwitcher.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

PuzzleGame::PuzzleGame() { tutorialIndex = TUTORIAL_PUZZLE; }

void PuzzleGame::OnChildLoaded(WidgetEx* child) {
  GameBase::OnChildLoaded(child);
  if (child->name == "GameField") {
    // The cast fails for a child of another type, leaving field null; every method below then
    // skips the field.
    field = dynamic_cast<PuzzleField*>(child);
    if (field != nullptr) field->SetListener(this);
  }
}

void PuzzleGame::OnDeactivate(MenuWidget* next) {
  GameBase::OnDeactivate(next);
  // The pieces stay but draw nothing, since DrawPiece returns without a texture.
  if (field != nullptr) field->FreeImages();
}

void PuzzleGame::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) {
  // While the timer is stopped, all button events are dropped, the base handling included.
  if (!timerRunning) return;
  if (button != nullptr && event == BUTTON_EVENT_CLICKED && button->name == "btnTask") {
    if (DialogSwitcher* dialogs = DialogSwitcher::instance()) dialogs->SwitchOn("GameTaskMenu?text=" + level.task);
  }
  GameBase::OnButtonEvent(button, event, arg, point);
}

void PuzzleGame::StartLevel(const std::string& name) {
  GameBase::StartLevel(name);
  // The pieces of an earlier level go whatever this one turns out to be: a
  // level that cannot be played leaves nothing to put together.
  if (field != nullptr) field->Clear();
  const std::string path = kLevelFolder + name;
  if (!level.Load(path)) {
    ReportContentFault("jigsaw level", path, "cannot be opened");
    return;
  }
  // A damaged file plays what was read of it, said first.
  if (!level.GetReadFault().empty()) ReportContentFault("jigsaw level", path, level.GetReadFault());
  if (field == nullptr) return;
  SharedImageRef picture;
  if (gApp != nullptr && !level.image.empty()) gApp->GetSharedImage(picture, level.image, std::string(), nullptr);
  if (!field->SetImage(picture)) {
    ReportContentFault("jigsaw level", path, "its picture '" + level.image + "' cannot be loaded");
    return;
  }
  if (!field->Cut(level.rows, level.cols, level.fixs)) {
    ReportContentFault("jigsaw level", path,
                       StrFormat("a grid of %d x %d pieces cannot be cut from its picture", level.rows, level.cols));
    return;
  }
  // Cut clamps the fixed count, so a level asking for 9 fixed pieces on a 3 x 3 grid is reported
  // and plays with 8.
  if (field->GetFixedCount() != level.fixs)
    ReportContentFault("jigsaw level", path,
                       StrFormat("%d fixed pieces of %d: %d are fixed", level.fixs, level.rows * level.cols,
                                 field->GetFixedCount()));
  field->ScatterPieces();
  ItemMapSet(results, RESULT_PIECES, field->GetPieceCount());
}

void PuzzleGame::OnStartStopAnimationEnd(int32_t stop) {
  GameBase::OnStartStopAnimationEnd(stop);
  if (stop == 0) {
    ShowTutorialOnce();
  } else if (stop == 1) {
    if (DialogSwitcher* dialogs = DialogSwitcher::instance())
      GameCompleteMenu::FillParams(dialogs->SwitchOn("PuzzleCompleteMenu"), results);
  }
}

void PuzzleGame::UseSlot(int32_t slot) {
  if (slot != 0 || field == nullptr) return;
  // A slot item is used up only when a loose piece got the hint.
  if (field->ShowHint()) slotBar.UseItem(0);
}

void PuzzleGame::OnFieldEvent(int32_t event, PuzzleElement* piece) {
  switch (event) {
    case EVENT_FIXED:
      // placedCount includes the pieces fixed at the start, so the game ends once the last loose
      // piece snaps in; the sound and effect still follow.
      if (field != nullptr && field->GetPlacedCount() >= field->GetPieceCount()) EndGame(true);
      PlayGameSound("SOUND_ISPY_HIT");
      if (EffectManager* effects = EffectManager::instance(); effects != nullptr && field != nullptr && piece != nullptr)
        effects->CreateEffect("fixed", field, piece->posX, piece->posY);
      break;
    case EVENT_TURN:
      PlayGameSound("SOUND_BTN_OVER");
      break;
    case EVENT_DROP:
      ItemMapSet(results, RESULT_DROPS, ItemMapGet(results, RESULT_DROPS) + 1);
      break;
    default:
      break;
  }
}

PuzzleCompleteMenu::PuzzleCompleteMenu() {
  firstParam = 0;
  lastParam = 2;
}

std::wstring PuzzleCompleteMenu::GetParamText(int32_t index, int32_t value) {
  // Only the play time gets its own format; the other results use the base text.
  if (index == PuzzleGame::RESULT_TIME) return FormatPlayTime(value);
  return GameCompleteMenu::GetParamText(index, value);
}

}  // namespace Kite
