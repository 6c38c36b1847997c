/*
 * Runs the board's per-frame cycle and the bookkeeping of piece states. UpdateF, unless the board
 * is paused, calls Update. Update advances the timers and pieces, applies gravity and lands
 * finished falls and appearances. Only while the board is not settled and all eight state counters
 * are zero does it refill, guarantee moves and fire the automatic colour bomb. UpdateF then flips
 * BOARD_SETTLED on each transition. OnElementStateBegin/End send each state to a begin/end pair
 * that sets FLAG_BUSY, moves that state's counter and reports to the listener. The pairs also
 * chain follow-ups: a destroy ends in a bonus transform or removal, thaw, unblock and land end in
 * TryExit, and an exit ends in removal.
 */
#include "game/board/Mach3Field.h"

#include <algorithm>
#include <vector>

#include "ui/FadeCurtainMenu.h"  // AppFrameTime
#include "util/Random.h"

namespace Kite {

Mach3Field::Mach3Field(Mach3FieldListener* fieldListener) : listener(fieldListener) {
  clips = false;  // refilled pieces enter from above the board
  // Both timers report to this object through on_event, but only the ripple timer's stop does
  // anything there.
  hintTimer.listener = this;
  rippleTimer.listener = this;
  rippleTimer.duration = kRippleStep;
}

Mach3Field::~Mach3Field() {
  delete grid;
  grid = nullptr;
}

// Replaces any previous grid. A type other than rhomb or hex builds a square grid, and cellType
// records the shape actually built, so type 7 gives quadragon_grid and CELL_QUAD.
void Mach3Field::SetGrid(int32_t type, int32_t size) {
  delete grid;
  grid = nullptr;
  if (type == CELL_RHOMB)
    grid = new rhomb_grid();
  else if (type == CELL_HEX)
    grid = new hexagon_grid();
  else
    grid = new quadragon_grid();
  cellType = type == CELL_RHOMB || type == CELL_HEX ? type : CELL_QUAD;
  grid->init(size);
  // Cell centres come from the new grid, so they are recomputed only after init has set its size.
  UpdateCellCenters();
}

// ---- piece states

void Mach3Field::OnElementStateBegin(CFieldElement* e) {
  switch (e->state) {
    case CFieldElement::STATE_FALL: OnFallBegin(e); break;
    case CFieldElement::STATE_APPEAR: OnAppearBegin(e); break;
    case CFieldElement::STATE_EXIT: OnExitBegin(e); break;
    case CFieldElement::STATE_LAND: OnLandBegin(e); break;
    case CFieldElement::STATE_DESTROY: OnDestroyBegin(e); break;
    case CFieldElement::STATE_TRANSFORM: OnTransformBegin(e); break;
    case CFieldElement::STATE_THAW: OnThawBegin(e); break;
    case CFieldElement::STATE_UNBLOCK: OnUnblockBegin(e); break;
    default: break;  // Move belongs to the swap rules
  }
}

void Mach3Field::OnElementStateEnd(CFieldElement* e) {
  switch (e->state) {
    case CFieldElement::STATE_FALL: OnFallEnd(e); break;
    case CFieldElement::STATE_APPEAR: OnAppearEnd(e); break;
    case CFieldElement::STATE_EXIT: OnExitEnd(e); break;
    case CFieldElement::STATE_LAND: OnLandEnd(e); break;
    case CFieldElement::STATE_DESTROY: OnDestroyEnd(e); break;
    case CFieldElement::STATE_TRANSFORM: OnTransformEnd(e); break;
    case CFieldElement::STATE_THAW: OnThawEnd(e); break;
    case CFieldElement::STATE_UNBLOCK: OnUnblockEnd(e); break;
    default: break;
  }
}

void Mach3Field::OnTransformBegin(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, true);
  // Every begin handler raises its state's counter and the matching end handler lowers it; IsStill
  // reads these counters.
  ++transforming;
  Report(Mach3FieldListener::EVENT_TRANSFORM, e);
}

void Mach3Field::OnTransformEnd(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, false);
  --transforming;
}

void Mach3Field::OnUnblockBegin(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, true);
  ++unblocking;
  Report(Mach3FieldListener::EVENT_UNBLOCK, e);
}

void Mach3Field::OnUnblockEnd(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, false);
  --unblocking;
  // The block level drops by one but never below -1. TryExit can then let an item with no block or
  // ice left leave the board.
  if (e->blockLevel >= 0) --e->blockLevel;
  TryExit(e);
}

