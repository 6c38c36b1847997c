// Curtains, switching screens behind a curtain, and dialogs behind the
// stamp fade, driven update by update.
#include "ScreenFixture.h"
#include "ui/FadeCurtainMenu.h"
#include "ui/MenuExWidget.h"

namespace Kite {
namespace {

class CurtainLog : public CurtainListener {
 public:
  void OnCurtainEvent(CurtainMenu*, int32_t event) override { events.push_back(event); }
  std::vector<int32_t> events;
};

// A screen that follows the switches it takes part in.
class FollowingMenu : public MenuExWidget, public SwitcherListener {
 public:
  explicit FollowingMenu(std::vector<std::string>* log) : mLog(log) {}
  void OnSwitcherEvent(MenuSwitcher*, int32_t event) override { mLog->push_back(name + " switch " + std::to_string(event)); }
  void OnActivate(MenuWidget* prev, int32_t d) override {
    MenuExWidget::OnActivate(prev, d);
    mLog->push_back(name + " on");
  }
  void OnDeactivate(MenuWidget* next) override {
    MenuExWidget::OnDeactivate(next);
    mLog->push_back(name + " off");
  }

 private:
  std::vector<std::string>* mLog;
};

class FollowingFactory : public TestFactory {
 public:
  MenuWidget* NewMenu(const std::string& n) override {
    if (n == "Old" || n == "New") return new FollowingMenu(log);
    return TestFactory::NewMenu(n);
  }
  std::vector<std::string>* log = nullptr;
};

class SwitchingTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    delete factory;
    MenuFactory::reset_instance();
    auto* f = new FollowingFactory();
    f->log = &log;
    f->prefix = "screens/";
    factory = f;
  }
  FadeCurtainMenu* Curtain() { return dynamic_cast<FadeCurtainMenu*>(menus->GetMenu("FadeCurtainMenu")); }
  std::vector<std::string> log;
};

TEST_F(SwitchingTest, AFadeClosesInEightyStepsAndReportsOneUpdateLater) {
  menus->Activate("Base", false, false);
  FadeCurtainMenu* curtain = Curtain();
  ASSERT_NE(curtain, nullptr);
  EXPECT_TRUE(curtain->translucent);
  CurtainLog listener;
  curtain->curtainListener = &listener;
  menus->Activate("FadeCurtainMenu", false, true);
  curtain->Close();
  EXPECT_EQ(listener.events, (std::vector<int32_t>{5, 2}));
  Update(79);
  EXPECT_LT(curtain->color.alpha, 255);
  Update();  // the 80th step: covered, told at the next update
  EXPECT_EQ(curtain->color.alpha, 255);
  EXPECT_EQ(listener.events.back(), 2);
  Update();
  EXPECT_EQ(listener.events.back(), 3);
  Draw();
  EXPECT_EQ(Pixel(400, 300), 0x000000u);

  // Without the focus the fade stands still.
  curtain->Open();
  Update(20);
  const int32_t alpha = curtain->color.alpha;
  EXPECT_LT(alpha, 255);
  curtain->LostFocus();
  EXPECT_EQ(listener.events.back(), 4);
  Update(30);
  EXPECT_EQ(curtain->color.alpha, alpha);
  curtain->GotFocus();
  Update(61);
  EXPECT_EQ(curtain->color.alpha, 0);
  EXPECT_EQ(listener.events.back(), 1);
  curtain->curtainListener = nullptr;
}

TEST_F(SwitchingTest, SwitchingReplacesTheScreenWhileCovered) {
  menus->Activate("Old", false, false);
  switcher->Switch("", "New?from=old");
  switcher->Switch("", "Other");  // a switch is under way: ignored
  EXPECT_EQ(log, (std::vector<std::string>{"Old on", "Old switch 2"}));
  Update(81);  // closed and told: the group needs no loading, so the switch goes on
  EXPECT_EQ(log, (std::vector<std::string>{"Old on", "Old switch 2", "Old switch 3", "Old off", "New on",
                                           "New switch 0"}));
  MenuWidget* next = menus->FindMenu("New");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetUserAttr("from", ""), "old");
  EXPECT_EQ(menus->GetTop()->name, "FadeCurtainMenu");
  Update(81);
  EXPECT_EQ(log.back(), "New switch 1");
  EXPECT_EQ(menus->stack, (std::list<MenuWidget*>{next}));
  EXPECT_EQ(menus->FindMenu("Other"), nullptr);
}

TEST_F(SwitchingTest, ALoadEndingWhileTheCurtainIsCoveredByADialogWaits) {
  menus->Activate("Old", false, false);
  switcher->startGroupLoad = [](const std::string& group) { return group == "New"; };
  switcher->Switch("", "New");
  Update(81);
  EXPECT_TRUE(switcher->waiting);
  menus->Activate("Popup", false, true);  // the curtain loses the focus
  switcher->receive(nullptr, 3, 0, 0);
  EXPECT_TRUE(switcher->pending);
  EXPECT_EQ(menus->FindMenu("New"), nullptr);
  menus->Deactivate("Popup", false);  // focus back: the switch goes on
  EXPECT_FALSE(switcher->pending);
  EXPECT_NE(menus->FindMenu("New"), nullptr);
}

