/*
 * Lays out a phrase as a grid of cells, one per non-blank character, each holding a letter tile
 * that can wobble and fly. Layout builds the cells and tiles, groups them by word and by line, and
 * centres each line. Shuffle then scrambles tiles within each word. A click selects a cell, and a
 * second click in the same word swaps the two tiles, which fly to their new cells. Tiles report
 * the start and end of each flight back to the field, which counts them in `moving` and tells its
 * own listener when the first flight begins and the last one ends.
 */
#include "game/words/WordsField.h"

#include <cmath>
#include <utility>

#include "app/KiteAppBase.h"
#include "graphics/DrawHelpers.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"
#include "util/Random.h"

namespace Kite {

namespace {

// Length of one wobble, handed to wobble.start; Update advances the movers in milliseconds.
constexpr float kWobbleTime = 1000.0f;
// Scales the wobble value into radians. The path points 1, -0.5, 0.25, 0 swing the tile by at most
// 0.2 rad and settle it back at 0.
constexpr float kWobbleAngle = 0.2f;

// Only these characters separate words; every other character, punctuation included, gets its own
// cell.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\n' || c == L'\t' || c == L'\r'; }

// Swaps the tiles of two cells and re-points each tile's back link, so that cell->tile->cell
// returns to the same cell. Positions are left alone: callers either reset the tiles or fly them.
void ExchangeTiles(WordsCell* a, WordsCell* b) {
  std::swap(a->tile, b->tile);
  a->tile->cell = a;
  b->tile->cell = b;
}

}  // namespace

// ---- WordElement

const float WordElement::kWobblePoints[4] = {1.0f, -0.5f, 0.25f, 0.0f};

// Both movers report to this element through on_event. The wobble follows the four kWobblePoints.
WordElement::WordElement(wchar_t aLetter, WordElementListener* aListener) : letter(aLetter), listener(aListener) {
  wobble.points = kWobblePoints;
  wobble.pointCount = 4;
  wobble.listener = this;
  flight.listener = this;
}

// Detaches the element from both movers before its members are torn down.
WordElement::~WordElement() {
  wobble.listener = nullptr;
  flight.listener = nullptr;
}

// Any step or stop of either mover marks the matrix stale. Only the flight mover changes the
// position and the flying state.
void WordElement::on_event(int32_t code, ravk::time_process<float>* process) {
  using tp = ravk::time_process<float>;
  if (code == tp::EVENT_STEP || code == tp::EVENT_STOP) flags |= FLAG_MATRIX;
  if (process != &flight) return;
  switch (code) {
    case tp::EVENT_START:
      // A tile sent off again while it flies is one flight, not two: the
      // field counts each flying tile once, so its flights can all end.
      if (IsFlying()) return;
      flags |= FLAG_FLYING;
      if (listener != nullptr) listener->OnMoveStarted(this);
      break;
    case tp::EVENT_STEP:
      // x and y are what BuildMatrix reads, so each step copies the mover's position into them.
      x = flight.position.x;
      y = flight.position.y;
      break;
    case tp::EVENT_STOP:
      x = flight.position.x;
      y = flight.position.y;
      // The flag is cleared before OnMoveEnded because the field calls StartWobble from there, and
      // StartWobble returns early while a tile is flying.
      flags &= ~static_cast<uint32_t>(FLAG_FLYING);
      if (listener != nullptr) listener->OnMoveEnded(this);
      break;
    default:
      break;
  }
}

// Events fired inside advance only set FLAG_MATRIX, so the matrix is rebuilt at most once per
// update, however many events fired.
void WordElement::Update(float ms) {
  wobble.advance(ms);
  flight.advance(ms);
  if (flags & FLAG_MATRIX) {
    BuildMatrix();
    flags &= ~static_cast<uint32_t>(FLAG_MATRIX);
  }
}

// Jumps to the point with no flight. The flight mover is moved too, so a later FlyTo starts from
// here. The matrix is only marked stale and is rebuilt by Update or BuildMatrix.
void WordElement::SetPosition(float px, float py) {
  x = px;
  y = py;
  flight.SetPosition(px, py);
  flags |= FLAG_MATRIX;
}

// Does nothing for a tile without a cell.
void WordElement::ResetToCell() {
  if (cell != nullptr) SetPosition(static_cast<float>(cell->CentreX()), static_cast<float>(cell->CentreY()));
}

// The mover is first synced to the tile's current x, y so the flight starts where the tile is
// drawn, not where an earlier flight left the mover.
void WordElement::FlyTo(float tx, float ty) {
  flight.SetPosition(x, y);
  flight.MoveToWithSpeed(tx, ty, kStartSpeed, kAcceleration);
}

// Hovering over a tile that is already wobbling or flying does not restart the wobble.
void WordElement::StartWobble() {
  if (IsFlying() || wobble.is_running()) return;
  wobble.start(kWobbleTime);
}

// The rotation comes before the translation, so the glyph pivots on its own centre and then sits
// at x, y.
void WordElement::BuildMatrix() {
  matrix.LoadIdentity();
  matrix.RotateRad(kWobbleAngle * wobble.value());
  matrix.Translate(x, y);
}

// ---- WordsField

WordsField::WordsField() = default;

// Each tile's listener is cleared so that no flight still running reports to the field.
WordsField::~WordsField() {
  // Tiles may still be flying: nothing reports to the field any more.
  for (auto& tile : tiles) tile->listener = nullptr;
}

// Draw checks each of these resources and skips any that came back null.
void WordsField::OnLoaded() {
  WidgetEx::OnLoaded();
  cellImage = LookupImage("IMAGE_WORDS_CELL");
  selectorImage = LookupImage("IMAGE_WORDS_SELLECTOR");
  arrowImage = LookupImage("IMAGE_HINT_ARROW");
  font = LookupFont("FONT_TEXT_BIG");
}

// Layout of an empty text drops every cell, tile, word and line.
void WordsField::ClearAll() {
  text.clear();
  Layout();
}

// Breaks lines greedily in unshifted coordinates and then centres the block. Selection, hint and
// the flight count are reset first because they refer to cells and flights that are about to be
// destroyed.
void WordsField::Layout() {
  selected = nullptr;
  hintSource = hintTarget = nullptr;
  // Tiles in flight are destroyed, so their landings would never bring the count back to zero.
  moving = 0;
  for (auto& tile : tiles) tile->listener = nullptr;
  cells.clear();
  tiles.clear();
  words.clear();
  lines.clear();

  int32_t penX = 0, penY = 0, line = 0;
  auto newLine = [&] {
    penY += kGapY + kCellHeight;
    penX = 0;
    ++line;
  };
  int32_t wordIndex = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) break;
    size_t end = pos;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const int64_t length = static_cast<int64_t>(end - pos);
    // A word that does not fit moves to a new line unless the line is still empty. For example,
    // with width 500, penX 300 and a 4-letter word, 288 + 300 = 588 > 500, so the word wraps.
    if (kCellWidth * length + penX > width && penX != 0) newLine();
    for (size_t i = pos; i < end; ++i) {
      penX += kGapX;
      auto cell = std::make_unique<WordsCell>();
      cell->character = text[i];
      cell->wordIndex = wordIndex;
      cell->left = penX;
      cell->top = penY;
      cell->right = penX + kCellWidth;
      cell->bottom = penY + kCellHeight;
      auto tile = std::make_unique<WordElement>(text[i], this);
      tile->cell = cell.get();
      tile->wordIndex = wordIndex;
      cell->tile = tile.get();
      tile->ResetToCell();
      words[wordIndex].push_back(cell.get());
      lines[line].push_back(cell.get());
      cells.push_back(std::move(cell));
      tiles.push_back(std::move(tile));
      penX += kCellWidth;
      // Breaks inside a word when the next cell would not fit. For example, with width 216 and two
      // cells placed, penX is 144, and 72 + 144 + 0 >= 216 sends the third letter to the next
      // line.
      if (i + 1 != end && kCellWidth + penX + kGapX >= width) newLine();
    }
    // The word gap is added after every word, including the last one on a line. The next word's
    // fit test counts it.
    penX += kWordGap;
    ++wordIndex;
    pos = end;
  }
  if (lines.empty()) return;
  // Lines are keyed in order, so the last entry holds the lowest bottom. One dy centres the whole
  // block vertically.
  const int32_t bottom = lines.rbegin()->second.back()->bottom;
  for (auto& [index, lineCells] : lines) {
    const int32_t right = lineCells.back()->right;
    // Lines start at x 0, so right is the line's width and each line is centred on its own. For
    // example, width 800 and right 452 give dx = 348 >> 1 = 174.
    const int32_t dx = (width - right) >> 1;
    const int32_t dy = (height - bottom) >> 1;
    for (WordsCell* cell : lineCells) {
      cell->left += dx;
      cell->right += dx;
      cell->top += dy;
      cell->bottom += dy;
      // Tiles were placed before the shift, so they are put back on their moved cells.
      cell->tile->ResetToCell();
    }
  }
}

