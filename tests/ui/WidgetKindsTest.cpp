// The image, label, fill and button widgets: their attributes, how they
// draw (read back from a memory image) and the events of the buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "ui/AlphaButtonWidget.h"
#include "ui/FillWidget.h"
#include "widgets/WidgetManager.h"

namespace Kite {
namespace {

// Every character is a 6 x 10 box, ascent 8.
class BoxFont : public Font {
 public:
  BoxFont() {
    mAscent = 8;
    mHeight = 10;
  }
  int StringWidth(const std::wstring& text) override { return 6 * static_cast<int>(text.size()); }
  void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip) override {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == L' ') continue;
      Rect r = Rect(static_cast<int>(g->mTransX) + x + 6 * static_cast<int>(i), static_cast<int>(g->mTransY) + y - 8,
                    6, 10)
                   .Intersection(clip);
      g->GetDestImage()->FillRect(r, color, 0);
    }
  }
  Font* Duplicate() override { return new BoxFont(*this); }
};

// A w x h image of cells: cell n is filled with the colour 0xFF000000 | (n + 1) * 0x10.
void MakeStrip(MemoryImage& image, int cols, int rows, int cellW, int cellH) {
  image.Create(cols * cellW, rows * cellH);
  image.mNumCols = cols;
  image.mNumRows = rows;
  uint32_t* bits = image.GetBits();
  for (int py = 0; py < rows * cellH; ++py)
    for (int px = 0; px < cols * cellW; ++px) {
      const int cel = (py / cellH) * cols + px / cellW;
      bits[py * cols * cellW + px] = 0xFF000000u | static_cast<uint32_t>((cel + 1) * 0x10);
    }
  image.BitsChanged();
}

// Blending an opaque pixel may lose one step per channel.
bool Near(uint32_t actual, uint32_t expected) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (a < e - 2 || a > e + 2) return false;
  }
  return true;
}

class Canvas {
 public:
  Canvas(int w, int h) : width(w) {
    image.Create(w, h);
    std::fill(image.GetBits(), image.GetBits() + w * h, 0xFF000000u);
  }
  void Draw(Widget* widget) {
    Graphics g(&image);
    g.Translate(widget->x, widget->y);
    widget->Draw(&g);
  }
  uint32_t At(int px, int py) { return image.GetBits()[py * width + px] & 0xFFFFFF; }
  MemoryImage image;
  int width;
};

TEST(ImageWidgetTest, AttributesKeepOldValuesOnBadLists) {
  ImageWidget w;
  EXPECT_EQ(w.kind, WIDGETKIND_IMAGE);
  EXPECT_EQ(w.GetColor(0), Color::White);
  EXPECT_TRUE(w.SetAttribute("ImageRect", "1 2 3 4"));
  EXPECT_EQ(w.srcRect, Rect(1, 2, 3, 4));
  EXPECT_FALSE(w.SetAttribute("ImageRect", "1 2 3"));
  EXPECT_EQ(w.srcRect, Rect(1, 2, 3, 4));
  EXPECT_TRUE(w.SetAttribute("ImageFixEdge", "10,11,12,13"));
  EXPECT_EQ(w.fixLeft + w.fixRight * 100 + w.fixTop * 10000, 10 + 1100 + 120000);
  EXPECT_EQ(w.fixBottom, 13);
  EXPECT_TRUE(w.SetAttribute("ImageAlignH", "x"));  // no number: centre
  EXPECT_EQ(w.alignH, 0);
  EXPECT_TRUE(w.SetAttribute("ImageAlignV", "257"));  // kept in 8 bits
  EXPECT_EQ(w.alignV, 1);
  EXPECT_TRUE(w.SetAttribute("ImageOffset", "-3 4"));
  EXPECT_EQ(w.offset.x, -3);
  EXPECT_FALSE(w.SetAttribute("ImageOffset", "9"));
  EXPECT_EQ(w.offset.y, 4);
  EXPECT_TRUE(w.SetAttribute("ImageStretch", "1"));
  EXPECT_TRUE(w.HasOption(ImageStretch));
  EXPECT_TRUE(w.SetAttribute("ImageStretch", "yes"));  // does not parse: cleared
  EXPECT_FALSE(w.HasOption(ImageStretch));
  EXPECT_TRUE(w.SetAttribute("ImageColor", "255 0 0 128"));
  EXPECT_EQ(w.GetColor(0), Color(255, 0, 0, 128));
  EXPECT_FALSE(w.SetAttribute("ImageCell", "2 1"));  // no image yet
  EXPECT_TRUE(w.SetAttribute("Image", "IMAGE_NOT_LOADED"));
  EXPECT_EQ(w.image, nullptr);
  EXPECT_TRUE(w.userAttrs.empty());

  MemoryImage strip;
  MakeStrip(strip, 4, 2, 5, 3);
  w.SetImage(&strip);
  EXPECT_EQ(w.srcRect, Rect(0, 0, 5, 3));
  EXPECT_TRUE(w.SetAttribute("ImageCell", "2 1"));
  EXPECT_EQ(w.srcRect, Rect(10, 3, 5, 3));
  w.SetImage(nullptr);  // keeps the rectangle
  EXPECT_EQ(w.srcRect, Rect(10, 3, 5, 3));
}

