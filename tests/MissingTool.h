// A test that needs a tool of the machine (an X server, a font, a video
// driver of SDL) and does not find it: on a developer's machine set up for
// the game alone it skips, but under CI (CI=true), where tools/setup-deps.sh
// has installed every tool the tests need, a missing tool is a fault of the
// set-up and fails the test instead of passing unseen.
//
//   if (!x.running()) KITE_TOOL_MISSING() << "Xvfb is not installed";
//
// Like GTEST_SKIP it returns from the function it is written in (a test body
// or SetUp).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace Kite::testsetup {

// Whether a missing tool fails the test: CI is set, and not to "false" or "0".
inline bool ToolsRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0' && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

}  // namespace Kite::testsetup

#define KITE_TOOL_MISSING()                                                                                  \
  return ::testing::internal::AssertHelper(                                                                  \
             ::Kite::testsetup::ToolsRequired() ? ::testing::TestPartResult::kFatalFailure                          \
                                          : ::testing::TestPartResult::kSkip,                                 \
             __FILE__, __LINE__,                                                                             \
             ::Kite::testsetup::ToolsRequired()                                                                    \
                 ? "a tool the test needs is missing; under CI (CI=true) that fails the test, since "         \
                   "tools/setup-deps.sh installs every tool the tests need"                                  \
                 : "a tool the test needs is missing") = ::testing::Message()
