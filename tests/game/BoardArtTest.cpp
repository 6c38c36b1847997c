// The sample game's board art: every image the board looks up for each cell
// shape and both sample resources is declared in the group "Common" and
// loads, with the cel grids the drawing relies on.
#include <gtest/gtest.h>

#include <string>

#include "BoardFixture.h"
#include "app/GameApp.h"
#include "graphics/Image.h"
#include "platform/Clock.h"
#include "platform/Present.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "resources/ResourceManager.h"
#include "ui/ResourceLookup.h"

using namespace Kite;
using namespace boardtest;

namespace {

TEST(BoardArt, TheSampleGroupHoldsEveryBoardImage) {
  platform::SetHeadless(true);
  platform::ResetWindowSystem();
  platform::UseMemoryRegistry();
  platform::UseManualClock(true);
  // Puts the platform layer into headless mode with a fresh window system, an in-memory registry
  // and a manual clock before the app is built; the window system and clock are reset again at the
  // end.
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  // The working directory is saved above and restored after the app is deleted.
  auto* app = new GameApp();
  // Marking the command line as parsed and setting the program folder points Init at the sample
  // game's data under the source tree.
  app->mCmdLineParsed = true;
  app->mProgramFolder = std::string(KITE_SOURCE_DIR) + "/gamedata";
  app->Init();
  ASSERT_TRUE(app->mInitialized);
  ASSERT_TRUE(app->mResourceManager->LoadGroup("Common")) << app->mResourceManager->GetErrorText();

  Recorder recorder;
  // Three cell shapes times two resources gives six boards, each loading its own images from the
  // loaded group.
  for (int32_t shape : {Mach3Field::CELL_QUAD, Mach3Field::CELL_RHOMB, Mach3Field::CELL_HEX}) {
    for (int32_t resource : {0, 1}) {
      TestBoard board(shape, &recorder);
      board.LoadImages(resource);
      // Every slot from KIND_UNIQUE up to IMAGE_SLOT_COUNT must be filled; the message names the
      // shape and slot that failed.
      for (int32_t slot = KIND_UNIQUE; slot < Mach3Field::IMAGE_SLOT_COUNT; ++slot)
        EXPECT_NE(board.images[slot], nullptr) << "shape " << shape << " slot " << slot;
      const GridPoint cell = board.Grid()->cell_size();
      // The cel checks are guarded, so a missing image is reported once by the loop above instead
      // of being dereferenced as null.
      if (const Image* cells = board.images[Mach3Field::IMAGE_CELL]) {
        EXPECT_EQ(cells->GetCelWidth(), cell.x);
        EXPECT_EQ(cells->GetCelHeight(), cell.y);
        EXPECT_EQ(cells->mNumCols, 3);
      }
      for (int32_t slot : {Mach3Field::IMAGE_FROZEN, Mach3Field::IMAGE_BLOCK})
        if (const Image* layers = board.images[slot]) {
          EXPECT_EQ(layers->mNumCols, 3);
        }
      for (int32_t slot : {KIND_1COIN, KIND_2COIN, KIND_3COIN})
        if (const Image* coin = board.images[slot]) {
          EXPECT_EQ(coin->mNumCols, 4);
        }
    }
  }
  // The gem images are looked up by name, IMAGE_GEM_0 to IMAGE_GEM_6, rather than through a board.
  for (int k = 0; k < 7; ++k) EXPECT_NE(LookupImage("IMAGE_GEM_" + std::to_string(k)), nullptr) << k;
  delete app;
  SetCurrentDirectoryA(cwd);
  platform::ResetWindowSystem();
  platform::UseManualClock(false);
}

}  // namespace
