// The match-3 board under the swap rules: the player exchanges two
// neighbouring pieces by clicking one and then the other, or by dragging one
// onto the other; the exchange stands only when it makes a straight run of
// three or more of one kind (wildcards match any kind) along an axis of the
// grid, otherwise the pieces swap back. Runs are removed group by group, and
// a run of four or more leaves a coin behind. Hints and the move guarantee
// search a table of move patterns laid on the board in each orientation of
// the cell shape.
#pragma once

#include <cstdint>
#include <vector>

#include "game/board/Mach3Field.h"

namespace Kite {

// Bits 0..7: the cells of a 4 x 2 window (index = row x 4 + column) holding
// pieces of one kind; bits 8..10: the destination D; bits 11..13: the source
// S. Moving the piece at S into D puts three of the kind in a line.
using MovePattern = uint16_t;

class CBMach3Field : public Mach3Field {
 public:
  static constexpr int kMaxPatterns = 14;
  static constexpr int kMaxOrientations = 3;
  static constexpr int kWindowCells = 8;

  // An exchange in motion.
  struct PendingSwap {
    CFieldCell* a = nullptr;
    CFieldCell* b = nullptr;
    bool trial = false;
  };
  // One orientation of the pattern window: column c of row r is reached by
  // c steps in the along direction from the row's start; row 1 starts at
  // the anchor's neighbour in the across direction.
  struct Orientation {
    int32_t along;
    int32_t across;
  };

  explicit CBMach3Field(Mach3FieldListener* listener);
  ~CBMach3Field() override;

  // Board operations.
  void OnElementStateBegin(CFieldElement* element) override;
  void Update(float dt) override;
  bool HasMoves() override;
  bool IsStill() override;
  // Lets go of the selection: a held piece is released (a run through it
  // goes, or it falls), a dragged exchange is judged; on a board that takes
  // no more input the cells are only let go. True.
  bool CancelSelection() override;
  void OnElementReleased(CFieldElement* element) override;
  void OnMoving() override;
  void ClearHint() override;
  virtual bool FindHintMove(CFieldCell* anchor);
  // The same from any position, also one off the board.
  bool FindHintMoveAt(const GridPoint& anchor);

  // Widget operations.
  void Draw(Graphics* g) override;
  void MouseDown(int x, int y, int button, int count) override;
  void MouseUp(int x, int y, int button, int count) override;
  void MouseDrag(int x, int y) override;

  bool Select(CFieldCell* cell, int slot);
  bool Deselect(int slot);
  bool Swap(CFieldCell* a, CFieldCell* b, bool trial);
  void CheckSwap(CFieldCell* a, CFieldCell* b, bool trial);
  void ProcessSwaps();
  bool ScanMatches();
  bool ScanAt(CFieldCell* cell);
  int32_t CountRun(CFieldCell* cell, int32_t direction, bool collect);
  bool ResolveMatches();
  static int32_t BonusForRun(int32_t length);

  CFieldCell* GetSelected(int slot) const { return mSelected[slot]; }
  CFieldCell* GetHintSource() const { return mHintSource; }
  CFieldCell* GetHintDestination() const { return mHintDestination; }
  const std::vector<PendingSwap>& GetPendingSwaps() const { return mPendingSwaps; }
  // The run groups of the last scan (emptied by ResolveMatches).
  int32_t GetGroupCount() const { return mGroupCount; }
  const std::vector<CFieldElement*>& GetGroup(int32_t i) const { return mGroups[static_cast<size_t>(i)]; }

  // The pattern table of all shapes and the subset square and rhombic boards use.
  static const MovePattern kHexPatterns[kMaxPatterns];
  static const MovePattern kQuadPatterns[8];

 protected:
  // The cells are gone: so are the selection, the hint, the exchanges in
  // motion and the run groups, which all point into them.
  void OnCleared() override;
  void SetPatterns(const MovePattern* patterns, int count, const Orientation* orientations, int orientationCount);
  // The piece passes the run test; sets the run's kind from the first
  // non-wildcard piece and, when collecting, claims it for the group.
  bool RunCellMatches(CFieldElement* piece, std::vector<CFieldElement*>* group, int32_t& kind);
  static bool PatternCellMatches(MovePattern pattern, int32_t& kind, CFieldElement* piece, int index);
  // The pieces of the window from an anchor in one orientation (null for
  // holes, empty cells and cells off the board); the cells too when wanted.
  void WindowAt(const GridPoint& anchor, const Orientation& o, CFieldElement** pieces, GridPoint* cells);
  CFieldCell* FindCellAt(int x, int y);
  bool CanTake(CFieldElement* piece) const;
  // Lets go of both selected cells of a drag and judges their exchange (when
  // the pieces still move, the pending exchange is judged when they stop).
  void JudgeDraggedExchange();
  // The directions ScanAt walks from a cell: one per axis, and each axis
  // again from its other side when the cell's piece is a wildcard.
  int32_t ScanDirections(CFieldCell* cell) const;

  CFieldCell* mSelected[2] = {nullptr, nullptr};
  CFieldCell* mHintSource = nullptr;
  CFieldCell* mHintDestination = nullptr;
  std::vector<PendingSwap> mPendingSwaps;
  // Groups of the scan; the vectors keep their room between scans.
  std::vector<std::vector<CFieldElement*>> mGroups;
  int32_t mGroupCount = 0;
  MovePattern mPatterns[kMaxPatterns] = {};
  // Each pattern's masked window indexes (ascending) and its destination.
  struct PatternCells {
    int masked[kWindowCells];
    int count;
    int destination;
  };
  PatternCells mPatternCells[kMaxPatterns] = {};
  int mPatternCount = 0;
  Orientation mOrientations[kMaxOrientations] = {};
  int mOrientationCount = 0;
  // The window's cells relative to its anchor, by orientation and by the
  // anchor's column parity.
  GridPoint mOffsets[kMaxOrientations][2][kWindowCells] = {};
  // The smallest and largest of those offsets: anchors further off the
  // board see none of it.
  GridPoint mMinOffset;
  GridPoint mMaxOffset;
};

class CBQuadMach3Field : public CBMach3Field {
 public:
  explicit CBQuadMach3Field(Mach3FieldListener* listener);
};

class CBRhombMach3Field : public CBMach3Field {
 public:
  explicit CBRhombMach3Field(Mach3FieldListener* listener);
  bool ApplyGravity() override;
};

class CBHexMach3Field : public CBMach3Field {
 public:
  explicit CBHexMach3Field(Mach3FieldListener* listener);
  bool ApplyGravity() override;
};

}  // namespace Kite
