// The chain lightning's bolts: the centre, the quadrants and their order by
// distance, the frame count from the picture, the end of the bolts after
// 500 ms, and what is drawn (bands between points; nothing between equal
// points or without a picture).
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "../graphics/TestImages.h"
#include "game/mach3/LightningWidget.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"

namespace Kite {
namespace {

using KiteTest::MakeImage;
using KiteTest::Px;

std::vector<std::pair<int32_t, int32_t>> Points(const LightningWidget& w, int q) {
  std::vector<std::pair<int32_t, int32_t>> out;
  // Iterates the quadrant map in key order, so the points come out sorted by key.
  for (const auto& [key, p] : w.quadrants[q]) out.emplace_back(p.x, p.y);
  return out;
}

TEST(LightningTest, TheFirstPointIsTheCentreAndTheOthersHopOutwardByQuadrant) {
  LightningWidget w;
  w.AddPoint(Point{100, 100});
  w.AddPoint(Point{200, 60});
  w.AddPoint(Point{150, 80});
  w.AddPoint(Point{60, 140});
  EXPECT_EQ(w.centre.x, 100);
  EXPECT_EQ(w.centre.y, 100);
  using P = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(Points(w, 0), (P{{150, 80}, {200, 60}}));
  // Keys are squared distances from the centre: (150, 80) gives 50² + 20² = 2900 and (200, 60)
  // gives 100² + 40² = 11600, so the nearer point comes first.
  EXPECT_EQ(w.quadrants[0].begin()->first, 2900);
  EXPECT_EQ(std::next(w.quadrants[0].begin())->first, 11600);
  EXPECT_EQ(Points(w, 2), (P{{60, 140}}));
  EXPECT_TRUE(w.quadrants[1].empty());
  EXPECT_TRUE(w.quadrants[3].empty());
}

TEST(LightningTest, QuadrantBoundaries) {
  const Point c{0, 0};
  struct Case {
    Point p;
    int32_t quadrant;
  } cases[] = {{{10, 0}, 1}, {{0, -10}, 0}, {{0, 0}, 1}, {{-1, 0}, 2}, {{-1, -1}, 3}, {{5, 7}, 1}, {{-5, 7}, 2}};
  // From the table: x ≥ 0 with y < 0 gives 0, x ≥ 0 with y ≥ 0 gives 1, x < 0 with y ≥ 0 gives 2,
  // and x < 0 with y < 0 gives 3. A point on an axis, or on the centre, counts as x ≥ 0 or y ≥ 0.
  for (const auto& k : cases) EXPECT_EQ(LightningWidget::QuadrantOf(c, k.p), k.quadrant) << k.p.x << "," << k.p.y;
}

TEST(LightningTest, EqualDistancesKeepTheirOrderOfArrival) {
  LightningWidget w;
  w.AddPoint(Point{0, 0});
  w.AddPoint(Point{3, 4});
  w.AddPoint(Point{5, 0});
  w.AddPoint(Point{0, 5});
  using P = std::vector<std::pair<int32_t, int32_t>>;
  // All three points lie at squared distance 25 in quadrant 1, and equal keys keep the order of
  // insertion.
  EXPECT_EQ(Points(w, 1), (P{{3, 4}, {5, 0}, {0, 5}}));
}

TEST(LightningTest, TheFramesOfAFourByTwoPicturePlayOnceAndTheBoltsVanish) {
  auto strip = MakeImage(64 * 4, 16 * 2, 0xFFFFFFFF);
  strip->mNumCols = 4;
  strip->mNumRows = 2;
  LightningWidget w;
  w.image = strip.get();
  w.AddPoint(Point{100, 100});
  w.AddPoint(Point{160, 100});
  // 4 columns times 2 rows gives 8 frames.
  EXPECT_EQ(w.animation.frameCount, 8u);
  EXPECT_TRUE(w.animation.is_running());
  // 49 steps of 10 ms reach 490 ms, and the 50th reaches 500 ms.
  for (int i = 0; i < 49; ++i) w.Advance(10.0f);
  EXPECT_FALSE(w.IsEmpty());
  w.Advance(10.0f);
  EXPECT_TRUE(w.IsEmpty());
  EXPECT_TRUE(w.quadrants[1].empty());
  // Points after the end start a new cycle around a new centre.
  w.AddPoint(Point{7, 9});
  EXPECT_EQ(w.centre.x, 7);
  EXPECT_TRUE(w.animation.is_running());
}

TEST(LightningTest, WithoutAPictureNothingRunsAndThePointsStay) {
  LightningWidget w;
  w.AddPoint(Point{10, 10});
  w.AddPoint(Point{20, 10});
  // 1000 ms go by without the points being cleared.
  for (int i = 0; i < 100; ++i) w.Advance(10.0f);
  EXPECT_FALSE(w.IsEmpty());
  auto canvas = MakeImage(64, 64, 0xFF000000);
  Graphics g(canvas.get());
  w.Draw(&g);
  // (15, 10) lies between the two points and stays black.
  EXPECT_EQ(Px(*canvas, 15, 10), 0xFF000000u);
  w.Clear();
  EXPECT_TRUE(w.IsEmpty());
}

TEST(LightningTest, BandsAreStretchedBetweenPointsAndEqualPointsDrawNothing) {
  SwRasterizerInit();
  auto strip = MakeImage(16 * 4, 8 * 2, 0xFFFFFFFF);
  strip->mNumCols = 4;
  strip->mNumRows = 2;
  LightningWidget w;
  w.image = strip.get();
  // The first point becomes the centre, and the second point equals it.
  w.AddPoint(Point{10, 32});
  w.AddPoint(Point{10, 32});  // on the centre: no direction
  w.AddPoint(Point{54, 32});
  auto canvas = MakeImage(64, 64, 0xFF000000);
  Graphics g(canvas.get());
  w.Draw(&g);
  // Each cel is 64 / 4 = 16 wide and 16 / 2 = 8 high, so the band reaches 4 pixels either side of
  // y = 32. A pixel 13 rows away lies outside it.
  EXPECT_EQ(Px(*canvas, 30, 32) & 0xFFFFFF, 0xFFFFFFu) << "on the bolt";
  EXPECT_EQ(Px(*canvas, 30, 33) & 0xFFFFFF, 0xFFFFFFu) << "within half the cel height";
  EXPECT_EQ(Px(*canvas, 30, 45), 0xFF000000u) << "outside the band";
  EXPECT_EQ(Px(*canvas, 5, 10), 0xFF000000u);
}

}  // namespace
}  // namespace Kite
