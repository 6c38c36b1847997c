// Text writers: colour escapes, justification and word wrap, with a fake font
// whose characters are 10 pixels wide.
#include <gtest/gtest.h>

#include <sstream>

#include "TestImages.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"

using namespace Kite;

namespace {

class FakeFont : public Font {
 public:
  struct Draw {
    int x, y;
    std::wstring text;
    Color color;
  };
  std::vector<Draw> draws;

  FakeFont() {
    mAscent = 15;
    mAscentPadding = 2;
    mHeight = 20;
    mLineSpacingOffset = -2;
  }
  int StringWidth(const std::wstring& text) override { return 10 * static_cast<int>(text.size()); }
  void DrawString(Graphics*, int x, int y, const std::wstring& text, const Color& color, const Rect&) override {
    draws.push_back({x, y, text, color});
  }
  Font* Duplicate() override { return new FakeFont(*this); }
};

struct Fixture {
  KiteTest::RecordingImage dest{400, 300};
  FakeFont font;
  Graphics g{&dest};
  Fixture() {
    g.SetFont(&font);
    g.SetColor(Color(1, 2, 3, 200));
  }
};

}  // namespace

TEST(FontTest, BaseMetrics) {
  FakeFont f;
  EXPECT_EQ(f.GetDescent(), 5);
  EXPECT_EQ(f.GetLineSpacing(), 18);
  EXPECT_EQ(f.CharWidthKern(L'a', L'b'), f.CharWidthKern(L'a', L'z'));
  EXPECT_EQ(f.CharWidth(L'x'), 10);
  std::unique_ptr<Font> d(f.Duplicate());
  EXPECT_EQ(d->GetAscent(), 15);
}

TEST(WriteStringTest, ColourEscapes) {
  Fixture f;
  int w = f.g.WriteString(L"A^FF0000^B", 5, 7, -1, -1);
  EXPECT_EQ(w, 20);
  ASSERT_EQ(f.font.draws.size(), 2u);
  EXPECT_EQ(f.font.draws[0].text, L"A");
  EXPECT_EQ(f.font.draws[0].color, Color(1, 2, 3, 200));
  EXPECT_EQ(f.font.draws[1].text, L"B");
  EXPECT_EQ(f.font.draws[1].x, 15);
  EXPECT_EQ(f.font.draws[1].color, Color(255, 0, 0, 200));
  EXPECT_EQ(f.g.GetColor(), Color(255, 0, 0, 200));  // stays after the call
}

TEST(WriteStringTest, CaretsCutEscapesAndOldColour) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> drawn;
    int width;
  } cases[] = {
      {L"A^^B", {L"A^B"}, 30},
      {L"AB^12", {L"AB"}, 20},
      {L"^zzzzzz^X", {L"X"}, 10},
  };
  for (const auto& c : cases) {
    Fixture f;
    EXPECT_EQ(f.g.WriteString(c.text, 0, 0, -1, -1), c.width) << c.text;
    std::vector<std::wstring> got;
    for (auto& d : f.font.draws) got.push_back(d.text);
    EXPECT_EQ(got, c.drawn) << c.text;
  }
  Fixture f;
  f.g.WriteString(L"^00FF00^a^oldclr^b^oXXXXX^c", 0, 0, -1, -1);
  ASSERT_EQ(f.font.draws.size(), 3u);
  EXPECT_EQ(f.font.draws[0].color, Color(0, 255, 0, 200));
  EXPECT_EQ(f.font.draws[1].color, Color(1, 2, 3, 200));  // the colour at entry
  EXPECT_EQ(f.font.draws[2].color, Color(0, 0, 0, 200));  // 'o' without "oldclr": 0
  // An old colour handed in.
  Fixture h;
  h.g.WriteString(L"^oldclr^x", 0, 0, -1, -1, true, 0, -1, 0x00102030);
  EXPECT_EQ(h.font.draws[0].color, Color(0x10, 0x20, 0x30, 200));
}

TEST(WriteStringTest, LiteralWhenOffAndMeasuringChangesNothing) {
  Fixture f;
  f.g.SetWriteColoredString(false);
  EXPECT_EQ(f.g.WriteString(L"A^FF0000^B", 0, 0, -1, -1), 100);
  ASSERT_EQ(f.font.draws.size(), 1u);
  EXPECT_EQ(f.font.draws[0].text, L"A^FF0000^B");

  Fixture m;
  EXPECT_EQ(m.g.WriteString(L"A^FF0000^BC", 0, 0, -1, -1, false), 30);
  EXPECT_TRUE(m.font.draws.empty());
  EXPECT_EQ(m.g.GetColor(), Color(1, 2, 3, 200));
}

