/*
 * Cuts a picture into jittered four-cornered pieces, scatters them and handles dragging, turning,
 * snapping and drawing. Cut builds the pieces and a seam mask, then writes the mask into the alpha
 * of a separate piece texture. ScatterPieces fixes some pieces and places the rest. Mouse handlers
 * move the topmost loose piece and report turns, drops and fixes to the listener. The pieces list
 * is ordered topmost first; dragged and hintPiece point into it, so ForgetPieces must clear them
 * before the list empties.
 */
#include "game/puzzle/PuzzleField.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DrawHelpers.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "ui/FadeCurtainMenu.h"  // AppFrameTime
#include "ui/ResourceLookup.h"
#include "util/Common.h"
#include "util/Random.h"

namespace Kite {

namespace {

constexpr float kPi = 3.14159265f;

// Clamps huge or non-finite values before the int conversion; a NaN fails both tests and gives
// -1000000000.
int32_t Trunc(float v) {
  // Corners far outside any field count as outside; keep the conversion defined.
  if (!(v > -1.0e9f && v < 1.0e9f)) return v > 0 ? 1000000000 : -1000000000;
  return static_cast<int32_t>(v);
}

}  // namespace

// The rectangle is half-open: with x 0 and width 800, a corner at 799.9 truncates to 799 and is
// inside, while one at 800 is outside.
bool QuadInsideRect(const Rect& rect, const Quad& quad) {
  for (const KiteVector2& c : quad.corners) {
    const int32_t x = Trunc(c.x), y = Trunc(c.y);
    if (x < rect.x || x >= rect.x + rect.width || y < rect.y || y >= rect.y + rect.height) return false;
  }
  return true;
}

// Only corners are tested, so two quads crossing like a plus sign with no corner inside the other
// count as apart.
bool QuadsOverlap(const Quad& a, const Quad& b) {
  for (int i = 0; i < 4; ++i)
    if (a.Contains(b[i]) || b.Contains(a[i])) return true;
  return false;
}

// ---------------------------------------------------------------- PuzzleElement

PuzzleElement::PuzzleElement() { rotationMover.listener = this; }

// Each step of the turn marks the matrix stale, so the next Update rebuilds it from the new drawn
// angle.
void PuzzleElement::OnTimeEvent(int32_t code, ravk::time_process<float>* process) {
  if (process == &rotationMover && code == ravk::time_process<float>::EVENT_STEP) matrixDirty = 1;
}

void PuzzleElement::Update(float ms) {
  const bool wasTurning = rotationMover.is_running();
  rotationMover.advance(ms);
  // The last step of a turn lands on its target after the step notice.
  if (wasTurning) matrixDirty = 1;
  // The matrix is rebuilt only when something changed, so still pieces cost nothing per frame.
  if (matrixDirty) {
    BuildMatrix();
    matrixDirty = 0;
  }
}

// The outline is stored around the piece's centre, so the rotation turns the piece about that
// centre before it is placed at posX, posY.
void PuzzleElement::BuildMatrix() {
  matrix.LoadIdentity();
  matrix.RotateDeg(rotationMover.value);
  matrix.Translate(posX, posY);
}

bool PuzzleElement::IsNearHome() const {
  const float dx = posX - homeX, dy = posY - homeY;
  // The squared distance avoids a root; under 64 means closer than 8 pixels, so an offset of (6,
  // 5) gives 61 and snaps, while (6, 6) gives 72 and does not.
  return dx * dx + dy * dy < 64.0f;
}

bool PuzzleElement::RotateStep() {
  if (rotationMover.is_running()) return false;
  // Starting the mover from the settled angle drops any leftover 360, which draws the same as 0.
  rotationMover.value = static_cast<float>(rotation);
  rotation += 90;
  // From 270 the mover runs to 360, the same drawn angle as upright, while rotation itself wraps
  // to 0 below.
  rotationMover.move_to(static_cast<float>(rotation), kTurnMs);
  if (rotation >= 360) rotation = 0;
  return true;
}

bool PuzzleElement::ResetRotation() {
  if (rotationMover.is_running()) return false;
  rotationMover.value = static_cast<float>(rotation);
  rotation = 0;
  rotationMover.move_to(0.0f, kTurnMs);
  return true;
}

void PuzzleElement::SetRotation(int32_t degrees) {
  rotation = degrees;
  rotationMover.value = static_cast<float>(degrees);
  matrixDirty = 1;
}

// ---------------------------------------------------------------- PuzzleField

PuzzleField::PuzzleField() {
  // This texel is a single ARGB value; ShadeQuad samples its centre for every vertex.
  const uint32_t halfBlack = 0x80000000u;
  shadeImage = std::make_unique<DDImage>();
  shadeImage->SetBits(&halfBlack, 1, 1, true);
}

PuzzleField::~PuzzleField() {
  // Images go first, then the pieces, whose pointers ForgetPieces clears before the list is
  // emptied.
  FreeImages();
  ForgetPieces();
}

Image* PuzzleField::GetPicture() const { return picture.GetImage(); }
Image* PuzzleField::GetPieceImage() const { return pieceImage.get(); }

void PuzzleField::ForgetPieces() {
  dragged = nullptr;
  hintPiece = nullptr;
  pieces.clear();
}

void PuzzleField::OnLoaded() {
  WidgetEx::OnLoaded();
  arrowImage = LookupImage("IMAGE_HINT_ARROW");
}

bool PuzzleField::SetImage(const SharedImageRef& newPicture) {
  DDImage* image = newPicture.GetImage();
  if (image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0) return false;
  picture = newPicture;
  MakePieceImage();
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  // Centres the picture in the widget: a width of 1024 and a picture of 800 give an offset of 112;
  // a wider picture gives a negative offset.
  offsetX = static_cast<float>((width - w) >> 1);
  offsetY = static_cast<float>((height - h) >> 1);
  // The field's own area in local coordinates; scattering and dragging keep every piece corner
  // inside it.
  bounds = Rect(0, 0, width, height);
  Invalidate();
  return true;
}

void PuzzleField::MakePieceImage() {
  // The old texture is dropped even if no new one can be made, so Draw and DrawPiece see null
  // instead of stale seams.
  pieceImage.reset();
  DDImage* source = picture.GetImage();
  if (source == nullptr) return;
  const uint32_t* bits = source->GetBits();
  if (bits == nullptr) return;
  // A separate image from the picture's pixels: Cut writes its seams into this one's alpha, and
  // fixed pieces draw from the picture.
  auto copy = std::make_unique<DDImage>();
  copy->SetBits(bits, source->GetWidth(), source->GetHeight(), true);
  pieceImage = std::move(copy);
}

void PuzzleField::FreeImages() {
  pieceImage.reset();
  picture.Release();
}

void PuzzleField::Clear() {
  FreeImages();
  ForgetPieces();
  placedCount = 0;
  Invalidate();
}

bool PuzzleField::Cut(int32_t newRows, int32_t newColumns, int32_t newFixed) {
  DDImage* image = picture.GetImage();
  if (image == nullptr) return false;
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  // Each cell must be at least one pixel in each direction, hence rows may not exceed the height
  // nor columns the width.
  if (newRows < 1 || newColumns < 1 || newRows > kMaxGridSide || newColumns > kMaxGridSide || newRows > h ||
      newColumns > w)
    return false;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const float cw = W / static_cast<float>(newColumns), ch = H / static_cast<float>(newRows);
  rows = newRows;
  columns = newColumns;
  // At least one piece stays loose; a 1 x 1 grid gets no fixed piece, and fixs 9 on a 3 x 3 grid
  // becomes 8.
  fixedCount = std::clamp(newFixed, 0, rows * columns - 1);
  // Fixed pieces count as placed from the start, so the win test in the listener compares against
  // the whole piece count.
  placedCount = fixedCount;

  MemoryImage mask;
  mask.Create(w, h);
  uint32_t* maskBits = mask.GetBits();
  // The mask starts opaque white; the black cut lines drawn on it below become the transparent
  // seams of the piece texture.
  std::fill(maskBits, maskBits + static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFFFFFFu);
  mask.BitsChanged();

  // The grid's points; the last column and row lie on the picture's last pixels.
  const int32_t stride = columns + 1;
  std::vector<KiteVector2> grid(static_cast<size_t>((rows + 1) * stride));
  for (int32_t i = 0; i <= rows; ++i)
    for (int32_t j = 0; j <= columns; ++j) {
      KiteVector2& p = grid[static_cast<size_t>(i * stride + j)];
      // An 800-pixel-wide picture cut into 4 columns gives x of 0, 200, 400, 600 and 799, keeping
      // the last point on the last pixel.
      p.x = j == columns ? W - 1.0f : cw * static_cast<float>(j);
      p.y = i == rows ? H - 1.0f : ch * static_cast<float>(i);
    }
  // Only interior points are jittered, so the picture's border stays straight; with 200-pixel
  // cells the radius is 90.
  const float radius = 0.45f * std::min(cw, ch);
  for (int32_t i = 1; i < rows; ++i)
    for (int32_t j = 1; j < columns; ++j) {
      KiteVector2& p = grid[static_cast<size_t>(i * stride + j)];
      const float r = RandFloat(radius);
      const float a = RandFloat(kPi);
      p.x = static_cast<float>(static_cast<int32_t>(p.x + r * std::cos(a) + 0.5f));
      p.y = static_cast<float>(static_cast<int32_t>(p.y + r * std::sin(a) + 0.5f));
    }

  // Clears pointers into the old list before new pieces are added.
  ForgetPieces();
  Graphics g(&mask);
  g.SetColor(Color::Black);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      const KiteVector2 c[4] = {grid[static_cast<size_t>(i * stride + j)],
                                grid[static_cast<size_t>(i * stride + j + 1)],
                                grid[static_cast<size_t>((i + 1) * stride + j + 1)],
                                grid[static_cast<size_t>((i + 1) * stride + j)]};
      for (int k = 0; k < 4; ++k) {
        const KiteVector2& a = c[k];
        // The & 3 wraps corner 3 back to corner 0, closing the outline; edges shared by two cells
        // are drawn twice.
        const KiteVector2& b = c[(k + 1) & 3];
        g.DrawLineAA(static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y));
      }
      // A list element is never moved in memory, so splices elsewhere keep this piece's address
      // valid for dragged and hintPiece.
      PuzzleElement& piece = pieces.emplace_back();
      KiteVector2 placed[4];
      float sx = 0, sy = 0;
      for (int k = 0; k < 4; ++k) {
        // Texture coordinates are fractions of the picture size, so corner (400, 300) on an 800 x
        // 600 picture maps to (0.5, 0.5).
        piece.uv[k] = KiteVector2(c[k].x / W, c[k].y / H);
        placed[k] = KiteVector2(c[k].x + offsetX, c[k].y + offsetY);
        sx += placed[k].x;
        sy += placed[k].y;
      }
      // The centre is truncated to whole pixels, so homes and snapped pieces sit on pixel
      // positions.
      const float centreX = static_cast<float>(static_cast<int32_t>(sx / 4.0f));
      const float centreY = static_cast<float>(static_cast<int32_t>(sy / 4.0f));
      for (int k = 0; k < 4; ++k) piece.outline[k] = KiteVector2(placed[k].x - centreX, placed[k].y - centreY);
      piece.posX = piece.homeX = centreX;
      piece.posY = piece.homeY = centreY;
      piece.SetRotation(0);
      piece.BuildMatrix();
      // The matrix was just built by hand; clearing the flag stops Update from rebuilding it
      // again.
      piece.matrixDirty = 0;
    }

  if (pieceImage != nullptr) {
    uint32_t* bits = pieceImage->GetBits();
    const uint32_t* cuts = mask.GetBits();
    if (bits != nullptr && cuts != nullptr) {
      const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
      // Only the mask's low byte matters, since it is white or black with antialiased grey; it
      // becomes the alpha while the colour channels are kept.
      for (size_t k = 0; k < n; ++k) bits[k] = (bits[k] & 0x00FFFFFFu) | ((cuts[k] & 0xFFu) << 24);
      pieceImage->BitsChanged();
    }
  }
  Invalidate();
  return true;
}

