// The playing area of the word game: a phrase laid out as a grid of cells,
// one per character, each holding a letter tile. The tiles of every word are
// shuffled among that word's cells; the player selects a cell and then
// another of the same word, and the two tiles fly to each other's cell. The
// phrase is solved when every cell holds the tile of its own letter.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/Geometry.h"
#include "ui/WidgetEx.h"
#include "util/Movers.h"

namespace Kite {

class Image;
class WordElement;

class WordElementListener {
 public:
  virtual void OnMoveStarted(WordElement* tile) = 0;
  virtual void OnMoveEnded(WordElement* tile) = 0;

 protected:
  ~WordElementListener() = default;
};

enum WordsFieldEvent : int32_t {
  WORDS_FLIGHTS_ENDED = 0,
  WORDS_FLIGHTS_BEGUN = 1,
  WORDS_SELECTION_CHANGED = 2,
  WORDS_SWAPPED = 3,
};

class WordsFieldListener {
 public:
  virtual void OnFieldEvent(int32_t event, WordElement* a, WordElement* b) = 0;

 protected:
  ~WordsFieldListener() = default;
};

struct WordsCell;

// One letter tile.
class WordElement : public ravk::time_process_listener<float> {
 public:
  enum : uint32_t { FLAG_FLYING = 1, FLAG_MATRIX = 8 };
  static constexpr float kStartSpeed = -0.3f;
  static constexpr float kAcceleration = 0.005f;
  static const float kWobblePoints[4];

  explicit WordElement(wchar_t letter, WordElementListener* listener);
  virtual ~WordElement();
  WordElement(const WordElement&) = delete;
  WordElement& operator=(const WordElement&) = delete;

  void on_event(int32_t code, ravk::time_process<float>* process) override;
  virtual void Update(float ms);

  void SetPosition(float px, float py);
  void ResetToCell();
  void FlyTo(float tx, float ty);
  void StartWobble();
  void BuildMatrix();
  bool IsFlying() const { return (flags & FLAG_FLYING) != 0; }

  uint32_t flags = 0;
  Matrix3 matrix;
  wchar_t letter;
  WordsCell* cell = nullptr;
  int32_t wordIndex = -1;
  ravk::path_mover1d wobble;
  RapidMover2d flight;
  float x = 0, y = 0;
  WordElementListener* listener;
};

// One cell of the grid.
struct WordsCell {
  wchar_t character = 0;
  bool isLetter = true;
  int32_t wordIndex = 0;
  WordElement* tile = nullptr;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool hover = false;

  bool Contains(int32_t px, int32_t py) const { return px >= left && px <= right && py >= top && py <= bottom; }
  int32_t CentreX() const { return left + (right - left) / 2; }
  int32_t CentreY() const { return top + (bottom - top) / 2; }
  bool IsCorrect() const { return tile != nullptr && tile->letter == character; }
};

class WordsField : public WidgetEx, public WordElementListener {
 public:
  using Letter = WordsCell;
  static constexpr int32_t kCellWidth = 72;
  static constexpr int32_t kCellHeight = 72;
  static constexpr int32_t kGapX = 0;
  static constexpr int32_t kGapY = 0;
  static constexpr int32_t kWordGap = 20;
  static constexpr int32_t kShuffleDraws = 50;

  WordsField();
  ~WordsField() override;

  void Layout();
  void Shuffle();
  void RefreshTiles();
  bool IsSolved() const;
  bool FindHint();
  // Empties the field: no text, no cells, no tiles.
  void ClearAll();

  void Update() override;
  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  void MouseMove(int mx, int my) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;
  void OnLoaded() override;

  void OnMoveStarted(WordElement* tile) override;
  void OnMoveEnded(WordElement* tile) override;

  // The first cell (in creation order) holding the point, or null.
  WordsCell* CellAt(int32_t px, int32_t py);

  Image* cellImage = nullptr;
  Image* selectorImage = nullptr;
  Image* arrowImage = nullptr;
  FontRef font;
  std::wstring text;
  std::vector<std::unique_ptr<WordElement>> tiles;
  std::vector<std::unique_ptr<WordsCell>> cells;
  std::map<int32_t, std::vector<WordsCell*>> words;
  std::map<int32_t, std::vector<WordsCell*>> lines;
  WordsCell* hintSource = nullptr;
  WordsCell* hintTarget = nullptr;
  WordsCell* selected = nullptr;
  int32_t moving = 0;
  WordsFieldListener* listener = nullptr;

 private:
  void Notify(int32_t event, WordElement* a, WordElement* b);
  // Top-left of the cell image's cel inside a cell.
  void CelOrigin(const WordsCell& cell, int32_t* px, int32_t* py) const;
};

}  // namespace Kite
