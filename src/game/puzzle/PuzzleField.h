// The jigsaw field: cuts a picture along a jittered grid into four-cornered
// pieces, fixes a few of them in place, turns and scatters the others around
// the picture, and lets the player drag them (left button), turn them by a
// quarter (right button) and drop them; a piece dropped unturned within
// 8 pixels of its home snaps in and stays fixed.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "graphics/Geometry.h"
#include "graphics/Rect.h"
#include "graphics/SharedImage.h"
#include "ui/WidgetEx.h"
#include "util/Movers.h"

namespace Kite {

class DDImage;
class Graphics;
class Image;

// Every corner (truncated to integers) inside the rectangle.
bool QuadInsideRect(const Rect& rect, const Quad& quad);
// Some corner of one quad lies inside the other.
bool QuadsOverlap(const Quad& a, const Quad& b);

class PuzzleElement : public ravk::time_process_listener<float> {
 public:
  static constexpr float kTurnMs = 250.0f;

  PuzzleElement();
  PuzzleElement(const PuzzleElement&) = delete;
  PuzzleElement& operator=(const PuzzleElement&) = delete;

  void on_event(int32_t code, ravk::time_process<float>* process) override { OnTimeEvent(code, process); }
  void OnTimeEvent(int32_t code, ravk::time_process<float>* process);
  // Advances the turn, then rebuilds the matrix when something moved.
  void Update(float ms);
  void BuildMatrix();
  Quad GetOutline() const { return TransformQuad(matrix, outline); }
  bool IsNearHome() const;
  // A quarter turn further (false while a turn runs).
  bool RotateStep();
  // Turns back upright (false while a turn runs).
  bool ResetRotation();
  // Rotation and drawn angle at once.
  void SetRotation(int32_t degrees);
  bool IsTurning() const { return rotationMover.is_running(); }

  Quad outline;        // corners around the position, clockwise from the top-left
  KiteVector2 uv[4];   // texture coordinates of the corners
  float posX = 0, posY = 0;
  float homeX = 0, homeY = 0;
  Matrix3 matrix;
  int32_t rotation = 0;  // 0, 90, 180 or 270: where the turn ends
  uint8_t fixed = 0;
  uint8_t matrixDirty = 1;
  ravk::mover1d rotationMover;  // the drawn angle in degrees
};

class PuzzleFieldListener {
 public:
  enum : int32_t { EVENT_FIXED = 0, EVENT_TURN = 1, EVENT_DROP = 2 };
  virtual void OnFieldEvent(int32_t event, PuzzleElement* piece) = 0;

 protected:
  ~PuzzleFieldListener() = default;
};

class PuzzleField : public WidgetEx {
 public:
  // Grids beyond this many rows or columns are refused.
  static constexpr int32_t kMaxGridSide = 100;
  // Positions drawn for one piece before the scattering settles for less.
  static constexpr int32_t kMaxScatterDraws = 10000;

  PuzzleField();
  ~PuzzleField() override;

  // Takes the picture (false when it is empty) and makes a fresh piece texture.
  bool SetImage(const SharedImageRef& picture);
  // Cuts the picture into rows x columns pieces; false without a picture or
  // for a grid of no rows or columns, more than kMaxGridSide, or cells
  // narrower than a pixel. The fixed count is held below the piece count.
  bool Cut(int32_t rows, int32_t columns, int32_t fixedCount);
  // Fixes the fixed count of pieces, turns and scatters the rest outside the
  // picture; false without pieces.
  bool ScatterPieces();
  bool ShowHint();
  void FreeImages();
  // No picture and no pieces: nothing to draw, drag or win.
  void Clear();

  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  void MouseDown(int x, int y, int button, int clickCount) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y, int button, int clickCount) override;
  void OnLoaded() override;

  void SetListener(PuzzleFieldListener* l) { listener = l; }
  int32_t GetPlacedCount() const { return placedCount; }
  // Positions drawn by the last scattering.
  int64_t GetScatterDraws() const { return scatterDraws; }
  int32_t GetFixedCount() const { return fixedCount; }
  int32_t GetPieceCount() const { return static_cast<int32_t>(pieces.size()); }
  std::list<PuzzleElement>& GetPieces() { return pieces; }
  PuzzleElement* GetDragged() const { return dragged; }
  PuzzleElement* GetHintPiece() const { return hintPiece; }
  Image* GetPieceImage() const;
  Image* GetPicture() const;
  const Rect& GetBounds() const { return bounds; }
  float GetPictureOffsetX() const { return offsetX; }
  float GetPictureOffsetY() const { return offsetY; }

  PuzzleFieldListener* listener = nullptr;
  Image* arrowImage = nullptr;  // "IMAGE_HINT_ARROW"

 private:
  void MakePieceImage();
  void DrawPiece(Graphics* g, PuzzleElement& piece);
  void DrawHint(Graphics* g);
  void ForgetPieces();
  // Darkens a quad (corners already on pixel centres) by half.
  void ShadeQuad(Graphics* g, const KiteVector2 (&corners)[4]);

  SharedImageRef picture;
  std::unique_ptr<DDImage> pieceImage;
  // One black texel of half alpha: shadows and the picture's dimmed area are
  // drawn as triangles textured with it, which the fastest triangle loops take.
  std::unique_ptr<DDImage> shadeImage;
  float offsetX = 0, offsetY = 0;
  int32_t rows = 4, columns = 4;
  int32_t fixedCount = 5;
  int32_t placedCount = 0;
  int64_t scatterDraws = 0;  // positions drawn by the last scattering
  std::list<PuzzleElement> pieces;  // front = topmost
  PuzzleElement* dragged = nullptr;
  float dragOffsetX = 0, dragOffsetY = 0;
  PuzzleElement* hintPiece = nullptr;
  Rect bounds;
};

}  // namespace Kite
