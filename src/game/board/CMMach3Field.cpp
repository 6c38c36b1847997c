/*
 * Implements the chain-rule board. Pressing a piece starts a chain in mChain, and dragging across
 * neighbouring pieces of the chain's kind extends it, with wildcards fitting any kind. Dragging
 * back onto an earlier link cuts the links after it. Releasing after a drag, or pressing the last
 * link again, collects a chain of three or more. mChainKind points at the first non-wildcard link,
 * and chained pieces carry FLAG_CHAINED and FLAG_HELD until collected or released; the move check
 * flood-fills same-kind groups into mHintGroup, which is drawn as the hint.
 */
#include "game/board/CMMach3Field.h"

#include <algorithm>
#include <cmath>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "game/board/ShapeGravity.h"

namespace Kite {

namespace {
constexpr int32_t kNoKind = -1;
}  // namespace

CMMach3Field::CMMach3Field(Mach3FieldListener* listener) : Mach3Field(listener) {}

CMMach3Field::~CMMach3Field() = default;

void CMMach3Field::Layout() {
  Mach3Field::Layout();
  mChain.clear();
}

void CMMach3Field::ClearSpawnPoints() {
  Mach3Field::ClearSpawnPoints();
  mChain.clear();
  mChainKind = nullptr;
  mHintGroup.clear();
}

void CMMach3Field::OnElementRemoved(CFieldElement* element) {
  // A piece leaving the board leaves every list that points at it.
  mChain.erase(std::remove(mChain.begin(), mChain.end(), element), mChain.end());
  mHintGroup.erase(std::remove(mHintGroup.begin(), mHintGroup.end(), element), mHintGroup.end());
  if (mChainKind == element) mChainKind = nullptr;
  Mach3Field::OnElementRemoved(element);
}

CFieldCell* CMMach3Field::FindCellAt(int x, int y) {
  GridPoint cell;
  Grid()->pixel_to_cell(cell, GridPoint{x, y});
  return GetCell(cell);
}

bool CMMach3Field::CanChain(CFieldElement* piece) const {
  // A frozen piece may be chained here; a moving, blocked or never-matching piece may not.
  return piece != nullptr && !piece->IsBusy() && !piece->IsBlocked() &&
         !piece->HasKindFlag(CFieldElement::KIND_NO_MATCH);
}

// ---------------------------------------------------------------- input

void CMMach3Field::MouseDown(int x, int y, int button, int) {
  if (HasFlag(BOARD_INPUT_LOCKED)) return;
  // Press and drag state are reset on every press, whatever the button.
  mPressed = false;
  mDragged = false;
  if (button != 0) return;
  CFieldCell* cell = FindCellAt(x, y);
  // mPressed is set only when the press joined or kept the chain, and without it later drags do
  // nothing.
  if (cell != nullptr && ExtendChain(cell)) mPressed = true;
}

void CMMach3Field::MouseDrag(int x, int y) {
  Mach3Field::MouseDrag(x, y);
  if (HasFlag(BOARD_INPUT_LOCKED) || !mPressed) return;
  CFieldCell* cell = FindCellAt(x, y);
  if (cell != nullptr && DragChain(cell)) mDragged = true;
}

void CMMach3Field::MouseUp(int, int, int, int) {
  if (HasFlag(BOARD_INPUT_LOCKED)) return;
  mPressed = false;
  // Release collects only after a drag changed the chain. A plain press leaves the chain held, so
  // later presses can still extend it.
  if (mDragged) {
    mDragged = false;
    CollectChain();
  }
}

bool CMMach3Field::ExtendChain(CFieldCell* cell) {
  CFieldElement* piece = cell->element;
  if (!CanChain(piece)) return false;
  // A piece that does not fit the chain's end starts a new chain. The old chain is released first,
  // and TryAppend always accepts the piece into an empty chain.
  if (!piece->HasStateFlag(CFieldElement::FLAG_CHAINED)) {
    if (TryAppend(piece)) return true;
    CancelSelection();
    TryAppend(piece);
    return true;
  }
  // Pressing the last link collects the chain. The result is true only when the chain was shorter
  // than three and stays held, so a drag may continue; pressing an earlier link only allows a
  // later drag to cut back to it.
  if (!mChain.empty() && mChain.back() == piece) return !CollectChain();
  return true;
}

bool CMMach3Field::DragChain(CFieldCell* cell) {
  CFieldElement* piece = cell->element;
  if (!CanChain(piece)) return false;
  if (!piece->HasStateFlag(CFieldElement::FLAG_CHAINED)) return TryAppend(piece);
  if (mChain.empty() || mChain.back() == piece) return false;
  const auto at = std::find(mChain.begin(), mChain.end(), piece);
  if (at == mChain.end()) return false;
  // The pieces after it leave the chain, in chain order.
  const std::vector<CFieldElement*> leaving(at + 1, mChain.end());
  // The chain is cut before OnElementReleased runs, so the gravity it applies already sees the
  // shortened chain.
  mChain.erase(at + 1, mChain.end());
  for (CFieldElement* p : leaving) {
    p->SetStateFlag(CFieldElement::FLAG_CHAINED, false);
    p->SetStateFlag(CFieldElement::FLAG_HELD, false);
    if (mChainKind == p) mChainKind = nullptr;
    OnElementReleased(p);
  }
  return true;
}

bool CMMach3Field::TryAppend(CFieldElement* piece) {
  const bool wild = piece->HasKindFlag(CFieldElement::KIND_WILDCARD);
  if (mChain.empty()) {
    mChainKind = nullptr;
  } else {
    CFieldElement* last = mChain.back();
    // Each new link must be a grid neighbour of the last one, and a non-wildcard must also match
    // the kind holder's kind.
    if (last->cell == nullptr || piece->cell == nullptr || !Grid()->is_neighbour(last->cell->Pos(), piece->cell->Pos()))
      return false;
    if (!wild && mChainKind != nullptr && piece->kind != mChainKind->kind) return false;
  }
  // A chain of wildcards alone has no kind, so the first non-wildcard added sets it.
  if (mChainKind == nullptr && !wild) mChainKind = piece;
  return AppendToChain(piece);
}

bool CMMach3Field::AppendToChain(CFieldElement* piece) {
  // Refusing chained pieces keeps each piece in the chain at most once.
  if (piece == nullptr || piece->HasStateFlag(CFieldElement::FLAG_CHAINED)) return false;
  piece->SetStateFlag(CFieldElement::FLAG_CHAINED, true);
  piece->SetStateFlag(CFieldElement::FLAG_HELD, true);
  mChain.push_back(piece);
  NotifySelectionChanged(piece);
  return true;
}

bool CMMach3Field::CancelSelection() {
  // False means there was no chain to let go.
  if (mChain.empty()) return false;
  mChainKind = nullptr;
  const std::vector<CFieldElement*> leaving(mChain);
  mChain.clear();
  for (CFieldElement* p : leaving) {
    p->SetStateFlag(CFieldElement::FLAG_CHAINED, false);
    p->SetStateFlag(CFieldElement::FLAG_HELD, false);
    OnElementReleased(p);
  }
  return true;
}

void CMMach3Field::OnElementReleased(CFieldElement* element) {
  // A released piece only triggers gravity. Unlike the swap board, no match is tested on release.
  if (element != nullptr) ApplyGravity();
  Mach3Field::OnElementReleased(element);
}

bool CMMach3Field::CollectChain() {
  // Example: a chain of 2 stays held and false is returned. A chain of 7 gets one coin from
  // BonusForChain, carried by the first piece that ResolveElement accepts.
  if (mChain.size() < 3) return false;
  const int32_t length = static_cast<int32_t>(mChain.size());
  int32_t bonus = BonusForChain(length);
  const std::vector<CFieldElement*> chain(mChain);
  mChain.clear();
  mChainKind = nullptr;
  for (CFieldElement* piece : chain) {
    piece->SetStateFlag(CFieldElement::FLAG_CHAINED, false);
    piece->SetStateFlag(CFieldElement::FLAG_HELD, false);
    if (ResolveElement(piece) && bonus != 0) {
      piece->SetStateFlag(CFieldElement::FLAG_PENDING_BONUS, true);
      piece->bonusKind = bonus;
      bonus = 0;
    }
  }
  NotifyGroupCollected(length);
  return true;
}

// Lengths up to 5 give nothing, 6 to 8 give one coin, 9 and 10 give two, and 11 or more give
// three.
int32_t CMMach3Field::BonusForChain(int32_t length) {
  if (length <= 5) return 0;
  if (length <= 8) return KIND_1COIN;
  if (length <= 10) return KIND_2COIN;
  return KIND_3COIN;
}

// ---------------------------------------------------------------- moves

bool CMMach3Field::JoinGroup(std::vector<CFieldElement*>& list, CFieldCell* cell, int32_t& kind) {
  if (cell == nullptr) return false;
  CFieldElement* piece = cell->element;
  // A wildcard cannot start a group, because it has no kind to pass on, but it joins a group
  // already begun. FLAG_VISITED keeps each piece in one group until ClearGroupMarks.
  if (piece == nullptr || piece->HasStateFlag(CFieldElement::FLAG_VISITED) || piece->IsBlocked() ||
      piece->HasKindFlag(CFieldElement::KIND_NO_MATCH))
    return false;
  const bool wild = piece->HasKindFlag(CFieldElement::KIND_WILDCARD);
  if (kind == kNoKind) {
    if (wild) return false;
    kind = piece->kind;
  }
  if (!wild && piece->kind != kind) return false;
  piece->SetStateFlag(CFieldElement::FLAG_VISITED, true);
  list.push_back(piece);
  return true;
}

int32_t CMMach3Field::CountGroup(std::vector<CFieldElement*>& list, CFieldCell* cell, int32_t kind) {
  // kind is this call's own copy; the first JoinGroup sets it, and it is then shared by the whole
  // fill.
  if (!JoinGroup(list, cell, kind)) return 0;
  // Depth first with a stack of its own (a board of one colour is as deep
  // as it is large): each frame is a piece and the next direction to try,
  // so the pieces join in the order of a recursive walk.
  const grid_base* grid = Grid();
  const int32_t n = grid->direction_count();
  mFillStack.clear();
  mFillStack.push_back({cell->Pos(), 0});
  int32_t count = 1;
  while (!mFillStack.empty()) {
    FillFrame& top = mFillStack.back();
    if (top.next == n) {
      mFillStack.pop_back();
      continue;
    }
    GridPoint p;
    // next is advanced before any push, because push_back can reallocate mFillStack and leave top
    // dangling.
    grid->neighbour(p, top.cell, top.next++);
    if (JoinGroup(list, GetCell(p), kind)) {
      ++count;
      mFillStack.push_back({p, 0});
    }
  }
  // The count includes the start piece and equals the number of pieces this call added to list.
  return count;
}

void CMMach3Field::ClearGroupMarks() {
  // Only pieces listed in mHintGroup are unmarked, so every fill must build into that list.
  for (CFieldElement* p : mHintGroup) p->SetStateFlag(CFieldElement::FLAG_VISITED, false);
  mHintGroup.clear();
}

bool CMMach3Field::HasMoves() {
  if (Elements().empty()) return false;
  ClearGroupMarks();
  for (CFieldElement& e : Elements()) {
    if (e.cell == nullptr) continue;
    // A group of three or more proves a move exists. Its pieces stay marked in mHintGroup as the
    // drawn hint, while smaller groups are unmarked before the next start.
    if (CountGroup(mHintGroup, e.cell, kNoKind) >= 3) return true;
    ClearGroupMarks();
  }
  return false;
}

void CMMach3Field::ClearHint() { ClearGroupMarks(); }

void CMMach3Field::OnMoving() {
  ClearGroupMarks();
  Mach3Field::OnMoving();
}

// ---------------------------------------------------------------- drawing

float CMMach3Field::ArrowAngle(int32_t dx, int32_t dy) {
  const float fx = static_cast<float>(dx);
  const float fy = static_cast<float>(dy);
  const float length = std::sqrt(fx * fx + fy * fy);
  if (length == 0.0f) return 0.0f;
  // acos yields 0 to pi, and for dy > 0 the angle is taken back from 2 pi. Example: (1, 0) gives
  // 0, (0, -1) gives about 1.57, and (0, 1) gives about 4.71.
  const float a = std::acos(fx / length);
  return dy > 0 ? 6.2831855f - a : a;
}

void CMMach3Field::Draw(Graphics* g) {
  Mach3Field::Draw(g);
  Image* hint = images[IMAGE_HINT];
  if (hint != nullptr && HasFlag(BOARD_SETTLED) && hintTimer.is_running()) {
    for (CFieldElement* p : mHintGroup) {
      const MoverPoint pos = p->GetPosition();
      g->DrawImage(hint, static_cast<int>(pos.x) - hint->GetWidth() / 2, static_cast<int>(pos.y) - hint->GetHeight() / 2);
    }
  }
  // Chains of two or fewer, too short to collect, get the bad-selection mark.
  Image* mark = images[mChain.size() <= 2 ? IMAGE_BAD_SELECTION : IMAGE_GOOD_SELECTION];
  Image* arrow = images[IMAGE_ARROW];
  int px = 0;
  int py = 0;
  for (size_t i = 0; i < mChain.size(); ++i) {
    const MoverPoint pos = mChain[i]->GetPosition();
    const int x = static_cast<int>(pos.x);
    const int y = static_cast<int>(pos.y);
    if (mark != nullptr) g->DrawImage(mark, x - mark->GetCelWidth() / 2, y - mark->GetCelHeight() / 2);
    if (arrow != nullptr && i > 0) {
      // Each arrow sits halfway between consecutive links and points from the earlier to the
      // later. Halving keeps the direction, up to integer rounding.
      const int dx = (x - px) / 2;
      const int dy = (y - py) / 2;
      g->DrawImageRotated(arrow, px + dx - arrow->GetCelWidth() / 2, py + dy - arrow->GetCelHeight() / 2,
                          ArrowAngle(dx, dy));
    }
    px = x;
    py = y;
  }
}

// ---------------------------------------------------------------- shapes

CMQuadMach3Field::CMQuadMach3Field(Mach3FieldListener* listener) : CMMach3Field(listener) {
  SetGrid(CELL_QUAD, kQuadCellSize);
}

CMRhombMach3Field::CMRhombMach3Field(Mach3FieldListener* listener) : CMMach3Field(listener) {
  SetGrid(CELL_RHOMB, kRhombChainCellSize);
}

// Rhombic and hexagonal chain boards use their shape's own gravity.
bool CMRhombMach3Field::ApplyGravity() { return ApplyRhombGravity(*this); }

CMHexMach3Field::CMHexMach3Field(Mach3FieldListener* listener) : CMMach3Field(listener) {
  SetGrid(CELL_HEX, kHexCellSize);
}

bool CMHexMach3Field::ApplyGravity() { return ApplyHexGravity(*this); }

}  // namespace Kite
