// The map's widgets and the text line list: the point's layers and its
// over-layer cycle, the region's fade to its completed picture, the hero's
// sheet rows and standing point, and the list's rows in both orientations,
// drawn into a canvas and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../ui/KindsFixture.h"
#include "screens/ListExWidget.h"
#include "screens/MyMenuFactory.h"
#include "screens/map/MapWidgets.h"

namespace Kite {
namespace {

using kinds_test::BoxFont;
using kinds_test::Canvas;
using kinds_test::CellColor;
using kinds_test::MakeStrip;
using kinds_test::Near;

// Without an application a fractional update of share 1 is 10 ms.
constexpr float kFrameMs = 10.0f;

void Play(Widget* widget, float ms) {
  for (float t = 0; t < ms - 0.001f; t += kFrameMs) widget->UpdateF(1.0f);
}

TEST(MapFactoryTest, TheMapElementsAreBuiltWithTheirKinds) {
  MyMenuFactory factory;
  struct Case {
    const char* element;
    int32_t kind;
  } cases[] = {{"Hero", WIDGETKIND_HERO},          {"Map", WIDGETKIND_MAP},   {"MapRegion", WIDGETKIND_WIDGETEX},
               {"MapPoint", WIDGETKIND_ALPHABUTTON}, {"List", WIDGETKIND_WIDGETEX}};
  for (const Case& c : cases) {
    WidgetEx* w = factory.NewWidget(c.element);
    ASSERT_NE(w, nullptr) << c.element;
    EXPECT_EQ(w->kind, c.kind) << c.element;
    delete w;
  }
  WidgetEx* hero = factory.NewWidget("Hero");
  EXPECT_NE(dynamic_cast<HeroWidget*>(hero), nullptr);
  delete hero;
  WidgetEx* list = factory.NewWidget("List");
  EXPECT_NE(dynamic_cast<ListExWidget*>(list), nullptr);
  delete list;
  EXPECT_EQ(factory.NewWidget("list"), nullptr);  // names compare with case
  WidgetEx* button = factory.NewWidget("Button");
  EXPECT_NE(dynamic_cast<ButtonExWidget*>(button), nullptr);
  delete button;
}

TEST(MapWidgetTest, TheChildNamedImgHeroIsTheHero) {
  MapWidget map;
  auto* other = new HeroWidget();
  other->name = "imgHeroine";
  map.AddWidget(other);
  map.OnChildLoaded(other);
  EXPECT_EQ(map.hero, nullptr);
  auto* hero = new HeroWidget();
  hero->name = "imgHero";
  map.AddWidget(hero);
  map.OnChildLoaded(hero);
  EXPECT_EQ(map.hero, hero);
}

// ---------------------------------------------------------------- points

class MapPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeStrip(under, 1, 1, 4, 4);    // cell colour 0
    MakeStrip(over, 4, 1, 4, 4);     // cells 0..3
    MakeStrip(single, 1, 1, 4, 4);
    point.Resize(0, 0, 30, 20);
    point.SetSpecialImage(0, &under);
    point.SetSpecialOffset(0, 2, 2);
    point.SetSpecialImage(1, &over);
    point.SetSpecialOffset(1, 20, 10);
  }
  uint32_t Over() {
    canvas.Clear();
    canvas.Draw(&point);
    return canvas.At(21, 11);
  }
  MemoryImage under, over, single;
  MapPointWidget point;
  Canvas canvas{30, 20};
};

TEST_F(MapPointTest, AFourCellOverLayerCyclesEvery500MsWhileShown) {
  EXPECT_EQ(Over(), 0u);  // not shown before the point is visited
  EXPECT_TRUE(Near(canvas.At(3, 3), CellColor(0)));  // the under-layer always
  point.ShowSpecial();
  EXPECT_TRUE(point.cycle.is_running());
  EXPECT_TRUE(point.cycle.is_looping());
  EXPECT_EQ(point.cycle.frameCount, 4u);
  // A cell lasts 125 ms; looked at every 130 ms.
  const int expected[] = {0, 1, 2, 3, 0, 1};
  for (int step = 0; step < 6; ++step) {
    EXPECT_TRUE(Near(Over(), CellColor(expected[step]))) << "at " << step * 130 << " ms";
    Play(&point, 130);
  }
  point.ShowSpecial();  // shown already: the cycle goes on where it is
  EXPECT_NE(point.cycle.elapsed, 0.0f);
  point.HideSpecial();
  EXPECT_FALSE(point.cycle.is_running());
  EXPECT_EQ(Over(), 0u);
}