bool PuzzleField::ScatterPieces() {
  if (pieces.empty()) return false;
  int32_t loose = 0;
  for (const PuzzleElement& piece : pieces) loose += piece.fixed ? 0 : 1;
  const uint32_t count = static_cast<uint32_t>(pieces.size());
  // loose > 1 keeps at least one piece loose; each newly fixed one goes to the back of the list,
  // under every loose piece.
  for (int32_t k = 0; k < fixedCount && loose > 1; ++k) {
    std::list<PuzzleElement>::iterator it;
    do {
      it = std::next(pieces.begin(), RandInt(count));
    } while (it->fixed);
    it->fixed = 1;
    --loose;
    pieces.splice(pieces.end(), pieces, it);
  }

  scatterDraws = 0;
  DDImage* image = picture.GetImage();
  Quad area;
  if (image != nullptr) {
    // The picture's rectangle in field coordinates, used as the area loose pieces should avoid.
    const float left = static_cast<float>(Trunc(offsetX)), top = static_cast<float>(Trunc(offsetY));
    const float right = left + static_cast<float>(image->GetWidth());
    const float bottom = top + static_cast<float>(image->GetHeight());
    area.corners[0] = {left, top};
    area.corners[1] = {right, top};
    area.corners[2] = {right, bottom};
    area.corners[3] = {left, bottom};
  }
  // Once a piece finds no place off the picture in its draws, the field has
  // no room: the pieces after it are placed without drawing, so a big grid
  // on such a field costs one piece's draws, not each piece's.
  bool room = true;
  for (PuzzleElement& piece : pieces) {
    if (piece.fixed) continue;
    // Loose pieces start turned by 90, 180 or 270 degrees when RandInt(3) gives 0, 1 or 2, and the
    // outline tested below is the turned one.
    piece.SetRotation(RandInt(3) * 90 + 90);
    const float homeX = piece.posX, homeY = piece.posY;
    bool fallback = false;
    float fallbackX = homeX, fallbackY = homeY;
    bool placed = false;
    // A field with no room beside the picture (or smaller than a piece) gets
    // what fits best after a bounded number of draws: a place inside the
    // field, or else the piece stays where it was cut.
    for (int32_t draw = 0; room && draw < kMaxScatterDraws && bounds.width > 0 && bounds.height > 0; ++draw) {
      ++scatterDraws;
      piece.posX = static_cast<float>(bounds.x + RandInt(static_cast<uint32_t>(bounds.width)));
      piece.posY = static_cast<float>(bounds.y + RandInt(static_cast<uint32_t>(bounds.height)));
      piece.BuildMatrix();
      const Quad outline = piece.GetOutline();
      // Positions that push a corner outside the field are not even fallbacks.
      if (!QuadInsideRect(bounds, outline)) continue;
      if (!QuadsOverlap(outline, area)) {
        placed = true;
        break;
      }
      // The first position inside the field that overlaps the picture is kept in case nothing
      // better turns up.
      if (!fallback) {
        fallback = true;
        fallbackX = piece.posX;
        fallbackY = piece.posY;
      }
    }
    // Reached only when an earlier piece found no room, so no draws ran and posX, posY are still
    // the cut position.
    if (!placed && !room && !fallback) {
      // Without drawing: where it was cut when it lies inside the field
      // there, else in the middle of the field when it fits there.
      piece.BuildMatrix();
      if (!QuadInsideRect(bounds, piece.GetOutline())) {
        piece.posX = static_cast<float>(bounds.x + bounds.width / 2);
        piece.posY = static_cast<float>(bounds.y + bounds.height / 2);
        piece.BuildMatrix();
        if (QuadInsideRect(bounds, piece.GetOutline())) {
          fallbackX = piece.posX;
          fallbackY = piece.posY;
        }
      }
    }
    // Any piece not placed off the picture ends the drawing for every piece after it.
    if (!placed) {
      room = false;
      piece.posX = fallbackX;
      piece.posY = fallbackY;
    }
    piece.BuildMatrix();
    piece.matrixDirty = 0;
  }
  Invalidate();
  return true;
}

