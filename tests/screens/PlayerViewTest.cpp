// What the player sees of the sample game, read back from the presented
// frame of the running game (headless): the result dialogs show every
// figure and say that a click goes on, the lessons of the jigsaw and the
// scales stand in the middle of their dialog with every line written out;
// the banners at the start and the end of a level write every letter; the
// word game's letters stand in the middle of their tiles; the game's own
// cursors have their hot spots where the mouse clicks; a refused full screen
// leaves the game in a window with the options' message; the scales' weights show what they weigh and the things stand on
// the pan; a miss shows, the lessons and questions say what the game does,
// the help page's paragraphs follow each other evenly and the slot's tip
// leaves the slot in sight. Each test keeps pictures of what it looked at in
// screens/<test> under the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "game/balance/BalanceGame.h"
#include "game/base/GameCompleteMenu.h"
#include "game/board/CBMach3Field.h"
#include "game/ispy/ISpyGame.h"
#include "game/mach3/Mach3Game.h"
#include "game/words/WordsGame.h"
#include "graphics/DDInterface.h"
#include "platform/DDraw.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectContainer.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectKey.h"
#include "scene/ScenePolygon.h"
#include "scene/SceneSprite.h"
#include "scene/SceneText.h"
#include "resources/StringManager.h"
#include "screens/EditTextDialog.h"
#include "ui/DialogSwitcher.h"
#include "ui/EditExWidget.h"
#include "ui/MenuController.h"
#include "ui/ResourceLookup.h"
#include "ui/StaticWidget.h"
#include "ui/TipWidget.h"
#include "../RunningGame.h"
#include "../ScreenAlbum.h"
#include "../widgets/SdlInput.h"

namespace Kite {
namespace {

using testsetup::Blue;
using testsetup::Box;
using testsetup::Differ;
using testsetup::DifferenceIn;
using testsetup::Green;
using testsetup::Ink;
using testsetup::Red;

// The dark text of the light panels: red, green and blue all below 150.
bool Dark(uint32_t c) { return Red(c) < 150 && Green(c) < 150 && Blue(c) < 150; }

// The dark ink of a box of a frame; only the pixels where `under` differs
// count, when it is given.
Ink InkIn(const Box& b, const ddraw::Frame& f, const ddraw::Frame* under = nullptr) {
  Ink ink;
  for (int y = std::max(b.y, 0); y < std::min(b.Bottom(), f.height); ++y)
    for (int x = std::max(b.x, 0); x < std::min(b.Right(), f.width); ++x) {
      const uint32_t c = f.At(x, y);
      if (!Dark(c)) continue;
      if (under != nullptr && !Differ(under->At(x, y), c, 0)) continue;
      ink.Add(x, y);
    }
  return ink;
}
Ink InkIn(const Box& b) { return InkIn(b, ddraw::LastPresentedFrame()); }

int CentreX(const Ink& ink) { return (ink.left + ink.right) / 2; }

class PlayerViewTest : public testsetup::RunningGame {
 protected:
  PlayerViewTest() : RunningGame("kite-player-view") {}
  // Pictures of each look, in screens/<test's name>/ of the build folder.
  testsetup::ScreenAlbum album{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RunningGame::SetUp());
    ASSERT_TRUE(LoadResourceGroup("Common")) << ResourceGroupError();
    // The first start asks for a name: the player is "Mira".
    ASSERT_TRUE(RunUntilTop("PlayerDialog"));
    sdlinput::Text("Mira");
    RunUpdates(2);
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(RunUntilShown("MainMenu"));
    ASSERT_EQ(player->name, L"Mira");
  }

  // A level of a game on its screen, the game's lesson seen, the effects
  // loaded; null when the screen does not come.
  template <class Game>
  Game* OpenLevel(const std::string& screen, const std::string& level, int32_t tutorial) {
    ItemMapSet(player->tutorials, tutorial, 1);
    EXPECT_TRUE(EffectContainer::instance()->Load("data/xml/effects.xml", ""));
    EXPECT_TRUE(lua->DoString("Game:SetLevelName('" + level + "') GameApp.Point = nil SwitchMenu('" + screen + "')"));
    EXPECT_TRUE(RunUntilShown(screen));
    auto* game = dynamic_cast<Game*>(menus->GetTop());
    EXPECT_NE(game, nullptr) << screen;
    return game;
  }

  // The market's scales, their lesson seen, once the thing to weigh stands
  // on the left pan.
  void OpenMarketScales(BalanceField** field) {
    ItemMapSet(player->tutorials, GameBase::TUTORIAL_BALANCE, 1);
    ASSERT_TRUE(lua->DoString("Game:SetLevelName('market.xml') SwitchMenu('BalanceGame')"));
    ASSERT_TRUE(RunUntilShown("BalanceGame"));
    auto* game = dynamic_cast<BalanceGame*>(menus->GetTop());
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->field, nullptr);
    *field = game->field;
    ASSERT_TRUE(RunUntil([&] { return (*field)->IsSpecialOnLeftPan(); }, 600));
  }

  // Opens a dialog over the title and lets its scene play to its end
  // without a click.
  MenuWidget* OpenAndWatch(const std::string& request, const ItemMap& results) {
    MenuWidget* dialog = DialogSwitcher::instance()->SwitchOn(request);
    EXPECT_NE(dialog, nullptr) << request;
    if (dialog == nullptr) return nullptr;
    GameCompleteMenu::FillParams(dialog, results);
    auto* scene = dynamic_cast<AnimationWidget*>(dialog->FindChild("Animation"));
    EXPECT_NE(scene, nullptr) << request;
    if (scene == nullptr) return nullptr;
    RunUpdates(5);
    EXPECT_TRUE(RunUntil([&] { return !scene->IsPlaying(); }, 1000)) << request;
    RunUpdates(40);  // the stamp's fade has long ended
    return dialog;
  }
  // The ink the dialog's scene writes in a box: what the presented frame
  // shows there that the dialog without its scene does not (the dialog's
  // panel has a dark wooden frame of its own).
  Ink SceneInkIn(MenuWidget* dialog, const Box& b) {
    const ddraw::Frame with = ddraw::LastPresentedFrame();
    WidgetEx* scene = dialog->FindChild("Animation");
    EXPECT_NE(scene, nullptr) << dialog->name;
    if (scene == nullptr) return InkIn(b, with);
    scene->SetVisible(false);
    RunUpdates(2);
    const ddraw::Frame without = ddraw::LastPresentedFrame();
    scene->SetVisible(true);
    RunUpdates(2);
    return InkIn(b, with, &without);
  }
  // The box in which an object of the dialog's scene stands at its last
  // key, where it rests once the scene has played: the place the scene
  // file gives it, not the place it has reached.
  static Box LastBox(MenuWidget* dialog, const std::string& id) {
    auto* scene = dynamic_cast<AnimationWidget*>(dialog->FindChild("Animation"));
    SceneObject* object = scene != nullptr ? scene->FindObject(id) : nullptr;
    SceneAnimation* track = object != nullptr ? object->GetCurrentAnimation() : nullptr;
    auto* key = track != nullptr ? dynamic_cast<ScenePolygonKey*>(track->GetLastKey()) : nullptr;
    if (key == nullptr) {
      ADD_FAILURE() << "no box for " << id << " in " << dialog->name;
      return {};
    }
    const Point at = scene->GetAbsolutePos();
    return {at.x + static_cast<int>(key->position.x + key->quad[0].x),
            at.y + static_cast<int>(key->position.y + key->quad[0].y),
            static_cast<int>(key->quad[2].x - key->quad[0].x), static_cast<int>(key->quad[2].y - key->quad[0].y)};
  }
};

