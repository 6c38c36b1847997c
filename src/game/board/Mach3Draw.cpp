// How the board looks: the fixed images by id, cells, then pieces in list
// order with their ice and block layers, fades done with the drawing colour.
#include <algorithm>

#include "game/board/Mach3Field.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Every cell type other than rhomb and hex yields "QUAD", so each shaped image id carries one of
// three words.
const char* ShapeWord(int32_t cellType) {
  switch (cellType) {
    case Mach3Field::CELL_RHOMB: return "RHOMB";
    case Mach3Field::CELL_HEX: return "HEX";
    default: return "QUAD";
  }
}

// A column or row count of zero or less counts as one, so the result is at least 1. The wrap and
// clamps below never divide by zero or pick a negative cel; 4 columns and 0 rows give 4.
int32_t CelCount(const Image* image) {
  const int32_t cols = image->mNumCols > 0 ? image->mNumCols : 1;
  const int32_t rows = image->mNumRows > 0 ? image->mNumRows : 1;
  return cols * rows;
}

// The current frame of a fade as a colour channel.
int32_t FadeLevel(const CFieldElement* e) { return std::clamp<int32_t>(e->fade.currentFrame, 0, 255); }

}  // namespace

// The shaped ids depend on cellType, so this belongs after SetGrid. For example, hex with resource
// index 2 looks up "IMAGE_HEX_CELL_RES2".
void Mach3Field::LoadImages(int32_t resourceIndex) {
  const char* w = ShapeWord(cellType);
  const struct {
    int32_t slot;
    std::string id;
  } table[] = {
      {KIND_1COIN, "IMAGE_ELEMENT_1COIN"},
      {KIND_2COIN, "IMAGE_ELEMENT_2COIN"},
      {KIND_3COIN, "IMAGE_ELEMENT_3COIN"},
      {KIND_UNIQUE, "IMAGE_ELEMENT_UNIQUE"},
      {KIND_HINT, "IMAGE_ELEMENT_HINT"},
      {KIND_PICK, "IMAGE_ELEMENT_PICK"},
      {KIND_BOMB, "IMAGE_ELEMENT_BOMB"},
      {KIND_LIGHTNING, "IMAGE_ELEMENT_LIGHTNING"},
      {KIND_NAPALM, "IMAGE_ELEMENT_NAPALM"},
      {KIND_COLOR_BOMB, "IMAGE_ELEMENT_COLOR_BOMB"},
      {KIND_CHAIN_LIGHTNING, "IMAGE_ELEMENT_CHAIN_LIGHTNING"},
      {IMAGE_ARROW, "IMAGE_SELECTION_ARROW"},
      {IMAGE_HINT, "IMAGE_SELECTION_HINT"},
      {IMAGE_BAD_SELECTION, StrFormat("IMAGE_SELECTION_%s_BAD", w)},
      {IMAGE_GOOD_SELECTION, StrFormat("IMAGE_SELECTION_%s_GOOD", w)},
      {IMAGE_BLOCK, StrFormat("IMAGE_%s_BLOCK", w)},
      {IMAGE_FROZEN, StrFormat("IMAGE_%s_FROZEN", w)},
      {IMAGE_CELL, StrFormat("IMAGE_%s_CELL_RES%i", w, resourceIndex)},
  };
  // Each listed slot takes whatever the lookup returns, null included, and the draw methods skip
  // null images. Slots not in the table keep their previous value.
  for (const auto& entry : table) images[entry.slot] = LookupImage(entry.id);
}

// Cells are drawn first, so the pieces appear on top of them.
void Mach3Field::Draw(Graphics* g) {
  g->SetColor(Color(0, 0, 0, 255));
  DrawCells(g);
  DrawElements(g);
}

void Mach3Field::DrawCells(Graphics* g) {
  Image* image = images[IMAGE_CELL];
  if (image == nullptr) return;
  const int32_t cels = CelCount(image);
  for (int32_t column = 0; column < Width(); ++column)
    for (int32_t row = 0; row < Height(); ++row) {
      const CFieldCell* cell = GetCell(column, row);
      // A negative layer means no cell is drawn there.
      if (cell == nullptr || cell->layer < 0) continue;
      // The cell's layer picks the cel, and a layer past the sheet's end uses the last cel. The
      // cel is centred on the cell's centre.
      const Rect src = image->GetCelRect(std::min<int32_t>(cell->layer, cels - 1));
      g->DrawImage(image, cell->center.x - src.width / 2, cell->center.y - src.height / 2, src);
    }
}

