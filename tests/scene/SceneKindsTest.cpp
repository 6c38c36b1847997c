// The drawing kinds: sprite cells and clipping, text segments.
#include <gtest/gtest.h>

#include "../graphics/BlockImageFont.h"
#include "SceneTestUtil.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/SceneReader.h"
#include "scene/SceneSprite.h"
#include "scene/SceneText.h"
#include "swtri/SwRasterizer.h"

using namespace Kite;

namespace {

struct SpriteFixture : ::testing::Test {
  MemoryImage strip;  // four 20 x 10 cells in a row
  SceneSprite sprite;
  void SetUp() override {
    strip.Create(80, 10);
    strip.mNumCols = 4;
    sprite.mImage = &strip;
    sprite.mQuad = Quad(Rect(0, 0, 20, 10));
  }
};

}  // namespace

TEST_F(SpriteFixture, CellAndClipRectangles) {
  struct Case {
    Rect clip;
    bool clipOn;
    Rect expectedClip;
    Quad expectedQuad;
  };
  const Case cases[] = {
      // The top-left 10 x 10 pixels of cell (2, 0), not of cell (0, 0).
      {Rect(0, 0, 10, 10), true, Rect(40, 0, 10, 10), Quad(Rect(0, 0, 10, 10))},
      // Larger than the cell: the whole cell.
      {Rect(-5, -5, 100, 100), true, Rect(40, 0, 20, 10), Quad(Rect(0, 0, 20, 10))},
      // Outside the cell: an empty rectangle.
      {Rect(30, 30, 5, 5), true, Rect(40, 0, 0, 0), Quad(Rect(0, 0, 0, 0))},
      {Rect(5, 2, 10, 6), true, Rect(45, 2, 10, 6), Quad(Rect(5, 2, 10, 6))},
  };
  for (const Case& c : cases) {
    SceneSpriteKey key;
    key.quad[0] = KiteVector2(0, 0);
    key.quad[1] = KiteVector2(20, 0);
    key.quad[2] = KiteVector2(20, 10);
    key.quad[3] = KiteVector2(0, 10);
    key.cellColumn = 2;
    key.clipRect = c.clip;
    sprite.mTextureClip = c.clipOn;
    sprite.ApplyKey(&key);
    EXPECT_EQ(sprite.mCellRect, Rect(40, 0, 20, 10));
    EXPECT_EQ(sprite.mClipRect, c.expectedClip) << c.clip.x;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sprite.mClippedQuad[i], c.expectedQuad[i]) << c.clip.x << " " << i;
  }
}

TEST_F(SpriteFixture, WithoutAnImageKeysSetNoCell) {
  sprite.mImage = nullptr;
  SceneSpriteKey key;
  key.cellColumn = 3;
  sprite.ApplyKey(&key);
  EXPECT_EQ(sprite.mCellRect, Rect());
  sprite.SetTextureCell(1, 0);
  EXPECT_EQ(sprite.mCellRect, Rect());
  EXPECT_TRUE(sprite.SetProperty("texture_clip", "1"));
  EXPECT_TRUE(sprite.mTextureClip);
  EXPECT_TRUE(sprite.SetProperty("texture", "IMAGE_MISSING"));
  EXPECT_EQ(sprite.mImage, nullptr);
  EXPECT_EQ(sprite.mTextureName, "IMAGE_MISSING");
}

TEST(SceneTextTest, SegmentsOfTheText) {
  struct Case {
    int begin, end;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {0, 5, L"Hello"},  {6, 11, L"world"}, {6, 40, L"world"},  // starts inside, ends beyond: the tail
      {20, 30, L""},     {-5, 2, L"He"},    {4, 2, L""},
  };
  for (const Case& c : cases) {
    SceneText text;
    text.SetText(L"Hello world");
    text.mUseSegment = true;
    SceneTextKey key;
    key.textBegin = c.begin;
    key.textEnd = c.end;
    text.ApplyKey(&key);
    EXPECT_EQ(text.mShownText, c.shown) << c.begin << ".." << c.end;
  }
  // Without segments the whole text shows; a new text waits for the next key.
  SceneText text;
  text.SetText(L"One");
  SceneTextKey key;
  text.ApplyKey(&key);
  EXPECT_EQ(text.mShownText, L"One");
  text.SetText(L"Two");
  EXPECT_EQ(text.mShownText, L"One");
  text.ApplyKey(&key);
  EXPECT_EQ(text.mShownText, L"Two");
}

// A screen that counts the pictures drawn on it through a matrix (a bitmap
// font writes each glyph so).
class CountingScreen : public MemoryImage {
 public:
  void BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clipRect, const Color& color,
                 int drawMode, const Rect& srcRect, bool blend) override {
    ++calls;
    MemoryImage::BltMatrix(image, x, y, matrix, clipRect, color, drawMode, srcRect, blend);
  }
  int calls = 0;
};

// Invisible text is not written at all, as invisible sprites and particles
// are not drawn (a display of 16 bits would show it a step off the ground).
TEST(SceneTextTest, TextWithAlphaZeroIsNotWritten) {
  SwRasterizerInit();
  CountingScreen screen;
  screen.Create(100, 40);
  Graphics g(&screen);
  std::unique_ptr<ImageFont> font = KiteTest::MakeBlockImageFont(::testing::TempDir() + "scene-text-blocks.txt");
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->IsLoaded());
  SceneText text;
  text.mFont = font.get();
  text.mShownText = L"Hi";
  text.mQuad = Quad(Rect(0, 0, 100, 40));
  struct Case {
    int32_t alpha;
    bool written;
  } cases[] = {{0, false}, {-20, false}, {1, true}, {255, true}};
  for (const Case& c : cases) {
    screen.calls = 0;
    text.mEffectiveColor = Color(255, 255, 255, c.alpha);
    text.Draw(&g);
    EXPECT_EQ(screen.calls > 0, c.written) << c.alpha;
  }
}

TEST(SceneTextTest, Properties) {
  SceneText text;
  EXPECT_TRUE(text.SetProperty("text_align", "1"));
  EXPECT_EQ(text.mAlignment, 1);
  EXPECT_TRUE(text.SetProperty("text_line_spacing", "x"));
  EXPECT_EQ(text.mLineSpacing, 0);
  EXPECT_TRUE(text.SetProperty("text_use_seg", "?"));
  EXPECT_FALSE(text.mUseSegment);
  EXPECT_TRUE(text.SetProperty("font", "FONT_NONE"));
  EXPECT_EQ(text.mFont, nullptr);
  EXPECT_TRUE(text.SetProperty("text", "IDS_NOT_THERE"));
  EXPECT_EQ(text.mFullText, L"");
  EXPECT_FALSE(text.SetProperty("texture", "x"));
}

TEST(SceneKindsTest, FactoryMakesSpritesOfUnknownTypes) {
  for (const char* type : {"", "Sprite", "emiter", "sprite"}) {
    std::unique_ptr<SceneObject> o(CreateStandardSceneObject(type));
    EXPECT_NE(dynamic_cast<SceneSprite*>(o.get()), nullptr) << type;
    std::unique_ptr<SceneObjectKey> k(o->CreateKey());
    EXPECT_NE(dynamic_cast<SceneSpriteKey*>(k.get()), nullptr);
  }
  std::unique_ptr<SceneObject> t(CreateStandardSceneObject("text"));
  EXPECT_NE(dynamic_cast<SceneText*>(t.get()), nullptr);
  std::unique_ptr<SceneObjectKey> tk(t->CreateKey());
  EXPECT_NE(dynamic_cast<SceneTextKey*>(tk.get()), nullptr);
}