struct ResultCase {
  const char* dialog;
  std::vector<int> params;  // the text parameters the scene shows
  ItemMap results;
};

// Every figure of every result dialog is written in its place once the
// scene has played, without a click; nothing piles up at the panel's left
// edge; the last line says that a click goes on.
TEST_F(PlayerViewTest, EveryResultDialogShowsItsFiguresAndSaysAClickGoesOn) {
  const ResultCase cases[] = {
      {"Mach3CompleteMenu", {27, 28, 30, 31, 32, 33}, {{26, 2}, {27, 140}, {28, 12}, {30, 35}, {31, 9}, {32, 75}, {33, 3}}},
      {"ISpyCompleteMenu", {0, 1, 2, 3}, {{0, 95}, {1, 12}, {2, 4}, {3, 0}}},
      {"WordsCompleteMenu", {0, 1, 2}, {{0, 61}, {1, 17}, {2, 14}}},
      {"PuzzleCompleteMenu", {0, 1, 2}, {{0, 130}, {1, 12}, {2, 23}}},
      {"BalanceCompleteMenu", {0, 1, 2}, {{0, 48}, {1, 5}, {2, 0}}},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.dialog);
    MenuWidget* dialog = OpenAndWatch(c.dialog, c.results);
    ASSERT_NE(dialog, nullptr);
    album.Take(c.dialog);
    for (int param : c.params) {
      const std::string id = "Param" + std::to_string(param);
      EXPECT_GT(InkIn(LastBox(dialog, id)).count, 10) << id << " is not written where it stands";
      EXPECT_GT(InkIn(LastBox(dialog, "label" + std::to_string(param))).count, 10) << "the label of " << id;
    }
    EXPECT_GT(InkIn(LastBox(dialog, "hint")).count, 10) << "the line that says a click goes on";
    // Below the title, the panel's left margin is clear.
    const Point at = dialog->GetAbsolutePos();
    EXPECT_EQ(SceneInkIn(dialog, {at.x, at.y + 60, 16, dialog->height - 60}).count, 0)
        << "letters piled up at the left edge";
    // The title keeps a margin to the panel's sides (looked for a little
    // inside them: the panel's own last column lets the screen through).
    Box titleBox = LastBox(dialog, "title");
    titleBox.x += 2;
    titleBox.w -= 4;
    const Ink title = SceneInkIn(dialog, titleBox);
    EXPECT_GT(title.count, 10);
    EXPECT_GE(title.left, at.x + 16) << "the title runs to the panel's left edge";
    EXPECT_LE(title.right, at.x + dialog->width - 16) << "the title runs to the panel's right edge";
    // ... and stands on one line: nothing of it reaches below its box, into
    // the rows before the first label (a title too long for the panel
    // wrapped onto a second line over the figures). Looked for inside the
    // title's margins, clear of whatever frames the panel.
    const Box firstLabel = LastBox(dialog, "label" + std::to_string(c.params.front()));
    const Box belowTitle{at.x + 16, titleBox.Bottom(), dialog->width - 32, firstLabel.y - titleBox.Bottom()};
    ASSERT_GT(belowTitle.h, 0);
    EXPECT_EQ(InkIn(belowTitle).count, 0) << "the title runs onto a second line";
    // Closed, the dialog stays on the title instead of leading on.
    lua->DoString(std::string(c.dialog) + ".OnDeactivate = nil");
    DialogSwitcher::instance()->SwitchOff(c.dialog);
    ASSERT_TRUE(RunUntilTop("MainMenu"));
  }
}

// The lessons of the jigsaw and the scales: the title stands in the middle
// of the dialog, every line is written out in its place (not as a column of
// letters at the left edge) and none reaches the button.
TEST_F(PlayerViewTest, TheJigsawAndScalesLessonsStandInTheMiddleOfTheirDialog) {
  for (const char* lesson : {"tutorial_4.xml", "tutorial_5.xml"}) {
    SCOPED_TRACE(lesson);
    MenuWidget* dialog = OpenAndWatch(std::string("TutorialDialog?ani=") + lesson, {});
    ASSERT_NE(dialog, nullptr);
    album.Take(lesson);
    const Point at = dialog->GetAbsolutePos();
    const int middle = at.x + dialog->width / 2;
    const Ink title = InkIn(LastBox(dialog, "title"));
    ASSERT_GT(title.count, 10);
    EXPECT_NEAR(CentreX(title), middle, 6);
    for (int line = 0; line < 4; ++line) {
      const Box box = LastBox(dialog, "line" + std::to_string(line));
      const Ink ink = InkIn(box);
      EXPECT_GT(ink.count, 10) << "line " << line;
      EXPECT_NEAR(CentreX(ink), middle, 12) << "line " << line;
      EXPECT_LE(ink.bottom, at.y + 250) << "line " << line << " runs into the button";
    }
    EXPECT_EQ(SceneInkIn(dialog, {at.x, at.y + 60, 24, 190}).count, 0) << "letters piled up at the left edge";
    DialogSwitcher::instance()->SwitchOff("TutorialDialog");
    ASSERT_TRUE(RunUntilTop("MainMenu"));
  }
}

