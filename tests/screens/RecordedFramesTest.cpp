// The games recorded for the benchmarks (bench/demo/recordings: the map's
// first match-3 level, the river's jigsaw and scales, each from the logo on)
// played back as fast as they go, once drawing every frame and then asking
// for single frames, each alone: the draws before it left out but for the
// frame before, drawn whole. A frame is drawn from the game's state at its
// update, so each asked frame is the one the playback of every frame showed
// then. The updates asked are found in what the playback of every frame
// showed, not fixed: the loads handed over as the screens switch and the
// frames that follow them, every change of the widgets on the screen (a
// screen switched, a dialog opened or closed, a curtain drawn over or taken
// away) and a spread over the whole recording. A shaken match-3 screen would
// have each of its updates asked too, but none of these recordings holds a
// shake (no bomb, lightning or colour bomb goes off in the map's match-3
// level, and the other two play none; the count printed says "0 shakes"):
// the frames of a shake, each asked alone, are the match-3 replay test's
// (Mach3ReplayTest.EveryFrameOfTheShakeIsDrawnFromItsUpdateAlone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/mach3/Mach3Game.h"
#include "ui/WidgetEx.h"
#include "widgets/WidgetManager.h"
#include "../DemoRun.h"

namespace Kite {
namespace {

// What the playback of every frame had on the screen after each update.
struct Shown {
  std::string layers;   // the top-level widgets, hidden ones marked
  bool shaken = false;  // a match-3 screen out of its place
  bool loading = false;  // a load in progress spaces the draws out
};

class RecordedFramesTest : public testsetup::DemoRunTest, public ::testing::WithParamInterface<const char*> {
 protected:
  RecordedFramesTest() : DemoRunTest("kite-recorded-frames") {}

  void Watch(std::vector<Shown>* shown) {
    app->afterUpdate = [this, shown] {
      Shown now;
      for (Widget* widget : app->mWidgetManager->children) {
        auto* named = dynamic_cast<WidgetEx*>(widget);
        now.layers += (named != nullptr ? named->name : std::string("?")) + (widget->visible ? " " : "(hidden) ");
        if (auto* game = dynamic_cast<Mach3Game*>(widget); game != nullptr && game->visible && game->y != 0)
          now.shaken = true;
      }
      now.loading = app->LoadingPacesDraws();
      shown->resize(static_cast<size_t>(app->mUpdateCount) + 1);
      shown->back() = now;
    };
  }
};

TEST_P(RecordedFramesTest, EachFrameAskedAloneIsTheOneEveryFrameDrawnShowed) {
  demoFile = (std::filesystem::path(KITE_SOURCE_DIR) / "bench/demo/recordings" / GetParam()).string();
  ASSERT_TRUE(std::filesystem::exists(demoFile)) << demoFile;
  auto start = [this](const std::string& home, bool playback) { StartDemoGame(home, playback); };

  std::vector<Shown> shown;
  ASSERT_NO_FATAL_FAILURE(start("full", true));
  Watch(&shown);
  app->Start();
  ASSERT_FALSE(app->mDemoDivergedFlag);
  const int updates = app->mUpdateCount;
  StopGame();
  const std::string full = testsetup::Slurp(scratch / "full.hashes");
  ASSERT_GT(updates, 100);
  ASSERT_EQ(shown.size(), static_cast<size_t>(updates) + 1);

  std::vector<int> asked;
  int shakes = 0, handOvers = 0, changes = 0;
  auto ask = [&](int update) {
    if (update > 1 && update < updates) asked.push_back(update);
  };
  for (int u = 2; u <= updates; ++u) {
    const Shown& before = shown[u - 1];
    const Shown& now = shown[u];
    // Every update of a shake, and the first after it (none in these
    // recordings; see above).
    if (now.shaken || before.shaken) ask(u);
    if (now.shaken && !before.shaken) ++shakes;
    // A load handed over: the frames after it waited for the spacing of its
    // draws, and those of the load itself.
    if (before.loading && !now.loading) {
      ++handOvers;
      for (int d = -2; d <= 6; ++d) ask(u + d);
    }
    if (now.layers != before.layers) {
      ++changes;
      for (int d = 0; d <= 2; ++d) ask(u + d);
    }
  }
  for (int i = 1; i < 40; ++i) ask(updates * i / 40);
  std::printf("%s: %d updates, %d shakes, %d loads handed over, %d changes of the screen's widgets, %zu frames asked\n",
              GetParam(), updates, shakes, handOvers, changes, asked.size());
  EXPECT_GT(handOvers, 0) << "the recordings start with the loading screen";
  EXPECT_GT(changes, 0);

  const std::vector<std::vector<int>> playbacks = AskedAlone(asked);
  for (size_t i = 0; i < playbacks.size(); ++i) {
    SCOPED_TRACE("playback " + std::to_string(i) + " of the asked frames");
    ASSERT_NO_FATAL_FAILURE(ExpectTheListedHashesMatch(start, full, playbacks[i], "listed" + std::to_string(i)));
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, RecordedFramesTest,
                         ::testing::Values("map-match3.dmo", "pastime-jigsaw.dmo", "pastime-scales.dmo"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name = name.substr(0, name.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace Kite
