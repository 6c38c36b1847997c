// How a player picks a match-3 move: by looking at the board as it stands
// (which piece lies where, which are frozen, blocked or still moving, which
// cells still hold resource layers) and at what the level still asks for.
// Nothing here changes the board: the board is copied into a plain picture
// of its cells and every move is tried on that copy.
//
// Under the swap rules a move exchanges two neighbouring pieces that then
// stand in a straight run of three or more; under the chain rules it is a
// path through touching pieces of one kind. Each move is scored by what it
// takes off the board: resource layers first, then the pieces that free the
// blocked and frozen ones, coins, the kinds the task counts, and runs long
// enough to leave a coin.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "campaign/ItemMap.h"
#include "game/board/CBMach3Field.h"
#include "game/board/CMMach3Field.h"
#include "game/board/Mach3Field.h"
#include "game/mach3/Mach3Game.h"

namespace Kite::testplayer {

// One cell as the player sees it.
struct SeenCell {
  bool real = false;        // not a hole
  int32_t layer = 0;        // resource layers left under it
  bool piece = false;       // a piece stands there
  int32_t kind = -1;
  bool idle = false;        // not moving, fading or held
  bool frozen = false;
  bool blocked = false;
  bool item = false;        // a bonus item: never matches, leaves at the bottom
  bool wild = false;        // a coin: matches any kind
};

class SeenBoard {
 public:
  explicit SeenBoard(Mach3Field& board) : grid(board.Grid()), width(board.Width()), height(board.Height()) {
    cells.resize(static_cast<size_t>(width * height));
    for (int32_t row = 0; row < height; ++row)
      for (int32_t column = 0; column < width; ++column) {
        const CFieldCell* c = board.GetCell(column, row);
        SeenCell& s = At(column, row);
        if (c == nullptr || !c->IsReal()) continue;
        s.real = true;
        s.layer = std::max<int32_t>(0, c->layer);
        const CFieldElement* e = c->element;
        if (e == nullptr || e->IsRemoved()) continue;
        s.piece = true;
        s.kind = static_cast<int8_t>(e->kind);
        s.idle = !e->IsBusy() && !c->IsLocked() &&
                 !e->HasStateFlag(CFieldElement::FLAG_HELD | CFieldElement::FLAG_CHAINED);
        s.frozen = e->IsFrozen();
        s.blocked = e->IsBlocked();
        s.item = e->HasKindFlag(CFieldElement::KIND_NO_MATCH);
        s.wild = e->HasKindFlag(CFieldElement::KIND_WILDCARD);
      }
  }

  SeenCell& At(int32_t column, int32_t row) { return cells[static_cast<size_t>(row * width + column)]; }
  SeenCell* Find(const GridPoint& p) {
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) return nullptr;
    SeenCell& s = At(p.x, p.y);
    return s.real ? &s : nullptr;
  }
  GridPoint Neighbour(const GridPoint& p, int32_t direction) const {
    GridPoint n;
    grid->neighbour(n, p, direction);
    return n;
  }
  int32_t Directions() const { return grid->direction_count(); }

  const grid_base* grid;
  int32_t width;
  int32_t height;
  std::vector<SeenCell> cells;
};

// What the level still asks for, from its task and the results so far.
struct Wants {
  bool resource = false;  // layers remain under the pieces
  bool coins = false;     // the task counts coins (30)
  bool items = false;     // the task counts bonus items delivered (33)
  bool kind[15] = {};     // the task counts pieces of that kind

  explicit Wants(const Mach3Game& game) {
    auto short_of = [&](int32_t index) {
      return ItemMapGet(game.task, index) > ItemMapGet(game.results, index);
    };
    resource = short_of(Mach3Game::RESULT_RESOURCE);
    coins = short_of(Mach3Game::RESULT_COINS);
    items = short_of(Mach3Game::RESULT_BONUSES);
    for (int32_t k = 0; k < 15; ++k) kind[k] = short_of(k);
  }
};

// The cells that still hold resource layers.
inline std::vector<GridPoint> ResourceCells(SeenBoard& seen) {
  std::vector<GridPoint> cells;
  for (int32_t row = 0; row < seen.height; ++row)
    for (int32_t column = 0; column < seen.width; ++column)
      if (seen.At(column, row).real && seen.At(column, row).layer > 0) cells.push_back({column, row});
  return cells;
}

