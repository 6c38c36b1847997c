// The jigsaw and balance level files: their attributes and defaults, the
// balance items (skipped without weight, image or text, or with a picture
// that does not load), their texts from the string table, and reading that
// stops at the end of the items or at broken XML.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "game/balance/BalanceLevel.h"
#include "game/puzzle/PuzzleLevel.h"
#include "graphics/DDImage.h"
#include "resources/StringManager.h"

using namespace Kite;

namespace {

bool Read(GameLevel& level, const std::string& text) { return level.LoadFromMemory(text.data(), text.size(), "test.xml"); }

TEST(PuzzleLevelTest, ReadsPictureTaskAndGrid) {
  PuzzleLevel level;
  ASSERT_TRUE(Read(level, R"(<level image="data/images/puzzle/a.png" task="IDS_TASK" cols="4" rows="3" fixs="2"
                           other="1"><pieces cols="9"/></level>)"));
  EXPECT_EQ(level.image, "data/images/puzzle/a.png");
  EXPECT_EQ(level.task, "IDS_TASK");
  EXPECT_EQ(level.cols, 4);
  EXPECT_EQ(level.rows, 3);
  EXPECT_EQ(level.fixs, 2);
  // A new file starts from the defaults; a number that is none reads 0.
  ASSERT_TRUE(Read(level, R"(<level rows="x" fixs="-2"/>)"));
  EXPECT_EQ(level.image, "");
  EXPECT_EQ(level.task, "");
  EXPECT_EQ(level.cols, 5);
  EXPECT_EQ(level.rows, 0);
  EXPECT_EQ(level.fixs, -2);
  EXPECT_FALSE(level.Load("data/levels/puzzle/no_such_level.xml"));
}

// Items whose picture names a known file get a small picture; others none.
class TestBalanceLevel : public BalanceLevel {
 public:
  std::shared_ptr<DDImage> LoadItemImage(const std::string& path) override {
    ++loads;
    if (path.rfind("ok", 0) != 0) return nullptr;
    auto image = std::make_shared<DDImage>();
    image->Create(4, 4);
    image->SetFilePath(path);
    return image;
  }
  int loads = 0;
};

class BalanceLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strings = std::make_unique<StringManager>();
    strings->SetString("IDS_APPLE", L"Äpfel");
    strings->SetString("IDS_PEAR", L"Pear");
  }
  void TearDown() override {
    strings.reset();
    StringManager::reset_instance();
  }
  std::unique_ptr<StringManager> strings;
};

TEST_F(BalanceLevelTest, ReadsTheItemsThatHaveWeightImageAndText) {
  TestBalanceLevel level;
  ASSERT_TRUE(Read(level, R"(<level task="IDS_TASK" list_item_count="3">
      <items>
        <item weight="3" image="ok_apple.png" text="IDS_APPLE"/>
        <item weight="7.5" image="ok_pear.png" text="IDS_PEAR"/>
        <item image="ok_a.png" text="IDS_PEAR"/>
        <item weight="4" text="IDS_PEAR"/>
        <item weight="4" image="ok_b.png"/>
        <item weight="4" image="broken.png" text="IDS_PEAR"/>
        <note weight="4" image="ok_c.png" text="IDS_PEAR"/>
        <item weight="heavy" image="ok_d.png" text="IDS_NONE"/>
      </items>
      <item weight="9" image="ok_e.png" text="IDS_PEAR"/>
    </level>)"));
  EXPECT_EQ(level.task, "IDS_TASK");
  EXPECT_EQ(level.listItemCount, 3);
  ASSERT_EQ(level.items.size(), 3u);
  EXPECT_EQ(level.items[0]->weight, 3.0f);
  EXPECT_EQ(level.items[0]->text, L"Äpfel");
  EXPECT_EQ(level.items[0]->image->mFilePath, "ok_apple.png");
  EXPECT_FALSE(level.items[0]->used);
  EXPECT_EQ(level.items[1]->weight, 7.5f);
  EXPECT_EQ(level.items[1]->text, L"Pear");
  // A weight that is no number weighs nothing; a key the table lacks gives no text.
  EXPECT_EQ(level.items[2]->weight, 0.0f);
  EXPECT_EQ(level.items[2]->text, L"");
  EXPECT_EQ(level.loads, 3 + 1 + 0) << "only complete items load a picture";
}

TEST_F(BalanceLevelTest, ReloadingStartsAfreshAndBrokenXmlKeepsWhatWasRead) {
  TestBalanceLevel level;
  ASSERT_TRUE(Read(level, R"(<level list_item_count="2"><items><item weight="1" image="ok" text="IDS_PEAR"/></items></level>)"));
  ASSERT_EQ(level.items.size(), 1u);
  std::weak_ptr<BalanceLevelItem> old = level.items[0];
  ASSERT_TRUE(Read(level, R"(<level><items><item weight="2" image="ok" text="IDS_PEAR"/><item weight="5" <</items>)"));
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(level.listItemCount, 5);
  ASSERT_EQ(level.items.size(), 1u);
  EXPECT_EQ(level.items[0]->weight, 2.0f);
}

TEST_F(BalanceLevelTest, ThePictureLoaderReadsImageFilesWithoutAnApplication) {
  BalanceLevel level;
  EXPECT_EQ(level.LoadItemImage("no/such/picture.png"), nullptr);
  auto board = level.LoadItemImage(std::string(KITE_TEST_DATA) + "/board_quad.png");
  ASSERT_NE(board, nullptr);
  EXPECT_GT(board->GetWidth(), 0);
}

}  // namespace
