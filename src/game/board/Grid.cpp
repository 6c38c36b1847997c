/*
 * Converts between cell and pixel coordinates and walks neighbours on three board shapes: squares,
 * diamonds and hexagons. Diamonds and hexagons share the staggered_grid code, where odd columns
 * sit half a row pitch lower. There every neighbour lookup picks its direction table by the
 * column's parity. Their init methods only set the pitches and slants that this shared code reads.
 */
#include "game/board/Grid.h"

#include <cstdlib>

namespace Kite {

namespace {

int32_t Parity(const GridPoint& cell) { return cell.x & 1; }

}  // namespace

// ---- square

const GridPoint quadragon_grid::kDirections[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

void quadragon_grid::init(int32_t size) {
  m_size = size;
  m_cellSize = {size, size};
}

void quadragon_grid::pixel_to_cell(GridPoint& cell, const GridPoint& pixel) const {
  // With size 40, the pixel (85, 10) falls in cell (2, 0), whose centre cell_to_pixel puts at
  // (100, 20).
  cell = {pixel.x / m_cellSize.x, pixel.y / m_cellSize.y};
}

void quadragon_grid::cell_to_pixel(GridPoint& pixel, const GridPoint& cell) const {
  pixel = {cell.x * m_cellSize.x + (m_cellSize.x >> 1), cell.y * m_cellSize.y + (m_cellSize.y >> 1)};
}

bool quadragon_grid::is_neighbour(const GridPoint& a, const GridPoint& b) const {
  const int32_t dx = b.x - a.x;
  const int32_t dy = b.y - a.y;
  return (std::abs(dx) == 1 && dy == 0) || (std::abs(dy) == 1 && dx == 0);
}

void quadragon_grid::neighbour(GridPoint& out, const GridPoint& cell, int32_t direction) const {
  out = cell + kDirections[direction];
}

const GridPoint* quadragon_grid::directions(const GridPoint&) const { return kDirections; }

void quadragon_grid::step(GridPoint& cell, int32_t direction, int32_t n) const {
  for (int32_t i = 0; i < n; ++i) cell += kDirections[direction];
}

void quadragon_grid::down_right(GridPoint& offset, const GridPoint&) const { offset = {1, 1}; }
void quadragon_grid::up_right(GridPoint& offset, const GridPoint&) const { offset = {1, -1}; }
void quadragon_grid::down_left(GridPoint& offset, const GridPoint&) const { offset = {-1, 1}; }
void quadragon_grid::up_left(GridPoint& offset, const GridPoint&) const { offset = {-1, -1}; }

// ---- staggered columns

void staggered_grid::cell_to_pixel(GridPoint& pixel, const GridPoint& cell) const {
  pixel.x = cell.x * m_columnPitch + (m_cellSize.x >> 1);
  // For hexagons of size 40, cell (0, 0) centres at (40, 35) and cell (1, 0) at (100, 70), half a
  // row pitch lower.
  pixel.y = (2 * cell.y + (cell.x & 1)) * (m_rowPitch >> 1) + (m_cellSize.y >> 1);
}

void staggered_grid::pixel_to_cell(GridPoint& cell, const GridPoint& pixel) const {
  int32_t column = pixel.x / m_columnPitch;
  int32_t row = pixel.y / m_rowPitch;
  const int32_t rx = pixel.x - column * m_columnPitch;
  const int32_t ry = pixel.y - row * m_rowPitch;
  // The rectangle of one column pitch by one row pitch holds parts of three
  // cells; the slanted edges are tested by cross products.
  const int32_t a = m_slantY * m_slantX;
  const int32_t b = m_slantY * rx;
  const int32_t c = m_slantX * ry;
  // In an odd column, the top slant band belongs either to the even column on the left or to the
  // cell above. Lower down, only the left corner beyond the slant goes to the left column.
  if (column & 1) {
    if (ry < m_slantY) {
      if (c - b > 0)
        --column;
      else
        --row;
    } else if (b - 2 * a + c < 0) {
      --column;
    }
  } else {
    // In an even column, the top-left corner goes to the odd column on the left, one row up; the
    // bottom-left corner goes to the same row of that column.
    if (a - b - c > 0) {
      --column;
      --row;
    }
    if (a - c + b < 0) --column;
  }
  cell = {column, row};
}

void staggered_grid::neighbour(GridPoint& out, const GridPoint& cell, int32_t direction) const {
  out = cell + tables()[Parity(cell)][direction];
}

const GridPoint* staggered_grid::directions(const GridPoint& cell) const { return tables()[Parity(cell)]; }

void staggered_grid::step(GridPoint& cell, int32_t direction, int32_t n) const {
  // Parity is read again at each step because a sideways step changes it: on hexagons, taking
  // direction 2 twice from (0, 0) gives (1, 0) and then (2, 1).
  for (int32_t i = 0; i < n; ++i) cell += tables()[Parity(cell)][direction];
}

// ---- diamonds

const GridPoint rhomb_grid::kDirections[2][6] = {
    {{1, -1}, {1, 0}, {-1, 0}, {-1, -1}, {0, 0}, {0, 0}},
    {{1, 0}, {1, 1}, {-1, 1}, {-1, 0}, {0, 0}, {0, 0}},
};

void rhomb_grid::init(int32_t size) {
  m_size = size;
  // Rounded to the nearest integer, size 40 gives a = 28: cells of 56 x 56, columns 28 apart and
  // rows 56 apart, so neighbouring columns overlap by half a cell.
  const int32_t a = static_cast<int32_t>(size * 0.7071067811865476 + 0.5);
  m_cellSize = {2 * a, 2 * a};
  m_columnPitch = a;
  m_rowPitch = 2 * a;
  m_slantX = a;
  m_slantY = a;
}

bool rhomb_grid::is_neighbour(const GridPoint& a, const GridPoint& b) const {
  const int32_t dx = b.x - a.x;
  const int32_t dy = b.y - a.y;
  if (std::abs(dx) <= 1 && dy == 0) return true;
  if (std::abs(dx) != 1) return false;
  // Even columns touch the row above diagonally, and odd columns touch the row below.
  return (a.x & 1) ? dy == 1 : dy == -1;
}

// ---- hexagons

const GridPoint hexagon_grid::kDirections[2][6] = {
    {{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}},
    {{0, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}},
};

void hexagon_grid::init(int32_t size) {
  m_size = size;
  const int32_t half = size >> 1;
  // Size 40 gives half = 20 and h = 35: cells of 80 x 70, columns 60 apart, rows 70 apart, and
  // slants of 20 by 35.
  const int32_t h = static_cast<int32_t>(size * 0.8660254037844386 + 0.5);
  m_cellSize = {size + 2 * half, 2 * h};
  m_columnPitch = size + half;
  m_rowPitch = 2 * h;
  m_slantX = half;
  m_slantY = h;
}

bool hexagon_grid::is_neighbour(const GridPoint& a, const GridPoint& b) const {
  const int32_t dx = b.x - a.x;
  const int32_t dy = b.y - a.y;
  // An odd column's side neighbours lie in its own row and the one below; an even column's lie in
  // its own row and the one above, matching the direction tables.
  if (a.x & 1) return (std::abs(dx) <= 1 && dy >= 0 && dy <= 1) || (dx == 0 && dy == -1);
  return (std::abs(dx) <= 1 && dy >= -1 && dy <= 0) || (dx == 0 && dy == 1);
}

}  // namespace Kite
