// The jigsaw field: the cut (grid, jitter, shared corners, the cut lines in
// the pieces' alpha), refused grids, fixing and scattering (also where there
// is no room), pressing, turning, dragging against the border, snapping, the
// hint and the drawing of pieces, shadows and the hint arrow.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "game/puzzle/PuzzleField.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"
#include "util/Random.h"

using namespace Kite;

namespace {

// A picture whose every pixel tells where it lies (opaque).
std::unique_ptr<DDImage> MakePicture(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = 0xFF000000u | static_cast<uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40);
  auto image = std::make_unique<DDImage>();
  image->SetBits(px.data(), w, h, true);
  return image;
}

struct Recorder : PuzzleFieldListener {
  std::vector<std::pair<int32_t, PuzzleElement*>> events;
  void OnFieldEvent(int32_t event, PuzzleElement* piece) override { events.emplace_back(event, piece); }
};

class PuzzleFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SwRasterizerInit();
    SeedRandom(1234);
  }

  // A field of the given size showing a picture of the given size.
  void Show(int fieldW, int fieldH, int picW, int picH) {
    field.Resize(0, 0, fieldW, fieldH);
    picture = MakePicture(picW, picH);
    SharedImageRef ref;
    ref = picture.get();
    ASSERT_TRUE(field.SetImage(ref));
    field.SetListener(&recorder);
  }
  // Lets a turn run to its end.
  void Settle() {
    for (int i = 0; i < 40; ++i) field.UpdateF(1.0f);
  }
  PuzzleElement* FirstLoose() {
    for (PuzzleElement& p : field.GetPieces())
      if (!p.fixed) return &p;
    return nullptr;
  }
  static KiteVector2 Centre(const PuzzleElement& p) { return {p.posX, p.posY}; }

  std::unique_ptr<DDImage> picture;
  PuzzleField field;
  Recorder recorder;
};

TEST_F(PuzzleFieldTest, CutGivesPiecesWithSharedCornersOnThePictureBorder) {
  Show(800, 600, 500, 400);
  ASSERT_TRUE(field.Cut(5, 5, 5));
  ASSERT_EQ(field.GetPieceCount(), 25);
  EXPECT_EQ(field.GetPlacedCount(), 5);
  const float ox = field.GetPictureOffsetX(), oy = field.GetPictureOffsetY();
  EXPECT_EQ(ox, 150.0f);
  EXPECT_EQ(oy, 100.0f);
  // Corners in picture coordinates, by grid point, from every piece that has them.
  std::map<std::pair<int, int>, std::set<std::pair<float, float>>> corners;
  int index = 0;
  for (PuzzleElement& p : field.GetPieces()) {
    const int i = index / 5, j = index % 5;
    ++index;
    EXPECT_EQ(p.posX, p.homeX);
    EXPECT_EQ(p.posY, p.homeY);
    EXPECT_EQ(p.rotation, 0);
    EXPECT_FALSE(p.fixed);
    const std::pair<int, int> at[4] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
    for (int k = 0; k < 4; ++k) {
      const float x = p.outline[k].x + p.posX - ox, y = p.outline[k].y + p.posY - oy;
      corners[at[k]].insert({x, y});
      EXPECT_FLOAT_EQ(p.uv[k].x, x / 500.0f);
      EXPECT_FLOAT_EQ(p.uv[k].y, y / 400.0f);
      if (at[k].second == 0) {
        EXPECT_EQ(x, 0.0f);
      }
      if (at[k].second == 5) {
        EXPECT_EQ(x, 499.0f);
      }
      if (at[k].first == 0) {
        EXPECT_EQ(y, 0.0f);
      }
      if (at[k].first == 5) {
        EXPECT_EQ(y, 399.0f);
      }
    }
    // The position is the truncated mean of the corners.
    float sx = 0, sy = 0;
    for (int k = 0; k < 4; ++k) sx += p.outline[k].x, sy += p.outline[k].y;
    EXPECT_LT(std::fabs(sx / 4), 1.0f);
    EXPECT_LT(std::fabs(sy / 4), 1.0f);
  }
  // Neighbours share their corners exactly; interior points moved (never up), by whole pixels.
  int moved = 0;
  for (auto& [point, seen] : corners) {
    EXPECT_EQ(seen.size(), 1u) << point.first << "," << point.second;
    const auto [x, y] = *seen.begin();
    EXPECT_EQ(x, std::floor(x));
    EXPECT_EQ(y, std::floor(y));
    const bool interior = point.first > 0 && point.first < 5 && point.second > 0 && point.second < 5;
    if (!interior) continue;
    EXPECT_GE(y, point.first * 80.0f - 0.5f);
    EXPECT_LE(std::hypot(x - point.second * 100.0f, y - point.first * 80.0f), 0.45f * 80.0f + 1.0f);
    moved += (x != point.second * 100.0f || y != point.first * 80.0f) ? 1 : 0;
  }
  EXPECT_EQ(corners.size(), 36u);
  EXPECT_GT(moved, 10);
}