bool PuzzleField::ShowHint() {
  for (PuzzleElement& piece : pieces) {
    if (piece.fixed) continue;
    // The hint goes to the topmost loose piece, which is also turned upright.
    hintPiece = &piece;
    piece.ResetRotation();
    return true;
  }
  hintPiece = nullptr;
  return false;
}

void PuzzleField::UpdateF(float fraction) {
  WidgetEx::UpdateF(fraction);
  if (pieces.empty()) return;
  // AppFrameTime scaled by the update's fraction gives the milliseconds each piece's turn
  // advances.
  const float ms = static_cast<float>(AppFrameTime()) * fraction;
  for (PuzzleElement& piece : pieces) piece.Update(ms);
}

void PuzzleField::MouseDown(int x, int y, int button, int clickCount) {
  WidgetEx::MouseDown(x, y, button, clickCount);
  if (pieces.empty()) return;
  // Any click ends the hint.
  hintPiece = nullptr;
  const KiteVector2 point(static_cast<float>(x), static_cast<float>(y));
  // The list runs topmost first, so the first loose piece under the point is the one the player
  // sees.
  auto it = std::find_if(pieces.begin(), pieces.end(),
                         [&](const PuzzleElement& p) { return !p.fixed && p.GetOutline().Contains(point); });
  if (it == pieces.end()) return;
  // Moving the piece to the front makes it drawn last and hit first on the next click.
  pieces.splice(pieces.begin(), pieces, it);
  dragged = &pieces.front();
  // The offset from the piece centre to the cursor keeps the piece from jumping under the cursor
  // while it is dragged.
  dragOffsetX = static_cast<float>(x) - dragged->posX;
  dragOffsetY = static_cast<float>(y) - dragged->posY;
  // A right click turns the piece a quarter and still starts a drag.
  if (button == MOUSE_BUTTON_RIGHT) {
    dragged->RotateStep();
    if (listener != nullptr) listener->OnFieldEvent(PuzzleFieldListener::EVENT_TURN, dragged);
  }
}

