// The font tool: characters given as UTF-8 come out whole in both forms, and
// in a width table every glyph lies whole inside its own cell (a glyph
// reaching out of its advance, as the hook of a 'j' left of the pen, gets a
// cell that holds it instead of spilling into its neighbour's). What it
// writes is read back by the program's readers.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "TestImages.h"
#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"
#include "platform/MessageBox.h"
#include "../MissingTool.h"

using namespace Kite;

namespace {

const std::string kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int RunTool(const std::vector<std::string>& args) {
  std::string command = KITEFONT_EXE;
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>/dev/null";
  return std::system(command.c_str());
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Coverage of a character as FreeType renders it: bitmap left, width,
// advance and the sum of its coverage.
struct Rendered {
  int left = 0, width = 0, advance = 0;
  long sum = 0, firstColumn = 0;
};

Rendered Render(char32_t c, int pixels) {
  Rendered r;
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) return r;
  if (FT_New_Face(library, kFace.c_str(), 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, 0, pixels);
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
      const FT_Bitmap& b = face->glyph->bitmap;
      r.left = face->glyph->bitmap_left;
      r.width = static_cast<int>(b.width);
      r.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
      for (unsigned y = 0; y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x) {
          const int v = b.buffer[y * b.pitch + x];
          r.sum += v;
          if (x == 0) r.firstColumn += v;
        }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return r;
}

class FontToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kFace)) KITE_TOOL_MISSING() << "no " << kFace;
    dir = KiteTest::TempDir() + "/kitefont";
    std::filesystem::create_directories(dir);
  }
  std::string dir;
};

}  // namespace

TEST_F(FontToolTest, WidthTablesTakeUtf8AndKeepGlyphsInTheirCells) {
  // At 12 pixels the 'j' reaches a pixel left of the pen (its hook) and is
  // wider than its advance; 'i' is its left neighbour.
  const Rendered j = Render(U'j', 12);
  ASSERT_LT(j.left, 0);
  const std::string out = dir + "/table";
  ASSERT_EQ(RunTool({"widthtable", kFace, "12", out, "--chars", "ij\xC3\xA9\xE2\x82\xAC"}), 0);

  // The table names each character once, whole, in UTF-8.
  std::istringstream table(ReadText(out + ".txt"));
  int space = 0, ascent = 0;
  table >> space >> ascent;
  std::vector<std::pair<std::string, int>> rows;
  for (std::string c; table >> c;) {
    int width = 0;
    table >> width;
    rows.push_back({c, width});
  }
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].first, "i");
  EXPECT_EQ(rows[1].first, "j");
  EXPECT_EQ(rows[2].first, "\xC3\xA9");
  EXPECT_EQ(rows[3].first, "\xE2\x82\xAC");
  EXPECT_GT(rows[1].second, j.advance);  // a cell wide enough for the hook
  EXPECT_EQ(rows[0].second, Render(U'i', 12).advance);
  EXPECT_EQ(rows[2].second, Render(U'\u00e9', 12).advance);

  int w = 0, h = 0;
  std::vector<uint32_t> strip;
  ASSERT_TRUE(KiteTest::ReadPng(out + ".png", &w, &h, &strip));
  const char32_t chars[] = {U'i', U'j', U'\u00e9', U'\u20ac'};
  std::vector<int> cellX;
  int x = 0;
  for (const auto& row : rows) cellX.push_back(x), x += row.second;
  EXPECT_EQ(x, w);
  auto columnSum = [&](int cx) {
    long sum = 0;
    for (int y = 0; y < h; ++y) sum += strip[static_cast<size_t>(y) * w + cx] >> 24;
    return sum;
  };
  auto cellSum = [&](size_t k) {
    long sum = 0;
    for (int cx = cellX[k]; cx < cellX[k] + rows[k].second; ++cx) sum += columnSum(cx);
    return sum;
  };
  // Every glyph is whole in its cell: nothing spilled into the 'i' from the
  // 'j' beside it, and the 'j' keeps its hook in the first column of its cell.
  for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(cellSum(k), Render(chars[k], 12).sum) << rows[k].first;
  EXPECT_EQ(columnSum(cellX[1]), j.firstColumn);
  EXPECT_GT(j.firstColumn, 0);

  // The program reads the table back with the accented characters.
  platform::InterceptMessageBoxes(true);
  {
    KiteAppBase app;
    std::unique_ptr<DDImage> image(app.LoadImageFile(out + ".png", true));
    ASSERT_NE(image, nullptr);
    ImageFont font(image.get(), out + ".txt");
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.StringWidth(L"\u00e9\u20ac"), rows[2].second + rows[3].second);
  }
  platform::InterceptMessageBoxes(false);
}

TEST_F(FontToolTest, DescriptorsTakeUtf8Characters) {
  const std::string out = dir + "/desc";
  ASSERT_EQ(RunTool({"descriptor", kFace, "16", out, "--chars", "a\xC3\xA9\xC3\x9F"}), 0);
  const std::string text = ReadText(out + ".txt");
  EXPECT_NE(text.find("Define Chars (\"a\" \"\xC3\xA9\" \"\xC3\x9F\" );"), std::string::npos) << text;
  platform::InterceptMessageBoxes(true);
  {
    KiteAppBase app;
    ImageFont font(&app, out + ".txt");
    ASSERT_TRUE(font.IsLoaded()) << font.mFontData->GetLastError();
    EXPECT_EQ(font.CharWidth(L'\u00e9'), Render(U'\u00e9', 16).advance);
    EXPECT_EQ(font.CharWidth(L'\u00df'), Render(U'\u00df', 16).advance);
  }
  platform::InterceptMessageBoxes(false);
  // Text that is not UTF-8 is refused.
  EXPECT_NE(RunTool({"descriptor", kFace, "16", dir + "/bad", "--chars", "a\xE9"}), 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/bad.txt"));
}

// Numbers that are not whole numbers in range are refused, not read as 0 or
// as their leading digits.
TEST_F(FontToolTest, NumbersThatDoNotParseAreRefused) {
  const struct {
    const char* what;
    std::vector<std::string> extra;  // after the four usual arguments
    const char* pixels;
    bool accepted;
  } cases[] = {
      {"a point size", {"--point-size", "32"}, "16", true},
      {"letters as a point size", {"--point-size", "abc"}, "16", false},
      {"a point size with a tail", {"--point-size", "12pt"}, "16", false},
      {"no point size", {"--point-size", "0"}, "16", false},
      {"a negative point size", {"--point-size", "-4"}, "16", false},
      {"a pixel size with a tail", {}, "16px", false},
      {"letters as a pixel size", {}, "big", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir + "/number";
    std::filesystem::remove(out + ".txt");
    std::vector<std::string> args = {"descriptor", kFace, c.pixels, out};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(RunTool(args) == 0, c.accepted);
    EXPECT_EQ(std::filesystem::exists(out + ".txt"), c.accepted);
  }
}