TEST_F(PuzzleFieldTest, TheCutLinesAreTransparentInThePieceTexture) {
  Show(800, 600, 200, 100);
  ASSERT_TRUE(field.Cut(1, 2, 0));
  const uint32_t* bits = static_cast<MemoryImage*>(field.GetPieceImage())->GetBits();
  const uint32_t* original = picture->GetBits();
  auto alpha = [&](int x, int y) { return bits[y * 200 + x] >> 24; };
  // One row: the middle cut runs straight down x = 100, the border all round.
  EXPECT_LT(alpha(100, 50), 0x80u);
  EXPECT_LT(alpha(0, 50), 0x80u);
  EXPECT_LT(alpha(199, 50), 0x80u);
  EXPECT_LT(alpha(50, 0), 0x80u);
  EXPECT_LT(alpha(50, 99), 0x80u);
  EXPECT_EQ(alpha(50, 50), 0xFFu);
  EXPECT_EQ(alpha(150, 30), 0xFFu);
  // The colours are the picture's; the picture itself keeps its alpha.
  EXPECT_EQ(bits[50 * 200 + 50] & 0xFFFFFF, original[50 * 200 + 50] & 0xFFFFFF);
  EXPECT_EQ(original[50 * 200 + 100] >> 24, 0xFFu);
  // One row and two columns: straight cuts, no jitter.
  std::vector<float> xs;
  for (PuzzleElement& p : field.GetPieces())
    for (int k = 0; k < 4; ++k) xs.push_back(p.outline[k].x + p.posX - field.GetPictureOffsetX());
  EXPECT_EQ(xs, (std::vector<float>{0, 100, 100, 0, 100, 199, 199, 100}));
}

TEST_F(PuzzleFieldTest, GridsWithoutRowsOrColumnsOrBeyondThePictureAreRefused) {
  Show(800, 600, 300, 200);
  ASSERT_TRUE(field.Cut(2, 2, 1));
  const struct {
    int rows, cols;
  } bad[] = {{0, 4}, {4, 0}, {-3, 4}, {4, -1}, {101, 4}, {4, 101}, {201, 4}, {4, 301}, {1000000, 1000000}};
  for (const auto& c : bad) {
    EXPECT_FALSE(field.Cut(c.rows, c.cols, 1)) << c.rows << "x" << c.cols;
    EXPECT_EQ(field.GetPieceCount(), 4) << "the earlier pieces stay";
  }
  EXPECT_TRUE(field.Cut(100, 100, 0));
  EXPECT_EQ(field.GetPieceCount(), 10000);

  PuzzleField empty;
  EXPECT_FALSE(empty.Cut(4, 4, 5));
  EXPECT_FALSE(empty.ScatterPieces());
  EXPECT_FALSE(empty.SetImage(SharedImageRef()));
  DDImage nothing;
  SharedImageRef none;
  none = &nothing;
  EXPECT_FALSE(empty.SetImage(none));
}