// The banners of the start and the end of the levels, in the big letters:
// every letter of the text is drawn in its place (a font without the small
// letters wrote "Ready!" as "R!"). The font's widths give each letter its
// columns, the text centred in the banner's box: each letter has a width
// and the middle third of its columns holds light letter ink (a letter
// missing or moved leaves it bare, and the text then shifts the last
// letter's ink out of its place), a space's middle has none, and no ink lies
// beside the text.
TEST_F(PlayerViewTest, TheStartAndStopBannersWriteEveryLetter) {
  for (const char* banner : {"m3_start.xml", "m3_stop.xml", "mini_start.xml", "mini_stop.xml"}) {
    SCOPED_TRACE(banner);
    lua->DoString(std::string("SwitchMenu('AnimateMenu?ani=") + banner + "&menu=MainMenu')");
    ASSERT_TRUE(RunUntilShown("AnimateMenu"));
    auto* scene = dynamic_cast<AnimationWidget*>(menus->GetTop()->FindChild("Animation"));
    ASSERT_NE(scene, nullptr);
    auto* title = dynamic_cast<SceneText*>(scene->FindObject("title"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->mFont, nullptr);
    ASSERT_EQ(title->mAlignment, 0) << "the banners are centred";
    // Shown in full once its colour has faded in.
    ASSERT_TRUE(RunUntil([&] { return title->mColor.alpha == 255; }, 300));
    RunUpdates(2);
    album.Take(banner);
    const Point at = scene->GetAbsolutePos();
    const int x = at.x + static_cast<int>(title->mPosition.x + title->mQuad[0].x);
    const int y = at.y + static_cast<int>(title->mPosition.y + title->mQuad[0].y);
    const int width = static_cast<int>(title->mQuad[1].x - title->mQuad[0].x);
    const std::wstring& text = title->mFullText;
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.find(L'\n'), std::wstring::npos) << "one line";
    // Light letter ink in a column of the banner's box.
    const ddraw::Frame f = ddraw::LastPresentedFrame();
    auto ink = [&](int cx) {
      for (int cy = y; cy < y + 60; ++cy) {
        const uint32_t c = f.At(cx, cy);
        if (Red(c) > 200 && Green(c) > 170) return true;
      }
      return false;
    };
    const int start = x + (width - title->mFont->StringWidth(text)) / 2;
    const int end = start + title->mFont->StringWidth(text);
    for (size_t i = 0; i < text.size(); ++i) {
      const int left = start + title->mFont->StringWidth(text.substr(0, i));
      const int right = start + title->mFont->StringWidth(text.substr(0, i + 1));
      const std::string letter = WStringToString(text.substr(i, 1));
      const int third = (right - left) / 3;
      int inked = 0;
      for (int cx = left + third; cx < right - third; ++cx) inked += ink(cx) ? 1 : 0;
      if (text[i] == L' ') {
        EXPECT_EQ(inked, 0) << "ink in the space " << i << " at columns " << left << " to " << right;
        continue;
      }
      ASSERT_GE(right - left, 3) << "the font has no letter " << letter;
      EXPECT_GE(inked * 3, (right - left - 2 * third) * 2)
          << "letter " << i << " (" << letter << ") is not in columns " << left << " to " << right;
    }
    int beside = 0;
    for (int cx = x; cx < x + width; ++cx) beside += (cx < start - 1 || cx > end) && ink(cx) ? 1 : 0;
    EXPECT_EQ(beside, 0) << "columns of ink beside the text, which spans " << start << " to " << end;
    ASSERT_TRUE(RunUntilShown("MainMenu"));
  }
}

