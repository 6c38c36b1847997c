// The drawing context: translation, clipping and the one image call each
// operation makes.
#include <gtest/gtest.h>

#include "TestImages.h"
#include "graphics/Graphics.h"

using namespace Kite;
using KiteTest::RecordingImage;

namespace {

// Each test gets a 100x80 recording destination, a 10x10 source and a Graphics drawing on that
// destination. Assertions compare the text lines the destination logs, one per image call. Last
// returns an empty string when nothing was logged, so a check made before any call never reads
// from an empty vector.
struct Fixture {
  RecordingImage dest{100, 80};
  RecordingImage src{10, 10};
  Graphics g{&dest};
  const std::vector<std::string>& Calls() { return dest.calls; }
  std::string Last() { return dest.calls.empty() ? "" : dest.calls.back(); }
};

}  // namespace

// A fresh context clips to the whole destination, draws opaque black in mode 0, and has
// mWriteColoredString on. A context built on a null image uses the shared EmptyImage with a zero
// clip, so any drawing on it does nothing.
TEST(GraphicsTest, DefaultsAndEmptyImage) {
  Fixture f;
  EXPECT_EQ(f.g.GetClipRect(), Rect(0, 0, 100, 80));
  EXPECT_EQ(f.g.GetColor(), Color(0, 0, 0, 255));
  EXPECT_EQ(f.g.GetDrawMode(), 0);
  EXPECT_TRUE(f.g.mWriteColoredString);
  Graphics none(nullptr);
  EXPECT_EQ(none.GetDestImage(), Graphics::EmptyImage());
  EXPECT_EQ(none.GetClipRect(), Rect(0, 0, 0, 0));
  none.FillRect(0, 0, 10, 10);  // draws nothing, does not crash
}

// A colour with alpha 0 is dropped before any image call, while alpha 1 already draws. Trace:
// after Translate(5,6) the rect (-10,0,20,10) becomes (-5,6,20,10), and clipping at x 0 leaves
// (0,6,15,10). The call carries the colour and draw mode 1.
TEST(GraphicsTest, FillRectTranslatesClipsAndSkipsAlphaZero) {
  Fixture f;
  f.g.SetColor(Color(1, 2, 3, 0));
  f.g.FillRect(0, 0, 10, 10);
  EXPECT_TRUE(f.Calls().empty());
  f.g.SetColor(Color(1, 2, 3, 1));
  f.g.Translate(5, 6);
  f.g.SetDrawMode(1);
  f.g.FillRect(-10, 0, 20, 10);
  EXPECT_EQ(f.Last(), "FillRect (0,6,15,10) [1,2,3,1] 1");
  // An empty result still reaches the image.
  f.g.FillRect(200, 0, 20, 10);
  EXPECT_EQ(f.Last(), "FillRect (0,0,0,0) [1,2,3,1] 1");
}

// SetClipRect takes translated coordinates and intersects them with the destination.
// (-20,0,50,200) moved by (10,10) is (-10,10,50,200), which becomes (0,10,40,70). ClipRect then
// narrows the current clip: (15,15,100,10) meets (0,10,40,70) in (15,15,25,10). PopState puts back
// clip, translation and colour together.
TEST(GraphicsTest, ClipRectsAndStateStack) {
  Fixture f;
  f.g.Translate(10, 10);
  f.g.SetClipRect(-20, 0, 50, 200);
  EXPECT_EQ(f.g.GetClipRect(), Rect(0, 10, 40, 70));
  f.g.PushState();
  f.g.ClipRect(5, 5, 100, 10);
  EXPECT_EQ(f.g.GetClipRect(), Rect(15, 15, 25, 10));
  f.g.Translate(3, 3);
  f.g.SetColor(Color(9, 9, 9));
  f.g.PopState();
  EXPECT_EQ(f.g.GetClipRect(), Rect(0, 10, 40, 70));
  EXPECT_EQ(f.g.mTransX, 10);
  EXPECT_EQ(f.g.GetColor(), Color(0, 0, 0, 255));
  f.g.PopState();  // empty stack: unchanged
  EXPECT_EQ(f.g.GetClipRect(), Rect(0, 10, 40, 70));

  // Copying a context copies its clip but starts with an empty state stack. Create makes a context
  // that keeps the translation.
  Graphics copy(f.g);
  EXPECT_EQ(copy.GetClipRect(), f.g.GetClipRect());
  EXPECT_TRUE(copy.mStateStack.empty());
  std::unique_ptr<Graphics> made(f.g.Create());
  EXPECT_EQ(made->mTransX, 10);
}