void Mach3Field::OnThawBegin(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, true);
  ++thawing;
  Report(Mach3FieldListener::EVENT_THAW, e);
}

void Mach3Field::OnThawEnd(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, false);
  --thawing;
  if (e->frozenLevel >= 0) --e->frozenLevel;
  TryExit(e);
}

void Mach3Field::OnDestroyBegin(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, true);
  ++destroying;
  Report(Mach3FieldListener::EVENT_DESTROY, e);
  CFieldCell* cell = e->cell;
  // Only a cell with resource layers above zero gives one up, and the listener hears of it after
  // the layer is already lowered.
  if (cell != nullptr && cell->layer > 0) {
    --cell->layer;
    NotifyElementFly(cell);
  }
  UnblockNeighbours(e);
}

void Mach3Field::OnDestroyEnd(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, false);
  --destroying;
  // A piece with a pending bonus is not removed. It becomes its bonusKind, gets that kind's flags
  // (for example a coin's cel cycle) and starts a transform, which keeps the board busy.
  if (e->HasStateFlag(CFieldElement::FLAG_PENDING_BONUS)) {
    e->SetStateFlag(CFieldElement::FLAG_PENDING_BONUS, false);
    e->kind = e->bonusKind;
    SetKindFlags(e);
    e->StartTransform(transformDuration);
  } else {
    RemoveElement(e->cell);
  }
}

void Mach3Field::OnAppearBegin(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, true);
  ++appearing;
}

// Appear and fall ends leave FLAG_BUSY set. pendingLandings counts such pieces until Update hands
// each one to OnElementLanded.
void Mach3Field::OnAppearEnd(CFieldElement*) {
  --appearing;
  ++pendingLandings;
}

void Mach3Field::OnFallBegin(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, true);
  ++falling;
}

void Mach3Field::OnFallEnd(CFieldElement*) {
  --falling;
  ++pendingLandings;
}

void Mach3Field::OnExitBegin(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, true);
  ++exiting;
  Report(Mach3FieldListener::EVENT_EXIT, e);
}

void Mach3Field::OnExitEnd(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, false);
  --exiting;
  RemoveElement(e->cell);
}

void Mach3Field::OnLandBegin(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, true);
  ++landing;
}

void Mach3Field::OnLandEnd(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, false);
  --landing;
  TryExit(e);
}

void Mach3Field::OnElementLanded(CFieldElement* e) {
  e->SetStateFlag(CFieldElement::FLAG_BUSY, false);
  --pendingLandings;
  e->StartLand();
  Report(Mach3FieldListener::EVENT_LAND, e);
}

// ---- geometry and layout

void Mach3Field::GetCellCenter(GridPoint& pixel, const GridPoint& cell) {
  // Without a grid, cell coordinates are used as pixels unchanged.
  if (grid != nullptr)
    grid->cell_to_pixel(pixel, cell);
  else
    pixel = cell;
}

void Mach3Field::OnResized() { Layout(); }

void Mach3Field::Layout() {
  if (grid != nullptr && Width() > 0 && Height() > 0) {
    GridPoint right, bottom;
    // The bottom is sampled at column 1, an odd column, which on staggered grids sits half a row
    // lower, so the widget's height covers the lowest cell centre plus half a cell.
    grid->cell_to_pixel(right, {Width() - 1, 1});
    grid->cell_to_pixel(bottom, {1, Height() - 1});
    Resize(x, y, right.x + grid->cell_size().x / 2, bottom.y + grid->cell_size().y / 2);
  }
  // Every layout, including one from a resize, zeroes the counters, so animations already running
  // no longer hold the board busy.
  transforming = unblocking = thawing = destroying = appearing = falling = exiting = landing = 0;
  pendingLandings = 0;
  noMoves = false;
}

void Mach3Field::OnCleared() {
  // The spawn points and both lists would otherwise keep pointing at pieces that are gone.
  ClearSpawnPoints();
  refillList.clear();
  rippleList.clear();
}

void Mach3Field::OnElementRemoved(CFieldElement* e) {
  // Loops until remove fails, so every occurrence of the piece goes, not only the first.
  while (refillList.remove(e)) {
  }
  while (rippleList.remove(e)) {
  }
}

CFieldElement* Mach3Field::NeighbourElement(const GridPoint& cell, int32_t direction) {
  if (grid == nullptr) return nullptr;
  GridPoint n;
  grid->neighbour(n, cell, direction);
  return GetElement(n);
}

