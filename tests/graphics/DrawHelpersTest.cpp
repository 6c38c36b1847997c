// The drawing helpers over a Graphics: pixel colours, quads through a
// matrix, text through a matrix (placed as the bitmap font places it), and
// the tiled, boxed and aligned image fills.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BlockFont.h"
#include "ImageFiles.h"
#include "TestImages.h"
#include "app/KiteAppBase.h"
#include "graphics/DrawHelpers.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "platform/MessageBox.h"
#include "swtri/SwRasterizer.h"

using namespace Kite;

namespace {

// Records the calls the helpers make, with their geometry.
class Recorder : public Image {
 public:
  // One record per draw call. Fields a kind does not use stay at their defaults: Blt leaves dest
  // empty, Matrix and Triangles keep their float positions truncated into x and y, and only
  // Triangles fills vertices.
  struct Call {
    std::string kind;  // "Blt", "Stretch", "Matrix", "Triangles"
    Rect dest, src;
    int x = 0, y = 0;
    Matrix3 matrix;
    Color color;
    int mode = 0;
    std::vector<TriVertex> vertices;
  };
  // Kept in the order the helpers issued them. The tests index by position, so with a two-layer
  // font the main and shadow glyphs of each character sit at even and odd places.
  std::vector<Call> calls;

  // Only the size is set and no pixels are kept, which is why GetPixelColor finds nothing on a
  // Recorder.
  Recorder(int w, int h) {
    mWidth = w;
    mHeight = h;
  }
  // The destination point goes into x and y and the source rectangle into src, so Pieces can
  // rebuild the covered area from the two.
  void Blt(Image*, int x, int y, const Rect& s, const Color& c, int mode) override {
    Call call{"Blt", Rect(), s, x, y, Matrix3(), c, mode, {}};
    calls.push_back(call);
  }
  // The clip rectangle and the final flag are dropped; the stretched destination is what the fill
  // tests compare.
  void StretchBlt(Image*, const Rect& d, const Rect& s, const Rect&, const Color& c, int mode, bool) override {
    calls.push_back(Call{"Stretch", d, s, 0, 0, Matrix3(), c, mode, {}});
  }
  // The whole matrix is kept, so GlyphCorner can recover the unrounded glyph position even though
  // x and y are truncated.
  void BltMatrix(Image*, float x, float y, const Matrix3& m, const Rect&, const Color& c, int mode, const Rect& s,
                 bool) override {
    Call call{"Matrix", Rect(), s, static_cast<int>(x), static_cast<int>(y), m, c, mode, {}};
    calls.push_back(call);
  }
  // The n triangles are flattened into 3n vertices in their order, and the texture offset is
  // stored in x and y.
  void BltTrianglesTex(Image*, const TriVertex (*v)[3], int n, const Rect&, const Color& c, int mode, float tx,
                       float ty, bool) override {
    Call call{"Triangles", Rect(), Rect(), static_cast<int>(tx), static_cast<int>(ty), Matrix3(), c, mode, {}};
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) call.vertices.push_back(v[i][k]);
    calls.push_back(call);
  }
  // A Stretch reports its destination rectangle; any other kind reports a rectangle at (x, y) with
  // the source's size, which is the area a Blt covers.
  std::vector<Rect> Pieces(const char* kind) const {
    std::vector<Rect> out;
    for (const Call& c : calls)
      if (c.kind == kind) out.push_back(c.kind == std::string("Stretch") ? c.dest : Rect(c.x, c.y, c.src.width, c.src.height));
    return out;
  }
};

// Each rectangle becomes "x,y,w,h " with a trailing blank, so an empty list gives "" and whole
// sequences compare as one string.
std::string Text(const std::vector<Rect>& rects) {
  std::string s;
  for (const Rect& r : rects)
    s += std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," + std::to_string(r.height) + " ";
  return s;
}

