// Gravity, spawn points, refill and the move guarantee: square cells.
#include <vector>

#include "game/board/Mach3Field.h"
#include "util/Random.h"

namespace Kite {

namespace {

// Whether a diagonal slide may take a gap: nothing above it will fall in.
bool NothingFallsInto(Mach3Field& field, const GridPoint& target) {
  GridPoint up;
  field.Grid()->up(up);
  // The cell above the gap is target + up. With no piece there the slide may go; a held, frozen or
  // blocked piece above will not drop, so it cannot claim the gap either.
  const CFieldElement* above = field.GetElement(target + up);
  return above == nullptr || above->HasStateFlag(CFieldElement::FLAG_HELD) || above->IsFrozen() ||
         above->IsBlocked();
}

}  // namespace

bool Mach3Field::MayFall(const CFieldCell* cell) const {
  // A missing cell, a cell with a negative layer and a locked cell never let their piece fall.
  if (cell == nullptr || cell->layer < 0 || cell->IsLocked()) return false;
  const CFieldElement* e = cell->element;
  if (e == nullptr || e->IsAnimating() || e->HasStateFlag(CFieldElement::FLAG_HELD) || e->IsFrozen() ||
      e->IsBlocked())
    return false;
  // A busy piece may fall again only if its busy state is a fall or an appear, so a piece still
  // dropping keeps going; FallInto depends on this when it takes busy to mean a landing not yet
  // counted.
  return !e->IsBusy() || e->state == CFieldElement::STATE_FALL || e->state == CFieldElement::STATE_APPEAR;
}

bool Mach3Field::TryFall(CFieldCell* cell) {
  // Straight down is tried first, then down-left, then down-right. Each diagonal also needs
  // NothingFallsInto, so a piece does not slide sideways into a gap that the piece straight above
  // it would fill.
  if (grid == nullptr || !MayFall(cell)) return false;
  const GridPoint c = cell->Pos();
  GridPoint o;
  grid->down(o);
  GridPoint target = c + o;
  bool found = IsFreeCell(target);
  if (!found) {
    // The diagonal offsets are given the cell's own position, so they may differ from cell to
    // cell.
    grid->down_left(o, c);
    target = c + o;
    found = IsFreeCell(target) && NothingFallsInto(*this, target);
  }
  if (!found) {
    grid->down_right(o, c);
    target = c + o;
    found = IsFreeCell(target) && NothingFallsInto(*this, target);
  }
  if (!found) return false;
  FallInto(cell, GetCell(target));
  return true;
}

// Precondition: from holds a piece, which MayFall has checked. The piece, its list position and
// its back pointer all move together, and the source cell is left empty.
void Mach3Field::FallInto(CFieldCell* from, CFieldCell* to) {
  CFieldElement* e = from->element;
  // Busy here (see MayFall) means a finished Fall or Appear that waits for its landing.
  if (e->IsBusy())
    --pendingLandings;
  to->element = e;
  to->listPos = from->listPos;
  from->element = nullptr;
  from->listPos = nullptr;
  e->cell = to;
  // The piece starts its fall animation toward the centre of its new cell.
  e->StartFall(to->center.x, to->center.y);
}

bool Mach3Field::ApplyGravity() {
  bool moved = false;
  // Rows run from Height() - 1 up to 0, and down raises the row. A piece that moves lands in a row
  // already walked, so it moves at most one cell per pass, while the piece above it can take the
  // gap it left in the same pass.
  for (int32_t row = Height() - 1; row >= 0; --row)
    for (int32_t column = 0; column < Width(); ++column)
      if (TryFall(GetCell(column, row))) moved = true;
  return moved;
}

void Mach3Field::BuildSpawnPoints() {
  ClearSpawnPoints();
  if (grid == nullptr) return;
  GridPoint up;
  grid->up(up);
  for (int32_t column = 0; column < Width(); ++column)
    for (int32_t row = 0; row < Height(); ++row) {
      const GridPoint c{column, row};
      // Only the first cell from the top of each column whose up neighbour is off the board
      // becomes a spawn point. A column with no such cell gets none, and cells lower down beneath
      // holes are never spawn points.
      if (IsCell(c) && !IsCell(c + up)) {
        spawnPoints.push_back(c);
        break;
      }
    }
}

void Mach3Field::ClearSpawnPoints() { spawnPoints.clear(); }

CFieldElement* Mach3Field::SpawnAt(CFieldCell* target, CFieldCell* start) {
  // A missing, locked or occupied target gets no piece. A new piece starts at the centre of start,
  // or of the target when start is null, and appears into the target. It joins refillList, where
  // Refill gives it its kind.
  if (target == nullptr || target->IsLocked() || target->element != nullptr) return nullptr;
  CFieldElement* e = CreateElement(target);
  GridPoint from;
  GetCellCenter(from, start != nullptr ? start->Pos() : target->Pos());
  e->SetPosition(static_cast<float>(from.x), static_cast<float>(from.y));
  e->StartAppear(target->center.x, target->center.y);
  refillList.push_back(e);
  return e;
}

// The start cell of a spawn lies above the board, where there is no record.
static CFieldElement* SpawnFrom(Mach3Field& field, CFieldCell* target, const GridPoint& start) {
  // This temporary record holds only a column and a row and lives just for the call; SpawnAt reads
  // it only through Pos().
  CFieldCell above;
  above.column = start.x;
  above.row = start.y;
  return field.SpawnAt(target, &above);
}

bool Mach3Field::Refill() {
  if (spawnPoints.empty() || grid == nullptr) return false;
  refillList.clear();
  GridPoint up, down;
  grid->up(up);
  grid->down(down);
  for (const GridPoint& s : spawnPoints) {
    int32_t n = 0;
    GridPoint t = s;
    // Counts the run of empty cells straight down from the spawn point. The run stops at the first
    // piece or at the board's edge, so deeper gaps are left to gravity. t ends one cell past the
    // run.
    while (IsCell(t) && GetElement(t) == nullptr) {
      ++n;
      t += down;
    }
    GridPoint p = s;
    // Example: the spawn point is row 0, rows 0 to 2 are empty and row 3 is filled. Then n = 3 and
    // t = row 3. The steps give (start -1, target 2), then (-2, 1), then (-3, 0). The lowest gap
    // gets the piece starting just above the board, so the new pieces stay stacked in column
    // order.
    for (int32_t i = 0; i < n; ++i) {
      p += up;
      t += up;
      SpawnFrom(*this, GetCell(t), p);
    }
  }
  for (CFieldElement* e : refillList) {
    // A piece gets a weighted emitter kind and its kind flags only when three things hold: the
    // emitter timer is idle, its duration is positive and its list has weight. The timer is then
    // started again. Every other piece gets a plain colour from RandInt over colorCount, or over 1
    // when colorCount is not positive.
    if (emitterTimer.is_running() || emitterTimer.duration <= 0 || emitterList.total <= 0) {
      e->kind = RandInt(static_cast<uint32_t>(colorCount > 0 ? colorCount : 1));
    } else {
      emitterTimer.start(0);
      e->kind = PickWeighted(emitterList);
      SetKindFlags(e);
    }
  }
  return !refillList.empty();
}

void Mach3Field::MarkRefillWild() {
  for (CFieldElement* e : refillList) {
    // The fresh pieces become wildcards, so HasMoves can test whether any kind in those cells
    // would make a move.
    e->SetKindFlag(CFieldElement::KIND_NO_MATCH, false);
    e->SetKindFlag(CFieldElement::KIND_WILDCARD, true);
  }
}

void Mach3Field::RerollRefill() {
  for (CFieldElement* e : refillList) {
    e->SetKindFlag(CFieldElement::KIND_NO_MATCH | CFieldElement::KIND_WILDCARD, false);
    // This clears both flags and draws a new plain colour for every fresh piece, emitter kinds
    // included.
    e->kind = RandInt(static_cast<uint32_t>(colorCount > 0 ? colorCount : 1));
  }
}

void Mach3Field::EnsureMoves() {
  noMoves = false;
  // If the board has no move, the fresh pieces are first made wild. If that still gives no move,
  // they cannot help; they are re-rolled back to plain colours, and noMoves takes whether the cell
  // layout alone allows a move. If wild pieces do help, real colours are re-rolled until a move
  // exists.
  if (!HasMoves()) {
    MarkRefillWild();
    if (!HasMoves()) {
      RerollRefill();
      // The automatic colour bomb makes room for a move; where the cells
      // allow none it would only bomb on for ever, and the board would never
      // come to rest.
      noMoves = CouldHaveMoves();
    } else {
      // Bounded: a board whose only moves need kinds no re-roll can make
      // would otherwise spin for ever.
      constexpr int kMaxRerolls = 1000;
      int tries = 0;
      do {
        RerollRefill();
      } while (!HasMoves() && ++tries < kMaxRerolls);
      if (!HasMoves()) noMoves = CouldHaveMoves();
    }
  }
  // The list is emptied, so later marks and re-rolls never touch pieces from this refill. With an
  // empty list the wild mark changes nothing, and the result comes straight from CouldHaveMoves.
  refillList.clear();
}

bool Mach3Field::AutoColorBomb() {
  CFieldElement* target = nullptr;
  // Takes the first piece in m_elements order that is not removed, busy, special, frozen, blocked,
  // held or chained. It returns false when there is none.
  for (CFieldElement& e : m_elements) {
    if (e.IsRemoved() || e.IsBusy() || e.kindFlags != 0 || e.IsFrozen() || e.IsBlocked()) continue;
    if (e.HasStateFlag(CFieldElement::FLAG_HELD | CFieldElement::FLAG_CHAINED)) continue;
    target = &e;
    break;
  }
  if (target == nullptr) return false;
  return CastColorBomb(target);
}

void Mach3Field::ClearHint() {}

bool Mach3Field::CouldHaveMoves() {
  struct Saved {
    CFieldElement* piece;
    int32_t kind;
    uint8_t kindFlags;
    int8_t frozen;
    int8_t block;
  };
  std::vector<Saved> saved;
  saved.reserve(static_cast<size_t>(m_elements.size()));
  // Each piece's kind, flags and frozen and block levels are saved, then set to kind 0 with no
  // flags and both levels at -1. All pieces then look alike, and HasMoves answers for the layout
  // alone. Every field is restored from the saved copy afterwards.
  for (CFieldElement& e : m_elements) {
    saved.push_back({&e, e.kind, e.kindFlags, e.frozenLevel, e.blockLevel});
    e.kind = 0;
    e.kindFlags = 0;
    e.frozenLevel = -1;
    e.blockLevel = -1;
  }
  const bool could = HasMoves();
  for (const Saved& s : saved) {
    s.piece->kind = s.kind;
    s.piece->kindFlags = s.kindFlags;
    s.piece->frozenLevel = s.frozen;
    s.piece->blockLevel = s.block;
  }
  // The move found belongs to a board that is not there.
  ClearHint();
  return could;
}

}  // namespace Kite
