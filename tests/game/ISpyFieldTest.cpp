// The hidden-object field: the level file with its resource group, grouping
// by localised names, the sought groups, presses tested by rectangle and
// picture alpha, hints, retired groups and the group unloaded again; and
// the hidden-object element's attributes, wobble and drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/TestImages.h"
#include "ISpyTestApp.h"
#include "game/ispy/ISpyField.h"
#include "graphics/Graphics.h"
#include "ui/ImageWidget.h"
#include "ui/ResourceLookup.h"
#include "util/Random.h"

using namespace Kite;

namespace {

class Recorder : public ISpyFieldListener {
 public:
  std::vector<std::string> log;
  std::vector<ISpyElementWidget*> elements;
  void OnGroupEvent(int32_t event, ISpyField*, ISpyGroup* group) override {
    log.push_back("group " + std::to_string(event) + " " + Narrow(group->name));
  }
  void OnElementEvent(int32_t event, ISpyField* field, ISpyElementWidget* element) override {
    // The element is still readable, and already off the field when found.
    log.push_back("element " + std::to_string(event) + " " + element->name +
                  (element->parent == field ? " on" : " off"));
    elements.push_back(element);
  }
  void OnMiss(int32_t event, ISpyField*, int32_t x, int32_t y) override {
    log.push_back("miss " + std::to_string(event) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  static std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
};

// Cups: two objects under two keys with the same text; the key, the bell and
// the lamp one each; a bonus, a decoy, a hidden cup, one object with a key
// the string table lacks, and a decoration.
const char* const kLevel = R"(<?xml version="1.0"?>
<Body ResourceGroup="IspyTest">
 <Level Image="IMAGE_SCENE" Position="10 20" Size="64 48" ActiveElementMax="3" TaskText="Find them">
  <Image Name="deco" Image="IMAGE_ODD" Position="0 0" Size="21 11"/>
  <ISpyElement Name="cup1" Image="IMAGE_CUP" ObjectName="IDS_CUP" Position="0 0" Size="20 10"/>
  <SoughtObject Name="cup2" Image="IMAGE_CUP" ElementName="IDS_CUP_TOO" Position="30 0" Size="20 10"/>
  <ISpyElement Name="key" Image="IMAGE_ODD" ObjectName="IDS_KEY" Position="0 20" Size="21 11"/>
  <ISpyElement Name="bell" Image="IMAGE_ODD" ObjectName="IDS_BELL" Position="30 20" Size="21 11"/>
  <ISpyElement Name="nokey" Image="IMAGE_ODD" ObjectName="IDS_MISSING" Position="0 36" Size="21 11"/>
  <ISpyElement Name="bonus" Image="IMAGE_ODD" ElementType="1" ElementData="0x10" Position="40 36" Size="21 11"/>
  <ISpyElement Name="decoy" Image="IMAGE_ODD" ElementType="7" Position="40 36" Size="21 11" Visible="0"/>
  <ISpyElement Name="hidden" Image="IMAGE_CUP" ObjectName="IDS_CUP" Position="0 0" Size="20 10" Visible="0"/>
 </Level>
 <Other><ISpyElement Name="outside"/></Other>
</Body>)";

class ISpyFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Start();
    SeedRandom(1234);
    field = new ISpyField();
    field->listener = &recorder;
  }
  void TearDown() override {
    delete field;
    env.Stop();
  }
  bool Load(const std::string& text) { return field->LoadLevelFromMemory(text.data(), text.size(), "level.xml"); }
  ISpyElementWidget* Element(const std::string& elementName) {
    return dynamic_cast<ISpyElementWidget*>(field->FindChild(elementName));
  }
  std::vector<std::string> GroupNames() {
    std::vector<std::string> names;
    for (const auto& [groupName, group] : field->Groups()) names.push_back(Recorder::Narrow(groupName));
    return names;
  }

  ispytest::IspyApp env;
  Recorder recorder;
  ISpyField* field = nullptr;
};

