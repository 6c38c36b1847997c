// The word field: the layout of a phrase into 72 x 72 cells (wrapping and
// centring), the shuffle inside words, presses that select and swap, the
// flights and their events, hover, the hint and the drawing of the cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../graphics/TestImages.h"
#include "game/words/WordsField.h"
#include "game/words/WordsLevel.h"
#include "graphics/Graphics.h"
#include "util/Random.h"

using namespace Kite;

namespace {

class Recorder : public WordsFieldListener {
 public:
  std::vector<std::string> log;
  void OnFieldEvent(int32_t event, WordElement* a, WordElement* b) override {
    std::string line = "event " + std::to_string(event);
    if (a != nullptr) line += std::string(" ") + static_cast<char>(a->letter);
    if (b != nullptr) line += std::string(" ") + static_cast<char>(b->letter);
    log.push_back(line);
  }
};

class WordsFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedRandom(99);
    field.listener = &recorder;
  }
  void Make(const std::wstring& text, int w = 400, int h = 300) {
    field.width = w;
    field.height = h;
    field.text = text;
    field.Layout();
  }
  // The letters the cells hold now, words separated by blanks.
  std::string Tiles() const {
    std::string out;
    int32_t word = -1;
    for (const auto& cell : field.cells) {
      if (word != -1 && cell->wordIndex != word) out += ' ';
      word = cell->wordIndex;
      out += static_cast<char>(cell->tile->letter);
    }
    return out;
  }
  void Press(const WordsCell* cell) { field.MouseDown(cell->CentreX(), cell->CentreY(), 0, 1); }
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) field.UpdateF(1.0f);
  }
  WordsCell* Cell(size_t i) { return field.cells.at(i).get(); }

  Recorder recorder;
  WordsField field;
};

std::string Rect4(const WordsCell* c) {
  return std::to_string(c->left) + "," + std::to_string(c->top) + "," + std::to_string(c->right) + "," +
         std::to_string(c->bottom);
}

TEST_F(WordsFieldTest, LaysOutWordsWrapsAndCentres) {
  // "AB" on the first line; "CDEFGH" does not fit after it and starts a new
  // line, where five cells fill 360 of 400 pixels and the sixth wraps.
  Make(L"AB  CDEFGH\tI");
  ASSERT_EQ(field.cells.size(), 9u);
  ASSERT_EQ(field.tiles.size(), 9u);
  ASSERT_EQ(field.lines.size(), 3u);
  EXPECT_EQ(field.words.size(), 3u);
  EXPECT_EQ(field.lines[0].size(), 2u);
  EXPECT_EQ(field.lines[1].size(), 5u);
  EXPECT_EQ(field.lines[2].size(), 2u);  // "H", then "I" after the 20-pixel word gap
  // The block is 216 high: moved down by (300 - 216) / 2 = 42. Each line
  // is centred on its own: 144 wide -> 128, 360 -> 20, "H" + gap + "I" = 164 -> 118.
  EXPECT_EQ(Rect4(Cell(0)), "128,42,200,114");
  EXPECT_EQ(Rect4(Cell(1)), "200,42,272,114");
  EXPECT_EQ(Rect4(Cell(2)), "20,114,92,186");
  EXPECT_EQ(Rect4(Cell(6)), "308,114,380,186");
  EXPECT_EQ(Rect4(Cell(7)), "118,186,190,258");
  EXPECT_EQ(Rect4(Cell(8)), "210,186,282,258");
  for (const auto& cell : field.cells) {
    EXPECT_EQ(cell->tile->cell, cell.get());
    EXPECT_FLOAT_EQ(cell->tile->x, static_cast<float>(cell->CentreX()));
    EXPECT_FLOAT_EQ(cell->tile->y, static_cast<float>(cell->CentreY()));
  }
  EXPECT_EQ(Cell(2)->wordIndex, 1);
  EXPECT_EQ(Cell(7)->wordIndex, 1);
  EXPECT_EQ(Cell(8)->wordIndex, 2);
  EXPECT_TRUE(field.IsSolved());

  // A field narrower than a cell puts each letter on a line of its own, and
  // odd remainders are halved toward minus infinity.
  Make(L"XYZ", 50, 100);
  ASSERT_EQ(field.lines.size(), 3u);
  EXPECT_EQ(Rect4(Cell(0)), "-11,-58,61,14");
  // Blanks only: nothing at all.
  Make(L" \r\n\t ");
  EXPECT_TRUE(field.cells.empty());
  EXPECT_TRUE(field.lines.empty());
  EXPECT_TRUE(field.IsSolved());
}

