// A match-3 board built from a sample level and played by a simple player:
// shared by the property tests and the self-play benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../e2e/Match3Moves.h"
#include "game/board/CBMach3Field.h"
#include "game/board/CMMach3Field.h"
#include "game/board/Mach3Level.h"
#include "util/Random.h"

namespace selfplay {

using namespace Kite;

// What the move guarantee did after the refills of a board.
struct GuaranteeLog {
  int refills = 0;  // refills that spawned pieces
  int redrawn = 0;  // refills after which the board had no move: new pieces drawn again
  int flagged = 0;  // refills after which it still had none: the automatic colour bomb is due
};

// A board that writes down what its move guarantee does.
template <class Board>
class Watched : public Board {
 public:
  Watched(Mach3FieldListener* listener, GuaranteeLog* guaranteeLog) : Board(listener), log(guaranteeLog) {}
  void EnsureMoves() override {
    ++log->refills;
    // The guarantee's own first test, asked once more beforehand: it
    // changes nothing the guarantee then finds.
    if (!this->HasMoves()) ++log->redrawn;
    Board::EnsureMoves();
    if (this->noMoves) ++log->flagged;
  }

 private:
  GuaranteeLog* log;
};

template <class Board>
std::unique_ptr<Mach3Field> Make(Mach3FieldListener* listener, GuaranteeLog* log) {
  if (log != nullptr) return std::make_unique<Watched<Board>>(listener, log);
  return std::make_unique<Board>(listener);
}

// The board a level asks for (nullptr for an unknown rule set or shape);
// with a log, one that writes down what its move guarantee does.
inline std::unique_ptr<Mach3Field> MakeBoard(int32_t gameType, int32_t cellType, Mach3FieldListener* listener,
                                             GuaranteeLog* log = nullptr) {
  if (gameType == 1) {
    if (cellType == 0) return Make<CBQuadMach3Field>(listener, log);
    if (cellType == 1) return Make<CBRhombMach3Field>(listener, log);
    if (cellType == 2) return Make<CBHexMach3Field>(listener, log);
  } else if (gameType == 0) {
    if (cellType == 0) return Make<CMQuadMach3Field>(listener, log);
    if (cellType == 1) return Make<CMRhombMach3Field>(listener, log);
    if (cellType == 2) return Make<CMHexMach3Field>(listener, log);
  }
  return nullptr;
}

// Loads the level and its map as the game screen does; nullptr when either
// is missing or the level names no board.
inline std::unique_ptr<Mach3Field> LoadBoard(const std::string& folder, const std::string& levelName,
                                             Mach3Level& level, Mach3FieldListener* listener,
                                             GuaranteeLog* log = nullptr) {
  if (!level.Load(folder + "/" + levelName)) return nullptr;
  auto board = MakeBoard(level.GetGameType(), level.GetCellType(), listener, log);
  if (!board || !board->LoadMap(folder + "/" + level.GetMapName())) return nullptr;
  board->colorCount = level.GetColorCount();
  board->emitterList = level.GetEmitterList();
  board->emitterTimer.start(static_cast<float>(level.GetEmitterPeriod()));
  board->InitKindFlags();
  board->BuildSpawnPoints();
  return board;
}

// A press at a cell's centre, a drag to another's and the release.
inline void PressAt(Mach3Field& board, CFieldCell* c) { board.MouseDown(c->center.x, c->center.y, 0, 1); }
inline void DragAt(Mach3Field& board, CFieldCell* c) { board.MouseDrag(c->center.x, c->center.y); }
inline void ReleaseAt(Mach3Field& board, CFieldCell* c) { board.MouseUp(c->center.x, c->center.y, 0, 1); }

// Makes the hint move of a settled board; false when it has none.
inline bool PlayHint(Mach3Field& board) {
  if (!board.HasMoves()) return false;
  if (auto* swap = dynamic_cast<CBMach3Field*>(&board)) {
    CFieldCell* s = swap->GetHintSource();
    CFieldCell* d = swap->GetHintDestination();
    if (s == nullptr || d == nullptr) return false;
    PressAt(board, s);
    PressAt(board, d);
    return true;
  }
  auto* chain = dynamic_cast<CMMach3Field*>(&board);
  if (chain == nullptr) return false;
  // Three pieces of the group in a row: p - q - r.
  const std::vector<CFieldElement*> group = chain->GetHintGroup();
  const grid_base* grid = board.Grid();
  for (CFieldElement* p : group)
    for (CFieldElement* q : group)
      for (CFieldElement* r : group) {
        if (p == q || q == r || p == r) continue;
        if (!grid->is_neighbour(p->cell->Pos(), q->cell->Pos()) || !grid->is_neighbour(q->cell->Pos(), r->cell->Pos()))
          continue;
        // A group may start at a plain piece only; a wildcard at p is fine
        // for a chain, but the chain's kind must come from a plain piece.
        chain->CancelSelection();
        PressAt(board, p->cell);
        DragAt(board, q->cell);
        DragAt(board, r->cell);
        ReleaseAt(board, r->cell);
        return true;
      }
  return false;
}

// A random press, drag or click pair somewhere on the board.
inline void PlayRandom(Mach3Field& board) {
  const int32_t w = board.Width();
  const int32_t h = board.Height();
  auto any = [&] { return board.GetCell(RandInt(static_cast<uint32_t>(w)), RandInt(static_cast<uint32_t>(h))); };
  CFieldCell* a = any();
  GridPoint n;
  board.Grid()->neighbour(n, a->Pos(), RandInt(static_cast<uint32_t>(board.Grid()->direction_count())));
  CFieldCell* b = board.GetCell(n);
  if (b == nullptr) b = any();
  switch (RandInt(3)) {
    case 0:
      PressAt(board, a);
      PressAt(board, b);
      break;
    case 1:
      PressAt(board, a);
      DragAt(board, b);
      ReleaseAt(board, b);
      break;
    default:
      PressAt(board, a);
      DragAt(board, b);
      DragAt(board, any());
      ReleaseAt(board, a);
      break;
  }
}

// The moves a player can make on the board as it stands, found by trying
// what the board's input takes rather than by asking the board: under the
// swap rules each exchange of two neighbouring pieces after which a run
// stands through one of them (a move once per exchange); under the chain
// rules each path of three touching pieces a chain takes, its kind set by its
// first plain piece. Without `coins` the player leaves every coin and
// other wildcard out, as one who does not know that they stand in for any
// kind.
inline std::vector<std::vector<GridPoint>> PlayerMoves(Mach3Field& board, bool coins = true) {
  testplayer::SeenBoard seen(board);
  // What the player holds itself (its chain, its selection) is as free to it
  // as an idle piece.
  for (int32_t y = 0; y < seen.height; ++y)
    for (int32_t x = 0; x < seen.width; ++x) {
      const CFieldCell* c = board.GetCell(x, y);
      const CFieldElement* e = c->element;
      if (e != nullptr && !e->IsBusy() && (c->IsLocked() || e->HasStateFlag(CFieldElement::FLAG_CHAINED)))
        seen.At(x, y).idle = true;
    }
  std::vector<std::vector<GridPoint>> moves;
  const int32_t n = seen.Directions();
  if (dynamic_cast<CBMach3Field*>(&board) != nullptr) {
    for (int32_t y = 0; y < seen.height; ++y)
      for (int32_t x = 0; x < seen.width; ++x) {
        const GridPoint a{x, y};
        for (int32_t d = 0; d < n; ++d) {
          const GridPoint b = seen.Neighbour(a, d);
          // Each exchange once: from the cell that comes first.
          if (b.y < a.y || (b.y == a.y && b.x < a.x)) continue;
          if (!testplayer::Movable(seen.Find(a)) || !testplayer::Movable(seen.Find(b))) continue;
          // The pieces change places; each cell keeps its layer.
          std::swap(*seen.Find(a), *seen.Find(b));
          std::swap(seen.Find(a)->layer, seen.Find(b)->layer);
          std::vector<std::vector<GridPoint>> runs;
          testplayer::RunsAt(seen, a, runs);
          testplayer::RunsAt(seen, b, runs);
          bool run = false;
          for (const std::vector<GridPoint>& r : runs) {
            bool wild = false;
            for (const GridPoint& p : r) wild |= seen.Find(p)->wild;
            run |= coins || !wild;
          }
          std::swap(seen.Find(a)->layer, seen.Find(b)->layer);
          std::swap(*seen.Find(a), *seen.Find(b));
          if (run) moves.push_back({a, b});
        }
      }
    return moves;
  }
  auto takes = [&](const testplayer::SeenCell* s, int32_t& kind) {
    if (!testplayer::Chainable(s) || (s->wild && !coins)) return false;
    if (s->wild) return true;
    if (kind < 0) kind = s->kind;
    return s->kind == kind;
  };
  for (int32_t y = 0; y < seen.height; ++y)
    for (int32_t x = 0; x < seen.width; ++x) {
      const GridPoint p{x, y};
      int32_t first = -1;
      if (!takes(seen.Find(p), first)) continue;
      for (int32_t d1 = 0; d1 < n; ++d1) {
        const GridPoint q = seen.Neighbour(p, d1);
        int32_t second = first;
        if (!takes(seen.Find(q), second)) continue;
        for (int32_t d2 = 0; d2 < n; ++d2) {
          const GridPoint r = seen.Neighbour(q, d2);
          int32_t third = second;
          if (r != p && takes(seen.Find(r), third)) moves.push_back({p, q, r});
        }
      }
    }
  return moves;
}

// Makes a move of PlayerMoves with the mouse, as a player does: the chain or
// the selection left from before is dropped first (the game drops it too
// when a spell is armed, and a right click puts the spell away). False when
// that let pieces fall, so that the move no longer stands.
inline bool PlayMove(Mach3Field& board, const std::vector<GridPoint>& move) {
  board.CancelSelection();
  if (!board.IsStill()) return false;
  CFieldCell* first = board.GetCell(move[0]);
  if (move.size() == 2) {
    PressAt(board, first);
    PressAt(board, board.GetCell(move[1]));
    return true;
  }
  PressAt(board, first);
  for (size_t i = 1; i < move.size(); ++i) DragAt(board, board.GetCell(move[i]));
  ReleaseAt(board, board.GetCell(move.back()));
  return true;
}

}  // namespace selfplay