TEST_F(ISpyFieldTest, LoadsTheLevelItsGroupAndItsGroupsByName) {
  ASSERT_TRUE(Load(kLevel));
  EXPECT_TRUE(IsResourceGroupLoaded("IspyTest"));
  EXPECT_EQ(field->ResourceGroupName(), "IspyTest");
  // The Level element's attributes: the scene picture, place and size, and
  // what no class takes as user attributes.
  EXPECT_EQ(field->image, LookupImage("IMAGE_SCENE"));
  EXPECT_EQ(field->x, 10);
  EXPECT_EQ(field->width, 64);
  EXPECT_EQ(field->GetUserAttr("TaskText", ""), "Find them");
  EXPECT_EQ(field->ActiveMax(), 3);
  // Every widget of the level is a child, the decoration included; the
  // element outside Level is not read.
  EXPECT_EQ(field->children.size(), 9u);
  EXPECT_EQ(field->FindChild("outside"), nullptr);
  // Groups by text, in name order: the missing key gives the empty name.
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"", "Bell", "Cup", "Key"}));
  ISpyGroup* cups = field->FindGroup(L"Cup");
  ASSERT_NE(cups, nullptr);
  ASSERT_EQ(cups->elements.size(), 2u);
  EXPECT_EQ(cups->elements[0], Element("cup1"));
  EXPECT_EQ(cups->elements[1], Element("cup2"));
  EXPECT_EQ(cups->remaining, 2);
  EXPECT_EQ(Element("cup1")->group, cups);
  // Bonus, decoy and hidden cup stay ungrouped; five objects count.
  EXPECT_EQ(Element("bonus")->group, nullptr);
  EXPECT_EQ(Element("bonus")->elementData, 16);
  EXPECT_EQ(Element("bonus")->elementType, 1);
  EXPECT_EQ(Element("decoy")->group, nullptr);
  EXPECT_EQ(Element("hidden")->group, nullptr);
  EXPECT_EQ(field->CountRemaining(), 5);
  EXPECT_TRUE(recorder.log.empty());
  // Elements are kind 19, not hit by the mouse themselves, and not clipped.
  EXPECT_EQ(Element("key")->kind, 19);
  EXPECT_FALSE(Element("key")->mouseVisible);
  EXPECT_FALSE(Element("key")->clips);
  EXPECT_EQ(Element("key")->srcRect.width, 21);

  // Unloading gives the group back once; the pictures are no longer used.
  EXPECT_TRUE(field->UnloadResources());
  EXPECT_FALSE(IsResourceGroupLoaded("IspyTest"));
  EXPECT_EQ(field->image, nullptr);
  EXPECT_EQ(Element("key")->image, nullptr);
  EXPECT_FALSE(field->UnloadResources());
}

TEST_F(ISpyFieldTest, ALoadReplacesEverythingAndAFailedOneLeavesTheFieldEmpty) {
  ASSERT_TRUE(Load(kLevel));
  field->ActivateGroups();
  ASSERT_TRUE(Load(R"(<Body><Level ActiveElementMax="1"><ISpyElement Name="a" Image="IMAGE_ODD" ObjectName="IDS_KEY"/></Level></Body>)"));
  EXPECT_EQ(field->children.size(), 1u);
  EXPECT_EQ(field->GetUserAttr("TaskText", "none"), "none");
  EXPECT_EQ(GroupNames(), std::vector<std::string>{"Key"});
  EXPECT_TRUE(field->ActiveGroups().empty());
  // A level without a resource group keeps the one recorded before.
  EXPECT_EQ(field->ResourceGroupName(), "IspyTest");

  EXPECT_FALSE(field->LoadLevel("data/levels/ispy/none.xml"));
  EXPECT_TRUE(field->children.empty());
  EXPECT_TRUE(field->Groups().empty());
  EXPECT_EQ(field->ActiveMax(), 0);
  EXPECT_EQ(field->CountRemaining(), 0);
}