// ---- the cycle

void Mach3Field::UpdateF(float fraction) {
  if (HasFlag(BOARD_PAUSED)) return;
  // dt is the application's frame time scaled by fraction.
  Update(static_cast<float>(AppFrameTime()) * fraction);
  const bool still = IsStill();
  // OnMoving and OnSettled fire once per change of stillness, not on every frame.
  if (HasFlag(BOARD_SETTLED) && !still) {
    SetFlag(BOARD_SETTLED, false);
    OnMoving();
  } else if (!HasFlag(BOARD_SETTLED) && still) {
    SetFlag(BOARD_SETTLED, true);
    OnSettled();
  }
  Invalidate();
}

void Mach3Field::Update(float dt) {
  hintTimer.advance(dt);
  emitterTimer.advance(dt);
  rippleTimer.advance(dt);
  AdvanceElements(dt);
  ApplyGravity();
  // A piece is handed to OnElementLanded when it is still busy in a fall or appearance whose
  // animation has stopped.
  if (pendingLandings > 0) {
    ForEachElement([this](CFieldElement* e) {
      if (e->IsBusy() && !e->IsAnimating() &&
          (e->state == CFieldElement::STATE_FALL || e->state == CFieldElement::STATE_APPEAR))
        OnElementLanded(e);
    });
  }
  if (HasFlag(BOARD_SETTLED)) return;
  // EnsureMoves runs only when Refill reports true.
  if (IsStill() && Refill()) EnsureMoves();
  // noMoves is only read here; the colour bomb fires only on a still board that is not settled.
  if (!HasFlag(BOARD_SETTLED) && IsStill() && noMoves) AutoColorBomb();
}

// The base board reports no moves.
bool Mach3Field::HasMoves() { return false; }

// pendingLandings is not among the counters tested.
bool Mach3Field::IsStill() {
  return transforming == 0 && unblocking == 0 && thawing == 0 && destroying == 0 && appearing == 0 &&
         falling == 0 && exiting == 0 && landing == 0;
}

bool Mach3Field::CancelSelection() { return false; }

void Mach3Field::NotifySelectionChanged(CFieldElement* e) { Report(Mach3FieldListener::EVENT_SELECT, e); }

void Mach3Field::OnElementReleased(CFieldElement* e) { Report(Mach3FieldListener::EVENT_RELEASE, e); }

void Mach3Field::NotifyElementFly(CFieldCell* cell) {
  if (listener != nullptr) listener->OnElementFly(0, cell);
}

void Mach3Field::NotifyGroupCollected(int32_t size) {
  if (listener != nullptr) listener->OnFieldNotify(Mach3FieldListener::NOTIFY_GROUP, size);
}

void Mach3Field::OnSettled() {
  // The value HasMoves returns is not used here.
  HasMoves();
  if (listener != nullptr) listener->OnFieldNotify(Mach3FieldListener::NOTIFY_SETTLED, 0);
}

void Mach3Field::OnMoving() {}

// ---- hits

bool Mach3Field::ResolveElement(CFieldElement* e) {
  // A hit peels a block layer first, then an ice layer, and destroys only a piece with neither. A
  // blocked, frozen piece therefore needs at least two hits before destruction starts.
  if (e->IsBusy() || e->HasStateFlag(CFieldElement::FLAG_CHAINED)) return false;
  if (e->IsBlocked()) {
    e->StartUnblock(unblockDuration);
    return false;
  }
  if (e->IsFrozen()) {
    e->StartThaw(thawDuration);
    return false;
  }
  e->StartDestroy(destroyDuration);
  return true;
}

bool Mach3Field::HitElement(CFieldElement* e) {
  if (e == nullptr || e->IsRemoved() || e->cell == nullptr) return false;
  if (e->cell->IsLocked()) return false;
  if (e->HasStateFlag(CFieldElement::FLAG_HELD | CFieldElement::FLAG_CHAINED | CFieldElement::FLAG_GROUPED))
    return false;
  // A busy transform, thaw or unblock is first interrupted through StopElementMotion. If that
  // fails, the hit is refused.
  if (e->IsBusy() && (e->state == CFieldElement::STATE_TRANSFORM || e->state == CFieldElement::STATE_THAW ||
                      e->state == CFieldElement::STATE_UNBLOCK)) {
    if (!StopElementMotion(e)) return false;
  }
  if (e->IsBusy()) return false;
  // HitElement returns true even when the hit only removed a layer.
  ResolveElement(e);
  return true;
}