// A translation at the ends of the int range (a widget placed there with its
// children inside) clips to nothing instead of wrapping round to the screen.
TEST(GraphicsTest, TranslationPastTheIntRangeClipsToNothing) {
  // Both signs push the translation 400 past the int range. The clip still ends with width 0, and
  // the fill is logged as the empty rect.
  for (int sign : {1, -1}) {
    Fixture f;
    f.g.Translate(sign * INT32_MAX, 0);
    f.g.Translate(sign * 400, 0);
    f.g.ClipRect(0, 0, 50, 50);
    EXPECT_EQ(f.g.GetClipRect().width, 0) << sign;
    f.g.SetColor(Color(1, 2, 3));
    f.g.FillRect(0, 0, 10, 10);
    EXPECT_EQ(f.Last(), "FillRect (0,0,0,0) [1,2,3,255] 0") << sign;
  }
}

// With the clip starting at x 10, a 10-wide blit at x 5 loses 5 columns on the left. A plain blit
// keeps source columns 5..9, while a mirrored one keeps columns 0..4, because those appear on the
// right after flipping.
TEST(GraphicsTest, PlainMirroredAndClippedBlits) {
  Fixture f;
  f.g.SetClipRect(10, 0, 90, 80);
  f.g.DrawImage(&f.src, 5, 2, Rect(0, 0, 10, 10));
  // Half outside on the left: the right part of the source.
  EXPECT_EQ(f.Last(), "Blt 10,2 (5,0,5,10) [255,255,255,255] 0");
  f.g.DrawImageMirror(&f.src, 5, 2, Rect(0, 0, 10, 10));
  EXPECT_EQ(f.Last(), "BltMirror 10,2 (0,0,5,10) [255,255,255,255] 0");
  // Source beyond the image: nothing.
  size_t n = f.Calls().size();
  f.g.DrawImage(&f.src, 20, 20, Rect(5, 5, 10, 10));
  f.g.DrawImage(&f.src, 500, 20, Rect(0, 0, 10, 10));
  EXPECT_EQ(f.Calls().size(), n);
  // So is one starting before the image (a cel number below 0 makes one):
  // the blit would read before the source's rows.
  f.g.DrawImage(&f.src, 20, 20, Rect(-5, 0, 10, 10));
  f.g.DrawImage(&f.src, 20, 20, Rect(0, -1, 4, 4));
  f.g.DrawImageMirror(&f.src, 20, 20, Rect(-1, 0, 4, 4));
  // Under a scale the same negative-origin source is dropped too, before it could become a stretch
  // call.
  f.g.SetScale(2, 2, 0, 0);
  f.g.DrawImage(&f.src, 20, 20, Rect(-5, 0, 10, 10));
  f.g.SetScale(1, 1, 0, 0);
  EXPECT_EQ(f.Calls().size(), n);
  // Colourised images take the colour.
  f.g.SetColorizeImages(true);
  f.g.SetColor(Color(1, 2, 3, 4));
  f.g.DrawImage(&f.src, 20, 20);
  EXPECT_EQ(f.Last(), "Blt 20,20 (0,0,10,10) [1,2,3,4] 0");
}

// The scale works about the point (100,100). x 110 maps to 100 + 10*2 = 120, y 120 maps to 100 +
// 20*2 = 140, and the 10x10 source covers 20x20. A call with no source rect uses the whole image
// and gives the same result.
TEST(GraphicsTest, ScaledBlitGoesToStretch) {
  Fixture f;
  f.g.SetScale(2, 2, 100, 100);
  f.g.DrawImage(&f.src, 110, 120, Rect(0, 0, 10, 10));
  EXPECT_EQ(f.Last(), "StretchBlt (120,140,20,20) (0,0,10,10) (0,0,100,80) 0 0");
  f.g.DrawImage(&f.src, 110, 120);
  EXPECT_EQ(f.Last(), "StretchBlt (120,140,20,20) (0,0,10,10) (0,0,100,80) 0 0");
}

// The translation (3,4) is added to every destination position: (1,1) becomes (4,5), and (10,10)
// becomes (13,14). The rotation centre 5,5 is the middle of the 10x10 source. The last field turns
// to 1 after SetFastStretch or SetLinearBlend. The triangle call logs two triangles and the
// translation.
TEST(GraphicsTest, StretchRotateMatrixAndTriangles) {
  Fixture f;
  f.g.Translate(3, 4);
  f.g.SetFastStretch(true);
  f.g.DrawImage(&f.src, Rect(1, 1, 30, 30), Rect(0, 0, 10, 10));
  EXPECT_EQ(f.Last(), "StretchBlt (4,5,30,30) (0,0,10,10) (0,0,100,80) 0 1");
  f.g.DrawImageMirrorStretched(&f.src, Rect(1, 1, 30, 30), Rect(0, 0, 10, 10), true);
  EXPECT_EQ(f.Last(), "StretchBltMirror (4,5,30,30) (0,0,10,10) (0,0,100,80) 0 1");
  f.g.DrawImageRotated(&f.src, 10, 10, 0.5);
  EXPECT_EQ(f.Last(), "BltRotated 13,14 (0,0,10,10) (0,0,100,80) 0 0.5 5,5");
  f.g.SetLinearBlend(true);
  f.g.DrawImageMatrix(&f.src, Matrix3(), 1.5f, 2);
  EXPECT_EQ(f.Last(), "BltMatrix 4.5,6 (0,0,100,80) 0 (0,0,10,10) 1");
  TriVertex v[2][3];
  f.g.DrawTrianglesTex(&f.src, v);
  EXPECT_EQ(f.Last(), "BltTrianglesTex 2 (0,0,100,80) 0 3,4 1");
}