TEST_F(ISpyFieldTest, ActivatesGroupsUpToTheMaximum) {
  struct Case {
    const char* max;
    size_t active;
    bool first;
  };
  // Four groups in the level. A maximum that would list nothing (none, not
  // a number, 0 or below) lists one group at a time.
  for (const Case& c : {Case{"3", 3, true}, Case{"5", 4, true}, Case{"0", 1, true}, Case{"", 1, true},
                        Case{"0x2", 2, true}, Case{"2147483647", 4, true}, Case{"-2147483648", 1, true},
                        Case{"lots", 1, true}}) {
    std::string text = kLevel;
    text.replace(text.find("ActiveElementMax=\"3\""), 20, std::string("ActiveElementMax=\"") + c.max + "\"");
    recorder.log.clear();
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(field->ActivateGroups(), c.first) << c.max;
    EXPECT_EQ(field->ActiveGroups().size(), c.active) << c.max;
    EXPECT_EQ(recorder.log.size(), c.active) << c.max;
    for (ISpyGroup* group : field->ActiveGroups()) {
      EXPECT_TRUE(group->active);
      for (ISpyElementWidget* element : group->elements) EXPECT_TRUE(element->IsSought());
    }
    // Nothing more to add.
    if (c.active > 0) {
      EXPECT_FALSE(field->ActivateGroups()) << c.max;
    }
  }
}

TEST_F(ISpyFieldTest, PressesHitSoughtObjectsByRectangleAndAlpha) {
  std::string text = kLevel;
  text.replace(text.find("ActiveElementMax=\"3\""), 20, "ActiveElementMax=\"4\"");
  ASSERT_TRUE(Load(text));
  ASSERT_TRUE(field->ActivateGroups());
  recorder.log.clear();

  // cup1 lies at (0, 0) under nothing: its left half is transparent, so a
  // press there finds the decoration below it ignored and misses.
  field->MouseDown(5, 5, 0, 1);
  // Alpha 15 misses, 16 hits.
  field->MouseDown(10, 0, 0, 1);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"miss 3 5,5", "miss 3 10,0"}));
  recorder.log.clear();
  field->MouseDown(11, 0, 0, 1);
  EXPECT_EQ(recorder.log, std::vector<std::string>{"element 2 cup1 off"});
  EXPECT_EQ(field->FindChild("cup1"), nullptr);
  EXPECT_FALSE(recorder.elements.back()->visible);
  ISpyGroup* cups = field->FindGroup(L"Cup");
  ASSERT_EQ(cups->elements.size(), 1u);
  // Still to be delivered: the screen counts it down when it arrives.
  EXPECT_EQ(cups->remaining, 2);
  field->DecrementRemaining(cups);
  EXPECT_EQ(cups->remaining, 1);

  // The right and bottom edges are outside: cup2 spans x 30..49, y 0..9.
  recorder.log.clear();
  field->MouseDown(50, 5, 0, 1);
  field->MouseDown(45, 10, 0, 1);
  field->MouseDown(49, 9, 0, 1);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"miss 3 50,5", "miss 3 45,10", "element 2 cup2 off"}));

  // The hidden cup at (0, 0) never answers; the bonus under the invisible
  // decoy answers although it is never sought.
  recorder.log.clear();
  field->MouseDown(15, 5, 0, 1);
  field->MouseDown(45, 40, 0, 1);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"miss 3 15,5", "element 2 bonus off"}));
}