TEST_F(MapPointTest, ASingleCellOverLayerIsDrawnStillAndAPausedCycleStopsOnHiding) {
  point.SetSpecialImage(1, &single);
  point.ShowSpecial();
  EXPECT_FALSE(point.cycle.is_running());
  EXPECT_TRUE(Near(Over(), CellColor(0)));
  Play(&point, 300);
  EXPECT_TRUE(Near(Over(), CellColor(0)));
  point.HideSpecial();

  point.SetSpecialImage(1, &over);
  point.ShowSpecial();
  point.cycle.pause();
  point.HideSpecial();
  EXPECT_FALSE(point.cycle.is_running());
  EXPECT_FALSE(point.cycle.is_paused());
}

TEST_F(MapPointTest, DecorationsTakeOnlyNumbersZeroAndOne) {
  MapPointWidget p;
  EXPECT_TRUE(p.SetAttribute("SpecialImageOffset1", "5, -7"));
  EXPECT_EQ(p.decorations[1].x, 5);
  EXPECT_EQ(p.decorations[1].y, -7);
  EXPECT_TRUE(p.SetAttribute("SpecialImageOffset2", "9 9"));  // ignored
  EXPECT_EQ(p.decorations[0].x, 0);
  EXPECT_FALSE(p.SetAttribute("SpecialImageOffset0", "9"));
  EXPECT_FALSE(p.SetAttribute("SpecialImage0", "NO_SUCH_IMAGE"));
  EXPECT_EQ(p.decorations[0].image, nullptr);
  EXPECT_TRUE(p.SetAttribute("SpecialImage3", "NO_SUCH_IMAGE"));
  // A value longer than 31 characters is read as far as its buffer holds.
  EXPECT_TRUE(p.SetAttribute("SpecialImageOffset0", "12 34" + std::string(40, ' ') + "56"));
  EXPECT_EQ(p.decorations[0].x, 12);
  EXPECT_EQ(p.decorations[0].y, 34);
  // Other names go to the button.
  EXPECT_TRUE(p.SetAttribute("LevelName0", "m3_quad_swap.xml"));
  EXPECT_EQ(p.GetUserAttr("LevelName0", ""), "m3_quad_swap.xml");
}

// ---------------------------------------------------------------- regions

class MapRegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plain.Create(10, 10);
    done.Create(10, 10);
    std::fill(plain.GetBits(), plain.GetBits() + 100, 0xFFFF0000u);
    std::fill(done.GetBits(), done.GetBits() + 100, 0xFF0000FFu);
    plain.BitsChanged();
    done.BitsChanged();
    region.Resize(0, 0, 10, 10);
    region.SetRegionImage(0, &plain);
    region.SetRegionImage(1, &done);
  }
  uint32_t Pixel() {
    canvas.Clear();
    canvas.Draw(&region);
    return canvas.At(5, 5);
  }
  MemoryImage plain, done;
  MapRegionWidget region;
  Canvas canvas{10, 10};
};

TEST_F(MapRegionTest, CompletionFadesThePictureInOverOneSecondThenReplacesIt) {
  EXPECT_TRUE(Near(Pixel(), 0xFF0000u));
  region.PlayComplete();
  EXPECT_EQ(region.completing, 1);
  EXPECT_FALSE(region.completed);
  Play(&region, 500);
  const uint32_t half = Pixel();
  const int red = static_cast<int>((half >> 16) & 0xFF), blue = static_cast<int>(half & 0xFF);
  EXPECT_GT(red, 60) << std::hex << half;   // picture 0 under ...
  EXPECT_GT(blue, 60) << std::hex << half;  // ... picture 1 half faded in
  Play(&region, 520);
  EXPECT_TRUE(region.completed);
  EXPECT_EQ(region.completing, 0);
  EXPECT_TRUE(Near(Pixel(), 0x0000FFu));
  // A completed region does not play again.
  region.PlayComplete();
  EXPECT_EQ(region.completing, 0);
  EXPECT_FALSE(region.fade.is_running());
}