TEST(ImageWidgetTest, AlignedStretchedTiledAndTinted) {
  MemoryImage strip;
  MakeStrip(strip, 2, 1, 5, 5);  // cells 0x10 and 0x20
  {
    ImageWidget w;  // centred with an odd difference: 5 in 8 starts at 1
    w.Resize(0, 0, 8, 8);
    w.SetImage(&strip);
    w.alignH = w.alignV = 0;
    Canvas c(10, 10);
    c.Draw(&w);
    EXPECT_EQ(c.At(0, 1), 0u);
    EXPECT_PRED2(Near, c.At(1, 1), 0x10u);
    EXPECT_PRED2(Near, c.At(5, 5), 0x10u);
    EXPECT_EQ(c.At(6, 6), 0u);
  }
  {
    ImageWidget w;  // tile without stretch draws the cell once
    w.Resize(0, 0, 12, 12);
    w.SetImage(&strip);
    w.SetAttribute("ImageTile", "1");
    Canvas c(12, 12);
    c.Draw(&w);
    EXPECT_PRED2(Near, c.At(4, 4), 0x10u);
    EXPECT_EQ(c.At(6, 1), 0u);
    w.SetAttribute("ImageStretch", "1");  // both: tiled over the widget, cut at the edge
    c.Draw(&w);
    EXPECT_PRED2(Near, c.At(6, 1), 0x10u);
    EXPECT_PRED2(Near, c.At(11, 11), 0x10u);
  }
  {
    ImageWidget w;  // stretched with fixed left and right edges
    w.Resize(0, 0, 30, 5);
    MemoryImage edges;
    edges.Create(10, 5);
    uint32_t* b = edges.GetBits();
    for (int py = 0; py < 5; ++py)
      for (int px = 0; px < 10; ++px) b[py * 10 + px] = px < 2 ? 0xFF0000FFu : (px >= 8 ? 0xFF00FF00u : 0xFFFF0000u);
    edges.BitsChanged();
    w.SetImage(&edges);
    w.SetAttribute("ImageStretch", "1");
    w.SetAttribute("ImageFixEdge", "2 2 0 0");
    Canvas c(30, 5);
    c.Draw(&w);
    EXPECT_PRED2(Near, c.At(1, 2), 0x0000FFu);
    EXPECT_PRED2(Near, c.At(2, 2), 0xFF0000u);
    EXPECT_PRED2(Near, c.At(27, 2), 0xFF0000u);
    EXPECT_PRED2(Near, c.At(28, 2), 0x00FF00u);
  }
  {
    ImageWidget w;  // tinted at half opacity; the caller's colour comes back
    w.Resize(0, 0, 5, 5);
    MemoryImage white;
    white.Create(5, 5);
    std::fill(white.GetBits(), white.GetBits() + 25, 0xFFFFFFFFu);
    white.BitsChanged();
    w.SetImage(&white);
    w.SetAttribute("ImageColorize", "1");
    w.SetAttribute("ImageColor", "255 0 0 128");
    Canvas c(5, 5);
    Graphics g(&c.image);
    g.SetColor(Color(1, 2, 3));
    w.Draw(&g);
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3));
    EXPECT_FALSE(g.GetColorizeImages());
    const uint32_t p = c.At(2, 2);
    EXPECT_NEAR(static_cast<int>(p >> 16), 128, 3);
    EXPECT_EQ(p & 0xFFFF, 0u);
  }
}

