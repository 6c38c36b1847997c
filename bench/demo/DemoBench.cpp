// What recording a demo costs: one update of the application (the widget
// tree's update walk behind it) with one mouse move and one key taken from the
// input queue per update, without and with recording. The two runs differ only
// in the records written; recording must stay under 2% of the update.
#include <benchmark/benchmark.h>

#include "app/KiteAppBase.h"
#include "graphics/Graphics.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kite;

class Panel : public Widget {
 public:
  void Update() override {
    Widget::Update();
    ++ticks;
  }
  int ticks = 0;
};

void BM_UpdateWithInput(benchmark::State& state) {
  const bool recording = state.range(0) != 0;
  KiteAppBase app;
  app.mCmdLineParsed = true;
  app.mWidgetManager->SetMouseMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
  for (int s = 0; s < 3; ++s) {
    auto* screen = new Panel();
    screen->Resize(0, 0, 800, 600);
    app.mWidgetManager->AddWidget(screen);
    for (int i = 0; i < 100; ++i) {
      auto* button = new Panel();
      button->Resize((i % 10) * 80, (i / 10) * 40, 70, 30);
      screen->AddWidget(button);
    }
  }
  app.mRecordingDemo = recording;
  int x = 0;
  for (auto _ : state) {
    x = (x + 7) % 800;
    DeferredMessage move{nullptr, WM_MOUSEMOVE, 0, static_cast<int32_t>(MAKELPARAM(x, 300))};
    DeferredMessage key{nullptr, WM_KEYDOWN, 'A', 0};
    app.mDeferredMessages.push_back(move);
    app.mDeferredMessages.push_back(key);
    while (app.ProcessDeferredMessages()) {
    }
    app.UpdateFrame();
    if (app.mDemoBuffer.GetDataLength() > (1 << 24)) app.mDemoBuffer.Clear();
  }
  state.SetLabel(recording ? "recording" : "not recording");
  app.mWidgetManager->RemoveAllWidgets(true, true);
}
BENCHMARK(BM_UpdateWithInput)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