// The source is centred on (50,30), so an untouched transform blits at (45,25). Scale (2,3) gives
// a 20x30 stretch at (50-10, 30-15). Scale (-1,2) gives a mirrored 10x20 stretch at (45,20). A
// negative y scale has no cheaper form, so it falls through to the matrix blit. Each case must
// make exactly one call.
TEST(GraphicsTest, TransformDrawPicksTheCheapestBlit) {
  struct Case {
    const char* name;
    void (*ops)(Transform2D&);
    std::string want;
  } cases[] = {
      {"none", [](Transform2D&) {}, "Blt 45,25 (0,0,10,10) [255,255,255,255] 0"},
      {"translate", [](Transform2D& t) { t.Translate(2, 3); }, "Blt 47,28 (0,0,10,10) [255,255,255,255] 0"},
      {"mirror", [](Transform2D& t) { t.Scale(-1, 1); }, "BltMirror 45,25 (0,0,10,10) [255,255,255,255] 0"},
      {"scale", [](Transform2D& t) { t.Scale(2, 3); }, "StretchBlt (40,15,20,30) (0,0,10,10) (0,0,100,80) 0 0"},
      {"mirror scale",
       [](Transform2D& t) { t.Scale(-1, 2); },
       "StretchBltMirror (45,20,10,20) (0,0,10,10) (0,0,100,80) 0 0"},
      {"rotate", [](Transform2D& t) { t.RotateRad(1); }, "BltRotated 45,25 (0,0,10,10) (0,0,100,80) 0 1 5,5"},
      {"full", [](Transform2D& t) { t.Scale(1, -1); }, "BltMatrix 50,30 (0,0,100,80) 0 (0,0,10,10) 0"},
  };
  for (const auto& c : cases) {
    Fixture f;
    Transform2D t;
    c.ops(t);
    f.g.DrawImageTransformF(&f.src, t, Rect(0, 0, 10, 10), 50, 30);
    EXPECT_EQ(f.Last(), c.want) << c.name;
    EXPECT_EQ(f.Calls().size(), 1u) << c.name;
  }
}

TEST(GraphicsTest, LineClipping) {
  Fixture f;
  f.g.SetClipRect(10, 10, 20, 20);  // x and y 10..29
  f.g.DrawLine(0, 12, 5, 20);       // left of the clip
  EXPECT_TRUE(f.Calls().empty());
  f.g.DrawLine(15, 0, 15, 100);  // vertical: y only
  EXPECT_EQ(f.Last(), "DrawLine 15,10,15,29 0");
  // With the clip at (10,10,20,20), a horizontal line from x 0 to 30 keeps only x 10..29.
  f.g.DrawLine(0, 20, 30, 20);  // larger x at the right edge ends at 29
  EXPECT_EQ(f.Last(), "DrawLine 10,20,29,20 0");
  f.g.DrawLine(0, 0, 40, 40);
  EXPECT_EQ(f.Last(), "DrawLine 10,10,29,29 0");
  // After Translate(1,0) the anti-aliased line runs from (21,25) to (10,14) and is then ordered by
  // y. The later vertical line at x 32 lies outside the clip, so no call is logged and Last stays
  // unchanged.
  f.g.Translate(1, 0);
  f.g.DrawLineAA(20, 25, 9, 14);  // comes back ordered by y
  EXPECT_EQ(f.Last(), "DrawLineAA 10,14,21,25 0");
  f.g.DrawLine(31, 0, 31, 40);
  EXPECT_EQ(f.Last(), "DrawLineAA 10,14,21,25 0");
}

// DrawRect is drawn as four one-pixel fills: top at y, bottom at y+h, then left and right edges of
// height h-1. The right edge at x 12 falls outside the clip width of 12. It is still sent to the
// image, with width 0.
TEST(GraphicsTest, DrawRectClipsEachEdge) {
  Fixture f;
  f.g.SetColor(Color(5, 5, 5));
  f.g.SetClipRect(0, 0, 12, 80);
  f.g.DrawRect(2, 3, 10, 4);
  std::vector<std::string> want = {"FillRect (2,3,10,1) [5,5,5,255] 0", "FillRect (2,7,10,1) [5,5,5,255] 0",
                                   "FillRect (2,4,1,3) [5,5,5,255] 0", "FillRect (12,4,0,3) [5,5,5,255] 0"};
  EXPECT_EQ(f.Calls(), want);
}