TEST(WriteStringTest, JustificationAndRange) {
  Fixture f;
  f.g.WriteString(L"abc", 100, 0, 50, 0);
  EXPECT_EQ(f.font.draws.back().x, 110);  // (50 - 30) / 2
  f.g.WriteString(L"abc", 100, 0, 50, 1);
  EXPECT_EQ(f.font.draws.back().x, 120);
  f.g.WriteString(L"abcdef", 0, 0, -1, 5, true, 2, 3);
  EXPECT_EQ(f.font.draws.back().text, L"cde");
  f.g.WriteString(L"abcdef", 0, 0, -1, 5, true, 4, 99);
  EXPECT_EQ(f.font.draws.back().text, L"ef");
  EXPECT_EQ(f.g.WriteWordWrappedSegment(L"abc", 0, 0, 10, -1, 0, 3, 2), -1);
  EXPECT_EQ(f.g.WriteWordWrappedSegment(L"abc", 0, 0, 10, -1, 0, 1, 5), 20);
}

TEST(WordWrapTest, WrapsAtSpacesCutsLongWordsAndEndsAtNewlines) {
  Fixture f;
  int maxWidth = 0;
  // "aaa b" is 50 wide: "aaa bbb" wraps after "aaa".
  int h = f.g.WriteWordWrapped(Rect(0, 0, 50, 100), L"aaa bbb", -1, -1, &maxWidth);
  ASSERT_EQ(f.font.draws.size(), 2u);
  EXPECT_EQ(f.font.draws[0].text, L"aaa");
  EXPECT_EQ(f.font.draws[1].text, L"bbb");
  EXPECT_EQ(f.font.draws[0].y, 13);  // ascent - padding
  EXPECT_EQ(f.font.draws[1].y, 31);  // + line spacing 18
  EXPECT_EQ(h, 13 + 18 * 2 - 18 + 5);
  EXPECT_EQ(maxWidth, 60);  // the running width when "aaa bb" overflowed

  Fixture l;
  l.g.WriteWordWrapped(Rect(0, 0, 35, 100), L"abcdefgh", -1, -1);
  std::vector<std::wstring> got;
  for (auto& d : l.font.draws) got.push_back(d.text);
  EXPECT_EQ(got, (std::vector<std::wstring>{L"abc", L"def", L"gh"}));

  Fixture n;
  int h2 = n.g.WriteWordWrapped(Rect(0, 0, 500, 100), L"ab\ncd\n", 10, -1);
  got.clear();
  for (auto& d : n.font.draws) got.push_back(d.text);
  EXPECT_EQ(got, (std::vector<std::wstring>{L"ab", L"cd"}));
  EXPECT_EQ(h2, 13 + 10 * 3 - 10 + 5);

  Fixture e;
  EXPECT_EQ(e.g.WriteWordWrapped(Rect(0, 0, 50, 100), L"", -1, -1), 15 - 2 + 5 - 18);
  EXPECT_EQ(e.g.GetWordWrappedHeight(50, L"aaa bbb"), 13 + 18 + 5);
}

TEST(WordWrapTest, RestoresColourAndSkipsEscapeWidth) {
  Fixture f;
  f.g.WriteWordWrapped(Rect(0, 0, 30, 100), L"^FF0000^abc ^oldclr^de", -1, -1);
  EXPECT_EQ(f.g.GetColor(), Color(1, 2, 3, 200));
  ASSERT_GE(f.font.draws.size(), 2u);
  EXPECT_EQ(f.font.draws[0].text, L"abc");
  EXPECT_EQ(f.font.draws[0].color, Color(255, 0, 0, 200));
  EXPECT_EQ(f.font.draws.back().text, L"de");
  // The old colour is the entry colour with its alpha: back to (1, 2, 3).
  EXPECT_EQ(f.font.draws.back().color, Color(1, 2, 3, 200));
}

// Only the lines in the clip are drawn, whether they end at a space or cut a
// word at the width, however long the text: a long text
// without a space draws only the lines the label shows. Widths and the
// height still count every line.
TEST(WordWrapTest, DrawsOnlyTheLinesInTheClip) {
  struct Case {
    const char* name;
    std::wstring text;
  };
  std::wstring words;
  while (words.size() < 400) words += L"abc ";
  const Case cases[] = {
      {"one long word", std::wstring(1 << 18, L'x')},
      {"words", words},
      {"long word ending the text", L"ab " + std::wstring(300, L'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture all, clipped;
    int allWidth = 0, clippedWidth = 0;
    const Rect box(0, 0, 40, 0);
    const int allHeight = all.g.WriteWordWrapped(box, c.text, -1, -1, &allWidth);
    clipped.g.SetClipRect(Rect(0, 0, 400, 40));  // the label's two lines (baselines 13 and 31)
    const int clippedHeight = clipped.g.WriteWordWrapped(box, c.text, -1, -1, &clippedWidth);
    EXPECT_EQ(clippedHeight, allHeight);
    EXPECT_EQ(clippedWidth, allWidth);
    EXPECT_GT(all.font.draws.size(), 4u);
    // Rows up to the clip's bottom plus a line's spacing are drawn.
    ASSERT_LE(clipped.font.draws.size(), 4u);
    ASSERT_GE(clipped.font.draws.size(), 2u);
    for (size_t i = 0; i < clipped.font.draws.size(); ++i) {
      EXPECT_EQ(clipped.font.draws[i].text, all.font.draws[i].text) << i;
      EXPECT_EQ(clipped.font.draws[i].y, all.font.draws[i].y) << i;
      EXPECT_LT(clipped.font.draws[i].y, 40 + 18) << i;
    }
  }
}