// GetPixelColor reads the image's own pixel and ignores the context's translation; positions
// outside the image and images without memory pixels report false.
TEST(PixelColour, MemoryImagesAndTheImageEdges) {
  auto image = KiteTest::MakeImage(8, 4, 0xFF000000u);
  KiteTest::SetPx(*image, 0, 0, 0xFF102030u);
  KiteTest::SetPx(*image, 7, 3, 0x80FFFFFFu);
  Graphics g(image.get());
  g.Translate(5, 5);  // not applied: the point is in the image's own pixels
  struct Case {
    int x, y;
    bool found;
    int red, green, blue;
  } cases[] = {
      {0, 0, true, 16, 32, 48}, {7, 3, true, 255, 255, 255}, {8, 0, false, 0, 0, 0},
      {0, 4, false, 0, 0, 0},   {-1, 0, false, 0, 0, 0},     {0, -1, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Alpha 77 is preset so the check can tell that only red, green and blue are written; on a
    // miss the colour is not checked at all.
    Color color(0, 0, 0, 77);
    // The cases just outside are one past the last column (8) and the last row (4), and -1 on
    // either axis. The pixel at (7, 3) has alpha 0x80, yet the result is still 255, 255, 255.
    EXPECT_EQ(GetPixelColor(&g, color, c.x, c.y), c.found) << c.x << "," << c.y;
    if (!c.found) continue;
    EXPECT_EQ(color, Color(c.red, c.green, c.blue, 77)) << c.x << "," << c.y;  // alpha untouched
  }
  // Images without pixels in memory give nothing.
  Recorder other(10, 10);
  Graphics og(&other);
  Color color;
  EXPECT_FALSE(GetPixelColor(&og, color, 1, 1));
  // A default MemoryImage has no size, so even (0, 0) lies outside it.
  MemoryImage empty;
  Graphics eg(&empty);
  EXPECT_FALSE(GetPixelColor(&eg, color, 0, 0));
}

// Quad 10..42 shifted half a pixel gives 9.5..41.5. Source x 16..48 of 64 and y 8..24 of 32 both
// give uv 0.25..0.75. The vertex colour 0xC80A141E is the context colour packed alpha first: 200,
// 10, 20, 30.
TEST(Quads, ImageQuadMapsTheSourceOntoPixelCentres) {
  Recorder dest(100, 100);
  auto image = KiteTest::MakeImage(64, 32, 0xFFFFFFFFu);
  Graphics g(&dest);
  g.Translate(3, 4);
  g.SetColor(Color(10, 20, 30, 200));
  g.SetColorizeImages(true);
  DrawImageQuad(&g, image.get(), Matrix3(), Quad(Rect(10, 10, 32, 32)), Rect(16, 8, 32, 16));
  ASSERT_EQ(dest.calls.size(), 1u);
  const Recorder::Call& call = dest.calls[0];
  EXPECT_EQ(call.kind, "Triangles");
  EXPECT_EQ(call.x, 3);  // the translation goes with the call
  EXPECT_EQ(call.color, Color::White);  // the vertices carry the colour, no second tint
  EXPECT_TRUE(g.GetColorizeImages());
  ASSERT_EQ(call.vertices.size(), 6u);
  // (top-left, top-right, bottom-left), (top-right, bottom-right, bottom-left)
  const float expect[6][4] = {{9.5f, 9.5f, 0.25f, 0.25f},  {41.5f, 9.5f, 0.75f, 0.25f}, {9.5f, 41.5f, 0.25f, 0.75f},
                              {41.5f, 9.5f, 0.75f, 0.25f}, {41.5f, 41.5f, 0.75f, 0.75f}, {9.5f, 41.5f, 0.25f, 0.75f}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(call.vertices[i].x, expect[i][0]) << i;
    EXPECT_FLOAT_EQ(call.vertices[i].y, expect[i][1]) << i;
    EXPECT_FLOAT_EQ(call.vertices[i].u, expect[i][2]) << i;
    EXPECT_FLOAT_EQ(call.vertices[i].v, expect[i][3]) << i;
    EXPECT_EQ(call.vertices[i].color, 0xC80A141Eu);
  }
  // Through a matrix; a corner that is not a number, a missing or empty image: nothing.
  dest.calls.clear();
  // A scale of 2 takes the 0..10 quad to 0..20, and vertex 4, the bottom-right corner of the
  // second triangle, lands at 20 - 0.5.
  Matrix3 m;
  m.Scale(2, 2);
  DrawImageQuad(&g, image.get(), m, Quad(Rect(0, 0, 10, 10)), Rect(0, 0, 64, 32));
  ASSERT_EQ(dest.calls.size(), 1u);
  EXPECT_FLOAT_EQ(dest.calls[0].vertices[4].x, 19.5f);
  // Only corner 2 is broken; the call count staying at 1 shows this case, the null image and the
  // empty image each draw nothing.
  Quad bad(Rect(0, 0, 10, 10));
  bad[2].x = NAN;
  DrawImageQuad(&g, image.get(), Matrix3(), bad, Rect(0, 0, 8, 8));
  DrawImageQuad(&g, nullptr, Matrix3(), Quad(Rect(0, 0, 10, 10)), Rect(0, 0, 8, 8));
  MemoryImage empty;
  DrawImageQuad(&g, &empty, Matrix3(), Quad(Rect(0, 0, 10, 10)), Rect(0, 0, 8, 8));
  EXPECT_EQ(dest.calls.size(), 1u);
}

TEST(Quads, FillWithoutThreeDUsesTheSoftwareTriangles) {
  // FillQuadMatrix on a memory image rasterises in software, so the rasterizer is set up first.
  SwRasterizerInit();
  auto image = KiteTest::MakeImage(40, 40, 0xFF000000u);
  Graphics g(image.get());
  g.SetColor(Color(0, 255, 0, 255));
  // The 3-D fill alone draws nothing on a memory image.
  const KiteVector2 corners[4] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}};
  FillQuadD3D(&g, corners);
  EXPECT_EQ(KiteTest::Px(*image, 10, 10), 0xFF000000u);
  // Through a matrix: turned a quarter counter-clockwise about the origin
  // (x 0..6, y -10..0), then moved to x 20..26, y 0..10.
  Matrix3 m;
  m.RotateDeg(90);
  m.Translate(20, 10);
  // The 10 x 6 quad covers 60 pixels; the tolerance of 12 allows for edge pixels. (23, 5) lies
  // inside x 20..26 and (17, 5) lies left of it.
  FillQuadMatrix(&g, m, Quad(Rect(0, 0, 10, 6)));
  int green = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) green += (KiteTest::Px(*image, x, y) & 0xFF00) != 0;
  EXPECT_NEAR(green, 60, 12);
  const uint32_t inside = KiteTest::Px(*image, 23, 5), outside = KiteTest::Px(*image, 17, 5);
  EXPECT_EQ(inside & 0xFFFFFF, 0x00FF00u) << std::hex << inside;
  EXPECT_EQ(outside & 0xFFFFFF, 0u) << std::hex << outside;
  // A colour of alpha 0 fills nothing.
  auto clean = KiteTest::MakeImage(40, 40, 0xFF000000u);
  Graphics cg(clean.get());
  cg.SetColor(Color(0, 255, 0, 0));
  FillQuadMatrix(&cg, Matrix3(), Quad(Rect(0, 0, 10, 10)));
  EXPECT_EQ(KiteTest::Px(*clean, 5, 5), 0xFF000000u);
}

