// The described widget base: its attribute chain, user attributes, query
// pairs, child lookup, load notification and ownership of children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/WidgetEx.h"

namespace Kite {
namespace {

// Each case starts from x 1, y 2, width 1 and height 2, so a refused value shows up as those
// numbers kept. The numbers are read like atoi: "7px 8q" gives 7 and 8, "a b" gives 0 and 0, and
// "5,6,7" drops the third. A single number or an empty value is refused.
TEST(WidgetExTest, PositionAndSizeReadTwoNumbersLikeAtoi) {
  struct Case {
    const char* value;
    bool ok;
    int32_t x, y;
  } cases[] = {{"10, 20", true, 10, 20}, {"10 20", true, 10, 20}, {"10,20", true, 10, 20},
               {"5,6,7", true, 5, 6},     {"5", false, 1, 2},       {"7px 8q", true, 7, 8},
               {"\t3\t\t4", true, 3, 4},  {"", false, 1, 2},        {"a b", true, 0, 0}};
  // Position and Size share one parser, so each value is checked against both attribute names and
  // must give the same pair.
  for (const Case& c : cases) {
    WidgetEx w;
    w.x = 1, w.y = 2, w.width = 1, w.height = 2;
    EXPECT_EQ(w.SetAttribute("Position", c.value), c.ok) << c.value;
    EXPECT_EQ(w.x, c.x) << c.value;
    EXPECT_EQ(w.y, c.y) << c.value;
    EXPECT_EQ(w.SetAttribute("Size", c.value), c.ok) << c.value;
    EXPECT_EQ(w.width, c.x) << c.value;
    EXPECT_EQ(w.height, c.y) << c.value;
  }
  // Only the first 31 characters of the value are split.
  WidgetEx w;
  // Thirty spaces leave only "1" inside the first 31 characters, so a single number is read and
  // the value is refused.
  EXPECT_FALSE(w.SetAttribute("Position", std::string(30, ' ') + "1 2"));
}

// Flags are read as whole integers: "0x0" is accepted as zero and "-3" as true. Words and a
// trailing space ("1 ") are refused and leave the flag as it was. None of these names falls
// through to the user attributes.
TEST(WidgetExTest, FlagAttributesAreStrictIntegers) {
  WidgetEx w;
  EXPECT_FALSE(w.SetAttribute("Visible", "yes"));
  EXPECT_FALSE(w.SetAttribute("Visible", "true"));
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.SetAttribute("Visible", "0x0"));
  EXPECT_FALSE(w.visible);
  EXPECT_TRUE(w.SetAttribute("Clip", "0"));
  EXPECT_FALSE(w.clips);
  EXPECT_TRUE(w.SetAttribute("Disabled", "1"));
  EXPECT_TRUE(w.disabled);
  EXPECT_TRUE(w.SetAttribute("MouseVisible", "0"));
  EXPECT_FALSE(w.mouseVisible);
  EXPECT_TRUE(w.SetAttribute("HasAlpha", "-3"));
  EXPECT_TRUE(w.translucent);
  EXPECT_FALSE(w.SetAttribute("HasAlpha", "1 "));
  EXPECT_TRUE(w.translucent);
  EXPECT_TRUE(w.userAttrs.empty());
}

// ColorN needs at least three numbers; a fourth sets alpha, which otherwise reads 255, and any
// further numbers are ignored. The index must be plain digits after "Color".
TEST(WidgetExTest, ColorAttributesByIndex) {
  WidgetEx w;
  EXPECT_TRUE(w.SetAttribute("Color2", "255,0,0"));
  EXPECT_EQ(w.GetColor(2), Color(255, 0, 0, 255));
  EXPECT_TRUE(w.SetAttribute("Color2", "255,0,x"));
  EXPECT_EQ(w.GetColor(2), Color(255, 0, 0, 255));
  EXPECT_TRUE(w.SetAttribute("Color0", "1 2 3 4 5"));
  EXPECT_EQ(w.GetColor(0), Color(1, 2, 3, 4));
  EXPECT_FALSE(w.SetAttribute("Color3", "255,0"));
  EXPECT_FALSE(w.SetAttribute("Color", "1 2 3"));
  EXPECT_FALSE(w.SetAttribute("ColorA", "1 2 3"));
  EXPECT_FALSE(w.SetAttribute("Color-1", "1 2 3"));
  // A huge index is refused instead of growing the table to match it.
  EXPECT_FALSE(w.SetAttribute("Color2000000000", "1 2 3"));
  // Only indexes 0 and 2 were accepted, so the table holds at most four entries.
  EXPECT_LE(w.colors.size(), 4u);
  EXPECT_TRUE(w.userAttrs.empty());
}

// Names compare with case: "name" is stored as a user attribute, while "Name" sets the widget's
// name.
TEST(WidgetExTest, UnclaimedNamesBecomeUserAttributes) {
  WidgetEx w;
  EXPECT_TRUE(w.SetAttribute("Colour", "red"));
  EXPECT_TRUE(w.SetAttribute("Font", "FONT_X"));
  EXPECT_TRUE(w.SetAttribute("name", "lower"));  // names compare with case
  EXPECT_TRUE(w.SetAttribute("Name", "btnOk"));
  EXPECT_EQ(w.name, "btnOk");
  EXPECT_EQ(w.GetUserAttr("Colour", "?"), "red");
  EXPECT_EQ(w.GetUserAttr("name", "?"), "lower");
  EXPECT_EQ(w.GetUserAttr("Missing", "dflt"), "dflt");
  // An empty value still counts as present until it is removed; a second removal reports false.
  w.SetUserAttr("Empty", "");
  EXPECT_TRUE(w.IsUserAttr("Empty"));
  EXPECT_TRUE(w.RemoveUserAttr("Empty"));
  EXPECT_FALSE(w.RemoveUserAttr("Empty"));
  w.ClearUserAttrs();
  EXPECT_FALSE(w.IsUserAttr("Font"));
}

// Empty segments between '&' are skipped, and a pair without '=' is not stored. Only the first '='
// splits, so "c" gets "x=y", an empty key is allowed and "%20" stays as written. Attributes set
// before the call are kept.
TEST(WidgetExTest, QueryStringStoresPairsWithoutDecoding) {
  WidgetEx w;
  w.SetUserAttr("old", "kept");
  EXPECT_TRUE(w.ApplyQueryString("&&a=1&&b&c=x=y&=z&t=IDS_X%20"));
  EXPECT_EQ(w.GetUserAttr("a", "?"), "1");
  EXPECT_EQ(w.GetUserAttr("c", "?"), "x=y");
  EXPECT_EQ(w.GetUserAttr("", "?"), "z");
  EXPECT_EQ(w.GetUserAttr("t", "?"), "IDS_X%20");
  EXPECT_FALSE(w.IsUserAttr("b"));
  EXPECT_EQ(w.GetUserAttr("old", "?"), "kept");
  EXPECT_FALSE(w.ApplyQueryPair("b"));
  EXPECT_TRUE(w.ApplyQueryString(""));
}

// Writes its deletion, its own load and each child's load into a shared log, so the tests can
// check call order.
class LoggingWidget : public WidgetEx {
 public:
  LoggingWidget(std::vector<std::string>* log, std::string n) : mLog(log) { name = std::move(n); }
  ~LoggingWidget() override { mLog->push_back("delete " + name); }
  void OnLoaded() override { mLog->push_back("loaded " + name); }
  void OnChildLoaded(WidgetEx* child) override { mLog->push_back(name + " got " + child->name); }

