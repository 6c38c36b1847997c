// The adapter identity of the Direct3D stand-in without a context: a start
// that finds the identity kept in the settings with unchanged surroundings
// loads no OpenGL driver; a changed driver choice asks the renderer again.
// Each case runs in a child process of its own (the context, once started,
// lives to the end of its process), handing the settings on in a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/DDraw.h"
#include "platform/Registry.h"

namespace {

// Whether an OpenGL driver of Mesa (or any *_dri.so) is loaded in this process.
bool DriverLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("_dri.so") != std::string::npos || line.find("libEGL_mesa") != std::string::npos) return true;
  return false;
}

DDDEVICEIDENTIFIER2 Identify() {
  DDDEVICEIDENTIFIER2 id{};
  IDirectDraw7* dd = nullptr;
  if (DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr) != DD_OK) _exit(10);
  if (dd->GetDeviceIdentifier(&id, 0) != DD_OK) _exit(11);
  dd->Release();
  return id;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class AdapterIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    char folder[] = "/tmp/kite-adapter-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir = folder;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

// In a child: identifies the adapter on the settings of `in` ("" = none),
// checks what the test asks, saves the identity and the settings.
void Child(const std::string& dir, const std::string& in, const std::string& out, bool expectDriverLoaded,
           const char* expectInName) {
  platform::UseMemoryRegistry();
  if (!in.empty() && !platform::LoadRegistryText(ReadFile(dir + "/" + in))) _exit(12);
  const DDDEVICEIDENTIFIER2 id = Identify();
  if (id.szDescription[0] == '\0') _exit(13);
  if (DriverLoaded() != expectDriverLoaded) _exit(expectDriverLoaded ? 14 : 15);
  if (expectInName && std::strstr(id.szDescription, expectInName) == nullptr) _exit(16);
  std::ostringstream identity;
  identity << id.szDescription << "\n" << id.szDriver << "\n";
  const auto* guid = reinterpret_cast<const unsigned char*>(&id.guidDeviceIdentifier);
  for (size_t i = 0; i < sizeof(GUID); ++i) identity << static_cast<int>(guid[i]) << " ";
  WriteFile(dir + "/" + out + ".id", identity.str());
  WriteFile(dir + "/" + out, platform::RegistryText());
  _exit(0);
}

TEST_F(AdapterIdentityTest, AKeptIdentityNeedsNoDriverUntilTheDriverChoiceChanges) {
  // First start: the renderer is asked, which loads its driver.
  EXPECT_EXIT(Child(dir, "", "first", true, nullptr), ::testing::ExitedWithCode(0), "");
  // Second start on those settings: the same identity, no driver loaded.
  EXPECT_EXIT(Child(dir, "first", "second", false, nullptr), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(dir + "/second.id"), ReadFile(dir + "/first.id"));
  EXPECT_FALSE(ReadFile(dir + "/first.id").empty());

  // Another driver chosen through Mesa's variables: the kept identity does not
  // hold, the renderer is asked again and names the new driver.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "softpipe", 1);
  EXPECT_EXIT(Child(dir, "second", "third", true, "softpipe"), ::testing::ExitedWithCode(0), "");
  // ... and that identity is kept in turn.
  EXPECT_EXIT(Child(dir, "third", "fourth", false, "softpipe"), ::testing::ExitedWithCode(0), "");
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
  unsetenv("GALLIUM_DRIVER");
  EXPECT_EQ(ReadFile(dir + "/fourth.id"), ReadFile(dir + "/third.id"));
  EXPECT_NE(ReadFile(dir + "/third.id"), ReadFile(dir + "/first.id"));
}

TEST_F(AdapterIdentityTest, AConfiguredIdentityIsNotKept) {
  EXPECT_EXIT(
      {
        platform::UseMemoryRegistry();
        ddraw::GetConfig().adapterDescription = "NVIDIA Test";
        ddraw::GetConfig().adapterDriver = "nv.dll";
        const DDDEVICEIDENTIFIER2 id = Identify();
        if (std::strcmp(id.szDescription, "NVIDIA Test") != 0) _exit(20);
        if (DriverLoaded()) _exit(21);
        if (platform::RegistryText().find("Adapter") != std::string::npos) _exit(22);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
