/*
 * Tests the three board grids (square, rhombic and hexagonal) that turn cell coordinates into
 * pixel centres and back and give each cell its neighbours. A parameterised suite runs every sized
 * grid in the case table through the same checks: constants, a round trip from each cell centre, a
 * sweep of every pixel against the nearest centre, and adjacency against the direction tables.
 * Fixed tests then pin worked examples: the tables at both column parities, hexagon corner
 * triangles, multi-step walks, named offsets and pixels far off the board.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "game/board/Grid.h"

using namespace Kite;

namespace {

// One grid under test: its constructor shape and size, the expected cell extent and the pixel
// distance between columns and between rows.
struct GridCase {
  const char* name;
  int shape;  // 0 square, 1 rhombic, 2 hexagonal
  int32_t size;
  GridPoint extent;
  int32_t columnPitch;
  int32_t rowPitch;
  int32_t columns;  // a board of this many columns and rows for the sweeps
  int32_t rows;
};

// Builds the grid for a shape code and calls init with the size before handing it back, so every
// test gets a ready grid.
std::unique_ptr<grid_base> MakeGrid(int shape, int32_t size) {
  std::unique_ptr<grid_base> grid;
  if (shape == 0) grid = std::make_unique<quadragon_grid>();
  if (shape == 1) grid = std::make_unique<rhomb_grid>();
  if (shape == 2) grid = std::make_unique<hexagon_grid>();
  grid->init(size);
  return grid;
}

const GridCase kGrids[] = {
    {"square54", 0, 54, {54, 54}, 54, 54, 14, 10},
    {"rhomb55", 1, 55, {78, 78}, 39, 78, 9, 6},
    {"rhomb56", 1, 56, {80, 80}, 40, 80, 9, 6},
    {"hex33", 2, 33, {65, 58}, 49, 58, 16, 9},
};

class GridShapes : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridShapes, ConstantsFollowTheSize) {
  const GridCase& c = GetParam();
  auto grid = MakeGrid(c.shape, c.size);
  EXPECT_EQ(grid->cell_size(), c.extent);
  EXPECT_EQ(grid->direction_count(), c.shape == 2 ? 6 : 4);
  GridPoint a, b;
  grid->cell_to_pixel(a, {0, 0});
  grid->cell_to_pixel(b, {2, 0});
  // Columns 0 and 2 share a parity, so odd-column row offsets cannot enter the x distance; for
  // hex33 the centres are 32 and 130, twice the pitch of 49.
  EXPECT_EQ(b.x - a.x, 2 * c.columnPitch);
  grid->cell_to_pixel(b, {0, 1});
  EXPECT_EQ(b.y - a.y, c.rowPitch);
  // The first centre sits at half the extent, rounded down: hex33 gives (65 >> 1, 58 >> 1) = (32,
  // 29).
  EXPECT_EQ(a, (GridPoint{c.extent.x >> 1, c.extent.y >> 1}));
}

// Every cell's centre maps back to the cell, and every pixel of the board's
// area maps to a cell whose centre is (to a pixel or two of rounding in the
// cell constants) the nearest one: a wrong corner-triangle branch lands a
// whole cell away.
TEST_P(GridShapes, PixelsMapToTheNearestCell) {
  const GridCase& c = GetParam();
  auto grid = MakeGrid(c.shape, c.size);
  // The ring of cells one step outside the board lets pixels near the edge find their nearest
  // centre even when that centre lies off the board.
  std::vector<std::pair<GridPoint, GridPoint>> centres;  // (cell, centre), with a ring around the board
  for (int32_t x = -1; x <= c.columns; ++x)
    for (int32_t y = -1; y <= c.rows; ++y) {
      GridPoint p, back;
      grid->cell_to_pixel(p, {x, y});
      centres.push_back({{x, y}, p});
      if (x >= 0 && y >= 0 && x < c.columns && y < c.rows) {
        grid->pixel_to_cell(back, p);
        ASSERT_EQ(back, (GridPoint{x, y})) << c.name << " cell " << x << "," << y;
      }
    }
  GridPoint last;
  grid->cell_to_pixel(last, {c.columns - 1, c.rows - 1});
  int misses = 0;
  // Only pixels up to the last cell's centre are swept, so each lies inside the area the ring of
  // centres surrounds.
  for (int32_t py = 0; py < last.y; ++py)
    for (int32_t px = 0; px < last.x; ++px) {
      GridPoint cell;
      grid->pixel_to_cell(cell, {px, py});
      // found stays -1 when the returned cell is not among the collected centres, which the
      // assertion below reports as a hit far away.
      double best = 1e18, found = -1;
      for (const auto& [cc, centre] : centres) {
        const double d = std::hypot(centre.x - px, centre.y - py);
        best = std::min(best, d);
        if (cc == cell) found = d;
      }
      ASSERT_GE(found, 0) << c.name << " pixel " << px << "," << py << " gave " << cell.x << "," << cell.y;
      // A two-pixel margin allows for rounding in the cell constants without letting a whole-cell
      // error pass.
      if (found > best + 2.0) ++misses;
    }
  EXPECT_EQ(misses, 0) << c.name;
}

// is_neighbour agrees with the direction tables at both column parities, and
// every direction leads to a neighbour.
TEST_P(GridShapes, AdjacencyMatchesTheTables) {
  const GridCase& c = GetParam();
  auto grid = MakeGrid(c.shape, c.size);
  // Column 4 is even and column 5 odd, so both parity tables of the rhombic and hexagonal grids
  // are checked.
  for (GridPoint a : {GridPoint{4, 4}, GridPoint{5, 4}}) {
    std::set<std::pair<int32_t, int32_t>> fromTable;
    const GridPoint* table = grid->directions(a);
    for (int32_t d = 0; d < grid->direction_count(); ++d) {
      GridPoint n;
      grid->neighbour(n, a, d);
      EXPECT_EQ(n, a + table[d]);
      fromTable.insert({n.x, n.y});
    }
    // As many distinct neighbours as directions means no two directions lead to the same cell.
    EXPECT_EQ(static_cast<int32_t>(fromTable.size()), grid->direction_count());
    for (int32_t dx = -3; dx <= 3; ++dx)
      for (int32_t dy = -3; dy <= 3; ++dy) {
        if (dx == 0 && dy == 0) continue;
        const GridPoint b{a.x + dx, a.y + dy};
        EXPECT_EQ(grid->is_neighbour(a, b), fromTable.count({b.x, b.y}) == 1)
            << c.name << " from " << a.x << "," << a.y << " to " << b.x << "," << b.y;
        // Adjacency is symmetric.
        EXPECT_EQ(grid->is_neighbour(a, b), grid->is_neighbour(b, a));
      }
    // Opposite directions undo each other.
    const int32_t n = grid->direction_count();
    for (int32_t d = 0; d < n; ++d) {
      GridPoint there, back;
      grid->neighbour(there, a, d);
      // Adding half the direction count gives the opposite direction: on the hexagon, direction 1
      // from even (4,4) reaches (5,3), and direction 4 of the odd table brings it back to (4,4).
      grid->neighbour(back, there, (d + n / 2) % n);
      EXPECT_EQ(back, a) << c.name << " direction " << d;
    }
  }
}

// Each instance takes the grid's name from the case, so failures name the grid.
INSTANTIATE_TEST_SUITE_P(Board, GridShapes, ::testing::ValuesIn(kGrids),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Grid, DirectionTablesByParity) {
  rhomb_grid rhomb;
  rhomb.init(55);
  hexagon_grid hex;
  hex.init(33);
  const GridPoint rhombEven[4] = {{1, -1}, {1, 0}, {-1, 0}, {-1, -1}};
  const GridPoint rhombOdd[4] = {{1, 0}, {1, 1}, {-1, 1}, {-1, 0}};
  const GridPoint hexEven[6] = {{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}};
  const GridPoint hexOdd[6] = {{0, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(rhomb.directions({2, 3})[d], rhombEven[d]);
    EXPECT_EQ(rhomb.directions({3, 3})[d], rhombOdd[d]);
    // Column -1 must use the odd table, so the parity test has to treat negative columns like
    // positive ones.
    EXPECT_EQ(rhomb.directions({-1, 0})[d], rhombOdd[d]);  // negative odd column
  }
  for (int d = 0; d < 6; ++d) {
    EXPECT_EQ(hex.directions({0, 0})[d], hexEven[d]);
    EXPECT_EQ(hex.directions({7, 0})[d], hexOdd[d]);
  }
  quadragon_grid quad;
  quad.init(54);
  const GridPoint quadDirs[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (int d = 0; d < 4; ++d) EXPECT_EQ(quad.directions({1, 1})[d], quadDirs[d]);
}

TEST(Grid, HexagonExamples) {
  hexagon_grid hex;
  hex.init(33);
  GridPoint p, c;
  hex.cell_to_pixel(p, {0, 0});
  EXPECT_EQ(p, (GridPoint{32, 29}));
  hex.cell_to_pixel(p, {1, 0});
  EXPECT_EQ(p, (GridPoint{81, 58}));
  hex.cell_to_pixel(p, {2, 3});
  EXPECT_EQ(p, (GridPoint{130, 203}));
  hex.pixel_to_cell(c, {130, 203});
  EXPECT_EQ(c, (GridPoint{2, 3}));
  // Top-left corner triangle of an even column's rectangle: column - 1, row - 1.
  hex.pixel_to_cell(c, {98 + 2, 174 + 2});
  EXPECT_EQ(c, (GridPoint{1, 2}));
  // Bottom-left corner triangle: column - 1, same row.
  hex.pixel_to_cell(c, {98 + 2, 174 + 55});
  EXPECT_EQ(c, (GridPoint{1, 3}));
  // Odd column, upper half: left of the slant is the even column, right of it the row above.
  hex.pixel_to_cell(c, {49 + 1, 20});
  EXPECT_EQ(c, (GridPoint{0, 0}));
  hex.pixel_to_cell(c, {49 + 15, 5});
  EXPECT_EQ(c, (GridPoint{1, -1}));
  hex.pixel_to_cell(c, {49 + 1, 40});
  EXPECT_EQ(c, (GridPoint{0, 0}));
  hex.pixel_to_cell(c, {49 + 20, 40});
  EXPECT_EQ(c, (GridPoint{1, 0}));

  // The same direction gives a different offset by parity: (-1, 1) from odd column 1 but (-1, 0)
  // from even column 2.
  hex.neighbour(c, {1, 0}, hexagon_grid::DOWN_LEFT);
  EXPECT_EQ(c, (GridPoint{0, 1}));
  hex.neighbour(c, {2, 0}, hexagon_grid::DOWN_LEFT);
  EXPECT_EQ(c, (GridPoint{1, 0}));
}

TEST(Grid, StepsChooseTheTableByTheCurrentColumn) {
  hexagon_grid hex;
  hex.init(33);
  GridPoint c{0, 0};
  // Each step reads the table of the column it stands on: the first step from even column 0 stays
  // in row 0, and the second, from odd column 1, drops to row 1.
  hex.step(c, hexagon_grid::DOWN_RIGHT, 2);
  EXPECT_EQ(c, (GridPoint{2, 1}));
  c = {3, 3};
  // A count of zero leaves the cell where it is.
  hex.step(c, hexagon_grid::UP, 0);
  EXPECT_EQ(c, (GridPoint{3, 3}));
  rhomb_grid rhomb;
  rhomb.init(56);
  c = {0, 2};
  rhomb.step(c, rhomb_grid::UP_RIGHT, 3);  // (1,1) -> (2,1) -> (3,0)
  EXPECT_EQ(c, (GridPoint{3, 0}));
  quadragon_grid quad;
  quad.init(54);
  c = {5, 5};
  // Square direction 3 is (-1, 0), so four steps take column 5 to column 1.
  quad.step(c, 3, 4);
  EXPECT_EQ(c, (GridPoint{1, 5}));
}

TEST(Grid, NamedOffsets) {
  quadragon_grid quad;
  quad.init(54);
  rhomb_grid rhomb;
  rhomb.init(55);
  hexagon_grid hex;
  hex.init(33);
  struct Row {
    const grid_base* grid;
    GridPoint cell;
    GridPoint left, right, downRight, upRight, downLeft, upLeft;
  };
  // On the rhombic and hexagonal grids, left and right jump two columns to keep the parity, while
  // the diagonals change with the parity of the starting column.
  const Row rows[] = {
      {&quad, {2, 2}, {-1, 0}, {1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}},
      {&quad, {3, 2}, {-1, 0}, {1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}},
      {&rhomb, {2, 2}, {-2, 0}, {2, 0}, {1, 0}, {1, -1}, {-1, 0}, {-1, -1}},
      {&rhomb, {3, 2}, {-2, 0}, {2, 0}, {1, 1}, {1, 0}, {-1, 1}, {-1, 0}},
      {&hex, {2, 2}, {-2, 0}, {2, 0}, {1, 0}, {1, -1}, {-1, 0}, {-1, -1}},
      {&hex, {3, 2}, {-2, 0}, {2, 0}, {1, 1}, {1, 0}, {-1, 1}, {-1, 0}},
  };
  for (const Row& r : rows) {
    GridPoint o;
    r.grid->down(o);
    EXPECT_EQ(o, (GridPoint{0, 1}));
    r.grid->up(o);
    EXPECT_EQ(o, (GridPoint{0, -1}));
    r.grid->left(o);
    EXPECT_EQ(o, r.left);
    r.grid->right(o);
    EXPECT_EQ(o, r.right);
    r.grid->down_right(o, r.cell);
    EXPECT_EQ(o, r.downRight);
    r.grid->up_right(o, r.cell);
    EXPECT_EQ(o, r.upRight);
    r.grid->down_left(o, r.cell);
    EXPECT_EQ(o, r.downLeft);
    r.grid->up_left(o, r.cell);
    EXPECT_EQ(o, r.upLeft);
  }
  // Square diagonals are not neighbours, but on the rhombic grid (1, 0) is a neighbour of even
  // column 0, since its table holds that offset.
  EXPECT_FALSE(quad.is_neighbour({0, 0}, {1, 1}));
  EXPECT_TRUE(rhomb.is_neighbour({0, 0}, {1, 0}));
  EXPECT_FALSE(rhomb.is_neighbour({0, 0}, {1, 1}));
}

// Mouse positions far outside the board (the widget sees the whole screen
// when dragging) give far cells without overflowing.
TEST(Grid, FarPixelsGiveFarCells) {
  hexagon_grid hex;
  hex.init(33);
  rhomb_grid rhomb;
  rhomb.init(55);
  quadragon_grid quad;
  quad.init(54);
  for (const grid_base* g : {static_cast<const grid_base*>(&hex), static_cast<const grid_base*>(&rhomb),
                             static_cast<const grid_base*>(&quad)}) {
    // The extremes of the integer range must map without overflow, and (-1, -1) must land at
    // column 0 or to its left.
    for (GridPoint p : {GridPoint{INT32_MAX, INT32_MAX}, GridPoint{INT32_MIN, INT32_MIN}, GridPoint{-1, -1}}) {
      GridPoint c;
      g->pixel_to_cell(c, p);
      if (p.x > 0) {
        EXPECT_GT(c.x, 1000);
      } else {
        EXPECT_LE(c.x, 0);
      }
    }
  }
}

}  // namespace