// In the tiled case 100 x 40 is covered row by row with 32 x 32 tiles, and the last column and row
// are cut to 100 - 96 = 4 and 40 - 32 = 8. The box edges are passed as left, right, top, bottom.
// Corners are blitted at their own size and sides and centre stretched: with edges 4, 6, 8, 10 in
// 100 x 80 the middle is 90 x 62. Aligned: (31 - 10) >> 1 = 10 centres; right alignment gives 5 +
// 31 - 10 + 1 = 27 and top gives 5 + 2 = 7.
TEST(ImageFills, TiledBoxedAndAligned) {
  auto image = KiteTest::MakeImage(64, 64, 0xFFFFFFFFu);
  struct Case {
    const char* name;
    std::function<void(Graphics&)> draw;
    const char* blts;
    const char* stretches;
  };
  const Case cases[] = {
      {"tiled", [&](Graphics& g) { DrawImageTiled(&g, image.get(), Rect(0, 0, 100, 40), Rect(0, 0, 32, 32)); },
       "0,0,32,32 32,0,32,32 64,0,32,32 96,0,4,32 0,32,32,8 32,32,32,8 64,32,32,8 96,32,4,8 ", ""},
      {"tiled, empty source", [&](Graphics& g) { DrawImageTiled(&g, image.get(), Rect(0, 0, 100, 40), Rect(0, 0, 0, 32)); }, "", ""},
      {"box without edges", [&](Graphics& g) { DrawImageBox(&g, image.get(), Rect(0, 0, 64, 64), Rect(5, 5, 200, 100), 0, 0, 0, 0); },
       "", "5,5,200,100 "},
      {"box, sides only", [&](Graphics& g) { DrawImageBox(&g, image.get(), Rect(0, 0, 64, 64), Rect(5, 5, 200, 100), 10, 10, 0, 0); },
       "", "5,5,10,100 195,5,10,100 15,5,180,100 "},
      {"box, all edges",
       [&](Graphics& g) { DrawImageBox(&g, image.get(), Rect(0, 0, 64, 64), Rect(0, 0, 100, 80), 4, 6, 8, 10); },
       "0,0,4,8 0,70,4,10 94,0,6,8 94,70,6,10 ",
       "0,8,4,62 94,8,6,62 4,0,90,8 4,70,90,10 4,8,90,62 "},
      {"centred", [&](Graphics& g) { DrawImageAligned(&g, image.get(), Rect(0, 0, 10, 10), Rect(0, 0, 31, 31), Point{0, 0}, 0, 0); },
       "10,10,10,10 ", ""},
      {"right, top, offset", [&](Graphics& g) { DrawImageAligned(&g, image.get(), Rect(0, 0, 10, 10), Rect(5, 5, 31, 31), Point{1, 2}, 1, -1); },
       "27,7,10,10 ", ""},
      {"centred in a smaller rect", [&](Graphics& g) { DrawImageAligned(&g, image.get(), Rect(0, 0, 10, 10), Rect(0, 0, 5, 5), Point{0, 0}, 0, 0); },
       "0,0,7,7 ", ""},  // at (-3, -3): (5 - 10) >> 1 rounds down; the context clips the rest
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh recorder, so the expected strings hold only that case's
    // pieces.
    Recorder dest(300, 300);
    Graphics g(&dest);
    c.draw(g);
    EXPECT_EQ(Text(dest.Pieces("Blt")), c.blts) << c.name;
    EXPECT_EQ(Text(dest.Pieces("Stretch")), c.stretches) << c.name;
  }
}

