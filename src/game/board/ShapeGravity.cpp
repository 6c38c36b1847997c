/*
 * Gravity passes for the hexagonal and rhombic boards, built on the field's own MayFall,
 * IsFreeCell and FallInto. HexFall and RhombFall choose candidate directions for one piece, and
 * TryTarget moves it into the first free neighbour it is given. The two Apply functions walk the
 * rows from the bottom up in column orders set by the grid's shape, so each piece moves at most
 * one cell per pass.
 */
#include "game/board/ShapeGravity.h"

#include "game/board/Mach3Field.h"

namespace Kite {

namespace {

// Nothing standing above the target (direction 0) will fall straight in.
bool NothingAbove(Mach3Field& field, const GridPoint& target) {
  GridPoint above;
  field.Grid()->neighbour(above, target, 0);
  const CFieldElement* e = field.GetElement(above);
  return e == nullptr || e->HasStateFlag(CFieldElement::FLAG_HELD) || e->IsFrozen() || e->IsBlocked();
}

bool TryTarget(Mach3Field& field, CFieldCell* cell, int32_t direction, bool diagonal) {
  GridPoint target;
  field.Grid()->neighbour(target, cell->Pos(), direction);
  if (!field.IsFreeCell(target)) return false;
  // Only diagonal moves need the cell above the target to stay put, so that a piece falling
  // straight does not lose its gap to a sideways slide.
  if (diagonal && !NothingAbove(field, target)) return false;
  field.FallInto(cell, field.GetCell(target));
  return true;
}

bool HexFall(Mach3Field& field, CFieldCell* cell) {
  if (!field.MayFall(cell)) return false;
  return TryTarget(field, cell, hexagon_grid::DOWN, false) || TryTarget(field, cell, hexagon_grid::DOWN_LEFT, true) ||
         TryTarget(field, cell, hexagon_grid::DOWN_RIGHT, true);
}

bool RhombFall(Mach3Field& field, CFieldCell* cell) {
  if (!field.MayFall(cell)) return false;
  // Column parity sets which of the two lower neighbours is tried first. Neither counts as a
  // diagonal, so no above check applies.
  const bool odd = (cell->column & 1) != 0;
  const int32_t first = odd ? rhomb_grid::DOWN_LEFT : rhomb_grid::DOWN_RIGHT;
  const int32_t second = odd ? rhomb_grid::DOWN_RIGHT : rhomb_grid::DOWN_LEFT;
  return TryTarget(field, cell, first, false) || TryTarget(field, cell, second, false);
}

}  // namespace

bool ApplyHexGravity(Mach3Field& field) {
  bool moved = false;
  for (int32_t row = field.Height() - 1; row >= 0; --row) {
    for (int32_t column = 1; column < field.Width(); column += 2)
      if (HexFall(field, field.GetCell(column, row))) moved = true;
    for (int32_t column = 0; column < field.Width(); column += 2)
      if (HexFall(field, field.GetCell(column, row))) moved = true;
  }
  return moved;
}

bool ApplyRhombGravity(Mach3Field& field) {
  bool moved = false;
  const int32_t width = field.Width();
  // highestOdd is the largest odd column below width. Width 6 gives 5 and width 7 gives 5; width 1
  // gives -1, and the odd loop does not run.
  const int32_t highestOdd = (width - 1) % 2 == 1 ? width - 1 : width - 2;
  for (int32_t row = field.Height() - 1; row >= 0; --row) {
    for (int32_t column = highestOdd; column >= 1; column -= 2)
      if (RhombFall(field, field.GetCell(column, row))) moved = true;
    for (int32_t column = 0; column < width; column += 2)
      if (RhombFall(field, field.GetCell(column, row))) moved = true;
  }
  return moved;
}

}  // namespace Kite
