// What the running game on the sample data does with scripts that pull
// resources from under the shown screen: the tests look at the presented
// frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/DDraw.h"
#include "ui/MenuController.h"
#include "ui/StaticWidget.h"
#include "widgets/WidgetManager.h"
#include "../RunningGame.h"

namespace Kite {
namespace {

class ContentGameTest : public testsetup::RunningGame {
 protected:
  ContentGameTest() : RunningGame("kite-content-game") {}

  // The shown labels of a screen, in screen coordinates.
  static std::vector<Rect> Labels(Widget* screen) {
    std::vector<Rect> out;
    std::function<void(Widget*)> walk = [&](Widget* w) {
      for (Widget* child : w->children) {
        if (!child->visible) continue;
        auto* label = dynamic_cast<StaticWidget*>(child);
        if (label != nullptr && label->font != nullptr && !label->text.empty()) {
          const Point at = label->GetAbsolutePos();
          out.push_back(Rect(at.x, at.y, label->width, label->height).Intersection(Rect(0, 0, 800, 600)));
        }
        walk(child);
      }
    };
    walk(screen);
    return out;
  }
  static std::vector<uint32_t> Pixels(const std::vector<Rect>& rects) {
    const ddraw::Frame frame = ddraw::LastPresentedFrame();
    std::vector<uint32_t> out;
    for (const Rect& r : rects)
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) out.push_back(frame.At(x, y));
    return out;
  }
};

// A script that unloads the group whose fonts the title's labels draw with
// ("Init") leaves the labels drawing as they did: the fonts live on with the
// labels that hold them. Loaded again, the group serves the next screens and
// the title keeps drawing. The unloading and what is drawn after it run in a
// child run of the test, which tells how many of the labels' pixels changed:
// a font freed from under its labels shows as a child that draws them
// otherwise or does not live to tell, and fails this test by its check
// instead of ending the test program.
TEST_F(ContentGameTest, UnloadingTheFontsOfTheShownScreenKeepsItsLabelsWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Ann plays before the title has asked anyone for a name.
  ASSERT_TRUE(profiles->CreateProfile(L"Ann"));
  ASSERT_TRUE(profiles->SelectProfile(L"Ann"));
  Mouse(SDL_MOUSEMOTION, 5, 595, 0);
  RunUpdates(5);
  ASSERT_EQ(Top(), "MainMenu");
  MenuWidget* title = menus->FindMenu("MainMenu");
  ASSERT_NE(title, nullptr);
  const std::vector<Rect> labels = Labels(title);
  ASSERT_GE(labels.size(), 7u);  // the name, the greeting and six buttons' captions
  app->mWidgetManager->InvalidateAll();
  RunUpdates(3);
  const std::vector<uint32_t> before = Pixels(labels);
  auto changed = [&] {
    const std::vector<uint32_t> now = Pixels(labels);
    size_t n = 0;
    for (size_t i = 0; i < before.size(); ++i) n += now[i] != before[i];
    return n;
  };
  auto redraw = [&](const char* script) {
    const bool ran = lua->DoString(script);
    app->mWidgetManager->InvalidateAll();
    RunUpdates(3);
    return ran;
  };
  EXPECT_EXIT(
      {
        const bool unloaded = redraw("UploadResourceGroup('Init')");
        const size_t afterUnloading = changed();
        const bool loaded = redraw("LoadResourceGroup('Init')");
        const size_t afterLoading = changed();
        std::fprintf(stderr, "scripts %s; labels: %zu of %zu pixels changed unloaded, %zu loaded again\n",
                     unloaded && loaded ? "ran" : lua->GetLastError().c_str(), afterUnloading, before.size(),
                     afterLoading);
        std::fflush(stderr);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "scripts ran; labels: 0 of [0-9]+ pixels changed unloaded, 0 loaded again")
      << "the title's labels are not drawn as before once the group of their fonts is unloaded";
}

}  // namespace
}  // namespace Kite