 private:
  std::vector<std::string>* mLog;
};

// FindChild looks only at direct children, takes the first match in the order they were added and
// compares with case.
TEST(WidgetExTest, FindChildNotifyAndOwnership) {
  std::vector<std::string> log;
  auto* root = new LoggingWidget(&log, "root");
  auto* a = new LoggingWidget(&log, "a");
  auto* b = new LoggingWidget(&log, "b");
  auto* grand = new LoggingWidget(&log, "grand");
  auto* plain = new Widget();  // children added by code need not be described
  root->AddWidget(plain);
  root->AddWidget(a);
  root->AddWidget(b);
  a->AddWidget(grand);
  auto* twin = new LoggingWidget(&log, "a");
  root->AddWidget(twin);

  EXPECT_EQ(root->FindChild("a"), a);  // the first in child order
  EXPECT_EQ(root->FindChild("b"), b);
  EXPECT_EQ(root->FindChild("grand"), nullptr);
  EXPECT_EQ(root->FindChild("A"), nullptr);

  // Each NotifyLoaded runs the widget's own OnLoaded and then its parent's OnChildLoaded. Root has
  // no parent, so its call ends the log.
  grand->NotifyLoaded();
  a->NotifyLoaded();
  root->NotifyLoaded();
  EXPECT_EQ(log, (std::vector<std::string>{"loaded grand", "a got grand", "loaded a", "root got a", "loaded root"}));

  log.clear();
  // A parent logs its deletion before its children go, and the children go depth first in the
  // order they were added.
  delete root;
  // Each widget deletes its own children; the plain widget goes too (ASan checks).
  EXPECT_EQ(log, (std::vector<std::string>{"delete root", "delete a", "delete grand", "delete b", "delete a"}));
}

}  // namespace
}  // namespace Kite
