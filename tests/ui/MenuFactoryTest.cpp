// Screens built from their descriptions: attribute order, unknown elements,
// nesting, load announcements, broken, empty and missing files, deep nesting.
#include <cstdio>
#include <fstream>

#include "ScreenFixture.h"
#include "ui/FillWidget.h"
#include "ui/MenuExWidget.h"

namespace Kite {
namespace {

using MenuFactoryTest = ScreenFixture;

TEST_F(MenuFactoryTest, AttributesApplyInNameOrderAndUnknownElementsAreSkipped) {
  MenuWidget* menu = menus->GetMenu("Order");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->name, "Order");  // the description's Name is overwritten
  EXPECT_EQ(menu->GetUserAttr("zeta", "?"), "1");
  EXPECT_EQ(menu->GetUserAttr("Alpha", "?"), "2");
  // Size 0 x 100: the cache gives it the application's size at 0, 0.
  EXPECT_EQ(menu->GetRect(), Rect(0, 0, 800, 600));

  auto* first = dynamic_cast<LogWidget*>(menu->FindChild("first"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->applied,
            (std::vector<std::string>{"Color0=1 2 3", "Image=x", "Name=first", "Size=10 10", "image=lower"}));
  // The child of the misspelt element lands in the screen itself.
  EXPECT_NE(menu->FindChild("adopted"), nullptr);
  EXPECT_EQ(menu->FindChild("skipped"), nullptr);
  // Nested elements of one type nest; the inner end tag does not end the outer.
  WidgetEx* outer = menu->FindChild("outer");
  ASSERT_NE(outer, nullptr);
  WidgetEx* inner = outer->FindChild("inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner->FindChild("innermost"), nullptr);
  EXPECT_EQ(menu->FindChild("innermost"), nullptr);
  auto* fill = dynamic_cast<FillWidget*>(menu->FindChild("fill"));
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->GetRect(), Rect(5, 6, 7, 8));
  EXPECT_EQ(fill->GetColor(0), Color(1, 2, 3, 4));
  EXPECT_EQ(fill->kind, WIDGETKIND_FILL);
}

class OrderMenu : public MenuExWidget {
 public:
  void OnChildLoaded(WidgetEx* child) override { seen.push_back(child->name + ":" + std::to_string(child->children.size())); }
  void OnLoaded() override { seen.push_back("loaded " + std::to_string(children.size())); }
  std::vector<std::string> seen;
};

TEST_F(MenuFactoryTest, ChildrenAreAnnouncedAfterTheirSubtreeAndTheScreenLast) {
  OrderMenu menu;
  ASSERT_TRUE(factory->LoadMenuXml(&menu, "Order"));
  menu.NotifyLoaded();
  EXPECT_EQ(menu.seen, (std::vector<std::string>{"first:0", "adopted:0", "outer:1", "fill:0", "loaded 4"}));
}

TEST_F(MenuFactoryTest, MissingWrongOrBrokenDescriptions) {
  // No file: an empty scripted screen.
  MenuWidget* missing = menus->GetMenu("NoSuchScreen");
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->children.empty());
  EXPECT_NE(dynamic_cast<MenuExWidget*>(missing), nullptr);
  EXPECT_FALSE(factory->LoadMenuXml(missing, "NoSuchScreen"));
  // A root other than "Menu": empty.
  MenuWidget* wrongRoot = menus->GetMenu("Screen");
  ASSERT_NE(wrongRoot, nullptr);
  EXPECT_TRUE(wrongRoot->children.empty());
  // A syntax error: the reading stops there and keeps what came before it,
  // and the screen is built with it; the fault is kept with its file and
  // line, and said once for each screen.
  MenuExWidget partial;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(factory->LoadMenuXml(&partial, "Broken"));
  EXPECT_NE(partial.FindChild("a"), nullptr);
  EXPECT_NE(partial.FindChild("b"), nullptr);
  EXPECT_EQ(partial.FindChild("c"), nullptr);
  const std::string fault = factory->lastFault;
  EXPECT_EQ(fault.rfind("screen description 'screens/Broken.xml': ", 0), 0u) << fault;
  EXPECT_NE(fault.find(" on line 4"), std::string::npos) << fault;
  MenuWidget* broken = menus->GetMenu("Broken");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(menus->FindMenu("Broken"), broken);
  ASSERT_NE(broken->FindChild("b"), nullptr);
  EXPECT_EQ(broken->FindChild("b")->parent, broken);
  EXPECT_EQ(factory->lastFault, fault);
  EXPECT_EQ(factory->EmptyFault("Broken"), "");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, fault + "; the screen keeps the widgets read before it\n");
  // Names are case-sensitive screens of their own.
  EXPECT_NE(menus->GetMenu("order"), menus->GetMenu("Order"));
  // A name the factory refuses gives nothing and caches nothing.
  EXPECT_EQ(menus->GetMenu("Nope"), nullptr);
  EXPECT_EQ(menus->FindMenu("Nope"), nullptr);
}