TEST_F(MapRegionTest, TheMapSetsTheCompletedLookAndAttributesAreChecked) {
  region.SetRegionCompleted(true);
  EXPECT_TRUE(Near(Pixel(), 0x0000FFu));
  region.PlayComplete();
  EXPECT_EQ(region.completing, 0);
  region.SetRegionCompleted(false);
  EXPECT_TRUE(Near(Pixel(), 0xFF0000u));

  EXPECT_FALSE(region.SetAttribute("Image0", "NO_SUCH_IMAGE"));
  EXPECT_EQ(region.pictures[0].image, &plain);
  EXPECT_TRUE(region.SetAttribute("Image7", "NO_SUCH_IMAGE"));
  EXPECT_TRUE(region.SetAttribute("CompleteEffectPos", "40, 25"));
  EXPECT_EQ(region.effect->description.x, 40.0f);
  EXPECT_EQ(region.effect->description.y, 25.0f);
  EXPECT_FALSE(region.SetAttribute("CompleteEffectPos", "40"));
  // Without an effect table the effect stays empty; both names are kept.
  EXPECT_TRUE(region.SetAttribute("CompleteEffect", "sparkle"));
  EXPECT_EQ(region.effect->description.emitterCount, 0);
  EXPECT_EQ(region.GetUserAttr("CompleteEffect", ""), "sparkle");
  EXPECT_EQ(region.GetUserAttr("CompleteEffectPos", ""), "40");
  EXPECT_EQ(region.effect->parent, &region);
}

// ---------------------------------------------------------------- hero

class HeroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeStrip(sheet, 4, 8, 10, 10);  // 4 walk frames, 8 directions
    hero.SetImage(&sheet);
    hero.Resize(0, 0, 40, 60);
    ASSERT_TRUE(hero.SetAttribute("HeroPosition", "100, 200"));
    hero.OnLoaded();
  }
  Rect Cell(int col, int row) const { return sheet.GetCelRect(col, row); }
  MemoryImage sheet;
  HeroWidget hero;
};

TEST_F(HeroTest, TheWidgetStandsWithItsBottomMiddleOnTheMoverPosition) {
  EXPECT_EQ(hero.x, 80);
  EXPECT_EQ(hero.y, 140);
  EXPECT_EQ(hero.cycle.frameCount, 4u);
  EXPECT_FALSE(hero.SetAttribute("HeroPosition", "7"));
  EXPECT_EQ(hero.position.x, 100.0f);
}

TEST_F(HeroTest, AHeroAnywhereStandsWithinTheIntegerRange) {
  hero.Resize(0, 0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max());
  hero.SetPosition(-2.0e9f, -2.0e9f);
  hero.PlaceAtMover();
  EXPECT_EQ(hero.x, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(hero.y, std::numeric_limits<int32_t>::min());
  hero.SetPosition(3.0e9f, 3.0e9f);
  hero.PlaceAtMover();
  EXPECT_EQ(hero.x, std::numeric_limits<int32_t>::max() - std::numeric_limits<int32_t>::max() / 2);
  EXPECT_EQ(hero.y, 0);
}

TEST(HeroDirectionTest, EightSectorsCounterClockwiseOnTheScreen) {
  struct Case {
    double degrees;
    int32_t row;
  } cases[] = {{0, 0},    {10, 0},   {22.4, 0}, {22.6, 1}, {45, 1},  {90, 2},  {135, 3},
               {180, 4},  {225, 5},  {270, 6},  {315, 7},  {337, 7}, {338, 0}, {359, 0}};
  for (const Case& c : cases) {
    const double a = c.degrees * 3.14159265358979323846 / 180.0;
    // Screen y grows downward: a direction above the horizon has vy < 0.
    const auto vx = static_cast<float>(std::cos(a)), vy = static_cast<float>(-std::sin(a));
    EXPECT_EQ(HeroWidget::DirectionOf(vx, vy), c.row) << c.degrees << " degrees";
  }
  EXPECT_EQ(HeroWidget::DirectionOf(0, 1), 6);  // straight down
  EXPECT_EQ(HeroWidget::DirectionOf(0, 0), -1);
  EXPECT_EQ(HeroWidget::DirectionOf(std::nanf(""), 1), -1);
}

TEST_F(HeroTest, AWalkShowsItsDirectionRowCyclingAndEndsOnTheStandingCell) {
  hero.MoveToLinearAtSpeed(100, 300, 0.1f);  // straight down, 1000 ms
  EXPECT_EQ(hero.direction, 6);
  EXPECT_EQ(hero.srcRect.y, Cell(0, 6).y);
  EXPECT_TRUE(hero.cycle.is_running());
  hero.Advance(150);  // frame 1 of the 400 ms cycle
  EXPECT_EQ(hero.srcRect.x, Cell(1, 6).x);
  EXPECT_EQ(hero.srcRect.y, Cell(1, 6).y);
  EXPECT_NEAR(hero.position.y, 215.0f, 0.01f);
  EXPECT_EQ(hero.y, 155);
  for (int i = 0; i < 100 && hero.is_running(); ++i) hero.Advance(16);
  EXPECT_FALSE(hero.is_running());
  EXPECT_FALSE(hero.cycle.is_running());
  EXPECT_EQ(hero.srcRect.x, Cell(0, 0).x);
  EXPECT_EQ(hero.srcRect.y, Cell(0, 0).y);
  EXPECT_EQ(hero.position.y, 300.0f);
  EXPECT_EQ(hero.y, 240);  // placed on the target
  EXPECT_EQ(hero.direction, 6);
}

// ---------------------------------------------------------------- text line list

class ListExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.font = &font;
    list.Resize(0, 0, 60, 100);
    list.itemHeight = 20;
  }
  // The rows whose text starts, by the length of the line drawn in them
  // (lines "a", "bb", "ccc", ... are told apart by their width).
  int LengthAtRow(int top) {
    int length = 0;
    while (length < 9 && canvas.At(6 * length + 2, top + 4) != 0) ++length;
    return length;
  }
  void Draw() {
    canvas.Clear();
    canvas.Draw(&list);
  }
  BoxFont font;
  ListExWidget list;
  Canvas canvas{60, 100};
};

