// The application's display services with the display images: a picture
// loaded into a display image is drawn into the screen and presented, and
// keeps its picture and its surface across switches between a window on a
// 32-bit desktop and a 16-bit full screen and back; copies into display images.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/DDraw.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

namespace Kite {
namespace {

class DisplayApp : public KiteAppBase {
 public:
  DisplayApp() {
    mWidth = 800;
    mHeight = 600;
    mCmdLineParsed = true;
    mSingleInstance = false;
    mRegKey = "Ostrel\\DisplayServicesTest";
  }
};

class DisplayServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowSystem();
    platform::ResetSystemSettings();
    platform::UseMemoryRegistry();
    ddraw::ResetConfig();
    ddraw::GetConfig().desktopFormat = ddraw::Format::Xrgb8888();
    ddraw::GetConfig().modes = {{640, 480}, {800, 600}, {1024, 768}};
    auto& sys = platform::System();
    sys.desktopWidth = 1280;
    sys.desktopHeight = 1024;
    sys.desktopSet = true;
    sys.workArea = {0, 0, 1280, 1024};
    sys.workAreaSet = true;
    file = testing::TempDir() + "kite_display_services_" + std::to_string(getpid()) + ".png";
    ddraw::Frame frame;
    frame.width = 3;
    frame.height = 2;
    frame.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0xFF00FF};
    ASSERT_TRUE(ddraw::SavePng(frame, file));
  }
  void TearDown() override {
    delete app;
    app = nullptr;
    remove(file.c_str());
    ddraw::ResetConfig();
    platform::ResetSystemSettings();
    platform::ResetWindowSystem();
  }

  // Draws the picture at (10, 20) of a black screen, presents, and checks
  // the presented frame: each pixel is the file's under the mask.
  void DrawAndCheck(DDImage* image, uint32_t mask = 0xFFFFFF) {
    DDImage* screen = app->mDDInterface->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    screen->FillRect(Rect(0, 0, 800, 600), Color(0, 0, 0), 0);
    screen->Blt(image, 10, 20, Rect(0, 0, 3, 2), Color::White, 0);
    ASSERT_TRUE(app->mDDInterface->Redraw(nullptr)) << app->mDDInterface->errorText;
    const ddraw::Frame f = ddraw::LastPresentedFrame();
    ASSERT_EQ(f.width, 800);
    const uint32_t want[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0xFF00FF};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(f.At(10 + i % 3, 20 + i / 3), want[i] & mask) << i;
    EXPECT_EQ(f.At(13, 20), 0u);
  }

  DisplayApp* app = nullptr;
  std::string file;
};

TEST_F(DisplayServicesTest, LoadedImageKeepsItsPictureAcrossScreenModes) {
  app = new DisplayApp();
  app->mWantWindowed = true;
  app->Init();
  ASSERT_TRUE(app->mIsWindowed);
  DDImage* image = app->LoadImageFile(file, true);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetFilePath(), file);
  EXPECT_EQ(image->mDDInterface, app->mDDInterface);
  image->mWantsSurface = true;  // as the resource loader marks images that live on a surface
  image->PurgeBits();
  ASSERT_NE(image->mSurface, nullptr);
  EXPECT_EQ(image->mBits, nullptr);
  DrawAndCheck(image);

  // Full screen: 16 bits; the image is read back, its surface made anew in 5-6-5.
  app->SetWindowed(false);
  ASSERT_FALSE(app->mIsWindowed) << app->mFellBackToWindowed << " " << app->mDDInterface->errorText;
  EXPECT_EQ(ddraw::CurrentFormat().bits, 16);
  EXPECT_EQ(app->mDDInterface->rgbBits, 16);
  ASSERT_NE(image->mSurface, nullptr);
  DrawAndCheck(image);

  // And back to the window on the 32-bit desktop: the picture was read back
  // from the 5-6-5 surface (the only copy of a purged image), so each channel
  // keeps its high 5 or 6 bits.
  app->SetWindowed(true);
  ASSERT_TRUE(app->mIsWindowed);
  EXPECT_EQ(app->mDDInterface->rgbBits, 32);
  DrawAndCheck(image, 0xF8FCF8);
  delete image;
}

TEST_F(DisplayServicesTest, CopyToMemoryImageDrawsTheSourceIntoADisplayImage) {
  app = new DisplayApp();
  app->mWantWindowed = true;
  app->Init();
  DDImage* image = app->LoadImageFile(file, true);
  ASSERT_NE(image, nullptr);
  image->mNumCols = 3;
  DDImage* copy = app->CopyToMemoryImage(image);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetWidth(), 3);
  EXPECT_EQ(copy->GetCelWidth(), 1);
  DrawAndCheck(copy, 0xFEFEFE);  // the memory image's composite keeps (c * 255) >> 8
  EXPECT_EQ(app->LoadImageFile("no/such/picture.png", true), nullptr);
  delete copy;
  delete image;
}

// The display set-up of a recording writes the screen mode (want-windowed and
// the monitor's refresh rate) into the demo; a playback on a monitor of
// another rate and with another window setting starts with the recorded ones.
class DemoDisplayApp : public DisplayApp {
 public:
  bool record = false, play = false;
  void ParseCommandLine() override {
    mRecordingDemo = record;
    mPlayingDemo = play;
    mCmdLineParsed = true;
  }
};

TEST_F(DisplayServicesTest, RecordedScreenModeIsWhatAPlaybackStartsWith) {
  const std::string demo = testing::TempDir() + "kite_display_mode_" + std::to_string(getpid()) + ".dmo";
  ddraw::GetConfig().monitorFrequency = 75;
  auto* recorder = new DemoDisplayApp();
  recorder->record = true;
  recorder->mCmdLineParsed = false;
  recorder->mDemoFileName = demo;
  recorder->mWantWindowed = true;
  recorder->Init();
  EXPECT_EQ(recorder->mRefreshRate, 75);
  EXPECT_TRUE(recorder->mIsWindowed);
  delete recorder;  // the demo file is written at the end of the recording

  ddraw::GetConfig().monitorFrequency = 90;
  auto* player = new DemoDisplayApp();
  app = player;
  player->play = true;
  player->mCmdLineParsed = false;
  player->mDemoFileName = demo;
  player->mWantWindowed = false;
  player->Init();
  ASSERT_TRUE(player->mPlayingDemo) << "the recording was not played";
  EXPECT_EQ(player->mDDInterface->refreshRate, 90);
  EXPECT_EQ(player->mRefreshRate, 75);
  EXPECT_TRUE(player->mWantWindowed);
  std::remove(demo.c_str());
}

}  // namespace
}  // namespace Kite