// Text through a matrix with a two-layer bitmap font.
class MatrixText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message boxes are intercepted so a load failure reports instead of waiting on a dialog.
    platform::InterceptMessageBoxes(true);
    dir = KiteTest::TempDir() + "/matrix-text";
    std::filesystem::create_directories(dir);
    // A 16 x 8 all-white sheet is enough, since the recorder only sees rectangles and colours.
    std::vector<uint32_t> sheet(16 * 8, 0xFFFFFFFFu);
    ASSERT_TRUE(KiteTest::WriteFile(dir + "/sheet.png", KiteTest::EncodePng(16, 8, sheet)));
    app = std::make_unique<KiteAppBase>();
  }
  void TearDown() override {
    // The app goes before the interception is lifted, so anything it reports while shutting down
    // is still intercepted.
    app.reset();
    platform::InterceptMessageBoxes(false);
  }
  // Four characters with widths 5 to 8 map to 4-pixel-wide cells of the sheet. "ab" is kerned by
  // -2 with a spacing of 1. The shadow layer copies main, is offset (1, 2), drawn at half alpha in
  // mode 1 and ordered below main. Extra lines are appended after the base script.
  std::unique_ptr<ImageFont> Load(const std::string& extra = "") {
    std::ofstream(dir + "/font.txt", std::ios::binary)
        << "Define Chars ('a' 'b' 'c' 'd');\n"
           "CreateLayer main;\nLayerSetImage main \"sheet.png\";\nLayerSetAscent main 8;\n"
           "LayerSetCharWidths main Chars (5 6 7 8);\n"
           "CreateHorzSpanRectList Cells (0 0 99 8) (4 4 4 4);\nLayerSetImageMap main Chars Cells;\n"
           "LayerSetKerningPairs main (\"ab\") (-2);\nLayerSetSpacing main 1;\nLayerSetBaseOrder main 10;\n"
           "CreateLayerFrom Shadow MAIN;\nLayerSetOffset shadow (1 2);\nLayerSetColorMult shadow (0 0 0 0.5);\n"
           "LayerSetBaseOrder shadow 0;\nLayerSetDrawMode shadow 1;\n"
        << extra;
    // EXPECT rather than ASSERT, so a failed load still returns the font and the test goes on to
    // fail on its checks.
    auto font = std::make_unique<ImageFont>(app.get(), dir + "/font.txt");
    EXPECT_TRUE(font->IsLoaded());
    return font;
  }
  std::string dir;
  std::unique_ptr<KiteAppBase> app;
};

