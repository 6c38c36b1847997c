// Golden frames of the widget kinds in each of their states, driven through
// the widget manager's mouse and keyboard: the button's five states, the
// check box's five, progress bars in four orientations, a slider before and
// after a drag, a scroll bar at both ends, the edit field's caret on and
// off, a list view with items under the pointer, selected and marked, and a
// tooltip above and below its spot. Key pixels are checked by hand; the
// frames together are compared with data/golden_kinds.png
// (KITE_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <algorithm>

#include "../graphics/TestImages.h"
#include "KindsFixture.h"
#include "ui/ButtonExWidget.h"
#include "ui/CheckboxExWidget.h"
#include "ui/EditExWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/ProgressWidget.h"
#include "ui/ScrollbarExWidget.h"
#include "ui/SliderExWidget.h"
#include "ui/TipWidget.h"
#include "swtri/SwRasterizer.h"

namespace Kite {
namespace {

using kinds_test::BoxFont;
using kinds_test::CellColor;
using kinds_test::MakeStrip;
using kinds_test::ManagerFixture;
using kinds_test::Near;

constexpr int kSheetW = 360, kSheetH = 240;

class KindsGoldenTest : public ManagerFixture {
 protected:
  static void SetUpTestSuite() { SwRasterizerInit(); }  // the tooltip's arrow is drawn through a matrix
  void SetUp() override {
    ManagerFixture::SetUp();
    sheet.Create(kSheetW, kSheetH);
    std::fill(sheet.GetBits(), sheet.GetBits() + kSheetW * kSheetH, 0xFF000000u);
  }
  void TearDown() override {
    for (Widget* widget : owned) {
      manager->RemoveWidget(widget);
      delete widget;
    }
    ManagerFixture::TearDown();
  }
  template <class T>
  T* Add(T* widget, int x, int y, int w, int h) {
    widget->Resize(x, y, w, h);
    manager->AddWidget(widget);
    owned.push_back(widget);
    return widget;
  }
  // Everything drawn anew over black.
  void Frame() {
    std::fill(screen.GetBits(), screen.GetBits() + 800 * 600, 0xFF000000u);
    manager->InvalidateAll();
    manager->DrawScreen();
  }
  // Copies a rectangle of the screen into the sheet at (sx, sy).
  void Snap(const Rect& r, int sx, int sy) {
    ASSERT_LE(sx + r.width, kSheetW);
    ASSERT_LE(sy + r.height, kSheetH);
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x)
        sheet.GetBits()[(sy + y) * kSheetW + sx + x] = screen.GetBits()[(r.y + y) * 800 + r.x + x];
  }
  static uint32_t Cell(int n) { return CellColor(n); }
  // Thumbs and arrows are drawn in the inverse colours, apart from tracks.
  static uint32_t Inverse(int n) { return ~CellColor(n) & 0xFFFFFFu; }
  static void Invert(MemoryImage& image) {
    for (int i = 0; i < image.mWidth * image.mHeight; ++i) image.GetBits()[i] ^= 0xFFFFFFu;
    image.BitsChanged();
  }