// The word game's letters: each stands in the middle of its tile (the text
// is drawn from its baseline; taken as the letter's middle, it floated above
// the tile). Looked at on the first line, with nothing above it.
TEST_F(PlayerViewTest, TheWordGameLettersStandInTheMiddleOfTheirTiles) {
  ItemMapSet(player->tutorials, GameBase::TUTORIAL_WORDS, 1);
  ASSERT_TRUE(lua->DoString("Game:SetLevelName('words1.xml') SwitchMenu('WordsGame')"));
  ASSERT_TRUE(RunUntilShown("WordsGame"));
  auto* game = dynamic_cast<WordsGame*>(menus->GetTop());
  ASSERT_NE(game, nullptr);
  ASSERT_NE(game->field, nullptr);
  ASSERT_TRUE(RunUntil([&] { return game->timerRunning; }, 600));
  Mouse(SDL_MOUSEMOTION, 5, 590, 0);  // no tile under the pointer: none wobbles
  RunUpdates(150);
  const WordsField& field = *game->field;
  album.Take("word-tiles");
  ASSERT_FALSE(field.cells.empty());
  const int firstTop = field.cells.front()->top;
  const Point at = field.GetAbsolutePos();
  const ddraw::Frame f = ddraw::LastPresentedFrame();
  int looked = 0;
  for (const auto& cell : field.cells) {
    if (cell->top != firstTop) continue;
    ++looked;
    // The letter's brown ink around the tile, up to a tile's height above it.
    int top = INT_MAX, bottom = INT_MIN, left = INT_MAX, right = INT_MIN;
    for (int y = at.y + cell->top - 72; y < at.y + cell->bottom; ++y)
      for (int x = at.x + cell->left + 4; x < at.x + cell->right - 4; ++x) {
        if (y < 0) continue;
        const uint32_t c = f.At(x, y);
        const int r = Red(c), g = Green(c), b = Blue(c);
        if (r < 80 || r > 150 || g > 70 || b > 40) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
    const wchar_t letter = cell->tile->letter;
    ASSERT_LT(top, bottom) << "no ink of the letter " << static_cast<char>(letter);
    EXPECT_NEAR((top + bottom) / 2, at.y + cell->CentreY(), 4) << static_cast<char>(letter);
    EXPECT_NEAR((left + right) / 2, at.x + cell->CentreX(), 4) << static_cast<char>(letter);
  }
  EXPECT_GT(looked, 1);
}

// The game's own cursors (the system cursor turned off in the options) are
// drawn centred on the point that clicks, so each picture has its hot spot
// in its middle: the pointer's tip and the hand's fingertip at the point, the
// grabbing hand and the text bar round it. What each cursor changes on the
// presented frame is its shape, lying round the point as round its hot spot.
TEST_F(PlayerViewTest, TheGamesOwnCursorsHaveTheirHotSpotsWhereTheMouseClicks) {
  const int x = 400, y = 560;  // the river under the title's buttons
  Mouse(SDL_MOUSEMOTION, x, y, 0);
  RunUpdates(2);
  ASSERT_TRUE(app->mMouseIn);
  struct Case {
    const char* name;
    int cursor;
    // The shape's outermost pixels from the point that clicks.
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {"pointer", CURSOR_POINTER, 0, 0, 10, 18},   // the tip at the top left
      {"hand", CURSOR_HAND, -5, 0, 10, 18},        // the fingertip on top
      {"drag", CURSOR_DRAGGING, -7, -9, 7, 4},     // the middle of the fist
      {"text", CURSOR_TEXT, -4, -8, 3, 7},         // the middle of the bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->SetCursor(c.cursor);
    app->EnableCustomCursors(false);
    app->mDDInterface->SetPendingCursorPos(x, y);
    RunUpdates(3);
    const ddraw::Frame without = ddraw::LastPresentedFrame();
    app->EnableCustomCursors(true);
    app->mDDInterface->SetPendingCursorPos(x, y);
    RunUpdates(3);
    ASSERT_EQ(app->mCursorId, c.cursor);
    const ddraw::Frame with = ddraw::LastPresentedFrame();
    ASSERT_EQ(with.width, without.width);
    const Ink cursor = testsetup::DifferenceIn(with, without, {x - 40, y - 40, 80, 80});
    ASSERT_GT(cursor.count, 20) << "no cursor drawn";
    album.Take(c.name);
    EXPECT_EQ(cursor.left - x, c.left) << "the shape's left edge";
    EXPECT_EQ(cursor.top - y, c.top) << "the shape's top";
    EXPECT_EQ(cursor.right - x, c.right) << "the shape's right edge";
    EXPECT_EQ(cursor.bottom - y, c.bottom) << "the shape's bottom";
  }
  app->SetCursor(CURSOR_POINTER);
  app->EnableCustomCursors(false);
}

// Full screen asked for in the options and refused by the display: the game
// stays in a window, the options' message says that the settings could not
// be changed and nothing more (one line in its text box), and
// standard error says what refused it.
TEST_F(PlayerViewTest, ARefusedFullScreenLeavesTheGameInAWindowWithTheOptionsMessage) {
  struct Case {
    const char* what;
    HRESULT ddraw::Faults::*fault;
    HRESULT error;
  } cases[] = {
      {"no such mode", &ddraw::Faults::setDisplayMode, DDERR_INVALIDMODE},
      {"the display held", &ddraw::Faults::fullScreenCooperativeLevel, DDERR_EXCLUSIVEMODEALREADYSET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->SwitchScreenMode(true, app->Is3DAccelerated(), false);
    ASSERT_TRUE(app->mIsWindowed);
    ddraw::GetConfig().faults.*c.fault = c.error;
    ASSERT_NE(DialogSwitcher::instance()->SwitchOn("OptionsMenu"), nullptr);
    ASSERT_TRUE(RunUntilDialog("OptionsMenu"));
    testing::internal::CaptureStderr();
    Click(200 + 32 + 12, 150 + 150 + 12);  // "Play in a window", unticked
    const bool shown = RunUntilDialog("MessageDialog");
    const std::string err = testing::internal::GetCapturedStderr();
    ddraw::GetConfig().faults.*c.fault = DD_OK;
    EXPECT_NE(err.find("full screen refused ("), std::string::npos) << err;
    ASSERT_TRUE(shown);
    album.Take(c.what);
    EXPECT_TRUE(app->mIsWindowed);
    MenuWidget* message = menus->GetTop();
    auto* text = dynamic_cast<StaticWidget*>(message->FindChild("sttText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, StringManager::instance()->GetString("IDS_OPTIONS_ERR_MSG"));
    // Written out as its one line: the ink of the text's box stands within
    // a line's height.
    const Point at = text->GetAbsolutePos();
    const Ink ink = InkIn({at.x, at.y, text->width, text->height});
    EXPECT_GT(ink.count, 20);
    Font* font = LookupFont("FONT_MAIN");  // the message's font
    ASSERT_NE(font, nullptr);
    EXPECT_LE(ink.Height(), font->GetHeight()) << ink.top << ".." << ink.bottom;
    WidgetEx* ok = message->FindChild("OkButton");
    ASSERT_NE(ok, nullptr);
    const int okTop = ok->GetAbsolutePos().y;
    Click(ok->GetAbsolutePos().x + ok->width / 2, okTop + ok->height / 2);
    ASSERT_TRUE(RunUntilDialog("OptionsMenu"));
    DialogSwitcher::instance()->SwitchOff("OptionsMenu");
    ASSERT_TRUE(RunUntilTop("MainMenu"));
  }
}

// The scales: each brass weight carries as many pips as it weighs (pips
// counted as dark blobs on its picture in the presented frame), and the
// thing to weigh stands on the left pan's dish, not above it (the lowest
// pixels it changes lie on the line things stand on).
TEST_F(PlayerViewTest, TheScalesWeightsShowWhatTheyWeighAndThingsStandOnThePan) {
  BalanceField* field = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenMarketScales(&field));
  Mouse(SDL_MOUSEMOTION, 5, 590, 0);
  RunUpdates(300);  // the beam has settled and the flights have landed
  album.Take("scales");
  const Point at = field->GetAbsolutePos();
  const ddraw::Frame shown = ddraw::LastPresentedFrame();

  ASSERT_EQ(field->GetWeights().size(), 4u);
  for (const BalanceWeight& w : field->GetWeights()) {
    const Quad q = TransformQuad(w.object->mMatrix, dynamic_cast<ScenePolygon*>(w.object)->mQuad);
    const int x0 = at.x + static_cast<int>(q[0].x), y0 = at.y + static_cast<int>(q[0].y);
    const int x1 = at.x + static_cast<int>(q[2].x), y1 = at.y + static_cast<int>(q[2].y);
    // Dark pips, joined where they touch (four neighbours).
    const int width = x1 - x0, height = y1 - y0;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    std::vector<int> mark(static_cast<size_t>(width * height), 0);
    auto dark = [&](int x, int y) {
      const uint32_t c = shown.At(x0 + x, y0 + y);
      return Red(c) < 100 && Green(c) < 75 && Blue(c) < 40;
    };
    int pips = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (mark[y * width + x] != 0 || !dark(x, y)) continue;
        ++pips;
        std::vector<std::pair<int, int>> todo{{x, y}};
        mark[y * width + x] = pips;
        while (!todo.empty()) {
          const auto [px, py] = todo.back();
          todo.pop_back();
          const int next[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
          for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height) continue;
            if (mark[n[1] * width + n[0]] != 0 || !dark(n[0], n[1])) continue;
            mark[n[1] * width + n[0]] = pips;
            todo.push_back({n[0], n[1]});
          }
        }
      }
    EXPECT_EQ(pips, static_cast<int>(w.weight)) << "the weight of " << w.weight;
  }

  // The thing on the pan: what it adds to the frame ends on the line things
  // stand on.
  SceneSprite* special = field->GetSpecial();
  ASSERT_NE(special, nullptr);
  special->SetVisibility(false);
  field->GetRoot().RefreshRecursive();
  RunUpdates(3);
  const ddraw::Frame without = ddraw::LastPresentedFrame();
  special->SetVisibility(true);
  field->GetRoot().RefreshRecursive();
  const KiteVector2 line = field->GetPanItemPoint(0);
  int lowest = INT_MIN;
  for (int y = 0; y < shown.height; ++y)
    for (int x = at.x + static_cast<int>(line.x) - 40; x < at.x + static_cast<int>(line.x) + 40; ++x)
      if (Differ(shown.At(x, y), without.At(x, y), 0)) lowest = std::max(lowest, y);
  ASSERT_NE(lowest, INT_MIN) << "the thing is not drawn";
  EXPECT_NEAR(lowest, at.y + static_cast<int>(line.y) - 1, 1) << "the thing floats above the pan";
}

// Two weights put on one spot of the scales' right pan: the one put there
// last covers the other, and a press on it picks up that one, the one the
// player sees, which then hangs at the pointer; the one under it stays on
// the pan.
TEST_F(PlayerViewTest, AWeightPickedOffThePanIsTheOneDrawnOnTop) {
  BalanceField* field = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenMarketScales(&field));
  const Point at = field->GetAbsolutePos();
  BalanceWeight* one = nullptr;
  BalanceWeight* four = nullptr;
  for (BalanceWeight& w : field->GetWeights()) {
    if (w.weight == 1) one = &w;
    if (w.weight == 4) four = &w;
  }
  ASSERT_TRUE(one != nullptr && four != nullptr);
  auto quadWidth = [](const BalanceWeight* w) {
    const Quad& q = dynamic_cast<ScenePolygon*>(w->object)->mQuad;
    return static_cast<int>(q[2].x - q[0].x);
  };
  ASSERT_GT(quadWidth(four), quadWidth(one) + 8) << "the 4 is the wider";
  // The 1 dropped on the right pan, then, the beam at rest, the 4 on the
  // same spot.
  const KiteVector2 pan = field->GetPanItemPoint(1);
  Drag(at.x + static_cast<int>(one->homeX), at.y + static_cast<int>(one->homeY) - 10, at.x + static_cast<int>(pan.x),
       at.y + static_cast<int>(pan.y) - 10);
  ASSERT_EQ(one->object->mParent, field->GetPan(1).object);
  RunUpdates(300);
  const int spotX = at.x + static_cast<int>(std::lround(one->object->mMatrix.m[0][2]));
  Drag(at.x + static_cast<int>(four->homeX), at.y + static_cast<int>(four->homeY) - 10, spotX,
       at.y + static_cast<int>(field->GetPanItemPoint(1).y) - 10);
  ASSERT_EQ(four->object->mParent, field->GetPan(1).object);
  ASSERT_NEAR(one->object->mPosition.x, four->object->mPosition.x, 1.0f);
  // An empty spot of the field to carry the weight to, looked at before.
  const int awayX = 680, awayY = 440;
  Mouse(SDL_MOUSEMOTION, awayX, awayY, 0);
  RunUpdates(300);  // the beam has settled
  const ddraw::Frame empty = ddraw::LastPresentedFrame();
  album.Take("two-on-one-spot");

  // Pressed where the 4 stands (the 1 is under it) and carried away.
  const Quad q = TransformQuad(four->object->mMatrix, dynamic_cast<ScenePolygon*>(four->object)->mQuad);
  const int pressX = at.x + static_cast<int>((q[0].x + q[2].x) / 2);
  const int pressY = at.y + static_cast<int>((q[0].y + q[2].y) / 2);
  Mouse(SDL_MOUSEMOTION, pressX, pressY, 0);
  RunUpdates(1);
  Mouse(SDL_MOUSEBUTTONDOWN, pressX, pressY);
  RunUpdates(1);
  for (int step = 1; step <= 6; ++step) {
    Mouse(SDL_MOUSEMOTION, pressX + (awayX - pressX) * step / 6, pressY + (awayY - pressY) * step / 6, SDL_BUTTON_LEFT);
    RunUpdates(1);
  }
  RunUpdates(2);
  const ddraw::Frame carried = album.Take("carried");
  EXPECT_EQ(field->GetDragged(), four);
  EXPECT_EQ(field->GetPan(1).weight, 1.0f);
  // What hangs at the pointer is as wide as the 4.
  const int reach = quadWidth(four);
  const Ink hanging = DifferenceIn(carried, empty, Box{awayX - reach, awayY - reach, 2 * reach, 2 * reach});
  EXPECT_GE(hanging.Width(), quadWidth(four) - 4) << "the weight at the pointer is narrower than the 4";
  EXPECT_LE(hanging.Width(), quadWidth(four) + 4);
  Mouse(SDL_MOUSEBUTTONUP, awayX, awayY);
  RunUpdates(2);
}