TEST_F(PuzzleFieldTest, FixingKeepsAtLeastOnePieceLooseSoTheLevelCanBeWon) {
  Show(800, 600, 300, 200);
  const struct {
    int rows, cols, fixs, fixed;
  } cases[] = {{3, 4, 5, 5}, {3, 4, 12, 11}, {3, 4, 500, 11}, {1, 1, 5, 0}, {2, 2, -7, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(field.Cut(c.rows, c.cols, c.fixs));
    ASSERT_TRUE(field.ScatterPieces());
    EXPECT_EQ(field.GetFixedCount(), c.fixed);
    EXPECT_EQ(field.GetPlacedCount(), c.fixed);
    int fixed = 0, index = 0;
    for (PuzzleElement& p : field.GetPieces()) {
      // Fixed pieces lie at the back, home and upright; the others turned.
      if (p.fixed) {
        EXPECT_GE(index, c.rows * c.cols - c.fixed);
        EXPECT_EQ(p.rotation, 0);
        EXPECT_EQ(p.posX, p.homeX);
        ++fixed;
      } else {
        EXPECT_TRUE(p.rotation == 90 || p.rotation == 180 || p.rotation == 270) << p.rotation;
      }
      ++index;
    }
    EXPECT_EQ(fixed, c.fixed);
    // Every loose piece turned upright and dropped home snaps; the last snap wins.
    while (PuzzleElement* p = FirstLoose()) {
      p->SetRotation(0);
      p->posX = p->homeX + 3;
      p->posY = p->homeY;
      p->BuildMatrix();
      const KiteVector2 at = Centre(*p);
      field.MouseDown(static_cast<int>(at.x), static_cast<int>(at.y), MOUSE_BUTTON_LEFT, 1);
      ASSERT_EQ(field.GetDragged(), p);
      field.MouseUp(static_cast<int>(at.x), static_cast<int>(at.y), MOUSE_BUTTON_LEFT, 1);
      ASSERT_TRUE(p->fixed);
    }
    EXPECT_EQ(field.GetPlacedCount(), c.rows * c.cols);
  }
}

TEST_F(PuzzleFieldTest, ScatteredPiecesLieInsideTheFieldAndOffThePicture) {
  Show(800, 600, 400, 300);
  ASSERT_TRUE(field.Cut(4, 4, 3));
  ASSERT_TRUE(field.ScatterPieces());
  Quad area(Rect(200, 150, 400, 300));
  for (PuzzleElement& p : field.GetPieces()) {
    if (p.fixed) continue;
    EXPECT_TRUE(QuadInsideRect(field.GetBounds(), p.GetOutline()));
    EXPECT_FALSE(QuadsOverlap(p.GetOutline(), area));
  }
}

TEST_F(PuzzleFieldTest, ScatteringEndsWhereThereIsNoRoomBesideThePicture) {
  // The picture fills the field: no place is off the picture, but the pieces
  // still land inside the field.
  Show(300, 200, 300, 200);
  ASSERT_TRUE(field.Cut(2, 2, 0));
  ASSERT_TRUE(field.ScatterPieces());
  for (PuzzleElement& p : field.GetPieces()) EXPECT_TRUE(QuadInsideRect(field.GetBounds(), p.GetOutline()));
  // A field narrower than a piece: the pieces stay where they were cut.
  Show(10, 10, 300, 200);
  ASSERT_TRUE(field.Cut(1, 1, 0));
  PuzzleElement& only = field.GetPieces().front();
  const float homeX = only.homeX;
  ASSERT_TRUE(field.ScatterPieces());
  EXPECT_EQ(only.posX, homeX);
  EXPECT_NE(only.rotation, 0);
}

// Where the pieces find room the seeded scattering places them where it
// always has (recordings replay on it); where a piece finds none in its
// draws, the field has no room and the pieces after it are placed inside
// the field without drawing, so a big grid costs one piece's draws.
TEST_F(PuzzleFieldTest, ScatteringDrawsBoundedWhereThereIsNoRoomAndTheSameWhereThereIs) {
  Show(800, 600, 400, 300);
  ASSERT_TRUE(field.Cut(4, 4, 3));
  ASSERT_TRUE(field.ScatterPieces());
  std::vector<std::pair<float, float>> placed;
  for (PuzzleElement& p : field.GetPieces()) placed.emplace_back(p.posX, p.posY);
  const std::vector<std::pair<float, float>> before = {
      {101, 432}, {671, 102}, {652, 165}, {67, 351},  {179, 516}, {491, 522}, {679, 388}, {60, 57},
      {145, 79},  {104, 168}, {710, 520}, {83, 439},  {485, 54},  {452, 356}, {454, 276}, {251, 416}};
  EXPECT_EQ(placed, before);
  EXPECT_LT(field.GetScatterDraws(), 16 * PuzzleField::kMaxScatterDraws);

  Show(300, 200, 300, 200);
  ASSERT_TRUE(field.Cut(10, 10, 0));
  ASSERT_TRUE(field.ScatterPieces());
  EXPECT_EQ(field.GetScatterDraws(), PuzzleField::kMaxScatterDraws) << "one piece's draws, not a hundred";
  for (PuzzleElement& p : field.GetPieces()) {
    EXPECT_NE(p.rotation, 0);
    EXPECT_TRUE(QuadInsideRect(field.GetBounds(), p.GetOutline()));
  }
}

TEST_F(PuzzleFieldTest, PressTurnDragAndSnap) {
  Show(800, 600, 400, 300);
  ASSERT_TRUE(field.Cut(2, 2, 0));
  PuzzleElement& back = *std::next(field.GetPieces().begin(), 3);
  // Put the last piece at a known place, turned a quarter.
  back.SetRotation(90);
  back.posX = back.homeX + 7;
  back.posY = back.homeY;
  back.Update(0);
  // A left press picks it up (front of the list) and drops it 7 pixels off: no snap while turned.
  field.MouseDown(static_cast<int>(back.posX), static_cast<int>(back.posY), MOUSE_BUTTON_LEFT, 1);
  EXPECT_EQ(field.GetDragged(), &back);
  EXPECT_EQ(&field.GetPieces().front(), &back);
  field.MouseUp(0, 0, MOUSE_BUTTON_LEFT, 1);
  EXPECT_FALSE(back.fixed);
  EXPECT_EQ(field.GetDragged(), nullptr);
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0], std::make_pair(int32_t{PuzzleFieldListener::EVENT_DROP}, &back));
  // Three right presses turn it round to 0; a right press during a turn is heard but turns nothing.
  for (int turn = 0; turn < 3; ++turn) {
    field.MouseDown(static_cast<int>(back.posX), static_cast<int>(back.posY), MOUSE_BUTTON_RIGHT, 1);
    if (turn == 0) {
      field.UpdateF(1.0f);
      field.MouseDown(static_cast<int>(back.posX), static_cast<int>(back.posY), MOUSE_BUTTON_RIGHT, 1);
      EXPECT_EQ(back.rotation, 180);
    }
    Settle();
    field.MouseUp(static_cast<int>(back.posX), static_cast<int>(back.posY), MOUSE_BUTTON_RIGHT, 1);
  }
  EXPECT_EQ(back.rotation, 0);
  // The drawn angle ends a full turn on, the same picture.
  EXPECT_FLOAT_EQ(back.rotationMover.value, 360.0f);
  int turns = 0;
  for (auto& e : recorder.events) turns += e.first == PuzzleFieldListener::EVENT_TURN;
  EXPECT_EQ(turns, 4);
  // The last drop of the third turn was upright and 7 pixels from home: it snapped.
  EXPECT_TRUE(back.fixed);
  EXPECT_EQ(back.posX, back.homeX);
  EXPECT_EQ(&field.GetPieces().back(), &back);
  EXPECT_EQ(field.GetPlacedCount(), 1);
  ASSERT_GE(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events.end()[-2].first, PuzzleFieldListener::EVENT_DROP);
  EXPECT_EQ(recorder.events.back(), std::make_pair(int32_t{PuzzleFieldListener::EVENT_FIXED}, &back));
  // Fixed pieces are never picked up again.
  recorder.events.clear();
  field.MouseDown(static_cast<int>(back.homeX), static_cast<int>(back.homeY), MOUSE_BUTTON_RIGHT, 1);
  EXPECT_NE(field.GetDragged(), &back);
  field.MouseUp(0, 0, MOUSE_BUTTON_LEFT, 1);
  for (auto& e : recorder.events) EXPECT_NE(e.second, &back);
}

