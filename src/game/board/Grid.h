// Cell geometry of the match-3 boards. A grid maps a cell (column, row) to
// the pixel centre its piece is drawn at and a pixel back to a cell, lists a
// cell's neighbours in a fixed direction order, walks steps in a direction,
// and names the offsets gravity, refill, exits and spells move by. It holds
// no cells. Square, rhombic (diamond) and flat-topped hexagonal cells; on the
// last two odd columns sit half a row lower than even ones.
#pragma once

#include <cstdint>

namespace Kite {

// A cell (column x, row y), a pixel position or a direction offset.
struct GridPoint {
  int32_t x = 0;
  int32_t y = 0;

  friend bool operator==(const GridPoint& a, const GridPoint& b) { return a.x == b.x && a.y == b.y; }
  friend bool operator!=(const GridPoint& a, const GridPoint& b) { return !(a == b); }
  friend GridPoint operator+(const GridPoint& a, const GridPoint& b) { return {a.x + b.x, a.y + b.y}; }
  GridPoint& operator+=(const GridPoint& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
};

class grid_base {
 public:
  virtual ~grid_base() = default;

  // Sets the size and derives the cell extent, pitches and slant constants.
  virtual void init(int32_t size) = 0;
  // (cell width, cell height).
  virtual const GridPoint& cell_size() const = 0;
  // The cell under a pixel; it may lie outside the board.
  virtual void pixel_to_cell(GridPoint& cell, const GridPoint& pixel) const = 0;
  virtual void cell_to_pixel(GridPoint& pixel, const GridPoint& cell) const = 0;
  // Whether b is one of a's neighbours (a and b differ).
  virtual bool is_neighbour(const GridPoint& a, const GridPoint& b) const = 0;
  // cell + the offset of direction (0 .. direction_count() - 1) for the
  // cell's column parity.
  virtual void neighbour(GridPoint& out, const GridPoint& cell, int32_t direction) const = 0;
  // The direction table that applies to the cell (direction_count() entries).
  virtual const GridPoint* directions(const GridPoint& cell) const = 0;
  virtual int32_t direction_count() const = 0;
  // Moves the cell n times by the direction, choosing the table again by the
  // current column's parity before every step.
  virtual void step(GridPoint& cell, int32_t direction, int32_t n) const = 0;

  // Offsets, not cells: callers add them to a cell.
  virtual void down(GridPoint& offset) const { offset = {0, 1}; }
  virtual void up(GridPoint& offset) const { offset = {0, -1}; }
  virtual void left(GridPoint& offset) const = 0;
  virtual void right(GridPoint& offset) const = 0;
  virtual void down_right(GridPoint& offset, const GridPoint& cell) const = 0;
  virtual void up_right(GridPoint& offset, const GridPoint& cell) const = 0;
  virtual void down_left(GridPoint& offset, const GridPoint& cell) const = 0;
  virtual void up_left(GridPoint& offset, const GridPoint& cell) const = 0;

  int32_t size() const { return m_size; }

 protected:
  int32_t m_size = 0;
  GridPoint m_cellSize;
};

// Square cells: four directions up, right, down, left.
class quadragon_grid : public grid_base {
 public:
  static const GridPoint kDirections[4];

  void init(int32_t size) override;
  const GridPoint& cell_size() const override { return m_cellSize; }
  void pixel_to_cell(GridPoint& cell, const GridPoint& pixel) const override;
  void cell_to_pixel(GridPoint& pixel, const GridPoint& cell) const override;
  bool is_neighbour(const GridPoint& a, const GridPoint& b) const override;
  void neighbour(GridPoint& out, const GridPoint& cell, int32_t direction) const override;
  const GridPoint* directions(const GridPoint& cell) const override;
  int32_t direction_count() const override { return 4; }
  void step(GridPoint& cell, int32_t direction, int32_t n) const override;
  void left(GridPoint& offset) const override { offset = {-1, 0}; }
  void right(GridPoint& offset) const override { offset = {1, 0}; }
  void down_right(GridPoint& offset, const GridPoint& cell) const override;
  void up_right(GridPoint& offset, const GridPoint& cell) const override;
  void down_left(GridPoint& offset, const GridPoint& cell) const override;
  void up_left(GridPoint& offset, const GridPoint& cell) const override;
};

// Rhombic and hexagonal grids share the staggered-column arithmetic: a column
// pitch, a row pitch, and two slant constants for the corner triangles.
class staggered_grid : public grid_base {
 public:
  const GridPoint& cell_size() const override { return m_cellSize; }
  void pixel_to_cell(GridPoint& cell, const GridPoint& pixel) const override;
  void cell_to_pixel(GridPoint& pixel, const GridPoint& cell) const override;
  void neighbour(GridPoint& out, const GridPoint& cell, int32_t direction) const override;
  const GridPoint* directions(const GridPoint& cell) const override;
  void step(GridPoint& cell, int32_t direction, int32_t n) const override;
  // Two columns over: the horizontally adjacent cell of the same parity.
  void left(GridPoint& offset) const override { offset = {-2, 0}; }
  void right(GridPoint& offset) const override { offset = {2, 0}; }