// The hidden-object game: a click that finds nothing counts as a miss, as
// the lesson says, and shows it where the click was.
TEST_F(PlayerViewTest, AMissInTheHiddenObjectGameShowsWhereTheClickWas) {
  auto* game = OpenLevel<ISpyGame>("ISpyGame", "ispy1.xml", GameBase::TUTORIAL_ISPY);
  ASSERT_NE(game, nullptr);
  const int x = 300, y = 250;  // the kitchen's wall between the shelves
  Mouse(SDL_MOUSEMOTION, x, y, 0);
  RunUpdates(250);  // the start's banner has gone
  const ddraw::Frame before = ddraw::LastPresentedFrame();
  Click(x, y);
  EXPECT_EQ(ItemMapGet(game->results, ISpyGame::RESULT_MISSES), 1);
  // Red shows around the point within the next frames.
  int red = 0;
  for (int step = 0; step < 10; ++step) {
    RunUpdates(1);
    const ddraw::Frame now = ddraw::LastPresentedFrame();
    int here = 0;
    for (int cy = y - 20; cy <= y + 20; ++cy)
      for (int cx = x - 20; cx <= x + 20; ++cx) {
        const uint32_t c = now.At(cx, cy);
        here += Red(c) > Green(c) + 70 && Differ(before.At(cx, cy), c, 0);
      }
    red = std::max(red, here);
    if (step == 2) album.Take("miss");
  }
  EXPECT_GT(red, 100) << "nothing shows the miss";
}

