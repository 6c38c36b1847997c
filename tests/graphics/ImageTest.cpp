#include <gtest/gtest.h>

#include <cstdint>

#include "TestImages.h"
#include "graphics/Image.h"

using namespace Kite;
using KiteTest::RecordingImage;

TEST(ImageTest, DrawRectIsFourFills) {
  RecordingImage img(100, 100);
  img.DrawRect(Rect(10, 20, 5, 3), Color(1, 2, 3), 1);
  std::vector<std::string> want = {"FillRect (10,20,6,1) [1,2,3,255] 1", "FillRect (10,23,6,1) [1,2,3,255] 1",
                                   "FillRect (10,21,1,2) [1,2,3,255] 1", "FillRect (15,21,1,2) [1,2,3,255] 1"};
  EXPECT_EQ(img.calls, want);

  img.calls.clear();
  img.DrawRect(Rect(0, 0, 4, 0), Color(), 0);
  ASSERT_EQ(img.calls.size(), 4u);
  EXPECT_EQ(img.calls[1], "FillRect (0,0,5,1) [0,0,0,255] 0");
  EXPECT_EQ(img.calls[2], "FillRect (0,1,1,-1) [0,0,0,255] 0");
}

TEST(ImageTest, FillScanLinesFillsEachSpan) {
  RecordingImage img(100, 100);
  Span spans[] = {{3, 1, 4}, {4, 2, 0}};
  img.FillScanLines(spans, 2, Color(9, 9, 9, 9), 0);
  std::vector<std::string> want = {"FillRect (1,3,4,1) [9,9,9,9] 0", "FillRect (2,4,0,1) [9,9,9,9] 0"};
  EXPECT_EQ(img.calls, want);
}

TEST(ImageTest, BaseDrawsNothingAndPolyFillFails) {
  Image img;
  EXPECT_FALSE(img.PolyFill(nullptr, 3, nullptr, Color(), 0, 0, 0));
  EXPECT_EQ(img.GetWidth(), 0);
  EXPECT_EQ(img.mNumRows, 1);
  EXPECT_EQ(img.mAnimInfo, nullptr);
}

TEST(ImageTest, CelRects) {
  RecordingImage img(90, 40);
  img.mNumCols = 3;
  img.mNumRows = 2;
  EXPECT_EQ(img.GetCelRect(5), Rect(60, 20, 30, 20));
  EXPECT_EQ(img.GetCelRect(1, 1), Rect(30, 20, 30, 20));
  EXPECT_EQ(img.GetCelWidth(), 30);
  EXPECT_EQ(img.GetCelHeight(), 20);

  // A grid of 0 or fewer rows or columns (a resource's "cols" of "0" or
  // "abc") is one cel across instead of a division by zero.
  for (int n : {0, -2}) {
    img.mNumCols = n;
    img.mNumRows = n;
    EXPECT_EQ(img.GetCelWidth(), 90) << n;
    EXPECT_EQ(img.GetCelHeight(), 40) << n;
    EXPECT_EQ(img.GetCelRect(0), Rect(0, 0, 90, 40)) << n;
    EXPECT_EQ(img.GetCelRect(0, 0), Rect(0, 0, 90, 40)) << n;
  }
}

// Cel positions and counts beyond the int range (a scene key's
// "texture_cell" of 2147483647;2147483647, a picture of 65536 x 65536 cels)
// are worked out without overflow: a cel beyond the range lies at its far
// end, outside the picture, with its far edge still an int.
TEST(ImageTest, CelArithmeticStaysInRange) {
  RecordingImage img(90, 40);
  img.mNumCols = 3;
  img.mNumRows = 2;
  constexpr int kMax = INT32_MAX, kMin = INT32_MIN;
  struct Case {
    int col, row;
    Rect expected;
  };
  const Case byColumnAndRow[] = {
      {2, 1, Rect(60, 20, 30, 20)},
      {kMax, kMax, Rect(kMax - 30, kMax - 20, 30, 20)},
      {kMin, kMin, Rect(kMin, kMin, 30, 20)},
      {kMax, 0, Rect(kMax - 30, 0, 30, 20)},
      {-1, 71582788, Rect(-30, 1431655760, 30, 20)},  // the last row that fits
      {0, 107374183, Rect(0, kMax - 20, 30, 20)},     // the first that does not
  };
  for (const Case& c : byColumnAndRow) {
    const Rect r = img.GetCelRect(c.col, c.row);
    EXPECT_EQ(r, c.expected) << c.col << "," << c.row;
    EXPECT_LE(int64_t{r.x} + r.width, kMax);
    EXPECT_LE(int64_t{r.y} + r.height, kMax);
  }
  const Case byIndex[] = {
      {5, 0, Rect(60, 20, 30, 20)},
      {kMax, 0, Rect(30, kMax - 20, 30, 20)},  // column 1 of row 715827882
      {kMin, 0, Rect(-60, kMin, 30, 20)},
  };
  for (const Case& c : byIndex) EXPECT_EQ(img.GetCelRect(c.col), c.expected) << c.col;
  img.mNumCols = 1;
  EXPECT_EQ(img.GetCelRect(kMax), Rect(0, kMax - 20, 90, 20));

  struct Grid {
    int cols, rows, count;
  };
  const Grid grids[] = {{3, 2, 6}, {65536, 65536, kMax}, {-65536, 65536, kMin}, {0, 5, 0}, {46341, 46341, kMax}};
  for (const Grid& g : grids) {
    img.mNumCols = g.cols;
    img.mNumRows = g.rows;
    EXPECT_EQ(img.GetCelCount(), g.count) << g.cols << "x" << g.rows;
  }
}

