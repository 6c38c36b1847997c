// Pictures whose cel grid reaches past the int range: widgets that count the
// cels of their picture (65536 x 65536 of them) and scene sprites whose key
// names a cel two billion columns and rows away. Under UBSan a signed
// overflow anywhere on these paths stops the test.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/SceneSprite.h"
#include "ui/ButtonExWidget.h"
#include "ui/CheckboxExWidget.h"
#include "ui/ListViewItemWidget.h"
#include "ui/ProgressWidget.h"
#include "widgets/WidgetManager.h"

using namespace Kite;

namespace {

// A picture split into 65536 x 65536 cels: far more than an int counts.
void MakeHugeGrid(MemoryImage& picture) {
  picture.Create(131072, 2);
  picture.mNumCols = 65536;
  picture.mNumRows = 65536;
}

}  // namespace

TEST(CelGridTest, WidgetsCountTheCelsOfAnEnormousGrid) {
  WidgetManager manager(nullptr);
  MemoryImage picture;
  MakeHugeGrid(picture);
  ASSERT_EQ(picture.GetCelCount(), INT32_MAX);

  // More cels than states: every state takes its own cel, as with a
  // five-cel strip.
  ButtonExWidget button;
  ASSERT_TRUE(button.SetImages(&picture));
  for (int i = 0; i < BUTTON_STATE_COUNT; ++i) EXPECT_EQ(button.states[i].rect, picture.GetCelRect(i)) << i;
  EXPECT_EQ(button.states[4].rect, Rect(8, 0, 2, 0));

  CheckboxExWidget box;
  ASSERT_TRUE(box.SetImages(&picture));
  for (int i = 0; i < CHECKBOX_STATE_COUNT; ++i) {
    EXPECT_EQ(box.states[i].image, &picture) << i;
    EXPECT_EQ(box.states[i].rect, picture.GetCelRect(i)) << i;
  }

  ListViewItemWidget item;
  ASSERT_TRUE(item.SetImages(&picture));
  for (int i = 0; i < ITEM_STATE_COUNT; ++i) EXPECT_EQ(item.states[i].rect, picture.GetCelRect(i)) << i;

  ProgressWidget bar;
  ASSERT_TRUE(bar.SetImages(&picture));
  EXPECT_EQ(bar.emptyPicture.rect, picture.GetCelRect(0));
  EXPECT_EQ(bar.fullPicture.rect, picture.GetCelRect(1));
  manager.RemoveAllWidgets(true, true);
}

TEST(CelGridTest, SpriteKeysNamingFarCelsDrawNothing) {
  MemoryImage strip;  // four 20 x 10 cels in a row, opaque red
  strip.Create(80, 10);
  for (int i = 0; i < 800; ++i) strip.GetBits()[i] = 0xFFFF0000u;
  strip.BitsChanged();
  strip.mNumCols = 4;
  struct Case {
    int32_t column, row;
    bool clip;
  };
  const Case cases[] = {
      {INT32_MAX, INT32_MAX, false}, {INT32_MAX, INT32_MAX, true}, {INT32_MIN, INT32_MIN, true},
      {INT32_MAX, 0, true},          {0, INT32_MIN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << ";" << c.row << (c.clip ? " clipped" : ""));
    SceneSprite sprite;
    sprite.mImage = &strip;
    sprite.mTextureClip = c.clip;
    SceneSpriteKey key;
    key.quad[0] = KiteVector2(0, 0);
    key.quad[1] = KiteVector2(20, 0);
    key.quad[2] = KiteVector2(20, 10);
    key.quad[3] = KiteVector2(0, 10);
    key.cellColumn = c.column;
    key.cellRow = c.row;
    key.clipRect = Rect(2, 2, 10, 5);
    sprite.ApplyKey(&key);
    EXPECT_EQ(sprite.mCellRect.width, 20);
    EXPECT_EQ(sprite.mCellRect.height, 10);
    EXPECT_LE(int64_t{sprite.mClipRect.x} + sprite.mClipRect.width, INT32_MAX);
    EXPECT_LE(int64_t{sprite.mClipRect.y} + sprite.mClipRect.height, INT32_MAX);
    // The cel lies outside the strip: not a pixel of it is drawn.
    MemoryImage screen;
    screen.Create(40, 20);
    Graphics g(&screen);
    sprite.Draw(&g);
    for (int i = 0; i < 800; ++i) ASSERT_EQ(screen.GetBits()[i], 0u) << i;
  }
}
