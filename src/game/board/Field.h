// The data side of the match-3 board: a matrix of cell records, the one list
// that owns every piece (in creation order, which is also the drawing and
// search order), the lookups every rule uses, and the reader of the binary
// map file that lays out a level's cells and starting pieces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/board/FieldElement.h"
#include "game/board/Grid.h"
#include "util/PooledList.h"
#include "util/Singleton.h"

namespace Kite {

using ElementList = pooled_list<CFieldElement>;
using ElementNode = ElementList::node;

struct CFieldCell {
  enum : uint8_t { FLAG_LOCKED = 1 };

  int8_t layer = -1;  // below 0: a hole; otherwise the resource layers left under it
  uint8_t flags = 0;
  CFieldElement* element = nullptr;
  ElementNode* listPos = nullptr;  // the element's node in the element list
  GridPoint center;                 // pixel centre in board coordinates
  int32_t column = 0;
  int32_t row = 0;

  bool IsReal() const { return layer >= 0; }
  bool IsLocked() const { return (flags & FLAG_LOCKED) != 0; }
  GridPoint Pos() const { return {column, row}; }
};

class CField : public CFieldElementListener {
 public:
  // One record of a map file.
  struct MapRecord {
    int8_t layer;
    int8_t kind;
    uint8_t flags;
    int8_t frozen;
    int8_t block;
  };
  static constexpr int32_t kMapHeaderSize = 8;
  static constexpr int32_t kMapRecordSize = 5;
  // The most columns and rows a map may have. The screen shows at most 19
  // columns (diamonds) and 10 rows (squares) of any board; a map beyond
  // this is a broken file, not a board.
  static constexpr int32_t kMaxMapSide = 32;

  CField();
  virtual ~CField();
  CField(const CField&) = delete;
  CField& operator=(const CField&) = delete;

  void OnElementStateBegin(CFieldElement* element) override;
  void OnElementStateEnd(CFieldElement* element) override;
  // The pixel centre of a cell; here the cell coordinates themselves.
  virtual void GetCellCenter(GridPoint& pixel, const GridPoint& cell);
  // At the end of Resize and of Clear.
  virtual void OnResized();
  virtual void OnCleared();
  // A piece is taken off the board (RemoveElement, Clear); holders of piece
  // pointers forget it here.
  virtual void OnElementRemoved(CFieldElement* element);

  // Replaces the matrix with width x height fresh (hole) cells; false when
  // either is not positive.
  bool Resize(int32_t width, int32_t height);
  // Frees every cell and every piece; the window becomes empty.
  void Clear();
  // Reads a map file through the file layer. A file that cannot be opened,
  // or whose size, dimensions (1 to kMaxMapSide each) or kinds are wrong,
  // leaves the board as it was and returns false with LoadError() naming the
  // file.
  bool LoadMap(const std::string& path);
  const std::string& LoadError() const { return m_loadError; }

  CFieldCell* GetCell(int32_t column, int32_t row);
  CFieldCell* GetCell(const GridPoint& p) { return GetCell(p.x, p.y); }
  CFieldElement* GetElement(int32_t column, int32_t row);
  CFieldElement* GetElement(const GridPoint& p) { return GetElement(p.x, p.y); }
  bool IsCell(int32_t column, int32_t row);
  bool IsCell(const GridPoint& p) { return IsCell(p.x, p.y); }
  // A real cell without a piece that is not locked.
  bool IsFreeCell(int32_t column, int32_t row);
  bool IsFreeCell(const GridPoint& p) { return IsFreeCell(p.x, p.y); }

  // A fresh piece at the end of the list, standing in the (empty) cell.
  CFieldElement* CreateElement(CFieldCell* cell);
  // A fresh piece of a kind standing still at the centre of the (empty) cell,
  // as the map lays out its pieces.
  CFieldElement* PlaceElement(CFieldCell* cell, int32_t kind);
  // Takes the cell's piece off the board and destroys it; false for an
  // empty cell. A piece whose own operation is running (its end handler
  // removes it from inside its Advance or StopMotion) leaves its cell at
  // once but is destroyed when that operation returns.
  bool RemoveElement(CFieldCell* cell);
  void UpdateCellCenters();
  // Advances every piece in list order; false when there is none.
  bool AdvanceElements(float dt);

  int32_t Width() const { return m_cells.width(); }
  int32_t Height() const { return m_cells.height(); }
  ElementList& Elements() { return m_elements; }
  const ElementList& Elements() const { return m_elements; }
  // The cells, row by row.
  CFieldCell* Cells() { return m_cells.data(); }
  int32_t CellCount() const { return m_cells.size(); }

  // Runs StopMotion on a piece and destroys it afterwards when its end
  // handler removed it; true when the piece is still on the board.
  bool StopElementMotion(CFieldElement* element);

 protected:
  // Destroys a piece removed during its own operation once that is over.
  void ReleaseRemoved(ElementNode* node);
  // Marks a piece as inside an operation of the board's (on) or out of it:
  // removing it meanwhile only detaches it.
  static void Guard(CFieldElement* element, bool on) { element->callDepth += on ? 1 : -1; }

  tusm::auto_matrix<CFieldCell> m_cells;
  ElementList m_elements;
  int32_t m_windowLeft = 0;
  int32_t m_windowTop = 0;
  int32_t m_windowRight = 0;
  int32_t m_windowBottom = 0;
  std::string m_loadError;
};

}  // namespace Kite