TEST_F(ISpyFieldTest, ObjectsOfGroupsNotSoughtMissAndOtherKindsAnswerAlways) {
  std::string text = R"(<Body ResourceGroup="IspyTest"><Level ActiveElementMax="1">
    <ISpyElement Name="cup" Image="IMAGE_CUP" ObjectName="IDS_CUP" Position="0 0" Size="20 10"/>
    <ISpyElement Name="key" Image="IMAGE_ODD" ObjectName="IDS_KEY" Position="0 20" Size="21 11"/>
    <ISpyElement Name="decoy" Image="IMAGE_ODD" ElementType="-3" Position="30 20" Size="21 11"/>
    <ISpyElement Name="blank" ObjectName="IDS_BELL" Image="IMAGE_NONE" Position="30 0" Size="21 11"/>
    <ISpyElement Name="off" ObjectName="IDS_LAMP" Image="IMAGE_ODD" Position="0 40" Size="21 11" Disabled="1"/>
  </Level></Body>)";
  ASSERT_TRUE(Load(text));
  // Nothing sought yet: the key misses, the decoy answers.
  field->MouseDown(5, 25, 0, 1);
  field->MouseDown(35, 25, 0, 1);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"miss 3 5,25", "element 2 decoy off"}));
  // Groups: Bell (image missing), Cup, Key, Lamp; seek them all.
  std::string all = text;
  all.replace(all.find("ActiveElementMax=\"1\""), 20, "ActiveElementMax=\"9\"");
  ASSERT_TRUE(Load(all));
  field->ActivateGroups();
  recorder.log.clear();
  // An element without a picture is never hit.
  EXPECT_EQ(Element("blank")->image, nullptr);
  field->MouseDown(35, 5, 0, 1);
  EXPECT_EQ(recorder.log, std::vector<std::string>{"miss 3 35,5"});
}

// A level may give an element any position and size: the rectangle test
// works on the true right and bottom edges, however far out they lie.
TEST_F(ISpyFieldTest, PressesHitElementsWhoseEdgesLieBeyondTheIntegerRange) {
  ASSERT_TRUE(Load(R"(<Body ResourceGroup="IspyTest"><Level>
    <ISpyElement Name="wide" Image="IMAGE_ODD" ElementType="7" Position="30 0" Size="2147483647 11"/>
    <ISpyElement Name="tall" Image="IMAGE_ODD" ElementType="7" Position="0 2147483000" Size="21 2147483647"/>
  </Level></Body>)"));
  field->MouseDown(2147483647, 5, 0, 1);
  field->MouseDown(45, 5, 0, 1);
  field->MouseDown(15, 2147483005, 0, 1);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"miss 3 2147483647,5", "element 2 wide off", "element 2 tall off"}));
}