bool Mach3Field::TryExit(CFieldElement* e) {
  if (e == nullptr || e->cell == nullptr || grid == nullptr) return false;
  // Only idle no-match items (kinds hint through chain lightning, per SetKindFlags) with no block
  // or ice may exit.
  if (e->IsBusy() || !e->HasKindFlag(CFieldElement::KIND_NO_MATCH) || e->IsBlocked() || e->IsFrozen())
    return false;
  // Each diagonal's second offset is taken at the first cell's column parity. The item is refused
  // if two cells lie down-right, two lie down-left, or one lies directly below. A single diagonal
  // cell whose next step leaves the board does not stop the exit.
  const GridPoint c = e->cell->Pos();
  GridPoint o;
  grid->down_right(o, c);
  GridPoint first = c + o;
  if (IsCell(first)) {
    grid->down_right(o, first);
    if (IsCell(first + o)) return false;
  }
  grid->down_left(o, c);
  first = c + o;
  if (IsCell(first)) {
    grid->down_left(o, first);
    if (IsCell(first + o)) return false;
  }
  grid->down(o);
  if (IsCell(c + o)) return false;
  // The exit reuses destroyDuration.
  e->StartExit(destroyDuration);
  return true;
}

void Mach3Field::UnblockNeighbours(CFieldElement* e) {
  if (grid == nullptr || e->cell == nullptr) return;
  const GridPoint c = e->cell->Pos();
  for (int32_t d = 0; d < grid->direction_count(); ++d) {
    CFieldElement* n = NeighbourElement(c, d);
    // Busy blocked neighbours are skipped and keep their layer.
    if (n != nullptr && !n->IsBusy() && n->IsBlocked()) n->StartUnblock(unblockDuration);
  }
}

int32_t Mach3Field::CountResourceLayers() {
  int32_t total = 0;
  for (int32_t i = 0; i < CellCount(); ++i)
    if (Cells()[i].layer > 0) total += Cells()[i].layer;
  return total;
}

bool Mach3Field::SetKindFlags(CFieldElement* e) {
  // Kinds hint through chain lightning get KIND_NO_MATCH, and 1-3 coins become wildcards. Flags
  // are only ever set here, never cleared, and any other kind returns false.
  if (e->kind >= KIND_HINT && e->kind <= KIND_CHAIN_LIGHTNING) {
    e->SetKindFlag(CFieldElement::KIND_NO_MATCH, true);
    return true;
  }
  if (e->kind >= KIND_1COIN && e->kind <= KIND_3COIN) {
    e->SetKindFlag(CFieldElement::KIND_WILDCARD, true);
    const Image* image = images[e->kind];
    // The cycle gets one frame per image column. A missing image or one with no columns gives 0
    // frames, and the cycle is not started.
    e->celCycle.frameCount = image != nullptr && image->mNumCols > 0 ? static_cast<uint32_t>(image->mNumCols) : 0;
    if (e->celCycle.frameCount > 0) {
      e->celCycle.set_loop(true);
      e->celCycle.start(coinCelDuration);
    }
    return true;
  }
  return false;
}

void Mach3Field::InitKindFlags() {
  ForEachElement([this](CFieldElement* e) { SetKindFlags(e); });
}

bool Mach3Field::ShowHint(float duration) {
  // A running hint timer refuses a new hint; the listener is set again before each start.
  if (hintTimer.is_running()) return false;
  hintTimer.listener = this;
  hintTimer.start(duration);
  return true;
}

// ---- mouse

void Mach3Field::MouseMove(int mx, int my) {
  if (grid == nullptr) return;
  GridPoint cell;
  // The pixel may map to a cell off the board, and GetElement decides what that yields.
  grid->pixel_to_cell(cell, {mx, my});
  if (CFieldElement* e = GetElement(cell)) e->Wobble();
}

// The qualified call stays in this class's MouseMove even where a rule set overrides it.
void Mach3Field::MouseDrag(int mx, int my) { Mach3Field::MouseMove(mx, my); }

// ---- timers

void Mach3Field::on_event(int32_t code, ravk::time_process<float>* process) {
  if (process == &rippleTimer && code == ravk::time_process<float>::EVENT_STOP) {
    // Each ring re-arms the timer for the next one kRippleStep ms later, for as long as RippleStep
    // returns true.
    if (RippleStep()) rippleTimer.start(kRippleStep);
  }
}

}  // namespace Kite