void Mach3Field::DrawElements(Graphics* g) {
  if (m_elements.empty()) return;
  // The caller's colourize state and colour are saved, because each piece sets its own; they are
  // restored after the loop.
  const bool colorize = g->GetColorizeImages();
  const Color color = g->GetColor();
  for (CFieldElement& e : m_elements)
    if (!e.IsRemoved()) DrawElement(g, &e);
  g->SetColorizeImages(colorize);
  g->SetColor(color);
}

void Mach3Field::DrawElement(Graphics* g, CFieldElement* e) {
  g->SetColorizeImages(false);
  g->SetColor(Color(0, 0, 0, 255));
  // A kind outside 0..KIND_COUNT-1 draws no body, but its ice and block layers still draw.
  Image* image = e->kind >= 0 && e->kind < KIND_COUNT ? images[e->kind] : nullptr;
  const int32_t f = FadeLevel(e);
  // Appear and transform fade in with alpha f, while exit and destroy fade out with 255 - f. At f
  // = 64 an appearing piece is drawn at alpha 64 and a destroyed one at 191; other states draw
  // uncoloured.
  if (e->IsAnimating()) {
    if (e->state == CFieldElement::STATE_APPEAR || e->state == CFieldElement::STATE_TRANSFORM) {
      g->SetColorizeImages(true);
      g->SetColor(Color(255, 255, 255, f));
    } else if (e->state == CFieldElement::STATE_EXIT || e->state == CFieldElement::STATE_DESTROY) {
      g->SetColorizeImages(true);
      g->SetColor(Color(255, 255, 255, 255 - f));
    }
  }
  DrawElementImage(e, image, g);

  // Ice, then blocks: during a thaw (unblock) the top layer fades out over
  // the one below it.
  const struct {
    int8_t level;
    Image* image;
    uint8_t fadingState;
  } layers[] = {{e->frozenLevel, images[IMAGE_FROZEN], CFieldElement::STATE_THAW},
                {e->blockLevel, images[IMAGE_BLOCK], CFieldElement::STATE_UNBLOCK}};
  for (const auto& layer : layers) {
    // A negative level means the piece has no such layer.
    if (layer.level < 0) continue;
    g->SetColorizeImages(false);
    g->SetColor(Color::White);
    if (e->IsAnimating() && e->state == layer.fadingState) {
      // The level underneath is drawn opaque first, so the fading top layer reveals it; at level 0
      // there is nothing below to draw.
      if (layer.level > 0) DrawLayer(layer.level - 1, layer.image, g, e);
      g->SetColorizeImages(true);
      g->SetColor(Color(255, 255, 255, 255 - f));
    }
    DrawLayer(layer.level, layer.image, g, e);
  }
}

void Mach3Field::DrawElementImage(CFieldElement* e, Image* image, Graphics* g) {
  if (image == nullptr) return;
  int32_t cel = e->celCycle.is_running() ? e->celCycle.currentFrame : 0;
  // A piece re-rolled from a coin keeps its cycle: stay inside this image.
  const int32_t cels = CelCount(image);
  // A cel outside the sheet wraps around. With 4 cels, -1 gives ((-1 % 4) + 4) % 4 = 3, and 9
  // gives 1.
  if (cel < 0 || cel >= cels) cel = ((cel % cels) + cels) % cels;
  g->DrawImageMatrix(image, e->matrix, image->GetCelRect(cel), -0.5f, -0.5f);
}

void Mach3Field::DrawLayer(int32_t level, Image* image, Graphics* g, CFieldElement* e) {
  if (image == nullptr) return;
  // A level past the sheet's end is drawn with the last cel.
  const int32_t cel = std::min(level, CelCount(image) - 1);
  g->DrawImageMatrix(image, e->matrix, image->GetCelRect(cel), -0.5f, -0.5f);
}

}  // namespace Kite