void PuzzleField::MouseDrag(int x, int y) {
  WidgetEx::MouseDrag(x, y);
  if (dragged == nullptr) return;
  const float oldX = dragged->posX, oldY = dragged->posY;
  dragged->posX = static_cast<float>(x) - dragOffsetX;
  dragged->posY = static_cast<float>(y) - dragOffsetY;
  dragged->BuildMatrix();
  // A move that would push a corner out of the field is undone, and the offset is rebased so the
  // piece follows again from where the cursor now is, without a jump.
  if (!QuadInsideRect(bounds, dragged->GetOutline())) {
    dragged->posX = oldX;
    dragged->posY = oldY;
    dragged->BuildMatrix();
    dragOffsetX = static_cast<float>(x) - oldX;
    dragOffsetY = static_cast<float>(y) - oldY;
  }
  Invalidate();
}

void PuzzleField::MouseUp(int x, int y, int button, int clickCount) {
  WidgetEx::MouseUp(x, y, button, clickCount);
  PuzzleElement* piece = dragged;
  dragged = nullptr;
  if (piece == nullptr) return;
  if (listener != nullptr) listener->OnFieldEvent(PuzzleFieldListener::EVENT_DROP, piece);
  // rotation is the turn's target, so a piece still turning towards upright can already snap.
  if (piece->rotation == 0 && piece->IsNearHome() && !piece->fixed) {
    piece->fixed = 1;
    piece->posX = piece->homeX;
    piece->posY = piece->homeY;
    // The jump home is applied by the next Update, which rebuilds the matrix.
    piece->matrixDirty = 1;
    for (auto it = pieces.begin(); it != pieces.end(); ++it)
      if (&*it == piece) {
        // Fixed pieces go to the back, drawn under the loose ones and passed over by MouseDown.
        pieces.splice(pieces.end(), pieces, it);
        break;
      }
    ++placedCount;
    // Sent after placedCount is raised, so the listener sees the new count.
    if (listener != nullptr) listener->OnFieldEvent(PuzzleFieldListener::EVENT_FIXED, piece);
  }
}