TEST_F(PuzzleFieldTest, DraggingStopsAtTheFieldBorderAndFollowsAgain) {
  Show(800, 600, 400, 300);
  ASSERT_TRUE(field.Cut(2, 2, 0));
  PuzzleElement& p = field.GetPieces().front();
  p.posX = 400;
  p.posY = 300;
  p.BuildMatrix();
  field.MouseDown(410, 300, MOUSE_BUTTON_LEFT, 1);
  ASSERT_EQ(field.GetDragged(), &p);
  field.MouseDrag(500, 320);
  EXPECT_EQ(p.posX, 490.0f);
  EXPECT_EQ(p.posY, 320.0f);
  // Far to the left: the piece stops where it was, wholly inside.
  field.MouseDrag(-500, 320);
  EXPECT_EQ(p.posX, 490.0f);
  EXPECT_TRUE(QuadInsideRect(field.GetBounds(), p.GetOutline()));
  // The grip is taken again from where the mouse is: moving back moves the piece at once.
  field.MouseDrag(-490, 330);
  EXPECT_EQ(p.posX, 500.0f);
  EXPECT_EQ(p.posY, 330.0f);
  field.MouseUp(0, 0, MOUSE_BUTTON_LEFT, 1);
}

TEST_F(PuzzleFieldTest, HintPointsAtTheFrontLoosePieceUntilTheNextPress) {
  Show(800, 600, 400, 300);
  ASSERT_TRUE(field.Cut(1, 2, 1));
  ASSERT_TRUE(field.ScatterPieces());
  PuzzleElement* loose = FirstLoose();
  ASSERT_NE(loose, nullptr);
  EXPECT_TRUE(field.ShowHint());
  EXPECT_EQ(field.GetHintPiece(), loose);
  EXPECT_EQ(loose->rotation, 0);
  EXPECT_TRUE(loose->IsTurning());
  field.MouseDown(0, 0, MOUSE_BUTTON_LEFT, 1);
  EXPECT_EQ(field.GetHintPiece(), nullptr);
  // With every piece fixed there is nothing to point at.
  loose->fixed = 1;
  EXPECT_FALSE(field.ShowHint());
  EXPECT_EQ(field.GetHintPiece(), nullptr);
}