// A screen whose description cannot be opened, holds no element (an empty
// file, one of a declaration and a comment) or is cut before its first
// widget, is built empty and said the first time with its file; the fade
// curtain and the stamp draw themselves without one and are not said, nor is
// a description with elements but no "Menu".
TEST_F(MenuFactoryTest, AScreenWithoutItsDescriptionIsBuiltEmptyAndSaidOnce) {
  testing::internal::CaptureStderr();
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* name : {"NoSuchScreen", "Empty", "Blank", "CutBare", "FadeCurtainMenu", "StampMenu", "Screen"}) {
      MenuWidget* menu = factory->CreateMenu(name);
      ASSERT_NE(menu, nullptr) << name;
      EXPECT_TRUE(menu->children.empty()) << name;
      factory->DestroyMenu(menu);
    }
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "screen description 'screens/NoSuchScreen.xml': cannot be opened; the screen is built empty\n"
            "screen description 'screens/Empty.xml': Unexpected End of File: No Element on line 1; the screen is "
            "built empty\n"
            "screen description 'screens/Blank.xml': Unexpected End of File: No Element on line 3; the screen is "
            "built empty\n"
            "screen description 'screens/CutBare.xml': Unexpected '<' on line 2; the screen "
            "is built empty\n");
  EXPECT_EQ(factory->EmptyFault("NoSuchScreen"), "screen description 'screens/NoSuchScreen.xml': cannot be opened");
  EXPECT_EQ(factory->EmptyFault("Blank"),
            "screen description 'screens/Blank.xml': Unexpected End of File: No Element on line 3");
  EXPECT_EQ(factory->EmptyFault("CutBare"),
            "screen description 'screens/CutBare.xml': Unexpected '<' on line 2");
  for (const char* name : {"FadeCurtainMenu", "StampMenu", "Screen", "Order"}) EXPECT_EQ(factory->EmptyFault(name), "");
}

TEST_F(MenuFactoryTest, TenThousandNestedElementsNestTwoHundredDeep) {
  const std::string path = "screens/Deep.xml";
  {
    std::ofstream out(path);
    out << "<Menu>";
    for (int i = 0; i < 10000; ++i) out << "<Fill Name=\"f" << i << "\">";
    for (int i = 0; i < 10000; ++i) out << "</Fill>";
    out << "</Menu>";
  }
  MenuWidget* menu = menus->Activate("Deep", false, false);
  std::remove(path.c_str());
  ASSERT_NE(menu, nullptr);
  // Widgets nest 200 deep; what lies further in is read into the deepest one.
  int depth = 0;
  WidgetEx* deepest = nullptr;
  for (WidgetEx* w = menu->FindChild("f0"); w != nullptr;) {
    deepest = w;
    ++depth;
    std::string next = std::to_string(depth);
    next.insert(next.begin(), 'f');
    w = w->FindChild(next);
  }
  EXPECT_EQ(depth, 200);
  ASSERT_NE(deepest, nullptr);
  EXPECT_TRUE(deepest->children.empty());
  Update();
  Draw();
}

}  // namespace
}  // namespace Kite
