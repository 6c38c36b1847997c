// The demo reader and the replay of its event stream: any file, of the
// program's own format or of the versions 1 and 2 (whose records it replays as
// those versions write them), is either refused with a message or replayed
// record by record (input to the widgets, registry results, synchronised
// values) without reading past its data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "app/KiteAppBase.h"
#include "platform/MessageBox.h"
#include "widgets/WidgetManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzscratch::WriteFile("input.dmo", {reinterpret_cast<const char*>(data), size});
  platform::InterceptMessageBoxes(true);

  Kite::KiteAppBase app;
  app.mCmdLineParsed = true;
  app.mPlayingDemo = true;
  app.mRegKey = "KiteFuzz\\Demo";
  app.mDemoFileName = path;
  std::string error;
  if (app.ReadDemoFile(error)) {
    const int last = std::min(app.mDemoFinalUpdateCount, 5000);
    for (int update = 0; update <= last && !app.mShuttingDown; ++update) {
      app.mUpdateCount = update;
      app.ReplayDemoEvents();
      if (update % 50 == 7) {
        int32_t value = 0;
        app.RegistryReadInteger("Value", &value);
        std::string text = "text";
        app.DemoSyncString(text);
      }
    }
  } else if (error.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  platform::TakeMessageBoxRecords();
  return 0;
}
