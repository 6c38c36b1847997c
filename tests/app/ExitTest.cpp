// What happens at exit: the hardware-acceleration questions and the value
// they store, and the web-address requests (a repeat while one is pending is
// not opened again).
#include <gtest/gtest.h>

#include "app/KiteAppBase.h"
#include "graphics/DDInterface.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

namespace Kite {
namespace {

// Each test gets an in-memory registry and message boxes that are recorded instead of shown;
// draining the records in SetUp means counts start at zero, whatever earlier tests left behind.
class ExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseMemoryRegistry();
    platform::InterceptMessageBoxes(true);
    platform::TakeMessageBoxRecords();
  }
  void TearDown() override {
    platform::InterceptMessageBoxes(false);
    // g3DSceneFailed is a global flag, so it is cleared here to keep a failing case from reaching
    // the next test.
    g3DSceneFailed = false;
  }

  // An application with a display (not initialised) in the given 3-D state.
  KiteAppBase* MakeApp(bool is3D, bool changedThisRun) {
    // The display is attached directly, without Init, so the only code under test is what deleting
    // the application runs.
    auto* app = new KiteAppBase();
    app->mRegKey = "Ostrel\\ExitTest";
    app->mDDInterface = new DDInterface(app);
    app->mDDInterface->is3D = is3D;
    app->m3DChangedThisRun = changedThisRun;
    return app;
  }
  // The stored "Is3D": -1 when there is none.
  int StoredIs3D() {
    // A separate object on the same key reads the setting, because the application under test has
    // already been deleted by then.
    KiteAppBase probe;
    probe.mRegKey = "Ostrel\\ExitTest";
    int32_t v = -1;
    if (!probe.RegistryReadInteger("Is3D", &v)) return -1;
    return v;
  }
};

struct QuestionCase {
  const char* name;
  bool is3D;
  bool changed;
  int storedBefore;  // -1: none
  bool sceneFailed;
  std::vector<int> answers;
  std::vector<std::string> asked;  // the keys of the questions, in order
  int storedAfter;                 // -1: none
};

// The questions are asked while the application is being deleted. Each case scripts the answers,
// deletes the application, and then checks the recorded boxes and the stored value. For example,
// "switched on and answered no" asks only the first question, even though the scene failed too.
TEST_F(ExitTest, HardwareAccelerationQuestionsTable) {
  const std::string on = "Hardware Acceleration was switched on during this session.";
  const std::string broken = "Hardware Acceleration may not have been working correctly during this session.";
  const QuestionCase cases[] = {
      {"nothing changed", true, false, -1, false, {}, {}, -1},
      {"switched on, keep it", true, true, -1, false, {IDYES}, {on}, 1},
      {"switched on, turn it off", true, true, -1, false, {IDNO}, {on}, -1},
      {"switched off: nothing asked or stored", false, true, -1, false, {}, {}, -1},
      {"a stored value is updated silently", true, true, 0, false, {}, {}, 1},
      {"scene failures, keep it", true, false, -1, true, {IDYES}, {broken}, -1},
      {"scene failures, turn it off", true, false, -1, true, {IDNO}, {broken}, 0},
      {"switched on and answered no: nothing more", true, true, -1, true, {IDNO}, {on}, -1},
      {"switched on and kept: nothing more", true, true, -1, true, {IDYES}, {on}, 1},
  };
  for (const QuestionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh registry for each case keeps a value stored by one row (for example 1 in "keep it")
    // from showing up as storedBefore in the next.
    platform::UseMemoryRegistry();
    if (c.storedBefore >= 0) {
      KiteAppBase writer;
      writer.mRegKey = "Ostrel\\ExitTest";
      writer.RegistryWriteInteger("Is3D", c.storedBefore);
    }
    KiteAppBase* app = MakeApp(c.is3D, c.changed);
    g3DSceneFailed = c.sceneFailed;
    platform::ScriptMessageBoxAnswers(c.answers);
    delete app;
    g3DSceneFailed = false;
    auto boxes = platform::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), c.asked.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      // rfind(prefix, 0) == 0 is a starts-with test: the box text must begin with the expected
      // question and may carry more text after it.
      EXPECT_EQ(boxes[i].text.rfind(c.asked[i], 0), 0u) << boxes[i].text;
      EXPECT_EQ(boxes[i].caption, " Hardware Acceleration Confirmation");
      EXPECT_EQ(boxes[i].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
      EXPECT_FALSE(boxes[i].hasOwner);
    }
    EXPECT_EQ(StoredIs3D(), c.storedAfter);
  }
}

TEST_F(ExitTest, OpenUrlIgnoresARepeatWhilePending) {
  // With launching off, each request is only recorded, so the test can count what would have been
  // opened.
  platform::SetShellLaunching(false);
  platform::TakeShellRequests();
  KiteAppBase app;
  EXPECT_TRUE(app.OpenUrl("https://example.org/a", false));
  EXPECT_TRUE(app.OpenUrl("https://example.org/a", false));
  EXPECT_TRUE(app.mUrlPending);
  // While a request is pending, a different address still produces a request; only a repeat of the
  // same address is dropped.
  EXPECT_TRUE(app.OpenUrl("https://example.org/b", false));
  auto requests = platform::TakeShellRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].verb, "open");
  EXPECT_EQ(requests[0].target, "https://example.org/a");
  EXPECT_EQ(requests[1].target, "https://example.org/b");
  app.UrlOpened("https://example.org/b");
  EXPECT_FALSE(app.mUrlPending);
  // Done with an address that asked for it: the program shuts down.
  EXPECT_TRUE(app.OpenUrl("https://example.org/c", true));
  // Because this request asked to shut down, finishing it sets mShuttingDown as well as clearing
  // the pending flag.
  app.UrlOpenDone(0);
  EXPECT_FALSE(app.mUrlPending);
  EXPECT_TRUE(app.mShuttingDown);
}

}  // namespace
}  // namespace Kite