TEST_F(SwitchingTest, SwitchFailures) {
  menus->Activate("Old", false, false);
  switcher->Switch("Base", "New");  // no curtain: nothing happens
  EXPECT_EQ(menus->stack.size(), 1u);
  switcher->Switch("", "Nope");  // the screen cannot be created: the old one stays
  Update(170);
  EXPECT_EQ(menus->GetTop()->name, "Old");
  EXPECT_EQ(menus->stack.size(), 1u);
}

// A screen whose description is cut short or garbled is shown with the
// widgets read before the fault: a switch to it goes there, and a dialog of
// it opens over the screen; each description is said once, with its line.
TEST_F(SwitchingTest, AScreenCutShortIsShownWithTheWidgetsReadBeforeTheCut) {
  int nothingToShow = 0;
  switcher->nothingToShow = [&] { ++nothingToShow; };
  menus->Activate("Old", false, false);
  testing::internal::CaptureStderr();
  switcher->Switch("", "Damaged");
  Update(170);
  ASSERT_EQ(menus->GetTop()->name, "Damaged");
  EXPECT_EQ(menus->stack.size(), 1u);
  EXPECT_EQ(log.back(), "Old off");
  EXPECT_NE(menus->GetTop()->FindChild("fill"), nullptr);
  EXPECT_EQ(menus->GetTop()->FindChild("broken"), nullptr);
  Draw();
  EXPECT_EQ(Pixel(50, 50), 0xC82828u);  // the fill read before the fault
  EXPECT_EQ(Pixel(150, 50), 0u);
  MenuWidget* dialog = dialogs->SwitchOn("CutDialog");
  ASSERT_NE(dialog, nullptr);
  Update(40);
  EXPECT_EQ(menus->stack, (std::list<MenuWidget*>{dialog, menus->FindMenu("Damaged")}));
  EXPECT_TRUE(dialog->visible);
  EXPECT_EQ(dialog->FindChild("lost"), nullptr);
  Draw();
  EXPECT_EQ(Pixel(400, 300), 0x0000FFu);
  EXPECT_EQ(Pixel(50, 50), 0xC82828u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "screen description 'screens/Damaged.xml': Unexpected '<' on line 3; the screen "
            "keeps the widgets read before it\n"
            "screen description 'screens/CutDialog.xml': Unexpected End of File on line 3; the screen keeps the "
            "widgets read before it\n");
  EXPECT_EQ(nothingToShow, 0);
}

// The first screen asked for behind a curtain, with no screen before it to go
// back to: when it cannot be built, or is built without a widget (its
// description cut before the first), the switcher says so (the game then
// ends); one cut after a widget is shown.
TEST_F(SwitchingTest, AFirstScreenThatCannotBeBuiltIsTold) {
  int nothingToShow = 0;
  switcher->nothingToShow = [&] { ++nothingToShow; };
  testing::internal::CaptureStderr();
  switcher->Switch("", "CutBare");
  Update(81);
  EXPECT_EQ(nothingToShow, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("screen description 'screens/CutBare.xml': "), std::string::npos) << err;
  EXPECT_NE(err.find(" on line 2; the screen is built empty\n"), std::string::npos) << err;
  EXPECT_EQ(factory->EmptyFault("CutBare").rfind("screen description 'screens/CutBare.xml': ", 0), 0u);
}

TEST_F(SwitchingTest, AFirstScreenCutAfterAWidgetIsShown) {
  int nothingToShow = 0;
  switcher->nothingToShow = [&] { ++nothingToShow; };
  testing::internal::CaptureStderr();
  switcher->Switch("", "Damaged");
  Update(200);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(nothingToShow, 0);
  ASSERT_EQ(menus->stack.size(), 1u);
  EXPECT_EQ(menus->GetTop()->name, "Damaged");
  EXPECT_EQ(factory->EmptyFault("Damaged"), "");
  Draw();
  EXPECT_EQ(Pixel(50, 50), 0xC82828u);
}

TEST_F(SwitchingTest, AFirstScreenBuiltWithoutItsDescriptionIsTold) {
  int nothingToShow = 0;
  switcher->nothingToShow = [&] { ++nothingToShow; };
  testing::internal::CaptureStderr();
  switcher->Switch("", "Empty");
  Update(81);
  EXPECT_EQ(nothingToShow, 1);
  // Later on an empty screen is switched to as any other, without a word to
  // the switcher: it has a screen to come from.
  Update(200);
  ASSERT_EQ(menus->GetTop()->name, "Empty");
  switcher->Switch("", "NoSuchScreen");
  Update(200);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(menus->GetTop()->name, "NoSuchScreen");
  EXPECT_EQ(nothingToShow, 1);
}

