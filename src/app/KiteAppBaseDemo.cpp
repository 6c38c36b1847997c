// Demo recording and playback entry points of the main loop and start-up.
//
// The event stream (reading and writing demo files, replaying recorded input
// at its update) is not part of this build: playback reports that the file
// cannot be played, recording writes nothing and nothing is replayed.
#include "app/KiteAppBase.h"

namespace Kite {

bool KiteAppBase::ReadDemoFile(std::string& error) {
  error = "Cannot play the demo file " + mDemoFileName + ": demo playback is not available in this build.";
  return false;
}

void KiteAppBase::WriteDemoFile() {}

void KiteAppBase::ReplayDemoEvents() {}

}  // namespace Kite
