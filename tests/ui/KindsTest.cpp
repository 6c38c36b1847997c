// Check box, progress bars, slider, scroll bar, edit field and tooltip:
// their states, attributes, drawing and listener events, driven by code and
// through the widget manager's mouse and keyboard, with values out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "KindsFixture.h"
#include "ui/CheckboxExWidget.h"
#include "ui/EditExWidget.h"
#include "ui/ProgressExWidget.h"
#include "ui/ScrollbarExWidget.h"
#include "ui/SliderExWidget.h"
#include "ui/TipWidget.h"

namespace Kite {
namespace {

using kinds_test::BoxFont;
using kinds_test::Canvas;
using kinds_test::CellColor;
using kinds_test::MakeStrip;
using kinds_test::Near;
using kinds_test::ManagerFixture;

// ---------------------------------------------------------------- check box

struct BoxLog : CheckboxExListener {
  // Records every event in order. Each call also checks that the extra argument is 0.
  void OnCheckboxEvent(WidgetEx* box, bool checked, int32_t arg) override {
    EXPECT_EQ(arg, 0);
    events.push_back({box, checked});
  }
  std::vector<std::pair<WidgetEx*, bool>> events;
};

// With a two-cell strip, cell 0 at x 0 serves both unchecked states and cell 1 at x 10 serves both
// checked states. The state number is checked plus 2 for hovering, and disabled is state 4, which
// gets no image.
TEST(CheckboxTest, TwoCellStripServesTheHoveredStatesAndLeavesDisabledBlank) {
  MemoryImage strip;
  MakeStrip(strip, 2, 1, 10, 10);
  CheckboxExWidget box;
  EXPECT_EQ(box.kind, WIDGETKIND_CHECKBOX);
  ASSERT_TRUE(box.SetImages(&strip));
  // The refused null call leaves the strip in place, since the cases below still find it as the
  // image.
  EXPECT_FALSE(box.SetImages(nullptr));
  box.OnLoaded();
  struct Case {
    bool checked, over, disabled;
    int32_t state;
    Image* image;
    int cellX;
  } cases[] = {
      {false, false, false, 0, &strip, 0}, {true, false, false, 1, &strip, 10}, {false, true, false, 2, &strip, 0},
      {true, true, false, 3, &strip, 10},  {true, false, true, 4, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Each case re-enables the box before setting the checked state, so the disabled flag from the
    // last case cannot carry into the next one.
    box.isOver = c.over;
    box.disabled = false;
    box.SetChecked(c.checked, false);
    box.SetDisabled(c.disabled);
    EXPECT_EQ(box.appliedState, c.state);
    EXPECT_EQ(box.image, c.image) << c.state;
    if (c.image != nullptr) {
      EXPECT_EQ(box.srcRect.x, c.cellX) << c.state;
    }
  }
}

// A five-cell strip 8 pixels per cell puts state i at x 8*i. SetStateImage instead uses the whole
// single image as the state's rectangle. It refuses state numbers outside 0..4 and a null image.
TEST(CheckboxTest, FiveCellsGiveEveryStateItsOwnCellAndStateImagesTheWholeImage) {
  MemoryImage strip, single;
  MakeStrip(strip, 5, 1, 8, 8);
  MakeStrip(single, 1, 1, 12, 7);
  CheckboxExWidget box;
  box.SetImages(&strip);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(box.states[i].rect.x, 8 * i);
  EXPECT_TRUE(box.SetStateImage(4, &single));
  EXPECT_EQ(box.states[4].rect, Rect(0, 0, 12, 7));
  EXPECT_FALSE(box.SetStateImage(5, &single));
  EXPECT_FALSE(box.SetStateImage(-1, &single));
  EXPECT_FALSE(box.SetStateImage(0, nullptr));
  // Attributes: an unknown image id is taken for "Image", refused for "Image<n>".
  EXPECT_TRUE(box.SetAttribute("Image", "NoSuchImage"));
  EXPECT_FALSE(box.SetAttribute("Image2", "NoSuchImage"));
  EXPECT_FALSE(box.SetAttribute("Image5", "NoSuchImage"));
  EXPECT_TRUE(box.SetAttribute("ImageStretch", "1"));
  EXPECT_TRUE(box.IsChecked());
}

// The second argument of SetChecked decides whether the listener hears about the call. Two
// identical notifying calls both report, even though the second changes nothing.
TEST(CheckboxTest, SetCheckedReportsOnlyWhenAskedAndEvenWithoutChange) {
  CheckboxExWidget box;
  BoxLog log;
  box.listener = &log;
  box.SetChecked(true, false);
  EXPECT_TRUE(box.IsChecked());
  EXPECT_TRUE(log.events.empty());
  box.SetChecked(true, true);
  box.SetChecked(true, true);
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[1].first, &box);
  EXPECT_TRUE(log.events[1].second);
}

// The cells are 10 x 10 and the box is 30 x 30. Unchecked, only the top-left 10 pixels are
// painted, so (25,25) stays blank; checked, the cell is stretched over the whole box.
TEST(CheckboxTest, CheckedBoxIsDrawnStretchedAndUncheckedAtNaturalSize) {
  MemoryImage strip;
  MakeStrip(strip, 2, 1, 10, 10);
  CheckboxExWidget box;
  box.width = box.height = 30;
  box.SetImages(&strip);
  box.OnLoaded();
  Canvas canvas(30, 30);
  canvas.Draw(&box);
  EXPECT_PRED2(Near, canvas.At(2, 2), CellColor(0));
  EXPECT_EQ(canvas.At(25, 25), 0u);
  box.SetChecked(true, false);
  canvas.Clear();
  canvas.Draw(&box);
  EXPECT_PRED2(Near, canvas.At(2, 2), CellColor(1));
  EXPECT_PRED2(Near, canvas.At(25, 25), CellColor(1));
}

class CheckboxManagerTest : public ManagerFixture {};

// The box changes state on the press, not the release. Presses with click counts 1 and 2 and with
// button -1 each toggle it, which gives the three alternating events.
TEST_F(CheckboxManagerTest, EveryPressTogglesWhateverTheButtonAndHoverShows) {
  MemoryImage strip;
  MakeStrip(strip, 4, 1, 10, 10);
  auto* box = new CheckboxExWidget();
  box->x = 100, box->y = 100, box->width = 10, box->height = 10;
  box->SetImages(&strip);
  BoxLog log;
  box->listener = &log;
  // The box is added to the manager before NotifyLoaded. It is removed again before it is deleted,
  // so the manager is never left holding it.
  manager->AddWidget(box);
  box->NotifyLoaded();
  manager->MouseMove(105, 105);
  EXPECT_EQ(box->appliedState, CHECKBOX_STATE_UNCHECKED_OVER);
  manager->MouseDown(105, 105, 1);
  EXPECT_EQ(box->appliedState, CHECKBOX_STATE_CHECKED_OVER);
  manager->MouseUp(105, 105, 1);
  manager->MouseDown(105, 105, 2);  // the second press of a double click
  manager->MouseUp(105, 105, 2);
  manager->MouseDown(105, 105, -1);  // right button
  manager->MouseUp(105, 105, -1);
  ASSERT_EQ(log.events.size(), 3u);
  EXPECT_TRUE(log.events[0].second);
  EXPECT_FALSE(log.events[1].second);
  EXPECT_TRUE(log.events[2].second);
  // Moving the mouse away drops the hover part of the state but keeps the box checked.
  manager->MouseMove(300, 300);
  EXPECT_EQ(box->appliedState, CHECKBOX_STATE_CHECKED);
  box->SetDisabled(true);
  Click(105, 105);
  EXPECT_EQ(log.events.size(), 3u);  // a disabled box hears no mouse
  manager->RemoveWidget(box);
  delete box;
}

// ---------------------------------------------------------------- progress bars

TEST(ProgressTest, SplitFollowsOrientationIndentsAndValue) {
  // The travel is the length along the bar less both indents; for 100 with indents 4 and 6 that is
  // 90, so value 0.5 gives 45. Orientation 0 measures from the left, 1 from the bottom, 2 from the
  // right and 3 from the top. The cross coordinate is half the thickness, so a width of 21 still
  // gives 10.
  struct Case {
    int orientation, w, h;
    float value;
    Point split;
  } cases[] = {
      {0, 100, 20, 0.5f, {4 + 45, 10}}, {1, 20, 100, 0.5f, {10, 100 - 45 - 4}},
      {2, 100, 20, 0.5f, {100 - 45 - 4, 10}}, {3, 20, 100, 0.5f, {10, 4 + 45}},
      {0, 100, 20, 0.0f, {4, 10}},  {0, 100, 20, 1.0f, {94, 10}}, {1, 21, 100, 0.0f, {10, 96}},
  };
  for (const Case& c : cases) {
    ProgressWidget bar;
    EXPECT_EQ(bar.kind, WIDGETKIND_PROGRESS);
    bar.Resize(0, 0, c.w, c.h);
    EXPECT_TRUE(bar.SetAttribute("Indent", "4,6"));
    // The indents are set before the orientation in every case; each case's values are checked
    // only after SetValue.
    bar.SetAttribute("Orientation", std::to_string(c.orientation));
    bar.SetValue(c.value);
    EXPECT_EQ(bar.split.x, c.split.x) << c.orientation << " " << c.value;
    EXPECT_EQ(bar.split.y, c.split.y) << c.orientation << " " << c.value;
  }
}

// Each case first sets 0.5, so the expected value shows the attribute really overwrote it.
// Out-of-range numbers clamp to 0 or 1, while text that does not parse gives 0 and is still
// accepted.
TEST(ProgressTest, ValuesAndAttributesOutOfRange) {
  ProgressWidget bar;
  bar.Resize(0, 0, 100, 10);
  struct Case {
    const char* text;
    float value;
  } cases[] = {{"0.25", 0.25f}, {"-3", 0.0f}, {"7", 1.0f}, {"abc", 0.0f}, {"1.5x", 0.0f}};
  for (const Case& c : cases) {
    bar.SetValue(0.5f);
    EXPECT_TRUE(bar.SetAttribute("Value", c.text));
    EXPECT_EQ(bar.GetValue(), c.value) << c.text;
  }
  // NaN gives 0 and infinity clamps to 1.
  bar.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(bar.GetValue(), 0.0f);
  bar.SetValue(std::numeric_limits<float>::infinity());
  EXPECT_EQ(bar.GetValue(), 1.0f);
  // Indent needs its comma and is refused without one. In FixEdge, a part that does not parse
  // becomes 0, and an unknown orientation name falls back to 0; both attributes are still
  // accepted.
  EXPECT_FALSE(bar.SetAttribute("Indent", "4 6"));
  EXPECT_TRUE(bar.SetAttribute("FixEdge", "3,x"));
  EXPECT_EQ(bar.startCap, 3);
  EXPECT_EQ(bar.endCap, 0);
  EXPECT_TRUE(bar.SetAttribute("Orientation", "sideways"));
  EXPECT_EQ(bar.orientation, 0);
  EXPECT_TRUE(bar.SetAttribute("Colour", "x"));  // nobody's attribute: kept as a user attribute
  EXPECT_TRUE(bar.IsUserAttr("Colour"));
}

// With two cells, cell 1 is the filled part from the orientation's start side up to the split and
// cell 0 fills the rest. At 0.5 each probe point lies well inside one half.
TEST(ProgressTest, DrawsFullPartUpToTheSplitAndEmptyBeyond) {
  MemoryImage strip, single;
  MakeStrip(strip, 2, 1, 20, 10);
  MakeStrip(single, 1, 1, 20, 10);
  struct Case {
    int orientation, w, h;
    Point fullAt, emptyAt;
  } cases[] = {
      {0, 100, 10, {10, 5}, {90, 5}},
      {1, 10, 100, {5, 90}, {5, 10}},
      {2, 100, 10, {90, 5}, {10, 5}},
      {3, 10, 100, {5, 10}, {5, 90}},
  };
  for (const Case& c : cases) {
    ProgressWidget bar;
    bar.Resize(0, 0, c.w, c.h);
    bar.orientation = c.orientation;
    ASSERT_TRUE(bar.SetImages(&strip));
    bar.SetValue(0.5f);
    Canvas canvas(c.w, c.h);
    canvas.Draw(&bar);
    EXPECT_PRED2(Near, canvas.At(c.fullAt.x, c.fullAt.y), CellColor(1)) << c.orientation;
    EXPECT_PRED2(Near, canvas.At(c.emptyAt.x, c.emptyAt.y), CellColor(0)) << c.orientation;
    // One cell: only the filled part is drawn.
    bar.SetImages(&single);
    EXPECT_EQ(bar.emptyPicture.image, nullptr);
    canvas.Clear();
    canvas.Draw(&bar);
    EXPECT_PRED2(Near, canvas.At(c.fullAt.x, c.fullAt.y), CellColor(0)) << c.orientation;
    EXPECT_EQ(canvas.At(c.emptyAt.x, c.emptyAt.y), 0u) << c.orientation;
  }
}

// A start indent of 4 at value 0 puts the split at x 4. Pixels 0..3 still show the filled cell and
// the empty cell starts at 4.
TEST(ProgressTest, StartIndentShowsTheFirstPixelsAtValueZero) {
  MemoryImage strip;
  MakeStrip(strip, 2, 1, 20, 10);
  ProgressWidget bar;
  bar.Resize(0, 0, 100, 10);
  bar.SetImages(&strip);
  bar.SetAttribute("Indent", "4,0");
  bar.SetValue(0.0f);
  EXPECT_EQ(bar.split.x, 4);
  Canvas canvas(100, 10);
  canvas.Draw(&bar);
  EXPECT_PRED2(Near, canvas.At(3, 5), CellColor(1));
  EXPECT_PRED2(Near, canvas.At(4, 5), CellColor(0));
}

// Negative sizes, caps longer than the bar, negative caps, an unknown orientation, indents past
// the length and int32 extremes are all set directly on the fields. Each case only has to draw
// without failing; nothing is asserted.
TEST(ProgressTest, BadSizesCapsAndOrientationsDrawSafely) {
  MemoryImage strip;
  MakeStrip(strip, 2, 1, 20, 10);
  struct Case {
    int w, h, startCap, endCap, orientation;
    int s, e;
  } cases[] = {
      {-50, -10, 0, 0, 0, 0, 0},  {100, 10, 500, 500, 0, 0, 0}, {100, 10, -5, -7, 2, 0, 0},
      {10, 100, 30, 30, 1, 0, 0}, {100, 10, 0, 0, 9, 0, 0},      {100, 10, 5, 5, 3, 200, -400},
      {INT32_MAX, 10, 0, 0, 0, INT32_MIN, INT32_MAX},
  };
  for (const Case& c : cases) {
    ProgressWidget bar;
    bar.SetImages(&strip);
    bar.width = c.w, bar.height = c.h;
    bar.startCap = c.startCap, bar.endCap = c.endCap, bar.orientation = c.orientation;
    bar.startIndent = c.s, bar.endIndent = c.e;
    bar.SetValue(0.7f);
    Canvas canvas(100, 100);
    canvas.Draw(&bar);
  }
}

// FixEdge 4,4 keeps the 4-pixel caps at their own size at x 0..3 and 96..99. The 12 middle source
// pixels stretch over the 92 pixels between them.
TEST(ProgressTest, CapsStayUnscaledAndTheMiddleStretches) {
  // Source 20 wide: 4 pixels of cap each side in their own colours.
  MemoryImage image;
  image.Create(20, 4);
  uint32_t* bits = image.GetBits();
  for (int py = 0; py < 4; ++py)
    for (int px = 0; px < 20; ++px) bits[py * 20 + px] = px < 4 ? 0xFF0000FFu : (px >= 16 ? 0xFF00FF00u : 0xFFFF0000u);
  image.BitsChanged();
  ProgressWidget bar;
  bar.Resize(0, 0, 100, 10);
  bar.SetImages(&image);
  bar.SetAttribute("FixEdge", "4,4");
  bar.SetValue(1.0f);
  Canvas canvas(100, 10);
  canvas.Draw(&bar);
  EXPECT_PRED2(Near, canvas.At(3, 4), 0x0000FFu);
  EXPECT_PRED2(Near, canvas.At(50, 4), 0xFF0000u);
  EXPECT_PRED2(Near, canvas.At(96, 4), 0x00FF00u);
  EXPECT_EQ(canvas.At(50, 1), 0u);  // centred across at the source's own thickness (rows 3..6)
  EXPECT_PRED2(Near, canvas.At(50, 3), 0xFF0000u);
  // From the right the start cap is cut from the source's right end.
  bar.SetAttribute("Orientation", "2");
  canvas.Clear();
  canvas.Draw(&bar);
  EXPECT_PRED2(Near, canvas.At(96, 4), 0x00FF00u);
  EXPECT_PRED2(Near, canvas.At(3, 4), 0x0000FFu);
}

struct GlideLog : ProgressExListener {
  void OnProgressEvent(ProgressExWidget*, int32_t event) override { events.push_back(event); }
  std::vector<int32_t> events;
};

// The event codes are 1 for starting, 2 for a new target and 0 for arrival. Arrival is reported on
// the update after the value reaches the target, not on the update that reaches it, and later
// updates are silent.
TEST(ProgressExTest, GlidesByDeltaAndReportsStartTargetAndArrival) {
  ProgressExWidget bar;
  EXPECT_EQ(bar.kind, WIDGETKIND_PROGRESSEX);
  EXPECT_TRUE(bar.IsResting());
  GlideLog log;
  bar.listener = &log;
  EXPECT_TRUE(bar.SetAttribute("Delta", "0.25"));
  bar.SetTarget(0.5f);
  EXPECT_EQ(log.events, (std::vector<int32_t>{1, 2}));
  bar.Update();
  EXPECT_FLOAT_EQ(bar.GetValue(), 0.25f);
  bar.Update();
  EXPECT_FLOAT_EQ(bar.GetValue(), 0.5f);
  EXPECT_EQ(log.events.size(), 2u);
  bar.Update();
  EXPECT_EQ(log.events, (std::vector<int32_t>{1, 2, 0}));
  EXPECT_TRUE(bar.IsResting());
  bar.Update();
  EXPECT_EQ(log.events.size(), 3u);

  // Moving down, retargeted on the way: only event 2 the second time.
  log.events.clear();
  // The first update here takes the value from 0.5 down to 0.25. The bar is still moving when the
  // new target comes in, so that target sends only event 2.
  bar.SetTarget(0.0f);
  bar.Update();
  bar.SetTarget(0.1f);
  EXPECT_EQ(log.events, (std::vector<int32_t>{1, 2, 2}));
  bar.Update();  // 0.25 -> 0.0 would pass the target: it lands on it
  EXPECT_FLOAT_EQ(bar.GetValue(), 0.1f);
}

// Targets clamp to 0..1, and a target equal to the current one sends no event. SetTarget(7) clamps
// to 1, which equals the target already set, so it stays silent too. NaN leaves the target at 0.
TEST(ProgressExTest, TargetsClampAndAnUnchangedTargetSendsNothing) {
  ProgressExWidget bar;
  GlideLog log;
  bar.listener = &log;
  bar.SetTarget(1.5f);
  EXPECT_EQ(bar.target, 1.0f);
  bar.SetValue(1.0f);
  log.events.clear();
  bar.SetTarget(1.0f);
  bar.SetTarget(7.0f);
  EXPECT_TRUE(log.events.empty());
  bar.AddToTarget(-2.0f);
  EXPECT_EQ(bar.target, 0.0f);
  bar.SetTarget(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(bar.target, 0.0f);
  // A delta that does not parse is still accepted and leaves the delta at 0.001.
  EXPECT_TRUE(bar.SetAttribute("Delta", "fast"));
  EXPECT_FLOAT_EQ(bar.delta, 0.001f);
}

// ---------------------------------------------------------------- slider

struct SliderLog : SliderExListener {
  // Checks that every slider event has code 0 and argument 0. It records the slider's value at the
  // moment the event is sent.
  void OnSliderEvent(WidgetEx* slider, int32_t event, int32_t arg) override {
    EXPECT_EQ(event, 0);
    EXPECT_EQ(arg, 0);
    values.push_back(static_cast<SliderExWidget*>(slider)->GetValue());
  }
  std::vector<float> values;
};

// The thumbs are 20 pixels and the bars 200, so the travel is 180, or 172 with indents 3 and 5.
// Values are placed from the orientation's start side. Orientation 2 at 0.25 gives 200-20-3-43 =
// 134, and orientation 1 at 0 gives 200-20-3 = 177. The split sits at the thumb's centre, 10
// pixels on.
TEST(SliderTest, ThumbPlacementAndSplitPerOrientation) {
  struct Case {
    int orientation, w, h;
    float value;
    Point thumb, split;
  } cases[] = {
      {0, 200, 20, 0.5f, {90, 0}, {100, 10}},    {0, 200, 20, 0.0f, {3, 0}, {13, 10}},
      {1, 20, 200, 0.0f, {0, 177}, {10, 187}},   {1, 20, 200, 1.0f, {0, 5}, {10, 15}},
      {2, 200, 20, 0.25f, {134, 0}, {144, 10}},  {3, 20, 200, 1.0f, {0, 175}, {10, 185}},
  };
  for (const Case& c : cases) {
    SliderExWidget slider;
    EXPECT_EQ(slider.kind, WIDGETKIND_SLIDER);
    slider.Resize(0, 0, c.w, c.h);
    slider.thumb.width = slider.thumb.height = 20;
    // Only the first case goes without indents, so it checks the plain 0.5 * 180 = 90 layout.
    if (!(c.orientation == 0 && c.value == 0.5f)) slider.SetAttribute("Indent", "3,5");
    slider.SetAttribute("Orientation", std::to_string(c.orientation));
    slider.SetValue(c.value);
    EXPECT_EQ(slider.thumb.x, c.thumb.x) << c.orientation << " " << c.value;
    EXPECT_EQ(slider.thumb.y, c.thumb.y) << c.orientation << " " << c.value;
    EXPECT_EQ(slider.split.x, c.split.x) << c.orientation;
    EXPECT_EQ(slider.split.y, c.split.y) << c.orientation;
  }
}

class SliderManagerTest : public ManagerFixture {
 protected:
  // The slider sits at 100,100 and is 200 x 20, so at 0.5 its thumb covers x 190..210 on screen.
  // SetValue comes after loading, and the test checks that it sends nothing.
  void SetUp() override {
    ManagerFixture::SetUp();
    slider = new SliderExWidget();
    slider->Resize(100, 100, 200, 20);
    slider->thumb.width = slider->thumb.height = 20;
    slider->listener = &log;
    manager->AddWidget(slider);
    slider->NotifyLoaded();
    slider->SetValue(0.5f);
  }
  void TearDown() override {
    manager->RemoveWidget(slider);
    delete slider;
    ManagerFixture::TearDown();
  }
  SliderExWidget* slider = nullptr;
  SliderLog log;
};

TEST_F(SliderManagerTest, SetValueIsSilentAndDraggingClampsAtBothEnds) {
  EXPECT_TRUE(log.values.empty());
  // Grab the thumb 3 pixels right of its centre and drag far beyond the right end.
  Drag(100 + 90 + 13, 110, 900, 110, 20);
  ASSERT_FALSE(log.values.empty());
  EXPECT_EQ(slider->GetValue(), 1.0f);
  EXPECT_EQ(slider->thumb.x, 180);
  // A drag reports only when the value changes, so no two neighbouring entries are equal.
  for (size_t i = 1; i < log.values.size(); ++i) EXPECT_NE(log.values[i], log.values[i - 1]);
  log.values.clear();
  // After the first drag the thumb covers x 280..300, so 283 grabs it.
  Drag(100 + 183, 110, -400, 110, 20);
  EXPECT_EQ(slider->GetValue(), 0.0f);
  EXPECT_EQ(slider->thumb.x, 0);
  EXPECT_EQ(log.values.back(), 0.0f);
}

TEST_F(SliderManagerTest, PressingTheBarJumpsAndReportsEvenWithoutChange) {
  // With end indent 10 the travel is 200-20-10 = 170. That is why the thumb's x at value 1 is 170.
  slider->SetAttribute("Indent", "0,10");  // at value 1 the thumb ends 10 pixels before the far end
  Click(299, 110);
  ASSERT_EQ(log.values.size(), 1u);
  EXPECT_EQ(slider->GetValue(), 1.0f);
  EXPECT_EQ(slider->thumb.x, 170);
  // A second press at the same place reports again, though the value stays 1.
  Click(299, 110);
  ASSERT_EQ(log.values.size(), 2u);
  EXPECT_EQ(log.values[1], 1.0f);
  Click(110, 110);  // near the start
  ASSERT_EQ(log.values.size(), 3u);
  EXPECT_EQ(slider->GetValue(), 0.0f);
  const size_t before = log.values.size();
  manager->MouseMove(105, 110);  // on the thumb: the thumb takes the press
  slider->MouseDownCount(5, 10, 1);
  EXPECT_EQ(log.values.size(), before);
}

// A thumb 50 wide on a 30-wide bar leaves no travel. Presses and drags then keep the value at 0.5,
// but a press on the bar itself still reports once.
TEST(SliderTest, AThumbLongerThanTheBarKeepsItsValue) {
  SliderExWidget slider;
  SliderLog log;
  slider.listener = &log;
  slider.Resize(0, 0, 30, 40);
  slider.thumb.width = 50, slider.thumb.height = 20;
  slider.SetValue(0.5f);
  slider.MouseDownCount(29, 2, 1);  // beside the thumb
  EXPECT_EQ(slider.GetValue(), 0.5f);
  ASSERT_EQ(log.values.size(), 1u);
  const int32_t pressed[2] = {25, 10};
  slider.OnButtonEvent(&slider.thumb, BUTTON_EVENT_PRESSED, 1, pressed);
  const int32_t dragged[2] = {1000, 10};
  slider.OnButtonEvent(&slider.thumb, BUTTON_EVENT_DRAGGED, 0, dragged);
  EXPECT_EQ(slider.GetValue(), 0.5f);
  EXPECT_EQ(log.values.size(), 1u);
  // A drag event without its point data must be tolerated.
  slider.OnButtonEvent(&slider.thumb, BUTTON_EVENT_DRAGGED, 0, nullptr);
}

// ---------------------------------------------------------------- scroll bar

struct ScrollLog : ScrollbarExListener {
  // The argument is the bar's new value, and every event has code 0.
  void OnScrollbarEvent(ScrollbarExWidget*, int32_t event, int32_t arg) override {
    EXPECT_EQ(event, 0);
    values.push_back(arg);
  }
  std::vector<int32_t> values;
};

// A vertical bar 20 x 160 with 20 x 20 arrows and thumb: travel 100.
void SetUpBar(ScrollbarExWidget& bar, int orientation) {
  // The arrows and thumb are sized before Resize so the layout uses them: 160 less three 20-pixel
  // parts leaves 100 of travel. OnLoaded runs last.
  const bool horizontal = orientation == 0 || orientation == 2;
  bar.orientation = orientation;
  for (ButtonExWidget* b : {&bar.incButton, &bar.decButton, &bar.thumb}) b->width = b->height = 20;
  if (horizontal)
    bar.Resize(0, 0, 160, 20);
  else
    bar.Resize(0, 0, 20, 160);
  bar.OnLoaded();
}

// For range 0..10 at value 3, the thumb is 30 of 100 travel pixels past the decrement arrow, so at
// 50, or 140 - 50 = 90 when the decrement arrow is at the far end. Orientation 1 puts the
// decrement arrow at the bottom and 2 at the right.
TEST(ScrollbarTest, ButtonsAndThumbPerOrientation) {
  struct Case {
    int orientation;
    Point dec, inc, thumbAt3;
  } cases[] = {
      {0, {0, 0}, {140, 0}, {50, 0}},
      {1, {0, 140}, {0, 0}, {0, 90}},
      {2, {140, 0}, {0, 0}, {90, 0}},
      {3, {0, 0}, {0, 140}, {0, 50}},
  };
  for (const Case& c : cases) {
    ScrollbarExWidget bar;
    EXPECT_EQ(bar.kind, WIDGETKIND_SCROLLBAR);
    SetUpBar(bar, c.orientation);
    bar.SetRange(0, 10);
    bar.SetValue(3);
    EXPECT_EQ(bar.decButton.x, c.dec.x) << c.orientation;
    EXPECT_EQ(bar.decButton.y, c.dec.y) << c.orientation;
    EXPECT_EQ(bar.incButton.x, c.inc.x) << c.orientation;
    EXPECT_EQ(bar.incButton.y, c.inc.y) << c.orientation;
    EXPECT_EQ(bar.thumb.x, c.thumbAt3.x) << c.orientation;
    EXPECT_EQ(bar.thumb.y, c.thumbAt3.y) << c.orientation;
    // The same offset for the same place in a shifted range.
    bar.SetRange(5, 15);
    bar.SetValue(8);
    EXPECT_EQ(bar.thumb.x, c.thumbAt3.x) << c.orientation;
    EXPECT_EQ(bar.thumb.y, c.thumbAt3.y) << c.orientation;
  }
}

// SetRange clamps the current value and reports it, here 80 down to 50. An empty range forces 0,
// hides the thumb and disables both arrows, and a real range brings them back.
TEST(ScrollbarTest, RangesForceTheValueAndAnEmptyRangeDisablesTheBar) {
  ScrollbarExWidget bar;
  SetUpBar(bar, 3);
  ScrollLog log;
  bar.listener = &log;
  bar.SetValue(80);
  bar.SetRange(0, 50);
  EXPECT_EQ(log.values, (std::vector<int32_t>{80, 50}));
  bar.SetRange(0, 0);
  EXPECT_EQ(bar.GetValue(), 0);
  EXPECT_EQ(log.values.back(), 0);
  EXPECT_FALSE(bar.thumb.visible);
  EXPECT_TRUE(bar.incButton.disabled);
  EXPECT_TRUE(bar.decButton.disabled);
  bar.SetRange(0, 10);
  EXPECT_TRUE(bar.thumb.visible);
  EXPECT_FALSE(bar.incButton.disabled);
  // An out-of-range request at an end reports the end again; the same value nothing.
  log.values.clear();
  // SetValue(0) adds nothing because the value is already 0. Both -5 and NaN clamp to the minimum
  // and report it, which gives the two zeros.
  bar.SetValue(0);
  bar.SetValue(-5);
  bar.SetValueF(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(log.values, (std::vector<int32_t>{0, 0}));
  // A part of Range that does not parse becomes 0, and a range without a comma is refused. FixEdge
  // sets the decrement cap first and the increment cap second.
  EXPECT_TRUE(bar.SetAttribute("Range", "x,20"));
  EXPECT_EQ(bar.minimum, 0);
  EXPECT_EQ(bar.maximum, 20);
  EXPECT_FALSE(bar.SetAttribute("Range", "5 20"));
  EXPECT_TRUE(bar.SetAttribute("FixEdge", "2,3"));
  EXPECT_EQ(bar.decCap, 2);
  EXPECT_EQ(bar.incCap, 3);
}

class ScrollbarManagerTest : public ManagerFixture {
 protected:
  // With orientation 3 at 300,100, the decrement arrow covers y 100..120 and the increment arrow y
  // 240..260. The thumb travels between them.
  void SetUp() override {
    ManagerFixture::SetUp();
    bar = new ScrollbarExWidget();
    manager->AddWidget(bar);
    SetUpBar(*bar, 3);
    bar->Move(300, 100);
    bar->listener = &log;
    bar->SetRange(0, 10);
  }
  void TearDown() override {
    manager->RemoveWidget(bar);
    delete bar;
    ManagerFixture::TearDown();
  }
  ScrollbarExWidget* bar = nullptr;
  ScrollLog log;
};

// A held arrow steps once on the press and then waits 25 updates. After that it steps once per
// update, and at the maximum each repeat still reports 10. That gives 4 + 10 = 14 events, and
// releasing stops the repeats.
TEST_F(ScrollbarManagerTest, HeldArrowStepsOnceWaitsThenRepeatsAndStopsAtTheEnd) {
  manager->MouseMove(305, 255);  // the increment arrow at the bottom
  manager->MouseDown(305, 255, 1);
  EXPECT_EQ(log.values, (std::vector<int32_t>{1}));
  Update(25);
  EXPECT_EQ(log.values.size(), 1u);
  Update(3);
  EXPECT_EQ(log.values, (std::vector<int32_t>{1, 2, 3, 4}));
  Update(10);
  EXPECT_EQ(bar->GetValue(), 10);
  EXPECT_EQ(log.values.back(), 10);
  EXPECT_EQ(log.values.size(), 14u);  // at the maximum each repeat reports it again
  manager->MouseUp(305, 255, 1);
  Update(5);
  EXPECT_EQ(log.values.size(), 14u);
  Click(305, 105);  // decrement
  EXPECT_EQ(bar->GetValue(), 9);
}

TEST_F(ScrollbarManagerTest, DraggingTheThumbSetsFractionalValuesWithinTheRange) {
  // Thumb at value 0: 20..40 below the top arrow.
  Drag(310, 130, 310, 180, 10);
  // A 50-pixel drag over 100 pixels of travel moves the value by half of range 10, to 5, and the
  // thumb to 20 + 50 = 70.
  EXPECT_EQ(bar->GetValue(), 5);
  EXPECT_EQ(bar->thumb.y, 70);
  Drag(310, 180, 310, 900, 10);
  EXPECT_EQ(bar->GetValue(), 10);
  // At value 10 the thumb covers y 120..140 of the bar, so 230 on screen grabs it.
  Drag(310, 130 + 100, 310, -300, 10);
  EXPECT_EQ(bar->GetValue(), 0);
  EXPECT_EQ(log.values.back(), 0);
}

// A thumb far taller than its track, caps that are too large or negative, the full int32 range and
// events without point data are all fed in. So are a negative size, an inverted range and an
// unknown orientation; each call only has to complete.
TEST(ScrollbarTest, AThumbBiggerThanItsTrackAndBadSizesStaySafe) {
  MemoryImage track;
  MakeStrip(track, 1, 1, 10, 30);
  ScrollbarExWidget bar;
  SetUpBar(bar, 1);
  bar.thumb.height = 500;
  bar.track = &track;
  bar.trackRect = track.GetCelRect(0);
  bar.decCap = 400, bar.incCap = -3;
  bar.SetRange(INT32_MIN, INT32_MAX);
  bar.SetValue(INT32_MAX);
  const int32_t pressed[2] = {10, 10};
  bar.OnButtonEvent(&bar.thumb, BUTTON_EVENT_PRESSED, 1, pressed);
  const int32_t dragged[2] = {10, 900};
  bar.OnButtonEvent(&bar.thumb, BUTTON_EVENT_DRAGGED, 0, dragged);
  bar.OnButtonEvent(&bar.incButton, BUTTON_EVENT_PRESSED, 1, nullptr);
  bar.Resize(0, 0, -20, -160);
  bar.SetRange(10, 5);
  Canvas canvas(40, 200);
  canvas.Draw(&bar);
  for (int o : {0, 1, 2, 3, 7}) {
    bar.orientation = o;
    bar.Resize(0, 0, 20, 160);
    canvas.Draw(&bar);
  }
}

TEST(ScrollbarTest, TrackDrawsBetweenTheArrowsWithCapsOnTheirSides) {
  MemoryImage image;  // 8 x 20: rows 0..3 red cap, 16..19 green cap, blue between
  image.Create(8, 20);
  for (int py = 0; py < 20; ++py)
    for (int px = 0; px < 8; ++px)
      image.GetBits()[py * 8 + px] = py < 4 ? 0xFFFF0000u : (py >= 16 ? 0xFF00FF00u : 0xFF0000FFu);
  image.BitsChanged();
  ScrollbarExWidget bar;
  // The thumb is hidden so the probe points see only the track between the arrows, at y 20..140.
  SetUpBar(bar, 3);  // decrement at the top
  bar.track = &image;
  bar.trackRect = Rect(0, 0, 8, 20);
  bar.SetAttribute("FixEdge", "4,4");
  bar.thumb.SetVisible(false);
  Canvas canvas(20, 160);
  canvas.Draw(&bar);
  // The red cap takes y 20..23 right after the decrement arrow, and the green cap y 136..139
  // before the increment arrow.
  EXPECT_PRED2(Near, canvas.At(10, 22), 0xFF0000u);
  EXPECT_PRED2(Near, canvas.At(10, 80), 0x0000FFu);
  EXPECT_PRED2(Near, canvas.At(10, 137), 0x00FF00u);
  EXPECT_EQ(canvas.At(2, 80), 0u);  // 8 wide, centred
  bar.orientation = 1;  // decrement at the bottom: its cap is cut from the source's bottom
  bar.Resize(0, 0, 20, 160);
  canvas.Clear();
  canvas.Draw(&bar);
  // The source is drawn unchanged, so red stays at the top and green at the bottom.
  EXPECT_PRED2(Near, canvas.At(10, 137), 0x00FF00u);
  EXPECT_PRED2(Near, canvas.At(10, 22), 0xFF0000u);
}

// ---------------------------------------------------------------- edit field

struct EditLog : EditExListener {
  // Records every event. Returning false vetoes a typed digit when refuseDigits is set, or the key
  // equal to refusedKey.
  bool OnEditEvent(EditExWidget*, int32_t event, int32_t arg) override {
    events.push_back({event, arg});
    if (event == EDIT_EVENT_CHAR && refuseDigits && arg >= '0' && arg <= '9') return false;
    if (event == EDIT_EVENT_KEY && arg == refusedKey) return false;
    return true;
  }
  std::vector<std::pair<int32_t, int32_t>> events;
  bool refuseDigits = false;
  int refusedKey = -1;
};

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit.font = &font;
    edit.Resize(0, 0, 100, 20);
    edit.listener = &log;
  }
  void Type(const std::wstring& s) {
    for (wchar_t c : s) edit.KeyChar(c);
  }
  BoxFont font;
  EditExWidget edit;
  EditLog log;
};

// The test font's characters are 6 pixels wide, so three characters put the caret at 18. Each
// accepted character sends event 1 with its code and then event 2 with 0.
TEST_F(EditTest, TypingSendsCharacterAndChangeEventsAndMovesTheCaret) {
  EXPECT_EQ(edit.kind, WIDGETKIND_EDIT);
  EXPECT_TRUE(edit.WantsFocus());
  Type(L"abc");
  EXPECT_EQ(edit.GetText(), L"abc");
  EXPECT_EQ(edit.caretIndex, 3);
  EXPECT_EQ(edit.caretX, 18);
  EXPECT_EQ(log.events, (std::vector<std::pair<int32_t, int32_t>>{{1, 'a'}, {2, 0}, {1, 'b'}, {2, 0}, {1, 'c'}, {2, 0}}));
  log.events.clear();
  // A tab and a negative code are dropped before any event is sent.
  edit.KeyChar(L'\t');
  edit.KeyChar(static_cast<wchar_t>(-5));
  EXPECT_TRUE(log.events.empty());
}

// The keys are the Windows virtual-key codes: 8 Backspace, 46 Delete, 35 End, 36 Home, 37 Left, 39
// Right and 65 A. Only deleting keys that have something to delete change the text. A change is
// recognised as a key event followed by a change event.
TEST_F(EditTest, EditingKeysTable) {
  struct Case {
    const wchar_t* text;
    int caret, key;
    const wchar_t* after;
    int caretAfter;
    bool changed;
  } cases[] = {
      {L"abc", 3, 8, L"ab", 2, true},   {L"abc", 0, 8, L"abc", 0, false}, {L"abc", 1, 46, L"ac", 1, true},
      {L"abc", 3, 46, L"abc", 3, false}, {L"abc", 1, 35, L"abc", 3, false}, {L"abc", 2, 36, L"abc", 0, false},
      {L"abc", 0, 37, L"abc", 0, false}, {L"abc", 2, 37, L"abc", 1, false}, {L"abc", 3, 39, L"abc", 3, false},
      {L"abc", 1, 39, L"abc", 2, false}, {L"abc", 1, 65, L"abc", 1, false},
  };
  for (const Case& c : cases) {
    edit.SetText(c.text);
    edit.caretIndex = c.caret;
    log.events.clear();
    edit.KeyDown(c.key);
    EXPECT_EQ(edit.GetText(), c.after) << c.key;
    EXPECT_EQ(edit.caretIndex, c.caretAfter) << c.key;
    const bool changed = log.events.size() == 2 && log.events[1].first == EDIT_EVENT_CHANGED;
    EXPECT_EQ(changed, c.changed) << c.key;
  }
}

// The character veto keeps digits out of the text, and the key veto blocks Backspace. With no
// listener, Backspace works again.
TEST_F(EditTest, ListenerVetoesDigitsAndBackspace) {
  log.refuseDigits = true;
  log.refusedKey = 8;
  Type(L"a1b2");
  EXPECT_EQ(edit.GetText(), L"ab");
  edit.KeyDown(8);
  EXPECT_EQ(edit.GetText(), L"ab");
  edit.listener = nullptr;
  edit.KeyDown(8);
  EXPECT_EQ(edit.GetText(), L"a");
}

TEST_F(EditTest, WideTextScrollsToKeepTheCaretInside) {
  edit.leftIndent = 5, edit.rightIndent = 5;  // text area 90 pixels: 15 characters
  Type(std::wstring(30, L'x'));
  // The caret stays at the right limit (width - right indent - 1).
  EXPECT_EQ(edit.textX + edit.caretX, 100 - 5 - 1);
  edit.KeyDown(36);  // Home: the start of the text at the left indent
  EXPECT_EQ(edit.textX, 5);
  edit.KeyDown(35);  // End: caret at the right limit again
  EXPECT_EQ(edit.textX + edit.caretX, 94);
  // Moving left into the left margin jumps the text right by half the area.
  for (int i = 0; i < 16; ++i) edit.KeyDown(37);
  // After the jump the caret is still inside the text area.
  EXPECT_GE(edit.textX + edit.caretX, 5);
  EXPECT_LE(edit.textX + edit.caretX, 94);
}

// A click goes to the nearest character boundary at 6 pixels per character. Up to x 2 gives 0 and
// 3..8 give 1; 23 is past the midpoint 21 of the last character, so it gives 4. Clicks outside the
// text clamp to 0 or 4.
TEST_F(EditTest, ClicksPutTheCaretByCharacterHalves) {
  edit.SetText(L"abcd");
  edit.caretIndex = 0;
  edit.UpdateCaret();
  ASSERT_EQ(edit.textX, 0);
  struct Case {
    int x, index;
  } cases[] = {{-10, 0}, {0, 0}, {2, 0}, {3, 1}, {8, 1}, {9, 2}, {23, 4}, {500, 4}};
  for (const Case& c : cases) {
    edit.MouseDown(c.x, 5, 0, 1);
    EXPECT_EQ(edit.caretIndex, c.index) << c.x;
  }
}

// A shorter text pulls the caret back to its new end and sends a change event. A longer text
// leaves the caret where it is, even without a font.
TEST_F(EditTest, SetTextCutsTheCaretAndAlignsShortText) {
  edit.SetText(L"abcdef");
  edit.caretIndex = 6;
  edit.SetText(L"ab");
  EXPECT_EQ(edit.caretIndex, 2);
  EXPECT_EQ(log.events.back().first, EDIT_EVENT_CHANGED);
  EditExWidget bare;  // no font
  bare.SetText(L"abcdef");
  bare.caretIndex = 6;
  bare.SetText(L"ab");
  EXPECT_EQ(bare.caretIndex, 2);
  bare.SetText(L"abcd");
  EXPECT_EQ(bare.caretIndex, 2);
  struct Case {
    const char* alignH;
    int textX;
  } cases[] = {{"-1", 3}, {"0", 3 + (100 - 12) / 2}, {"1", 3 + 100 - 12}};
  EXPECT_TRUE(edit.SetAttribute("TextOffset", "3,4"));
  for (const Case& c : cases) {
    EXPECT_TRUE(edit.SetAttribute("TextAlignH", c.alignH));
    edit.UpdateCaret();
    EXPECT_EQ(edit.textX, c.textX) << c.alignH;
  }
  EXPECT_FALSE(edit.SetAttribute("TextAlignV", "down"));
  // Bottom alignment puts the 10-pixel line at the offset 4 plus the spare height 20 - 10.
  EXPECT_TRUE(edit.SetAttribute("TextAlignV", "1"));
  edit.UpdateCaret();
  EXPECT_EQ(edit.textY, 4 + 20 - 10);
}

// The caret blink is a 50-update cycle: shown for 24 updates, then hidden for 26.
TEST_F(EditTest, CaretBlinksTwentyFourOnTwentySixOff) {
  std::string pattern;
  for (int i = 0; i < 100; ++i) {
    edit.Update();
    pattern += edit.caretShown ? '1' : '0';
  }
  const std::string cycle = std::string(24, '1') + std::string(26, '0');
  EXPECT_EQ(pattern, cycle + cycle);
}

// A 1 MiB text must still edit. Surrogates, values beyond Unicode and a noncharacter are still
// inserted, which is why the size grows by 5.
TEST_F(EditTest, MegabyteOfTextAndCharactersThatAreNoUnicodeStaySafe) {
  edit.SetText(std::wstring(1 << 20, L'q'));
  edit.KeyDown(35);
  EXPECT_EQ(edit.caretIndex, 1 << 20);
  for (wchar_t c : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(0x110000),
                    static_cast<wchar_t>(0x7FFFFFFF), static_cast<wchar_t>(0xFFFE)})
    edit.KeyChar(c);
  EXPECT_EQ(edit.GetText().size(), (1u << 20) + 5);
  // With no indents the caret is held at the last pixel, width - 1 = 99.
  EXPECT_EQ(edit.textX + edit.caretX, 99);
  edit.MouseDown(50, 5, 0, 1);
  // The text is scrolled to its end, so a click at mid-field lands in its second half.
  EXPECT_GT(edit.caretIndex, 1 << 19);
  edit.KeyDown(36);
  EXPECT_EQ(edit.textX, 0);
  edit.hasFocus = true;
  edit.caretShown = true;
  Canvas canvas(100, 20);
  canvas.Draw(&edit);
  EXPECT_NE(canvas.At(1, 10), 0u);
  // Without a font the field still edits, with the caret at pixel 0.
  EditExWidget bare;
  bare.KeyChar(L'a');
  bare.KeyDown(37);
  bare.MouseDown(40, 5, 0, 1);
  EXPECT_EQ(bare.caretX, 0);
  EXPECT_EQ(bare.GetText(), L"a");
  canvas.Draw(&bare);
}

class EditManagerTest : public ManagerFixture {};

// A click gives the field focus, and from then on the manager routes key input to it. Left moves
// the caret between "h" and "i", so "!" goes in there.
TEST_F(EditManagerTest, ClickFocusesTypingEditsAndTheCaretIsDrawnWithFocus) {
  BoxFont font;
  auto* edit = new EditExWidget();
  edit->font = &font;
  edit->Resize(100, 100, 120, 20);
  EditLog log;
  edit->listener = &log;
  manager->AddWidget(edit);
  Click(110, 110);
  EXPECT_TRUE(edit->hasFocus);
  for (wchar_t c : std::wstring(L"hi")) manager->KeyChar(c);
  manager->KeyDown(37);
  manager->KeyUp(37);
  manager->KeyChar(L'!');
  EXPECT_EQ(edit->GetText(), L"h!i");
  Update(2);
  EXPECT_TRUE(edit->caretShown);
  manager->DrawScreen();
  // Caret after "h!" at x = 12, from the text top to the ascent.
  EXPECT_PRED2(Near, Pixel(100 + 12, 100 + 6), 0xFFFFFFu);
  manager->RemoveWidget(edit);
  delete edit;
}

// ---------------------------------------------------------------- tooltip

class TipTest : public ::testing::Test {
 protected:
  // The tip is a child of a 400 x 300 parent, which sets the limits for wrapping and placement.
  // TearDown removes it so the parent does not keep it.
  void SetUp() override {
    screen.Resize(0, 0, 400, 300);
    screen.AddWidget(&tip);
    tip.font = &font;
  }
  void TearDown() override { screen.RemoveWidget(&tip); }
  BoxFont font;
  WidgetEx screen;
  TipWidget tip;
  MemoryImage arrow;
};

// The fixed edges work as left and right margins of 8 and top and bottom margins of 6 around the
// text. 17 characters at 6 pixels make 102 by one 10-pixel line, and empty text leaves only the
// margins.
TEST_F(TipTest, FitsTheTextInsideItsMargins) {
  EXPECT_EQ(tip.kind, WIDGETKIND_TIP);
  EXPECT_TRUE(tip.SetAttribute("ImageFixEdge", "8,8,6,6"));
  tip.SetText(std::wstring(17, L'w'));  // 102 pixels on one line
  ASSERT_TRUE(tip.FitToText());
  EXPECT_EQ(tip.width, 8 + 8 + 102);
  EXPECT_EQ(tip.height, 6 + 6 + 10);
  tip.lineSpacing = -1;  // the font's own
  tip.SetText(L"");
  ASSERT_TRUE(tip.FitToText());
  EXPECT_EQ(tip.width, 16);
  EXPECT_EQ(tip.height, 12);
  // Wrapped at the parent's width.
  tip.SetText(std::wstring(100, L'w'));
  // 600 pixels of text do not fit the 400-wide parent, so it wraps onto more lines.
  tip.FitToText();
  EXPECT_LE(tip.width, 16 + 400);
  EXPECT_GT(tip.height, 12 + 10);
  // Without a font, FitToText fails and the size stays as it was.
  tip.font = nullptr;
  const int w = tip.width;
  EXPECT_FALSE(tip.FitToText());
  EXPECT_EQ(tip.width, w);
}

// The tip sits above the spot by its height 30, the tip offset 4 and the arrow height 8, and is
// centred on the spot but kept inside the parent. The arrow origin is relative to the tip. It lies
// under the spot and 30 + 2 down; when the tip goes below, it is 2 above the top.
TEST_F(TipTest, PlacesAboveTheSpotOrBelowWithTheArrowTurned) {
  MakeStrip(arrow, 1, 1, 10, 8);
  tip.arrowImage = &arrow;
  tip.SetAttribute("TipOffset", "4");
  tip.SetAttribute("ArrowOffset", "2");
  tip.width = 100, tip.height = 30;
  struct Case {
    Point spot, at;
    bool below;
    float arrowX, arrowY;
  } cases[] = {
      {{200, 150}, {150, 108}, false, 50, 32},
      {{10, 150}, {0, 108}, false, 10, 32},      // the left edge holds it; the arrow stays under the spot
      {{390, 150}, {300, 108}, false, 90, 32},   // the right edge
      {{200, 20}, {150, 32}, true, 50, -2},      // no room above
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(tip.PlaceAt(c.spot));
    EXPECT_EQ(tip.x, c.at.x);
    EXPECT_EQ(tip.y, c.at.y);
    const KiteVector2 origin = tip.arrowMatrix.TransformPoint(KiteVector2(0, 0));
    EXPECT_FLOAT_EQ(origin.x, c.arrowX);
    EXPECT_FLOAT_EQ(origin.y, c.arrowY);
    // A point below the arrow's centre ends up above it when it is turned.
    const KiteVector2 tipPoint = tip.arrowMatrix.TransformPoint(KiteVector2(0, 1));
    EXPECT_EQ(tipPoint.y < origin.y, c.below);
  }
  // Wider than the parent: the right limit wins.
  tip.width = 500;
  tip.PlaceAt(Point{200, 150});
  EXPECT_EQ(tip.x, -100);
  Canvas canvas(400, 300);
  canvas.Draw(&tip);
}

}  // namespace
}  // namespace Kite