TEST(ImageTest, CopyAttributesCopiesCelsAndAnimation) {
  RecordingImage a(10, 10), b(10, 10);
  a.mNumCols = 4;
  a.mNumRows = 2;
  a.mAnimInfo = new AnimInfo();
  a.mAnimInfo->mFrameMap = {1, 2};
  b.mAnimInfo = new AnimInfo();
  Image::CopyAttributes(&a, &b);
  EXPECT_EQ(b.mNumCols, 4);
  EXPECT_EQ(b.mNumRows, 2);
  ASSERT_NE(b.mAnimInfo, nullptr);
  EXPECT_NE(b.mAnimInfo, a.mAnimInfo);
  EXPECT_EQ(b.mAnimInfo->mFrameMap, a.mAnimInfo->mFrameMap);
  RecordingImage c(1, 1);
  Image::CopyAttributes(&c, &b);
  EXPECT_EQ(b.mAnimInfo, nullptr);
}

TEST(AnimInfoTest, Compute) {
  struct Case {
    const char* name;
    int type, delay;
    std::vector<int> perFrame, map;
    int n, begin, end;
    int wantCount, wantTotal;
    std::vector<int> wantPerFrame, wantMap;
  } cases[] = {
      {"pingpong single", AnimType_PingPong, 7, {}, {}, 1, 0, 0, 1, 7, {}, {}},
      {"pingpong 4", AnimType_PingPong, 10, {}, {}, 4, 0, 0, 6, 60, {}, {0, 1, 2, 3, 2, 1}},
      {"pingpong 2", AnimType_PingPong, 10, {}, {}, 2, 0, 0, 2, 20, {}, {0, 1}},
      {"begin and end", AnimType_Loop, 50, {}, {}, 3, 100, 200, 3, 350, {100, 50, 200}, {}},
      {"partial delays", AnimType_Loop, 30, {5, 0, 7}, {}, 4, 0, 0, 4, 5 + 30 + 7 + 30, {5, 30, 7, 30}, {}},
      {"map overrides count", AnimType_Loop, 10, {}, {3, 3, 1}, 8, 0, 0, 3, 30, {}, {3, 3, 1}},
      {"zero cels and delay", AnimType_Once, 0, {}, {}, 0, 0, 0, 1, 1, {}, {}},
  };
  for (const auto& c : cases) {
    AnimInfo a;
    a.mAnimType = c.type;
    a.mFrameDelay = c.delay;
    a.mPerFrameDelay = c.perFrame;
    a.mFrameMap = c.map;
    a.Compute(c.n, c.begin, c.end);
    EXPECT_EQ(a.mFrameCount, c.wantCount) << c.name;
    EXPECT_EQ(a.mTotalAnimTime, c.wantTotal) << c.name;
    EXPECT_EQ(a.mPerFrameDelay, c.wantPerFrame) << c.name;
    EXPECT_EQ(a.mFrameMap, c.wantMap) << c.name;
  }
  AnimInfo s;
  s.SetPerFrameDelay(3, 9);
  EXPECT_EQ(s.mPerFrameDelay, (std::vector<int>{0, 0, 0, 9}));
}

// Rows, columns and delays come from the manifest as any 32-bit number: the
// frame count stops at the largest cel grid an image can have (2^24 a side),
// the ping-pong map is built for that many, and totals stop at the largest time.
TEST(AnimInfoTest, EnormousCountsAndDelaysStayBounded) {
  constexpr int kMax = 1 << 24;
  AnimInfo loop;
  loop.mAnimType = AnimType_Loop;
  loop.mFrameDelay = INT32_MAX;
  loop.Compute(INT32_MAX, 0, 0);
  EXPECT_EQ(loop.mFrameCount, kMax);
  EXPECT_EQ(loop.mTotalAnimTime, INT32_MAX);
  EXPECT_TRUE(loop.mPerFrameDelay.empty());

  AnimInfo ends;
  ends.mAnimType = AnimType_Once;
  ends.mFrameDelay = 1000;
  ends.Compute(INT32_MAX, INT32_MAX, INT32_MAX);
  ASSERT_EQ(ends.mPerFrameDelay.size(), static_cast<size_t>(kMax));
  EXPECT_EQ(ends.mPerFrameDelay.front(), INT32_MAX);
  EXPECT_EQ(ends.mPerFrameDelay.back(), INT32_MAX);
  EXPECT_EQ(ends.mPerFrameDelay[1], 1000);
  EXPECT_EQ(ends.mTotalAnimTime, INT32_MAX);

  AnimInfo pingPong;  // 2n - 2 would not fit an int for n above 2^30
  pingPong.mAnimType = AnimType_PingPong;
  pingPong.Compute(INT32_MAX / 2 + 2, 0, 0);
  ASSERT_EQ(pingPong.mFrameMap.size(), static_cast<size_t>(2 * kMax - 2));
  EXPECT_EQ(pingPong.mFrameCount, 2 * kMax - 2);
  EXPECT_EQ(pingPong.mFrameMap[kMax - 1], kMax - 1);
  EXPECT_EQ(pingPong.mFrameMap[kMax], kMax - 2);
  EXPECT_EQ(pingPong.mFrameMap.back(), 1);
  EXPECT_EQ(pingPong.mTotalAnimTime, 2 * kMax - 2);
}
