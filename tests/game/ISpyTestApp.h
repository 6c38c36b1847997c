// A game application that is not started, over a scratch folder holding
// small generated pictures in a resource group "IspyTest", with the string
// keys the hidden-object levels of the tests use.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../graphics/TestImages.h"
#include "app/GameApp.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Present.h"
#include "platform/Window.h"
#include "resources/ResourceManager.h"
#include "resources/StringManager.h"

namespace ispytest {

// 20 x 10: the left half transparent, the right half opaque; the pixel at
// (10, 0) has alpha 15, the one at (11, 0) alpha 16.
inline std::vector<uint32_t> CupPixels() {
  // Pixels are stored row by row at index y * 20 + x; the top byte is alpha, so columns 0 to 9 get
  // alpha 0 and columns 10 to 19 get alpha 255.
  std::vector<uint32_t> px(20 * 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) px[y * 20 + x] = x < 10 ? 0x00FFFFFFu : 0xFF8040C0u;
  // Indices 10 and 11 are (10, 0) and (11, 0), the first two pixels of the opaque half in row 0;
  // they are given the same colour with alphas one apart.
  px[10] = 0x0F8040C0u;
  px[11] = 0x108040C0u;
  return px;
}

// Start and Stop come in pairs. Start changes process-wide state: the platform modes, the working
// directory and the string table. Stop puts the working directory back and deletes the scratch
// folder.
struct IspyApp {
  std::string dir, oldDir;
  Kite::GameApp* app = nullptr;

  // The platform modes are set before any GameApp is constructed. A failing ASSERT returns from
  // Start at once and skips every later step.
  void Start() {
    platform::SetHeadless(true);
    platform::ResetWindowSystem();
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    // mkdtemp fills in the XXXXXX of the pattern in place, so afterwards pattern holds the path of
    // the folder it created.
    char pattern[] = "/tmp/kite-ispy-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    char buffer[4096];
    // The old working directory is kept so Stop can return to it.
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldDir = buffer;
    std::filesystem::create_directories(dir + "/img");
    const std::vector<uint32_t> cup = CupPixels();
    ASSERT_TRUE(KiteTest::WritePng(dir + "/img/cup.png", 20, 10, cup.data()));
    // The picture of odd width and height (21 x 11) and the 64 x 48 picture are each filled with
    // one opaque colour.
    const std::vector<uint32_t> opaque(21 * 11, 0xFF336699u);
    ASSERT_TRUE(KiteTest::WritePng(dir + "/img/odd.png", 21, 11, opaque.data()));
    const std::vector<uint32_t> scene(64 * 48, 0xFF204020u);
    ASSERT_TRUE(KiteTest::WritePng(dir + "/img/scene.png", 64, 48, scene.data()));
    // The working directory changes to the scratch folder before the manifest is parsed, so its
    // relative path img refers to the folder just written.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    app = new Kite::GameApp();
    app->mCmdLineParsed = true;
    const std::string manifest =
        "<ResourceManifest><Resources id=\"IspyTest\"><SetDefaults path=\"img\" idprefix=\"IMAGE_\"/>"
        "<Image path=\"cup.png\" id=\"CUP\"/><Image path=\"odd.png\" id=\"ODD\"/>"
        "<Image path=\"scene.png\" id=\"SCENE\"/></Resources></ResourceManifest>";
    // The manifest is parsed from memory under the name res.xml; on failure, the manager's error
    // text is added to the assertion message.
    ASSERT_TRUE(app->mResourceManager->ParseResourcesData(manifest.data(), manifest.size(), "res.xml"))
        << app->mResourceManager->GetErrorText();
    // The string table is a process-wide instance, and Stop does not clear it. IDS_CUP and
    // IDS_CUP_TOO are two keys with the same text.
    Kite::StringManager* strings = Kite::StringManager::instance();
    strings->SetString("IDS_CUP", L"Cup");
    strings->SetString("IDS_CUP_TOO", L"Cup");
    strings->SetString("IDS_KEY", L"Key");
    strings->SetString("IDS_BELL", L"Bell");
    strings->SetString("IDS_LAMP", L"Lamp");
  }
  // ProcessSafeDeletes runs before the app is deleted. The directory is restored only if Start got
  // far enough to record it. remove_all takes an error_code, so a failed removal does not throw.
  // Headless mode and the memory registry are left as Start set them.
  void Stop() {
    app->ProcessSafeDeletes();
    delete app;
    app = nullptr;
    if (!oldDir.empty()) {
      EXPECT_EQ(chdir(oldDir.c_str()), 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    platform::ResetWindowSystem();
    platform::UseManualClock(false);
  }
};

}  // namespace ispytest