TEST_F(WordsFieldTest, ShuffleMovesEveryLetterOutOfPlaceWhereItCan) {
  for (uint32_t seed : {1u, 2u, 3u, 77u}) {
    SeedRandom(seed);
    Make(L"MAPLE A ZZZ BANANA");
    field.Shuffle();
    field.RefreshTiles();
    const std::string tiles = Tiles();
    // Words keep their letters; one-letter and all-equal words stay right.
    std::string maple = tiles.substr(0, 5), banana = tiles.substr(12);
    std::sort(maple.begin(), maple.end());
    std::sort(banana.begin(), banana.end());
    EXPECT_EQ(maple, "AELMP");
    EXPECT_EQ(banana, "AAABNN");
    EXPECT_EQ(tiles.substr(5, 7), " A ZZZ ") << tiles;
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(Cell(i)->IsCorrect()) << seed << " " << tiles;
    EXPECT_FALSE(field.IsSolved());
    for (const auto& cell : field.cells) {
      EXPECT_EQ(cell->tile->cell, cell.get());
      EXPECT_FLOAT_EQ(cell->tile->x, static_cast<float>(cell->CentreX()));
      EXPECT_FALSE(cell->tile->IsFlying());
    }
  }
  // A word whose letters cannot all leave their places: the shuffle gives
  // up after 50 draws and keeps what it has.
  Make(L"AAB");
  field.Shuffle();
  EXPECT_EQ(Tiles(), "BAA");
}

TEST_F(WordsFieldTest, PressesSelectAndSwapInsideAWord) {
  Make(L"AB CD");
  // Another word moves the selection; the selected cell again clears it
  // without an event; nothing outside the cells.
  Press(Cell(0));
  Press(Cell(2));
  Press(Cell(2));
  field.MouseDown(0, 0, 0, 1);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"event 2 A", "event 2 C"}));
  EXPECT_EQ(field.selected, nullptr);

  // A swap: flights begin, the swap, the selection cleared; the end of all
  // flights comes once, after both tiles have landed.
  recorder.log.clear();
  field.hintSource = Cell(0);
  field.hintTarget = Cell(1);
  Press(Cell(2));
  Press(Cell(3));
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"event 2 C", "event 1", "event 3 D C", "event 2"}));
  EXPECT_EQ(field.hintSource, nullptr);
  EXPECT_EQ(field.hintTarget, nullptr);
  EXPECT_EQ(field.moving, 2);
  EXPECT_EQ(Tiles(), "AB DC");
  EXPECT_TRUE(Cell(2)->tile->IsFlying());
  recorder.log.clear();
  // 72 pixels at -0.3 px/ms and 0.005 px/ms^2 take 240 ms.
  Run(230);
  EXPECT_TRUE(recorder.log.empty());
  Run(20);
  EXPECT_EQ(recorder.log, std::vector<std::string>{"event 0"});
  EXPECT_EQ(field.moving, 0);
  EXPECT_FLOAT_EQ(Cell(2)->tile->x, static_cast<float>(Cell(2)->CentreX()));
  EXPECT_FLOAT_EQ(Cell(3)->tile->x, static_cast<float>(Cell(3)->CentreX()));
  // Landed tiles wobble.
  EXPECT_TRUE(Cell(2)->tile->wobble.is_running());
  Run(2000);
  EXPECT_EQ(recorder.log.size(), 1u);
}

TEST_F(WordsFieldTest, ATileSentOnWhileItFliesEndsItsFlightsOnce) {
  Make(L"ABC");
  Press(Cell(0));
  Press(Cell(1));  // B <-> A, both flying
  Run(30);
  Press(Cell(1));
  Press(Cell(2));  // the flying A goes on to the last cell, C flies in
  EXPECT_EQ(Tiles(), "BCA");
  EXPECT_EQ(field.moving, 3);
  recorder.log.clear();
  Run(3000);
  EXPECT_EQ(recorder.log, std::vector<std::string>{"event 0"});
  EXPECT_EQ(field.moving, 0);
  for (const auto& tile : field.tiles) EXPECT_FALSE(tile->IsFlying());
}