TEST(StaticWidgetTest, TextPlacementAndAttributes) {
  StaticWidget s;
  EXPECT_EQ(s.kind, WIDGETKIND_STATIC);
  EXPECT_TRUE(s.SetAttribute("TextAlignH", "2"));
  EXPECT_EQ(s.textAlignH, 2);
  EXPECT_FALSE(s.SetAttribute("TextAlignV", "low"));
  EXPECT_EQ(s.textAlignV, 0);
  EXPECT_TRUE(s.SetAttribute("TextLineSpacing", "z"));
  EXPECT_EQ(s.lineSpacing, 0);
  EXPECT_TRUE(s.SetAttribute("TextColor", "0 255 0"));
  EXPECT_EQ(s.GetColor(1), Color(0, 255, 0));
  EXPECT_TRUE(s.SetAttribute("Text", "IDS_MISSING"));  // no string table: empty
  EXPECT_TRUE(s.text.empty());
  EXPECT_TRUE(s.SetAttribute("Font", "FONT_NOT_LOADED"));
  EXPECT_EQ(s.font, nullptr);

  BoxFont font;
  s.font = &font;
  s.SetText(L"ab");
  s.Resize(0, 0, 40, 30);
  s.textAlignH = 0;
  {
    Canvas c(40, 30);
    c.Draw(&s);  // centred: 12 wide in 40 at 14, 10 high in 30 at 10
    EXPECT_EQ(c.At(13, 15), 0u);
    EXPECT_PRED2(Near, c.At(14, 15), 0x00FF00u);
    EXPECT_PRED2(Near, c.At(25, 15), 0x00FF00u);
    EXPECT_EQ(c.At(26, 15), 0u);
    EXPECT_EQ(c.At(20, 9), 0u);
    EXPECT_PRED2(Near, c.At(20, 10), 0x00FF00u);
  }
  {
    s.textAlignH = 1;  // right
    s.textAlignV = 5;  // any positive value: bottom
    Canvas c(40, 30);
    c.Draw(&s);
    EXPECT_PRED2(Near, c.At(39, 29), 0x00FF00u);
    EXPECT_EQ(c.At(27, 25), 0u);
  }
  {
    s.textAlignH = -1;  // left, shifted by a negative offset: the box narrows, the text stays at 0
    s.textAlignV = -1;
    s.textOffset = Point{-10, 2};
    Canvas c(40, 30);
    c.Draw(&s);
    EXPECT_PRED2(Near, c.At(0, 2), 0x00FF00u);
    EXPECT_EQ(c.At(0, 1), 0u);
  }
}

// A box font that writes down what is drawn and counts the characters it
// measures.
class LoggingFont : public BoxFont {
 public:
  int StringWidth(const std::wstring& text) override {
    measured += text.size();
    return BoxFont::StringWidth(text);
  }
  int CharWidthKern(wchar_t, wchar_t) override {
    ++measured;
    return 6;
  }
  void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& /*clip*/) override {
    if (g->GetDestImage()->GetWidth() == 0) return;  // a measure's scratch context
    drawn.push_back(std::to_string(static_cast<int>(g->mTransX) + x) + "," +
                    std::to_string(static_cast<int>(g->mTransY) + y) + " " + std::string(text.begin(), text.end()) +
                    " #" + std::to_string(color.ToInt()));
  }
  size_t measured = 0;
  std::vector<std::string> drawn;
};

