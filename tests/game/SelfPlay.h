// A match-3 board built from a sample level and played by a simple player:
// shared by the property test and the self-play benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/board/CBMach3Field.h"
#include "game/board/CMMach3Field.h"
#include "game/board/Mach3Level.h"
#include "util/Random.h"

namespace selfplay {

using namespace Kite;

// The board a level asks for (nullptr for an unknown rule set or shape).
inline std::unique_ptr<Mach3Field> MakeBoard(int32_t gameType, int32_t cellType, Mach3FieldListener* listener) {
  if (gameType == 1) {
    if (cellType == 0) return std::make_unique<CBQuadMach3Field>(listener);
    if (cellType == 1) return std::make_unique<CBRhombMach3Field>(listener);
    if (cellType == 2) return std::make_unique<CBHexMach3Field>(listener);
  } else if (gameType == 0) {
    if (cellType == 0) return std::make_unique<CMQuadMach3Field>(listener);
    if (cellType == 1) return std::make_unique<CMRhombMach3Field>(listener);
    if (cellType == 2) return std::make_unique<CMHexMach3Field>(listener);
  }
  return nullptr;
}

// Loads the level and its map as the game screen does; nullptr when either
// is missing or the level names no board.
inline std::unique_ptr<Mach3Field> LoadBoard(const std::string& folder, const std::string& levelName,
                                             Mach3Level& level, Mach3FieldListener* listener) {
  if (!level.Load(folder + "/" + levelName)) return nullptr;
  auto board = MakeBoard(level.GetGameType(), level.GetCellType(), listener);
  if (!board || !board->LoadMap(folder + "/" + level.GetMapName())) return nullptr;
  board->colorCount = level.GetColorCount();
  board->emitterList = level.GetEmitterList();
  board->emitterTimer.start(static_cast<float>(level.GetEmitterPeriod()));
  board->InitKindFlags();
  board->BuildSpawnPoints();
  board->FillAtStart();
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

}  // namespace selfplay