TEST_F(PuzzleFieldTest, DrawShowsFixedPiecesFromThePictureAndShadowsUnderLooseOnes) {
  Show(800, 600, 400, 300);
  ASSERT_TRUE(field.Cut(1, 2, 1));
  ASSERT_TRUE(field.ScatterPieces());
  PuzzleElement* loose = FirstLoose();
  PuzzleElement* fixed = &field.GetPieces().back();
  ASSERT_TRUE(fixed->fixed);
  loose->SetRotation(0);
  loose->posX = 120;
  loose->posY = 300;
  loose->Update(0);
  MemoryImage screen;
  screen.Create(800, 600);
  std::fill(screen.GetBits(), screen.GetBits() + 800 * 600, 0xFF808080u);
  screen.BitsChanged();
  {
    Graphics g(&screen);
    field.Draw(&g);
  }
  const uint32_t* out = screen.GetBits();
  auto at = [&](int x, int y) { return out[y * 800 + x]; };
  // Inside the fixed piece: the picture's own pixel.
  const int fx = static_cast<int>(fixed->homeX), fy = static_cast<int>(fixed->homeY);
  EXPECT_EQ(at(fx, fy), picture->GetBits()[(fy - 150) * 400 + (fx - 200)]);
  // The loose piece's hole in the picture area is darkened grey.
  const int hx = static_cast<int>(loose->homeX), hy = static_cast<int>(loose->homeY);
  EXPECT_NEAR(static_cast<int>(at(hx, hy) & 0xFF), 0x40, 2);
  // Its shadow shows just beyond its bottom-right corner; far away the screen is untouched.
  const Quad o = loose->GetOutline();
  EXPECT_NEAR(static_cast<int>(at(static_cast<int>(o[2].x) + 3, static_cast<int>(o[2].y) + 3) & 0xFF), 0x40, 2);
  EXPECT_EQ(at(5, 5), 0xFF808080u);
  // Inside the loose piece: the picture's colour from its home.
  const uint32_t expect = picture->GetBits()[(hy - 150) * 400 + (hx - 200)] & 0xFFFFFF;
  EXPECT_EQ(at(120, 300) & 0xFFFFFF, expect);
}

TEST_F(PuzzleFieldTest, HintOfAPieceLyingOnItsHomeDrawsWithoutADirection) {
  Show(800, 600, 400, 300);
  ASSERT_TRUE(field.Cut(1, 2, 0));
  MemoryImage arrow;
  arrow.Create(8, 8);
  std::fill(arrow.GetBits(), arrow.GetBits() + 64, 0xFFFF0000u);
  arrow.BitsChanged();
  field.arrowImage = &arrow;
  // The hint piece is upright at its home: no bar, the arrow unturned on the home.
  ASSERT_TRUE(field.ShowHint());
  PuzzleElement* p = field.GetHintPiece();
  MemoryImage screen;
  screen.Create(800, 600);
  Graphics g(&screen);
  field.Draw(&g);
  const int hx = static_cast<int>(p->homeX), hy = static_cast<int>(p->homeY);
  const uint32_t mark = screen.GetBits()[hy * 800 + hx];
  EXPECT_GE(mark >> 16 & 0xFF, 0xF0u);
  EXPECT_LE(mark & 0xFFFF, 0x0404u);
  // Away from home: a green bar runs from the piece towards it.
  p->posX = p->homeX - 100;
  p->Update(0);
  field.Draw(&g);
  EXPECT_EQ(screen.GetBits()[hy * 800 + hx - 50], 0xFF4EFF00u);
}

}  // namespace
