/*
 * Owns the board's cell matrix and the list of pieces, and keeps the two linked: each cell points
 * at its piece and at that piece's list node, and each piece points back at its cell and owner.
 * Pieces are created by CreateElement or PlaceElement and taken off by RemoveElement or Clear. A
 * taken-off piece is destroyed at once, unless its callDepth shows one of its own operations still
 * running; then it is only flagged removed, and ReleaseRemoved frees it once that operation
 * returns. LoadMap checks the whole map file before Resize touches the board, then places its
 * pieces.
 */
#include "game/board/Field.h"

#include <cstdio>

#include "resources/PakInterface.h"
#include "util/Common.h"

namespace Kite {

CField::CField() = default;

CField::~CField() = default;

void CField::OnElementStateBegin(CFieldElement*) {}
void CField::OnElementStateEnd(CFieldElement*) {}

void CField::GetCellCenter(GridPoint& pixel, const GridPoint& cell) { pixel = cell; }

void CField::OnResized() {}
void CField::OnCleared() {}
void CField::OnElementRemoved(CFieldElement*) {}

bool CField::Resize(int32_t width, int32_t height) {
  // Pieces point at cells of the old matrix, so they are taken off before the matrix is resized.
  if (!m_cells.empty()) Clear();
  m_cells.resize(width, height);
  m_windowLeft = 0;
  m_windowTop = 0;
  // The window bounds every GetCell lookup; here it opens onto the whole new matrix.
  m_windowRight = m_cells.width();
  m_windowBottom = m_cells.height();
  // Centres are filled in before OnResized runs, so its handlers already see the final positions.
  UpdateCellCenters();
  OnResized();
  return !m_cells.empty();
}

void CField::Clear() {
  m_cells.reset();
  // From the tail: a piece whose own operation is running stays, cell-less,
  // until that returns.
  ElementNode* node = m_elements.last_node();
  while (node != nullptr) {
    ElementNode* prev = node->prev;
    CFieldElement& e = node->payload;
    e.cell = nullptr;
    // A piece already flagged removed was announced when it was removed, so each piece is
    // announced only once.
    if (!e.removed) OnElementRemoved(&e);
    if (e.callDepth > 0)
      e.removed = true;
    else
      m_elements.erase(node);
    node = prev;
  }
  // With an empty window every GetCell returns null until the next Resize.
  m_windowLeft = m_windowTop = m_windowRight = m_windowBottom = 0;
  OnCleared();
}

namespace {

int32_t ReadInt32LE(const uint8_t* p) {
  // Each byte is widened to unsigned before the shifts and the final cast, so a high byte cannot
  // sign-extend; for example, the bytes 0x0A 00 00 00 read as 10.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

bool CField::LoadMap(const std::string& path) {
  m_loadError.clear();
  // Each failure records its message, prints it to stderr and returns false, so every check is a
  // single return.
  auto fail = [&](const std::string& why) {
    m_loadError = "map file \"" + path + "\": " + why;
    std::fprintf(stderr, "%s\n", m_loadError.c_str());
    return false;
  };

  PakFileHandle* file = PakFileOpen(path, "rb");
  if (file == nullptr) return fail("cannot be opened");
  // The header first: the dimensions it claims are checked before anything
  // is read or made for them.
  uint8_t header[kMapHeaderSize];
  const int32_t got = PakFileRead(header, 1, kMapHeaderSize, file);
  if (got < kMapHeaderSize) {
    PakFileClose(file);
    // A failed read may return a negative count; the message shows it as 0.
    return fail(StrFormat("holds %d bytes, fewer than its 8-byte header", got > 0 ? got : 0));
  }
  const int32_t width = ReadInt32LE(header);
  const int32_t height = ReadInt32LE(header + 4);
  if (width <= 0 || height <= 0 || width > kMaxMapSide || height > kMaxMapSide) {
    PakFileClose(file);
    return fail(StrFormat("has a board of %d x %d cells; a board has 1 to %d columns and rows", width, height,
                          kMaxMapSide));
  }
  // A map has at most 32 x 32 = 1024 cells, which is 5120 bytes of records, so these products
  // cannot overflow.
  const int32_t cells = width * height;
  std::vector<uint8_t> bytes(static_cast<size_t>(cells) * kMapRecordSize);
  int32_t read = 0;
  // A read may deliver fewer bytes than asked for, so this loops until the records are complete or
  // a read yields nothing.
  while (read < static_cast<int32_t>(bytes.size())) {
    const int32_t n = PakFileRead(bytes.data() + read, 1, static_cast<int32_t>(bytes.size()) - read, file);
    if (n <= 0) break;
    read += n;
  }
  PakFileClose(file);
  if (read < static_cast<int32_t>(bytes.size()))
    return fail(StrFormat("says %d x %d cells but holds only %d cell records", width, height, read / kMapRecordSize));

  // Every record's kind is checked before Resize, so a bad kind leaves the current board
  // untouched. Records with a negative layer are holes and skip the check, and a negative kind
  // passes as no piece. Records are row-major: record 7 of a width-3 map is column 1, row 2.
  for (int32_t i = 0; i < cells; ++i) {
    const auto layer = static_cast<int8_t>(bytes[static_cast<size_t>(i) * kMapRecordSize]);
    const auto kind = static_cast<int8_t>(bytes[static_cast<size_t>(i) * kMapRecordSize + 1]);
    if (layer >= 0 && kind >= KIND_COUNT)
      return fail(StrFormat("has a piece of kind %d (kinds are 0..%d) at column %d, row %d", kind, KIND_COUNT - 1,
                            i % width, i / width));
  }

  const uint8_t* records = bytes.data();

  // Past this point the old board is gone, and a failing Resize is the only failure left.
  if (!Resize(width, height)) return fail("cannot make its cells");
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t column = 0; column < width; ++column) {
      const uint8_t* r = records + static_cast<size_t>(row * width + column) * kMapRecordSize;
      const MapRecord rec{static_cast<int8_t>(r[0]), static_cast<int8_t>(r[1]), r[2], static_cast<int8_t>(r[3]),
                          static_cast<int8_t>(r[4])};
      CFieldCell& cell = m_cells.at(column, row);
      cell.layer = rec.layer;
      // Holes and empty cells keep only their layer; flags, ice and block levels are stored only
      // on a placed piece.
      if (rec.layer < 0 || rec.kind < 0) continue;
      CFieldElement* e = PlaceElement(&cell, rec.kind);
      e->kindFlags = rec.flags;
      e->frozenLevel = rec.frozen;
      e->blockLevel = rec.block;
    }
  }
  return true;
}

CFieldCell* CField::GetCell(int32_t column, int32_t row) {
  // The bounds are the window, not the matrix, so after Clear every lookup misses.
  if (column < m_windowLeft || column >= m_windowRight || row < m_windowTop || row >= m_windowBottom)
    return nullptr;
  return &m_cells.at(column, row);
}

CFieldElement* CField::GetElement(int32_t column, int32_t row) {
  CFieldCell* cell = GetCell(column, row);
  return cell != nullptr ? cell->element : nullptr;
}

bool CField::IsCell(int32_t column, int32_t row) {
  CFieldCell* cell = GetCell(column, row);
  return cell != nullptr && cell->layer >= 0;
}

bool CField::IsFreeCell(int32_t column, int32_t row) {
  CFieldCell* cell = GetCell(column, row);
  return cell != nullptr && cell->layer >= 0 && cell->element == nullptr && !cell->IsLocked();
}

CFieldElement* CField::CreateElement(CFieldCell* cell) {
  if (cell == nullptr) return nullptr;
  CFieldElement& e = m_elements.emplace_back();
  // The cell keeps the new node so RemoveElement can find the piece without walking the list.
  cell->element = &e;
  cell->listPos = m_elements.last_node();
  e.cell = cell;
  e.owner = this;
  return &e;
}

CFieldElement* CField::PlaceElement(CFieldCell* cell, int32_t kind) {
  CFieldElement* e = CreateElement(cell);
  if (e == nullptr) return nullptr;
  e->kind = kind;
  e->SetPosition(static_cast<float>(cell->center.x), static_cast<float>(cell->center.y));
  e->UpdateMatrix();
  // The matrix is already current, so the first Advance needs no rebuild for this piece.
  e->matrixDirty = false;
  return e;
}

bool CField::RemoveElement(CFieldCell* cell) {
  if (cell == nullptr || cell->element == nullptr) return false;
  CFieldElement* e = cell->element;
  ElementNode* node = cell->listPos;
  if (node == nullptr || &node->payload != e) {
    // A rule moved the piece without its list position: find its node.
    node = nullptr;
    for (ElementNode* n = m_elements.first_node(); n != nullptr; n = n->next)
      if (&n->payload == e) {
        node = n;
        break;
      }
  }
  // The cell is emptied and the piece detached before OnElementRemoved, so handlers already see
  // the cell as free.
  cell->element = nullptr;
  cell->listPos = nullptr;
  e->cell = nullptr;
  OnElementRemoved(e);
  // A running Advance or StopMotion still uses the piece, so it is only flagged here and
  // ReleaseRemoved frees it later.
  if (e->callDepth > 0) {
    e->removed = true;
    return true;
  }
  if (node != nullptr) m_elements.erase(node);
  return true;
}

void CField::ReleaseRemoved(ElementNode* node) {
  // A piece that was not removed, or that is still inside one of its operations, stays in the
  // list.
  if (node->payload.removed && node->payload.callDepth == 0) m_elements.erase(node);
}

bool CField::StopElementMotion(CFieldElement* element) {
  if (element == nullptr || element->removed) return false;
  ElementNode* node = nullptr;
  // The cell's node is tried first; the list walk below runs only when that link does not lead
  // back to this piece.
  if (element->cell != nullptr && element->cell->listPos != nullptr && &element->cell->listPos->payload == element)
    node = element->cell->listPos;
  for (ElementNode* n = m_elements.first_node(); node == nullptr && n != nullptr; n = n->next)
    if (&n->payload == element) node = n;
  if (node == nullptr) return false;
  element->StopMotion();
  // The stop's end handler may have removed the piece; once StopMotion has returned its depth can
  // be back to 0, and it is freed here.
  if (element->removed) {
    ReleaseRemoved(node);
    return false;
  }
  return true;
}

void CField::UpdateCellCenters() {
  for (int32_t row = 0; row < m_cells.height(); ++row)
    for (int32_t column = 0; column < m_cells.width(); ++column) {
      CFieldCell& cell = m_cells.at(column, row);
      // GetCellCenter is virtual, so each board shape places the centres by its own grid.
      GetCellCenter(cell.center, {column, row});
      cell.column = column;
      cell.row = row;
    }
}

bool CField::AdvanceElements(float dt) {
  if (m_elements.empty()) return false;
  ElementNode* node = m_elements.first_node();
  while (node != nullptr) {
    CFieldElement& e = node->payload;
    // Removed pieces are not advanced, but they still pass through ReleaseRemoved below.
    if (!e.removed) e.Advance(dt);
    // Read after the advance: handlers may have removed later pieces, never
    // this one's node while its Advance ran.
    ElementNode* next = node->next;
    ReleaseRemoved(node);
    node = next;
  }
  return true;
}

}  // namespace Kite
