// The price table, its bundles, the market's supplies and trades.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CampaignFixture.h"

using namespace Kite;

namespace {

// Adds nothing to CampaignFixture; the tests use its prices, market and player, and its
// ReadPrices, which takes the text of a price table.
class PricesTest : public CampaignFixture {};

}  // namespace

TEST_F(PricesTest, BasePricesAndBundlesAreReadFromAnywhereInTheFile) {
  // Only items inside an items list count, at any depth below it, so item 6 under other is kept
  // and item 9 outside is not. Ids may be hex (0x0E is 14), and an id or price that is not a
  // number drops the entry. Bundles are price elements under prices, found inside deep too. Each
  // attribute i<n> gives item n; zeros, non-numbers and other prefixes (ix, j2, i5="z") are
  // skipped.
  ASSERT_TRUE(ReadPrices(
      "<table><items><item id=\"0\" price=\"2\"/><item id=\"0x0E\" price=\"15\"/>"
      "<item id=\"3\" price=\"0\"/><item id=\"4\" price=\"x\"/><item id=\"five\" price=\"9\"/>"
      "<item price=\"9\"/><other><item id=\"6\" price=\"8\"/></other></items>"
      "<item id=\"9\" price=\"99\"/>"  // outside a list
      "<deep><prices><price id=\"wood\" i1=\"5\" i3=\"2\" i4=\"0\" ix=\"7\" j2=\"1\" i5=\"z\"/>"
      "<price id=\"empty\"/><price i1=\"4\"/><price id=\"wood\" i2=\"1\"/></prices></deep></table>"));
  struct Case {
    int32_t item, price;
  };
  // Item 4's price x and the unlisted item 100 both read as 0, the same as the stored 0 of item 3.
  const Case cases[] = {{0, 2}, {14, 15}, {3, 0}, {4, 0}, {6, 8}, {9, 0}, {100, 0}};
  for (const Case& c : cases) EXPECT_EQ(prices->GetPrice(c.item), c.price) << c.item;
  EXPECT_EQ(prices->basePrices.count(3), 0u) << "a price of 0 leaves no entry";

  // The first wood would have given {1:5, 3:2}; only the second's i2 remains, so bundles with a
  // repeated name are not merged.
  EXPECT_EQ(prices->GetBundle("wood"), (ItemMap{{2, 1}})) << "the second wood replaces the first";
  ASSERT_NE(prices->FindBundle("empty"), nullptr) << "a named bundle without entries still exists";
  EXPECT_TRUE(prices->FindBundle("empty")->empty());
  // Two bundles remain, wood and empty; the price with i1 but no id is gone.
  EXPECT_EQ(prices->bundles.size(), 2u) << "a bundle without a name is dropped";
  EXPECT_EQ(prices->GetBundle("Wood", ItemMap{{9, 9}}), (ItemMap{{9, 9}})) << "names compare exactly";

  // A first reading of wood, kept from before: a later file replaces only the
  // bundles it names, and the base prices are those of the later file alone.
  ASSERT_TRUE(ReadPrices("<prices><price id=\"stone\" i1=\"1\"/></prices><items><item id=\"1\" price=\"3\"/></items>"));
  EXPECT_EQ(prices->GetBundle("wood"), (ItemMap{{2, 1}}));
  EXPECT_EQ(prices->GetBundle("stone"), (ItemMap{{1, 1}}));
  // The first file's prices for items 0, 14 and 6 are gone; only item 1 at 3 remains.
  EXPECT_EQ(prices->basePrices, (ItemMap{{1, 3}}));
}

TEST_F(PricesTest, LongNamesAndValuesAreKeptWhole) {
  const std::string name(300, 'n');
  // The attribute name holds 200 zeros before the 1, and the value holds 100 zeros before 42, so
  // both must parse to small numbers however long their text is.
  const std::string text = "<prices><price id=\"" + name + "\" i" + std::string(200, '0') + "1=\"" +
                           std::string(100, '0') + "42\"/></prices>";
  ASSERT_TRUE(ReadPrices(text));
  EXPECT_EQ(prices->GetBundle(name), (ItemMap{{1, 42}}));
  // A 31-byte prefix of the name finds nothing, so the stored name is the whole 300 bytes.
  EXPECT_EQ(prices->FindBundle(name.substr(0, 31)), nullptr);
}

TEST_F(PricesTest, ATableTheParserRefusesIsNotUsed) {
  ASSERT_TRUE(ReadPrices("<prices><price id=\"old\" i1=\"1\"/></prices>"));
  // Broken at the end: nothing read before the break is taken.
  EXPECT_FALSE(ReadPrices("<items><item id=\"1\" price=\"3\"/></items>\n<prices><price id=\"new\" i1=\"2\"/>\n</items>"));
  EXPECT_EQ(prices->FindBundle("new"), nullptr);
  EXPECT_EQ(prices->GetBundle("old"), (ItemMap{{1, 1}}));
  // The refused text's item 1 at 3 is not taken, and the first table had no base prices, so the
  // set stays empty.
  EXPECT_TRUE(prices->basePrices.empty());

  // A file that cannot be opened fails too and leaves the base prices as they were.
  EXPECT_FALSE(prices->Load("no/such/prices.xml"));
  EXPECT_TRUE(prices->basePrices.empty());
}

