// Play times, image hit tests, payments and the scripts' item images.
#include <gtest/gtest.h>

#include <limits>

#include "campaign/GameHelpers.h"
#include "graphics/MemoryImage.h"
#include "script/LuaManager.h"

using namespace Kite;

// Under an hour the text is minutes and seconds, both with two digits. From 3600 seconds on, the
// hours come first without padding, so 36000 * 3 + 61 = 108061 seconds reads as 30 hours, 1 minute
// and 1 second.
TEST(GameHelpers, FormatPlayTime) {
  struct Case {
    int32_t seconds;
    const wchar_t* text;
  };
  const Case cases[] = {{0, L"00:00"},      {75, L"01:15"},      {3599, L"59:59"},
                        {3600, L"1:00:00"}, {3725, L"1:02:05"}, {36000 * 3 + 61, L"30:01:01"}};
  for (const Case& c : cases) EXPECT_EQ(FormatPlayTime(c.seconds), c.text) << c.seconds;
}

TEST(GameHelpers, ImageHitTestLooksAtTheAlphaOfThePixel) {
  MemoryImage image;
  // The image is three pixels wide and two high. The cases read the pixels row by row, so (x, y)
  // is bits[y * 3 + x]; for example (0, 1) is bits[3], whose alpha is 0.
  image.Create(3, 2);
  uint32_t* bits = image.GetBits();
  bits[0] = 0x7FFFFFFFu;  // alpha 127
  bits[1] = 0x80000000u;  // alpha 128
  bits[2] = 0xFF123456u;
  bits[3] = 0x00FFFFFFu;
  bits[4] = 0xFF000000u;
  bits[5] = 0xFF000000u;
  struct Case {
    int32_t x, y;
    bool hit;
  };
  // Only the alpha byte decides: alpha 127 misses and alpha 128 hits. Any coordinate outside 0..2
  // by 0..1 is a miss.
  const Case cases[] = {{0, 0, false}, {1, 0, true},  {2, 0, true},   {0, 1, false}, {2, 1, true},
                        {3, 0, false}, {0, 2, false}, {-1, 0, false}, {0, -1, false}};
  for (const Case& c : cases) EXPECT_EQ(ImageHitTest(c.x, c.y, &image), c.hit) << c.x << "," << c.y;
  EXPECT_FALSE(ImageHitTest(0, 0, nullptr));
}

TEST(GameHelpers, PaymentsSubtractAndScaleItemCounts) {
  ItemMap target{{1, 3}, {2, 3}, {4, 9}};
  // Item 1 goes from 3 to 3 - 5 = -2, item 3 starts from 0 and owes 1, and item 4 is left
  // untouched.
  SubtractItemCounts({{1, 5}, {2, 3}, {3, 1}}, target);
  EXPECT_EQ(target, (ItemMap{{1, -2}, {3, -1}, {4, 9}})) << "owing goes below 0; an exact payment leaves no entry";
  // Subtracting a negative count adds it, so item 4 goes from 9 to 9 - (-1) = 10.
  SubtractItemCounts({{4, -1}}, target);
  EXPECT_EQ(ItemMapGet(target, 4), 10);

  const int32_t low = std::numeric_limits<int32_t>::min();
  ItemMap deep{{1, low + 1}};
  SubtractItemCounts({{1, 5}}, deep);
  EXPECT_EQ(ItemMapGet(deep, 1), low) << "stops at the end of the range";

  EXPECT_EQ(ScaleItemCounts({{1, 2}, {3, -4}}, 3), (ItemMap{{1, 6}, {3, -12}}));
  EXPECT_TRUE(ScaleItemCounts({{1, 2}, {3, -4}}, 0).empty());
  // 2^20 times 2^20 is 2^40, far past the 32-bit top, so the product is held at the maximum.
  EXPECT_EQ(ScaleItemCounts({{1, 1 << 20}}, 1 << 20), (ItemMap{{1, std::numeric_limits<int32_t>::max()}}));
}

TEST(GameHelpers, TheScriptsChooseItemImages) {
  EXPECT_EQ(QueryItemImageId(3), "") << "no script host";
  LuaManager lua;
  EXPECT_EQ(QueryItemImageId(3), "") << "no such function";
  ASSERT_TRUE(lua.DoString(
      "function GetItemImageId(id)\n"
      "  if id == 1 then return '' end\n"
      "  if id == 2 then error('no image') end\n"
      "  if id == 3 then return {} end\n"
      "  return string.format('IMAGE_ITEM_%i', id)\n"
      "end"));
  EXPECT_EQ(QueryItemImageId(7), "IMAGE_ITEM_7");
  EXPECT_EQ(QueryItemImageId(1), "");
  EXPECT_EQ(QueryItemImageId(2), "") << "a script error";
  EXPECT_EQ(QueryItemImageId(3), "") << "not a text";
  EXPECT_EQ(GetItemImage(1), nullptr) << "an empty id names no image";
  EXPECT_EQ(GetItemImage(7), nullptr) << "no resource of that id is loaded";
  LuaManager::reset_instance();
}
