// Widget defaults: colours, click-count mapping, digits, tab order and the
// text and number helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "TreeFixture.h"

namespace widgettest {
namespace {

TEST(WidgetColors, TableGrowsOnDemandWithOpaqueBlack) {
  Widget w;
  const Color black(0, 0, 0, 255);
  const Color c(10, 20, 30, 40);
  w.SetColor(5, c);
  ASSERT_EQ(w.colors.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.GetColor(i), black) << i;
  EXPECT_EQ(w.GetColor(5), c);
  EXPECT_EQ(w.GetColor(9), black);
  EXPECT_EQ(w.GetColor(-1), black);
  EXPECT_EQ(w.GetColorOr(9, c), c);
  EXPECT_EQ(w.GetColorOr(5, black), c);
  w.SetColor(-1, c);
  EXPECT_EQ(w.colors.size(), 6u);

  const int rgba[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  w.SetColorsRGBA(rgba, 2);
  EXPECT_EQ(w.colors, (std::vector<Color>{Color(1, 2, 3, 4), Color(5, 6, 7, 8)}));
  const int rgb[1][3] = {{9, 8, 7}};
  w.SetColorsRGB(rgb, 1);
  EXPECT_EQ(w.colors, (std::vector<Color>{Color(9, 8, 7, 255)}));
}

TEST(WidgetDigits, GetNumDigits) {
  Widget w;
  const std::pair<int, int> cases[] = {{0, 1},    {9, 1},      {10, 2},         {99, 2},          {100, 3},
                                       {1000, 4}, {-5, 1},     {999999999, 9},  {1000000000, 10}, {2147483647, 10}};
  for (auto [n, digits] : cases) EXPECT_EQ(w.GetNumDigits(n), digits) << n;
}

TEST(WidgetMouse, SignedClickCountsBecomeButtonAndCount) {
  struct Case {
    int signedCount;
    const char* down;
    const char* up;
  };
  const Case cases[] = {
      {1, "w:down 3,4 b0 c1", "w:up 3,4 b0 c1"},   {2, "w:down 3,4 b0 c2", "w:up 3,4 b0 c2"},
      {-1, "w:down 3,4 b1 c1", "w:up 3,4 b1 c1"},  {-2, "w:down 3,4 b1 c2", "w:up 3,4 b1 c2"},
      {3, "w:down 3,4 b2 c1", "w:up 3,4 b2 c1"},
  };
  for (const Case& c : cases) {
    EventLog log;
    LogWidget w(&log, "w", 0, 0, 10, 10);
    w.MouseDownCount(3, 4, c.signedCount);
    w.MouseUpCount(3, 4, c.signedCount);
    EXPECT_EQ(log.entries, (Strings{c.down, "w:upat 3,4", c.up})) << c.signedCount;
  }
}

TEST(WidgetGeometry, ContainsAndInsetRect) {
  Widget w;
  w.Resize(10, 20, 30, 40);
  EXPECT_TRUE(w.Contains(10, 20));
  EXPECT_TRUE(w.Contains(39, 59));
  EXPECT_FALSE(w.Contains(40, 20));
  EXPECT_FALSE(w.Contains(10, 60));
  w.insets = Insets{1, 2, 3, 4};
  EXPECT_EQ(w.GetInsetRect(), Rect(11, 22, 26, 34));
  EXPECT_EQ(w.GetRect(), Rect(10, 20, 30, 40));
}

// The inset rectangle of a widget placed and sized anywhere in the int range:
// its edges are worked out without overflowing (UBSan fails the int sums they
// once were; in Release a near edge past the end wrapped round to the other
// end of the range), the near edge clamped to the range and the size reaching
// the far edge; a near edge past the end leaves an empty rectangle.
TEST(WidgetGeometry, InsetRectWorksAtTheEdgesOfTheIntRange) {
  struct Case {
    int32_t at, size, nearInset, farInset;  // along one side; the other side is the same
    int32_t start, length;
  } cases[] = {
      {10, 30, 1, 3, 11, 26},
      {10, 5, 4, 4, 14, -3},
      {INT32_MAX - 20, 100, 10, 5, INT32_MAX - 10, 85},
      {INT32_MAX - 5, 100, 10, 0, INT32_MAX, 0},
      {INT32_MAX, INT32_MAX, INT32_MAX, 0, INT32_MAX, 0},
      {INT32_MIN + 5, 100, -10, 0, INT32_MIN, 105},
      {INT32_MIN, INT32_MAX, -1, -1, INT32_MIN, INT32_MAX},
      {0, INT32_MAX, -1, 0, -1, INT32_MAX},
      {5, 10, 3, INT32_MIN, 8, INT32_MAX},
      {0, 10, INT32_MIN, 0, INT32_MIN, INT32_MAX},
  };
  for (const Case& c : cases) {
    Widget w;
    w.Resize(c.at, c.at, c.size, c.size);
    w.insets = Insets{c.nearInset, c.nearInset, c.farInset, c.farInset};
    EXPECT_EQ(w.GetInsetRect(), Rect(c.start, c.start, c.length, c.length))
        << c.at << " + " << c.size << ", insets " << c.nearInset << " and " << c.farInset;
  }
}

// A description may place and size a widget, and the widgets it lies in,
// anywhere in the int range: the hit tests work their far edges out without
// overflowing (UBSan fails the int sums they once were).
struct EdgeCase {
  int parentX, x, y, width, height, mouseX, mouseY;
  bool inside;
};
const EdgeCase kEdgeCases[] = {
    {0, INT32_MAX - 10, 0, 100, 10, INT32_MAX - 5, 5, true},
    {0, INT32_MAX - 10, 0, 100, 10, INT32_MAX, 5, true},
    {0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, true},
    {0, INT32_MAX, 0, INT32_MAX, 10, 0, 5, false},
    {0, 0, INT32_MAX - 1, 10, INT32_MAX, 5, INT32_MAX, true},
    {0, 5, INT32_MAX - 1, 10, INT32_MAX, 4, INT32_MAX, false},
    {0, INT32_MIN, 0, INT32_MAX, 10, -2, 5, true},
    {0, INT32_MIN, 0, INT32_MAX, 10, -1, 5, false},
    {0, 10, 0, -5, 10, 10, 5, false},
    {2000000000, 2000000000, 0, 10, 10, 0, 5, false},
    {2000000000, 2000000000, 0, 10, 10, INT32_MAX, 5, false},
    {-2000000000, -2000000000, 0, INT32_MAX, 10, 0, 5, false},
    {-2000000000, 2000000000, 0, 10, 10, 5, 5, true},
};

TEST(WidgetGeometry, ContainsWorksAtTheEdgesOfTheIntRange) {
  for (const EdgeCase& c : kEdgeCases) {
    Widget w;
    w.Resize(c.x, c.y, c.width, c.height);
    // In the parent's coordinates: only where the parent lies at 0.
    if (c.parentX == 0) {
      EXPECT_EQ(w.Contains(c.mouseX, c.mouseY), c.inside) << c.x << "+" << c.width;
    }
  }
}

// Enabling a widget under a still mouse moves the mouse there again (which
// enters it); elsewhere the mouse stays.
TEST_F(TreeTest, EnablingAWidgetAtTheEdgesOfTheIntRangeLooksUnderTheMouseOnlyWhereItLies) {
  for (const EdgeCase& c : kEdgeCases) {
    LogWidget* parent = Make("p", c.parentX, 0, INT32_MAX, INT32_MAX);
    LogWidget* w = Make("w", c.x, c.y, c.width, c.height, 0, parent);
    w->SetDisabled(true);
    mgr->lastMouseX = c.mouseX;
    mgr->lastMouseY = c.mouseY;
    mgr->updateCount = 7;
    mgr->lastInputUpdateCount = 0;
    w->SetDisabled(false);
    EXPECT_EQ(mgr->lastInputUpdateCount == 7, c.inside)
        << c.parentX << " + " << c.x << ", width " << c.width << ", mouse at " << c.mouseX << "," << c.mouseY;
    mgr->RemoveAllWidgets(true, true);
  }
}

TEST_F(TreeTest, TabKeyFollowsTheTabOrder) {
  LogWidget* a = Make("a", 0, 0, 10, 10);
  LogWidget* b = Make("b", 20, 0, 10, 10);
  LogWidget* c = Make("c", 40, 0, 10, 10);
  a->tabNext = b;
  b->tabNext = c;
  b->tabPrevious = a;
  mgr->SetFocus(a);
  mgr->KeyDown(9);
  EXPECT_EQ(mgr->focusWidget, b);
  mgr->KeyDown(9);
  EXPECT_EQ(mgr->focusWidget, c);
  mgr->KeyDown(9);  // no next: stays
  EXPECT_EQ(mgr->focusWidget, c);

  mgr->KeyDown(16);  // Shift
  mgr->KeyDown(9);   // c has no previous: nothing changes
  EXPECT_EQ(mgr->focusWidget, c);
  mgr->SetFocus(b);
  mgr->KeyDown(9);
  EXPECT_EQ(mgr->focusWidget, a);
  EXPECT_TRUE(a->hasFocus);
  EXPECT_FALSE(b->hasFocus);
}

class TextTest : public ::testing::Test {
 protected:
  RecordingImage screen{200, 100};
  Graphics g{&screen};
  FixedFont font{6};
  Widget w;
  void SetUp() override {
    g.SetFont(&font);
    w.Resize(0, 0, 100, 30);
  }
};

TEST_F(TextTest, CenteredLine) {
  Rect r = w.WriteCenteredLine(&g, 20, L"abcd");
  EXPECT_EQ(r, Rect(38, 12, 24, 10));
  ASSERT_EQ(font.drawn.size(), 1u);
  EXPECT_EQ(font.drawn[0].x, 38);
  EXPECT_EQ(font.drawn[0].y, 20);

  // A text wider than the widget starts left of it (division toward zero).
  w.Resize(0, 0, 5, 30);
  r = w.WriteCenteredLine(&g, 20, L"ab");
  EXPECT_EQ(r.x, -3);
}

TEST_F(TextTest, CenteredLineWithShadow) {
  const Color text(255, 255, 255), shadow(0, 0, 0, 128);
  Rect r = w.WriteCenteredLineShadow(&g, 20, L"abcd", text, shadow, Point{-2, 3});
  EXPECT_EQ(r, Rect(36, 12, 26, 13));
  ASSERT_EQ(font.drawn.size(), 2u);
  EXPECT_EQ(font.drawn[0].x, 36);
  EXPECT_EQ(font.drawn[0].y, 23);
  EXPECT_EQ(font.drawn[0].color, shadow);
  EXPECT_EQ(font.drawn[1].x, 38);
  EXPECT_EQ(font.drawn[1].y, 20);
  EXPECT_EQ(font.drawn[1].color, text);
}

TEST_F(TextTest, ColoredStringHonoursEscapesAndRestoresTheSwitch) {
  g.SetWriteColoredString(false);
  int width = w.WriteColoredString(&g, L"A^FF0000^B", 0, 10, 100);
  EXPECT_EQ(width, 12);
  ASSERT_EQ(font.drawn.size(), 2u);
  EXPECT_EQ(font.drawn[0].text, L"A");
  EXPECT_EQ(font.drawn[1].text, L"B");
  EXPECT_EQ(font.drawn[1].color, Color(255, 0, 0, 255));
  EXPECT_FALSE(g.mWriteColoredString);

  // Word-wrapped writing and its measurement.
  font.drawn.clear();
  g.SetColor(Color(0, 0, 0));
  int h = w.WriteWordWrapped(&g, Rect(0, 0, 30, 100), L"aaa bbb", -1, -1);
  EXPECT_EQ(h, w.GetWordWrappedHeight(&g, 30, L"aaa bbb", -1));
  EXPECT_EQ(h, 8 + 10 + 2);  // two lines: ascent, one line spacing, descent
  EXPECT_FALSE(g.mWriteColoredString);
}

TEST_F(TextTest, NumberFromDigitStrip) {
  RecordingImage strip(80, 12);  // digits 8 pixels wide
  w.WriteNumberFromStrip(&g, 407, 10, 20, &strip, 1);
  ASSERT_EQ(screen.blits.size(), 3u);
  // Each digit shows through a clip of one digit's width.
  EXPECT_EQ(screen.blits[0].x, 10);
  EXPECT_EQ(screen.blits[0].src, Rect(32, 0, 8, 12));
  EXPECT_EQ(screen.blits[1].x, 19);
  EXPECT_EQ(screen.blits[1].src, Rect(0, 0, 8, 12));
  EXPECT_EQ(screen.blits[2].x, 28);
  EXPECT_EQ(screen.blits[2].src, Rect(56, 0, 8, 12));
  for (const auto& b : screen.blits) EXPECT_EQ(b.y, 20);

  screen.blits.clear();
  w.WriteNumberFromStrip(&g, 2147483647, 0, 0, &strip, 0);
  ASSERT_EQ(screen.blits.size(), 10u);
  EXPECT_EQ(screen.blits[0].src.x, 16);  // leading 2
  EXPECT_EQ(screen.blits[9].src.x, 56);  // trailing 7
}

}  // namespace
}  // namespace widgettest