// Within each word, walks the positions in order and swaps each one with a drawn partner. A draw
// is rejected if it picks the same cell or if the swap would leave either cell holding its own
// letter. Words of one cell are skipped.
void WordsField::Shuffle() {
  for (auto& [index, wordCells] : words) {
    const size_t n = wordCells.size();
    if (n < 2) continue;
    int32_t draws = 0;
    for (size_t pos = 0; pos < n;) {
      const size_t r = static_cast<size_t>(RandInt(static_cast<uint32_t>(n)));
      // The counter is checked before the test, so the 50th draw in a row without a swap gives up
      // on that word, and the rest of it stays as it is. For example, in "AA" every draw is
      // rejected. Each swap resets the count.
      if (++draws >= kShuffleDraws) break;
      WordsCell* current = wordCells[pos];
      WordsCell* drawn = wordCells[r];
      if (r == pos || current->character == drawn->tile->letter || drawn->character == current->tile->letter)
        continue;
      ExchangeTiles(current, drawn);
      // The tiles jump to their new cells without flying.
      current->tile->ResetToCell();
      drawn->tile->ResetToCell();
      ++pos;
      draws = 0;
    }
  }
}

// SetPosition only marks matrices stale. Rebuilding them here lets the first Draw after Layout and
// Shuffle show every tile on its cell without waiting for an Update.
void WordsField::RefreshTiles() {
  for (auto& tile : tiles) tile->BuildMatrix();
}