// The glyph's top-left corner from a matrix call: its centre minus half its size.
KiteVector2 GlyphCorner(const Recorder::Call& c) {
  // The matrix maps the origin to the glyph's centre, which is (w - 1) / 2 and (h - 1) / 2 from
  // the corner. For a 4 x 8 glyph at (0, -8) that is (1.5, -4.5).
  const KiteVector2 centre = c.matrix.TransformPoint(KiteVector2(0, 0));
  return KiteVector2(centre.x - (c.src.width - 1) * 0.5f, centre.y - (c.src.height - 1) * 0.5f);
}

TEST_F(MatrixText, GlyphsLandWhereTheFontDrawsThem) {
  // The second pass sets layer point sizes of 12 under a default of 16, so placement is checked
  // once more with scaled glyphs.
  for (const char* extra : {"", "SetDefaultPointSize 16;\nLayerSetPointSize main 12;\nLayerSetPointSize shadow 12;\n"}) {
    SCOPED_TRACE(extra);
    auto font = Load(extra);
    Recorder plain(200, 100), through(200, 100);
    Graphics g(&plain), m(&through);
    for (Graphics* gr : {&g, &m}) {
      gr->SetFont(font.get());
      gr->SetColor(Color(200, 100, 50, 255));
    }
    std::vector<Rect> rects;
    // DrawStringEx fills one rectangle per drawn glyph, in the same order as the matrix calls,
    // which gives the reference positions.
    font->DrawStringEx(&g, 10, 20, L"abca", g.GetColor(), Rect(), &rects, nullptr);
    DrawStringMatrix(&m, L"abca", Matrix3(), 10, 20);
    ASSERT_EQ(through.calls.size(), 8u);
    // Character by character, layer by layer (no order buckets).
    for (size_t i = 0; i < through.calls.size(); ++i) {
      const Recorder::Call& c = through.calls[i];
      EXPECT_EQ(c.kind, "Matrix");
      const KiteVector2 corner = GlyphCorner(c);
      const Rect& r = rects[i];
      EXPECT_NEAR(corner.x, r.x, 1.0f) << i;  // the same place, not truncated
      EXPECT_NEAR(corner.y, r.y, 1.0f) << i;
      EXPECT_EQ(c.src.width, r.width);
      EXPECT_EQ(c.mode, i % 2 == 1 ? 1 : 0) << i;  // the shadow layer's own mode
      // The shadow colour 127 is 255 x 0.5 truncated, with the shadow layer's colour multiplier
      // replacing the text colour.
      EXPECT_EQ(c.color, i % 2 == 1 ? Color(0, 0, 0, 127) : Color(200, 100, 50, 255)) << i;
    }
    EXPECT_EQ(m.GetColor(), Color(200, 100, 50, 255));
    EXPECT_EQ(m.GetDrawMode(), 0);
    EXPECT_FALSE(m.GetColorizeImages());
  }
  // At 12 of 16 points the glyph positions keep their fractions (0.75 x the offsets).
  auto font = Load("SetDefaultPointSize 16;\nLayerSetPointSize main 16;\nLayerSetPointSize shadow 16;\n");
  // With layers made at 16 points, asking for 12 scales by 0.75, so the shadow's corner is x = 1 x
  // 0.75 and y = 20 - 8 x 0.75 + 2 x 0.75.
  font->SetPointSize(12);
  Recorder dest(200, 100);
  Graphics g(&dest);
  g.SetFont(font.get());
  DrawStringMatrix(&g, L"a", Matrix3(), 0, 20);
  ASSERT_EQ(dest.calls.size(), 2u);
  EXPECT_FLOAT_EQ(GlyphCorner(dest.calls[1]).x, 0.75f);  // shadow offset 1 x 0.75
  EXPECT_FLOAT_EQ(GlyphCorner(dest.calls[1]).y, 20 - 0.75f * (8 - 2));
}