TEST_F(ListExTest, RowsRunDownOldestFirstByDefault) {
  for (const wchar_t* line : {L"a", L"bb", L"ccc", L"dddd", L"eeeee", L"ffffff"}) list.AddLine(line);
  Draw();
  for (int row = 0; row < 5; ++row) EXPECT_EQ(LengthAtRow(row * 20), row + 1) << "row " << row;
  // The sixth line lies below the widget and is cut away.
  EXPECT_EQ(canvas.At(2, 99), 0u);
  EXPECT_EQ(canvas.At(2, 2), 0xFFFFFFu);  // white text by default
}

TEST_F(ListExTest, UpwardRowsWithTheNewestFirstPutItInTheBottomRow) {
  ASSERT_TRUE(list.SetAttribute("Orient", "0"));
  ASSERT_TRUE(list.SetAttribute("Reverse", "1"));
  ASSERT_TRUE(list.SetAttribute("TextColor", "255, 0, 0, 255"));
  for (const wchar_t* line : {L"a", L"bb", L"ccc"}) list.AddLine(line);
  Draw();
  EXPECT_EQ(LengthAtRow(80), 3);
  EXPECT_EQ(LengthAtRow(60), 2);
  EXPECT_EQ(LengthAtRow(40), 1);
  EXPECT_EQ(LengthAtRow(20), 0);
  EXPECT_EQ(canvas.At(2, 84), 0xFF0000u);
  // Oldest first, upward: the oldest line in the bottom row.
  ASSERT_TRUE(list.SetAttribute("Reverse", "0"));
  Draw();
  EXPECT_EQ(LengthAtRow(80), 1);
  EXPECT_EQ(LengthAtRow(40), 3);
}

TEST_F(ListExTest, LinesAreCountedAndAttributesChecked) {
  EXPECT_EQ(list.AddLine(L"first"), 0u);
  EXPECT_EQ(list.AddLine(L"second"), 1u);
  EXPECT_EQ(list.LineCount(), 2u);
  ASSERT_NE(list.GetLine(1), nullptr);
  EXPECT_EQ(list.GetLine(1)->text, L"second");
  EXPECT_EQ(list.GetLine(1)->value, 0);
  EXPECT_EQ(list.GetLine(2), nullptr);

  EXPECT_FALSE(list.SetAttribute("TextColor", "1 2 3"));
  EXPECT_EQ(list.GetUserAttr("TextColor", ""), "1 2 3");
  EXPECT_FALSE(list.SetAttribute("Reverse", "yes"));
  EXPECT_TRUE(list.SetAttribute("Orient", "up"));
  EXPECT_EQ(list.orientation, 0);
  EXPECT_TRUE(list.SetAttribute("ItemHeigth", "17"));
  EXPECT_EQ(list.itemHeight, 17);
  EXPECT_TRUE(list.SetAttribute("Font", "NO_SUCH_FONT"));
  EXPECT_EQ(list.font, nullptr);
  Draw();  // without a font nothing is drawn
  EXPECT_EQ(canvas.At(2, 2), 0u);
}

TEST_F(ListExTest, TenThousandLinesDrawOnlyWhatTheClipShows) {
  for (int i = 0; i < 10000; ++i) list.AddLine(std::wstring(static_cast<size_t>(i % 7 + 1), L'x'));
  ASSERT_TRUE(list.SetAttribute("Reverse", "1"));
  Draw();
  // Newest first: line 9999 (length 9999 % 7 + 1 = 4) at the top.
  EXPECT_EQ(LengthAtRow(0), 4);
  EXPECT_EQ(LengthAtRow(20), 3);
  // A row height that walks far past the int range stays defined.
  list.itemHeight = 1 << 30;
  Draw();
  EXPECT_EQ(LengthAtRow(0), 4);
}

}  // namespace
}  // namespace Kite