TEST_F(ISpyFieldTest, HintsShakeOnlySoughtObjects) {
  ASSERT_TRUE(Load(R"(<Body ResourceGroup="IspyTest"><Level ActiveElementMax="1">
    <ISpyElement Name="cup" Image="IMAGE_CUP" ObjectName="IDS_CUP" Position="0 0" Size="20 10"/>
    <ISpyElement Name="key" Image="IMAGE_ODD" ObjectName="IDS_KEY" Position="0 20" Size="21 11"/>
  </Level></Body>)"));
  EXPECT_FALSE(field->ShowHint());
  ASSERT_TRUE(field->ActivateGroups());
  ISpyGroup* sought = field->ActiveGroups().front();
  ISpyElementWidget* target = sought->elements.front();
  for (int i = 0; i < 10; ++i) {
    recorder.log.clear();
    ASSERT_TRUE(field->ShowHint());
    EXPECT_EQ(recorder.log, std::vector<std::string>{"element 1 " + target->name + " on"});
  }
  EXPECT_TRUE(target->wobble.is_running());
  // The wobble turns the picture and comes back to rest after 2 s.
  target->UpdateF(50.0f);  // 500 ms
  EXPECT_NE(target->matrix.m[0][1], 0.0f);
  for (int i = 0; i < 200; ++i) target->UpdateF(1.0f);
  EXPECT_FALSE(target->wobble.is_running());
  EXPECT_FLOAT_EQ(target->matrix.m[0][1], 0.0f);
  EXPECT_FLOAT_EQ(target->matrix.m[0][2], static_cast<float>(target->srcRect.width / 2));

  // Its last object found: the hint has nothing to shake in that group and
  // says so, even though the other group has an object.
  field->MouseDown(target->x + target->width - 1, target->y + 1, 0, 1);
  ASSERT_TRUE(sought->elements.empty());
  EXPECT_FALSE(field->ShowHint());
}

TEST_F(ISpyFieldTest, RetiresOnlyAnEmptySoughtGroup) {
  ASSERT_TRUE(Load(R"(<Body ResourceGroup="IspyTest"><Level ActiveElementMax="1">
    <ISpyElement Name="cup" Image="IMAGE_CUP" ObjectName="IDS_CUP" Position="0 0" Size="20 10"/>
    <ISpyElement Name="key" Image="IMAGE_ODD" ObjectName="IDS_KEY" Position="0 20" Size="21 11"/>
  </Level></Body>)"));
  ASSERT_TRUE(field->ActivateGroups());
  ISpyGroup* sought = field->ActiveGroups().front();
  ISpyGroup* other = sought->name == L"Cup" ? field->FindGroup(L"Key") : field->FindGroup(L"Cup");
  EXPECT_FALSE(field->RetireGroup(sought));  // still has its object
  ISpyElementWidget* element = sought->elements.front();
  field->MouseDown(element->x + element->width - 1, element->y + 1, 0, 1);
  EXPECT_FALSE(field->RetireGroup(other));  // not sought
  EXPECT_TRUE(field->RetireGroup(sought));
  EXPECT_EQ(field->Groups().size(), 1u);
  EXPECT_TRUE(field->ActiveGroups().empty());
  recorder.log.clear();
  EXPECT_TRUE(field->ActivateGroups());
  EXPECT_EQ(recorder.log.size(), 1u);
  EXPECT_EQ(field->ActiveGroups().front(), other);
}

TEST_F(ISpyFieldTest, DamagedLevelsLoadWhatTheyHold) {
  struct Case {
    const char* text;
    size_t children;
    size_t groups;
  };
  ASSERT_TRUE(LoadResourceGroup("IspyTest"));
  testing::internal::CaptureStderr();
  for (const Case& c : {
           // No groups at all.
           Case{"<Body><Level ActiveElementMax=\"4\"/></Body>", 0, 0},
           // An unknown element: what it holds stands in Level.
           Case{"<Body><Level><Shelf><ISpyElement Image=\"IMAGE_ODD\" ObjectName=\"IDS_KEY\"/></Shelf></Level></Body>",
                1, 1},
           // Cut short: what was read stays.
           Case{"<Body><Level><ISpyElement Image=\"IMAGE_ODD\" ObjectName=\"IDS_KEY\"/><ISpyElement "
                "ObjectName=\"IDS_CUP\"",
                1, 1},
           // No Body.
           Case{"<Level><ISpyElement Image=\"IMAGE_ODD\" ObjectName=\"IDS_KEY\"/></Level>", 0, 0},
           // Not XML.
           Case{"\x01\x02 garbage <<<", 0, 0},
           Case{"", 0, 0},
       }) {
    EXPECT_TRUE(Load(c.text)) << c.text;
    EXPECT_EQ(field->children.size(), c.children) << c.text;
    EXPECT_EQ(field->Groups().size(), c.groups) << c.text;
  }
  testing::internal::GetCapturedStderr();
}

// What would keep a level from ever being won is said with the level's file:
// a resource group the manifest does not name, an object without a picture
// (left out, so that the others can be found), a maximum that lists nothing
// (one name is listed at a time) and a level with nothing to find.
TEST_F(ISpyFieldTest, WhatWouldKeepALevelFromEndingIsSaidWithItsFile) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> says;
    std::vector<std::string> groups;
    size_t sought;
  };
  std::string noMaximum = kLevel;
  noMaximum.replace(noMaximum.find("ActiveElementMax=\"3\""), 20, "ActiveElementMax=\"0\"");
  const Case cases[] = {
      {"an unknown group",
       R"(<Body ResourceGroup="Nowhere"><Level ActiveElementMax="2">
            <ISpyElement Name="cup1" Image="IMAGE_CUP" ObjectName="IDS_CUP"/></Level></Body>)",
       {"'Nowhere' is not in the resource manifest", "'cup1' has no picture", "has no object to find"},
       {},
       0},
      {"a picture missing",
       R"(<Body ResourceGroup="IspyTest"><Level ActiveElementMax="2">
            <ISpyElement Name="cup1" Image="IMAGE_CUP" ObjectName="IDS_CUP"/>
            <ISpyElement Name="lamp" Image="IMAGE_LAMP" ObjectName="IDS_LAMP"/></Level></Body>)",
       {"'lamp' has no picture and is left out"},
       {"Cup"},
       1},
      {"ActiveElementMax 0", noMaximum, {"ActiveElementMax '0' lists nothing"}, {"", "Bell", "Cup", "Key"}, 1},
      {"nothing to find",
       R"(<Body ResourceGroup="IspyTest"><Level ActiveElementMax="2">
            <ISpyElement Name="gem" Image="IMAGE_ODD" ElementType="1" ElementData="14"/></Level></Body>)",
       {"has no object to find"},
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnloadResourceGroup("IspyTest");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Load(c.text));
    const std::string said = testing::internal::GetCapturedStderr();
    for (const std::string& words : c.says) {
      EXPECT_NE(said.find("'level.xml': "), std::string::npos) << said;
      EXPECT_NE(said.find(words), std::string::npos) << said;
    }
    EXPECT_EQ(GroupNames(), c.groups);
    field->ActivateGroups();
    EXPECT_EQ(field->ActiveGroups().size(), c.sought);
    EXPECT_EQ(field->CountRemaining(), static_cast<int32_t>(c.groups.size() == 4 ? 5 : c.groups.size()));
  }
}

