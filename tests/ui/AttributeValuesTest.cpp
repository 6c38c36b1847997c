// The attribute value readers: strict numbers, token lists with their partial
// writes, hexadecimal colours and query stripping.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/AttributeValues.h"
#include "util/Random.h"

namespace Kite {
namespace {

// Each case checks the result and the written value; "0x1F" gives 1 * 16 + 15 = 31, and "-x1F"
// shows a sign may be followed by a bare x prefix, giving -31.
TEST(AttributeValuesTest, ParseIntIsStrictAndWritesOnlyOnSuccess) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"12", true, 12},  {"-7", true, -7},  {"0x1F", true, 31}, {" 12", false, 99},
               {"12 ", false, 99}, {"1.5", false, 99}, {"", false, 99},    {"+3", false, 99},
               // a sign or a prefix without digits is no number
               {"-", false, 99},   {"0x", false, 99},  {"0X", false, 99},  {"-x", false, 99},
               {"0", true, 0},     {"-0", true, 0},    {"-x1F", true, -31}};
  for (const Case& c : cases) {
    // The value 99 starts in the target, so a failing case that wrote anything would show up here.
    int32_t v = 99;
    EXPECT_EQ(ParseInt(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    int32_t w = 99;
    std::string s = c.text;
    // The wide text is widened one char at a time, which is enough because every case is plain
    // ASCII.
    EXPECT_EQ(ParseIntW(std::wstring(s.begin(), s.end()), &w), c.ok) << c.text;
    EXPECT_EQ(w, c.value) << c.text;
  }
  // With a null target the result is still reported, with nowhere to write.
  EXPECT_TRUE(ParseInt("5", nullptr));
  EXPECT_FALSE(ParseInt("x", nullptr));
}

TEST(AttributeValuesTest, ParseFloatAcceptsOnlyPointNumbers) {
  float f = -1;
  EXPECT_TRUE(ParseFloat("2.5", &f));
  EXPECT_FLOAT_EQ(f, 2.5f);
  // A comma is no decimal point, so the call fails and f keeps the 2.5 from the call before.
  EXPECT_FALSE(ParseFloat("2,5", &f));
  EXPECT_FLOAT_EQ(f, 2.5f);
  EXPECT_TRUE(ParseFloatW(L"-0.25", &f));
  EXPECT_FLOAT_EQ(f, -0.25f);
  // A lone sign or point is no number; a point on either side of digits is.
  struct Case {
    const char* text;
    bool ok;
    float value;
  } cases[] = {{"-", false, 7}, {".", false, 7}, {"-.", false, 7}, {".5", true, 0.5f}, {"3.", true, 3}, {"-0", true, 0}};
  for (const Case& c : cases) {
    // The value 7 starts in the target, so only the successful cases may change it.
    float v = 7;
    EXPECT_EQ(ParseFloat(c.text, &v), c.ok) << c.text;
    EXPECT_FLOAT_EQ(v, c.value) << c.text;
    float w = 7;
    const std::string t = c.text;
    EXPECT_EQ(ParseFloatW(std::wstring(t.begin(), t.end()), &w), c.ok) << c.text;
    EXPECT_FLOAT_EQ(w, c.value) << c.text;
  }
  // Beyond the float range: an infinity, not an undefined conversion.
  EXPECT_TRUE(ParseFloat(std::string(60, '9'), &f));
  // Sixty nines is about 1e60, past the float maximum of about 3.4e38.
  EXPECT_TRUE(std::isinf(f));
}

TEST(AttributeValuesTest, IntPairAndRectWriteUpToTheFirstBadToken) {
  int32_t pair[2] = {8, 9};
  EXPECT_TRUE(ParseIntPair("3, 4", ", ", pair));
  EXPECT_EQ(pair[0], 3);
  EXPECT_EQ(pair[1], 4);
  pair[0] = 8, pair[1] = 9;
  // This needs two tokens, so a single one fails before anything is written.
  EXPECT_FALSE(ParseIntPair("3", ", ", pair));  // too few tokens: nothing written
  EXPECT_EQ(pair[0], 8);
  EXPECT_EQ(pair[1], 9);
  // The bad second token is written as 0 before the call stops and fails.
  EXPECT_FALSE(ParseIntPair("3,x", ", ", pair));  // 3 written, the bad token becomes 0
  EXPECT_EQ(pair[0], 3);
  EXPECT_EQ(pair[1], 0);
  pair[0] = 8, pair[1] = 9;
  // The first token is bad, so it becomes 0 and parsing stops; the 9 in the second slot is never
  // reached.
  EXPECT_FALSE(ParseIntPair("x,4", ", ", pair));  // stops at the first: the second stays
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 9);
  // Empty tokens between separators are skipped, and tokens past the second are ignored.
  EXPECT_TRUE(ParseIntPair(",,1,,,2,junk", ",", pair));  // runs and trailing tokens
  EXPECT_EQ(pair[0], 1);
  EXPECT_EQ(pair[1], 2);

  Rect r(1, 2, 3, 4);
  EXPECT_FALSE(ParseRect("10 20 30", " ", r));
  EXPECT_EQ(r, Rect(1, 2, 3, 4));
  EXPECT_TRUE(ParseRect("10 20 30 40", " ", r));
  EXPECT_EQ(r, Rect(10, 20, 30, 40));
  // The third token q fails, so x and y are written, width becomes 0, and height keeps 40 from the
  // call before.
  EXPECT_FALSE(ParseRect("5 6 q 8", " ", r));
  EXPECT_EQ(r, Rect(5, 6, 0, 40));
  EXPECT_FALSE(ParseRect("1 - 3 4", " ", r));  // a lone sign is a bad token too
  // The y slot fails, so x becomes 1, y becomes 0, width stays 0 and height stays 40.
  EXPECT_EQ(r, Rect(1, 0, 0, 40));
  // A bare 0x prefix is a bad token; the second slot keeps the 2 from the earlier call.
  EXPECT_FALSE(ParseIntPair("0x,4", ",", pair));
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 2);
  float fp[2] = {1, 2};
  EXPECT_FALSE(ParseFloatPair("., 4", ", ", fp));
  // Unlike the integer readers, the float reader leaves the slot of a bad token untouched.
  EXPECT_FLOAT_EQ(fp[0], 1);
}