TEST_F(SwitchingTest, DialogsFadeInAndOutBehindTheStamp) {
  menus->Activate("Base", false, false);
  MenuWidget* dialog = dialogs->SwitchOn("Dialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialogs->SwitchOn("Dialog"), nullptr);  // a fade runs
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(menus->GetTop()->name, "StampMenu");
  auto* stamp = dynamic_cast<StampMenu*>(menus->GetTop());
  ASSERT_NE(stamp, nullptr);
  // The picture holds what the dialog's script set in OnActivate.
  EXPECT_EQ(stamp->stampImage->GetBits()[300 * 800 + 400] & 0xFFFFFF, 0x00FF00u);
  Update(15);
  Draw();
  EXPECT_NEAR(stamp->GetFadeValue(), 128, 2);
  const uint32_t half = Pixel(400, 300);
  EXPECT_GT(half & 0xFF00, 0x2000u);
  EXPECT_LT(half & 0xFF00, 0xE000u);
  Update(16);
  EXPECT_EQ(menus->GetTop(), dialog);
  EXPECT_TRUE(dialog->visible);
  Draw();
  EXPECT_EQ(Pixel(400, 300), 0x00FF00u);

  EXPECT_FALSE(dialogs->SwitchOff("Base"));  // not the top
  EXPECT_TRUE(dialogs->SwitchOff("Dialog"));
  EXPECT_FALSE(dialog->visible);
  Update(31);
  EXPECT_EQ(menus->GetTop()->name, "Base");
  EXPECT_FALSE(menus->IsActive("Dialog"));
  EXPECT_TRUE(dialog->visible);  // shown at once when activated again
  EXPECT_EQ(dialogs->SwitchOn("Nope"), nullptr);
  EXPECT_EQ(menus->stack.size(), 1u);
}

TEST_F(SwitchingTest, TheFadeRepaintsWhatLiesUnderTheDialog) {
  menus->Activate("Backdrop", false, false);
  Update();
  Draw();
  dialogs->SwitchOn("Dialog");
  for (int i = 0; i < 15; ++i) {
    Update();
    Draw();
  }
  const uint32_t mid = Pixel(400, 300);
  EXPECT_GT(mid >> 16, 0x40u);  // red still shows through
  EXPECT_LT(mid >> 16, 0xC0u);
}

// A screen whose OnActivate stacks something above itself leaves the input
// to what it stacked: a fade or a curtain that lost it would stand still.
TEST_F(SwitchingTest, WhatAScreenStacksInItsActivationGetsTheFocus) {
  struct Case {
    const char* action;  // run by Opener's OnActivate
    const char* top;     // the top once everything has run its course
    size_t depth;
  } cases[] = {
      {"ActivateMenu('Popup', false, true)", "Popup", 2},
      {"SwitchOnDialog('Dialog')", "Dialog", 2},
      {"SwitchMenu('New')", "New", 1},
  };
  for (const Case& c : cases) {
    menus->Activate("Base", false, false);
    lua->DoString(std::string("OpenerAction = function() ") + c.action + " end");
    menus->Activate("Opener", false, false);
    lua->DoString("OpenerAction = nil");
    EXPECT_EQ(manager->focusWidget, menus->GetTop()) << c.action;
    Update(200);
    EXPECT_EQ(menus->GetTop()->name, c.top) << c.action;
    EXPECT_EQ(menus->stack.size(), c.depth) << c.action;
    EXPECT_EQ(manager->focusWidget, menus->GetTop()) << c.action;
    EXPECT_TRUE(menus->GetTop()->visible) << c.action;
    while (menus->stack.size() > 1) menus->Deactivate(menus->GetTop()->name, false);
    EXPECT_EQ(manager->focusWidget, menus->GetTop()) << c.action;
  }
}

// A dialog that opens another as it closes: the new one fades in like any
// other, and the closed one is visible again for its next opening.
TEST_F(SwitchingTest, ADialogOpenedFromAClosingDialogFadesIn) {
  menus->Activate("Base", false, false);
  MenuWidget* first = dialogs->SwitchOn("Chain");
  ASSERT_NE(first, nullptr);
  Update(31);
  ASSERT_EQ(menus->GetTop(), first);
  lua->DoString("ChainNext = 'Dialog'");
  EXPECT_TRUE(dialogs->SwitchOff("Chain"));
  Update(31);
  MenuWidget* second = menus->FindMenu("Dialog");
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(menus->IsActive("Chain"));
  EXPECT_TRUE(first->visible);
  EXPECT_EQ(menus->GetTop()->name, "StampMenu");  // the second dialog's fade runs
  EXPECT_FALSE(second->visible);
  Update(15);
  EXPECT_NEAR(dynamic_cast<StampMenu*>(menus->GetTop())->GetFadeValue(), 128, 16);  // half-way
  Update(16);
  EXPECT_EQ(menus->GetTop(), second);
  EXPECT_TRUE(second->visible);
  EXPECT_EQ(manager->focusWidget, second);
  EXPECT_EQ(menus->stack.size(), 2u);
}

}  // namespace
}  // namespace Kite