// Places and matrices that are not numbers write nothing.
TEST_F(MatrixText, APlaceOrMatrixThatIsNoNumberWritesNothing) {
  // Each bad input is a separate call, and none may draw. The last, finite call shows the font
  // itself writes, so the empty log comes from the checks.
  auto font = Load();
  Recorder dest(200, 100);
  Graphics g(&dest);
  g.SetFont(font.get());
  Matrix3 broken;
  broken.m[1][2] = INFINITY;
  DrawStringMatrix(&g, L"abc", Matrix3(), NAN, 30);
  DrawStringMatrix(&g, L"abc", Matrix3(), 10, INFINITY);
  DrawStringMatrix(&g, L"abc", broken, 10, 30);
  EXPECT_TRUE(dest.calls.empty());
  DrawStringMatrix(&g, L"abc", Matrix3(), 10, 30);
  EXPECT_FALSE(dest.calls.empty());
}

// The glyph is first placed unturned with its baseline at the origin, and only its centre is then
// carried through the caller's matrix.
TEST_F(MatrixText, TheMatrixAppliesAfterTheGlyphIsPlaced) {
  auto font = Load();
  Recorder dest(200, 100);
  Graphics g(&dest);
  g.SetFont(font.get());
  Matrix3 rotate;
  rotate.RotateDeg(90);
  DrawStringMatrix(&g, L"a", rotate, 0, 0);
  ASSERT_EQ(dest.calls.size(), 2u);
  // Glyph "a" of the main layer: 4 x 8 at (0, -8), centre (1.5, -4.5), turned a quarter.
  const KiteVector2 centre = dest.calls[0].matrix.TransformPoint(KiteVector2(0, 0));
  const KiteVector2 expect = rotate.TransformPoint(KiteVector2(1.5f, -4.5f));
  EXPECT_NEAR(centre.x, expect.x, 1e-4);
  EXPECT_NEAR(centre.y, expect.y, 1e-4);
  // No font, or not an image font: nothing.
  dest.calls.clear();
  // With no font set there is nothing to place glyphs with, and the call returns without drawing.
  g.SetFont(nullptr);
  DrawStringMatrix(&g, L"a", rotate, 0, 0);
  EXPECT_TRUE(dest.calls.empty());
}

