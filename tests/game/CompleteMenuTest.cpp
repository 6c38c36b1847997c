// The result dialogs: parameters of the result scene filled from a game's
// results (texts, times, item pictures), the scene restarted on every
// opening, clicks that first end the scene and then close the dialog, and
// dialogs without a scene or without parameter objects.
#include <gtest/gtest.h>

#include "GameScreenFixture.h"
#include "game/mach3/Mach3CompleteMenu.h"
#include "scene/AnimationWidget.h"
#include "scene/SceneSprite.h"
#include "scene/SceneText.h"
#include "ui/DialogSwitcher.h"

namespace Kite {
namespace {

class CompleteMenuTest : public GameScreenFixture {
 protected:
  void SetUp() override {
    GameScreenFixture::SetUp();
    lua->DoString("function GetItemImageId(id) return 'IMAGE_RESOURCE_' .. id end");
    menus->Activate("TestGame", false, false);
    Update(2);
  }
  Mach3CompleteMenu* Open() {
    MenuWidget* d = DialogSwitcher::instance()->SwitchOn("Mach3CompleteMenu");
    return dynamic_cast<Mach3CompleteMenu*>(d);
  }
  std::wstring Text(Mach3CompleteMenu* d, const char* id) {
    auto* t = dynamic_cast<SceneText*>(d->animation->FindObject(id));
    return t != nullptr ? t->mFullText : L"?";
  }
};

TEST_F(CompleteMenuTest, Mach3ResultsFillParametersTwentySixToThirtyThree) {
  Mach3CompleteMenu* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->animation, nullptr);
  ItemMap results{{5, 17}, {26, 3}, {28, 40}, {30, 12}, {32, 65}, {33, 2}};
  GameCompleteMenu::FillParams(dialog, results);
  EXPECT_EQ(Text(dialog, "Param32"), L"01:05");
  EXPECT_EQ(Text(dialog, "Param28"), L"40");
  EXPECT_EQ(Text(dialog, "Param29"), L"0") << "a result never written shows 0";
  EXPECT_EQ(Text(dialog, "Param33"), L"2");
  EXPECT_EQ(Text(dialog, "Param5"), L"") << "outside 26..33";
  auto* sprite = dynamic_cast<SceneSprite*>(dialog->animation->FindObject("Param26"));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->mTextureName, "IMAGE_RESOURCE_3");
  // A dialog of another class or none at all is passed over.
  GameCompleteMenu::FillParams(nullptr, results);
  GameCompleteMenu::FillParams(menus->FindMenu("TestGame"), results);
}

TEST_F(CompleteMenuTest, TheFirstClickEndsTheSceneAndTheSecondClosesTheDialog) {
  Mach3CompleteMenu* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  Update(40);
  ASSERT_EQ(Top(), "Mach3CompleteMenu");
  ASSERT_TRUE(dialog->animation->IsPlaying());
  dialog->MouseDown(10, 10, MOUSE_BUTTON_RIGHT, 1);
  Update(2);
  EXPECT_FALSE(dialog->animation->IsPlaying());
  EXPECT_EQ(Top(), "Mach3CompleteMenu");
  dialog->MouseDown(10, 10, MOUSE_BUTTON_LEFT, 1);
  Update(60);
  EXPECT_EQ(Top(), "TestGame");
  EXPECT_EQ(Count("SOUND_BTN_DOWN"), 2);
  // Opened again, the scene starts from its first frame.
  ASSERT_EQ(Open(), dialog);
  EXPECT_TRUE(dialog->animation->IsPlaying());
}

TEST_F(CompleteMenuTest, ADialogWithoutSceneShowsNothingAndClicksDoNotCloseIt) {
  auto* dialog = MakeScreen<Mach3CompleteMenu>("BareGame");
  EXPECT_EQ(dialog->animation, nullptr);
  GameCompleteMenu::FillParams(dialog, ItemMap{{32, 5}});
  menus->Activate("BareGame", false, true);
  Update(2);
  dialog->MouseDown(1, 1, MOUSE_BUTTON_LEFT, 1);
  Update(40);
  EXPECT_EQ(Top(), "BareGame");
  EXPECT_EQ(Count("SOUND_BTN_DOWN"), 0);
}

TEST_F(CompleteMenuTest, ASceneWithoutParameterObjectsIsLeftAlone) {
  auto* dialog = MakeScreen<Mach3CompleteMenu>("EmptyResult");
  ASSERT_NE(dialog->animation, nullptr);
  GameCompleteMenu::FillParams(dialog, ItemMap{{26, 1}, {32, 5}});
  EXPECT_EQ(dialog->animation->FindObject("Param26"), nullptr);
}

}  // namespace
}  // namespace Kite