void PuzzleField::ShadeQuad(Graphics* g, const KiteVector2 (&corners)[4]) {
  TriVertex v[4];
  for (int k = 0; k < 4; ++k) {
    v[k].x = corners[k].x;
    v[k].y = corners[k].y;
    v[k].u = v[k].v = 0.5f;
    v[k].color = 0;
  }
  // The quad is split along the diagonal from corner 1 to corner 3 into two triangles.
  const TriVertex triangles[2][3] = {{v[0], v[1], v[3]}, {v[1], v[2], v[3]}};
  const bool colorize = g->GetColorizeImages();
  // Colouring is off for the draw and restored after, so the current colour does not tint the
  // texture.
  g->SetColorizeImages(false);
  g->DrawTrianglesTex(shadeImage.get(), triangles);
  g->SetColorizeImages(colorize);
}

void PuzzleField::DrawPiece(Graphics* g, PuzzleElement& piece) {
  // Fixed pieces draw from the picture, without seams; loose ones draw from the seamed piece
  // texture.
  Image* texture = piece.fixed ? static_cast<Image*>(picture.GetImage()) : static_cast<Image*>(pieceImage.get());
  if (texture == nullptr) return;
  const Quad outline = piece.GetOutline();
  for (const KiteVector2& c : outline.corners)
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
  if (!piece.fixed) {
    KiteVector2 shadow[4];
    // The shadow is drawn first, under the piece; with the piece's half-pixel shift below, it ends
    // up 5 pixels right and down.
    for (int k = 0; k < 4; ++k) shadow[k] = KiteVector2(outline[k].x + 4.5f, outline[k].y + 4.5f);
    ShadeQuad(g, shadow);
  }
  TriVertex v[4];
  for (int k = 0; k < 4; ++k) {
    v[k].x = outline[k].x - 0.5f;
    v[k].y = outline[k].y - 0.5f;
    v[k].u = piece.uv[k].x;
    v[k].v = piece.uv[k].y;
    v[k].color = 0;  // plain white: no modulation
  }
  const TriVertex triangles[2][3] = {{v[0], v[1], v[3]}, {v[1], v[2], v[3]}};
  const bool colorize = g->GetColorizeImages();
  g->SetColorizeImages(false);
  g->DrawTrianglesTex(texture, triangles);
  g->SetColorizeImages(colorize);
}