// What taking a set of cells off the board is worth to the player.
inline int32_t ScoreTaken(SeenBoard& seen, const std::vector<GridPoint>& taken, const Wants& wants) {
  int32_t score = 0;
  // Near the resource left, the pieces falling in and the runs they make
  // reach it sooner (a frozen piece there may take several matches).
  const std::vector<GridPoint> resource = wants.resource ? ResourceCells(seen) : std::vector<GridPoint>{};
  for (const GridPoint& p : taken) {
    int32_t nearest = 99;
    for (const GridPoint& r : resource) nearest = std::min(nearest, std::abs(r.x - p.x) + std::abs(r.y - p.y));
    if (nearest < 4) score += 4 - nearest;
  }
  for (const GridPoint& p : taken) {
    SeenCell& s = *seen.Find(p);
    if (s.frozen) {
      // The ice goes first; the piece stays for the next match.
      score += s.layer > 0 ? 14 : 2;
      continue;
    }
    score += 2;
    if (s.layer > 0) score += 12;
    if (s.wild) score += wants.coins ? 14 : 6;
    if (s.kind >= 0 && s.kind < 15 && wants.kind[s.kind]) score += 4;
    // Blocked neighbours lose a block layer.
    for (int32_t d = 0; d < seen.Directions(); ++d) {
      SeenCell* n = seen.Find(seen.Neighbour(p, d));
      if (n != nullptr && n->piece && n->blocked) score += n->layer > 0 ? 8 : 3;
    }
    // What stands above falls: bonus items on their way out at the bottom.
    for (int32_t row = p.y - 1; row >= 0; --row) {
      SeenCell* above = seen.Find({p.x, row});
      if (above != nullptr && above->piece && above->item) score += wants.items ? 6 : 3;
    }
    // Lower pieces shake more of the board loose.
    score += p.y / 2;
  }
  return score;
}

struct Move {
  bool found = false;
  int32_t score = 0;
  // A swap: the two cells; a chain: the cells in the order drawn.
  std::vector<GridPoint> cells;
};

// ---------------------------------------------------------------- swaps

// Whether a piece takes part in a run (the board's own test of a run's cells).
inline bool InRun(const SeenCell* s, int32_t& kind) {
  if (s == nullptr || !s->piece || !s->idle || s->blocked || s->item) return false;
  if (s->wild) return true;
  if (kind < 0) kind = s->kind;
  return s->kind == kind;
}

// The cells of the run through p along the axis of a direction (empty when
// shorter than three). A wildcard at p walks each direction as its own axis.
inline std::vector<GridPoint> RunThrough(SeenBoard& seen, const GridPoint& p, int32_t direction) {
  std::vector<GridPoint> run;
  int32_t kind = -1;
  if (!InRun(seen.Find(p), kind)) return run;
  run.push_back(p);
  const int32_t n = seen.Directions();
  for (GridPoint q = seen.Neighbour(p, direction); InRun(seen.Find(q), kind); q = seen.Neighbour(q, direction))
    run.push_back(q);
  const int32_t back = (n / 2 + direction) % n;
  for (GridPoint q = seen.Neighbour(p, back); InRun(seen.Find(q), kind); q = seen.Neighbour(q, back)) run.push_back(q);
  if (run.size() < 3) run.clear();
  return run;
}

// The runs that stand through p; each run's cells once.
inline void RunsAt(SeenBoard& seen, const GridPoint& p, std::vector<std::vector<GridPoint>>& runs) {
  const SeenCell* s = seen.Find(p);
  if (s == nullptr) return;
  const int32_t axes = s->wild ? seen.Directions() : seen.Directions() / 2;
  for (int32_t d = 0; d < axes; ++d) {
    std::vector<GridPoint> run = RunThrough(seen, p, d);
    if (!run.empty()) runs.push_back(std::move(run));
  }
}

inline bool Movable(const SeenCell* s) { return s != nullptr && s->piece && s->idle && !s->frozen && !s->blocked; }

inline Move BestSwap(Mach3Field& board, const Wants& wants) {
  SeenBoard seen(board);
  Move best;
  for (int32_t row = 0; row < seen.height; ++row)
    for (int32_t column = 0; column < seen.width; ++column) {
      const GridPoint a{column, row};
      if (!Movable(seen.Find(a))) continue;
      for (int32_t d = 0; d < seen.Directions(); ++d) {
        const GridPoint b = seen.Neighbour(a, d);
        if (!Movable(seen.Find(b))) continue;
        std::swap(*seen.Find(a), *seen.Find(b));
        // Each cell keeps its layer: only the pieces change places.
        std::swap(seen.Find(a)->layer, seen.Find(b)->layer);
        std::vector<std::vector<GridPoint>> runs;
        RunsAt(seen, a, runs);
        RunsAt(seen, b, runs);
        if (!runs.empty()) {
          std::vector<GridPoint> taken;
          int32_t score = 0;
          for (const auto& run : runs) {
            if (run.size() >= 4) score += 10;  // a coin is left behind
            for (const GridPoint& p : run)
              if (std::find(taken.begin(), taken.end(), p) == taken.end()) taken.push_back(p);
          }
          score += ScoreTaken(seen, taken, wants);
          if (!best.found || score > best.score) best = Move{true, score, {a, b}};
        }
        std::swap(seen.Find(a)->layer, seen.Find(b)->layer);
        std::swap(*seen.Find(a), *seen.Find(b));
      }
    }
  return best;
}

// ---------------------------------------------------------------- chains

inline bool Chainable(const SeenCell* s) { return s != nullptr && s->piece && s->idle && !s->blocked && !s->item; }