// An empty field counts as solved.
bool WordsField::IsSolved() const {
  for (const auto& cell : cells)
    if (!cell->IsCorrect()) return false;
  return true;
}

// Takes the first misplaced cell of a word as the source and looks for a later misplaced cell
// whose character is the source's tile letter. All cells before the source are correct, so no
// earlier match can exist. For example, with "CAT" holding A, C, T, the source is cell 0 and the
// target is cell 1. If a word's first source has no target, the search moves on to the next word.
bool WordsField::FindHint() {
  for (auto& [index, wordCells] : words) {
    if (wordCells.size() < 2) continue;
    WordsCell* source = nullptr;
    wchar_t wanted = 0;
    for (WordsCell* cell : wordCells) {
      if (source == nullptr) {
        if (!cell->IsCorrect()) {
          source = cell;
          wanted = cell->tile->letter;
        }
      } else if (cell->character == wanted && !cell->IsCorrect()) {
        hintSource = source;
        hintTarget = cell;
        selected = nullptr;
        return true;
      }
    }
  }
  // With no hint found, any arrow still showing is removed.
  hintSource = hintTarget = nullptr;
  return false;
}

WordsCell* WordsField::CellAt(int32_t px, int32_t py) {
  for (auto& cell : cells)
    if (cell->Contains(px, py)) return cell.get();
  return nullptr;
}

void WordsField::Notify(int32_t event, WordElement* a, WordElement* b) {
  if (listener != nullptr) listener->OnFieldEvent(event, a, b);
}

// A click on the selected cell deselects it. A click in the same word as the selection swaps the
// two tiles. Any other cell becomes the new selection.
void WordsField::MouseDown(int mx, int my, int /*button*/, int /*clickCount*/) {
  WordsCell* cell = CellAt(mx, my);
  if (cell == nullptr) return;
  if (cell == selected) {
    // Deselecting this way sends no notification.
    selected = nullptr;
    return;
  }
  if (selected != nullptr && selected->wordIndex == cell->wordIndex) {
    WordsCell* previous = selected;
    // Tiles are swapped in the data at once, so IsCorrect and IsSolved already see the new state
    // while the tiles are still flying.
    ExchangeTiles(previous, cell);
    previous->tile->FlyTo(static_cast<float>(previous->CentreX()), static_cast<float>(previous->CentreY()));
    cell->tile->FlyTo(static_cast<float>(cell->CentreX()), static_cast<float>(cell->CentreY()));
    Notify(WORDS_SWAPPED, previous->tile, cell->tile);
    selected = nullptr;
    Notify(WORDS_SELECTION_CHANGED, nullptr, nullptr);
    return;
  }
  selected = cell;
  Notify(WORDS_SELECTION_CHANGED, cell->tile, nullptr);
}

void WordsField::MouseUp(int /*mx*/, int /*my*/, int /*button*/, int /*clickCount*/) {}

void WordsField::MouseMove(int mx, int my) {
  // Hover is recomputed from scratch on every move.
  for (auto& cell : cells) cell->hover = false;
  for (auto& cell : cells) {
    if (!cell->Contains(mx, my)) continue;
    cell->hover = true;
    // The selected cell's tile does not wobble.
    if (cell.get() != selected) cell->tile->StartWobble();
  }
  Invalidate();
}