  int32_t column_pitch() const { return m_columnPitch; }
  int32_t row_pitch() const { return m_rowPitch; }
  int32_t slant_x() const { return m_slantX; }
  int32_t slant_y() const { return m_slantY; }

 protected:
  using DirectionTable = GridPoint[6];
  // Indexed [column parity][direction].
  virtual const DirectionTable* tables() const = 0;
  void diagonal(GridPoint& offset, const GridPoint& cell, int32_t direction) const {
    offset = directions(cell)[direction];
  }

  int32_t m_columnPitch = 0;
  int32_t m_rowPitch = 0;
  int32_t m_slantX = 0;
  int32_t m_slantY = 0;
};

// Diamonds, four directions clockwise from up-right.
class rhomb_grid : public staggered_grid {
 public:
  enum { UP_RIGHT = 0, DOWN_RIGHT = 1, DOWN_LEFT = 2, UP_LEFT = 3 };
  // Even columns, then odd columns (entries 4 and 5 unused).
  static const GridPoint kDirections[2][6];

  void init(int32_t size) override;
  bool is_neighbour(const GridPoint& a, const GridPoint& b) const override;
  int32_t direction_count() const override { return 4; }
  void down_right(GridPoint& offset, const GridPoint& cell) const override { diagonal(offset, cell, DOWN_RIGHT); }
  void up_right(GridPoint& offset, const GridPoint& cell) const override { diagonal(offset, cell, UP_RIGHT); }
  void down_left(GridPoint& offset, const GridPoint& cell) const override { diagonal(offset, cell, DOWN_LEFT); }
  void up_left(GridPoint& offset, const GridPoint& cell) const override { diagonal(offset, cell, UP_LEFT); }

 protected:
  const DirectionTable* tables() const override { return kDirections; }
};

// Flat-topped hexagons, six directions clockwise from up.
class hexagon_grid : public staggered_grid {
 public:
  enum { UP = 0, UP_RIGHT = 1, DOWN_RIGHT = 2, DOWN = 3, DOWN_LEFT = 4, UP_LEFT = 5 };
  // Even columns, then odd columns.
  static const GridPoint kDirections[2][6];

  void init(int32_t size) override;
  bool is_neighbour(const GridPoint& a, const GridPoint& b) const override;
  int32_t direction_count() const override { return 6; }
  void down_right(GridPoint& offset, const GridPoint& cell) const override { diagonal(offset, cell, DOWN_RIGHT); }
  void up_right(GridPoint& offset, const GridPoint& cell) const override { diagonal(offset, cell, UP_RIGHT); }
  void down_left(GridPoint& offset, const GridPoint& cell) const override { diagonal(offset, cell, DOWN_LEFT); }
  void up_left(GridPoint& offset, const GridPoint& cell) const override { diagonal(offset, cell, UP_LEFT); }

 protected:
  const DirectionTable* tables() const override { return kDirections; }
};

// Cell sizes the boards pass to grid_base::init.
inline constexpr int32_t kQuadCellSize = 54;
inline constexpr int32_t kRhombSwapCellSize = 55;
inline constexpr int32_t kRhombChainCellSize = 56;
inline constexpr int32_t kHexCellSize = 33;

}  // namespace Kite
