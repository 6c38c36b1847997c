// The match-3 board under the chain rules: the player draws a chain through
// touching pieces of one kind (wildcards join any chain) by pressing and
// dragging; releasing a chain of three or more collects it, and longer
// chains leave a coin behind. Dragging back over the chain shortens it. A
// move exists while some connected group of three or more pieces of one kind
// does; that group is also the hint.
#pragma once

#include <cstdint>
#include <vector>

#include "game/board/Mach3Field.h"

namespace Kite {

class CMMach3Field : public Mach3Field {
 public:
  explicit CMMach3Field(Mach3FieldListener* listener);
  ~CMMach3Field() override;

  void Layout() override;
  void ClearSpawnPoints() override;
  bool HasMoves() override;
  bool CancelSelection() override;
  void OnElementReleased(CFieldElement* element) override;
  void OnMoving() override;
  void ClearHint() override;

  void Draw(Graphics* g) override;
  void MouseDown(int x, int y, int button, int count) override;
  void MouseUp(int x, int y, int button, int count) override;
  void MouseDrag(int x, int y) override;

  bool ExtendChain(CFieldCell* cell);
  bool DragChain(CFieldCell* cell);
  bool TryAppend(CFieldElement* piece);
  bool AppendToChain(CFieldElement* piece);
  bool CollectChain();
  static int32_t BonusForChain(int32_t length);
  // Depth-first count of the group of one kind around cell (kind -1: the
  // group's first piece sets it; a group never starts at a wildcard). Each
  // piece counted is marked visited and appended to list.
  int32_t CountGroup(std::vector<CFieldElement*>& list, CFieldCell* cell, int32_t kind);
  void ClearGroupMarks();
  // The arrow's angle for a step of (dx, dy) pixels, in radians.
  static float ArrowAngle(int32_t dx, int32_t dy);

  const std::vector<CFieldElement*>& GetChain() const { return mChain; }
  CFieldElement* GetChainKindPiece() const { return mChainKind; }
  const std::vector<CFieldElement*>& GetHintGroup() const { return mHintGroup; }

 protected:
  void OnElementRemoved(CFieldElement* element) override;
  bool CanChain(CFieldElement* piece) const;
  // The cell's piece joins the group of the kind (setting the kind when it
  // is still none): marked visited and appended to list.
  bool JoinGroup(std::vector<CFieldElement*>& list, CFieldCell* cell, int32_t& kind);
  CFieldCell* FindCellAt(int x, int y);

  std::vector<CFieldElement*> mChain;
  CFieldElement* mChainKind = nullptr;
  std::vector<CFieldElement*> mHintGroup;
  // The group count's walk: a piece and the next direction to try from it.
  struct FillFrame {
    GridPoint cell;
    int32_t next;
  };
  std::vector<FillFrame> mFillStack;
  bool mPressed = false;
  bool mDragged = false;
};

class CMQuadMach3Field : public CMMach3Field {
 public:
  explicit CMQuadMach3Field(Mach3FieldListener* listener);
};

class CMRhombMach3Field : public CMMach3Field {
 public:
  explicit CMRhombMach3Field(Mach3FieldListener* listener);
  bool ApplyGravity() override;
};

class CMHexMach3Field : public CMMach3Field {
 public:
  explicit CMHexMach3Field(Mach3FieldListener* listener);
  bool ApplyGravity() override;
};

}  // namespace Kite