// A price table that cannot be opened, holds nothing or is cut short is
// said on standard error with its file, instead of leaving every bundle
// empty without a word.
TEST_F(PricesTest, ATableThatIsMissingEmptyOrCutShortIsSaid) {
  ExpectEachSaid({
      {"missing", [&] { return prices->Load("no/such/prices.xml"); }, false,
       "no/such/prices.xml: cannot be opened; every cost, gain and supply is empty\n"},
      {"empty file", [&] { return ReadPrices(""); }, true,
       "prices.xml: names no price and no bundle; every cost, gain and supply is empty\n"},
      {"empty table", [&] { return ReadPrices("<prices>\n</prices>\n"); }, true,
       "prices.xml: names no price and no bundle; every cost, gain and supply is empty\n"},
      {"cut short", [&] { return ReadPrices("<table>\n<prices><price id=\"a\" i1=\"1\"/>\n"); }, false,
       "prices.xml:3: Unexpected End of File: 'prices' Not Closed; the price table is not used\n"},
      {"whole", [&] { return ReadPrices("<prices><price id=\"a\" i1=\"1\"/></prices>"); }, true, ""},
  });
}

TEST_F(PricesTest, LoadReadsAFileAsSingleBytes) {
  const std::string path = ::testing::TempDir() + "prices_latin1.xml";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Byte 0xE9 alone is not valid UTF-8, so the bundle name must come back as that same single
  // byte.
  std::fputs("<prices><price id=\"caf\xE9\" i7=\"3\"/></prices><items><item id=\"7\" price=\"1\"/></items>", f);
  std::fclose(f);
  ASSERT_TRUE(prices->Load(path));
  EXPECT_EQ(prices->GetBundle("caf\xE9"), (ItemMap{{7, 3}}));
  EXPECT_EQ(prices->GetPrice(7), 1);
  std::remove(path.c_str());
}

TEST_F(PricesTest, SuppliesAddNamedBundlesToTheStock) {
  ASSERT_TRUE(ReadPrices("<prices><price id=\"spring\" i1=\"4\" i2=\"-3\"/><price id=\"none\"/></prices>"));
  market->stock = {{2, 3}, {5, 1}};
  EXPECT_TRUE(market->AddSupply("spring"));
  // Spring adds 4 of item 1 and -3 of item 2. 3 - 3 leaves 0, so item 2 goes, item 1 appears at 4,
  // and item 5 is untouched.
  EXPECT_EQ(market->stock, (ItemMap{{1, 4}, {5, 1}})) << "a sum of 0 removes the item";
  // An unknown name and a bundle without entries both report success and change nothing.
  EXPECT_TRUE(market->AddSupply("unknown"));
  EXPECT_TRUE(market->AddSupply("none"));
  EXPECT_EQ(market->stock, (ItemMap{{1, 4}, {5, 1}}));
  market->Reset();
  EXPECT_TRUE(market->stock.empty());
}

TEST_F(PricesTest, TradesMoveItemsAndMoneyBetweenPlayerAndMarket) {
  struct LevelCase {
    int32_t base, level, price;
  };
  // Base 5 gives 10 at level 1, 7 at level 2, and 5 at both level 3 and level 0. Doubling 1 << 30
  // would pass the 32-bit limit, so the result stops at 0x7FFFFFFF.
  const LevelCase levels[] = {{5, 1, 10}, {5, 2, 7}, {5, 3, 5}, {5, 0, 5}, {0, 1, 0}, {1 << 30, 1, 0x7FFFFFFF}};
  for (const LevelCase& c : levels) EXPECT_EQ(Market::LevelPrice(c.base, c.level), c.price) << c.base << " " << c.level;

  player->items = {{7, 25}};
  market->stock = {{2, 4}};
  // Item 7 serves as the money. 25 of it at a price of 7 pays for 3 units (21), fewer than the 10
  // asked and within the market's 4, so the player keeps 4 and the market gains 21.
  EXPECT_EQ(market->Buy(2, 10, 7), 3) << "the money pays for three";
  EXPECT_EQ(player->items, (ItemMap{{2, 3}, {7, 4}}));
  EXPECT_EQ(market->stock, (ItemMap{{2, 1}, {7, 21}}));
  EXPECT_EQ(market->Buy(2, 1, 7), 0) << "less money than one unit";
  EXPECT_EQ(market->Buy(2, 1, 0), 0) << "a price of 0 buys nothing";
  EXPECT_EQ(player->items, (ItemMap{{2, 3}, {7, 4}}));

  market->stock = {{7, 2}};
  // Selling 3 of item 2 at 6 pays the player 18: 4 + 18 = 22. The market's 2 of money falls to 2 -
  // 18 = -16.
  market->Sell(2, 3, 6);
  EXPECT_EQ(player->items, (ItemMap{{7, 22}})) << "selling all of an item leaves no entry";
  EXPECT_EQ(market->stock, (ItemMap{{2, 3}, {7, -16}})) << "the market's money may go below 0";
  market->Sell(4, 2, 0);  // a price of 0 moves no money
  EXPECT_EQ(market->stock, (ItemMap{{2, 3}, {4, 2}, {7, -16}}));
  EXPECT_EQ(player->GetItem(4), 0);
}
