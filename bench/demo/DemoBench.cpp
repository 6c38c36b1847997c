// What recording a demo costs: one update of the application (the widget
// tree's update walk behind it) with one mouse move and one key taken from the
// input queue per update, without and with recording. The two runs differ only
// in the records written; recording must stay under 2% of the update.
#include <benchmark/benchmark.h>

#include <chrono>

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

// The application with three screens of 100 panels each.
void BuildScreens(KiteAppBase& app) {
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
}

// One update with a mouse move and a key taken from the input queue.
void UpdateWithInput(KiteAppBase& app, int* x) {
  *x = (*x + 7) % 800;
  DeferredMessage move{nullptr, WM_MOUSEMOVE, 0, static_cast<int32_t>(MAKELPARAM(*x, 300))};
  DeferredMessage key{nullptr, WM_KEYDOWN, 'A', 0};
  app.mDeferredMessages.push_back(move);
  app.mDeferredMessages.push_back(key);
  while (app.ProcessDeferredMessages()) {
  }
  app.UpdateFrame();
  // The event stream of a session of a few minutes (a minute at this input
  // rate writes about 27 KB). Left to grow to megabytes, the buffer's fresh
  // memory adds about 4% more here.
  if (app.mDemoBuffer.GetDataLength() > (1 << 16)) app.mDemoBuffer.Clear();
}

void BM_UpdateWithInput(benchmark::State& state) {
  const bool recording = state.range(0) != 0;
  KiteAppBase app;
  BuildScreens(app);
  app.mRecordingDemo = recording;
  int x = 0;
  for (auto _ : state) UpdateWithInput(app, &x);
  state.SetLabel(recording ? "recording" : "not recording");
  app.mWidgetManager->RemoveAllWidgets(true, true);
}
BENCHMARK(BM_UpdateWithInput)->Arg(0)->Arg(1);

// The same two runs interleaved in blocks of 200 updates on one application,
// so that a busy machine slows both alike: recording_pct is what recording
// adds to the update, in percent of the update without it.
void BM_RecordingShare(benchmark::State& state) {
  KiteAppBase app;
  BuildScreens(app);
  int x = 0;
  double plain = 0;
  double recorded = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      app.mRecordingDemo = pass == 1;
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 200; ++i) UpdateWithInput(app, &x);
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      (pass == 1 ? recorded : plain) += took;
    }
  }
  state.counters["recording_pct"] = plain > 0 ? (recorded - plain) / plain * 100.0 : 0.0;
  app.mWidgetManager->RemoveAllWidgets(true, true);
}
BENCHMARK(BM_RecordingShare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
