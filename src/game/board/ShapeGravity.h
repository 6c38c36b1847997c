// Gravity passes of the rhombic and hexagonal boards (the square pass is the
// board's own). Each pass moves every piece that may fall by one cell.
#pragma once

namespace Kite {

class Mach3Field;

// Rows from the bottom up; in each row the odd columns (which sit lower)
// first. Straight down whenever free, a diagonal only when nothing above
// the target would fall into it.
bool ApplyHexGravity(Mach3Field& field);
// Rows from the bottom up; odd columns from the right, then even columns
// from the left. Each piece takes the first free of its two lower
// neighbours (odd columns down-left first, even columns down-right first).
bool ApplyRhombGravity(Mach3Field& field);

}  // namespace Kite