void PuzzleField::DrawHint(Graphics* g) {
  // Draw calls this only when hintPiece is set.
  PuzzleElement& piece = *hintPiece;
  const float dx = piece.homeX - piece.posX, dy = piece.homeY - piece.posY;
  const float distance = std::sqrt(dx * dx + dy * dy);
  // A piece lying on its home has no direction to point at.
  const float angle = distance > 0 ? VectorAngle(dx, dy) : 0.0f;
  // The bar runs from the piece towards its home: a piece at (100, 100) with home at (400, 500)
  // gives dx 300, dy 400 and a length of 500.
  const float length = static_cast<float>(static_cast<int32_t>(std::min(distance, 1.0e6f)));
  if (length > 0) {
    Quad bar;
    bar.corners[0] = {0, -4};
    bar.corners[1] = {length, -4};
    bar.corners[2] = {length, 4};
    bar.corners[3] = {0, 4};
    Matrix3 m;
    m.RotateRad(angle);
    m.Translate(piece.posX, piece.posY);
    g->SetColorRGBA(78, 255, 0, 255);
    FillQuadMatrix(g, m, bar);
    g->SetColor(Color::White);
  }
  // The arrow image is centred on the home and turned by the same angle as the bar.
  if (arrowImage != nullptr)
    g->DrawImageRotated(arrowImage, Trunc(piece.homeX) - arrowImage->GetCelWidth() / 2,
                        Trunc(piece.homeY) - arrowImage->GetCelHeight() / 2, angle);
}

void PuzzleField::Draw(Graphics* g) {
  WidgetEx::Draw(g);
  if (pieces.empty()) return;
  if (pieceImage != nullptr) {
    // The rectangle of the picture, its edges on pixel edges.
    const float left = static_cast<float>(Trunc(offsetX)), top = static_cast<float>(Trunc(offsetY));
    const float right = left + static_cast<float>(pieceImage->GetWidth());
    const float bottom = top + static_cast<float>(pieceImage->GetHeight());
    const KiteVector2 area[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    // Dims the picture's area so the pieces still to place stand out against it.
    ShadeQuad(g, area);
  }
  // Drawn from the back of the list to the front, so the front piece ends up on top.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) DrawPiece(g, *it);
  if (hintPiece != nullptr) DrawHint(g);
}

}  // namespace Kite