// The match-3 lessons speak of the cells that hold a resource as the darker
// ones, and so they are drawn: on the first lesson's board a cell with
// resource layers left under it is darker, where no piece covers it, than
// one without.
TEST_F(PlayerViewTest, TheMatch3LessonsDescribeTheResourceCellsAsTheyAreDrawn) {
  for (const char* key : {"IDS_TUTORIAL_SWAP", "IDS_TUTORIAL_CHAIN"}) {
    const std::wstring text = StringManager::instance()->GetString(key);
    EXPECT_NE(text.find(L"darker cells"), std::wstring::npos) << key;
    EXPECT_EQ(text.find(L"golden"), std::wstring::npos) << key;
  }
  auto* game = OpenLevel<Mach3Game>("Mach3Game", "first_swap.xml", GameBase::TUTORIAL_SWAP);
  ASSERT_NE(game, nullptr);
  ASSERT_NE(game->board, nullptr);
  RunUpdates(300);
  const ddraw::Frame f = ddraw::LastPresentedFrame();
  album.Take("first-lesson-board");
  const Point at = game->board->GetAbsolutePos();
  // The cell's own picture between the piece and its edge, towards a corner:
  // the mean of a few pixels there (the pictures are grained).
  auto brightness = [&](const CFieldCell& cell) {
    int sum = 0;
    for (int dy = -19; dy <= -15; ++dy)
      for (int dx = -19; dx <= -15; ++dx) {
        const uint32_t c = f.At(at.x + cell.center.x + dx, at.y + cell.center.y + dy);
        sum += Red(c) + Green(c) + Blue(c);
      }
    return sum / 25;
  };
  // The lightest cell with resource against the darkest without.
  int lightestDeep = INT_MIN, darkestPlain = INT_MAX, deep = 0, plain = 0;
  for (int32_t i = 0; i < game->board->CellCount(); ++i) {
    const CFieldCell& cell = game->board->Cells()[i];
    if (cell.layer > 0) {
      lightestDeep = std::max(lightestDeep, brightness(cell));
      ++deep;
    } else if (cell.layer == 0) {
      darkestPlain = std::min(darkestPlain, brightness(cell));
      ++plain;
    }
  }
  ASSERT_GT(deep, 0);
  ASSERT_GT(plain, 0);
  EXPECT_LT(lightestDeep + 30, darkestPlain) << "cells with resource are not the darker ones";
}

// The players' list: the question before a player is deleted names the
// player chosen in the list, and the answer no keeps every player.
TEST_F(PlayerViewTest, TheDeleteQuestionNamesThePlayer) {
  ASSERT_TRUE(profiles->CreateProfile(L"Rowan"));
  Click(400, 462);  // the players
  ASSERT_TRUE(RunUntilTop("ProfilesMenu"));
  Click(300, 480);  // delete
  ASSERT_TRUE(RunUntilTop("YesNoDialog"));
  MenuWidget* question = menus->GetTop();
  album.Take("delete-question");
  auto* text = dynamic_cast<StaticWidget*>(question->FindChild("sttText"));
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text->text.find(L"Mira"), std::wstring::npos) << WStringToString(text->text);
  EXPECT_EQ(text->text.find(L'%'), std::wstring::npos) << WStringToString(text->text);
  // Written out inside its box, above the buttons.
  const Point at = text->GetAbsolutePos();
  EXPECT_GT(InkIn({at.x, at.y, text->width, text->height}).count, 50);
  EXPECT_EQ(InkIn({at.x, at.y + text->height, text->width, 20}).count, 0);
  Click(220 + 260, 200 + 152);  // no
  ASSERT_TRUE(RunUntilTop("ProfilesMenu"));
  EXPECT_EQ(profiles->profilesByName.size(), 2u);
}

// The help page of the title and its copy over the in-game menu: the
// paragraphs follow each other a blank line apart; no gap between two lines
// of the text is wider than that.
TEST_F(PlayerViewTest, TheHelpPageParagraphsFollowEachOtherEvenly) {
  for (const char* page : {"HelpMenu", "HelpDialog"}) {
    SCOPED_TRACE(page);
    const bool title = std::string(page) == "HelpMenu";
    if (title) {
      Click(620, 462);  // help
      ASSERT_TRUE(RunUntilTop(page));
      RunUpdates(30);
    } else {
      ASSERT_NE(DialogSwitcher::instance()->SwitchOn(page), nullptr);
      ASSERT_TRUE(RunUntilDialog(page));
    }
    album.Take(page);
    // The rows of the help text's box holding ink, as bands.
    MenuWidget* shown = menus->GetTop();
    WidgetEx* text = shown->FindChild("sttHelp");
    ASSERT_NE(text, nullptr) << "no help text";
    const Point at = text->GetAbsolutePos();
    std::vector<std::pair<int, int>> bands;
    for (int y = at.y; y < at.y + text->height; ++y) {
      if (InkIn({at.x, y, text->width, 1}).count == 0) continue;
      if (!bands.empty() && bands.back().second == y - 1)
        bands.back().second = y;
      else
        bands.push_back({y, y});
    }
    ASSERT_GE(bands.size(), 8u) << "the help text is not written";
    std::vector<int> gaps;
    for (size_t i = 1; i < bands.size(); ++i) gaps.push_back(bands[i].first - bands[i - 1].second - 1);
    const int line = *std::min_element(gaps.begin(), gaps.end());
    const int widest = *std::max_element(gaps.begin(), gaps.end());
    EXPECT_LE(widest, line + 24) << "a gap wider than a blank line";
    // The paragraph gaps (those wider than between two lines) are even.
    int narrowestParagraph = INT_MAX, paragraphs = 0;
    for (int gap : gaps)
      if (gap > line + 8) {
        narrowestParagraph = std::min(narrowestParagraph, gap);
        ++paragraphs;
      }
    EXPECT_EQ(paragraphs, 2);
    EXPECT_LE(widest - narrowestParagraph, 3);
    if (title)
      Click(400, 552);  // OK
    else
      DialogSwitcher::instance()->SwitchOff(page);
    ASSERT_TRUE(RunUntilShown("MainMenu"));
  }
}

// The tip over a bonus slot: it stands above the slot, so the slot's icon
// and count stay as they were while the pointer rests on it.
TEST_F(PlayerViewTest, TheSlotTipLeavesTheSlotsIconInSight) {
  ItemMapSet(player->tutorials, GameBase::TUTORIAL_WORDS, 1);
  ItemMapSet(player->items, Player::kHint, 3);
  ASSERT_TRUE(lua->DoString("Game:SetLevelName('words1.xml') SwitchMenu('WordsGame')"));
  ASSERT_TRUE(RunUntilShown("WordsGame"));
  auto* game = dynamic_cast<WordsGame*>(menus->GetTop());
  ASSERT_NE(game, nullptr);
  BonusSlotBar::Slot* slot = game->slotBar.GetSlot(0);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->button, nullptr);
  ASSERT_TRUE(slot->button->visible);
  Mouse(SDL_MOUSEMOTION, 5, 300, 0);
  RunUpdates(250);  // the start's banner has gone
  const ddraw::Frame before = ddraw::LastPresentedFrame();
  const Point at = slot->button->GetAbsolutePos();
  Mouse(SDL_MOUSEMOTION, at.x + slot->button->width / 2, at.y + slot->button->height / 2, 0);
  RunUpdates(5);
  ASSERT_NE(game->inventoryInfo, nullptr);
  ASSERT_TRUE(game->inventoryInfo->visible) << "no tip over the slot";
  const ddraw::Frame shown = ddraw::LastPresentedFrame();
  int covered = 0;
  album.Take("slot-tip");
  for (int y = at.y; y < at.y + slot->button->height; ++y)
    for (int x = at.x; x < at.x + slot->button->width; ++x)
      covered += Differ(shown.At(x, y), before.At(x, y), 0);
  EXPECT_EQ(covered, 0) << "the tip covers the slot";
  // The tip itself is drawn, just above the slot.
  const Point tip = game->inventoryInfo->GetAbsolutePos();
  EXPECT_LE(tip.y + game->inventoryInfo->height, at.y);
  EXPECT_GE(tip.y + game->inventoryInfo->height, at.y - 8);
}

