// The jigsaw game screen on a game application that is not started: the
// level read and cut (pieces, fixed pieces, result 1), drops counted, the
// win on the last snap (also when the level fixes every piece but one), the
// hint slot, the result dialog's texts, levels that cannot be played (no
// file, no rows, a huge grid, a picture that does not load, a file cut
// short) said with their file, and the pictures freed when the screen is
// left.
#include <gtest/gtest.h>

#include <string>

#include "GameScreenFixture.h"
#include "campaign/GameHelpers.h"
#include "game/puzzle/PuzzleGame.h"
#include "scene/SceneText.h"
#include "ui/DialogSwitcher.h"

namespace Kite {
namespace {

class PuzzleGameTest : public GameScreenFixture {
 protected:
  PuzzleGame* Show(const char* level) {
    GameController::instance()->SetLevelName(level);
    menus->Activate("PuzzleGame", false, false);
    Update(2);
    return dynamic_cast<PuzzleGame*>(menus->FindMenu("PuzzleGame"));
  }
  // Turns a loose piece upright, drags it home and lets it go there.
  void Fit(PuzzleField* field, PuzzleElement& piece) {
    while (piece.rotation != 0) {
      field->MouseDown(static_cast<int>(piece.posX), static_cast<int>(piece.posY), MOUSE_BUTTON_RIGHT, 1);
      field->MouseUp(0, 0, MOUSE_BUTTON_RIGHT, 1);
      Update(30);
    }
    field->MouseDown(static_cast<int>(piece.posX), static_cast<int>(piece.posY), MOUSE_BUTTON_LEFT, 1);
    field->MouseDrag(static_cast<int>(piece.homeX), static_cast<int>(piece.homeY));
    field->MouseUp(static_cast<int>(piece.homeX), static_cast<int>(piece.homeY), MOUSE_BUTTON_LEFT, 1);
  }
  static std::wstring Text(GameCompleteMenu* dialog, const char* id) {
    auto* t = dynamic_cast<SceneText*>(dialog->animation->FindObject(id));
    return t != nullptr ? t->mFullText : L"?";
  }
};

TEST_F(PuzzleGameTest, ALevelIsCutScatteredAndWonOnItsLastSnap) {
  PuzzleGame* game = Show("grid.xml");
  ASSERT_NE(game, nullptr);
  ASSERT_NE(game->field, nullptr);
  EXPECT_EQ(game->tutorialIndex, 4);
  PuzzleField* field = game->field;
  EXPECT_EQ(field->GetPieceCount(), 12);
  EXPECT_EQ(field->GetPlacedCount(), 5);
  EXPECT_EQ(ItemMapGet(game->results, PuzzleGame::RESULT_PIECES), 12);
  EXPECT_EQ(game->level.task, "IDS_TEST_TASK");
  int drops = 0, turns = 0;
  for (int snap = 1; snap <= 7; ++snap) {
    PuzzleElement& piece = field->GetPieces().front();
    ASSERT_FALSE(piece.fixed);
    turns += (360 - piece.rotation) / 90;
    drops += (360 - piece.rotation) / 90 + 1;
    EXPECT_FALSE(game->ended);
    Fit(field, piece);
    ASSERT_TRUE(piece.fixed);
  }
  EXPECT_TRUE(game->ended) << "won on the seventh snap";
  EXPECT_EQ(ItemMapGet(game->results, PuzzleGame::RESULT_DROPS), drops) << "a drop that snaps counts too";
  EXPECT_EQ(Count("SOUND_ISPY_HIT"), 7);
  EXPECT_EQ(Count("SOUND_BTN_OVER"), turns);
  EXPECT_TRUE(game->stopAnimation->visible);
  Update(80);
  ASSERT_EQ(Top(), "PuzzleCompleteMenu");
  auto* dialog = dynamic_cast<PuzzleCompleteMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog, "Param0"), FormatPlayTime(ItemMapGet(game->results, 0)));
  EXPECT_EQ(Text(dialog, "Param1"), L"12");
  EXPECT_EQ(Text(dialog, "Param2"), std::to_wstring(drops));
  EXPECT_EQ(Text(dialog, "Param3"), L"") << "only parameters 0 to 2 are filled";
}

TEST_F(PuzzleGameTest, ALevelFixingEveryPieceStillLeavesOneToWinBy) {
  testing::internal::CaptureStderr();
  PuzzleGame* game = Show("all_fixed.xml");
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(game, nullptr);
  EXPECT_NE(said.find("data/levels/puzzle/all_fixed.xml"), std::string::npos) << said;
  PuzzleField* field = game->field;
  EXPECT_EQ(field->GetPlacedCount(), 11);
  EXPECT_FALSE(game->ended);
  Fit(field, field->GetPieces().front());
  EXPECT_TRUE(game->ended);
}

TEST_F(PuzzleGameTest, LevelsThatCannotBePlayedAreSaidWithTheirFile) {
  const struct {
    const char* level;
    const char* says;
    bool pictureLoads;
  } cases[] = {{"no_rows.xml", "no_rows.xml", true},
               {"huge.xml", "huge.xml", true},
               {"no_picture.xml", "missing.png", false},
               // Its damage is said, not only what comes of it.
               {"unended.xml", "unended.xml': is not well-formed XML: Unexpected End of File on line 2", false},
               {"no_such_level.xml", "no_such_level.xml", false}};
  for (const auto& c : cases) {
    // Each after a playable level, whose picture goes when the screen is left.
    PuzzleGame* game = Show("grid.xml");
    ASSERT_EQ(game->field->GetPieceCount(), 12);
    menus->Activate("BareGame", false, false);
    Update(2);
    EXPECT_EQ(game->field->GetPicture(), nullptr) << "leaving frees the picture";
    EXPECT_EQ(game->field->GetPieceImage(), nullptr);
    testing::internal::CaptureStderr();
    Show(c.level);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.says), std::string::npos) << c.level << ": " << said;
    EXPECT_EQ(game->field->GetPicture() != nullptr, c.pictureLoads) << c.level;
    // Nothing is cut, and nothing of the level before stays to be put
    // together (its pieces, drawn from no picture, could still be won).
    EXPECT_EQ(game->field->GetPieceCount(), 0) << c.level;
    EXPECT_EQ(game->field->GetPlacedCount(), 0) << c.level;
    EXPECT_EQ(ItemMapGet(game->results, PuzzleGame::RESULT_PIECES), 0) << c.level;
    Update(100);
    game->field->MouseDown(400, 250, MOUSE_BUTTON_LEFT, 1);
    game->field->MouseUp(400, 250, MOUSE_BUTTON_LEFT, 1);
    for (PuzzleElement& piece : game->field->GetPieces())
      if (!piece.fixed) Fit(game->field, piece);
    EXPECT_FALSE(game->ended) << c.level;
    menus->Activate("BareGame", false, false);
    Update(2);
  }
}

TEST_F(PuzzleGameTest, TheHintSlotPointsOutAPieceAndUsesAHint) {
  PuzzleGame* game = Show("grid.xml");
  ASSERT_NE(game, nullptr);
  Update(40);  // the start scene
  ItemMapSet(player->items, 14, 2);
  game->UseSlot(3);
  EXPECT_EQ(player->GetItem(14), 2) << "only the hint slot";
  game->UseSlot(0);
  EXPECT_EQ(player->GetItem(14), 1);
  ASSERT_NE(game->field->GetHintPiece(), nullptr);
  EXPECT_EQ(game->field->GetHintPiece(), &game->field->GetPieces().front());
  EXPECT_EQ(game->field->GetHintPiece()->rotation, 0);
}

}  // namespace
}  // namespace Kite
