// The loading screen as the player sees it, read back from the presented
// frame of the running game (headless): the village's name fading in above
// the water wheel shows nothing of itself at the start of its fade on the
// full screen's 16-bit display, where drawing it at a coverage too faint to
// add a 5-bit step once took a step off every pixel it covered, a dark
// imprint of the name on the night sky for the fade's first frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/DDInterface.h"
#include "platform/DDraw.h"
#include "scene/AnimationWidget.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectKey.h"
#include "ui/MenuController.h"
#include "../RunningGame.h"

namespace Kite {
namespace {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// The pixels of a box of the presented frame, row by row.
std::vector<uint32_t> PixelsIn(const Box& b) {
  const ddraw::Frame f = ddraw::LastPresentedFrame();
  std::vector<uint32_t> out;
  for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, f.height); ++y)
    for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, f.width); ++x) out.push_back(f.At(x, y) & 0xFFFFFF);
  return out;
}

// How many pixels of `now` differ from `before`.
int Changed(const std::vector<uint32_t>& before, const std::vector<uint32_t>& now) {
  int n = 0;
  for (size_t i = 0; i < std::min(before.size(), now.size()); ++i) n += before[i] != now[i];
  return n;
}

class LoadingViewTest : public testsetup::RunningGame {
 protected:
  LoadingViewTest() : RunningGame("kite-loading-view") {}

  // The loading screen with its button shown and its scene playing: the
  // start of the name's fade is watched on the full screen.
  void AtStartStage(const std::string& stage) override {
    if (stage != "loading") return;
    auto* scene = dynamic_cast<AnimationWidget*>(menus->GetTop()->FindChild("Animation"));
    ASSERT_NE(scene, nullptr);
    title = scene->FindObject("title");
    ASSERT_NE(title, nullptr);
    // The name's box where its fade ends.
    SceneAnimation* track = title->GetCurrentAnimation();
    auto* key = track != nullptr ? dynamic_cast<ScenePolygonKey*>(track->GetLastKey()) : nullptr;
    ASSERT_NE(key, nullptr);
    const Point at = scene->GetAbsolutePos();
    box = {at.x + static_cast<int>(key->position.x + key->quad[0].x), at.y + static_cast<int>(key->position.y + key->quad[0].y),
           static_cast<int>(key->quad[2].x - key->quad[0].x), static_cast<int>(key->quad[2].y - key->quad[0].y)};
    ASSERT_GT(box.w * box.h, 0);
    if (app->mIsWindowed) app->SwitchScreenMode(false, app->Is3DAccelerated(), false);
    ASSERT_FALSE(app->mIsWindowed);
    ASSERT_EQ(app->GetImageDisplay()->rgbBits, 16);
    WatchTheFadesStart();
  }

  // Plays the name's fade from its start, one update at a time. Over its
  // first frames (the name's alpha up to 9) its coverage is too low to add
  // a 5-bit step to the sky, and the frame shows the sky as it is without
  // the name.
  void WatchTheFadesStart() {
    // The name as its first key leaves it (alpha 0: not drawn), then its
    // fade played from there.
    // The scene takes its keys as frames are drawn, which is not at every
    // update: the name's colour is waited for, then a frame drawn with it.
    title->Rewind();
    ASSERT_TRUE(RunUntil([&] { return title->mEffectiveColor.alpha == 0; }, 100));
    const uint64_t presented = ddraw::PresentCount();
    ASSERT_TRUE(RunUntil([&] { return ddraw::PresentCount() > presented + 1; }, 100));
    const std::vector<uint32_t> sky = PixelsIn(box);
    ASSERT_TRUE(title->mPlayer.PlayFromTime(0, false));
    int watched = 0;
    // A frame shows the name as the update before it or the one after left it.
    int before = 0;
    for (int update = 0; update < 200 && title->mEffectiveColor.alpha < 255; ++update) {
      RunUpdates(1);
      const int after = title->mEffectiveColor.alpha;
      const int shown = std::max(before, after);
      before = after;
      if (shown > 9) continue;
      ++watched;
      const std::vector<uint32_t> now = PixelsIn(box);
      ASSERT_EQ(now.size(), sky.size());
      EXPECT_EQ(Changed(sky, now), 0) << "the name at alpha " << shown << " (update " << update << " of its fade)";
    }
    EXPECT_GE(watched, 2) << "the first frames of the fade were not seen";
    // Where the fade ends the name is written, in the box watched.
    EXPECT_EQ(title->mEffectiveColor.alpha, 255);
    EXPECT_GT(Changed(sky, PixelsIn(box)), 1000);
  }

  SceneObject* title = nullptr;
  Box box;
};

TEST_F(LoadingViewTest, TheNameShowsNothingOfItselfAtTheStartOfItsFade) {
  // The start of the game has passed the loading screen, watching it.
  EXPECT_EQ(Top(), "MainMenu");
  EXPECT_FALSE(HasFailure());
}

}  // namespace
}  // namespace Kite
