// The widget kinds created from a screen description by their element
// names, with their attributes applied, and the screen passing check box
// and slider events to its script.
#include "ScreenFixture.h"
#include "ui/CheckboxExWidget.h"
#include "ui/EditExWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/ProgressExWidget.h"
#include "ui/ScrollbarExWidget.h"
#include "ui/SliderExWidget.h"
#include "ui/TipWidget.h"

namespace Kite {
namespace {

using KindsScreenTest = ScreenFixture;

// Each element of the "Kinds" screen must come out as a widget of the kind its element name calls
// for. The attribute values written on those elements must also be applied to each widget.
TEST_F(KindsScreenTest, ElementsBecomeTheirKindsWithTheirAttributes) {
  MenuWidget* menu = menus->Activate("Kinds", false, false);
  ASSERT_NE(menu, nullptr);
  struct Case {
    const char* name;
    int32_t kind;
  } cases[] = {{"chkMusic", WIDGETKIND_CHECKBOX},  {"prsLoad", WIDGETKIND_PROGRESS}, {"prsGlide", WIDGETKIND_PROGRESSEX},
               {"sldVolume", WIDGETKIND_SLIDER},   {"scbList", WIDGETKIND_SCROLLBAR}, {"edtName", WIDGETKIND_EDIT},
               {"lvwProfiles", WIDGETKIND_LISTVIEW}, {"tipHelp", WIDGETKIND_TIP}};
  // The element name is streamed into every assertion, so a failure names the element it came
  // from.
  for (const Case& c : cases) {
    WidgetEx* w = menu->FindChild(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->kind, c.kind) << c.name;
  }
  // An element named "skipped" gives no child, so FindChild finds nothing.
  EXPECT_EQ(menu->FindChild("skipped"), nullptr);
  auto* box = static_cast<CheckboxExWidget*>(menu->FindChild("chkMusic"));
  // The box reads as checked straight after loading, so its checked state comes from the screen
  // description.
  EXPECT_TRUE(box->IsChecked());
  auto* bar = static_cast<ProgressWidget*>(menu->FindChild("prsLoad"));
  EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
  EXPECT_EQ(bar->split.x, 2 + 24);
  auto* slider = static_cast<SliderExWidget*>(menu->FindChild("sldVolume"));
  EXPECT_EQ(slider->endIndent, 10);
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
  auto* scroll = static_cast<ScrollbarExWidget*>(menu->FindChild("scbList"));
  EXPECT_EQ(scroll->orientation, 3);
  EXPECT_EQ(scroll->maximum, 40);
  auto* edit = static_cast<EditExWidget*>(menu->FindChild("edtName"));
  EXPECT_EQ(edit->leftIndent, 4);
  EXPECT_EQ(edit->textAlignV, -1);
  auto* list = static_cast<ListViewWidget*>(menu->FindChild("lvwProfiles"));
  EXPECT_EQ(list->itemWidth, 190);
  EXPECT_TRUE(list->clips);
  auto* tip = static_cast<TipWidget*>(menu->FindChild("tipHelp"));
  EXPECT_EQ(tip->tipOffset, 3);
  EXPECT_FALSE(tip->visible);
  // The glide bar carries a delta of 0.5, so it covers any distance inside 0..1 in at most two
  // updates. A third update then reports arrival and leaves it resting, which is why Update(3) is
  // enough.
  auto* glide = static_cast<ProgressExWidget*>(menu->FindChild("prsGlide"));
  EXPECT_FLOAT_EQ(glide->delta, 0.5f);
  glide->SetTarget(1.0f);
  Update(3);
  EXPECT_TRUE(glide->IsResting());
  EXPECT_FLOAT_EQ(glide->GetValue(), 1.0f);
}

// Clicks and a key press go through the widget manager. The screen must forward the check box and
// slider listener events to the script as text lines, and key input must reach the focused edit
// field.
TEST_F(KindsScreenTest, TheScreenPassesCheckBoxAndSliderEventsToItsScript) {
  MenuWidget* menu = menus->Activate("Kinds", false, false);
  ASSERT_NE(menu, nullptr);
  Update();
  // The check box at 10,10; the slider bar at 10,80 (200 wide, thumb of no size).
  manager->MouseMove(15, 15);
  manager->MouseDown(15, 15, 1);
  manager->MouseUp(15, 15, 1);
  manager->MouseMove(209, 90);
  manager->MouseDown(209, 90, 1);
  manager->MouseUp(209, 90, 1);
  // Typing goes to the edit field once it has the focus.
  manager->MouseMove(20, 125);
  manager->MouseDown(20, 125, 1);
  manager->MouseUp(20, 125, 1);
  manager->KeyChar(L'K');
  auto* edit = static_cast<EditExWidget*>(menu->FindChild("edtName"));
  EXPECT_EQ(edit->GetText(), L"K");
  // Only the check box and slider events reach the log; the edit field's typing adds nothing to
  // it.
  EXPECT_EQ(ScriptLog("Kinds"), (std::vector<std::string>{"checkbox chkMusic 0", "slider sldVolume 0 0"}));
  auto* slider = static_cast<SliderExWidget*>(menu->FindChild("sldVolume"));
  EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
  // A list filled by code scrolls with the bar it is given.
  auto* list = static_cast<ListViewWidget*>(menu->FindChild("lvwProfiles"));
  auto* scroll = static_cast<ScrollbarExWidget*>(menu->FindChild("scbList"));
  // The list gets its twenty items in code, and only then is the bar attached to it; the Update
  // after that is when the new maximum is checked.
  for (int i = 0; i < 20; ++i) list->AddItem(L"profile", false);
  list->SetVScrollbar(scroll);
  Update();
  // The expected maximum counts the twenty added items at 35 pixels each plus 5, less 200.
  EXPECT_EQ(scroll->maximum, 5 + 20 * 35 - 200);
  // Drawing the whole screen afterwards only has to complete.
  Draw();
}

}  // namespace
}  // namespace Kite