// Walks the paths from the chain's last cell, keeping the best-scored one;
// `budget` bounds the walk.
inline void WalkChains(SeenBoard& seen, std::vector<GridPoint>& path, int32_t kind, const Wants& wants, Move& best,
                       int32_t& budget) {
  if (--budget < 0) return;
  if (path.size() >= 3) {
    int32_t score = ScoreTaken(seen, path, wants);
    const size_t length = path.size();
    if (length >= 6) score += 10;  // a coin is left behind
    if (length >= 9) score += 6;
    if (length >= 11) score += 6;
    if (!best.found || score > best.score) best = Move{true, score, path};
  }
  if (path.size() >= 12) return;
  const GridPoint last = path.back();
  for (int32_t d = 0; d < seen.Directions(); ++d) {
    const GridPoint next = seen.Neighbour(last, d);
    const SeenCell* s = seen.Find(next);
    if (!Chainable(s) || std::find(path.begin(), path.end(), next) != path.end()) continue;
    if (!s->wild && s->kind != kind) continue;
    path.push_back(next);
    WalkChains(seen, path, kind, wants, best, budget);
    path.pop_back();
  }
}

inline Move BestChain(Mach3Field& board, const Wants& wants) {
  SeenBoard seen(board);
  Move best;
  for (int32_t row = 0; row < seen.height; ++row)
    for (int32_t column = 0; column < seen.width; ++column) {
      const SeenCell* s = seen.Find({column, row});
      // A chain takes its kind from its first piece.
      if (!Chainable(s) || s->wild) continue;
      std::vector<GridPoint> path{{column, row}};
      int32_t budget = 4000;
      WalkChains(seen, path, s->kind, wants, best, budget);
    }
  return best;
}

inline Move BestMove(Mach3Game& game) {
  const Wants wants(game);
  if (dynamic_cast<CBMach3Field*>(game.board) != nullptr) return BestSwap(*game.board, wants);
  return BestChain(*game.board, wants);
}

// ---------------------------------------------------------------- spells

// A spell cast from a bonus slot (1 pick, 2 bomb, 3 lightning, 4 napalm) at a
// cell, and what it would take off the board.
struct SpellCast {
  int32_t slot = 0;
  GridPoint target;
  int32_t score = 0;
};

// The cells a spell hits when cast at p.
inline std::vector<GridPoint> SpellCells(SeenBoard& seen, int32_t slot, const GridPoint& p) {
  std::vector<GridPoint> cells;
  auto add = [&](const GridPoint& q) {
    const SeenCell* s = seen.Find(q);
    if (s != nullptr && s->piece && s->idle && !s->item) cells.push_back(q);
  };
  switch (slot) {
    case Mach3Field::SPELL_PICK: add(p); break;
    case Mach3Field::SPELL_BOMB:
      add(p);
      for (int32_t d = 0; d < seen.Directions(); ++d) add(seen.Neighbour(p, d));
      break;
    case Mach3Field::SPELL_LIGHTNING:
      for (int32_t row = 0; row < seen.height; ++row) add({p.x, row});
      break;
    case Mach3Field::SPELL_NAPALM: {
      GridPoint right, left;
      seen.grid->right(right);
      seen.grid->left(left);
      for (GridPoint q = p; q.x < seen.width; q += right) add(q);
      for (GridPoint q = p + left; q.x >= 0; q += left) add(q);
      break;
    }
    default: break;
  }
  return cells;
}

// What a hit does to a cell's piece, scored like a match but counting the
// blocked pieces too (a hit takes a block layer off).
inline int32_t ScoreHits(SeenBoard& seen, const std::vector<GridPoint>& cells, const Wants& wants) {
  std::vector<GridPoint> taken;
  int32_t score = 0;
  for (const GridPoint& p : cells) {
    const SeenCell& s = *seen.Find(p);
    if (s.blocked) {
      score += s.layer > 0 ? 8 : 2;
      continue;
    }
    taken.push_back(p);
  }
  return score + ScoreTaken(seen, taken, wants);
}

// The best cast of the spells the player can use now (`usable[slot]`), or
// slot 0 when none is worth it: a cast must reach the resource.
inline SpellCast BestSpell(Mach3Game& game, const bool usable[7]) {
  const Wants wants(game);
  SpellCast best;
  if (!wants.resource) return best;
  SeenBoard seen(*game.board);
  for (int32_t slot = Mach3Field::SPELL_PICK; slot <= Mach3Field::SPELL_NAPALM; ++slot) {
    if (!usable[slot]) continue;
    for (int32_t row = 0; row < seen.height; ++row)
      for (int32_t column = 0; column < seen.width; ++column) {
        const SeenCell* s = seen.Find({column, row});
        if (s == nullptr || !s->piece || !s->idle) continue;
        const std::vector<GridPoint> cells = SpellCells(seen, slot, {column, row});
        int32_t layers = 0;
        for (const GridPoint& q : cells) layers += seen.Find(q)->layer;
        if (layers == 0) continue;
        const int32_t score = ScoreHits(seen, cells, wants);
        if (score > best.score) best = SpellCast{slot, {column, row}, score};
      }
  }
  return best;
}

}  // namespace Kite::testplayer