TEST_F(WordsFieldTest, CellEdgesBelongToBothNeighboursForHoverAndToTheFirstForPresses) {
  Make(L"ABC");
  const int edgeX = Cell(0)->right, y = Cell(0)->CentreY();
  field.MouseMove(edgeX, y);
  EXPECT_TRUE(Cell(0)->hover);
  EXPECT_TRUE(Cell(1)->hover);
  EXPECT_FALSE(Cell(2)->hover);
  EXPECT_TRUE(Cell(0)->tile->wobble.is_running());
  EXPECT_TRUE(Cell(1)->tile->wobble.is_running());
  field.MouseDown(edgeX, y, 0, 1);
  EXPECT_EQ(field.selected, Cell(0));
  // The selected cell's tile does not wobble under the pointer.
  Run(1500);
  field.MouseMove(Cell(0)->CentreX(), y);
  EXPECT_FALSE(Cell(0)->tile->wobble.is_running());
  EXPECT_FALSE(Cell(1)->hover);
}

TEST_F(WordsFieldTest, TheHintPointsAMisplacedTileToItsPlace) {
  Make(L"Q AB CAT");
  EXPECT_FALSE(field.FindHint());  // solved
  // C A T -> T C A: the first wrong cell holds T, which belongs in the last.
  std::swap(Cell(3)->tile, Cell(5)->tile);
  std::swap(Cell(4)->tile, Cell(5)->tile);
  for (size_t i = 3; i < 6; ++i) Cell(i)->tile->cell = Cell(i);
  ASSERT_EQ(Tiles(), "Q AB TCA");
  Press(Cell(1));
  EXPECT_TRUE(field.FindHint());
  EXPECT_EQ(field.hintSource, Cell(3));
  EXPECT_EQ(field.hintTarget, Cell(5));
  EXPECT_EQ(field.selected, nullptr);

  // Nothing misplaced: both cleared, the selection kept.
  Make(L"AB");
  Press(Cell(0));
  field.hintSource = Cell(0);
  field.hintTarget = Cell(1);
  EXPECT_FALSE(field.FindHint());
  EXPECT_EQ(field.hintSource, nullptr);
  EXPECT_EQ(field.hintTarget, nullptr);
  EXPECT_EQ(field.selected, Cell(0));
}

TEST_F(WordsFieldTest, CellsAreDrawnByTheirStateAndCentredInTheirCell) {
  Make(L"AB");
  auto strip = KiteTest::MakeImage(4 * 60, 60, 0xFFFFFFFFu);
  strip->mNumCols = 4;
  field.cellImage = strip.get();
  std::swap(Cell(0)->tile, Cell(1)->tile);
  Cell(0)->tile->cell = Cell(0);
  Cell(1)->tile->cell = Cell(1);
  Cell(1)->tile->letter = L'B';  // right again in the second cell
  Cell(1)->hover = true;
  KiteTest::RecordingImage dest(400, 300);
  Graphics g(&dest);
  field.Draw(&g);
  ASSERT_EQ(dest.calls.size(), 2u);
  // A wrong cell shows cel 0, a right one under the pointer cel 3, both
  // with the 60-pixel cel centred in the 72-pixel cell.
  const std::string first = "Blt " + std::to_string(Cell(0)->left + 6) + "," + std::to_string(Cell(0)->top + 6) +
                            " (0,0,60,60)";
  const std::string second = "Blt " + std::to_string(Cell(1)->left + 6) + "," + std::to_string(Cell(1)->top + 6) +
                             " (180,0,60,60)";
  EXPECT_EQ(dest.calls[0].rfind(first, 0), 0u) << dest.calls[0];
  EXPECT_EQ(dest.calls[1].rfind(second, 0), 0u) << dest.calls[1];
}

TEST(WordsLevel, ReadsTheTextKeyAndTheTaskAndForgetsThemOnTheNextLoad) {
  WordsLevel level;
  const std::string first = R"(<level task="IDS_TASK" name="x" text="IDS_PHRASE"><text>no</text><task/></level>)";
  ASSERT_TRUE(level.LoadFromMemory(first.data(), first.size(), "a.xml"));
  EXPECT_EQ(level.GetText(), "IDS_PHRASE");
  EXPECT_EQ(level.GetTask(), "IDS_TASK");
  const std::string second = R"(<level text="IDS_OTHER"/>)";
  ASSERT_TRUE(level.LoadFromMemory(second.data(), second.size(), "b.xml"));
  EXPECT_EQ(level.GetText(), "IDS_OTHER");
  EXPECT_EQ(level.GetTask(), "");
  EXPECT_FALSE(level.Load("no/such/words/level.xml"));
  EXPECT_EQ(level.GetText(), "");
}

}  // namespace