// Counts the groups the board reports, each with its size, and passes every
// report on to the game screen.
class GroupSizes : public Mach3FieldListener {
 public:
  explicit GroupSizes(Mach3FieldListener* screen) : screen(screen) {}
  void OnElementEvent(int32_t event, CFieldElement* element) override { screen->OnElementEvent(event, element); }
  void OnElementFly(int32_t phase, CFieldCell* cell) override { screen->OnElementFly(phase, cell); }
  void OnFieldNotify(int32_t kind, int32_t value) override {
    if (kind == NOTIFY_GROUP) sizes.push_back(value);
    screen->OnFieldNotify(kind, value);
  }
  void OnSpell(int32_t phase, int32_t spell, CFieldElement* element) override {
    screen->OnSpell(phase, spell, element);
  }
  int TookPieces() const { return static_cast<int>(std::count_if(sizes.begin(), sizes.end(), [](int n) { return n > 0; })); }

  Mach3FieldListener* screen;
  std::vector<int32_t> sizes;
};

// "Groups" on the match-3 result counts the groups that took pieces. A run
// the board finds by its full scan (after pieces have fallen) is walked from
// each of its cells, and only the first walk takes its pieces: the others
// report groups of none, which the result counted as groups ("7 pieces, 4
// groups"). The figure drawn is that of the groups that took pieces.
TEST_F(PlayerViewTest, TheMatch3ResultCountsOnlyTheGroupsThatTookPieces) {
  auto* game = OpenLevel<Mach3Game>("Mach3Game", "first_swap.xml", GameBase::TUTORIAL_SWAP);
  ASSERT_NE(game, nullptr);
  auto* board = dynamic_cast<CBMach3Field*>(game->board);
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(RunUntil([&] { return game->timerRunning && board->HasFlag(Mach3Field::BOARD_SETTLED); }, 600));
  GroupSizes reports(game);
  board->listener = &reports;
  // The pieces laid out without a run, then a row of three at the bottom,
  // as a fall leaves one; the board's full scan finds it.
  const int32_t bottom = board->Height() - 1;
  for (int32_t row = 0; row <= bottom; ++row)
    for (int32_t column = 0; column < board->Width(); ++column)
      if (CFieldElement* piece = board->GetElement(column, row)) piece->kind = (column + 2 * row) % 3;
  for (int32_t column = 0; column < 3; ++column) {
    ASSERT_NE(board->GetElement(column, bottom), nullptr);
    board->GetElement(column, bottom)->kind = 1;
  }
  ASSERT_TRUE(board->ScanMatches());
  ASSERT_TRUE(board->ResolveMatches());
  EXPECT_EQ(reports.sizes, (std::vector<int32_t>{3, 0, 0}));
  EXPECT_EQ(ItemMapGet(game->results, Mach3Game::RESULT_GROUPS), 1);
  // What falls in may make more runs; then the level is won.
  ASSERT_TRUE(RunUntil([&] { return game->ended || board->HasFlag(Mach3Field::BOARD_SETTLED); }, 1000));
  if (!game->ended) {
    Type("plumvory");
    Type("torquel");
  }
  ASSERT_TRUE(game->ended);
  ASSERT_TRUE(RunUntilTop("Mach3CompleteMenu", {.maxUpdates = 1000}));
  board->listener = game;
  const int groups = reports.TookPieces();
  EXPECT_GE(groups, 1);
  EXPECT_EQ(ItemMapGet(game->results, Mach3Game::RESULT_GROUPS), groups);
  auto* dialog = dynamic_cast<GameCompleteMenu*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->animation, nullptr);
  ASSERT_TRUE(RunUntil([&] { return !dialog->animation->IsPlaying(); }, 1000));
  RunUpdates(40);
  album.Take("groups");
  // As drawn: the figure's box of the frame shown against the same box with
  // the scene's own text of that many groups written there. A scene text
  // takes a new text at its next key, so each figure is put in with the
  // last key of its track, where the played scene rests.
  const ddraw::Frame shown = ddraw::LastPresentedFrame();
  const Box figure = LastBox(dialog, "Param31");
  EXPECT_GT(InkIn(figure).count, 10);
  auto* text = dynamic_cast<SceneText*>(dialog->animation->FindObject("Param31"));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->GetCurrentAnimation(), nullptr);
  EXPECT_EQ(text->mShownText, std::to_wstring(groups)) << "the text the scene draws";
  auto written = [&](int figureShown) {
    text->SetText(std::to_wstring(figureShown));
    text->ApplyKey(text->GetCurrentAnimation()->GetLastKey());
    RunUpdates(2);
    return ddraw::LastPresentedFrame();
  };
  // Another figure shows in that box: the comparison tells figures apart.
  EXPECT_GT(DifferenceIn(shown, written(groups + 5), figure).count, 10);
  EXPECT_EQ(DifferenceIn(shown, written(groups), figure).count, 0)
      << "the result shows another figure than the " << groups << " groups that took pieces";
}

