// The game's screen factory: its own screen names give its classes, exactly
// and case-sensitively; every other name is the framework's.
#include <gtest/gtest.h>

#include <memory>

#include "screens/MyMenuFactory.h"
#include "ui/AnimateCurtainMenu.h"
#include "ui/AnimateMenu.h"
#include "ui/FadeCurtainMenu.h"
#include "ui/MenuExWidget.h"
#include "ui/StampMenu.h"

namespace Kite {
namespace {

// The kinds a made screen is sorted into; PlainScreen is whatever none of the four framework
// screen classes matches.
enum class Made { AnimateCurtain, Animate, FadeCurtain, Stamp, PlainScreen };

// The casts run in this order and the first that succeeds decides, so a screen matching more than
// one class gets the earliest kind listed.
Made Classify(MenuWidget* menu) {
  if (dynamic_cast<AnimateCurtainMenu*>(menu) != nullptr) return Made::AnimateCurtain;
  if (dynamic_cast<AnimateMenu*>(menu) != nullptr) return Made::Animate;
  if (dynamic_cast<FadeCurtainMenu*>(menu) != nullptr) return Made::FadeCurtain;
  if (dynamic_cast<StampMenu*>(menu) != nullptr) return Made::Stamp;
  return Made::PlainScreen;
}

// Near-miss names (lower case, a trailing space, the empty string) must fall through to a plain
// screen, showing the match is exact.
TEST(MyMenuFactory, ScreenNamesChooseTheirClasses) {
  MyMenuFactory factory;
  struct Case {
    const char* name;
    Made made;
  } cases[] = {
      {"DayCurtainMenu", Made::AnimateCurtain}, {"AniCurtainMenu", Made::AnimateCurtain},
      {"WaitCurtainMenu", Made::AnimateCurtain}, {"AnimateMenu", Made::Animate},
      {"AnimateExMenu", Made::Animate},          {"SplashCurtainMenu", Made::FadeCurtain},
      {"FadeCurtainMenu", Made::FadeCurtain},    {"StampMenu", Made::Stamp},
      {"anicurtainmenu", Made::PlainScreen},     {"AnimateMenu ", Made::PlainScreen},
      {"mainmenu", Made::PlainScreen},           {"", Made::PlainScreen},
  };
  for (const Case& c : cases) {
    // Every name, even an empty or unknown one, must yield some screen; the unique_ptr deletes
    // each before the next case.
    std::unique_ptr<MenuWidget> menu(factory.NewMenu(c.name));
    ASSERT_NE(menu, nullptr) << c.name;
    EXPECT_EQ(Classify(menu.get()), c.made) << c.name;
  }
  // A curtain name also sets the made screen's kind, not only its class.
  std::unique_ptr<MenuWidget> curtain(factory.NewMenu("AniCurtainMenu"));
  EXPECT_EQ(curtain->kind, WIDGETKIND_ANIMATECURTAIN);
  // Element names go through NewWidget.
  std::unique_ptr<WidgetEx> button(factory.NewWidget("Button"));
  EXPECT_NE(dynamic_cast<ButtonExWidget*>(button.get()), nullptr);  // elements stay the framework's
  MenuFactory::reset_instance();
}

}  // namespace
}  // namespace Kite