// The first flight of a batch clears the hint arrow and announces the batch. Later flights only
// add to the count.
void WordsField::OnMoveStarted(WordElement* /*tile*/) {
  if (moving == 0) {
    hintSource = hintTarget = nullptr;
    Notify(WORDS_FLIGHTS_BEGUN, nullptr, nullptr);
  }
  ++moving;
}

void WordsField::OnMoveEnded(WordElement* tile) {
  --moving;
  // The game checks IsSolved on this event, after the last tile has landed.
  if (moving == 0) Notify(WORDS_FLIGHTS_ENDED, nullptr, nullptr);
  tile->StartWobble();
}

void WordsField::Update() {}

// For example, a frame time of 10 and a fraction of 0.5 advance every tile by 5 ms. Without an
// app, 10 is used as the frame time.
void WordsField::UpdateF(float fraction) {
  const float ms = static_cast<float>(gApp != nullptr ? gApp->mFrameTime : 10) * fraction;
  for (auto& tile : tiles) tile->Update(ms);
  Invalidate();
}

// Centres the cel inside the cell. For example, a 72-wide cell and a 64-wide cel give an offset of
// 4. Without a cell image the cel size is 0, so the origin is the cell's top-left.
void WordsField::CelOrigin(const WordsCell& cell, int32_t* px, int32_t* py) const {
  const int32_t celWidth = cellImage != nullptr ? cellImage->GetCelWidth() : 0;
  const int32_t celHeight = cellImage != nullptr ? cellImage->GetCelHeight() : 0;
  *px = cell.left + ((cell.right - cell.left - celWidth) >> 1);
  *py = cell.top + ((cell.bottom - cell.top - celHeight) >> 1);
}

void WordsField::Draw(Graphics* g) {
  if (cellImage != nullptr) {
    for (auto& cell : cells) {
      // Cel 0 is plain, 1 is hovered, 2 is correct and 3 is correct and hovered.
      const int32_t cel = (cell->IsCorrect() ? 2 : 0) + (cell->hover ? 1 : 0);
      int32_t cx = 0, cy = 0;
      CelOrigin(*cell, &cx, &cy);
      g->DrawImageCel(cellImage, cx, cy, cel);
    }
  }
  if (font != nullptr) {
    const Color savedColor = g->GetColor();
    Font* savedFont = g->GetFont();
    g->SetFont(font);
    g->SetColor(Color(109, 37, 0, 255));
    // The letter's line (ascent over descent) is centred on the tile: the
    // text is drawn from its baseline, which lies the ascent below the top.
    const float baseline = static_cast<float>(font->GetAscent() - font->GetHeight() / 2);
    for (auto& tile : tiles) {
      const std::wstring glyph(1, tile->letter);
      // The glyph is drawn through the tile's matrix around its origin. Shifting it left by half
      // its width centres it horizontally and lets it rotate with the wobble.
      DrawStringMatrix(g, glyph, tile->matrix, static_cast<float>(-(font->CharWidth(tile->letter) / 2)), baseline);
    }
    g->SetFont(savedFont);
    g->SetColor(savedColor);
  }
  if (hintSource != nullptr && hintTarget != nullptr) {
    // The bar is 8 px thick and runs along the x axis for the truncated centre-to-centre distance.
    // It is then rotated by the vector's angle and moved to the source centre.
    const float dx = static_cast<float>(hintTarget->CentreX() - hintSource->CentreX());
    const float dy = static_cast<float>(hintTarget->CentreY() - hintSource->CentreY());
    const float length = std::trunc(std::sqrt(dx * dx + dy * dy));
    const float angle = VectorAngle(dx, dy);
    Quad bar;
    bar.corners[0] = {0, -4};
    bar.corners[1] = {length, -4};
    bar.corners[2] = {length, 4};
    bar.corners[3] = {0, 4};
    Matrix3 m;
    m.RotateRad(angle);
    m.Translate(static_cast<float>(hintSource->CentreX()), static_cast<float>(hintSource->CentreY()));
    const Color savedColor = g->GetColor();
    g->SetColor(Color(78, 255, 0, 255));
    FillQuadMatrix(g, m, bar);
    g->SetColor(savedColor);
    // The arrow image is centred on the target and turned by the same angle as the bar.
    if (arrowImage != nullptr)
      g->DrawImageRotated(arrowImage, hintTarget->CentreX() - arrowImage->GetCelWidth() / 2,
                          hintTarget->CentreY() - arrowImage->GetCelHeight() / 2, angle);
  }
  // The selector is drawn last, over the tiles.
  if (selected != nullptr && selectorImage != nullptr) {
    int32_t cx = 0, cy = 0;
    CelOrigin(*selected, &cx, &cy);
    g->DrawImage(selectorImage, cx, cy);
  }
}

}  // namespace Kite