// The first start asks for the player's name in an empty field, the caret at
// its start and the confirm button disabled (drawn so) until a letter is
// typed: what is typed is drawn from the caret on; a click in the field puts
// the caret where it was clicked, drawn there, and typing goes there; the
// name is exactly what was typed, in the title's greeting as drawn and in
// the profile.
class FirstStartViewTest : public testsetup::RunningGame {
 protected:
  FirstStartViewTest() : RunningGame("kite-first-start-view") {}
  // The frame presented with the field's caret shown or hidden (it blinks).
  ddraw::Frame WithCaret(const EditExWidget* field, bool shown) {
    EXPECT_TRUE(RunUntil([&] { return field->caretShown == shown; }, 100));
    RunUpdates(2);  // drawn
    EXPECT_EQ(field->caretShown, shown);
    return ddraw::LastPresentedFrame();
  }
  // Where the caret is drawn: the columns in which the frame with it shown
  // differs from the one without.
  Ink CaretDrawn(const EditExWidget* field, const Box& inside) {
    const ddraw::Frame hidden = WithCaret(field, false);
    return DifferenceIn(WithCaret(field, true), hidden, inside);
  }
  // How many pixels of a box are dark in one frame and not in the other
  // `dx` to the right: 0 when the same letters are drawn there, moved by dx.
  static int Moved(const ddraw::Frame& from, const ddraw::Frame& to, const Box& box, int dx) {
    int differ = 0;
    for (int y = box.y; y < box.Bottom(); ++y)
      for (int x = box.x; x < box.Right(); ++x) differ += Dark(from.At(x, y)) != Dark(to.At(x + dx, y)) ? 1 : 0;
    return differ;
  }
  // The pixels of a widget's box in the frame presented last.
  static std::vector<uint32_t> Drawn(const WidgetEx* widget) {
    const ddraw::Frame frame = ddraw::LastPresentedFrame();
    const Point at = widget->GetAbsolutePos();
    std::vector<uint32_t> pixels;
    for (int y = at.y; y < at.y + widget->height && y < frame.height; ++y)
      for (int x = at.x; x < at.x + widget->width && x < frame.width; ++x) pixels.push_back(frame.At(x, y));
    return pixels;
  }
  // Whether the frame shows that text in the label's place: the label given
  // that text draws the same pixels there (its own text is put back).
  bool Shows(StaticWidget* label, const std::wstring& text) {
    const std::vector<uint32_t> shown = Drawn(label);
    const std::wstring own = label->text;
    label->SetText(text);
    label->Invalidate();
    RunUpdates(2);
    const std::vector<uint32_t> drawn = Drawn(label);
    label->SetText(own);
    label->Invalidate();
    RunUpdates(2);
    return drawn == shown;
  }
  testsetup::ScreenAlbum album{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(FirstStartViewTest, TheNameIsTypedWhereTheCaretStandsAndAClickPutsTheCaretThere) {
  ASSERT_TRUE(RunUntilTop("PlayerDialog"));
  auto* dialog = dynamic_cast<EditTextDialog*>(menus->GetTop());
  ASSERT_NE(dialog, nullptr);
  EditExWidget* field = dialog->edit;
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->font, nullptr);
  ASSERT_NE(dialog->okButton, nullptr);
  EXPECT_EQ(field->GetText(), L"") << "a name offered";
  Font* font = field->font;
  const Point at = field->GetAbsolutePos();
  const Box inside{at.x + 4, at.y + 4, field->width - 8, field->height - 8};
  const int start = at.x + field->textX;
  const int top = inside.y, high = inside.h;
  auto wide = [&](const wchar_t* text) { return font->StringWidth(text); };
  // The caret at the start of the empty field, nothing else in it; the
  // confirm button disabled.
  Ink caret = CaretDrawn(field, inside);
  album.Take("empty");
  EXPECT_NEAR(caret.left, start, 1);
  EXPECT_LE(caret.Width(), 2);
  const ddraw::Frame empty = WithCaret(field, false);
  EXPECT_EQ(InkIn(inside, empty).count, 0) << "something drawn in the empty field";
  EXPECT_TRUE(dialog->okButton->disabled);
  const std::vector<uint32_t> disabledButton = Drawn(dialog->okButton);

  // Typed: from the caret on; the button is enabled, and drawn so.
  sdlinput::Text("Bo");
  RunUpdates(2);
  EXPECT_EQ(field->GetText(), L"Bo");
  const ddraw::Frame typed = WithCaret(field, false);
  album.Take("typed");
  EXPECT_GT(InkIn({start, top, wide(L"Bo") - 1, high}, typed).count, 20) << "nothing typed";
  EXPECT_EQ(InkIn({start + wide(L"Bo") + 1, top, inside.Right() - start - wide(L"Bo") - 1, high}, typed).count, 0)
      << "more drawn than what was typed";
  EXPECT_FALSE(dialog->okButton->disabled);
  EXPECT_TRUE(Drawn(dialog->okButton) != disabledButton) << "the confirm button is drawn as it was, disabled";

  // A click between "B" and "o": the caret is drawn there, and a letter
  // typed goes in there.
  Click(start + wide(L"B") + 1, at.y + field->height / 2);
  EXPECT_EQ(field->caretIndex, 1);
  caret = CaretDrawn(field, inside);
  album.Take("clicked-inside");
  EXPECT_NEAR(caret.left, start + wide(L"B"), 1);
  EXPECT_LE(caret.Width(), 2);
  sdlinput::Text("n");
  RunUpdates(2);
  EXPECT_EQ(field->GetText(), L"Bno");
  const ddraw::Frame inserted = WithCaret(field, false);
  EXPECT_EQ(DifferenceIn(typed, inserted, {inside.x, top, start + wide(L"B") - inside.x, high}).count, 0)
      << "the letters before the caret changed";
  EXPECT_EQ(Moved(typed, inserted, {start + wide(L"B"), top, wide(L"o"), high}, wide(L"n")), 0)
      << "the letters after the caret were not moved on";

  // A click past the end: the caret at the end, and a letter typed after.
  const int end = start + wide(L"Bno");
  Click(end + 20, at.y + field->height / 2);
  EXPECT_EQ(field->caretIndex, 3);
  caret = CaretDrawn(field, inside);
  EXPECT_NEAR(caret.left, end, 1);
  sdlinput::Text("7");
  RunUpdates(2);
  const ddraw::Frame appended = WithCaret(field, false);
  album.Take("clicked-after");
  EXPECT_EQ(DifferenceIn(inserted, appended, {inside.x, top, end - 1 - inside.x, high}).count, 0);
  EXPECT_GT(InkIn({end, top, wide(L"7"), high}, appended).count, 10) << "the 7 is not drawn after the name";

  // The name is what was typed: the title greets "Bno7", as drawn, and the
  // profile keeps it.
  Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  ASSERT_TRUE(RunUntilShown("MainMenu"));
  EXPECT_EQ(player->name, L"Bno7");
  auto* welcome = dynamic_cast<StaticWidget*>(menus->GetTop()->FindChild("WelcomeStatic"));
  ASSERT_NE(welcome, nullptr);
  RunUpdates(2);
  album.Take("greeting");
  EXPECT_TRUE(Shows(welcome, L"Welcome, Bno7!")) << "the greeting drawn is not \"Welcome, Bno7!\"";
  EXPECT_FALSE(Shows(welcome, L"Welcome, PlayerBno7!"));
  ASSERT_NE(profiles->GetCurrentProfile(), nullptr);
  std::ifstream in(profiles->GetCurrentProfile()->path, std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored.rfind("<profile name=\"Bno7\"", 0), 0u) << stored;
}

}  // namespace
}  // namespace Kite