// A label writes what the word-wrapping writer writes at its box, the text
// kept laid out between its draws.
TEST(StaticWidgetTest, ALabelWritesWhatTheWordWrapWriterWrites) {
  const std::wstring texts[] = {
      L"",
      L"ab",
      L"one two three four five six seven",
      L"line\nbreak\n\nend",
      std::wstring(70, L'x'),
      L"^FF0000^red ^oldclr^back ^^caret and ^00FF00^green words to wrap",
      L"   lead  and  trail   ",
  };
  struct Look {
    int alignH, alignV, offsetX, offsetY, spacing;
  };
  const Look looks[] = {{0, 0, 0, 0, 0}, {1, 1, 4, -3, 2}, {-1, -1, -10, 5, -1}, {2, 0, 0, 0, 14}};
  for (const std::wstring& text : texts) {
    for (const Look& look : looks) {
      SCOPED_TRACE(std::string(text.begin(), text.end()) + " / " + std::to_string(look.alignH) +
                   std::to_string(look.alignV));
      LoggingFont font;
      StaticWidget label;
      label.font = &font;
      label.SetText(text);
      label.Resize(3, 4, 60, 24);
      label.textAlignH = static_cast<int8_t>(look.alignH);
      label.textAlignV = static_cast<int8_t>(look.alignV);
      label.textOffset = Point{look.offsetX, look.offsetY};
      label.lineSpacing = look.spacing;
      label.SetColor(1, Color(10, 20, 30));
      MemoryImage image;
      image.Create(80, 40);
      // What the label wrote before it kept its layout: a measure and a write.
      Graphics reference(&image);
      reference.Translate(label.x, label.y);
      reference.SetFont(&font);
      const int left = look.offsetX > 0 ? look.offsetX : 0;
      Rect box(left, look.offsetY, label.width - std::abs(look.offsetX), 0);
      const int h = reference.GetWordWrappedHeight(box.width, text, look.spacing);
      if (look.alignV == 0) {
        const int diff = label.height - h;
        box.y = look.offsetY + (diff >= 0 ? diff / 2 : -((-diff + 1) / 2));
      } else if (look.alignV > 0) {
        box.y = look.offsetY + label.height - h;
      }
      reference.SetColor(Color(10, 20, 30));
      reference.WriteWordWrapped(box, text, look.spacing, look.alignH, nullptr);
      const std::vector<std::string> expected = font.drawn;
      for (int draw = 0; draw < 2; ++draw) {
        font.drawn.clear();
        Graphics g(&image);
        g.Translate(label.x, label.y);
        label.Draw(&g);
        EXPECT_EQ(font.drawn, expected) << "draw " << draw;
      }
    }
  }
}

// A long text in a small centred label costs its whole length once, when it
// is laid out; each redraw costs the lines in view.
TEST(StaticWidgetTest, RedrawingALongTextCostsTheLinesInView) {
  LoggingFont font;
  StaticWidget label;
  label.font = &font;
  label.lineSpacing = 10;  // (a spacing of 0 writes every line on one row)
  label.Resize(0, 0, 120, 20);
  MemoryImage image;
  image.Create(200, 100);
  auto draw = [&] {
    font.measured = 0;
    font.drawn.clear();
    Graphics g(&image);
    g.ClipRect(0, 0, label.width, label.height);
    label.Draw(&g);
    return font.measured;
  };
  std::wstring words;
  while (words.size() < 20000) words += L"tamberlow mill ";
  for (const std::wstring& text : {std::wstring(20000, L'x'), words}) {
    label.SetText(text);
    EXPECT_GE(draw(), text.size());
    const std::vector<std::string> first = font.drawn;
    ASSERT_FALSE(first.empty());
    for (int again = 0; again < 3; ++again) {
      EXPECT_LT(draw(), 200u);
      EXPECT_EQ(font.drawn, first);
    }
  }
  // Another text of the same length is laid out anew.
  label.SetText(std::wstring(20000, L'y'));
  EXPECT_GE(draw(), 20000u);
  EXPECT_NE(font.drawn.front().find('y'), std::string::npos);
}