TEST(AttributeValuesTest, FloatPairAndQuadKeepTheTargetOfABadToken) {
  float pair[2] = {1, 2};
  EXPECT_FALSE(ParseFloatPair("3.5;x", ";", pair));
  EXPECT_FLOAT_EQ(pair[0], 3.5f);
  EXPECT_FLOAT_EQ(pair[1], 2.0f);

  KiteVector2 q[4];
  EXPECT_TRUE(ParseQuad("0 0 10 0 10 5 0 5", " ", q));
  EXPECT_FLOAT_EQ(q[2].x, 10);
  EXPECT_FLOAT_EQ(q[3].y, 5);
  KiteVector2 p[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
  // The fourth number fails, so p[0] is (1, 2), p[1].x is 3, and every later coordinate keeps -1.
  EXPECT_FALSE(ParseQuad("1 2 3 bad 5 6 7 8", " ", p));
  EXPECT_FLOAT_EQ(p[0].x, 1);
  EXPECT_FLOAT_EQ(p[1].x, 3);
  EXPECT_FLOAT_EQ(p[1].y, -1);
  EXPECT_FLOAT_EQ(p[2].x, -1);
  // Four numbers are too few for the eight that four corners need.
  EXPECT_FALSE(ParseQuad("1 2 3 4", " ", p));
  // Only the first 127 characters are read.
  std::string longText = std::string(126, ' ') + "1 2 3 4 5 6 7 8";
  // After 126 spaces, only "1" falls inside the first 127 characters.
  EXPECT_FALSE(ParseQuad(longText, " ", p));
}

TEST(AttributeValuesTest, HexColorSplitsArgb) {
  struct Case {
    const char* text;
    Color color;
  } cases[] = {{"80FF0000", Color(255, 0, 0, 128)},
               {"FF8000", Color(255, 128, 0, 0)},  // six digits: transparent
               {"  0xFFFF8000", Color(255, 128, 0, 255)},
               {"ff00ff00zz", Color(0, 255, 0, 255)},
               {"nothing", Color(0, 0, 0, 0)}};
  for (const Case& c : cases) {
    // Every channel starts at a value no case expects, so each one must be written.
    Color col(1, 2, 3, 4);
    // Even "nothing" succeeds, giving all zeros; with eight digits the first pair is alpha, as in
    // 0x80 = 128.
    EXPECT_TRUE(ParseHexColor(c.text, col)) << c.text;
    EXPECT_EQ(col.red, c.color.red) << c.text;
    EXPECT_EQ(col.green, c.color.green) << c.text;
    EXPECT_EQ(col.blue, c.color.blue) << c.text;
    EXPECT_EQ(col.alpha, c.color.alpha) << c.text;
  }
}

TEST(AttributeValuesTest, StripQueryAndRandomInRange) {
  EXPECT_EQ(StripQuery("YesNoDialog?text=IDS_X"), "YesNoDialog");
  EXPECT_EQ(StripQuery("MainMenu"), "MainMenu");
  // A leading question mark leaves an empty name.
  EXPECT_EQ(StripQuery("?a=1"), "");
  // A fixed seed makes the 200 draws the same on every run.
  SeedRandom(1);
  for (int i = 0; i < 200; ++i) {
    const float up = RandomInRange(2.0f, 5.0f);
    EXPECT_GE(up, 2.0f);
    EXPECT_LE(up, 5.0f);
    // The bounds are swapped here, and the results must still fall between 2 and 5.
    const float down = RandomInRange(5.0f, 2.0f);
    EXPECT_GE(down, 2.0f);
    EXPECT_LE(down, 5.0f);
  }
}

}  // namespace
}  // namespace Kite