TEST_F(ISpyFieldTest, ElementColoursAndNumbers) {
  ASSERT_TRUE(Load(R"(<Body ResourceGroup="IspyTest"><Level>
    <ISpyElement Name="six" ImageColor="FF8000" ElementType="x" ElementData="12z"/>
    <ISpyElement Name="eight" ImageColor="0x80FF8000" ElementType="1"/>
    <ISpyElement Name="plain"/>
  </Level></Body>)"));
  // Colours are AARRGGBB: six digits leave the alpha 0.
  EXPECT_EQ(Element("six")->tint, Color(0xFF, 0x80, 0x00, 0x00));
  EXPECT_EQ(Element("six")->elementType, 0);
  EXPECT_EQ(Element("six")->elementData, 0);
  EXPECT_EQ(Element("eight")->tint, Color(0xFF, 0x80, 0x00, 0x80));
  EXPECT_EQ(Element("plain")->tint, Color::White);
}

TEST_F(ISpyFieldTest, ElementsTurnAboutTheirCentreAndEvenCelsMoveHalfAPixel) {
  ASSERT_TRUE(Load(R"(<Body ResourceGroup="IspyTest"><Level>
    <ISpyElement Name="even" Image="IMAGE_CUP" Position="0 0" Size="20 10"/>
    <ISpyElement Name="odd" Image="IMAGE_ODD" Position="0 0" Size="21 11"/>
  </Level></Body>)"));
  KiteTest::RecordingImage dest(100, 100);
  Graphics g(&dest);
  Element("even")->Draw(&g);
  Element("odd")->Draw(&g);
  ASSERT_EQ(dest.calls.size(), 2u);
  // Both through a matrix that puts the cel's centre at its half size, so
  // the picture lies at the widget's top-left; the even cel by -0.5 more.
  EXPECT_EQ(dest.calls[0].rfind("BltMatrix -0.5,-0.5 ", 0), 0u) << dest.calls[0];
  EXPECT_EQ(dest.calls[1].rfind("BltMatrix 0,0 ", 0), 0u) << dest.calls[1];
  EXPECT_FLOAT_EQ(Element("even")->matrix.m[0][2], 10.0f);
  EXPECT_FLOAT_EQ(Element("even")->matrix.m[1][2], 5.0f);
  EXPECT_FLOAT_EQ(Element("odd")->matrix.m[0][2], 10.0f);
  EXPECT_FLOAT_EQ(Element("odd")->matrix.m[1][2], 5.0f);
  // Without a picture nothing is drawn.
  Element("odd")->image = nullptr;
  Element("odd")->Draw(&g);
  EXPECT_EQ(dest.calls.size(), 2u);
}

}  // namespace