TEST_F(MatrixText, WritersFollowEscapesAndWrapLinesOutsideTheClip) {
  auto font = Load();
  Recorder dest(300, 300);
  Graphics g(&dest);
  g.SetFont(font.get());
  g.SetColor(Color(1, 2, 3, 255));
  // Colour escapes switch the colour between runs and "^oldclr^" comes back.
  const int w = WriteStringMatrix(&g, L"a^FF0000^b^oldclr^c", Matrix3(), 10.5f, 20, -1, -1);
  // The escapes add no width: the result is the sum of the three one-letter runs. With two layers,
  // calls 0, 2 and 4 are the main glyphs of a, b and c.
  EXPECT_EQ(w, font->StringWidth(L"a") + font->StringWidth(L"b") + font->StringWidth(L"c"));
  ASSERT_EQ(dest.calls.size(), 6u);
  EXPECT_EQ(dest.calls[0].color, Color(1, 2, 3, 255));
  EXPECT_EQ(dest.calls[2].color, Color(255, 0, 0, 255));
  EXPECT_EQ(dest.calls[4].color, Color(1, 2, 3, 255));
  EXPECT_FLOAT_EQ(GlyphCorner(dest.calls[0]).x, 10.5f);  // the float start is kept
  EXPECT_EQ(WriteWordWrappedSegmentMatrix(&g, L"ab", Matrix3(), 0, 0, 100, -1, -1, 2, 5), -1);

  // A clip rectangle of one pixel: Graphics skips lines outside it, the
  // matrix writer writes them all, at the same height.
  g.SetClipRect(0, 0, 1, 1);
  const std::wstring text = L"ab ab ab ab";
  dest.calls.clear();
  // A height of 0 leaves the height open; 20 pixels fit one "ab" per line, so the text breaks into
  // four lines.
  const int plainHeight = g.WriteWordWrapped(Rect(0, 100, 20, 0), text);
  const size_t plainCalls = dest.calls.size();
  dest.calls.clear();
  const int height = WriteWordWrappedMatrix(&g, text, Matrix3(), 0, 100, 20);
  EXPECT_EQ(height, plainHeight);
  EXPECT_EQ(plainCalls, 0u);
  EXPECT_EQ(dest.calls.size(), 16u);  // four lines of "ab", two layers
  // Call 4 is the first glyph of the second line, because each line of "ab" makes four calls.
  EXPECT_FLOAT_EQ(GlyphCorner(dest.calls[4]).y - GlyphCorner(dest.calls[0]).y,
                  static_cast<float>(font->GetLineSpacing()));
  // Both writers put the context colour back after their escapes.
  EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 255));
}

}  // namespace

namespace {

using KiteTest::BlockFont;

// Only bitmap fonts write through a matrix: a text in another font (a
// system font) writes nothing there, though the font draws it upright.
TEST(MatrixTextOtherFonts, WriteNothingThroughAMatrix) {
  // The upright path fills rectangles into a memory image, which goes through the software
  // rasterizer.
  SwRasterizerInit();
  BlockFont font;
  auto upright = KiteTest::MakeImage(120, 60, 0xFF000000u);
  auto through = KiteTest::MakeImage(120, 60, 0xFF000000u);
  Graphics a(upright.get()), b(through.get());
  for (Graphics* g : {&a, &b}) {
    g->SetFont(&font);
    g->SetColor(Color(255, 200, 100, 255));
  }
  a.DrawString(L"abc", 10, 30);
  int inkUpright = 0;
  for (int i = 0; i < 120 * 60; ++i) inkUpright += upright->GetBits()[i] != 0xFF000000u;
  // Three 6 x 10 blocks give 180 inked pixels, so more than 100 shows the upright text was drawn.
  EXPECT_GT(inkUpright, 100);
  DrawStringMatrix(&b, L"abc", Matrix3(), 10, 30);
  WriteStringMatrix(&b, L"abc", Matrix3(), 10, 30);
  WriteWordWrappedMatrix(&b, L"abc def", Matrix3(), 10, 30, 100, -1, -1);
  // Every pixel is compared with the background, so any ink from any of the three matrix writers
  // fails the test.
  for (int i = 0; i < 120 * 60; ++i) ASSERT_EQ(through->GetBits()[i], 0xFF000000u) << i;
}

}  // namespace