TEST(FillWidgetTest, FillsWithColourZero) {
  FillWidget f;
  EXPECT_EQ(f.kind, WIDGETKIND_FILL);
  f.Resize(2, 2, 3, 3);
  EXPECT_TRUE(f.SetAttribute("FillColor", "0 0 255"));
  Canvas c(8, 8);
  c.Draw(&f);
  EXPECT_PRED2(Near, c.At(2, 2), 0x0000FFu);
  EXPECT_EQ(c.At(5, 5), 0u);
  EXPECT_TRUE(f.SetAttribute("Color0", "255 0 0 0"));  // alpha 0 draws nothing
  c.Draw(&f);
  EXPECT_PRED2(Near, c.At(3, 3), 0x0000FFu);
}

class ButtonLog : public ButtonExListener {
 public:
  void OnButtonEvent(ButtonExWidget*, int32_t event, int32_t arg, const int32_t* point) override {
    std::string entry = std::to_string(event) + ":" + std::to_string(arg);
    if (point != nullptr) entry.append("@").append(std::to_string(point[0])).append(",").append(std::to_string(point[1]));
    log.push_back(entry);
  }
  std::vector<std::string> log;
};

class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = new WidgetManager(nullptr);
    MakeStrip(sprite3, 3, 1, 10, 10);
    MakeStrip(sprite4, 4, 1, 10, 10);
  }
  void TearDown() override {
    manager->RemoveAllWidgets(true, true);
    delete manager;
  }
  WidgetManager* manager = nullptr;
  MemoryImage sprite3, sprite4;
  ButtonLog events;
};

TEST_F(ButtonTest, StatePicturesFollowTheSprite) {
  ButtonExWidget b;
  EXPECT_EQ(b.kind, WIDGETKIND_BUTTON);
  EXPECT_FALSE(b.SetImages(nullptr));
  ASSERT_TRUE(b.SetImages(&sprite3));
  EXPECT_EQ(b.states[2].rect, Rect(20, 0, 10, 10));
  EXPECT_EQ(b.states[3].rect, Rect(0, 0, 10, 10));  // three cells: frozen and disabled use cell 0
  EXPECT_EQ(b.states[4].rect, Rect(0, 0, 10, 10));
  ASSERT_TRUE(b.SetImages(&sprite4));
  EXPECT_EQ(b.states[4].rect, Rect(30, 0, 10, 10));  // four cells: disabled repeats frozen
  EXPECT_FALSE(b.SetStateImage(5, &sprite3));
  EXPECT_TRUE(b.SetStateImage(1, &sprite3));
  EXPECT_EQ(b.states[1].rect, Rect(0, 0, 30, 10));
  b.FitToStateImage();
  EXPECT_EQ(b.width, 10);
  b.SetDisabled(true);
  EXPECT_EQ(b.GetState(), BUTTON_STATE_DISABLED);
  EXPECT_EQ(b.srcRect, Rect(30, 0, 10, 10));
  // Names: Image<n> above 4 is refused, other Image names reach the image widget.
  EXPECT_FALSE(b.SetAttribute("Image7", "X"));
  EXPECT_TRUE(b.SetAttribute("ImageAlignH", "0"));
  EXPECT_EQ(b.alignH, 0);
  // TextColor first (names apply in order), then TextColor2 for the pressed state only.
  EXPECT_TRUE(b.SetAttribute("TextColor", "1 1 1"));
  EXPECT_TRUE(b.SetAttribute("TextColor2", "2 2 2"));
  EXPECT_EQ(b.GetColor(2), Color(1, 1, 1));
  EXPECT_EQ(b.GetColor(4), Color(2, 2, 2));
  EXPECT_EQ(b.GetColor(6), Color(1, 1, 1));
  EXPECT_TRUE(b.SetAttribute("Frozen", "1"));
  EXPECT_FALSE(b.SetAttribute("Frozen", "on"));
  EXPECT_TRUE(b.frozen);
}