  BoxFont font;
  MemoryImage sheet;
  std::vector<Widget*> owned;
};

TEST_F(KindsGoldenTest, EveryKindInEachState) {
  MemoryImage cells40, cells24, bar, thumb, arrows, frame, arrow;
  MakeStrip(cells40, 5, 1, 40, 20);
  MakeStrip(cells24, 5, 1, 24, 24);
  MakeStrip(bar, 2, 1, 16, 10);
  MakeStrip(thumb, 5, 1, 10, 20);
  MakeStrip(arrows, 5, 1, 20, 20);
  MakeStrip(frame, 1, 1, 12, 12);
  MakeStrip(arrow, 1, 1, 6, 4);
  Invert(thumb);
  Invert(arrows);
  Invert(arrow);
  const Color textColors[5] = {Color(255, 255, 255), Color(255, 255, 0), Color(255, 0, 0), Color(0, 255, 0),
                               Color(128, 128, 128)};

  // ---- button: normal, under the pointer, pressed (caption one pixel down and right), frozen, disabled
  auto* button = Add(new ButtonExWidget(), 10, 10, 40, 20);
  button->SetImages(&cells40);
  button->SetOption(ImageStretch, true);
  button->font = &font;
  button->SetText(L"ok");
  for (int s = 0; s < 5; ++s) button->SetStateTextColor(s, textColors[s]);
  button->NotifyLoaded();
  auto buttonState = [&](int s) {
    Frame();
    EXPECT_EQ(button->appliedState, s);
    // The picture is cell s; "ok" is centred, 12 pixels wide and 10 high:
    // from x = 14 and y = 5. Pressed, the caption's offset is (1, 1): it
    // goes down by one, but its box narrows by one, so it stays at x =
    // 1 + (39 - 12) / 2 = 14.
    const int down = s == BUTTON_STATE_DOWN ? 1 : 0;
    const uint32_t ink = static_cast<uint32_t>(textColors[s].ToInt()) & 0xFFFFFFu;
    EXPECT_PRED2(Near, Pixel(12, 12), Cell(s)) << s;
    EXPECT_PRED2(Near, Pixel(10 + 14, 10 + 5 + down), ink) << s;
    EXPECT_PRED2(Near, Pixel(10 + 13, 10 + 5 + down), Cell(s)) << s;
    EXPECT_PRED2(Near, Pixel(10 + 14, 10 + 4 + down), Cell(s)) << s;
    Snap(Rect(10, 10, 40, 20), 10 + 45 * s, 10);
  };
  buttonState(BUTTON_STATE_NORMAL);
  manager->MouseMove(30, 20);
  buttonState(BUTTON_STATE_OVER);
  manager->MouseDown(30, 20, 1);
  buttonState(BUTTON_STATE_DOWN);
  manager->MouseUp(30, 20, 1);
  button->SetFrozen(true);
  buttonState(BUTTON_STATE_FROZEN);
  button->SetFrozen(false);
  button->SetDisabled(true);
  buttonState(BUTTON_STATE_DISABLED);
  manager->MouseMove(700, 500);

  // ---- check box: unchecked, under the pointer, checked by a click, checked, disabled
  auto* box = Add(new CheckboxExWidget(), 10, 40, 24, 24);
  box->SetImages(&cells24);
  box->NotifyLoaded();
  auto boxState = [&](int s, int slot) {
    Frame();
    EXPECT_EQ(box->GetState(), s);
    EXPECT_PRED2(Near, Pixel(10 + 12, 40 + 12), Cell(s)) << s;
    Snap(Rect(10, 40, 24, 24), 10 + 30 * slot, 40);
  };
  boxState(CHECKBOX_STATE_UNCHECKED, 0);
  manager->MouseMove(20, 50);
  boxState(CHECKBOX_STATE_UNCHECKED_OVER, 1);
  manager->MouseDown(20, 50, 1);
  manager->MouseUp(20, 50, 1);
  EXPECT_TRUE(box->IsChecked());
  boxState(CHECKBOX_STATE_CHECKED_OVER, 2);
  manager->MouseMove(700, 500);
  boxState(CHECKBOX_STATE_CHECKED, 3);
  box->SetDisabled(true);
  boxState(CHECKBOX_STATE_DISABLED, 4);

  // ---- progress bars at a quarter: filling from the left, the bottom, the right and the top
  const struct {
    int orientation;
    Rect r;
    Point full, empty;  // a pixel of each part, by hand
  } bars[] = {
      {0, Rect(10, 80, 100, 10), Point{10 + 20, 85}, Point{10 + 30, 85}},
      {1, Rect(170, 40, 10, 100), Point{175, 40 + 80}, Point{175, 40 + 70}},
      {2, Rect(10, 95, 100, 10), Point{10 + 80, 100}, Point{10 + 70, 100}},
      {3, Rect(190, 40, 10, 100), Point{195, 40 + 20}, Point{195, 40 + 30}},
  };
  std::vector<ProgressWidget*> progress;
  for (const auto& b : bars) {
    auto* p = Add(new ProgressWidget(), b.r.x, b.r.y, b.r.width, b.r.height);
    p->orientation = b.orientation;
    p->SetImages(&bar);
    p->NotifyLoaded();
    p->SetValue(0.25f);
    progress.push_back(p);
  }
  Frame();
  for (const auto& b : bars) {
    EXPECT_PRED2(Near, Pixel(b.full.x, b.full.y), Cell(1)) << b.orientation;
    EXPECT_PRED2(Near, Pixel(b.empty.x, b.empty.y), Cell(0)) << b.orientation;
  }
  Snap(Rect(10, 80, 100, 25), 10, 70);
  Snap(Rect(170, 40, 30, 100), 120, 70);

  // ---- slider: at a half, then its thumb dragged 20 pixels right and left under the pointer
  auto* slider = Add(new SliderExWidget(), 10, 120, 100, 20);
  slider->SetImages(&bar);
  slider->thumb.SetImages(&thumb);
  slider->thumb.FitToStateImage();
  slider->NotifyLoaded();
  slider->SetValue(0.5f);
  Frame();
  // Travel 90: the thumb starts at 45.
  EXPECT_EQ(slider->thumb.x, 45);
  EXPECT_PRED2(Near, Pixel(10 + 50, 125), Inverse(BUTTON_STATE_NORMAL));
  EXPECT_PRED2(Near, Pixel(10 + 40, 125), Cell(1));  // the full part, left of the thumb
  EXPECT_PRED2(Near, Pixel(10 + 60, 125), Cell(0));
  Snap(Rect(10, 120, 100, 20), 10, 180);
  Drag(60, 130, 80, 130, 4);
  EXPECT_NEAR(slider->GetValue(), 65.0f / 90.0f, 1e-4f);
  Frame();
  EXPECT_EQ(slider->thumb.x, 65);
  EXPECT_PRED2(Near, Pixel(10 + 70, 125), Inverse(BUTTON_STATE_OVER));
  EXPECT_PRED2(Near, Pixel(10 + 60, 125), Cell(1));
  Snap(Rect(10, 120, 100, 20), 10, 205);
  manager->MouseMove(700, 500);

  // ---- scroll bar, top to bottom: arrows 20 high at both ends, the thumb at the top, then at the bottom
  auto* scroll = Add(new ScrollbarExWidget(), 220, 40, 20, 100);
  scroll->orientation = 3;
  scroll->track = &bar;
  scroll->trackRect = bar.GetCelRect(0);
  for (ButtonExWidget* b : {&scroll->incButton, &scroll->decButton, &scroll->thumb}) {
    b->SetImages(&arrows);
    b->SetOption(ImageStretch, true);
    b->width = b->height = 20;
  }
  scroll->NotifyLoaded();
  scroll->SetRange(0, 40);
  scroll->SetValue(0);
  Frame();
  EXPECT_EQ(scroll->thumb.y, 20);
  EXPECT_PRED2(Near, Pixel(230, 40 + 30), Inverse(0));  // thumb, normal
  EXPECT_PRED2(Near, Pixel(230, 40 + 50), Cell(0));  // track
  Snap(Rect(220, 40, 20, 100), 170, 70);
  // Pressing the lower arrow steps down; holding it repeats after the delay.
  manager->MouseMove(230, 130);
  manager->MouseDown(230, 130, 1);
  Update(100);
  manager->MouseUp(230, 130, 1);
  EXPECT_EQ(scroll->GetValue(), 40);
  Frame();
  EXPECT_EQ(scroll->thumb.y, 60);
  EXPECT_PRED2(Near, Pixel(230, 40 + 70), Inverse(0));
  EXPECT_PRED2(Near, Pixel(230, 40 + 90), Inverse(BUTTON_STATE_OVER));  // the arrow under the pointer
  Snap(Rect(220, 40, 20, 100), 195, 70);
  manager->MouseMove(700, 500);

  // ---- edit field: "abc" typed after a click, the caret after it, then blinked off
  MemoryImage field;
  MakeStrip(field, 1, 1, 8, 8);
  auto* edit = Add(new EditExWidget(), 10, 150, 100, 20);
  edit->SetImage(&field);
  edit->SetOption(ImageStretch, true);
  edit->font = &font;
  edit->leftIndent = 4;
  edit->NotifyLoaded();
  Click(50, 160);
  for (wchar_t c : std::wstring(L"abc")) manager->KeyChar(c);
  Update();
  EXPECT_TRUE(edit->caretShown);
  Frame();
  // Text from x = 4, 10 high from y = 5; the caret at 4 + 18 from 5 to 13.
  EXPECT_PRED2(Near, Pixel(10 + 5, 150 + 8), 0xFFFFFFu);
  EXPECT_PRED2(Near, Pixel(10 + 22, 150 + 8), 0xFFFFFFu);
  EXPECT_PRED2(Near, Pixel(10 + 40, 150 + 8), Cell(0));
  Snap(Rect(10, 150, 100, 20), 250, 10);
  Update(edit->blinkPeriod);
  EXPECT_FALSE(edit->caretShown);
  Frame();
  EXPECT_PRED2(Near, Pixel(10 + 22, 150 + 8), Cell(0));
  Snap(Rect(10, 150, 100, 20), 250, 35);

  // ---- list view: item 0 under the pointer, item 1 selected by a click, item 2 marked
  auto* list = Add(new ListViewWidget(), 250, 150, 100, 80);
  list->SetAttribute("ItemSize", "90,20");
  list->itemImage = &cells40;
  list->itemFont = &font;
  std::vector<ListViewItemWidget*> items;
  for (const wchar_t* text : {L"one", L"two", L"three"}) items.push_back(list->AddItem(text, true));
  Click(260, 185);  // item 1 spans y = 30..50
  items[2]->SetMarked(true);
  manager->MouseMove(260, 160);
  Frame();
  EXPECT_EQ(list->selected, items[1]);
  const int itemStates[] = {ITEM_STATE_OVER, ITEM_STATE_SELECTED, ITEM_STATE_MARKED};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[static_cast<size_t>(i)]->GetState(), itemStates[i]);
    EXPECT_PRED2(Near, Pixel(250 + 7, 150 + 7 + 25 * i), Cell(itemStates[i])) << i;
  }
  Snap(Rect(250, 150, 100, 80), 250, 60);
  manager->MouseMove(700, 500);

  // ---- tooltip: margins 3, 3, 2, 2 around "tip" (18 x 10), above its spot, then below with the arrow turned
  // A tooltip is a child of its screen, whose width it wraps in.
  auto* tipScreen = Add(new WidgetEx(), 0, 0, 800, 600);
  auto* tip = new TipWidget();
  tip->Resize(0, 0, 10, 10);
  tip->clips = false;  // its arrow lies outside its rectangle (Clip="0" in a description)
  tipScreen->AddWidget(tip);
  tip->SetImage(&frame);
  tip->SetOption(ImageStretch, true);
  tip->fixLeft = tip->fixRight = 3;
  tip->fixTop = tip->fixBottom = 2;
  tip->textOffset = Point{3, 0};
  tip->font = &font;
  tip->arrowImage = &arrow;
  tip->tipOffset = 2;
  tip->SetText(L"tip");
  ASSERT_TRUE(tip->FitToText());
  EXPECT_EQ(tip->width, 24);
  EXPECT_EQ(tip->height, 14);
  tip->PlaceAt(Point{400, 300});
  // Above: y = 300 - 2 - 14 - 4 = 280, x = 400 - 12 = 388; the arrow hangs below, centred on x = 400.
  EXPECT_EQ(tip->x, 388);
  EXPECT_EQ(tip->y, 280);
  Frame();
  EXPECT_PRED2(Near, Pixel(389, 281), Cell(0));
  EXPECT_PRED2(Near, Pixel(388 + 4, 280 + 4), 0xFFFFFFu);  // "t"
  EXPECT_PRED2(Near, Pixel(400, 280 + 14 + 2), Inverse(0));  // arrow
  EXPECT_PRED2(Near, Pixel(400, 280 + 14 + 6), 0u);
  Snap(Rect(380, 276, 40, 28), 120, 180);
  tip->PlaceAt(Point{400, 5});
  // No room above: below at y = 5 + 2 + 4 = 11, the arrow standing on its top edge.
  EXPECT_EQ(tip->y, 11);
  Frame();
  EXPECT_PRED2(Near, Pixel(400, 11 - 2), Inverse(0));
  EXPECT_PRED2(Near, Pixel(389, 12), Cell(0));
  Snap(Rect(380, 3, 40, 28), 170, 180);

  KiteTest::CheckGolden("golden_kinds", sheet);
  tipScreen->RemoveWidget(tip);
  delete tip;
}

}  // namespace
}  // namespace Kite
