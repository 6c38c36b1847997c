/*
 * Implements the swap-rule board. Presses and drags select cells and start trial exchanges, which
 * Swap animates and queues in mPendingSwaps. Each Update, ProcessSwaps judges the exchanges whose
 * pieces have stopped: it keeps them when ScanAt finds a run and otherwise swaps the pieces back.
 * CountRun counts runs axis by axis and collects them into the reused mGroups vectors, and
 * ResolveMatches removes them with one coin bonus per long group. Update also rescans the whole
 * board once nothing moves, so runs made by falling pieces are cleared. Hints lay a pattern table
 * over windows whose offsets SetPatterns precomputes from the grid.
 */
#include "game/board/CBMach3Field.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "game/board/ShapeGravity.h"

namespace Kite {

namespace {

constexpr int32_t kNoKind = -1;

// These decode a MovePattern. The destination comes from bits 8..10 and the source from bits
// 11..13, each 0..7, so both always name one of the eight window cells. A mask bit is tested at
// its own index.
int PatternDestination(MovePattern p) { return (p >> 8) & 7; }
int PatternSource(MovePattern p) { return (p >> 11) & 7; }
bool PatternMasked(MovePattern p, int index) { return ((p >> index) & 1) != 0; }

// Windows along two directions of each shape (see CBMach3Field::Orientation).
constexpr CBMach3Field::Orientation kQuadOrientations[2] = {{1, 2}, {2, 1}};
constexpr CBMach3Field::Orientation kRhombOrientations[2] = {{1, 2}, {0, 1}};
constexpr CBMach3Field::Orientation kHexOrientations[3] = {{1, 0}, {2, 3}, {3, 2}};

}  // namespace

// FindHintMoveAt tries these in this order, so an earlier entry wins when several moves fit one
// anchor.
const MovePattern CBMach3Field::kHexPatterns[kMaxPatterns] = {
    0x2925, 0x2115, 0x3243, 0x2A23, 0x2016, 0x211C, 0x0461,
    0x0C62, 0x1634, 0x1E38, 0x0D52, 0x1554, 0x1A0B, 0x010D,
};
// The patterns that move a piece straight, in the same order.
const MovePattern CBMach3Field::kQuadPatterns[8] = {
    0x2925, 0x3243, 0x2016, 0x0461, 0x1634, 0x0D52, 0x1A0B, 0x010D,
};

CBMach3Field::CBMach3Field(Mach3FieldListener* listener) : Mach3Field(listener) {}

CBMach3Field::~CBMach3Field() = default;

// Must run after SetGrid, because WindowAt walks the grid's neighbour steps. count and
// orientationCount are used as given and must not exceed kMaxPatterns and kMaxOrientations, the
// sizes of the arrays filled here.
void CBMach3Field::SetPatterns(const MovePattern* patterns, int count, const Orientation* orientations,
                               int orientationCount) {
  mPatternCount = count;
  for (int i = 0; i < count; ++i) {
    mPatterns[i] = patterns[i];
    PatternCells& pc = mPatternCells[i];
    pc.count = 0;
    // The set mask bits are stored in ascending index order. FindHintMoveAt relies on this so that
    // the lowest-indexed non-wildcard masked cell fixes the kind.
    for (int index = 0; index < kWindowCells; ++index)
      if (PatternMasked(patterns[i], index)) pc.masked[pc.count++] = index;
    pc.destination = PatternDestination(patterns[i]);
  }
  mOrientationCount = orientationCount;
  for (int i = 0; i < orientationCount; ++i) mOrientations[i] = orientations[i];
  // A window's cells lie at the same offsets from every anchor of one column
  // parity: walk them once from (0, 0) and (1, 0).
  for (int o = 0; o < orientationCount; ++o)
    for (int32_t parity = 0; parity < 2; ++parity) {
      GridPoint cells[kWindowCells];
      CFieldElement* unused[kWindowCells];
      // Only the cell positions are wanted here; the pieces array is filled but ignored.
      WindowAt(GridPoint{parity, 0}, mOrientations[o], unused, cells);
      for (int i = 0; i < kWindowCells; ++i) {
        // Subtracting the anchor's column stores the bare offset, which is later added back to any
        // anchor of the same parity.
        const GridPoint d{cells[i].x - parity, cells[i].y};
        mOffsets[o][parity][i] = d;
        // These bounds, taken over every orientation and parity, give HasMoves the range of
        // off-board anchors whose windows can still reach the board.
        mMinOffset = {std::min(mMinOffset.x, d.x), std::min(mMinOffset.y, d.y)};
        mMaxOffset = {std::max(mMaxOffset.x, d.x), std::max(mMaxOffset.y, d.y)};
      }
    }
}

// ---------------------------------------------------------------- selection

bool CBMach3Field::Select(CFieldCell* cell, int slot) {
  // Reselecting the cell already in the slot is refused, so it is neither relocked nor reported as
  // a change.
  if (cell == nullptr || mSelected[slot] == cell) return false;
  // A real cell without a piece cannot be selected unless it is already locked. Locking makes
  // CheckSwap and the run test skip the cell while it is held.
  if (cell->IsReal() && cell->element == nullptr && !cell->IsLocked()) return false;
  cell->flags |= CFieldCell::FLAG_LOCKED;
  mSelected[slot] = cell;
  return true;
}

bool CBMach3Field::Deselect(int slot) {
  CFieldCell* cell = mSelected[slot];
  if (cell == nullptr) return false;
  cell->flags &= static_cast<uint8_t>(~CFieldCell::FLAG_LOCKED);
  mSelected[slot] = nullptr;
  return true;
}

void CBMach3Field::OnCleared() {
  mSelected[0] = mSelected[1] = nullptr;
  ClearHint();
  mPendingSwaps.clear();
  for (size_t g = 0; g < static_cast<size_t>(mGroupCount); ++g) mGroups[g].clear();
  mGroupCount = 0;
  Mach3Field::OnCleared();
}

bool CBMach3Field::CancelSelection() {
  if (HasFlag(BOARD_INPUT_LOCKED)) {
    // The level is over: the selection goes, and nothing is played for it.
    Deselect(0);
    Deselect(1);
    return true;
  }
  // A second selected cell means a drag exchange is under way, so it is judged as on mouse
  // release.
  if (mSelected[1] != nullptr) {
    JudgeDraggedExchange();
  } else if (CFieldCell* held = mSelected[0]) {
    Deselect(0);
    // Let go as on a press elsewhere: a run that formed through the locked
    // cell goes now, or the piece falls.
    if (held->element != nullptr) OnElementReleased(held->element);
  }
  return true;
}

CFieldCell* CBMach3Field::FindCellAt(int x, int y) {
  GridPoint cell;
  // Callers check the result for null before using it.
  Grid()->pixel_to_cell(cell, GridPoint{x, y});
  return GetCell(cell);
}

bool CBMach3Field::CanTake(CFieldElement* piece) const {
  // A piece that is moving, frozen or blocked can neither be picked up nor be the target of an
  // exchange.
  return piece != nullptr && !piece->IsBusy() && !piece->IsFrozen() && !piece->IsBlocked();
}

// ---------------------------------------------------------------- input

void CBMach3Field::MouseDown(int x, int y, int button, int) {
  if (HasFlag(BOARD_INPUT_LOCKED) || button != 0) return;
  CFieldCell* cell = FindCellAt(x, y);
  if (cell == nullptr || !CanTake(cell->element)) return;
  CFieldCell* selected = mSelected[0];
  // A press on another cell first lets go of the held one, which may remove a run through it or
  // let it fall. If the pressed cell is a neighbour, the two pieces are exchanged as a trial and
  // the new cell stays unselected, because the exchange is judged once the pieces stop. A press on
  // the held cell itself changes nothing.
  if (selected != nullptr && selected != cell) {
    Deselect(0);
    if (selected->element != nullptr) OnElementReleased(selected->element);
    if (Grid()->is_neighbour(cell->Pos(), selected->Pos()) && Swap(selected, cell, true)) return;
  }
  if (mSelected[0] == nullptr) {
    // Letting go of the selection may have set off a run through the pressed
    // piece, or let it fall: a piece on its way out or down is not selected,
    // or its cell would stay locked, and empty once it has gone.
    if (!CanTake(cell->element)) return;
    Select(cell, 0);
    mSelected[1] = nullptr;
    NotifySelectionChanged(cell->element);
  }
}

void CBMach3Field::MouseDrag(int x, int y) {
  // The base drag handling runs first, whatever the selection state.
  Mach3Field::MouseDrag(x, y);
  if (HasFlag(BOARD_INPUT_LOCKED) || mSelected[0] == nullptr) return;
  CFieldCell* cell = FindCellAt(x, y);
  if (cell == nullptr || !CanTake(cell->element)) return;
  // With one piece held, dragging onto a neighbouring piece starts a trial exchange and puts the
  // target cell into slot 1. The held piece now stands in that target cell. Both cells are locked,
  // so CheckSwap called from ProcessSwaps skips the pair and the verdict waits for release.
  if (mSelected[1] == nullptr) {
    if (cell != mSelected[0] && Grid()->is_neighbour(mSelected[0]->Pos(), cell->Pos()) &&
        Swap(cell, mSelected[0], true))
      Select(cell, 1);
  } else if (cell == mSelected[0]) {
    // Dragged back: the pieces go home once the exchange has finished (a
    // later drag event tries again while they still move).
    if (Swap(mSelected[1], mSelected[0], false)) Deselect(1);
  }
}

void CBMach3Field::MouseUp(int, int, int, int) {
  // A release with no second cell leaves a click selection in place.
  if (HasFlag(BOARD_INPUT_LOCKED) || mSelected[1] == nullptr) return;
  JudgeDraggedExchange();
}

void CBMach3Field::JudgeDraggedExchange() {
  // Slot 1 is the drag target and slot 0 the first cell. Both are unlocked before CheckSwap, which
  // does nothing on locked cells.
  CFieldCell* a = mSelected[1];
  CFieldCell* b = mSelected[0];
  Deselect(0);
  Deselect(1);
  if (a == nullptr || b == nullptr) return;
  const bool moving = (a->element != nullptr && a->element->IsBusy()) || (b->element != nullptr && b->element->IsBusy());
  // Still moving: the pending exchange is judged when it stops.
  if (!moving) CheckSwap(a, b, true);
}

// ---------------------------------------------------------------- exchanges

bool CBMach3Field::Swap(CFieldCell* a, CFieldCell* b, bool trial) {
  // Refused unless both cells hold pieces and neither is busy, so a second exchange cannot start
  // on pieces that are already moving.
  CFieldElement* pa = a->element;
  CFieldElement* pb = b->element;
  if (pa == nullptr || pb == nullptr || pa->IsBusy() || pb->IsBusy()) return false;
  // The pieces start moving towards each other's centres while the cells swap piece pointers, list
  // positions and back links at once. The board therefore already holds the exchanged layout while
  // the animation plays.
  pa->StartMove(b->center.x, b->center.y);
  pb->StartMove(a->center.x, a->center.y);
  std::swap(a->element, b->element);
  std::swap(a->listPos, b->listPos);
  a->element->cell = a;
  b->element->cell = b;
  // trial marks an exchange to undo if it makes no run. The undo is queued with trial false, so it
  // is never undone again.
  mPendingSwaps.push_back(PendingSwap{a, b, trial});
  return true;
}

void CBMach3Field::OnElementStateBegin(CFieldElement* element) {
  // Marking a moving piece busy keeps Swap and the run test off it until ProcessSwaps clears the
  // flag.
  if (element->state == CFieldElement::STATE_MOVE) element->SetStateFlag(CFieldElement::FLAG_BUSY, true);
  Mach3Field::OnElementStateBegin(element);
}

void CBMach3Field::ProcessSwaps() {
  // The index advances only past exchanges still animating; after an erase, the same index holds
  // the next entry.
  for (size_t i = 0; i < mPendingSwaps.size();) {
    // The entry is copied by value and the vector is re-indexed afterwards, because CheckSwap can
    // queue a swap-back and reallocate mPendingSwaps.
    const PendingSwap swap = mPendingSwaps[i];
    CFieldElement* pa = swap.a->element;
    CFieldElement* pb = swap.b->element;
    if ((pa != nullptr && pa->IsAnimating()) || (pb != nullptr && pb->IsAnimating())) {
      ++i;
      continue;
    }
    mPendingSwaps.erase(mPendingSwaps.begin() + static_cast<std::ptrdiff_t>(i));
    // Busy is cleared before judging, because the run test ignores busy pieces and Swap refuses
    // them for the swap-back.
    if (pa != nullptr) pa->SetStateFlag(CFieldElement::FLAG_BUSY, false);
    if (pb != nullptr) pb->SetStateFlag(CFieldElement::FLAG_BUSY, false);
    CheckSwap(swap.a, swap.b, swap.trial);
  }
}

void CBMach3Field::CheckSwap(CFieldCell* a, CFieldCell* b, bool trial) {
  // Cells held by a selection are left for JudgeDraggedExchange to judge.
  if (a->IsLocked() || b->IsLocked()) return;
  // Both ends are scanned without short-circuiting, so runs through either cell are collected
  // before ResolveMatches.
  const bool runA = ScanAt(a);
  const bool runB = ScanAt(b);
  if (!runA && !runB) {
    // A trial exchange that forms no run is reversed, while a swap-back (trial false) that forms
    // no run simply ends there.
    if (trial) Swap(a, b, false);
    return;
  }
  ResolveMatches();
  if (a->element != nullptr) TryExit(a->element);
  if (b->element != nullptr) TryExit(b->element);
}

// ---------------------------------------------------------------- runs

bool CBMach3Field::RunCellMatches(CFieldElement* piece, std::vector<CFieldElement*>* group, int32_t& kind) {
  // A moving or held piece ends a run, and so does a piece on a locked cell or one that is blocked
  // or never matches.
  if (piece == nullptr || piece->IsBusy() || piece->HasStateFlag(CFieldElement::FLAG_HELD)) return false;
  if (piece->cell == nullptr || piece->cell->IsLocked() || piece->IsBlocked()) return false;
  if (piece->HasKindFlag(CFieldElement::KIND_NO_MATCH)) return false;
  const bool wild = piece->HasKindFlag(CFieldElement::KIND_WILDCARD);
  if (kind == kNoKind && !wild) kind = static_cast<int8_t>(piece->kind);
  if (!wild && static_cast<int8_t>(piece->kind) != kind) return false;
  // A piece already in a group stays where it is. At a crossing of two runs it is counted in both
  // but collected only into the first, and it still returns true so the second run keeps its full
  // length.
  if (group != nullptr && !piece->HasStateFlag(CFieldElement::FLAG_GROUPED)) {
    group->push_back(piece);
    piece->SetStateFlag(CFieldElement::FLAG_GROUPED, true);
  }
  return true;
}

// The walk counts the cell itself, steps in direction until a piece fails, then steps the opposite
// way. Both walks share kind, so a starting wildcard takes the kind of the first non-wildcard met
// going forward.
int32_t CBMach3Field::CountRun(CFieldCell* cell, int32_t direction, bool collect) {
  std::vector<CFieldElement*>* group = nullptr;
  if (collect) {
    // Group vectors are reused by index, and a new one is appended only when all existing ones are
    // in use.
    if (static_cast<size_t>(mGroupCount) == mGroups.size()) mGroups.emplace_back();
    group = &mGroups[static_cast<size_t>(mGroupCount++)];
    group->clear();
  }
  int32_t kind = kNoKind;
  if (!RunCellMatches(cell->element, group, kind)) return 0;
  const grid_base* grid = Grid();
  const int32_t n = grid->direction_count();
  int32_t count = 1;
  GridPoint p = cell->Pos();
  for (grid->neighbour(p, p, direction); RunCellMatches(GetElement(p), group, kind); grid->neighbour(p, p, direction))
    ++count;
  // The opposite direction lies half the directions further round. Example: with n = 6, direction
  // 1 gives back = (3 + 1) % 6 = 4.
  const int32_t back = (n / 2 + direction) % n;
  p = cell->Pos();
  for (grid->neighbour(p, p, back); RunCellMatches(GetElement(p), group, kind); grid->neighbour(p, p, back)) ++count;
  return count;
}

int32_t CBMach3Field::ScanDirections(CFieldCell* cell) const {
  const int32_t n = Grid()->direction_count();
  // Example: on a grid with six directions, a plain piece walks directions 0..2 and a wildcard
  // 0..5. For a wildcard between red and blue pairs, one direction fixes red and its opposite
  // fixes blue, so each side counts as a run of three.
  const bool wild = cell->element != nullptr && cell->element->HasKindFlag(CFieldElement::KIND_WILDCARD);
  // A wildcard walks each axis again from its other side, so it can finish
  // a run of one kind on each side.
  return wild ? n : n / 2;
}

bool CBMach3Field::ScanAt(CFieldCell* cell) {
  if (cell == nullptr) return false;
  const int32_t last = ScanDirections(cell);
  bool found = false;
  for (int32_t i = 0; i < last; ++i) {
    // Each run is first counted without collecting, so runs of one or two never set FLAG_GROUPED.
    // Only lengths of three or more are walked again to collect.
    if (CountRun(cell, i, false) > 2) {
      CountRun(cell, i, true);
      found = true;
    }
  }
  return found;
}

bool CBMach3Field::ScanMatches() {
  bool found = false;
  // Every cell is scanned, so a run is met from each of its cells; FLAG_GROUPED keeps each piece
  // in the first group that took it.
  for (int32_t row = 0; row < Height(); ++row)
    for (int32_t column = 0; column < Width(); ++column)
      if (ScanAt(GetCell(column, row))) found = true;
  return found;
}

// Example: a run of 3 gives no bonus, 4 gives one coin, 5 gives two coins, and 6 or more gives
// three coins.
int32_t CBMach3Field::BonusForRun(int32_t length) {
  if (length <= 3) return 0;
  if (length == 4) return KIND_1COIN;
  if (length == 5) return KIND_2COIN;
  return KIND_3COIN;
}

bool CBMach3Field::ResolveMatches() {
  if (mGroupCount == 0) return false;
  // Indexes, not references: whatever the reports set off may not move the
  // groups under this loop.
  for (int32_t g = 0; g < mGroupCount; ++g) {
    const size_t gi = static_cast<size_t>(g);
    // size is read before any piece is resolved, and it is the length that NotifyGroupCollected
    // reports.
    const int32_t size = static_cast<int32_t>(mGroups[gi].size());
    // Each group gives one bonus. The first piece that ResolveElement accepts carries it, after
    // which bonus drops to 0.
    int32_t bonus = BonusForRun(size);
    for (size_t i = 0; i < mGroups[gi].size(); ++i) {
      CFieldElement* piece = mGroups[gi][i];
      // The grouped mark is cleared so the piece can join runs in later scans.
      piece->SetStateFlag(CFieldElement::FLAG_GROUPED, false);
      if (ResolveElement(piece) && bonus != 0) {
        piece->SetStateFlag(CFieldElement::FLAG_PENDING_BONUS, true);
        piece->bonusKind = bonus;
        bonus = 0;
      }
    }
    NotifyGroupCollected(size);
  }
  // The vectors keep their room for reuse; only the count is reset.
  mGroupCount = 0;
  return true;
}

// ---------------------------------------------------------------- cycle

bool CBMach3Field::IsStill() { return mPendingSwaps.empty() && Mach3Field::IsStill(); }

void CBMach3Field::Update(float dt) {
  // Finished exchanges are judged before the base update. The whole-board scan then runs only
  // while the board is not settled and nothing moves.
  ProcessSwaps();
  Mach3Field::Update(dt);
  if (!HasFlag(BOARD_SETTLED) && IsStill() && ScanMatches()) ResolveMatches();
}

void CBMach3Field::OnElementReleased(CFieldElement* element) {
  // The released piece either completes a run through its cell, which is removed at once, or the
  // board's gravity runs so the piece can fall.
  if (element != nullptr && element->cell != nullptr && ScanAt(element->cell))
    ResolveMatches();
  else
    ApplyGravity();
  Mach3Field::OnElementReleased(element);
}

void CBMach3Field::ClearHint() {
  mHintSource = nullptr;
  mHintDestination = nullptr;
}

void CBMach3Field::OnMoving() {
  // Any movement on the board makes the stored hint cells stale.
  ClearHint();
  Mach3Field::OnMoving();
}

// ---------------------------------------------------------------- hints

bool CBMach3Field::PatternCellMatches(MovePattern pattern, int32_t& kind, CFieldElement* piece, int index) {
  // A masked cell needs a piece that can match the pattern's kind. The source piece must also not
  // be frozen, because it is the one that moves.
  if (PatternMasked(pattern, index)) {
    // Pieces that never match (items) make no run, so they make no move.
    if (piece == nullptr || piece->IsBlocked() || piece->HasKindFlag(CFieldElement::KIND_NO_MATCH)) return false;
    if (index == PatternSource(pattern) && piece->IsFrozen()) return false;
    if (piece->HasKindFlag(CFieldElement::KIND_WILDCARD)) return true;
    // The first non-wildcard masked cell fixes kind; a wildcard passes without setting it.
    if (kind == kNoKind) kind = piece->kind;
    return piece->kind == kind;
  }
  // The destination holds the exchange partner and needs a movable piece of any kind. Other
  // unmasked cells never matter.
  if (index == PatternDestination(pattern)) return piece != nullptr && !piece->IsBlocked() && !piece->IsFrozen();
  return true;
}

void CBMach3Field::WindowAt(const GridPoint& anchor, const Orientation& o, CFieldElement** pieces, GridPoint* cells) {
  const grid_base* grid = Grid();
  GridPoint start = anchor;
  for (int row = 0; row < 2; ++row) {
    if (row == 1) grid->neighbour(start, anchor, o.across);
    GridPoint p = start;
    for (int column = 0; column < 4; ++column) {
      if (column > 0) grid->neighbour(p, p, o.along);
      // Example: index 6 is row 1, column 2, reached by two along-steps from the anchor's across
      // neighbour.
      const int index = row * 4 + column;
      pieces[index] = GetElement(p);
      if (cells != nullptr) cells[index] = p;
    }
  }
}

bool CBMach3Field::FindHintMove(CFieldCell* anchor) { return anchor != nullptr && FindHintMoveAt(anchor->Pos()); }

bool CBMach3Field::FindHintMoveAt(const GridPoint& anchor) {
  if (mPatternCount == 0) return false;
  // The windows of every orientation are gathered once; the patterns are
  // then tried in table order, each in the orientations' order.
  CFieldElement* windows[kMaxOrientations][kWindowCells];
  bool viable[kMaxOrientations];
  bool any = false;
  // This parity picks the offset table built for anchors (0, 0) or (1, 0).
  const int parity = anchor.x & 1;
  for (int o = 0; o < mOrientationCount; ++o) {
    // A move needs three pieces that may match of one kind, wildcards
    // standing in for any: windows without them are passed over.
    uint32_t once = 0, twice = 0, thrice = 0;
    int wild = 0;
    for (int i = 0; i < kWindowCells; ++i) {
      CFieldElement* e = GetElement(anchor + mOffsets[o][parity][i]);
      windows[o][i] = e;
      if (e == nullptr || e->IsBlocked() || e->HasKindFlag(CFieldElement::KIND_NO_MATCH)) continue;
      if (e->HasKindFlag(CFieldElement::KIND_WILDCARD)) {
        ++wild;
        continue;
      }
      // Each kind has one bit. The bit enters twice on the kind's second occurrence and thrice on
      // its third. Example: kinds 4, 4, 4 set bit 4 in once, then twice, then thrice.
      const uint32_t bit = 1u << (static_cast<uint32_t>(e->kind) & 31u);
      thrice |= twice & bit;
      twice |= once & bit;
      once |= bit;
    }
    // A window is viable when some kind appears three times, or when wildcards make up the
    // shortfall: two of a kind plus one wildcard, one plus two, or three wildcards.
    viable[o] = thrice != 0 || (wild >= 1 && twice != 0) || (wild >= 2 && once != 0) || wild >= 3;
    any |= viable[o];
  }
  if (!any) return false;
  for (int p = 0; p < mPatternCount; ++p) {
    const MovePattern pattern = mPatterns[p];
    const PatternCells& pc = mPatternCells[p];
    for (int o = 0; o < mOrientationCount; ++o) {
      if (!viable[o]) continue;
      // The unmasked cells other than D always pass, so only the masked
      // cells (in index order, which sets the kind) and D are tested.
      int32_t kind = kNoKind;
      // The destination is tested first as the quickest reject.
      if (!PatternCellMatches(pattern, kind, windows[o][pc.destination], pc.destination)) continue;
      int m = 0;
      while (m < pc.count && PatternCellMatches(pattern, kind, windows[o][pc.masked[m]], pc.masked[m])) ++m;
      if (m < pc.count) continue;
      // The first pattern and orientation that fit set the hint; its two cells come from the same
      // offsets used to build the window.
      mHintSource = GetCell(anchor + mOffsets[o][parity][PatternSource(pattern)]);
      mHintDestination = GetCell(anchor + mOffsets[o][parity][PatternDestination(pattern)]);
      return true;
    }
  }
  return false;
}

bool CBMach3Field::HasMoves() {
  for (CFieldElement& e : Elements()) {
    // Each live piece's cell is tried as an anchor first. A true result leaves the move it found
    // as the hint.
    if (e.cell != nullptr && !e.IsRemoved() && FindHintMove(e.cell)) return true;
  }
  // A window may also start on a hole, an empty cell or beside the board
  // while its pieces stand on it: those anchors are tried last.
  for (int32_t y = -mMaxOffset.y; y < Height() - mMinOffset.y; ++y)
    for (int32_t x = -mMaxOffset.x; x < Width() - mMinOffset.x; ++x)
      if (GetElement(x, y) == nullptr && FindHintMoveAt(GridPoint{x, y})) return true;
  return false;
}

// ---------------------------------------------------------------- drawing

void CBMach3Field::Draw(Graphics* g) {
  Mach3Field::Draw(g);
  // The selection mark is drawn after the board, centred on the cell held in slot 0.
  Image* good = images[IMAGE_GOOD_SELECTION];
  if (good != nullptr && mSelected[0] != nullptr)
    g->DrawImage(good, mSelected[0]->center.x - good->GetWidth() / 2, mSelected[0]->center.y - good->GetHeight() / 2);
  Image* hint = images[IMAGE_HINT];
  // Hint marks appear only on a settled board while the hint timer runs, and only on whichever
  // hint cells are set.
  if (hint != nullptr && HasFlag(BOARD_SETTLED) && hintTimer.is_running()) {
    for (CFieldCell* cell : {mHintSource, mHintDestination}) {
      if (cell != nullptr)
        g->DrawImage(hint, cell->center.x - hint->GetWidth() / 2, cell->center.y - hint->GetHeight() / 2);
    }
  }
}

// ---------------------------------------------------------------- shapes

CBQuadMach3Field::CBQuadMach3Field(Mach3FieldListener* listener) : CBMach3Field(listener) {
  // Square boards use the eight straight-move patterns in two orientations. The grid is set first
  // because SetPatterns walks it.
  SetGrid(CELL_QUAD, kQuadCellSize);
  SetPatterns(kQuadPatterns, 8, kQuadOrientations, 2);
}

CBRhombMach3Field::CBRhombMach3Field(Mach3FieldListener* listener) : CBMach3Field(listener) {
  SetGrid(CELL_RHOMB, kRhombSwapCellSize);
  // Rhombic boards share the square pattern subset but use their own orientations.
  SetPatterns(kQuadPatterns, 8, kRhombOrientations, 2);
}

// Rhombic and hexagonal boards replace the base gravity with their shape's own fall rules.
bool CBRhombMach3Field::ApplyGravity() { return ApplyRhombGravity(*this); }

CBHexMach3Field::CBHexMach3Field(Mach3FieldListener* listener) : CBMach3Field(listener) {
  SetGrid(CELL_HEX, kHexCellSize);
  // Hexagonal boards try the whole table in three orientations.
  SetPatterns(kHexPatterns, kMaxPatterns, kHexOrientations, 3);
}

bool CBHexMach3Field::ApplyGravity() { return ApplyHexGravity(*this); }

}  // namespace Kite