TEST_F(ButtonTest, PressMoveOffAndReleaseGivesNoClick) {
  auto* b = new ButtonExWidget();
  b->Resize(10, 10, 20, 20);
  b->listener = &events;
  manager->AddWidget(b);
  manager->MouseMove(15, 15);
  manager->MouseDown(15, 15, 2);  // a double click
  EXPECT_EQ(b->GetState(), BUTTON_STATE_DOWN);
  EXPECT_EQ(b->textOffset.x, 1);
  manager->MouseDrag(50, 50);
  manager->MouseUp(50, 50, 1);
  EXPECT_EQ(b->textOffset.x, 0);  // the caption is back exactly once
  EXPECT_EQ(events.log, (std::vector<std::string>{"4:0", "5:0@5,5", "0:2@5,5", "6:0@40,40", "3:0"}));

  events.log.clear();
  manager->MouseMove(15, 15);
  manager->MouseDown(15, 15, 1);
  for (int i = 0; i < 50; ++i) manager->UpdateFrame();
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "2:0"), 50);
  manager->MouseUp(15, 15, 1);
  EXPECT_EQ(events.log.back(), "1:0@5,5");

  events.log.clear();
  b->SetFrozen(true);  // frozen: no press or click, but held still reported
  manager->MouseDown(15, 15, 1);
  manager->UpdateFrame();
  manager->MouseUp(15, 15, 1);
  EXPECT_EQ(events.log, (std::vector<std::string>{"2:0"}));
  EXPECT_EQ(b->GetState(), BUTTON_STATE_FROZEN);
}

TEST_F(ButtonTest, AlphaButtonsReactOnlyOnOpaquePixels) {
  MemoryImage shape;
  shape.Create(10, 10);
  std::fill(shape.GetBits(), shape.GetBits() + 100, 0x00000000u);
  shape.GetBits()[5 * 10 + 5] = 0xF0FFFFFFu;
  shape.GetBits()[5 * 10 + 6] = 0xEFFFFFFFu;
  shape.BitsChanged();
  auto* b = new AlphaButtonWidget();
  EXPECT_EQ(b->kind, WIDGETKIND_ALPHABUTTON);
  b->Resize(0, 0, 10, 20);
  b->SetImages(&shape);
  b->listener = &events;
  EXPECT_TRUE(b->HitTestAlpha(5, 5));
  EXPECT_FALSE(b->HitTestAlpha(6, 5));
  EXPECT_FALSE(b->HitTestAlpha(5, 15));  // below the cell
  manager->AddWidget(b);
  manager->MouseMove(6, 5);
  EXPECT_TRUE(events.log.empty());
  manager->MouseMove(5, 5);
  manager->MouseDown(5, 5, 1);
  manager->MouseMove(1, 1);
  manager->MouseUp(1, 1, 1);  // released off the shape: still a click, with the count
  EXPECT_EQ(events.log, (std::vector<std::string>{"4:0", "5:0@5,5", "0:1@5,5", "3:0", "1:1@1,1"}));
  events.log.clear();
  b->SetFrozen(true);  // frozen: no press and no hold
  manager->MouseMove(5, 5);
  manager->MouseDown(5, 5, 1);
  manager->UpdateFrame();
  EXPECT_EQ(events.log, (std::vector<std::string>{"4:0", "5:0@5,5"}));
  manager->RemoveWidget(b);  // before its picture goes
  delete b;
}

}  // namespace
}  // namespace Kite
